#pragma once

// The body of the view art's fuzz target, shared with the test that
// replays its corpus: the bytes are read as a view art file. A file is
// refused with a reason or read whole; then its atlas decodes (its PNG
// bytes are the input's too) to exactly its size or to nothing, every
// sprite lies in the atlas, and every rig that loaded poses, mixes and
// changes skins with its bones after their parents and every slot, skin
// part and clip bone inside it.

#include <cstddef>
#include <cstdint>

namespace Platform::Scene::Fuzz {

// True when every check held; the fuzz target aborts on false.
bool ReadViewArt(const uint8_t* data, size_t size);

}  // namespace Platform::Scene::Fuzz
