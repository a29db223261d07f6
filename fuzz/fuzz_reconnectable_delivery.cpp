// Buffers into a reconnectable session's delivery system, as a peer might send them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/bodies/ReconnectableDeliveryFuzz.h"
#include "log/Log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Shared::Log::PushContext(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!Transport::Fuzz::ReceiveDeliveries(data, size)) std::abort();
  return 0;
}
