// The stored-formula reader on bytes, the result evaluated with the void context.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/FormulaFuzz.h"

CLIENT_FUZZ_TARGET(formula_loader) {
  Quill::Fuzz::LoadAndEvaluate(data, size);
  return 0;
}
