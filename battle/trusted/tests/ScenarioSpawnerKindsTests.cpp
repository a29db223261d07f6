// The scenario's spawner kinds in a PvE mission of real units: the
// triggers that wait for a spawn point's activation or for its group to
// complete, and the actions that restore a spawner or switch one of its
// groups.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "battle/trusted/scripts/PVEObjectFactory.h"
#include "battle/trusted/scripts/ScenarioAction.h"
#include "battle/trusted/scripts/UnitSpawner.h"
#include "testing/LogCapture.h"
#include "testing/trusted/PveMission.h"
#include "testing/trusted/TrustedTestNames.h"

namespace {

using namespace TrustedTestNames;
using Testing::LogCapture;
using Lines = std::vector<std::string>;
using State = ScenarioTrigger::State;

// Drives the spawner triggers and spawner actions in small missions. Folder builders make the
// triggers and a logging action, and the texts that action writes show which trigger fired and in
// what order. A test sets up its spawn points, builds the mission, moves it on with RunTo in
// milliseconds or with Ticks, kills units by tag where a group has to complete, and then compares
// the collected texts, the errors or the spawner's own state. Texts add up over a mission, so
// later checks include the earlier lines.
Folder Say(const std::string& text) { return Folder().Int("Type", PVEActionType::LogMessage).Str("MessageText", text); }
Folder Timer(int32_t id, float at, std::vector<Folder> actions) {
  return Folder().Int("ID", id).Int("Type", PVETriggerType::Timer).Float("ACTIVATION_TIME", at).Actions(actions);
}
// Lists are stored as a folder with the keys "0", "1" and so on. An empty vector still gives a
// folder, which is a different input from leaving the key out.
Folder Ints(const std::vector<int32_t>& values) {
  Folder list;
  for (size_t i = 0; i < values.size(); ++i) list.Int(std::to_string(i), values[i]);
  return list;
}
// The scenario's own log lines ("PVE Action Log: x") by their text, in order.
Lines Said(const LogCapture& log) {
  Lines said;
  const std::string mark = "PVE Action Log: ";
  for (const std::string& text : log.Texts()) {
    const size_t at = text.find(mark);
    // The logged text is wrapped in bold markup, so its last four characters are the closing tag.
    // They are cut off together with everything up to the mark: from a line logged for "later"
    // just "later" is left.
    if (at != std::string::npos) said.push_back(text.substr(at + mark.size(), text.size() - at - mark.size() - 4));
  }
  return said;
}
bool Has(const LogCapture& log, const std::string& line) {
  const Lines lines = log.Formatted();
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}
void KillAll(PveMission& m, const std::string& tag) {
  for (IUnitImpl* unit : m.Tagged(tag)) unit->KillMe(true);
}

TEST(ScenarioTriggerSpawnerActivated, FiresWhenItsSpawnPointsNextWaveIsMoved) {
  struct Case {
    const char* name;
    int32_t watched;
    bool runOnce;
    Lines said;
  };
  const std::vector<Case> cases = {
      {"its spawner, run once", 1, true, {"moved", "activated"}},
      {"another spawner's activation", 2, true, {"moved"}},
      {"a spawn point the world does not know", 7, true, {"moved"}},
      {"not run once: again after its cooldown", 1, false, {"moved", "activated", "moved", "activated"}},
  };
  for (const Case& c : cases) {
    LogCapture log;
    PveMission::Points points;
    points.push_back(CreepPoint(1, "North", {8}));
    points.push_back(CreepPoint(2, "South", {8}));
    // The first waves are 100 s away, far beyond the 3 s the test runs, so an activation seen here
    // comes from the action that moves the wave and not from a wave starting by itself.
    for (auto& point : points) point->StartDelay = 100.0f;
    Folder move = Folder().Int("Type", PVEActionType::SetDelaySpawner).Int("SpawnerID", 1).Int("StartDelay", 50);
    Folder watch = Folder().Int("ID", 2).Int("Type", PVETriggerType::SpawnerActivated).Int("SpawnerId", c.watched)
                       .Bool("RunOnce", c.runOnce).Actions({Say("activated")});
    // Moves the wave at 0.2 s and, when not run once, again at 2 s.
    PveMission m(std::move(points),
                 {Timer(1, 0.2f, {move, Say("moved")}), watch, Timer(3, 2.0f, {move, Say("moved")})});
    m.RunTo(1000);
    // The timer at 2 s is part of every mission, so the run-once cases are judged at 1 s, before a
    // second "moved" could appear.
    if (c.runOnce) {
      EXPECT_EQ(Said(log), c.said) << c.name;
      continue;
    }
    // No Cooldown is given, so the default of 1 s applies. The watcher fired shortly after 0.2 s
    // and is armed again well before the second move at 2 s.
    m.RunTo(3000);
    EXPECT_EQ(Said(log), c.said) << c.name;
  }
}

TEST(ScenarioTriggerSpawnerComplete, FiresOnceEveryListedSpawnPointCompletedItsGroup) {
  struct Case {
    const char* name;
    std::vector<int32_t> spawners;
    bool listed;
    Lines afterNorth;
    Lines afterSouth;
  };
  const std::vector<Case> cases = {
      {"both listed", {1, 2}, true, {}, {"complete"}},
      {"one listed", {2}, true, {}, {"complete"}},
      {"none listed: at once", {}, true, {"complete"}, {"complete"}},
      {"no folder: at once", {}, false, {"complete"}, {"complete"}},
      {"a listed point the world does not know never completes", {1, 9}, true, {}, {}},
      {"a point listed twice waits for a second completion", {2, 2}, true, {}, {}},
  };
  // Killing the south group gives one completion of point 2. That settles the list {2}, and {1, 2}
  // once north is dead too, but {2, 2} still has an entry open and {1, 9} waits for a point that
  // does not exist.
  for (const Case& c : cases) {
    LogCapture log;
    PveMission::Points points;
    points.push_back(CreepPoint(1, "North", {8}, "north"));
    points.push_back(CreepPoint(2, "South", {9, 8}, "south"));
    Folder trigger = Folder().Int("ID", 4).Int("Type", PVETriggerType::SpawnerComplete).Actions({Say("complete")});
    // Without this call the trigger has no Spawners key at all; the empty list and the missing one
    // are separate cases with the same outcome.
    if (c.listed) trigger.Sub("Spawners", Ints(c.spawners));
    PveMission m(std::move(points), {trigger});
    m.Ticks(2);
    ASSERT_EQ(m.Tagged("south").size(), 2u) << c.name;
    KillAll(m, "north");
    // One tick lets the trigger see the completion and the next lets its action write the text.
    m.Ticks(2);
    EXPECT_EQ(Said(log), c.afterNorth) << c.name;
    KillAll(m, "south");
    m.Ticks(2);
    EXPECT_EQ(Said(log), c.afterSouth) << c.name;
  }
}

TEST(ScenarioTriggerSpawnerComplete, ARestartForgetsTheCompletionsButKeepsListening) {
  LogCapture log;
  PveMission::Points points;
  points.push_back(CreepPoint(1, "North", {8}, "north"));
  points[0]->LiveWhenAllDead = true;
  Folder restore = Folder().Int("Type", PVEActionType::RestoreSpawner).Int("SpawnerID", 1).Str("GroupName", "");
  // The trigger restores the very spawner it waits for, so each completion brings back the unit
  // whose death can cause the next one.
  PveMission m(std::move(points),
               {Folder().Int("ID", 4).Int("Type", PVETriggerType::SpawnerComplete).Bool("RunOnce", false)
                    .Double("Cooldown", 0.1).Sub("Spawners", Ints({1})).Actions({Say("complete"), restore})});
  m.Ticks(2);
  KillAll(m, "north");
  m.Ticks(4);
  EXPECT_EQ(Said(log), (Lines{"complete"}));
  ASSERT_EQ(m.Tagged("north").size(), 1u) << "the restore brought the unit back";
  // Ten ticks are 0.5 s, longer than the cooldown of 0.1 s, so the trigger has restarted by then.
  // A completion kept over the restart would have logged a second "complete" here.
  m.Ticks(10);
  EXPECT_EQ(Said(log), (Lines{"complete"})) << "after the restart it waits for the next completion";
  KillAll(m, "north");
  m.Ticks(4);
  EXPECT_EQ(Said(log), (Lines{"complete", "complete"}));
}

TEST(ScenarioSpawnerActions, RestoreAndGroupSwitchReachTheSpawnerOrSayWhyNot) {
  LogCapture log;
  PveMission::Points points;
  points.push_back(CreepPoint(1, "North", {8, 9}, "north"));
  points[0]->LiveWhenAllDead = true;
  points[0]->WaveDelay = 1.0f;
  points[0]->WavesCountLimit = -1;
  PveMission m(std::move(points),
               {Timer(1, 5.0f,
                      {Folder().Int("Type", PVEActionType::RestoreSpawner).Int("SpawnerID", 1).Str("GroupName", ""),
                       Folder().Int("Type", PVEActionType::RestoreSpawner).Int("SpawnerID", 6).Str("GroupName", "x")})});
  m.RunTo(100);
  ASSERT_EQ(m.Tagged("north").size(), 2u);
  KillAll(m, "north");
  m.Ticks(1);
  EXPECT_TRUE(m.Tagged("north").empty());
  m.RunTo(5200);
  EXPECT_GE(m.Tagged("north").size(), 2u) << "the corpses stand up again";
  EXPECT_TRUE(Has(log, "ERROR ScenarioActionRestoreSpawner.Execute: cant restore spawner 6. _targetSpawner == null"));

  // No data type builds the group switch: made by hand, it still works.
  PVEObjectFactory& factory = m.Rig.World->Factory().GetPVEObjectFactory();
  Folder data = Folder().Int("Type", PVEActionType::ActivateSpawnGroup).Int("SpawnerID", 1).Str("GroupName", "North")
                    .Bool("Activate", false);
  EXPECT_EQ(factory.CreateAction(nullptr, *data), nullptr);
  EXPECT_TRUE(Has(log, "ERROR Can't create action of type 22"));
  auto* spawner = dynamic_cast<UnitSpawner*>(m.Rig.World->FindSpawner(Shared::ID<Shared::Battle::Common::SpawnPointData>(1)));
  ASSERT_NE(spawner, nullptr);
  struct Case {
    int32_t spawnerId;
    bool activate;
    bool enabledAfter;
  };
  // The rows share one spawner and build on each other: the first switches the group off, the
  // second on again, and the third names the unknown spawner 3 and has to leave it on.
  for (const Case& c : {Case{1, false, false}, Case{1, true, true}, Case{3, false, true}}) {
    ScenarioActionActivateSpawnGroup action;
    action.Deserialize(*Folder().Int("Type", PVEActionType::ActivateSpawnGroup).Int("SpawnerID", c.spawnerId)
                            .Str("GroupName", "North").Bool("Activate", c.activate));
    // With no trigger around the action, the test makes the calls itself. Activate has to come
    // before Tick, and a single Tick completes the action because no TimeOffset is set.
    action.Activate(*m.Rig.World);
    action.Tick(*m.Rig.World);
    EXPECT_EQ(action.CurrentState(), ScenarioAction::State::Complete);
    EXPECT_EQ(spawner->IsGroupEnabled("North"), c.enabledAfter) << c.spawnerId << c.activate;
  }
  EXPECT_TRUE(Has(log, "ERROR ScenarioActionActivateSpawnGroup.Execute: cant activate spawn group North in spawner 3. "
                       "_targetSpawner == null"));
}

// Switching a spawn point on and off and moving its next wave reach the
// spawn point by its map id, or say which id the world does not know.
TEST(ScenarioSpawnerActions, ActivateAndDelayReachTheSpawnPointOrNameTheMissingId) {
  struct Case {
    const char* name;
    Folder action;
    bool enabledAfter;
    int32_t nextWaveMs;  // of spawn point 1, -1: unchanged
    Lines errors;
  };
  const std::vector<Case> cases = {
      {"switched off", Folder().Int("Type", PVEActionType::ActivateSpawner).Int("SpawnerID", 1).Bool("Activate", false),
       false, -1, {}},
      {"an unknown point to switch",
       Folder().Int("Type", PVEActionType::ActivateSpawner).Int("SpawnerID", 7).Bool("Activate", false), true, -1,
       {"ERROR ScenarioActionActivateSpawner.Execute: cant activate spawner 7 _targetSpawner == null"}},
      {"the next wave 3 s after the tick start",
       Folder().Int("Type", PVEActionType::SetDelaySpawner).Int("SpawnerID", 1).Int("StartDelay", 3), true, 3150, {}},
      {"an unknown point to delay",
       Folder().Int("Type", PVEActionType::SetDelaySpawner).Int("SpawnerID", 8).Int("StartDelay", 3), true, -1,
       {"ERROR PVEActionActivateSpawner.Execute: _targetSpawner == null id:8"}},
  };
  // The expected 3150 ms comes from the timer at 0.1 s: it fires in the tick ending at 150 ms, the
  // action steps in the tick starting there, and 3 s are added to that start. The rows with an
  // unknown id must leave point 1 enabled and its wave where it was.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PveMission::Points points;
    points.push_back(CreepPoint(1, "North", {8}));
    points[0]->StartDelay = 100.0f;
    PveMission m(std::move(points), {Timer(1, 0.1f, {c.action})});
    auto* spawner =
        dynamic_cast<UnitSpawner*>(m.Rig.World->FindSpawner(Shared::ID<Shared::Battle::Common::SpawnPointData>(1)));
    ASSERT_NE(spawner, nullptr);
    // Read before the mission runs, so "unchanged" is compared with the value the mission itself
    // set up.
    const Shared::Time before = spawner->NextWaveStartSpawnTime();
    LogCapture log;
    m.RunTo(400);
    Lines errors;
    for (const std::string& line : log.Formatted()) {
      if (line.rfind("ERROR", 0) == 0) errors.push_back(line);
    }
    // The whole list is compared, so an unexpected extra error fails a row just as a missing one
    // does.
    EXPECT_EQ(errors, c.errors);
    EXPECT_EQ(spawner->Enable(), c.enabledAfter);
    EXPECT_EQ(spawner->NextWaveStartSpawnTime(),
              c.nextWaveMs < 0 ? before : Shared::Time(c.nextWaveMs));
  }
}

}  // namespace
