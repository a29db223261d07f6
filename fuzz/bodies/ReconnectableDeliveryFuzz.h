#pragma once

// The body of the reconnectable delivery system's fuzz target, shared with
// the test that replays its corpus: buffers as a peer might send them go
// into a session's delivery system after it sent buffers of its own. Any
// bytes end in one of its results, never a crash or a confirmation of
// something never sent.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Transport::Fuzz {

// Input: one byte, the number of buffers this side sends first (0 to 15),
// then the byte form of element buffers, each behind a 2-byte little-endian
// length. True when every check held.
bool ReceiveDeliveries(const uint8_t* data, size_t size);

std::vector<std::vector<uint8_t>> DeliverySeedInputs();

}  // namespace Transport::Fuzz
