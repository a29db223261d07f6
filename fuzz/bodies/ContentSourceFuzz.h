#pragma once

// The body of the content source fuzz target, shared with the test that
// replays its corpus: the bytes are read as a content source. A source is
// either refused with a located fault or read into a tree, which written
// back as storage XML reads again into the very same tree; the tree is then
// read as the units' skins and as the dispatches' visuals, each refused
// with a located fault or giving only checked records.

#include <cstddef>
#include <cstdint>

namespace Tools::Content::Fuzz {

// True when every check held; the fuzz target aborts on false.
bool ReadContentSource(const uint8_t* data, size_t size);

}  // namespace Tools::Content::Fuzz
