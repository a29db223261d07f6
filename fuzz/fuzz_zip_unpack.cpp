// The compression layer's Unpack: any bytes as the compressed element, on a
// fresh stream and on one that continues a live stream.
#include <cstddef>
#include <cstdint>

#include "fuzz/bodies/ZipUnpackFuzz.h"
#include "log/Log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Shared::Log::PushContext(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Transport::Fuzz::UnpackInput(data, size);
  return 0;
}
