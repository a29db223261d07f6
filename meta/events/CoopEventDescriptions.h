#pragma once

// The co-op event: co-operative battles on event maps that change at a fixed
// hour, map power by the player's highest level, win and lose drops, map
// rewards unlocked by the event's stars, and paid revives.

#include <cstdint>
#include <memory>
#include <string>

#include "meta/database/Drops.h"
#include "meta/database/Prices.h"
#include "meta/events/GameEventDescriptions.h"

namespace Shared::CommonData::Yal {

class CoopGameEventDescriptionData;

// The co-op event (type id 573, kind CoopGameEvent); the wire form is that
// of the event base.
class CoopGameEventDescription final : public GameEventDescription {
 public:
  // One event map (type id 585).
  class MapDescription final : public DescriptionBase {
   public:
    MapDescription() = default;
    // The shown drops are not set by it.
    MapDescription(int16_t id, std::string tag, std::string mapGuid, std::string name, std::string icon, float order);

    // The battle map (mission) the map plays.
    std::string MapGuid;
    std::string Name;
    std::string Icon;
    RecordList<DropItem> FakeDropItems;
    float Order = 0;

    bool Serialize(Serializer::IBinarySerializer& dst) override;
  };

  // The map power of players whose highest level reaches FromMaxLevel
  // (type id 574).
  class BucketDescription final : public DescriptionBase {
   public:
    BucketDescription() = default;
    int32_t FromMaxLevel = 0;
    int32_t MapPower = 0;
    bool Serialize(Serializer::IBinarySerializer& dst) override;
  };

  // A map reward, collected by its id (type id 580).
  class RewardDescription final : public DescriptionBase {
   public:
    RewardDescription() = default;
    int32_t MinStars = 0;
    std::unique_ptr<DropItems> Drop;
    RecordList<Yal::FakeDrop> FakeDrop;
    bool Serialize(Serializer::IBinarySerializer& dst) override;
  };

  // A revive price from MinCount revives bought on (type id 582).
  class BuyCount final : public Serializer::IDataStruct {
   public:
    int32_t MinCount = 0;
    std::unique_ptr<Yal::Price> Price;
    bool Serialize(Serializer::IBinarySerializer& dst) override;
  };

  CoopGameEventDescription() = default;
  const CoopGameEventDescriptionData* CoopData = nullptr;

  ItemType ItemDescType2() const override { return ItemType::CoopGameEvent; }
  const GameEventDescriptionData* Data() const override;
  void OnPostprocess(ItemsDescriptions& itemsDescriptions) override;
};

// The rules of a co-op event (type id 608).
class CoopGameEventDescriptionData final : public GameEventDescriptionData {
 public:
  CoopGameEventDescriptionData() = default;

  RecordList<CoopGameEventDescription::MapDescription> MapsData;
  // Hour of the day at which the current map changes.
  uint8_t MapChangeHour = 0;
  RecordList<CoopGameEventDescription::BucketDescription> BucketDescriptions;
  std::unique_ptr<DropItems> WinDrop;
  std::unique_ptr<DropItems> LoseDrop;
  RecordList<CoopGameEventDescription::RewardDescription> MapRewards;
  // The event's star item.
  int16_t StarItem = 0;
  RecordList<CoopGameEventDescription::BuyCount> RevivePrices;

  GameEventType EventType() const override { return GameEventType::Coop; }
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

inline const GameEventDescriptionData* CoopGameEventDescription::Data() const { return CoopData; }

}  // namespace Shared::CommonData::Yal
