// Scripts of modifier, shield, hit, heal, kill, revive and level
// operations on trusted units.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/bodies/UnitOpsFuzz.h"
#include "log/Log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Refused operations are logged; keep them off the console.
  Shared::Log::PushContext(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!Shared::Battle::Trusted::Fuzz::RunUnitOps(data, size)) std::abort();
  return 0;
}
