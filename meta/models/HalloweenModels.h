#pragma once

// The Halloween event as the server sends it (the state of each map of the
// current day and when the next map, tickets and revives come) and the
// requests that start a day's mission with a hero, report its outcome and
// buy a revive.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "meta/models/GameEventModels.h"
#include "meta/models/HeroFrags.h"

namespace Shared::CommonData::Yal {
class HalloweenGameEventDescription;
}

namespace Shared::Meta::Common {

class HalloweenGameEventClientMap final : public Serializer::IDataStruct {
 public:
  bool Available = false;
  int32_t CompletedCount = 0;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class HalloweenGameEventClientItem final : public GameEventClientItem {
 public:
  HalloweenGameEventClientItem() = default;
  HalloweenGameEventClientItem(ItemID itemId, int16_t descId, bool active, int32_t startTime,
                               std::optional<int32_t> endTime)
      : GameEventClientItem(itemId, descId, active, startTime, endTime) {}

  std::vector<std::unique_ptr<HalloweenGameEventClientMap>> Maps;
  std::optional<int32_t> NextMapAvailableTime;
  std::optional<int32_t> TicketsRestoreTime;
  std::optional<int32_t> RevivesRestoreTime;

  const CommonData::Yal::HalloweenGameEventDescription* halloweenGameEventDescription = nullptr;

  uint8_t ItemDescType() const override;
  // The maps, the three times, then the event block.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
  void OnUpdate(const Shared::ArvMeta::Items::ItemsDescriptions& itemsDescriptions) override;
};

class HalloweenStartMissionRequest final : public Serializer::IDataStruct {
 public:
  HalloweenStartMissionRequest() = default;
  HalloweenStartMissionRequest(ItemID gameEventId, ItemID heroId, int32_t dayIndex, int32_t missionIndex)
      : GameEventId(gameEventId), DayIndex(dayIndex), MissionIndex(missionIndex), HeroId(heroId) {}
  ItemID GameEventId;
  int32_t DayIndex = 0;
  // The map within the day.
  int32_t MissionIndex = 0;
  ItemID HeroId;
  // The event, the day and the mission, then the hero.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

enum class CompleteHalloweenMissionResultCode : uint8_t { Ok = 0, NotStarted = 1, EventNotFound = 2 };

class HalloweenCompleteMissionRequest final : public Serializer::IDataStruct {
 public:
  class Response;
  bool Success = false;
  Shared::ArvMeta::HeroFragsMap HeroFrags;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The code first, then the drop.
class HalloweenCompleteMissionRequest::Response final : public Serializer::IDataStruct {
 public:
  CompleteHalloweenMissionResultCode ResultCode = CompleteHalloweenMissionResultCode::Ok;
  std::unique_ptr<Shared::ArvMeta::ItemsDropData> DropItems;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

enum class HalloweenGameEventReviveResultCode : uint8_t { Ok = 0, MissionNotStarted = 1, EventNotFound = 2 };

class HalloweenGameEventReviveRequest final : public Serializer::IDataStruct {
 public:
  class Response;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class HalloweenGameEventReviveRequest::Response final : public Serializer::IDataStruct {
 public:
  HalloweenGameEventReviveResultCode ResultCode = HalloweenGameEventReviveResultCode::Ok;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

}  // namespace Shared::Meta::Common
