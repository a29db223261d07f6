#pragma once

// The body of the interface atlas fuzz target, shared with the test that
// replays its corpus: the bytes up to the first NUL are read as the atlas
// index, the rest as its PNG page (what the bundles' sprites hold). An
// atlas is refused with a reason, or each of its sprites lies inside its
// page and reads the same on a second reading.

#include <cstddef>
#include <cstdint>

namespace Client::UI::Fuzz {

// True when every check held; the fuzz target aborts on false.
bool ReadUiAtlas(const uint8_t* data, size_t size);

}  // namespace Client::UI::Fuzz
