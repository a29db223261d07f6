#pragma once

// The player's story building (stars won per mission, act rewards
// collected) and tower (current and highest mission, daily and one-time
// rewards waiting, generation times, revives used) as the server sends
// them; the requests that start a mission with chosen heroes, report its
// outcome and collect rewards; and the tower leaderboard query.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "meta/models/BuildingModels.h"
#include "meta/models/HeroFrags.h"

namespace Shared::CommonData::Yal {
class StoryMissionsBuildingItemDescription;
class TowerMissionDescription;
class TowerMissionsBuildingItemDescription;
}  // namespace Shared::CommonData::Yal

namespace Shared::ArvMeta::StoryMissions {

// The player's side of an act, apart from the design record of the same
// name.
class StoryAct final : public Serializer::IDataStruct {
 public:
  std::string ActUid;
  // The act rewards collected.
  std::vector<uint8_t> CollectedRewardsIds;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class StoryMission final : public Serializer::IDataStruct {
 public:
  std::string ActUid;
  std::string MissionUid;
  uint8_t Stars = 0;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

}  // namespace Shared::ArvMeta::StoryMissions

namespace Shared::ArvMeta::Items {

class StoryMissionsBuildingItem final : public BuildingItem {
 public:
  StoryMissionsBuildingItem() = default;

  std::vector<std::unique_ptr<StoryMissions::StoryAct>> Acts;
  std::vector<std::unique_ptr<StoryMissions::StoryMission>> Missions;

  const CommonData::Yal::StoryMissionsBuildingItemDescription* storyMissionsBuildingItemDescription = nullptr;

  // "{0}, Acts: {1}, Missions: {2}" with the lists' lengths.
  std::string ToString() const override;
  uint8_t ItemDescType() const override;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
  void OnUpdate(const ItemsDescriptions& itemsDescriptions) override;
};

}  // namespace Shared::ArvMeta::Items

namespace Shared::Meta::Common {

using Shared::ArvMeta::Items::ItemID;

class TowerMissionsBuildingClientItem final : public Shared::ArvMeta::Items::BuildingItem {
 public:
  TowerMissionsBuildingClientItem() = default;

  bool MissionInProgress = false;
  // The current mission's index in the tower's missions.
  int16_t MissionId = 0;
  int16_t MaxMissionId = 0;
  int32_t GenerateTime = 0;
  int16_t DailyRewardMissionId = 0;
  bool DailyRewardAvailable = false;
  int32_t DailyRewardGenerateTime = 0;
  std::vector<int16_t> AvailableRewardMissionIds;
  int16_t ReviveHeroesCount = 0;

  const CommonData::Yal::TowerMissionsBuildingItemDescription* towerBuildingItemDescription = nullptr;
  // The hero slots of the current grade, indexes from 0; kept for a grade
  // outside the grade list.
  std::vector<std::unique_ptr<Shared::ArvMeta::HeroSlotClient>> slots;
  const CommonData::Yal::TowerMissionDescription* currentMission = nullptr;

  // "{0}, MissionInProgress: {1}, MissionId: {2}, MaxMissionId: {3},
  // GenerateTime: {4}, DailyRewardMissionId: {5}, DailyRewardAvailable: {6},
  // AvailableRewards: {7}, DailyRewardGenerateTime: {8}, ReviveHeroesCount: {9}"
  std::string ToString() const override;
  uint8_t ItemDescType() const override;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
  // A description of another class or a MissionId outside the tower's
  // missions raises ItemUpdateException before anything changes.
  void OnUpdate(const Shared::ArvMeta::Items::ItemsDescriptions& itemsDescriptions) override;
};

class PlayerShortModel final : public Serializer::IDataStruct {
 public:
  int64_t PlayerId = 0;
  std::string PlayerName;
  int16_t PlayerLevel = 0;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class StartStoryMissionRequest final : public Serializer::IDataStruct {
 public:
  std::string ActUid;
  std::string MissionUid;
  std::vector<ItemID> HeroItemIds;
  ItemID StoryMissionsBuildingItemId;
  // Seconds.
  int32_t ExpireTime = 0;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

enum class CompleteStoryMissionResultCode : uint8_t { Ok = 0, NotStarted = 1 };

class CompleteStoryMissionRequest final : public Serializer::IDataStruct {
 public:
  class Response;
  uint8_t Stars = 0;
  bool IsWin = false;
  Shared::ArvMeta::HeroFragsMap HeroFrags;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The code first, then the reward.
class CompleteStoryMissionRequest::Response final : public Serializer::IDataStruct {
 public:
  CompleteStoryMissionResultCode ResultCode = CompleteStoryMissionResultCode::Ok;
  std::unique_ptr<Shared::ArvMeta::ItemsDropData> Reward;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class CollectActRewardRequest final : public Serializer::IDataStruct {
 public:
  class Response;
  ItemID StoryMissionsBuildingItemId;
  // The act uid.
  std::string ActId;
  uint8_t RewardId = 0;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class CollectActRewardRequest::Response final : public Serializer::IDataStruct {
 public:
  std::unique_ptr<Shared::ArvMeta::ItemsDropData> DropItems;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class StartTowerMissionRequest final : public Serializer::IDataStruct {
 public:
  ItemID BuildingItemId;
  std::vector<ItemID> HeroItemIds;
  int32_t ExpireTime = 0;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

enum class CompleteTowerMissionResultCode : uint8_t { Ok = 0, NotStarted = 1 };

class CompleteTowerMissionRequest final : public Serializer::IDataStruct {
 public:
  class Response;
  bool Success = false;
  Shared::ArvMeta::HeroFragsMap HeroFrags;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class CompleteTowerMissionRequest::Response final : public Serializer::IDataStruct {
 public:
  CompleteTowerMissionResultCode ResultCode = CompleteTowerMissionResultCode::Ok;
  std::unique_ptr<Shared::ArvMeta::ItemsDropData> Reward;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class TakeTowerMissionDailyRewardRequest final : public Serializer::IDataStruct {
 public:
  ItemID BuildingItemId;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class TakeTowerMissionOneTimeRewardRequest final : public Serializer::IDataStruct {
 public:
  ItemID BuildingItemId;
  int16_t MissionId = 0;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class ReviveHeroesTowerMissionsRequest final : public Serializer::IDataStruct {
 public:
  class Response;
  ItemID BuildingItemId;
  // The price of the next revive.
  std::unique_ptr<CommonData::Yal::Price> Price;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// No fields.
class ReviveHeroesTowerMissionsRequest::Response final : public Serializer::IDataStruct {
 public:
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

}  // namespace Shared::Meta::Common

namespace Shared::Meta::Common::LeaderBoard {

class LeaderBoardPlayerInfo final : public Serializer::IDataStruct {
 public:
  std::unique_ptr<PlayerShortModel> Player;
  int64_t Place = 0;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class GetTowerLeaderBoardInfoRequest final : public Serializer::IDataStruct {
 public:
  class Response;
  int32_t TopPlayersCount = 0;
  int32_t PlayersAroundCount = 0;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class GetTowerLeaderBoardInfoRequest::Response final : public Serializer::IDataStruct {
 public:
  std::vector<std::unique_ptr<LeaderBoardPlayerInfo>> TopPlayers;
  std::vector<std::unique_ptr<LeaderBoardPlayerInfo>> PlayersAround;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

}  // namespace Shared::Meta::Common::LeaderBoard
