// The formula compiler on text, the result evaluated with the void context.
#include <cstddef>
#include <cstdint>

#include "fuzz/bodies/FormulaFuzz.h"
#include "log/Log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Bad input is logged at error level; keep it off the console.
  Shared::Log::PushContext(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Quill::Fuzz::CompileAndEvaluate(data, size);
  return 0;
}
