// The building upgrade window against the meta-server double with the
// sample mine at grade 0 (not bought): its next grade takes 900 s and 1000
// of currency 13; the player holds 5000. The caption says build, the time
// shows, the price is on the button; the tap pays through the price check,
// the grade-up request reaches the double and the window closes. A mine at
// work refuses with the mining alert.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/app/inventory/PlayerInventory.h"
#include "client/app/network/MetaProtocol.h"
#include "client/ui/base/BuildingUpgradeWindow.h"
#include "client/ui/base/CampaignWindows.h"
#include "client/ui/framework/ArvWindowManager.h"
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
namespace {

// Connects a client to the server double, pushes a mine and 5000 of soft currency, and waits for
// the building to reach the inventory before creating the UI. Open() finds that building, opens
// the upgrade window on it and lets the UI run for half a second, returning null if either is
// missing. Both tests note the request count before the tap, since only its change shows whether
// the tap sent something. On teardown the UI goes first, while the connection and the server
// double still exist, and the protocol is shut down after it.
struct UpgradeRig {
  explicit UpgradeRig(int32_t state) {
    EXPECT_TRUE(meta.LoadSample());
    EXPECT_TRUE(server.Start());
    EXPECT_TRUE(meta.ConnectTo(server));
    std::vector<std::unique_ptr<ItemUpdateContainer>> first;
    first.push_back(ItemUpdateContainer::Add(Testing::UiBase::BaseMine(0, state)));
    first.push_back(ItemUpdateContainer::Add(Testing::UiBase::BaseSoft(5000)));
    EXPECT_TRUE(server.PushItems(0, std::move(first), 1));
    EXPECT_TRUE(meta.PumpUntil([&] { return meta.Inventory().Buildings.Count() >= 1; }));
    UiRig::Options o;
    ui = std::make_unique<UiRig>(o);
  }
  ~UpgradeRig() {
    ui.reset();
    MetaProtocol::Shutdown();
  }
  BuildingUpgradeWindow* Open() {
    Shared::ArvMeta::Items::BuildingItem* building = nullptr;
    if (!meta.Inventory().Buildings.TryGetValue(ItemID(800), building)) return nullptr;
    auto* window = ui->Manager().Open<BuildingUpgradeWindow>(WindowList::BuildingUpgrade);
    if (window != nullptr) window->Init(*building);
    ui->Run(0.5f);
    return window;
  }
  size_t Sent(const std::string& part) const {
    return server.RequestsNaming(part);
  }
  MetaRig meta;
  MetaServerDouble server;
  std::unique_ptr<UiRig> ui;
};

}  // namespace

// Takes the accepted path from the shown offer to the request at the double. The window must be
// open before its texts can be read.
TEST(BuildingUpgrade, BuildTheMineAgainstTheDouble) {
  UpgradeRig rig(0);
  ASSERT_NE(rig.Open(), nullptr);
  auto& ui = *rig.ui;
  // No terms are given to the rig, so the expected caption is the marked key and not a translated
  // word.
  EXPECT_EQ(ui.Text("BuildingUpgradeWindow/panel/upgrade/caption"), "!&?[button/build]?&!");
  EXPECT_TRUE(ui.Visible("BuildingUpgradeWindow/panel/time"));
  // Only the presence of a time is checked, so its format may change freely.
  EXPECT_FALSE(ui.Text("BuildingUpgradeWindow/panel/time/label").empty());
  EXPECT_EQ(ui.Text("BuildingUpgradeWindow/panel/upgrade/price0/value"), "1000");
  EXPECT_FALSE(ui.Visible("BuildingUpgradeWindow/panel/requirements"));
  const size_t before = rig.server.Requests().size();
  ASSERT_TRUE(ui.Tap("BuildingUpgradeWindow/panel/upgrade"));
  // The UI frame runs inside the condition so that window and connection both advance while
  // waiting. The wait ends as soon as the count exceeds the one noted before the tap.
  ASSERT_TRUE(rig.meta.PumpUntil([&] {
    ui.Frame();
    return rig.server.Requests().size() > before;
  }));
  // The newest request is the one examined; printing its name helps when another one came last.
  EXPECT_EQ(rig.server.Requests().back().first.find("GradeUp") != std::string::npos, true)
      << rig.server.Requests().back().first;
  // The window gets half a second to close before it is looked for.
  ui.Run(0.5f);
  EXPECT_FALSE(ui.Manager().IsOpened(WindowList::BuildingUpgrade));
}

// The same tap on a mine in the WorkInProgress state must leave the request count unchanged and
// the window open.
TEST(BuildingUpgrade, AMineAtWorkRefuses) {
  UpgradeRig rig(Shared::ArvMeta::Items::BuildingItemState::WorkInProgress);
  ASSERT_NE(rig.Open(), nullptr);
  auto& ui = *rig.ui;
  const size_t before = rig.server.Requests().size();
  ASSERT_TRUE(ui.Tap("BuildingUpgradeWindow/panel/upgrade"));
  // A refusal gives no request to wait for, so a fixed stretch of UI time passes before the
  // checks.
  ui.Run(0.5f);
  EXPECT_EQ(rig.server.Requests().size(), before);
  EXPECT_TRUE(ui.Manager().IsOpened(WindowList::BuildingUpgrade));
  // The alert opens in addition to the upgrade window, and its title is again compared by key.
  EXPECT_EQ(ui.Text("AlertWindow/panel/title"), "!&?[window/mining_work_in_progress_header]?&!");
}
