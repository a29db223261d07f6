#pragma once

// The body of the reliable-UDP library's fuzz target, shared with the test
// that replays its corpus. The input is a run of datagrams, each a 16-bit
// little-endian length (its top bit picks one of two sender addresses)
// followed by that many bytes, the last one cut at the end of the input.
// Each datagram is decoded on its own (the decoder must keep every field
// inside the datagram) and then fed to a manager that accepts every request,
// echoes every message and updates its timers between datagrams.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Platform::RUdp::Fuzz {

// The number of datagrams that decoded.
size_t FeedDatagrams(const uint8_t* data, size_t size);

// Valid inputs: a connection with data messages, acknowledgements, a
// fragmented message and a disconnect.
std::vector<std::vector<uint8_t>> SeedInputs();

}  // namespace Platform::RUdp::Fuzz
