#pragma once

// The body of the input_replay fuzz target, shared with the test that
// replays its corpus and past crashes: any bytes as an input replay file
// read through ReplayFile.Load. Bad input gives no record and a log line;
// what must never happen is a crash, a hang, or a record that does not
// write back as it was read.

#include <cstddef>
#include <cstdint>

namespace Client::Battle::Fuzz {

// True when every check held; the fuzz target aborts on false.
bool RunInputReplay(const uint8_t* data, size_t size);

}  // namespace Client::Battle::Fuzz
