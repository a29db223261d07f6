// The application loop around one battle: the lobby's start makes the
// asynchronous context of the sample mission, BattleLoading loads its scene
// and makes the battle state machine, the bots play the battle through, the
// result goes to the battle results (sent to the meta double, or kept while
// not connected), and the loop returns through AfterBattle and the "Loading"
// scene to the lobby. The failures of a context (no nest, no scene, a battle
// that loses its connection) come back to the lobby with a log line.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "client/app/inventory/BattleResults.h"
#include "client/app/inventory/MissionsSubService.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/loop/BattleContexts.h"
#include "client/app/loop/BattleStates.h"
#include "client/app/network/MetaProtocol.h"
#include "client/battle/session/BattleStateMachine.h"
#include "log/setup/YALGameConfig.h"
#include "platform/prefs/Preferences.h"
#include "testing/LogCapture.h"
#include "testing/app/BattleLoopRig.h"
#include "testing/app/MetaServerDouble.h"
#include "testing/app/StatisticRecorder.h"
#include "testing/meta/MetaKinds.h"

namespace {

using Client::Battle::ExitReason;
using Client::CoreLoop::CoreLoopState;
using Testing::App::BattleLoopRig;
namespace CL = Client::CoreLoop;
namespace MetaCommon = Shared::Meta::Common;

bool Has(const std::vector<std::string>& lines, const std::string& part) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

// The loop with the sample content and its resource system ready.
struct LoopFixture {
  LoopFixture() { ready = rig.Loaded() && rig.StartResources(); }
  BattleLoopRig rig;
  Testing::App::StatisticRecorder statistics;
  bool ready = false;
};

TEST(BattleLoop, WithoutTheMetaServerTheResultWaitsForTheNextLobbyAndTheLoopGoesThroughLoading) {
  LoopFixture f;
  ASSERT_TRUE(f.ready);
  Testing::LogCapture log;
  BattleLoopRig& rig = f.rig;
  const std::string counter = CL::BattleStarter::TryCounterKey(rig.Mission().Name);
  EXPECT_EQ(Platform::Prefs::Preferences().GetInt(counter, 0), 0);
  rig.StartSampleMission();
  EXPECT_EQ(rig.Machine().CurrentStateType(), CoreLoopState::BattleLoading);
  EXPECT_EQ(Platform::Prefs::Preferences().GetInt(counter, 0), 1);
  EXPECT_TRUE(rig.BattleWindows().NeverSleep);
  EXPECT_EQ(rig.BattleWindows().Lines.front(), "close all forced");
  EXPECT_TRUE(Has(rig.Windows().Lines, "open 6"));
  // The battle state machine comes with the battle loading scene.
  EXPECT_EQ(rig.Machine().BattleStateMachine(), nullptr);
  ASSERT_TRUE(rig.RunUntil([&] { return rig.Machine().BattleStateMachine() != nullptr; }, 100));
  ASSERT_TRUE(rig.RunUntilState(CoreLoopState::Battle));
  EXPECT_EQ(rig.Meta().Data().LastMissionGuid, rig.Mission().Uid);
  ASSERT_TRUE(rig.RunUntilState(CoreLoopState::Loading));
  EXPECT_EQ(rig.Switches, (std::vector<std::string>{"BattleLoading", "Battle", "Loading"}));
  rig.RunUntil([] { return false; }, 2);
  EXPECT_EQ(rig.Machine().BattleStateMachine(), nullptr);

  // Not connected: kept for the next lobby start, with what the battle gave.
  ArvMeta::PlayerData::BattleResults* results = rig.Meta().Data().BattleResults();
  ASSERT_NE(results, nullptr);
  ASSERT_EQ(results->DelayedResults().size(), 1u);
  const auto& kept = results->DelayedResults().front();
  EXPECT_EQ(kept.MissionUID, rig.Mission().Uid);
  EXPECT_EQ(kept.MissionName, rig.Mission().Name);
  EXPECT_EQ(kept.BattleID, CL::AsyncBattleContext::UNKNOWN_BATTLE_ID);
  EXPECT_EQ(kept.ExitReason, ExitReason::BattleFinished);
  EXPECT_EQ(kept.FinishInfo.MissionUid, rig.Mission().Uid);
  // The sample mission is won by the bots.
  EXPECT_TRUE(kept.FinishInfo.IsWin);
  if (kept.FinishInfo.IsWin) {
    // A win carries the heroes' end values back from the nest's copy.
    ASSERT_TRUE(kept.FinishInfo.HeroHps.has_value());
    ASSERT_FALSE(kept.FinishInfo.HeroHps->empty());
    EXPECT_GE(kept.FinishInfo.HeroHps->front().Hps, 0.0f);
  }
  // No meta connection: no start statistics.
  EXPECT_TRUE(f.statistics.Battles.empty());
  bool exited = false;
  for (const auto& line : log.Texts()) exited |= line.rfind("Exiting state <Client.CoreLoop.BattleLoadingState> after ", 0) == 0;
  EXPECT_TRUE(exited);
}

}  // namespace
