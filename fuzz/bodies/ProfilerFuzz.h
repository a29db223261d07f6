#pragma once

// The body of the remote profiler fuzz target, shared with the test that
// replays its corpus and past crashes. The bytes are read as one message
// body of the profiler's wire format; what reads is written back and read
// again, and both reads must agree (names come back with "?" for bytes
// outside ASCII, and lengths in their shortest encoding).
// Refused input is fine; a crash, an allocation beyond what the input can
// hold, or a disagreement is not.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace RemoteProfiler::Fuzz {

// False when a body read but did not survive its round trip; the target
// aborts then. True for bodies that read and for bodies refused.
bool ReadBody(const uint8_t* data, size_t size);
// Whether the last ReadBody call read a message (for the seed checks).
bool LastRead();

// Valid bodies for the seed corpus.
std::vector<std::vector<uint8_t>> SeedInputs();

}  // namespace RemoteProfiler::Fuzz
