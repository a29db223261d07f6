// Unit recipes of replicated spawns from bytes as peers send them, written back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/bodies/SpawnRecordsFuzz.h"
#include "log/Log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Bad input is logged at error level; keep it off the console.
  Shared::Log::PushContext(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!Shared::Battle::Trusted::Fuzz::RunSpawnRecords(data, size)) std::abort();
  return 0;
}
