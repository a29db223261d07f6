#pragma once

// The body of the input script fuzz target, shared with the test that
// replays its corpus: any bytes as an input script. A script either reads,
// its inputs in time order with their line numbers, the same on a second
// reading, and plays into a queue and router without a HUD without harm; or
// it is refused with "NAME:LINE: reason" and nothing kept.

#include <cstddef>
#include <cstdint>

namespace Client::Battle::View::Fuzz {

// True when every check held; the fuzz target aborts on false.
bool ReadInputScript(const uint8_t* data, size_t size);

}  // namespace Client::Battle::View::Fuzz
