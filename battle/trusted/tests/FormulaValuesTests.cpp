// Numbers of ability data through the running ability: value evaluators
// combining rune values with compiled formulas, the formula functions and
// unit names of the function context, parameter calculators, evolving
// values, clamps and the ability parameter evaluator. The ability is cast
// by a hero of a trusted world from "algorithms.bytes".

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "battle/common/abilitydata/AbilityRecords.h"
#include "battle/common/abilitydata/CompiledFunctionData.h"
#include "battle/common/abilitydata/ValueRecords.h"
#include "battle/common/descriptions/SubtractiveRandom.h"
#include "battle/trusted/algorithms/Ability.h"
#include "battle/trusted/algorithms/AbilityParamsEvaluator.h"
#include "battle/trusted/algorithms/UnitFormulas.h"
#include "battle/trusted/algorithms/ValueEvaluators.h"
#include "battle/trusted/tests/TrustedSupport.h"
#include "core/pools/ObjectPool.h"
#include "formula/compiler/Compiler.h"
#include "formula/core/Values.h"
#include "formula/serialization/Serialization.h"
#include "testing/LogCapture.h"
#include "testing/battle/PipeTransport.h"
#include "testing/trusted/AlgorithmRig.h"
#include "testing/trusted/TrustedTestNames.h"

namespace {

using namespace TrustedTestNames;

// The ability's compiled functions, by index.
enum Fn : int32_t {
  // The order must match the FORMULAS array entry by entry. The position also gives each function
  // its name in the ability, so "f2" is the caster's damage and "f10" is "hits + k"; inserting an
  // entry in the middle shifts the names that tests ask for as text.
  kThree,
  kOneAndAHalf,
  kCasterDamage,
  kTargetArmor,
  kRandomBelow3,
  kRandomBelow1,
  kAmmoAll,
  kAmmoClip,
  kSlotLevel,
  TEXT,
  kHitsPlusK,
  kParamTwice,
  kMinusTwoAndAHalf,
  kTrue,
  kFnCount
};

// The length is fixed by kFnCount, so an enumerator without a text still compiles and leaves a
// null pointer at the end. Add both together.
const char* const FORMULAS[kFnCount] = {
    "3",          "1.5",          "caster.AttackDamage", "target.Armor",  "random(2.9)",
    "random(1)",  "slotAmmo(true)", "slotAmmo(false)",   "slotLevel()",   "\"hi\"",
    "hits + k",   "p0 * 2",       "-2.5",                "1 > 0"};

// Turns a formula text into the serialized expression that an ability record carries. Every type,
// constant and function that a text mentions must be registered before the build.
std::unique_ptr<CompiledFunctionData> Compile(const char* name, const char* text) {
  auto compiler = Quill::Compiler::Compiler::Construct();
  compiler->RegisterType(UnitType::Instance);
  // Only the names are made known here. Their values are supplied at evaluation by the ability's
  // function context, which is why one compiled function can serve any caster or target.
  for (const char* constant : {"caster", "target", "hits", "k", "p0", "p1"}) compiler->RegisterConstant(constant);
  compiler->RegisterFunction("random", {Quill::Core::Types::Real});
  compiler->RegisterFunction("slotAmmo", {Quill::Core::Types::Bool});
  compiler->RegisterFunction("slotLevel", {});
  std::unique_ptr<Quill::Core::IExpression> built = compiler->Build(text);
  EXPECT_NE(built, nullptr) << text;
  // A fatal assertion cannot be used in a function that returns a value, so a failed build is
  // reported above and an empty record keeps the setup going.
  if (!built) return std::make_unique<CompiledFunctionData>();
  return std::make_unique<CompiledFunctionData>(std::string(name),
                                                Quill::Serialization::BaseFactory::Instance().ExprSerialize(built.get()));
}

// The caster's providers as the ability registers them.
constexpr int32_t PRIMAL_TARGET_INDEX = 0;
constexpr int32_t CASTER_INDEX = 1;

// Each test gets its own world, hero and ability data, but no cast: a test casts when it needs a
// running ability, and the parameter evaluator tests work without one.
class FormulaValues : public ::testing::Test {
 protected:
  void SetUp() override {
    // The unit type has to be registered before the first Compile, which hands its instance to the
    // compiler.
    UnitType::EnsureRegistered();
    BasicRangeAbilitySData ability;
    ability.Functions.emplace();
    for (int32_t i = 0; i < kFnCount; ++i) {
      ability.Functions->push_back(Compile(("f" + std::to_string(i)).c_str(), FORMULAS[i]));
    }
    ability.Variables.emplace();
    auto hits = std::make_unique<VariableSData>();
    hits->Name = "hits";
    hits->Value = 3;
    ability.Variables->push_back(std::move(hits));
    ability.Constants.emplace();
    auto k = std::make_unique<ConstantSData>();
    k->Name = "k";
    // A rune lists one value per ability level: "k" is 0.5 at level 0 and 1.5 at level 1. Cast
    // uses level 0 by default, so most expectations rest on the first entries, as with cooldown
    // 1000 ms and range 4.
    k->Value = Rune<FloatRuneStaticData>({0.5f, 1.5f});
    ability.Constants->push_back(std::move(k));
    ability.FunctionParams.emplace();
    for (const char* name : {"p0", "p1"}) {
      auto param = std::make_unique<FunctionParamSData>();
      param->Name = name;
      ability.FunctionParams->push_back(std::move(param));
    }
    // The tests evaluate through the running ability, so its life of 100 seconds has to outlast
    // the ticks they make.
    ability.LifeTime = Rune<DeltaTimeRuneStaticData>({DeltaTime(100000)});
    ability.CoolDown = Rune<DeltaTimeRuneStaticData>({DeltaTime(1000), DeltaTime(800)});
    ability.Range = Rune<FloatRuneStaticData>({4.0f, 6.0f});
    ability.CoolDownFuncId = CompiledFunctionId::Invalid;
    // The ability and its context are added first, because AddAbility ties them together by the
    // ids these calls return. Install comes after that, once the data is complete.
    const auto abilityId = Data.Add(1, ability);
    FatAlgorithmContextSData context;
    const auto contextId = Data.Add(43, context);
    Data.File().AddAbility(ABILITY, 0, "formulas", abilityId, contextId);
    Data.Install();
    StaticDataFactory::Instance();
    Rig.Tick();
    // The role (2, 0) given here is the one that later shows up as the receiver of the hero's unit
    // info message.
    Hero = Rig.Spawn(EntityId(5), Shared::Battle::Common::PlayerRole(2, 0),
                     Shared::Battle::Common::UnitClassType::Hero, Geom2d::Vector(0, 0));
  }
  // The order matters: running abilities are cancelled first, two ticks let the world act on that,
  // and only then is the installed data withdrawn, since the abilities were built from it.
  void TearDown() override {
    for (auto* ability : Rig.World->ServerData().mAbilities) dynamic_cast<Ability*>(ability)->Cancel();
    Rig.Tick();
    Rig.Tick();
    AlgorithmData::Uninstall();
  }

  // Casts the ability from slot 2 at a ground position and returns the running instance. The level
  // picks the rune entries and is also what slotLevel() reports. The world owns the ability, so
  // the reference is good only while it runs.
  Ability& Cast(int32_t level = 0) {
    CastAction cast(Shared::ID<Shared::Battle::Common::ICastAttempt>(1), Hero->Id(), ABILITY,
                    UniversalTarget::CreatePosition(Geom2d::Vector(3, 0)), AbilitySlotType::Active, AbilitySlotId(2),
                    level);
    EXPECT_TRUE(Rig.World->ApplyCast(cast, true, nullptr));
    // A new ability is appended to the world's list, so the latest cast is at the back.
    return *dynamic_cast<Ability*>(Rig.World->ServerData().mAbilities.back());
  }

  static constexpr int32_t ABILITY = 41;
  TrustedWorldRig Rig;
  AlgorithmData Data;
  Testing::Trusted::TrustedTestUnit* Hero = nullptr;
};

// Builds an evaluator record of any value type. A negative function means no formula, and a
// provider of -1 means no target unit. The rune value is left to the caller because its type
// differs between records.
template <class R>
std::unique_ptr<R> Record(int32_t function, VariableModifyOperation operation, int32_t unitProvider = -1) {
  auto record = std::make_unique<R>();
  record->FunctionId = function >= 0 ? CompiledFunctionId(function) : CompiledFunctionId::Invalid;
  record->Operation = operation;
  record->UnitProviderId = unitProvider;
  return record;
}

TEST_F(FormulaValues, EvaluatorsCombineTheRuneValueWithTheFormula) {
  Ability& ability = Cast();
  IFatAlgorithmContextProvider& context = ability.ContextProvider();
  using Op = VariableModifyOperation;
  // This value names none of the operations. Float and int evaluators then take the formula's
  // result as if it were Set, giving 3, while the time evaluator keeps its rune, giving 2000 ms.
  // The rows marked "other" hold that difference.
  const auto other = static_cast<Op>(7);
  struct FloatRow {
    int32_t function;
    Op operation;
    float rune;
    float expected;
  };
  // Without a formula the operation does not matter and the rune value 2.5 comes through. The last
  // row reads the ability's own data: hits 3 plus k 0.5 at level 0 is 3.5.
  const FloatRow floats[] = {
      {-1, Op::Mult, 2.5f, 2.5f}, {kThree, Op::Set, 2.0f, 3.0f},  {kThree, Op::Add, 2.0f, 5.0f},
      {kThree, Op::Mult, 2.0f, 6.0f}, {kThree, other, 2.0f, 3.0f}, {kHitsPlusK, Op::Set, 0.0f, 3.5f},
  };
  for (const FloatRow& row : floats) {
    SCOPED_TRACE(std::to_string(row.function) + " op " + std::to_string(int(row.operation)));
    auto record = Record<FloatValueEvaluatorSData>(row.function, row.operation);
    record->Value = Rune<FloatRuneStaticData>({row.rune});
    // Each row runs twice over: through the one-off static call and through an evaluator that is
    // kept.
    EXPECT_FLOAT_EQ(FloatValueEvaluator::Evaluate(record.get(), context), row.expected);
    FloatValueEvaluator* evaluator = FloatValueEvaluator::Create(record.get(), context);
    EXPECT_FLOAT_EQ(evaluator->Evaluate(), row.expected) << "a kept evaluator gives the same";
    // The second call shows that nothing accumulates: the Add row must give 2 + 3 = 5 again, not
    // 8.
    EXPECT_FLOAT_EQ(evaluator->Evaluate(), row.expected);
    evaluator->Release();
  }
  struct IntRow {
    int32_t function;
    Op operation;
    int32_t rune;
    int32_t expected;
  };
  // The last row fixes the rounding of negative halves: -2.5 plus 0.5 is -2, where rounding away
  // from zero would give -3.
  const IntRow ints[] = {{-1, Op::Set, 7, 7},      {kThree, Op::Set, 2, 3}, {kThree, Op::Add, 2, 5},
                         {kThree, Op::Mult, 2, 6}, {kThree, other, 2, 3},   {kMinusTwoAndAHalf, Op::Set, 0, -2}};
  for (const IntRow& row : ints) {
    auto record = Record<IntValueEvaluatorSData>(row.function, row.operation);
    record->Value = Rune<IntRuneStaticData>({row.rune});
    EXPECT_EQ(IntValueEvaluator::Evaluate(record.get(), context), row.expected) << row.function;
  }
  const DeltaTime inf = DeltaTime::Infinity();
  struct TimeRow {
    int32_t function;
    Op operation;
    DeltaTime rune;
    DeltaTime expected;
  };
  // For Set and Add the formula's number is in seconds, so 1.5 becomes 1500 ms and 2000 + 1500 =
  // 3500. For Mult it is a plain factor: 2000 * 1.5 = 3000. An infinite time stays infinite, and
  // 1000000000 * 3 exceeds the largest 32-bit integer, 2147483647, so it becomes infinite instead
  // of wrapping.
  const TimeRow times[] = {{-1, Op::Set, DeltaTime(2000), DeltaTime(2000)},
                           {kOneAndAHalf, Op::Set, DeltaTime(2000), DeltaTime(1500)},
                           {kOneAndAHalf, Op::Add, DeltaTime(2000), DeltaTime(3500)},
                           {kOneAndAHalf, Op::Mult, DeltaTime(2000), DeltaTime(3000)},
                           {kOneAndAHalf, other, DeltaTime(2000), DeltaTime(2000)},
                           {kOneAndAHalf, Op::Add, inf, inf},
                           {kOneAndAHalf, Op::Mult, inf, inf},
                           {kThree, Op::Mult, DeltaTime(1000000000), inf}};
  for (const TimeRow& row : times) {
    auto record = Record<DeltaTimeValueEvaluatorSData>(row.function, row.operation);
    record->Value = Rune<DeltaTimeRuneStaticData>({row.rune});
    EXPECT_EQ(DeltaTimeValueEvaluator::Evaluate(record.get(), context), row.expected)
        << row.function << " op " << int(row.operation);
  }
  // A record without a formula takes nothing from a pool.
  const int32_t free = Shared::ObjectPool<FloatValueEvaluator>::Current().FreeObjectsCount();
  auto plain = Record<FloatValueEvaluatorSData>(-1, Op::Set);
  plain->Value = Rune<FloatRuneStaticData>({1.0f});
  EXPECT_TRUE(FloatValueEvaluator::IsConstValue(plain.get()));
  EXPECT_FLOAT_EQ(FloatValueEvaluator::Evaluate(plain.get(), context), 1.0f);
  EXPECT_EQ(Shared::ObjectPool<FloatValueEvaluator>::Current().FreeObjectsCount(), free);
  EXPECT_FLOAT_EQ(FloatValueEvaluator::Evaluate(nullptr, context), 0.0f) << "no record";
}

TEST_F(FormulaValues, TheFormulaSeesTheUnitOfItsProviderAsTarget) {
  Ability& ability = Cast();
  IFatAlgorithmContextProvider& context = ability.ContextProvider();
  using Op = VariableModifyOperation;
  // The provider index decides which unit the name "target" stands for during the evaluation. Here
  // it is the caster itself, so its own armor is read.
  auto forCaster = Record<FloatValueEvaluatorSData>(kTargetArmor, Op::Add, CASTER_INDEX);
  forCaster->Value = Rune<FloatRuneStaticData>({1.0f});
  EXPECT_FLOAT_EQ(FloatValueEvaluator::Evaluate(forCaster.get(), context), 3.0f) << "armor 2 + 1";
  // The name "caster" is bound by the ability, so this record needs no provider. Set ignores the
  // rune, which is therefore left unset.
  auto casterName = Record<FloatValueEvaluatorSData>(kCasterDamage, Op::Set);
  EXPECT_FLOAT_EQ(FloatValueEvaluator::Evaluate(casterName.get(), context), 8.0f) << "\"caster\" without a target";
  EXPECT_EQ(ability.FunctionContextTarget()->GetUnit(), nullptr) << "the target slot is empty between evaluations";

  struct Miss {
    const char* name;
    int32_t function;
    int32_t provider;
    const char* logged;
  };
  // In every row the formula yields nothing usable and counts as 0, but the operation is still
  // applied: Add gives 0 + 1. The failure shows only in the log, so each row names the text it
  // expects there.
  const Miss misses[] = {
      {"no target for target.Armor", kTargetArmor, -1, "Fail evaluate expression in FloatValueEvaluator"},
      {"a provider of another kind", kTargetArmor, PRIMAL_TARGET_INDEX, "Can't cast dynamic data"},
      {"a string result", TEXT, -1, "can't convert value [hi"},
  };
  for (const Miss& miss : misses) {
    Testing::LogCapture log;
    auto record = Record<FloatValueEvaluatorSData>(miss.function, Op::Add, miss.provider);
    record->Value = Rune<FloatRuneStaticData>({1.0f});
    EXPECT_FLOAT_EQ(FloatValueEvaluator::Evaluate(record.get(), context), 1.0f) << miss.name << ": 0 + 1";
    EXPECT_TRUE(TrustedTest::Logged(log, miss.logged)) << miss.name;
  }

  // The caster gone mid-cast: "caster" reads no unit, nothing dangles.
  const EntityId heroId = Hero->Id();
  // Marking does not remove the unit at once; the tick does. The checks that follow need the hero
  // gone and the ability still running, because the context belongs to that ability.
  Hero->MarkForDestroy();
  Rig.Tick();
  ASSERT_EQ(Rig.World->FindUnitImpl(heroId), nullptr);
  ASSERT_FALSE(Rig.World->ServerData().mAbilities.empty());
  Testing::LogCapture log;
  // Both records worked earlier in this test, so the drop to 0 and to 1 comes from the missing
  // unit alone.
  EXPECT_FLOAT_EQ(FloatValueEvaluator::Evaluate(casterName.get(), context), 0.0f);
  EXPECT_FLOAT_EQ(FloatValueEvaluator::Evaluate(forCaster.get(), context), 1.0f) << "no unit: 0 + 1";
  // The fixture's pointer would otherwise refer to a unit that the world has already removed.
  Hero = nullptr;
}

// The calculator finds the formula's names once, and again whenever its
// function context is refilled: a refill without the variable leaves the
// name unknown, the first names come back with the first refill,
// and values are read at each evaluation.
TEST_F(FormulaValues, ACalculatorFollowsItsFunctionContextAcrossRefills) {
  Ability& ability = Cast();
  FatAlgorithmContext& context = *ability.Context();
  ExpressionCalculator* calculator = ExpressionCalculator::Create(context, CompiledFunctionId(kHitsPlusK));
  // The cast reaches the concrete class, because refilling goes through its InitConstruct.
  auto* names = dynamic_cast<AbilityFunctionContext*>(context.FunctionContext());
  ASSERT_NE(names, nullptr);
  float value = 0.0f;
  ASSERT_TRUE(calculator->Evaluate(nullptr, value));
  EXPECT_FLOAT_EQ(value, 3.5f) << "hits 3 + k 0.5";
  // Variable 0 is "hits", the only variable of the ability. The calculator already exists, so 7 +
  // 0.5 shows that it kept the name and not the number 3.
  context.Variables()->SetValue(Shared::Battle::Common::VariableId(0), 7);
  ASSERT_TRUE(calculator->Evaluate(nullptr, value));
  EXPECT_FLOAT_EQ(value, 7.5f) << "the variable read when evaluated";

  // This refill passes the constants but no variables. "k" can still be found and "hits" cannot,
  // so the log has to name "hits".
  names->InitConstruct(0, nullptr, nullptr, nullptr, dynamic_cast<ConstantsSet*>(context.Constants()), nullptr,
                       nullptr, AbilitySlotType::Active, AbilitySlotId(2), 0, nullptr);
  {
    Testing::LogCapture log;
    EXPECT_FALSE(calculator->Evaluate(nullptr, value)) << "no \"hits\" after the refill";
    EXPECT_TRUE(TrustedTest::Logged(log, "Unknown entity in context hits"));
  }
  // Refilling from the ability's context brings back its variable set. The 7 written earlier lives
  // in that set and not in the names, so the result is 7.5 and not 3.5.
  names->InitConstruct(context);
  ASSERT_TRUE(calculator->Evaluate(nullptr, value));
  EXPECT_FLOAT_EQ(value, 7.5f) << "the ability's names again";
  calculator->Release();
}

TEST_F(FormulaValues, TheFunctionsRandomSlotAmmoAndSlotLevel) {
  Ability& ability = Cast(2);
  IFatAlgorithmContextProvider& context = ability.ContextProvider();
  // The result is read as an int, with Set and no rune value, so what comes back is the function's
  // own answer.
  auto evaluate = [&](int32_t function) {
    auto record = Record<IntValueEvaluatorSData>(function, VariableModifyOperation::Set);
    return IntValueEvaluator::Evaluate(record.get(), context);
  };
  std::set<int32_t> draws;
  // The bound 2.9 is cut to 2, not rounded to 3, so 2 must never appear. With forty draws both 0
  // and 1 are practically certain to turn up.
  for (int32_t i = 0; i < 40; ++i) draws.insert(evaluate(kRandomBelow3));
  EXPECT_EQ(draws, (std::set<int32_t>{0, 1})) << "random(2.9) draws from [0, 2)";
  // With a bound of 1 the only possible draw is 0.
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(evaluate(kRandomBelow1), 0);
  // The two numbers differ so that a mixed-up argument is noticed: slotAmmo(true) reads the total
  // and slotAmmo(false) the clip.
  Hero->AbilitySetStandIn.CastsTotal = 7;
  Hero->AbilitySetStandIn.CastsInClip = 3;
  EXPECT_EQ(evaluate(kAmmoAll), 7);
  EXPECT_EQ(evaluate(kAmmoClip), 3);
  Hero->AbilitySetStandIn.CanTellCasts = false;
  EXPECT_EQ(evaluate(kAmmoAll), 0) << "a slot that cannot tell gives 0";
  // The level comes from the cast at the top of this test, Cast(2).
  EXPECT_EQ(evaluate(kSlotLevel), 2);

  // The function objects alone: unsuitable arguments give no value.
  using Quill::Core::Ref;
  using Quill::Core::Values;
  // The no-value result is one shared object, so it is recognised by comparing pointers and not by
  // its content.
  const auto isNaV = [](const Ref<Quill::Core::IValue>& value) { return value.Get() == Values::NaVRef().Get(); };
  Shared::Battle::Common::SubtractiveRandom random(1);
  Shared::Battle::Common::IEvaluator* draw = RandomEvaluator::Construct(&random);
  // The random function needs a bound, and an empty argument list gives it none.
  EXPECT_TRUE(isNaV(draw->Evaluator()({})));
  draw->Release();
  Shared::Battle::Common::IEvaluator* level = SlotLevelEvaluator::Construct(4);
  const Ref<Quill::Core::IValue> one[] = {Values::Int(1)};
  // The level function takes no arguments, so even one makes the call unsuitable. With none it
  // returns the 4 it was constructed with.
  EXPECT_TRUE(isNaV(level->Evaluator()(one)));
  EXPECT_EQ(level->Evaluator()({})->Value().i, 4);
  level->Release();
  Shared::Battle::Common::IEvaluator* ammo =
      SlotAmmoEvaluator::Construct(nullptr, AbilitySlotType::Active, AbilitySlotId(0));
  const Ref<Quill::Core::IValue> yes[] = {Values::Bool(true)};
  // The argument is valid here; the missing unit alone makes the result no value. That differs
  // from a unit whose slot cannot tell, which gave 0 above.
  EXPECT_TRUE(isNaV(ammo->Evaluator()(yes))) << "no unit";
  ammo->Release();
}

TEST_F(FormulaValues, ParameterCalculatorsComputeAsTheirModeSaysAndPushPositionally) {
  Ability& ability = Cast();
  IFatAlgorithmContextProvider& context = ability.ContextProvider();
  ITrustedFunctionParamsSet& params = *ability.FunctionParams();
  FunctionParamsContextHolderSData holderData;
  holderData.ParamsData.emplace();
  auto constant = std::make_unique<FunctionParamCalculatorSData>();
  constant->ParamId = 0;
  constant->UnitProviderId = -1;
  // A random formula makes each recomputation visible: a kept value stays the same, while a fresh
  // one can change.
  constant->FunctionId = CompiledFunctionId(kRandomBelow3);
  constant->IsConst = true;
  holderData.ParamsData->push_back(std::move(constant));
  auto byDefault = std::make_unique<FunctionParamCalculatorSData>();
  byDefault->ParamId = 1;
  // A default calculator has no formula of its own here. It takes the value pushed at its
  // position, or 0 if the list is too short.
  byDefault->IsDefault = true;
  holderData.ParamsData->push_back(std::move(byDefault));
  FunctionParamsContextHolder* holder = FunctionParamsContextHolder::Create(&holderData, context);
  ASSERT_EQ(holder->Count(), 2);

  // Values are matched to calculators by position. The 5.0 falls to the first, which ignores it
  // and computes its formula, and nothing is left for the second, so p1 becomes 0.
  const float values[] = {5.0f};
  holder->CalculateAndPushToContext(false, values);
  float p0 = -1.0f;
  float p1 = -1.0f;
  ASSERT_TRUE(params.GetValue(0, p0));
  EXPECT_TRUE(p0 == 0.0f || p0 == 1.0f);
  EXPECT_TRUE(params.GetValue(1, p1));
  EXPECT_FLOAT_EQ(p1, 0.0f) << "5.0 belongs to the first calculator, which is not default";
  // A const calculator keeps its first value until forced.
  std::set<float> seen;
  // Twenty unforced pushes must all give the first value, so the set ends with a single entry.
  for (int32_t i = 0; i < 20; ++i) {
    holder->CalculateAndPushToContext(false, {});
    params.GetValue(0, p0);
    seen.insert(p0);
  }
  EXPECT_EQ(seen.size(), 1u);
  // The set still holds that kept value, so its size reaches 2 only if a forced push draws the
  // other one. Forty tries make a miss practically impossible.
  for (int32_t i = 0; i < 40; ++i) {
    holder->CalculateAndPushToContext(true, {});
    params.GetValue(0, p0);
    seen.insert(p0);
  }
  EXPECT_EQ(seen.size(), 2u) << "forced, it draws again";
  // The second entry lies at the default calculator's position, so 4.5 reaches p1.
  const float second[] = {0.0f, 4.5f};
  holder->CalculateAndPushToContext(false, second);
  params.GetValue(1, p1);
  EXPECT_FLOAT_EQ(p1, 4.5f);
  // Formulas read the pushed parameter.
  auto twice = Record<FloatValueEvaluatorSData>(kParamTwice, VariableModifyOperation::Set);
  // This writes p0 directly, bypassing the random formula. The compiled "p0 * 2" then reads it
  // from the context: 2.25 * 2 = 4.5.
  holder->SetValue(0, 2.25f);
  EXPECT_FLOAT_EQ(FloatValueEvaluator::Evaluate(twice.get(), context), 4.5f);
  // Clearing sets the parameters to 0; p1 still held 4.5 from the positional push.
  holder->ClearParams();
  params.GetValue(1, p1);
  EXPECT_FLOAT_EQ(p1, 0.0f);
  holder->Release();

  // A calculator without a formula computes 0.
  FunctionParamCalculatorSData bare;
  bare.ParamId = 1;
  bare.UnitProviderId = -1;
  bare.FunctionId = CompiledFunctionId::Invalid;
  FunctionParamCalculator* calculator = FunctionParamCalculator::Create(&bare, context);
  // The 9 is put there first so that the 0 below must have been written by the calculator and
  // cannot be a leftover.
  params.SetValue(1, 9.0f);
  calculator->CalculateAndPushToContext(false);
  params.GetValue(1, p1);
  EXPECT_FLOAT_EQ(p1, 0.0f);
  calculator->Release();
}

TEST_F(FormulaValues, EvolvingValuesAndClamps) {
  Ability& ability = Cast();
  struct Row {
    bool mode;
    bool positive;
    float value, velocity, acceleration;
    int32_t ageMs;
    float expected;
  };
  // The value follows value + velocity * t + acceleration * t * t / 2, with t in seconds: 0 + 0 +
  // 2 * 9 / 2 = 9 at 3000 ms. With the positive flag a result below zero is held at 0, so 1 - 2
  // gives 0 and not -1.
  const Row rows[] = {{true, true, 1.0f, -2.0f, 0.0f, 1000, 0.0f},  {true, true, 1.0f, -2.0f, 0.0f, 2000, 0.0f},
                      {true, false, 1.0f, -2.0f, 0.0f, 1000, -1.0f}, {true, false, 1.0f, -2.0f, 0.0f, 2000, -3.0f},
                      {true, false, 0.0f, 0.0f, 2.0f, 3000, 9.0f},   {false, false, 4.0f, 9.0f, 9.0f, 0, 4.0f}};
  for (const Row& row : rows) {
    ValueEvolutionSData data(row.mode);
    data.Value = std::make_unique<FloatValueEvaluatorSData>();
    data.Value->FunctionId = CompiledFunctionId::Invalid;
    data.Value->Value = Rune<FloatRuneStaticData>({row.value});
    data.PositiveEvolution = Rune<BoolRuneStaticData>({row.positive});
    data.Velocity = Rune<FloatRuneStaticData>({row.velocity});
    data.Acceleration = Rune<FloatRuneStaticData>({row.acceleration});
    ValueEvolution evolution;
    evolution.InitConstruct(&data, ability.ContextProvider());
    EXPECT_EQ(evolution.EvolutionMode(), row.mode);
    if (row.mode) {
      EXPECT_FLOAT_EQ(evolution.CalcValue(DeltaTime(row.ageMs)), row.expected) << row.ageMs;
    } else {
      // The last row carries velocity 9 and acceleration 9 in its data. Without the evolution mode
      // they have no effect, and the value stays 4.
      EXPECT_FLOAT_EQ(evolution.Value(), row.expected);
      EXPECT_FLOAT_EQ(evolution.Velocity(), 0.0f) << "without the mode the rest is not read";
    }
    // Collect must clear the fields, so that an object used again does not start with the previous
    // value.
    evolution.Collect();
    EXPECT_FLOAT_EQ(evolution.Value(), 0.0f);
  }
  // With lower limit 5 and upper limit 3 no value fits both. All three inputs end at 5, including
  // 10, which the upper limit alone would bring to 3.
  for (float v : {-10.0f, 4.0f, 10.0f}) {
    float value = v;
    TrimValueHelper::TrimValueByLimits(value, 5.0f, 3.0f);
    EXPECT_FLOAT_EQ(value, 5.0f) << "crossed limits: the lower wins";
  }
  // The helpers change their argument in place, and each looks at one limit only.
  int32_t low = 1;
  TrimValueHelper::TrimValueByLowerLimit(low, 2);
  EXPECT_EQ(low, 2);
  int32_t high = 9;
  TrimValueHelper::TrimValueByUpperLimit(high, 4);
  EXPECT_EQ(high, 4);
}

TEST_F(FormulaValues, TheParamsEvaluatorAnswersForAUnitOutsideACast) {
  {
    Testing::LogCapture log;
    // An ability without data gives no evaluator, so callers have to test the result for null.
    EXPECT_EQ(AbilityParamsEvaluator::Construct(999, Rig.World.get()), nullptr);
    EXPECT_TRUE(TrustedTest::Logged(log, "Invalid abilityId 999"));
  }
  AbilityParamsEvaluator* evaluator = AbilityParamsEvaluator::Construct(ABILITY, Rig.World.get());
  ASSERT_NE(evaluator, nullptr);
  EXPECT_EQ(evaluator->AbilityId(), ABILITY);
  // The evaluator belongs to an ability and not to a unit. It needs a unit as context before its
  // numbers mean anything, here the hero without any cast.
  evaluator->SetContext(Hero);
  // The hero has no slot of the ability: level 0, no cooldown modifier.
  EXPECT_EQ(evaluator->Cooldown(), DeltaTime(1000));
  EXPECT_FLOAT_EQ(evaluator->Range(), 4.0f);
  float value = 0.0f;
  EXPECT_TRUE(evaluator->GetConstant("k", value));
  EXPECT_FLOAT_EQ(value, 0.5f);
  int32_t hits = 0;
  EXPECT_TRUE(evaluator->GetVariable("hits", hits));
  EXPECT_EQ(hits, 3);
  struct Row {
    const char* name;
    bool ok;
    float value;
  };
  // Functions are asked for by name, "f" and the index. "f2" reads the hero's damage, 8, and the
  // truth value of "f13" comes out as 1. The failing "f9" is a string and follows 3.5 in the same
  // variable, so the expected 0 shows that a failure overwrites the output.
  const Row rows[] = {{"f0", true, 3.0f}, {"f2", true, 8.0f}, {"f13", true, 1.0f}, {"f10", true, 3.5f},
                      {"f9", false, 0.0f}, {"none", false, 0.0f}};
  for (const Row& row : rows) {
    Testing::LogCapture log;
    EXPECT_EQ(evaluator->GetFunction(row.name, value), row.ok) << row.name;
    EXPECT_FLOAT_EQ(value, row.value) << row.name;
  }
  {
    Testing::LogCapture log;
    evaluator->GetFunction("none", value);
    EXPECT_TRUE(TrustedTest::Logged(log, "Cant get IExpression none ability"));
  }
  // Without a unit the evaluator stays usable but has no answers: times read as zero and lookups
  // by name fail.
  evaluator->ClearContext();
  EXPECT_EQ(evaluator->Cooldown(), DeltaTime::Zero());
  EXPECT_FALSE(evaluator->GetConstant("k", value));
  evaluator->Release();
}

// A unit-info request: its numbers come back in ability order (equal ids
// keep theirs) from the world's one evaluator per ability; what cannot be
// answered is 0, and an ability without data is logged once per battle.
TEST_F(FormulaValues, AUnitInfoRequestIsAnsweredInAbilityOrderFromTheCachedEvaluators) {
  using Shared::Battle::Common::TrustedUnitInfoMessage;
  using Shared::Battle::Common::AbilityContextParams;
  using Shared::Battle::Common::AbilityContextParamType;
  using Shared::Battle::Common::Commands::TryGetTrustedUnitInfoCommandData;
  // Asked in this order...
  const std::vector<AbilityContextParams> asked = {
      {ABILITY, 1, AbilityContextParamType::Func, "f0"},    {999, 2, AbilityContextParamType::Cooldown, ""},
      {ABILITY, 3, AbilityContextParamType::Cooldown, ""},  {ABILITY, 4, AbilityContextParamType::Range, ""},
      {ABILITY, 5, AbilityContextParamType::Const, "k"},    {ABILITY, 6, AbilityContextParamType::Const, "nope"},
      {ABILITY, 7, AbilityContextParamType::Func, "none"},  {999, 8, AbilityContextParamType::Range, ""},
  };
  // ...answered as placeholder and value: ability 41's six, then 999's two.
  const std::vector<std::pair<int16_t, float>> answer = {{1, 3.0f}, {3, 1.0f}, {4, 4.0f}, {5, 0.5f},
                                                         {6, 0.0f}, {7, 0.0f}, {2, 0.0f}, {8, 0.0f}};
  // The second round repeats the request with the evaluators already cached. The answers must be
  // identical; only the logging for ability 999 differs.
  for (int32_t round = 0; round < 2; ++round) {
    std::vector<AbilityContextParams> params = asked;
    Testing::LogCapture log;
    // Messages of the setup and of the previous round are dropped, so the count below covers this
    // request alone.
    Rig.Pipe.Delivered.clear();
    // The command is only queued here. ProcessCommands handles it, and the answer is looked for
    // among the messages delivered after the tick.
    Rig.World->CommandSet().Push(TryGetTrustedUnitInfoCommandData::Construct(Hero->Id(), Shared::Time(0), params));
    Rig.World->ProcessCommands();
    Rig.Tick();
    std::vector<Serializer::ModelRef<TrustedUnitInfoMessage>> infos;
    for (const auto& tick : Rig.Pipe.Delivered) {
      for (size_t i = 0; i < tick.Messages.size(); ++i) {
        auto message = Testing::Battle::TryReadModel<Shared::Battle::Common::LogicMessage>(tick.Messages[i]);
        // A tick may carry other kinds of message; the cast yields null for those and they are
        // passed over.
        auto typed = message.template TryCast<TrustedUnitInfoMessage>();
        if (typed != nullptr) {
          EXPECT_EQ(tick.Receivers[i], "[role(2;0)]");
          infos.push_back(std::move(typed));
        }
      }
    }
    // All eight questions are answered in one message.
    ASSERT_EQ(infos.size(), 1u) << "round " << round;
    auto& values = infos[0]->AbilityParams();
    ASSERT_EQ(values.size(), answer.size());
    for (size_t i = 0; i < answer.size(); ++i) {
      EXPECT_EQ(values[i]->PlaceholderId, answer[i].first) << i;
      // A cooldown is reported in seconds: placeholder 3 expects 1.0 for the 1000 ms in the data.
      EXPECT_FLOAT_EQ(values[i]->ParamValue, answer[i].second) << "placeholder " << answer[i].first;
    }
    // The failed construction for ability 999 is remembered like a cached evaluator, so the second
    // round logs nothing for it. An unknown constant or function name is reported in both rounds.
    EXPECT_EQ(TrustedTest::Count(log, "Error constructing AbilityParamsEvaluator: 999"), round == 0 ? 1 : 0);
    EXPECT_TRUE(TrustedTest::Logged(log, "Invalid constant nope for ability"));
    EXPECT_TRUE(TrustedTest::Logged(log, "Invalid function none for ability"));
  }
}

// A formula's value as the engine takes it: reals to ints half up and then
// toward zero, truth only above a tiny magnitude (compared as floats).
TEST(FormulaConversions, RealsToIntsHalfUpTowardZeroAndTruthAboveATinyMagnitude) {
  using Quill::Core::Values;
  using Shared::Battle::Common::FormulaValue;
  struct IntRow {
    FormulaValue value;
    bool ok;
    int32_t expected;
  };
  // The rule is to add 0.5 and cut towards zero: 2.49 becomes 2.99 and then 2, -2.51 becomes -2.01
  // and then -2, and -0.6 becomes -0.1 and then 0. A string is refused even if it spells a number.
  const IntRow ints[] = {
      {Values::Real(2.5), true, 3},     {Values::Real(2.49), true, 2},  {Values::Real(-2.5), true, -2},
      {Values::Real(-2.51), true, -2},  {Values::Real(-3.5), true, -3}, {Values::Real(-0.6), true, 0},
      {Values::Int(-7), true, -7},      {Values::Bool(true), true, 1},  {Values::Bool(false), true, 0},
      {Values::String("3"), false, 0},
  };
  for (const IntRow& row : ints) {
    int32_t result = 0;
    EXPECT_EQ(ExpressionCalculator::Convert(row.value, result), row.ok) << row.value->ToString();
    // After a refused conversion only the return value is checked, as the output then has no
    // promised content.
    if (row.ok) {
      EXPECT_EQ(result, row.expected) << row.value->ToString();
    }
  }
  struct BoolRow {
    FormulaValue value;
    bool ok;
    bool expected;
  };
  // The boundary itself counts as false: 0.00001 is not above the limit in either sign, while
  // 0.00002 is. The text "true" is not parsed.
  const BoolRow bools[] = {
      {Values::Real(0.00002), true, true},   {Values::Real(-0.00002), true, true},
      {Values::Real(0.00001), true, false},  {Values::Real(-0.00001), true, false},
      {Values::Real(0.0), true, false},      {Values::Int(0), true, false},
      {Values::Int(-1), true, true},         {Values::Bool(true), true, true},
      {Values::String("true"), false, false},
  };
  for (const BoolRow& row : bools) {
    // Starting from the opposite of the expected answer makes a conversion that writes nothing
    // fail the check.
    bool result = !row.expected;
    EXPECT_EQ(ExpressionCalculator::Convert(row.value, result), row.ok) << row.value->ToString();
    if (row.ok) {
      EXPECT_EQ(result, row.expected) << row.value->ToString();
    }
  }
  float real = 0.0f;
  EXPECT_TRUE(ExpressionCalculator::Convert(Values::Int(3), real));
  EXPECT_EQ(real, 3.0f);
  EXPECT_TRUE(ExpressionCalculator::Convert(Values::Bool(true), real));
  EXPECT_EQ(real, 1.0f);
  EXPECT_FALSE(ExpressionCalculator::Convert(Values::String("1"), real));
  // The capture starts only now, so nothing from the earlier refusals can be in it, and the list
  // must hold exactly the one text about the empty reference.
  Testing::LogCapture log;
  int32_t none = 0;
  EXPECT_FALSE(ExpressionCalculator::Convert(FormulaValue(), none));
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"Converting value is null"}));
}

// The root's sets answer by index, and by name with the first entry of
// that name; a write by index changes that entry only.
TEST(FormulaSets, ByIndexAndByTheFirstEntryOfAName) {
  using VariableKey = Shared::ID<Shared::Battle::Common::IVariablesSet>;
  std::optional<std::vector<std::unique_ptr<VariableSData>>> variables;
  variables.emplace();
  // The name "a" stands at index 0 and at index 2 with different values, so a lookup that returned
  // the last match would give 3.
  for (const auto& [name, value] : {std::pair{"a", 1}, std::pair{"b", 2}, std::pair{"a", 3}}) {
    auto variable = std::make_unique<VariableSData>();
    variable->Name = name;
    variable->Value = value;
    variables->push_back(std::move(variable));
  }
  VariableSet set;
  set.InitConstruct(variables);
  int32_t value = -1;
  ASSERT_TRUE(set.GetValue("a", value));
  EXPECT_EQ(value, 1);
  ASSERT_TRUE(set.GetValue(VariableKey(2), value));
  EXPECT_EQ(value, 3);
  set.SetValue(VariableKey(2), 9);
  ASSERT_TRUE(set.GetValue("a", value));
  EXPECT_EQ(value, 1) << "the later entry of a name is reached by index only";
  ASSERT_TRUE(set.GetValue(VariableKey(2), value));
  EXPECT_EQ(value, 9);
  // Index 3 is one past the last entry. It is refused, as is an unknown name.
  EXPECT_FALSE(set.GetValue(VariableKey(3), value));
  EXPECT_FALSE(set.GetValue("c", value));

  std::optional<std::vector<std::unique_ptr<ConstantSData>>> constants;
  constants.emplace();
  for (float base : {0.5f, 2.0f}) {
    auto constant = std::make_unique<ConstantSData>();
    constant->Name = "k";
    // Each constant lists a second value ten times the first. The set is built for level 1 below,
    // so the entries must read 0.5 * 10 = 5 and 2 * 10 = 20.
    constant->Value = Rune<FloatRuneStaticData>({base, base * 10});
    constants->push_back(std::move(constant));
  }
  ConstantsSet fixed;
  fixed.InitConstruct(constants, nullptr, 1);
  float real = 0.0f;
  ASSERT_TRUE(fixed.GetValue("k", real));
  EXPECT_EQ(real, 5.0f) << "the first, at the slot level";
  ASSERT_TRUE(fixed.GetValue(1, real));
  EXPECT_EQ(real, 20.0f);
  EXPECT_FALSE(fixed.GetValue(2, real));

  std::optional<std::vector<std::unique_ptr<FunctionParamSData>>> params;
  params.emplace();
  for (int32_t i = 0; i < 2; ++i) {
    auto param = std::make_unique<FunctionParamSData>();
    param->Name = "p";
    params->push_back(std::move(param));
  }
  FunctionParamsSet pushed;
  pushed.InitConstruct(params);
  // The write goes to the second of two equally named parameters, so a lookup by name still finds
  // the first one at 0.
  pushed.SetValue(1, 4.0f);
  ASSERT_TRUE(pushed.GetValue("p", real));
  EXPECT_EQ(real, 0.0f);
  ASSERT_TRUE(pushed.GetValue(1, real));
  EXPECT_EQ(real, 4.0f);
  // Clearing resets the values but keeps the entries: the lookup by index still succeeds and now
  // gives 0.
  pushed.ClearValues();
  ASSERT_TRUE(pushed.GetValue(1, real));
  EXPECT_EQ(real, 0.0f);
}

}  // namespace
