// The formula compiler on text, the result evaluated with the void context.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/FormulaFuzz.h"

CLIENT_FUZZ_TARGET(formula_compiler) {
  Quill::Fuzz::CompileAndEvaluate(data, size);
  return 0;
}
