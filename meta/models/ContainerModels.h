#pragma once

// The player's containers as the server sends them: a stack of one kind, a
// stepped container with its progress, and the containers building with
// the state of each pack of its stage; and the requests that open
// containers, collect a pack's free container, do both at once, and open a
// stepped container.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "meta/models/BuildingModels.h"

namespace Shared::CommonData::Yal {
class ContainersBuildingItemDescription;
class ContainersBuildingItemStageDescription;
class SteppedContainerItemDescription;
}  // namespace Shared::CommonData::Yal

namespace Shared::ArvMeta::Items {

class ContainerItem final : public Item, public CommonData::Yal::IWithCount {
 public:
  ContainerItem() = default;
  ContainerItem(ItemID itemId, int16_t descId, int32_t count) : Item(itemId, descId), mCount(count) {}

  int32_t Count() const override { return mCount; }
  void SetCount(int32_t v) { mCount = v; }

  // "{0}, Count: {1}"
  std::string ToString() const override;
  uint8_t ItemDescType() const override;
  bool Serialize(Serializer::IBinarySerializer& dst) override;

 private:
  int32_t mCount = 0;
};

class SteppedContainerClientItem final : public Item {
 public:
  SteppedContainerClientItem() = default;
  SteppedContainerClientItem(ItemID itemId, int16_t descId, int32_t step, std::optional<int32_t> nextUpdateTime,
                             bool readyToOpen)
      : Item(itemId, descId), Step(step), NextUpdateTime(nextUpdateTime), ReadyToOpen(readyToOpen) {}

  int32_t Step = 0;
  // Absent when no cooldown runs.
  std::optional<int32_t> NextUpdateTime;
  bool ReadyToOpen = false;

  const CommonData::Yal::SteppedContainerItemDescription* steppedContainerItemDescription = nullptr;

  bool IsReadyToStep() const { return !ReadyToOpen && !NextUpdateTime; }
  uint8_t ItemDescType() const override;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
  void OnUpdate(const ItemsDescriptions& itemsDescriptions) override;
};

// One pack's state.
class ContainerPackClient final : public Serializer::IDataStruct {
 public:
  enum class PackState : uint8_t { Idle = 0, Generating = 1, WaitingForCollect = 2 };

  PackState State = PackState::Idle;
  int16_t PackId = 0;
  std::optional<int32_t> NextCollectTime;

  // "ContainerPackClient State={0} PackId={1} NextCollectTime={2}"
  std::string ToString() const;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class ContainersBuildingItem final : public BuildingItem, public CommonData::Yal::IWithStage {
 public:
  ContainersBuildingItem() = default;

  // Null for a list the server sent as absent.
  std::optional<std::vector<std::unique_ptr<ContainerPackClient>>> ContainerPackClients;

  const CommonData::Yal::ContainersBuildingItemDescription* containersBuildingItemDescription = nullptr;
  // Kept when an update names a stage the description lacks.
  const CommonData::Yal::ContainersBuildingItemStageDescription* currentStage = nullptr;

  int16_t StageId() const override { return mStageId; }
  void SetStageId(int16_t v) { mStageId = v; }

  std::string ToString() const override;
  uint8_t ItemDescType() const override;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
  // A description of another class raises ItemUpdateException before
  // anything changes.
  void OnUpdate(const ItemsDescriptions& itemsDescriptions) override;

 private:
  int16_t mStageId = 0;
};

struct OpenContainer {
  ItemID ItemId;
  int32_t Count = 0;

  OpenContainer() = default;
  OpenContainer(ItemID itemId, int32_t count) : ItemId(itemId), Count(count) {}
  bool operator==(const OpenContainer&) const = default;
  bool Serialize(Serializer::IBinarySerializer& dst);
};

class OpenContainersRequest final : public Serializer::IDataStruct {
 public:
  OpenContainersRequest() = default;
  explicit OpenContainersRequest(std::vector<OpenContainer> openContainers) : OpenContainers(std::move(openContainers)) {}
  std::vector<OpenContainer> OpenContainers;

  // The entries that open `wanted` containers of a pack from the owned
  // stacks in order: each stack with a positive count whole, the last one
  // cut so that the counts add up; none when nothing is owned.
  static std::vector<OpenContainer> ForPack(const std::vector<std::pair<ItemID, int32_t>>& owned, int32_t wanted);

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class CollectPackRequest final : public Serializer::IDataStruct {
 public:
  CollectPackRequest() = default;
  CollectPackRequest(ItemID containerBuildingId, int16_t packId) : ContainerBuildingId(containerBuildingId), PackId(packId) {}
  ItemID ContainerBuildingId;
  int16_t PackId = 0;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class CollectAndOpenRequest final : public Serializer::IDataStruct {
 public:
  struct CollectInfo {
    ItemID ContainerBuildingId;
    std::vector<int16_t> PackIds;
    bool operator==(const CollectInfo&) const = default;
    bool Serialize(Serializer::IBinarySerializer& dst);
  };

  CollectAndOpenRequest() = default;
  CollectAndOpenRequest(std::optional<CollectInfo> collect, std::vector<OpenContainer> containers)
      : Collect(std::move(collect)), Containers(std::move(containers)) {}
  // A presence flag, then the record.
  std::optional<CollectInfo> Collect;
  std::vector<OpenContainer> Containers;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class SteppedContainerOpenRequest final : public Serializer::IDataStruct {
 public:
  SteppedContainerOpenRequest() = default;
  explicit SteppedContainerOpenRequest(ItemID itemId) : ItemId(itemId) {}
  ItemID ItemId;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

}  // namespace Shared::ArvMeta::Items
