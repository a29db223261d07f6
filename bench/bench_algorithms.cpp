// The algorithm engine in a trusted test world: 1,000 data-built abilities
// alive at once, each running a macro-action every tick whose variable
// modifier takes its operand from a formula (one world tick per iteration;
// the aim is under 1 ms and no allocation once warm), and one formula over
// an ability's variable, constant and parameter evaluated through
// ExpressionCalculator, beside the bare evaluation of the same compiled
// formula with the names bound to held values and beside muparser with the
// same names bound to doubles (all three checked equal first).

#include <benchmark/benchmark.h>
#include <muParser.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "battle/common/abilitydata/AbilityRecords.h"
#include "battle/common/abilitydata/CompiledFunctionData.h"
#include "battle/common/abilitydata/ValueRecords.h"
#include "battle/trusted/algorithms/Ability.h"
#include "battle/trusted/algorithms/FormulaBindings.h"
#include "battle/trusted/algorithms/UnitFormulas.h"
#include "bench/BenchSupport.h"
#include "formula/compiler/Compiler.h"
#include "formula/serialization/Serialization.h"
#include "log/Log.h"
#include "testing/trusted/AlgorithmRig.h"
#include "testing/trusted/TrustedTestNames.h"

namespace {

using namespace TrustedTestNames;

// Three measurements share one formula and one set of inputs, so their times can be compared.
// World installs the data and casts abilities from it; CalculatorWorld adds the calculator and the
// sets that feed it, while HeldNames feeds the bare expression. Agree runs ahead of every formula
// timing and stops the benchmark when the results differ. Each timing warms up first, then counts
// allocations in an inner scope that leaves out set-up and teardown.
constexpr const char* FORMULA = "hits * k + p0 * 2";
// Must stay the same expression as FORMULA, otherwise Agree fails and no formula benchmark is
// timed.
constexpr const char* MU_FORMULA = "hits * k + p0 * 2";
constexpr int32_t ABILITY = 61;

// The three names are registered without values: they are looked up at evaluation, for the bare
// expression through HeldNames::EntryPoint. A new name in the formula has to be added here, in
// WriteData, in HeldNames and to each muparser set-up.
std::unique_ptr<Quill::Core::IExpression> Compile(const char* text) {
  auto compiler = Quill::Compiler::Compiler::Construct();
  compiler->RegisterType(UnitType::Instance);
  for (const char* name : {"hits", "k", "p0"}) compiler->RegisterConstant(name);
  return compiler->Build(text);
}

// An ability that never ends; its macro-action runs every tick and adds the
// formula's value to "hits".
void WriteData(Testing::Trusted::AlgorithmData& data) {
  // Records are added from the inside out, because Add returns the id the enclosing record stores:
  // the action goes into the macro-action, and the macro-action into the ability.
  FatAlgorithmContextSData context;
  const AlgorithmID contextId = data.Add(43, context);
  VariableModifierActionSData add;
  add.ModifyData = std::make_unique<VariableModifierSData>();
  add.ModifyData->VariableId = VariableId(0);
  // The operation is Set, so the formula's result replaces "hits" rather than being summed with
  // it.
  add.ModifyData->Operation = VariableModifyOperation::Set;
  add.ModifyData->ValueProviderId = -1;
  add.ModifyData->UnitProviderId = -1;
  // Index 0 is the single entry pushed to ability.Functions below. The other operand sources hold
  // -1 or Invalid, which leaves the function as the one that names something.
  add.ModifyData->FunctionId = CompiledFunctionId(0);
  add.ModifyData->SourceVariableId = VariableId::Invalid;
  const AlgorithmID addId = data.Add(11, add);
  AbilityMacroactionSData macro;
  macro.Actions.emplace(std::vector<AlgorithmID>{addId});
  macro.RunCount = Rune<IntRuneStaticData>({-1});
  macro.Period = Rune<DeltaTimeRuneStaticData>({DeltaTime(0)});
  macro.StartOffset = Rune<DeltaTimeRuneStaticData>({DeltaTime(0)});
  const AlgorithmID macroId = data.Add(12, macro);
  BasicRangeAbilitySData ability;
  ability.ActionList.emplace(std::vector<AlgorithmID>{macroId});
  ability.Variables.emplace();
  auto hits = std::make_unique<VariableSData>();
  hits->Name = "hits";
  hits->Value = 1;
  ability.Variables->push_back(std::move(hits));
  ability.Constants.emplace();
  auto k = std::make_unique<ConstantSData>();
  k->Name = "k";
  // The same 0.5 is written in HeldNames and beside both muparser set-ups; change them together or
  // Agree fails.
  k->Value = Rune<FloatRuneStaticData>({0.5f});
  ability.Constants->push_back(std::move(k));
  ability.FunctionParams.emplace();
  auto p0 = std::make_unique<FunctionParamSData>();
  // No value is given here; CalculatorWorld::Set writes it by index 0.
  p0->Name = "p0";
  ability.FunctionParams->push_back(std::move(p0));
  ability.Functions.emplace();
  auto built = Compile(FORMULA);
  // The ability gets the serialized form, not the live expression, which `built` still owns until
  // the function returns.
  ability.Functions->push_back(std::make_unique<CompiledFunctionData>(
      std::string("f"), Quill::Serialization::BaseFactory::Instance().ExprSerialize(built.get())));
  ability.LifeTime = Rune<DeltaTimeRuneStaticData>({DeltaTime::Infinity()});
  ability.CoolDown = Rune<DeltaTimeRuneStaticData>({DeltaTime(1000)});
  ability.CoolDownFuncId = CompiledFunctionId::Invalid;
  data.File().AddAbility(ABILITY, 0, "ticker", data.Add(1, ability), contextId);
}

// Data and Rig are both constructed before the constructor body runs, so the rig exists before the
// data is installed, but its first tick comes after. The destructor uninstalls the data while both
// members are still alive.
struct World {
  World() {
    // Comes before WriteData, which compiles the formula with UnitType::Instance.
    UnitType::EnsureRegistered();
    WriteData(Data);
    Data.Install();
    StaticDataFactory::Instance();
    Rig.Tick();
  }
  ~World() { Testing::Trusted::AlgorithmData::Uninstall(); }
  // `count` abilities over heroes of 100 slots each.
  void Cast(int32_t count) {
    // For i = 250 the caster is the third hero, EntityId 102, with slot 50 and cast attempt 251.
    // Slots stay within 0..99 and so fit int8_t. Numbering restarts at 0 on every call, so a
    // second call on the same world would repeat entity and attempt ids.
    for (int32_t i = 0; i < count; ++i) {
      if (i % 100 == 0) {
        Heroes.push_back(Rig.Spawn(EntityId(100 + i / 100), PlayerRole(0, 0), UnitClassType::Hero,
                                   Geom2d::Vector(float(i / 100), 0)));
      }
      CastAction cast(Shared::ID<ICastAttempt>(i + 1), Heroes.back()->Id(), ABILITY,
                      UniversalTarget::CreatePosition(Geom2d::Vector(3, 0)), AbilitySlotType::Active,
                      AbilitySlotId(int8_t(i % 100)), 0);
      (void)Rig.World->ApplyCast(cast, true, nullptr);
    }
  }
  Testing::Trusted::AlgorithmData Data;
  Testing::Trusted::TrustedWorldRig Rig;
  std::vector<Testing::Trusted::TrustedTestUnit*> Heroes;
};

void AbilitiesPerTick(benchmark::State& state) {
  Shared::Log::PushContext(nullptr);
  World world;
  world.Cast(1000);
  // Cast ignores what ApplyCast returns, so this count is what shows that all 1,000 casts took
  // effect.
  const size_t alive = world.Rig.World->ServerData().mAbilities.size();
  if (!BenchSupport::Check(state, alive == 1000, "not every cast became a live ability")) return;
  for (int i = 0; i < 20; ++i) world.Rig.Tick();
  {
    BenchSupport::AllocationCount allocations(state, 1);
    for (auto _ : state) {
      world.Rig.Tick();
      // The rig's pipe keeps every tick it delivered for tests to read.
      world.Rig.Pipe.Delivered.clear();
    }
  }
  state.counters["abilities"] = double(world.Rig.World->ServerData().mAbilities.size());
  BenchSupport::Floor(state);
  delete Shared::Log::PopContext();
}

// The names as held values, found by a short compare.
class HeldNames final : public Quill::Core::IExternalContext {
 public:
  HeldNames() {
    mValues[0] = Quill::Core::Values::Int(0);
    mValues[1] = Quill::Core::Values::Real(0.5);
    mValues[2] = Quill::Core::Values::Real(0);
    for (int i = 0; i < 3; ++i) {
      // Each entry keeps the address of its slot in this object, so a copied HeldNames would go on
      // reading the original's values.
      const Quill::Core::Ref<Quill::Core::IValue>* value = &mValues[i];
      mEntries[i] = [value](Quill::Core::ValueSpan) { return *value; };
    }
  }
  void Set(int32_t hits, double p0) {
    // Refresh changes the held objects in place, so no new value is made per evaluation. The casts
    // rely on the constructor putting an Int in slot 0 and a Real in slot 2.
    static_cast<Quill::Core::IntValue*>(mValues[0].Get())->Refresh(hits);
    static_cast<Quill::Core::RealValue*>(mValues[2].Get())->Refresh(p0);
  }
  const Quill::Core::EntryPointFunction* EntryPoint(std::string_view id) override {
    if (id == "hits") return &mEntries[0];
    if (id == "k") return &mEntries[1];
    if (id == "p0") return &mEntries[2];
    return nullptr;
  }

 private:
  Quill::Core::Ref<Quill::Core::IValue> mValues[3];
  Quill::Core::EntryPointFunction mEntries[3];
};

// A result that is neither Real nor Int becomes -1e9, far outside the 0.5 to 5.5 the formula gives
// for Inputs, so Agree rejects it.
double Plain(const Quill::Core::Ref<Quill::Core::IValue>& value) {
  const Quill::Core::PlainValue plain = value->Value();
  return plain.kind == Quill::Core::PlainValue::Kind::Real ? plain.d
         : plain.kind == Quill::Core::PlainValue::Kind::Int ? double(plain.i)
                                                             : -1e9;
}

// Hits runs 1..8 and P0 steps through 0, 0.25, 0.5 and 0.75, all exact in float and double. The
// pair repeats every 8 steps, so Agree's 16 steps cover each case twice.
struct Inputs {
  static int32_t Hits(int64_t i) { return int32_t(i & 7) + 1; }
  static float P0(int64_t i) { return 0.25f * float(i & 3); }
};

// The ability's calculator of the formula; the ability stays alive while
// the world lives.
struct CalculatorWorld : World {
  CalculatorWorld() {
    Cast(1);
    // Needs the cast above to have produced a live ability. No tick follows it, so the
    // macro-action does not overwrite "hits" between Set and Eval.
    ability = dynamic_cast<Ability*>(Rig.World->ServerData().mAbilities[0]);
    calculator = ExpressionCalculator::Create(*ability->Context(), CompiledFunctionId(0));
    // The host writes through its own sets, found once.
    variables = dynamic_cast<VariableSet*>(ability->Variables());
    params = dynamic_cast<FunctionParamsSet*>(ability->FunctionParams());
  }
  // Runs before ~World, so the calculator is released while the ability and the installed data
  // still exist.
  ~CalculatorWorld() { calculator->Release(); }
  void Set(int64_t i) {
    variables->SetValue(VariableId(0), Inputs::Hits(i));
    params->SetValue(0, Inputs::P0(i));
  }
  float Eval() {
    // Starts at 0, which the formula never gives for Inputs, so a result left unwritten would show
    // up in Agree.
    float value = 0;
    calculator->Evaluate(nullptr, value);
    return value;
  }
  Ability* ability = nullptr;
  ExpressionCalculator* calculator = nullptr;
  VariableSet* variables = nullptr;
  FunctionParamsSet* params = nullptr;
};

bool Agree() {
  CalculatorWorld world;
  auto bare = Compile(FORMULA);
  HeldNames names;
  double hits = 0, k = 0.5, p0 = 0;
  mu::Parser parser;
  // muparser keeps the addresses of these doubles: they must outlive its evaluations, and
  // assigning to them is enough to change the next Eval.
  parser.DefineVar("hits", &hits);
  parser.DefineVar("k", &k);
  parser.DefineVar("p0", &p0);
  parser.SetExpr(MU_FORMULA);
  for (int64_t i = 0; i < 16; ++i) {
    world.Set(i);
    names.Set(Inputs::Hits(i), double(Inputs::P0(i)));
    hits = Inputs::Hits(i);
    p0 = double(Inputs::P0(i));
    // At i = 5, hits is 6 and p0 is 0.25, so all three should give 6 * 0.5 + 0.25 * 2 = 3.5.
    const double ours = world.Eval();
    const double plain = Plain(bare->Evaluate(&names));
    const double theirs = parser.Eval();
    if (std::fabs(ours - theirs) > 1e-6 || std::fabs(plain - theirs) > 1e-6) return false;
  }
  return true;
}

void Calculator(benchmark::State& state) {
  Shared::Log::PushContext(nullptr);
  if (BenchSupport::Check(state, Agree(), "values differ")) {
    CalculatorWorld world;
    double sum = 0;
    for (int64_t i = 0; i < 64; ++i) sum += world.Eval();
    int64_t i = 0;
    {
      BenchSupport::AllocationCount allocations(state, 1);
      for (auto _ : state) {
        // Writing the inputs is timed along with the evaluation, as in the two peer loops.
        world.Set(i++);
        sum += world.Eval();
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  delete Shared::Log::PopContext();
}

void Bare(benchmark::State& state) {
  if (!BenchSupport::Check(state, Agree(), "values differ")) return;
  auto expression = Compile(FORMULA);
  HeldNames names;
  double sum = 0;
  for (int64_t i = 0; i < 64; ++i) sum += Plain(expression->Evaluate(&names));
  int64_t i = 0;
  {
    BenchSupport::AllocationCount allocations(state, 1);
    for (auto _ : state) {
      names.Set(Inputs::Hits(i), double(Inputs::P0(i)));
      ++i;
      sum += Plain(expression->Evaluate(&names));
    }
  }
  benchmark::DoNotOptimize(sum);
}

void MuParser(benchmark::State& state) {
  if (!BenchSupport::Check(state, Agree(), "values differ")) return;
  double hits = 0, k = 0.5, p0 = 0;
  mu::Parser parser;
  parser.DefineVar("hits", &hits);
  parser.DefineVar("k", &k);
  parser.DefineVar("p0", &p0);
  parser.SetExpr(MU_FORMULA);
  double sum = 0;
  // muparser parses the expression on its first Eval, so these rounds keep that work out of the
  // timing and the allocation count.
  for (int i = 0; i < 64; ++i) sum += parser.Eval();
  int64_t i = 0;
  {
    BenchSupport::AllocationCount allocations(state, 1);
    for (auto _ : state) {
      hits = Inputs::Hits(i);
      p0 = double(Inputs::P0(i));
      ++i;
      sum += parser.Eval();
    }
  }
  benchmark::DoNotOptimize(sum);
}

BENCHMARK(AbilitiesPerTick)->Name("Abilities/1000_per_tick")->Unit(benchmark::kMicrosecond);
BENCHMARK(Calculator)->Name("Formula/calculator");
BENCHMARK(Bare)->Name("Formula/bare");
BENCHMARK(MuParser)->Name("Formula/muparser");

}  // namespace

int main(int argc, char** argv) {
  // Pairs are matched on the names registered above, so renaming a benchmark means changing them
  // here too. Each number limits our time relative to the peer's: with the bare evaluation at 100
  // ns, the calculator may take 125 ns.
  return BenchSupport::RunWithRatios(argc, argv, "The algorithm engine: abilities per tick and formula bindings",
                                     {
                                         {"/calculator", "/bare", 1.25},
                                         {"/calculator", "/muparser", 1.3},
                                     });
}
