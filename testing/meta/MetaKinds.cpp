/*
 * Builds a matched pair of fixtures: a table of item descriptions and a list of client items whose
 * description ids point into it. KindsContainer fills the table, first with the plain kinds and
 * then through two helpers that append to the same container. KindsDatabase writes that table to
 * bytes, loads them back and keeps the result for the rest of the process. OneOfEachKind builds
 * the items, drawing item ids from one counter that AddThemeKinds carries on. The two halves are
 * tied together only by literal numbers (description, stage, league, chain and quest ids), so a
 * number changed in one half has to be changed in the other.
 */
#include "testing/meta/MetaKinds.h"

#include "battle/common/descriptions/CommonResourcesFactory.h"
#include "meta/buildings/ContainerDescriptions.h"
#include "meta/buildings/CraftDescriptions.h"
#include "meta/buildings/HeroTaskDescriptions.h"
#include "meta/buildings/MineDescriptions.h"
#include "meta/buildings/RewardedVideoDescriptions.h"
#include "meta/buildings/ShopDescriptions.h"
#include "meta/database/MetaRecordRegistration.h"
#include "meta/events/BattlePassDescriptions.h"
#include "meta/events/CoopEventDescriptions.h"
#include "meta/events/GameEventDescriptions.h"
#include "meta/events/HalloweenEventDescriptions.h"
#include "meta/events/QuestDescriptions.h"
#include "meta/missions/AggregatorMissionDescriptions.h"
#include "meta/missions/AsyncPvpArenaDescriptions.h"
#include "meta/missions/DailyMissionDescriptions.h"
#include "meta/missions/StoryMissionDescriptions.h"
#include "meta/missions/TowerMissionDescriptions.h"
#include "meta/models/AggregatorModels.h"
#include "meta/models/ArenaModels.h"
#include "meta/models/BattlePassModels.h"
#include "meta/models/BuildingModels.h"
#include "meta/models/ContainerModels.h"
#include "meta/models/CoopModels.h"
#include "meta/models/CraftModels.h"
#include "meta/models/CurrencyModels.h"
#include "meta/models/DailyMissionModels.h"
#include "meta/models/EquipmentModels.h"
#include "meta/models/HalloweenModels.h"
#include "meta/models/HeroModels.h"
#include "meta/models/HeroTaskModels.h"
#include "meta/models/MineModels.h"
#include "meta/models/OfferModels.h"
#include "meta/models/QuestModels.h"
#include "meta/models/RewardedVideoModels.h"
#include "meta/models/RuneModels.h"
#include "meta/models/ShopModels.h"
#include "meta/models/StoryTowerModels.h"
#include "serializer/binary/DataWriter.h"
#include "serializer/tools/BlobData.h"

namespace MetaTesting {

using namespace Shared::CommonData;
using namespace Shared::CommonData::Yal;

namespace {

// The buildings with state of their own, each under the id of its kind:
// the mine (grade 0 ticks every 600 s up to 5000, grade 1 produces
// nothing), the shop and the containers building (stages 60 and 61, shop
// stage ids 60, 61 and 99 the table lacks), the craft building (stages 70
// and 71), the hero-task building (stage 80 with the tasks "dig" and
// "scout"), a container, a stepped container and the rewarded video item.
void AddBuildingKinds(ItemsDataContainer& c) {
  // The mine reaches its figures in two steps: grade 0 carries StarSettingsId 5, and the record
  // with Id 5 in the container's own table holds 600 and 5000. Changing the id on one side alone
  // cuts the link.
  auto settings = std::make_unique<MineBuildingLevelDescription::StarSettingsData>();
  settings->Id = 5;
  settings->ResourcePackTickSeconds = 600;
  settings->ResourceLimit = 5000;
  c.StarSettingsData.push_back(std::move(settings));
  auto mine = Described<MineBuildingItemDescription>(21);
  mine->MineBuildingGrades.push_back(std::make_unique<MineBuildingLevelDescription>());
  // A grade's number is its position in the list, so the order of the two pushes matters. Only the
  // first grade gets a StarSettingsId; the second keeps the field's default and so does not name
  // settings 5.
  mine->MineBuildingGrades.back()->StarSettingsId = 5;
  mine->MineBuildingGrades.push_back(std::make_unique<MineBuildingLevelDescription>());
  c.Items.push_back(std::move(mine));

  auto shop = Described<ShopBuildingItemDescription>(23);
  // 60 and 61 get their records in the loop below. 99 gets none on purpose, so that a stage id
  // without a record is part of the data; adding a stage 99 would remove that case.
  shop->StageIds = {60, 61, 99};
  c.Items.push_back(std::move(shop));
  auto containers = Described<ContainersBuildingItemDescription>(16);
  containers->StageIds = {60, 61};
  c.Items.push_back(std::move(containers));
  // The shop and the containers building use the same stage ids, but each has its own table, so
  // the two records numbered 60 do not collide. A stage id has to be unique within its table only.
  for (int16_t id : {int16_t(60), int16_t(61)}) {
    c.ShopBuildingStageDescription.push_back(Staged<ShopBuildingStageDescription>(id));
    c.ContainersBuildingItemStageDescription.push_back(Staged<ContainersBuildingItemStageDescription>(id));
  }

  auto craft = Described<CraftBuildingItemDescription>(26);
  // Craft stages are owned by the building's description itself, unlike the shop's, which are
  // listed by id and stored in a table of the container. They must be added before the description
  // is moved into Items, because the local pointer is null afterwards.
  craft->_stages.push_back(Staged<CraftBuildingItemStageDescription>(70));
  craft->_stages.push_back(Staged<CraftBuildingItemStageDescription>(71));
  c.Items.push_back(std::move(craft));

  auto tasks = Described<HeroTaskBuildingItemDescription>(10);
  tasks->StageIds = {80};
  c.Items.push_back(std::move(tasks));
  auto taskStage = Staged<HeroTaskBuildingStageDescription>(80);
  // The player's hero task in AddThemeKinds refers to its description by this text: it carries
  // "dig", the first of the two. "scout" is described but no item has it.
  for (const char* tag : {"dig", "scout"}) {
    taskStage->HeroTaskDescriptions.push_back(std::make_unique<HeroTaskDescription>());
    taskStage->HeroTaskDescriptions.back()->Tag = tag;
  }
  c.HeroTaskBuildingStageDescription.push_back(std::move(taskStage));

  c.Items.push_back(Described<StaticContainerItemDescription>(18));
  c.Items.push_back(Described<SteppedContainerItemDescription>(28));
  c.Items.push_back(Described<RewardedVideoItemDescription>(27));
}

// The events and missions, each under the id of its kind: the five game
// events, a quest list (data 7 with quests 1 and 2), the story building,
// the daily missions building (stage 90 with chains 1 and 2), the tower
// (grade 0 has 3 hero slots, grade 1 one; two missions), the arena (grade 0
// has 2 slots; leagues 1, 2, 3) and the aggregator missions building (data
// 6 with a battle pass).
void AddEventAndMissionKinds(ItemsDataContainer& c) {
  // Each event names its data record under 100 + its id.
  auto event = [&c](auto description, auto data) {
    // Coop event 34 gets data record 134 and battle pass event 40 gets 140. The sum is computed as
    // int, hence the cast back to the 16-bit id. Both ids have to be set before the description is
    // moved away in the next step.
    description->DataId = int16_t(100 + description->Id);
    data->Id = description->DataId;
    c.Items.push_back(std::move(description));
    c.GameEventDescriptionDatas.push_back(std::move(data));
  };
  event(Described<CoopGameEventDescription>(34), std::make_unique<CoopGameEventDescriptionData>());
  event(Described<QuestGameEventDescription>(35), std::make_unique<QuestGameEventDescriptionData>());
  event(Described<StoreGameEventDescription>(36), std::make_unique<StoreGameEventDescriptionData>());
  event(Described<HalloweenGameEventDescription>(39), std::make_unique<HalloweenGameEventDescriptionData>());
  event(Described<BattlePassGameEventDescription>(40), std::make_unique<BattlePassGameEventDescriptionData>());

  auto quests = Described<QuestListItemDescription>(33);
  // Links to the data record with Id 7 made just below. The quest list item in AddThemeKinds then
  // names quest 1 of that record through its DescId.
  quests->Data = 7;
  c.Items.push_back(std::move(quests));
  auto questData = Staged<QuestListItemDataDescription>(7);
  for (int16_t id : {int16_t(1), int16_t(2)}) questData->Quests.push_back(Staged<QuestListItemDataDescription::Quest>(id));
  c.QuestListData.push_back(std::move(questData));

  c.Items.push_back(Described<StoryMissionsBuildingItemDescription>(11));

  auto daily = Described<DailyMissionsBuildingItemDescription>(14);
  daily->StageIds = {90};
  c.Items.push_back(std::move(daily));
  auto dailyStage = Staged<DailyMissionsBuildingStageDescription>(90);
  // Stored in the order 1, 2, while the daily missions item lists its chains as 2, 1. Keep the
  // orders different: they make a match by chain id distinguishable from a match by position.
  for (int16_t id : {int16_t(1), int16_t(2)}) dailyStage->_chains.push_back(Staged<DailyMissionChainDescription>(id));
  c.DailyMissionsBuildingStageDescription.push_back(std::move(dailyStage));

  auto tower = Described<TowerMissionsBuildingItemDescription>(22);
  tower->_towerMissionData = 3;
  // The position gives the grade: the first pass makes grade 0 with 3 slots, the second grade 1
  // with 1. The higher grade has fewer slots, so a mixed-up grade shows in the slot count.
  for (uint8_t slots : {uint8_t(3), uint8_t(1)}) {
    tower->mBuildingGrades.push_back(std::make_unique<BuildingItemLevel>());
    tower->mBuildingGrades.back()->HeroSlots = slots;
  }
  c.Items.push_back(std::move(tower));
  auto towerData = Staged<TowerMissionsBuildingDataDescription>(3);
  towerData->missions.push_back(std::make_unique<TowerMissionDescription>());
  towerData->missions.push_back(std::make_unique<TowerMissionDescription>());
  c.TowerMissionsBuildingDataDescriptions.push_back(std::move(towerData));

  auto arena = Described<AsyncPvpArenaBuildingItemDescription>(24);
  arena->_asyncPvpArenaData = 4;
  arena->mBuildingGrades.push_back(std::make_unique<BuildingItemLevel>());
  arena->mBuildingGrades.back()->HeroSlots = 2;
  c.Items.push_back(std::move(arena));
  auto arenaData = Staged<AsyncPvpArenaBuildingDataDescription>(4);
  // League ids start at 1 and positions at 0, so league 2, which the arena item names, is at index
  // 1. Using the id as an index would give league 3.
  for (int32_t league : {1, 2, 3}) {
    arenaData->Leagues.push_back(std::make_unique<AsyncPvpArenaBuildingItemDescription::LeagueDescription>());
    arenaData->Leagues.back()->LeagueId = league;
  }
  c.AsyncPvpArenaBuildingDataDescriptions.push_back(std::move(arenaData));

  auto aggregator = Described<AggregatorMissionsBuildingItemDescription>(42);
  aggregator->DataId = 6;
  c.Items.push_back(std::move(aggregator));
  auto aggregatorData = Staged<AggregatorMissionsBuildingDataDescription>(6);
  aggregatorData->BattlePass = std::make_unique<BattlePassComponentDescription>();
  c.AggregatorMissionsBuildingDatas.push_back(std::move(aggregatorData));
}

// One item of each of the 19 kinds of the buildings with state, the events
// and the missions, under the description ids of KindsContainer.
template <class Next>
void AddThemeKinds(std::vector<std::unique_ptr<Shared::ArvMeta::Items::Item>>& items, Next& next) {
  using namespace Shared::ArvMeta::Items;
  namespace Common = Shared::Meta::Common;
  // Sets both ids after construction, so whatever the item was built with is overwritten; the
  // ItemID(0) and 0 passed to constructors below are mere placeholders. Each call draws exactly
  // one id, so ids follow the order of the calls. With firstId 1 the hero tasks get 18 and the
  // aggregator building 36.
  auto placed = [&](auto item, int16_t descId) {
    item->ItemId = next();
    item->DescId = descId;
    items.push_back(std::move(item));
  };
  auto tasks = std::make_unique<HeroTaskBuildingClient>();
  // Stage 80 is the one stage the hero-task description lists, and the tag "dig" set below is one
  // of that stage's two tasks.
  tasks->SetStageId(80);
  tasks->PlayerHeroTasksClient.push_back(std::make_unique<Shared::ArvMeta::HeroTasks::PlayerHeroTaskClient>());
  tasks->PlayerHeroTasksClient.back()->Tag = "dig";
  tasks->PlayerHeroTasksClient.back()->HeroTaskSlots.push_back(std::make_unique<Shared::ArvMeta::HeroSlotClient>());
  tasks->PlayerHeroTasksClient.back()->DropItems = std::make_unique<GeneratedDropItems>();
  tasks->ReRollPrice = std::make_unique<Price>();
  placed(std::move(tasks), 10);
  auto story = std::make_unique<StoryMissionsBuildingItem>();
  story->Acts.push_back(std::make_unique<Shared::ArvMeta::StoryMissions::StoryAct>());
  story->Acts.back()->ActUid = "act1";
  story->Missions.push_back(std::make_unique<Shared::ArvMeta::StoryMissions::StoryMission>());
  story->Missions.back()->Stars = 3;
  placed(std::move(story), 11);
  auto daily = std::make_unique<Shared::ArvMeta::DailyMissions::DailyMissionBuildingClient>();
  daily->_stageId = 90;
  // The chain list is optional and starts out absent. It has to be created here, before the loop
  // pushes through it, since dereferencing an empty optional is undefined behaviour.
  daily->_missionsChains.emplace();
  for (int16_t chainId : {int16_t(2), int16_t(1)}) {
    auto chain = std::make_unique<Shared::ArvMeta::DailyMissions::DailyMissionsChainClient>();
    chain->_chainDescId = chainId;
    // The chain's own id is derived from its description id, so the two chains get different ones:
    // the first field is 2 for the first chain pushed and 1 for the second.
    chain->_chainId = Serializer::Guid(uint32_t(chainId), 0, 0, {});
    chain->_nextMission = std::make_unique<Shared::ArvMeta::DailyMissions::DailyMissionClient>();
    daily->_missionsChains->push_back(std::move(chain));
  }
  daily->ForceAddChainPrice = std::make_unique<Price>();
  placed(std::move(daily), 14);
  auto containers = std::make_unique<ContainersBuildingItem>();
  containers->SetStageId(60);
  // Another optional list that must exist before the push. Leaving it out would mean "no list",
  // which is a different state from an empty one.
  containers->ContainerPackClients.emplace();
  containers->ContainerPackClients->push_back(std::make_unique<ContainerPackClient>());
  placed(std::move(containers), 16);
  placed(std::make_unique<ContainerItem>(ItemID(0), 0, 4), 18);
  // The empty slot list is spelled out with its full type because make_unique forwards its
  // arguments and cannot deduce a type from a bare pair of braces.
  placed(std::make_unique<Shared::ArvMeta::Mine::MineBuildingClient>(ItemID(0), 0, 0, 0, std::nullopt, false, 10,
                                                                      std::vector<std::unique_ptr<Shared::ArvMeta::HeroSlotClient>>{},
                                                                      1000),
         21);
  placed(std::make_unique<Common::TowerMissionsBuildingClientItem>(), 22);
  auto shop = std::make_unique<Common::Shop::ShopBuildingClient>();
  // Stage 60 exists in both the shop's list and the shop stage table, so this item resolves; 99
  // from the same list would not.
  shop->SetStageId(60);
  shop->Slots.push_back(std::make_unique<Common::Shop::ShopBuildingSlotClient>());
  shop->ReRollPrice = std::make_unique<Price>();
  placed(std::move(shop), 23);
  auto arena = std::make_unique<Shared::ArvMeta::AsyncPvpArena::AsyncPvpArenaBuildingClient>();
  arena->LeagueId = 2;
  arena->Enemies.emplace();
  // The enemies are added with place 5 before place 2, so the stored order is not the order by
  // place, and code that sorts by place has something to change.
  for (int64_t place : {5, 2}) {
    arena->Enemies->emplace_back();
    arena->Enemies->back().Place = place;
    arena->Enemies->back().SelectedEnemyHeroes.push_back(std::make_unique<Shared::ArvMeta::AsyncPvpArena::MetaPlayerHero>());
  }
  arena->BuyTicketPrice = std::make_unique<Price>();
  arena->ReRollPrice = std::make_unique<Price>();
  placed(std::move(arena), 24);
  auto craft = std::make_unique<Common::CraftBuildingClientItem>();
  // Stage 70 is looked for among the stages the craft description owns, where it is the first of
  // two.
  craft->SetStageId(70);
  craft->CraftedDrop = std::make_unique<GeneratedDropItems>();
  placed(std::move(craft), 26);
  placed(std::make_unique<Shared::ArvMeta::RewardedVideo::RewardedVideoClientItem>(), 27);
  placed(std::make_unique<SteppedContainerClientItem>(ItemID(0), 0, 1, 30, false), 28);
  auto quests = std::make_unique<Meta::Common::Yal::Quests::QuestsListItemClient>();
  quests->Quests.emplace_back();
  quests->Quests.back().Guid = "q1";
  quests->Quests.back().DescId = 1;
  placed(std::move(quests), 33);
  // The two lists use different constructors: the braces give one element with the value 1, the
  // parentheses give one default-made Map. Braces around the 1 would not mean a size, and
  // parentheses in the first list would give a single zero.
  placed(std::make_unique<Common::CoopGameEventClientItem>(ItemID(0), 0, true, 1, 2, std::vector<int16_t>{1}, false,
                                                          std::make_unique<Price>(),
                                                          std::vector<Common::CoopGameEventClientItem::Map>(1)),
         34);
  placed(std::make_unique<Common::QuestGameEventClientItem>(ItemID(0), 0, true, 1, std::nullopt), 35);
  placed(std::make_unique<Common::StoreGameEventClientItem>(ItemID(0), 0, true, 1, 9), 36);
  // The constructor takes no maps, so the item is kept in a local and its map is added before it
  // is placed.
  auto halloween = std::make_unique<Common::HalloweenGameEventClientItem>(ItemID(0), 0, true, 1, std::nullopt);
  halloween->Maps.push_back(std::make_unique<Common::HalloweenGameEventClientMap>());
  placed(std::move(halloween), 39);
  placed(std::make_unique<Common::BattlePass::BattlePassGameEventClientItem>(ItemID(0), 0, true, 1, std::nullopt,
                                                                            std::vector<int32_t>{0}, std::nullopt),
         40);
  // Map point, reward bar and battle pass are all filled in, so that the nested parts are present
  // and not null. The description's data record 6 has a battle pass to match.
  auto aggregator = std::make_unique<Common::AggregatorMissionsBuildingClientItem>();
  aggregator->MapPoints.push_back(std::make_unique<Common::AggregatorMissionsMapPointClient>());
  aggregator->RewardBar = std::make_unique<Common::RewardBarClientComponent>();
  aggregator->BattlePass = std::make_unique<Common::BattlePassClientComponent>();
  placed(std::move(aggregator), 42);
}

}  // namespace

// One description of each kind here, plus one of another class under an id
// the tests give to items of the wrong kind.
std::unique_ptr<ItemsDataContainer> KindsContainer() {
  auto c = std::make_unique<ItemsDataContainer>();
  auto hero = Described<HeroItemDescription>(1);
  // Refers to the weapon description with id 3 pushed further down. The shards refer back in the
  // same way: shard 2 to hero 1, shard 4 to weapon 3.
  hero->DefaultWeaponItemDescriptionId = 3;
  // Levels 0 and 1, grade 0.
  hero->mLevels.push_back(std::make_unique<ItemLevel>());
  hero->mLevels.push_back(std::make_unique<ItemLevel>());
  hero->mGrades.push_back(std::make_unique<ItemLevel>());
  c->Items.push_back(std::move(hero));
  auto heroShard = Described<HeroShardItemDescription>(2);
  heroShard->HeroItemDescId = 1;
  c->Items.push_back(std::move(heroShard));
  c->Items.push_back(Described<WeaponItemDescription>(3));
  auto weaponShard = Described<WeaponShardItemDescription>(4);
  weaponShard->WeaponItemDescId = 3;
  c->Items.push_back(std::move(weaponShard));
  auto currency = Described<CurrencyItemDescription>(6);
  // Both stages get their records in the loop near the end of this function; the currency item in
  // OneOfEachKind is built with 50, the first of them.
  currency->StageIds = {50, 51};
  c->Items.push_back(std::move(currency));
  c->Items.push_back(Described<HeroBuildingItemDescription>(8));
  c->Items.push_back(Described<WeaponBuildingItemDescription>(9));
  c->Items.push_back(Described<CoreBuilding>(12));
  c->Items.push_back(Described<AccountItemDescription>(13));
  c->Items.push_back(Described<OfferItemDescription>(19));
  c->Items.push_back(Described<ShipItemDescription>(20));
  c->Items.push_back(Described<EquipmentItemDescription>(25));
  c->Items.push_back(Described<RedDiamondItemDescription>(32));
  c->Items.push_back(Described<HeroSkinItemDescription>(37));
  auto rune = Described<RuneDescription>(38);
  rune->grades.push_back(std::make_unique<RuneGradeDescription>());
  c->Items.push_back(std::move(rune));
  c->Items.push_back(Described<DummyItemDescription>(41));
  c->Items.push_back(Described<RunesBuildingItemDescription>(43));
  for (int16_t stageId : {int16_t(50), int16_t(51)}) {
    auto stage = std::make_unique<CurrencyStageDescription>();
    stage->Id = stageId;
    c->CurrencyStageDescriptions.push_back(std::move(stage));
  }
  // The helpers append to the same Items list, so all descriptions share one range of ids. A new
  // kind needs an id that neither this function nor the helpers use, or a DescId would no longer
  // name a single description.
  AddBuildingKinds(*c);
  AddEventAndMissionKinds(*c);
  return c;
}

// The local static is initialised on the first call, and the language makes concurrent first
// callers wait for it. The database is allocated and not deleted, so the reference stays valid
// even while other statics are destroyed at exit. It is shared and handed out as const, so tests
// cannot change it for one another.
const ItemsDescriptions& KindsDatabase() {
  static const ItemsDescriptions* loaded = [] {
    // Registration comes before both the writing and the loading, which each deal with the
    // registered records.
    RegisterMetaRecords();
    Shared::Battle::Common::CommonResoucesFactory factory;
    Serializer::BlobData<ItemsDataContainer> blob;
    // The blob owns the built table and frees it when the lambda returns. The database is filled
    // from the written bytes and not from these objects, so what callers see has been through the
    // serializer and the loader.
    blob.Container = KindsContainer();
    Serializer::DataWriter writer(factory);
    blob.Serialize(writer);
    auto* db = new ItemsDescriptions();
    db->Load(writer.ToArray());
    return db;
  }();
  return *loaded;
}

// Item ids run without gaps from firstId to firstId + 35, in list order. The counter ends at
// firstId + 36, so that value must still fit in int32_t.
std::vector<std::unique_ptr<Shared::ArvMeta::Items::Item>> OneOfEachKind(int32_t firstId) {
  using namespace Shared::ArvMeta::Items;
  using Shared::ArvMeta::HeroSlotClient;
  std::vector<std::unique_ptr<Item>> items;
  int32_t id = firstId;
  // Captures the counter by reference, so the ids continue across the call to AddThemeKinds. Each
  // item takes one id; a second call for the same item would shift all the ids after it.
  auto next = [&] { return ItemID(id++); };
  items.push_back(std::make_unique<HeroItem>(next(), 1, 1, 2, 3, std::vector<ItemID>{ItemID(5)}, 100, 6, ItemID(9)));
  items.push_back(std::make_unique<HeroShardItem>(next(), 2, 3, 1));
  // References between items are fixed numbers that do not move with firstId. By default ItemID(1)
  // here is the hero, and ItemID(3) in the weapon building and the rune is this weapon. With
  // firstId 100 the items are 100 to 135, and those references name nothing in the list.
  auto weapon = std::make_unique<WeaponItem>(next(), 3, 1, 1, ItemID(1), std::nullopt, 4);
  weapon->LevelRpgParamInfoIndexes = {0, 1};
  // One empty and one filled entry, so that both states of an optional element occur in the list.
  weapon->InsertedRunes = {std::nullopt, ItemID(12)};
  items.push_back(std::move(weapon));
  items.push_back(std::make_unique<WeaponShardItem>(next(), 4, 7, 3));
  items.push_back(std::make_unique<CurrencyItem>(next(), 6, 1000, 50));
  auto slot = std::make_unique<HeroSlotClient>();
  slot->HeroId = ItemID(1);
  // The slot's index differs from its position in the list, which is 0. The second slot stays as
  // constructed, so the building has one slot filled in here and one left at its defaults.
  slot->SlotIndex = 2;
  std::vector<std::unique_ptr<HeroSlotClient>> slots;
  slots.push_back(std::move(slot));
  slots.push_back(std::make_unique<HeroSlotClient>());
  items.push_back(std::make_unique<HeroBuildingItem>(next(), 8, 2, 1, 500, true, std::move(slots), 77));
  items.push_back(std::make_unique<WeaponBuildingItem>(next(), 9, 1, 0, std::nullopt, false, ItemID(3)));
  items.push_back(std::make_unique<CoreBuildingItem>(next(), 12, 5, 2, std::nullopt, false));
  auto account = std::make_unique<AccountClientItem>();
  // Built without arguments, so its ids are assigned by hand. Drawing the id at this point keeps
  // the account ninth in the sequence, matching its place in the list.
  account->ItemId = next();
  account->DescId = 13;
  account->Name = "Player";
  account->CompletedTutorialStages = {1, 2, 3};
  items.push_back(std::move(account));
  auto offer = std::make_unique<Shared::Meta::Common::Offers::OfferClientItem>();
  offer->ItemId = next();
  offer->DescId = 19;
  offer->Tags = {"sale"};
  offer->Template = std::make_unique<Shared::Meta::Common::Offers::VisualTemplateClient>();
  offer->Localizations = std::make_unique<Shared::Meta::Common::LocalizationsClient>();
  // The stage gets its content and price while still held locally, then moves into the offer,
  // which in turn moves into the list; each local pointer is null after its move.
  auto stage = std::make_unique<Shared::Meta::Common::Offers::OfferStageClient>();
  stage->Content = std::make_unique<DropItems>();
  stage->Price = std::make_unique<Shared::Meta::Common::Offers::OfferPrice>();
  offer->Stages.push_back(std::move(stage));
  items.push_back(std::move(offer));
  items.push_back(std::make_unique<Shared::Meta::Common::Ships::ShipClientItem>(next(), 20));
  items.push_back(std::make_unique<DefaultEquipmentItemClient>(next(), 25, 2, 1, ItemID(), 40, 8));
  items.push_back(std::make_unique<Meta::Common::Yal::RedDiamondClientItem>(next(), 32,
                                                                           Meta::Common::Yal::RedDiamondStatus::Active, 99));
  items.push_back(std::make_unique<Meta::Common::Yal::HeroSkins::HeroSkinClientItem>(next(), 37, ItemID(1)));
  items.push_back(std::make_unique<Meta::Common::Yal::Rune::RuneClientItem>(next(), 38, 1, 0, 5, std::vector<int32_t>{2}, ItemID(3)));
  items.push_back(std::make_unique<Meta::Common::Yal::DummyClientItem>(next(), 41));
  items.push_back(std::make_unique<Meta::Common::Yal::Rune::RunesBuildingClientItem>(next(), 43, 1, 0, std::nullopt, false));
  // Runs last, so the 17 plain kinds hold the first 17 ids and the other 19 follow. Moving this
  // call would renumber the items, and the fixed references to 1 and 3 would then point at other
  // kinds.
  AddThemeKinds(items, next);
  return items;
}

}  // namespace MetaTesting
