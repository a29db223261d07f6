// ClientAcknowledge and CloseConnectionData from any bytes.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/ProtocolFuzz.h"

CLIENT_FUZZ_TARGET(protocol_network_core) {
  ProtocolFuzz::NetworkCoreInput(data, size);
  return 0;
}
