// Daily mission chains: whether a chain can be played and its start, with
// the meta connection down (offline mode on or off) and against the
// meta-server double; then the daily missions window.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/app/core/CoreLoopData.h"
#include "client/app/inventory/DailyMissionsChainClientExtensions.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/network/MetaProtocol.h"
#include "core/time/UnixTime.h"
#include "client/app/config/YALGameConfig.h"
#include "meta/missions/DailyMissionDescriptions.h"
#include "meta/models/DailyMissionModels.h"
#include "testing/LogCapture.h"
#include "testing/app/MetaRig.h"
#include "testing/app/MetaServerDouble.h"
#include "testing/ui/UiRig.h"
#include "client/app/inventory/LastSelectedHeroesItemsIds.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/heroes/CharacterSelectWindow.h"
#include "client/ui/quests/DailyMissionsWindow.h"
#include "meta/models/HeroModels.h"
#include "meta/models/ItemUpdates.h"
#include "platform/prefs/Preferences.h"

using ArvMeta::DailyMissionsChainClientExtensions;
using Client::Network::MetaProtocol;
using Testing::App::MetaRig;
using Testing::App::MetaServerDouble;
using Chain = Shared::ArvMeta::DailyMissions::DailyMissionsChainClient;
using DailyMission = Shared::ArvMeta::DailyMissions::DailyMissionClient;
using StartAnswer = Shared::Meta::Common::StartDailyMissionRequest::Response;
using ItemID = Shared::ArvMeta::Items::ItemID;
using Testing::Ui::UiRig;

namespace {

// Builds a chain of three missions. Without a power, _nextMission stays null, which is how the
// tests get a chain with nothing left to play. guidByte makes the chain id, so chains put into one
// building need different bytes.
std::unique_ptr<Chain> MakeChain(std::optional<int32_t> power, uint8_t guidByte = 1) {
  auto chain = std::make_unique<Chain>();
  chain->_chainId = Serializer::Guid(guidByte, 0, 0, {});
  chain->_missionsCount = 3;
  if (power) {
    chain->_nextMission = std::make_unique<DailyMission>();
    chain->_nextMission->_recommendedPower = *power;
    // Desc id 7 is also the id of the pool mission in DailyScreens::SetUp, so the window can
    // resolve this mission to "daily_map". The DailyMissionRules tests pass the map name
    // themselves.
    chain->_nextMission->_missionDescId = 7;
  }
  return chain;
}

// Owned heroes with their cached powers, taken out again at the end.
struct Heroes {
  ArvMeta::PlayerInventory& inventory;
  // Owns the heroes, while the inventory is given raw pointers to them. Each hero has its own
  // allocation, so those pointers stay good when the vector grows.
  std::vector<std::unique_ptr<Shared::ArvMeta::Items::HeroItem>> held;
  Heroes(ArvMeta::PlayerInventory& inv, std::vector<float> powers) : inventory(inv) {
    for (size_t i = 0; i < powers.size(); ++i) {
      held.push_back(std::make_unique<Shared::ArvMeta::Items::HeroItem>());
      // Ids count up from 900: powers {60, 99} make heroes 900 and 901.
      held.back()->ItemId = ItemID(int32_t(900 + i));
      inventory.Heroes.Add(held.back()->ItemId, held.back().get());
      inventory.HeroItemIdToPower.Set(held.back()->ItemId, powers[i]);
    }
  }
  // Runs before held frees the heroes, so the inventory is never left with pointers to dead ones.
  // It also frees the ids from 900 up for the next Heroes object.
  ~Heroes() {
    for (const auto& hero : held) {
      inventory.Heroes.Remove(hero->ItemId);
      inventory.HeroItemIdToPower.Remove(hero->ItemId);
    }
  }
};

// What the lobby's start was asked.
struct Starts {
  // Holds copies of the arguments, because the handler gets the lists by pointer and the tests
  // read them after the call has returned.
  struct Start {
    std::vector<int32_t> heroes;
    std::string mission;
    int32_t power = 0;
    std::vector<int16_t> mobs;
  };
  std::vector<Start> seen;
  // The handler keeps the address of this object, so a Starts must stay in place and alive for as
  // long as data may start a mission.
  explicit Starts(Client::CoreLoop::CoreLoopData& data) {
    data.TryStartMissionPvE = [this](const std::vector<ItemID>* heroes, const std::vector<float>* hps,
                                     Client::CoreLoop::CoreLoopData::PlayerHeroes enemies, const std::string& enemyName,
                                     const std::string& mission, int32_t power,
                                     const std::vector<Meta::Common::Yal::ExtraMobInfo>* mobs) {
      // A daily start carries no hero hit points, no enemy heroes and no enemy name. A start of
      // another kind fails here, at the call itself.
      EXPECT_EQ(hps, nullptr);
      EXPECT_TRUE(enemies.empty());
      EXPECT_TRUE(enemyName.empty());
      Start s;
      // The hero list is read without a check, so a start has to pass one. The mob list may be
      // null.
      for (ItemID id : *heroes) s.heroes.push_back(id.SerializeTo());
      s.mission = mission;
      s.power = power;
      // A null list and an empty one both leave mobs empty, so a test that expects no extra mobs
      // accepts either.
      if (mobs != nullptr) {
        for (const auto& m : *mobs) s.mobs.push_back(m.DescId);
      }
      seen.push_back(s);
    };
  }
};

}  // namespace

// IsReady takes just the chain and finds the heroes through the inventory. The strongest cached
// power decides and the bound is inclusive: 99 against 100 is not ready, 100 against 100 is.
// Without a next mission there is nothing to compare with, so even a hero of 160 gives false.
TEST(DailyMissionRules, ReadyWhenAHeroReachesTheRecommendedPower) {
  MetaRig meta;
  struct Case {
    const char* what;
    std::vector<float> heroes;
    std::optional<int32_t> power;
    bool ready;
  };
  const Case cases[] = {
      {"no heroes", {}, 100, false},
      {"strongest below", {60.0f, 99.0f}, 100, false},
      {"equal", {60.0f, 100.0f}, 100, true},
      {"above", {160.0f}, 100, true},
      {"no next mission", {160.0f}, std::nullopt, false},
  };
  for (const Case& c : cases) {
    // Lives for one case. Its destructor empties the inventory before the next case adds heroes
    // under the same ids.
    Heroes heroes(meta.Inventory(), c.heroes);
    EXPECT_EQ(DailyMissionsChainClientExtensions::IsReady(*MakeChain(c.power)), c.ready) << c.what;
  }
}

// Down with offline mode on: straight to the mission with no extra mobs
// and the window queued for the lobby; off: nothing starts, no spinner
// stays. An invalid hero does nothing.
TEST(DailyMissionRules, StartWithTheConnectionDown) {
  Testing::LogCapture log;
  MetaRig meta;
  Starts starts(meta.Data());
  auto chain = MakeChain(250);
  // This is the first call to touch the screens, so a single recorded line would show that the
  // invalid hero was not turned away at once.
  DailyMissionsChainClientExtensions::TryStart(*chain, ItemID::Invalid, ItemID(40), "daily_map");
  EXPECT_TRUE(meta.Screens().Lines.empty());

  // The flag is shared by the whole process, so the old value is kept and put back once the last
  // start is done.
  const bool offline = Client::YALGameConfig::Data().offlineMode;
  Client::YALGameConfig::Data().offlineMode = true;
  // Offline the start happens inside the call, so its results can be checked without pumping the
  // connection.
  DailyMissionsChainClientExtensions::TryStart(*chain, ItemID(900), ItemID(40), "daily_map");
  ASSERT_EQ(starts.seen.size(), 1u);
  EXPECT_EQ(starts.seen[0].heroes, std::vector<int32_t>{900});
  EXPECT_EQ(starts.seen[0].mission, "daily_map");
  EXPECT_EQ(starts.seen[0].power, 250);
  EXPECT_TRUE(starts.seen[0].mobs.empty());
  // The window is not opened yet. Its opening waits as one action for the next start of the lobby.
  EXPECT_EQ(meta.Data().LobbyStartActionsCount(), 1u);
  EXPECT_EQ(meta.Screens().OpenSpinners, 0);
  // Runs the queued action by hand, after which its open line is the last one recorded. This also
  // empties the queue, which the count of 0 at the end relies on.
  meta.Data().ProcessLobbyStartActions();
  EXPECT_EQ(meta.Screens().Lines.back(), "open-exclusive 29");

  // The same chain and hero with the flag off. The one start seen so far must stay the only one,
  // and no window may be queued.
  Client::YALGameConfig::Data().offlineMode = false;
  DailyMissionsChainClientExtensions::TryStart(*chain, ItemID(900), ItemID(40), "daily_map");
  Client::YALGameConfig::Data().offlineMode = offline;
  EXPECT_EQ(starts.seen.size(), 1u);
  EXPECT_EQ(meta.Screens().OpenSpinners, 0);
  EXPECT_EQ(meta.Data().LobbyStartActionsCount(), 0u);
}

// Against the double: an old chain closes the hero selection and alerts;
// a fresh one starts with the server's extra mobs.
TEST(DailyMissionRules, StartThroughTheServer) {
  Testing::LogCapture log;
  MetaRig meta;
  MetaServerDouble server;
  ASSERT_TRUE(meta.LoadSample());
  ASSERT_TRUE(server.Start());
  ASSERT_TRUE(meta.ConnectTo(server));
  Starts starts(meta.Data());
  auto chain = MakeChain(250);

  // The answer is scripted before the request goes out, so it is ready when the double receives
  // it.
  server.ScriptAnswer<StartAnswer>("DailyMissions.StartDailyMission", [] {
    auto answer = std::make_unique<StartAnswer>();
    answer->Result = StartAnswer::ResultCode::ChainIsOld;
    return answer;
  });
  DailyMissionsChainClientExtensions::TryStart(*chain, ItemID(900), ItemID(40), "daily_map");
  // The call returns with the spinner still up, because the answer is handled later, while the
  // connection is pumped. The offline start leaves no spinner behind.
  EXPECT_EQ(meta.Screens().OpenSpinners, 1);
  // The closing spinner marks the answer as handled. The screen lines are read after that, or they
  // could still lack the alert.
  ASSERT_TRUE(meta.PumpUntil([&] { return meta.Screens().OpenSpinners == 0; }));
  const auto& lines = meta.Screens().Lines;
  // The lines are searched rather than compared as a list, so other screen calls around these two
  // do not matter, and neither does their order.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "close 12"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "alert-window <window/daily_mission_expired_title> | <window/daily_mission_expired_text> | "
                      "<button/ok>"),
            lines.end());
  EXPECT_TRUE(starts.seen.empty());

  // Replaces the first script. Result keeps its default value, which the client takes as a
  // success, and the two mobs must reach the start in the order 31, 32.
  server.ScriptAnswer<StartAnswer>("DailyMissions.StartDailyMission", [] {
    auto answer = std::make_unique<StartAnswer>();
    for (int16_t id : {int16_t(31), int16_t(32)}) {
      answer->ExtraMobInfos.push_back(std::make_unique<Meta::Common::Yal::ExtraMobInfo>());
      answer->ExtraMobInfos.back()->DescId = id;
    }
    return answer;
  });
  DailyMissionsChainClientExtensions::TryStart(*chain, ItemID(900), ItemID(40), "daily_map");
  // Waits for both the start and the closing of the spinner, so the checks below do not depend on
  // which comes first.
  ASSERT_TRUE(meta.PumpUntil([&] { return !starts.seen.empty() && meta.Screens().OpenSpinners == 0; }));
  EXPECT_EQ(starts.seen[0].mobs, (std::vector<int16_t>{31, 32}));
  EXPECT_EQ(starts.seen[0].power, 250);
  EXPECT_EQ(meta.Data().LobbyStartActionsCount(), 1u);
  EXPECT_EQ(meta.Screens().OpenSpinners, 0);
}

namespace {

using namespace Client::UI;
namespace Yal = Shared::CommonData::Yal;
using ArvMeta::Inventory::ItemUpdateContainer;

// The player's daily missions building (desc 25 of the sample) over a
// stage of our own: a pool of one mission ("daily_map", id 7) and two
// chain descriptions, the second one heavier.
class DailyScreens : public ::testing::Test {
 protected:
  void SetUp() override {
    // A selection stored by an earlier run could otherwise decide which hero the pre-battle frame
    // picks.
    Platform::Prefs::Preferences().DeleteKey(ArvMeta::LastSelectedHeroesItemsIds::PLAYER_PREFS_KEY);
    ASSERT_TRUE(meta.LoadSample());
    auto mission = std::make_unique<Yal::DailyMissionDescription>();
    mission->Id = 7;
    mission->_resourceMapName = "daily_map";
    stage._dailyMissionsPool.push_back(std::move(mission));
    for (int16_t id : {int16_t(1), int16_t(2)}) {
      auto chain = std::make_unique<Yal::DailyMissionChainDescription>();
      chain->Id = id;
      chain->_rollWeight = id * 10;
      chain->_name = "chain/name" + std::to_string(id);
      chain->_description = "chain/text" + std::to_string(id);
      stage._chains.push_back(std::move(chain));
    }
    stage._missionsChainsListUpdateMinutes = 60;
  }
  // The daily mode is found through a static lookup that outlives the fixture, so it is taken out
  // here and the next test begins without it.
  void TearDown() override { DailyPrecombatMode::Unregister(); }

  // Chains of `collected` states; the first carries `drops` soft currency drops.
  void Building(const std::vector<bool>& collected, std::optional<int32_t> nextUpdate, int32_t drops = 2) {
    auto b = std::make_unique<DailyMissionBuilding>();
    // The id is the same on every call, so a second Building in a test changes the held building
    // and does not add another.
    b->ItemId = ItemID(40);
    b->DescId = 25;
    b->SetGrade(1);
    b->_stageId = 1;
    b->_nextDailyMissionsListUpdateDate = nextUpdate;
    // The waiting slot shows this price on its reroll button. The test checks only that the label
    // has some text.
    b->ForceAddChainPrice = std::make_unique<Yal::Price>();
    b->ForceAddChainPrice->Add(51, 15);
    // The chain list is optional and has to exist before chains are pushed. With no states given,
    // the building holds an empty list rather than none.
    b->_missionsChains.emplace();
    for (size_t i = 0; i < collected.size(); ++i) {
      // A collected chain gets no next mission, an open one gets a mission of recommended power
      // 100. The byte i + 1 keeps the chain ids apart.
      auto chain = MakeChain(collected[i] ? std::nullopt : std::optional<int32_t>(100), uint8_t(i + 1));
      chain->_collected = collected[i];
      chain->_chainDescId = 1;
      // One mission of three is done, which the card shows as "1" and "3".
      chain->_completedMissionsCount = 1;
      if (chain->_nextMission != nullptr) {
        chain->_nextMission->_dropItems = std::make_unique<Yal::DropItems>();
        // The amounts rise by ten, so a cell's count tells which drop it shows: five drops carry
        // 10, 20, 30, 40 and 50.
        for (int32_t d = 0; d < drops; ++d) chain->_nextMission->_dropItems->Items.push_back(std::make_unique<Yal::DropItem>(13, 10 * (d + 1)));
      }
      b->_missionsChains->push_back(std::move(chain));
    }
    std::vector<std::unique_ptr<ItemUpdateContainer>> batch;
    batch.push_back(ItemUpdateContainer::Update(std::move(b)));
    meta.Inventory().OnItemsUpdated(batch);
    // Our own stage and chain descriptions in place of the sample's.
    DailyMissionBuilding* held = meta.Inventory().DailyMissionsItem;
    // The item built above was moved into the batch, so from here on the building is reached
    // through the inventory.
    ASSERT_NE(held, nullptr);
    // A raw pointer into the fixture. Each call sends a new building item, so this and the chain
    // descriptions are set again after each update.
    held->currentStageDescription = &stage;
    // All chains share the first description, so an open card's title is the term of
    // "chain/name1".
    for (auto& chain : *held->_missionsChains) chain->dailyMissionChainDescription = stage._chains[0].get();
  }
  DailyMissionsWindow* Open() {
    ui.Manager().Open(WindowList::DailyMissionsWindow);
    ui.Run(0.5f);
    return ui.Manager().SearchWindow<DailyMissionsWindow>(WindowList::DailyMissionsWindow);
  }
  // Taps apart by less than the click lock in the rig's time: each starts afresh.
  bool TapCard(DailyMissionsWindow& w) {
    ArvWindowManager::ResetClickLock();
    return ui.Tap(Cell(w, 0, "card/tap"));
  }
  // The held building's descriptions are ours only after its update: the
  // window is shown again over them.
  DailyMissionsWindow* Reopen() {
    ui.Manager().Close(WindowList::DailyMissionsWindow, true);
    ui.Run(0.3f);
    return Open();
  }
  // The node name comes from the live cell, so the path holds whatever name the list gave it. The
  // index must belong to an existing cell, since the found item is used unchecked.
  std::string Cell(DailyMissionsWindow& w, size_t index, const std::string& part) {
    return "DailyMissionsWindow/list/content/" + w.FindItem(index)->RectTransform().name() + "/" + part;
  }

  Testing::LogCapture log;
  MetaRig meta;
  // Terms is static, so it can be called here while the fixture itself is still being constructed.
  UiRig ui{Terms()};
  Yal::DailyMissionsBuildingStageDescription stage;

  static UiRig::Options Terms() {
    UiRig::Options o;
    o.terms = {{"chain/name1", "Hunt"}, {"window/hero_requirements_fail", "No hero can go"},
               {"button/daily_mode", "Daily"}};
    return o;
  }
};

}  // namespace

// [open, collected, collected] with a list date: the first collected slot
// waits with the timer and the reroll price, the next shows the collected
// group; without a date both show it.
TEST_F(DailyScreens, OnlyTheFirstCollectedSlotWaits) {
  // The list date lies half an hour ahead, so the timer still has time to count.
  Building({false, true, true}, Shared::UnixTime::UnixTimeNow() + 1800);
  DailyMissionsWindow* w = Open();
  ASSERT_NE(w, nullptr);
  // Stops the test if a cell is missing, because Cell would follow a null item.
  ASSERT_EQ(w->GetCount(), 3);
  EXPECT_TRUE(ui.Visible(Cell(*w, 0, "card")));
  EXPECT_EQ(ui.Text(Cell(*w, 0, "card/title")), "Hunt");
  EXPECT_EQ(ui.Text(Cell(*w, 0, "card/current")), "1");
  EXPECT_EQ(ui.Text(Cell(*w, 0, "card/total")), "3");
  // The chain knows only desc id 7. The map name is found through the stage's mission pool.
  EXPECT_EQ(w->FindItem(0)->MissionUid(), "daily_map");
  EXPECT_EQ(w->FindItem(0)->ShownRewards(), 2u);
  EXPECT_TRUE(ui.Visible(Cell(*w, 1, "timer")));
  EXPECT_FALSE(ui.Visible(Cell(*w, 1, "collected")));
  EXPECT_FALSE(ui.Visible(Cell(*w, 1, "card")));
  EXPECT_EQ(ui.Text(Cell(*w, 1, "timer/reroll/price0/label")).empty(), false);
  EXPECT_FALSE(ui.Visible(Cell(*w, 2, "timer")));
  EXPECT_TRUE(ui.Visible(Cell(*w, 2, "collected")));

  // The same three chains without a date. Nothing is due to arrive, so the first collected slot
  // has nothing to wait for.
  Building({false, true, true}, std::nullopt);
  w = Reopen();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(ui.Visible(Cell(*w, 1, "collected")));
  EXPECT_TRUE(ui.Visible(Cell(*w, 2, "collected")));
  EXPECT_FALSE(ui.Visible(Cell(*w, 1, "timer")));
}

// Five drops and three reward cells: the first three show.
TEST_F(DailyScreens, RewardsUpToTheCellLimit) {
  Building({false}, std::nullopt, 5);
  DailyMissionsWindow* w = Open();
  ASSERT_NE(w, nullptr);
  DailyMissionItem* cell = w->FindItem(0);
  ASSERT_EQ(cell->ShownRewards(), 3u);
  // Index 2 is the third drop, 10 * (2 + 1) = 30. A cell without an item gives -1, so the check
  // fails instead of crashing.
  EXPECT_EQ(cell->Reward(2)->_itemWithCount != nullptr ? cell->Reward(2)->_itemWithCount->count : -1, 30);
}

// A tap with no hero: the info panel; with one: the pre-battle frame in
// the daily mode; a finished chain ignores taps.
TEST_F(DailyScreens, TheCardOpensTheDailyPreBattleFrame) {
  Building({false}, std::nullopt);
  DailyMissionsWindow* w = Open();
  ASSERT_NE(w, nullptr);
  // The tap has to land even though no hero can go. The refusal shows in the info panel, not in
  // the result of the tap.
  ASSERT_TRUE(TapCard(*w));
  ui.Run(0.5f);
  EXPECT_EQ(ui.Text("InfoPanelWindow/hint"), "No hero can go");
  EXPECT_FALSE(ui.Manager().IsOpened(WindowList::CharacterSelectWindow));

  std::vector<std::unique_ptr<ItemUpdateContainer>> batch;
  // The inventory takes over this hero, so it leaves through a Delete update at the end and not
  // through the Heroes helper.
  batch.push_back(ItemUpdateContainer::Add(std::make_unique<Shared::ArvMeta::Items::HeroItem>(
      ItemID(500), int16_t(1), int16_t(1), int16_t(1), int16_t(1), std::vector<ItemID>{}, std::nullopt, 0, std::nullopt)));
  meta.Inventory().OnItemsUpdated(batch);
  // The power is cached apart from the hero. 150 is enough for the chain's 100.
  meta.Inventory().HeroItemIdToPower.Set(ItemID(500), 150.0f);
  Building({false}, std::nullopt);
  w = Reopen();
  ASSERT_TRUE(TapCard(*w));
  ui.Run(0.5f);
  ASSERT_TRUE(ui.Manager().IsOpened(WindowList::CharacterSelectWindow));
  // The tap has registered the mode. Its values come from the tapped chain, and "Daily" is the
  // term of "button/daily_mode".
  const PrecombatMode* mode = PrecombatModes::Find(DailyPrecombatMode::Daily);
  ASSERT_NE(mode, nullptr);
  EXPECT_FLOAT_EQ(mode->recommendedPower(), 100.0f);
  EXPECT_EQ(mode->missionInfo().battleMode, "Daily");
  auto* heroes = ui.Manager().SearchWindow<CharacterSelectWindow>(WindowList::CharacterSelectWindow);
  // The first tap showed that no other hero can go, so hero 500 is the one to expect here.
  EXPECT_EQ(heroes->SelectedHeroItem()->ItemId, ItemID(500));
  // The frame's start goes to the chain's start (offline here).
  Starts starts(meta.Data());
  const bool offline = Client::YALGameConfig::Data().offlineMode;
  Client::YALGameConfig::Data().offlineMode = true;
  mode->start(*heroes->SelectedHeroItem());
  Client::YALGameConfig::Data().offlineMode = offline;
  ASSERT_EQ(starts.seen.size(), 1u);
  EXPECT_EQ(starts.seen[0].mission, "daily_map");
  EXPECT_EQ(starts.seen[0].heroes, std::vector<int32_t>{500});

  // Finished: taps do nothing.
  ui.Manager().Close(WindowList::CharacterSelectWindow, true);
  // The spinner keeps a second of real time.
  ui.Run(1.5f);
  // Three of three makes the chain finished. The held item is changed directly and the window is
  // not shown again, so the tap has to read the chain's present state.
  meta.Inventory().DailyMissionsItem->_missionsChains->front()->_completedMissionsCount = 3;
  ASSERT_TRUE(TapCard(*w));
  ui.Run(0.5f);
  EXPECT_FALSE(ui.Manager().IsOpened(WindowList::CharacterSelectWindow));
  std::vector<std::unique_ptr<ItemUpdateContainer>> gone;
  gone.push_back(ItemUpdateContainer::Delete(ItemID(500)));
  meta.Inventory().OnItemsUpdated(gone);
  // The cached power was set by hand, so it is removed by hand next to the hero's own update.
  meta.Inventory().HeroItemIdToPower.Remove(ItemID(500));
}
