#pragma once

// The body of the TCP frame decoder's fuzz target, shared with the test that
// replays its corpus. The first byte seeds how the rest is cut into stream
// pieces (from one byte per piece up to the whole rest at once). The pieces
// must decode to exactly the packets that the whole rest decodes to in one
// call, with the same types and bytes, and an invalid length must stop both
// at the same packet with the same error text. Each decoded packet must
// encode to a frame that decodes back to the same packet.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Transport::Fuzz {

// The packets decoded from the input.
size_t DecodeTcpStream(const uint8_t* data, size_t size);

// Valid streams and streams that end in each kind of failure.
std::vector<std::vector<uint8_t>> TcpStreamSeeds();

}  // namespace Transport::Fuzz
