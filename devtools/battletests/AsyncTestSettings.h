#pragma once

// The presets of the asynchronous test: a grid of player heroes with the
// weapons each tries, against enemy heroes, each combination repeated. A
// preset is a small XML file of its own under "AsyncTest" (the folder name
// is the lookup key); every hero, weapon, rune and piece of equipment sits
// inside it. The reader refuses any text it cannot take whole, with the
// line of the fault: a preset half read would play another grid.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "battle/common/descriptions/MissionsData.h"

namespace Devtools::BattleTests {

using Shared::Battle::Common::MissionType;

// The mission type's enumeration name ("AsyncPVP"); the number for a value
// with none.
std::string MissionTypeName(MissionType type);
// The type of a name or a number; nullopt for neither.
std::optional<MissionType> MissionTypeFromName(std::string_view text);

struct AsyncTestEquipmentSettings {
  int16_t itemId = 0;
  int16_t level = 0;
  std::vector<int32_t> rpgParametersIndices;
};

struct AsyncTestWeaponsList {
  std::vector<AsyncTestEquipmentSettings> weaponsItemIds;
};

struct AsyncTestRuneSettings {
  struct Data {
    int16_t runeId = 0;
    int16_t level = 1;
    int16_t grade = 1;
    std::vector<int32_t> levelRpgParamInfoIndexes;
  };
  std::vector<Data> data;
};

struct AsyncTestHeroSettings {
  // The record's name.
  std::string name;
  int16_t heroItemId = 0;
  int16_t grade = 0;
  int16_t level = 0;
  int16_t skinItemId = 0;
  AsyncTestWeaponsList weaponsList;
  std::optional<AsyncTestRuneSettings> runeList;
  std::optional<AsyncTestEquipmentSettings> hatItemId;
  std::optional<AsyncTestEquipmentSettings> shirtItemId;
  std::optional<AsyncTestEquipmentSettings> bagItemId;
  std::optional<AsyncTestEquipmentSettings> glovesItemId;
  std::optional<AsyncTestEquipmentSettings> shoesItemId;
};

struct AsyncTestSettings {
  static constexpr const char* DefaultMissionUid = "7667c470-8ee3-454b-8a07-c5e08aaa2d3a";
  static constexpr MissionType DefaultMissionType = MissionType::AsyncPVP;
  // The folder presets live in.
  static constexpr const char* FOLDER = "AsyncTest";
  // Grids beyond this many battles are refused: a slip of a digit in a
  // repetition count would otherwise run for days.
  static constexpr int64_t MAX_BATTLES = 1000000;

  // The record's name.
  std::string name;
  int32_t repetitionsCount = 1;
  // As stored; empty means the default mission.
  std::string missionUid = DefaultMissionUid;
  int32_t heroPower = 0;
  MissionType missionType = DefaultMissionType;
  int32_t missionPower = 0;
  std::vector<AsyncTestHeroSettings> playerHeroes;
  std::vector<AsyncTestHeroSettings> enemyHeroes;

  // The mission to play: the stored uid, the default one when empty.
  const std::string& MissionToPlay() const;

  // The combination of battle `index`, walked enemy, player hero, weapon,
  // repetition (outermost first); without enemies the enemy index is -1.
  // False and all three -1 past the grid.
  bool GetIndices(int32_t index, int32_t& heroIndex, int32_t& weaponIndex, int32_t& enemyIndex) const;
  // The weapons of every player hero, times the enemies, times the
  // repetitions (0 without enemies, as the page shows it).
  int32_t Count() const;
  // The battles the grid plays: as Count, but a grid without enemies plays
  // its heroes and weapons alone.
  int64_t BattleCount() const;
};

// Reads a preset from its XML text; `name` is the record's name. nullopt
// with `error` ("line N: reason") when the text is not a whole preset.
std::optional<AsyncTestSettings> ReadAsyncTestPreset(std::string_view text, const std::string& name,
                                                     std::string& error);

}  // namespace Devtools::BattleTests
