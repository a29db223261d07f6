/*
 * Declares the raw form of the item database and the indexed form that other code queries. The
 * container mirrors the serialized layout, while ItemsDescriptions files the same records in maps
 * by int16_t id, except windows, whose key is wider. Loading goes through the protected
 * InitFromContainer and Clear, so users see only lookups. The maps do not own their records, which
 * makes the container's lifetime the limit for any pointer taken from them.
 */
#pragma once

// The item database, file "ItemsDb": its top container of 34 record lists
// and the maps built from it once, by id. Records are shared: the same
// object is reachable from Items, its typed maps and the container.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/collections/HashDictionary.h"
#include "meta/buildings/BuildingDescriptions.h"
#include "meta/buildings/ContainerDescriptions.h"
#include "meta/buildings/CraftDescriptions.h"
#include "meta/buildings/HeroTaskDescriptions.h"
#include "meta/buildings/MineDescriptions.h"
#include "meta/buildings/RewardedVideoDescriptions.h"
#include "meta/buildings/ShopDescriptions.h"
#include "meta/database/DatabaseSupport.h"
#include "meta/database/Drops.h"
#include "meta/database/Items.h"
#include "meta/events/GameEventDescriptions.h"
#include "meta/events/QuestDescriptions.h"
#include "meta/items/ConfigDescriptions.h"
#include "meta/items/CurrencyDescriptions.h"
#include "meta/items/EquipmentDescriptions.h"
#include "meta/items/HeroDescriptions.h"
#include "meta/items/OfferDescriptions.h"
#include "meta/items/RuneDescriptions.h"
#include "meta/items/StatisticDescriptions.h"

namespace Shared::CommonData::Yal {

// The mission buildings' records: the container only holds them, so their
// headers are needed where it is built and read (ItemsDescriptions.cpp).
class DailyMissionTypes;
// With these forward declarations the mission headers stay out of this one. Code that looks inside
// such a record, rather than just passing its pointer on, has to include the matching mission
// header itself.
class DailyMissionsBuildingStageDescription;
class StoryMissionsBuildingDataDescription;
class TowerMissionsBuildingDataDescription;
class AsyncPvpArenaBuildingDataDescription;
class AggregatorMissionsBuildingDataDescription;
class AggregatorMissionMutatorVisualDescription;

// The top model of "ItemsDb" (type id 450): 34 lists in this wire order.
class ItemsDataContainer final : public Serializer::IDataStruct {
 public:
  ItemsDataContainer();
  ~ItemsDataContainer() override;
  // Deleting the copy operations also stops the compiler from generating moves, so a container
  // changes hands through its ContainerField and never by value.
  ItemsDataContainer(const ItemsDataContainer&) = delete;
  ItemsDataContainer& operator=(const ItemsDataContainer&) = delete;

  // A list added to this class must also be added to Serialize at the same position, and to
  // FillOtherMaps if it is to be looked up by id. The Yal:: prefix is needed where a member has
  // the name of its own record type, as DailyMissionTypes does.
  RecordList<Yal::HeroRarityDescription> HeroRarities;
  RecordList<Yal::HeroClassDescription> HeroClasses;
  RecordList<Yal::EquipmentRarityDescription> EquipmentRarities;
  RecordList<Yal::RpgParamDescription> RpgParams;
  // The one list of mixed types: its elements are held as the common base, and SortItems recovers
  // the concrete type of each with dynamic_cast.
  RecordList<ItemBaseDescription> Items;
  RecordList<Yal::DailyMissionTypes> DailyMissionTypes;
  RecordList<Yal::DropItemContextDescription> DropItemContextDescriptions;
  RecordList<Yal::HeroTaskTypeDescription> HeroTaskTypeDescriptions;
  RecordList<Yal::TooltipDescription> TooltipDescriptions;
  RecordList<Yal::TutorialConfigDescription> TutorialConfigDescription;
  RecordList<Yal::WindowDescription> WindowsDescriptions;
  RecordList<Yal::EquipmentTypeDescription> EquipmentTypeDescriptions;
  RecordList<Yal::CraftOrderTypeDescription> CraftOrderTypeDescriptions;
  RecordList<Yal::HeroTaskDifficultTypeDescription> HeroTaskDifficultTypesDescriptions;
  RecordList<Yal::StoryMissionsBuildingDataDescription> StoryMissionsBuildingDataDescriptions;
  RecordList<Yal::TowerMissionsBuildingDataDescription> TowerMissionsBuildingDataDescriptions;
  RecordList<Yal::AsyncPvpArenaBuildingDataDescription> AsyncPvpArenaBuildingDataDescriptions;
  RecordList<Yal::ContainersBuildingItemStageDescription> ContainersBuildingItemStageDescription;
  RecordList<Yal::DailyMissionsBuildingStageDescription> DailyMissionsBuildingStageDescription;
  RecordList<Yal::HeroTaskBuildingStageDescription> HeroTaskBuildingStageDescription;
  RecordList<Yal::ShopBuildingStageDescription> ShopBuildingStageDescription;
  RecordList<Yal::CraftBuildingOrders> CraftBuildingOrders;
  // The record type is nested in MineBuildingLevelDescription, yet the list stands at the top
  // level and gets its own id map.
  RecordList<MineBuildingLevelDescription::StarSettingsData> StarSettingsData;
  RecordList<Yal::QuestListItemDataDescription> QuestListData;
  RecordList<Yal::HeroSkinRarityDescription> HeroSkinRarityDescriptions;
  RecordList<Yal::RpgParamValueDescription> RpgParamValue;
  RecordList<Yal::RpgParamTableSetDescription> RpgParamTableSet;
  RecordList<Yal::CurrencyStageDescription> CurrencyStageDescriptions;
  RecordList<Yal::RunePerkDescription> RunePerkDescriptions;
  RecordList<Yal::GameEventDescriptionData> GameEventDescriptionDatas;
  RecordList<Yal::RuneLevelsDescription> RuneLevelDescriptions;
  RecordList<Yal::RuneSlotsSetDescription> RuneSlotsSetDescriptions;
  RecordList<Yal::AggregatorMissionsBuildingDataDescription> AggregatorMissionsBuildingDatas;
  RecordList<Yal::AggregatorMissionMutatorVisualDescription> AggregatorMissionsMutatorsVisualDatas;

  // Returns false as soon as one list fails; the lists after it are then left as they were.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The pointers are const and non-owning, so a map can be copied or emptied without affecting the
// records. Ids are limited to the int16_t range, at most 32767.
template <class T>
using IdMap = HashDictionary<int16_t, const T*>;

// The item database, file "ItemsDb". Read only once loaded; a failed load
// leaves every map empty.
class ItemsDescriptions final : public TolvaneDataContainerDescriptions<ItemsDataContainer> {
 public:
  // Has an effect beyond this object: it sets the battle code's weapon ability lookup, and does so
  // again for each database constructed.
  ItemsDescriptions();
  ~ItemsDescriptions() override;

  std::string FileName() const override { return "ItemsDb"; }

  // Every item record, whatever its kind.
  IdMap<ItemBaseDescription> Items;
  IdMap<Yal::HeroItemDescription> Heroes;
  // A subset of Equipments pointing to the same records. The battle's ability lookup reads this
  // map, so it finds nothing until SortItems has run.
  IdMap<Yal::WeaponItemDescription> Weapons;
  // All equipment, weapons included.
  IdMap<Yal::EquipmentItemDescription> Equipments;
  // PostProcess looks up the arena building here by its fixed id in order to sort the league
  // rewards.
  IdMap<Yal::BuildingItemDescription> Buildings;
  // Currencies, compounds included.
  IdMap<Yal::CurrencyItemDescription> Currencies;
  // A subset of Currencies, for callers that need the compound's own fields without a cast.
  IdMap<Yal::CompoundItemDescription> Compounds;
  // Hero and weapon shards under the id of their hero or weapon.
  IdMap<ItemBaseDescription> ShardsByItemDescriptionId;
  // Stepped containers are included; SteppedContainers lists those again under their derived type.
  IdMap<Yal::BaseContainerItemDescription> Containers;
  IdMap<Yal::SteppedContainerItemDescription> SteppedContainers;
  IdMap<Yal::OfferItemDescription> Offers;
  IdMap<Yal::ShipItemDescription> Ships;
  // The quest list items found in the item list. QuestListsData is separate and comes from the
  // container's QuestListData, just as GameEvents and GameEventDatas have different sources.
  IdMap<Yal::QuestListItemDescription> QuestLists;
  IdMap<Yal::GameEventDescription> GameEvents;
  IdMap<Yal::HeroSkinItemDescription> HeroesSkins;
  IdMap<Yal::DummyItemDescription> Dummies;
  IdMap<Yal::RuneDescription> Runes;
  // The rewarded-video item: the last one in file order.
  const Yal::RewardedVideoItemDescription* RewardedVideoItemDescription = nullptr;
  // By window id.
  HashDictionary<int32_t, const Yal::WindowDescription*> Windows;

  // From here on the maps are filled by FillOtherMaps, one from each dedicated list of the
  // container. Ids count per map: rarity 3 and class 3 are different records, and neither has to
  // do with item 3.
  IdMap<Yal::HeroRarityDescription> HeroRarities;
  IdMap<Yal::HeroClassDescription> HeroClasses;
  IdMap<Yal::EquipmentRarityDescription> EquipmentRarities;
  // The source of RpgParameterIds, which PostProcess copies out of it; a change to this map after
  // loading would not show up there.
  IdMap<Yal::RpgParamDescription> RpgParameters;
  IdMap<Yal::DailyMissionTypes> DailyMissionTypes;
  IdMap<Yal::DropItemContextDescription> DropItemContexts;
  IdMap<Yal::HeroTaskTypeDescription> HeroTaskTypes;
  IdMap<Yal::TooltipDescription> Tooltips;
  IdMap<Yal::TutorialConfigDescription> TutorialConfig;
  IdMap<Yal::EquipmentTypeDescription> EquipmentTypes;
  IdMap<Yal::CraftOrderTypeDescription> CraftOrderTypes;
  IdMap<Yal::HeroTaskDifficultTypeDescription> HeroTaskDifficultTypes;
  IdMap<Yal::StoryMissionsBuildingDataDescription> StoryMissionsBuildingDataDescription;
  IdMap<Yal::TowerMissionsBuildingDataDescription> TowerMissionsBuildingDataDescription;
  IdMap<Yal::AsyncPvpArenaBuildingDataDescription> AsyncPvpArenaBuildingDataDescription;
  IdMap<Yal::ContainersBuildingItemStageDescription> ContainersBuildingItemStageDescription;
  IdMap<Yal::DailyMissionsBuildingStageDescription> DailyMissionsBuildingStageDescription;
  IdMap<Yal::HeroTaskBuildingStageDescription> HeroTaskBuildingStageDescription;
  IdMap<Yal::ShopBuildingStageDescription> ShopBuildingStageDescription;
  IdMap<Yal::CraftBuildingOrders> CraftBuildingOrders;
  IdMap<MineBuildingLevelDescription::StarSettingsData> StarSettingsData;
  IdMap<Yal::QuestListItemDataDescription> QuestListsData;
  // Rarity records for skins; the skins themselves are items and sit in HeroesSkins.
  IdMap<Yal::HeroSkinRarityDescription> HeroesSkinsRarities;
  IdMap<Yal::RpgParamValueDescription> RpgParamValueDescriptions;
  IdMap<Yal::RpgParamTableSetDescription> RpgParamTableSetDescriptions;
  IdMap<Yal::CurrencyStageDescription> CurrencyStageDescriptions;
  IdMap<Yal::RunePerkDescription> RunesPerks;
  IdMap<Yal::GameEventDescriptionData> GameEventDatas;
  IdMap<Yal::RuneLevelsDescription> RuneLevels;
  IdMap<Yal::RuneSlotsSetDescription> RuneSlotsSets;
  IdMap<Yal::AggregatorMissionsBuildingDataDescription> AggregatorMissionsBuildingDatas;
  IdMap<Yal::AggregatorMissionMutatorVisualDescription> AggregatorMissionsMutatorsVisuals;

  // The keys of RpgParameters in file order.
  std::vector<int16_t> RpgParameterIds;
  // The container's item list itself, in file order.
  PtrListView<ItemBaseDescription> BaseItems() const;

 protected:
  // Takes the container by value and moves it in, then builds the maps in a fixed order. It
  // expects a container that is not null.
  void InitFromContainer(ContainerField container) override;
  // Empties the maps, the rewarded-video pointer and RpgParameterIds, returning the lookups to
  // their state before loading.
  void Clear() override;

 private:
  // The maps SortItems fills from the item list, emptied.
  void ClearItemMaps();
  // Fills Items and the typed maps in one pass over the item list. It starts by emptying them, so
  // it can run again for a new container.
  void SortItems();
  // Independent of SortItems in what it reads: it indexes the container's other lists and leaves
  // the typed item maps alone.
  void FillOtherMaps();
  // Needs both filling steps done. It is the one step that changes records and not just maps,
  // through the item hooks and the sorting of arena rewards.
  void PostProcess();
};

}  // namespace Shared::CommonData::Yal
