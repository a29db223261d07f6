#pragma once

// The body of the sprites source fuzz target, shared with the test that
// replays its corpus: the bytes are read as the packager's sprites source.
// A source is either refused with a reason or read into sprites that each
// name an asset once, have a size in range and draw into that many pixels.

#include <cstddef>
#include <cstdint>

namespace Tools::Packager::Fuzz {

// True when every check held; the fuzz target aborts on false.
bool ReadSpritesSource(const uint8_t* data, size_t size);

}  // namespace Tools::Packager::Fuzz
