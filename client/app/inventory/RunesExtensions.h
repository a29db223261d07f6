#pragma once

// The rules over runes: grades, levels and the experience a level-up
// costs, rarity and icons per grade, a rune's perk and main parameter,
// whether two runes may be merged or a rune improved, and the two stored
// records of new runes ("WatchedRunes", "RunesIndicator"). The perks a
// hero's runes activate are with the hero rules.

#include <cstdint>
#include <string>
#include <vector>

#include "client/app/account/PlayerPrefsDictionary.h"
#include "client/app/inventory/InventoryTypes.h"
#include "meta/items/EquipmentDescriptions.h"
#include "meta/items/RuneDescriptions.h"
#include "meta/items/StatisticDescriptions.h"

namespace ArvMeta {

class RunesExtensions {
 public:
  using RuneDescription = Shared::CommonData::Yal::RuneDescription;
  using RuneGradeDescription = Shared::CommonData::Yal::RuneGradeDescription;
  using RuneLevelsDescription = Shared::CommonData::Yal::RuneLevelsDescription;
  using RuneLevelDescription = RuneLevelsDescription::RuneLevelDescription;
  using RunePerkDescription = Shared::CommonData::Yal::RunePerkDescription;

  static constexpr const char* WATCHED_RUNES_KEY = "WatchedRunes";
  static constexpr const char* RUNES_INDICATOR_KEY = "RunesIndicator";

  // --- grades and levels ---
  static int32_t GetMaxGrade(const RuneDescription& rune);
  // Null (logged) for a grade the rune lacks.
  static const RuneGradeDescription* GetGradeDescription(const RuneDescription& rune, int32_t grade);
  static const RuneGradeDescription* GetCurrentGradeDescription(const Inventory::RuneClientItem& runeItem);
  static const RuneLevelsDescription* TryGetLevelsDescription(const RuneDescription& rune, int32_t grade);
  // Entries - 1; -1 without a levels list (or a grade the rune lacks).
  static int32_t GetMaxLevel(const RuneDescription& rune, int32_t grade);
  static int32_t GetMaxLevel(const Inventory::RuneClientItem& runeItem);
  static bool IsMaxLevel(const Inventory::RuneClientItem& runeItem);
  static const RuneLevelDescription* TryGetLevelDescription(const RuneDescription& rune, int32_t grade, int32_t level);
  static const RuneLevelDescription* GetCurrentLevelDescription(const Inventory::RuneClientItem& runeItem);
  // How many levels `exp` buys from the rune's level, and the experience
  // measured into the level being filled.
  static void GetLevelUpCount(const Inventory::RuneClientItem& runeItem, int32_t exp, int32_t& levelUpCount,
                              int32_t& remainingExp);

  // --- rarity, parameters, perk, icons ---
  // Grades 0 to 5 are the equipment rarities 1 to 6; any other grade logs.
  static const Shared::CommonData::Yal::EquipmentRarityDescription* GetRarityDescription(const RuneDescription& rune,
                                                                                        int32_t grade);
  static const Shared::CommonData::Yal::EquipmentRarityDescription* GetRarityDescription(
      const Inventory::RuneClientItem& runeItem);
  static const Shared::CommonData::Yal::RpgParamTableSetDescription* GetRpgParamTableSetDescription(
      const RuneDescription& rune, int32_t grade);
  static float GetRpgParam(const RuneDescription& rune, int16_t rpgParamDescId, int32_t grade, int32_t level,
                           const std::vector<int32_t>* rpgParamsIndexes);
  static float GetCurrentRpgParam(const Inventory::RuneClientItem& runeItem, int16_t rpgParamDescId);
  // The first of 2, 3, 5, 6, 8, 9, 10, 11 with a value above 0 at the
  // grade's highest level; 0 (logged) when none.
  static int16_t GetMainRpgParameterDescriptionId(const RuneDescription& rune, int32_t grade,
                                                  const std::vector<int32_t>* rpgParamsIndexes);
  static int16_t GetMainRpgParameterDescriptionId(const Inventory::RuneClientItem& runeItem);
  static const Shared::CommonData::Yal::RpgParamDescription* GetMainRpgParameterDescription(
      const RuneDescription& rune, int32_t grade, const std::vector<int32_t>* rpgParamsIndexes);
  static const Shared::CommonData::Yal::RpgParamDescription* GetMainRpgParameterDescription(
      const Inventory::RuneClientItem& runeItem);
  // Null (logged) for a perk the database lacks.
  static const RunePerkDescription* GetPerkDescription(const RuneDescription& rune);
  static const RunePerkDescription::RunePerkGrade* GetPerkGrade(const RuneDescription& rune, int32_t grade);
  static const RunePerkDescription::RunePerkGrade* GetPerkGrade(const Inventory::RuneClientItem& runeItem);
  static const RuneDescription* GetRuneDescriptionByPerk(
      const Shared::CommonData::Yal::IdMap<RuneDescription>& runes, int16_t runePerkId);
  static std::string GetIcon(const RuneDescription& rune, int32_t grade);
  static std::string GetSmallIcon(const RuneDescription& rune, int32_t grade);
  static std::string GetMicroIcon(const RuneDescription& rune, int32_t grade);
  static std::string GetLocalizedName(const RunePerkDescription& perk);
  static bool HasFreeRunes(const RunePerkDescription& perk);
  static const Inventory::BaseEquipmentItemClient* TryGetEquipmentItem(const Inventory::RuneClientItem& runeItem);
  static const Inventory::HeroItem* GetHeroItemWhoEquippedWith(const Inventory::RuneClientItem& runeItem);

  // --- merging ---
  static bool CanMerge(const Inventory::RuneClientItem& runeItem, bool showError);
  static bool CanMergeWith(const Inventory::RuneClientItem& a, const Inventory::RuneClientItem& b, bool showError);
  static bool CanBeImproved(const Inventory::RuneClientItem& runeItem);

  // --- new-rune records ---
  static void MarkAsNew(const Inventory::RuneClientItem& runeItem);
  static bool IsNew(const Inventory::RuneClientItem& runeItem);
  static bool IsNeedToShowIndicator(const Inventory::RuneClientItem& runeItem);
  static bool IsNeedToShowIndicator();
  static void MarkAsOld(const Inventory::RuneClientItem& runeItem, Client::PlayerPrefsDictionary& playerPrefsDictionary);
  static void MarkAsOld(const Inventory::RuneClientItem& runeItem);
  static void RemoveIndicator();
  static Client::PlayerPrefsDictionary& WatchedRunes();
  static Client::PlayerPrefsDictionary& RunesIndicator();
  // Drops both records from memory (read again at next use).
  static void Forget();
};

}  // namespace ArvMeta
