#include <gtest/gtest.h>

#include <map>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "formula/core/Operands.h"
#include "formula/core/RefObject.h"
#include "formula/selftests/QuillUT.h"
#include "formula/tests/FormulaTestSupport.h"
#include "log/Log.h"

namespace {

using namespace Quill::Core;
using FormulaTest::Describe;

using FormulaTest::QuietLog;

// Outside constants a = 2.5, n = 3, t = true, s = "hi", v a variable's value,
// and the Ext self test's names.
class Names final : public IExternalContext {
 public:
  Names() {
    mEntries["a"] = [this](ValueSpan) { return mA; };
    mEntries["n"] = [](ValueSpan) { return Values::Int(3); };
    mEntries["t"] = [](ValueSpan) { return Values::Bool(true); };
    mEntries["s"] = [](ValueSpan) { return Values::String(std::string("hi")); };
    mEntries["nothing"] = [](ValueSpan) { return Ref<IValue>(); };
  }
  const EntryPointFunction* EntryPoint(std::string_view id) override {
    const auto found = mEntries.find(std::string(id));
    if (found != mEntries.end()) return &found->second;
    return mExt.EntryPoint(id);
  }
  Ref<IValue> mA = Values::Real(2.5);

 private:
  std::map<std::string, EntryPointFunction> mEntries;
  Quill::Quill_Ext_UT::BaseContext mExt;
};

std::unique_ptr<Quill::Compiler::ICompiler> NamesCompiler() {
  auto compiler = FormulaTest::ExtCompiler();
  for (const char* name : {"a", "n", "t", "s", "nothing"}) compiler->RegisterConstant(name);
  return compiler;
}

// The lane and the tokens alone must agree on every formula; false when it
// does not tokenize.
bool ExpectAlike(Quill::Compiler::ICompiler& compiler, const std::string& formula) {
  std::unique_ptr<IExpression> expression;
  try {
    expression = compiler.Build(formula);
  } catch (const std::exception&) {
    return false;
  }
  Names names;
  auto& e = dynamic_cast<Expression&>(*expression);
  const std::string lane = Describe(e.Evaluate(&names));
  const std::string tokens = Describe(e.EvaluateTokens(&names));
  EXPECT_EQ(lane, tokens) << formula;
  EXPECT_EQ(Describe(e.Evaluate(&names)), lane) << formula << " (again)";
  EXPECT_EQ(Describe(e.Evaluate(nullptr)), Describe(e.EvaluateTokens(nullptr))) << formula << " (no context)";
  // The names found ahead, or each left to the context, give the same.
  std::vector<const EntryPointFunction*> resolved;
  for (const std::string* name : e.OutsideNames()) resolved.push_back(names.EntryPoint(*name));
  EXPECT_EQ(Describe(e.EvaluateResolved(&names, resolved)), lane) << formula << " (resolved)";
  const std::vector<const EntryPointFunction*> unresolved(resolved.size(), nullptr);
  EXPECT_EQ(Describe(e.EvaluateResolved(&names, unresolved)), lane) << formula << " (left to the context)";
  // A plain-number result comes as the number alone, anything else as the value.
  PlainValue number;
  Ref<IValue> boxed = e.EvaluateResolvedNumber(&names, resolved, number);
  if (number.kind != PlainValue::Kind::None) {
    EXPECT_FALSE(boxed) << formula << " (as a number)";
    boxed = number.kind == PlainValue::Kind::Real  ? Values::Real(number.d)
            : number.kind == PlainValue::Kind::Int ? Values::Int(number.i)
                                                   : Values::Bool(number.b);
  }
  EXPECT_EQ(Describe(boxed), lane) << formula << " (as a number)";
  return true;
}

// Which results the number path gives as a number: the lane's own numbers,
// never a value it passed through or one the tokens made.
TEST(FormulaPlainLane, TheNumberPathGivesTheLanesNumbersAlone) {
  QuietLog quiet;
  auto compiler = NamesCompiler();
  struct Case {
    const char* formula;
    PlainValue::Kind kind;
  };
  const Case cases[] = {
      {"a * 2.5 + n / 4 - a", PlainValue::Kind::Real},
      {"n * 2", PlainValue::Kind::Int},
      {"a > n", PlainValue::Kind::Bool},
      {"s + 1", PlainValue::Kind::None},
      {"s == s", PlainValue::Kind::None},
      {"[a, n].At(1) + a", PlainValue::Kind::None},
      {"n", PlainValue::Kind::None},
      {"nothing", PlainValue::Kind::None},
  };
  for (const Case& c : cases) {
    auto expression = compiler->Build(c.formula);
    ASSERT_NE(expression, nullptr) << c.formula;
    Names names;
    std::vector<const EntryPointFunction*> resolved;
    for (const std::string* name : expression->OutsideNames()) resolved.push_back(names.EntryPoint(*name));
    PlainValue number;
    number.kind = PlainValue::Kind::Object;
    const Ref<IValue> boxed = expression->EvaluateResolvedNumber(&names, resolved, number);
    EXPECT_EQ(number.kind, c.kind) << c.formula;
    EXPECT_EQ(bool(boxed), c.kind == PlainValue::Kind::None) << c.formula;
  }
}

TEST(FormulaPlainLane, GivesWhatTheTokensGiveOnTheReferenceFormulas) {
  QuietLog quiet;
  auto compiler = NamesCompiler();
  std::vector<Quill::Quill_Core_UT::Case> cases = Quill::Quill_Core_UT::Cases();
  for (auto& c : Quill::Quill_Ext_UT::Cases()) cases.push_back(c);
  for (auto& c : Quill::Quill_Ext_UT::BitwiseCases()) cases.push_back(c);
  for (const auto& c : cases) ExpectAlike(*compiler, c.Formula);
  for (const char* formula :
       {"a * 2.5 + n / 4 - a", "max(a, n) * sin(a)", "if(a > n, a - n, 0.0)", "a > n && n < a || a == n",
        "t + t", "- t", "+ t", "! t", "! n", "t && n", "s + 1", "s == s", "if(t, s, 1)", "if(n, 1, 2)",
        "if(t, @x, 1)", "@x = a; if(t, @x, 1)", "max(t, n)", "abs(t)", "sign(- t)", "sign(0.0 / 0)",
        "nothing + 1", "nothing", "1 + nothing", "unknown1 + 1", "var + MyFunc(a, n)", "[a, n].At(1) + a",
        "a ^ n ^ 2", "n ^ -1", "n % 0 + n / 0", "(-2147483647 - 1) / -1", "0.0 / 0 == 0.0 / 0",
        "equal(a, a) && equal(n, 3)", "1 +", "+", "1 2", "(1, 2) + 3", "if(1 > 0, 2)"}) {
    ExpectAlike(*compiler, formula);
  }
}

// Random formulas over the operators and functions the lane takes.
class Generator {
 public:
  explicit Generator(uint32_t seed) : mRandom(seed) {}
  std::string Formula(int depth) {
    const int pick = Below(depth <= 0 ? 3 : 10);
    switch (pick) {
      case 0:
        return Operand();
      case 1:
        return Operand();
      case 2:
        return std::string(Pick({"-", "+", "!"})) + " " + Formula(depth - 1);
      case 3:
      case 4:
      case 5:
        return "(" + Formula(depth - 1) + " " + Pick({"+", "-", "*", "/", "%", "^", "==", "!=", ">", "<", ">=", "<=",
                                                      "&&", "||"}) +
               " " + Formula(depth - 1) + ")";
      case 6:
        return std::string(Pick({"max", "min"})) + "(" + Formula(depth - 1) + ", " + Formula(depth - 1) + ")";
      case 7:
        return std::string(Pick({"abs", "sign", "sin", "cos", "sqrt", "log", "exp", "atan", "tanh"})) + "(" +
               Formula(depth - 1) + ")";
      case 8:
        return "if(" + Formula(depth - 1) + ", " + Formula(depth - 1) + ", " + Formula(depth - 1) + ")";
      default:
        return "(" + Formula(depth - 1) + ")";
    }
  }

 private:
  std::string Operand() {
    return Pick({"0", "1", "2", "7", "-3", "2147483647", "2147483648", "0.5", "-0.0", "2.5", "NaN", "Infinity",
                 "true", "false", "a", "n", "t", "s", "nothing", "\"x\"", "@v", "[1, 2].Length", "pi"});
  }
  const char* Pick(std::initializer_list<const char*> items) { return items.begin()[Below(int(items.size()))]; }
  int Below(int n) { return int(mRandom() % uint32_t(n)); }
  std::mt19937 mRandom;
};

TEST(FormulaPlainLane, GivesWhatTheTokensGiveOnRandomFormulas) {
  QuietLog quiet;
  auto compiler = NamesCompiler();
  Generator generator(777);
  int built = 0;
  for (int i = 0; i < 4000; ++i) {
    // Statements only at the top: a semicolon inside brackets does not tokenize.
    const std::string formula = i % 5 == 0 ? generator.Formula(3) + "; " + generator.Formula(3) : generator.Formula(4);
    built += ExpectAlike(*compiler, formula) ? 1 : 0;
  }
  EXPECT_GT(built, 3900);
}

// Entries found ahead answer in place of the context, each name by its
// position (a name read twice twice); a null entry and a span shorter than
// the names leave the name to the context.
TEST(FormulaPlainLane, NamesResolvedAheadAnswerInPlaceOfTheContext) {
  QuietLog quiet;
  auto compiler = NamesCompiler();
  auto built = compiler->Build("a * 2 + n - a");
  auto& e = dynamic_cast<Expression&>(*built);
  const std::span<const std::string* const> outside = e.OutsideNames();
  ASSERT_EQ(outside.size(), 3u);
  EXPECT_EQ(*outside[0], "a");
  EXPECT_EQ(*outside[1], "n");
  EXPECT_EQ(*outside[2], "a");
  Names names;
  const EntryPointFunction ten = [](ValueSpan) { return Values::Int(10); };
  const EntryPointFunction one = [](ValueSpan) { return Values::Int(1); };
  struct Case {
    const char* name;
    std::vector<const EntryPointFunction*> entries;
    const char* expected;
  };
  const Case cases[] = {
      {"all from the context", {nullptr, nullptr, nullptr}, "Real:5.5"},
      {"the first a found ahead", {&ten, nullptr, nullptr}, "Real:20.5"},
      {"every name found ahead", {&ten, &one, &ten}, "Int:11"},
      {"too few entries", {&ten, &one}, "Real:5.5"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Describe(e.EvaluateResolved(&names, c.entries)), c.expected) << c.name;
  }
}

TEST(FormulaPlainLane, ValuesLeaveTheLaneAsTheObjectsTheyEnteredAs) {
  auto compiler = NamesCompiler();
  Names names;
  auto outside = compiler->Build("a");
  EXPECT_EQ(outside->Evaluate(&names).Get(), names.mA.Get());
  auto chosen = compiler->Build("if(true, a, 1)");
  EXPECT_EQ(chosen->Evaluate(&names).Get(), names.mA.Get());
  auto plus = compiler->Build("+ a");
  EXPECT_EQ(plus->Evaluate(&names).Get(), names.mA.Get());
  auto constant = compiler->Build("7");
  const auto& token = dynamic_cast<CommonOperations::Constant&>(*dynamic_cast<Expression&>(*constant).Tokens()[0]);
  EXPECT_EQ(constant->Evaluate(&names).Get(), token.Value().Get());
  // The host's value is never changed by a result computed from it.
  auto sum = compiler->Build("a + a + a");
  EXPECT_EQ(Describe(sum->Evaluate(&names)), "Real:7.5");
  EXPECT_EQ(Describe(names.mA), "Real:2.5");
}

// An expression gives its next number in the object of its last result once
// nobody else holds that one; a result still held never changes.
TEST(FormulaPlainLane, AResultStillHeldNeverChanges) {
  auto compiler = NamesCompiler();
  Names names;
  for (const char* formula : {"a * 2", "n + 1"}) {
    auto expression = compiler->Build(formula);
    const Ref<IValue> first = expression->Evaluate(&names);
    const std::string text = Describe(first);
    static_cast<RealValue*>(names.mA.Get())->Refresh(4.0);
    Ref<IValue> second = expression->Evaluate(&names);
    EXPECT_NE(first.Get(), second.Get()) << formula;
    EXPECT_EQ(Describe(first), text) << formula;
    static_cast<RealValue*>(names.mA.Get())->Refresh(2.5);
    // The last result given back: the next evaluation makes no new object.
    const IValue* given = second.Get();
    second.Reset();
    const int64_t live = Heap::LiveCount();
    const Ref<IValue> third = expression->Evaluate(&names);
    EXPECT_EQ(third.Get(), given) << formula;
    EXPECT_EQ(Describe(third), text) << formula;
    EXPECT_EQ(Heap::LiveCount(), live) << formula;
  }
}

}  // namespace
