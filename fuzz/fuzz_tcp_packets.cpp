// The TCP frame decoder over any stream cut into any pieces.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/TcpPacketsFuzz.h"

CLIENT_FUZZ_TARGET(tcp_packets) {
  Transport::Fuzz::DecodeTcpStream(data, size);
  return 0;
}
