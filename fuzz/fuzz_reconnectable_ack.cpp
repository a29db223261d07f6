// Reconnectable acknowledgement data and responses: tags and the session block.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/bodies/ReconnectableAckFuzz.h"
#include "log/Log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Shared::Log::PushContext(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!Transport::Fuzz::ParseAcknowledgements(data, size)) std::abort();
  return 0;
}
