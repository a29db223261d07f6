#pragma once

// Daily missions: a building whose stages hold a pool of battle missions
// and chains of missions; the server rolls the player's chains, refreshes
// the offered list on a period and adds chains for a price.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "meta/buildings/BuildingDescriptions.h"
#include "meta/buildings/ShopDescriptions.h"
#include "meta/database/Drops.h"
#include "meta/database/Requirements.h"

namespace Shared::CommonData::Yal {

// A battle mission of a stage's pool (type id 462).
class DailyMissionDescription final : public DescriptionBase {
 public:
  DailyMissionDescription() = default;
  // Uid of the battle mission played.
  std::string _resourceMapName;
  RecordList<PlayerRequirement> RollRequirements;

  const std::string& ResourceMapName() const { return _resourceMapName; }
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// A chain of missions (type id 477).
class DailyMissionChainDescription final : public DescriptionBase {
 public:
  // One mission of the chain (type id 478).
  class MissionSettings final : public Serializer::IDataStruct {
   public:
    // The mission's settings by how often the chain was fully completed
    // (type id 479).
    class FullCompletedNumberSettings final : public Serializer::IDataStruct {
     public:
      // Recommended power.
      int32_t _power = 0;
      std::unique_ptr<DropItems> _missionCompleteDrop;
      int32_t Power() const { return _power; }
      const DropItems* MissionCompleteDrop() const { return _missionCompleteDrop.get(); }
      bool Serialize(Serializer::IBinarySerializer& dst) override;
    };

    RecordList<FullCompletedNumberSettings> _chainFullCompletedNumberSettings;
    const RecordList<FullCompletedNumberSettings>& ChainFullCompletedNumberSettings() const {
      return _chainFullCompletedNumberSettings;
    }
    bool Serialize(Serializer::IBinarySerializer& dst) override { return dst.Add(_chainFullCompletedNumberSettings); }
  };

  DailyMissionChainDescription() = default;
  DailyMissionChainDescription(int16_t id, std::string tag, RecordList<MissionSettings> missions, int32_t rollWeight,
                               int16_t missionTypeDescId, RecordList<PlayerRequirement> rollRequirements,
                               RecordList<Requirement> heroRequirements, std::string name, std::string description);

  // In playing order.
  RecordList<MissionSettings> _missions;
  int32_t _rollWeight = 0;
  RecordList<PlayerRequirement> _rollRequirements;
  // A DailyMissionTypes id.
  int16_t _missionTypeDescId = 0;
  // What the hero who plays the chain must meet.
  RecordList<Requirement> _heroRequirements;
  std::string _name;
  std::string _description;

  const RecordList<MissionSettings>& Missions() const { return _missions; }
  int32_t RollWeight() const { return _rollWeight; }
  const RecordList<PlayerRequirement>& RollRequirements() const { return _rollRequirements; }
  int16_t MissionType() const { return _missionTypeDescId; }
  const RecordList<Requirement>& HeroRequirements() const { return _heroRequirements; }
  const std::string& Name() const { return _name; }
  const std::string& Description() const { return _description; }

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// A stage of the daily missions building (type id 497).
class DailyMissionsBuildingStageDescription final : public StageDescription {
 public:
  DailyMissionsBuildingStageDescription() = default;

  RecordList<DailyMissionDescription> _dailyMissionsPool;
  RecordList<DailyMissionChainDescription> _chains;
  // Chains in an offered list.
  int32_t _chainsCount = 0;
  int32_t _missionsChainsListUpdateMinutes = 0;
  bool mGenerateFullListOnStageChange = false;
  int32_t ReplaceAllMissionsPeriodMinutes = 0;

  const RecordList<DailyMissionDescription>& DailyMissionsPool() const { return _dailyMissionsPool; }
  const RecordList<DailyMissionChainDescription>& Chains() const { return _chains; }
  int32_t ChainsCount() const { return _chainsCount; }
  SystemTimeSpan MissionsChainsListUpdatePeriod() const { return MinutesSpan(_missionsChainsListUpdateMinutes); }
  bool GenerateFullListOnStageChange() const { return mGenerateFullListOnStageChange; }

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The daily missions building (type id 463, kind DailyMissionBuilding).
class DailyMissionsBuildingItemDescription final : public DefaultBuildingItemDescription, public IWithStages {
 public:
  DailyMissionsBuildingItemDescription() = default;

  std::vector<int16_t> StageIds;
  int32_t _oldChainsTimeoutMinutes = 0;
  int16_t _startStageId = 0;
  // Hour of the day at which the daily lists reset.
  int32_t ResetHour = 0;
  // The prices of adding a chain by hand.
  std::unique_ptr<ReRollDescription> ForceAddChainDescriptions;

  // Resolved at post-processing; absent for no stage ids, holes for ids the
  // table lacks.
  std::optional<std::vector<const DailyMissionsBuildingStageDescription*>> _stages;

  SystemTimeSpan OldChainsTimeout() const { return MinutesSpan(_oldChainsTimeoutMinutes); }
  int16_t StartStageId() const override { return _startStageId; }
  PtrListView<StageDescription> Stages() const override { return _stages; }
  PtrListView<DailyMissionsBuildingStageDescription> TypedStages() const { return _stages; }

  ItemType ItemDescType2() const override { return ItemType::DailyMissionBuilding; }
  void OnPostprocess(ItemsDescriptions& itemsDescriptions) override;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// A daily mission type (type id 430): unlike the other records here, the
// id and tag come first.
class DailyMissionTypes final : public DescriptionBase {
 public:
  DailyMissionTypes() = default;
  std::string iconTexture;
  uint32_t colorA = 0;
  uint32_t colorB = 0;
  uint32_t textColor = 0;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

}  // namespace Shared::CommonData::Yal
