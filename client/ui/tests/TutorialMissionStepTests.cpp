// The first-mission step against the meta-server double: the player's first
// hero is sent into the step's story mission, the battle starts with it, the
// lobby's return opens the map and the campaign window, and the stage
// reaches the server once. A start the server refuses, or one with the
// connection down, closes the spinner and ends the step; a player without
// heroes, or a mission that is not in the map, starts nothing.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/app/core/CoreLoopData.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/ui/base/CampaignWindows.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/tests/CampaignContent.h"
#include "client/ui/tests/CampaignSquadRig.h"
#include "client/ui/tests/MetaWalkNames.h"
#include "client/ui/tutorial/ConfigurableTutorial.h"
#include "client/ui/tutorial/TutorialAssets.h"
#include "client/ui/tutorial/TutorialSteps.h"
#include "client/ui/tutorial/TutorialWindows.h"
#include "meta/items/ConfigDescriptions.h"
#include "meta/models/HeroModels.h"
#include "meta/models/ItemUpdates.h"
#include "testing/LogCapture.h"
#include "testing/app/HeroTables.h"
#include "testing/app/TutorialStages.h"
#include "testing/app/MetaRig.h"
#include "testing/app/MetaServerDouble.h"
#include "testing/app/StatisticRecorder.h"
#include "testing/ui/UiRig.h"

using namespace MetaWalkNames;
using Testing::UiBase::SquadHero;

namespace {

constexpr int16_t STAGE = 31;

size_t Count(const MetaServerDouble& server, const std::string& declaration) {
  return server.RequestCount(declaration);
}

std::string StepAsset(const std::string& mission, bool waitForMap) {
  std::string text = R"(<folder name="a"><str name="class" value="GoToMissionTutorialStep"/><str name="missionUid" value=")" +
                     mission + R"("/>)";
  if (waitForMap) {
    text += R"(<folder name="waitWindows"><int name="0" value="97"/></folder>)";
  }
  return text + "</folder>";
}

// Installed before the rig and gone after it.
struct HeldStatistics {
  Testing::App::StatisticRecorder statistics;
};

// A player in the lobby with the test campaign; heroes and the connection
// as each case asks.
class GoToMissionStep : public ::testing::Test, protected HeldStatistics, protected Testing::UiBase::CampaignSquadRig {
 protected:
  void Prepare(bool connected, int32_t heroes, const std::string& mission, bool waitForMap = false) {
    auto content = HeroTables::Container();
    content->TutorialConfigDescription.push_back(Testing::App::StageStartingAtOnce(STAGE, "FirstMission"));
    ASSERT_TRUE(Connect(std::move(content), connected));
    std::vector<std::unique_ptr<ItemUpdateContainer>> first;
    for (int32_t i = 0; i < heroes; ++i) first.push_back(ItemUpdateContainer::Add(SquadHero(500 + i)));
    if (connected && !first.empty()) {
      ASSERT_TRUE(server.PushItems(0, std::move(first), 1));
      ASSERT_TRUE(meta.PumpUntil([&] { return meta.Inventory().Heroes.Count() == heroes; }));
    } else if (!first.empty()) {
      meta.Inventory().OnItemsUpdated(first);
    }
    meta.Data().CurrentSceneName = "startup";
    UiRig::Options o;
    o.windows = [](ArvWindowSettings& s) { TutorialWindows::AddTo(s); };
    Open(o);
    StartTutorial(StepAsset(mission, waitForMap));
  }
  void TearDown() override { Close(); }
  // Frames until `done` holds (the replies come over loopback).
  bool Until(const std::function<bool()>& done) {
    return meta.PumpUntil([&] {
      ui->Frame();
      return done();
    }, std::chrono::seconds(3));
  }
  bool SpinnerOpen() const { return ArvWindowManager::Instance()->IsOpened(WindowList::WaitingSpinnerWindow); }
};

}  // namespace

TEST_F(GoToMissionStep, StartsTheMissionWithTheFirstHeroAndEndsBackInTheLobby) {
  Testing::LogCapture log;
  Prepare(true, 2, "m2", true);
  ASSERT_TRUE(ConfigurableTutorial::IsRunning()) << [&] {
    std::string t;
    for (const auto& l : log.Texts()) t += l + "\n";
    return t;
  }();
  ASSERT_TRUE(Until([&] { return started.count == 1; }));
  EXPECT_EQ(Count(server, "StoryMissions.StartStoryMission"), 1u);
  EXPECT_EQ(started.heroes, std::vector<ItemID>{ItemID(500)});
  EXPECT_EQ(started.mission, "m2");
  EXPECT_EQ(started.power, 200);
  // The battle: the loading window goes with the lobby scene and comes back.
  meta.Data().CurrentSceneName = "battle";
  ui->Manager().CloseAll(true);
  ui->Run(0.2f);
  EXPECT_TRUE(ConfigurableTutorial::IsRunning());
  ui->Manager().Open(WindowList::LoadingWindow);
  ui->Run(0.2f);
  ui->Manager().Close(WindowList::LoadingWindow, true);
  meta.Data().CurrentSceneName = "startup";
  ASSERT_EQ(meta.Data().LobbyStartActionsCount(), 1u);
  meta.Data().ProcessLobbyStartActions();
  ui->Run(0.5f);
  // The lobby's return opened the map and the campaign over it; the step
  // waits for the map to close.
  EXPECT_TRUE(ui->Manager().IsOpened(WindowList::GlobalMapWindow));
  EXPECT_TRUE(ui->Manager().IsOpened(WindowList::CampaignMissionWindow));
  EXPECT_TRUE(ConfigurableTutorial::IsRunning());
  ui->Manager().Close(WindowList::GlobalMapWindow, true);
  ASSERT_TRUE(Until([] { return !ConfigurableTutorial::IsRunning(); }));
  ASSERT_TRUE(Until([&] { return server.TutorialStages().size() == 1; }));
  EXPECT_EQ(server.TutorialStages(), std::vector<int16_t>{STAGE});
  EXPECT_FALSE(SpinnerOpen());
  EXPECT_EQ(Count(server, "StoryMissions.StartStoryMission"), 1u);
}

// The content's first-mission asset names the sample's first mission and
// waits for the map and the campaign window.
TEST(GoToMissionTutorialStep, TheContentAssetLoads) {
  auto source = ConfigurableTutorial::FolderSource(std::string(CLIENT_CONTENT_SOURCE_DIR) + "/tutorial");
  const auto text = source("Assets/_DATA/Tutorial/FirstMission.asset");
  ASSERT_TRUE(text.has_value());
  auto step = TutorialAssets::LoadStep(*text, "FirstMission");
  auto* mission = dynamic_cast<Client::UI::GoToMissionTutorialStep*>(step.get());
  ASSERT_NE(mission, nullptr);
  EXPECT_EQ(mission->missionUid, "mission.mossbank_ford");
  ASSERT_EQ(mission->waitWindows.size(), 2u);
  EXPECT_EQ(mission->waitWindows[0].windowId, WindowList::GlobalMapWindow);
  EXPECT_EQ(mission->waitWindows[1].windowId, WindowList::CampaignMissionWindow);
}

// The ways the step ends without a battle, and what each leaves behind.
struct EndCase {
  const char* what;
  bool connected;
  int32_t heroes;
  const char* mission;
  bool refused;
  // Start requests the server took; the step set aside (failed, one error
  // line) instead of ended.
  size_t starts;
  bool setAside;
};

class GoToMissionStepEnds : public GoToMissionStep, public ::testing::WithParamInterface<EndCase> {};

TEST_P(GoToMissionStepEnds, WithoutABattle) {
  const EndCase& c = GetParam();
  Testing::LogCapture log;
  if (c.refused) server.ScriptFailure("StoryMissions.StartStoryMission", "down");
  Prepare(c.connected, c.heroes, c.mission);
  ASSERT_TRUE(Until([] { return !ConfigurableTutorial::IsRunning(); }));
  // The spinner shows for its second at least.
  ui->Run(1.2f);
  EXPECT_EQ(Count(server, "StoryMissions.StartStoryMission"), c.starts);
  EXPECT_EQ(started.count, 0);
  EXPECT_FALSE(SpinnerOpen());
  const TutorialConfigEntry& entry = *ConfigurableTutorial::Instance()->Steps().at(0);
  EXPECT_EQ(entry.isSetAside, c.setAside);
  // An ended step without finish requirements is completed.
  EXPECT_EQ(entry.isCompleted, !c.setAside);
  int32_t lines = 0;
  for (const std::string& l : log.Texts()) lines += l.find("Tutorial step 31") != std::string::npos ? 1 : 0;
  EXPECT_EQ(lines, c.setAside ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GoToMissionStepEnds,
    ::testing::Values(EndCase{"TheServerRefusesTheStart", true, 1, "m1", true, 1, false},
                      EndCase{"TheConnectionIsDown", false, 1, "m1", false, 0, false},
                      EndCase{"NoHero", true, 0, "m1", false, 0, false},
                      EndCase{"AMissionNotInTheMap", true, 1, "m9", false, 0, true}),
    [](const ::testing::TestParamInfo<EndCase>& p) { return std::string(p.param.what); });
