// What a peer sends a unit's status set, as sync frames: applied on another
// peer, whose set builds and drops decoys.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/bodies/StatusSetFuzz.h"
#include "log/Log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Bad input is logged at error level; keep it off the console.
  Shared::Log::PushContext(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!Shared::Battle::Trusted::Fuzz::RunStatusSet(data, size)) std::abort();
  return 0;
}
