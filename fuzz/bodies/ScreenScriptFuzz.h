#pragma once

// The body of the screen script fuzz target, shared with the test that
// replays its corpus: any bytes as a script of --app --script. A script
// either reads, its steps in line order with times in bounds and paths of
// names, the same on a second reading; or it is refused with
// "NAME:LINE: reason" and nothing kept.

#include <cstddef>
#include <cstdint>

namespace ClientApp::Fuzz {

// True when every check held; the fuzz target aborts on false.
bool ReadScreenScript(const uint8_t* data, size_t size);

}  // namespace ClientApp::Fuzz
