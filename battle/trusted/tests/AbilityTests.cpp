// Casts that become abilities: a hero of the trusted world casts an
// ability built from "algorithms.bytes"; its macro-action runs on schedule,
// a variable modifier counts the runs, the slot hears of the cast and of
// its end, and every node goes back to its pool.

#include <gtest/gtest.h>

#include "battle/common/abilitydata/AbilityRecords.h"
#include "battle/common/abilitydata/CompiledFunctionData.h"
#include "battle/common/abilitydata/PredicateRecords.h"
#include "battle/common/abilitydata/ValueRecords.h"
#include "battle/common/commands/Commands.h"
#include "battle/trusted/algorithms/Ability.h"
#include "battle/trusted/algorithms/ResourceActions.h"
#include "battle/trusted/entities/LogicImpact.h"
#include "battle/trusted/events/BattleEvents.h"
#include "battle/trusted/events/EventManager.h"
#include "battle/trusted/impacts/BaseStatus.h"
#include "battle/trusted/impacts/RestrictionImpacts.h"
#include "battle/trusted/tests/TrustedSupport.h"
#include "battle/trusted/units/LogicSet.h"
#include "core/pools/ObjectPool.h"
#include "formula/compiler/Compiler.h"
#include "formula/serialization/Serialization.h"
#include "testing/LogCapture.h"
#include "testing/trusted/AlgorithmRig.h"
#include "testing/trusted/TrustedTestNames.h"

namespace {

using namespace TrustedTestNames;

// Counts lines, not occurrences: a line that holds the text twice counts once. The capture keeps
// its lines, so a test that wants the runs of one tick takes the difference of two counts, and one
// that wants a fresh start clears the log.
int32_t CountLogged(const Testing::LogCapture& log, std::string_view text) {
  int32_t count = 0;
  for (const std::string& line : log.Texts()) count += line.find(text) != std::string::npos ? 1 : 0;
  return count;
}

// Write reads only the run count and the period. A run count of -1 never runs out, 0 never runs,
// and a period of 0 makes a run due again at once. The expected runs and the capped mark serve the
// schedule test alone, so other tests leave them at a filler.
struct Schedule {
  const char* name;
  int32_t runCount;
  int32_t periodMs;
  // Runs per tick from the first due tick on.
  std::vector<int32_t> runsPerTick;
  bool capped;
};

// The fixture of all tests here. A test sets the option members first, then calls Write, which
// bakes them into the records and installs the data, then spawns a hero and casts. TearDown ends
// whatever still runs and checks that the node counts went back to zero.
class Abilities : public ::testing::Test {
 protected:
  void SetUp() override {
    auto dashboard = std::make_unique<Testing::Trusted::CountingDashboard>();
    // The shared state owns the dashboard, and the plain pointer is kept to read the counts later.
    // It has to be in place before the first cast, or nodes would be counted out that were never
    // counted in.
    Dashboard = dashboard.get();
    Rig.Shared->SetDashboard(std::move(dashboard));
  }
  void TearDown() override {
    // The loop walks a copy of the list, so it stays valid even if ending an ability changes the
    // world's own list. The ticks after it give the ended abilities time to leave before the
    // counts are read.
    for (auto* ability : std::vector(Rig.World->ServerData().mAbilities)) ability->Terminate();
    Rig.Tick();
    Rig.Tick();
    // Every node the abilities counted in has counted itself out again (the
    // rig's units stay).
    for (const auto& [tag, count] : Dashboard->Now) {
      if (tag != "Unit") {
        EXPECT_EQ(count, 0) << tag;
      }
    }
    // Guards the check above: a test in which no ability was ever counted would also end with
    // zeros everywhere.
    EXPECT_GE(Dashboard->Peak["Ability"], 1);
    AlgorithmData::Uninstall();
  }

  // An ability with one macro-action that logs "hit" and adds 1 to "hits".
  void Write(const Schedule& schedule, int32_t lifeMs, int32_t castMs = 0, uint8_t castAnimation = 0) {
    // The records go in from the inside out, because Add returns the id that the next record
    // needs: the two actions, the macro-action that lists them, the ability that lists the
    // macro-action, and last the file entry that names ability and context.
    LogMessageSData hit;
    hit.MessageString = "hit";
    hit.Level = LogMessageLevel::Warning;
    const auto hitId = Data.Add(10, hit);
    VariableModifierActionSData count;
    count.ModifyData = std::make_unique<VariableModifierSData>();
    // Variable 0 is the first entry of the ability's own list, filled further down with "hits".
    // The two must stay in step if another variable is put in front.
    count.ModifyData->VariableId = Shared::Battle::Common::VariableId(0);
    count.ModifyData->Operation = VariableModifyOperation::Add;
    count.ModifyData->Value = 1;
    // No provider, no formula and no source variable: that leaves the plain Value of 1 as the
    // amount, so "hits" always equals the number of runs.
    count.ModifyData->ValueProviderId = -1;
    count.ModifyData->FunctionId = Shared::Battle::Common::CompiledFunctionId::Invalid;
    count.ModifyData->SourceVariableId = Shared::Battle::Common::VariableId::Invalid;
    const auto countId = Data.Add(11, count);
    AbilityMacroactionSData macro;
    macro.Actions.emplace(std::vector<Shared::Battle::Common::AlgorithmID>{hitId, countId});
    macro.RunCount = Rune<IntRuneStaticData>({schedule.runCount});
    macro.Period = Rune<DeltaTimeRuneStaticData>({DeltaTime(schedule.periodMs)});
    macro.StartOffset = Rune<DeltaTimeRuneStaticData>({DeltaTime(StartOffsetMs)});
    // With zero the field stays unset instead of holding a zero, so the ordinary tests run a
    // macro-action that spends nothing.
    if (ConsumeCasts != 0) macro.ConsumeSlotCastCount = Rune<IntRuneStaticData>({ConsumeCasts});
    macro.Predicate = MacroPredicate;
    const auto macroId = Data.Add(12, macro);
    BasicRangeAbilitySData ability;
    ability.ActionList.emplace(std::vector<Shared::Battle::Common::AlgorithmID>{macroId});
    ability.Variables.emplace();
    auto hits = std::make_unique<VariableSData>();
    hits->Name = "hits";
    ability.Variables->push_back(std::move(hits));
    ability.LifeTime = Rune<DeltaTimeRuneStaticData>({DeltaTime(lifeMs)});
    // Without a cast duration the field stays unset, and only the tests of the casting state and
    // of the attack speed fill it.
    if (castMs > 0) ability.CastDuration = Rune<DeltaTimeRuneStaticData>({DeltaTime(castMs)});
    ability.CastAnimation = castAnimation;
    ability.Flags = FlagBits;
    if (WithResource) {
      // A material on the caster 300 ms after the start, living by the ability.
      Shared::Battle::Common::LifetimeControlledResourceActionSData material;
      material.IsEnabled = Rune<Shared::Battle::Common::BoolRuneStaticData>({true});
      material.Offset = Rune<DeltaTimeRuneStaticData>({DeltaTime(300)});
      material.Resources.emplace();
      material.Resources->push_back(std::make_unique<Shared::Battle::Common::SkinnedResource>(
          std::nullopt, Shared::Battle::Common::ResourceID(3, 9)));
      // Far longer than any test runs, so when the material ends early it can only be because it
      // lives by its parent ability.
      material.LifeTime = DeltaTime(100000);
      material.LifeByParent = true;
      Shared::Battle::Common::ActionSetSData resources;
      resources.Actions.emplace(std::vector<Shared::Battle::Common::AlgorithmID>{Data.Add(23, material)});
      ability.ResourceActions = Data.Add(26, resources);
    }
    // One value per level: level 0 cools down for 1000 ms, level 1 for 800 ms. Tests check both,
    // so the order matters.
    ability.CoolDown = Rune<DeltaTimeRuneStaticData>({DeltaTime(1000), DeltaTime(800)});
    if (WithDamageFormula) {
      // Function 0, as content writes a damage; the record names no
      // cooldown formula.
      auto compiler = Quill::Compiler::Compiler::Construct();
      // The formula is there as a lure. If the ability took function 0 for its cooldown, the
      // accepted casts of the cooldown test wouldn't lie 1000 ms apart.
      std::unique_ptr<Quill::Core::IExpression> built = compiler->Build("0 - 44");
      EXPECT_NE(built, nullptr);
      ability.Functions.emplace();
      ability.Functions->push_back(std::make_unique<Shared::Battle::Common::CompiledFunctionData>(
          std::string("damage"), Quill::Serialization::BaseFactory::Instance().ExprSerialize(built.get())));
    }
    const auto abilityId = Data.Add(1, ability);
    FatAlgorithmContextSData context;
    const auto contextId = Data.Add(43, context);
    Data.File().AddAbility(ABILITY, 0, "strike", abilityId, contextId);
    // Installed last, when the file is complete, since the casts build their abilities from the
    // installed data.
    Data.Install();
    StaticDataFactory::Instance();
  }

  // Hands the cast straight to the world and skips the command set, which the cooldown test uses
  // instead. The cast always names active slot 0; the result is false when no ability came of it.
  bool Cast(EntityId caster, UniversalTarget target, int32_t level = 0) {
    CastAction cast(Shared::ID<Shared::Battle::Common::ICastAttempt>(1), caster, ABILITY, target,
                    AbilitySlotType::Active, AbilitySlotId(0), level);
    return Rig.World->ApplyCast(cast, true, nullptr);
  }

  static constexpr int32_t ABILITY = 31;
  // These options are read by Write alone, so changing one afterwards has no effect until the next
  // Write. They keep their values when Data is replaced, so a loop over rows has to set what
  // differs in each row.
  bool WithDamageFormula = false;
  bool WithResource = false;
  uint32_t FlagBits = 0;
  int32_t StartOffsetMs = 0;
  int32_t ConsumeCasts = 0;
  // An id within the current Data. It has to be added again after Data is replaced and before
  // Write copies it into the macro-action.
  Shared::Battle::Common::AlgorithmID MacroPredicate;
  TrustedWorldRig Rig;
  Testing::Trusted::CountingDashboard* Dashboard = nullptr;
  AlgorithmData Data;
};

// Each row casts once and compares the runs tick by tick. With ticks of 50 ms a period of 200 ms
// is due at the ages 0 and 200, the first and the fifth tick. Of a hundred runs at once, 51 happen
// before the limit of 50 is noticed, and from then on one per tick.
TEST_F(Abilities, MacroActionsRunOnTheirSchedule) {
  const Schedule schedules[] = {
      {"no runs", 0, 0, {0, 0}, false},
      {"three at once", 3, 0, {3, 0}, false},
      {"a hundred at once are capped", 100, 0, {51, 1, 1}, true},
      {"without end, one per tick", -1, 0, {1, 1, 1}, false},
      {"every fourth tick", -1, 200, {1, 0, 0, 0, 1}, false},
  };
  int32_t nextId = 5;
  for (const Schedule& schedule : schedules) {
    AlgorithmData::Uninstall();
    // Write adds to Data, so without a fresh set the records of the previous row would still be in
    // the file beside the new ones under the same ability id.
    Data = AlgorithmData();
    Write(schedule, 100000);
    Rig.Tick();
    auto* hero = Rig.Spawn(EntityId(nextId++), Shared::Battle::Common::PlayerRole(2, 0),
                           Shared::Battle::Common::UnitClassType::Hero, Geom2d::Vector(0, 0));
    Testing::LogCapture log;
    ASSERT_TRUE(Cast(hero->Id(), UniversalTarget::CreatePosition(Geom2d::Vector(3, 0)))) << schedule.name;
    ASSERT_EQ(Rig.World->ServerData().mAbilities.size(), 1u) << schedule.name;
    auto* ability = dynamic_cast<Ability*>(Rig.World->ServerData().mAbilities[0]);
    ASSERT_NE(ability, nullptr);
    EXPECT_EQ(ability->CoolDown(), DeltaTime(1000)) << "level 0";
    int32_t total = 0;
    for (size_t tick = 0; tick < schedule.runsPerTick.size(); ++tick) {
      const int32_t before = CountLogged(log, " hit");
      Rig.Tick();
      const int32_t runs = CountLogged(log, " hit") - before;
      total += runs;
      EXPECT_EQ(runs, schedule.runsPerTick[tick]) << schedule.name << ", tick " << tick;
    }
    int32_t hits = -1;
    EXPECT_TRUE(ability->GetVariable("hits", hits));
    // The log counts the first action and the variable the second. Their agreement shows that each
    // run carried out both.
    EXPECT_EQ(hits, total) << schedule.name;
    EXPECT_EQ(CountLogged(log, "To many simultanious actions - 51, Max count per tick - 50! Forced single per tick."),
              schedule.capped ? 1 : 0)
        << schedule.name;
    // The ability would live for 100000 ms, so it's cancelled by hand. The tick after it takes it
    // off the world's list before the next row expects to find exactly one.
    ability->Cancel();
    Rig.Tick();
    EXPECT_TRUE(Rig.World->ServerData().mAbilities.empty()) << schedule.name;
    hero->KillMe(false);
    Rig.Tick();
  }
}

TEST_F(Abilities, ACastTellsItsSlotAndEndsWithItsLifetime) {
  Write({"once", 1, 0, {1}, false}, 120);
  Rig.Tick();
  auto* hero = Rig.Spawn(EntityId(5), Shared::Battle::Common::PlayerRole(2, 0),
                         Shared::Battle::Common::UnitClassType::Hero, Geom2d::Vector(0, 0));
  ASSERT_TRUE(Cast(hero->Id(), UniversalTarget::CreatePosition(Geom2d::Vector(3, 0)), 1));
  // A reference, not a copy: the last expectation on these calls reads an entry that is written
  // only when the ability ends, many lines below.
  const auto& calls = hero->AbilitySetStandIn.Calls;
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], "work 0");
  // The slot hears the end of the current tick as the start of the cast, and the cooldown of level
  // 1, the level this cast asked for.
  EXPECT_EQ(calls[1], "cast 0 at " + std::to_string(Rig.World->TickEnd().MilliSeconds()) + " cooldown 800");
  int32_t ticks = 0;
  // The limit of 20 turns an ability that never ends into a failed expectation instead of a test
  // that hangs.
  while (!Rig.World->ServerData().mAbilities.empty() && ticks < 20) {
    Rig.Tick();
    ++ticks;
  }
  EXPECT_TRUE(Rig.World->ServerData().mAbilities.empty());
  EXPECT_GE(ticks, 3) << "120 ms in 50 ms ticks from the end of the cast's tick";
  EXPECT_LE(ticks, 4);
  EXPECT_EQ(calls.back(), "complete 0");

  // An ability id without an algorithm becomes no ability.
  CastAction unknown(Shared::ID<Shared::Battle::Common::ICastAttempt>(2), hero->Id(), 99,
                     UniversalTarget::CreatePosition(Geom2d::Vector(3, 0)), AbilitySlotType::Active, AbilitySlotId(0), 0);
  EXPECT_FALSE(Rig.World->ApplyCast(unknown, true, nullptr));
  // A target unit that is gone: the start fails and the ability is dropped.
  EXPECT_FALSE(Cast(hero->Id(), UniversalTarget::CreateEntity(EntityId(77))));
  EXPECT_TRUE(Rig.World->ServerData().mAbilities.empty());
}

// A logic impact that writes its application and its clearing.
class CastMark final : public LogicImpact {
 public:
  // One list for all marks, kept outside the objects because a mark has gone back to its pool by
  // the time the test reads what it wrote. It lives as long as the process, so a test has to clear
  // it before use.
  static std::vector<std::string>& Journal() {
    static std::vector<std::string> journal;
    return journal;
  }
  static CastMark* Make(ImpactType type, EntityId caster, ITrustedUnit* target, ILogicImpactOwner* owner,
                        std::string tag) {
    // The mark comes from the pool and may have been used before, so the base part is set up first
    // and the tag is given anew on each use.
    CastMark* mark = Shared::ObjectPool<CastMark>::Allocate();
    mark->ConstructInternal(type, caster, target, owner);
    mark->mTag = std::move(tag);
    return mark;
  }
  void Apply() override { Journal().push_back(mTag + " on"); }
  void Clear() override { Journal().push_back(mTag + " off"); }

 protected:
  // Called when the mark goes back to its pool. The tag is emptied there so that the next user
  // doesn't start with an old one.
  void Collect() override {
    LogicImpact::Collect();
    mTag.clear();
  }

 private:
  std::string mTag;
};

TEST_F(Abilities, TheCasterIsInTheCastingStateForTheCastDurationOrUntilTheAbilityEnds) {
  Ability::CastStateImpacts impacts;
  impacts.MakeAbilityCast = [](EntityId caster, ITrustedUnit* target, Shared::Time, DeltaTime lifeTime, bool channeling,
                               bool, bool, ILogicImpactOwner* owner) -> LogicImpact* {
    return CastMark::Make(ImpactType::AbilityCast, caster, target, owner,
                          "cast " + std::to_string(lifeTime.MilliSeconds()) + (channeling ? " channel" : ""));
  };
  impacts.MakeCastAnimation = [](EntityId caster, ITrustedUnit* target, uint8_t animation, bool attack,
                                 ILogicImpactOwner* owner) -> LogicImpact* {
    return CastMark::Make(ImpactType::CustomAnimState, caster, target, owner,
                          "anim " + std::to_string(animation) + (attack ? " attack" : ""));
  };
  Ability::SetCastStateImpacts(impacts);
  Write({"once", 1, 0, {1}, false}, 400, 120, 3);
  Rig.Tick();
  auto* hero = Rig.Spawn(EntityId(5), Shared::Battle::Common::PlayerRole(2, 0),
                         Shared::Battle::Common::UnitClassType::Hero, Geom2d::Vector(0, 0));
  LogicSet* set = LogicSet::Construct(hero, Rig.World.get(), PassThroughWrappersFactoryTrusted::Instance());
  // The set has to hang on the hero before the cast, since the casting state is applied during the
  // cast itself and is already expected in the journal right after it.
  hero->LogicSetStandIn = set;
  const std::vector<std::string> started{"anim 3 on", "cast 120 on"};
  // Both passes use the same hero and the same set. The first lets the cast duration run out, the
  // second cancels the ability after one tick, well before the 120 ms are over.
  for (bool cancelled : {false, true}) {
    SCOPED_TRACE(cancelled ? "the ability ends first" : "left at the cast duration");
    CastMark::Journal().clear();
    ASSERT_TRUE(Cast(hero->Id(), UniversalTarget::CreatePosition(Geom2d::Vector(3, 0))));
    EXPECT_EQ(CastMark::Journal(), started) << "the animation in the set-up, the casting state at the start";
    auto* ability = dynamic_cast<Ability*>(Rig.World->ServerData().mAbilities.back());
    ASSERT_NE(ability, nullptr);
    EXPECT_TRUE(ability->CastImpactId().IsValid());
    EXPECT_TRUE(ability->CastAnimImpactId().IsValid());
    Rig.Tick();
    if (cancelled) ability->Cancel();
    // Starts at one because a tick has already run above. The loop stops as soon as the journal
    // holds more than the two entries of the start.
    int32_t ticks = 1;
    while (CastMark::Journal().size() == started.size() && ticks < 40) {
      Rig.Tick();
      ++ticks;
    }
    if (!cancelled) {
      // Ages 0, 50, 100 and then 150 ms at the starts of the ticks after
      // the cast's: 120 ms of casting end in the fourth.
      EXPECT_EQ(ticks, 4);
    } else {
      EXPECT_LE(ticks, 2) << "left as the ability ends";
    }
    EXPECT_EQ(CastMark::Journal().size(), started.size() + 2) << "both impacts go together";
    // The ability lives 400 ms and so outlasts its casting state. Running it to its end gives a
    // second removal the chance to show; the journal has to stay at four entries.
    while (!Rig.World->ServerData().mAbilities.empty() && ticks < 40) {
      Rig.Tick();
      ++ticks;
    }
    EXPECT_EQ(CastMark::Journal().size(), started.size() + 2) << "nothing is removed twice";
  }
  // The hero lets go of the set before the set is released, so the ticks of TearDown don't reach
  // it through the hero. The impacts are taken off first, while the set is still held.
  hero->LogicSetStandIn = nullptr;
  set->RemoveAllImpacts();
  set->Release();
  // Back to the impact layer's, as every world installs them.
  InstallCastStateImpacts();
}

TEST_F(Abilities, TheCastingStateAndTheCastAnimationAreTheImpactLayersKinds) {
  InstallCastStateImpacts();
  Write({"once", 1, 0, {1}, false}, 400, 120, 3);
  Rig.Tick();
  auto* hero = Rig.Spawn(EntityId(5), Shared::Battle::Common::PlayerRole(2, 0),
                         Shared::Battle::Common::UnitClassType::Hero, Geom2d::Vector(0, 0));
  LogicSet* set = LogicSet::Construct(hero, Rig.World.get(), PassThroughWrappersFactoryTrusted::Instance());
  hero->LogicSetStandIn = set;
  ASSERT_TRUE(Cast(hero->Id(), UniversalTarget::CreatePosition(Geom2d::Vector(3, 0))));
  const Shared::Time start = Rig.World->TickStart();
  // The casts check the class as well as the presence: an impact of another class under the same
  // type gives null and stops the test.
  auto* cast = dynamic_cast<AbilityCast*>(set->LastImpactOfType(ImpactType::AbilityCast));
  auto* anim = dynamic_cast<CustomAnimImpact*>(set->LastImpactOfType(ImpactType::CustomAnimState));
  ASSERT_NE(cast, nullptr);
  ASSERT_NE(anim, nullptr);
  EXPECT_EQ(cast->CasterId(), hero->Id());
  EXPECT_EQ(anim->Animation(), 3);
  EXPECT_FALSE(anim->IsAttack());
  auto* ability = dynamic_cast<Ability*>(Rig.World->ServerData().mAbilities.back());
  ASSERT_NE(ability, nullptr);
  // The ability keeps the ids of its two impacts, and it's by these ids that the test sees them
  // end. They must match the impacts in the set and turn invalid once both are taken off.
  EXPECT_EQ(ability->CastImpactId(), cast->Id());
  EXPECT_EQ(ability->CastAnimImpactId(), anim->Id());
  // The ability owns both and takes them off when the cast duration is over.
  int32_t ticks = 0;
  while (ability->CastImpactId().IsValid() && ticks < 10) {
    Rig.Tick();
    ++ticks;
  }
  EXPECT_EQ(ticks, 4) << "120 ms of casting end in the fourth tick after the cast's";
  EXPECT_EQ(set->LastImpactOfType(ImpactType::AbilityCast), nullptr);
  EXPECT_EQ(set->LastImpactOfType(ImpactType::CustomAnimState), nullptr);
  EXPECT_FALSE(ability->CastImpactId().IsValid());
  EXPECT_FALSE(ability->CastAnimImpactId().IsValid());
  while (!Rig.World->ServerData().mAbilities.empty() && Rig.World->TickStart() < start + DeltaTime(2000)) Rig.Tick();
  hero->LogicSetStandIn = nullptr;
  set->RemoveAllImpacts();
  set->Release();
}

TEST_F(Abilities, ASlotCastWithinItsCooldownIsRefusedAndReadyAgainAfterIt) {
  // Adds the damage formula as function 0, so the test also shows that the cooldown still comes
  // from the runes when the ability has a formula.
  WithDamageFormula = true;
  Write({"once", 1, 0, {1}, false}, 100);
  Rig.Tick();
  auto* hero = Rig.Spawn(EntityId(5), Shared::Battle::Common::PlayerRole(2, 0),
                         Shared::Battle::Common::UnitClassType::Hero, Geom2d::Vector(0, 0));
  auto* slots = hero->Data()->AbilitiesComponent();
  ASSERT_TRUE(slots->SetSlotAbility(ABILITY, AbilitySlotType::Active, AbilitySlotId(0), false, 0, 0, DeltaTime(),
                                    DeltaTime(), false, false, false, 0, 0, false));
  hero->AbilitySetStandIn.SlotCasts = [slots](AbilitySlotType type, AbilitySlotId id, Shared::Time start,
                                              DeltaTime coolDown) { slots->StartSlotCast(type, id, start, coolDown); };
  const int32_t first = Rig.World->TickEnd().MilliSeconds();
  std::vector<int32_t> accepted;
  // One attempt per tick of 50 ms covers 0 to 1450 ms after the first cast. That holds the
  // accepted ones at 0 and 1000 and stops before the next would be due at 2000.
  for (int32_t attempt = 0; attempt < 30; ++attempt) {
    // Taken after the last tick and just before the command, so the entry an ability writes when
    // it ends during a tick isn't mistaken for an accepted cast.
    const size_t before = hero->AbilitySetStandIn.Calls.size();
    Rig.World->CommandSet().Push(Shared::Battle::Common::Commands::TryCastAbilityCommandData::Construct(
        hero->Id(), AbilitySlotType::Active, AbilitySlotId(0), UniversalTarget::CreatePosition(Geom2d::Vector(3, 0)),
        ABILITY, Shared::ID<Shared::Battle::Common::ICastAttempt>(attempt + 1), false));
    Rig.World->ProcessCommands();
    if (hero->AbilitySetStandIn.Calls.size() != before) accepted.push_back(Rig.World->TickEnd().MilliSeconds() - first);
    Rig.Tick();
  }
  // The rune cooldown of level 0 (1000 ms) from the end of the cast's tick.
  EXPECT_EQ(accepted, (std::vector<int32_t>{0, 1000}));
  const Shared::Battle::Common::IAbilitySlotInfo* slot = slots->GetSlotInfo(AbilitySlotType::Active, AbilitySlotId(0));
  ASSERT_NE(slot, nullptr);
  // The slot's times belong to the second accepted cast: locked at 1000 ms after the first one and
  // ready again another 1000 ms later.
  EXPECT_EQ(slot->LastCastLockTime().MilliSeconds(), first + 1000);
  EXPECT_EQ(slot->CastReadiness().MilliSeconds(), first + 2000);
}

// An attack's cast duration and its macro-actions' start offsets scale
// with the caster's attack speed (the period does not), and so do the
// offsets of its effects on the caster; other abilities keep theirs.
TEST_F(Abilities, AnAttackCastsActsAndShowsItselfAtItsCastersAttackSpeed) {
  struct Row {
    const char* name;
    bool attack;
    float attackSpeed;
    int32_t castMs;
    int32_t offsetMs;
    // Ticks after the cast: the first run, the end of the casting state,
    // the caster's first effect (its offset counts from the start of the
    // cast's tick, the ability's life from its end).
    int32_t firstRunTick;
    int32_t castEndTick;
    int32_t effectTick;
  };
  // The ticks follow from the times. Tick n starts at age (n - 1) * 50, so an offset of 400 ms
  // first runs in tick 9 and a cast of 500 ms ends in tick 11. The effect's 300 ms count from one
  // tick earlier, n * 50, which gives tick 6. At speed 2 the times are halved: 200 ms gives tick
  // 5, 250 ms tick 6 and 150 ms tick 3.
  const Row rows[] = {
      {"not an attack", false, 2.0f, 500, 400, 9, 11, 6},
      {"an attack at speed 1", true, 1.0f, 500, 400, 9, 11, 6},
      {"an attack at speed 2", true, 2.0f, 250, 200, 5, 6, 3},
      {"an attack at speed 0.5", true, 0.5f, 1000, 800, 17, 21, 12},
  };
  InstallCastStateImpacts();
  int32_t nextId = 5;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    AlgorithmData::Uninstall();
    Data = AlgorithmData();
    FlagBits = row.attack ? 1u << uint8_t(Shared::Battle::Common::AbilityFlags::Attack) : 0u;
    StartOffsetMs = 400;
    WithResource = true;
    Write({"every other tick", -1, 100, {}, false}, 100000, 500);
    Rig.Tick();
    auto* hero = Rig.Spawn(EntityId(nextId++), Shared::Battle::Common::PlayerRole(2, 0),
                           Shared::Battle::Common::UnitClassType::Hero, Geom2d::Vector(0, 0));
    // Set before the cast, like the attack speed below it: the ability already reports its scaled
    // cast duration and start offset before the first tick.
    hero->AcceptEffects = true;
    hero->Data()->SpeedComponent()->SetAttackSpeed(row.attackSpeed);
    LogicSet* set = LogicSet::Construct(hero, Rig.World.get(), PassThroughWrappersFactoryTrusted::Instance());
    hero->LogicSetStandIn = set;
    Testing::LogCapture log;
    ASSERT_TRUE(Cast(hero->Id(), UniversalTarget::CreatePosition(Geom2d::Vector(3, 0))));
    auto* ability = dynamic_cast<Ability*>(Rig.World->ServerData().mAbilities.back());
    ASSERT_NE(ability, nullptr);
    EXPECT_EQ(ability->CastDuration(), DeltaTime(row.castMs));
    ASSERT_EQ(ability->GetActionsCount(), 1);
    EXPECT_EQ(ability->GetAction(0)->StartOffset(), DeltaTime(row.offsetMs));
    // The period stays at 100 ms in each row, also where the offset next to it is scaled.
    EXPECT_EQ(ability->GetAction(0)->Period(), DeltaTime(100));
    int32_t firstRun = -1;
    int32_t castEnd = -1;
    int32_t effect = -1;
    // Thirty ticks reach past the latest event of the table, tick 21. Each value keeps the first
    // tick in which its condition holds, and -1 remains if it never does.
    for (int32_t tick = 1; tick <= 30; ++tick) {
      Rig.Tick();
      if (firstRun < 0 && CountLogged(log, " hit") > 0) firstRun = tick;
      if (castEnd < 0 && !ability->CastImpactId().IsValid()) castEnd = tick;
      if (effect < 0 && !hero->Effects.empty()) effect = tick;
    }
    EXPECT_EQ(firstRun, row.firstRunTick);
    EXPECT_EQ(castEnd, row.castEndTick);
    EXPECT_EQ(effect, row.effectTick);
    ASSERT_EQ(hero->Effects.size(), 1u);
    Shared::Battle::Trusted::VisualObject* material = hero->Effects[0].Object;
    EXPECT_EQ(material->ResourceId(), Shared::Battle::Common::ResourceID(3, 9));
    EXPECT_FALSE(material->IsForceDestroy());
    // The material must be marked at once by the cancel, not by the next tick, so the check comes
    // before the tick. The pointer is read only while the hero still holds its effects.
    ability->Cancel();
    EXPECT_TRUE(material->IsForceDestroy()) << "the caster's effects end with the ability";
    Rig.Tick();
    EXPECT_TRUE(Rig.World->ServerData().mAbilities.empty());
    EXPECT_EQ(Shared::ObjectPool<Actions::UnitResourceMacroaction>::Current().UsingCount(), 0);
    hero->LogicSetStandIn = nullptr;
    set->RemoveAllImpacts();
    set->Release();
    hero->ClearEffects();
    hero->KillMe(false);
    Rig.Tick();
  }
}

// A battle that started before the data was reloaded keeps running on
// the records it was built from (they live while its nodes hold them);
// casts after the reload build from the new data.
TEST_F(Abilities, ARunningAbilityOutlivesAReloadOfItsData) {
  // Counts the nodes in use of each kind that this ability is made of. The test compares the
  // counts from before the cast with those after both abilities ended, so it doesn't matter what
  // else the pools hold.
  auto inUse = [] {
    return std::vector<int32_t>{Shared::ObjectPool<BasicRangeAttack>::Current().UsingCount(),
                                Shared::ObjectPool<Actions::AbilityMacroaction>::Current().UsingCount(),
                                Shared::ObjectPool<Actions::LogMessage>::Current().UsingCount(),
                                Shared::ObjectPool<Actions::VariableModifierAction>::Current().UsingCount(),
                                Shared::ObjectPool<FatAlgorithmContext>::Current().UsingCount()};
  };
  const std::vector<int32_t> before = inUse();
  Write({"one per tick", -1, 0, {}, false}, 400);
  Rig.Tick();
  auto* hero = Rig.Spawn(EntityId(5), Shared::Battle::Common::PlayerRole(2, 0),
                         Shared::Battle::Common::UnitClassType::Hero, Geom2d::Vector(0, 0));
  Testing::LogCapture log;
  ASSERT_TRUE(Cast(hero->Id(), UniversalTarget::CreatePosition(Geom2d::Vector(3, 0))));
  auto* old = dynamic_cast<Ability*>(Rig.World->ServerData().mAbilities.back());
  ASSERT_NE(old, nullptr);
  Rig.Tick();
  Rig.Tick();
  int32_t hits = 0;
  ASSERT_TRUE(old->GetVariable("hits", hits));
  EXPECT_EQ(hits, 2);

  // The same ability id, now without runs and with a name of its own.
  Data = AlgorithmData();
  Write({"no runs", 0, 0, {}, false}, 400);
  ASSERT_TRUE(Cast(hero->Id(), UniversalTarget::CreatePosition(Geom2d::Vector(3, 0))));
  ASSERT_EQ(Rig.World->ServerData().mAbilities.size(), 2u);
  auto* fresh = dynamic_cast<Ability*>(Rig.World->ServerData().mAbilities.back());
  ASSERT_NE(fresh, nullptr);
  // Drops the two runs seen before the reload. What is counted afterwards can only come from the
  // old ability, since the new one has a run count of zero.
  log.Clear();
  int32_t ticks = 0;
  while (!Rig.World->ServerData().mAbilities.empty() && ticks < 20) {
    Rig.Tick();
    ++ticks;
  }
  EXPECT_TRUE(Rig.World->ServerData().mAbilities.empty());
  // The old one runs once a tick at the ages 0 to 400 ms, the last one
  // included (nine runs, seven after the reload); the new one never.
  EXPECT_EQ(CountLogged(log, " hit"), 7);
  EXPECT_EQ(inUse(), before) << "every node back in its pool";
}

// A run spends its casts of the ability's slot first; it goes ahead only
// when the clip held all of them.
TEST_F(Abilities, ARunSpendsItsSlotCastsAndGoesAheadOnlyWhenTheClipHeldThemAll) {
  struct Row {
    const char* name;
    int32_t consume;
    bool slotTells;
    int32_t inClip;
    int32_t runs;
    int32_t clipAfter;
    int32_t spends;
  };
  // Two casts a run from a clip of five: the clip goes 5, 3, 1, 0. The third spend finds only one
  // cast, so its run is dropped, yet that cast is gone. The fourth run meets an empty clip and
  // spends nothing, which leaves two runs and three spends. A slot that can't tell its casts
  // blocks the runs and keeps its clip.
  const Row rows[] = {
      {"nothing to spend", 0, true, 5, 4, 5, 0},
      {"two a run from a clip of five", 2, true, 5, 2, 0, 3},
      {"one a run from plenty", 1, true, 100, 4, 96, 4},
      {"a slot that cannot tell its casts", 1, false, 5, 0, 5, 0},
      {"an empty clip", 1, true, 0, 0, 0, 0},
  };
  int32_t nextId = 5;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    AlgorithmData::Uninstall();
    Data = AlgorithmData();
    ConsumeCasts = row.consume;
    Write({"four at once", 4, 0, {}, false}, 100000);
    Rig.Tick();
    auto* hero = Rig.Spawn(EntityId(nextId++), Shared::Battle::Common::PlayerRole(2, 0),
                           Shared::Battle::Common::UnitClassType::Hero, Geom2d::Vector(0, 0));
    hero->AbilitySetStandIn.CanTellCasts = row.slotTells;
    hero->AbilitySetStandIn.CastsInClip = row.inClip;
    // The total equals the clip, so there is no reserve beyond it.
    hero->AbilitySetStandIn.CastsTotal = row.inClip;
    Testing::LogCapture log;
    ASSERT_TRUE(Cast(hero->Id(), UniversalTarget::CreatePosition(Geom2d::Vector(3, 0))));
    auto* ability = dynamic_cast<Ability*>(Rig.World->ServerData().mAbilities.back());
    ASSERT_NE(ability, nullptr);
    Rig.Tick();
    Rig.Tick();
    EXPECT_EQ(CountLogged(log, " hit"), row.runs);
    int32_t hits = -1;
    EXPECT_TRUE(ability->GetVariable("hits", hits));
    EXPECT_EQ(hits, row.runs);
    EXPECT_EQ(hero->AbilitySetStandIn.CastsInClip, row.clipAfter);
    int32_t spends = 0;
    for (const std::string& call : hero->AbilitySetStandIn.SlotCalls) {
      // Finding the word at position 0 makes this a test for the start of the call, so other slot
      // calls are passed over.
      if (call.rfind("consume ", 0) == 0) {
        ++spends;
        // Each spend asks for the full amount, even the one that finds less in the clip. Only the
        // last character is compared, so the amounts in the table have to stay below ten.
        EXPECT_EQ(call.back(), char('0' + row.consume)) << call;
      }
    }
    EXPECT_EQ(spends, row.spends);
    ability->Cancel();
    Rig.Tick();
    hero->KillMe(false);
    Rig.Tick();
  }
}

// The nodes of a cast keep their units by id: a caster or a target that
// leaves the world mid-cast is looked up anew and not found, never read
// through a stale pointer (ASan watches the freed units).
TEST_F(Abilities, ACastOutlivesItsCasterAndItsTarget) {
  struct Row {
    const char* name;
    bool casterGoes;
    bool targetGoes;
  };
  const Row rows[] = {
      {"the target goes", false, true},
      {"the caster goes", true, false},
      {"both go in one tick", true, true},
  };
  // Also counts the wrappers through which the nodes reach their units, since a wrapper that isn't
  // given back when its unit is gone would otherwise go unnoticed.
  auto inUse = [] {
    return std::vector<int32_t>{Shared::ObjectPool<BasicRangeAttack>::Current().UsingCount(),
                                Shared::ObjectPool<Actions::AbilityMacroaction>::Current().UsingCount(),
                                Shared::ObjectPool<FatAlgorithmContext>::Current().UsingCount(),
                                Shared::ObjectPool<UnitProviderWrapper>::Current().UsingCount(),
                                Shared::ObjectPool<UniversalTargetProviderWrapper>::Current().UsingCount()};
  };
  int32_t nextId = 5;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    AlgorithmData::Uninstall();
    Data = AlgorithmData();
    // Runs while the target (provider 0) is within 100 of the cast anchor
    // on the caster (2).
    Shared::Battle::Common::DistanceSData near;
    near.DataSource = 0;
    near.DataSource2 = 2;
    near.Operation = Shared::Battle::Common::CompareOperation::Less;
    // The units stand 3 apart, far below the limit of 100, so the distance alone never stops a run
    // while both are there.
    near.Value = 100.0f;
    MacroPredicate = Data.Add(98, near);
    Write({"one per tick", -1, 0, {}, false}, 600);
    Rig.Tick();
    // Taken anew for each row, before the units and the cast exist, so each row has to come out
    // even by itself.
    const std::vector<int32_t> before = inUse();
    auto* hero = Rig.Spawn(EntityId(nextId++), Shared::Battle::Common::PlayerRole(2, 0),
                           Shared::Battle::Common::UnitClassType::Hero, Geom2d::Vector(0, 0));
    auto* enemy = Rig.Spawn(EntityId(nextId++), Shared::Battle::Common::PlayerRole(1, 0),
                            Shared::Battle::Common::UnitClassType::Minion, Geom2d::Vector(3, 0));
    Testing::LogCapture log;
    ASSERT_TRUE(Cast(hero->Id(), UniversalTarget::CreateEntity(enemy->Id())));
    Rig.Tick();
    Rig.Tick();
    EXPECT_EQ(CountLogged(log, " hit"), 2) << "one run a tick while both are there";
    auto* ability = dynamic_cast<Ability*>(Rig.World->ServerData().mAbilities.back());
    ASSERT_NE(ability, nullptr);
    // The ability can end in the same tick as its caster. The extra reference keeps the object out
    // of its pool, so that its context can still be looked at after that tick.
    ability->AddRef();
    // Copied now because the hero itself may be gone after the tick, and the checks below need its
    // id.
    const EntityId casterId = hero->Id();
    if (row.casterGoes) hero->MarkForDestroy();
    if (row.targetGoes) enemy->MarkForDestroy();
    Rig.Tick();
    if (row.casterGoes) {
      EXPECT_EQ(Rig.World->FindUnitImpl(casterId), nullptr);
      ASSERT_NE(ability->Context(), nullptr);
      ASSERT_NE(ability->Context()->Caster(), nullptr);
      EXPECT_EQ(ability->Context()->Caster()->UnitId(), casterId);
      EXPECT_EQ(ability->Context()->Caster()->Unit(), nullptr) << "looked up by id, not found";
    }
    // Given back before the counts are compared, or this ability would still be in use and the
    // test would fail by its own doing.
    ability->Release();
    int32_t ticks = 0;
    while (!Rig.World->ServerData().mAbilities.empty() && ticks < 20) {
      Rig.Tick();
      ++ticks;
    }
    EXPECT_TRUE(Rig.World->ServerData().mAbilities.empty()) << "ended by its lifetime or by its caster's end";
    EXPECT_EQ(inUse(), before) << "every node back in its pool";
    // Only a unit that is still there may be touched: for the other one the local pointer no
    // longer leads to a living unit.
    if (!row.casterGoes) {
      hero->MarkForDestroy();
    }
    if (!row.targetGoes) {
      enemy->MarkForDestroy();
    }
    Rig.Tick();
  }
}

// The world hears of the cast once, in the ability's first update, with
// the caster, the slot and the ability id.
TEST_F(Abilities, TheFirstUpdateRaisesTheCastEventOnce) {
  Write({"once", 1, 0, {1}, false}, 300);
  Rig.Tick();
  auto* hero = Rig.Spawn(EntityId(5), Shared::Battle::Common::PlayerRole(2, 0),
                         Shared::Battle::Common::UnitClassType::Hero, Geom2d::Vector(0, 0));
  // The tick's events, read in a minion's strategy step, which follows the
  // abilities' step (they are let go at the end of the tick).
  auto* observer = Rig.Spawn(EntityId(6), Shared::Battle::Common::PlayerRole(2, 0),
                             Shared::Battle::Common::UnitClassType::Minion, Geom2d::Vector(5, 5));
  int32_t seen = 0;
  // The hook only looks on: it returns no command, so the minion does nothing. Although the event
  // calls it a target, the id it carries is that of the casting hero.
  observer->Strategy.StepCommand = [&]() -> Shared::Battle::Common::Commands::CommandData* {
    for (Events::CastAbilityEvent* cast : Rig.World->EventManager().Events<Events::CastAbilityEvent>()) {
      ++seen;
      EXPECT_EQ(cast->TargetId(), hero->Id());
      EXPECT_EQ(cast->SlotType(), AbilitySlotType::Active);
      EXPECT_EQ(cast->SlotTypeId(), AbilitySlotId(0));
      EXPECT_EQ(cast->AbilityId(), ABILITY);
    }
    return nullptr;
  };
  ASSERT_TRUE(Cast(hero->Id(), UniversalTarget::CreatePosition(Geom2d::Vector(3, 0))));
  std::vector<int32_t> perTick;
  for (int32_t tick = 0; tick < 4; ++tick) {
    // Set back before each tick, so the list holds the events of single ticks. A repeated event
    // would show as a second number above zero, not just as a larger sum.
    seen = 0;
    Rig.Tick();
    perTick.push_back(seen);
  }
  // The hook refers to local variables of this test, but the observer lives on in the fixture and
  // TearDown still ticks the world. Without this line it would run on variables that no longer
  // exist.
  observer->Strategy.StepCommand = {};
  EXPECT_EQ(perTick, (std::vector<int32_t>{1, 0, 0, 0}));
}

// A macro-action builds its actions when it is first asked to run them,
// once.
TEST_F(Abilities, AMacroActionBuildsItsActionsOnFirstUseOnce) {
  // The first run is due at 200 ms, in the fifth tick. Building and running thus fall into
  // different ticks, and the test can tell them apart.
  StartOffsetMs = 200;
  Write({"every tick from 200 ms", -1, 0, {}, false}, 100000);
  Rig.Tick();
  auto* hero = Rig.Spawn(EntityId(5), Shared::Battle::Common::PlayerRole(2, 0),
                         Shared::Battle::Common::UnitClassType::Hero, Geom2d::Vector(0, 0));
  const int32_t messages = Shared::ObjectPool<Actions::LogMessage>::Current().UsingCount();
  ASSERT_TRUE(Cast(hero->Id(), UniversalTarget::CreatePosition(Geom2d::Vector(3, 0))));
  auto* ability = dynamic_cast<Ability*>(Rig.World->ServerData().mAbilities.back());
  ASSERT_NE(ability, nullptr);
  ASSERT_EQ(ability->GetActionsCount(), 1);
  Actions::AbilityMacroaction* macro = ability->GetAction(0);
  EXPECT_EQ(macro->ActionsCount(), 0) << "nothing built with the ability";
  std::vector<int32_t> built;
  for (int32_t tick = 0; tick < 8; ++tick) {
    Rig.Tick();
    // Two from the first tick on, for the message and the counter, although nothing runs before
    // the fifth.
    built.push_back(macro->ActionsCount());
  }
  EXPECT_EQ(built, (std::vector<int32_t>{2, 2, 2, 2, 2, 2, 2, 2})) << "the ability's update asks from its first tick";
  // The last four of the eight ticks each run the message action. One more node in use than before
  // the cast shows that they all share the same one.
  EXPECT_EQ(Shared::ObjectPool<Actions::LogMessage>::Current().UsingCount(), messages + 1) << "built once";
}

}  // namespace
