#pragma once

// The player's mine as the server sends it: what it produced since the
// server last counted, its hero slots and the time of the next pack, with
// the cap, tick and last pack time derived from the current grade; and the
// requests that seat a hero, take one out and collect what was produced.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "meta/models/BuildingModels.h"

namespace Shared::CommonData::Yal {
class MineBuildingItemDescription;
}

namespace Shared::ArvMeta::Mine {

using Items::ItemID;

class MineBuildingClient final : public Items::BuildingItem {
 public:
  MineBuildingClient() = default;
  MineBuildingClient(ItemID itemId, int16_t descId, int16_t grade, int32_t state, std::optional<int32_t> upgradeEndTime,
                     bool canSpeedup, int32_t generatedResourceCount, std::vector<std::unique_ptr<HeroSlotClient>> slots,
                     std::optional<int32_t> nextPackGenerateTime)
      : BuildingItem(itemId, descId, grade, state, upgradeEndTime, canSpeedup),
        GeneratedResourceCount(generatedResourceCount),
        Slots(std::move(slots)),
        NextPackGenerateTime(nextPackGenerateTime) {}

  // Produced and not collected, as of the server's last count.
  int32_t GeneratedResourceCount = 0;
  std::vector<std::unique_ptr<HeroSlotClient>> Slots;
  // Absent when the mine does not produce.
  std::optional<int32_t> NextPackGenerateTime;

  // Derived by OnUpdate from the grade step.
  const CommonData::Yal::MineBuildingItemDescription* mineBuildingItemDescription = nullptr;
  int32_t currentResourceLimit = 0;
  int32_t currentResourcePackTickSeconds = 0;
  std::optional<int32_t> lastPackGenerateTime;

  // "{0}, GeneratedResourceCount: {1}, NextPackGenerateTime: {2}, Slots: [{3}]"
  std::string ToString() const override;
  uint8_t ItemDescType() const override;
  // The count, the slots, the next pack time, then the building block.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
  // A description of another class or a grade past the mine's grade table
  // raises ItemUpdateException before anything changes.
  void OnUpdate(const Items::ItemsDescriptions& itemsDescriptions) override;
};

class StartMiningRequest final : public Serializer::IDataStruct {
 public:
  StartMiningRequest() = default;
  StartMiningRequest(ItemID buildingItemId, ItemID heroItemId, uint8_t slotIndex)
      : HeroItemId(heroItemId), BuildingItemId(buildingItemId), SlotIndex(slotIndex) {}
  ItemID HeroItemId;
  ItemID BuildingItemId;
  uint8_t SlotIndex = 0;
  // The hero before the mine.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class StopMiningRequest final : public Serializer::IDataStruct {
 public:
  StopMiningRequest() = default;
  StopMiningRequest(ItemID buildingItemId, ItemID heroItemId) : BuildingItemId(buildingItemId), HeroItemId(heroItemId) {}
  ItemID BuildingItemId;
  ItemID HeroItemId;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class CollectMinedResourcesRequest final : public Serializer::IDataStruct {
 public:
  CollectMinedResourcesRequest() = default;
  explicit CollectMinedResourcesRequest(ItemID buildingItemId) : BuildingItemId(buildingItemId) {}
  ItemID BuildingItemId;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

}  // namespace Shared::ArvMeta::Mine
