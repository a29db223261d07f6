#pragma once

// The aggregator missions building: a seasonal map of mission points, each
// rolling a mission from its pool; stars and points feed a daily and a
// season leaderboard with rewards by rank range; a reward bar and an
// embedded battle pass. The server rolls, scores and ranks.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "meta/buildings/BuildingDescriptions.h"
#include "meta/database/Drops.h"
#include "meta/database/Requirements.h"
#include "meta/events/BattlePassDescriptions.h"
#include "meta/events/QuestDescriptions.h"
#include "meta/items/MailDescriptions.h"

namespace Shared::CommonData::Yal {

// A grade step of the building (type id 656).
class AggregatorMissionsBuildingGradeDescription final : public BuildingItemLevel {
 public:
  AggregatorMissionsBuildingGradeDescription() = default;
  std::vector<float> MissionToPowerCoeffs;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The scoring coefficients (type id 664); the server scores.
class AggregatorMissionsPointsCoeffs final : public Serializer::IDataStruct {
 public:
  float HpCoeff = 0;
  float TimeBasePoints = 0;
  float TimeCoeff = 0;
  // By stars won.
  std::vector<float> StarCoeffs;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// A mission of a map point's pool (type id 655).
class AggregatorMissionsMissionDescription final : public Serializer::IDataStruct {
 public:
  std::string MissionUid;
  // Roll weight in the pool.
  int32_t Weight = 0;
  RecordList<Requirement> RollRequirements;
  RecordList<Requirement> StartRequirements;
  RecordList<AggregatorMissionsQuestSlotDescription> QuestSlots;
  // An AggregatorMissionMutatorVisualDescription id.
  int16_t MutatorId = 0;
  std::string MissionTypeIcon;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// A point of the season map (type id 654).
class AggregatorMissionsMapPointDescription final : public Serializer::IDataStruct {
 public:
  // What opens the point.
  RecordList<PlayerRequirement> Requirements;
  RecordList<AggregatorMissionsMissionDescription> MissionPool;
  std::unique_ptr<DropItems> FirstCompleteReward;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// A power cap chosen by requirements (type id 665).
class AggregatorMissionsMaxMissionPowerDescription final : public Serializer::IDataStruct {
 public:
  RecordList<Requirement> Requirements;
  float MaxMissionPower = 0;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The look of a mission mutator (type id 670).
class AggregatorMissionMutatorVisualDescription final : public DescriptionBase {
 public:
  AggregatorMissionMutatorVisualDescription() = default;
  std::string Name;
  std::string Description;
  std::string Icon;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// A leaderboard with rewards by rank range (type id 682).
class AggregatorMissionsLeaderBoardDescription final : public Serializer::IDataStruct {
 public:
  // A rank range with its reward; its kind is fixed by the class and not on
  // the wire.
  class Range : public Serializer::IDataStruct {
   public:
    enum class RangeType : uint8_t { Count = 0, Percent = 1 };

    // The first and last place shown for the range (type id 686).
    class VisualDescription final : public Serializer::IDataStruct {
     public:
      int32_t StartValue = 0;
      int32_t FinishValue = 0;
      bool Serialize(Serializer::IBinarySerializer& dst) override;
    };

    RangeType Type() const { return mType; }

    std::unique_ptr<DropItems> Reward;
    std::unique_ptr<AggregatorMissionsLeaderBoardRewardMailMessageDescription> RewardMailMessage;
    std::unique_ptr<VisualDescription> Visual;

    // The shared part: Reward, RewardMailMessage, Visual.
    bool Serialize(Serializer::IBinarySerializer& dst) override;

   protected:
    explicit Range(RangeType type) : mType(type) {}

   private:
    RangeType mType;
  };

  // Type id 684.
  class CountRange final : public Range {
   public:
    CountRange() : Range(RangeType::Count) {}
    int32_t MaxPlayersCount = 0;
    bool Serialize(Serializer::IBinarySerializer& dst) override;
  };

  // Type id 683.
  class PercentRange final : public Range {
   public:
    PercentRange() : Range(RangeType::Percent) {}
    float MaxPlayersPercent = 0;
    bool Serialize(Serializer::IBinarySerializer& dst) override;
  };

  // The board is open to players who meet them.
  RecordList<Requirement> OpenRequirements;
  // Each with its type id.
  RecordList<Range> Ranges;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The building's data (type id 652).
class AggregatorMissionsBuildingDataDescription final : public DescriptionBase {
 public:
  AggregatorMissionsBuildingDataDescription() = default;

  RecordList<AggregatorMissionsBuildingGradeDescription> Grades;
  std::unique_ptr<DropItems> StarDrop;
  std::unique_ptr<AggregatorMissionsPointsCoeffs> PointsCoeffs;
  // Index = map point index.
  RecordList<AggregatorMissionsMapPointDescription> MapPoints;
  std::unique_ptr<RewardBarComponentDescription> RewardBar;
  std::unique_ptr<BattlePassComponentDescription> BattlePass;
  RecordList<AggregatorMissionsMaxMissionPowerDescription> MaxMissionPowers;
  std::unique_ptr<AggregatorMissionsLeaderBoardDescription> DailyLeaderBoard;
  std::unique_ptr<AggregatorMissionsLeaderBoardDescription> SeasonLeaderBoard;
  // Hour of the day at which missions are generated.
  int32_t GenerateMissionsHour = 0;
  // Day counts of the season change, the missions' generation and the
  // battle pass reset.
  int32_t SeasonChangeDaysNDay = 0;
  int32_t GenerateMissionsEventNDay = 0;
  int32_t ResetBattlePassEveryNDay = 0;
  int32_t MinScore = 0;
  std::string aggregatorScoreIcon;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The aggregator missions building (type id 653, kind
// AggregatorMissionsBuilding); its grades are the data record's.
class AggregatorMissionsBuildingItemDescription final : public BuildingItemDescription {
 public:
  AggregatorMissionsBuildingItemDescription() = default;

  // Id of the data record.
  int16_t DataId = 0;
  // Set at post-processing.
  const AggregatorMissionsBuildingDataDescription* Data = nullptr;

  // None without resolved data.
  PtrListView<ItemLevel> Grades() const override;
  PtrListView<BuildingItemLevel> BuildingGrades() const override;

  ItemType ItemDescType2() const override { return ItemType::AggregatorMissionsBuilding; }
  // A DataId without a record refuses the file (DescriptionsLoadException).
  void OnPostprocess(ItemsDescriptions& itemsDescriptions) override;
  // DataId, then the building block.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

}  // namespace Shared::CommonData::Yal
