// The remote profiler's message bodies: read, written back and read again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/bodies/ProfilerFuzz.h"
#include "log/Log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Shared::Log::PushContext(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!RemoteProfiler::Fuzz::ReadBody(data, size)) std::abort();
  return 0;
}
