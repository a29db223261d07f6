// The long walk through the player base against the meta-server double,
// over the sample mine (item 800, grade 0, not bought: its grade 1 costs
// 1000 of currency 13 and takes 900 s), the core, 5000 of currency 13, 100
// of the hard currency 51 and two heroes: tap the mine's cell, build it, the
// grade-up push starts the cell's timer, speed up for the force-complete
// price, the completion push, collect the produce, open the mine and place
// a hero, then start a hero task with the other hero.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/common/descriptions/CommonResourcesFactory.h"
#include "client/app/core/CoreLoopData.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/network/MetaProtocol.h"
#include "client/ui/base/CraftScreens.h"
#include "client/ui/base/HeroTaskWindows.h"
#include "client/ui/base/PlayerBase.h"
#include "client/ui/base/PlayerBaseWindow.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/heroes/HeroesSelectionWindow.h"
#include "client/ui/tests/SampleBase.h"
#include "core/time/UnixTime.h"
#include "meta/buildings/CraftDescriptions.h"
#include "meta/database/ItemsDescriptions.h"
#include "meta/database/MetaRecordRegistration.h"
#include "meta/items/EquipmentDescriptions.h"
#include "meta/models/CraftModels.h"
#include "meta/database/Prices.h"
#include "meta/models/BuildingModels.h"
#include "meta/models/CurrencyModels.h"
#include "meta/models/HeroModels.h"
#include "meta/models/HeroTaskModels.h"
#include "meta/models/ItemUpdates.h"
#include "meta/models/MineModels.h"
#include "net/models/ValueWrappers.h"
#include "serializer/binary/DataWriter.h"
#include "testing/app/HeroTables.h"
#include "testing/app/MetaRig.h"
#include "testing/app/MetaServerDouble.h"
#include "testing/meta/MetaBytes.h"
#include "testing/ui/UiRig.h"

using namespace Client::UI;
using Client::Network::MetaProtocol;
using Shared::ArvMeta::Items::BuildingItemState;
using Shared::ArvMeta::Items::ItemID;
using Shared::ArvMeta::Items::ItemUpdateContainer;
using Testing::Ui::UiRig;

namespace {

// Describes the whole mine, not a change to it: a push has to repeat each value that should stay.
// Passing no hero, for example, describes a mine whose slot is empty.
std::unique_ptr<Shared::ArvMeta::Mine::MineBuildingClient> Mine(int16_t grade, int32_t state, std::optional<int32_t> end,
                                                                  int32_t mined, std::optional<ItemID> hero) {
  std::vector<std::unique_ptr<Shared::ArvMeta::HeroSlotClient>> slots;
  // The slot has to exist before the next line indexes it.
  Shared::ArvMeta::HeroSlotClient::MakeSlots(slots, 1);
  slots[0]->HeroId = hero;
  return std::make_unique<Shared::ArvMeta::Mine::MineBuildingClient>(ItemID(800), int16_t(103), grade, state, end,
                                                                       false, mined, std::move(slots), std::nullopt);
}

using Testing::Meta::Bytes;

}  // namespace

// Each step has the same shape: act on the screen, wait until the double has received the request,
// push the item as the server would now hold it, then wait until the screen shows it. The test
// supplies the results itself through these pushes, so amounts and states must follow on from the
// step before.
TEST(BaseWalk, BuildSpeedUpCollectMineAndStartATask) {
  Testing::App::MetaRig meta;
  ASSERT_TRUE(meta.LoadSample());
  Testing::App::MetaServerDouble server;
  ASSERT_TRUE(server.Start());
  // The server's clock: 15 January 2027, 08:00 UTC.
  server.ScriptAnswer<Shared::Protocol::ObjectValueLong>("GetServerTime", [] {
    auto value = std::make_unique<Shared::Protocol::ObjectValueLong>();
    // The answer is in milliseconds. The int64_t cast comes before the multiplication because 1.8
    // million million does not fit in 32 bits. The script is in place before ConnectTo, so the
    // answer is ready whenever the client asks.
    value->value = int64_t(1800000000) * 1000;
    return value;
  });
  ASSERT_TRUE(meta.ConnectTo(server));
  // A nonzero offset shows that the scripted time has been taken in. Going on earlier would let
  // the end dates below be computed from the wrong clock.
  ASSERT_TRUE(meta.PumpUntil([&] { return meta.Data().ServerTime().Offset().Ticks() != 0; }));
  // The second container is optional. It lets a mine and a currency change arrive in one push, as
  // they do when a grade is paid for.
  auto push = [&](std::unique_ptr<ItemUpdateContainer> a, std::unique_ptr<ItemUpdateContainer> b = nullptr) {
    std::vector<std::unique_ptr<ItemUpdateContainer>> list;
    list.push_back(std::move(a));
    if (b) list.push_back(std::move(b));
    return server.PushItems(0, std::move(list), 1);
  };
  {
    std::vector<std::unique_ptr<ItemUpdateContainer>> first;
    first.push_back(ItemUpdateContainer::Add(Mine(0, BuildingItemState::None, std::nullopt, 0, std::nullopt)));
    first.push_back(ItemUpdateContainer::Add(Testing::UiBase::BaseCore()));
    first.push_back(ItemUpdateContainer::Add(Testing::UiBase::BaseSoft(5000)));
    first.push_back(ItemUpdateContainer::Add(
        std::make_unique<Shared::ArvMeta::Items::CurrencyItem>(ItemID(601), int16_t(51), 100, int16_t(1))));
    // Two heroes are needed because 500 will be placed in the mine and 501 is kept for the task.
    for (int32_t id : {500, 501}) {
      first.push_back(ItemUpdateContainer::Add(std::make_unique<Shared::ArvMeta::Items::HeroItem>(
          ItemID(id), int16_t(1), int16_t(1), int16_t(1), int16_t(2), std::vector<ItemID>{}, std::nullopt, 0,
          std::nullopt)));
    }
    ASSERT_TRUE(server.PushItems(0, std::move(first), 1));
  }
  // The push travels over the connection, so the items are not there when PushItems returns.
  // Waiting here means the base below is built over a filled inventory.
  ASSERT_TRUE(meta.PumpUntil([&] { return meta.Inventory().Buildings.Count() >= 2 && meta.Inventory().Heroes.Count() == 2; }));
  {
    // The inner block ends the screens and the base while the rig and the server still exist, and
    // before the protocol is shut down.
    UiRig ui;
    Shared::CommonData::Yal::ShipItemDescription ship;
    // The mine's description 103 comes first, which makes it cell 0 for all the taps below.
    for (int16_t id : {int16_t(103), int16_t(4)}) {
      auto slot = std::make_unique<Shared::CommonData::Yal::ShipSlotDescription>();
      slot->buildingDescriptionId = id;
      ship.slots.push_back(std::move(slot));
    }
    Platform::Scene::SceneNode holder("CameraHolder");
    Platform::Scene::SceneCamera camera(holder);
    camera.orthographic = false;
    camera.fieldOfView = 60.0f;
    PlayerBaseManager base(PlayerBaseManager::Layout::Grid(2));
    base.Init(ship, camera, holder, nullptr);
    // Windows and base advance in equal steps. The test comes before the step, so a positive time
    // gives at least one frame: frames(UiRig::FRAME) runs exactly one.
    auto frames = [&](float seconds) {
      for (float t = 0.0f; t < seconds; t += UiRig::FRAME) {
        ui.Frame(UiRig::FRAME);
        base.Update(UiRig::FRAME);
      }
    };
    // Draws one frame before each check. Pumping the network alone would update the inventory, but
    // conditions on windows, animations and cell states also need the screens to move on.
    auto pumpUntil = [&](const std::function<bool()>& done) {
      return meta.PumpUntil([&] {
        frames(UiRig::FRAME);
        return done();
      });
    };
    // The events go straight to the cell with the same pointer id for press and click, so neither
    // the camera nor the cell's place on screen matters.
    auto tapCell = [&](size_t i) {
      PointerEventData e;
      e.pointerId = 1;
      base.cells()[i]->OnPointerDown(e);
      base.cells()[i]->OnPointerClick(e);
    };
    // Lists the open windows for failure messages, since a missing request often means that
    // another window was in front.
    auto stackText = [&] {
      std::string t;
      for (const auto& w : ui.Stack()) t += w + ",";
      return t;
    };
    PlayerBaseCellProxy& cell = *base.cells()[0];
    // One button serves two steps: it offers the build now and the speed-up once the grade is
    // running. The caption tells the two apart.
    const char* const BUILD = "PlayerBaseWindow/panel/buttons/build";
    frames(0.2f);

    // Tap the mine: the base window offers to build it for 1000.
    tapCell(0);
    frames(1.0f);
    ASSERT_TRUE(ui.Manager().IsOpened(WindowList::PlayerBaseWindow));
    EXPECT_EQ(ui.Text(std::string(BUILD) + "/caption"), "!&?[button/build]?&!");
    EXPECT_EQ(ui.Text(std::string(BUILD) + "/price0/value"), "1000");
    // This tap sends no grade-up yet. It leads to the upgrade window, whose own button makes the
    // request.
    ASSERT_TRUE(ui.Tap(BUILD));
    frames(0.5f);
    ASSERT_TRUE(ui.Manager().IsOpened(WindowList::BuildingUpgrade)) << stackText();
    ASSERT_TRUE(ui.Tap("BuildingUpgradeWindow/panel/upgrade"));
    // Waiting for a count of exactly one also catches a doubled request, if both have arrived by
    // the time of the check.
    ASSERT_TRUE(pumpUntil([&] { return server.RequestsNaming("GradeUp") == 1; })) << stackText();

    // The server starts the grade: due in 1830 s. The cell plays its
    // grading state and the once-a-second refresh shows its timer.
    const int32_t now = Shared::UnixTime::DateTimeToUnixTime(meta.Data().ServerTime().ServerNow());
    // The soft currency falls from 5000 to 4000, the 1000 the grade costs. The end date in the
    // push decides the time left, not the 900 s of the description: 15 minutes would give a price
    // of 4, not the 7 expected below.
    ASSERT_TRUE(push(ItemUpdateContainer::Update(Mine(1, BuildingItemState::GradingUp, now + 1830, 0, std::nullopt)),
                     ItemUpdateContainer::Update(Testing::UiBase::BaseSoft(4000))));
    // The state may still be null before the cell has entered one, so it is checked before its tag
    // is read.
    ASSERT_TRUE(pumpUntil([&] {
      const auto* s = cell.roomStates->CurrentState();
      return s != nullptr && s->stateTag == AnimationMachineStateTag::OnGrade;
    }));
    // More than one second of frames, so at least one timer refresh falls inside it.
    frames(1.2f);
    EXPECT_TRUE(HelperExtension::IsVisible(*cell.timerGroup));
    EXPECT_FALSE(cell.timerWidget == nullptr);

    // Speed up: 1829 or 1830 s left are 30 whole minutes, past the free 300
    // s: trunc(30 x 0.22222) + 1 = 7 of the hard currency.
    ui.Manager().Close(WindowList::BuildingUpgrade, true);
    frames(0.3f);
    // Closing the upgrade window may or may not leave the base window open. The cell is tapped
    // again just when it is gone, so the test does not depend on which of the two happens.
    if (!ui.Manager().IsOpened(WindowList::PlayerBaseWindow)) {
      tapCell(0);
      frames(1.0f);
    }
    ASSERT_TRUE(ui.Manager().IsOpened(WindowList::PlayerBaseWindow)) << stackText();
    EXPECT_EQ(ui.Text(std::string(BUILD) + "/caption"), "!&?[button/speed_up]?&!");
    // The price leaves room for a slow run: 28 minutes give trunc(6.22) + 1 = 7 and 31 give
    // trunc(6.89) + 1 = 7, so the text stays 7 while 1680 to 1919 s are left.
    EXPECT_EQ(ui.Text(std::string(BUILD) + "/price0/value"), "7");
    ASSERT_TRUE(ui.Tap(BUILD));
    ASSERT_TRUE(pumpUntil([&] { return server.RequestsNaming("ForceComplete") == 1; })) << stackText();
    // The request names the price the player was shown, 7 of currency 51, so the bytes prove that
    // the button and the request agree.
    Shared::ArvMeta::Items::ForceCompleteBuildingGradeUpRequest expected(
        ItemID(800), Shared::CommonData::Yal::ValuePrice(Shared::CommonData::Yal::ValueItemWithCount(51, 7)));
    std::vector<uint8_t> sent;
    // Keeps the last match, which is the single one counted above. With no match the bytes stay
    // empty and the comparison fails.
    for (const auto& [name, bytes] : server.Requests()) {
      if (name.find("ForceComplete") != std::string::npos) sent = bytes;
    }
    EXPECT_EQ(sent, Bytes(expected));

    // Done and already producing: the completion push, 100 mined.
    ASSERT_TRUE(push(ItemUpdateContainer::Update(Mine(1, BuildingItemState::None, std::nullopt, 100, std::nullopt))));
    // The ready mark depends on the mined amount in the push, so waiting for it shows that the
    // cell knows of the 100 before it is tapped.
    ASSERT_TRUE(pumpUntil([&] { return HelperExtension::IsVisible(*cell.readyGroup); }));
    frames(0.5f);
    // A tap on a mine with produce collects it.
    tapCell(0);
    // The same tap that opened the base window earlier now has to send a collect request, because
    // the cell holds produce.
    ASSERT_TRUE(pumpUntil([&] { return server.RequestsNaming("CollectMined") == 1; })) << stackText();
    // The mined amount goes back to 0 through this push. The mark must be gone before the next
    // taps, or they would collect again instead of opening the mine.
    ASSERT_TRUE(push(ItemUpdateContainer::Update(Mine(1, BuildingItemState::None, std::nullopt, 0, std::nullopt))));
    ASSERT_TRUE(pumpUntil([&] { return !HelperExtension::IsVisible(*cell.readyGroup); }));

    // A double tap opens the mine: 3600 / 600 x 10 an hour, nothing held
    // of 5000; place the hero.
    frames(0.5f);
    tapCell(0);
    // The two taps are 0.05 s apart to count as a double tap, while the half second before them
    // keeps the collecting tap out of the pair.
    frames(0.05f);
    tapCell(0);
    frames(0.5f);
    ASSERT_TRUE(ui.Manager().IsOpened(WindowList::Mining)) << stackText();
    EXPECT_EQ(ui.Text("MiningWindow/info/speed"), "60");
    EXPECT_EQ(ui.Text("MiningWindow/info/capacity"), "0/5000");
    ASSERT_TRUE(ui.Tap("MiningWindow/heroes/hero0"));
    ASSERT_TRUE(pumpUntil([&] { return server.RequestsNaming("StartMining") == 1; })) << stackText();
    // Hero 500 now sits in the slot, and the bonus line is the sign that the open window has taken
    // the update in.
    ASSERT_TRUE(push(ItemUpdateContainer::Update(Mine(1, BuildingItemState::None, std::nullopt, 0, ItemID(500)))));
    ASSERT_TRUE(pumpUntil([&] { return ui.Visible("MiningWindow/info/bonus"); }));
    // Placing a hero must not change the amount held or the limit.
    EXPECT_EQ(ui.Text("MiningWindow/info/capacity"), "0/5000");

    // A hero task of one slot that any hero's power meets, in the task
    // building the lobby holds: started with hero 501.
    ui.Manager().CloseAll(true);
    frames(0.3f);
    // The task building is a local object that the inventory will only point to, so it has to
    // outlive that pointer's use.
    Shared::ArvMeta::Items::HeroTaskBuildingClient tasks;
    tasks.ItemId = ItemID(300);
    {
      auto t = std::make_unique<Shared::ArvMeta::HeroTasks::PlayerHeroTaskClient>();
      t->TaskId = Shared::ArvMeta::HeroTasks::HeroTaskID(1);
      t->Tag = "reef";
      t->Name = "task.reef";
      t->Duration = 3600;
      t->PowerRequirement = 1.0f;
      t->PlayerHeroTaskState = Shared::ArvMeta::HeroTasks::PlayerHeroTaskState::NotStarted;
      // The slot gets an index but no hero, so it is free for the hero chosen below.
      auto slot = std::make_unique<Shared::ArvMeta::HeroSlotClient>();
      slot->SlotIndex = 0;
      t->HeroTaskSlots.push_back(std::move(slot));
      tasks.PlayerHeroTasksClient.push_back(std::move(t));
    }
    // The next list is due two hours after the time read above, well past the end of the test, so
    // the task is not due for replacement while it is being started.
    tasks.NextTaskListUpdateDate = now + 7200;
    // The pointer is set before the window opens, because the window draws its tasks from this
    // building.
    meta.Inventory().TaskBuildingItem = &tasks;
    ASSERT_NE(ui.Manager().Open<TasksWindow>(WindowList::TasksWindow), nullptr);
    frames(0.2f);
    ASSERT_TRUE(ui.Tap("TasksWindow/tasks/task0/start"));
    frames(0.2f);
    auto* start = ui.Manager().SearchWindow<TaskStartWindow>(WindowList::TaskStartWindow);
    ASSERT_NE(start, nullptr) << stackText();
    const Shared::ArvMeta::Items::HeroItem* other = nullptr;
    // Hero 501 is looked up by id and not by position, since 500 is already at work in the mine
    // and the order of the list is not fixed here.
    for (const auto* hero : start->heroesSelectionWindow->AllHeroes()) {
      if (hero->ItemId == ItemID(501)) other = hero;
    }
    ASSERT_NE(other, nullptr);
    // The selection and the start call the handlers directly, so this part tests the request and
    // not the layout of the hero list.
    start->heroesSelectionWindow->OnSelect(*other);
    frames(0.1f);
    start->OnStartButtonClick();
    // The result is kept instead of asserted at once. A failing ASSERT returns from the test,
    // which would leave the inventory pointing at the destroyed local building, so the pointer is
    // cleared first.
    const bool taskStarted = pumpUntil([&] { return server.RequestsNaming("StartExecutingHeroTask") == 1; });
    meta.Inventory().TaskBuildingItem = nullptr;
    ASSERT_TRUE(taskStarted) << stackText() << " " << ui.Text("InfoPanelWindow/hint");
  }
  MetaProtocol::Shutdown();
}

namespace {

namespace Yal = Shared::CommonData::Yal;

// The hand-made hero tables with a workshop of our own (description 259):
// grade 1 offers order 5 (type 1 for equipment type 1, an hour, free).
std::unique_ptr<Yal::ItemsDataContainer> Workshop() {
  // The records are joined by id: grade 1 names order set 1, the set holds order 5, the order
  // names order type 1, and that names equipment type 1. A broken link would leave the order
  // screen without its order.
  auto c = Testing::App::HeroTables::Container();
  auto type = std::make_unique<Yal::EquipmentTypeDescription>();
  type->Id = 1;
  type->Name = "equipment/type_1";
  type->Order = 1.0f;
  c->EquipmentTypeDescriptions.push_back(std::move(type));
  auto orderType = std::make_unique<Yal::CraftOrderTypeDescription>();
  orderType->Id = 1;
  orderType->EquipmentTypeDescId = 1;
  c->CraftOrderTypeDescriptions.push_back(std::move(orderType));
  // The set's id 1 and the order's id 5 differ on purpose for the request check: a grade refers to
  // the set, while the start request must carry the order.
  auto orders = std::make_unique<Yal::CraftBuildingOrders>();
  orders->Id = 1;
  auto order = std::make_unique<Yal::CraftOrderDescription>();
  order->Id = 5;
  order->CraftOrderTypeDescId = 1;
  order->TimeMinutes = 60;
  orders->Orders.push_back(std::move(order));
  c->CraftBuildingOrders.push_back(std::move(orders));
  auto workshop = std::make_unique<Yal::CraftBuildingItemDescription>();
  workshop->Id = 259;
  // The position in the list is the grade. Grade 0 names no order set, so a workshop at that grade
  // has nothing to offer.
  for (int32_t g = 0; g < 2; ++g) {
    auto grade = std::make_unique<Yal::CraftBuildingItemLevel>();
    grade->BuildingAsset = "Base/Buildings/workshop_g" + std::to_string(g);
    if (g == 1) grade->OrderId = int16_t(1);
    workshop->CraftBuildingGrades.push_back(std::move(grade));
  }
  auto stage = std::make_unique<Yal::CraftBuildingItemStageDescription>();
  stage->Id = 0;
  workshop->_stages.push_back(std::move(stage));
  c->Items.push_back(std::move(workshop));
  return c;
}

}  // namespace

// The workshop's order screen for the chosen hero and type lists the
// grade's order; the start goes to the double with the building, the hero
// and the order.
TEST(BaseWalk, ACraftOrderStartsWithTheChosenHero) {
  // No server time is scripted here, since the expected request holds three ids and no date.
  Testing::App::MetaRig meta;
  ASSERT_TRUE(meta.UseDatabase(Workshop()));
  Testing::App::MetaServerDouble server;
  ASSERT_TRUE(server.Start());
  ASSERT_TRUE(meta.ConnectTo(server));
  {
    std::vector<std::unique_ptr<ItemUpdateContainer>> first;
    auto craft = std::make_unique<Shared::Meta::Common::CraftBuildingClientItem>();
    craft->ItemId = ItemID(710);
    craft->DescId = 259;
    // Grade 1 is the one with an order set; at grade 0 the list would be empty.
    craft->SetGrade(1);
    first.push_back(ItemUpdateContainer::Add(std::move(craft)));
    first.push_back(ItemUpdateContainer::Add(std::make_unique<Shared::ArvMeta::Items::HeroItem>(
        ItemID(500), Testing::App::HeroTables::HERO, Testing::App::HeroTables::HERO, int16_t(1), int16_t(2),
        std::vector<ItemID>{}, std::nullopt, 0, std::nullopt)));
    ASSERT_TRUE(server.PushItems(0, std::move(first), 1));
  }
  // The window needs both the workshop and the hero, so the test waits until the inventory holds
  // them.
  ASSERT_TRUE(meta.PumpUntil([&] { return meta.Inventory().CraftBuildingItem != nullptr && meta.Inventory().Heroes.Count() == 1; }));
  {
    UiRig ui;
    const Yal::EquipmentTypeDescription* type = nullptr;
    ASSERT_TRUE(meta.Data().ItemsDescriptions()->EquipmentTypes.TryGetValue(int16_t(1), type));
    Shared::ArvMeta::Items::HeroItem* hero = nullptr;
    ASSERT_TRUE(meta.Inventory().Heroes.TryGetValue(ItemID(500), hero));
    // The window is fetched without being opened, because it needs its equipment type and hero
    // through Init before ProcessOpen draws it.
    auto* orders = ui.Manager().Get<CraftOrderSelectionWindow>(WindowList::CraftOrderSelection);
    ASSERT_NE(orders, nullptr);
    orders->Init(*type, *hero);
    ui.Manager().ProcessOpen(orders);
    ui.Run(0.3f);
    // The grade's set has a single order, so the first row is shown and the second stays hidden.
    EXPECT_TRUE(ui.Visible("CraftOrderSelectionWindow/selection/orders/order0"));
    EXPECT_FALSE(ui.Visible("CraftOrderSelectionWindow/selection/orders/order1"));
    // The start button is visible because the order is free and a hero is chosen. This is checked
    // apart from the tap, so a failure tells a hidden button from a tap that did not land.
    ASSERT_TRUE(ui.Visible("CraftOrderSelectionWindow/selection/canStart/start"));
    ASSERT_TRUE(ui.Tap("CraftOrderSelectionWindow/selection/canStart/start"));
    ASSERT_TRUE(meta.PumpUntil([&] {
      ui.Frame();
      return server.RequestsNaming("StartCraftOrder") == 1;
    }));
    // Building 710, hero 500 and order 5, in that order. The three ids differ, so swapped fields
    // would change the bytes, as would sending the set's id 1 or the row's index 0 for the order.
    Shared::Meta::Common::StartCraftOrderRequest expected(ItemID(710), ItemID(500), int16_t(5));
    std::vector<uint8_t> sent;
    for (const auto& [name, bytes] : server.Requests()) {
      if (name.find("StartCraftOrder") != std::string::npos) sent = bytes;
    }
    EXPECT_EQ(sent, Bytes(expected));
  }
  MetaProtocol::Shutdown();
}
