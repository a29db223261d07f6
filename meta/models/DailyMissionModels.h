#pragma once

// The player's daily missions building as the server sends it (the offered
// chains with their next mission and progress, the stage, the refresh
// times and the price of adding a chain), the extra enemies the server
// adds to a started mission, and the requests that start a chain's next
// mission and report its outcome.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "meta/models/BuildingModels.h"
#include "meta/models/HeroFrags.h"
#include "serializer/extensions/Guid.h"

namespace Shared::CommonData::Yal {
class DailyMissionChainDescription;
class DailyMissionsBuildingItemDescription;
class DailyMissionsBuildingStageDescription;
}  // namespace Shared::CommonData::Yal

namespace Meta::Common::Yal {

// An extra enemy unit of a started mission.
class ExtraMobInfo final : public Serializer::IDataStruct {
 public:
  int16_t DescId = 0;
  int16_t SkinDescId = 0;
  // The behaviour template of the unit.
  int32_t TemplateStrategyId = 0;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class StartMissionResponse final : public Serializer::IDataStruct {
 public:
  std::vector<std::unique_ptr<ExtraMobInfo>> ExtraMobInfos;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

}  // namespace Meta::Common::Yal

namespace Shared::ArvMeta::DailyMissions {

using Items::ItemID;

class DailyMissionClient final : public Serializer::IDataStruct {
 public:
  int32_t RecommendedPower() const { return _recommendedPower; }
  // A mission of the current stage's pool.
  int16_t MissionDescId() const { return _missionDescId; }
  // The offered mission as the server numbered it.
  int16_t MissionId() const { return _missionId; }
  const CommonData::Yal::DropItems* DropItems() const { return _dropItems.get(); }

  int32_t _recommendedPower = 0;
  int16_t _missionDescId = 0;
  int16_t _missionId = 0;
  std::unique_ptr<CommonData::Yal::DropItems> _dropItems;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class DailyMissionsChainClient final : public Serializer::IDataStruct {
 public:
  const Serializer::Guid& ChainId() const { return _chainId; }
  int16_t ChainDescId() const { return _chainDescId; }
  // Null when the chain has none.
  const DailyMissionClient* NextMission() const { return _nextMission.get(); }
  int32_t CompletedMissionsCount() const { return _completedMissionsCount; }
  int32_t MissionsCount() const { return _missionsCount; }
  bool Collected() const { return _collected; }

  Serializer::Guid _chainId;
  int16_t _chainDescId = 0;
  std::unique_ptr<DailyMissionClient> _nextMission;
  int32_t _completedMissionsCount = 0;
  int32_t _missionsCount = 0;
  bool _collected = false;

  // Set by the building's OnUpdate.
  const CommonData::Yal::DailyMissionChainDescription* dailyMissionChainDescription = nullptr;

  // The chain id as its 16 bytes.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class DailyMissionBuildingClient final : public Items::BuildingItem, public CommonData::Yal::IWithStage {
 public:
  // Uncollected chains first, then by chain id in GUID order (the 32-bit
  // field, the two 16-bit fields, the eight bytes, unsigned); missing
  // chains last. Every tie is broken, so a plain sort is stable enough.
  class MissionsChainsComparer {
   public:
    static const MissionsChainsComparer Instance;
    bool operator()(const std::unique_ptr<DailyMissionsChainClient>& a,
                    const std::unique_ptr<DailyMissionsChainClient>& b) const;
  };

  DailyMissionBuildingClient() = default;

  std::optional<int32_t> NextDailyMissionsListUpdateDate() const { return _nextDailyMissionsListUpdateDate; }
  // Null for a list the server sent as absent.
  const std::optional<std::vector<std::unique_ptr<DailyMissionsChainClient>>>& MissionsChains() const {
    return _missionsChains;
  }
  int16_t StageId() const override { return _stageId; }

  std::optional<int32_t> _nextDailyMissionsListUpdateDate;
  std::optional<std::vector<std::unique_ptr<DailyMissionsChainClient>>> _missionsChains;
  int16_t _stageId = 0;
  std::optional<int32_t> NextReplaceDailyMissionsDate;
  std::unique_ptr<CommonData::Yal::Price> ForceAddChainPrice;

  const CommonData::Yal::DailyMissionsBuildingItemDescription* dailyMissionsBuildingItemDescription = nullptr;
  // Kept when an update names a stage the description lacks.
  const CommonData::Yal::DailyMissionsBuildingStageDescription* currentStageDescription = nullptr;

  // "{0}, NextDailyMissionsListUpdateDate: {1}, StageId: {2},
  // NextReplaceDailyMissionsDate: {3}"
  std::string ToString() const override;
  uint8_t ItemDescType() const override;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
  // A description of another class or an absent chain list raises
  // ItemUpdateException before anything changes; the chains are sorted.
  void OnUpdate(const Items::ItemsDescriptions& itemsDescriptions) override;
};

enum class CompleteDailyMissionResultCode : uint8_t { Ok = 0, NotStarted = 1 };

class CompleteDailyMissionRequest final : public Serializer::IDataStruct {
 public:
  class Response;
  bool Success = false;
  HeroFragsMap HeroFrags;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The code first, then the drop.
class CompleteDailyMissionRequest::Response final : public Serializer::IDataStruct {
 public:
  CompleteDailyMissionResultCode ResultCode = CompleteDailyMissionResultCode::Ok;
  std::unique_ptr<ItemsDropData> DropItems;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

}  // namespace Shared::ArvMeta::DailyMissions

namespace Shared::Meta::Common {

class StartDailyMissionRequest final : public Serializer::IDataStruct {
 public:
  class Response;
  StartDailyMissionRequest() = default;
  StartDailyMissionRequest(Serializer::Guid chainId, Shared::ArvMeta::Items::ItemID heroItemId,
                           Shared::ArvMeta::Items::ItemID buildingItemId, int32_t expireTime)
      : ChainId(chainId), HeroItemId(heroItemId), DailyMissionsBuildingItemId(buildingItemId), ExpireTime(expireTime) {}
  Serializer::Guid ChainId;
  Shared::ArvMeta::Items::ItemID HeroItemId;
  Shared::ArvMeta::Items::ItemID DailyMissionsBuildingItemId;
  // Seconds.
  int32_t ExpireTime = 0;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// A 32-bit code first, then the extra enemies.
class StartDailyMissionRequest::Response final : public Serializer::IDataStruct {
 public:
  enum class ResultCode : int32_t { Ok = 0, ChainIsOld = 1 };
  ResultCode Result = ResultCode::Ok;
  std::vector<std::unique_ptr<::Meta::Common::Yal::ExtraMobInfo>> ExtraMobInfos;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

}  // namespace Shared::Meta::Common
