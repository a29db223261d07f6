// The health change impact of a cast ability on units with real combat
// components: the damage road and its events, heals, a formula of 0, a
// dead target, stack scaling, self damage, the missing formula and the
// affector that is gone.

#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <string>
#include <vector>

#include "battle/common/abilitydata/AbilityRecords.h"
#include "battle/common/abilitydata/CompiledFunctionData.h"
#include "battle/common/messages/BattleMessages.h"
#include "battle/trusted/algorithms/Ability.h"
#include "battle/trusted/algorithms/UnitFormulas.h"
#include "battle/trusted/entities/CastAction.h"
#include "battle/trusted/entities/StatusInfo.h"
#include "battle/trusted/events/EventManager.h"
#include "battle/trusted/impacts/ChangeHP.h"
#include "battle/trusted/tests/TrustedSupport.h"
#include "battle/trusted/units/LogicSet.h"
#include "battle/trusted/units/TrustedUnitCombatComponents.h"
#include "formula/compiler/Compiler.h"
#include "formula/serialization/Serialization.h"
#include "testing/LogCapture.h"
#include "testing/battle/PipeTransport.h"
#include "testing/trusted/AlgorithmRig.h"
#include "testing/trusted/TrustedTestNames.h"

namespace {

using namespace TrustedTestNames;
using TrustedTest::Logged;

// Turns a formula's text into the serialized form that ability data holds. Only "caster" and
// "target" are registered as constants. If the text does not build, the test is marked as failed
// and an empty record is returned, so callers get a valid pointer either way.
std::unique_ptr<CompiledFunctionData> Compile(const char* name, const char* text) {
  auto compiler = Quill::Compiler::Compiler::Construct();
  compiler->RegisterType(UnitType::Instance);
  for (const char* constant : {"caster", "target"}) compiler->RegisterConstant(constant);
  std::unique_ptr<Quill::Core::IExpression> built = compiler->Build(text);
  EXPECT_NE(built, nullptr) << text;
  if (!built) return std::make_unique<CompiledFunctionData>();
  return std::make_unique<CompiledFunctionData>(std::string(name),
                                                Quill::Serialization::BaseFactory::Instance().ExprSerialize(built.get()));
}

// The formulas of the test ability, by function id.
// "target" is a unit, not a number: its evaluation fails.
const char* const FORMULAS[] = {"-100", "30", "0", "-10", "-2000", "target.Armor", "target", "-target.Armor * 100", "-3 * 4"};
// The values are positions in FORMULAS and also serve as function ids, so both lists must keep the
// same order. A new formula needs its entry at the same place in each.
enum Fn : int32_t { kHit = 0, kHeal, kZero, SMALL, kHuge, kBadType, kFails, kByArmor, kFolded };

// The figures a fighter's defense component reads. Maximum health is fixed at 1000, armor and
// spell vamp can be set by a test, and every other parameter is 0.
struct Progress final : ITrustedUnitProgress {
  // A fraction, not points: 0.25 takes a quarter off a physical hit.
  float Armor = 0.0f;
  float SpellVamp = 0.0f;
  float GetRPGProgressParam(RpgParameter p) const override {
    switch (p) {
      case RpgParameter::MaxHealth: return 1000.0f;
      case RpgParameter::Armor: return Armor;
      case RpgParameter::SpellVamp: return SpellVamp;
      default: return 0.0f;
    }
  }
  float GetBaseValue(RpgParameter p) const override { return GetRPGProgressParam(p); }
  float GetBuffValue(RpgParameter) const override { return 0.0f; }
};

// The set and the defense component are constructed by the fixture and must be released by hand,
// while the unit is spawned by the rig and is not released here.
struct Fighter {
  TrustedTestUnit* Unit = nullptr;
  LogicSet* Set = nullptr;
  TrustedUnitDefenseComponent* Defense = nullptr;
  // Changing a figure has no effect on the unit until it is passed to UpdateProgress again.
  Progress Figures;
};

// SetUp prepares one ability with all the formulas, a hero, a creep and a status at 3 stacks.
// Build then makes impacts between units on demand and remembers them for TearDown, so a test can
// stop at a failed assertion without releasing anything itself.
class HealthChange : public ::testing::Test {
 protected:
  void SetUp() override {
    // The formulas read members of a unit, so the unit type is registered before any of them is
    // compiled.
    UnitType::EnsureRegistered();
    BasicRangeAbilitySData ability;
    ability.Functions.emplace();
    for (int32_t i = 0; i < int32_t(std::size(FORMULAS)); ++i) {
      ability.Functions->push_back(Compile(("f" + std::to_string(i)).c_str(), FORMULAS[i]));
    }
    // 100 s is long beside the few ticks a test runs.
    ability.LifeTime = Rune<DeltaTimeRuneStaticData>({DeltaTime(100000)});
    ability.CoolDown = Rune<DeltaTimeRuneStaticData>({DeltaTime(1000)});
    ability.CoolDownFuncId = CompiledFunctionId::Invalid;
    const auto abilityId = Data.Add(1, ability);
    FatAlgorithmContextSData context;
    const auto contextId = Data.Add(43, context);
    Data.File().AddAbility(ABILITY, 0, "hp", abilityId, contextId);
    // One change record per formula, added in order, so mChangeIds can be indexed with the Fn
    // names.
    for (int32_t i = 0; i < int32_t(std::size(FORMULAS)); ++i) mChangeIds.push_back(Change(i));
    mNoFormula = Change(-1);
    // Comes after the records above have been added. Tests that add more records repeat this call
    // and the next one before they build from them.
    Data.Install();
    StaticDataFactory::Instance();
    Rig.Tick();
    Add(Hero, EntityId(5), PlayerRole(2, 0), UnitClassType::Hero);
    Add(Creep, EntityId(6), PlayerRole(3, 0), UnitClassType::Minion);
    // The status starts at 3 stacks, a number the scaling tests count on.
    mStatus = StatusInfo::Construct(ID<Algorithm>(1), mChangeIds[0], -1, DeltaTime(5000), 1, 0,
                                    StatusStackableState::Construct(5, 3, false, false, false, false));
    // Gives up the reference from Construct. The state stays reachable through the status, which
    // the tests use to change the stack count.
    mStatus->GetStackableState()->Release();
  }
  // Takes things down from user to used: impacts first, then the providers and the status they
  // were built with, then the ability, and the units' components last.
  void TearDown() override {
    for (ChangeHP* impact : mImpacts) impact->Release();
    for (UnitProviderWrapper* p : mProviders) p->Release();
    mStatus->Release();
    // The cancelled abilities get two ticks while the units' components are still in place.
    for (auto* ability : Rig.World->ServerData().mAbilities) dynamic_cast<Ability*>(ability)->Cancel();
    Rig.Tick();
    Rig.Tick();
    for (Fighter* f : {&Hero, &Creep}) {
      f->Unit->DefenseStandIn = nullptr;
      f->Unit->LogicSetStandIn = nullptr;
      f->Set->RemoveAllImpacts();
      f->Defense->Release();
      f->Set->Release();
    }
    AlgorithmData::Uninstall();
  }

  // Adds one health change record and returns its id. A negative function gives a record with no
  // formula, and a stack coefficient of 0 leaves the amount unscaled. An id made after SetUp needs
  // the data installed again before Build.
  Shared::Battle::Common::AlgorithmID Change(int32_t function, float stackCoeff = 0.0f,
                                             ChangeHPMode mode = ChangeHPMode::Physical, bool restrict = false) {
    ChangeHPSData record;
    record.FormulaId = function >= 0 ? CompiledFunctionId(function) : CompiledFunctionId::Invalid;
    record.RestrictNotyfy = restrict;
    record.ChangeMode = mode;
    record.ChangeType = ChangeHPType::Direct;
    record.ModifyValueByStatusStack = stackCoeff;
    return Data.Add(87, record);
  }
  void Add(Fighter& f, EntityId id, PlayerRole role, UnitClassType type) {
    f.Unit = Rig.Spawn(id, role, type, Geom2d::Vector(0, 0));
    f.Set = LogicSet::Construct(f.Unit, Rig.World.get(), PassThroughWrappersFactoryTrusted::Instance());
    f.Defense = TrustedUnitDefenseComponent::Construct(f.Unit, f.Unit->Data()->HealthComponent(), f.Set,
                                                       f.Unit->Data()->UnitParams(), Rig.World.get(),
                                                       PassThroughWrappersFactoryTrusted::Instance());
    f.Set->AddUnitParamsFromProvider(*f.Defense);
    f.Defense->UpdateProgress(f.Figures);
    f.Defense->SetMaxHealth();
    f.Unit->DefenseStandIn = f.Defense;
    f.Unit->LogicSetStandIn = f.Set;
  }
  Ability& Cast() {
    CastAction cast(Shared::ID<Shared::Battle::Common::ICastAttempt>(1), Hero.Unit->Id(), ABILITY,
                    UniversalTarget::CreatePosition(Geom2d::Vector(3, 0)), AbilitySlotType::Active, AbilitySlotId(2), 0);
    EXPECT_TRUE(Rig.World->ApplyCast(cast, true, nullptr));
    // The ability just cast is taken from the end of the world's list.
    return *dynamic_cast<Ability*>(Rig.World->ServerData().mAbilities.back());
  }
  // Builds an impact that shares one ability and one status with the test's other impacts. The
  // affector passed here may differ from the hero who cast the ability. The result can be null, so
  // tests assert on it where it matters.
  ChangeHP* Build(Shared::Battle::Common::AlgorithmID id, IUnitImpl* affector, IUnitImpl* target) {
    // The ability is cast on the first call and reused afterwards.
    if (mAbility == nullptr) mAbility = &Cast();
    UnitProviderWrapper* a = UnitProviderWrapper::Create(affector);
    UnitProviderWrapper* t = UnitProviderWrapper::Create(target);
    // The providers are recorded before the factory runs, so they are released even if no impact
    // comes back.
    mProviders.push_back(a);
    mProviders.push_back(t);
    auto* impact = Rig.World->Factory().GetAlgoFactory().Build<ChangeHP>(id, *mAbility, mStatus, a, t);
    if (impact != nullptr) mImpacts.push_back(impact);
    return impact;
  }
  // Counts the events the manager holds now, so tests compare it with a count taken just before.
  int32_t ChangeEvents() { return Rig.World->EventManager().Events<Events::ChangeHPEvent>().Count(); }
  // Walks to the end of the events to find the newest one. Returns null when there are none.
  Events::ChangeHPEvent* LastChange() {
    Events::ChangeHPEvent* last = nullptr;
    for (Events::ChangeHPEvent* e : Rig.World->EventManager().Events<Events::ChangeHPEvent>()) last = e;
    return last;
  }

  static constexpr int32_t ABILITY = 41;
  // Declared before Data, so the world is destroyed after it.
  TrustedWorldRig Rig;
  AlgorithmData Data;
  Fighter Hero, Creep;
  std::vector<Shared::Battle::Common::AlgorithmID> mChangeIds;
  Shared::Battle::Common::AlgorithmID mNoFormula;
  Ability* mAbility = nullptr;
  StatusInfo* mStatus = nullptr;
  std::vector<ChangeHP*> mImpacts;
  std::vector<UnitProviderWrapper*> mProviders;
};

TEST_F(HealthChange, APhysicalHitThroughArmourRaisesOneEvent) {
  Creep.Figures.Armor = 0.25f;
  // Hands the new armor to the component, which otherwise keeps the figures it got in Add.
  Creep.Defense->UpdateProgress(Creep.Figures);
  ChangeHP* hit = Build(mChangeIds[kHit], Hero.Unit, Creep.Unit);
  ASSERT_NE(hit, nullptr);
  const int32_t before = Creep.Defense->Health();
  const int32_t events = ChangeEvents();
  EXPECT_TRUE(hit->Apply(Rig.World->TickStart()));
  // 100 less a quarter for armor 0.25 is 75. The event below carries this reduced amount, not the
  // formula's 100.
  EXPECT_EQ(Creep.Defense->Health(), before - 75);
  ASSERT_EQ(ChangeEvents(), events + 1);
  Events::ChangeHPEvent* e = LastChange();
  EXPECT_EQ(e->ChangeHP(), -75);
  EXPECT_TRUE(e->IsDamage());
  EXPECT_EQ(e->TargetId(), Creep.Unit->Id());
  EXPECT_EQ(e->AffectorId(), Hero.Unit->Id());
}

TEST_F(HealthChange, HealsZeroesAndDeadTargets) {
  ChangeHP* hit = Build(mChangeIds[kHit], Hero.Unit, Creep.Unit);
  ChangeHP* heal = Build(mChangeIds[kHeal], Hero.Unit, Creep.Unit);
  ChangeHP* zero = Build(mChangeIds[kZero], Hero.Unit, Creep.Unit);
  // The creep starts at its maximum of 1000, so the first heal has nothing to restore.
  const int32_t full = Creep.Defense->Health();
  int32_t events = ChangeEvents();
  EXPECT_TRUE(heal->Apply(Rig.World->TickStart()));
  EXPECT_EQ(ChangeEvents(), events + 1) << "a heal of nothing at full health still raises its event";
  EXPECT_EQ(LastChange()->ChangeHP(), 0);
  EXPECT_FALSE(LastChange()->IsDamage());
  EXPECT_TRUE(hit->Apply(Rig.World->TickStart()));
  EXPECT_TRUE(heal->Apply(Rig.World->TickStart()));
  EXPECT_EQ(LastChange()->ChangeHP(), 30);
  // 1000 - 100 + 30 = 930, which is 70 below full.
  EXPECT_EQ(Creep.Defense->Health(), full - 70);
  events = ChangeEvents();
  EXPECT_FALSE(zero->Apply(Rig.World->TickStart())) << "a change of 0 is refused";
  EXPECT_EQ(ChangeEvents(), events);
  Creep.Unit->KillMe(true);
  // A dead target counts as handled and returns true, unlike the change of 0 above, which returns
  // false. Neither raises an event.
  EXPECT_TRUE(heal->Apply(Rig.World->TickStart())) << "a dead target: nothing to do";
  EXPECT_EQ(ChangeEvents(), events);
}

TEST_F(HealthChange, AKillingBlowRaisesTheKillingEvent) {
  ChangeHP* huge = Build(mChangeIds[kHuge], Hero.Unit, Creep.Unit);
  const int32_t kills = Rig.World->EventManager().Events<Events::KillingEvent>().Count();
  // 2000 damage against 1000 health.
  EXPECT_TRUE(huge->Apply(Rig.World->TickStart()));
  EXPECT_FALSE(Creep.Unit->IsAlive());
  EXPECT_EQ(Rig.World->EventManager().Events<Events::KillingEvent>().Count(), kills + 1);
}

TEST_F(HealthChange, StacksScaleTheAmount) {
  const auto scaled = Change(SMALL, 0.5f);
  // So small a coefficient changes nothing in whole points: at 3 stacks the amount stays -10.
  const auto flat = Change(SMALL, 0.000001f);
  Data.Install();
  StaticDataFactory::Instance();
  ChangeHP* a = Build(scaled, Hero.Unit, Creep.Unit);
  ChangeHP* b = Build(flat, Hero.Unit, Creep.Unit);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  const int32_t before = Creep.Defense->Health();
  a->Apply(Rig.World->TickStart());
  // The first stack counts as the plain amount and each further one adds the coefficient: -10 * (1
  // + 0.5 * 2) = -20.
  EXPECT_EQ(Creep.Defense->Health(), before - 20) << "-10 at 3 stacks and 0.5 per stack";
  b->Apply(Rig.World->TickStart());
  EXPECT_EQ(Creep.Defense->Health(), before - 30);
}

// Each application takes the amount as the formula gives it then: one of
// the target's armor (a fraction) follows the armor, a constant (folded or not) stays,
// the stacks scale it anew each time, and a change built again in a pooled
// impact takes its own formula's amount.
TEST_F(HealthChange, EachApplicationTakesTheAmountItsFormulaGivesThen) {
  // Pure mode keeps armor out of the damage step, so here the armor can act only through the
  // formula itself.
  const auto byArmor = Change(kByArmor, 0.0f, ChangeHPMode::Pure);
  const auto folded = Change(kFolded, 0.0f, ChangeHPMode::Pure);
  const auto scaled = Change(SMALL, 0.5f, ChangeHPMode::Pure);
  const auto small = Change(SMALL, 0.0f, ChangeHPMode::Pure);
  Data.Install();
  StaticDataFactory::Instance();
  // Each impact is built once and applied several times below, so a stored amount from an earlier
  // application would show up as a wrong delta.
  ChangeHP* armor = Build(byArmor, Hero.Unit, Creep.Unit);
  ChangeHP* twelve = Build(folded, Hero.Unit, Creep.Unit);
  ChangeHP* stacked = Build(scaled, Hero.Unit, Creep.Unit);
  ASSERT_NE(armor, nullptr);
  ASSERT_NE(twelve, nullptr);
  ASSERT_NE(stacked, nullptr);
  struct Step {
    const char* name;
    ChangeHP* change;
    float armor;
    uint8_t stacks;
    // The expected change of health; 0 means that Apply must refuse and raise no event.
    int32_t delta;
  };
  // A pure damage goes through the armor unreduced.
  const Step steps[] = {
      {"armor 0.25", armor, 0.25f, 3, -25},
      {"armor 0.5", armor, 0.5f, 3, -50},
      {"armor 0.5 again", armor, 0.5f, 3, -50},
      {"armor 0", armor, 0.0f, 3, 0},
      {"-3 * 4", twelve, 0.0f, 3, -12},
      {"-3 * 4 again", twelve, 0.75f, 3, -12},
      {"-10 at 3 stacks, 0.5 a stack", stacked, 0.0f, 3, -20},
      {"-10 at 4 stacks", stacked, 0.0f, 4, -25},
      {"-10 at 1 stack", stacked, 0.0f, 1, -10},
  };
  // The steps take 204 health in total, so the creep with its 1000 stays alive through the last of
  // them.
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    Creep.Figures.Armor = step.armor;
    Creep.Defense->UpdateProgress(Creep.Figures);
    StatusStackableState* stack = mStatus->GetStackableState();
    // Moves the status to the step's stack count, up here or down below. Both loops also stop when
    // the status refuses a change, and the assertion after them then reports the mismatch instead
    // of the test hanging.
    while (stack->CurStackCount() < step.stacks && stack->TryIncreaseStack()) {
    }
    // Starts as true so that the first decrease is tried; from then on TryDecreaseStack reports
    // through it.
    bool decreased = true;
    while (stack->CurStackCount() > step.stacks && decreased) stack->TryDecreaseStack(1, decreased);
    ASSERT_EQ(stack->CurStackCount(), step.stacks);
    const int32_t before = Creep.Defense->Health();
    const int32_t events = ChangeEvents();
    const bool applied = step.change->Apply(Rig.World->TickStart());
    if (step.delta == 0) {
      EXPECT_FALSE(applied) << "a change of 0 is refused";
      EXPECT_EQ(ChangeEvents(), events);
    } else {
      EXPECT_TRUE(applied);
      ASSERT_EQ(ChangeEvents(), events + 1);
      EXPECT_EQ(LastChange()->ChangeHP(), step.delta);
    }
    EXPECT_EQ(Creep.Defense->Health(), before + step.delta);
  }
  // Back to the pool and built again from another record.
  mImpacts.erase(std::find(mImpacts.begin(), mImpacts.end(), twelve));
  twelve->Release();
  ChangeHP* again = Build(small, Hero.Unit, Creep.Unit);
  ASSERT_NE(again, nullptr);
  const int32_t before = Creep.Defense->Health();
  EXPECT_TRUE(again->Apply(Rig.World->TickStart()));
  // -10 comes from the new record. A leftover from the folded formula would give -12, and the
  // status does not scale it because the record's coefficient is 0.
  EXPECT_EQ(Creep.Defense->Health(), before - 10);
}

TEST_F(HealthChange, FailuresAndSelfDamage) {
  Testing::LogCapture log;
  // A record without a formula still builds; the failure comes when the change is applied.
  ChangeHP* none = Build(mNoFormula, Hero.Unit, Creep.Unit);
  ASSERT_NE(none, nullptr);
  EXPECT_FALSE(none->Apply(Rig.World->TickStart()));
  EXPECT_TRUE(Logged(log, "Change HP Expression is NULL"));
  ChangeHP* bad = Build(mChangeIds[kFails], Hero.Unit, Creep.Unit);
  ASSERT_NE(bad, nullptr);
  const int32_t creepBefore = Creep.Defense->Health();
  // The formula yields a unit where a number is needed, so Apply reports failure and leaves the
  // health alone.
  EXPECT_FALSE(bad->Apply(Rig.World->TickStart()));
  EXPECT_TRUE(Logged(log, "Formula failed"));
  EXPECT_EQ(Creep.Defense->Health(), creepBefore);
  ChangeHP* self = Build(mChangeIds[SMALL], Hero.Unit, Hero.Unit);
  const int32_t before = Hero.Defense->Health();
  EXPECT_TRUE(self->Apply(Rig.World->TickStart()));
  // Affector and target are both the hero with id 5. The case is logged but not stopped.
  EXPECT_TRUE(Logged(log, "Damage from itself -10 HP. TargetId = 5"));
  EXPECT_EQ(Hero.Defense->Health(), before - 10) << "the damage still goes ahead";
}

TEST_F(HealthChange, AGoneAffectorNeitherScalesNorStealsButKeepsItsId) {
  TrustedTestUnit* gone = Rig.Spawn(EntityId(8), PlayerRole(2, 0), UnitClassType::Hero, Geom2d::Vector(0, 0));
  // Built while the affector still exists, so that the impact can take its id before the unit
  // goes.
  ChangeHP* hit = Build(mChangeIds[kHit], gone, Creep.Unit);
  gone->MarkForDestroy();
  // Waits at most three ticks for the unit to leave the world; the assertions below make sure it
  // has gone before the hit is applied.
  for (int i = 0; i < 3 && Rig.World->FindUnitImpl(EntityId(8)) != nullptr; ++i) Rig.Tick();
  ASSERT_EQ(Rig.World->FindUnitImpl(EntityId(8)), nullptr);
  ASSERT_EQ(hit->Affector(), nullptr);
  const int32_t before = Creep.Defense->Health();
  EXPECT_TRUE(hit->Apply(Rig.World->TickStart()));
  // The creep has no armor in this test, so the whole 100 goes through.
  EXPECT_EQ(Creep.Defense->Health(), before - 100);
  EXPECT_EQ(LastChange()->AffectorId(), EntityId(8)) << "the change keeps the affector's id";
}

// The health message goes out when a hero is struck, a summon strikes, or a
// hero strikes anything but a minion; held back by the data, but not for
// the caster's spell vamp, which sends its own.
TEST_F(HealthChange, TheHealthMessageGoesOutWhereAHeroOrASummonTakesPart) {
  const auto plain = Change(SMALL);
  // The last argument sets RestrictNotyfy, which keeps the strike's own message back.
  const auto held = Change(SMALL, 0.0f, ChangeHPMode::Physical, true);
  const auto magical = Change(SMALL, 0.0f, ChangeHPMode::Magical, true);
  Data.Install();
  StaticDataFactory::Instance();
  struct Row {
    const char* name;
    UnitClassType caster;
    UnitClassType target;
    Shared::Battle::Common::AlgorithmID change;
    float vamp;
    // "caster>target delta", with "c" and "t" for the two units.
    std::vector<std::string> messages;
  };
  // In the last row the strike of 10 sends nothing, but a vamp of 0.25 returns 2.5 to the caster,
  // sent as a heal of 3 whole points from the caster to itself.
  const Row rows[] = {
      {"a minion strikes a hero", UnitClassType::Minion, UnitClassType::Hero, plain, 0.0f, {"c>t -10"}},
      {"a hero strikes a minion", UnitClassType::Hero, UnitClassType::Minion, plain, 0.0f, {}},
      {"a hero strikes a tower", UnitClassType::Hero, UnitClassType::Tower, plain, 0.0f, {"c>t -10"}},
      {"a hero strikes a boss", UnitClassType::Hero, UnitClassType::Boss, plain, 0.0f, {"c>t -10"}},
      {"a summon strikes a minion", UnitClassType::Summoned, UnitClassType::Minion, plain, 0.0f, {"c>t -10"}},
      {"a minion strikes a minion", UnitClassType::Minion, UnitClassType::Minion, plain, 0.0f, {}},
      {"a minion strikes a tower", UnitClassType::Minion, UnitClassType::Tower, plain, 0.0f, {}},
      {"a hero strikes a hero, held back", UnitClassType::Hero, UnitClassType::Hero, held, 0.0f, {}},
      {"a hero's spell vamp, the strike held back", UnitClassType::Hero, UnitClassType::Hero, magical, 0.25f,
       {"c>c 3"}},
  };
  // Two new ids are used per row, starting above the fixture's 5 and 6, so no row meets a unit
  // left by an earlier one.
  int32_t id = 20;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Fighter caster, target;
    const EntityId casterId(id++), targetId(id++);
    // Set before Add, which passes the figures on to the defense component.
    caster.Figures.SpellVamp = row.vamp;
    Add(caster, casterId, PlayerRole(2, 0), row.caster);
    Add(target, targetId, PlayerRole(3, 0), row.target);
    // Hurt, so that what the caster steals heals it.
    caster.Unit->Data()->HealthComponent()->ChangeHp(-100, 0);
    ChangeHP* change = Build(row.change, caster.Unit, target.Unit);
    ASSERT_NE(change, nullptr);
    // Drops what was delivered earlier, so the list below holds just what follows this change.
    Rig.Pipe.Delivered.clear();
    EXPECT_TRUE(change->Apply(Rig.World->TickStart()));
    // The messages are read after a tick, which delivers what Apply queued.
    Rig.Tick();
    std::vector<std::string> sent;
    for (const auto& tick : Rig.Pipe.Delivered) {
      for (const std::vector<uint8_t>& bytes : tick.Messages) {
        auto message = Testing::Battle::TryReadModel<Shared::Battle::Common::LogicMessage>(bytes);
        auto hp = message.template TryCast<Shared::Battle::Common::HPChange>();
        if (hp == nullptr) continue;
        // A message that names any other unit shows up as "?" and fails the comparison instead of
        // being passed over.
        const auto name = [&](EntityId unit) { return unit == casterId ? "c" : unit == targetId ? "t" : "?"; };
        sent.push_back(std::string(name(hp->Caster())) + ">" + name(hp->Target()) + " " +
                       std::to_string(hp->HPDelta()));
      }
    }
    EXPECT_EQ(sent, row.messages);
    // TearDown takes down just Hero and Creep, so the row's own pair is dismantled here in the
    // same order. The impact and its providers stay on the fixture's lists until TearDown.
    for (Fighter* f : {&caster, &target}) {
      f->Unit->DefenseStandIn = nullptr;
      f->Unit->LogicSetStandIn = nullptr;
      f->Set->RemoveAllImpacts();
      f->Defense->Release();
      f->Set->Release();
    }
  }
}

}  // namespace
