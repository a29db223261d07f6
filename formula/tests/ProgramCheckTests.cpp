// The program check: a formula's postfix program walked as the evaluation
// walks it, its constant parts computed by the language's own tokens.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "formula/compiler/Compiler.h"
#include "formula/compiler/ProgramCheck.h"
#include "formula/tests/FormulaTestSupport.h"
#include "testing/LogCapture.h"

namespace ProgramCheckTests {
namespace {

using Quill::Compiler::ProgramCheck;
using Quill::Compiler::ProgramCheckOptions;
using Quill::Compiler::ProgramCheckResult;

// "var" an outside number, "MyFunc(a, b)" an outside function, "bound(n)"
// a bound function.
ProgramCheckResult Checked(const std::string& text) {
  auto compiler = FormulaTest::ExtCompiler();
  compiler->RegisterFunction("bound", {Quill::Core::Types::Real});
  std::unique_ptr<Quill::Core::IExpression> built = compiler->Build(text);
  ProgramCheckOptions options;
  options.BoundFunctions = {"bound"};
  options.SampleValue = 100.0;
  options.SampleBound = 0.0;
  return ProgramCheck::Check(*built, options);
}

TEST(ProgramCheck, RefusesWhatTheEvaluationWouldNotComputeAsWritten) {
  struct Case {
    const char* text;
    const char* fault;
  };
  const Case cases[] = {
      // Complete programs of one value.
      {"var * 2 + 1", ""},
      {"0 - var * (1 + bound(5) / 4)", ""},
      {"var / 0.5", ""},
      {"var / (0 + var)", ""},
      {"max(var, 3) - min(1, 2)", ""},
      // Divisions by what comes to 0 however it is written.
      {"var / 0", "it divides by the constant 0"},
      {"var / 0 + 1", "it divides by the constant 0"},
      {"var / 0 - 1", "it divides by the constant 0"},
      {"var / -0", "it divides by the constant 0"},
      {"var / -0.0", "it divides by the constant 0"},
      {"var / (3 - 3)", "it divides by the constant 0"},
      {"var % 0", "it divides by the constant 0"},
      // Constant parts that are no finite number.
      {"var * (1e300 * 1e300)", "a part made of constants comes to Infinity, no finite number"},
      {"var + (0 - 1e308) * 10", "a part made of constants comes to -Infinity, no finite number"},
      {"var + 1 / 0.0", "it divides by the constant 0"},
      // Programs that miss operands or leave more than one value.
      {"var *", "an operator or function lacks an operand: it does not compile to a complete program"},
      {"0 - var *", "an operator or function lacks an operand: it does not compile to a complete program"},
      // Bounds that no 32-bit integer holds.
      {"bound(10000000000)", "bound's bound 10000000000 lies outside a 32-bit integer (-2147483648 to 2147483647)"},
      {"bound(0 - 2147483649)", "bound's bound -2147483649 lies outside a 32-bit integer (-2147483648 to 2147483647)"},
      {"bound(2147483647)", ""},
      // A constant part the language refuses; one that depends on the
      // outside is the battle's to find.
      {"var + sign(sqrt(0 - 1))", "a part made of constants comes to NaN, no finite number"},
      {"var + sign(sqrt(0 - var))", ""},
      {"bound(var * 1e10)", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Testing::LogCapture quiet;
    EXPECT_EQ(Checked(c.text).Fault, c.fault);
  }
}

// With every outside number at the sample value and a bound function at
// its sample, the result's sign: what tells a damage from a heal.
TEST(ProgramCheck, TellsTheSignOfTheResultWithTheOutsideAtItsSample) {
  struct Case {
    const char* text;
    std::optional<int> sign;
  };
  const Case cases[] = {
      {"0 - var * 0.5", -1},
      {"var * 0.5", 1},
      {"0 - var * (85 + bound(31)) * 0.01", -1},
      {"var - var", 0},
      {"var > 3", 1},
      {"MyFunc(var, 1)", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Testing::LogCapture quiet;
    const ProgramCheckResult result = Checked(c.text);
    EXPECT_EQ(result.Fault, "");
    EXPECT_EQ(result.SampleSign, c.sign);
  }
}

}  // namespace
}  // namespace ProgramCheckTests
