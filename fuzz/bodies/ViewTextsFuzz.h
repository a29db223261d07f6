#pragma once

// The body of the view texts fuzz target, shared with the test that replays
// its corpus: the bytes are read as the language source a run without the
// bundles shows its windows' texts from. A text is either refused with a
// reason or gives the terms of one language, the same on a second reading.

#include <cstddef>
#include <cstdint>

namespace App::View::Fuzz {

// True when every check held; the fuzz target aborts on false.
bool ReadViewTexts(const uint8_t* data, size_t size);

}  // namespace App::View::Fuzz
