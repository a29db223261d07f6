/*
 * Binds numeric record ids to C++ record types, so that an id can be turned into an object and a
 * type back into its id. A fixed table lists the permitted pairs of id and name, and a
 * process-wide registry, guarded by a mutex, holds those for which a maker has been given. A
 * factory copies the registry's contents into its base when constructed and falls back to the live
 * registry for ids or types the base cannot answer. The registry is created and filled on first
 * use, so callers need no separate start-up step.
 */
#include "battle/common/descriptions/CommonResourcesFactory.h"

#include <algorithm>

#include "battle/common/descriptions/AiTemplates.h"
#include "battle/common/descriptions/MissionsData.h"
#include "battle/common/descriptions/UnitDescriptionData.h"
#include "log/Log.h"

namespace Shared::Battle::Common {

namespace {

// Part of the file format: every reader and the exporting tool use it.
constexpr ResourceTypeRow TABLE[] = {
    {1, "UnitDescriptionsContainer"},
    {2, "UnitDescriptionData"},
    {7, "BattleItemsPreset"},
    {10, "IntGrowParameter"},
    {11, "FloatGrowParameter"},
    {20, "UnitRunesData"},
    {21, "UnitRuneItem"},
    {30, "UnitSkinSetData"},
    {31, "UnitSkinData"},
    {40, "EquipmentData"},
    {41, "EquipmentItemData"},
    {42, "EquipmentItemLevelData"},
    {43, "BuffData"},
    {44, "PowerBuffData"},
    {50, "AbilitySetData"},
    {51, "AbilitySlotData"},
    {52, "AbilitySlotItemData"},
    {53, "AbilityCastAnchorsSet"},
    {54, "CastAnchorData"},
    {55, "StateCastAnchorsData"},
    {60, "AiTemplateDescData"},
    {61, "AiTriggerAbilityData"},
    {62, "AiTemplateDescContainer"},
    {72, "AbilityLevelData"},
    {80, "MissionsDataContainer"},
    {81, "ChapterInfo"},
    {82, "MissionInfo"},
    {83, "MissionsDifficultyInfo"},
    {193, "AbilityShortData"},
    {200, "TutorialData"},
    {201, "TutorialStage"},
    {210, "InitRPGCustomParams"},
    {230, "UnitShapesMapData"},
    {300, "MetaBotRuneSet"},
    {400, "HeroLevelUpActionDropItem"},
    {401, "HeroItemDescription"},
    {402, "AccountItemDescription"},
    {403, "CompoundItemDescription"},
    {405, "RpgParam"},
    {406, "Price"},
    {407, "CurrencyItemDescription"},
    {408, "DropItems"},
    {409, "ItemWithCount"},
    {410, "WeaponItemDescription"},
    {411, "WeaponShardItemDescription"},
    {412, "StaticContainerItemDescription"},
    {413, "BuildingItemLevel"},
    {414, "ItemLevel"},
    {415, "DropItem"},
    {416, "HeroShardItemDescription"},
    {417, "HeroRarityDescription"},
    {418, "HeroClassDescription"},
    {419, "StoryMission"},
    {420, "EquipmentRarityDescription"},
    {421, "RpgParamDescription"},
    {422, "StoryAct"},
    {423, "ItemLevelPlayerRequirement"},
    {424, "ItemsCountPlayerRequirement"},
    {425, "HeroTaskDescription"},
    {426, "StoryMissionDropItems"},
    {427, "LootTable"},
    {428, "LootItem"},
    {429, "ItemGradePlayerRequirement"},
    {430, "DailyMissionTypes"},
    {431, "EquipmentItemLevel"},
    {432, "StoryMissionCompletedPlayerRequirement"},
    {433, "OfferPlayerRequirement"},
    {434, "OfferItemDescription"},
    {435, "InteractablePicture"},
    {436, "PositionAndSize"},
    {437, "AndPlayerRequirement"},
    {438, "OrPlayerRequirement"},
    {439, "DropItemWithLevelParams"},
    {440, "DropItemWithGradeParams"},
    {441, "DropContainerParams"},
    {442, "EquipmentItemDescription"},
    {443, "EquipmentTypeDescription"},
    {444, "CraftOrderTypeDescription"},
    {445, "CraftOrderDescription"},
    {446, "CraftBuildingItemStageDescription"},
    {447, "CraftBuildingItemDescription"},
    {448, "CraftBuildingItemLevel"},
    {450, "ItemsDataContainer"},
    {451, "TowerMissionsBuildingItemDescription"},
    {452, "HeroTasksDataContainer"},
    {453, "CoreBuilding"},
    {454, "HeroTaskBuildingItemDescription"},
    {455, "StoryMissionsBuildingItemDescription"},
    {457, "HeroTaskSlotDescription"},
    {458, "HeroClassItemRequirement"},
    {459, "ItemDescItemRequirement"},
    {460, "HeroBuildingItemDescription"},
    {461, "WeaponBuildingItemDescription"},
    {462, "DailyMissionDescription"},
    {463, "DailyMissionsBuildingItemDescription"},
    {464, "TowerMissionDescription"},
    {465, "StoreDataContainer"},
    {466, "StoreItemDescription"},
    {468, "ShelfDescription"},
    {470, "HeroBuildingGradeDescription"},
    {471, "DropItemContextDescription"},
    {472, "DropItemCounterContextDescription"},
    {473, "ContainersPackDescription"},
    {474, "ContainersBuildingItemDescription"},
    {475, "ConditionContainerItemDescription"},
    {476, "ContainerCondition"},
    {477, "DailyMissionChainDescription"},
    {478, "DailyMissionChainDescription.MissionSettings"},
    {479, "DailyMissionChainDescription.MissionSettings.FullCompletedNumberSettings"},
    {480, "ItemLevelItemRequirement"},
    {481, "ItemGradeItemRequirement"},
    {483, "ItemLevelUnlock"},
    {484, "HeroTaskTypeDescription"},
    {485, "TooltipDescription"},
    {486, "ShipItemDescription"},
    {487, "ShipSlotDescription"},
    {488, "MineBuildingItemDescription"},
    {489, "MineBuildingLevelDescription"},
    {490, "MineBuildingLevelDescription.StarSettings"},
    {491, "PriceDescription"},
    {492, "PriceDataContainer"},
    {493, "WhereToFindItem"},
    {494, "TutorialConfigDescription"},
    {496, "WindowDescription"},
    {497, "DailyMissionsBuildingStageDescription"},
    {498, "StageTransitionDescription"},
    {499, "DailyMissionChainCompletedPlayerRequirement"},
    {500, "HeroTaskCompletedPlayerRequirement"},
    {501, "HeroTaskBuildingStageDescription"},
    {502, "ItemStagePlayerRequirement"},
    {503, "DropOfferParams"},
    {504, "OfferImageDescription"},
    {506, "ShopBuildingItemDescription"},
    {507, "ShopBuildingStageDescription"},
    {508, "ShopBuildingStageDescription.SlotDescription"},
    {509, "ShopSlotPurchaseCountPlayerRequirement"},
    {510, "AsyncPvpArenaBuildingItemDescription"},
    {511, "AsyncPvpArenaStageDescription"},
    {512, "AsyncPvpArenaBuildingItemDescription.LeagueDescription"},
    {513, "AsyncPvpArenaBuildingItemDescription.LeagueDescription.BattleRewardDescription"},
    {514, "AsyncPvpArenaBuildingItemDescription.LeagueDescription.ReshuffleRewardDescription"},
    {517, "AsyncPvpArenaBuildingItemDescription.BotDescription"},
    {518, "AsyncPvpArenaBuildingItemDescription.BotDescription.HeroDescription"},
    {519, "AsyncPvpArenaBuildingItemDescription.BotDescription.HeroDescription.EquipDescription"},
    {520, "CraftOrderCompleteCountPlayerRequirement"},
    {521, "ReRollDescription"},
    {522, "ReRollDescription.ReRollTryDescription"},
    {523, "RewardedVideoItemDescription"},
    {524, "RewardedVideoBuildingSpeedupDescription"},
    {525, "HeroTaskDifficultTypeDescription"},
    {526, "HeroTaskBuildingStageDescription.HeroTaskDifficultDescription"},
    {527, "HeroTaskBuildingStageDescription.HeroTaskDifficultDescription.HeroTaskLevelDifficultDescription"},
    {528, "ConditionalDropItems"},
    {529, "ConditionalDropItems.Condition"},
    {531, "SteppedContainerItemDescription"},
    {532, "SteppedContainerItemDescription.StepDescription"},
    {533, "EquipmentItemDescription.FakeRpgParameter"},
    {534, "AsyncPvpArenaBuildingItemDescription.LeagueDescription.BattleRewardDescription.RewardDescription"},
    {535, "SoftLaunchCompensationBundlesDescription"},
    {536, "SoftLaunchCompensationLevelDescription"},
    {537, "SoftLaunchCompensationContainer"},
    {538, "AsyncPvpArenaBuildingItemDescription.TicketBuyDescription"},
    {539, "ContainersBuildingItemStageDescription"},
    {540, "AlwaysFalsePlayerRequirement"},
    {541, "HeroTaskBuildingItemDescription.TaskListUpdateBuyDescription"},
    {542, "ShopBuildingStageDescription.SlotDescription.SlotItemDescription"},
    {543, "StoryMissionsBuildingDataDescription"},
    {544, "TowerMissionsBuildingDataDescription"},
    {545, "AsyncPvpArenaBuildingDataDescription"},
    {546, "CraftBuildingOrders"},
    {547, "MineBuildingLevelDescription.StarSettingsData"},
    {548, "MaxHeroLevelRequirement"},
    {549, "StoryActReward"},
    {550, "OfferBuyCountRequirement"},
    {553, "QuestGameEventDescription"},
    {554, "RedDiamondItemDescription"},
    {555, "ExternalDropItems"},
    {556, "StoryMissionExternalDropSource"},
    {557, "DailyMissionExternalDropSource"},
    {558, "TowerMissionExternalDropSource"},
    {559, "GameEventDescription.VisualDescription"},
    {560, "QuestListItemDescription"},
    {561, "QuestListItemDataDescription.Quest"},
    {562, "DailyMissionsCompleteAccumulatorRequirement"},
    {563, "AsyncPvpBattleCountAccumulatorRequirement"},
    {564, "CoopBattleCountAccumulatorRequirement"},
    {565, "HeroLevelUpCountAccumulatorRequirement"},
    {566, "HeroTaskCompleteCountAccumulatorRequirement"},
    {567, "TowerBattleTryCountAccumulatorRequirement"},
    {568, "QuestListItemDataDescription"},
    {569, "QuestListItemDataDescription.Quest.QuestVisualDescription"},
    {570, "StoreGameEventDescription"},
    {572, "GameEventCompensationDescription"},
    {573, "CoopGameEventDescription"},
    {574, "CoopGameEventDescription.BucketDescription"},
    {575, "NotPlayerRequirement"},
    {576, "ItemActivePlayerRequirement"},
    {577, "ItemExistsPlayerRequirement"},
    {579, "RedDiamondItemDescription.RedDiamondVisualDescription"},
    {580, "CoopGameEventDescription.RewardDescription"},
    {581, "ExternalDropUnit"},
    {582, "CoopGameEventDescription.BuyCount"},
    {583, "StoreGameEventDescription.StoreGameEventElement"},
    {584, "WhereToFindItemAtEvent"},
    {585, "CoopGameEventDescription.MapDescription"},
    {587, "FakeDropItem"},
    {588, "FakeDropTooltip"},
    {589, "WhereToFindItemOnShelf"},
    {590, "HeroSkinItemDescription"},
    {591, "HeroSkinRarityDescription"},
    {592, "FreeShelfItemDescription"},
    {593, "AdsShelfItemDescription"},
    {594, "RewardedVideoCraftSpeedupDescription"},
    {595, "CurrencyStageDescription"},
    {596, "OfferWallRewardDescription"},
    {597, "OfferWallDataContainer"},
    {598, "StoreShelfItemDescription"},
    {599, "AsyncPvpArenaBuildingDataDescription.EloThreshold"},
    {600, "AsyncPvpArenaBuildingDataDescription.WeakEnemySettings"},
    {601, "AsyncPvpArenaBuildingDataDescription.MiddleEnemySettings"},
    {602, "AsyncPvpArenaBuildingDataDescription.StrongEnemySettings"},
    {603, "AsyncPvpArenaBuildingItemDescription.BotDescription.Preset"},
    {604, "RpgParamTable"},
    {605, "RpgParamValueDescription"},
    {606, "RpgParamTable.RpgParamInfo"},
    {607, "RpgParamTableSetDescription"},
    {608, "CoopGameEventDescriptionData"},
    {609, "QuestGameEventDescriptionData"},
    {610, "StoreGameEventDescriptionData"},
    {611, "RuneDescription"},
    {613, "RunePerkDescription"},
    {614, "HalloweenGameEventDescriptionData"},
    {615, "HalloweenGameEventDescription"},
    {616, "HalloweenGameEventDayDescription"},
    {617, "HalloweenGameEventMapDescription"},
    {618, "HalloweenGameEventTicketsDescription"},
    {619, "HalloweenGameEventRevivesDescription"},
    {620, "HalloweenGameEventMissionsDescription"},
    {621, "BattlePassGameEventDescription"},
    {622, "BattlePassGameEventDescriptionData"},
    {623, "BattlePassGameEventDescriptionData.MilestoneDescription"},
    {624, "BattlePassGameEventAdvanceMilestoneActionDropItem"},
    {625, "BattlePassGameEventDescriptionData.VisualDescription"},
    {626, "DummyItemDescription"},
    {627, "WhereToFindItemInOffer"},
    {628, "PlayerIdDividePlayerRequirement"},
    {629, "GiveOnAlreadyHasDropItemParam"},
    {630, "HeroMaxReachedLevelRequirement"},
    {631, "DropItemWithGradeRpgParams"},
    {632, "DropItemWithLevelRpgParams"},
    {633, "WhereToFindItemComingSoon"},
    {634, "BattlePassGameEventDescriptionData.PaidPassOption"},
    {635, "HalloweenStartMissionAccumulatorRequirement"},
    {636, "FakeDropIconWithCount"},
    {637, "RuneLevelsDescription"},
    {638, "RuneLevelsDescription.RuneLevelDescription"},
    {639, "RuneGradeDescription"},
    {640, "RuneSlotsSetDescription"},
    {641, "RuneSlotsSetDescription.RuneSlot"},
    {642, "RuneSlotsSetDescription.RuneSlot.RuneSlotRollVariant"},
    {643, "DropItemWithRuneSlotsParams"},
    {644, "AsyncPvpArenaBuildingItemDescription.BotDescription.HeroDescription.EquipDescription.Rune"},
    {645, "RunePerkDescription.RunePerkGrade"},
    {646, "RewardBarComponentDescription"},
    {647, "RewardBarComponentPointDescription"},
    {648, "BattlePassComponentDescription"},
    {649, "BattlePassComponentDescription.MilestoneDescription"},
    {650, "BattlePassComponentDescription.VisualDescription"},
    {651, "BattlePassComponentDescription.PaidPassOption"},
    {652, "AggregatorMissionsBuildingDataDescription"},
    {653, "AggregatorMissionsBuildingItemDescription"},
    {654, "AggregatorMissionsMapPointDescription"},
    {655, "AggregatorMissionsMissionDescription"},
    {656, "AggregatorMissionsBuildingGradeDescription"},
    {657, "AggregatorMissionsQuestSlotDescription"},
    {658, "CoreMissionQuest"},
    {660, "CompleteByHeroMissionQuest"},
    {661, "CompleteByHeroWithGradeMissionQuest"},
    {662, "CompleteByHeroWithRarityMissionQuest"},
    {663, "CompleteByWeaponMissionQuest"},
    {664, "AggregatorMissionsPointsCoeffs"},
    {665, "AggregatorMissionsMaxMissionPowerDescription"},
    {666, "RunesBuildingItemDescription"},
    {667, "BattlePassAdvanceMilestoneActionDropItem"},
    {669, "RewardedVideoCountAccumulatorRequirement"},
    {670, "AggregatorMissionMutatorVisualDescription"},
    {671, "AggregatorMissionsCompleteCountAccumulatorRequirement"},
    {672, "QuestFinishCountAccumulatorRequirement"},
    {673, "MailMessageTypeDescription"},
    {674, "MailMessageTemplateDescription"},
    {675, "MailMessagesDataContainer"},
    {676, "PlatformTypePlayerRequirement"},
    {677, "KilledUnitsCountAccumulatorRequirement"},
    {678, "CraftCountAccumulatorRequirement"},
    {679, "DropItemWithCountParams"},
    {680, "BuildingGradeUpActionDropItem"},
    {681, "StoreShelfItemWithListDescription"},
    {682, "AggregatorMissionsLeaderBoardDescription"},
    {683, "AggregatorMissionsLeaderBoardDescription.PercentRange"},
    {684, "AggregatorMissionsLeaderBoardDescription.CountRange"},
    {685, "AggregatorMissionsLeaderBoardRewardMailMessageDescription"},
    {686, "AggregatorMissionsLeaderBoardDescription.Range.VisualDescription"},
    {687, "HeroStorySlotDescription"},
    {688, "DropRuneItemParams"},
};

}  // namespace

// The span views an array with static storage, so a caller may keep it for the whole run. A row
// here means that an id is permitted, not that a maker is registered for it.
std::span<const ResourceTypeRow> ResourceTypeTable() { return TABLE; }

// Searches by halving, so TABLE must stay in ascending order of Id with no id twice; a row out of
// place could make the search miss it or its neighbours. The returned pointer leads into TABLE and
// stays valid for the whole run; null means the id has no row.
const ResourceTypeRow* FindResourceTypeRow(uint16_t id) {
  const auto it = std::lower_bound(std::begin(TABLE), std::end(TABLE), id,
                                   [](const ResourceTypeRow& row, uint16_t v) { return row.Id < v; });
  // lower_bound stops at the first row whose Id is not below the one sought, so equality still has
  // to be checked. Id 3 stops at row 7 and gives null, id 7 stops there too and gives that row,
  // and id 700 runs past the last row, 688, to the end. The end position must not be dereferenced,
  // hence the order of the two tests.
  return it != std::end(TABLE) && it->Id == id ? &*it : nullptr;
}

namespace {

// Declared ahead because Instance() calls it before its definition appears. The unnamed namespace
// blocks in one translation unit are the same namespace, so this declaration and the later
// definition match.
void RegisterOwnRecords(ResourceTypeRegistry& r);

}  // namespace

// The first call builds the registry and later calls return the same object. The initialization of
// a function-local static runs once even when several threads arrive together: the others wait
// until the lambda has returned, so none of them sees a half-filled registry.
ResourceTypeRegistry& ResourceTypeRegistry::Instance() {
  // Never destroyed: factories of threads that end after main may still ask.
  // This layer's records are in before anyone else can register.
  static ResourceTypeRegistry* instance = [] {
    auto* registry = new ResourceTypeRegistry();
    // Hands over the new object instead of letting the callee ask Instance(): the static is still
    // being initialized, and entering that initialization again from the same thread is undefined
    // behaviour. The same goes for anything a maker runs during this call.
    RegisterOwnRecords(*registry);
    return registry;
  }();
  return *instance;
}

// Checks a maker against the id limit, the table and the entries already held; a refusal leaves
// both maps unchanged. Repeating a registration with the same id, name and type succeeds and keeps
// the first maker, so a caller need not track whether it has registered before.
bool ResourceTypeRegistry::Register(uint16_t id, std::string_view name, Maker maker) {
  // An empty maker is refused without a log line. The test has to come before the maker is called
  // further down to learn the record type.
  if (!maker) return false;
  // The limit itself is excluded, so the largest id that passes is MAX_ID - 1.
  if (id >= Serializer::CommonDataFactory::MAX_ID) {
    Log::e("Data model Id {0} must be smoller than {1}", id, Serializer::CommonDataFactory::MAX_ID);
    return false;
  }
  const ResourceTypeRow* row = FindResourceTypeRow(id);
  if (!row) {
    Log::e("Resource model id {0} ({1}) is not in the type table", id, name);
    return false;
  }
  // The name must equal the table's text exactly, dots of nested names included. Id 2 with
  // "UnitRunesData" is refused because row 2 reads "UnitDescriptionData", which catches a record
  // registered under the wrong number.
  if (name != row->Name) {
    Log::e("Resource model id {0} duplicates {1} -> {2}", id, name, row->Name);
    return false;
  }
  // Makes one object just to read its type, so a maker must return a usable object even before its
  // id is accepted. This runs before the mutex is taken: std::mutex is not recursive, so a maker
  // that itself used the registry could not run under the lock.
  const std::type_index type = maker()->DataType();
  std::lock_guard<std::mutex> guard(mLock);
  const auto held = mById.find(id);
  if (held != mById.end()) {
    // Settles an id that is already held. With the same type the new maker is dropped and the call
    // counts as a success; with another type it is refused, because the id would otherwise stand
    // for two kinds of record.
    if (held->second.Type != type) {
      Log::e("Resource model id {0} duplicates {1} -> {2}", id, name, row->Name);
      return false;
    }
    return true;
  }
  // The opposite check: a type may hold a single id, since mByType keeps one id per type and the
  // lookup from type to id needs one answer. With UnitRuneItem held under 21, an attempt to put
  // the same type under 20 fails here even if id 20 is free and the name matches its row.
  const auto other = mByType.find(type);
  if (other != mByType.end()) {
    Log::e("Resource model id {0}: the record type of {1} is registered as id {2} already", id, name,
           other->second);
    return false;
  }
  // Both maps change under the same lock, so a reader finds either both directions or neither. The
  // lookup by type relies on this.
  mById.emplace(id, Entry{id, maker, type});
  mByType.emplace(type, id);
  return true;
}

// Removes both directions and does nothing for an id that is not held. It does not reach into
// factories built earlier, whose constructors have already appended their records; it affects
// later snapshots and the fallback lookups.
void ResourceTypeRegistry::Unregister(uint16_t id) {
  std::lock_guard<std::mutex> guard(mLock);
  const auto it = mById.find(id);
  if (it == mById.end()) return;
  // The type entry goes first because its key is read through the iterator, which erasing from
  // mById would invalidate.
  mByType.erase(it->second.Type);
  mById.erase(it);
}

// Returns copies, so a caller can run makers, or register and unregister types, while walking the
// list and without holding the lock. Changes made after the copy do not show in it.
std::vector<ResourceTypeRegistry::Entry> ResourceTypeRegistry::Snapshot() const {
  std::vector<Entry> entries;
  {
    std::lock_guard<std::mutex> guard(mLock);
    entries.reserve(mById.size());
    for (const auto& [id, entry] : mById) entries.push_back(entry);
  }
  // Sorting makes the order independent of how the map iterates and of who registered first. Ids
  // are unique, so there are no ties and the result is one definite order. It works on the local
  // copy, after the lock is released.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.Id < b.Id; });
  return entries;
}

// Copies the entry out under the lock instead of returning a pointer, which an Unregister on
// another thread could leave dangling. When the id is not held, the output stays untouched, so
// callers must test the result before using it.
bool ResourceTypeRegistry::Find(uint16_t id, Entry& out) const {
  std::lock_guard<std::mutex> guard(mLock);
  const auto it = mById.find(id);
  if (it == mById.end()) return false;
  out = it->second;
  return true;
}

bool ResourceTypeRegistry::Find(std::type_index type, Entry& out) const {
  std::lock_guard<std::mutex> guard(mLock);
  const auto it = mByType.find(type);
  if (it == mByType.end()) return false;
  // at() would throw for a missing id; that cannot happen as long as Register and Unregister keep
  // the two maps in step under mLock.
  out = mById.at(it->second);
  return true;
}

// Takes over what is registered at this moment, in ascending order of id. Types registered later
// are not appended, which is why the two lookups below can also ask the registry.
CommonResoucesFactory::CommonResoucesFactory() {
  RegisterDescriptionResourceTypes();
  // Walks a copy, so the mutex is free while the makers and Append run. The loop itself keeps the
  // temporary vector alive until it ends.
  for (const ResourceTypeRegistry::Entry& entry : ResourceTypeRegistry::Instance().Snapshot()) {
    Append(entry.Id, entry.Make());
  }
}

// Asks the records appended at construction first and the registry second, so a type registered
// after this factory was built still gets its id. The result is -1 when neither knows the type.
int16_t CommonResoucesFactory::GetIndexForModel(std::type_index modelType) const {
  const int16_t index = CommonDataFactory::GetIndexForModel(modelType);
  if (index >= 0) return index;
  // std::type_index has no default constructor, so the entry needs some type to start with, and
  // void stands in. These values are read only after Find has replaced them.
  ResourceTypeRegistry::Entry entry{0, nullptr, typeid(void)};
  // The narrowing cast keeps the value: Register accepts only ids that have a row in TABLE, and
  // the highest, 688, is far below the int16_t limit of 32767.
  return ResourceTypeRegistry::Instance().Find(modelType, entry) ? int16_t(entry.Id) : int16_t(-1);
}

// Follows the same order as GetIndexForModel, the base first and then the registry, and returns
// null for an index that neither of them knows.
std::unique_ptr<Serializer::IDataStruct> CommonResoucesFactory::CreateDataStruct(int16_t modelIndex) const {
  if (auto made = CommonDataFactory::CreateDataStruct(modelIndex)) return made;
  // Has to stand before the cast below: -1, which GetIndexForModel returns for an unknown type,
  // would become 65535 as a uint16_t and be looked up like an ordinary id.
  if (modelIndex < 0) return nullptr;
  ResourceTypeRegistry::Entry entry{0, nullptr, typeid(void)};
  if (!ResourceTypeRegistry::Instance().Find(uint16_t(modelIndex), entry)) return nullptr;
  // Find has copied the entry and released the mutex by now, so the maker and Construct() run
  // unlocked and may use the registry themselves.
  return entry.Make()->Construct();
}

// Called for its side effect: creating the registry registers this layer's records. Further calls
// change nothing, so a record taken out with Unregister does not come back through here.
void RegisterDescriptionResourceTypes() { (void)ResourceTypeRegistry::Instance(); }

namespace {

// Covers the TABLE rows from id 1 to 300; the rows from 400 on get a maker only when other code
// registers them. To add a record, put its row into TABLE at its sorted place and repeat the same
// id and name here, because Register compares both and refuses a mismatch. The order of the calls
// does not matter as long as no id and no type appears twice.
void RegisterOwnRecords(ResourceTypeRegistry& r) {
  r.Register<UnitDescriptionsContainer>(1, "UnitDescriptionsContainer");
  r.Register<UnitDescriptionData>(2, "UnitDescriptionData");
  r.Register<BattleItemsPreset>(7, "BattleItemsPreset");
  r.Register<IntGrowParameter>(10, "IntGrowParameter");
  r.Register<FloatGrowParameter>(11, "FloatGrowParameter");
  r.Register<UnitRunesData>(20, "UnitRunesData");
  r.Register<UnitRuneItem>(21, "UnitRuneItem");
  r.Register<UnitSkinSetData>(30, "UnitSkinSetData");
  r.Register<UnitSkinData>(31, "UnitSkinData");
  r.Register<EquipmentData>(40, "EquipmentData");
  r.Register<EquipmentItemData>(41, "EquipmentItemData");
  r.Register<EquipmentItemLevelData>(42, "EquipmentItemLevelData");
  r.Register<BuffData>(43, "BuffData");
  r.Register<PowerBuffData>(44, "PowerBuffData");
  r.Register<AbilitySetData>(50, "AbilitySetData");
  r.Register<AbilitySlotData>(51, "AbilitySlotData");
  r.Register<AbilitySlotItemData>(52, "AbilitySlotItemData");
  r.Register<AbilityCastAnchorsSet>(53, "AbilityCastAnchorsSet");
  r.Register<CastAnchorData>(54, "CastAnchorData");
  r.Register<StateCastAnchorsData>(55, "StateCastAnchorsData");
  r.Register<AiTemplateDescData>(60, "AiTemplateDescData");
  r.Register<AiTriggerAbilityData>(61, "AiTriggerAbilityData");
  r.Register<AiTemplateDescContainer>(62, "AiTemplateDescContainer");
  r.Register<AbilityLevelData>(72, "AbilityLevelData");
  r.Register<MissionsDataContainer>(80, "MissionsDataContainer");
  r.Register<ChapterInfo>(81, "ChapterInfo");
  r.Register<MissionInfo>(82, "MissionInfo");
  r.Register<MissionsDifficultyInfo>(83, "MissionsDifficultyInfo");
  r.Register<AbilityShortData>(193, "AbilityShortData");
  r.Register<TutorialData>(200, "TutorialData");
  r.Register<TutorialStage>(201, "TutorialStage");
  r.Register<InitRPGCustomParams>(210, "InitRPGCustomParams");
  r.Register<UnitShapesMapData>(230, "UnitShapesMapData");
  r.Register<MetaBotRuneSet>(300, "MetaBotRuneSet");
}

}  // namespace

}  // namespace Shared::Battle::Common
