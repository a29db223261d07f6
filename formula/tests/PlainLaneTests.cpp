#include <gtest/gtest.h>

#include <cstring>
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

// The same number to the bit: type, NaN payload, sign of zero.
bool SameBits(const PlainValue& x, const PlainValue& y) {
  if (x.kind != y.kind) return false;
  switch (x.kind) {
    case PlainValue::Kind::Real: return std::memcmp(&x.d, &y.d, sizeof(double)) == 0;
    case PlainValue::Kind::Int: return x.i == y.i;
    case PlainValue::Kind::Bool: return x.b == y.b;
    default: return true;
  }
}

// Formulas the typed path compiled, over every ExpectAlike so far.
int gCompiled = 0;

// Names bound ahead as the host keeps them: a and n as typed slots (a the
// very double of the host's value), the rest by their functions. The lane
// over the bound names and the compiled lane, where the formula compiles,
// must give what the lane gives from the functions, the compiled one to the
// bit.
void ExpectBoundAlike(Expression& e, Names& names, const std::string& lane, const std::string& formula) {
  static const int32_t n = 3;
  std::vector<BoundName> bound;
  for (const std::string* name : e.OutsideNames()) {
    BoundName b;
    if (*name == "a") b.slot = NumberSlot::Of(&static_cast<RealValue*>(names.mA.Get())->Get());
    else if (*name == "n") b.slot = NumberSlot::Of(&n);
    else b.function = names.EntryPoint(*name);
    bound.push_back(b);
  }
  EXPECT_EQ(Describe(e.EvaluateCompiled(nullptr, &names, bound, nullptr)), lane) << formula << " (bound)";
  // The lane gives a value it passed through (a constant) as the value.
  const auto numberOf = [&](const Expression::CompiledLane* which) {
    PlainValue number;
    const Ref<IValue> boxed = e.EvaluateCompiled(which, &names, bound, &number);
    return boxed ? boxed->Value() : number;
  };
  const PlainValue dynamic = numberOf(nullptr);
  const Expression::CompiledLane* compiled = e.CompileFor(bound);
  if (compiled == nullptr) return;
  ++gCompiled;
  EXPECT_EQ(Describe(e.EvaluateCompiled(compiled, &names, bound, nullptr)), lane) << formula << " (compiled)";
  PlainValue number;
  const Ref<IValue> none = e.EvaluateCompiled(compiled, &names, bound, &number);
  // A value only where it failed (sign of NaN raises).
  if (none) {
    EXPECT_EQ(Describe(none), "NaV") << formula << " (compiled)";
  }
  EXPECT_TRUE(SameBits(none ? none->Value() : number, dynamic)) << formula << " (compiled, to the bit)";
  // Read again where the host keeps it: a changed number is seen.
  static_cast<RealValue*>(names.mA.Get())->Refresh(-0.0);
  EXPECT_TRUE(SameBits(numberOf(compiled), numberOf(nullptr))) << formula << " (compiled, a = -0.0)";
  static_cast<RealValue*>(names.mA.Get())->Refresh(2.5);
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
  ExpectBoundAlike(e, names, lane, formula);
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
  const int compiledBefore = gCompiled;
  for (const char* formula :
       {"a * 2.5 + n / 4 - a", "a * 2 + a", "a * 2 + n", "n * 3 + n", "a * 0.5 + 1", "n * n - 7 / n % 2",
        "sign(a - 2.5)", "sign(n)", "abs(- n) + abs(- a)", "max(t, n) + min(a, t)", "if(a > n, n, n + 1)",
        "+ (n > 1)", "- (a < n)", "(a == 2.5) == (n == 3)", "a != n && t || ! t", "max(a, n) * sin(a)", "if(a > n, a - n, 0.0)", "a > n && n < a || a == n",
        "t + t", "- t", "+ t", "! t", "! n", "t && n", "s + 1", "s == s", "if(t, s, 1)", "if(n, 1, 2)",
        "if(t, @x, 1)", "@x = a; if(t, @x, 1)", "max(t, n)", "abs(t)", "sign(- t)", "sign(0.0 / 0)",
        "nothing + 1", "nothing", "1 + nothing", "unknown1 + 1", "var + MyFunc(a, n)", "[a, n].At(1) + a",
        "a ^ n ^ 2", "n ^ -1", "n % 0 + n / 0", "(-2147483647 - 1) / -1", "0.0 / 0 == 0.0 / 0",
        "equal(a, a) && equal(n, 3)", "1 +", "+", "1 2", "(1, 2) + 3", "if(1 > 0, 2)"}) {
    ExpectAlike(*compiler, formula);
  }
  EXPECT_GT(gCompiled - compiledBefore, 20);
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
  // Plenty of them take the compiled path.
  EXPECT_GT(gCompiled, 400);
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

// A host that keeps its numbers in place and lets their slots be kept:
// Evaluate binds them once per generation and reads them where they are.
class SlotHost final : public IExternalContext {
 public:
  SlotHost() {
    mEntries["x"] = [this](ValueSpan) { return Values::Real(mX); };
    mEntries["k"] = [this](ValueSpan) { return Values::Int(mK); };
    mEntries["s"] = [](ValueSpan) { return Values::String(std::string("hi")); };
  }
  const EntryPointFunction* EntryPoint(std::string_view id) override {
    const auto found = mEntries.find(std::string(id));
    return found != mEntries.end() ? &found->second : nullptr;
  }
  NumberSlot SlotOf(std::string_view id) override {
    ++mSlotQueries;
    if (id == "x") return NumberSlot::Of(mXAt);
    if (id == "k") return NumberSlot::Of(&mK);
    return {};
  }
  uint64_t BindingGeneration() const override { return mGeneration; }
  double mX = 1.5;
  double mOther = -4.0;
  const double* mXAt = &mX;
  int32_t mK = 2;
  uint64_t mGeneration = NewBindingGeneration();
  int mSlotQueries = 0;

 private:
  std::map<std::string, EntryPointFunction> mEntries;
};

TEST(FormulaPlainLane, AContextThatKeepsItsSlotsIsBoundOncePerGeneration) {
  QuietLog quiet;
  auto compiler = Quill::Compiler::Compiler::Construct();
  for (const char* name : {"x", "k", "s"}) compiler->RegisterConstant(name);
  SlotHost host;
  auto product = compiler->Build("x * 2 + k");
  EXPECT_EQ(Describe(product->Evaluate(&host)), "Real:5");
  host.mX = 2.5;
  host.mK = 7;
  EXPECT_EQ(Describe(product->Evaluate(&host)), "Real:12");
  EXPECT_EQ(host.mSlotQueries, 2);
  // A new generation binds again: x now reads elsewhere.
  host.mXAt = &host.mOther;
  EXPECT_EQ(Describe(product->Evaluate(&host)), "Real:12") << "the old binding holds within a generation";
  host.mGeneration = IExternalContext::NewBindingGeneration();
  EXPECT_EQ(Describe(product->Evaluate(&host)), "Real:-1");
  EXPECT_EQ(host.mSlotQueries, 4);
  // A name without a slot is read through its function, as before; what
  // does not compile runs the lane over the bound names.
  auto mixed = compiler->Build("s + k");
  auto& e = dynamic_cast<Expression&>(*mixed);
  EXPECT_EQ(Describe(mixed->Evaluate(&host)), Describe(e.EvaluateTokens(&host)));
  // Generation 0: asked at every evaluation, never kept.
  host.mGeneration = 0;
  const int queries = host.mSlotQueries;
  EXPECT_EQ(Describe(product->Evaluate(&host)), "Real:12");
  EXPECT_EQ(host.mSlotQueries, queries);
}

}  // namespace
