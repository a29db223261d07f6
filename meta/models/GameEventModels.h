#pragma once

// Game events as the server sends them: the running ones as items (the
// abstract event item with its quest and store kinds), the announced ones
// and the finished ones whose rewards wait, and the request that collects
// a finished event's reward.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "meta/database/Prices.h"
#include "meta/models/CommonModels.h"

namespace Shared::CommonData::Yal {
class GameEventDescription;
class QuestGameEventDescription;
class StoreGameEventDescription;
}  // namespace Shared::CommonData::Yal

namespace Shared::Meta::Common {

using Shared::ArvMeta::Items::ItemID;

class GameEventClientItem : public Shared::ArvMeta::Items::Item {
 public:
  bool Active = false;
  // Unix seconds.
  int32_t StartTime = 0;
  // Absent for an event without an end.
  std::optional<int32_t> EndTime;

  const CommonData::Yal::GameEventDescription* gameEventDescription = nullptr;

  // Active, StartTime, EndTime, then the item block.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
  // The event description, or none for another class.
  void OnUpdate(const Shared::ArvMeta::Items::ItemsDescriptions& itemsDescriptions) override;

 protected:
  GameEventClientItem() = default;
  GameEventClientItem(ItemID itemId, int16_t descId, bool active, int32_t startTime, std::optional<int32_t> endTime)
      : Item(itemId, descId), Active(active), StartTime(startTime), EndTime(endTime) {}
};

class QuestGameEventClientItem final : public GameEventClientItem {
 public:
  QuestGameEventClientItem() = default;
  QuestGameEventClientItem(ItemID itemId, int16_t descId, bool active, int32_t startTime, std::optional<int32_t> endTime)
      : GameEventClientItem(itemId, descId, active, startTime, endTime) {}

  const CommonData::Yal::QuestGameEventDescription* questGameEventDescription = nullptr;

  uint8_t ItemDescType() const override;
  void OnUpdate(const Shared::ArvMeta::Items::ItemsDescriptions& itemsDescriptions) override;
};

class StoreGameEventClientItem final : public GameEventClientItem {
 public:
  StoreGameEventClientItem() = default;
  StoreGameEventClientItem(ItemID itemId, int16_t descId, bool active, int32_t startTime, std::optional<int32_t> endTime)
      : GameEventClientItem(itemId, descId, active, startTime, endTime) {}

  const CommonData::Yal::StoreGameEventDescription* storeGameEventDescription = nullptr;

  uint8_t ItemDescType() const override;
  void OnUpdate(const Shared::ArvMeta::Items::ItemsDescriptions& itemsDescriptions) override;
};

enum class PendingGameEventType : uint8_t { StartTime = 0, Requirements = 1 };

// An announced event.
class PendingGameEvent final : public Serializer::IDataStruct {
 public:
  PendingGameEventType Type = PendingGameEventType::StartTime;
  int16_t DescId = 0;
  // No meaning for an event that starts on its requirements.
  int32_t StartTime = 0;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class PendingGameEvents final : public Serializer::IDataStruct {
 public:
  std::vector<std::unique_ptr<PendingGameEvent>> GameEvents;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// A finished event whose reward waits to be collected.
class CompletedGameEvent final : public Serializer::IDataStruct {
 public:
  Shared::ID<CompletedGameEvent> Id;
  int16_t DescId = 0;
  std::unique_ptr<CommonData::Yal::GeneratedDropItems> DropItems;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class CompletedGameEvents final : public Serializer::IDataStruct {
 public:
  std::vector<std::unique_ptr<CompletedGameEvent>> GameEvents;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class CollectGameEventRequest final : public Serializer::IDataStruct {
 public:
  CollectGameEventRequest() = default;
  explicit CollectGameEventRequest(Shared::ID<CompletedGameEvent> id) : Id(id) {}
  Shared::ID<CompletedGameEvent> Id;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

}  // namespace Shared::Meta::Common
