// Any bytes as one received buffer of a running message-protocol engine,
// server or client, of a test protocol or the relay battle protocol.
#include <cstddef>
#include <cstdint>

#include "fuzz/bodies/ProtocolFuzz.h"
#include "log/Log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Shared::Log::PushContext(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ProtocolFuzz::EngineInput(data, size);
  return 0;
}
