// Warm base screens allocate nothing: the cells' redraw after an item
// update and their once-a-second timer refresh, and the campaign window's
// rebuild on a switch of difficulty (its mission records and pointers keep
// their text buffers, terms are localized once per opening). The
// benchmark's work, counted here under the sanitizers.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/app/inventory/PlayerInventory.h"
#include "client/ui/base/CampaignWindows.h"
#include "client/ui/base/PlayerBase.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/tests/CampaignContent.h"
#include "client/ui/tests/SampleBase.h"
#include "core/tests/AllocationProbe.h"
#include "core/time/UnixTime.h"
#include "meta/models/ItemUpdates.h"
#include "testing/LogCapture.h"
#include "testing/app/HeroTables.h"
#include "testing/app/MetaRig.h"
#include "testing/ui/UiRig.h"

namespace base_screens_allocation_test {

using namespace Client::UI;
using Shared::ArvMeta::Items::BuildingItemState;
using Shared::ArvMeta::Items::ItemID;
using Shared::ArvMeta::Items::ItemUpdateContainer;

// Both measured paths first run outside the probes, so buffers and widgets they create on early
// passes are already there when counting starts. Each count is paired with a check that the cell
// really changed or showed its timer, because a redraw that did nothing would also count zero.
TEST(BaseScreensAllocations, WarmCellRedrawsAndTimerRefreshesAllocateNothing) {
  Testing::LogCapture log;
  Testing::App::MetaRig meta;
  ASSERT_TRUE(meta.LoadSample());
  // The grading's end is set 5000 s ahead on the server's clock, so the mine is still grading for
  // the whole test and its cell has a timer to refresh.
  const int32_t now = Shared::UnixTime::DateTimeToUnixTime(meta.Data().ServerTime().ServerNow());
  std::vector<std::unique_ptr<ItemUpdateContainer>> first;
  first.push_back(ItemUpdateContainer::Add(std::make_unique<Shared::ArvMeta::Mine::MineBuildingClient>(
      ItemID(800), int16_t(103), int16_t(1), BuildingItemState::GradingUp, std::optional<int32_t>(now + 5000), false, 0,
      std::vector<std::unique_ptr<Shared::ArvMeta::HeroSlotClient>>{}, std::nullopt)));
  first.push_back(ItemUpdateContainer::Add(Testing::UiBase::BaseCore()));
  first.push_back(ItemUpdateContainer::Add(Testing::UiBase::BaseSoft(5000)));
  meta.Inventory().OnItemsUpdated(first);
  Shared::ArvMeta::Items::BuildingItem* mine = nullptr;
  // This points at the inventory's own item. The flips below write through it, so nothing may
  // replace or remove the mine while the test runs.
  ASSERT_TRUE(meta.Inventory().Buildings.TryGetValue(ItemID(800), mine));
  Testing::Ui::UiRig ui;
  Shared::CommonData::Yal::ShipItemDescription ship;
  // Slot order decides cell order: 103 is the mine's description, so the mine is the cell at index
  // 0.
  for (int16_t id : {int16_t(103), int16_t(4)}) {
    auto slot = std::make_unique<Shared::CommonData::Yal::ShipSlotDescription>();
    slot->buildingDescriptionId = id;
    ship.slots.push_back(std::move(slot));
  }
  Platform::Scene::SceneNode holder("CameraHolder");
  Platform::Scene::SceneCamera camera(holder);
  camera.orthographic = false;
  PlayerBaseManager base(PlayerBaseManager::Layout::Grid(2));
  base.Init(ship, camera, holder, nullptr);
  base.Update(0.1f);
  PlayerBaseCellProxy& cell = *base.cells()[0];
  ASSERT_FALSE(cell.IsCurtainVisible());
  // The mine's state changes in place, as an update replaces it; a
  // currency no cell shows comes with it.
  Shared::ArvMeta::Items::CurrencyItem gems(ItemID(602), int16_t(51), 10, int16_t(1));
  // Even rounds set WorkInProgress and odd rounds GradingUp. The same pointer is passed twice
  // because the item was changed in place.
  auto flip = [&](int32_t round) {
    mine->State = round % 2 == 0 ? BuildingItemState::WorkInProgress : BuildingItemState::GradingUp;
    base.OnSingleItemUpdated(mine, mine);
    base.OnSingleItemUpdated(&gems, &gems);
  };
  // Rounds 0 and 1 visit both states and end on GradingUp, so the measured flip(0) is a real
  // change of state.
  for (int32_t round = 0; round < 2; ++round) flip(round);
  // A step of 1.01 s is longer than the one-second refresh period, so a single Update is enough to
  // bring a refresh.
  for (int32_t round = 0; round < 2; ++round) base.Update(1.01f);
  {
    AllocationProbe::Scope probe;
    flip(0);
    EXPECT_EQ(probe.Count(), 0u);
  }
  ASSERT_NE(cell.roomStates->CurrentState(), nullptr);
  EXPECT_EQ(cell.roomStates->CurrentState()->stateTag, AnimationMachineStateTag::OnWork);
  // Grading again, outside the probe: the timer needs a running grade, and this redraw must not be
  // counted with the refresh.
  flip(1);
  {
    AllocationProbe::Scope probe;
    base.Update(1.01f);
    EXPECT_EQ(probe.Count(), 0u);
  }
  EXPECT_TRUE(HelperExtension::IsVisible(*cell.timerGroup));
}

// The two warm rounds let records and text buffers reach their full size on both difficulties
// before the third round is counted.
TEST(BaseScreensAllocations, AWarmCampaignRebuildAllocatesNothing) {
  Testing::LogCapture log;
  Testing::App::MetaRig meta;
  ASSERT_TRUE(meta.UseDatabase(Testing::App::HeroTables::Container()));
  Testing::UiBase::Campaign campaign(meta.Data());
  campaign.Stars("act.1", "m1", 3);
  {
    Testing::Ui::UiRig ui;
    auto* window = ui.Manager().Get<CampaignMissionWindow>(WindowList::CampaignMissionWindow);
    ASSERT_NE(window, nullptr);
    // The chapter is set before the window is opened, so the opening already draws act 1.
    window->Initialize("act.1");
    ui.Manager().ProcessOpen(window);
    ui.Run(0.3f);
    ASSERT_EQ(window->difficultyButtons.size(), 2u);
    // The handlers are called directly, so the count covers the rebuild and not the routing of a
    // tap. Ending on button 0 makes each round start from the same state.
    auto hardAndBack = [&] {
      window->difficultyButtons[1]->onClick();
      window->difficultyButtons[0]->onClick();
    };
    hardAndBack();
    hardAndBack();
    {
      AllocationProbe::Scope probe;
      hardAndBack();
      EXPECT_EQ(probe.Count(), 0u);
    }
    // Back on act 1 with m1 won: m2 is the open mission, shown by name.
    EXPECT_EQ(window->SelectedChapterUid(), "act.1");
    EXPECT_EQ(window->SelectedMissionUid(), "m2");
    EXPECT_EQ(ui.Text("CampaignMissionWindow/panel/mission/name"), "!&?[m2.name]?&!");
    EXPECT_EQ(ui.Text("CampaignMissionWindow/stars/count"), "3/9");
  }
}

}  // namespace base_screens_allocation_test
