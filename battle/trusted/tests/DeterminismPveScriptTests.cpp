// A PvE mission run by the PvE battle script replays bit for bit: two runs
// from the same data, seed and client commands give the same per-tick lines
// (the events the client received, the game time, every unit's health and
// position as float bits); the digest of the lines is kept in
// tests/data/pve_script.txt. This file also runs in the determinism stage,
// under the other compiler, optimised. Write the digest anew after an
// intended change:
//   battle_trusted_tests_determinism --gtest_also_run_disabled_tests --gtest_filter='*RecordPveMission'

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testing/RecordedDigest.h"
#include "testing/trusted/PveMission.h"
#include "testing/trusted/TrustedTestNames.h"

namespace {

using namespace TrustedTestNames;
using Commands = PVEBattleScriptCommands;

// Built from the source root, not the working directory, so the recording test writes the same
// file that the replay test reads.
std::filesystem::path DigestPath() {
  return std::filesystem::path(CLIENT_SOURCE_DIR) / "battle" / "trusted" / "tests" / "data" / "pve_script.txt";
}

// The float's raw bits as a decimal number: 1.0f gives 1065353216. Values that differ only in the
// last bit, or 0.0 and -0.0, give different text, which rounded decimals could hide.
std::string Bits(float f) {
  uint32_t bits = 0;
  std::memcpy(&bits, &f, sizeof bits);
  return std::to_string(bits);
}

// An event of a type not tested here still adds the word "event" to its line, so its arrival
// counts towards the digest but its contents do not.
std::string Describe(const PVEBattleScriptEvent& evt) {
  if (const auto* q = dynamic_cast<const QuestInfo*>(&evt)) {
    return "quest " + std::to_string(q->ID) + " " + std::to_string(int32_t(q->State)) + " " +
           std::to_string(q->CurrValue) + "/" + std::to_string(q->MaxValue);
  }
  if (const auto* d = dynamic_cast<const ShowDialog*>(&evt)) return "dialog " + d->Dialog.ID;
  if (const auto* h = dynamic_cast<const HighlightHudElement*>(&evt)) return "highlight " + h->ActionId;
  return "event";
}

// The rig's battle seed (42).
std::vector<std::string> Play() {
  PveMission::Points points;
  points.push_back(CreepPoint(1, "North", {8, 9}, "creep"));
  points[0]->WaveDelay = 2.0f;
  points[0]->WavesCountLimit = 3;
  points.push_back(CreepPoint(2, "Boss", {9}, "boss"));
  points[1]->StartDelay = 3.0f;
  Folder wander = Folder().Int("Type", PVEActionType::ChangeStrategy).Str("Tag", "creep").Int("StrategyType", 2);
  // The ID "intro" ties three places together: this action, the DialogEnded trigger and the
  // CloseDialog command at tick 30. "h" likewise joins the highlight to StopHighlight at tick 45.
  Folder dialog = Folder().Int("Type", PVEActionType::ShowDialog).Str("ID", "intro");
  Folder highlight = Folder().Int("Type", PVEActionType::HudElementHighlight).Str("ID", "h").Bool("HoldWorld", true);
  Folder win = Folder().Int("Type", PVEActionType::EndBattle).Int("Result", 0).Double("AnimationOffset", 0.5);
  // Trigger 1 opens the dialog, trigger 2 follows its end with the highlight, trigger 3 repeats
  // the strategy change, and trigger 4 ends the battle once spawn point 2, the boss's, completes.
  std::vector<Folder> triggers = {
      Folder().Int("ID", 1).Int("Type", PVETriggerType::Timer).Float("ACTIVATION_TIME", 0.5f).Actions({dialog, wander}),
      Folder().Int("ID", 2).Int("Type", PVETriggerType::DialogEnded).Str("DialogID", "intro").Actions({highlight}),
      Folder().Int("ID", 3).Int("Type", PVETriggerType::Timer).Bool("RunOnce", false).Float("ACTIVATION_TIME", 1.0f)
          .Actions({wander}),
      Folder().Int("ID", 4).Int("Type", PVETriggerType::SpawnerComplete).Sub("Spawners", Folder().Int("0", 2))
          .Actions({win}),
  };
  auto quest = [](int32_t id, int32_t stars, int32_t index, int32_t count) {
    return Folder().Int("ID", id).Int("Stars", stars).Int("MainCondID", 1)
        .List("Done", {Folder().Int("Id", 1).Int("Count", count).Int("TriggerId", index)});
  };
  // The points are moved away here, so their delays and wave limit have to be set before this
  // line.
  PveMission m(std::move(points), triggers, {quest(1, 3, 1, 1), quest(2, 1, 2, 4)});
  std::vector<std::string> lines;
  // The bound of 400 stops a mission that never ends; the last line is then "running".
  for (int32_t tick = 0; tick < 400 && !m.Rig.World->IsFinished(); ++tick) {
    PVECommandList commands;
    if (tick == 30) commands.push_back(std::make_unique<Commands::CloseDialog>("intro"));
    if (tick == 45) commands.push_back(std::make_unique<Commands::StopHighlight>("h"));
    m.Channel.SendCommands(commands, m.Rig.World->TickEnd());
    // Done before the tick is run, at a fixed tick, so the win does not depend on the creeps or a
    // fight.
    if (tick == 120) {
      for (IUnitImpl* boss : m.Tagged("boss")) boss->KillMe(true);
    }
    m.Rig.Tick();
    std::string line = std::to_string(tick) + " t" + std::to_string(m.Rig.World->GameTime().MilliSeconds());
    // TickEnd() is read again because the world has ticked since the commands were sent.
    for (const PVEBattleScriptEvent* evt : *m.Channel.ExtractEvents(m.Rig.World->TickEnd())) line += " | " + Describe(*evt);
    // Units are written in the repository's own order, unsorted, so a change of that order alone
    // changes the digest.
    for (IUnitImpl* unit : m.Rig.World->UnitRepository().All()) {
      const Geom2d::Vector at = unit->Position();
      line += " ; " + std::to_string(unit->Id().mId) + ":" + std::to_string(unit->Health()) + ":" + Bits(at.x) + "," +
              Bits(at.y);
    }
    lines.push_back(line);
  }
  // One line more than the ticks played, so the result is never empty and the outcome is part of
  // the digest.
  lines.push_back(m.Rig.World->IsFinished() ? "finished" : "running");
  return lines;
}

TEST(PveScriptDeterminism, DISABLED_RecordPveMission) {
  ASSERT_TRUE(Testing::WriteRecordedDigest(DigestPath(), "FNV-1a of the per-tick lines of the PvE mission (seed 42)",
                                           Testing::LinesDigest(Play())));
}

// Two fresh runs are compared before the recorded digest: a difference there means the battle
// itself is not repeatable, while a failure of the digest alone means that its course has changed
// since the recording.
TEST(PveScriptDeterminism, TheMissionReplaysItsRecordedDigest) {
  const std::vector<std::string> first = Play();
  const std::vector<std::string> second = Play();
  // Equal sizes are required first, since the loop indexes both runs by the first one's length.
  ASSERT_EQ(first.size(), second.size());
  for (size_t tick = 0; tick < first.size(); ++tick) ASSERT_EQ(first[tick], second[tick]) << "tick " << tick;
  EXPECT_EQ(first.back(), "finished") << "the boss's spawn point completes and the end action wins";
  EXPECT_EQ(Testing::LinesDigest(first), Testing::ReadRecordedDigest(DigestPath()));
}

}  // namespace
