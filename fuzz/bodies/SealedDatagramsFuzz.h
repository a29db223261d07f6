#pragma once

// The body of the sealed datagram decoder's fuzz target ("seal" layer),
// shared with the test that replays its corpus. The input is one message
// as it arrives from the datagram transport: it is decoded, its fields
// must lie inside it, a data message is opened with a fixed key and its
// counter offered to a replay window; and the input's bytes, sealed with
// that key, must decode and open back to themselves while a changed byte
// fails.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Transport::Fuzz {

// 1 when the input decoded as a message, else 0.
size_t DecodeSealedDatagram(const uint8_t* data, size_t size);

std::vector<std::vector<uint8_t>> SealedDatagramSeeds();

}  // namespace Transport::Fuzz
