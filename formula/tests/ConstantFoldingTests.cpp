#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "formula/core/Operands.h"
#include "formula/core/RefObject.h"
#include "formula/tests/FormulaTestSupport.h"
#include "log/Log.h"

// Named, so that its helpers never meet the other tests' in a unity build.
namespace ConstantFoldingTests {
namespace {

using namespace Quill::Core;
using FormulaTest::Describe;

using FormulaTest::QuietLog;

using FormulaTest::Names;
using FormulaTest::NamesCompiler;

// A result's type and exact bits: a real by its 64 bits, so that a NaN's
// sign and payload and the sign of a zero count.
std::string Bits(const Ref<IValue>& value) {
  if (!value) return "null";
  IValue* plain = value->Dereference();
  if (value->Type() == Types::Real) {
    const double d = static_cast<RealValue*>(plain)->Get();
    uint64_t bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    char text[32];
    std::snprintf(text, sizeof text, "Real:%016llx", static_cast<unsigned long long>(bits));
    return text;
  }
  return Describe(value);
}

std::string Bits(const PlainValue& number) {
  switch (number.kind) {
    case PlainValue::Kind::Real:
      return Bits(Values::Real(number.d));
    case PlainValue::Kind::Int:
      return Bits(Values::Int(number.i));
    case PlainValue::Kind::Bool:
      return Bits(Values::Bool(number.b));
    default:
      return "none";
  }
}

struct Run {
  std::string lane;
  std::string again;
  std::string number;
  size_t steps = 0;
};

// One expression's evaluations, folded or not: twice, and by the number path.
Run Evaluate(Expression& e, bool folding, Names& names) {
  e.SetConstantFolding(folding);
  Run run;
  run.steps = e.LaneStepCount();
  run.lane = Bits(e.Evaluate(&names));
  run.again = Bits(e.Evaluate(&names));
  std::vector<const EntryPointFunction*> resolved;
  for (const std::string* name : e.OutsideNames()) resolved.push_back(names.EntryPoint(*name));
  PlainValue number;
  const Ref<IValue> boxed = e.EvaluateResolvedNumber(&names, resolved, number);
  run.number = boxed ? Bits(boxed) : Bits(number);
  return run;
}

// The folded lane, the unfolded lane and the tokens alone agree bit for bit;
// the folded step count, or 0 when the formula does not compile.
size_t ExpectSameBits(Quill::Compiler::ICompiler& compiler, const std::string& formula) {
  std::unique_ptr<IExpression> built;
  try {
    built = compiler.Build(formula);
  } catch (const std::exception&) {
    return 0;
  }
  if (!built) return 0;
  auto& e = dynamic_cast<Expression&>(*built);
  Names names;
  const std::string tokens = Bits(e.EvaluateTokens(&names));
  const Run plain = Evaluate(e, false, names);
  const Run folded = Evaluate(e, true, names);
  EXPECT_EQ(plain.lane, tokens) << formula;
  EXPECT_EQ(folded.lane, tokens) << formula;
  EXPECT_EQ(folded.again, tokens) << formula << " (again)";
  EXPECT_EQ(folded.number, plain.number) << formula << " (as a number)";
  EXPECT_EQ(folded.number, tokens) << formula << " (as a number)";
  EXPECT_LE(folded.steps, plain.steps) << formula;
  return folded.steps;
}

// Each formula with the lane's step count once folded (the end included; an
// operator whose right operand is a constant or an outside name takes two
// steps, one for the operand and one for itself).
TEST(FormulaConstantFolding, FoldsPureConstantSubtreesWithTheSameBits) {
  QuietLog quiet;
  auto compiler = NamesCompiler();
  struct Case {
    const char* formula;
    size_t steps;
  };
  const Case cases[] = {
      // Whole constant trees: one constant and the end.
      {"3.5 * 2.5 + 1.5 / 4 - 2.0", 2},
      {"7", 2},
      {"1 + 2 * 3 - 4 / 3 % 2 ^ 2", 2},
      {"2 ^ 10 + 2 ^ -1 + 2.0 ^ 0.5", 2},
      {"7 % 3 + -7 % 3 + 7.5 % 2 + -7.5 % -2", 2},
      {"true + true * 2 - false", 2},
      {"true / 2.0 + 1 / true", 2},
      {"- true + + true + - 2147483647 - 2", 2},
      {"- 0.0 + + 0.5", 2},
      {"- (-2147483647 - 1)", 2},
      {"2147483647 + 1", 2},
      {"65536 * 65536 + 2147483647 * 3", 2},
      {"2147483648 + 1", 2},
      {"2 ^ 31 + 2 ^ 40 + (-2) ^ 31 + 0 ^ -1", 2},
      // Division by zero and the one overflowing quotient.
      {"1 / 0", 2},
      {"7 % 0", 2},
      {"1.0 / 0", 2},
      {"-1 / 0.0", 2},
      {"0.0 / 0", 2},
      {"5.5 % 0", 2},
      {"(-2147483647 - 1) / -1", 2},
      {"(-2147483647 - 1) % -1", 2},
      // NaN and infinities.
      {"NaN", 2},
      {"NaN + 1", 2},
      {"- NaN", 2},
      {"Infinity - Infinity", 2},
      {"NaN == NaN", 2},
      {"NaN != NaN", 2},
      {"NaN < 1 || NaN >= 1", 2},
      {"0.0 / 0 == 0.0 / 0", 2},
      {"max(NaN, 1.0) + min(1.0, NaN)", 2},
      {"max(1, NaN)", 2},
      {"abs(NaN) + sqrt(-1) + log(-1)", 2},
      // Comparison and logic chains.
      {"1 < 2 && 2 <= 2 && 3 > 2.5 && 3 >= 3.0 && 1 == true && 0 != false", 2},
      {"true == 1.0", 2},
      {"1 > 2 || 2.5 == 2.5 && ! false", 2},
      {"! (1 < 2) || ! true", 2},
      {"(1 < 2) == (2 < 1)", 2},
      {"2147483647 == 2147483647.0", 2},
      // Functions of numbers.
      {"max(1, 2) + min(1, 2.5) + max(true, 0) + min(-1, false)", 2},
      {"abs(-3) + abs(-2147483647 - 1) + abs(-0.0) + abs(true)", 2},
      {"sign(-3) + sign(0) + sign(2.5) + sign(-0.0) + sign(true)", 2},
      {"sin(1) + asin(0.5) + sinh(1) + cos(1) + acos(0.5) + cosh(1)", 2},
      {"tan(1) + atan(1) + tanh(1) + log(10) + log10(1000) + exp(1) + sqrt(2)", 2},
      {"exp(1000) - exp(1000) + log(0)", 2},
      // If with constant operands picks its branch ahead, the branch's own
      // constant kept.
      {"if(true, 1, 2.5)", 2},
      {"if(1 > 2, 1, 2.5) * 2", 2},
      {"if(true, false, true) || if(false, 1, 0) == 0", 2},
      // Only the constant sub-trees fold around outside names.
      {"a * (2 + 3)", 4},
      {"(2 + 3) * a", 4},
      {"a * 2 + 3", 6},
      {"a + sin(1) * 2", 4},
      {"n / (1 - 1)", 4},
      {"n % (2 * 0)", 4},
      {"max(a, 2 * 3) + min(n, abs(-4))", 8},
      {"if(1 > 0, a, 2)", 5},
      {"if(a > 1, 1 + 1, 2 * 3)", 7},
      {"(1 + 2) * (a - (3 * 4)) + (5 ^ 2)", 8},
      {"- (2 * 3) + n", 4},
      // What does not fold is left as it is: a NaV, a failure, a string.
      {"true && 1", 4},
      {"! 1", 3},
      {"! 1 || true", 5},
      {"sign(0.0 / 0)", 3},
      {"sign(0.0 / 0) + 1", 5},
      {"if(1, 2, 3)", 5},
      {"if(true, \"x\", 1)", 5},
      {"\"x\" + 1", 4},
      {"\"x\" + (1 + 2)", 4},
      {"equal(1, 1) && (2 > 1)", 8},
      // Outside names that stop the lane after a folded constant: the tokens
      // go on from the first token the constant replaced.
      {"s + (1 + 2)", 4},
      {"s == 2 * 3", 4},
      {"nothing + (1 + 2)", 4},
      {"(1 + 2) + nothing", 4},
      {"(2 * 3) + [1, 2].Length", 8},
      {"if(s == \"hi\", 1 + 2, 3)", 7},
      {"1 + 2; 3 * 4", 6},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExpectSameBits(*compiler, c.formula), c.steps) << c.formula;
  }
}

// Folding changes neither the stored form nor what a loaded expression gives.
TEST(FormulaConstantFolding, LeavesTheStoredFormAsItIsAndFoldsWhatIsLoaded) {
  QuietLog quiet;
  auto compiler = NamesCompiler();
  for (const char* formula : {"3.5 * 2.5 + 1.5 / 4 - 2.0", "a * (2 + 3)", "if(1 > 0, a, 2)", "sign(0.0 / 0)"}) {
    auto built = compiler->Build(formula);
    const std::vector<uint8_t> before = FormulaTest::Store(*built);
    ASSERT_FALSE(before.empty()) << formula;
    Names names;
    const std::string result = Bits(built->Evaluate(&names));
    EXPECT_EQ(FormulaTest::Store(*built), before) << formula;
    auto loaded = FormulaTest::Load(before);
    ASSERT_NE(loaded, nullptr) << formula;
    auto& e = dynamic_cast<Expression&>(*loaded);
    EXPECT_EQ(e.LaneStepCount(), dynamic_cast<Expression&>(*built).LaneStepCount()) << formula;
    EXPECT_EQ(Bits(e.Evaluate(&names)), result) << formula;
    EXPECT_EQ(FormulaTest::Store(e), before) << formula;
  }
}

// A formula is one constant when its lane folds to one: then it reads
// nothing of its context and gives the same at every evaluation; an outside
// name, a token the lane leaves to the tokens, or folding turned off make it
// no constant.
TEST(FormulaConstantFolding, AFormulaIsOneConstantOnlyWhenItsLaneFoldsToOne) {
  QuietLog quiet;
  auto compiler = NamesCompiler();
  struct Row {
    const char* formula;
    bool folding;
    bool constant;
  };
  const Row rows[] = {
      {"5", true, true},           {"-1", true, true},         {"3.5 * 2 + 1", true, true},
      {"max(2, 3) - 1", true, true}, {"1 > 0", true, true},    {"-1", false, false},
      {"a", true, false},          {"-a", true, false},        {"a * 0", true, false},
      {"if(1 > 0, a, 2)", true, false}, {"s", true, false},    {"2 * 3 + n", true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.formula);
    auto built = compiler->Build(row.formula);
    ASSERT_NE(built, nullptr);
    auto& e = dynamic_cast<Expression&>(*built);
    e.SetConstantFolding(row.folding);
    EXPECT_EQ(e.IsConstant(), row.constant);
    // A constant never asks the context: none given, it still evaluates.
    if (row.constant) {
      Names names;
      EXPECT_EQ(Bits(e.Evaluate(nullptr)), Bits(e.EvaluateTokens(&names)));
    }
  }
}

// A folded constant is held as the lane's other constants: the constant an
// operator gave back unchanged is still that constant's object, a number
// folded ahead is given as the lane gives its own numbers.
TEST(FormulaConstantFolding, AFoldedConstantIsHeldAsTheLanesOtherConstants) {
  auto compiler = NamesCompiler();
  Names names;
  for (bool folding : {false, true}) {
    auto chosen = compiler->Build("if(true, 7, 1)");
    auto& e = dynamic_cast<Expression&>(*chosen);
    e.SetConstantFolding(folding);
    const auto& seven = dynamic_cast<const CommonOperations::Constant&>(*e.Tokens()[1]);
    EXPECT_EQ(e.Evaluate(&names).Get(), seven.Value().Get()) << folding;

    auto arithmetic = compiler->Build("3.5 * 2.5 + 1.5 / 4 - 2.0");
    auto& f = dynamic_cast<Expression&>(*arithmetic);
    f.SetConstantFolding(folding);
    PlainValue number;
    EXPECT_FALSE(f.EvaluateResolvedNumber(&names, {}, number)) << folding;
    EXPECT_EQ(number.kind, PlainValue::Kind::Real) << folding;
    EXPECT_EQ(number.d, 7.125) << folding;
    Ref<IValue> first = f.Evaluate(&names);
    EXPECT_EQ(Describe(first), "Real:7.125") << folding;
    // Given back, its object takes the next result: no new object.
    const IValue* given = first.Get();
    first.Reset();
    const int64_t live = Heap::LiveCount();
    EXPECT_EQ(f.Evaluate(&names).Get(), given) << folding;
    EXPECT_EQ(Heap::LiveCount(), live) << folding;
  }
}

// Random formulas, mostly constants, over every operator and function the
// lane computes and two outside names.
class Generator {
 public:
  explicit Generator(uint32_t seed) : mRandom(seed) {}
  std::string Formula(int depth) {
    switch (Below(depth <= 0 ? 2 : 9)) {
      case 0:
      case 1:
        return Operand();
      case 2:
        return std::string(Pick({"-", "+", "!"})) + " " + Formula(depth - 1);
      case 3:
      case 4:
      case 5:
        return "(" + Formula(depth - 1) + " " +
               Pick({"+", "-", "*", "/", "%", "^", "==", "!=", ">", "<", ">=", "<=", "&&", "||"}) + " " +
               Formula(depth - 1) + ")";
      case 6:
        return std::string(Pick({"max", "min"})) + "(" + Formula(depth - 1) + ", " + Formula(depth - 1) + ")";
      case 7:
        return std::string(Pick({"abs", "sign", "sin", "asin", "sinh", "cos", "acos", "cosh", "tan", "atan", "tanh",
                                 "log", "log10", "exp", "sqrt"})) +
               "(" + Formula(depth - 1) + ")";
      default:
        return "if(" + Formula(depth - 1) + ", " + Formula(depth - 1) + ", " + Formula(depth - 1) + ")";
    }
  }

 private:
  std::string Operand() {
    return Pick({"0", "1", "2", "3", "7", "-1", "-3", "31", "2147483647", "2147483648", "0.5", "-0.0", "2.5", "1e308",
                 "NaN", "Infinity", "true", "false", "true", "false", "a", "n"});
  }
  const char* Pick(std::initializer_list<const char*> items) { return items.begin()[Below(int(items.size()))]; }
  int Below(int n) { return int(mRandom() % uint32_t(n)); }
  std::mt19937 mRandom;
};

TEST(FormulaConstantFolding, FoldedAndUnfoldedAgreeOnRandomFormulas) {
  QuietLog quiet;
  auto compiler = NamesCompiler();
  Generator generator(20261230);
  int built = 0;
  int folded = 0;
  for (int i = 0; i < 4000; ++i) {
    const std::string formula = generator.Formula(4);
    auto expression = compiler->Build(formula);
    ASSERT_NE(expression, nullptr) << formula;
    auto& e = dynamic_cast<Expression&>(*expression);
    e.SetConstantFolding(false);
    const size_t unfolded = e.LaneStepCount();
    const size_t steps = ExpectSameBits(*compiler, formula);
    built += steps > 0 ? 1 : 0;
    folded += steps > 0 && steps < unfolded ? 1 : 0;
  }
  EXPECT_EQ(built, 4000);
  // Most formulas hold a constant sub-tree that folds.
  EXPECT_GT(folded, 2000);
}

}  // namespace
}  // namespace ConstantFoldingTests
