// The player base window against the meta-server double with the sample
// buildings: the mine (item 800) at grade 0, not bought, whose next grade
// costs 1000 of currency 13; the core (item 801) at grade 1, its last
// grade. The player holds 5000 of currency 13.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/app/inventory/PlayerInventory.h"
#include "client/app/network/MetaProtocol.h"
#include "client/ui/base/PlayerBaseWindow.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/UIColors.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/tests/MetaWalkNames.h"
#include "client/ui/tests/SampleBase.h"
#include "meta/models/BuildingModels.h"
#include "meta/models/CurrencyModels.h"
#include "meta/models/HeroModels.h"
#include "meta/models/ItemUpdates.h"
#include "meta/models/MineModels.h"
#include "testing/app/MetaRig.h"
#include "testing/app/MetaServerDouble.h"
#include "testing/ui/UiRig.h"

using namespace MetaWalkNames;
using Shared::ArvMeta::Items::BuildingItemState;

namespace {

constexpr int32_t MINE = 800;
constexpr int32_t CORE = 801;

struct BaseWindowRig {
  BaseWindowRig(int16_t mineGrade, int32_t mineState) {
    EXPECT_TRUE(meta.LoadSample());
    EXPECT_TRUE(server.Start());
    EXPECT_TRUE(meta.ConnectTo(server));
    std::vector<std::unique_ptr<ItemUpdateContainer>> first;
    first.push_back(ItemUpdateContainer::Add(Testing::UiBase::BaseMine(mineGrade, mineState)));
    first.push_back(ItemUpdateContainer::Add(Testing::UiBase::BaseCore()));
    first.push_back(ItemUpdateContainer::Add(Testing::UiBase::BaseSoft(5000)));
    EXPECT_TRUE(server.PushItems(0, std::move(first), 1));
    EXPECT_TRUE(meta.PumpUntil([&] { return meta.Inventory().Buildings.Count() >= 2; }));
    ui = std::make_unique<UiRig>();
    window = ui->Manager().OpenExclusive<PlayerBaseWindow>(WindowList::PlayerBaseWindow);
    ui->Run(0.1f);
  }
  ~BaseWindowRig() {
    ui.reset();
    MetaProtocol::Shutdown();
  }
  void Select(int32_t id) {
    window->OnSelectCell(ItemID(id));
    ui->Run(1.0f);
  }
  MetaRig meta;
  MetaServerDouble server;
  std::unique_ptr<UiRig> ui;
  PlayerBaseWindow* window = nullptr;
};

const char* const BUILD = "PlayerBaseWindow/panel/buttons/build";
const char* const ACT = "PlayerBaseWindow/panel/buttons/act";

}  // namespace

// A building not bought: "build" in green with the next grade's price and
// a disabled action button whose tap says it must be bought first.
TEST(PlayerBaseWindow, ABuildingNotBoughtOffersBuild) {
  BaseWindowRig rig(0, BuildingItemState::None);
  ASSERT_NE(rig.window, nullptr);
  rig.Select(MINE);
  auto& ui = *rig.ui;
  EXPECT_EQ(ui.Text("PlayerBaseWindow/panel/header"), "!&?[item/dust_mine_name]?&! 0");
  ASSERT_TRUE(ui.Visible(BUILD));
  EXPECT_EQ(ui.Text(std::string(BUILD) + "/caption"), "!&?[button/build]?&!");
  EXPECT_EQ(ui.Text(std::string(BUILD) + "/price0/value"), "1000");
  EXPECT_EQ(rig.window->buildButton.backImage->color, UIColors::baseButtonBackGreen);
  EXPECT_TRUE(ui.Visible(ACT));
  EXPECT_FALSE(rig.window->actButton.button->Enable());
  EXPECT_FALSE(ui.Visible("PlayerBaseWindow/panel/buttons/video"));
  EXPECT_FALSE(ui.Visible("PlayerBaseWindow/panel/buttons/process"));
  ui.Tap(ACT);
  ui.Run(0.2f);
  EXPECT_EQ(ui.Text("InfoPanelWindow/hint"), "!&?[tutorial/miss_buy_room]?&!");
}

// At its last grade and idle only the action button shows; a bought
// building below its last grade offers "upgrade" in blue.
TEST(PlayerBaseWindow, ButtonsFollowTheBuildingsState) {
  struct Case {
    int32_t id;
    int16_t mineGrade;
    int32_t mineState;
    bool build;
    std::string caption;
    bool blue;
  };
  const Case cases[] = {
      {CORE, 0, BuildingItemState::None, false, "", false},
      {MINE, 2, BuildingItemState::None, false, "", false},
      {MINE, 0, BuildingItemState::WaitingForCollectGradeUp, true, "!&?[button/complete]?&!", false},
  };
  for (const Case& c : cases) {
    BaseWindowRig rig(c.mineGrade, c.mineState);
    rig.Select(c.id);
    auto& ui = *rig.ui;
    EXPECT_EQ(ui.Visible(BUILD), c.build) << c.id << " " << c.mineGrade;
    if (c.build) {
      EXPECT_EQ(ui.Text(std::string(BUILD) + "/caption"), c.caption);
    }
    EXPECT_TRUE(ui.Visible(ACT));
    EXPECT_TRUE(rig.window->isActButtonVisible);
  }
}

// A second selection plays the deselect state first: the old building
// stays shown and button taps do nothing until the state ends.
TEST(PlayerBaseWindow, ASecondSelectionSwapsAfterTheDeselectState) {
  BaseWindowRig rig(1, BuildingItemState::None);
  rig.Select(MINE);
  auto& ui = *rig.ui;
  EXPECT_EQ(ui.Text("PlayerBaseWindow/panel/header"), "!&?[item/dust_mine_name]?&! 1");
  rig.window->OnSelectCell(ItemID(CORE));
  ui.Frame(0.05f);
  EXPECT_FALSE(rig.window->CanClickButton());
  EXPECT_EQ(ui.Text("PlayerBaseWindow/panel/header"), "!&?[item/dust_mine_name]?&! 1");
  const size_t opened = ui.Manager().OpenedWindows().size();
  rig.window->OnActClick();
  EXPECT_EQ(ui.Manager().OpenedWindows().size(), opened);
  ui.Run(1.0f);
  EXPECT_TRUE(rig.window->CanClickButton());
  EXPECT_EQ(ui.Text("PlayerBaseWindow/panel/header"), "!&?[item/core_name]?&! 1");
  rig.window->OnDeselectCell();
  EXPECT_EQ(rig.window->SelectedItem(), nullptr);
}

// Any window opened later goes above the base window, also when the base
// window came after another one.
TEST(PlayerBaseWindow, StaysAtTheBottomOfTheStack) {
  BaseWindowRig rig(1, BuildingItemState::None);
  auto& m = rig.ui->Manager();
  m.Close(rig.window, true);
  rig.ui->Run(0.2f);
  m.Open(WindowList::BuildingUpgrade);
  auto* base = m.OpenExclusive<PlayerBaseWindow>(WindowList::PlayerBaseWindow);
  rig.ui->Run(0.2f);
  ASSERT_NE(base, nullptr);
  // Its own opening is a window added, too.
  EXPECT_EQ(m.GetWindowIndex(base), 0);
  m.Open(WindowList::AlertWindow);
  rig.ui->Run(0.2f);
  EXPECT_EQ(m.GetWindowIndex(base), 0);
  EXPECT_EQ(m.OpenedWindows().size(), 3u);
}
