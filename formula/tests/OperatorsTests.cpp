/*
 * Checks the operators by their results in whole formulas and by comparing each one with a plain
 * search through its overloads. The tables cover arithmetic, comparison, logic and assignment, as
 * compiled and after a store and load. The equivalence tests feed a fixed set of operands to each
 * operator that has overloads and expect the operator's own evaluation to match the first overload
 * whose casts succeed. The last test guards values that others hold against being overwritten when
 * results are reused.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "formula/core/Casts.h"
#include "formula/core/Operands.h"
#include "formula/core/Operators.h"
#include "formula/tests/FormulaTestSupport.h"
#include "testing/LogCapture.h"

namespace {

using namespace Quill::Core;
namespace Ops = Quill::Core::CommonOperations;
using FormulaTest::Describe;

using FormulaTest::ExpectFormulas;

// Int results keep their low 32 bits: 65537 * 65537 is 4295098369, and less 4294967296 that is
// 131073. Division by zero gives 0 and the remainder gives the left operand, so quotient times
// divisor plus remainder is still the left operand. The smallest Int divided by -1 overflows,
// which C++ leaves undefined, so it needs a case of its own.
TEST(FormulaOperators, IntegerArithmeticWrapsAndDividesByZeroQuietly) {
  ExpectFormulas({
      {"3 / 2", "Int:1"},
      {"-7 / 2", "Int:-3"},
      {"-7 % 2", "Int:-1"},
      {"7 % -2", "Int:1"},
      {"7 / 0", "Int:0"},
      {"7 % 0", "Int:7"},
      {"-7 % 0", "Int:-7"},
      {"0 / 0", "Int:0"},
      {"(-2147483647 - 1) / -1", "Int:-2147483648"},
      {"(-2147483647 - 1) % -1", "Int:0"},
      {"2147483647 + 1", "Int:-2147483648"},
      {"-2147483647 - 2", "Int:2147483647"},
      {"65536 * 65536", "Int:0"},
      {"65537 * 65537", "Int:131073"},
      {"- (-2147483647 - 1)", "Int:-2147483648"},
      {"true + true", "Int:2"},
      {"+ true", "Int:1"},
      {"- true", "Int:-1"},
      {"true * 5", "Int:5"},
      {"3 / ( 1 + 1.0 )", "Real:1.5"},
  });
}

// The power is computed as a Real, 0.00001 is added, and the sum is cut toward zero and held
// within the Int range. So 2 ^ -1 is 0.5 and gives 0, and 10 ^ 10 stops at 2147483647. The
// operator groups from the right, 2 ^ 3 ^ 2 being 2 ^ 9 = 512, and a leading minus belongs to the
// base, so -8 ^ 2 is 64.
TEST(FormulaOperators, IntegerPowerTruncatesAndSaturates) {
  ExpectFormulas({
      {"2 ^ 3", "Int:8"},
      {"2 ^ 3 ^ 2", "Int:512"},
      {"2 ^ -1", "Int:0"},
      {"10 ^ 10", "Int:2147483647"},
      {"-10 ^ 11", "Int:-2147483648"},
      {"2 ^ 31", "Int:2147483647"},
      {"-2 ^ 31", "Int:-2147483647"},  // pow + 0.00001, truncated toward zero
      {"0 ^ 0", "Int:1"},
      {"0 ^ -1", "Int:2147483647"},     // infinity saturates
      {"-8 ^ 2", "Int:64"},
      {"3 ^ 2 ^ 0", "Int:3"},
      {"2 * 3 ^ 2", "Int:18"},
      {"2.2 ^ 3", "Real:10.648000000000003"},
      {"2 ^ 3.3", "Real:9.849155306759329"},
      {"- ( 2.2 ^ 3.3 )", "Real:-13.489468760533386"},
      {"-2.0 ^ 0.5", "Real:NaN"},
  });
}

// One Real operand is enough to leave the Int rules: 5.0 % 0 is NaN, whereas 7 % 0 is 7. The
// remainder takes the sign of the left operand.
TEST(FormulaOperators, RealArithmeticFollowsIeee) {
  ExpectFormulas({
      {"7.0 / 0", "Real:Infinity"},
      {"-7.0 / 0", "Real:-Infinity"},
      {"0.0 / 0", "Real:NaN"},
      {"7.5 % 2", "Real:1.5"},
      {"-7.5 % 2", "Real:-1.5"},
      {"5.0 % 0", "Real:NaN"},
      {"0.1 + 0.2", "Real:0.30000000000000004"},
      {"- 0.0", "Real:-0"},
      {"2 + 2.0 * 2 - 2 / 2.0", "Real:5"},
  });
}

// NaN equals NaN under ==, yet the order comparisons with it are False, so >= may be False where
// == is True. A Bool converts to a number but a number does not convert to a Bool, hence NaV for !
// 1. && binds tighter than ||.
TEST(FormulaOperators, ComparisonsAndLogic) {
  ExpectFormulas({
      {"2.0 == 2", "Bool:True"},
      {"true == 1", "Bool:True"},
      {"false == 0.0", "Bool:True"},
      {"true == true", "Bool:True"},
      {"2 != 2.1", "Bool:True"},
      {"\"a\" == \"a\"", "Bool:True"},
      {"\"a\" != \"b\"", "Bool:True"},
      {"\"a\" == 1", "NaV"},
      {"[1] == [1]", "NaV"},
      {"0.0 / 0 == 0.0 / 0", "Bool:True"},
      {"0.0 / 0 != 0.0 / 0", "Bool:False"},
      {"0.0 / 0 > 1", "Bool:False"},
      {"0.0 / 0 < 1", "Bool:False"},
      {"0.0 / 0 >= 0.0 / 0", "Bool:False"},
      {"true > false", "Bool:True"},
      {"2 <= 2.0", "Bool:True"},
      {"3 >= 4", "Bool:False"},
      {"\"b\" > \"a\"", "NaV"},
      {"2 < 3 && 4 < 5", "Bool:True"},
      {"true || false && false", "Bool:True"},
      {"(true || false) && false", "Bool:False"},
      {"! ! true", "Bool:True"},
      {"! 1", "NaV"},
      {"true && 1", "NaV"},
      {"1 || true", "NaV"},
      {"\"hel\" + \"lo\"", "String:hello"},
      {"\"a\" + 1", "NaV"},
      {"[1] + [2]", "NaV"},
      {"@none + 1", "NaV"},
  });
}

// An assignment gives the assigned value and groups from the right, so in the second formula @c
// and @b become 2 and @a becomes 1 + 2 = 3. Reading an unset variable gives NaV without a message.
TEST(FormulaOperators, AssignmentWritesVariablesOnly) {
  Testing::LogCapture log;
  ExpectFormulas({
      {"@a=@b=@c=1+2;@a", "Int:3"},
      {"@a=1 + (@b=@c=1+1);@a", "Int:3"},
      {"@a=@a", "NaV"},
      {"@b = @a; @b", "NaV"},
      {"@a = true; @b = false; @c = @a || @b; @c", "Bool:True"},
      {"@a = 1; @a = @a + 1; @a = @a * 10; @a", "Int:20"},
  });
  EXPECT_TRUE(log.Texts().empty());
  // A target that is not a variable leaves a message naming its text, and the result is NaV.
  EXPECT_EQ(FormulaTest::Eval("5 = 3"), "NaV");
  EXPECT_EQ(FormulaTest::Eval("\"x\" = 3"), "NaV");
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"Assignment to '5'", "Assignment to 'x'"}));
}

// A value that held itself would keep its own reference alive and could not be printed to an end,
// so the check has to come before the write.
TEST(FormulaOperators, AnArrayElementVariableCanBeAssignedButNeverMadeToHoldItsArray) {
  Testing::LogCapture log;
  // Through "At" the element itself is reached: assigning it writes the
  // variable and the element.
  ExpectFormulas({
      {"@b = [@a]; @b.At(0) = 5; @a", "Int:5"},
      {"@b = [@a]; @b.At(0) = 5; @b", "Array:{Var(@a):5}"},
  });
  EXPECT_TRUE(log.Texts().empty());
  // An element that would come to hold its own array is refused.
  EXPECT_EQ(FormulaTest::Eval("@b = [@a]; @b.At(0) = @b; @b"), "Array:{Var(@a):NaV}");
  // The loop may lie deeper: @c holds an inner array, that one holds @b, and @b holds @a, the
  // target. The search has to go through nested arrays and variables.
  EXPECT_EQ(FormulaTest::Eval("@b = [@a]; @c = [1, [@b]]; @b.At(0) = @c"), "NaV");
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"Assignment to '@a' would make a value contain itself",
                                                   "Assignment to '@a' would make a value contain itself"}));
}

// These expressions are put together by hand, with the operands before their operator, because
// they need token lists that lack operands. The operators are taken by their place in the lists,
// so a changed order there would select others.
TEST(FormulaOperators, MissingOperandsAreAssertedAndGiveNaV) {
  Testing::LogCapture log;
  Expression oneValue(std::string("1 +"), {Decl::NewConstant(Values::Int(1)), Decl::ListBinaryOps()[9].Ctor()()});
  EXPECT_EQ(Describe(FormulaTest::Evaluate(oneValue)), "NaV");
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"Assertion failed: Not enough parameters on the stack"}));

  log.Clear();
  Expression none(std::string("+"), {Decl::ListBinaryOps()[9].Ctor()()});
  EXPECT_EQ(Describe(FormulaTest::Evaluate(none)), "NaV");
  // With no value at all the missing right operand is reported first and the short stack after it;
  // with one value there is just the second message.
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"Assertion failed: Empty stack detected",
                                                   "Assertion failed: Not enough parameters on the stack"}));

  log.Clear();
  Expression unary(std::string("-"), {Decl::ListUnaryOps()[2].Ctor()()});
  EXPECT_EQ(Describe(FormulaTest::Evaluate(unary)), "NaV");
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"Assertion failed: Empty stack detected"}));
}

// The operands the equivalence tests combine: every plain kind, the
// conversions' edge values, and a variable in front of a value.
std::vector<Ref<IValue>> Operands(ExpressionContext& context) {
  // Includes a Bool object made apart from those of Values::Bool, so a shortcut that relied on the
  // address of a Bool would show. The smallest Int, the negative zero and NaN are values where a
  // different conversion would change the result.
  std::vector<Ref<IValue>> operands = {
      Values::Bool(true),
      Values::Bool(false),
      MakeRef<BoolValue>(true),
      Values::Int(0),
      Values::Int(7),
      Values::Int(-3),
      Values::Int(INT32_MIN),
      Values::Real(2.5),
      Values::Real(-0.0),
      Values::Real(std::numeric_limits<double>::quiet_NaN()),
      Values::String(std::string("ab")),
      Values::String(std::nullopt),
      Values::Array({Values::Int(1)}),
      Values::NaVRef(),
      MakeRef<Ops::TypePropertyValue>(0),
  };
  const Ref<IValue> var = Values::Var("@v", context);
  // The variable holds 4, so as an operand it has to act like that Int.
  static_cast<VarValue*>(var.Get())->SetVar(Values::Int(4).Get(), context);
  operands.push_back(var);
  return operands;
}

// What the overload scan gives: each overload's casts through CastFrom and
// its own computation.
Ref<IValue> ScanBinary(Ops::BaseBinaryOp& op, IValue* left, IValue* right) {
  // Casts work on the value behind a variable, so both sides are dereferenced before the search.
  IValue* l = left->Dereference();
  IValue* r = right->Dereference();
  const Ops::OverloadTable& overloads = op.PossibleOverloads();
  // The first overload that accepts both sides wins, so the order of the table decides between Int
  // and Real. The same index picks the computation, which ties the order of the table to the cases
  // in Evaluate.
  for (size_t i = 0; i < overloads.size(); ++i) {
    const Ref<IValue> a = overloads[i][0]->CastFrom(l);
    const Ref<IValue> b = overloads[i][1]->CastFrom(r);
    if (a && b) return op.Evaluate(int32_t(i), a.Get(), b.Get());
  }
  return Values::NaVRef();
}

// Sixteen operands give 256 pairs for each operator. The same operand objects serve all of the
// pairs, so an operator that wrote into one of them would spoil the later comparisons.
TEST(FormulaOperators, BinaryOperatorsComputeWhatTheirOverloadScanGives) {
  ExpressionContext context;
  const std::vector<Ref<IValue>> operands = Operands(context);
  for (const auto& producer : Decl::ListBinaryOps()) {
    const Ref<IBinaryOp> token = producer.Ctor()();
    auto* op = dynamic_cast<Ops::BaseBinaryOp*>(token.Get());
    if (op == nullptr) continue;  // the assignment has no overloads
    for (const Ref<IValue>& left : operands) {
      for (const Ref<IValue>& right : operands) {
        Stack stack;
        stack.Push(left);
        stack.Push(right);
        const Ref<IValue> fast = token->Evaluate(context, stack, nullptr);
        const Ref<IValue> scan = ScanBinary(*op, left.Get(), right.Get());
        // Results are compared by kind and text, which tells -0 from 0 and lets NaN match NaN.
        EXPECT_EQ(Describe(fast), Describe(scan))
            << left->ToString() << " " << producer.Name() << " " << right->ToString();
        // Both operands are popped even when no overload fits and the result is NaV.
        EXPECT_EQ(stack.Count(), 0);
      }
    }
  }
}

TEST(FormulaOperators, UnaryOperatorsComputeWhatTheirOverloadScanGives) {
  ExpressionContext context;
  for (const auto& producer : Decl::ListUnaryOps()) {
    const Ref<IUnaryOp> token = producer.Ctor()();
    auto* op = dynamic_cast<Ops::BaseUnaryOp*>(token.Get());
    ASSERT_NE(op, nullptr);
    for (const Ref<IValue>& operand : Operands(context)) {
      Stack stack;
      stack.Push(operand);
      const Ref<IValue> fast = token->Evaluate(context, stack, nullptr);
      // Stays NaV if no overload accepts the operand.
      Ref<IValue> scan = Values::NaVRef();
      IValue* value = operand->Dereference();
      for (size_t i = 0; i < op->PossibleOverloads().size(); ++i) {
        const Ref<IValue> cast = op->PossibleOverloads()[i]->CastFrom(value);
        if (cast) {
          scan = op->Evaluate(int32_t(i), cast.Get());
          // Stops at the first match, as a later overload may accept the same value too and
          // compute another kind.
          break;
        }
      }
      EXPECT_EQ(Describe(fast), Describe(scan)) << producer.Name() << " " << operand->ToString();
    }
  }
}

TEST(FormulaOperators, AResultNeverChangesAValueSomeoneElseHolds) {
  // Intermediate results may be reused in place; constants, variables and
  // outside values must keep theirs.
  auto expression = FormulaTest::Build("@a = 2; @b = @a * 3 + 1; [@a, @b, @a + 0]");
  // Repeats the evaluation because a constant overwritten by one run would show in the next. Each
  // run has to find 2, 3, 1 and 0 unchanged and give @b = 2 * 3 + 1 = 7.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Describe(FormulaTest::Evaluate(*expression)), "Array:{Var(@a):2, Var(@b):7, 2}");
  }
  const Ref<IValue> held = Values::Real(1.5);
  // Hands out the same object on each call, so a sum written into its operand would change x for
  // the rest of the formula and for the holder.
  const EntryPointFunction entry = [&](ValueSpan) { return held; };
  struct Context final : IExternalContext {
    const EntryPointFunction* entry;
    const EntryPointFunction* EntryPoint(std::string_view) override { return entry; }
  } outside;
  // The pointer has no value before this line, so it has to be set before the evaluation asks for
  // an entry point.
  outside.entry = &entry;
  auto compiler = Quill::Compiler::Compiler::Construct();
  compiler->RegisterConstant("x");
  auto sum = compiler->Build("x + x * 2 - - x");
  // With x = 1.5 this is 1.5 + 3 + 1.5 = 6, where the last minus negates x and must not do so in
  // place.
  EXPECT_EQ(Describe(sum->Evaluate(&outside)), "Real:6");
  EXPECT_EQ(Describe(held), "Real:1.5");
}

}  // namespace
