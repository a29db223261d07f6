/*
 * Sets the wire layout of container items and of the requests that open or collect them, and ties
 * the items to their static descriptions. Item types put their own fields first and hand over to
 * the base class last. An item's fields must be filled in before OnUpdate runs, because the
 * building looks up its current stage by the stage id it holds then. The description pointers are
 * borrowed, not owned.
 */
#include "meta/models/ContainerModels.h"

#include "meta/buildings/ContainerDescriptions.h"
#include "meta/database/ItemsDescriptions.h"
#include "meta/models/ModelText.h"
#include "serializer/extensions/EnumTypesExtensions.h"
#include "serializer/extensions/IdTypesExtensions.h"
#include "serializer/extensions/NullableTypesExtensions.h"

namespace Shared::ArvMeta::Items {

using Serializer::Extensions::EnumTypesExtensions;
using Serializer::Extensions::IdTypesExtensions;
using Serializer::Extensions::NullableTypesExtensions;
using Shared::CommonData::ItemType;

std::string ContainerItem::ToString() const { return Item::ToString() + ", Count: " + std::to_string(mCount); }

uint8_t ContainerItem::ItemDescType() const { return ItemType::ContainerId; }

bool ContainerItem::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(mCount);
  return Item::Serialize(dst);
}

uint8_t SteppedContainerClientItem::ItemDescType() const { return ItemType::SteppedContainerId; }

bool SteppedContainerClientItem::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(Step);
  NullableTypesExtensions::AddNullable(dst, NextUpdateTime);
  dst.Add(ReadyToOpen);
  return Item::Serialize(dst);
}

void SteppedContainerClientItem::OnUpdate(const ItemsDescriptions& itemsDescriptions) {
  Item::OnUpdate(itemsDescriptions);
  // Relies on itemDescription, so it has to follow the base update. A description of another class
  // gives null here rather than an exception, so check the pointer before use.
  steppedContainerItemDescription = dynamic_cast<const CommonData::Yal::SteppedContainerItemDescription*>(itemDescription);
}

namespace {
const char* PackStateName(ContainerPackClient::PackState state) {
  switch (state) {
    case ContainerPackClient::PackState::Idle:
      return "Idle";
    case ContainerPackClient::PackState::Generating:
      return "Generating";
    case ContainerPackClient::PackState::WaitingForCollect:
      return "WaitingForCollect";
  }
  // Reached when the state is a number outside the enum, which its byte type can hold; ToString
  // then prints the number, so 7 gives State=7.
  return nullptr;
}
}  // namespace

std::string ContainerPackClient::ToString() const {
  const char* name = PackStateName(State);
  return std::string("ContainerPackClient State=") + (name ? name : std::to_string(int(State))) +
         " PackId=" + std::to_string(PackId) + " NextCollectTime=" + ModelText::OrEmpty(NextCollectTime);
}

bool ContainerPackClient::Serialize(Serializer::IBinarySerializer& dst) {
  EnumTypesExtensions::AddEnumByte(dst, State);
  dst.Add(PackId);
  NullableTypesExtensions::AddNullable(dst, NextCollectTime);
  return true;
}

std::string ContainersBuildingItem::ToString() const {
  std::string text = BuildingItem::ToString();
  // An absent list ends the text here, without the stage id; a present but empty one still prints
  // the stage and the label.
  if (!ContainerPackClients) return text;
  text += ", StageId=" + std::to_string(mStageId) + ", ContainerPackClients:";
  for (size_t i = 0; i < ContainerPackClients->size(); ++i) {
    const auto& pack = (*ContainerPackClients)[i];
    text += " #" + std::to_string(i) + ") " + (pack ? pack->ToString() : std::string());
  }
  return text;
}

uint8_t ContainersBuildingItem::ItemDescType() const { return ItemType::ContainersBuildingId; }

bool ContainersBuildingItem::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(mStageId);
  const bool ok = dst.Add(ContainerPackClients);
  return BuildingItem::Serialize(dst) && ok;
}

void ContainersBuildingItem::OnUpdate(const ItemsDescriptions& itemsDescriptions) {
  // Comes before the base update because a mismatch raises here; in the other order the base part
  // would already have run.
  const auto& building =
      TypedBuilding<CommonData::Yal::ContainersBuildingItemDescription>(itemsDescriptions, "containers building");
  BuildingItem::OnUpdate(itemsDescriptions);
  containersBuildingItemDescription = &building;
  // The first match wins and null entries are skipped. With no match, currentStage stays as it was
  // and its Id can differ from mStageId.
  for (const CommonData::Yal::ContainersBuildingItemStageDescription* stage : building.TypedStages()) {
    if (stage != nullptr && stage->Id == mStageId) {
      currentStage = stage;
      return;
    }
  }
}

bool OpenContainer::Serialize(Serializer::IBinarySerializer& dst) {
  IdTypesExtensions::AddId(dst, ItemId);
  dst.Add(Count);
  return true;
}

// Walks the stacks while counting down what is left to take. Owned counts 3, 0 and 5 with 6 wanted
// give entries of 3 and 3, the empty stack being skipped. If the stacks hold fewer than wanted,
// the sum falls short without any signal.
std::vector<OpenContainer> OpenContainersRequest::ForPack(const std::vector<std::pair<ItemID, int32_t>>& owned,
                                                          int32_t wanted) {
  std::vector<OpenContainer> out;
  int32_t left = wanted;
  for (const auto& [id, count] : owned) {
    if (left <= 0) break;
    if (count <= 0) continue;
    const int32_t take = count < left ? count : left;
    out.emplace_back(id, take);
    left -= take;
  }
  return out;
}

bool OpenContainersRequest::Serialize(Serializer::IBinarySerializer& dst) { return dst.Add(OpenContainers); }

bool CollectPackRequest::Serialize(Serializer::IBinarySerializer& dst) {
  IdTypesExtensions::AddId(dst, ContainerBuildingId);
  dst.Add(PackId);
  return true;
}

bool CollectAndOpenRequest::CollectInfo::Serialize(Serializer::IBinarySerializer& dst) {
  IdTypesExtensions::AddId(dst, ContainerBuildingId);
  dst.Add(PackIds);
  return true;
}

bool CollectAndOpenRequest::Serialize(Serializer::IBinarySerializer& dst) {
  bool ok = NullableTypesExtensions::AddNullable(dst, Collect);
  // Add stands before ok, so the containers are processed even when the optional record failed.
  ok = dst.Add(Containers) && ok;
  return ok;
}

bool SteppedContainerOpenRequest::Serialize(Serializer::IBinarySerializer& dst) {
  IdTypesExtensions::AddId(dst, ItemId);
  return true;
}

}  // namespace Shared::ArvMeta::Items
