// The binary reader over several model shapes in both model modes.
#include <cstddef>
#include <cstdint>

#include "log/Log.h"
#include "fuzz/bodies/ReaderFuzzEntry.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Bad input is logged at error level; keep it off the console.
  Shared::Log::PushContext(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Serializer::Fuzz::ReadShape(data, size);
  return 0;
}
