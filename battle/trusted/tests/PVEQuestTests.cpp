// Quests with stars: reading a quest against the scenario's trigger list,
// counting its conditions' firings through the triggers' quest counters,
// the done and fail rules, the progress reports and the forced completion.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "battle/trusted/scripts/PVEQuest.h"
#include "battle/trusted/tests/PVEScenarioRig.h"
#include "testing/LogCapture.h"
#include "testing/trusted/TrustedTestNames.h"

namespace {

using namespace TrustedTestNames;
using Lines = std::vector<std::string>;
using QState = PVEQuestState;

// TriggerId is a position in the scenario's trigger list and not a trigger's ID: index 0 means the
// trigger added first, whatever its ID.
Folder Condition(int32_t id, int32_t count, int32_t triggerIndex, const std::string& name = "c") {
  return Folder().Str("Name", name).Int("Id", id).Int("Count", count).Int("TriggerId", triggerIndex);
}

// The quest finds its main condition by comparing mainId with the conditions' Ids. An empty vector
// leaves its key out altogether, so the quest has no such array.
Folder QuestFolder(int32_t id, int32_t stars, int32_t mainId, std::vector<Folder> done, std::vector<Folder> fail = {}) {
  Folder quest;
  quest.Str("Name", "q" + std::to_string(id)).Int("ID", id).Int("Stars", stars).Str("ProgressMessage", "kill them");
  quest.Int("MainCondID", mainId);
  if (!done.empty()) quest.List("Done", done);
  if (!fail.empty()) quest.List("Fail", fail);
  return quest;
}

// A trigger that fires again and again, each time the client closes its dialog.
Folder Repeating(int32_t id, const std::string& dialog) {
  // RunOnce false and a cooldown of zero let the trigger start again after each firing, so one
  // trigger can feed a counter several times.
  return Folder().Int("ID", id).Int("Type", PVETriggerType::DialogEnded).Bool("RunOnce", false).Double("Cooldown", 0.0)
      .Str("DialogID", dialog);
}

// "state cur/max" of each QuestInfo queued, in order.
Lines Reports(const PveScenario& s) {
  // A line such as "40 0 1/3" reads as quest 40, in progress, one of three counted; state 1 is
  // done. The numbers come from the main condition.
  Lines lines;
  for (const QuestInfo* info : s.Sent<QuestInfo>()) {
    lines.push_back(std::to_string(info->ID) + " " + std::to_string(int32_t(info->State)) + " " +
                    std::to_string(info->CurrValue) + "/" + std::to_string(info->MaxValue));
  }
  return lines;
}

// One firing of the repeating trigger: its condition in one tick, its
// counter in the next, its restart after the cooldown in the third.
void Fire(PveScenario& s, const std::string& dialog) {
  s.CloseDialog(dialog);
  s.Ticks(3);
}

TEST(PVEQuest, OneDoneConditionOfThreeReportsEachFiringAndStopsCountingWhenDone) {
  PveScenario s;
  ScenarioTrigger* trigger = s.Add(Repeating(1, "kill"));
  std::unique_ptr<PVEQuest> quest = s.Quest(QuestFolder(40, 3, 7, {Condition(7, 3, 0)}));
  ASSERT_NE(quest->MainCondition(), nullptr);
  EXPECT_EQ(Reports(s), (Lines{"40 0 0/3"})) << "the initial report";
  // One firing more than the count of 3, to show that a complete counter stays at 3 and sends no
  // further report.
  for (int i = 0; i < 4; ++i) Fire(s, "kill");
  EXPECT_EQ(Reports(s), (Lines{"40 0 0/3", "40 0 1/3", "40 0 2/3", "40 1 3/3"})) << "the fourth firing reports nothing";
  EXPECT_EQ(quest->State(), QState::Done);
  EXPECT_EQ(quest->MainCondition()->Current(), 3);
  EXPECT_EQ(trigger->CurrentState(), ScenarioTrigger::State::InProgress) << "the trigger goes on firing";
  const QuestInfo* last = s.Sent<QuestInfo>().back();
  EXPECT_EQ(last->Stars, 3);
  EXPECT_EQ(last->ProgressInfo, "kill them");
}

TEST(PVEQuest, DoneNeedsEveryDoneConditionAndAnyFailConditionFailsForGood) {
  // Firings of conditions by slot: d0, d1 (done), f0 (fail); the state after each.
  struct Case {
    const char* name;
    std::vector<std::string> firings;
    std::vector<QState> states;
  };
  // Each case has one state per firing. In the third case f0 fails the quest at once; d0 then
  // reaches 1/1 and d1 2/2, which would complete the done conditions, but the state stays Fail.
  const std::vector<Case> cases = {
      {"the second done condition decides", {"d0", "d1", "d1"}, {QState::InProgress, QState::InProgress, QState::Done}},
      {"a fail after done", {"d0", "d1", "d1", "f0"}, {QState::InProgress, QState::InProgress, QState::Done, QState::Fail}},
      {"done after a fail stays failed", {"f0", "d0", "d1", "d1"}, {QState::Fail, QState::Fail, QState::Fail, QState::Fail}},
      {"a counted but incomplete done", {"d1", "d0"}, {QState::InProgress, QState::InProgress}},
  };
  for (const Case& c : cases) {
    PveScenario s;
    // The triggers t0, t1 and t2 get the IDs 1 to 3 and stand at positions 0 to 2, which is what
    // the conditions refer to.
    for (int32_t i = 0; i < 3; ++i) s.Add(Repeating(i + 1, "t" + std::to_string(i)));
    // d0 needs one firing, d1 two, f0 one; the main condition is d1.
    std::unique_ptr<PVEQuest> quest =
        s.Quest(QuestFolder(5, 2, 11, {Condition(10, 1, 0), Condition(11, 2, 1)}, {Condition(20, 1, 2)}));
    ASSERT_EQ(quest->MainCondition(), (*quest->DoneConditions())[1].get()) << c.name;
    for (size_t i = 0; i < c.firings.size(); ++i) {
      const std::string& f = c.firings[i];
      Fire(s, f == "d0" ? "t0" : f == "d1" ? "t1" : "t2");
      EXPECT_EQ(quest->State(), c.states[i]) << c.name << " after firing " << i;
    }
    // The extra one is the initial report. No case fires a condition beyond its count, so each
    // firing counts: four firings make five reports.
    EXPECT_EQ(s.Sent<QuestInfo>().size(), c.firings.size() + 1) << c.name << ": one report per counted firing";
    // The 2 is d1's count. The last case ends with a firing of d0, whose own count is 1, and the
    // report still shows 2.
    EXPECT_EQ(s.Sent<QuestInfo>().back()->MaxValue, 2) << c.name << ": the main condition's counter, whoever counted";
  }
}

TEST(PVEQuest, ReadsItsDefaultsAndRefusesBadTriggerIndices) {
  PveScenario s;
  s.Add(Repeating(1, "a"));
  // The capture has to start before the quest is read, because the errors are logged during
  // reading.
  Testing::LogCapture log;
  Folder notAFolder = QuestFolder(3, 1, 5, {Condition(5, 2, 0), Condition(6, 1, 9)});
  std::unique_ptr<PVEQuest> quest = s.Quest(
      notAFolder.Sub("Fail", Folder().Str("0", "no folder").Sub("1", Condition(7, 1, -1)).Sub("2", Folder())));
  // The order shows that Done is read before Fail. Index 9 is past the single trigger, the text
  // item gives the folder error, and the last two come from condition 7 and from the empty folder,
  // whose missing TriggerId is treated as -1.
  EXPECT_EQ(log.Formatted(),
            (Lines{"ERROR Invalid trigger Id: 9", "ERROR Quest q3: condition 0 of Fail is no folder: left empty",
                   "ERROR Invalid trigger Id: -1", "ERROR Invalid trigger Id: -1"}));
  ASSERT_TRUE(quest->DoneConditions().has_value());
  ASSERT_TRUE(quest->FailConditions().has_value());
  const PVEQuest::ConditionArray& done = *quest->DoneConditions();
  const PVEQuest::ConditionArray& fail = *quest->FailConditions();
  ASSERT_EQ(done.size(), 2u);
  // The bad item keeps its slot, so later conditions keep their positions and code that walks the
  // array must expect a null entry.
  ASSERT_EQ(fail.size(), 3u);
  EXPECT_TRUE(done[0]->IsDoneCondition());
  EXPECT_FALSE(done[1]->IsDoneCondition()) << "an unbound condition counts as a fail condition";
  EXPECT_EQ(fail[0], nullptr) << "a slot whose item is no folder stays empty";
  const PVEQuestTriggerCondition& defaults = *fail[2];
  EXPECT_EQ(defaults.Name(), "Untitled Quest");
  EXPECT_EQ(defaults.ID(), -1);
  EXPECT_EQ(defaults.CheckCounter(), 1);
  EXPECT_EQ(defaults.Quest(), quest.get());

  // Two firings fill condition 5, which needs 2. Condition 6 has no trigger and stays at 0 of 1,
  // and that alone holds the quest in progress.
  Fire(s, "a");
  Fire(s, "a");
  EXPECT_EQ(done[0]->Current(), 2);
  EXPECT_EQ(quest->State(), QState::InProgress) << "the unbound done condition never counts: no done";
  EXPECT_EQ(done[1]->Current(), 0);

  std::unique_ptr<PVEQuest> bare = s.Quest(Folder());
  EXPECT_EQ(bare->ID(), 0);
  EXPECT_EQ(bare->Name(), "");
  EXPECT_FALSE(bare->DoneConditions().has_value());
  EXPECT_FALSE(bare->FailConditions().has_value());
  EXPECT_EQ(bare->MainCondition(), nullptr);
  std::unique_ptr<PVEQuest> emptyDone = s.Quest(Folder().Sub("Done", Folder()));
  EXPECT_FALSE(emptyDone->DoneConditions().has_value()) << "an empty folder is no array";
}

TEST(PVEQuest, TheMainConditionIsTheLastReadWithItsIdAndWithoutOneNothingIsReported) {
  PveScenario s;
  s.Add(Repeating(1, "a"));
  // Both conditions carry Id 4 and listen to the same trigger; only their counts, 1 and 5, tell
  // which became the main one. The report 0/5 points to the fail condition.
  std::unique_ptr<PVEQuest> twice = s.Quest(QuestFolder(1, 1, 4, {Condition(4, 1, 0)}, {Condition(4, 5, 0)}));
  EXPECT_EQ(twice->MainCondition(), (*twice->FailConditions())[0].get()) << "fail conditions are read last";
  EXPECT_EQ(Reports(s), (Lines{"1 0 0/5"}));

  // Drops the first quest's initial report, so the next check sees only what follows.
  s.Queued.clear();
  std::unique_ptr<PVEQuest> noMain = s.Quest(QuestFolder(2, 1, 99, {Condition(4, 1, 0)}));
  // One firing moves three counters. The first quest's done condition completes and reports "1 1
  // 0/5", as the main counter has not moved yet; then its fail condition counts and reports 1/5.
  // The third belongs to noMain, which finishes silently.
  Fire(s, "a");
  EXPECT_EQ(noMain->State(), QState::Done);
  EXPECT_EQ(Reports(s), (Lines{"1 1 0/5", "1 1 1/5"}))
      << "each counter of the first quest reports its main counter; the quest without one reports nothing";

  auto unmanaged = std::make_unique<PVEQuest>(nullptr);
  // Built without the rig's helper, the quest has to be read first and then started by hand before
  // it can count.
  unmanaged->Deserialize(*QuestFolder(3, 1, 4, {Condition(4, 1, 0)}), s.Triggers);
  unmanaged->StartInit();
  Fire(s, "a");
  EXPECT_EQ(unmanaged->State(), QState::Done) << "a quest without manager works";
  // On this second firing the first quest's done condition is already full, so only its fail
  // condition counts, from 1/5 to 2/5. That adds a single line instead of two.
  EXPECT_EQ(Reports(s), (Lines{"1 1 0/5", "1 1 1/5", "1 1 2/5"})) << "and sends nothing; a complete counter neither";
}

TEST(PVEQuest, ACounterJoinsItsTriggersActionsAndArmsAnInactiveTrigger) {
  PveScenario s;
  ScenarioTrigger* bare = s.Add(Folder().Int("ID", 1).Int("Type", PVETriggerType::DialogEnded).Str("DialogID", "x"));
  ScenarioTrigger* busy = s.Add(Folder().Int("ID", 2).Int("Type", PVETriggerType::DialogEnded).Str("DialogID", "y")
                                    .Actions({Folder().Int("Type", PVEActionType::LogMessage).Str("Name", "log")}));
  // Attached before the quest is read, so that the activation caused by the new counter is
  // recorded in s.Changes.
  bare->SetDebug(&s);
  EXPECT_EQ(bare->CurrentState(), ScenarioTrigger::State::Inactive) << "a trigger without actions is never armed";
  std::unique_ptr<PVEQuest> quest = s.Quest(QuestFolder(1, 1, 1, {Condition(1, 1, 0, "first"), Condition(2, 1, 1)}));
  EXPECT_EQ(bare->CurrentState(), ScenarioTrigger::State::InProgress);
  EXPECT_EQ(s.Changes, (Lines{": activated"}));
  // The counter is an ordinary action of the trigger: it takes the condition's name and is
  // included in the number of actions to complete.
  ASSERT_EQ(bare->ActionCount(), 1);
  EXPECT_EQ(bare->Action(0)->TypeID(), PVEActionType::QuestCounterNotificator);
  EXPECT_EQ(bare->Action(0)->Name(), "first");
  EXPECT_EQ(bare->ActionsToCompleteCount(), 1);
  ASSERT_EQ(busy->ActionCount(), 2);
  EXPECT_EQ(busy->Action(1)->TypeID(), PVEActionType::QuestCounterNotificator) << "behind the existing actions";
  EXPECT_EQ(busy->ActionsToCompleteCount(), 2);

  // This fills only the first condition. The second listens to the other trigger, so the quest is
  // done only after "y" has fired as well.
  Fire(s, "x");
  EXPECT_EQ(quest->State(), QState::InProgress);
  EXPECT_EQ(bare->CurrentState(), ScenarioTrigger::State::Inactive) << "completed, and deactivated by its script";
  Fire(s, "y");
  EXPECT_EQ(quest->State(), QState::Done) << "the log action and the counter both ran";
  EXPECT_EQ(s.Calls, (Lines{"complete 1", "complete 2"}));
}

TEST(PVEQuest, ForceDoneCompletesTheDoneAndMainConditionsUnlessTheQuestFailed) {
  struct Case {
    const char* name;
    bool failFirst;
    QState expected;
  };
  for (const Case& c : {Case{"in progress", false, QState::Done}, Case{"failed", true, QState::Fail}}) {
    PveScenario s;
    s.Add(Repeating(1, "a"));
    s.Add(Repeating(2, "b"));
    // The main condition, 30, is a fail condition on trigger "b", while both done conditions
    // listen to "a" with counts of 4 and 2. ForceDone must therefore reach beyond the Done array
    // to complete it.
    std::unique_ptr<PVEQuest> quest =
        s.Quest(QuestFolder(8, 3, 30, {Condition(1, 4, 0), Condition(2, 2, 0)}, {Condition(30, 1, 1)}));
    if (c.failFirst) Fire(s, "b");
    // Started after the optional firing, so the captured log holds only what ForceDone writes.
    Testing::LogCapture log;
    quest->ForceDone();
    EXPECT_EQ(quest->State(), c.expected) << c.name;
    // The done conditions are completed in the failed case too; only the quest's state is kept.
    for (const auto& done : *quest->DoneConditions()) EXPECT_TRUE(done->IsComplete()) << c.name;
    EXPECT_TRUE(quest->MainCondition()->IsDoneCondition()) << c.name << ": the main condition counts as done";
    // The value is 1 on both paths: forced up from 0 in the first case, already counted by the
    // firing of "b" in the second.
    EXPECT_EQ(quest->MainCondition()->Current(), 1);
    EXPECT_EQ(log.Formatted(), (Lines{"DEBUG QUEST q8 FORCE DONE True"})) << c.name;
    const QuestInfo* last = s.Sent<QuestInfo>().back();
    EXPECT_EQ(last->State, c.expected) << c.name;
    EXPECT_EQ(last->CurrValue, 1);
  }
  PveScenario s;
  // This quest has neither conditions nor a main condition, so ForceDone has nothing to complete
  // and must cope with a null MainCondition().
  std::unique_ptr<PVEQuest> nothing = s.Quest(Folder().Int("ID", 9));
  nothing->ForceDone();
  EXPECT_EQ(nothing->State(), QState::InProgress) << "without a main condition nothing is decided";
  EXPECT_TRUE(s.Sent<QuestInfo>().empty());
}

}  // namespace
