// Any bytes read as the meta protocol's item update push and as each model
// of its factory.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/bodies/MetaModelsFuzz.h"
#include "log/Log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Bad input is logged at error level; keep it off the console.
  Shared::Log::PushContext(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!Meta::Common::Fuzz::RunMetaModels(data, size)) std::abort();
  return 0;
}
