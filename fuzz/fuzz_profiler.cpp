// The remote profiler's message bodies: read, written back and read again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/ProfilerFuzz.h"

CLIENT_FUZZ_TARGET(profiler) {
  if (!RemoteProfiler::Fuzz::ReadBody(data, size)) std::abort();
  return 0;
}
