/*
 * Checks the formula functions at three levels. Tables of formulas go through ExpectFormulas,
 * which evaluates each one as compiled and again after its stored form is read back. The static
 * helpers under CommonOperations are called directly where a rule has to hold over many words or
 * limits. Function tokens are also run on a hand-filled stack, to see what they pop when values
 * are missing or of the wrong kind, and a live object count shows whether shared tokens hold on to
 * values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "formula/core/Functions.h"
#include "formula/core/Operands.h"
#include "formula/tests/FormulaTestSupport.h"
#include "testing/LogCapture.h"
#include "testing/WtfCounter.h"

namespace {

using namespace Quill::Core;
namespace Ops = Quill::Core::CommonOperations;
using FormulaTest::Describe;

using FormulaTest::ExpectFormulas;

// The kind in the result shows which overload ran: max(2, 5) stays Int, max(2, 5.5) turns both
// into Real, and max(true, 0) takes the Bool as the number 1. A string converts to no number, so
// the call gives NaV.
TEST(FormulaFunctions, OverloadsAndResults) {
  // The two zeros compare equal, and then the second argument is given back: max(0.0, -0.0) is -0
  // and min(-0.0, 0.0) is 0. The constant pi is 3.141592, which is why sin(pi/4) differs from the
  // exact root of one half in the seventh digit. The smallest Int has no positive counterpart, so
  // abs gives it back as it is.
  ExpectFormulas({
      {"max ( 1.0 , 3.0 )", "Real:3"},
      {"max(2, 5)", "Int:5"},
      {"max(2, 5.5)", "Real:5.5"},
      {"max(true, 0)", "Int:1"},
      {"max(0.0 / 0, 1.0)", "Real:NaN"},
      {"max(1.0, 0.0 / 0)", "Real:NaN"},
      {"max(0.0, -0.0)", "Real:-0"},
      {"min(-0.0, 0.0)", "Real:0"},
      {"min(0.0 / 0, 1.0)", "Real:NaN"},
      {"min(3, -4)", "Int:-4"},
      {"max(\"a\", 1)", "NaV"},
      {"abs(-2147483647 - 1)", "Int:-2147483648"},
      {"abs(-3)", "Int:3"},
      {"abs(-2.5)", "Real:2.5"},
      {"sin(0)", "Real:0"},
      {"sin(pi/4)", "Real:0.7071066656470943"},
      {"cos(0)", "Real:1"},
      {"asin(2)", "Real:NaN"},
      {"acos(1)", "Real:0"},
      {"atan(0)", "Real:0"},
      {"sinh(0)", "Real:0"},
      {"cosh(0)", "Real:1"},
      {"tanh(0)", "Real:0"},
      {"tan(0)", "Real:0"},
      {"log(0)", "Real:-Infinity"},
      {"log(-1)", "Real:NaN"},
      {"log10(1000)", "Real:3"},
      {"exp(0)", "Real:1"},
      {"sqrt(-1)", "Real:NaN"},
      {"sqrt(16)", "Real:4"},
      {"sin(true)", "Real:0.8414709848078965"},
      {"sin(\"0\")", "NaV"},
      {"sign(-5)", "Real:-1"},
      {"sign(0)", "Real:0"},
      {"sign(2.5)", "Real:1"},
      {"sign(-0.0)", "Real:0"},
  });
}

// A plain quotient of logarithms is not enough here: for logN(2, 1) it would give infinity and for
// logN(2, 0) a negative zero, while NaN is expected for both. With base 0 or infinity just the
// value 1 has a result, 0 divided by an infinity, whose sign follows the base: -0 for base 0 and 0
// for base infinity.
TEST(FormulaFunctions, LogarithmToABase) {
  ExpectFormulas({
      {"logN(8, 2)", "Real:3"},
      {"logN(0.0 / 0, 1)", "Real:NaN"},
      {"logN(2, 0.0 / 0)", "Real:NaN"},
      {"logN(2, 1)", "Real:NaN"},
      {"logN(1, 1)", "Real:NaN"},
      {"logN(2, 0)", "Real:NaN"},
      {"logN(1, 0)", "Real:-0"},
      {"logN(2, 1.0 / 0)", "Real:NaN"},
      {"logN(1, 1.0 / 0)", "Real:0"},
  });
}

// An assignment in the branch not taken still happens: after if(true, 1, @b = 5) the variable
// holds 5. The condition is evaluated before the branches, so they see what it assigned. It has to
// be a Bool, as a number is not converted to one, and choosing an unset variable gives NaV.
TEST(FormulaFunctions, IfChoosesAfterEvaluatingBothBranches) {
  ExpectFormulas({
      {"if ( 2 < 3 , 7.0 , 77.0 )", "Real:7"},
      {"if ( 2 > 3 , 7 , 77 )", "Int:77"},
      {"if(false, 1, \"1.5\")", "String:1.5"},
      {"if(@a=true,!@a,@a)", "Bool:False"},
      {"if(1, 2, 3)", "NaV"},
      {"if(true, @x, 3)", "NaV"},
      {"if(true, 1, @b = 5); @b", "Int:5"},
      {"if(true, [1, 2], 0).Length", "Int:2"},
  });
}

// The function and the operator differ on NaN: equal says False as IEEE does, while == says True.
// Neither may be replaced by the other.
TEST(FormulaFunctions, EqualComparesRealsWithTheFloatingPointEquality) {
  ExpectFormulas({
      {"equal(0.0 / 0, 0.0 / 0)", "Bool:False"},
      {"0.0 / 0 == 0.0 / 0", "Bool:True"},
      {"equal(2, 2.0)", "Bool:True"},
      {"equal(true, 1)", "Bool:True"},
      {"equal(true, false)", "Bool:False"},
      {"equal(\"a\", \"a\")", "Bool:True"},
      {"equal(\"a\", 1)", "NaV"},
      {"equal(0.0, -0.0)", "Bool:True"},
  });
}

// The failure inside sign is not a NaV operand that the addition goes on with: it abandons the
// whole formula, which is reported one time with its full text.
TEST(FormulaFunctions, ANaNSignEndsTheEvaluation) {
  WtfCounter wtf;
  Testing::LogCapture log;
  EXPECT_EQ(FormulaTest::Eval("1 + sign(0.0 / 0)"), "NaV");
  EXPECT_EQ(wtf.Count(), 1u);
  ASSERT_EQ(log.Texts().size(), 1u);
  EXPECT_NE(log.Texts()[0].find("Fail to calculate expression '1 + sign(0.0 / 0)'."), std::string::npos);
}

// Bit 1 is the lowest and bit 32 the sign, so setBit(1, 3) is 1 + 4 = 5; numbers outside 1 to 32
// leave the word alone. getBitNum finds the position of the n-th set bit counted from the lowest:
// 12 has bits 3 and 4 set, so the second is 4, and a third does not exist, which gives 0. A Real
// word is cut to an unsigned one, so -1.0 has no bits while the Int -1 has 32.
TEST(FormulaFunctions, BitFunctionsNumberBitsFromOne) {
  ExpectFormulas({
      {"bitsCount ( -1 )", "Int:32"},
      {"bitsCount ( 255 )", "Int:8"},
      {"bitsCount ( 256 )", "Int:1"},
      {"bitsCount ( 2607706515 )", "Int:18"},
      {"bitsCount ( -1.0 )", "Int:0"},
      {"bitsCount ( 0.0 / 0 )", "Int:0"},
      {"bitsCount ( 1e20 )", "Int:32"},
      {"bitsCount ( 4294967295.9 )", "Int:32"},
      {"bitsCount ( 3.99 )", "Int:2"},
      {"setBit ( 20 , 36 )", "Int:20"},
      {"setBit ( 1 , 3 )", "Int:5"},
      {"setBit ( 0 , 32 )", "Int:-2147483648"},
      {"setBit ( 0 , 0 )", "Int:0"},
      {"setBit ( 2.5 , 1 )", "Int:3"},
      {"setBit ( 1 , 2.0 )", "NaV"},
      {"clearBit ( 3 , 45 )", "Int:3"},
      {"clearBit ( 2 , 1 )", "Int:2"},
      {"clearBit ( -1 , 32 )", "Int:2147483647"},
      {"clearBitNum ( -1 , 32 )", "Int:2147483647"},
      {"clearBitNum ( -1 , 33 )", "Int:-1"},
      {"clearBitNum ( 3 , 10 )", "Int:3"},
      {"clearBitNum ( 3 , 2 )", "Int:1"},
      {"clearBitNum ( 12 , 1 )", "Int:8"},
      {"getBitNum ( 12 , 2 )", "Int:4"},
      {"getBitNum ( 12 , 3 )", "Int:0"},
      {"getBitNum ( 0 , 1 )", "Int:0"},
      {"getBitNum ( -1 , 32 )", "Int:32"},
      {"isBit ( 4 , 3 )", "Bool:True"},
      {"isBit ( 4 , 2 )", "Bool:False"},
      {"isBit ( -1 , 0 )", "Bool:False"},
      {"isBit ( -1 , 33 )", "Bool:False"},
      {"isBit ( -1 , 32 )", "Bool:True"},
      {"isBit ( 5.0 , 3 )", "Bool:True"},
  });
}

// The identity also holds where no n-th set bit exists: BitNum then gives 0, and clearing bit 0
// changes nothing. For the word 3 and n = 2, BitNum is 2 and both sides give 1.
TEST(FormulaFunctions, ClearBitNumIsClearBitOfGetBitNum) {
  // The fixed seed yields the same words on each run, so a failure can be repeated.
  std::mt19937 random(777);
  std::vector<uint32_t> words = {0u, 1u, 2u, 3u, 0x80000000u, 0xFFFFFFFFu, 0x55555555u};
  for (int i = 0; i < 200; ++i) words.push_back(static_cast<uint32_t>(random()));
  for (const uint32_t w : words) {
    // The range runs past both ends of 1 to 32 to cover numbers that can name no bit.
    for (int32_t n = -1; n <= 34; ++n) {
      EXPECT_EQ(Ops::ClearBitNum::GetClearBitNum(w, n), Ops::ClearBit::GetClearBit(w, Ops::GetBitNum::BitNum(w, n)))
          << w << " " << n;
      const int32_t bit = Ops::GetBitNum::BitNum(w, n);
      if (bit != 0) {
        EXPECT_TRUE(Ops::IsBit::GetIsBit(w, bit));
        EXPECT_EQ(Ops::BitsCount::GetBitsCount(Ops::ClearBitNum::GetClearBitNum(w, n)),
                  Ops::BitsCount::GetBitsCount(w) - 1);
      } else {
        EXPECT_TRUE(n < 1 || n > Ops::BitsCount::GetBitsCount(w));
      }
    }
  }
}

// Converting a double outside the range of the target integer is undefined in C++, so the limits
// have to be tested before the cast. In range the fraction is dropped, 1.9 giving 1; negative
// values and NaN give 0, and 4294967296 stops at 4294967295.
TEST(FormulaFunctions, RealWordsSaturateIntoThirtyTwoUnsignedBits) {
  const std::vector<std::pair<double, uint32_t>> cases = {
      {0.0, 0u},           {-1.0, 0u},          {-0.0, 0u},          {std::nan(""), 0u},
      {1.9, 1u},           {4294967295.0, 4294967295u}, {4294967296.0, 4294967295u}, {1e300, 4294967295u},
      {2607706515.0, 2607706515u}, {-1e300, 0u},
  };
  for (const auto& [value, word] : cases) EXPECT_EQ(Ops::RealToWord(value), word) << value;
}

TEST(FormulaFunctions, TooFewValuesLeaveTheStackUntouched) {
  ExpressionContext context;
  for (const auto& producer : Decl::ListFunctions()) {
    const Ref<IFunction> function = producer.Ctor()();
    Stack stack;
    // Pushes one value fewer than the function takes, which for a function of one argument is an
    // empty stack.
    for (int32_t i = 0; i + 1 < function->ArgsNumber(); ++i) stack.Push(Values::Int(i));
    EXPECT_EQ(Describe(function->Evaluate(context, stack, nullptr)), "NaV") << producer.Name();
    EXPECT_EQ(stack.Count(), function->ArgsNumber() - 1) << producer.Name();
  }
}

TEST(FormulaFunctions, ArgumentsThatMatchNoOverloadAreConsumed) {
  ExpressionContext context;
  // The function is picked by its place in the list, so an entry inserted before it would make
  // this test run another function.
  const Ref<IFunction> max = Decl::ListFunctions()[2].Ctor()();
  Stack stack;
  stack.Push(Values::Int(1));
  stack.Push(Values::String(std::string("x")));
  stack.Push(Values::Int(2));
  EXPECT_EQ(Describe(max->Evaluate(context, stack, nullptr)), "NaV");
  // The two arguments are popped although no overload takes a string, and the 1 below them stays.
  EXPECT_EQ(stack.Count(), 1);
}

// One compiler's function tokens serve every expression it builds: once an
// expression is gone, none of its values may stay alive in them, whichever
// way the call went (a result, no matching overload, a failure).
TEST(FormulaFunctions, SharedTokensKeepNoValuesOfAnExpression) {
  const auto compiler = FormulaTest::ExtCompiler();
  const char* const formulas[] = {
      "max(1.5, 2)",      "if(true, \"a\", \"b\")", "sin(0) + abs(-2)", "MyFunc(1, 2)",
      "max(\"x\", 2)",    "sign(0.0 / 0.0)",        "bitsCount(3.5)",   "text.Substring(1, 2)",
      "logN(8, 2) * equal(1, 1.0)", "if ( 2 > 3 , 7 , 77 )",
  };
  for (const char* formula : formulas) {
    // The compiler and its shared tokens already exist here, so the count can return to this
    // number once the expression is gone.
    const int64_t before = Heap::LiveCount();
    {
      auto expression = compiler->Build(formula);
      Testing::LogCapture log;
      FormulaTest::Evaluate(*expression);
      // Runs the token sequence as well as Evaluate, so a value kept on either path shows in the
      // count.
      dynamic_cast<Expression&>(*expression).EvaluateTokens(&Quill::Extensions::VoidContext::Instance());
    }
    EXPECT_EQ(Heap::LiveCount(), before) << formula;
  }
  // What the expressions gave back waits idle in this thread, in sight of
  // the leak checker (the fuzzer runs it between inputs).
  EXPECT_TRUE(FormulaTest::NoLeaksNow());
}

}  // namespace
