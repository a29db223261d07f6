// The tower window against the meta-server double with the sample tower
// (item 900) on its second floor, the first passed: the ladder's pieces and
// floor numbers, the current checkpoint mark, the daily countdown while the
// reward is not ready, and the start that opens the squad screen.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "client/app/inventory/PlayerInventory.h"
#include "client/app/network/MetaProtocol.h"
#include "client/ui/base/TowerWindow.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/WindowList.h"
#include "meta/missions/TowerMissionDescriptions.h"
#include "meta/models/ItemUpdates.h"
#include "meta/models/StoryTowerModels.h"
#include "testing/app/MetaRig.h"
#include "testing/app/MetaServerDouble.h"
#include "testing/ui/UiRig.h"

using namespace Client::UI;
using Client::Network::MetaProtocol;
using Shared::ArvMeta::Items::ItemID;
using Shared::ArvMeta::Items::ItemUpdateContainer;

namespace {

// The player's tower (description 105, grade 1) with its last passed and
// best floors and no daily floor, pushed by the server; true once it came.
bool PushTower(Testing::App::MetaRig& meta, Testing::App::MetaServerDouble& server, int16_t missionId,
               int16_t maxMissionId) {
  auto tower = std::make_unique<Shared::Meta::Common::TowerMissionsBuildingClientItem>();
  tower->ItemId = ItemID(900);
  tower->DescId = 105;
  tower->SetGrade(1);
  tower->MissionId = missionId;
  tower->MaxMissionId = maxMissionId;
  tower->DailyRewardMissionId = -1;
  std::vector<std::unique_ptr<ItemUpdateContainer>> first;
  first.push_back(ItemUpdateContainer::Add(std::move(tower)));
  return server.PushItems(0, std::move(first), 1) &&
         meta.PumpUntil([&] { return meta.Inventory().TowerBuildingItem != nullptr; });
}

}  // namespace

TEST(TowerWindow, TheLadderOfTheSampleTower) {
  Testing::App::MetaRig meta;
  ASSERT_TRUE(meta.LoadSample());
  Testing::App::MetaServerDouble server;
  ASSERT_TRUE(server.Start());
  ASSERT_TRUE(meta.ConnectTo(server));
  ASSERT_TRUE(PushTower(meta, server, 1, 0));
  Testing::Ui::UiRig ui;
  auto* window = ui.Manager().Open<TowerWindow>(WindowList::Tower);
  ASSERT_NE(window, nullptr);
  ui.Run(0.3f);
  const auto* building = meta.Inventory().TowerBuildingItem;
  ASSERT_NE(building->towerBuildingItemDescription, nullptr);
  const int32_t floors = static_cast<int32_t>(building->towerBuildingItemDescription->Missions().size());
  ASSERT_GE(floors, 2);
  EXPECT_EQ(window->GetCount(), window->fakeCellsCount + floors + 2);
  // Opened on floor 2: the list starts at position 0 (the top piece).
  EXPECT_EQ(window->FirstPosition(), 0);
  auto& rows = window->Rows();
  EXPECT_TRUE(HelperExtension::IsVisible(*rows[0].emptyGroup));
  EXPECT_EQ(rows[1].indexLabel->text, "001");
  EXPECT_EQ(rows[2].indexLabel->text, "002");
  // The marked floor is the last passed one: position MissionId.
  EXPECT_TRUE(HelperExtension::IsVisible(*rows[1].selectionImage));
  EXPECT_FALSE(HelperExtension::IsVisible(*rows[2].selectionImage));
  EXPECT_EQ(rows[1].stageMainImage->color, TowerMissionScrollItem::openedMainImageColor);
  EXPECT_EQ(rows[2].stageMainImage->color, TowerMissionScrollItem::closedMainImageColor);
  // No valid daily floor: the how-to text and the disabled button.
  EXPECT_TRUE(ui.Visible("TowerWindow/daily/howTo"));
  EXPECT_TRUE(ui.Visible("TowerWindow/daily/nothing"));
  EXPECT_FALSE(ui.Visible("TowerWindow/daily/collect"));
  EXPECT_TRUE(ui.Visible("TowerWindow/daily/timer"));
  EXPECT_TRUE(ui.Visible("TowerWindow/record"));
  EXPECT_EQ(ui.Text("TowerWindow/record/stage"), "!&?[window/stage_with_number]?&!");
  ASSERT_TRUE(ui.Tap("TowerWindow/start"));
  ui.Run(0.3f);
  EXPECT_TRUE(ui.Manager().IsOpened(WindowList::TowerMissionStart));
  MetaProtocol::Shutdown();
}

// The daily rewards popup (82) over a tower of our own: four floors, the
// second without a daily reward, the player on floor 3 (mission id 3, so
// floor 3 is the one just passed). One row per floor with a reward in
// floor order, each in the shared reward row's tower form: the three-digit
// number, the mark and colours by the floor's place, its reward cells.
TEST(TowerWindow, TheDailyRewardsPopupListsEveryRewardedFloorWithItsCells) {
  Testing::App::MetaRig meta;
  ASSERT_TRUE(meta.LoadSample());
  Testing::App::MetaServerDouble server;
  ASSERT_TRUE(server.Start());
  ASSERT_TRUE(meta.ConnectTo(server));
  ASSERT_TRUE(PushTower(meta, server, 3, 2));

  namespace Yal = Shared::CommonData::Yal;
  using Cell = TowerDailyRewardsScrollItem;
  const std::vector<std::vector<std::pair<int16_t, int32_t>>> daily = {{{13, 10}}, {}, {{51, 2}, {57, 30}}, {{13, 40}}};
  Yal::RecordList<Yal::TowerMissionDescription> floors;
  for (const auto& rewards : daily) {
    auto floor = std::make_unique<Yal::TowerMissionDescription>();
    if (!rewards.empty()) {
      floor->_dailyRewardDropItems = std::make_unique<Yal::DropItems>();
      for (auto [id, count] : rewards) floor->_dailyRewardDropItems->Items.push_back(std::make_unique<Yal::DropItem>(id, count));
    }
    floors.push_back(std::move(floor));
  }
  Yal::TowerMissionsBuildingItemDescription description;
  description._missions = &floors;
  auto* building = meta.Inventory().TowerBuildingItem;
  const auto* sample = building->towerBuildingItemDescription;
  building->towerBuildingItemDescription = &description;

  Testing::Ui::UiRig::Options o;
  o.terms = {{"window/checkpoint", "checkpoint"}};
  Testing::Ui::UiRig ui(o);
  auto* popup = ui.Manager().Get<TowerDailyRewardsPopup>(WindowList::TowerDailyRewardsPopup);
  ASSERT_NE(popup, nullptr);
  popup->_towerBuildingItem = ItemID(900);
  ui.Manager().ProcessOpen(popup);
  ui.Run(0.5f);
  ASSERT_TRUE(ui.Manager().IsOpened(WindowList::TowerDailyRewardsPopup));

  struct Row {
    const char* number;
    bool mark;
    Color back;
    std::vector<std::string> counts;
  };
  const Row rows[] = {
      {"001", false, Cell::checkpointOpenedBackColor, {"10"}},
      {"003", true, Cell::checkpointCurrentBackColor, {"2", "30"}},
      {"004", false, Cell::checkpointClosedBackColor, {"40"}},
  };
  ASSERT_EQ(popup->Cells().size(), std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].number);
    const Cell& cell = *popup->Cells()[i];
    EXPECT_EQ(cell.checkpointLabel->text, "checkpoint");
    EXPECT_EQ(cell.indexLabel->text, rows[i].number);
    EXPECT_EQ(HelperExtension::IsVisible(*cell.completeGroup), rows[i].mark);
    EXPECT_EQ(cell.checkpointBackGraphic->color, rows[i].back);
    ASSERT_EQ(cell.ShownRewards(), int32_t(rows[i].counts.size()));
    for (size_t k = 0; k < rows[i].counts.size(); ++k) EXPECT_EQ(cell.rewardElements[k]->count->text, rows[i].counts[k]);
  }
  ASSERT_TRUE(ui.Tap("TowerDailyRewardsPopup/panel/close"));
  ui.Run(1.0f);
  EXPECT_FALSE(ui.Manager().IsOpened(WindowList::TowerDailyRewardsPopup));
  building->towerBuildingItemDescription = sample;
  MetaProtocol::Shutdown();
}
