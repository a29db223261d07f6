#pragma once

// The body of the view texts fuzz target, shared with the test that replays
// its corpus: the bytes are read as a language source (what a run without
// the bundles shows its windows' texts from, and a bundle's language). A
// text is either refused with a reason or gives its languages, the same on
// a second reading, and every lookup of them answers.

#include <cstddef>
#include <cstdint>

namespace App::View::Fuzz {

// True when every check held; the fuzz target aborts on false.
bool ReadViewTexts(const uint8_t* data, size_t size);

}  // namespace App::View::Fuzz
