// Triggers in a trusted world: kill events raised by the test pass or fail
// the criteria, repeated causes within 10 s are dropped, a trigger without
// a predicate never acts, and a trigger ends with its owner.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "battle/common/abilitydata/PredicateRecords.h"
#include "battle/trusted/algorithms/Actions.h"
#include "battle/trusted/algorithms/Causes.h"
#include "battle/trusted/algorithms/Triggers.h"
#include "battle/trusted/events/EventManager.h"
#include "battle/trusted/tests/TriggerFixture.h"
#include "battle/trusted/tests/TrustedSupport.h"
#include "testing/LogCapture.h"
#include "testing/trusted/AlgorithmRig.h"
#include "testing/trusted/PeerWorlds.h"
#include "testing/trusted/TrustedTestNames.h"

namespace {

using namespace TrustedTestNames;
using TrustedTest::Count;
using Vector = Geom2d::Vector;

// Tests build a trigger, raise kills, tick the rig and count "trigger fired" lines in the captured
// log. The test holds a reference to each trigger that Build returns and must give it up, through
// End or, once the trigger has died by itself, through Release.
class Triggers : public TrustedTest::TriggerFixture {
 protected:
  // A live owner and its killing trigger, handed to the world.
  KillingTrigger* Build(std::function<void(LogicEventTriggerSData&)> setup) {
    LogicEventTriggerSData record;
    Prepare(record);
    // Setup runs after Prepare, so it can override the fixture's defaults. An empty function
    // leaves the record as Prepare filled it.
    if (setup) setup(record);
    return BuildTrigger<KillingTrigger>(154, record);
  }
  // Raises the event without ticking, so callers tick the rig before they count. Just one arm of
  // the conditional runs, so the cause is moved once. A null cause is allowed and exempts the kill
  // from the repeat check.
  void Kill(EntityId target, EntityId affector, Shared::Battle::Common::CausePtr cause = nullptr, bool fake = false) {
    auto* evt = fake ? Events::KillingEvent::ConstructFake(target, affector, std::move(cause))
                     : Events::KillingEvent::Construct(target, affector, Shared::Battle::Common::AbilitySlotType::Invalid,
                                                       Shared::Battle::Common::AbilitySlotId::Invalid, -1, nullptr,
                                                       true, std::move(cause));
    Rig.World->EventManager().Rise(evt);
  }
};

TEST_F(Triggers, AKillFiresByTheCriteriaInOrder) {
  // An empty setup keeps the default criteria. The fired field is the exact number of log lines
  // expected from one kill by unit 1.
  struct Row {
    const char* name;
    std::function<void(LogicEventTriggerSData&)> setup;
    EntityId target;
    bool fake;
    int32_t fired;
  };
  // Two pairs of rows share a kill and differ in one criterion. Unit 2 passes as a minion and
  // fails as a hero. A fake kill is ignored by default but fires once AffectorIsTarget is set to
  // False, which holds because affector 1 is not target 2.
  const Row rows[] = {
      {"any kill", {}, EntityId(2), false, 1},
      {"no predicate: never acts", [](LogicEventTriggerSData& r) { r.Predicate = AlgorithmID::Invalid; }, EntityId(2),
       false, 0},
      {"a target gone from the world", {}, EntityId(99), false, 0},
      {"enemies", [](LogicEventTriggerSData& r) { r.AffectorToTargetAntagonism = TriggerCheckAntagonism::Enemy; },
       EntityId(2), false, 1},
      {"neutral never passes",
       [](LogicEventTriggerSData& r) { r.AffectorToTargetAntagonism = TriggerCheckAntagonism::Neutral; }, EntityId(2),
       false, 0},
      {"a minion target", [](LogicEventTriggerSData& r) { r.TargetClassType = UnitClassType::Minion; }, EntityId(2),
       false, 1},
      {"a hero target", [](LogicEventTriggerSData& r) { r.TargetClassType = UnitClassType::Hero; }, EntityId(2), false,
       0},
      {"a fake kill", {}, EntityId(2), true, 0},
      {"a fake kill where units are compared",
       [](LogicEventTriggerSData& r) { r.AffectorIsTarget = TriggerCheckFlag::False; }, EntityId(2), true, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    KillingTrigger* trigger = Build(row.setup);
    ASSERT_NE(trigger, nullptr);
    // A new capture for each row, opened after the build, starts the count at zero and leaves out
    // whatever building the trigger logged.
    Testing::LogCapture log;
    Kill(row.target, EntityId(1), nullptr, row.fake);
    Rig.Tick();
    EXPECT_EQ(Count(log, "trigger fired"), row.fired);
    // The published units are read just for rows that fire; the others make no claim about them.
    if (row.fired > 0) {
      EXPECT_EQ(trigger->EventTarget()->UnitId(), row.target) << "the event's units are published";
      EXPECT_EQ(trigger->EventAffector()->UnitId(), EntityId(1));
    }
    // Ends the trigger before the next row. One left running would answer the next kill too: the
    // "any kill" trigger would add a firing to the row that expects 0.
    End(trigger);
  }
}

TEST_F(Triggers, ARepeatedCauseIsDroppedForTenSeconds) {
  KillingTrigger* trigger = Build({});
  ASSERT_NE(trigger, nullptr);
  // Made directly: a single world makes no causes of its own.
  const Shared::Battle::Common::CausePtr cause =
      std::make_shared<AbilityCastCause>(Shared::ID<Shared::Battle::Common::ICastAttempt>(7));
  Testing::LogCapture log;
  // The same cause object goes into both kills, a tick apart and so well inside the window. The
  // first fires and the second leaves just the duplicate message.
  Kill(EntityId(2), EntityId(1), cause);
  Rig.Tick();
  Kill(EntityId(2), EntityId(1), cause);
  Rig.Tick();
  EXPECT_EQ(Count(log, "trigger fired"), 1);
  EXPECT_EQ(Count(log, "duplicate ICause"), 1);
  // Kills without a cause are never duplicates.
  Kill(EntityId(2), EntityId(1));
  Kill(EntityId(2), EntityId(1));
  Rig.Tick();
  // One firing from the first kill plus two from the causeless pair, which shared a single tick.
  EXPECT_EQ(Count(log, "trigger fired"), 3);
  // For 200 ticks to outlast the 10 s window, a tick must last about 50 ms. With a shorter tick
  // this loop would need more rounds.
  for (int32_t i = 0; i < 200; ++i) Rig.Tick();
  Kill(EntityId(2), EntityId(1), cause);
  Rig.Tick();
  EXPECT_EQ(Count(log, "trigger fired"), 4) << "the window has passed";
  End(trigger);
}

TEST_F(Triggers, AnUnknownAbilityNameIsReportedOnceAndFailsEveryEvent) {
  KillingTrigger* trigger = Build([](LogicEventTriggerSData& r) { r.AbilityNames = std::vector<uint16_t>{77}; });
  ASSERT_NE(trigger, nullptr);
  Testing::LogCapture log;
  // Two events are needed: with one, a report made per event would look the same as a report made
  // once.
  for (int32_t i = 0; i < 2; ++i) {
    // Built directly because Kill passes an invalid slot type and -1, while this event carries an
    // active slot and 3 in that place.
    auto* evt = Events::KillingEvent::Construct(EntityId(2), EntityId(1), Shared::Battle::Common::AbilitySlotType::Active,
                                                Shared::Battle::Common::AbilitySlotId::Invalid, 3, nullptr, true, nullptr);
    Rig.World->EventManager().Rise(evt);
    Rig.Tick();
  }
  EXPECT_EQ(Count(log, "trigger fired"), 0);
  EXPECT_EQ(Count(log, "not found"), 1);
  End(trigger);
}

TEST_F(Triggers, ATriggerEndsWithItsOwner) {
  KillingTrigger* trigger = Build({});
  ASSERT_NE(trigger, nullptr);
  // The owner ends before the kill is raised, so the trigger meets the event with its owner
  // already done.
  Owner->Done();
  Testing::LogCapture log;
  Kill(EntityId(2), EntityId(1));
  Rig.Tick();
  EXPECT_EQ(Count(log, "trigger fired"), 0) << "cancelled without looking at events";
  // Reading the trigger after its death relies on the reference the test still holds. Release then
  // gives it up, and End is not called because the trigger has already cancelled itself.
  EXPECT_TRUE(trigger->IsDead());
  trigger->Release();
}

TEST_F(Triggers, TheTriggerMacroactionHandsItsTriggersToTheWorldWhileItsOwnerLives) {
  LogicEventTriggerSData record;
  record.Actions = mActions;
  record.Predicate = mTrue;
  // The records form a chain by id: the set names the creators, and each creator names this
  // trigger record. Each is added before the one that refers to it, since Add is what returns the
  // id.
  const AlgorithmID triggerId = Data.Add(154, record);
  CreateFatAlgorithmSData create;
  create.Predicate = mTrue;
  create.FatAlgorithm = triggerId;
  create.FatAlgorithmContext = mContextId;
  const AlgorithmID createId = Data.Add(8, create);
  LogMessageSData stray;
  stray.MessageString = "not a creator";
  ActionSetSData set;
  // A member of another kind is refused; the creators around it still run.
  set.Actions.emplace(std::vector<AlgorithmID>{createId, Data.Add(10, stray), createId});
  const AlgorithmID setId = Data.Add(18, set);
  Data.Install();
  StaticDataFactory::Instance();
  FatAlgorithmContext* root = FatAlgorithmContext::CreateRootContext(nullptr, false, mContextId, *Rig.World);
  Owner = Factory().BuildFat<TestFat>(*root, mOwnerId, *root);
  // The owner has to be started and ticked before the actions are invoked, because the creators
  // refuse to work for an owner that is ending.
  ASSERT_TRUE(Owner->Start());
  Owner->Tick();
  auto* triggers = Factory().Build<Actions::TriggerMacroaction>(setId, *Owner);
  ASSERT_NE(triggers, nullptr);
  Testing::LogCapture log;
  // Sizes are compared with this starting count, so triggers the world may already hold do not
  // matter.
  const size_t before = Rig.World->EnumTriggers().size();
  triggers->InvokeActions();
  // Three members were listed and the log message was refused, which leaves two. Both creators
  // share one id yet make separate triggers, so the single kill below fires twice.
  EXPECT_EQ(triggers->ActionsCount(), 2);
  EXPECT_EQ(Count(log, "Can't create action of type"), 1);
  EXPECT_EQ(Rig.World->EnumTriggers().size(), before + 2) << "both started and kept by the world";
  Kill(EntityId(2), EntityId(1));
  Rig.Tick();
  EXPECT_EQ(Count(log, "trigger fired"), 2);
  // The owner ends: its triggers cancel themselves, the world drops them.
  Owner->Done();
  Rig.Tick();
  EXPECT_EQ(Rig.World->EnumTriggers().size(), before);
  Owner->Tick();
  ASSERT_TRUE(Owner->IsDieingOrDead());
  triggers->InvokeActions();
  // Each of the two creators reports its own refusal, and the trigger count stays where it was.
  EXPECT_EQ(Count(log, "Try to create fat algorythm before DEAD!"), 2);
  EXPECT_EQ(Rig.World->EnumTriggers().size(), before);
  triggers->Release();
}

// One evaluation looks each unit up once, whatever number of checks read
// it: a unit that turns up in the world later is not seen by it.
TEST_F(Triggers, AnEvaluationLooksEachUnitUpOnce) {
  TriggerUnits units;
  units.World = Rig.World.get();
  units.AffectorId = EntityId(HERO_ID);
  units.TargetId = EntityId(77);
  IUnitImpl* hero = units.Affector();
  ASSERT_NE(hero, nullptr);
  // This first call finds nothing, and that null is itself remembered, as the repeated call after
  // the spawn shows.
  EXPECT_EQ(units.Target(), nullptr);
  Rig.Spawn(EntityId(77), PlayerRole(3, 0), UnitClassType::Minion, Vector(2, 0));
  // Proves that the world can now find unit 77, so the null that follows comes from the remembered
  // lookup and not from a failed spawn.
  ASSERT_NE(Rig.World->FindUnitImpl(EntityId(77)), nullptr);
  EXPECT_EQ(units.Target(), nullptr) << "looked up already";
  EXPECT_EQ(units.Affector(), hero);
  TriggerUnits next;
  next.World = Rig.World.get();
  next.TargetId = EntityId(77);
  EXPECT_NE(next.Target(), nullptr) << "the next evaluation looks again";
}

// What the trigger's context holds while its actions run.
class CauseWatchAction final : public Actions::Action {
 public:
  // Holding the cause pointer keeps the cause alive for inspection after the trigger has put its
  // own context back.
  struct Seen {
    Shared::Battle::Common::CausePtr Cause;
    bool WorldOwnerInitiated;
  };
  // Shared by all instances, because the factory builds the action and the test never gets a
  // pointer to it. The list outlives a test, so it must be cleared before use.
  static std::vector<Seen>& Runs() {
    static std::vector<Seen> runs;
    return runs;
  }
  void InitConstruct(std::shared_ptr<const LogMessageSData> record, IFatAlgorithmContextProvider& provider) {
    // The base gets a raw pointer, so this call must come before the move, which would leave
    // record null. mRecord then keeps the record alive for as long as the base may use it.
    Actions::Action::InitConstruct(record.get(), provider);
    mRecord = std::move(record);
  }
  bool Invoke() override {
    FatAlgorithmContext* context = ParentContextProvider() != nullptr ? ParentContextProvider()->DDataContext() : nullptr;
    // Without a context nothing is noted, yet the action still succeeds; the gap shows up as a
    // wrong number of runs.
    if (context != nullptr) Runs().push_back({context->Cause(), context->IsWorldOwnerInitiated()});
    return true;
  }

 protected:
  void Collect() override {
    // The base collects first, while the record it was given is still held.
    Actions::Action::Collect();
    mRecord.reset();
  }

 private:
  std::shared_ptr<const LogMessageSData> mRecord;
};

// In a peer world the actions run under a cause stack of the trigger's own
// cause and the event's, with the event's owner flag; both are put back
// once the actions are done.
TEST(TriggerCauses, ActionsRunUnderTheEventsCauseStackedOnTheTriggers) {
  using namespace Shared::Battle::Common;
  const PlayerRole first(2, 0), second(3, 0);
  Testing::Trusted::PeerWorlds peers(Testing::Trusted::RigOptions(), first, second);
  TrustedWorldRig& rig = *peers.A;
  for (TrustedWorldRig* each : {peers.A.get(), peers.B.get()}) {
    each->Spawn(EntityId(1), first, UnitClassType::Hero, Vector(0, 0));
    each->Spawn(EntityId(2), second, UnitClassType::Minion, Vector(1, 0));
  }
  peers.Tick();
  TestFat::Register();
  // Puts the watching action in place of the one built for type 10, so the trigger's action set
  // records its context instead of logging.
  AlgoFactory::Register(10, "Actions.LogMessage", AlgoRows::NodeMaker<CauseWatchAction, LogMessageSData>());
  AlgorithmData data;
  FatAlgorithmContextSData contextRecord;
  const AlgorithmID contextId = data.Add(43, contextRecord);
  FatAlgorithmSData ownerRecord;
  const AlgorithmID ownerId = data.Add(TestFat::TypeId, ownerRecord);
  LogMessageSData watch;
  ActionSetSData actions;
  actions.Actions.emplace(std::vector<AlgorithmID>{data.Add(10, watch)});
  PredicateSData truth;
  LogicEventTriggerSData record;
  record.Actions = data.Add(14, actions);
  record.Predicate = data.Add(118, truth);
  const AlgorithmID triggerId = data.Add(154, record);
  data.Install();
  StaticDataFactory::Instance();
  AlgoFactory& factory = rig.World->Factory().GetAlgoFactory();
  FatAlgorithmContext* root = FatAlgorithmContext::CreateRootContext(nullptr, false, contextId, *rig.World);
  TestFat* owner = factory.BuildFat<TestFat>(*root, ownerId, *root);
  ASSERT_NE(owner, nullptr);
  ASSERT_TRUE(owner->Start());
  owner->Tick();
  FatAlgorithmContext* own = factory.Build<FatAlgorithmContext>(contextId, *owner);
  auto* trigger = factory.BuildFat<KillingTrigger>(*root, triggerId, *own);
  ASSERT_NE(trigger, nullptr);
  // The test's own reference, paired with the Release at the end, keeps the trigger readable after
  // the world has dropped it.
  trigger->AddRef();
  rig.World->AddTrigger(trigger);
  const CausePtr kept = trigger->Context()->Cause();
  const bool keptFlag = trigger->Context()->IsWorldOwnerInitiated();

  CauseWatchAction::Runs().clear();
  // The causes must differ: a repeat of the first would be dropped as a duplicate and leave one
  // run instead of two.
  const CausePtr causes[] = {std::make_shared<AbilityCastCause>(Shared::ID<ICastAttempt>(7)),
                             std::make_shared<AbilityCastCause>(Shared::ID<ICastAttempt>(8))};
  // With both values used, one event differs from the trigger's own flag whatever that is, so a
  // flag that was not taken over or not put back would show.
  const bool flags[] = {true, false};
  for (size_t i = 0; i < 2; ++i) {
    rig.World->EventManager().Rise(Events::KillingEvent::Construct(EntityId(2), EntityId(1), AbilitySlotType::Invalid,
                                                                   AbilitySlotId::Invalid, -1, nullptr, flags[i],
                                                                   causes[i]));
    peers.Tick();
  }
  const std::vector<CauseWatchAction::Seen> runs = CauseWatchAction::Runs();
  // Stops here on a wrong count, since the loop below indexes both runs.
  ASSERT_EQ(runs.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const auto* stack = dynamic_cast<const CauseStack*>(runs[i].Cause.get());
    ASSERT_NE(stack, nullptr);
    // Compares pointers, so the stack must hold the very cause that was raised. Run 0 expects
    // cause 7 on top of the trigger's own cause, with the flag true; run 1 expects cause 8 and
    // false.
    EXPECT_EQ(stack->NewCause(), causes[i]);
    EXPECT_NE(dynamic_cast<const FatAlgorithmCause*>(stack->OriginalCause().get()), nullptr);
    EXPECT_EQ(runs[i].WorldOwnerInitiated, flags[i]);
  }
  EXPECT_EQ(trigger->Context()->Cause(), kept);
  EXPECT_EQ(trigger->Context()->IsWorldOwnerInitiated(), keptFlag);

  // Cancel and a tick let the world finish with the trigger before the test gives up its
  // reference.
  trigger->Cancel();
  peers.Tick();
  trigger->Release();
  owner->Release();
  // The installed data and the factory rows are global. Left in place, type 10 would go on
  // building the watching action in later tests.
  AlgorithmData::Uninstall();
  AlgoFactory::ResetTestRows();
}

}  // namespace
