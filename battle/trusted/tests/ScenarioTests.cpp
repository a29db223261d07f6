// The mission scenario: the object factory and its type tables, the
// trigger life cycle (activation, conditions, cooldown, restarts, action
// completions), the trigger kinds, and the actions' timing and effects.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "battle/common/movement/MovementUtils.h"
#include "battle/trusted/events/EventManager.h"
#include "battle/trusted/scripts/PVEObjectFactory.h"
#include "battle/trusted/scripts/ScenarioAction.h"
#include "battle/trusted/scripts/ScenarioTrigger.h"
#include "core/storage/StorageBinary.h"
#include "core/storage/StorageValues.h"
#include "formula/compiler/Compiler.h"
#include "formula/serialization/Serialization.h"
#include "testing/LogCapture.h"
#include "testing/trusted/OneFlagStatusInfo.h"
#include "testing/trusted/ScenarioFolder.h"
#include "testing/trusted/TrustedTestNames.h"
#include "testing/trusted/TrustedWorldRig.h"

namespace {

using namespace TrustedTestNames;
using Shared::Storage::StorageFolder;
using Lines = std::vector<std::string>;
using State = ScenarioTrigger::State;

// Tests the scenario's triggers and actions one by one on a small world rig. Folders built in code
// go through the world's object factory, and the Scenario class holds the resulting triggers and
// plays their manager. A test queues events in Pending; the next rig tick raises them, ticks the
// triggers, and post-ticks them in a later step, where an event's condition is found to hold. The
// action then takes its first step in the following tick, which is why many tests tick twice.
// Manager calls, debug changes and client events are collected in order and compared.
const PlayerRole kA(2, 0);
const PlayerRole kB(3, 0);

// The scenario function `key` over the tags: the compiled formula and its tag folder.
Folder& Function(Folder& folder, const std::string& key, const std::string& text, const std::vector<std::string>& tags) {
  auto compiler = Quill::Compiler::Compiler::Construct();
  // The names have to be registered before Build, since the formula refers to the tags as outside
  // constants.
  for (const std::string& tag : tags) compiler->RegisterConstant(tag);
  std::unique_ptr<Quill::Core::IExpression> built = compiler->Build(text);
  EXPECT_NE(built, nullptr) << text;
  std::vector<uint8_t> bytes;
  if (built != nullptr) {
    Shared::ByteArray* stored = Quill::Serialization::BaseFactory::Instance().ExprSerialize(built.get());
    // Copied before the Release on the next line. If the formula did not build, the bytes stay
    // empty and the test goes on with the failure already recorded.
    bytes.assign(stored->Data().begin(), stored->Data().begin() + stored->Length());
    stored->Release();
  }
  (*folder).AddItem(std::make_shared<Shared::Storage::StorageBinary>(key, bytes));
  Folder list;
  for (size_t i = 0; i < tags.size(); ++i) list.Str(std::to_string(i), tags[i]);
  // The folder's name has to be the function's key plus "_folder"; without it ScenarioFunction
  // reads the formula as empty.
  return folder.Sub(key + "_folder", list);
}

// The name is also the message text, so a log line tells which action wrote it. The offset is in
// seconds and counts from the moment the trigger's condition holds.
Folder LogAction(const std::string& name, float offset = 0.0f) {
  return Folder().Int("Type", PVEActionType::LogMessage).Str("Name", name).Float("TimeOffset", offset).Str("MessageText",
                                                                                                         name);
}

// The battle script's part of the scenario: triggers in creation order,
// ticked in the script step and post-ticked in the post-script step, the
// managers' calls as lines, and the PvE script's queue when asked for.
class Scenario final : public IScenarioManager, public IPVEScenarioManager, public IPVEDebug {
 public:
  // Both callbacks capture this, so a Scenario has to stay where it was constructed for as long as
  // its rig ticks.
  Scenario() {
    rig.Script->OnTick = [this] {
      // Events go first, so the triggers ticked below already run after them. The list is cleared
      // afterwards and an event is raised in one tick only. A raise must not add to Pending, as
      // that could invalidate the loop.
      for (auto& raise : Pending) raise(rig.World->EventManager());
      Pending.clear();
      for (auto& trigger : Triggers) trigger->Tick(*rig.World);
    };
    rig.Script->OnPostTick = [this] {
      for (auto& trigger : Triggers) trigger->PostTick(*rig.World);
    };
  }
  // Builds, wires up and activates a trigger, and returns null when the factory refuses the
  // folder. The returned pointer stays valid when more triggers are added, because the vector
  // holds them through unique_ptr. It must not be called from inside a tick, where Triggers is
  // being looped over.
  ScenarioTrigger* Add(const Folder& folder) {
    std::unique_ptr<ScenarioTrigger> trigger = rig.World->Factory().GetPVEObjectFactory().CreateTrigger(*rig.World, *folder);
    if (trigger == nullptr) return nullptr;
    trigger->SetDebug(this);
    // Completion is recorded and followed at once by deactivation. That is why a finished run-once
    // trigger reads Inactive in the tests; a repeating one does not come through here.
    trigger->OnComplete.Add([this](ScenarioTrigger& done) {
      Calls.push_back("complete " + std::to_string(done.ID().mId));
      done.Deactivate();
    });
    // Activation arms only a trigger that has actions. Tests of a trigger without any call Restart
    // afterwards to put it in progress.
    trigger->Activate(*this);
    Triggers.push_back(std::move(trigger));
    return Triggers.back().get();
  }
  // An id that is not held gives null, and the manager methods then only record the call. Tests
  // can so name triggers that do not exist.
  ScenarioTrigger* Find(Shared::ID<ScenarioTrigger> id) {
    for (auto& trigger : Triggers) {
      if (trigger->ID() == id) return trigger.get();
    }
    return nullptr;
  }
  // Ticks until the world's tick end reaches the time, at most `limit` ticks.
  void TickUntil(int32_t ms) {
    // When this returns, the tick ending at the given time has already run: after TickUntil(5000)
    // the next tick ends at 5050. The count of 10000 keeps a clock that stands still from looping
    // without end.
    for (int i = 0; i < 10000 && rig.World->TickEnd() < Shared::Time(ms); ++i) rig.Tick();
  }

  // The call is written down before it is carried out, here and in the next three methods, so
  // whatever it sets off is listed after it.
  void ActivateTrigger(Shared::ID<ScenarioTrigger> id) override {
    Calls.push_back("activate " + std::to_string(id.mId));
    if (ScenarioTrigger* t = Find(id)) t->Activate(*this);
  }
  void DeactivateTrigger(Shared::ID<ScenarioTrigger> id) override {
    Calls.push_back("deactivate " + std::to_string(id.mId));
    if (ScenarioTrigger* t = Find(id)) t->Deactivate();
  }
  void RestartTrigger(Shared::ID<ScenarioTrigger> id) override {
    Calls.push_back("restart " + std::to_string(id.mId));
    if (ScenarioTrigger* t = Find(id)) t->Restart(*this);
  }
  void CompleteTriggerAction(Shared::ID<ScenarioTrigger> id, int32_t actionId) override {
    Calls.push_back("complete action " + std::to_string(id.mId) + "/" + std::to_string(actionId));
    if (ScenarioTrigger* t = Find(id)) t->CompleteAction(actionId);
  }
  // The answer comes from CastAnswers, which lets a test refuse casts for a while and watch the
  // action try again.
  bool CastAbility(Shared::Battle::Common::AbilitySlotId slotId,
                   const Shared::Battle::Common::UniversalTarget& target) override {
    Calls.push_back("cast " + std::to_string(int32_t(slotId.mId)) + " at " + std::to_string(target.TargetAsEntity().mId));
    return CastAnswers;
  }
  void SendPVEEvent(std::unique_ptr<PVEBattleScriptEvent> evt) override { Events.push_back(std::move(evt)); }
  // The two digits are the strategies flag and the timer flag, so "freeze 11" means that both were
  // asked for. The first argument is not recorded.
  void FreezeWorld(const void*, bool strategies, bool timer) override {
    Calls.push_back("freeze " + std::to_string(strategies) + std::to_string(timer));
  }
  void ResumeWorld(const void*, bool strategies, bool timer) override {
    Calls.push_back("resume " + std::to_string(strategies) + std::to_string(timer));
  }
  void ChooseHero(int16_t) override {}
  // Only the text is kept and the time is dropped, so tests can compare the list without knowing
  // when each change happened.
  void AddChange(PVEDebugTriggersInfo::Change change) override { Changes.push_back(change.Description); }

  IScenarioManager& Manager() { return *this; }

  // Declared before Triggers, the rig is destroyed after them, so the triggers do not outlive the
  // world they were built in.
  TrustedWorldRig rig;
  std::vector<std::unique_ptr<ScenarioTrigger>> Triggers;
  std::vector<std::function<void(EventManager&)>> Pending;
  std::vector<std::unique_ptr<PVEBattleScriptEvent>> Events;
  Lines Calls;
  Lines Changes;
  bool CastAnswers = true;
};

Events::ApplyStatusEvent* ApplyStatus(EntityId target, EntityId caster, IStatusInfo* status) {
  return Events::ApplyStatusEvent::Construct(target, caster, Shared::Battle::Common::AbilitySlotType::Active,
                                             Shared::Battle::Common::AbilitySlotId(0), 1, status);
}

size_t CountLines(const Testing::LogCapture& log, const std::string& part) {
  size_t n = 0;
  for (const std::string& text : log.Texts()) n += text.find(part) != std::string::npos ? 1 : 0;
  return n;
}

// --- The factory and its tables -------------------------------------------------------

TEST(PVEObjectFactory, TypesOutsideTheTablesBuildNothingWithTheirErrors) {
  TrustedWorldRig rig;
  PVEObjectFactory& factory = rig.World->Factory().GetPVEObjectFactory();
  EXPECT_EQ(&factory, &rig.Factory->GetPVEObjectFactory()) << "one stateless factory";
  // One capture spans every refused type below, so the expected list also fixes the order of the
  // errors and shows that each refusal logs once.
  Testing::LogCapture log;
  for (int32_t type : {9, 12, 99, -1}) {
    EXPECT_EQ(factory.CreateTrigger(*rig.World, *Folder().Int("Type", type)), nullptr) << type;
  }
  // 22 and 23 are built only when constructed directly.
  for (int32_t type : {4, 5, 22, 23, 24, 125, 126}) {
    EXPECT_EQ(factory.CreateAction(nullptr, *Folder().Int("Type", type)), nullptr) << type;
  }
  // This one logs twice: the action's own complaint about its target type, then the factory's
  // line. CastAbility is type 2, hence the last expected text.
  EXPECT_EQ(factory.CreateAction(nullptr, *Folder().Int("Type", PVEActionType::CastAbility).Int("TargetType", 3)),
            nullptr)
      << "a cast action with no such target type";
  EXPECT_EQ(log.Formatted(),
            (Lines{"ERROR Cant create trigger of type 9", "ERROR Cant create trigger of type 12",
                   "ERROR Cant create trigger of type 99", "ERROR Cant create trigger of type -1",
                   "ERROR Can't create action of type 4", "ERROR Can't create action of type 5",
                   "ERROR Can't create action of type 22", "ERROR Can't create action of type 23",
                   "ERROR Can't create action of type 24", "ERROR Can't create action of type 125",
                   "ERROR Can't create action of type 126", "ERROR Cast action '' has the target type 3 outside 0..2",
                   "ERROR Can't create action of type 2"}));
  std::unique_ptr<ScenarioAction> made = factory.CreateAction(nullptr, *LogAction("log"));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->TypeID(), PVEActionType::LogMessage);
}

// Id 9 is a gap between two named ids, so a check against the highest id alone would not be
// enough.
TEST(PVETriggerType, NamesIdsZeroToElevenOnly) {
  const std::vector<std::pair<int32_t, std::string>> cases = {
      {0, "Timer"}, {1, "UnitDeath"}, {4, "PVPBattleEnd"}, {8, "ElementHighlightEnded"}, {9, "Unknown"},
      {10, "SpawnerComplete"}, {11, "ActiveHeroChange"}, {12, "Unknown"}, {50, "Unknown"}, {51, "Unknown"},
      {-1, "Unknown"}};
  for (const auto& [id, name] : cases) EXPECT_EQ(PVETriggerType::ConvertIDToType(id), name) << id;
}

TEST(PVEDebugTriggersInfo, AChangeShowsItsTimeOfDayOnTheTwelveHourClock) {
  // For 13:05:07 and 129 ms the hour 13 becomes 01 and the 129 ms are cut to 12 hundredths.
  // Midnight and noon both show hour 12, so the text does not tell them apart.
  const std::vector<std::pair<int64_t, std::string>> cases = {
      {0, "12:00:00.00: x"},                                        // midnight
      {(13 * 3600 + 5 * 60 + 7) * 1000LL + 129, "01:05:07.12: x"},  // hundredths truncated
      {(11 * 3600 + 59 * 60 + 59) * 1000LL + 999, "11:59:59.99: x"},
      {86400000LL * 3 + 12 * 3600 * 1000LL, "12:00:00.00: x"},  // noon, days dropped
  };
  for (const auto& [ms, text] : cases) EXPECT_EQ((PVEDebugTriggersInfo::Change{"x", ms}).ToString(), text) << ms;
}

// --- Reading ------------------------------------------------------------------------------

TEST(ScenarioTrigger, ReadsItsKeysWithTheirDefaultsAndLeavesOutActionsItCannotBuild) {
  Scenario s;
  Testing::LogCapture log;
  ScenarioTrigger* plain = s.Add(Folder().Int("ID", 4).Int("Type", 0).Str("Name", "n").Str("HierarhyPath", "a/"));
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->ID().mId, 4);
  EXPECT_TRUE(plain->RunOnce());
  EXPECT_EQ(plain->CooldownDuration(), 0.0) << "a run-once trigger reads no cooldown";
  EXPECT_FALSE(plain->HasActionArray());
  EXPECT_EQ(plain->CurrentState(), State::Inactive) << "activation without actions arms nothing";
  EXPECT_EQ(plain->Name(), "n");
  EXPECT_EQ(plain->HierarchyPath(), "a/");

  // There is no Type key in this folder, and a trigger is built all the same. Without a Cooldown
  // key a repeating trigger gets 1 s.
  ScenarioTrigger* repeating = s.Add(Folder().Int("ID", 5).Bool("RunOnce", false).Actions({}));
  EXPECT_EQ(repeating->CooldownDuration(), 1.0);
  EXPECT_FALSE(repeating->HasActionArray()) << "an empty Actions folder is no array";
  ScenarioTrigger* cooled = s.Add(Folder().Int("ID", 6).Bool("RunOnce", false).Double("Cooldown", 2.5));
  EXPECT_EQ(cooled->CooldownDuration(), 2.5);

  // The unknown middle action is dropped and the list closes up, so "third" sits at index 1 and
  // not at 2. Only the two built actions count towards completion.
  ScenarioTrigger* mixed =
      s.Add(Folder().Int("ID", 7).Actions({LogAction("first"), Folder().Int("Type", 77), LogAction("third")}));
  ASSERT_TRUE(mixed->HasActionArray());
  EXPECT_EQ(mixed->ActionCount(), 2);
  EXPECT_EQ(mixed->Action(1)->Name(), "third");
  EXPECT_EQ(mixed->Action(0)->Owner(), mixed);
  EXPECT_EQ(mixed->CurrentState(), State::InProgress);
  EXPECT_EQ(mixed->ActionsToCompleteCount(), 2);
  EXPECT_EQ(CountLines(log, "Can't create action of type 77"), 1u);
  EXPECT_EQ(s.Changes, (Lines{": activated"})) << "only the trigger with actions was armed";
}

// --- Life cycle ------------------------------------------------------------------------------

TEST(ScenarioTrigger, ATimerFiresAboveItsTimeAndAfterARestartCountsFromThere) {
  Scenario s;
  ScenarioTrigger* timer =
      s.Add(Folder().Int("ID", 1).Int("Type", PVETriggerType::Timer).Float("ACTIVATION_TIME", 5.0f).Actions({LogAction("a")}));
  // This leaves the clock right after the tick that ended at 5.0 s. The comparison is strict, so
  // the timer first fires in the tick ending at 5.05 s.
  s.TickUntil(5000);
  EXPECT_FALSE(timer->IsConditionCompleted()) << "the tick ending at exactly 5.0 s does not fire";
  s.rig.Tick();
  EXPECT_TRUE(timer->IsConditionCompleted());
  EXPECT_EQ(timer->Action(0)->CurrentState(), ScenarioAction::State::InProgress);
  // The action has no offset, so its first step in this tick completes it, which completes the
  // trigger and runs the handler that deactivates it.
  s.rig.Tick();
  EXPECT_EQ(timer->CurrentState(), State::Inactive) << "its action completed; run-once: done and deactivated";
  EXPECT_EQ(s.Calls, (Lines{"complete 1"}));
  // By 12 s the timer's 5 s are long past when counted from the start of the world. A restart that
  // kept the old origin would fire in its first tick.
  s.TickUntil(12000);
  timer->Restart(s);
  s.rig.Tick();  // the restart runs in the tick ending at 12.05 s
  EXPECT_EQ(timer->CurrentState(), State::InProgress);
  s.TickUntil(17050);
  EXPECT_FALSE(timer->IsConditionCompleted());
  s.rig.Tick();
  EXPECT_TRUE(timer->IsConditionCompleted()) << "17.05 s plus one tick: above 12.05 + 5";
}

// On the pure game time a timer and an action's offset stand still while
// game time is paused; on the tick clock they do not.
TEST(ScenarioTrigger, PureGameTimeClocksWaitOutAPauseOfGameTime) {
  struct Case {
    const char* name;
    bool pureTimer;
    bool pureAction;
    int32_t firesAtTickEnd;  // the tick whose end the log line is in
  };
  // Game time is paused for the 2 s between the tick ends 1.0 s and 3.0 s;
  // the timer is due above 2.0 s (the tick ending 2.05 s on the tick clock),
  // its action 1.5 s after it starts. A pure action started at 2.05 s
  // inside the pause waits out the 0.95 s of it still to come.
  const std::vector<Case> cases = {
      {"tick clocks", false, false, 3550},
      {"pure timer", true, false, 5550},
      {"pure action offset", false, true, 4500},
      {"both pure", true, true, 5550},
  };
  // On the tick clock the timer fires in the tick ending at 2.05 s and the action is due 1.5 s
  // later, at 3.55 s. A pure timer loses the 2 s of pause and fires at 4.05 s, which gives 5.55 s.
  // A pure action alone starts at 2.05 s and waits 0.95 s of pause plus 1.5 s: 4.5 s.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s;
    s.Add(Folder().Int("ID", 1).Int("Type", PVETriggerType::Timer).Float("ACTIVATION_TIME", 2.0f)
              .Bool("USE_PURE_GAME_TIME", c.pureTimer)
              .Actions({LogAction("a", 1.5f).Bool("usePureGameTime", c.pureAction)}));
    Testing::LogCapture log;
    int32_t firedAt = -1;
    // At most 200 ticks, or 10 s, are run; if the line does not appear, -1 remains and the
    // comparison fails.
    for (int i = 0; i < 200 && firedAt < 0; ++i) {
      // Read before the tick, this is the end of the previous one, so the pause is switched
      // between the tick that ended at 1.0 s and the next, and lifted in the same way at 3.0 s.
      const int32_t end = s.rig.World->TickEnd().MilliSeconds();
      if (end == 1000) s.rig.World->PauseGameTime(true);
      if (end == 3000) s.rig.World->PauseGameTime(false);
      s.rig.Tick();
      for (const std::string& text : log.Texts()) {
        if (text.find("PVE Action Log: a") != std::string::npos) firedAt = s.rig.World->TickEnd().MilliSeconds();
      }
    }
    EXPECT_EQ(firedAt, c.firesAtTickEnd);
  }
}

TEST(ScenarioTrigger, ARepeatingTriggerCoolsDownForOneSecondAndRunsInTheTickItRestarts) {
  Scenario s;
  ScenarioTrigger* trigger = s.Add(
      Folder().Int("ID", 2).Int("Type", PVETriggerType::ActiveHeroChange).Bool("RunOnce", false).Actions({LogAction("a")}));
  s.Pending.push_back([](EventManager& bus) { bus.Rise(Events::ActiveHeroChangeEvent::Construct(EntityId(1))); });
  s.rig.Tick();
  EXPECT_TRUE(trigger->IsConditionCompleted());
  s.rig.Tick();  // the action steps and completes
  EXPECT_EQ(trigger->CurrentState(), State::Cooldown);
  ASSERT_GE(s.Changes.size(), 2u);
  // The trigger's entry is second from the end because the action adds its own completion text
  // after the trigger has reacted.
  EXPECT_EQ(s.Changes[s.Changes.size() - 2], ": completed and went to cooldown for 1 seconds")
      << "recorded before the action's own completion text";
  // The cooldown of 1 s is 20 ticks. After 19 of them 0.95 s have passed, so the trigger must
  // still be waiting.
  for (int i = 0; i < 19; ++i) s.rig.Tick();
  EXPECT_EQ(trigger->CurrentState(), State::Cooldown) << "19 ticks of 50 ms";
  const size_t changesBefore = s.Changes.size();
  // The twentieth tick restarts it and already checks the condition.
  s.Pending.push_back([](EventManager& bus) { bus.Rise(Events::ActiveHeroChangeEvent::Construct(EntityId(1))); });
  s.rig.Tick();
  EXPECT_EQ(trigger->CurrentState(), State::InProgress);
  EXPECT_TRUE(trigger->IsConditionCompleted());
  EXPECT_EQ(trigger->ActionsToCompleteCount(), 1);
  // Only the restart adds a change. That the condition held again in the same tick is seen from
  // IsConditionCompleted, not from this list.
  EXPECT_EQ(Lines(s.Changes.begin() + std::ptrdiff_t(changesBefore), s.Changes.end()), (Lines{": reactivated"}));
  EXPECT_TRUE(s.Calls.empty()) << "a repeating trigger raises no completion";
}

TEST(ScenarioTrigger, WithoutActionsItCompletesAtOnceOnceSomethingPutItInProgress) {
  Scenario s;
  ScenarioTrigger* trigger = s.Add(Folder().Int("ID", 3).Int("Type", PVETriggerType::ActiveHeroChange));
  s.Pending.push_back([](EventManager& bus) { bus.Rise(Events::ActiveHeroChangeEvent::Construct(EntityId(1))); });
  s.rig.Tick();
  EXPECT_EQ(trigger->CurrentState(), State::Inactive) << "never armed";
  // Restart puts the trigger in progress even though it has no actions. With nothing to wait for,
  // it then completes in the very tick in which its condition holds.
  trigger->Restart(s);
  s.Pending.push_back([](EventManager& bus) { bus.Rise(Events::ActiveHeroChangeEvent::Construct(EntityId(1))); });
  s.rig.Tick();
  EXPECT_EQ(s.Calls, (Lines{"complete 3"}));
  EXPECT_EQ(trigger->CurrentState(), State::Inactive);
}

TEST(ScenarioTrigger, CompletionsOfOutsideIndexesOrIdleActionsDoNothingAndDoubleHandlersStillCount) {
  Scenario s;
  // Offsets of 100 s keep both actions from completing by themselves, so the counts below change
  // only through the calls the test makes.
  ScenarioTrigger* trigger = s.Add(Folder().Int("ID", 4).Int("Type", PVETriggerType::ActiveHeroChange).Actions(
      {LogAction("a", 100.0f), LogAction("b", 100.0f)}));
  // With two actions, -1 and 2 are outside the range. Index 0 is inside it, but its action has not
  // been started yet, so this completion is ignored as well.
  for (int32_t index : {-1, 2, 0}) trigger->CompleteAction(index);
  EXPECT_EQ(trigger->Action(0)->CurrentState(), ScenarioAction::State::Inactive) << "not in progress";
  trigger->Activate(s);  // again, before any action completed
  // The second activation adds another handler to each action and counts both actions again: 2 + 2
  // = 4.
  EXPECT_EQ(trigger->ActionsToCompleteCount(), 4);
  EXPECT_EQ(trigger->Action(0)->CompleteHandlerCount(), 2);
  s.Pending.push_back([](EventManager& bus) { bus.Rise(Events::ActiveHeroChangeEvent::Construct(EntityId(1))); });
  s.rig.Tick();
  // Both handlers of the action run, so one completion takes two off the count, 4 - 2 = 2, and the
  // handlers are then gone. The second action brings it to 0, and the trigger completes once.
  trigger->CompleteAction(0);
  EXPECT_EQ(trigger->ActionsToCompleteCount(), 2);
  EXPECT_EQ(trigger->Action(0)->CompleteHandlerCount(), 0);
  trigger->CompleteAction(1);
  EXPECT_EQ(s.Calls, (Lines{"complete 4"}));
}

TEST(ScenarioTrigger, AConditionHeldAgainWhileAnActionRunsLeavesItRunning) {
  Scenario s;
  ScenarioTrigger* trigger = s.Add(Folder().Int("ID", 5).Int("Type", PVETriggerType::ActiveHeroChange).Actions(
      {LogAction("slow", 100.0f)}));
  s.Pending.push_back([](EventManager& bus) { bus.Rise(Events::ActiveHeroChangeEvent::Construct(EntityId(1))); });
  s.rig.Tick();
  const Shared::Time start = trigger->Action(0)->StartTime();
  // The trigger is armed again, while its action from the first round keeps running. The next time
  // the condition holds, starting that action is refused with an error and its start time stays as
  // it was.
  trigger->Restart(s);
  Testing::LogCapture log;
  s.Pending.push_back([](EventManager& bus) { bus.Rise(Events::ActiveHeroChangeEvent::Construct(EntityId(1))); });
  s.rig.Tick();
  EXPECT_EQ(log.Formatted(), (Lines{"ERROR Trying activate active action ScenarioActionLogMessage  in trigger  "
                                    "ScenarioTriggerActiveHeroChange"}));
  EXPECT_EQ(trigger->Action(0)->StartTime(), start) << "not started again";
}

// --- Kinds ------------------------------------------------------------------------------------

TEST(ScenarioTriggerKinds, AUnitDeathWithoutFunctionsFiresOnTheFirstRealKill) {
  Scenario s;
  s.rig.Spawn(EntityId(10), kA, UnitClassType::Hero, {0, 0});
  s.rig.Spawn(EntityId(20), kB, UnitClassType::Minion, {0, 0});
  ScenarioTrigger* trigger = s.Add(Folder().Int("ID", 6).Int("Type", PVETriggerType::UnitDeath));
  // The trigger has no actions, so Add left it unarmed. The tick after the Restart lets it take
  // effect before any kill is raised.
  trigger->Restart(s);
  s.rig.Tick();
  s.Pending.push_back([](EventManager& bus) {
    // The first fake kill names a living unit, the second an id that was not spawned; neither may
    // count. With no functions and no spawn points in the folder, the first real kill further down
    // is enough.
    bus.Rise(Events::KillingEvent::ConstructFake(EntityId(20), EntityId(10), nullptr));
    bus.Rise(Events::KillingEvent::ConstructFake(EntityId(99), EntityId(10), nullptr));
  });
  s.rig.Tick();
  EXPECT_TRUE(s.Calls.empty()) << "a fake kill and a kill of a missing unit";
  s.Pending.push_back([](EventManager& bus) {
    bus.Rise(Events::KillingEvent::Construct(EntityId(20), EntityId(10), Shared::Battle::Common::AbilitySlotType::Active,
                                             Shared::Battle::Common::AbilitySlotId(0), 1, nullptr, true, nullptr));
  });
  s.rig.Tick();
  EXPECT_EQ(s.Calls, (Lines{"complete 6"}));
}

TEST(ScenarioTriggerKinds, AWaypointNeedsTheTagAndTheIndex) {
  Scenario s;
  TrustedTestUnit* unit = s.rig.Spawn(EntityId(20), kB, UnitClassType::Minion, {0, 0});
  ScenarioTrigger* trigger =
      s.Add(Folder().Int("ID", 7).Int("Type", PVETriggerType::UnitReachWp).Str("Tag", unit->Tag()).Int("WpIndex", 2)
                .Actions({LogAction("a", 100.0f)}));
  // Each event meets one half of the condition: unit 20 has the tag but reaches index 1, and index
  // 2 is reached by id 21, which does not exist. The two halves must not add up to a match.
  s.Pending.push_back([](EventManager& bus) {
    bus.Rise(Events::WpReachedEvent::Construct(EntityId(20), 1));
    bus.Rise(Events::WpReachedEvent::Construct(EntityId(21), 2));
  });
  s.rig.Tick();
  EXPECT_FALSE(trigger->IsConditionCompleted());
  s.Pending.push_back([](EventManager& bus) { bus.Rise(Events::WpReachedEvent::Construct(EntityId(20), 2)); });
  s.rig.Tick();
  EXPECT_TRUE(trigger->IsConditionCompleted());
}

// A status description with a stack count and one flag.
class StackedStatusInfo final : public Testing::Trusted::OneFlagStatusInfo, public IStatusStackableState {
 public:
  StackedStatusInfo() : OneFlagStatusInfo(StatusFlags::AlwaysAlive) {}
  // The override is const but has to hand out a non-const interface, hence the cast. The objects
  // used here are allocated non-const from the pool.
  IStatusStackableState* StackableState() const override { return const_cast<StackedStatusInfo*>(this); }
  uint8_t MaxStackCount() const override { return 9; }
  uint8_t CurStackCount() const override { return Stacks; }
  bool IsStackable() const override { return true; }
  bool IsStackRefreshLifeTime() const override { return false; }
  bool IsStackRemoveBy1() const override { return false; }
  bool IsStackUniqueStatus() const override { return false; }
  bool IsStackAlwaysChanged() const override { return false; }
  bool IsStackFull() const override { return false; }
  bool IsStackEmpty() const override { return Stacks == 0; }
  uint8_t Stacks = 1;

 protected:
  // Puts the count back to 1 when the object is collected, so a reused pool object does not carry
  // over the stacks of an earlier case.
  void Collect() override {
    OneFlagStatusInfo::Collect();
    Stacks = 1;
  }
};

// A repeating trigger raises no completion, so its firings are counted by the cooldown entries in
// the debug changes.
size_t Firings(const Scenario& s) {
  size_t n = 0;
  for (const std::string& change : s.Changes) n += change.find("went to cooldown") != std::string::npos ? 1 : 0;
  return n;
}

// A status or ability name the name table lacks is an error while reading,
// and that filter is off: any status of the tick matches it.
TEST(ScenarioTriggerKinds, AStatusTriggerNamingUnknownNamesSaysSoAndLeavesThoseFiltersOff) {
  // The capture has to come before Add, because the unknown names are reported while the folder is
  // read.
  Testing::LogCapture log;
  Scenario s;
  s.rig.Spawn(EntityId(20), kB, UnitClassType::Minion, {0, 0})->SetTag("victim");
  s.Add(Folder().Int("ID", 31).Int("Type", PVETriggerType::StatusAdded).Str("Status", "NoSuchStatus")
            .Str("Ability", "NoSuchAbility").Actions({LogAction("a")}));
  Lines errors;
  for (const std::string& line : log.Formatted()) {
    if (line.rfind("ERROR", 0) == 0) errors.push_back(line);
  }
  EXPECT_EQ(errors, (Lines{"ERROR Status 'NoSuchStatus' not found", "ERROR Ability 'NoSuchAbility' not found"}));
  s.Pending.push_back([](EventManager& bus) {
    StackedStatusInfo* status = Shared::ObjectPool<StackedStatusInfo>::Allocate();
    status->Tag = StatusFlags::AlwaysAlive;
    status->Stacks = 1;
    bus.Rise(ApplyStatus(EntityId(20), EntityId(20), status));
    // The test gives up its own reference once the event has been raised. Tag and stacks are set
    // after each allocation rather than taken from whatever the pool hands out.
    status->Release();
  });
  s.rig.Tick();
  EXPECT_TRUE(s.Triggers.back()->IsConditionCompleted());
}

TEST(ScenarioTriggerKinds, AStatusTriggerFiresForEveryMatchingStatusOfTheTick) {
  struct Case {
    const char* name;
    EntityId target, caster;
    bool withStatus;
    StatusFlags tag;
    uint8_t stacks;
    size_t fired;
  };
  const std::vector<Case> cases = {
      {"matches", EntityId(20), EntityId(10), true, StatusFlags::AlwaysAlive, 2, 1},
      {"service status", EntityId(20), EntityId(10), true, StatusFlags::NoAggro, 2, 0},
      {"no status info", EntityId(20), EntityId(10), false, StatusFlags::AlwaysAlive, 2, 0},
      {"target without the tag", EntityId(10), EntityId(10), true, StatusFlags::AlwaysAlive, 2, 0},
      {"missing target", EntityId(99), EntityId(10), true, StatusFlags::AlwaysAlive, 2, 0},
      {"caster without the tag", EntityId(20), EntityId(20), true, StatusFlags::AlwaysAlive, 2, 0},
      {"missing caster", EntityId(20), EntityId(98), true, StatusFlags::AlwaysAlive, 2, 0},
      {"too few stacks", EntityId(20), EntityId(10), true, StatusFlags::AlwaysAlive, 1, 0},
  };
  // Each row after the first differs from the matching one in a single value, so a row that fires
  // wrongly points at the one filter that let it through.
  for (const Case& c : cases) {
    Scenario s;
    s.rig.Spawn(EntityId(10), kA, UnitClassType::Hero, {0, 0})->SetTag("caster");
    s.rig.Spawn(EntityId(20), kB, UnitClassType::Minion, {0, 0})->SetTag("victim");
    Folder targets;
    targets.Str("0", "victim");
    // Flags is a mask with one bit per status flag, here the bit of AlwaysAlive alone. Stacks is a
    // lower limit: 2 passes and 1 does not.
    s.Add(Folder().Int("ID", 30).Int("Type", PVETriggerType::StatusAdded).Bool("RunOnce", false).Str("CasterTag", "caster")
              .Sub("Targets", targets).Int("Stacks", 2).Int("Flags", 1 << int32_t(StatusFlags::AlwaysAlive)));
    // The trigger has no actions, so it needs the Restart to be in progress, and a match then
    // completes it at once.
    s.Triggers.back()->Restart(s);
    s.rig.Tick();
    s.Pending.push_back([c](EventManager& bus) {
      // Two equal events in one tick. The default cooldown of 1 s does not swallow the second one:
      // a matching row expects two firings and the other rows none.
      for (int i = 0; i < 2; ++i) {
        StackedStatusInfo* status = nullptr;
        if (c.withStatus) {
          status = Shared::ObjectPool<StackedStatusInfo>::Allocate();
          status->Tag = c.tag;
          status->Stacks = c.stacks;
        }
        bus.Rise(ApplyStatus(c.target, c.caster, status));
        if (status != nullptr) status->Release();
      }
    });
    s.rig.Tick();
    EXPECT_EQ(Firings(s), c.fired * 2) << c.name << ": a repeating trigger restarts after each match";
  }
}

TEST(ScenarioTriggerKinds, AUnitDeathWaitsForItsTagsAndForEveryListedSpawnPoint) {
  TestSpawnPoint pointA(ISpawnPoint::Type::Creep, 1, "a");  // outlive the world's units
  TestSpawnPoint pointB(ISpawnPoint::Type::Creep, 2, "b");
  Scenario s;
  s.rig.Spawn(EntityId(10), kA, UnitClassType::Hero, {0, 0})->SetTag("hero");
  s.rig.Spawn(EntityId(20), kB, UnitClassType::Minion, {0, 0}, &pointA)->SetTag("A");
  s.rig.Spawn(EntityId(21), kB, UnitClassType::Minion, {0, 0}, &pointA)->SetTag("A");
  s.rig.Spawn(EntityId(22), kB, UnitClassType::Minion, {0, 0}, &pointB)->SetTag("B");
  Folder trigger;
  trigger.Int("ID", 31).Int("Type", PVETriggerType::UnitDeath);
  // The function lists both tags, but its formula asks for A alone. What holds the trigger back
  // after the A units die is the spawn point list below.
  Function(trigger, "TargetUnitTagFunction", "A", {"A", "B"});
  Folder points;
  points.Int("0", 1).Int("1", 2);
  trigger.Sub("TargetSpawnPoints", points);
  s.Add(trigger);
  s.Triggers.back()->Restart(s);
  // Spawning a unit on the rig is not enough for the trigger to count it; it learns of a unit from
  // the CreationEvent. Unit 22 exists from the start but is only counted once this has been queued
  // for it.
  auto created = [&](EntityId id) {
    s.Pending.push_back([id](EventManager& bus) { bus.Rise(Events::CreationEvent::Construct(id, id, 0)); });
  };
  auto killed = [&](EntityId id) {
    s.Pending.push_back([id](EventManager& bus) {
      bus.Rise(Events::KillingEvent::Construct(id, EntityId(10), Shared::Battle::Common::AbilitySlotType::Active,
                                               Shared::Battle::Common::AbilitySlotId(0), 1, nullptr, true, nullptr));
    });
  };
  created(EntityId(20));
  created(EntityId(21));
  s.rig.Tick();
  // Both units of point 1 die in the same tick, which empties that point and leaves no A alive.
  // Point 2 is still open, so the trigger has to wait.
  killed(EntityId(20));
  killed(EntityId(21));
  s.rig.Tick();
  EXPECT_TRUE(s.Calls.empty()) << "every A is dead, but no unit of B was ever counted";
  created(EntityId(22));
  s.rig.Tick();
  // The last unit empties point 2. The deaths of the A units two ticks earlier still count, so the
  // trigger completes now.
  killed(EntityId(22));
  s.rig.Tick();
  EXPECT_EQ(s.Calls, (Lines{"complete 31"})) << "both tags dead out and both spawn points emptied";
}

TEST(ScenarioTriggerKinds, AnAreaFiresWhenAWatchedUnitIsInside) {
  Scenario s;
  s.rig.Spawn(EntityId(20), kB, UnitClassType::Minion, {0, 0})->SetTag("runner");
  s.rig.Spawn(EntityId(21), kB, UnitClassType::Minion, {0, 0})->SetTag("other");
  Folder trigger;
  trigger.Int("ID", 32).Int("Type", PVETriggerType::AreaReached).Int("TriggerAreaId", 5).Actions({LogAction("a", 100.0f)});
  Function(trigger, "UnitTagFunction", "runner", {"runner"});
  ScenarioTrigger* area = s.Add(trigger);
  // Both units are spawned and the rig reports area 5, yet neither has been announced by a
  // creation, so there is no watched unit that could set the trigger off.
  s.rig.Movement.AreaId = 5;
  s.rig.Tick();
  EXPECT_FALSE(area->IsConditionCompleted()) << "nobody watched before a creation";
  s.Pending.push_back([](EventManager& bus) {
    // Unit 21 is announced as well, but its tag is not the one the formula names. The area is
    // switched away before this tick, so that being announced cannot be mistaken for being inside.
    bus.Rise(Events::CreationEvent::Construct(EntityId(21), EntityId(21), 0));
    bus.Rise(Events::CreationEvent::Construct(EntityId(20), EntityId(20), 0));
  });
  s.rig.Movement.AreaId = 0;
  s.rig.Tick();  // watched from the post-script step on, outside the area
  s.rig.Tick();
  EXPECT_FALSE(area->IsConditionCompleted());
  s.rig.Movement.AreaId = 5;
  s.rig.Tick();
  EXPECT_TRUE(area->IsConditionCompleted());
}

TEST(ScenarioTriggerKinds, SpawnedUnitsAccumulateUntilTheFormulaHolds) {
  Scenario s;
  s.rig.Spawn(EntityId(20), kB, UnitClassType::Minion, {0, 0})->SetTag("A");
  s.rig.Spawn(EntityId(21), kB, UnitClassType::Minion, {0, 0})->SetTag("B");
  Folder trigger;
  trigger.Int("ID", 33).Int("Type", PVETriggerType::UnitSpawned).Actions({LogAction("a", 100.0f)});
  // The two tags arrive in different ticks. An evaluation of a scenario function forgets its
  // reports, so the condition can only be met if the trigger still counts the earlier spawn.
  Function(trigger, "TargetUnitTagFunction", "A && B", {"A", "B"});
  ScenarioTrigger* spawned = s.Add(trigger);
  s.Pending.push_back([](EventManager& bus) { bus.Rise(Events::CreationEvent::Construct(EntityId(20), EntityId(20), 0)); });
  s.rig.Tick();
  EXPECT_FALSE(spawned->IsConditionCompleted());
  s.Pending.push_back([](EventManager& bus) { bus.Rise(Events::CreationEvent::Construct(EntityId(21), EntityId(21), 0)); });
  s.rig.Tick();
  EXPECT_TRUE(spawned->IsConditionCompleted()) << "A from an earlier tick still counts";
}

// --- Actions ----------------------------------------------------------------------------------

TEST(ScenarioAction, TakesItsFirstStepOnceItsClockReachesTheOffset) {
  Scenario s;
  // Starting at 10 s shows that the offset counts from the moment the condition holds, not from
  // the start of the world: 10.05 s + 1.5 s = 11.55 s.
  s.TickUntil(10000);
  ScenarioTrigger* trigger = s.Add(Folder().Int("ID", 8).Int("Type", PVETriggerType::ActiveHeroChange).Actions(
      {LogAction("later", 1.5f)}));
  s.Pending.push_back([](EventManager& bus) { bus.Rise(Events::ActiveHeroChangeEvent::Construct(EntityId(1))); });
  s.rig.Tick();  // the condition holds in the post-script step of the tick ending at 10.05 s
  EXPECT_EQ(trigger->Action(0)->StartTime(), Shared::Time(11550));
  Testing::LogCapture log;
  // This runs up to and including the tick ending at 11.5 s, one short of the start time, so
  // nothing may be logged yet.
  s.TickUntil(11500);
  EXPECT_TRUE(log.Texts().empty());
  s.rig.Tick();
  EXPECT_EQ(log.Formatted(), (Lines{"INFO <b>Trigger: 8, PVE Action Log: later</b>"}));
  ASSERT_GE(s.Changes.size(), 2u);
  EXPECT_EQ(Lines(s.Changes.end() - 2, s.Changes.end()), (Lines{": completed", ": later action completed"}))
      << "the trigger counts the completion before the action records it";
}

TEST(ScenarioAction, PassabilityChangesOnlyTheBitsOfTheSidesItNames) {
  struct Case {
    const char* player;
    const char* enemies;
    const char* projectiles;
    int32_t before, after;
    Lines errors;  // read as DoNotChange
  };
  const std::vector<Case> cases = {
      {"NotPassable", "NotPassable", "NotPassable", 8, 15, {}},
      {"Passable", "Passable", "Passable", 15, 8, {}},
      {"Passable", "DoNotChange", "NotPassable", 3, 6, {}},
      {"", "bogus", "DoNotChange", 5, 5,
       {"ERROR Can't parse  to enum type ScenarioActionSetPassabilityAction",
        "ERROR Can't parse bogus to enum type ScenarioActionSetPassabilityAction"}},
  };
  // The third row shows the bits: 3 is binary 011; Passable clears the player's bit 1, DoNotChange
  // keeps the enemies' bit 2, and NotPassable sets the projectiles' bit 4, which gives 110, or 6.
  // Bit 8 belongs to none of the three sides and survives in the first two rows.
  for (const Case& c : cases) {
    Scenario s;
    // Made before Add, since a word that does not parse is reported while the action is read. The
    // mask 5 then stays 5.
    Testing::LogCapture log;
    ScenarioTrigger* trigger = s.Add(Folder().Int("ID", 9).Int("Type", PVETriggerType::ActiveHeroChange).Actions(
        {Folder().Int("Type", PVEActionType::SetPassability).Int("ColliderID", 4).Str("PlayerAction", c.player)
             .Str("EnemiesAction", c.enemies).Str("ProjectilesAction", c.projectiles)}));
    (void)trigger;
    s.rig.Movement.AreaMasks[4] = Shared::Battle::Common::CollisionMask(c.before);
    s.Pending.push_back([](EventManager& bus) { bus.Rise(Events::ActiveHeroChangeEvent::Construct(EntityId(1))); });
    s.rig.Tick();
    // The condition held in the tick before; this is the one in which the action steps and writes
    // the mask.
    s.rig.Tick();
    EXPECT_EQ(int32_t(s.rig.Movement.AreaMasks[4]), c.after) << c.player << c.enemies << c.projectiles;
    Lines errors;
    for (const std::string& line : log.Formatted()) {
      if (line.rfind("ERROR", 0) == 0) errors.push_back(line);
    }
    EXPECT_EQ(errors, c.errors) << c.player << c.enemies << c.projectiles;
  }
}

TEST(ScenarioAction, ClientFacingKindsNeedAPveScript) {
  Scenario s;
  ScenarioTrigger* trigger = s.Add(Folder().Int("ID", 10).Int("Type", PVETriggerType::ActiveHeroChange).Actions(
      {Folder().Int("Type", PVEActionType::HudElementChangeVisibility).Int("ElementID", 3).Bool("Activate", true),
       Folder().Int("Type", PVEActionType::NotifyFunnelStep).Str("FunnelStepId", "step"),
       Folder().Int("Type", PVEActionType::ManageWindows).Int("WindowId", 6).Bool("Close", true).Str("StringParam", "p")}));
  s.Pending.push_back([](EventManager& bus) { bus.Rise(Events::ActiveHeroChangeEvent::Construct(EntityId(1))); });
  s.rig.Tick();
  s.rig.Tick();
  // The three actions step in the same tick, in the order of their folders, so an event's position
  // tells which action sent it.
  ASSERT_EQ(s.Events.size(), 3u);
  auto* hud = dynamic_cast<ChangeHudVisibility*>(s.Events[0].get());
  ASSERT_NE(hud, nullptr);
  EXPECT_EQ(hud->Element, 3);
  EXPECT_TRUE(hud->Value);
  EXPECT_EQ(dynamic_cast<NotifyFunnelStep*>(s.Events[1].get())->FunnelStepId, "step");
  auto* window = dynamic_cast<ManageWindowEvent*>(s.Events[2].get());
  EXPECT_EQ(window->WindowId, 6);
  EXPECT_TRUE(window->Close);
  EXPECT_EQ(window->StringParam, "p");
  EXPECT_EQ(s.Calls, (Lines{"complete 10"}));

  // A manager that is no PvE script: reported, and the actions complete.
  struct Basic final : IScenarioManager {
    void ActivateTrigger(Shared::ID<ScenarioTrigger>) override {}
    void DeactivateTrigger(Shared::ID<ScenarioTrigger>) override {}
    void RestartTrigger(Shared::ID<ScenarioTrigger>) override {}
    void CompleteTriggerAction(Shared::ID<ScenarioTrigger>, int32_t) override {}
    bool CastAbility(Shared::Battle::Common::AbilitySlotId, const Shared::Battle::Common::UniversalTarget&) override {
      return true;
    }
  } basic;
  // The run-once trigger has already completed, so it has to be armed again for the second part.
  trigger->Restart(s);
  s.rig.Tick();
  // Set after the Restart, which passes the Scenario itself as manager. Only the first action gets
  // the basic manager, so the rejection is logged once although three actions run.
  trigger->Action(0)->SetScenarioManager(&basic);
  Testing::LogCapture log;
  // Makes the condition hold without an event, and the actions take their step in the next tick.
  trigger->ForceComplete(*s.rig.World);
  s.rig.Tick();
  EXPECT_EQ(CountLines(log, "Can't find PVE manager, action rejected. Action - [, "
                            "ScenarioActionHudElementChangeVisibility], Owner - [10, , "
                            "ScenarioTriggerActiveHeroChange]"),
            1u);
  EXPECT_EQ(trigger->Action(0)->CurrentState(), ScenarioAction::State::Complete);
}

TEST(ScenarioAction, ManagerActionsReachOtherTriggersById) {
  Scenario s;
  // None of the ids 12, 13 and 14 is held by this Scenario, so the calls are recorded and have no
  // further effect. The Value key chooses between activating and deactivating.
  s.Add(Folder().Int("ID", 11).Int("Type", PVETriggerType::ActiveHeroChange).Actions(
      {Folder().Int("Type", PVEActionType::ActivateTrigger).Int("TriggerID", 12).Bool("Value", true),
       Folder().Int("Type", PVEActionType::ActivateTrigger).Int("TriggerID", 12).Bool("Value", false),
       Folder().Int("Type", PVEActionType::RestartTrigger).Int("TriggerID", 13),
       Folder().Int("Type", PVEActionType::CompleteAction).Int("TriggerID", 14).Int("ActionID", 1)}));
  s.Pending.push_back([](EventManager& bus) { bus.Rise(Events::ActiveHeroChangeEvent::Construct(EntityId(1))); });
  s.rig.Tick();
  s.rig.Tick();
  // The four actions step in order within one tick, and the trigger's own completion follows the
  // last of them.
  EXPECT_EQ(s.Calls, (Lines{"activate 12", "deactivate 12", "restart 13", "complete action 14/1", "complete 11"}));
}

TEST(ScenarioAction, ACameraMoveHoldsTheWorldUntilItCompletesAlsoFromOutside) {
  Scenario s;
  s.TickUntil(950);  // the first step's tick starts at 1.0 s, a whole float
  ScenarioTrigger* trigger = s.Add(Folder().Int("ID", 15).Int("Type", PVETriggerType::ActiveHeroChange).Actions(
      {Folder().Int("Type", PVEActionType::MoveCameraToPoint).Float("MoveToTargetTime", 2.0f).Bool("HoldWorld", true)}));
  s.Pending.push_back([](EventManager& bus) { bus.Rise(Events::ActiveHeroChangeEvent::Construct(EntityId(1))); });
  s.rig.Tick();
  const Shared::Time firstStep = s.rig.World->TickEnd();  // the next tick starts here
  s.rig.Tick();
  EXPECT_EQ(s.Calls, (Lines{"freeze 11"}));
  while (s.rig.World->TickStart() < firstStep + Shared::DeltaTime(1950)) s.rig.Tick();
  // The loop stops in the tick starting 1.95 s after the first step, when the 2 s are not yet
  // over. The next tick starts at exactly 2 s and completes the move.
  EXPECT_EQ(trigger->Action(0)->CurrentState(), ScenarioAction::State::InProgress);
  s.rig.Tick();
  // Completing comes before resuming: the action first tells the trigger and then lets the world
  // go.
  EXPECT_EQ(s.Calls, (Lines{"freeze 11", "complete 15", "resume 11"})) << "2 s after the first step's tick start";

  // Completed from outside while it holds: the world is resumed too.
  trigger->Restart(s);
  s.rig.Tick();
  s.Calls.clear();
  trigger->ForceComplete(*s.rig.World);
  s.rig.Tick();
  EXPECT_EQ(s.Calls, (Lines{"freeze 11"}));
  // The 2 s have not passed, so this call ends the move early. The resume still has to follow, or
  // the world would stay frozen after the action is gone.
  trigger->CompleteAction(0);
  EXPECT_EQ(s.Calls, (Lines{"freeze 11", "complete 15", "resume 11"}));
}

TEST(ScenarioAction, EndBattleFinishesWithTeamOnesResult) {
  struct Case {
    int32_t result;
    double offset;
    Shared::Battle::Common::PlayerResultType expected;
    int32_t ticks;  // after the first step until the finish
  };
  // An offset of 0.1 s is two ticks of 50 ms after the first step; with no offset the first step
  // itself ends the battle.
  const std::vector<Case> cases = {
      {0, 0.0, Shared::Battle::Common::PlayerResultType::Win, 0},
      {2, 0.0, Shared::Battle::Common::PlayerResultType::DefeatTimeout, 0},
      {1, 0.1, Shared::Battle::Common::PlayerResultType::DefeatHeroDeath, 2},
  };
  for (const Case& c : cases) {
    Scenario s;
    s.Add(Folder().Int("ID", 16).Int("Type", PVETriggerType::ActiveHeroChange).Actions(
        {Folder().Int("Type", PVEActionType::EndBattle).Int("Result", c.result).Double("AnimationOffset", c.offset)}));
    s.Pending.push_back([](EventManager& bus) { bus.Rise(Events::ActiveHeroChangeEvent::Construct(EntityId(1))); });
    s.rig.Tick();
    s.rig.Tick();
    // Before each extra tick the battle must still be running, so a finish that comes too early
    // fails as well. With zero ticks the loop is skipped and the check below applies straight
    // after the first step.
    for (int i = 0; i < c.ticks; ++i) {
      EXPECT_FALSE(s.rig.World->IsFinished()) << c.result;
      s.rig.Tick();
    }
    EXPECT_TRUE(s.rig.World->IsFinished()) << c.result;
    const auto& results = s.rig.Shared->StatSummary().TeamResults();
    ASSERT_TRUE(results.has_value());
    ASSERT_EQ(results->size(), 1u);
    EXPECT_EQ((*results)[0].TeamID, Shared::Battle::Common::Team::Blue1);
    EXPECT_EQ((*results)[0].Result, c.expected) << c.result;
    // Team 1 is the first player team, behind the environment and God.
    EXPECT_EQ(s.rig.Shared->StatSummary().GetResultForRole(kA), c.expected) << c.result;
    EXPECT_EQ(s.rig.Shared->StatSummary().GetResultForRole(PlayerRole(1, 0)),
              Shared::Battle::Common::PlayerResultType::Unknown);
    for (Testing::Trusted::TestSpawnPoint* spawner : s.rig.Script->Spawners) EXPECT_FALSE(spawner->Enable());
  }
}

TEST(ScenarioAction, ACastByTagRetriesFromTheFirstUnitWhileTheSupervisorIsBusy) {
  Scenario s;
  TrustedTestUnit* a = s.rig.Spawn(EntityId(20), kB, UnitClassType::Minion, {0, 0});
  s.rig.Spawn(EntityId(21), kB, UnitClassType::Minion, {0, 0});
  ScenarioTrigger* trigger = s.Add(Folder().Int("ID", 17).Int("Type", PVETriggerType::ActiveHeroChange).Actions(
      {Folder().Int("Type", PVEActionType::CastAbility).Int("AbilitySlotId", 3).Int("TargetType", 0)
           .Str("TargetTag", a->Tag())}));
  // While casts are refused, each tick tries unit 20 once and stops there, without going on to 21.
  // That gives one recorded cast for each of the two stepping ticks.
  s.CastAnswers = false;
  s.Pending.push_back([](EventManager& bus) { bus.Rise(Events::ActiveHeroChangeEvent::Construct(EntityId(1))); });
  s.rig.Tick();
  s.rig.Tick();
  s.rig.Tick();
  EXPECT_EQ(s.Calls, (Lines{"cast 3 at 20", "cast 3 at 20"}));
  s.CastAnswers = true;
  s.rig.Tick();
  // Once casts are accepted, a single tick starts over at 20 and goes on to 21. Both units share
  // the tag the rig gave them, and the action completes after the last one.
  EXPECT_EQ(s.Calls, (Lines{"cast 3 at 20", "cast 3 at 20", "cast 3 at 20", "cast 3 at 21", "complete 17"}));
  EXPECT_EQ(trigger->CurrentState(), State::Inactive);
}

}  // namespace
