// The trigger kinds other than the kill, each on an event of its type
// raised by the test: what each kind adds to the common criteria (the slot,
// status and ability checks, the health change's masks, flags and zero
// changes and its published amount, the unit criteria of the level and hero
// events), and a cast trigger that ignores its own ability cast by its own
// caster.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "battle/common/abilitydata/AbilityRecords.h"
#include "battle/common/abilitydata/PredicateRecords.h"
#include "battle/trusted/algorithms/Ability.h"
#include "battle/trusted/algorithms/Actions.h"
#include "battle/trusted/algorithms/Triggers.h"
#include "battle/trusted/events/EventManager.h"
#include "battle/trusted/tests/TriggerFixture.h"
#include "testing/LogCapture.h"
#include "testing/trusted/AlgorithmRig.h"
#include "testing/trusted/TrustedTestNames.h"

namespace {

using namespace TrustedTestNames;
using TrustedTest::Count;
using Vector = Geom2d::Vector;

// These ids equal HERO_ID and MINION_ID, under which the fixture spawns its units. The events
// below name units by these constants, so both places must change together or the events would
// point at units that were never spawned.
const EntityId HERO(1);
const EntityId MINION(2);

// The criteria a row sets on a health-change record, copied onto the
// record of its kind (records hold slots that cannot be copied whole).
void CopyCriteria(const ChangeHPTriggerSData& from, BaseEventTriggerSData& to) {
  // These unit criteria are the ones every record kind in the table shares, so this overload
  // serves the level and hero events directly and the other one as its first step.
  to.AffectorIsCaster = from.AffectorIsCaster;
  to.TargetIsCaster = from.TargetIsCaster;
  to.AffectorIsTarget = from.AffectorIsTarget;
  to.AffectorToCasterAntagonism = from.AffectorToCasterAntagonism;
  to.TargetToCasterAntagonism = from.TargetToCasterAntagonism;
  to.AffectorToTargetAntagonism = from.AffectorToTargetAntagonism;
  to.CasterClassType = from.CasterClassType;
  to.AffectorClassType = from.AffectorClassType;
  to.TargetClassType = from.TargetClassType;
}
// Adds the ability, slot and status criteria. Fields that belong to the health change alone, such
// as IsDamage, ChangeType or CatchZero, are not carried over, so a row that sets them has an
// effect only with kind 153.
void CopyCriteria(const ChangeHPTriggerSData& from, LogicEventTriggerSData& to) {
  // The cast selects the overload above. Without it the call would match this same function and
  // recurse without end.
  CopyCriteria(from, static_cast<BaseEventTriggerSData&>(to));
  to.AbilityIsAttack = from.AbilityIsAttack;
  to.AbilityIsLastInCombo = from.AbilityIsLastInCombo;
  to.AbilityIsPassive = from.AbilityIsPassive;
  to.AbilityNames = from.AbilityNames;
  to.StatusNames = from.StatusNames;
  to.SlotTypeIds = from.SlotTypeIds;
  to.SlotType = from.SlotType;
  to.StatusTags = from.StatusTags;
}

class TriggerKinds : public TrustedTest::TriggerFixture {
 protected:
  // Prepare comes first because BuildTrigger hands the record to the data at once, and the actions
  // and predicate must be in it by then. The record arrives as its base type, so `kind` has to
  // agree with the record the caller chose.
  TriggerAlgorithm* Build(int32_t kind, TriggerSData& record) {
    Prepare(record);
    return BuildTrigger<TriggerAlgorithm>(kind, record);
  }
};

using Rise = std::function<void(EventManager&)>;

// The minion is the target and the hero the affector, as the checks after firing expect. The
// damage flag is separate from the sign of `change`, so a heal must pass false itself, as in
// Hp(12, ChangeHPType::Hot, false). Capture by value is needed because the lambda runs long after
// this call has returned.
Rise Hp(int32_t change, ChangeHPType type = ChangeHPType::Direct, bool damage = true, bool critical = false) {
  return [=](EventManager& events) {
    events.Rise(Events::ChangeHPEvent::Construct(MINION, HERO, AbilitySlotType::Active, AbilitySlotId(0), -1, nullptr,
                                                 change, type, ChangeHPMode::Physical, damage, critical, false));
  };
}
// Only the slot number varies. The event's slot type stays Active, so the row about another slot
// type gets its mismatch from the record instead.
Rise Activate(int8_t slot) {
  return [=](EventManager& events) {
    events.Rise(Events::AbilitySlotActivateEvent::Construct(HERO, AbilitySlotType::Active, AbilitySlotId(slot), -1));
  };
}
// The null last argument makes this the event without a status: it passes when nothing about
// statuses is asked, and fails once names or tags are.
Rise Applied() {
  return [](EventManager& events) {
    events.Rise(Events::ApplyStatusEvent::Construct(MINION, HERO, AbilitySlotType::Active, AbilitySlotId(0), -1,
                                                    nullptr));
  };
}
Rise Lethal() {
  return [](EventManager& events) {
    events.Rise(Events::LethalDamageEvent::Construct(MINION, HERO, AbilitySlotType::Active, AbilitySlotId(0), -1,
                                                     nullptr));
  };
}
// The unit is a parameter so that a row can also name one that was never spawned, such as
// EntityId(99), and expect silence.
Rise LevelUp(EntityId unit) {
  return [=](EventManager& events) { events.Rise(Events::LevelUpEvent::Construct(unit, 2)); };
}
Rise HeroChange(EntityId unit) {
  return [=](EventManager& events) { events.Rise(Events::ActiveHeroChangeEvent::Construct(unit)); };
}

// Each row goes through a full cycle in one shared world: fill the record, build the trigger,
// raise the event, tick, count the log lines, end the trigger. A new row needs only a record
// change, an event and the expected count.
TEST_F(TriggerKinds, EachKindOnItsEventByItsOwnChecks) {
  struct Row {
    const char* name;
    int32_t kind;
    // Setup always writes to a health-change record, since that type has every field a row may ask
    // for. The loop then copies what the row's own kind can hold.
    std::function<void(ChangeHPTriggerSData&)> setup;
    Rise rise;
    // An exact count of log lines, so a trigger that fires twice for one event fails its row too.
    int32_t fired;
    // For the health change: the amount published (the negated change).
    int32_t published = 0;
  };
  const auto none = [](ChangeHPTriggerSData&) {};
  const Row rows[] = {
      {"slot activation", 150, none, Activate(0), 1},
      {"slot activation never checks statuses", 150,
       [](ChangeHPTriggerSData& r) { r.StatusNames = std::vector<uint16_t>{5}; }, Activate(0), 1},
      {"slot activation of a listed slot", 150,
       [](ChangeHPTriggerSData& r) {
         r.SlotType = AbilitySlotType::Active;
         // The event uses slot 2, the second entry, so the row passes only if the whole list is
         // searched and not just its head.
         r.SlotTypeIds = std::vector<AbilitySlotId>{AbilitySlotId(0), AbilitySlotId(2)};
       },
       Activate(2), 1},
      {"slot activation of a slot not listed", 150,
       [](ChangeHPTriggerSData& r) {
         r.SlotType = AbilitySlotType::Active;
         // The slot type matches here and only the number differs: slot 1 is raised against a list
         // holding just 0, so the refusal comes from the list.
         r.SlotTypeIds = std::vector<AbilitySlotId>{AbilitySlotId(0)};
       },
       Activate(1), 0},
      {"slot activation of another slot type", 150,
       [](ChangeHPTriggerSData& r) { r.SlotType = AbilitySlotType::Passive; }, Activate(0), 0},
      {"an attack flag without an ability", 150,
       [](ChangeHPTriggerSData& r) { r.AbilityIsAttack = TriggerCheckFlag::True; }, Activate(0), 0},
      {"status applied", 151, none, Applied(), 1},
      {"status applied without a status, names asked", 151,
       [](ChangeHPTriggerSData& r) { r.StatusNames = std::vector<uint16_t>{5}; }, Applied(), 0},
      {"status applied without a status, tags asked", 151, [](ChangeHPTriggerSData& r) { r.StatusTags = 4; },
       Applied(), 0},
      {"damage", 153, none, Hp(-30), 1, 30},
      {"a heal", 153, none, Hp(12, ChangeHPType::Hot, false), 1, -12},
      {"a heal where damage is asked", 153, [](ChangeHPTriggerSData& r) { r.IsDamage = TriggerCheckFlag::True; },
       Hp(12, ChangeHPType::Hot, false), 0},
      {"a zero change", 153, none, Hp(0), 0},
      {"a zero change caught", 153, [](ChangeHPTriggerSData& r) { r.CatchZero = true; }, Hp(0), 1, 0},
      {"direct damage where damage over time is asked", 153,
       [](ChangeHPTriggerSData& r) { r.ChangeType = ChangeHPType::Dot; }, Hp(-30), 0},
      {"damage over time among the types asked", 153,
       [](ChangeHPTriggerSData& r) { r.ChangeType = ChangeHPType(uint8_t(ChangeHPType::Dot) | uint8_t(ChangeHPType::AOE)); },
       Hp(-5, ChangeHPType::Dot), 1, 5},
      {"another mode", 153, [](ChangeHPTriggerSData& r) { r.ChangeMode = ChangeHPMode::Magical; }, Hp(-30), 0},
      {"not critical where critical is asked", 153,
       [](ChangeHPTriggerSData& r) { r.IsCritical = TriggerCheckFlag::True; }, Hp(-30), 0},
      {"critical", 153, [](ChangeHPTriggerSData& r) { r.IsCritical = TriggerCheckFlag::True; },
       Hp(-30, ChangeHPType::Direct, true, true), 1, 30},
      {"a minion's damage where a hero target is asked", 153,
       [](ChangeHPTriggerSData& r) { r.TargetClassType = UnitClassType::Hero; }, Hp(-30), 0},
      {"lethal damage", 155, none, Lethal(), 1},
      {"lethal damage among enemies", 155,
       [](ChangeHPTriggerSData& r) { r.AffectorToTargetAntagonism = TriggerCheckAntagonism::Enemy; }, Lethal(), 1},
      {"lethal damage among allies", 155,
       [](ChangeHPTriggerSData& r) { r.AffectorToTargetAntagonism = TriggerCheckAntagonism::Ally; }, Lethal(), 0},
      {"a level", 156, none, LevelUp(HERO), 1},
      {"a level of a hero where a minion is asked", 156,
       [](ChangeHPTriggerSData& r) { r.TargetClassType = UnitClassType::Minion; }, LevelUp(HERO), 0},
      {"a level: affector and target are one", 156,
       [](ChangeHPTriggerSData& r) { r.AffectorIsTarget = TriggerCheckFlag::True; }, LevelUp(MINION), 1},
      {"a level of a unit not in the world", 156, none, LevelUp(EntityId(99)), 0},
      {"the active hero", 158, none, HeroChange(HERO), 1},
      {"the active hero where a minion affector is asked", 158,
       [](ChangeHPTriggerSData& r) { r.AffectorClassType = UnitClassType::Minion; }, HeroChange(HERO), 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The records are made anew for each row, so criteria set by one row cannot leak into the
    // next.
    ChangeHPTriggerSData wanted;
    row.setup(wanted);
    LogicEventTriggerSData logic;
    CopyCriteria(wanted, logic);
    BaseEventTriggerSData base;
    CopyCriteria(wanted, base);
    // Kind 153 must be tested first and uses the filled record itself, which alone keeps the
    // health-change fields. Of the rest, 156 and 158 take the base record, while 150, 151 and 155
    // fall through to the logic one. The casts give all branches one pointer type.
    TriggerSData* record = row.kind == 153 ? static_cast<TriggerSData*>(&wanted)
                           : row.kind >= 156 ? static_cast<TriggerSData*>(&base)
                                             : static_cast<TriggerSData*>(&logic);
    TriggerAlgorithm* trigger = Build(row.kind, *record);
    // Stops before End would dereference a null trigger. The owner built by then is still released
    // in TearDown.
    ASSERT_NE(trigger, nullptr);
    // Starts after the trigger is built and is renewed for each row, so the count belongs to this
    // row's event.
    Testing::LogCapture log;
    row.rise(Rig.World->EventManager());
    Rig.Tick();
    EXPECT_EQ(Count(log, "trigger fired"), row.fired);
    // The published values are read only for a health-change trigger that fired, and before End
    // gives up the test's reference. The amount has the opposite sign to the change: Hp(-30)
    // publishes 30 and a heal of 12 publishes -12.
    if (auto* hp = dynamic_cast<ChangeHPTrigger*>(trigger); hp != nullptr && row.fired > 0) {
      EXPECT_EQ(hp->EventValue()->Value(), row.published);
      EXPECT_EQ(hp->EventTarget()->UnitId(), MINION);
      EXPECT_EQ(hp->EventAffector()->UnitId(), HERO);
    }
    // Needed in every pass: a trigger left in the world could answer the next row's event as well,
    // and the next BuildTrigger would overwrite Owner while its reference was still held.
    End(trigger);
  }
}

// A cast trigger of ability W made by W's own cast: W cast again by the
// same caster passes unseen; another ability of that caster, and W cast by
// another unit, fire it.
class CastTriggers : public ::testing::Test {
 protected:
  void TearDown() override { AlgorithmData::Uninstall(); }
  static constexpr int32_t WATCHER = 61;
  static constexpr int32_t OTHER = 62;

  // Builds the data from the inside out, because each record refers to others by the id that
  // Data.Add returns: message, action set, trigger, creating action, macroaction, ability. Install
  // follows once both abilities are in, so this has to run before any cast.
  void Write() {
    FatAlgorithmContextSData context;
    const AlgorithmID contextId = Data.Add(43, context);
    PredicateSData truth;
    LogMessageSData message;
    message.MessageString = "cast seen";
    message.Level = LogMessageLevel::Warning;
    ActionSetSData actions;
    actions.Actions.emplace(std::vector<AlgorithmID>{Data.Add(10, message)});
    LogicEventTriggerSData trigger;
    trigger.Predicate = Data.Add(118, truth);
    trigger.Actions = Data.Add(14, actions);
    // The trigger is not built by the test. Casting the watcher ability runs this action, which
    // creates the trigger from within that cast and so ties it to the ability and its caster.
    CreateFatAlgorithmSData create;
    create.FatAlgorithm = Data.Add(152, trigger);
    create.FatAlgorithmContext = contextId;
    AbilityMacroactionSData macro;
    macro.Actions.emplace(std::vector<AlgorithmID>{Data.Add(8, create)});
    // One run per cast means one new trigger per cast, which the trigger counts in the test rely
    // on.
    macro.RunCount = Rune<IntRuneStaticData>({1});
    macro.Period = Rune<DeltaTimeRuneStaticData>({DeltaTime(0)});
    macro.StartOffset = Rune<DeltaTimeRuneStaticData>({DeltaTime(0)});
    BasicRangeAbilitySData watcher;
    watcher.ActionList.emplace(std::vector<AlgorithmID>{Data.Add(12, macro)});
    // Long enough for the first watcher to be still running during the two later casts, since its
    // trigger ends with it.
    watcher.LifeTime = Rune<DeltaTimeRuneStaticData>({DeltaTime(5000)});
    watcher.CoolDownFuncId = CompiledFunctionId::Invalid;
    Data.File().AddAbility(WATCHER, 0, "watcher", Data.Add(1, watcher), contextId);
    // This ability has no actions of its own, so casting it adds no trigger and any line logged
    // comes from a watcher's trigger.
    BasicRangeAbilitySData other;
    other.LifeTime = Rune<DeltaTimeRuneStaticData>({DeltaTime(100)});
    other.CoolDownFuncId = CompiledFunctionId::Invalid;
    Data.File().AddAbility(OTHER, 0, "other", Data.Add(1, other), contextId);
    Data.Install();
    StaticDataFactory::Instance();
  }
  void Cast(EntityId caster, int32_t ability) {
    // The increment gives each cast its own attempt id, starting at 1. Target and slot are the
    // same for all casts, so only caster and ability tell them apart.
    CastAction cast(Shared::ID<ICastAttempt>(++mAttempt), caster, ability, UniversalTarget::CreatePosition(Vector(2, 0)),
                    AbilitySlotType::Active, AbilitySlotId(0), 0);
    // A failed assertion leaves this helper but not the test that called it, so the expectations
    // after the call still run.
    ASSERT_TRUE(Rig.World->ApplyCast(cast, true, nullptr));
    Rig.Tick();
    Rig.Tick();
  }

  TrustedWorldRig Rig;
  AlgorithmData Data;
  int32_t mAttempt = 0;
};

TEST_F(CastTriggers, ACastTriggerIgnoresItsOwnAbilityCastByItsOwnCaster) {
  Write();
  Rig.Tick();
  Rig.Spawn(HERO, PlayerRole(2, 0), UnitClassType::Hero, Vector(0, 0));
  Rig.Spawn(MINION, PlayerRole(3, 0), UnitClassType::Minion, Vector(1, 0));
  Testing::LogCapture log;
  // Trigger counts are compared with this baseline, so they do not depend on the world starting
  // with none.
  const size_t before = Rig.World->EnumTriggers().size();
  Cast(HERO, WATCHER);
  EXPECT_EQ(Rig.World->EnumTriggers().size(), before + 1);
  EXPECT_EQ(Count(log, "cast seen"), 0) << "the cast that made it";
  Cast(HERO, OTHER);
  EXPECT_EQ(Count(log, "cast seen"), 1) << "another ability of its caster";
  // Two watcher triggers exist after this cast. The hero's sees another caster and logs, taking
  // the count from 1 to 2; the minion's sees its own ability from its own caster and stays silent.
  // Were it to log too, the count would be 3.
  Cast(MINION, WATCHER);
  EXPECT_EQ(Rig.World->EnumTriggers().size(), before + 2);
  EXPECT_EQ(Count(log, "cast seen"), 2) << "its ability cast by another unit, seen by the hero's trigger only";
  // Loops over a copy of the list, so the iteration stays valid even if ending an ability changes
  // the world's own list.
  for (auto* ability : std::vector(Rig.World->ServerData().mAbilities)) ability->Terminate();
  // The triggers are counted only after several ticks, which leaves the world time to drop them
  // once their abilities have ended.
  for (int32_t i = 0; i < 5; ++i) Rig.Tick();
  EXPECT_EQ(Rig.World->EnumTriggers().size(), before) << "the triggers end with their abilities";
}

}  // namespace
