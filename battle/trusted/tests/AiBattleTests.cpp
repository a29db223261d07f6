// The battle of bots end to end (AiBattle.h), from data files written into a
// temporary folder and read back: the creeps report their waypoints in
// order, both sides hit, shoot and die, every bot queues at most one
// command of each kind per tick, and the script ends the battle when a side
// is gone.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "battle/common/tests/AbilityDataSupport.h"
#include "testing/trusted/AiBattle.h"
#include "testing/LogCapture.h"

namespace {

using namespace Testing::Trusted::AiBattle;

Files ThroughAFolder(const Files& files) {
  AbilityDataTest::TempFolder folder;
  Files read;
  read.resources = AbilityDataTest::TempFolder::Read(
      folder.Write(SetResorcesBlobDataHelper::RESOURCES_BLOB_NAME, files.resources));
  read.algorithms = AbilityDataTest::TempFolder::Read(
      folder.Write(SetResorcesBlobDataHelper::ALGORITHMS_BLOB_NAME, files.algorithms));
  read.templates = AbilityDataTest::TempFolder::Read(folder.Write("AiTemplates.bytes", files.templates));
  return read;
}

TEST(AiBattle, BotsOfBothSidesFightUntilOneSideIsGone) {
  Testing::LogCapture log;
  Battle battle(ThroughAFolder(WriteFiles()), 42);
  ASSERT_TRUE(battle.Loaded());
  battle.Play();
  std::string seen;
  for (const std::string& text : log.Texts()) {
    if (seen.size() < 2000) seen += text + "\n";
  }
  ASSERT_GT(battle.EndTick, 0) << "the script ended no battle: " << battle.Hits.size() << " hits, " << battle.Moves
                               << " moves, " << battle.Casts << " casts, " << battle.Reports << " reports; last "
                               << (battle.Lines.empty() ? std::string() : battle.Lines.back()) << "\n"
                               << seen;
  EXPECT_TRUE(battle.Rig().World->IsFinished());
  EXPECT_EQ(int32_t(battle.Lines.size()), battle.EndTick + 1);
  EXPECT_TRUE(battle.Winner == kLeft.TeamId() || battle.Winner == kRight.TeamId());

  const std::vector<Battle::Seen> units = battle.Units();
  const std::vector<UnitPlan> plans = Plans();
  ASSERT_EQ(units.size(), plans.size());
  // Creeps and the leader report their waypoints in order, from the first.
  for (size_t i = 0; i < units.size(); ++i) {
    const std::vector<Vector>& path = plans[i].waypoints;
    if (path.empty()) {
      EXPECT_TRUE(units[i].waypoints.empty()) << units[i].tag;
      continue;
    }
    ASSERT_FALSE(units[i].waypoints.empty()) << units[i].tag;
    EXPECT_EQ(units[i].waypoints.front(), 0) << units[i].tag;
    for (size_t k = 1; k < units[i].waypoints.size(); ++k) {
      EXPECT_GE(units[i].waypoints[k], units[i].waypoints[k - 1]) << units[i].tag;
      EXPECT_LE(units[i].waypoints[k], units[i].waypoints[k - 1] + 1) << units[i].tag;
    }
  }
  // The leader got past the platform before the fight.
  EXPECT_GE(units[0].waypoints.back(), 2);

  // Both sides hit in melee and shoot; both lose units.
  std::set<std::pair<int32_t, int32_t>> kinds;  // (team of the affector, ability)
  for (const Battle::Hit& hit : battle.Hits) {
    const Battle::Seen* affector = battle.Find(hit.affector);
    const Battle::Seen* target = battle.Find(hit.target);
    ASSERT_NE(affector, nullptr);
    ASSERT_NE(target, nullptr);
    EXPECT_NE(affector->role.TeamId(), target->role.TeamId());
    EXPECT_LT(hit.change, 0);
    kinds.insert({affector->role.TeamId(), hit.ability});
  }
  EXPECT_TRUE(kinds.contains({kLeft.TeamId(), MELEE}));
  EXPECT_TRUE(kinds.contains({kRight.TeamId(), MELEE}));
  EXPECT_TRUE(kinds.contains({kLeft.TeamId(), SHOT}));
  EXPECT_TRUE(kinds.contains({kRight.TeamId(), SHOT}) || kinds.contains({kRight.TeamId(), TOWER_SHOT}));
  std::set<int32_t> lost;
  for (const Battle::Seen& s : units) {
    if (s.died) lost.insert(s.role.TeamId());
  }
  EXPECT_EQ(lost.size(), 2u);

  EXPECT_LE(battle.MostOfAKind, 1);
  EXPECT_GT(battle.Moves, 0);
  EXPECT_GT(battle.Casts, 0);
  EXPECT_GT(battle.Reports, 0);
}

}  // namespace
