#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "formula/core/ExpressionLane.h"
#include "formula/core/Operands.h"
#include "formula/core/RefObject.h"
#include "formula/selftests/QuillUT.h"
#include "formula/tests/FormulaTestSupport.h"
#include "log/Log.h"

namespace {

using namespace Quill::Core;
using FormulaTest::Describe;

using FormulaTest::QuietLog;

using FormulaTest::Names;
using FormulaTest::NamesCompiler;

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
       {"a * 2.5 + n / 4 - a", "a + n * a", "a - a * 2", "a * 2 - n * a + a / n", "n * a + a * 0.1 - n - 3",
        "(a + 1) + n / a", "(a * 3) - (n + 2)", "n + n * 2", "a * 2 + a", "a * 2 + n", "n * 3 + n", "a * 0.5 + 1", "n * n - 7 / n % 2",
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

// A host whose names can change the kind of their slot: each name reads a
// double, a float or an int of the host (or no slot: its function alone),
// chosen before a generation begins. The functions give what the slots hold.
class KindHost final : public IExternalContext {
 public:
  enum class As { Real, Float, Int, Function };
  KindHost() {
    for (const char* name : {"x", "y"}) {
      mEntries[name] = [this, name](ValueSpan) {
        const Number& n = mNumbers.at(name);
        switch (n.as) {
          case As::Float: return Values::Real(double(n.f));
          case As::Int: return Values::Int(n.i);
          default: return Values::Real(n.d);
        }
      };
    }
  }
  struct Number {
    As as = As::Real;
    double d = 0;
    float f = 0;
    int32_t i = 0;
  };
  const EntryPointFunction* EntryPoint(std::string_view id) override {
    const auto found = mEntries.find(std::string(id));
    return found != mEntries.end() ? &found->second : nullptr;
  }
  NumberSlot SlotOf(std::string_view id) override {
    const auto found = mNumbers.find(std::string(id));
    if (found == mNumbers.end()) return {};
    const Number& n = found->second;
    switch (n.as) {
      case As::Real: return NumberSlot::Of(&n.d);
      case As::Float: return NumberSlot::Of(&n.f);
      case As::Int: return NumberSlot::Of(&n.i);
      case As::Function: return {};
    }
    return {};
  }
  uint64_t BindingGeneration() const override { return mGeneration; }
  void Rebind() { mGeneration = NewBindingGeneration(); }
  std::map<std::string, Number> mNumbers{{"x", {}}, {"y", {}}};

 private:
  std::map<std::string, EntryPointFunction> mEntries;
  uint64_t mGeneration = NewBindingGeneration();
};

double RealOfBits(uint64_t bits) {
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}
float FloatOfBits(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}
uint64_t BitsOf(double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  return bits;
}

// A formula that comes to one push (a bound name alone, or constants that
// fold into one) answers straight from where its number is; it must give
// what the tokens give, to the bit, through Evaluate on a host that keeps
// its slots, through the calculator's compiled lane, and from the stored
// form, whatever the slot's kind is in each generation.
TEST(FormulaPlainLane, AFormulaOfOnePushAnswersAsItsTokensDo) {
  QuietLog quiet;
  auto compiler = Quill::Compiler::Compiler::Construct();
  compiler->RegisterConstant("x");
  compiler->RegisterConstant("y");
  using As = KindHost::As;
  const double quietNaN = RealOfBits(0x7ff8000000000123ull);
  const double negativeNaN = RealOfBits(0xfff0000000000456ull);
  const float floatNaN = FloatOfBits(0xffc01234u);
  struct Case {
    const char* name;
    const char* formula;
    KindHost::Number x;
    const char* expected;
    // The result's bits when it is a real; else ignored.
    uint64_t bits;
  };
  const Case cases[] = {
      {"a double slot", "x", {As::Real, 2.5, 0, 0}, "Real:2.5", BitsOf(2.5)},
      {"negative zero in a double slot", "x", {As::Real, -0.0, 0, 0}, "Real:-0", 0x8000000000000000ull},
      {"a quiet NaN's payload", "x", {As::Real, quietNaN, 0, 0}, "Real:NaN", 0x7ff8000000000123ull},
      {"a signalling NaN's payload", "x", {As::Real, negativeNaN, 0, 0}, "Real:NaN", 0xfff0000000000456ull},
      {"a float slot, widened", "x", {As::Float, 0, 0.1f, 0}, "Real:0.10000000149011612", BitsOf(double(0.1f))},
      {"a float NaN, widened", "x", {As::Float, 0, floatNaN, 0}, "Real:NaN", BitsOf(double(floatNaN))},
      {"an int slot", "x", {As::Int, 0, 0, -7}, "Int:-7", 0},
      {"the least int", "x", {As::Int, 0, 0, INT32_MIN}, "Int:-2147483648", 0},
      {"a name without a slot", "x", {As::Function, 4.25, 0, 0}, "Real:4.25", BitsOf(4.25)},
      {"folded reals", "3.5 * 2.5 + 1.5 / 4 - 2.0", {}, "Real:7.125", BitsOf(7.125)},
      {"a folded negative zero", "- 0.0", {}, "Real:-0", 0x8000000000000000ull},
      {"a folded NaN", "0.0 / 0", {}, "Real:NaN", BitsOf(0.0 / [] { volatile double z = 0; return z; }())},
      {"folded ints", "7 * 3 - 1", {}, "Int:20", 0},
      {"a folded truth", "1 < 2", {}, "Bool:True", 0},
      {"a constant", "2.5", {}, "Real:2.5", BitsOf(2.5)},
  };
  for (const Case& c : cases) {
    auto expression = compiler->Build(c.formula);
    ASSERT_NE(expression, nullptr) << c.name;
    auto& e = dynamic_cast<Expression&>(*expression);
    auto stored = FormulaTest::Load(FormulaTest::Store(e));
    ASSERT_NE(stored, nullptr) << c.name;
    KindHost host;
    host.mNumbers["x"] = c.x;
    const Ref<IValue> tokens = e.EvaluateTokens(&host);
    EXPECT_EQ(Describe(tokens), c.expected) << c.name << " (tokens)";
    if (tokens && tokens->Value().kind == PlainValue::Kind::Real) {
      EXPECT_EQ(BitsOf(tokens->Value().d), c.bits) << c.name << " (tokens)";
    }
    // Twice each: the first binds, the second answers from the binding.
    for (int round = 0; round < 2; ++round) {
      const Ref<IValue> direct = e.Evaluate(&host);
      EXPECT_TRUE(SameBits(direct->Value(), tokens->Value())) << c.name << " round " << round;
      EXPECT_TRUE(SameBits(stored->Evaluate(&host)->Value(), tokens->Value())) << c.name << " stored, round " << round;
      // A result still held is not written by the next one.
      const Ref<IValue> next = e.Evaluate(&host);
      EXPECT_TRUE(SameBits(next->Value(), tokens->Value())) << c.name << " held, round " << round;
      EXPECT_TRUE(SameBits(direct->Value(), tokens->Value())) << c.name << " held, round " << round;
    }
    std::vector<BoundName> bound;
    for (const std::string* name : e.OutsideNames()) bound.push_back({host.SlotOf(*name), host.EntryPoint(*name)});
    const Expression::CompiledLane* lane = e.CompileFor(bound);
    EXPECT_EQ(lane == nullptr, c.x.as == As::Function && !e.OutsideNames().empty()) << c.name;
    if (lane != nullptr) {
      EXPECT_NE(lane->shape, Expression::CompiledLane::Shape::Ops) << c.name << " is one push";
    }
    PlainValue number;
    const Ref<IValue> boxed = e.EvaluateCompiled(lane, &host, bound, &number);
    EXPECT_TRUE(SameBits(boxed ? boxed->Value() : number, tokens->Value())) << c.name << " (calculator)";
    EXPECT_TRUE(SameBits(e.EvaluateCompiled(lane, &host, bound, nullptr)->Value(), tokens->Value()))
        << c.name << " (calculator, as a value)";
  }
}

// Within a generation the number is read where the host keeps it; a new
// generation may give the name another kind of slot, or none, and the
// answer follows it.
TEST(FormulaPlainLane, AOnePushAnswerFollowsItsSlotAcrossGenerations) {
  QuietLog quiet;
  auto compiler = Quill::Compiler::Compiler::Construct();
  compiler->RegisterConstant("x");
  compiler->RegisterConstant("y");
  using As = KindHost::As;
  auto x = compiler->Build("x");
  auto stored = FormulaTest::Load(FormulaTest::Store(*x));
  ASSERT_NE(stored, nullptr);
  KindHost host;
  struct Step {
    bool rebind;
    KindHost::Number number;
    const char* expected;
  };
  const Step steps[] = {
      {false, {As::Real, 1.5, 0, 0}, "Real:1.5"},
      {false, {As::Real, -2.0, 0, 0}, "Real:-2"},
      {true, {As::Int, 0, 0, 9}, "Int:9"},
      {false, {As::Int, 0, 0, 10}, "Int:10"},
      {true, {As::Float, 0, 0.5f, 0}, "Real:0.5"},
      {false, {As::Float, 0, -0.25f, 0}, "Real:-0.25"},
      {true, {As::Function, 6.0, 0, 0}, "Real:6"},
      {true, {As::Real, 3.0, 0, 0}, "Real:3"},
      {false, {As::Real, 4.0, 0, 0}, "Real:4"},
  };
  for (const Step& step : steps) {
    if (step.rebind) host.Rebind();
    host.mNumbers["x"] = step.number;
    EXPECT_EQ(Describe(x->Evaluate(&host)), step.expected);
    EXPECT_EQ(Describe(stored->Evaluate(&host)), step.expected) << "stored";
  }
  // Another context, of generation 0, is asked at every evaluation.
  Names names;
  EXPECT_EQ(Describe(compiler->Build("x")->Evaluate(&names)), "NaV");
  EXPECT_EQ(Describe(x->Evaluate(&names)), "NaV");
  EXPECT_EQ(Describe(x->Evaluate(&host)), "Real:4");
  EXPECT_EQ(Describe(x->Evaluate(nullptr)), Describe(dynamic_cast<Expression&>(*x).EvaluateTokens(nullptr)));
}

}  // namespace
