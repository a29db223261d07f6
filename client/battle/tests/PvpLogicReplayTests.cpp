/*
 * Runs a seeded battle of the sample mission into an in-memory log, then drives a second battle
 * from that log and compares the two. Each run is condensed into an Ending while its battle still
 * exists, and the two values must be equal. The rig's topology, battle data and clock serve both
 * runs, but each run has its own listener and statistics tracker, so neither counts the other's
 * events. The recording has to be finished before its log is parsed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/common/replay/ReplayLog.h"
#include "battle/trusted/host/AsyncPveBattleHost.h"
#include "client/battle/session/LogicReplay.h"
#include "client/battle/session/ReplayTicks.h"
#include "client/battle/tests/SampleBattleRig.h"
#include "battle/common/protocol/BattleDescription.h"
#include "serializer/factory/WireCopy.h"
#include "testing/LogCapture.h"
#include "testing/battle/MemoryLogWriter.h"
#include "testing/battle/RecordingBattleListener.h"

using namespace ClientBattleTests;
using Action = Shared::Battle::Common::TickInfoUntrusted::Action;
using Shared::DeltaTime;

namespace {

constexpr int32_t SEED = 11;
// Caps the recording at 2400 frames of 50 ms, 120000 ms of ticks, should the battle not finish by
// itself.
constexpr int32_t MAX_FRAMES = 2400;

// What a battle ends with: its result (the start time left out) and where
// the trusted world stands.
struct Ending {
  std::string Digest;
  int32_t TimeMs = 0;
  bool Finished = false;
  int32_t Units = 0;

  // Compares all fields, so a field added to Ending joins the check by itself; add it to the
  // printing below too, or a mismatch in it won't show.
  bool operator==(const Ending&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Ending& e) {
  return out << e.Digest << " at " << e.TimeMs << " ms, finished " << e.Finished << ", " << e.Units << " units";
}

// Call it before the battle is destroyed, with the tracker that battle was built with. The
// description gets copies of the topology and players, so the rig's own stay usable for the second
// call.
Ending EndOf(Mixed::AsyncBattle& battle, SampleBattleRig& rig, Trusted::BattleStatisticsTracker& tracker) {
  Ending ending;
  ending.TimeMs = battle.Time().MilliSeconds();
  ending.Finished = battle.IsFinished();
  ending.Units = int32_t(battle.TrustedWorld().UnitRepository().All().size());
  Shared::Protocol::BattleDescription description(Serializer::WireCopy(*rig.Topology), rig.Role, Common::ClientId(1),
                                                  "m", Common::BattleScriptType::BattleScene_PVE_1,
                                                  Common::MatchMakerBasketType::Common,
                                                  Serializer::WireCopy(*rig.Players), -1, nullptr, false);
  auto result = tracker.PrepareBattleResult(description, Common::BattleMode::AsyncPVP, *battle.StatisticsSummary(),
                                            battle.GameTime().MilliSeconds());
  ending.Digest = result != nullptr ? Trusted::AsyncPveBattleHost::DigestOf(*result, 0, "") : "no result";
  return ending;
}

bool Logged(const Testing::LogCapture& log, const std::string& text) {
  for (const std::string& line : log.Texts()) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

// The asynchronous arena's battle recorded in process: the trusted records
// and the client world's boundary; the log plays back through the client
// records with a trusted world fed the recorded commands, to the same end,
// every command the client world sends the same as recorded.
TEST(PvpLogicReplay, ARecordedArenaBattlePlaysBackToTheSameEnd) {
  Testing::LogCapture log;
  SampleBattleRig rig;
  ASSERT_TRUE(rig.Loaded()) << (rig.Content.Errors.empty() ? "no content" : rig.Content.Errors[0]);
  Testing::Battle::MemoryLogWriter writer(false);
  // The head goes in before BuildWriter gets the same writer, so it precedes the battle's records.
  // Its seed must be the one the battle runs on.
  Common::ReplayWriterHelper::WriteHead(writer, 0, SEED, -1, rig.Data->MissionUid, Common::BattleMode::AsyncPVP,
                                        rig.Data->BattleScriptType, rig.Data->BasketType, *rig.Topology, *rig.Players);

  Testing::Battle::RecordingBattleListener listener;
  auto clientData = Client::Battle::Untrusted::SyncClientConstructionDataBuilder(&listener).Build();
  std::unique_ptr<Mixed::ReplayWriterBattle> recorded = Mixed::AsyncBattleReplay::BuildWriter(
      writer, SEED, Trusted::ConstructBattleScriptHeper::ConstructPVEBattleScript(*rig.Topology, rig.Channel), rig.Role,
      *rig.Data, *clientData, rig.Players.get(), nullptr, rig.Tracker.get(), &rig.Clock);
  // Borrowed from `recorded`: the pointer is dead after the reset below, so the ending is taken
  // first.
  auto* live = dynamic_cast<Mixed::AsyncBattle*>(recorded->Battle());
  ASSERT_NE(live, nullptr);
  for (int32_t frame = 0; frame < MAX_FRAMES && !recorded->IsFinished(); ++frame) {
    recorded->Tick(DeltaTime(SampleBattleRig::TICK_MS));
    recorded->VisualTick(DeltaTime(SampleBattleRig::TICK_MS));
  }
  const Ending expected = EndOf(*live, rig, *rig.Tracker);
  // Keeps the comparison from passing on two battles that barely ran.
  ASSERT_GT(expected.TimeMs, 5000);
  // The recording listener hands the client world's events on: the view
  // sees the battle.
  EXPECT_GT(listener.Count("AddUnit"), 3);
  EXPECT_EQ(recorded->Writer().OpenCalls(), 0);
  recorded->Destroy();
  recorded.reset();

  Common::ReplayLog replay(writer.Content, false);
  ASSERT_FALSE(replay.ticksUntrusted.empty());
  // Top level holds only outer calls, the callbacks nest inside them.
  int32_t depth = 0, callbacks = 0;
  // Starts raise the depth and ends lower it: outer start, callback start, end, end gives 1, 2, 1,
  // 0 and counts one callback. A depth left above zero means a call without its end.
  for (const auto& record : replay.ticksUntrusted) {
    if (record.IsStart) {
      if (depth == 0) {
        EXPECT_FALSE(record.IsCallback()) << int32_t(record.Act);
      }
      if (record.IsCallback()) ++callbacks;
      ++depth;
    } else {
      --depth;
    }
  }
  EXPECT_EQ(depth, 0);
  EXPECT_GT(callbacks, 0);

  Testing::Battle::RecordingBattleListener replayListener;
  auto replayData = Client::Battle::Untrusted::SyncClientConstructionDataBuilder(&replayListener).Build();
  // A fresh tracker, because the rig's already holds the recorded battle's statistics.
  Trusted::BattleStatisticsTracker replayTracker(*rig.Topology, &rig.Clock);
  // Takes neither the seed nor the rig's players, which both went into the log's head.
  std::unique_ptr<Mixed::AsyncBattleUntrustedReplay> played = Mixed::AsyncBattleUntrustedReplay::WithTrustedLogic(
      replay, Trusted::ConstructBattleScriptHeper::ConstructPVEBattleScript(*rig.Topology, rig.Channel), rig.Role,
      *replayData, nullptr, *rig.Data, &replayTracker, &rig.Clock);
  auto* again = dynamic_cast<Mixed::AsyncBattle*>(played->Battle());
  ASSERT_NE(again, nullptr);
  // The recording made at most 2400 visual ticks, so the cap leaves ten frames beyond one for
  // each.
  for (int32_t frame = 0; frame < MAX_FRAMES + 10 && !played->Ended() && !played->IsFinished(); ++frame) {
    // Frames of any length: playback moves by the recorded visual ticks.
    played->VisualTick(DeltaTime(frame % 2 == 0 ? 30 : 80));
  }
  EXPECT_EQ(EndOf(*again, rig, replayTracker), expected);
  EXPECT_EQ(replayListener.Count("AddUnit"), listener.Count("AddUnit"));
  // The capture has been open since before the recording, so either message fails the test
  // whichever run logged it.
  EXPECT_FALSE(Logged(log, "Verify Error")) << "the replayed client world sent other commands";
  EXPECT_FALSE(Logged(log, "Wrong replay state!"));
  played->Destroy();
}
