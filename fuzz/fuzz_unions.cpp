// Tagged unions, fixed byte blocks, short texts and the shared-value
// extensions, read from bytes.
#include <cstddef>
#include <cstdint>

#include "fuzz/bodies/UnionsFuzz.h"
#include "log/Log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Bad input is logged at error level; keep it off the console.
  Shared::Log::PushContext(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Fuzz::Unions::ReadUnionShape(data, size);
  return 0;
}
