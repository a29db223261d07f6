#pragma once

// The rules over the player's heroes: the descriptions of a hero, parameter
// totals at a grade and level with a skin and equipment, equipping and
// finding better equipment, skins worn, the busy state, and (with the rune
// rules) the perks a hero's inserted runes activate. Skins: owned, new
// ("NewHeroesSkins") and buyable. Everything reads the inventory and the
// item database of the data root at the moment of the call.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "battle/common/descriptions/AbilityData.h"
#include "battle/common/descriptions/UnitDescriptionData.h"
#include "client/app/inventory/InventoryTypes.h"
#include "core/collections/HashDictionary.h"
#include "meta/items/HeroDescriptions.h"
#include "meta/items/RuneDescriptions.h"
#include "meta/items/StatisticDescriptions.h"
#include "meta/items/StoreDescriptions.h"

namespace ArvMeta {

class ItemWithCountNanoPoolObject;

// One activated perk of a hero.
struct PerkData {
  int16_t PerkId = 0;
  int32_t Priority = 0;
  int32_t AbilityId = 0;
  // The grade of the rune that activates the perk.
  int32_t Level = 0;
};

using RuneRecord = Shared::ArvMeta::AsyncPvpArena::MetaPlayerHero::Equipment::Rune;
// Perk id to the rune records of that perk, in the order the perks were met.
using RunesByPerk = Shared::HashDictionary<int16_t, std::vector<const RuneRecord*>>;

class HeroItemsExtensions {
 public:
  using HeroItemDescription = Shared::CommonData::Yal::HeroItemDescription;
  using HeroSkinItemDescription = Shared::CommonData::Yal::HeroSkinItemDescription;

  // The equipment types a hero wears, in the order every walk follows.
  static const std::vector<int16_t>& HeroEquipmentSlots();

  // --- descriptions ---
  static const Shared::Battle::Common::UnitDescription* GetUnitDescription(const HeroItemDescription& hero);
  static const Shared::CommonData::Yal::HeroClassDescription* GetFirstClassDescription(const HeroItemDescription& hero);
  static const Shared::CommonData::Yal::HeroRarityDescription* GetRarityDescription(const HeroItemDescription& hero);
  static const Shared::CommonData::Yal::RpgParamTableSetDescription* GetGradesRpgParamTableSetDescription(
      const HeroItemDescription& hero);
  static const Shared::CommonData::Yal::RpgParamTableSetDescription* GetLevelsRpgParamTableSetDescription(
      const HeroItemDescription& hero);
  static const Shared::CommonData::Yal::WeaponItemDescription* GetDefaultWeaponItemDescription(
      const HeroItemDescription& hero);
  static std::optional<std::vector<uint8_t>> GetRunesData(const Inventory::HeroItem& heroItem);

  // --- parameters (depth 10) ---
  static float GetRpgParameter(const Inventory::HeroItem& heroItem, int16_t rpgParameterDescriptionId, int32_t grade,
                               int32_t level, const HeroSkinItemDescription* skinItemDescription,
                               const ItemWithCountNanoPoolObject* weapon);
  static float GetRpgParameter(const HeroItemDescription& heroItemDescription, int16_t rpgParamDescId,
                               int32_t currentGrade, int32_t currentLevel,
                               const HeroSkinItemDescription* skinItemDescription);
  static float GetCurrentRpgParameterPlusEquipment(const Inventory::HeroItem& heroItem, int16_t rpgParameterDescriptionId);
  // Every parameter id of the database whose total is above 0.
  static void AccumulateRpgParams(const Inventory::HeroItem& heroItem, Shared::HashDictionary<int16_t, float>& result);
  static float GetCachedPower(const Inventory::HeroItem& heroItem);

  // --- equipment of a hero ---
  static const Inventory::WeaponItem* GetEquippedWeaponPlayerItem(const Inventory::HeroItem& heroItem);
  static const Shared::CommonData::Yal::WeaponItemDescription* GetEquippedOrDefaultWeaponPlayerItemDesc(
      const Inventory::HeroItem& heroItem);
  static const Inventory::BaseEquipmentItemClient* TryGetEquippedItem(const Inventory::HeroItem& heroItem,
                                                                      int16_t equipmentTypeId);
  static bool IsEquipped(const Inventory::HeroItem& heroItem, ItemID itemId);
  static bool CanEquip(const Inventory::HeroItem& heroItem, const Inventory::BaseEquipmentItemClient& equipmentItem,
                       bool showAlertIfFail);
  static bool CanEquip(const HeroItemDescription& heroItemDescription,
                       const Shared::CommonData::Yal::EquipmentItemDescription& equipmentItemDescription,
                       bool showAlertIfFail);
  static bool TryEquip(const Inventory::HeroItem& heroItem, const Inventory::BaseEquipmentItemClient& equipmentItem);
  static void Equip(const Inventory::HeroItem& heroItem, const Inventory::BaseEquipmentItemClient& equipmentItem);
  static void UnEquip(const Inventory::HeroItem& heroItem, const Inventory::BaseEquipmentItemClient& equipmentItem);
  static void AutoEquip(const Inventory::HeroItem& heroItem);
  static const Inventory::BaseEquipmentItemClient* TryFindBetter(const Inventory::HeroItem& heroItem,
                                                                 int16_t equipmentTypeId);
  static bool IsBetterThenCurrent(const Inventory::HeroItem& heroItem,
                                  const Inventory::BaseEquipmentItemClient& anotherEquipmentItem);
  static bool IsBetterEquipmentAvailable(const Inventory::HeroItem& heroItem);
  static int32_t CountAnotherEquipment(const HeroItemDescription& heroItemDescription, int16_t equipmentTypeId);
  static bool IsAnotherEquipmentAvailable(const Inventory::HeroItem& heroItem, int16_t equipmentTypeId,
                                          bool checkCanEquip);
  static bool TryOpenEquipWindow(const Inventory::HeroItem& heroItem, int16_t equipmentTypeId, bool checkCanEquip);
  static bool IsCompletelyEqualEquipment(const Inventory::HeroItem& a, const Inventory::HeroItem& b);
  static bool IsCompletelyEqualEquipment(const std::vector<ItemID>* a, const std::vector<ItemID>* b);

  // --- skins ---
  static const Inventory::HeroSkinClientItem* GetCurrentSkinItem(const Inventory::HeroItem& heroItem);
  static const HeroSkinItemDescription* GetCurrentSkinItemDescription(const Inventory::HeroItem& heroItem);
  // -1 without a skin.
  static int32_t GetUnitSkinId(const Inventory::HeroItem& heroItem);
  static void SetSkin(const Inventory::HeroItem& heroItem, const Inventory::HeroSkinClientItem* skinItem);
  static const HeroSkinItemDescription* TryGetSkinByUnitSkinId(const HeroItemDescription& heroItemDescription,
                                                               int16_t unitSkinId);
  static std::string GetHeroIcon(const HeroItemDescription& hero, const HeroSkinItemDescription* skin);
  static std::string GetHeroSmallIcon(const HeroItemDescription& hero, const HeroSkinItemDescription* skin);
  static std::string GetHeroIcon(const Inventory::HeroItem& heroItem);
  static std::string GetHeroSmallIcon(const Inventory::HeroItem& heroItem);
  static bool IsNeedToShowIndicatorForSkin(const HeroItemDescription& heroItemDescription);

  // --- busy state ---
  static bool IsBusy(const Inventory::HeroItem& heroItem, bool showAlertIfBusy);
  static const Inventory::MineBuildingClient* TryGetMineBuildingItem(const Inventory::HeroItem& heroItem);

  // --- runes and perks ---
  // Every owned rune inserted in the hero's owned equipment, equipment in
  // Equipments order and slots in order.
  static void GiveAllRunes(const Inventory::HeroItem* heroItem, std::vector<const Inventory::RuneClientItem*>& runes);
  static int32_t CountRunesWithPerkId(const Inventory::HeroItem& heroItem, int16_t perkId);
  static std::vector<Shared::Battle::Common::AbilityLevel> GetEquippedRuneAbilities(const Inventory::HeroItem& heroItem);
  // The abilities of the activated perks, highest priority first, at most
  // maxCount (all when below 1); empty when no perk activates.
  static std::vector<Shared::Battle::Common::AbilityLevel> GetEquippedAbilities(const RunesByPerk& equippedRunes,
                                                                               int32_t maxCount);
  static std::vector<PerkData> GetActivatedPerks(const RunesByPerk& equippedRunes, int32_t maxCount);
  static const Inventory::RuneClientItem* TryGetActiveRuneItem(const Inventory::HeroItem& heroItem, int32_t index);
  // TryGetActiveRuneItem of indices 0 and 1 from one walk over the runes.
  static void TryGetActiveRuneItems(const Inventory::HeroItem& heroItem, const Inventory::RuneClientItem*& first,
                                    const Inventory::RuneClientItem*& second);
  static const ItemWithCountNanoPoolObject* TryGetCachedActiveRuneItem(const Inventory::HeroItem& heroItem,
                                                                       int32_t index);
  static int32_t IndexOfActivatedPerk(const Inventory::HeroItem& heroItem, int16_t perkId);
};

class HeroesSkinsExtensions {
 public:
  using HeroSkinItemDescription = Shared::CommonData::Yal::HeroSkinItemDescription;
  static constexpr const char* NEW_HEROES_SKINS_KEY = "NewHeroesSkins";

  static bool IsPurchased(const HeroSkinItemDescription& skin);
  static const Shared::CommonData::Yal::StoreItemDescription* GetStoreItemDescription(const HeroSkinItemDescription& skin);
  // Null when the store item or its price is missing (logged).
  static const Shared::CommonData::Yal::Price* GetPrice(const HeroSkinItemDescription& skin);
  static const Shared::CommonData::Yal::ItemWithCount* GetShardsFromPrice(const HeroSkinItemDescription& skin);
  static bool IsNewSkin(const HeroSkinItemDescription& skin);
  // Not owned, and every element of the price is owned in its count.
  static bool CanBuySkin(const HeroSkinItemDescription& skin);
  static bool IsNeedToShowIndicator(const HeroSkinItemDescription& skin);
  static float GetCurrentRpgParameter(const HeroSkinItemDescription& skin, int16_t rpgParameterDescriptionId);
  static const Shared::CommonData::Yal::HeroItemDescription* GetHeroItemDescription(const HeroSkinItemDescription& skin);
  static const Shared::CommonData::Yal::HeroSkinRarityDescription* GetRarityDescription(
      const HeroSkinItemDescription& skin);
  static void MarkAsNew(const HeroSkinItemDescription& skin);
  static void MarkAsOld(const HeroSkinItemDescription& skin);
  // Drops the in-memory record (read again at next use).
  static void Forget();
};

class HeroClassesExtensions {
 public:
  static std::string GetLocalizedName(const Shared::CommonData::Yal::HeroClassDescription& heroClassDescription);
};

class RpgParamsExtensions {
 public:
  static float GetByDescriptionId(const Shared::CommonData::Yal::RecordList<Shared::CommonData::Yal::RpgParam>& rpgParams,
                                  int16_t rpgParameterDescriptionId);
  static const Shared::CommonData::Yal::RpgParamDescription* TryGetDescription(
      const Shared::CommonData::Yal::RpgParam& rpgParam);
};

}  // namespace ArvMeta
