#pragma once

// The body of the UDP chunk decoder's fuzz target, shared with the test that
// replays its corpus. The input is one datagram, decoded without a prefix
// and with the 4-byte client-id prefix. Whatever decodes must encode back to
// exactly the datagram's leading bytes (prefix and the whole chunks before
// the decoding stopped); a datagram too short for its prefix gives client
// id 0 and no message.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Transport::Fuzz {

// The messages decoded by both decoders.
size_t DecodeUdpDatagram(const uint8_t* data, size_t size);

std::vector<std::vector<uint8_t>> UdpDatagramSeeds();

}  // namespace Transport::Fuzz
