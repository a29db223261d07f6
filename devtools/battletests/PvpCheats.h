#pragma once

// The "PvP Cheats" page of the cheat menu: synchronous test battles through
// the meta server's match-maker. The developer picks a map out of a fixed
// list of missions, a hero and a power, then asks for a PvP or co-op battle
// with bots, or to join a battle without starting one. The choices live in
// the preferences ("PrecombatCheats." keys of their own).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "devtools/cheats/LobbyCheatsWindow.h"

namespace Devtools::BattleTests {

class PvpCheats {
 public:
  static constexpr const char* HERO_ID_PREF = "PrecombatCheats.HeroID";
  static constexpr const char* MAP_ID_PREF = "PrecombatCheats.MapID";
  static constexpr const char* POWER_PREF = "PrecombatCheats.Power";
  static constexpr const char* START_PVP_MISSION = "8b742046-daa7-4cb0-b10b-00f87ab5e139";
  static const std::vector<std::string>& MAPS();

  static Cheats::CheatElement Get(Cheats::LobbyCheatsWindow& cheatWindow);
  static Cheats::CheatList GetMainList(Cheats::LobbyCheatsWindow& cheatWindow);
  static Cheats::CheatList GetMaps(Cheats::LobbyCheatsWindow& cheatWindow);
  static Cheats::CheatList GetHeroes(Cheats::LobbyCheatsWindow& cheatWindow);
  // Checks the choices (an alert and "Invalid hero" when they fail) and asks
  // the match-maker for a battle.
  static void StartBattle(const std::string& missionId, bool coop, bool startBattle, int32_t botsCount);

  static int16_t GetHeroID();
  static void SetHeroID(int16_t value);
  static std::string GetMapID();
  static void SetMapID(const std::string& value);
  static int32_t GetPower();
  static void SetPower(int32_t value);
  static std::optional<std::string> GetHeroName();
  static std::optional<std::string> GetMapName();
  static std::optional<std::string> GetMapName(const std::string& mapId);
  static bool IsMapExists(const std::string& mapId);
};

}  // namespace Devtools::BattleTests
