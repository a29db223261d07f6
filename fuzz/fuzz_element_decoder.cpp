// The element decoder over whatever bytes a transport might receive.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/bodies/ElementDecoderFuzz.h"
#include "log/Log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Shared::Log::PushContext(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!Shared::Buffer::Fuzz::DecodeElements(data, size)) std::abort();
  return 0;
}
