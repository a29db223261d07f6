// Trajectories from bytes as peers send them, stepped over a test level.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/bodies/TrajectoriesFuzz.h"
#include "log/Log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Bad input is logged at error level; keep it off the console.
  Shared::Log::PushContext(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!Shared::Battle::Trusted::Fuzz::RunTrajectories(data, size)) std::abort();
  return 0;
}
