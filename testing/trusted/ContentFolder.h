#pragma once

// A small complete content folder written in code through the records' own
// writers, under the paths a content folder has: both blobs, the unit
// descriptions, the missions catalogue with one mission, its map, the AI
// templates and the player's data set. Every reference lands, so the
// content check passes it with no error line; tests change a record before
// writing to make one fault.
//
//   abilities  91 "melee", 92 "shot", 93 "boss shot": each one hit on the
//              target, its damage a formula of the ability;
//   units      7 "Warden" and 11 "Archer" (heroes), 8 a melee creep,
//              9 a ranged creep, 10 the boss;
//   templates  1 to 5 (the AI battle's: leader, second, creep, ranged, tower);
//   mission    "sample" on the map at MAP_PATH: a hero point, a creep point
//              with two presets, a boss point;
//   player     role (1, 0) fielding heroes 7 and 11.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "battle/common/descriptions/AiTemplates.h"
#include "battle/common/descriptions/MapData.h"
#include "battle/common/descriptions/MissionsData.h"
#include "battle/common/descriptions/PlayerData.h"
#include "battle/common/descriptions/CommonResourcesFactory.h"
#include "battle/common/descriptions/UnitDescriptionData.h"
#include "serializer/binary/DataWriter.h"
#include "serializer/tools/BlobData.h"
#include "serializer/tools/DataConstructor.h"

namespace Testing::Trusted {

class ContentFolder {
 public:
  static constexpr const char* MISSION_UID = "sample";
  static constexpr const char* MAP_PATH = "Assets/LogicResources/Runtime/Maps/Sample.xml";
  static constexpr int32_t MELEE = 91;
  static constexpr int32_t SHOT = 92;
  static constexpr int32_t BOSS_SHOT = 93;
  static constexpr int16_t WARDEN = 7;
  static constexpr int16_t CREEP = 8;
  static constexpr int16_t RANGED_CREEP = 9;
  static constexpr int16_t BOSS = 10;
  static constexpr int16_t ARCHER = 11;

  struct Ability {
    int32_t Id;
    std::string Name;
    // The damage formula in the formula language.
    std::string Formula;
    // The formula's stored form is replaced by bytes that hold none.
    bool BrokenFormula = false;
  };

  ContentFolder();

  // The records, changed by a test before Files or Write.
  std::vector<Ability> Abilities;
  std::vector<std::unique_ptr<Shared::Battle::Common::UnitDescriptionData>> Units;
  std::unique_ptr<Shared::Battle::Common::MissionsDataContainer> Missions;
  Shared::Battle::Common::MapData Map;
  std::unique_ptr<Shared::Battle::Common::AiTemplateDescContainer> Templates;
  Shared::Battle::Common::PlayerDataSet Players;

  // The mission of the catalogue (its first).
  Shared::Battle::Common::MissionInfo& Mission();
  // A unit description by id (null when none).
  Shared::Battle::Common::UnitDescriptionData* Unit(int16_t id);
  // The map's spawn point with that id (null when none).
  Shared::Battle::Common::SpawnPointData* SpawnPoint(int32_t id);

  // Each file's path in the folder and its bytes, in a fixed order; the map
  // under the mission's PathToMapData when that is a plain relative path,
  // else under MAP_PATH.
  std::vector<std::pair<std::string, std::vector<uint8_t>>> Files();
  // Writes every file under `root` (folders made as needed).
  void Write(const std::filesystem::path& root);

  // A blob file around a container, as the data files' writer makes it
  // (the container is given back), and the container of such a file (null
  // when it does not read).
  template <class T>
  static std::vector<uint8_t> BlobBytes(std::unique_ptr<T>& container) {
    Shared::Battle::Common::CommonResoucesFactory factory;
    Serializer::BlobData<T> blob;
    blob.Container = std::move(container);
    blob.DataDesc = std::vector<Serializer::DataTypeDesc>{};
    Serializer::DataWriter writer(factory);
    blob.Serialize(writer);
    container = std::move(blob.Container);
    return writer.ToArray();
  }
  template <class T>
  static std::unique_ptr<T> FromBlob(std::vector<uint8_t> bytes) {
    return Serializer::CommonDataConstructor<T, Shared::Battle::Common::CommonResoucesFactory>::CreateFromBytes(
        std::move(bytes), true);
  }
  // A map's storage XML, and the map of such a text.
  static std::vector<uint8_t> MapText(Shared::Battle::Common::MapData& map);
  static std::unique_ptr<Shared::Battle::Common::MapData> MapFromText(const std::vector<uint8_t>& text);

  // The parts, as Files writes them.
  std::vector<uint8_t> AlgorithmsBytes() const;
  std::vector<uint8_t> ResourcesBytes() const;
  std::vector<uint8_t> DescriptionsBytes();
  std::vector<uint8_t> MissionsBytes();
  std::vector<uint8_t> MapBytes();
  std::vector<uint8_t> TemplatesBytes();
  std::vector<uint8_t> PlayersBytes();
};

}  // namespace Testing::Trusted
