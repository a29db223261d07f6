// The client's battle session with the trusted world on the local battle
// server's thread, apart from the client world: for the session's length
// the player's hero is predicted, with its correction, and off again after;
// in process, where both worlds share one battle state, nothing is
// predicted. Either way the sample mission plays the same battle: its
// result, stars and digest.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/AppRun.h"
#include "app/SessionRun.h"
#include "battle/common/descriptions/AiTemplates.h"
#include "battle/common/descriptions/Descriptions.h"
#include "battle/common/descriptions/MapData.h"
#include "battle/common/descriptions/MissionsData.h"
#include "battle/common/descriptions/PlayerData.h"
#include "battle/common/targeting/TargetSelectors.h"
#include "battle/trusted/algorithms/UnitFormulas.h"
#include "battle/trusted/content/ContentCheck.h"
#include "battle/trusted/content/FolderResourcesProvider.h"
#include "client/battle/world/ClientEntities.h"
#include "client/battle/world/MovementPrediction.h"
#include "core/time/UnixTime.h"

namespace {

namespace Common = Shared::Battle::Common;
namespace Trusted = Shared::Battle::Trusted;
namespace Untrusted = Client::Battle::Untrusted;

TEST(SessionPrediction, TheLocalServerSessionPredictsWithCorrectionAndPlaysTheSameBattle) {
  ASSERT_TRUE(ClientApp::RegisterModels());
  Trusted::UnitType::EnsureRegistered();
  Common::TargetSelectorConstructor::RegisterAdditionalTargetSelectors();
  Trusted::Content::FolderResourcesProvider provider(CLIENT_CONTENT_DIR);
  // The check hands the battle's data files over, as the client's run does.
  ASSERT_TRUE(Trusted::Content::ContentCheck::Run(provider).Ok());
  std::unique_ptr<Common::IMissionsData> missions = provider.LoadMissionData();
  ASSERT_NE(missions, nullptr);
  const Common::MissionInfo* mission = missions->GetMission("mission.mossbank_ford");
  ASSERT_NE(mission, nullptr);
  std::unique_ptr<Common::IMapData> map = provider.LoadMapData(mission->PathToMapData);
  std::unique_ptr<Common::Descriptions> descriptions =
      provider.LoadUnitsDescriptions(Trusted::Content::ContentPaths::HERO_DESCRIPTIONS);
  std::unique_ptr<Common::AiTemplateDescContainer> templates = provider.LoadAiTemplatesData();
  std::unique_ptr<Common::PlayerDataSet> players = provider.LoadPlayerDataSet();
  ASSERT_TRUE(map && descriptions && templates && players);
  Trusted::PveBattleStart start;
  start.Mission = mission;
  start.Map = map.get();
  start.Descriptions = descriptions.get();
  for (const auto& t : templates->data) start.AiTemplates.push_back(t.get());
  start.Players = players.get();

  std::string digests[2];
  for (const bool onServer : {false, true}) {
    SCOPED_TRACE(onServer ? "local server" : "in process");
    ClientApp::SessionOptions options;
    options.Seed = 7;
    options.LocalServer = onServer;
    options.Clock = Shared::UnixTime::UnixTimeToDateTime(1767225600);
    int32_t seen = 0;
    int32_t predicted = 0;
    int32_t correcting = 0;
    // Every 10 s of battle, on the thread the trusted world runs on.
    options.OnProgress = [&](const Trusted::PveProgress&) {
      ++seen;
      predicted += Untrusted::UnitImplYal::HasPredictionFactory() ? 1 : 0;
      correcting += Untrusted::PredictionComponentYal::Kind() == Untrusted::PredictionKind::WithCorrection ? 1 : 0;
    };
    std::string replay;
    const Trusted::PveBattleOutcome outcome = ClientApp::PlaySession(start, options, provider, replay);
    ASSERT_NE(outcome.Result, nullptr) << outcome.Failure;
    EXPECT_TRUE(outcome.Finished) << outcome.Ticks << " ticks, " << outcome.Failure;
    ASSERT_GT(seen, 0);
    EXPECT_EQ(predicted, onServer ? seen : 0);
    EXPECT_EQ(correcting, onServer ? seen : 0);
    EXPECT_FALSE(Untrusted::UnitImplYal::HasPredictionFactory()) << "the prediction stays installed after the session";
    EXPECT_EQ(Untrusted::PredictionComponentYal::Kind(), Untrusted::PredictionKind::Trusted);
    digests[onServer ? 1 : 0] = outcome.Digest;
  }
  EXPECT_FALSE(digests[0].empty());
  EXPECT_EQ(digests[1], digests[0]);
}

}  // namespace
