// A small snapshot and template ticked by 20 bots for 50 ticks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/bodies/AiFuzz.h"
#include "log/Log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Bad input is logged at error level; keep it off the console.
  Shared::Log::PushContext(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!Shared::Battle::Trusted::Fuzz::RunAiWorld(data, size)) std::abort();
  return 0;
}
