// The inventory's actions against the meta server double: the forwarders
// pick the request by the item's kind or log the kind they do not take, and
// the arena leaderboard cache (sorted places, a rearrangement empties it,
// the refresh rule with a board cached but no arena building).

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/app/inventory/PlayerInventory.h"
#include "client/app/config/YALGameConfig.h"
#include "client/app/network/MetaProtocol.h"
#include "meta/models/BuildingModels.h"
#include "meta/models/CurrencyModels.h"
#include "meta/models/EquipmentModels.h"
#include "meta/models/HeroModels.h"
#include "testing/LogCapture.h"
#include "testing/app/MetaRig.h"
#include "testing/app/MetaServerDouble.h"
#include "testing/meta/MetaKinds.h"

namespace {

using Client::Network::MetaProtocol;
using Testing::App::MetaRig;
using Testing::App::MetaServerDouble;
using ItemID = Shared::ArvMeta::Items::ItemID;
using LeaderBoard = Meta::ArvMeta::AsyncPvpArena::GetLeaderBoardResponse;
namespace Items = Shared::ArvMeta::Items;

// Finds a text anywhere in the captured lines, which is how the tests below recognise a log entry
// without fixing its whole wording. They work in two settings: connected, where an action is
// judged by the requests that reach the server double, and offline, where it is judged by the
// changed tables and the events the inventory raises. In both, the rig owns the inventory and the
// fixture is built anew for each test.
bool Has(const std::vector<std::string>& lines, const std::string& part) {
  for (const auto& line : lines) {
    if (line.find(part) != std::string::npos) return true;
  }
  return false;
}

class InventoryActions : public ::testing::Test {
 protected:
  // The order matters: the server must be running before the rig can connect. A failed ASSERT here
  // makes GoogleTest skip the test body.
  void SetUp() override {
    ASSERT_TRUE(rig.UseDatabase(MetaTesting::KindsContainer()));
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(rig.Connect(server));
  }
  // Runs before the fixture's members are destroyed, so the protocol is shut down while the server
  // and the rig still exist.
  void TearDown() override { MetaProtocol::Shutdown(); }

  // Counts over the server's whole life, not from a given moment; a caller that wants a difference
  // has to compare two counts.
  size_t Count(const std::string& declaration) {
    size_t n = 0;
    for (const auto& [name, bytes] : server.Requests()) n += name == declaration ? 1 : 0;
    return n;
  }

  MetaRig rig;
  MetaServerDouble server;
};

TEST_F(InventoryActions, ForwardersPickTheRequestByKindOrLogTheKindTheyDoNotTake) {
  ArvMeta::PlayerInventory& inv = rig.Inventory();
  // These items are never put into the inventory; the forwarders are handed them directly and
  // choose by their kind.
  Items::HeroItem hero(ItemID(1), 1, 0, 1, 1, {}, std::nullopt, 0, std::nullopt);
  Items::WeaponItem weapon;
  weapon.ItemId = ItemID(10);
  weapon.DescId = 3;
  Items::CoreBuildingItem building(ItemID(40), int16_t(4), int16_t(1), 0, std::nullopt, false);
  Items::CurrencyItem coins(ItemID(100), int16_t(6), 5, int16_t(1));
  const Shared::CommonData::Yal::ValuePrice price;
  // Exactly one of `declaration` and `log` is set in each case, and that decides which branch of
  // the loop checks it.
  struct Case {
    const char* name;
    std::function<void()> act;
    const char* declaration;  // null: nothing sent, `log` logged
    const char* log;
  };
  // The kinds taken differ by action: a weapon can be collected but not forced, a building can be
  // forced, and collecting a hero is refused. The refused collect logs under the name
  // CompleteGradeUp, not CollectGradeUp.
  const std::vector<Case> cases = {
      {"grade-up of a hero", [&] { inv.StartGradeUp(hero); }, "Heroes.StartHeroGradeUp", nullptr},
      {"grade-up of a weapon", [&] { inv.StartGradeUp(weapon); }, "Equipment.StartEquipmentGradeUp", nullptr},
      {"grade-up of a building", [&] { inv.StartGradeUp(building); }, "Buildings.StartBuildingGradeUp", nullptr},
      {"grade-up of coins", [&] { inv.StartGradeUp(coins); }, nullptr, "PlayerInventory.StartGradeUp("},
      {"collect of a hero", [&] { inv.CollectGradeUp(hero, building); }, nullptr, "PlayerInventory.CompleteGradeUp("},
      {"collect of a weapon", [&] { inv.CollectGradeUp(weapon, building); }, "Equipment.CompleteEquipmentGradeUp",
       nullptr},
      {"force of a weapon", [&] { inv.ForceCompleteGradeUp(weapon, price); }, nullptr,
       "PlayerInventory.ForceCompleteGradeUp("},
      {"force of a building", [&] { inv.ForceCompleteGradeUp(building, price); },
       "Buildings.ForceCompleteBuildingGradeUp", nullptr},
      {"level-up of a hero", [&] { inv.StartLevelUp(hero, building, 2); }, "Heroes.StartHeroLevelUp", nullptr},
      {"level-up of coins", [&] { inv.StartLevelUp(coins, building, 0); }, nullptr, "PlayerInventory.StartLevelUp("},
  };
  for (const Case& c : cases) {
    // A new capture for each case, so a line logged by an earlier case cannot satisfy this one.
    Testing::LogCapture log;
    const size_t before = server.Requests().size();
    c.act();
    if (c.declaration != nullptr) {
      // A count above zero is enough because no declaration appears twice in the table. Waiting
      // for the spinners to close lets the request finish before the next case takes its own
      // `before`.
      ASSERT_TRUE(rig.PumpUntil([&] { return Count(c.declaration) > 0 && rig.Screens().OpenSpinners <= 0; }))
          << c.name;
    } else {
      // Gives a request sent by mistake time to reach the server, so that an unchanged count means
      // something.
      rig.Pump(10);
      EXPECT_EQ(server.Requests().size(), before) << c.name << ": nothing is sent";
      EXPECT_TRUE(Has(log.Formatted(), c.log)) << c.name;
    }
  }
}

TEST_F(InventoryActions, TheLeaderboardIsSortedByPlaceAndARearrangementEmptiesIt) {
  ArvMeta::PlayerInventory& inv = rig.Inventory();
  // The scripted answer reads this by reference each time it is built, so one script serves both
  // the normal and the rearranging phase.
  bool rearranging = false;
  server.ScriptAnswer<LeaderBoard>("AsyncPvpArena.GetLeaderBoard", [&rearranging] {
    auto r = std::make_unique<LeaderBoard>();
    r->ReShufflingInProgress = rearranging;
    // Deliberately out of order, so the sorted result must come from the inventory. Player ids
    // follow the place: place 2 belongs to player 102.
    for (int64_t place : {3, 1, 2}) {
      LeaderBoard::LeaderBoardPlace p;
      p.Place = place;
      p.PlayerId = 100 + place;
      r->Places.push_back(p);
    }
    return r;
  });
  // The boards are kept as bare pointers and only compared, never read, since a later refresh may
  // replace the board they point to.
  std::vector<const LeaderBoard*> events;
  inv.AsyncPvpLeaderBoardWasUpdated.Add([&](const LeaderBoard* board) { events.push_back(board); });
  inv.RefreshAsyncPvpLeaderBoardIfNeed();  // nothing cached
  ASSERT_TRUE(rig.PumpUntil([&] { return events.size() == 1; }));
  ASSERT_NE(inv.AsyncPvpLeaderBoard, nullptr);
  std::vector<int64_t> places;
  for (const auto& p : inv.AsyncPvpLeaderBoard->Places) places.push_back(p.Place);
  EXPECT_EQ(places, (std::vector<int64_t>{1, 2, 3}));
  // The event hands out the cached board itself, not a copy.
  EXPECT_EQ(events[0], inv.AsyncPvpLeaderBoard.get());
  EXPECT_EQ(inv.GetPlaceByPlayerId(102).Place, 2);
  EXPECT_EQ(inv.GetPlaceByPlayerId(7).PlayerId, 0) << "a player missing from the board";

  // A board cached but no arena building: stale, asked again (never read through null).
  ASSERT_EQ(inv.AsyncPvpBuildingItem, nullptr);
  inv.RefreshAsyncPvpLeaderBoardIfNeed();
  ASSERT_TRUE(rig.PumpUntil([&] { return events.size() == 2; }));
  EXPECT_EQ(Count("AsyncPvpArena.GetLeaderBoard"), 2u);

  // The answer still carries three places, but the flag wins: the cache is emptied and the event
  // passes null.
  rearranging = true;
  inv.RefreshAsyncPvpLeaderBoard();
  ASSERT_TRUE(rig.PumpUntil([&] { return events.size() == 3; }));
  EXPECT_EQ(events[2], nullptr);
  EXPECT_EQ(inv.AsyncPvpLeaderBoard, nullptr);
  EXPECT_EQ(inv.GetPlaceByPlayerId(102).PlayerId, 0) << "no board";
  EXPECT_FALSE(Has(rig.Screens().Lines, "spinner")) << "the leaderboard goes without spinner";
}

TEST_F(InventoryActions, AFailedLeaderboardRequestKeepsTheCacheAndIsOnlyLogged) {
  ArvMeta::PlayerInventory& inv = rig.Inventory();
  server.ScriptFailure("AsyncPvpArena.GetLeaderBoard", "arena closed");
  Testing::LogCapture log;
  int events = 0;
  inv.AsyncPvpLeaderBoardWasUpdated.Add([&](const LeaderBoard*) { ++events; });
  inv.RefreshAsyncPvpLeaderBoard();
  // The log line is the only signal to wait for, because a failed request raises no event.
  ASSERT_TRUE(rig.PumpUntil([&] { return Has(log.Formatted(), "Request to 'AsyncPvpArena.GetLeaderBoard' failed"); }));
  EXPECT_EQ(events, 0);
  // Nothing was cached beforehand, so null is the unchanged state.
  EXPECT_EQ(inv.AsyncPvpLeaderBoard, nullptr);
}

}  // namespace

namespace {

// Offline (the developer switch on, no meta connection): the exchange and
// the deconstruction change the tables themselves.
class OfflineActions : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rig.UseDatabase(MetaTesting::KindsContainer()));
    // The switch lives in shared configuration, so its old value is saved here and put back in
    // TearDown; otherwise later tests would run offline.
    wasOffline = Client::YALGameConfig::Data().offlineMode;
    Client::YALGameConfig::Data().offlineMode = true;
    ASSERT_TRUE(ArvMeta::PlayerInventory::UseOfflineMode());
    // Starting position: hero 1 holds weapon 10, hero 2 holds weapon 11, and weapon 12 is free.
    // The link is stored on both sides, in the hero's list and in the weapon's holder, so both
    // have to be given alike.
    Hero(1, {10});
    Hero(2, {11});
    Weapon(10, 1);
    Weapon(11, 2);
    Weapon(12, 0);
    // Added after the items are in place, so it hears the actions and not the setup. It keeps the
    // order of the events, which the exchange test compares.
    rig.Inventory().ItemWasUpdated.Add([this](const Shared::ArvMeta::Items::Item* item, const Shared::ArvMeta::Items::Item*) {
      announced.push_back(item->ItemId.ToString());
    });
  }
  void TearDown() override { Client::YALGameConfig::Data().offlineMode = wasOffline; }

  void Put(std::unique_ptr<Items::Item> item) {
    std::vector<std::unique_ptr<Items::ItemUpdateContainer>> batch;
    batch.push_back(Items::ItemUpdateContainer::Add(std::move(item)));
    rig.Inventory().OnItemsUpdated(batch);
  }
  void Hero(int32_t id, std::vector<int32_t> weapons) {
    std::vector<ItemID> ids;
    for (int32_t w : weapons) ids.push_back(ItemID(w));
    Put(std::make_unique<Items::HeroItem>(ItemID(id), 1, 0, 1, 1, ids, std::nullopt, 0, std::nullopt));
  }
  void Weapon(int32_t id, int32_t holder) {
    // A holder of 0 stands for a free weapon and becomes the invalid id.
    Put(std::make_unique<Items::WeaponItem>(ItemID(id), int16_t(3), int16_t(0), int16_t(1),
                                            holder > 0 ? ItemID(holder) : ItemID::Invalid, std::nullopt, 0));
  }
  // The table stores pointers, so the lookup gives a pointer to a pointer, or null for an unknown
  // id. The tests look items up again after each action instead of keeping the result.
  Items::HeroItem* HeroOf(int32_t id) {
    auto* const* found = rig.Inventory().Heroes.TryGet(ItemID(id));
    return found != nullptr ? *found : nullptr;
  }
  Items::WeaponItem* WeaponOf(int32_t id) {
    auto* const* found = rig.Inventory().Weapons.TryGet(ItemID(id));
    return found != nullptr ? *found : nullptr;
  }
  static std::vector<std::string> Ids(const Items::HeroItem& hero) {
    std::vector<std::string> out;
    for (ItemID id : hero.Equipments) out.push_back(id.ToString());
    return out;
  }

  MetaRig rig;
  bool wasOffline = false;
  std::vector<std::string> announced;
};

TEST_F(OfflineActions, AFreeWeaponFreesTheHerosOldOneAndAHeldOneSwapsWithItsHolder) {
  ASSERT_NE(HeroOf(1), nullptr);
  ASSERT_NE(WeaponOf(12), nullptr);
  announced.clear();
  // Hero 1 goes from 10 to 12. No second hero is involved, so three items are announced: the hero,
  // the new weapon and the old one.
  rig.Inventory().ExchangeWeapon(HeroOf(1), WeaponOf(12));
  EXPECT_EQ(Ids(*HeroOf(1)), std::vector<std::string>{"12"});
  EXPECT_EQ(WeaponOf(12)->EquippedOnHeroItemId, ItemID(1));
  EXPECT_FALSE(WeaponOf(10)->EquippedOnHeroItemId.IsValid()) << "the old weapon takes the free one's holder: none";
  EXPECT_EQ(announced, (std::vector<std::string>{"1", "12", "10"}));

  announced.clear();
  // Weapon 11 is held by hero 2, so the two heroes trade: hero 1 gets 11 and hero 2 gets 12. The
  // other holder changes too and is announced last, as the fourth item.
  rig.Inventory().ExchangeWeapon(HeroOf(1), WeaponOf(11));
  EXPECT_EQ(Ids(*HeroOf(1)), std::vector<std::string>{"11"});
  EXPECT_EQ(Ids(*HeroOf(2)), std::vector<std::string>{"12"});
  EXPECT_EQ(WeaponOf(12)->EquippedOnHeroItemId, ItemID(2));
  EXPECT_EQ(announced, (std::vector<std::string>{"1", "11", "12", "2"}));

  Testing::LogCapture log;
  announced.clear();
  // With no weapon given, nothing may change or be announced; the call is only logged.
  rig.Inventory().ExchangeWeapon(HeroOf(1), nullptr);
  EXPECT_TRUE(announced.empty());
  EXPECT_TRUE(Has(log.Formatted(), "heroItem='")) << "a missing weapon is named as empty";
}

TEST_F(OfflineActions, DeconstructingAListAppliesOneBatchPerItem) {
  int batches = 0;
  rig.Inventory().InventoryWasUpdated.Add([&](const std::vector<ArvMeta::UpdatedItem>&) { ++batches; });
  // The list mixes two held weapons with a free one. Three batches for three items show that each
  // removal is applied by itself.
  rig.Inventory().Deconstruct(std::vector<const Items::BaseEquipmentItemClient*>{WeaponOf(10), WeaponOf(11), WeaponOf(12)});
  EXPECT_EQ(batches, 3);
  EXPECT_EQ(WeaponOf(10), nullptr);
  EXPECT_EQ(WeaponOf(12), nullptr);
}

}  // namespace
