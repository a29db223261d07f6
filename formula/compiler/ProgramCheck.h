#pragma once

// What a compiled formula will do, told before it ever runs: its postfix
// program is walked as the evaluation walks it, with a value for every
// constant and none for what comes from outside (names, members,
// variables, outside functions). Each part made of constants alone is
// computed by the language's own tokens, as the evaluation would compute
// it. A program is refused when an operator or function finds too few
// operands, when it leaves other than one value, when a constant part
// gives no value or a number that is not finite, when it divides by a
// constant zero, or when a bound function's constant bound lies outside a
// 32-bit integer.

#include <optional>
#include <string>
#include <vector>

#include "formula/core/Expression.h"

namespace Quill::Compiler {

struct ProgramCheckOptions {
  // Outside functions whose first argument is a bound that must fit a
  // 32-bit integer ("random").
  std::vector<std::string> BoundFunctions;
  // For the sign of the result: what an outside number stands for (a unit's
  // statistic, above 0), and what a bound function gives.
  double SampleValue = 100.0;
  double SampleBound = 0.0;
};

struct ProgramCheckResult {
  // Why the program is refused; "" when it is not.
  std::string Fault;
  // The result's sign with every outside number at the sample value: 1, -1
  // or 0; none when it cannot be told (a result that is no number).
  std::optional<int> SampleSign;
};

class ProgramCheck {
 public:
  // `expression` is one the compiler built (its tokens are evaluated on the
  // way: check a copy of what is stored).
  static ProgramCheckResult Check(Core::IExpression& expression, const ProgramCheckOptions& options);
};

}  // namespace Quill::Compiler
