#pragma once

// The player's aggregator missions building as the server sends it (the
// rolled map points, the reward bar and battle pass progress, generation
// and reset times, power caps, season and point sums), the requests that
// start a map point's mission, report its outcome and read the daily or
// season leaderboard, and the server's notice of a season's end.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "meta/models/BattlePassModels.h"
#include "meta/models/BuildingModels.h"
#include "meta/models/HeroFrags.h"
#include "meta/models/QuestModels.h"

namespace Shared::CommonData::Yal {
class AggregatorMissionsBuildingItemDescription;
}

namespace Shared::Meta::Common {

class AggregatorMissionsMapPointClient final : public Serializer::IDataStruct {
 public:
  // The point within the building data's map points.
  int32_t Index = 0;
  // The rolled mission within that point's own pool.
  int32_t MissionIndex = 0;
  std::vector<std::unique_ptr<AggregatorMissionsQuestClient>> MissionQuests;
  float RequiredPower = 0;
  int32_t Points = 0;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class AggregatorMissionsBuildingClientItem final : public Shared::ArvMeta::Items::BuildingItem {
 public:
  AggregatorMissionsBuildingClientItem() = default;

  std::vector<std::unique_ptr<AggregatorMissionsMapPointClient>> MapPoints;
  std::unique_ptr<RewardBarClientComponent> RewardBar;
  std::unique_ptr<BattlePassClientComponent> BattlePass;
  int32_t NextGenerateTime = 0;
  int32_t NextBattlePassResetTime = 0;
  std::vector<float> MaxMissionPowers;
  int32_t SeasonNumber = 0;
  bool HasDailyLeaderBoard = false;
  bool HasSeasonLeaderBoard = false;
  int32_t GenerationPointsSum = 0;
  int32_t SeasonPointsSum = 0;

  const CommonData::Yal::AggregatorMissionsBuildingItemDescription* aggregatorMissionsBuildingDescription = nullptr;

  uint8_t ItemDescType() const override;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
  // A description of another class raises ItemUpdateException before
  // anything changes; the battle pass gets its description from the data.
  void OnUpdate(const Shared::ArvMeta::Items::ItemsDescriptions& itemsDescriptions) override;
};

class AggregatorMissionsLeaderBoardClientEntry final : public Serializer::IDataStruct {
 public:
  int64_t PlayerId = 0;
  std::string PlayerName;
  int32_t Place = 0;
  int32_t Points = 0;
  bool HasBattlePass = false;
  int32_t BattlePassLevel = 0;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The entries of one rank range.
class AggregatorMissionsLeaderBoardClientRange final : public Serializer::IDataStruct {
 public:
  std::vector<std::unique_ptr<AggregatorMissionsLeaderBoardClientEntry>> Entries;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class AggregatorMissionsSeasonEndNotification final : public Serializer::IDataStruct {
 public:
  int32_t SeasonNumber = 0;
  std::unique_ptr<CommonData::Yal::GeneratedDropItems> GeneratedDropItems;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class StartAggregatorMissionRequest final : public Serializer::IDataStruct {
 public:
  Shared::ArvMeta::Items::ItemID HeroItemId;
  Shared::ArvMeta::Items::ItemID BuildingItemId;
  int32_t MapPointIndex = 0;
  int32_t ExpireTime = 0;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

enum class CompleteAggregatorMissionResultCode : uint8_t { Ok = 0, NotStarted = 1, Rerolled = 2 };

class CompleteAggregatorMissionRequest final : public Serializer::IDataStruct {
 public:
  class Response;
  uint8_t Stars = 0;
  float RemainingHp = 0;
  int32_t TotalDamage = 0;
  int32_t TotalHeal = 0;
  int32_t Duration = 0;
  bool IsWin = false;
  Shared::ArvMeta::HeroFragsMap HeroFrags;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The code first, then the drop, the stars and the points.
class CompleteAggregatorMissionRequest::Response final : public Serializer::IDataStruct {
 public:
  CompleteAggregatorMissionResultCode ResultCode = CompleteAggregatorMissionResultCode::Ok;
  std::unique_ptr<Shared::ArvMeta::ItemsDropData> DropItems;
  int32_t Stars = 0;
  int32_t Points = 0;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

enum class AggregatorMissionsGetLeaderBoardType : uint8_t { Daily = 0, Season = 1 };
enum class AggregatorMissionsGetLeaderBoardResultCode : uint8_t { Ok = 0, NoLeaderBoard = 1 };

class AggregatorMissionsGetLeaderBoardRequest final : public Serializer::IDataStruct {
 public:
  class Response;
  Shared::ArvMeta::Items::ItemID BuildingId;
  AggregatorMissionsGetLeaderBoardType LeaderBoardType = AggregatorMissionsGetLeaderBoardType::Daily;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Every field, whatever the code.
class AggregatorMissionsGetLeaderBoardRequest::Response final : public Serializer::IDataStruct {
 public:
  AggregatorMissionsGetLeaderBoardResultCode ResultCode = AggregatorMissionsGetLeaderBoardResultCode::Ok;
  std::vector<std::unique_ptr<AggregatorMissionsLeaderBoardClientRange>> Ranges;
  // The player's own place.
  int32_t Place = 0;
  // The mission generation the board belongs to.
  int32_t GenNumber = 0;
  int32_t ResetTime = 0;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

}  // namespace Shared::Meta::Common
