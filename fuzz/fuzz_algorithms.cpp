// Any bytes as the algorithms data: every ability in it cast by a test hero.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/bodies/AlgorithmsFuzz.h"
#include "log/Log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Bad input is logged at error level; keep it off the console.
  Shared::Log::PushContext(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!Shared::Battle::Trusted::Fuzz::RunAlgorithms(data, size)) std::abort();
  return 0;
}
