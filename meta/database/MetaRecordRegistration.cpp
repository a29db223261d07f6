/*
 * Binds record classes to the numeric type ids and names under which a ResourceTypeRegistry knows
 * them. RegisterItemRecords lists the item, offer, requirement, drop and mail records one by one;
 * RegisterMetaRecords adds the building, event and mission groups, and its overload without
 * arguments does this for the shared registry instance. Results are gathered without stopping at a
 * failure, so a single false anywhere makes the final result false while the other registrations
 * are still attempted.
 */
#include "meta/database/MetaRecordRegistration.h"

#include "meta/buildings/BuildingRecords.h"
#include "meta/database/ItemsDescriptions.h"
#include "meta/events/EventRecords.h"
#include "meta/database/Prices.h"
#include "meta/items/MailDescriptions.h"
#include "meta/items/StoreDescriptions.h"
#include "meta/missions/MissionRecords.h"

namespace Shared::CommonData::Yal {

// Each line ties three things together by hand: class, id and name. The compiler checks only the
// class, so a wrong number or a misspelled name still builds. The ids rise from 400 to 688 without
// repeats, and keeping that order makes a duplicate easy to spot.
bool RegisterItemRecords(Battle::Common::ResourceTypeRegistry& registry) {
  bool ok = true;
  // The &= operator does not short-circuit, unlike &&: the call on its right runs even when ok is
  // already false. Writing ok = ok && ... instead would skip every registration after the first
  // failure.
  ok &= registry.Register<HeroLevelUpActionDropItem>(400, "HeroLevelUpActionDropItem");
  // The concrete class matters, not just the base: SortItems decides by run-time type, so a hero
  // has to exist as HeroItemDescription to land in Heroes.
  ok &= registry.Register<HeroItemDescription>(401, "HeroItemDescription");
  // SortItems has no branch that names this type; an item of kind AccountId is kept in Items only.
  ok &= registry.Register<AccountItemDescription>(402, "AccountItemDescription");
  // Has an id of its own next to CurrencyItemDescription (407). The two ids keep the types apart,
  // and SortItems then files a compound in both Currencies and Compounds.
  ok &= registry.Register<CompoundItemDescription>(403, "CompoundItemDescription");
  // The ids have gaps: 404 is not used in this function. Before taking a free number, check the
  // building, event and mission functions too, since they fill the same registry.
  ok &= registry.Register<RpgParam>(405, "RpgParam");
  ok &= registry.Register<Price>(406, "Price");
  ok &= registry.Register<CurrencyItemDescription>(407, "CurrencyItemDescription");
  ok &= registry.Register<DropItems>(408, "DropItems");
  ok &= registry.Register<ItemWithCount>(409, "ItemWithCount");
  // Weapons have id 410 and general equipment 442, although SortItems treats a weapon as equipment
  // as well; a derived class needs its own line, as its base's entry does not stand in for it.
  ok &= registry.Register<WeaponItemDescription>(410, "WeaponItemDescription");
  // This type and HeroShardItemDescription (416) are filed in one map by SortItems, under the id
  // of the weapon or hero they belong to.
  ok &= registry.Register<WeaponShardItemDescription>(411, "WeaponShardItemDescription");
  ok &= registry.Register<ItemLevel>(414, "ItemLevel");
  ok &= registry.Register<DropItem>(415, "DropItem");
  ok &= registry.Register<HeroShardItemDescription>(416, "HeroShardItemDescription");
  // Element type of the container's first list, HeroRarities. It is not an item, so it never
  // passes through SortItems.
  ok &= registry.Register<HeroRarityDescription>(417, "HeroRarityDescription");
  ok &= registry.Register<HeroClassDescription>(418, "HeroClassDescription");
  ok &= registry.Register<EquipmentRarityDescription>(420, "EquipmentRarityDescription");
  // Describes a parameter and feeds RpgParameters; RpgParam (405) is a different class with an
  // entry of its own.
  ok &= registry.Register<RpgParamDescription>(421, "RpgParamDescription");
  ok &= registry.Register<ItemLevelPlayerRequirement>(423, "ItemLevelPlayerRequirement");
  ok &= registry.Register<ItemsCountPlayerRequirement>(424, "ItemsCountPlayerRequirement");
  // The StoryMissions:: qualifier is needed to find the class but is left out of the registered
  // name. The Offers, Tooltips, MailMessages and AggregatorMissions entries in this list do the
  // same.
  ok &= registry.Register<StoryMissions::StoryMissionDropItems>(426, "StoryMissionDropItems");
  ok &= registry.Register<LootTable>(427, "LootTable");
  ok &= registry.Register<LootItem>(428, "LootItem");
  ok &= registry.Register<ItemGradePlayerRequirement>(429, "ItemGradePlayerRequirement");
  ok &= registry.Register<EquipmentItemLevel>(431, "EquipmentItemLevel");
  ok &= registry.Register<StoryMissionCompletedPlayerRequirement>(432, "StoryMissionCompletedPlayerRequirement");
  ok &= registry.Register<OfferPlayerRequirement>(433, "OfferPlayerRequirement");
  // The item itself, which SortItems puts in Offers. OfferPlayerRequirement just above is a
  // separate record type with its own id.
  ok &= registry.Register<OfferItemDescription>(434, "OfferItemDescription");
  ok &= registry.Register<Offers::InteractablePicture>(435, "InteractablePicture");
  ok &= registry.Register<Offers::PositionAndSize>(436, "PositionAndSize");
  // This one, OrPlayerRequirement (438) and NotPlayerRequirement (575) are registered like any
  // other requirement; the registry gives them no special treatment here.
  ok &= registry.Register<AndPlayerRequirement>(437, "AndPlayerRequirement");
  ok &= registry.Register<OrPlayerRequirement>(438, "OrPlayerRequirement");
  ok &= registry.Register<DropItemWithLevelParams>(439, "DropItemWithLevelParams");
  ok &= registry.Register<DropItemWithGradeParams>(440, "DropItemWithGradeParams");
  ok &= registry.Register<DropContainerParams>(441, "DropContainerParams");
  ok &= registry.Register<EquipmentItemDescription>(442, "EquipmentItemDescription");
  ok &= registry.Register<EquipmentTypeDescription>(443, "EquipmentTypeDescription");
  // The top record of the item database; its id must stay equal to the type id 450 noted at the
  // class in ItemsDescriptions.h.
  ok &= registry.Register<ItemsDataContainer>(450, "ItemsDataContainer");
  ok &= registry.Register<HeroClassItemRequirement>(458, "HeroClassItemRequirement");
  ok &= registry.Register<ItemDescItemRequirement>(459, "ItemDescItemRequirement");
  // Not one of the lists in ItemsDataContainer: this function also covers containers besides the
  // item database, among them PriceDataContainer (492) and OfferWallDataContainer (597).
  ok &= registry.Register<StoreDataContainer>(465, "StoreDataContainer");
  ok &= registry.Register<StoreItemDescription>(466, "StoreItemDescription");
  // Element type of DropItemContextDescriptions, indexed by id in DropItemContexts. The counter
  // variant on the next line is a distinct class and so has a distinct id.
  ok &= registry.Register<DropItemContextDescription>(471, "DropItemContextDescription");
  ok &= registry.Register<DropItemCounterContextDescription>(472, "DropItemCounterContextDescription");
  ok &= registry.Register<ItemLevelItemRequirement>(480, "ItemLevelItemRequirement");
  ok &= registry.Register<ItemGradeItemRequirement>(481, "ItemGradeItemRequirement");
  ok &= registry.Register<ItemLevelUnlock>(483, "ItemLevelUnlock");
  ok &= registry.Register<TooltipDescription>(485, "TooltipDescription");
  // The ship is an item and goes to Ships; the slot type registered after it has no list of its
  // own in ItemsDataContainer.
  ok &= registry.Register<ShipItemDescription>(486, "ShipItemDescription");
  ok &= registry.Register<ShipSlotDescription>(487, "ShipSlotDescription");
  ok &= registry.Register<PriceDescription>(491, "PriceDescription");
  ok &= registry.Register<PriceDataContainer>(492, "PriceDataContainer");
  ok &= registry.Register<WhereToFindItem>(493, "WhereToFindItem");
  ok &= registry.Register<TutorialConfigDescription>(494, "TutorialConfigDescription");
  // The records of this type are indexed by windowId and not by an int16_t id. The number 496 here
  // names the class and has nothing to do with either key.
  ok &= registry.Register<WindowDescription>(496, "WindowDescription");
  ok &= registry.Register<StageTransitionDescription>(498, "StageTransitionDescription");
  ok &= registry.Register<DailyMissionChainCompletedPlayerRequirement>(499, "DailyMissionChainCompletedPlayerRequirement");
  ok &= registry.Register<HeroTaskCompletedPlayerRequirement>(500, "HeroTaskCompletedPlayerRequirement");
  ok &= registry.Register<ItemStagePlayerRequirement>(502, "ItemStagePlayerRequirement");
  ok &= registry.Register<Offers::DropOfferParams>(503, "DropOfferParams");
  ok &= registry.Register<OfferImageDescription>(504, "OfferImageDescription");
  ok &= registry.Register<ShopSlotPurchaseCountPlayerRequirement>(509, "ShopSlotPurchaseCountPlayerRequirement");
  ok &= registry.Register<CraftOrderCompleteCountPlayerRequirement>(520, "CraftOrderCompleteCountPlayerRequirement");
  ok &= registry.Register<ConditionalDropItems>(528, "ConditionalDropItems");
  // A nested class takes its outer class into the name, joined with a dot where C++ writes two
  // colons: ConditionalDropItems::Condition becomes ConditionalDropItems.Condition.
  ok &= registry.Register<ConditionalDropItems::Condition>(529, "ConditionalDropItems.Condition");
  ok &= registry.Register<EquipmentItemDescription::FakeRpgParameter>(533, "EquipmentItemDescription.FakeRpgParameter");
  ok &= registry.Register<SoftLaunchCompensationBundlesDescription>(535, "SoftLaunchCompensationBundlesDescription");
  ok &= registry.Register<SoftLaunchCompensationLevelDescription>(536, "SoftLaunchCompensationLevelDescription");
  ok &= registry.Register<SoftLaunchCompensationContainer>(537, "SoftLaunchCompensationContainer");
  ok &= registry.Register<AlwaysFalsePlayerRequirement>(540, "AlwaysFalsePlayerRequirement");
  ok &= registry.Register<MaxHeroLevelRequirement>(548, "MaxHeroLevelRequirement");
  ok &= registry.Register<OfferBuyCountRequirement>(550, "OfferBuyCountRequirement");
  // Like the account item, this type has no branch of its own in SortItems; items of kind
  // RedDiamondId stay in Items alone.
  ok &= registry.Register<RedDiamondItemDescription>(554, "RedDiamondItemDescription");
  ok &= registry.Register<ExternalDropItems>(555, "ExternalDropItems");
  ok &= registry.Register<StoryMissionExternalDropSource>(556, "StoryMissionExternalDropSource");
  ok &= registry.Register<DailyMissionExternalDropSource>(557, "DailyMissionExternalDropSource");
  ok &= registry.Register<TowerMissionExternalDropSource>(558, "TowerMissionExternalDropSource");
  ok &= registry.Register<DailyMissionsCompleteAccumulatorRequirement>(562, "DailyMissionsCompleteAccumulatorRequirement");
  ok &= registry.Register<AsyncPvpBattleCountAccumulatorRequirement>(563, "AsyncPvpBattleCountAccumulatorRequirement");
  ok &= registry.Register<CoopBattleCountAccumulatorRequirement>(564, "CoopBattleCountAccumulatorRequirement");
  ok &= registry.Register<HeroLevelUpCountAccumulatorRequirement>(565, "HeroLevelUpCountAccumulatorRequirement");
  ok &= registry.Register<HeroTaskCompleteCountAccumulatorRequirement>(566, "HeroTaskCompleteCountAccumulatorRequirement");
  ok &= registry.Register<TowerBattleTryCountAccumulatorRequirement>(567, "TowerBattleTryCountAccumulatorRequirement");
  ok &= registry.Register<NotPlayerRequirement>(575, "NotPlayerRequirement");
  ok &= registry.Register<ItemActivePlayerRequirement>(576, "ItemActivePlayerRequirement");
  ok &= registry.Register<ItemExistsPlayerRequirement>(577, "ItemExistsPlayerRequirement");
  // The name cannot be derived from the C++ spelling here: the class is reached through
  // RedDiamond::, while the name puts RedDiamondItemDescription before the dot. Copy it as it
  // stands when moving or renaming the class.
  ok &= registry.Register<RedDiamond::RedDiamondVisualDescription>(579, "RedDiamondItemDescription.RedDiamondVisualDescription");
  ok &= registry.Register<ExternalDropUnit>(581, "ExternalDropUnit");
  ok &= registry.Register<WhereToFindItemAtEvent>(584, "WhereToFindItemAtEvent");
  ok &= registry.Register<FakeDropItem>(587, "FakeDropItem");
  ok &= registry.Register<Tooltips::FakeDropTooltip>(588, "FakeDropTooltip");
  ok &= registry.Register<WhereToFindItemOnShelf>(589, "WhereToFindItemOnShelf");
  // The skin is an item and lands in HeroesSkins, while its rarity, registered next, comes from a
  // list of its own and lands in HeroesSkinsRarities.
  ok &= registry.Register<HeroSkinItemDescription>(590, "HeroSkinItemDescription");
  ok &= registry.Register<HeroSkinRarityDescription>(591, "HeroSkinRarityDescription");
  ok &= registry.Register<CurrencyStageDescription>(595, "CurrencyStageDescription");
  ok &= registry.Register<OfferWallRewardDescription>(596, "OfferWallRewardDescription");
  ok &= registry.Register<OfferWallDataContainer>(597, "OfferWallDataContainer");
  ok &= registry.Register<StoreShelfItemDescription>(598, "StoreShelfItemDescription");
  ok &= registry.Register<RpgParamTable>(604, "RpgParamTable");
  // RpgParamValueDescription (605) and RpgParamTableSetDescription (607) are element types of
  // container lists with id maps. RpgParamTable (604) and its nested RpgParamInfo (606) have no
  // list there.
  ok &= registry.Register<RpgParamValueDescription>(605, "RpgParamValueDescription");
  ok &= registry.Register<RpgParamTable::RpgParamInfo>(606, "RpgParamTable.RpgParamInfo");
  ok &= registry.Register<RpgParamTableSetDescription>(607, "RpgParamTableSetDescription");
  // Only the rune is an item and reaches Runes through SortItems; perks, levels and slot sets,
  // registered further down, have their own container lists and are filled by FillOtherMaps.
  ok &= registry.Register<RuneDescription>(611, "RuneDescription");
  ok &= registry.Register<RunePerkDescription>(613, "RunePerkDescription");
  ok &= registry.Register<BattlePassGameEventAdvanceMilestoneActionDropItem>(624, "BattlePassGameEventAdvanceMilestoneActionDropItem");
  // A real item type with its own map, Dummies, so it needs an entry like any other item class.
  ok &= registry.Register<DummyItemDescription>(626, "DummyItemDescription");
  ok &= registry.Register<WhereToFindItemInOffer>(627, "WhereToFindItemInOffer");
  ok &= registry.Register<PlayerIdDividePlayerRequirement>(628, "PlayerIdDividePlayerRequirement");
  ok &= registry.Register<GiveOnAlreadyHasDropItemParam>(629, "GiveOnAlreadyHasDropItemParam");
  ok &= registry.Register<HeroMaxReachedLevelRequirement>(630, "HeroMaxReachedLevelRequirement");
  ok &= registry.Register<DropItemWithGradeRpgParams>(631, "DropItemWithGradeRpgParams");
  ok &= registry.Register<DropItemWithLevelRpgParams>(632, "DropItemWithLevelRpgParams");
  ok &= registry.Register<WhereToFindItemComingSoon>(633, "WhereToFindItemComingSoon");
  ok &= registry.Register<HalloweenStartMissionAccumulatorRequirement>(635, "HalloweenStartMissionAccumulatorRequirement");
  ok &= registry.Register<FakeDropIconWithCount>(636, "FakeDropIconWithCount");
  ok &= registry.Register<RuneLevelsDescription>(637, "RuneLevelsDescription");
  // Shares most of its name with the outer class; the plural RuneLevelsDescription (637) is the
  // element of the container's list, the singular one is nested inside it.
  ok &= registry.Register<RuneLevelsDescription::RuneLevelDescription>(638, "RuneLevelsDescription.RuneLevelDescription");
  ok &= registry.Register<RuneGradeDescription>(639, "RuneGradeDescription");
  ok &= registry.Register<RuneSlotsSetDescription>(640, "RuneSlotsSetDescription");
  ok &= registry.Register<RuneSlotsSetDescription::RuneSlot>(641, "RuneSlotsSetDescription.RuneSlot");
  // Nested two levels deep, so the name has two dots:
  // RuneSlotsSetDescription.RuneSlot.RuneSlotRollVariant. The outer class and RuneSlot have
  // entries of their own, as 640 and 641.
  ok &= registry.Register<RuneSlotsSetDescription::RuneSlot::RuneSlotRollVariant>(642, "RuneSlotsSetDescription.RuneSlot.RuneSlotRollVariant");
  ok &= registry.Register<DropItemWithRuneSlotsParams>(643, "DropItemWithRuneSlotsParams");
  // Registered apart from its outer class RunePerkDescription (613): nesting in C++ does not bring
  // the inner class into the registry.
  ok &= registry.Register<RunePerkDescription::RunePerkGrade>(645, "RunePerkDescription.RunePerkGrade");
  ok &= registry.Register<BattlePassAdvanceMilestoneActionDropItem>(667, "BattlePassAdvanceMilestoneActionDropItem");
  ok &= registry.Register<RewardedVideoCountAccumulatorRequirement>(669, "RewardedVideoCountAccumulatorRequirement");
  ok &= registry.Register<AggregatorMissionsCompleteCountAccumulatorRequirement>(671, "AggregatorMissionsCompleteCountAccumulatorRequirement");
  ok &= registry.Register<QuestFinishCountAccumulatorRequirement>(672, "QuestFinishCountAccumulatorRequirement");
  ok &= registry.Register<MailMessages::MailMessageTypeDescription>(673, "MailMessageTypeDescription");
  ok &= registry.Register<MailMessages::MailMessageTemplateDescription>(674, "MailMessageTemplateDescription");
  // Another container class registered along with the item records, after the message type and
  // template classes that share its MailMessages qualifier.
  ok &= registry.Register<MailMessages::MailMessagesDataContainer>(675, "MailMessagesDataContainer");
  ok &= registry.Register<PlatformTypePlayerRequirement>(676, "PlatformTypePlayerRequirement");
  ok &= registry.Register<KilledUnitsCountAccumulatorRequirement>(677, "KilledUnitsCountAccumulatorRequirement");
  ok &= registry.Register<CraftCountAccumulatorRequirement>(678, "CraftCountAccumulatorRequirement");
  ok &= registry.Register<DropItemWithCountParams>(679, "DropItemWithCountParams");
  ok &= registry.Register<BuildingGradeUpActionDropItem>(680, "BuildingGradeUpActionDropItem");
  ok &= registry.Register<StoreShelfItemWithListDescription>(681, "StoreShelfItemWithListDescription");
  ok &= registry.Register<AggregatorMissions::AggregatorMissionsLeaderBoardRewardMailMessageDescription>(685, "AggregatorMissionsLeaderBoardRewardMailMessageDescription");
  ok &= registry.Register<StoryMissions::HeroStorySlotDescription>(687, "HeroStorySlotDescription");
  ok &= registry.Register<DropRuneItemParams>(688, "DropRuneItemParams");
  // One refusal is enough: once ok is false, false & true stays false through the later lines. The
  // result does not say which registration failed or how many did.
  return ok;
}

// Fills the registry that is passed in, so a caller can use one of its own instead of the shared
// instance. A new group of records has to be called from here to be part of the full set.
bool RegisterMetaRecords(Battle::Common::ResourceTypeRegistry& registry) {
  // The first result initialises ok and the others are merged with &=, so the building, event and
  // mission groups run even if an item record was refused. A false return can therefore leave a
  // partly filled registry; nothing is rolled back here.
  bool ok = RegisterItemRecords(registry);
  ok &= RegisterBuildingRecords(registry);
  ok &= RegisterEventRecords(registry);
  ok &= RegisterMissionRecords(registry);
  return ok;
}

// Calls the overload above, not itself: passing the registry argument selects the other function.
// The result is passed through, so the caller has to check it to learn of a failed registration.
bool RegisterMetaRecords() { return RegisterMetaRecords(Battle::Common::ResourceTypeRegistry::Instance()); }

}  // namespace Shared::CommonData::Yal
