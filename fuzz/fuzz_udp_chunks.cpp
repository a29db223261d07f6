// The UDP chunk decoder, with and without the client-id prefix, over any
// datagram.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/UdpChunksFuzz.h"

CLIENT_FUZZ_TARGET(udp_chunks) {
  Transport::Fuzz::DecodeUdpDatagram(data, size);
  return 0;
}
