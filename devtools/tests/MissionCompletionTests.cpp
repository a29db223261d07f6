// The story completion cheat against the meta-server double: every mission
// of the mission data started and reported won in the collected order, one
// request at a time; failed starts tried again in the later passes, at most
// ten times each; the final alert either way.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/app/core/CoreLoopData.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/network/MetaProtocol.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/tests/CampaignContent.h"
#include "devtools/cheats/CheatPages.h"
#include "meta/models/HeroModels.h"
#include "meta/models/ItemUpdates.h"
#include "testing/app/HeroTables.h"
#include "testing/app/MetaRig.h"
#include "testing/app/MetaServerDouble.h"
#include "testing/ui/UiRig.h"

using Client::Network::MetaProtocol;
using Devtools::Cheats::ServerCheats;
using Shared::ArvMeta::Items::ItemID;
using Shared::ArvMeta::Items::ItemUpdateContainer;
using Testing::App::HeroTables;
using Testing::App::MetaRig;
using Testing::App::MetaServerDouble;
using Testing::Ui::UiRig;

namespace {

constexpr const char* START = "StoryMissions.StartStoryMission";
constexpr const char* COMPLETE = "StoryMissions.CompleteStoryMission";

class StoryCompletion : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(meta.UseDatabase(HeroTables::Container()));
  }
  void Connect(bool refuseStarts) {
    if (refuseStarts) server.ScriptFailure(START, "down");
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(meta.ConnectTo(server));
    std::vector<std::unique_ptr<ItemUpdateContainer>> first;
    first.push_back(ItemUpdateContainer::Add(std::make_unique<Shared::ArvMeta::Items::HeroItem>(
        ItemID(500), HeroTables::HERO, HeroTables::HERO, int16_t(1), int16_t(2), std::vector<ItemID>{}, std::nullopt,
        0, std::nullopt)));
    ASSERT_TRUE(server.PushItems(0, std::move(first), 1));
    ASSERT_TRUE(meta.PumpUntil([&] { return meta.Inventory().Heroes.Count() == 1; }));
    campaign = std::make_unique<Testing::UiBase::Campaign>(meta.Data());
    ui = std::make_unique<UiRig>();
  }
  void TearDown() override {
    ui.reset();
    campaign.reset();
    MetaProtocol::Shutdown();
  }
  size_t Count(const std::string& declaration) const {
    size_t n = 0;
    for (const auto& [name, bytes] : server.Requests()) n += name == declaration ? 1 : 0;
    return n;
  }
  bool AlertShown() {
    return ui->Manager().IsOpened(Client::UI::WindowList::AlertWindow) &&
           ui->Text("AlertWindow/panel/label") == "All missions are completed!";
  }
  bool RunUntilAlert() {
    return meta.PumpUntil([&] {
      ui->Frame();
      return AlertShown();
    }, std::chrono::seconds(20));
  }

  MetaRig meta;
  MetaServerDouble server;
  std::unique_ptr<Testing::UiBase::Campaign> campaign;
  std::unique_ptr<UiRig> ui;
};

}  // namespace

TEST_F(StoryCompletion, CollectsEveryMissionInOrderTakenFromTheEnd) {
  Connect(false);
  auto model = ServerCheats::CompleteStoryMissionsModel::Create();
  EXPECT_EQ(model->tryCount, 0);
  std::vector<std::string> order;
  for (auto it = model->missions.rbegin(); it != model->missions.rend(); ++it) {
    order.push_back(it->actUid + "/" + it->missionUid);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"act.1/m1", "act.1/m2", "act.1/m3", "act.2/m4", "act.2/m5", "act.h1/h1"}));
}

TEST_F(StoryCompletion, StartsAndReportsEachMissionOnce) {
  Connect(false);
  ServerCheats::CompleteStoryMissionsModel::Create()->Start();
  ASSERT_TRUE(RunUntilAlert());
  EXPECT_EQ(Count(START), 6u);
  EXPECT_EQ(Count(COMPLETE), 6u);
  // One request at a time: each start is followed by its report.
  std::vector<std::string> names;
  for (const auto& [name, bytes] : server.Requests()) {
    if (name == START || name == COMPLETE) names.push_back(name == START ? "s" : "c");
  }
  EXPECT_EQ(names, (std::vector<std::string>{"s", "c", "s", "c", "s", "c", "s", "c", "s", "c", "s", "c"}));
  ui->Run(1.2f);
  EXPECT_FALSE(ui->Manager().IsOpened(Client::UI::WindowList::WaitingSpinnerWindow));
}

// Refused starts: ten passes with Start, one without; the alert all the same.
TEST_F(StoryCompletion, FailedMissionsAreTriedInLaterPasses) {
  Connect(true);
  const struct {
    bool start;
    size_t starts;
  } cases[] = {{true, 60}, {false, 6}};
  size_t before = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start ? "Start" : "no Start");
    ui->Manager().Close(Client::UI::WindowList::AlertWindow, true);
    ui->Run(0.2f);
    auto model = ServerCheats::CompleteStoryMissionsModel::Create();
    if (c.start) {
      model->Start();
    } else {
      model->CompleteNextMission();
    }
    model.reset();
    ASSERT_TRUE(RunUntilAlert());
    EXPECT_EQ(Count(START) - before, c.starts);
    EXPECT_EQ(Count(COMPLETE), 0u);
    before = Count(START);
  }
}
