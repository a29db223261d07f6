// Any bytes as one received buffer of a running message-protocol engine,
// server or client, of a test protocol or the relay battle protocol.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/ProtocolFuzz.h"

CLIENT_FUZZ_TARGET(protocol_engine) {
  ProtocolFuzz::EngineInput(data, size);
  return 0;
}
