// The UDP chunk decoder, with and without the client-id prefix, over any
// datagram.
#include <cstddef>
#include <cstdint>

#include "fuzz/bodies/UdpChunksFuzz.h"
#include "log/Log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Shared::Log::PushContext(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Transport::Fuzz::DecodeUdpDatagram(data, size);
  return 0;
}
