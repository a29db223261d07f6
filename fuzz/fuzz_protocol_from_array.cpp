// The protocol serializer's fromArray over any bytes.
#include <cstddef>
#include <cstdint>

#include "fuzz/bodies/ProtocolFuzz.h"
#include "log/Log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Shared::Log::PushContext(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ProtocolFuzz::FromArrayInput(data, size);
  return 0;
}
