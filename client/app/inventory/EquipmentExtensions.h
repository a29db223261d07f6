#pragma once

// The rules over owned equipment: an item's rune slots and which rune fits
// where, an item's parameter values and the comparison of two items, the
// descriptions behind an item, and the stored list of equipment the player
// has not looked at yet ("NewEquipmentPlayerPrefsKey"). Weapons add their
// previews' level-up time, the new-weapon announcements and counts.
//
// Lookups the rules treat as "must exist" log an error and give nothing
// when the descriptions lack the id, so that a data fault never ends the
// client; the callers take nothing as not available.

#include <cstdint>
#include <string>
#include <vector>

#include "client/app/core/CoreLoopData.h"
#include "client/app/inventory/InventoryTypes.h"
#include "meta/items/EquipmentDescriptions.h"
#include "meta/items/HeroDescriptions.h"
#include "meta/items/RuneDescriptions.h"
#include "meta/items/StatisticDescriptions.h"

namespace ArvMeta {

class ItemWithCountNanoPoolObject;

class EquipmentExtensions {
 public:
  using EquipmentItemDescription = Shared::CommonData::Yal::EquipmentItemDescription;
  using RuneSlotsSetDescription = Shared::CommonData::Yal::RuneSlotsSetDescription;
  using RuneSlotRollVariant = RuneSlotsSetDescription::RuneSlot::RuneSlotRollVariant;

  static constexpr const char* NEW_EQUIPMENT_KEY = "NewEquipmentPlayerPrefsKey";

  // --- rune slots ---
  static const RuneSlotsSetDescription* GetRuneSlotsSetDescription(const EquipmentItemDescription& description);
  static int32_t GetRuneSlotsCount(const EquipmentItemDescription& description);
  static int32_t GetRuneSlotsCount(const Inventory::BaseEquipmentItemClient& item);
  static bool HasSlots(const Inventory::BaseEquipmentItemClient& item);
  static const RuneSlotRollVariant* TryGetCurrentRuneSlot(const EquipmentItemDescription& description, int32_t slotIndex,
                                                          const std::vector<int32_t>* runeSlotsIndexes);
  static const RuneSlotRollVariant* TryGetCurrentRuneSlot(const Inventory::BaseEquipmentItemClient& item,
                                                          int32_t slotIndex);
  // 0 without an index array or a variant.
  static int16_t TryGetPerkIdFromSlot(const EquipmentItemDescription& description, int32_t slotIndex,
                                      const std::vector<int32_t>* runeSlotsIndexes);
  static const Shared::CommonData::Yal::RunePerkDescription* TryGetPerkFromSlot(
      const EquipmentItemDescription& description, int32_t slotIndex, const std::vector<int32_t>* runeSlotsIndexes);
  static const Shared::CommonData::Yal::RunePerkDescription* TryGetPerkFromSlot(
      const Inventory::BaseEquipmentItemClient& item, int32_t slotIndex);
  // The slot's perk id and the inserted rune's grade (-1 when empty).
  static void TryGetPerkAndGradeFromSlot(const Inventory::BaseEquipmentItemClient& item, int32_t slotIndex,
                                         int16_t& runePerkId, int32_t& runeGrade);
  // The invalid id when the slot is empty or past the slot array.
  static ItemID TryGetInsertedRuneId(const Inventory::BaseEquipmentItemClient& item, int32_t slotIndex);
  static const Inventory::RuneClientItem* TryGetInsertedRune(const Inventory::BaseEquipmentItemClient& item,
                                                             int32_t slotIndex);
  static int32_t TryGetSlotIndexByInsertedRuneId(const Inventory::BaseEquipmentItemClient& item, ItemID runeItemId);
  static int32_t GetInsertedRunesCount(const Inventory::BaseEquipmentItemClient* item);
  static bool CanRuneFitToSlot(const Inventory::BaseEquipmentItemClient& item, const Inventory::RuneClientItem& rune,
                               int32_t slotIndex);
  // Slots 0 and 1 only, whatever the slot count.
  static bool CanRuneFitToItem(const Inventory::BaseEquipmentItemClient& item, const Inventory::RuneClientItem& rune);
  static bool IsRuneFitToSlot(const Inventory::BaseEquipmentItemClient& item, const Inventory::RuneClientItem* rune,
                              int32_t slotIndex);
  static bool IsRuneFitToItem(const Inventory::BaseEquipmentItemClient& item, const Inventory::RuneClientItem* rune);
  static bool HasRuneForSlot(const Inventory::BaseEquipmentItemClient& item, int32_t slotIndex, ItemID excludeItemId);
  static int32_t GetFirstFitSlotIndex(const Inventory::BaseEquipmentItemClient& item,
                                      const Inventory::RuneClientItem& rune);

  // --- parameters ---
  static const Shared::CommonData::Yal::RpgParamTableSetDescription* GetLevelsRpgParamTableSetDescription(
      const EquipmentItemDescription& description);
  // The item's own table value, without runes, multipliers or clamping.
  static float GetPureRpgParam(const EquipmentItemDescription& description, int16_t rpgParameterDescriptionId,
                               int32_t currentLevel, const std::vector<int32_t>* indices);
  // The item alone with its runes, multiplier and clamping.
  static float GetRpgParam(const Inventory::BaseEquipmentItemClient& item, int16_t rpgParamDescId);
  static float GetRpgParam(const Inventory::BaseEquipmentItemClient& item, int16_t rpgParamDescId, int32_t currentLevel);
  static float GetRpgParam(const EquipmentItemDescription& description, int16_t rpgParamDescId, int32_t currentLevel,
                           const std::vector<int32_t>* indices);
  static float GetFakeRpgParameterValue(const EquipmentItemDescription& description,
                                        const EquipmentItemDescription::FakeRpgParameter& fakeRpgParameter, int32_t level,
                                        const std::vector<int32_t>* rpgParametersIndices,
                                        const Inventory::HeroItem* heroItem, float mainParam);
  // More POWER by at least the smallest float step, or equal POWER and
  // strictly more rarity stars.
  static bool IsBetterThen(const Inventory::BaseEquipmentItemClient& self,
                           const Inventory::BaseEquipmentItemClient& another);

  // --- descriptions and owner ---
  static const Shared::CommonData::Yal::EquipmentRarityDescription* GetEquipmentRarityDescription(
      const EquipmentItemDescription& description);
  static const Shared::CommonData::Yal::EquipmentRarityDescription* GetRarityDescription(
      const EquipmentItemDescription& description) {
    return GetEquipmentRarityDescription(description);
  }
  static const Shared::CommonData::Yal::EquipmentTypeDescription* GetTypeDescription(
      const EquipmentItemDescription& description);
  static const Shared::CommonData::Yal::RpgParamDescription* GetMainRpgParameterDescription(
      const EquipmentItemDescription& description);
  static const Shared::CommonData::Yal::HeroClassDescription* GetHeroClassDescription(
      const EquipmentItemDescription& description);
  static std::string GetLocalizedName(const Shared::CommonData::Yal::EquipmentTypeDescription& typeDescription);
  static bool HasHero(const EquipmentItemDescription& description);
  static const Inventory::HeroItem* GetHeroItemWhoEquippedWith(const Inventory::BaseEquipmentItemClient& item);
  // The rarity's stars; 0 without a description or rarity.
  static int32_t GetStars(const Inventory::BaseEquipmentItemClient& item);

  // --- new-equipment marks ---
  static void SetAsNew(const Inventory::BaseEquipmentItemClient& item);
  static bool IsNew(const Inventory::BaseEquipmentItemClient& item);
  static void MarkAsWatched(const Inventory::BaseEquipmentItemClient& item);
  // Drops the in-memory list (read again at next use).
  static void ForgetNewEquipment();
};

class WeaponItemsExtensions {
 public:
  using WeaponItemDescription = Shared::CommonData::Yal::WeaponItemDescription;

  // Zero at the highest level.
  static Shared::SystemTimeSpan GetLevelUpDuration(const Inventory::BaseEquipmentItemClient& item,
                                                   const Shared::CommonData::Yal::EquipmentItemDescription& description);
  static const Shared::CommonData::Yal::ItemLevel* GetCurrentWeaponLevelData(const Inventory::WeaponItem& weaponItem);
  static const Shared::CommonData::Yal::HeroItemDescription* TryGetDefaultHeroItemDescription(
      const WeaponItemDescription& weaponItemDescription);
  static bool IsNeedToShowNewItem(const Inventory::WeaponItem& weaponItem);
  static void MarkAsShown(const WeaponItemDescription& itemDescription);
  static bool ShowIndicator(const Inventory::WeaponItem&) { return false; }
  static int32_t GetWeaponsCount(const WeaponItemDescription& weaponItemDescription);
  static int32_t GetDefaultWeaponGrade(const WeaponItemDescription&) { return 1; }
  static int32_t GetDefaultWeaponLevel(const WeaponItemDescription&) { return 1; }
};

// The rules' reach of the data root: the loaded item database and the
// inventory, or null.
// Inline: list rows ask them per call.
inline const Shared::CommonData::Yal::ItemsDescriptions* RulesDatabase() {
  const Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
  return data != nullptr ? data->ItemsDescriptions() : nullptr;
}
inline PlayerInventory* RulesInventory() {
  const Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
  return data != nullptr ? data->PlayerInventory() : nullptr;
}

}  // namespace ArvMeta
