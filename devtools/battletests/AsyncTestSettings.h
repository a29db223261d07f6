#pragma once

// The presets of the asynchronous test: a grid of player heroes with the
// weapons each tries, against enemy heroes, each combination repeated. A
// preset is a small XML file of its own under "AsyncTest" (the folder name
// is the lookup key); every hero, weapon, rune and piece of equipment sits
// inside it. The reader refuses any text it cannot take whole, with the
// line of the fault: a preset half read would play another grid.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "battle/common/descriptions/AbilityData.h"
#include "battle/common/descriptions/MissionsData.h"
#include "battle/common/descriptions/PlayerData.h"
#include "core/collections/HashDictionary.h"

namespace ArvMeta {
class HeroRpgParametersProvider;
}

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

  // The item at grade 1, this level and these level rows, no rune slots,
  // as the provider's piece of its equipment type (replacing an earlier
  // one). False, nothing added, when the item database has no such
  // equipment.
  bool AddToRpgParametersProvider(ArvMeta::HeroRpgParametersProvider& provider) const;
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

  // Each rune the item database knows, in order, into the slots of the
  // provider's first weapon or piece of equipment; false when it has none.
  bool AddToRpgParametersProvider(ArvMeta::HeroRpgParametersProvider& provider) const;
  // The abilities of the perks the known runes activate, strongest first,
  // at most two.
  std::vector<Shared::Battle::Common::AbilityLevel> GetAdditionalAbilities() const;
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

  // The hero's parameter totals (those above 0) with weapon `weaponIndex`,
  // its runes, then hat, shirt, bag, gloves and shoes; a later piece of a
  // type replaces an earlier one. Empty for a hero the item database lacks.
  void AccumulateRpgParams(Shared::HashDictionary<int16_t, float>& result, int32_t weaponIndex) const;
  // The rune list's abilities; nullopt without a rune list.
  std::optional<std::vector<Shared::Battle::Common::AbilityLevel>> GetAdditionalAbilities() const;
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

  // The battle hero records of the grid, built from the preset alone over
  // the data root's item database: null for an index outside the heroes
  // or weapons or a hero the database lacks. The enemy plays its first
  // weapon.
  std::unique_ptr<Shared::Battle::Common::PlayerHero> GetPlayerHero(int32_t heroIndex, int32_t weaponIndex,
                                                                    const std::string& missionId) const;
  std::unique_ptr<Shared::Battle::Common::PlayerHero> GetEnemyHero(int32_t heroIndex,
                                                                   const std::string& missionId) const;
  static std::unique_ptr<Shared::Battle::Common::PlayerHero> GetHero(const std::vector<AsyncTestHeroSettings>& heroes,
                                                                     int32_t heroIndex, int32_t weaponIndex,
                                                                     const std::string& missionId);
  // What keeps the preset from being played over the item database and the
  // missions: its mission, a hero without a weapon, a hero, weapon, piece
  // of equipment the database lacks, or no player hero; empty when none.
  std::string PlayFault(const Shared::Battle::Common::IMissionsData* missions) const;
};

// Reads a preset from its XML text; `name` is the record's name. nullopt
// with `error` ("line N: reason") when the text is not a whole preset.
std::optional<AsyncTestSettings> ReadAsyncTestPreset(std::string_view text, const std::string& name,
                                                     std::string& error);

}  // namespace Devtools::BattleTests
