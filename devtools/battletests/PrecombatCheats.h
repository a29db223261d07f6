#pragma once

// The pre-battle set-up of test battles: the chosen mission, its target
// power and, per hero slot of the mission (allies, then enemies), a hero
// composed from the design data. All of it lives in the preferences under
// "PrecombatCheats." keys and is read again on every use; nothing is kept
// in memory. The item database and missions come from the application's
// data root (CoreLoopData).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/common/descriptions/MissionsData.h"
#include "battle/common/descriptions/PlayerData.h"

namespace Devtools::Cheats {
class CheatElement;
class LobbyCheatsWindow;
using CheatList = std::shared_ptr<std::vector<CheatElement>>;
}  // namespace Devtools::Cheats
namespace Shared::CommonData::Yal {
class EquipmentTypeDescription;
}
namespace Shared::Battle::Common {
class MissionsDifficultyInfo;
class ChapterInfo;
}

namespace Devtools::BattleTests {

class PrecombatCheats {
 public:
  static constexpr const char* WEAPON_TAG = "equipment_type_weapon";
  static constexpr const char* EQUIPMENT_ID = "ID";
  static constexpr const char* EQUIPMENT_GRADE = "Grade";
  static constexpr const char* EQUIPMENT_LEVEL = "Level";
  static constexpr int32_t RPG_STATS_COUNT = 10;
  static constexpr int32_t RUNE_PERKS_COUNT = 2;
  static constexpr const char* RPG_STATS_SETUP_NAME = "Rpg stats setup";
  static constexpr const char* RPG_STATS_NAME = "Rpg stats";
  // What a stored target power of 0 (or none) reads as.
  static constexpr int32_t DEFAULT_TARGET_POWER = 7750;
  static constexpr int16_t POWER_PARAMETER = 1;

  // --- the mission ---
  static std::string MissionID();
  static void SetMissionID(const std::string& uid);
  // The chosen mission's Name; nullopt when no mission has the uid.
  static std::optional<std::string> MissionName();
  static int32_t TargetPower();
  static void SetTargetPower(int32_t power);
  // Ally and enemy slots of the mission's type (0 and 0 for no mission).
  static int32_t AllyCount(const Shared::Battle::Common::MissionInfo* mission);
  static int32_t EnemyCount(const Shared::Battle::Common::MissionInfo* mission);
  // "Fight {0}/{1}": the allies' summed power and the target power.
  static std::string GetFightName();
  // The hero slot labels of the chosen mission, "{1}Hero {0}" ("AllyHero 0",
  // "EnemyHero 3"); none without a mission.
  static std::vector<std::string> HeroSlotLabels();

  // --- a slot's stored set-up ---
  static int16_t GetHeroID(int32_t index);
  static void SetHeroID(int32_t index, int16_t id);
  static int16_t GetHeroGrade(int32_t index);
  static void SetHeroGrade(int32_t index, int16_t grade);
  static int16_t GetHeroLevel(int32_t index);
  static void SetHeroLevel(int32_t index, int16_t level);
  static std::optional<int16_t> GetHeroSkinID(int32_t index);
  static void SetHeroSkinID(int32_t index, int16_t id);
  static float GetHeroHpPenalty(int32_t index);
  static void SetHeroHpPenalty(int32_t index, float penalty);
  // `sort` is EQUIPMENT_ID, EQUIPMENT_GRADE or EQUIPMENT_LEVEL.
  static int16_t GetEquipment(int32_t index, const std::string& sort, const std::string& typeTag);
  static void SetEquipment(int32_t index, const std::string& sort, const std::string& typeTag, int16_t value);
  static void ClearEquipment(int32_t index, const std::string& typeTag);
  static int16_t GetWeaponID(int32_t index) { return GetEquipment(index, EQUIPMENT_ID, WEAPON_TAG); }
  static int16_t GetWeaponGrade(int32_t index) { return GetEquipment(index, EQUIPMENT_GRADE, WEAPON_TAG); }
  static int16_t GetWeaponLevel(int32_t index) { return GetEquipment(index, EQUIPMENT_LEVEL, WEAPON_TAG); }
  static bool GetStatsOverride(int32_t index);
  static void SetStatsOverride(int32_t index, bool overrideStats);
  static std::optional<int16_t> GetStatParam(int32_t index, int32_t slot);
  static void SetStatParam(int32_t index, int32_t slot, int16_t parameter);
  static float GetStatParamValue(int32_t index, int32_t slot);
  static void SetStatParamValue(int32_t index, int32_t slot, float value);
  static std::optional<int16_t> GetRunePerksID(int32_t index, int32_t slot);
  static void SetRunePerksID(int32_t index, int32_t slot, int16_t id);
  static std::optional<int16_t> GetRunePerksGrade(int32_t index, int32_t slot);
  static void SetRunePerksGrade(int32_t index, int32_t slot, int16_t grade);
  // The Name of the slot's hero description, of the stored equipment's item.
  static std::optional<std::string> GetHeroName(int32_t index);
  static std::optional<std::string> GetEquipmentName(int32_t index, const std::string& typeTag);

  // --- battle data of a slot ---
  // The battle hero record; null when the slot names no hero description.
  static std::unique_ptr<Shared::Battle::Common::PlayerHero> GetPlayerHero(const std::string& missionID, int32_t index);
  // One rpg parameter of the slot's hero, its skin included.
  static float GetHeroParameter(int32_t index, int16_t paramId);
  static float GetHeroPower(int32_t index) { return GetHeroParameter(index, POWER_PARAMETER); }

  // What StartMission hands the data root's cheat battle start.
  struct CheatBattle {
    const Shared::Battle::Common::MissionInfo* Mission = nullptr;
    int32_t AllyMaxPower = 0;
    int32_t AllySumPower = 0;
    int32_t MissionPower = 0;
    std::vector<std::unique_ptr<Shared::Battle::Common::PlayerHero>> Allies;
    std::vector<std::unique_ptr<Shared::Battle::Common::PlayerHero>> Enemies;
  };
  // The battle of a mission's slots; nullopt for an unknown mission.
  static std::optional<CheatBattle> PrepareMission(const std::string& targetMissionId);
  // Starts it through the data root (TryStartCheatBattleAsync); false when
  // the mission is unknown or no start is installed.
  static bool StartMission(const std::string& targetMissionId);
  static bool StartMissionButton() { return StartMission(MissionID()); }

  // --- the cheat menu's pages (each entry captures the window, the slot
  // and the value it stands for; every choice is stored at once) ---
  using Window = Cheats::LobbyCheatsWindow;
  using Page = Cheats::CheatList;
  using EquipmentType = Shared::CommonData::Yal::EquipmentTypeDescription;
  static Cheats::CheatElement Get(Window& cheatWindow);
  // "Fight {0}/{1}", "Set target power", "Map {0}", "Heroes".
  static Page GetElements(Window& cheatWindow);
  static Page GetDifficulties(Window& cheatWindow);
  static Page GetChapters(Window& cheatWindow, const Shared::Battle::Common::MissionsDifficultyInfo& difficulty);
  static Page GetMissions(Window& cheatWindow, const Shared::Battle::Common::ChapterInfo& chapter);
  static void OnMissionSelect(Window& cheatWindow, const Shared::Battle::Common::MissionInfo& mission);
  static Page OnManageHeroes(Window& cheatWindow);
  // The page of one slot: hero, grade, level, equipment, penalty, skin,
  // rune perks, extra stats, the default set-up and "Copy to" every other
  // slot of the mission's `heroesCount`.
  static Page GetSelectHeroes(Window& cheatWindow, int32_t index, int32_t allyHeroesCount, int32_t heroesCount);
  // Grade and level 1, no penalty or skin, and per equipment type the
  // first wearable item of rarity 1; then back to the slot list. Nothing
  // without a valid hero.
  static void SetDefaultHero(Window& cheatWindow, int32_t index);
  // Hero, grade, level, penalty, skin and equipment; not runes or stats.
  static void CopyHero(int32_t from, int32_t to);
  static Page GetHeroes(Window& cheatWindow, int32_t index);
  static Page GetHeroGrades(Window& cheatWindow, int32_t index);
  static Page GetHeroLevels(Window& cheatWindow, int32_t index);
  static Page GetHeroSkins(Window& cheatWindow, int32_t index);
  static Page GetHeroHps(Window& cheatWindow, int32_t index);
  static Page GetEquipmentTypeList(Window& cheatWindow, int32_t index);
  static Page GetEquipmentMap(Window& cheatWindow, int32_t index, const EquipmentType& type);
  static Page GetEquipmentList(Window& cheatWindow, int32_t index, const EquipmentType& type);
  static Page GetEquipmentGrades(Window& cheatWindow, int32_t index, const EquipmentType& type);
  static Page GetEquipmentLevels(Window& cheatWindow, int32_t index, const EquipmentType& type);
  static Page GetRunePerks(Window& cheatWindow, int32_t index, int32_t slots);
  static Page GetAdditionalStatsSetup(Window& cheatWindow, int32_t index);
  static Page GetAdditionalStats(Window& cheatWindow, int32_t index, int32_t slots);
  // The value input for one stat slot; a submitted float is stored with
  // `paramId`, and the stats page is rebuilt `level` pages down either way.
  static void EditStatValue(Window& cheatWindow, int32_t index, int32_t slots, int32_t slot, int32_t level,
                            int16_t paramId, float stsValue, bool reinitOnClose);
  static void ReinitStats(Window& cheatWindow, int32_t index, int32_t slots, int32_t level);

  // The key of a slot's value ("PrecombatCheats.HeroID_2").
  static std::string Key(const std::string& name, int32_t index);
};

}  // namespace Devtools::BattleTests
