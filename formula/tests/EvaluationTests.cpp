/*
 * Checks what evaluating a formula gives and leaves behind, mostly by running one expression twice
 * and comparing both results. Expressions are either built by a compiler from text or put together
 * by hand from tokens, which allows token lists that do not reduce to one value. Results are
 * compared as type-and-value text, and failures show up as NaV together with captured log lines or
 * counted exceptions. The captures are therefore set up before the evaluation they watch.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "formula/core/Expression.h"
#include "formula/core/Operands.h"
#include "formula/core/Operators.h"
#include "formula/tests/FormulaTestSupport.h"
#include "testing/LogCapture.h"
#include "testing/WtfCounter.h"

namespace {

using namespace Quill::Core;
namespace Ops = Quill::Core::CommonOperations;
using FormulaTest::Describe;

Ref<IRunTimeToken> Const(Ref<IValue> v) { return Decl::NewConstant(std::move(v)); }

// Outside names for the evaluation tests: "fail" raises on its first call
// only, "one" is 1.
class TestContext final : public IExternalContext {
 public:
  // The lambda counts through the captured this, so a copied context would still count on the
  // original object. The count goes up before the throw, so the second call sees 1 and gives 10.
  TestContext()
      : mFail([this](ValueSpan) -> Ref<IValue> {
          if (mCalls++ == 0) throw std::runtime_error("outside failure");
          return Values::Int(10);
        }),
        mOne([](ValueSpan) { return Values::Int(1); }) {}
  // The pointers lead into this object, so the context has to outlive their use. An unknown name
  // gives null.
  const EntryPointFunction* EntryPoint(std::string_view id) override {
    if (id == "fail") return &mFail;
    if (id == "one") return &mOne;
    return nullptr;
  }

 private:
  int mCalls = 0;
  EntryPointFunction mFail;
  EntryPointFunction mOne;
};

TEST(FormulaEvaluation, NoTokensGiveNaVAndTheStackCount) {
  Testing::LogCapture log;
  Expression empty(std::string("x"), {});
  EXPECT_EQ(Describe(FormulaTest::Evaluate(empty)), "NaV");
  EXPECT_EQ(log.Formatted(), (std::vector<std::string>{"ERROR Fail to calculate expression 'x'. Stack count = 0"}));
}

// Nothing joins the two constants, so both stay on the stack and the later one is the result. A
// count of 2 again on the second run shows that the first run's values were dropped; kept, they
// would raise it.
TEST(FormulaEvaluation, ADanglingOperandGivesTheTopValueAndStartsEmptyNextTime) {
  Testing::LogCapture log;
  Expression expression(std::string("1 2"), {Const(Values::Int(1)), Const(Values::Int(2))});
  EXPECT_EQ(Describe(FormulaTest::Evaluate(expression)), "Int:2");
  EXPECT_EQ(Describe(FormulaTest::Evaluate(expression)), "Int:2");
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"Fail to calculate expression '1 2'. Stack count = 2",
                                                   "Fail to calculate expression '1 2'. Stack count = 2"}));
}

// By the time the outside name raises, @a is set and 1 + 2 has been worked out. The second run
// gets 10 from it and must give 3 + 10 = 13.
TEST(FormulaEvaluation, AFailureInsideATokenIsLoggedAndTheNextEvaluationStartsClean) {
  auto compiler = Quill::Compiler::Compiler::Construct();
  compiler->RegisterConstant("fail");
  auto expression = compiler->Build("@a = 5; 1 + 2 + fail");
  TestContext context;
  WtfCounter wtf;
  Testing::LogCapture log;
  EXPECT_EQ(Describe(FormulaTest::Evaluate(*expression, &context)), "NaV");
  ASSERT_EQ(wtf.What(), (std::vector<std::string>{"outside failure"}));
  ASSERT_EQ(log.Texts().size(), 1u);
  EXPECT_NE(log.Texts()[0].find("Fail to calculate expression '@a = 5; 1 + 2 + fail'."), std::string::npos);
  // No values and no variables carried over.
  log.Clear();
  EXPECT_EQ(Describe(FormulaTest::Evaluate(*expression, &context)), "Int:13");
  EXPECT_TRUE(log.Texts().empty());
}

TEST(FormulaEvaluation, OutsideNamesWithoutAContextFailTheEvaluation) {
  auto compiler = Quill::Compiler::Compiler::Construct();
  compiler->RegisterConstant("one");
  compiler->RegisterFunction("f", {Types::Int});
  WtfCounter wtf;
  Testing::LogCapture log;
  for (const char* formula : {"one + 1", "f(1)"}) {
    auto expression = compiler->Build(formula);
    EXPECT_EQ(Describe(expression->Evaluate(nullptr)), "NaV") << formula;
    EXPECT_EQ(Describe(expression->Evaluate(&Quill::Extensions::VoidContext::Instance())), "NaV") << formula;
    TestContext context;
    // The compiler knows f, but this context has no entry point for it, so the call still gives
    // NaV; one + 1 finds its name and gives 2.
    EXPECT_EQ(Describe(expression->Evaluate(&context)), std::string(formula) == "f(1)" ? "NaV" : "Int:2");
  }
  // Five of the six evaluations give NaV but only two exceptions are counted, so a NaV does not
  // imply a counted exception.
  EXPECT_EQ(wtf.Count(), 2u);
}

TEST(FormulaEvaluation, VariablesLiveForOneEvaluation) {
  auto expression = FormulaTest::Build("@a = 7; @a + 1");
  EXPECT_EQ(Describe(FormulaTest::Evaluate(*expression)), "Int:8");
  EXPECT_EQ(Describe(FormulaTest::Evaluate(*expression)), "Int:8");
  // A separate expression reading @a finds no value left by the one that set it.
  auto reader = FormulaTest::Build("@a");
  EXPECT_EQ(Describe(FormulaTest::Evaluate(*reader)), "NaV");
  auto both = FormulaTest::Build("@b = @b + 1; @b");
  // @b starts as NaV every time: NaV + 1 is NaV.
  EXPECT_EQ(Describe(FormulaTest::Evaluate(*both)), "NaV");
  EXPECT_EQ(Describe(FormulaTest::Evaluate(*both)), "NaV");
}

TEST(FormulaEvaluation, AFormulaEndingWithAVariableGivesTheVariable) {
  auto expression = FormulaTest::Build("@a = 3; @a");
  const Ref<IValue> result = FormulaTest::Evaluate(*expression);
  // The result is the variable object itself, while its value and type are those of the 3 it
  // holds.
  EXPECT_EQ(result->ObjectTag(), RefObject::Tag::Var);
  EXPECT_EQ(result->Value(), PlainValue::Int(3));
  EXPECT_EQ(result->Type(), Types::Int);
  EXPECT_EQ(result->ToString(), "Var(@a):3");
}

TEST(FormulaEvaluation, StackPopsNothingWhenEmpty) {
  Stack stack;
  EXPECT_FALSE(stack.Pop());
  stack.Push(Values::Int(1));
  stack.Push(Values::Int(2));
  EXPECT_EQ(stack.Count(), 2);
  EXPECT_EQ(Describe(stack.Pop()), "Int:2");
  // One value is still on the stack here, so clearing has something to remove.
  stack.Clear();
  EXPECT_EQ(stack.Count(), 0);
}

TEST(FormulaEvaluation, AResultOutlivesItsExpression) {
  Ref<IValue> result;
  {
    // The inner scope destroys the expression before the result is read, so the array and its
    // nested array must stay alive through the result alone.
    auto expression = FormulaTest::Build("[\"a\", 1 + 1, [2.5]]");
    result = FormulaTest::Evaluate(*expression);
  }
  EXPECT_EQ(Describe(result), "Array:{a, 2, {2.5}}");
}

TEST(FormulaEvaluation, TokensOfOneCompilerServeManyExpressions) {
  auto compiler = Quill::Compiler::Compiler::Construct();
  auto first = compiler->Build("max(1, 2) + pi");
  auto second = compiler->Build("max(3, 4) + pi");
  const auto& a = dynamic_cast<Quill::Core::Expression&>(*first).Tokens();
  const auto& b = dynamic_cast<Quill::Core::Expression&>(*second).Tokens();
  // Tokens are in postfix order: 1, 2, max, pi, +. The size is asserted because the indexes below
  // rely on it.
  ASSERT_EQ(a.size(), 5u);
  ASSERT_EQ(b.size(), 5u);
  EXPECT_EQ(a[2].Get(), b[2].Get());  // max
  EXPECT_EQ(a[3].Get(), b[3].Get());  // pi
  EXPECT_EQ(a[4].Get(), b[4].Get());  // +
  EXPECT_NE(a[0].Get(), b[0].Get());  // literals are per place
  // Both expressions are evaluated only after this: max gives 2 and 4, and pi adds 3.141592 to
  // each.
  compiler.reset();
  // The shared tokens outlive the compiler.
  EXPECT_EQ(Describe(FormulaTest::Evaluate(*first)), "Real:5.141592");
  EXPECT_EQ(Describe(FormulaTest::Evaluate(*second)), "Real:7.141592");
}

}  // namespace
