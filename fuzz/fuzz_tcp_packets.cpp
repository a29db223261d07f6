// The TCP frame decoder over any stream cut into any pieces.
#include <cstddef>
#include <cstdint>

#include "fuzz/bodies/TcpPacketsFuzz.h"
#include "log/Log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Shared::Log::PushContext(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Transport::Fuzz::DecodeTcpStream(data, size);
  return 0;
}
