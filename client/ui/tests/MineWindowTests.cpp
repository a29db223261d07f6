// The mine window: the speed per hour and the star bonus worked by hand,
// a tick of 0 shown as speed 0 with one error line, and a walk against the
// meta-server double with the sample mine (600 s per pack, packs of 10 below
// six stars, a limit of 5000): place a hero, read speed and capacity,
// collect.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/app/inventory/PlayerInventory.h"
#include "client/app/network/MetaProtocol.h"
#include "client/ui/base/CampaignWindows.h"
#include "client/ui/base/MiningWindow.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/UIColors.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/tests/MetaWalkNames.h"
#include "meta/models/HeroModels.h"
#include "meta/models/ItemUpdates.h"
#include "meta/models/MineModels.h"
#include "meta/models/StoryTowerModels.h"
#include "platform/prefs/Preferences.h"
#include "testing/LogCapture.h"
#include "testing/app/MetaRig.h"
#include "testing/app/MetaServerDouble.h"
#include "testing/ui/UiRig.h"


using namespace MetaWalkNames;
// Of the speed rows only the one with a 7 second tick leaves a remainder: 3600 / 7 is 514.28, and
// the expected 514 shows that the fraction is cut off. The others divide evenly, as in 3600 / 60 x
// 5 = 300.
TEST(MineWindow, SpeedAndBonusTexts) {
  struct Case {
    int32_t tick;
    int32_t pack;
    int32_t speed;
  };
  const Case cases[] = {{60, 5, 300}, {600, 10, 60}, {3600, 7, 7}, {7, 1, 514}, {1, 2, 7200}};
  for (const auto& c : cases) EXPECT_EQ(MiningWindow::SpeedPerHour(c.tick, c.pack), c.speed) << c.tick;
  // Each pair is the pack with the bonus and the pack it is compared with. The text is the gain
  // over the second number: (25 - 10) / 10 gives +150%, and equal packs still give a signed "+0%".
  const std::pair<std::pair<int32_t, int32_t>, const char*> bonuses[] = {
      {{6, 5}, "+20%"}, {{10, 10}, "+0%"}, {{25, 10}, "+150%"}, {{11, 10}, "+10%"}};
  for (const auto& [packs, text] : bonuses) EXPECT_EQ(MiningWindow::BonusText(packs.first, packs.second), text);
  // A tick of 0 cannot be divided by, and a negative one is treated the same way. The capture is
  // made anew for each tick, so each call has to log exactly one line of its own.
  for (int32_t tick : {0, -5}) {
    Testing::LogCapture log;
    EXPECT_EQ(MiningWindow::SpeedPerHour(tick, 10), 0);
    EXPECT_EQ(log.Texts().size(), 1u);
  }
}

namespace {

// Both pushes and the inventory lookup use this id, so the second push changes the mine the window
// already shows instead of adding another.
constexpr int32_t MINE = 800;

// Builds a complete mine with a single hero slot, which stays empty when `hero` is nullopt. The
// caller owns the result and hands it to an update entry.
std::unique_ptr<Shared::ArvMeta::Mine::MineBuildingClient> Mine(std::optional<ItemID> hero, int32_t produced,
                                                                  int32_t state) {
  std::vector<std::unique_ptr<Shared::ArvMeta::HeroSlotClient>> slots;
  // Has to come before the next line, which writes to slot 0 of a vector that starts out empty.
  Shared::ArvMeta::HeroSlotClient::MakeSlots(slots, 1);
  slots[0]->HeroId = hero;
  return std::make_unique<Shared::ArvMeta::Mine::MineBuildingClient>(ItemID(MINE), int16_t(103), int16_t(1), state,
                                                                       std::nullopt, false, produced, std::move(slots),
                                                                       std::nullopt);
}

size_t Sent(const MetaServerDouble& server, const std::string& part) {
  return server.RequestsNaming(part);
}

}  // namespace

TEST(MineWindow, PlaceAHeroReadTheMineAndCollect) {
  MetaRig meta;
  ASSERT_TRUE(meta.LoadSample());
  MetaServerDouble server;
  ASSERT_TRUE(server.Start());
  ASSERT_TRUE(meta.ConnectTo(server));
  std::vector<std::unique_ptr<ItemUpdateContainer>> first;
  first.push_back(ItemUpdateContainer::Add(std::make_unique<Shared::ArvMeta::Items::HeroItem>(
      ItemID(500), int16_t(1), int16_t(1), int16_t(1), int16_t(2), std::vector<ItemID>{}, std::nullopt, 0, std::nullopt)));
  first.push_back(ItemUpdateContainer::Add(Mine(std::nullopt, 0, 0)));
  ASSERT_TRUE(server.PushItems(0, std::move(first), 1));
  // The push arrives over the connection, so the lookups below must wait until both the mine and
  // the hero are in the inventory.
  ASSERT_TRUE(meta.PumpUntil([&] { return meta.Inventory().Buildings.Count() >= 1 && meta.Inventory().Heroes.Count() == 1; }));

  UiRig::Options o;
  UiRig ui(o);
  Shared::ArvMeta::Items::BuildingItem* building = nullptr;
  ASSERT_TRUE(meta.Inventory().Buildings.TryGetValue(ItemID(MINE), building));
  // The inventory hands buildings out by their base type. The cast also checks that the pushed
  // item arrived as a mine, which Init needs.
  auto* mine = dynamic_cast<Shared::ArvMeta::Mine::MineBuildingClient*>(building);
  ASSERT_NE(mine, nullptr);
  auto* window = ui.Manager().Get<MiningWindow>(WindowList::Mining);
  ASSERT_NE(window, nullptr);
  // The window is fetched without being opened, so that it has its mine before ProcessOpen puts it
  // on screen.
  window->Init(*mine);
  ui.Manager().ProcessOpen(window);
  ui.Run(0.3f);
  // 3600 / 600 x 10; nothing produced, nobody mining.
  EXPECT_EQ(ui.Text("MiningWindow/info/speed"), "60");
  EXPECT_EQ(ui.Text("MiningWindow/info/capacity"), "0/5000");
  EXPECT_FALSE(ui.Visible("MiningWindow/info/bonus"));
  EXPECT_TRUE(ui.Visible("MiningWindow/disabled"));

  ASSERT_TRUE(ui.Tap("MiningWindow/heroes/hero0"));
  // The condition also draws a frame on each pass, so the UI keeps moving while the network is
  // pumped.
  ASSERT_TRUE(meta.PumpUntil([&] {
    ui.Frame();
    return Sent(server, "StartMining") == 1;
  }));
  // The server puts the hero in and has produced 30 so far.
  std::vector<std::unique_ptr<ItemUpdateContainer>> placed;
  // The test itself plays the server's change: an update with the same id, now with hero 500 in
  // the slot. The window is not initialised again, so the text reaching "30/5000" shows that it
  // follows the inventory.
  placed.push_back(ItemUpdateContainer::Update(Mine(ItemID(500), 30, 0)));
  ASSERT_TRUE(server.PushItems(0, std::move(placed), 2));
  ASSERT_TRUE(meta.PumpUntil([&] {
    ui.Frame();
    return ui.Text("MiningWindow/info/capacity") == "30/5000";
  }));
  // Two stars of the hero: the bonus shows, the packs stay at 10 below six.
  EXPECT_TRUE(ui.Visible("MiningWindow/info/bonus"));
  // With the hero the pack is still 10 against a base of 10, the same case as {10, 10} in the text
  // test above.
  EXPECT_EQ(ui.Text("MiningWindow/info/bonus/value"), "+0%");
  // The speed is green as soon as a hero is mining, even though the bonus adds nothing.
  EXPECT_EQ(ui.TextColorOf("MiningWindow/info/speed"), UIColors::green);
  EXPECT_TRUE(ui.Visible("MiningWindow/buttons/collect"));
  // The start's answer closes its spinner.
  ASSERT_TRUE(meta.PumpUntil([&] {
    // The mine window has to be alone on the stack before the next tap; a spinner still open would
    // be listed here too.
    ui.Frame();
    return ui.Stack() == std::vector<std::string>{"MiningWindow"};
  }));
  ui.Run(0.5f);
  // If the tap fails, the message lists the windows on the stack, which tells what stood in the
  // way.
  ASSERT_TRUE(ui.Tap("MiningWindow/buttons/collect")) << [&] { std::string t; for (auto& x : ui.Stack()) t += x + ","; return t; }();
  // The walk ends once the request has arrived. No emptied mine is pushed back, so the capacity is
  // not read again.
  ASSERT_TRUE(meta.PumpUntil([&] {
    ui.Frame();
    return Sent(server, "CollectMined") == 1;
  }));
  // Called while the UI rig, the server double and the meta rig still exist, as locals are
  // destroyed only after the body ends.
  MetaProtocol::Shutdown();
}

// A tower floor from the squad screen: the sample tower at grade 1 has four
// slots; its first floor is the sample mission at 200 power and free, the
// third at 400 power for 50 of currency 13. The start reaches the double,
// the battle starts with the squad, the floor's mission and power, the squad
// is remembered and the lobby returns to the map.
struct TowerFloorCase {
  // Becomes the last part of the test's name, so it must be unique among the cases and hold only
  // letters, digits or underscores.
  const char* name;
  // Floors count from 0: 0 is the first and 2 the third.
  int16_t missionId;
  const char* price;  // nullptr: no price group
  int32_t power;
};

// Adds nothing to the base but the parameter; each floor runs as a separate test with its own rig
// and server.
class TowerStart : public ::testing::TestWithParam<TowerFloorCase> {};

TEST_P(TowerStart, AFloorStartsFromTheSquadScreen) {
  const TowerFloorCase& c = GetParam();
  MetaRig meta;
  ASSERT_TRUE(meta.LoadSample());
  MetaServerDouble server;
  ASSERT_TRUE(server.Start());
  ASSERT_TRUE(meta.ConnectTo(server));
  auto tower = std::make_unique<Shared::Meta::Common::TowerMissionsBuildingClientItem>();
  tower->ItemId = ItemID(900);
  tower->DescId = 105;
  tower->SetGrade(1);
  // The tower is pushed already standing at the case's floor, so the third can be tested without
  // playing the two before it.
  tower->MissionId = c.missionId;
  std::vector<std::unique_ptr<ItemUpdateContainer>> first;
  first.push_back(ItemUpdateContainer::Add(std::make_unique<Shared::ArvMeta::Items::HeroItem>(
      ItemID(500), int16_t(1), int16_t(1), int16_t(1), int16_t(2), std::vector<ItemID>{}, std::nullopt, 0, std::nullopt)));
  first.push_back(ItemUpdateContainer::Add(std::move(tower)));
  ASSERT_TRUE(server.PushItems(0, std::move(first), 1));
  ASSERT_TRUE(meta.PumpUntil([&] { return meta.Inventory().Buildings.Count() >= 1 && meta.Inventory().Heroes.Count() == 1; }));
  struct {
    std::vector<ItemID> heroes;
    std::string mission;
    int32_t power = 0;
    int32_t count = 0;
  } started;
  // Stands in for the battle's start and only records what it was given. The hero list comes as a
  // pointer that may be null, which is recorded as an empty squad.
  meta.Data().TryStartMissionPvE = [&](const std::vector<ItemID>* ids, const std::vector<float>*, auto, const std::string&,
                                       const std::string& mission, int32_t power, const auto*) {
    started.heroes = ids != nullptr ? *ids : std::vector<ItemID>{};
    started.mission = mission;
    started.power = power;
    ++started.count;
  };
  // Clears the first slot's remembered hero, so the 1 read after the start must have been written
  // by it.
  Platform::Prefs::Preferences().SetInt("towerSelection_0", 0);
  {
    UiRig::Options o;
    // The inner block destroys the UI rig before the hook is cleared and the protocol is shut
    // down.
    UiRig ui(o);
    Shared::ArvMeta::Items::BuildingItem* building = nullptr;
    ASSERT_TRUE(meta.Inventory().Buildings.TryGetValue(ItemID(900), building));
    auto* towerItem = dynamic_cast<Shared::Meta::Common::TowerMissionsBuildingClientItem*>(building);
    ASSERT_NE(towerItem, nullptr);
    auto* start = ui.Manager().Get<TowerMissionStartWindow>(WindowList::TowerMissionStart);
    ASSERT_NE(start, nullptr);
    start->InitWithTower(*towerItem);
    ui.Manager().ProcessOpen(start);
    ui.Run(0.3f);
    // Slots are numbered from 0, so four slots are slot0 to slot3 and slot4 must be hidden.
    EXPECT_TRUE(ui.Visible("TowerMissionStartWindow/slots/slot3"));
    EXPECT_FALSE(ui.Visible("TowerMissionStartWindow/slots/slot4"));
    EXPECT_EQ(ui.Visible("TowerMissionStartWindow/tower"), c.price != nullptr);
    if (c.price != nullptr) {
      EXPECT_EQ(ui.Text("TowerMissionStartWindow/tower/value"), c.price);
    }
    // The window does not show the floor's power here, so the case's value is checked where the
    // battle starts.
    EXPECT_FALSE(ui.Visible("TowerMissionStartWindow/power"));
    ASSERT_TRUE(ui.Tap("TowerMissionStartWindow/heroes/hero0"));
    ui.Run(0.5f);
    ASSERT_TRUE(ui.Tap("TowerMissionStartWindow/start"));
    ASSERT_TRUE(meta.PumpUntil([&] {
      ui.Frame();
      return started.count == 1;
    }));
    EXPECT_EQ(Sent(server, "StartTowerMission"), 1u);
    // One hero placed in four slots gives a list of one: the empty slots are not passed on.
    EXPECT_EQ(started.heroes, std::vector<ItemID>{ItemID(500)});
    // Both floors play the same mission and differ in power and price, so the name is not part of
    // the case.
    EXPECT_EQ(started.mission, "mission.mossbank_ford");
    EXPECT_EQ(started.power, c.power);
    // What is remembered for the hero is 1, not its item id 500, and an empty slot is stored as 0.
    // The default of -1 tells a key never written from a stored 0.
    EXPECT_EQ(Platform::Prefs::Preferences().GetInt("towerSelection_0", -1), 1);
    EXPECT_EQ(Platform::Prefs::Preferences().GetInt("towerSelection_1", -1), 0);
    // Empties the stack first, so the map window found at the end can only have been opened by the
    // queued lobby action.
    ui.Manager().CloseAll(true);
    ui.Run(0.3f);
    ASSERT_EQ(meta.Data().LobbyStartActionsCount(), 1u);
    meta.Data().ProcessLobbyStartActions();
    ui.Run(0.3f);
    EXPECT_EQ(ui.Stack(), std::vector<std::string>{"GlobalMapWindow"});
  }
  // The hook refers to `started`, which is declared after `meta` and so destroyed before it.
  // Clearing the hook keeps the data root from holding a reference to a dead local.
  meta.Data().TryStartMissionPvE = nullptr;
  MetaProtocol::Shutdown();
}

INSTANTIATE_TEST_SUITE_P(Floors, TowerStart,
                         ::testing::Values(TowerFloorCase{"TheFreeFirst", 0, nullptr, 200},
                                           TowerFloorCase{"ThePricedThird", 2, "50", 400}),
                         [](const ::testing::TestParamInfo<TowerFloorCase>& p) { return std::string(p.param.name); });
