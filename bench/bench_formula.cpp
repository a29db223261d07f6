// Formula evaluation against muparser on the same expressions, each in its
// own syntax, with outside variables a, b and c in both (both sides must give
// the same values on the timed inputs first): arithmetic, calls,
// a condition, and comparisons with logic. "/quill" is the compiled
// expression, "/stored" the same after a write and a read of its stored form
// (what the battle evaluates). The outside names are bound to where the
// host keeps their numbers, as muparser binds its variables to addresses;
// "/lane" reads them through the context's entries at every evaluation.
// Reports evaluations per second, heap allocations per evaluation and, at
// the end, the time ratio to muparser.

#include <benchmark/benchmark.h>
#include <muParser.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "bench/BenchSupport.h"
#include "core/bytes/ByteArray.h"
#include "formula/compiler/Compiler.h"
#include "formula/core/Expression.h"
#include "formula/serialization/Serialization.h"

namespace {

using namespace Quill::Core;

// The host's outside variables: each name's entry gives the value the host
// keeps for it, and its slot is where the host keeps that number, bound by
// the expression once (as muparser's variables are) unless `bindable` is
// false: then every evaluation asks for each name's entry and calls it,
// the lane as it was.
class Variables final : public IExternalContext {
 public:
  explicit Variables(bool bindable = true) : mBindable(bindable) {
    for (int i = 0; i < 3; ++i) {
      mValues[i] = Values::Real(0);
      const Ref<IValue>* value = &mValues[i];
      mEntries[i] = [value](ValueSpan) { return *value; };
    }
    Set(3.0, 1.5, 2.0);
  }
  void Set(double a, double b, double c) {
    static_cast<RealValue*>(mValues[0].Get())->Refresh(a);
    static_cast<RealValue*>(mValues[1].Get())->Refresh(b);
    static_cast<RealValue*>(mValues[2].Get())->Refresh(c);
  }
  const EntryPointFunction* EntryPoint(std::string_view id) override {
    const int index = Index(id);
    return index >= 0 ? &mEntries[index] : nullptr;
  }
  NumberSlot SlotOf(std::string_view id) override {
    const int index = Index(id);
    if (index < 0) return {};
    return NumberSlot::Of(&static_cast<RealValue*>(mValues[index].Get())->Get());
  }
  uint64_t BindingGeneration() const override { return mBindable ? mGeneration : 0; }

 private:
  static int Index(std::string_view id) {
    if (id.size() != 1) return -1;
    const int index = id[0] - 'a';
    return index >= 0 && index < 3 ? index : -1;
  }
  Ref<IValue> mValues[3];
  EntryPointFunction mEntries[3];
  bool mBindable;
  uint64_t mGeneration = NewBindingGeneration();
};

struct Case {
  const char* quill;
  const char* muparser;
};

const Case ARITHMETIC{"a * 2.5 + b / 4 - c", "a * 2.5 + b / 4 - c"};
const Case CALLS{"max(a, b) * sin(c)", "max(a, b) * sin(c)"};
const Case CONDITION{"if(a > b, a - b, 0.0)", "a > b ? a - b : 0"};
const Case LOGIC{"a > b && b < c || a == c", "a > b && b < c || a == c"};
// What an evaluation costs besides its work: the arithmetic without outside
// names (muparser folds it to one number), and one outside name alone.
const Case CONST{"3.5 * 2.5 + 1.5 / 4 - 2.0", "3.5 * 2.5 + 1.5 / 4 - 2.0"};
const Case ONE{"a", "a"};

std::unique_ptr<IExpression> Compile(const char* text) {
  auto compiler = Quill::Compiler::Compiler::Construct();
  compiler->RegisterConstant("a");
  compiler->RegisterConstant("b");
  compiler->RegisterConstant("c");
  return compiler->Build(text);
}

std::unique_ptr<IExpression> Rebuild(IExpression& expression) {
  auto& factory = Quill::Serialization::BaseFactory::Instance();
  Shared::ByteArray* bytes = factory.ExprSerialize(&expression);
  std::unique_ptr<IExpression> rebuilt = factory.ExprDeserialize(bytes->AddRef());
  bytes->Release();
  return rebuilt;
}

// The inputs alternate so that neither side sees one fixed answer.
void Inputs(int64_t i, double& a, double& b, double& c) {
  const double k = double(i & 7);
  a = 3.0 + k;
  b = 1.5 + (i & 1 ? 4.0 : 0.0);
  c = 2.0 + k * 0.5;
}

double Plain(const Ref<IValue>& result) {
  const PlainValue plain = result->Value();
  return plain.kind == PlainValue::Kind::Real ? plain.d : plain.kind == PlainValue::Kind::Bool ? plain.b : -1e9;
}

// Both sides must give the same value on every input the timing uses (a
// condition's truth as 1 or 0, as muparser gives it), over the bound names
// and over the entries alike.
bool Agree(IExpression& expression, const Case& c) {
  Variables variables;
  Variables entries(false);
  double a = 0, b = 0, cv = 0;
  mu::Parser parser;
  parser.DefineVar("a", &a);
  parser.DefineVar("b", &b);
  parser.DefineVar("c", &cv);
  parser.SetExpr(c.muparser);
  for (int64_t i = 0; i < 16; ++i) {
    Inputs(i, a, b, cv);
    variables.Set(a, b, cv);
    entries.Set(a, b, cv);
    const double ours = Plain(expression.Evaluate(&variables));
    const double lane = Plain(expression.Evaluate(&entries));
    const double theirs = parser.Eval();
    if (!(std::fabs(ours - theirs) <= 1e-12 * std::max(1.0, std::fabs(theirs)))) return false;
    if (std::memcmp(&ours, &lane, sizeof(double)) != 0) return false;
  }
  return true;
}

void RunQuill(benchmark::State& state, IExpression& expression, const Case& kase, bool bindable = true) {
  if (!BenchSupport::Check(state, Agree(expression, kase), "values differ from muparser's")) return;
  Variables variables(bindable);
  double sum = 0;
  for (int i = 0; i < 64; ++i) {
    const Ref<IValue> warm = expression.Evaluate(&variables);
    benchmark::DoNotOptimize(warm.Get());
  }
  int64_t i = 0;
  const uint64_t before = BenchSupport::Allocations();
  for (auto _ : state) {
    double a, b, c;
    Inputs(i++, a, b, c);
    variables.Set(a, b, c);
    sum += Plain(expression.Evaluate(&variables));
  }
  state.counters["allocs/eval"] = double(BenchSupport::Allocations() - before) / double(state.iterations());
  state.SetItemsProcessed(state.iterations());
  benchmark::DoNotOptimize(sum);
}

void Quill(benchmark::State& state, const Case* c) {
  auto expression = Compile(c->quill);
  RunQuill(state, *expression, *c);
}

// The names read through their entries at every evaluation.
void Lane(benchmark::State& state, const Case* c) {
  auto expression = Compile(c->quill);
  RunQuill(state, *expression, *c, false);
}

void Stored(benchmark::State& state, const Case* c) {
  auto expression = Compile(c->quill);
  auto rebuilt = Rebuild(*expression);
  RunQuill(state, *rebuilt, *c);
}

void MuParser(benchmark::State& state, const Case* c) {
  if (!BenchSupport::Check(state, Agree(*Compile(c->quill), *c), "values differ from ours")) return;
  double a = 0, b = 0, cv = 0;
  mu::Parser parser;
  parser.DefineVar("a", &a);
  parser.DefineVar("b", &b);
  parser.DefineVar("c", &cv);
  parser.SetExpr(c->muparser);
  double sum = 0;
  for (int i = 0; i < 64; ++i) sum += parser.Eval();
  int64_t i = 0;
  const uint64_t before = BenchSupport::Allocations();
  for (auto _ : state) {
    Inputs(i++, a, b, cv);
    sum += parser.Eval();
  }
  state.counters["allocs/eval"] = double(BenchSupport::Allocations() - before) / double(state.iterations());
  state.SetItemsProcessed(state.iterations());
  benchmark::DoNotOptimize(sum);
}

BENCHMARK_CAPTURE(Quill, Arithmetic, &ARITHMETIC)->Name("Arithmetic/quill");
BENCHMARK_CAPTURE(Lane, Arithmetic, &ARITHMETIC)->Name("Arithmetic/lane");
BENCHMARK_CAPTURE(Stored, Arithmetic, &ARITHMETIC)->Name("Arithmetic/stored");
BENCHMARK_CAPTURE(MuParser, Arithmetic, &ARITHMETIC)->Name("Arithmetic/muparser");
BENCHMARK_CAPTURE(Quill, Calls, &CALLS)->Name("Calls/quill");
BENCHMARK_CAPTURE(Lane, Calls, &CALLS)->Name("Calls/lane");
BENCHMARK_CAPTURE(Stored, Calls, &CALLS)->Name("Calls/stored");
BENCHMARK_CAPTURE(MuParser, Calls, &CALLS)->Name("Calls/muparser");
BENCHMARK_CAPTURE(Quill, Condition, &CONDITION)->Name("Condition/quill");
BENCHMARK_CAPTURE(Lane, Condition, &CONDITION)->Name("Condition/lane");
BENCHMARK_CAPTURE(Stored, Condition, &CONDITION)->Name("Condition/stored");
BENCHMARK_CAPTURE(MuParser, Condition, &CONDITION)->Name("Condition/muparser");
BENCHMARK_CAPTURE(Quill, Logic, &LOGIC)->Name("Logic/quill");
BENCHMARK_CAPTURE(Lane, Logic, &LOGIC)->Name("Logic/lane");
BENCHMARK_CAPTURE(Stored, Logic, &LOGIC)->Name("Logic/stored");
BENCHMARK_CAPTURE(MuParser, Logic, &LOGIC)->Name("Logic/muparser");
BENCHMARK_CAPTURE(Quill, Const, &CONST)->Name("Const/quill");
BENCHMARK_CAPTURE(MuParser, Const, &CONST)->Name("Const/muparser");
BENCHMARK_CAPTURE(Quill, One, &ONE)->Name("One/quill");
BENCHMARK_CAPTURE(Lane, One, &ONE)->Name("One/lane");
BENCHMARK_CAPTURE(MuParser, One, &ONE)->Name("One/muparser");
BENCHMARK_CAPTURE(Stored, Const, &CONST)->Name("Const/stored");
BENCHMARK_CAPTURE(Stored, One, &ONE)->Name("One/stored");

}  // namespace

int main(int argc, char** argv) {
  return BenchSupport::RunWithRatios(argc, argv, "Formula evaluation against muparser",
                                     {
                                         {"/quill", "/muparser", 1.3},
                                         {"/stored", "/muparser", 1.3},
                                         {"/lane", "/muparser", 0},
                                     });
}
