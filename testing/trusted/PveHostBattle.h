#pragma once

// A PvE battle start made in code for the headless host: the AI battle's
// data files (one attack each, the template bots), a hero description and a
// creep description, a mission on a map with a floor, a hero spawn point of
// the player's team with two heroes and a creep spawn point of the enemy
// team with three creeps close enough to shoot each other, and the player's
// two heroes. Every unit is a standing template bot with the shot. While it
// lives the thread's factories read its data files.

#include <memory>
#include <string>
#include <vector>

#include "battle/common/abilitydata/ResourceFactory.h"
#include "battle/common/descriptions/AiTemplates.h"
#include "battle/common/descriptions/MapData.h"
#include "battle/common/descriptions/MissionsData.h"
#include "battle/common/descriptions/PlayerData.h"
#include "battle/trusted/algorithms/StaticDataFactory.h"
#include "battle/trusted/host/AsyncPveBattleHost.h"
#include "testing/battle/Level.h"
#include "testing/battle/TestWorld.h"
#include "testing/trusted/AiBattle.h"

namespace Testing::Trusted {

class PveHostBattle {
 public:
  static constexpr int16_t HERO_DESC = 7;
  static constexpr int16_t CREEP_DESC = 8;
  static constexpr int32_t HERO_COUNT = 2;
  static constexpr int32_t CREEPS = 3;
  static constexpr int32_t HERO_HEALTH = 600;
  static constexpr int32_t CREEP_HEALTH = 60;
  // The player's role in the asynchronous PvE topology (the first player
  // team after the environment and God).
  static inline const Shared::Battle::Common::PlayerRole PLAYER{2, 0};

  // `heroHealth`: the heroes' health (a content change that moves only
  // their end health).
  explicit PveHostBattle(int32_t heroHealth = HERO_HEALTH) {
    using namespace Shared::Battle::Common;
    Testing::Battle::EnsureBattleModels();
    mFiles = AiBattle::WriteFiles();
    ResourceFactory::SetBlobData(mFiles.resources);
    ResourceFactory::Instance();
    Shared::Battle::Trusted::StaticDataFactory::SetDataProvider(
        std::make_shared<const BlobDataProvider>(mFiles.algorithms));
    Shared::Battle::Trusted::StaticDataFactory::Instance();
    mTemplates = AiTemplateDescData::CreateFromBlob(mFiles.templates);

    std::vector<std::unique_ptr<UnitDescriptionData>> units;
    units.push_back(Testing::Battle::Description(HERO_DESC, UnitClassType::Hero));
    units.push_back(Testing::Battle::Description(CREEP_DESC, UnitClassType::Minion));
    for (auto& unit : units) {
      const bool hero = unit->DescriptionId == HERO_DESC;
      unit->Health = std::make_unique<IntGrowParameter>(hero ? heroHealth : CREEP_HEALTH, 0, 0);
      unit->SpeedBase = std::make_unique<FloatGrowParameter>(3.0f, 0.0f, 0.0f);
      auto slot = std::make_unique<AbilitySlotData>();
      slot->SlotType = AbilitySlotType::Active;
      slot->SlotTypeId = 0;
      slot->SlotItems.push_back(std::make_unique<AbilitySlotItemData>(AiBattle::SHOT, "", Shared::DeltaTime(), ""));
      unit->Abilities = std::make_unique<AbilitySetData>();
      unit->Abilities->Slots.push_back(std::move(slot));
    }
    mDescriptions = Testing::Battle::MakeDescriptions(std::move(units));

    Mission.Uid = "host-test-mission";
    Mission.Name = "host test";
    Mission.Type = MissionType::BasePVE;
    Mission.PathToMapData = "Maps/host-test.xml";

    Testing::Battle::Level level;
    level.Box(1, Geom2d::Vector(0, -1.1f), Geom2d::Vector(100, 1));
    Map.mCollisions = std::make_unique<CollisionData>(std::move(level.Data));
    Map.mSpawnPoints.emplace();
    Map.mSpawnPoints->push_back(Point(1, "Heroes", SpawnPointType::Hero, Team::Blue1, Geom2d::Vector(-1.5f, 0),
                                      HERO_COUNT, HERO_DESC));
    Map.mSpawnPoints->push_back(Point(2, "Creeps", SpawnPointType::Creep, Team::Red2, Geom2d::Vector(1.5f, 0),
                                      CREEPS, CREEP_DESC));

    std::vector<std::unique_ptr<PlayerHero>> heroes;
    for (int32_t i = 0; i < HERO_COUNT; ++i) {
      heroes.push_back(
          std::make_unique<PlayerHero>(HERO_DESC, 0, 1, std::nullopt, std::nullopt, nullptr, nullptr, 1.0f));
    }
    Players.Add(PLAYER, PlayerData::CreatePlayerData(std::move(heroes), std::string("player")));
  }

  ~PveHostBattle() {
    using namespace Shared::Battle::Common;
    Shared::Battle::Trusted::StaticDataFactory::SetDataProvider(nullptr);
    Shared::Battle::Trusted::StaticDataFactory::Instance();
    ResourceFactory::SetBlobData(ResourceFactory::Bytes());
    ResourceFactory::Instance();
  }

  Shared::Battle::Trusted::PveBattleStart Start() {
    Shared::Battle::Trusted::PveBattleStart start;
    start.Mission = &Mission;
    start.Map = &Map;
    start.Descriptions = mDescriptions.get();
    if (mTemplates != nullptr) {
      for (const auto& t : mTemplates->data) start.AiTemplates.push_back(t.get());
    }
    start.Players = &Players;
    return start;
  }

  Shared::Battle::Common::MissionInfo Mission;
  Shared::Battle::Common::MapData Map;
  Shared::Battle::Common::PlayerDataSet Players;

 private:
  static std::unique_ptr<Shared::Battle::Common::SpawnPointData> Point(int32_t id, const std::string& name,
                                                                       Shared::Battle::Common::SpawnPointType type,
                                                                       Shared::Battle::Common::Team team,
                                                                       Geom2d::Vector at, int32_t presets,
                                                                       int16_t desc) {
    using namespace Shared::Battle::Common;
    auto data = std::make_unique<SpawnPointData>();
    data->IDProp = id;
    data->NameProp = name;
    data->Position = at;
    data->SpawnPointType = type;
    data->Team = team;
    data->Mode = SpawnPointMode::Regular;
    for (int32_t i = 0; i < presets; ++i) {
      auto preset = std::make_unique<UnitPreset>();
      preset->UnitDescriptionID = desc;
      preset->PositionOffset = Geom2d::Vector(float(i) * 0.25f, 0);
      preset->StrategyType = StrategyType::TemplateStrategy;
      preset->StrategyTemplateId = AiBattle::TOWER_TEMPLATE;
      data->Presets.push_back(std::move(preset));
    }
    return data;
  }

  AiBattle::Files mFiles;
  std::unique_ptr<Shared::Battle::Common::AiTemplateDescContainer> mTemplates;
  std::unique_ptr<Shared::Battle::Common::Descriptions> mDescriptions;
};

}  // namespace Testing::Trusted
