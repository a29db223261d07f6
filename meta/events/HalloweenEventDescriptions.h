#pragma once

// The Halloween event: days of maps, each map one mission with a power and a
// reward; missions cost tickets unless free, tickets and revives restore by
// a count per period up to a cap, and the event has its own battle pass.

#include <cstdint>
#include <memory>
#include <string>

#include "meta/database/Drops.h"
#include "meta/events/GameEventDescriptions.h"

namespace Shared::CommonData::Yal {

// One map of a day (type id 617).
class HalloweenGameEventMapDescription final : public Serializer::IDataStruct {
 public:
  HalloweenGameEventMapDescription() = default;
  // The power is not set by it.
  HalloweenGameEventMapDescription(std::string missionUid, std::unique_ptr<DropItems> reward, bool isFree)
      : MissionUid(std::move(missionUid)), Reward(std::move(reward)), IsFree(isFree) {}

  std::string MissionUid;
  int32_t MissionPower = 0;
  std::unique_ptr<DropItems> Reward;
  // Starting the mission costs no tickets.
  bool IsFree = false;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// One event day (type id 616).
class HalloweenGameEventDayDescription final : public Serializer::IDataStruct {
 public:
  RecordList<HalloweenGameEventMapDescription> Maps;
  std::string Name;
  std::string Icon;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The days (type id 620).
class HalloweenGameEventMissionsDescription final : public Serializer::IDataStruct {
 public:
  RecordList<HalloweenGameEventDayDescription> Days;
  // Hour of the day at which the event day changes.
  uint8_t DayChangeHour = 0;
  // Index in Days of the first day.
  int32_t StartDayIndex = 0;

  // A mission by day index and map index within the day; null outside.
  const HalloweenGameEventMapDescription* Map(int32_t dayIndex, int32_t mapIndex) const {
    if (dayIndex < 0 || size_t(dayIndex) >= Days.size() || !Days[size_t(dayIndex)]) return nullptr;
    const auto& maps = Days[size_t(dayIndex)]->Maps;
    if (mapIndex < 0 || size_t(mapIndex) >= maps.size()) return nullptr;
    return maps[size_t(mapIndex)].get();
  }

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Tickets (type id 618).
class HalloweenGameEventTicketsDescription final : public Serializer::IDataStruct {
 public:
  int16_t TicketItemDescId = 0;
  // Tickets spent to start a mission.
  int32_t MissionStartPrice = 0;
  int32_t TicketRestorePeriodMinutes = 0;
  int32_t TicketRestoreCount = 0;
  int32_t TicketRestoreCap = 0;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Revives (type id 619).
class HalloweenGameEventRevivesDescription final : public Serializer::IDataStruct {
 public:
  int16_t ReviveItemDescId = 0;
  int32_t RevivePrice = 0;
  int32_t RestorePeriodMinutes = 0;
  int32_t RestoreCount = 0;
  int32_t RestoreCap = 0;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The rules of a Halloween event (type id 614).
class HalloweenGameEventDescriptionData final : public GameEventDescriptionData {
 public:
  HalloweenGameEventDescriptionData() = default;

  std::unique_ptr<HalloweenGameEventMissionsDescription> Missions;
  std::unique_ptr<HalloweenGameEventTicketsDescription> Tickets;
  std::unique_ptr<HalloweenGameEventRevivesDescription> Revives;
  // The event's battle pass item, and its battle pass game event.
  int16_t BattlePassItemDescId = 0;
  int16_t BattlePassEventDescId = 0;

  GameEventType EventType() const override { return GameEventType::Halloween; }
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The Halloween event (type id 615, kind HalloweenGameEvent); the wire form
// is that of the event base.
class HalloweenGameEventDescription final : public GameEventDescription {
 public:
  HalloweenGameEventDescription() = default;
  const HalloweenGameEventDescriptionData* TypedData = nullptr;

  ItemType ItemDescType2() const override { return ItemType::HalloweenGameEvent; }
  const GameEventDescriptionData* Data() const override { return TypedData; }
  void OnPostprocess(ItemsDescriptions& itemsDescriptions) override;
};

}  // namespace Shared::CommonData::Yal
