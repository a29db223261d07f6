// One items data file holding every building, event and mission kind, with
// their data records, read from a temporary folder: each lands in its maps
// and post-processing links, copies and resolves what it names.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "meta/buildings/BuildingDescriptions.h"
#include "meta/buildings/ContainerDescriptions.h"
#include "meta/buildings/CraftDescriptions.h"
#include "meta/buildings/HeroTaskDescriptions.h"
#include "meta/buildings/MineDescriptions.h"
#include "meta/buildings/RewardedVideoDescriptions.h"
#include "meta/buildings/ShopDescriptions.h"
#include "meta/database/ItemsDescriptions.h"
#include "meta/events/BattlePassDescriptions.h"
#include "meta/events/CoopEventDescriptions.h"
#include "meta/events/HalloweenEventDescriptions.h"
#include "meta/events/QuestDescriptions.h"
#include "meta/missions/AggregatorMissionDescriptions.h"
#include "meta/missions/AsyncPvpArenaDescriptions.h"
#include "meta/missions/DailyMissionDescriptions.h"
#include "meta/missions/StoryMissionDescriptions.h"
#include "meta/missions/TowerMissionDescriptions.h"
#include "meta/tests/MetaTestSupport.h"

namespace {

using namespace MetaTest;

// Makes a record with its Id set and every other field at its default, so a test spells out just
// the fields it depends on.
template <class T>
std::unique_ptr<T> With(int16_t id) {
  auto r = std::make_unique<T>();
  r->Id = id;
  return r;
}

// Builds the container the three tests share. Items name their data records by id, and the records
// sit in separate lists, so the links exist only as matching numbers until the file is loaded.
// Each call returns a new container, which lets a test clear some lists before handing it to
// BlobFile. The ids and values are repeated in the expectations below, so change both together.
std::unique_ptr<ItemsDataContainer> BaseContainer() {
  auto c = std::make_unique<ItemsDataContainer>();
  c->Items.push_back(With<CoreBuilding>(3));
  c->Items.push_back(With<WeaponBuildingItemDescription>(17));
  c->Items.push_back(With<RunesBuildingItemDescription>(541));
  c->Items.push_back(With<HeroBuildingItemDescription>(16));

  auto mine = With<MineBuildingItemDescription>(103);
  mine->MineBuildingGrades.push_back(std::make_unique<MineBuildingLevelDescription>());
  // The grade names star settings 1 and sets no limit of its own, so the 500 expected after
  // loading can come only from the settings record.
  mine->MineBuildingGrades[0]->StarSettingsId = 1;
  c->Items.push_back(std::move(mine));
  auto stars = With<MineBuildingLevelDescription::StarSettingsData>(1);
  stars->ResourceLimit = 500;
  c->StarSettingsData.push_back(std::move(stars));

  auto shop = With<ShopBuildingItemDescription>(422);
  // Stage 1 has no record on purpose: the loaded list must keep a null at index 0 and stage 2 at
  // index 1, so positions still follow StageIds.
  shop->StageIds = {1, 2};
  c->Items.push_back(std::move(shop));
  c->ShopBuildingStageDescription.push_back(With<ShopBuildingStageDescription>(2));

  auto craft = With<CraftBuildingItemDescription>(259);
  craft->CraftBuildingGrades.push_back(std::make_unique<CraftBuildingItemLevel>());
  // Grade 0 reaches its orders through order list 4, which holds one order.
  craft->CraftBuildingGrades[0]->OrderId = 4;
  c->Items.push_back(std::move(craft));
  auto orders = With<CraftBuildingOrders>(4);
  orders->Orders.push_back(With<CraftOrderDescription>(1));
  c->CraftBuildingOrders.push_back(std::move(orders));
  // Order 1 does not name this type; the record is here to show that it lands in its own map.
  c->CraftOrderTypeDescriptions.push_back(With<CraftOrderTypeDescription>(6));

  auto containers = With<ContainersBuildingItemDescription>(52);
  containers->StageIds = {3};
  c->Items.push_back(std::move(containers));
  c->ContainersBuildingItemStageDescription.push_back(With<ContainersBuildingItemStageDescription>(3));
  // Three container classes share the Containers map, but the stepped one, 281, must also appear
  // in SteppedContainers.
  c->Items.push_back(With<StaticContainerItemDescription>(300));
  c->Items.push_back(With<ConditionContainerItemDescription>(301));
  c->Items.push_back(With<SteppedContainerItemDescription>(281));

  auto tasks = With<HeroTaskBuildingItemDescription>(15);
  tasks->StageIds = {8};
  c->Items.push_back(std::move(tasks));
  c->HeroTaskBuildingStageDescription.push_back(With<HeroTaskBuildingStageDescription>(8));
  c->HeroTaskTypeDescriptions.push_back(With<HeroTaskTypeDescription>(1));
  c->HeroTaskDifficultTypesDescriptions.push_back(With<HeroTaskDifficultTypeDescription>(3));

  // The database keeps this item in a single pointer instead of a map, so the fixture holds just
  // one.
  c->Items.push_back(With<RewardedVideoItemDescription>(260));

  c->Items.push_back(With<QuestListItemDescription>(600));
  c->QuestListData.push_back(With<QuestListItemDataDescription>(1));

  // Five event kinds follow, with DataId 1 to 5 pointing into one shared list. Each id there
  // belongs to a different data class, so a crossed link shows up as a wrong EventType.
  auto quest = With<QuestGameEventDescription>(610);
  quest->DataId = 1;
  c->Items.push_back(std::move(quest));
  auto store = With<StoreGameEventDescription>(611);
  store->DataId = 2;
  c->Items.push_back(std::move(store));
  auto coop = With<CoopGameEventDescription>(377);
  coop->DataId = 3;
  c->Items.push_back(std::move(coop));
  auto halloween = With<HalloweenGameEventDescription>(492);
  halloween->DataId = 4;
  c->Items.push_back(std::move(halloween));
  auto pass = With<BattlePassGameEventDescription>(493);
  pass->DataId = 5;
  c->Items.push_back(std::move(pass));
  c->GameEventDescriptionDatas.push_back(With<QuestGameEventDescriptionData>(1));
  c->GameEventDescriptionDatas.push_back(With<StoreGameEventDescriptionData>(2));
  c->GameEventDescriptionDatas.push_back(With<CoopGameEventDescriptionData>(3));
  c->GameEventDescriptionDatas.push_back(With<HalloweenGameEventDescriptionData>(4));
  c->GameEventDescriptionDatas.push_back(With<BattlePassGameEventDescriptionData>(5));

  auto daily = With<DailyMissionsBuildingItemDescription>(25);
  daily->StageIds = {6};
  c->Items.push_back(std::move(daily));
  c->DailyMissionsBuildingStageDescription.push_back(With<DailyMissionsBuildingStageDescription>(6));
  c->DailyMissionTypes.push_back(With<DailyMissionTypes>(2));

  auto story = With<StoryMissionsBuildingItemDescription>(14);
  story->_storyMissionData = 9;
  c->Items.push_back(std::move(story));
  auto campaign = With<StoryMissionsBuildingDataDescription>(9);
  // A single empty act is enough for Acts() to report a size of 1 once record 9 is linked.
  campaign->acts.push_back(std::make_unique<StoryAct>());
  c->StoryMissionsBuildingDataDescriptions.push_back(std::move(campaign));

  auto tower = With<TowerMissionsBuildingItemDescription>(105);
  tower->_towerMissionData = 10;
  c->Items.push_back(std::move(tower));
  auto floors = With<TowerMissionsBuildingDataDescription>(10);
  // One price stands for one allowed revive: the tower's MaxReviveHeroesCount is expected to be 1
  // with it and 0 without the record.
  floors->reviveHeroesPrices.push_back(std::make_unique<Price>());
  c->TowerMissionsBuildingDataDescriptions.push_back(std::move(floors));

  auto aggregator = With<AggregatorMissionsBuildingItemDescription>(520);
  // Unlike the story, tower and arena references, this one must resolve: the second test removes
  // record 11 and the load fails.
  aggregator->DataId = 11;
  c->Items.push_back(std::move(aggregator));
  auto season = With<AggregatorMissionsBuildingDataDescription>(11);
  season->Grades.push_back(std::make_unique<AggregatorMissionsBuildingGradeDescription>());
  c->AggregatorMissionsBuildingDatas.push_back(std::move(season));
  c->AggregatorMissionsMutatorsVisualDatas.push_back(With<AggregatorMissionMutatorVisualDescription>(4));

  auto arena = With<AsyncPvpArenaBuildingItemDescription>(148);
  arena->_asyncPvpArenaData = 12;
  c->Items.push_back(std::move(arena));
  auto arenaData = With<AsyncPvpArenaBuildingDataDescription>(12);
  // Set on the data record and not on the building, so finding it on the building after loading
  // proves that it was copied.
  arenaData->MissionUid = "arena_map";
  arenaData->Leagues.push_back(std::make_unique<AsyncPvpArenaBuildingItemDescription::LeagueDescription>());
  c->AsyncPvpArenaBuildingDataDescriptions.push_back(std::move(arenaData));
  return c;
}

TEST(BaseItemsFile, EveryBuildingEventAndMissionKindLoadsAndLinks) {
  TempFolder folder;
  folder.WriteDatabase("ItemsDb", BlobFile(BaseContainer(), true));
  ItemsDescriptions db;
  // Stops the test on failure, since the checks below dereference entries that a failed load would
  // not have provided.
  ASSERT_TRUE(db.Load(folder.Root().string())) << db.LoadError();

  // Every building kind is a building.
  for (int id : {3, 17, 541, 16, 103, 422, 259, 52, 15, 25, 14, 105, 520, 148}) {
    EXPECT_TRUE(db.Buildings.ContainsKey(int16_t(id))) << id;
  }
  for (int id : {300, 301, 281}) EXPECT_TRUE(db.Containers.ContainsKey(int16_t(id))) << id;
  EXPECT_TRUE(db.SteppedContainers.ContainsKey(281));
  // The plain container must stay out of the stepped map, so the test would notice a load that put
  // every container there.
  EXPECT_FALSE(db.SteppedContainers.ContainsKey(300));
  for (int id : {610, 611, 377, 492, 493}) EXPECT_TRUE(db.GameEvents.ContainsKey(int16_t(id))) << id;
  EXPECT_TRUE(db.QuestLists.ContainsKey(600));
  ASSERT_NE(db.RewardedVideoItemDescription, nullptr);
  EXPECT_EQ(db.RewardedVideoItemDescription->Id, 260);
  EXPECT_TRUE(db.DailyMissionTypes.ContainsKey(2));
  EXPECT_TRUE(db.HeroTaskTypes.ContainsKey(1));
  EXPECT_TRUE(db.HeroTaskDifficultTypes.ContainsKey(3));
  EXPECT_TRUE(db.CraftOrderTypes.ContainsKey(6));
  EXPECT_TRUE(db.QuestListsData.ContainsKey(1));
  EXPECT_TRUE(db.AggregatorMissionsMutatorsVisuals.ContainsKey(4));

  // Casting to a reference throws std::bad_cast if the entry has another class, so each of these
  // casts also checks that the id was loaded as the right kind.
  const auto& mine = dynamic_cast<const MineBuildingItemDescription&>(*db.Buildings.At(103));
  EXPECT_EQ(mine.MineBuildingGrades[0]->ResourceLimit, 500);
  const auto& shop = dynamic_cast<const ShopBuildingItemDescription&>(*db.Buildings.At(422));
  // The stages are an optional, filled by loading; it is checked before it is dereferenced.
  ASSERT_TRUE(shop._stages.has_value());
  EXPECT_EQ((*shop._stages)[0], nullptr);
  // Compares addresses: the shop must point at the record held in the database map, not at a copy
  // of it.
  EXPECT_EQ((*shop._stages)[1], db.ShopBuildingStageDescription.At(2));
  const auto& craft = dynamic_cast<const CraftBuildingItemDescription&>(*db.Buildings.At(259));
  // Orders is a pointer that stays null when the order list is missing, so it is checked before
  // its size is read.
  ASSERT_NE(craft.CraftBuildingGrades[0]->Orders, nullptr);
  EXPECT_EQ(craft.CraftBuildingGrades[0]->Orders->size(), 1u);
  const auto& containers = dynamic_cast<const ContainersBuildingItemDescription&>(*db.Buildings.At(52));
  EXPECT_EQ(containers.Stages()[0], db.ContainersBuildingItemStageDescription.At(3));
  const auto& tasks = dynamic_cast<const HeroTaskBuildingItemDescription&>(*db.Buildings.At(15));
  EXPECT_EQ(tasks.Stages()[0], db.HeroTaskBuildingStageDescription.At(8));
  const auto& daily = dynamic_cast<const DailyMissionsBuildingItemDescription&>(*db.Buildings.At(25));
  EXPECT_EQ(daily.Stages()[0], db.DailyMissionsBuildingStageDescription.At(6));
  const auto& story = dynamic_cast<const StoryMissionsBuildingItemDescription&>(*db.Buildings.At(14));
  EXPECT_EQ(story.Acts().size(), 1u);
  const auto& tower = dynamic_cast<const TowerMissionsBuildingItemDescription&>(*db.Buildings.At(105));
  EXPECT_EQ(tower.MaxReviveHeroesCount(), 1);
  const auto& aggregator = dynamic_cast<const AggregatorMissionsBuildingItemDescription&>(*db.Buildings.At(520));
  // The link must be the map's own record; Grades() then shows the one grade that record carries.
  EXPECT_EQ(aggregator.Data, db.AggregatorMissionsBuildingDatas.At(11));
  EXPECT_EQ(aggregator.Grades().size(), 1u);
  const auto& arena = dynamic_cast<const AsyncPvpArenaBuildingItemDescription&>(*db.Buildings.At(148));
  EXPECT_EQ(arena.MissionUid, "arena_map");
  ASSERT_NE(arena.Leagues, nullptr);
  EXPECT_EQ(arena.Leagues->size(), 1u);

  // Pairs each event id with the type its data must report, for example 377 with Coop through data
  // record 3.
  const std::pair<int16_t, GameEventType> events[] = {{610, GameEventType::Quest},
                                                      {611, GameEventType::Store},
                                                      {377, GameEventType::Coop},
                                                      {492, GameEventType::Halloween},
                                                      {493, GameEventType::BattlePass}};
  for (const auto& [id, type] : events) {
    const GameEventDescriptionData* data = db.GameEvents.At(id)->Data();
    // Ends the test at the first event without data, because the next line dereferences the
    // pointer; the streamed id tells which one it was.
    ASSERT_NE(data, nullptr) << id;
    EXPECT_EQ(data->EventType(), type) << id;
  }
}

TEST(BaseItemsFile, AggregatorWithoutItsDataRefusesTheFile) {
  auto c = BaseContainer();
  // Item 520 still names record 11, which no longer exists.
  c->AggregatorMissionsBuildingDatas.clear();
  TempFolder folder;
  folder.WriteDatabase("ItemsDb", BlobFile(std::move(c)));
  ItemsDescriptions db;
  EXPECT_FALSE(db.Load(folder.Root().string()));
  // A refused file must leave nothing behind: the other buildings were valid, yet none of them may
  // stay in the map.
  EXPECT_TRUE(db.Buildings.Empty());
  // The message has to name the list that lacks the record, so that whoever edits the data can
  // find the broken reference.
  EXPECT_NE(db.LoadError().find("AggregatorMissionsBuildingDatas"), std::string::npos) << db.LoadError();
}

// The counterpart of the aggregator test: here the buildings still name records 9, 10 and 12, star
// settings 1 and order list 4, all removed, and the load must succeed with empty results in their
// place.
TEST(BaseItemsFile, MissingStoryTowerAndArenaDataIsNoFault) {
  auto c = BaseContainer();
  c->StoryMissionsBuildingDataDescriptions.clear();
  c->TowerMissionsBuildingDataDescriptions.clear();
  c->AsyncPvpArenaBuildingDataDescriptions.clear();
  c->StarSettingsData.clear();
  c->CraftBuildingOrders.clear();
  TempFolder folder;
  folder.WriteDatabase("ItemsDb", BlobFile(std::move(c)));
  ItemsDescriptions db;
  ASSERT_TRUE(db.Load(folder.Root().string())) << db.LoadError();
  // The accessors must cope with a missing record: Acts() gives an empty list and
  // MaxReviveHeroesCount() gives 0, without the caller checking first.
  EXPECT_TRUE(dynamic_cast<const StoryMissionsBuildingItemDescription&>(*db.Buildings.At(14)).Acts().empty());
  EXPECT_EQ(dynamic_cast<const TowerMissionsBuildingItemDescription&>(*db.Buildings.At(105)).MaxReviveHeroesCount(), 0);
  // The arena's leagues are null here, not an empty list, so code that reads them has to test the
  // pointer.
  EXPECT_EQ(dynamic_cast<const AsyncPvpArenaBuildingItemDescription&>(*db.Buildings.At(148)).Leagues, nullptr);
  // With no settings to copy from, the grade keeps its default limit of 0 in place of the 500 seen
  // in the first test.
  EXPECT_EQ(dynamic_cast<const MineBuildingItemDescription&>(*db.Buildings.At(103)).MineBuildingGrades[0]->ResourceLimit,
            0);
  // Missing orders also show as null, which differs from an order list that exists but is empty.
  EXPECT_EQ(dynamic_cast<const CraftBuildingItemDescription&>(*db.Buildings.At(259)).CraftBuildingGrades[0]->Orders,
            nullptr);
}

}  // namespace
