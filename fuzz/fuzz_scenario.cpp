// A mission's scenario triggers as storage XML, run in a small trusted world.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/bodies/ScenarioFuzz.h"
#include "log/Log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Shared::Log::PushContext(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!Shared::Battle::Trusted::Fuzz::RunScenario(data, size)) std::abort();
  return 0;
}
