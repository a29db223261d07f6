#pragma once

// The body of the window catalogue fuzz target, shared with the test that
// replays its corpus: the bytes as a downloaded catalogue. Every entry that
// loads names a known window id once and a registered template; refused
// entries are counted, never thrown. The same bytes go to the window
// layouts (every layout that loads builds, also as a whole window whose
// machines play each state) and the mesh asset reader.

#include <cstddef>
#include <cstdint>

namespace Client::UI::Fuzz {

// False when an entry that loaded breaks the catalogue's rules.
bool LoadCatalogue(const uint8_t* data, size_t size);

}  // namespace Client::UI::Fuzz
