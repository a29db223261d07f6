/*
 * Lays out the mine and its three requests field by field for the binary serializer, and derives
 * the mine's cap, tick and last pack time from the item database. The order of the Add calls is
 * the wire layout. OnUpdate reads the grade and NextPackGenerateTime, so the derived fields are
 * current only once it has run after those change.
 */
#include "meta/models/MineModels.h"

#include "meta/buildings/MineDescriptions.h"
#include "meta/database/ItemsDescriptions.h"
#include "meta/models/ModelText.h"
#include "serializer/extensions/IdTypesExtensions.h"
#include "serializer/extensions/NullableTypesExtensions.h"

namespace Shared::ArvMeta::Mine {

using Serializer::Extensions::IdTypesExtensions;
using Serializer::Extensions::NullableTypesExtensions;

std::string MineBuildingClient::ToString() const {
  std::string slots;
  for (const auto& slot : Slots) {
    // Null slots are skipped, and the slot texts follow each other with no separator.
    if (slot) slots += slot->ToString();
  }
  return BuildingItem::ToString() + ", GeneratedResourceCount: " + std::to_string(GeneratedResourceCount) +
         ", NextPackGenerateTime: " + ModelText::OrEmpty(NextPackGenerateTime) + ", Slots: [" + slots + "]";
}

uint8_t MineBuildingClient::ItemDescType() const { return CommonData::ItemType::MineBuildingId; }

bool MineBuildingClient::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(GeneratedResourceCount);
  bool ok = dst.Add(Slots);
  NullableTypesExtensions::AddNullable(dst, NextPackGenerateTime);
  // The base block stands left of && so that it is still processed when the slots failed.
  return BuildingItem::Serialize(dst) && ok;
}

void MineBuildingClient::OnUpdate(const Items::ItemsDescriptions& itemsDescriptions) {
  const auto& mine = TypedBuilding<CommonData::Yal::MineBuildingItemDescription>(itemsDescriptions, "mine");
  const auto& step = Items::DescriptionAt(*this, mine.MineBuildingGrades, Grade(), "grade");
  // A grade can be inside the table and still have a null entry; Fail must not return, as step is
  // dereferenced below.
  if (step == nullptr) Fail(Grade(), "empty grade");
  BuildingItem::OnUpdate(itemsDescriptions);
  mineBuildingItemDescription = &mine;
  currentResourceLimit = step->ResourceLimit;
  currentResourcePackTickSeconds = step->ResourcePackTickSeconds;
  // With a next pack at 1000 and a tick of 600 the last pack was at 400. An absent time or a zero
  // tick clears the field, so no value from an earlier update lingers.
  if (NextPackGenerateTime && currentResourcePackTickSeconds != 0) {
    // Wraps as the server's 32-bit seconds do.
    lastPackGenerateTime = int32_t(uint32_t(*NextPackGenerateTime) - uint32_t(currentResourcePackTickSeconds));
  } else {
    lastPackGenerateTime.reset();
  }
}

bool StartMiningRequest::Serialize(Serializer::IBinarySerializer& dst) {
  IdTypesExtensions::AddId(dst, HeroItemId);
  IdTypesExtensions::AddId(dst, BuildingItemId);
  dst.Add(SlotIndex);
  return true;
}

bool StopMiningRequest::Serialize(Serializer::IBinarySerializer& dst) {
  // The mine goes first here, the reverse of StartMiningRequest; both ids have one type, so a swap
  // would still compile.
  IdTypesExtensions::AddId(dst, BuildingItemId);
  IdTypesExtensions::AddId(dst, HeroItemId);
  return true;
}

bool CollectMinedResourcesRequest::Serialize(Serializer::IBinarySerializer& dst) {
  IdTypesExtensions::AddId(dst, BuildingItemId);
  return true;
}

}  // namespace Shared::ArvMeta::Mine
