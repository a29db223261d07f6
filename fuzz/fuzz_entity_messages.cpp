// Logic messages of the entity model from bytes: unit creation messages and
// update messages, applied to the slave units of a client world.
#include <cstddef>
#include <cstdint>

#include "fuzz/bodies/EntityMessagesFuzz.h"
#include "log/Log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Bad input is logged at error level; keep it off the console.
  Shared::Log::PushContext(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Shared::Battle::Common::Fuzz::ReadAndApplyEntityMessages(data, size);
  return 0;
}
