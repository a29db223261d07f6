/*
 * Turns a loaded item container into lookup maps and keeps them in step with it. InitFromContainer
 * stores the container, SortItems files item records by their run-time type, FillOtherMaps indexes
 * the remaining lists, and PostProcess runs the records' own hooks once lookups work. The maps
 * hold plain pointers to records that the container holds, so they are only good while those
 * records live, and Clear empties them as a group. A separate free function hands weapon main
 * abilities to the battle code through a hook that the constructor installs.
 */
#include "meta/database/ItemsDescriptions.h"

#include <algorithm>

#include "battle/common/descriptions/WeaponAbilities.h"
#include "meta/database/ItemsConstants.h"
#include "meta/items/EquipmentDescriptions.h"
#include "meta/missions/AggregatorMissionDescriptions.h"
#include "meta/missions/AsyncPvpArenaDescriptions.h"
#include "meta/missions/DailyMissionDescriptions.h"
#include "meta/missions/StoryMissionDescriptions.h"
#include "meta/missions/TowerMissionDescriptions.h"

namespace Shared::CommonData::Yal {

ItemsDataContainer::ItemsDataContainer() = default;
ItemsDataContainer::~ItemsDataContainer() = default;

bool ItemsDataContainer::Serialize(Serializer::IBinarySerializer& dst) {
  // The && chain stops at the first list that fails, so after a false return the later lists have
  // not been touched. The sequence is the wire format: swapping two names, or putting a new one in
  // the middle, shifts the lists that follow it.
  return dst.Add(HeroRarities) && dst.Add(HeroClasses) && dst.Add(EquipmentRarities) && dst.Add(RpgParams) &&
         dst.Add(Items) && dst.Add(DailyMissionTypes) && dst.Add(DropItemContextDescriptions) &&
         dst.Add(HeroTaskTypeDescriptions) && dst.Add(TooltipDescriptions) && dst.Add(TutorialConfigDescription) &&
         dst.Add(WindowsDescriptions) && dst.Add(EquipmentTypeDescriptions) && dst.Add(CraftOrderTypeDescriptions) &&
         dst.Add(HeroTaskDifficultTypesDescriptions) && dst.Add(StoryMissionsBuildingDataDescriptions) &&
         dst.Add(TowerMissionsBuildingDataDescriptions) && dst.Add(AsyncPvpArenaBuildingDataDescriptions) &&
         dst.Add(ContainersBuildingItemStageDescription) && dst.Add(DailyMissionsBuildingStageDescription) &&
         dst.Add(HeroTaskBuildingStageDescription) && dst.Add(ShopBuildingStageDescription) &&
         dst.Add(CraftBuildingOrders) && dst.Add(StarSettingsData) && dst.Add(QuestListData) &&
         dst.Add(HeroSkinRarityDescriptions) && dst.Add(RpgParamValue) && dst.Add(RpgParamTableSet) &&
         dst.Add(CurrencyStageDescriptions) && dst.Add(RunePerkDescriptions) && dst.Add(GameEventDescriptionDatas) &&
         dst.Add(RuneLevelDescriptions) && dst.Add(RuneSlotsSetDescriptions) &&
         dst.Add(AggregatorMissionsBuildingDatas) && dst.Add(AggregatorMissionsMutatorsVisualDatas);
}

namespace {

// Matches the hook's plain function pointer: it captures nothing and gets the database as an
// argument, so one installed function serves whichever database the caller passes. The returned
// pointer is borrowed from the weapon record and must not be deleted or kept longer than that
// record.
const Battle::Common::IAbilitySlotData* WeaponMainAbilityOf(const ItemsDescriptions& items, int16_t itemId) {
  const WeaponItemDescription* const* weapon = items.Weapons.TryGet(itemId);
  // TryGet returns a pointer to the map slot, hence two null tests: the outer one means the id is
  // not in Weapons, the inner one that the slot holds no record. A weapon without a main ability
  // gives the same nullptr, so callers cannot tell the three cases apart.
  if (weapon == nullptr || *weapon == nullptr || (*weapon)->MainAbility == nullptr) return nullptr;
  return (*weapon)->MainAbility.get();
}

}  // namespace

// The trusted units reach weapons through the battle's hook: installed with
// the first database, before any battle world can be handed one.
ItemsDescriptions::ItemsDescriptions() { Battle::Common::SetWeaponAbilityLookup(&WeaponMainAbilityOf); }
ItemsDescriptions::~ItemsDescriptions() = default;

PtrListView<ItemBaseDescription> ItemsDescriptions::BaseItems() const {
  // Before a container is set this gives an empty view instead of dereferencing null. Otherwise
  // the view is made from the container's own list, so the null entries that SortItems skips are
  // not filtered out here.
  if (!Container()) return {};
  return PtrListView<ItemBaseDescription>(Container()->Items);
}

void ItemsDescriptions::InitFromContainer(ContainerField container) {
  // The container has to be in place first, since the three steps below read it back through
  // Container() or MutableContainer() and dereference the result without a test.
  SetContainer(std::move(container));
  SortItems();
  FillOtherMaps();
  // Runs last because the item hooks receive this object and may look up any map; earlier, they
  // would find maps still empty or left from a previous load.
  PostProcess();
}

namespace {

// Run-time type test that also accepts derived types: a weapon record passes
// As<EquipmentItemDescription>. That is why the order and nesting of the tests in SortItems
// matter. Gives nullptr when the record is of another type.
template <class T>
const T* As(const ItemBaseDescription* item) {
  return dynamic_cast<const T*>(item);
}

}  // namespace

// Shared by SortItems, which must not mix two loads, and Clear. Items is left out on purpose of
// both callers: each replaces it on its own just before the call.
void ItemsDescriptions::ClearItemMaps() {
  Heroes = {};
  Weapons = {};
  Equipments = {};
  Buildings = {};
  Currencies = {};
  Compounds = {};
  ShardsByItemDescriptionId = {};
  Containers = {};
  SteppedContainers = {};
  Offers = {};
  Ships = {};
  QuestLists = {};
  GameEvents = {};
  HeroesSkins = {};
  Dummies = {};
  Runes = {};
  // A plain pointer, not a map, so it needs its own reset; a new list without such an item would
  // otherwise leave it aimed at a record of the previous container.
  RewardedVideoItemDescription = nullptr;
}

void ItemsDescriptions::SortItems() {
  const RecordList<ItemBaseDescription>& items = Container()->Items;
  // Upper bound for the Items map: it counts null entries too, so a list of 10 slots with 2 nulls
  // asks for 10 and files at most 8.
  const int32_t capacity = int32_t(items.size());
  Items = IdMap<ItemBaseDescription>(capacity);
  ClearItemMaps();

  for (size_t i = 0; i < items.size(); ++i) {
    const ItemBaseDescription* item = items[i].get();
    // A null slot is logged by its index, as there is no id to name it by, and loading goes on
    // with the next one.
    if (!item) {
      Log::e("ItemsDescriptions.InitFromRawData() Item with index={0} is null!", i);
      continue;
    }
    // Done before any type test, so a record is findable by id here even if it ends up in no typed
    // map.
    AddUnique(Items, item->Id, item, "Items");
    const uint8_t kind = item->ItemDescType();
    // These two kinds live in Items alone. Without the early exit, a record that matches no branch
    // below would be logged as an unexpected type.
    if (kind == ItemType::AccountId || kind == ItemType::RedDiamondId) continue;

    if (const auto* hero = As<HeroItemDescription>(item)) {
      // The first matching branch of this chain wins and the rest are skipped. A new type derived
      // from one tested here must be checked inside its base's branch, as weapons are, or ahead of
      // it.
      AddUnique(Heroes, hero->Id, hero, "Heroes");
    } else if (const auto* heroShard = As<HeroShardItemDescription>(item)) {
      // Keyed by the hero's id, not the shard's own: a shard with Id 70 for hero 12 is found under
      // 12. The value is the base pointer, because weapon shards share this map.
      AddUnique(ShardsByItemDescriptionId, heroShard->HeroItemDescId, item, "ShardsByItemDescriptionId");
    } else if (const auto* equipment = As<EquipmentItemDescription>(item)) {
      // Nested rather than a branch of its own, so a weapon reaches both Weapons and Equipments.
      if (const auto* weapon = As<WeaponItemDescription>(item)) AddUnique(Weapons, weapon->Id, weapon, "Weapons");
      AddUnique(Equipments, equipment->Id, equipment, "Equipments");
    } else if (const auto* weaponShard = As<WeaponShardItemDescription>(item)) {
      AddUnique(ShardsByItemDescriptionId, weaponShard->WeaponItemDescId, item, "ShardsByItemDescriptionId");
    } else if (const auto* building = As<BuildingItemDescription>(item)) {
      AddUnique(Buildings, building->Id, building, "Buildings");
    } else if (const auto* currency = As<CurrencyItemDescription>(item)) {
      AddUnique(Currencies, currency->Id, currency, "Currencies");
      // Same pattern as weapons: the compound test adds a second entry and does not replace the
      // one in Currencies.
      if (const auto* compound = As<CompoundItemDescription>(item)) {
        AddUnique(Compounds, compound->Id, compound, "Compounds");
      }
    } else if (const auto* container = As<BaseContainerItemDescription>(item)) {
      AddUnique(Containers, container->Id, container, "Containers");
      if (const auto* stepped = As<SteppedContainerItemDescription>(item)) {
        AddUnique(SteppedContainers, stepped->Id, stepped, "SteppedContainers");
      }
    } else if (const auto* offer = As<OfferItemDescription>(item)) {
      AddUnique(Offers, offer->Id, offer, "Offers");
    } else if (const auto* ship = As<ShipItemDescription>(item)) {
      AddUnique(Ships, ship->Id, ship, "Ships");
    } else if (const auto* questList = As<QuestListItemDescription>(item)) {
      AddUnique(QuestLists, questList->Id, questList, "QuestLists");
    } else if (const auto* gameEvent = As<GameEventDescription>(item)) {
      AddUnique(GameEvents, gameEvent->Id, gameEvent, "GameEvents");
    } else if (const auto* skin = As<HeroSkinItemDescription>(item)) {
      AddUnique(HeroesSkins, skin->Id, skin, "HeroesSkins");
    } else if (const auto* video = As<Yal::RewardedVideoItemDescription>(item)) {
      // Plain assignment, so a later record of this type replaces an earlier one without a log
      // line here. The test above needs the Yal:: prefix, because inside this class the bare name
      // means the member being assigned.
      RewardedVideoItemDescription = video;
    } else if (const auto* dummy = As<DummyItemDescription>(item)) {
      AddUnique(Dummies, dummy->Id, dummy, "Dummies");
    } else if (const auto* rune = As<RuneDescription>(item)) {
      AddUnique(Runes, rune->Id, rune, "Runes");
    } else {
      // Reached by a record whose type has no branch; it is reported but stays in Items, and
      // loading continues.
      Log::e("ItemsDescriptions.InitFromRawData() Item with id={0} has unexpected type={1}!", item->Id,
             TypeNameOfObject(*item));
    }
  }
}

void ItemsDescriptions::FillOtherMaps() {
  ItemsDataContainer& c = *MutableContainer();
  GetIdDictionary(HeroClasses, c.HeroClasses, "HeroClasses");
  GetIdDictionary(HeroRarities, c.HeroRarities, "HeroRarities");
  GetIdDictionary(EquipmentTypes, c.EquipmentTypeDescriptions, "EquipmentTypes");
  GetIdDictionary(DailyMissionTypes, c.DailyMissionTypes, "DailyMissionTypes");
  GetIdDictionary(HeroTaskTypes, c.HeroTaskTypeDescriptions, "HeroTaskTypes");
  GetIdDictionary(DropItemContexts, c.DropItemContextDescriptions, "DropItemContexts");
  GetIdDictionary(Tooltips, c.TooltipDescriptions, "Tooltips");
  GetIdDictionary(TutorialConfig, c.TutorialConfigDescription, "TutorialConfig");

  // Indexed by hand because the key is windowId, an int32_t, while the id maps around it use
  // int16_t keys.
  Windows = HashDictionary<int32_t, const WindowDescription*>(int32_t(c.WindowsDescriptions.size()));
  for (size_t i = 0; i < c.WindowsDescriptions.size(); ++i) {
    const WindowDescription* window = c.WindowsDescriptions[i].get();
    if (!window) {
      Log::e("ItemsDescriptions.InitFromRawData() Windows with index={0} is null!", i);
      continue;
    }
    AddUnique(Windows, window->windowId, window, "Windows");
  }

  GetIdDictionary(RpgParameters, c.RpgParams, "RpgParameters");
  GetIdDictionary(EquipmentRarities, c.EquipmentRarities, "EquipmentRarities");
  GetIdDictionary(StoryMissionsBuildingDataDescription, c.StoryMissionsBuildingDataDescriptions,
                  "StoryMissionsBuildingDataDescription");
  GetIdDictionary(QuestListsData, c.QuestListData, "QuestListsData");
  GetIdDictionary(TowerMissionsBuildingDataDescription, c.TowerMissionsBuildingDataDescriptions,
                  "TowerMissionsBuildingDataDescription");
  GetIdDictionary(AsyncPvpArenaBuildingDataDescription, c.AsyncPvpArenaBuildingDataDescriptions,
                  "AsyncPvpArenaBuildingDataDescription");
  GetIdDictionary(ContainersBuildingItemStageDescription, c.ContainersBuildingItemStageDescription,
                  "ContainersBuildingItemStageDescription");
  GetIdDictionary(DailyMissionsBuildingStageDescription, c.DailyMissionsBuildingStageDescription,
                  "DailyMissionsBuildingStageDescription");
  GetIdDictionary(HeroTaskBuildingStageDescription, c.HeroTaskBuildingStageDescription,
                  "HeroTaskBuildingStageDescription");
  GetIdDictionary(ShopBuildingStageDescription, c.ShopBuildingStageDescription, "ShopBuildingStageDescription");
  GetIdDictionary(CurrencyStageDescriptions, c.CurrencyStageDescriptions, "CurrencyStageDescriptions");
  GetIdDictionary(CraftBuildingOrders, c.CraftBuildingOrders, "CraftBuildingOrders");
  GetIdDictionary(StarSettingsData, c.StarSettingsData, "StarSettingsData");
  GetIdDictionary(HeroesSkinsRarities, c.HeroSkinRarityDescriptions, "HeroesSkinsRarities");
  GetIdDictionary(RpgParamTableSetDescriptions, c.RpgParamTableSet, "RpgParamTableSetDescriptions");
  GetIdDictionary(RpgParamValueDescriptions, c.RpgParamValue, "RpgParamValueDescriptions");
  GetIdDictionary(RuneLevels, c.RuneLevelDescriptions, "RuneLevels");
  GetIdDictionary(RuneSlotsSets, c.RuneSlotsSetDescriptions, "RuneSlotsSets");
  GetIdDictionary(RunesPerks, c.RunePerkDescriptions, "RunesPerks");
  GetIdDictionary(CraftOrderTypes, c.CraftOrderTypeDescriptions, "CraftOrderTypes");
  GetIdDictionary(HeroTaskDifficultTypes, c.HeroTaskDifficultTypesDescriptions, "HeroTaskDifficultTypes");
  GetIdDictionary(GameEventDatas, c.GameEventDescriptionDatas, "GameEventDatas");
  GetIdDictionary(AggregatorMissionsBuildingDatas, c.AggregatorMissionsBuildingDatas,
                  "AggregatorMissionsBuildingDatas");
  GetIdDictionary(AggregatorMissionsMutatorsVisuals, c.AggregatorMissionsMutatorsVisualDatas,
                  "AggregatorMissionsMutatorsVisuals");
}

void ItemsDescriptions::PostProcess() {
  // Hooks run in list order, so one item's hook cannot count on the hook of a later item having
  // run; the maps, however, are complete by now.
  for (const auto& item : MutableContainer()->Items) {
    if (item) item->OnPostprocess(*this);
  }

  if (const auto* const* building = Buildings.TryGet(ItemsConstants::ItemDescriptionId::Building::AsyncPvpArena)) {
    // The building filed under this id may be of another class or have no leagues; in either case
    // the sort is skipped. The arena pointer is const, but the leagues it refers to are not, so
    // the sorting changes the shared records in place, whichever map they are reached through.
    if (const auto* arena = dynamic_cast<const AsyncPvpArenaBuildingItemDescription*>(*building);
        arena && arena->Leagues) {
      for (auto& league : *arena->Leagues) {
        if (!league) continue;
        // Stable, so equal places keep the file order; holes go last.
        std::stable_sort(league->ReshuffleRewards.begin(), league->ReshuffleRewards.end(),
                         [](const auto& a, const auto& b) {
                           // With a null on either side, a goes first only if it is set and b is
                           // not; two nulls compare as equal, which keeps the ordering strict as
                           // std::stable_sort requires. Places 5, null, 1, 5 become 1, 5, 5, null.
                           if (!a || !b) return a && !b;
                           return a->MinPlace < b->MinPlace;
                         });
      }
    }
  }

  // Cleared first so that a second load does not append to the old ids. It needs RpgParameters
  // filled, hence its place after FillOtherMaps.
  RpgParameterIds.clear();
  RpgParameterIds.reserve(size_t(RpgParameters.Count()));
  for (const auto& entry : RpgParameters) RpgParameterIds.push_back(entry.first);
}

// Only the lookups are dropped; the container is not touched here. A new map in the class needs a
// line here or in ClearItemMaps, or it would keep pointers from an earlier load.
void ItemsDescriptions::Clear() {
  Items = {};
  ClearItemMaps();
  Windows = {};
  HeroRarities = {};
  HeroClasses = {};
  EquipmentRarities = {};
  RpgParameters = {};
  DailyMissionTypes = {};
  DropItemContexts = {};
  HeroTaskTypes = {};
  Tooltips = {};
  TutorialConfig = {};
  EquipmentTypes = {};
  CraftOrderTypes = {};
  HeroTaskDifficultTypes = {};
  StoryMissionsBuildingDataDescription = {};
  TowerMissionsBuildingDataDescription = {};
  AsyncPvpArenaBuildingDataDescription = {};
  ContainersBuildingItemStageDescription = {};
  DailyMissionsBuildingStageDescription = {};
  HeroTaskBuildingStageDescription = {};
  ShopBuildingStageDescription = {};
  CraftBuildingOrders = {};
  StarSettingsData = {};
  QuestListsData = {};
  HeroesSkinsRarities = {};
  RpgParamValueDescriptions = {};
  RpgParamTableSetDescriptions = {};
  CurrencyStageDescriptions = {};
  RunesPerks = {};
  GameEventDatas = {};
  RuneLevels = {};
  RuneSlotsSets = {};
  AggregatorMissionsBuildingDatas = {};
  AggregatorMissionsMutatorsVisuals = {};
  RpgParameterIds.clear();
}

}  // namespace Shared::CommonData::Yal
