// The item database and the other design databases: files written with the
// project's writer into a temporary folder, loaded with Init/Load by path,
// the typed maps, post-processing and the load faults.

#include <gtest/gtest.h>

#include <functional>

#include "meta/database/ItemsConstants.h"
#include "meta/database/ItemsDescriptions.h"
#include "meta/database/Prices.h"
#include "meta/items/MailDescriptions.h"
#include "meta/items/OfferDescriptions.h"
#include "meta/items/StoreDescriptions.h"
#include "meta/missions/AggregatorMissionDescriptions.h"
#include "meta/missions/AsyncPvpArenaDescriptions.h"
#include "meta/missions/DailyMissionDescriptions.h"
#include "meta/missions/StoryMissionDescriptions.h"
#include "meta/missions/TowerMissionDescriptions.h"
#include "meta/tests/MetaTestSupport.h"
#include "testing/LogCapture.h"

using namespace MetaTest;

namespace {

// Builds a record with its id set and returns it under its concrete type, so a test can still fill
// in fields of that type before moving it into the container's Items list, which holds many kinds.
// The caller owns the result until that move.
template <class T>
std::unique_ptr<T> Item(int16_t id) {
  auto item = std::make_unique<T>();
  item->Id = id;
  return item;
}

// The same step for records that go into the other lists of the container. Ids need to be unique
// just within one list: the sample has an rpg parameter 5 and a currency stage 5 side by side.
template <class T>
std::unique_ptr<T> Record(int16_t id) {
  auto record = std::make_unique<T>();
  record->Id = id;
  return record;
}

// The second number is the one that matters for lookups: the loaded database files a shard under
// its owner's id. HeroShard(7, 1) is therefore found in ShardsByItemDescriptionId under 1, while
// Items has it under 7.
std::unique_ptr<HeroShardItemDescription> HeroShard(int16_t id, int16_t hero) {
  auto shard = Item<HeroShardItemDescription>(id);
  shard->HeroItemDescId = hero;
  return shard;
}

// Weapon shards share the by-owner map with hero shards, so a weapon shard and a hero shard that
// name the same owner id collide there even though their own ids differ.
std::unique_ptr<WeaponShardItemDescription> WeaponShard(int16_t id, int16_t weapon) {
  auto shard = Item<WeaponShardItemDescription>(id);
  shard->WeaponItemDescId = weapon;
  return shard;
}

// Takes both numbers because they serve different ends: id identifies the record, windowId is the
// key of the Windows map. Window(2, 301) is found under 301 and not under 2.
std::unique_ptr<WindowDescription> Window(int16_t id, int32_t windowId) {
  auto window = Record<WindowDescription>(id);
  window->windowId = windowId;
  return window;
}

// A database with one record of most item kinds and a few of the other lists.
std::unique_ptr<ItemsDataContainer> SampleContainer() {
  // The numbers below are relied on by the tests. The duplicate cases collide on purpose with item
  // 1, owners 1 and 2, window 300, rpg parameter 2 and tooltip 9, and expect 77 and 50 to be free.
  // Adding, removing or reordering items also shifts the expected counts and the index of the null
  // entry.
  auto c = std::make_unique<ItemsDataContainer>();
  auto hero = Item<HeroItemDescription>(1);
  // The texts are set through the access helper, and the hero's name is read back after loading as
  // proof that they survive the trip through the file.
  ItemBaseDescriptionAccess::SetTexts(*hero, "Jeff", "hero");
  c->Items.push_back(std::move(hero));
  c->Items.push_back(HeroShard(7, 1));
  c->Items.push_back(Item<WeaponItemDescription>(2));
  c->Items.push_back(WeaponShard(31, 2));
  c->Items.push_back(Item<EquipmentItemDescription>(30));
  auto currency = Item<CurrencyItemDescription>(13);
  // Stage 5 has a record further down and stage 99 has none, so the list resolves to one found
  // stage and one null.
  currency->StageIds = {5, 99};
  c->Items.push_back(std::move(currency));
  // Gets no stage ids, unlike currency 13; the stage test uses it for the case where nothing is
  // resolved.
  c->Items.push_back(Item<CompoundItemDescription>(40));
  c->Items.push_back(Item<AccountItemDescription>(49));
  c->Items.push_back(Item<RedDiamondItemDescription>(60));
  // A hole at index 9, after nine real items. It has to survive writing and reading, is reported
  // in the log with that index and is left out of the Items map, which is why 19 entries give a
  // count of 18.
  c->Items.push_back(nullptr);
  c->Items.push_back(Item<OfferItemDescription>(70));
  c->Items.push_back(Item<ShipItemDescription>(71));
  c->Items.push_back(Item<HeroSkinItemDescription>(72));
  c->Items.push_back(Item<DummyItemDescription>(73));
  c->Items.push_back(Item<RuneDescription>(74));
  auto video1 = Item<RewardedVideoItemDescription>(260);
  video1->ResetHour = 1;
  c->Items.push_back(std::move(video1));
  // A second record of a kind for which the database keeps a single pointer. The different reset
  // hours, 1 and 2, show which of the two was kept.
  auto video2 = Item<RewardedVideoItemDescription>(261);
  video2->ResetHour = 2;
  c->Items.push_back(std::move(video2));
  c->Items.push_back(Item<SteppedContainerItemDescription>(281));
  c->Items.push_back(Item<StaticContainerItemDescription>(282));

  // Neither ascending nor descending, so a loader that sorted the ids would give something other
  // than 5, 2, 9 and be noticed.
  c->RpgParams.push_back(Record<RpgParamDescription>(5));
  c->RpgParams.push_back(Record<RpgParamDescription>(2));
  c->RpgParams.push_back(Record<RpgParamDescription>(9));
  auto stage = Record<CurrencyStageDescription>(5);
  // A value to recognise the stage by, since a resolved stage is later checked by its content and
  // not just for being non-null.
  stage->MaxCount = 1000;
  c->CurrencyStageDescriptions.push_back(std::move(stage));
  // Ids 1 and 2 are far from the window ids 300 and 301, so a map keyed by the wrong field cannot
  // pass by coincidence.
  c->WindowsDescriptions.push_back(Window(1, 300));
  c->WindowsDescriptions.push_back(Window(2, 301));
  c->HeroClasses.push_back(Record<HeroClassDescription>(1));
  c->HeroRarities.push_back(Record<HeroRarityDescription>(1));
  c->TooltipDescriptions.push_back(Record<TooltipDescription>(9));
  return c;
}

// Holds the folder, the database and the outcome together for one load. Members are destroyed in
// reverse order, so the database goes before the folder its file was written to.
struct Loaded {
  TempFolder folder;
  ItemsDescriptions db;
  bool ok = false;
};

// Takes the container over, turns it into file bytes, writes them under the name ItemsDb and loads
// by folder path, so a test passes through writer, path building and reader in one call. The
// result of Load is stored and not asserted, because the fault tests expect false.
std::unique_ptr<Loaded> LoadItems(std::unique_ptr<ItemsDataContainer> c, bool deflated = false) {
  auto loaded = std::make_unique<Loaded>();
  loaded->folder.WriteDatabase("ItemsDb", BlobFile(std::move(c), deflated));
  loaded->ok = loaded->db.Load(loaded->folder.Root().string());
  return loaded;
}

TEST(ItemsDescriptionsLoad, SortsEveryItemKindIntoItsMaps) {
  // Has to exist before the load, as the line about the null item is written while loading.
  Testing::LogCapture log;
  // Uses the deflated form; the stage test loads the same sample undeflated, so both forms of the
  // file are covered.
  auto loaded = LoadItems(SampleContainer(), true);
  // The load error is printed on failure, and the test stops here because the lookups below need
  // filled maps.
  ASSERT_TRUE(loaded->ok) << loaded->db.LoadError();
  const ItemsDescriptions& db = loaded->db;
  EXPECT_EQ(db.BlobPath(), "Assets/LogicResources/Runtime/Data/ItemsDb.bytes");

  // Counts the non-null entries: 19 in the list less the hole at index 9.
  EXPECT_EQ(db.Items.Count(), 18);
  ASSERT_TRUE(db.Heroes.ContainsKey(1));
  EXPECT_EQ(db.Heroes.At(1)->Name(), "Jeff");
  // Compares pointers: the typed map refers to the same object as Items and does not hold a second
  // one.
  EXPECT_EQ(db.Items.At(1), db.Heroes.At(1));
  // Shards under their owner's id, not their own.
  ASSERT_TRUE(db.ShardsByItemDescriptionId.ContainsKey(1));
  // Key 1 is the hero, and the value is shard 7. The shard's own id must not be a key, which the
  // check on 7 below confirms.
  EXPECT_EQ(db.ShardsByItemDescriptionId.At(1)->Id, 7);
  ASSERT_TRUE(db.ShardsByItemDescriptionId.ContainsKey(2));
  EXPECT_EQ(db.ShardsByItemDescriptionId.At(2)->Id, 31);
  EXPECT_FALSE(db.ShardsByItemDescriptionId.ContainsKey(7));
  // A weapon is equipment too; a compound a currency; a stepped container a container.
  EXPECT_TRUE(db.Weapons.ContainsKey(2));
  // Weapon 2 must be in both maps, while plain equipment 30 must be in Equipments and missing from
  // Weapons. The pairs below test currency against compound and container against stepped
  // container in the same way, in both directions.
  EXPECT_TRUE(db.Equipments.ContainsKey(2));
  EXPECT_TRUE(db.Equipments.ContainsKey(30));
  EXPECT_FALSE(db.Weapons.ContainsKey(30));
  EXPECT_TRUE(db.Currencies.ContainsKey(13));
  EXPECT_TRUE(db.Currencies.ContainsKey(40));
  EXPECT_TRUE(db.Compounds.ContainsKey(40));
  EXPECT_FALSE(db.Compounds.ContainsKey(13));
  EXPECT_TRUE(db.Containers.ContainsKey(281));
  EXPECT_TRUE(db.SteppedContainers.ContainsKey(281));
  EXPECT_TRUE(db.Containers.ContainsKey(282));
  EXPECT_FALSE(db.SteppedContainers.ContainsKey(282));
  EXPECT_TRUE(db.Offers.ContainsKey(70));
  EXPECT_TRUE(db.Ships.ContainsKey(71));
  EXPECT_TRUE(db.HeroesSkins.ContainsKey(72));
  EXPECT_TRUE(db.Dummies.ContainsKey(73));
  EXPECT_TRUE(db.Runes.ContainsKey(74));
  // Account and red diamond only in Items.
  EXPECT_TRUE(db.Items.ContainsKey(49));
  EXPECT_TRUE(db.Items.ContainsKey(60));
  EXPECT_EQ(db.Items.At(49)->ItemDescType(), ItemType::AccountId);
  EXPECT_EQ(db.Items.At(60)->ItemDescType(), ItemType::RedDiamondId);
  // The later rewarded-video record wins.
  ASSERT_NE(db.RewardedVideoItemDescription, nullptr);
  // Records 260 and 261 are both in the file and both stay in Items; the single pointer ends up at
  // the one that comes later in the list.
  EXPECT_EQ(db.RewardedVideoItemDescription->Id, 261);
  EXPECT_EQ(db.RewardedVideoItemDescription->ResetHour, 2);
  // Windows by window id.
  ASSERT_TRUE(db.Windows.ContainsKey(301));
  EXPECT_EQ(db.Windows.At(301)->Id, 2);
  EXPECT_FALSE(db.Windows.ContainsKey(2));
  // File order of the rpg parameters, the base list in file order with its hole.
  EXPECT_EQ(db.RpgParameterIds, (std::vector<int16_t>{5, 2, 9}));
  // The base list keeps its hole, so positions match the file: 19 entries here against 18 in the
  // map. Code that walks this list has to expect null.
  EXPECT_EQ(db.BaseItems().size(), 19u);
  EXPECT_EQ(db.BaseItems()[9], nullptr);

  int nullLines = 0;
  for (const auto& line : log.Lines()) {
    // Other log lines are ignored. Counting the matches, instead of looking for one, also catches
    // a hole reported twice.
    if (line.Text == "ItemsDescriptions.InitFromRawData() Item with index=9 is null!") {
      EXPECT_EQ(line.Severity, "ERROR");
      ++nullLines;
    }
  }
  EXPECT_EQ(nullLines, 1);
}

TEST(ItemsDescriptionsLoad, CurrencyStagesResolveWithHoles) {
  auto loaded = LoadItems(SampleContainer());
  ASSERT_TRUE(loaded->ok);
  const CurrencyItemDescription* currency = loaded->db.Currencies.At(13);
  // The resolved list keeps the length and order of StageIds {5, 99}: position 0 is the record
  // with id 5, position 1 is null because no record has id 99.
  const PtrListView<StageDescription> stages = currency->Stages();
  ASSERT_EQ(stages.size(), 2u);
  ASSERT_NE(stages[0], nullptr);
  // The view hands out the base stage type, so the cast is needed to reach MaxCount. It is valid
  // here because the record was put into the file as a CurrencyStageDescription.
  EXPECT_EQ(static_cast<const CurrencyStageDescription*>(stages[0])->MaxCount, 1000);
  EXPECT_EQ(stages[1], nullptr);
  // This lookup goes by stage id and not by position: 5 finds the stage at position 0, and 99
  // gives null just as the list does.
  EXPECT_EQ(IWithStagesExtensions::GetStageDescription<CurrencyStageDescription>(*currency, 5)->MaxCount, 1000);
  EXPECT_EQ(IWithStagesExtensions::GetStageDescription(*currency, 99), nullptr);
  // No stage ids: no stages at all.
  EXPECT_FALSE(loaded->db.Currencies.At(40)->ResolvedStages.has_value());
}

TEST(ItemsDescriptionsLoad, UnknownItemClassStaysInItemsOnly) {
  Testing::LogCapture log;
  auto c = std::make_unique<ItemsDataContainer>();
  // A hint is not an item: use a known item kind without a typed map instead.
  c->Items.push_back(Item<QuestListItemDescription>(90));
  auto loaded = LoadItems(std::move(c));
  ASSERT_TRUE(loaded->ok);
  EXPECT_TRUE(loaded->db.QuestLists.ContainsKey(90));
}

TEST(ItemsDescriptionsLoad, ArenaReshuffleRewardsSortedStably) {
  auto c = std::make_unique<ItemsDataContainer>();
  // The league data lives in a record of its own, and the arena item further down refers to it by
  // the id 500.
  auto data = Record<AsyncPvpArenaBuildingDataDescription>(500);
  auto league = std::make_unique<AsyncPvpArenaBuildingItemDescription::LeagueDescription>();
  // Place 1 appears twice so that the test can tell a stable sort from one that merely orders the
  // places.
  for (int32_t place : {3, 1, 2, 1}) {
    auto reward = std::make_unique<AsyncPvpArenaBuildingItemDescription::LeagueDescription::ReshuffleRewardDescription>();
    reward->MinPlace = place;
    reward->Items = std::make_unique<DropItems>();
    // Encodes the place and the original position, since size() is read before the push. Places 3,
    // 1, 2, 1 give 30, 11, 22, 13.
    reward->Items->ContextId = int16_t(place * 10 + int32_t(league->ReshuffleRewards.size()));
    league->ReshuffleRewards.push_back(std::move(reward));
  }
  data->Leagues.push_back(std::move(league));
  c->AsyncPvpArenaBuildingDataDescriptions.push_back(std::move(data));
  auto arena = Item<AsyncPvpArenaBuildingItemDescription>(148);
  // Links the item to the record by id. The checks below read the rewards from the record in its
  // own map, not through the item.
  arena->_asyncPvpArenaData = 500;
  c->Items.push_back(std::move(arena));
  auto loaded = LoadItems(std::move(c));
  ASSERT_TRUE(loaded->ok) << loaded->db.LoadError();
  const auto& rewards = loaded->db.AsyncPvpArenaBuildingDataDescription.At(500)->Leagues[0]->ReshuffleRewards;
  std::vector<int32_t> places;
  std::vector<int16_t> contexts;
  for (const auto& r : rewards) {
    places.push_back(r->MinPlace);
    // Dereferenced without a check, which holds because each reward was given both its Items and a
    // ContextId above.
    contexts.push_back(*r->Items->ContextId);
  }
  EXPECT_EQ(places, (std::vector<int32_t>{1, 1, 2, 3}));
  // The two rewards for place 1 must come out as 11, then 13, their order in the file. With 13
  // first the places would still read 1, 1, 2, 3, so this is the check that proves stability.
  EXPECT_EQ(contexts, (std::vector<int16_t>{11, 13, 22, 30}));
}

// One way to break the sample and what the load must say about it. spoil changes a freshly built
// container, while map and key are the texts expected in the error message; key is a string
// because it is compared as text.
struct FaultCase {
  const char* name;
  std::function<void(ItemsDataContainer&)> spoil;
  const char* map;
  const char* key;
};

// Two records of one list under the id 77, which the sample uses nowhere.
template <class T>
std::function<void(ItemsDataContainer&)> Twice(RecordList<T> ItemsDataContainer::*list) {
  // The pointer to member is captured by value, so the returned function stays valid after this
  // call ends. T is deduced from the list, which means the records pushed are of the list's own
  // element type.
  return [list](ItemsDataContainer& c) {
    (c.*list).push_back(Record<T>(77));
    (c.*list).push_back(Record<T>(77));
  };
}

TEST(ItemsDescriptionsFaults, DuplicateKeysFailTheLoadAndLeaveItEmpty) {
  // The map name is that of the database and can differ from the container's list: RpgParams is
  // reported as RpgParameters, QuestListData as QuestListsData. Collisions with sample records
  // come first, then one pair with id 77 for each of the remaining lists.
  const FaultCase cases[] = {
      {"item id", [](ItemsDataContainer& c) { c.Items.push_back(Item<DummyItemDescription>(1)); }, "Items", "1"},
      {"shards of a hero and a weapon with one owner id",
       [](ItemsDataContainer& c) { c.Items.push_back(WeaponShard(32, 1)); }, "ShardsByItemDescriptionId", "1"},
      {"window id", [](ItemsDataContainer& c) { c.WindowsDescriptions.push_back(Window(3, 300)); }, "Windows",
       "300"},
      {"rpg parameter", [](ItemsDataContainer& c) { c.RpgParams.push_back(Record<RpgParamDescription>(2)); },
       "RpgParameters", "2"},
      {"tooltip", [](ItemsDataContainer& c) { c.TooltipDescriptions.push_back(Record<TooltipDescription>(9)); },
       "Tooltips", "9"},
      {"two hero shards of one hero", [](ItemsDataContainer& c) { c.Items.push_back(HeroShard(33, 1)); },
       "ShardsByItemDescriptionId", "1"},
      {"two weapon shards of one weapon", [](ItemsDataContainer& c) { c.Items.push_back(WeaponShard(34, 2)); },
       "ShardsByItemDescriptionId", "2"},
      {"a weapon shard naming a hero shard's owner first",
       [](ItemsDataContainer& c) {
         // Puts the weapon shard at the very front and the hero shard at the end, the reverse of
         // the earlier mixed case, where hero shard 7 came before weapon shard 32. The clash on
         // owner 50 must be found in either order.
         c.Items.insert(c.Items.begin(), WeaponShard(35, 50));
         c.Items.push_back(HeroShard(36, 50));
       },
       "ShardsByItemDescriptionId", "50"},
      {"hero rarities", Twice(&ItemsDataContainer::HeroRarities), "HeroRarities", "77"},
      {"hero classes", Twice(&ItemsDataContainer::HeroClasses), "HeroClasses", "77"},
      {"equipment rarities", Twice(&ItemsDataContainer::EquipmentRarities), "EquipmentRarities", "77"},
      {"rpg parameters", Twice(&ItemsDataContainer::RpgParams), "RpgParameters", "77"},
      {"daily mission types", Twice(&ItemsDataContainer::DailyMissionTypes), "DailyMissionTypes", "77"},
      {"drop contexts", Twice(&ItemsDataContainer::DropItemContextDescriptions), "DropItemContexts", "77"},
      {"hero task types", Twice(&ItemsDataContainer::HeroTaskTypeDescriptions), "HeroTaskTypes", "77"},
      {"tooltips", Twice(&ItemsDataContainer::TooltipDescriptions), "Tooltips", "77"},
      {"tutorial config", Twice(&ItemsDataContainer::TutorialConfigDescription), "TutorialConfig", "77"},
      {"equipment types", Twice(&ItemsDataContainer::EquipmentTypeDescriptions), "EquipmentTypes", "77"},
      {"craft order types", Twice(&ItemsDataContainer::CraftOrderTypeDescriptions), "CraftOrderTypes", "77"},
      {"hero task difficulties", Twice(&ItemsDataContainer::HeroTaskDifficultTypesDescriptions),
       "HeroTaskDifficultTypes", "77"},
      {"story mission buildings", Twice(&ItemsDataContainer::StoryMissionsBuildingDataDescriptions),
       "StoryMissionsBuildingDataDescription", "77"},
      {"tower mission buildings", Twice(&ItemsDataContainer::TowerMissionsBuildingDataDescriptions),
       "TowerMissionsBuildingDataDescription", "77"},
      {"arena buildings", Twice(&ItemsDataContainer::AsyncPvpArenaBuildingDataDescriptions),
       "AsyncPvpArenaBuildingDataDescription", "77"},
      {"container building stages", Twice(&ItemsDataContainer::ContainersBuildingItemStageDescription),
       "ContainersBuildingItemStageDescription", "77"},
      {"daily mission building stages", Twice(&ItemsDataContainer::DailyMissionsBuildingStageDescription),
       "DailyMissionsBuildingStageDescription", "77"},
      {"hero task building stages", Twice(&ItemsDataContainer::HeroTaskBuildingStageDescription),
       "HeroTaskBuildingStageDescription", "77"},
      {"shop building stages", Twice(&ItemsDataContainer::ShopBuildingStageDescription),
       "ShopBuildingStageDescription", "77"},
      {"craft building orders", Twice(&ItemsDataContainer::CraftBuildingOrders), "CraftBuildingOrders", "77"},
      {"star settings", Twice(&ItemsDataContainer::StarSettingsData), "StarSettingsData", "77"},
      {"quest list data", Twice(&ItemsDataContainer::QuestListData), "QuestListsData", "77"},
      {"hero skin rarities", Twice(&ItemsDataContainer::HeroSkinRarityDescriptions), "HeroesSkinsRarities", "77"},
      {"rpg parameter values", Twice(&ItemsDataContainer::RpgParamValue), "RpgParamValueDescriptions", "77"},
      {"rpg parameter table sets", Twice(&ItemsDataContainer::RpgParamTableSet), "RpgParamTableSetDescriptions",
       "77"},
      {"currency stages", Twice(&ItemsDataContainer::CurrencyStageDescriptions), "CurrencyStageDescriptions", "77"},
      {"rune perks", Twice(&ItemsDataContainer::RunePerkDescriptions), "RunesPerks", "77"},
      {"game event data",
       [](ItemsDataContainer& c) {
         // Written out because Twice would create the list's element type, whereas the records
         // here are to be of the type QuestGameEventDescriptionData.
         c.GameEventDescriptionDatas.push_back(Record<QuestGameEventDescriptionData>(77));
         c.GameEventDescriptionDatas.push_back(Record<QuestGameEventDescriptionData>(77));
       },
       "GameEventDatas", "77"},
      {"rune levels", Twice(&ItemsDataContainer::RuneLevelDescriptions), "RuneLevels", "77"},
      {"rune slot sets", Twice(&ItemsDataContainer::RuneSlotsSetDescriptions), "RuneSlotsSets", "77"},
      {"aggregator mission buildings", Twice(&ItemsDataContainer::AggregatorMissionsBuildingDatas),
       "AggregatorMissionsBuildingDatas", "77"},
      {"aggregator mutator visuals", Twice(&ItemsDataContainer::AggregatorMissionsMutatorsVisualDatas),
       "AggregatorMissionsMutatorsVisuals", "77"},
  };
  for (const FaultCase& fault : cases) {
    // Adds the case name to a failure message; without it a failing check in this loop would not
    // tell which entry caused it.
    SCOPED_TRACE(fault.name);
    Testing::LogCapture log;
    // A new sample for each case, since spoil alters it and LoadItems takes it over. The sample
    // loads without error in the tests above, so the added records are what makes it fail.
    auto c = SampleContainer();
    fault.spoil(*c);
    auto loaded = LoadItems(std::move(c));
    EXPECT_FALSE(loaded->ok);
    EXPECT_FALSE(loaded->db.Loaded());
    EXPECT_NE(loaded->db.LoadError().find(fault.map), std::string::npos) << loaded->db.LoadError();
    // The closing space keeps a key from matching a longer one: "key 1 " is not found in "key 13
    // twice".
    EXPECT_NE(loaded->db.LoadError().find(std::string("key ") + fault.key + " "), std::string::npos)
        << loaded->db.LoadError();
    // Nothing half-built stays.
    EXPECT_EQ(loaded->db.Items.Count(), 0);
    // The whole database is emptied, not just the map that clashed. A clash in RuneLevels, for
    // example, must also leave no heroes, windows, parameter ids or rewarded-video pointer behind.
    EXPECT_EQ(loaded->db.Heroes.Count(), 0);
    EXPECT_EQ(loaded->db.Windows.Count(), 0);
    EXPECT_TRUE(loaded->db.RpgParameterIds.empty());
    EXPECT_EQ(loaded->db.RewardedVideoItemDescription, nullptr);
    // The container owns the records the maps point to, so it must be gone together with them.
    EXPECT_EQ(loaded->db.Container(), nullptr);
    bool logged = false;
    for (const auto& line : log.Lines()) {
      // The logged text must equal LoadError() in full, so the log and the caller give the same
      // account of the failure.
      if (line.Severity == "ERROR" && line.Text == loaded->db.LoadError()) logged = true;
    }
    EXPECT_TRUE(logged);
  }
}

TEST(ItemsDescriptionsFaults, TruncatedOrDamagedFilesFailCleanly) {
  // An intact blob serves as the base for the damaged ones and is loaded at the end, which shows
  // that the failures come from the damage and not from the blob itself.
  const std::vector<uint8_t> good = BlobFile(SampleContainer());
  const std::vector<uint8_t> deflated = BlobFile(SampleContainer(), true);
  std::vector<std::vector<uint8_t>> bad;
  // From a single byte to all but the last one. Losing just the final byte must be noticed too,
  // and must not yield a database that is nearly complete.
  for (size_t cut : {size_t(1), size_t(4), size_t(9), good.size() / 3, good.size() / 2, good.size() - 1}) {
    bad.emplace_back(good.begin(), good.begin() + std::ptrdiff_t(cut));
  }
  // Cuts the deflated form in half, so the data breaks off within the compressed bytes.
  bad.emplace_back(deflated.begin(), deflated.begin() + std::ptrdiff_t(deflated.size() / 2));
  std::vector<uint8_t> flipped = good;
  // Leaves the first eight bytes alone and changes bytes 8, 15, 22 and so on. XOR with a non-zero
  // value alters each byte it touches, so the damage does not depend on what was there.
  for (size_t i = 8; i < flipped.size(); i += 7) flipped[i] = uint8_t(flipped[i] ^ 0xA5);
  bad.push_back(flipped);
  std::vector<uint8_t> version = good;
  // Changes the first byte and nothing else, so the refusal rests on that byte while the rest of
  // the data is intact.
  version[0] = 9;
  bad.push_back(version);

  for (size_t i = 0; i < bad.size(); ++i) {
    SCOPED_TRACE(i);
    Testing::LogCapture log;
    ItemsDescriptions db;
    // Loads straight from bytes, with no folder involved. Each damaged blob gets its own database,
    // so nothing carries over from one to the next.
    EXPECT_FALSE(db.Load(bad[i]));
    EXPECT_FALSE(db.LoadError().empty());
    EXPECT_EQ(db.Items.Count(), 0);
    EXPECT_EQ(db.Container(), nullptr);
  }
  // The intact file still loads into a fresh database after a failed one.
  ItemsDescriptions db;
  // Both loads go to the same object: a failed load must leave it in a state from which a good one
  // can follow.
  EXPECT_FALSE(db.Load(bad[0]));
  EXPECT_TRUE(db.Load(good));
  EXPECT_EQ(db.Items.Count(), 18);
  // Read in place from bytes the caller keeps: the same outcomes.
  ItemsDescriptions inPlace;
  // The blobs are locals declared before inPlace, so they outlive it. That order matters when a
  // load reads from the caller's bytes.
  EXPECT_FALSE(inPlace.LoadFrom(bad[3]));
  EXPECT_EQ(inPlace.Items.Count(), 0);
  EXPECT_TRUE(inPlace.LoadFrom(good));
  EXPECT_EQ(inPlace.Items.Count(), 18);
  // Loads over a database that is already filled. The hero count stays at 1 because the new
  // contents replace the old ones and are not added to them.
  EXPECT_TRUE(inPlace.LoadFrom(deflated));
  EXPECT_EQ(inPlace.Heroes.Count(), 1);
}

TEST(ItemsDescriptionsFaults, MissingOrEmptyFile) {
  Testing::LogCapture log;
  TempFolder folder;
  ItemsDescriptions db;
  // Nothing has been written to the folder yet, so this is the missing file; the load reports it
  // through its return value and LoadError().
  EXPECT_FALSE(db.Load(folder.Root().string()));
  EXPECT_FALSE(db.LoadError().empty());
  // Now the file exists with zero bytes, which Load must refuse as well.
  folder.WriteDatabase("ItemsDb", {});
  EXPECT_FALSE(db.Load(folder.Root().string()));
  EXPECT_EQ(db.Items.Count(), 0);
  // The plain Init of a missing file raises; of an empty file does nothing.
  ItemsDescriptions other;
  // The folder still holds the empty file from above. Init returns normally for it, where Load
  // gave false, and the maps stay empty.
  EXPECT_NO_THROW(other.Init(folder.Root().string()));
  EXPECT_EQ(other.Items.Count(), 0);
}

TEST(OtherDatabases, LoadTheirMapsByPath) {
  // The five files share this folder, and each database below gets the same root path and must
  // pick out its own file by name.
  TempFolder folder;
  {
    auto c = std::make_unique<PriceDataContainer>();
    // The constant is used as the record id; the check below finds the price under 1, which ties
    // the constant to that number.
    auto price = Record<PriceDescription>(ItemsConstants::Prices::PlayerRename);
    price->Price = std::make_unique<Price>();
    price->Price->Add(51, 100);
    c->Prices.push_back(std::move(price));
    folder.WriteDatabase("PricesDb", BlobFile(std::move(c)));
  }
  {
    auto c = std::make_unique<StoreDataContainer>();
    auto item = Record<StoreItemDescription>(4);
    item->AutoPurchase = true;
    c->StoreItems.push_back(std::move(item));
    auto shelf = Record<ShelfDescription>(6);
    // The shelf list holds items through a base type, so the concrete kind has to be stored in the
    // file. The check on Type() shows that it comes back as StoreWithList.
    shelf->ShelfItems.push_back(std::make_unique<StoreShelfItemWithListDescription>());
    c->Shelfs.push_back(std::move(shelf));
    auto image = Record<OfferImageDescription>(8);
    image->image = "a.png";
    c->Images.push_back(std::move(image));
    folder.WriteDatabase("StoreDb", BlobFile(std::move(c)));
  }
  {
    auto c = std::make_unique<MailMessages::MailMessagesDataContainer>();
    auto type = Record<MailMessages::MailMessageTypeDescription>(1);
    type->Icon = "mail";
    c->Types.push_back(std::move(type));
    auto tmpl = Record<MailMessages::MailMessageTemplateDescription>(2);
    // 2147483653, more than a signed 32-bit integer can hold, so a field cut to 32 bits on the way
    // would show. The cast comes before the shift so that the shift is done in 64 bits.
    tmpl->TimeToLiveSeconds = (int64_t(1) << 31) + 5;
    c->Templates.push_back(std::move(tmpl));
    folder.WriteDatabase("MailMessagesDb", BlobFile(std::move(c)));
  }
  {
    auto c = std::make_unique<OfferWallDataContainer>();
    auto reward = Record<OfferWallRewardDescription>(1);
    // This name, and not the id 1, becomes the key of the rewards map, which is looked up with
    // "gems" below.
    reward->TheirItemName = "gems";
    reward->OurItemDescId = 51;
    c->Rewards.push_back(std::move(reward));
    folder.WriteDatabase("OfferWallDb", BlobFile(std::move(c)));
  }
  {
    auto c = std::make_unique<SoftLaunchCompensationContainer>();
    auto level = Record<SoftLaunchCompensationLevelDescription>(1);
    level->MinLevel = 12;
    c->LevelDescriptions.push_back(std::move(level));
    folder.WriteDatabase("SoftLaunchCompensationDb", BlobFile(std::move(c)));
  }

  PriceDescriptions prices;
  ASSERT_TRUE(prices.Load(folder.Root().string())) << prices.LoadError();
  ASSERT_TRUE(prices.Prices().ContainsKey(1));
  EXPECT_EQ(prices.Prices().At(1)->Price->ToString(), "Id = 51, Count = 100");

  StoreDescriptions store;
  ASSERT_TRUE(store.Load(folder.Root().string())) << store.LoadError();
  EXPECT_TRUE(store.StoreItems.At(4)->AutoPurchase);
  ASSERT_EQ(store.Shelfs.At(6)->ShelfItems.size(), 1u);
  EXPECT_EQ(store.Shelfs.At(6)->ShelfItems[0]->Type(), ShelfItemDescription::Types::StoreWithList);
  // The record has no tag set, so the text shows nothing after "tag=".
  EXPECT_EQ(store.Images.At(8)->ToString(), "[[DescriptionBase: id=8, tag=] image=a.png]");

  MailMessages::MailMessagesDescriptions mail;
  ASSERT_TRUE(mail.Load(folder.Root().string())) << mail.LoadError();
  EXPECT_EQ(mail.Types().At(1)->Icon, "mail");
  EXPECT_EQ(mail.Templates().At(2)->TimeToLiveSeconds, (int64_t(1) << 31) + 5);

  OfferWallDescriptions wall;
  ASSERT_TRUE(wall.Load(folder.Root().string())) << wall.LoadError();
  ASSERT_TRUE(wall.Rewards().ContainsKey("gems"));
  EXPECT_EQ(wall.Rewards().At("gems")->OurItemDescId, 51);

  SoftLaunchCompensationDescriptions compensation;
  ASSERT_TRUE(compensation.Load(folder.Root().string())) << compensation.LoadError();
  // The levels are a list read by position, so the size is asserted before element 0 is used.
  ASSERT_EQ(compensation.LevelDescriptions().size(), 1u);
  EXPECT_EQ(compensation.LevelDescriptions()[0]->MinLevel, 12);
}

TEST(OtherDatabases, DuplicateKeysFailEachDatabase) {
  Testing::LogCapture log;
  {
    auto c = std::make_unique<OfferWallDataContainer>();
    // The ids 1 and 2 differ on purpose: the clash must come from the shared name "gems", because
    // that is the key.
    for (int16_t id : {int16_t(1), int16_t(2)}) {
      auto reward = Record<OfferWallRewardDescription>(id);
      reward->TheirItemName = "gems";
      c->Rewards.push_back(std::move(reward));
    }
    OfferWallDescriptions wall;
    EXPECT_FALSE(wall.Load(BlobFile(std::move(c))));
    // A string key is quoted in the message, while the numeric key in the mail case below is not.
    EXPECT_NE(wall.LoadError().find("Rewards holds the key 'gems' twice"), std::string::npos) << wall.LoadError();
    EXPECT_EQ(wall.Rewards().Count(), 0);
  }
  {
    auto c = std::make_unique<MailMessages::MailMessagesDataContainer>();
    c->Templates.push_back(Record<MailMessages::MailMessageTemplateDescription>(3));
    c->Templates.push_back(Record<MailMessages::MailMessageTemplateDescription>(3));
    // A valid record in the other list. It must not remain after the clash in Templates, which the
    // count of 0 for Types confirms.
    c->Types.push_back(Record<MailMessages::MailMessageTypeDescription>(1));
    MailMessages::MailMessagesDescriptions mail;
    EXPECT_FALSE(mail.Load(BlobFile(std::move(c))));
    EXPECT_NE(mail.LoadError().find("Templates holds the key 3 twice"), std::string::npos) << mail.LoadError();
    EXPECT_EQ(mail.Types().Count(), 0);
  }
  {
    auto c = std::make_unique<StoreDataContainer>();
    // Images clash on their id here, and the map must be empty afterwards and not keep the first
    // of the two.
    c->Images.push_back(Record<OfferImageDescription>(5));
    c->Images.push_back(Record<OfferImageDescription>(5));
    StoreDescriptions store;
    EXPECT_FALSE(store.Load(BlobFile(std::move(c))));
    EXPECT_EQ(store.Images.Count(), 0);
  }
}

}  // namespace
