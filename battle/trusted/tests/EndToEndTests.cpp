// A whole battle of the single trusted world on the in-process pipe: two
// players and God, heroes and creeps from the script, 300 ticks of both
// players' command blocks with a disconnect and a reconnect. Each player's
// client world keeps every unit it was sent at the trusted unit's full
// state after every tick; the battle recorded with full state into a gzip
// file reads back tick for tick and replays into a fresh world seeded from
// its head without a random, time or verify error and with the same
// messages. The battle runs over test units and over the world's own
// trusted units, which also fight, die, come back and level up.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "battle/common/replay/LogWriters.h"
#include "battle/common/replay/ReplayLog.h"
#include "battle/trusted/tests/TrustedSupport.h"
#include "testing/LogCapture.h"
#include "testing/trusted/EndToEndBattle.h"
#include "testing/TempFolder.h"

namespace {

using Shared::Battle::Trusted::IUnitImpl;
using Testing::Trusted::EndToEndBattle;
using TrustedTest::Logged;

using Testing::TempFolder;

std::string Joined(const std::vector<std::string>& lines, size_t most = 10) {
  std::string out;
  for (size_t i = 0; i < lines.size() && i < most; ++i) out += lines[i] + "\n";
  return out;
}

void E2ERecordAndReplay(bool realUnits, bool inertial = false) {
  TempFolder folder;
  constexpr int32_t SEED = 1234;
  std::vector<std::vector<std::string>> recordedMessages;
  std::string path;
  {
    Shared::Battle::Common::FileStreamLogWriter file(folder.Root().string(), "e2e.replay.zip", "sha", true);
    path = file.Path();
    EndToEndBattle::WriteHead(file, SEED);
    EndToEndBattle::Options options;
    options.seed = SEED;
    options.record = &file;
    options.realUnits = realUnits;
    options.inertial = inertial;
    EndToEndBattle battle(options);
    battle.Run();
    if (inertial) {
      // The heroes ran, jumped (twice in a row now and then), crouched and
      // landed on the floor without ever sinking into it; the creeps moved
      // freely and some stopped at the floor.
      ASSERT_EQ(battle.Heroes().size(), 2u);
      for (const auto id : battle.Heroes()) {
        IUnitImpl* hero = battle.Rig().World->FindUnitImpl(id);
        ASSERT_NE(hero, nullptr);
        EXPECT_EQ(hero->MovementType(), Shared::Battle::UnitMovementType::Constraint);
        auto* data = dynamic_cast<Shared::Battle::Common::UnitData*>(hero->Data());
        ASSERT_NE(data, nullptr);
        EXPECT_TRUE(data->InertialState()->IsInertial());
      }
      EXPECT_GT(battle.OnGround, 100);
      EXPECT_GT(battle.InAir, 20);
      EXPECT_GT(battle.Crouched, 5);
      EXPECT_GE(battle.ShapeChanges, 6) << "base, jump and crouch, each sent on change only";
      EXPECT_LT(battle.ShapeChanges, battle.InAir) << "a shape state is sent on change, not every tick";
      EXPECT_GT(battle.FlagChanges, 6);
      EXPECT_EQ(battle.BelowFloor, 0);
      EXPECT_GT(battle.HighestHero, 2.5f) << "a double jump rises above the first jump's height";
      EXPECT_GT(battle.WallHits, 0);
    }
    if (realUnits) {
      // Creeps were hit to death, shields took some of it, corpses came
      // back after their wait, the first hero reached level 3.
      EXPECT_GT(battle.Hits, 20);
      EXPECT_GT(battle.Absorbed, 0);
      EXPECT_GE(battle.Deaths, 3);
      EXPECT_GE(battle.Revivals, 2);
      EXPECT_EQ(battle.HeroLevel, 3);
    }
    EXPECT_TRUE(battle.Mismatches.empty()) << battle.Mismatches.size() << " differences, first:\n"
                                           << Joined(battle.Mismatches);
    // Both clients held all twelve units most of the battle.
    EXPECT_GT(battle.Compared, int64_t(12 * 2 * 200));
    EXPECT_GE(battle.Created, int64_t(12 * 3)) << "the first two clients and the returning one";
    EXPECT_GT(battle.Applied, int64_t(2 * 250));
    EXPECT_EQ(battle.Refused, 0);
    for (size_t tick = 0; tick < size_t(EndToEndBattle::TICKS); ++tick) {
      recordedMessages.push_back(battle.TickMessages(tick));
    }
  }

  auto log = Shared::Battle::Common::LoadReplayLogHelper::LoadReplayLog(path, false);
  ASSERT_EQ(log->ticks.size(), size_t(EndToEndBattle::TICKS)) << "one record per tick";
  EXPECT_EQ(log->rndSeed, SEED);
  EXPECT_TRUE(log->fullState);
  size_t blocks = 0;
  for (size_t tick = 0; tick < log->ticks.size(); ++tick) {
    const auto& record = log->ticks[tick];
    EXPECT_EQ(record.time, Shared::Time(int32_t(tick) * 50)) << tick;
    ASSERT_TRUE(record.stateData.has_value());
    EXPECT_FALSE(record.stateData->empty());
    for (const auto& client : record.clientInfos) blocks += client.ticksData.size();
  }
  // Both players every tick but the first, less the second's absence.
  EXPECT_EQ(blocks, size_t(2 * (EndToEndBattle::TICKS - 1) -
                           (EndToEndBattle::RETURN_TICK - EndToEndBattle::LEAVE_TICK)));
  EXPECT_EQ(log->ticks[0].connects.size(), 2u);
  EXPECT_EQ(log->ticks[size_t(EndToEndBattle::LEAVE_TICK)].connects.size(), 1u);
  EXPECT_TRUE(log->ticks[size_t(EndToEndBattle::LEAVE_TICK)].connects[0].isDisconnect);

  Testing::LogCapture capture;
  EndToEndBattle::Options options;
  options.seed = log->rndSeed;
  options.replay = log.get();
  options.realUnits = realUnits;
  options.inertial = inertial;
  EndToEndBattle replayed(options);
  replayed.Run();
  EXPECT_TRUE(log->ticks.empty()) << "every record consumed";
  for (const char* text : {"Wrong random", "WrongTime", "Verify Error"}) {
    EXPECT_FALSE(Logged(capture, text)) << text;
  }
  EXPECT_TRUE(replayed.Mismatches.empty()) << Joined(replayed.Mismatches);
  for (size_t tick = 0; tick < size_t(EndToEndBattle::TICKS); ++tick) {
    ASSERT_EQ(replayed.TickMessages(tick), recordedMessages[tick]) << "tick " << tick;
  }
}

TEST(EndToEnd, ClientsKeepUpAndTheRecordedBattleReplaysTheSame) { E2ERecordAndReplay(false); }

// The same battle over the world's own trusted units.
TEST(EndToEnd, RealUnitsKeepTheClientsEqualAndReplayTheSame) { E2ERecordAndReplay(true); }

// Heroes that run, jump and crouch through the inertial solver on a level.
TEST(EndToEnd, InertialHeroesKeepTheClientsEqualAndReplayTheSame) { E2ERecordAndReplay(true, true); }

}  // namespace
