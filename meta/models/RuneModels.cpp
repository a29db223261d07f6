/*
 * Serializes the rune item and the feed, fuse, insert and extract requests, and resolves the
 * rune's description and current grade. OnUpdate stores the typed description that CurrentGrade
 * reads, so it has to run first. The sequence of adds in a Serialize method is its layout.
 */
#include "meta/models/RuneModels.h"

#include "meta/database/ItemsDescriptions.h"
#include "serializer/extensions/IdTypesExtensions.h"

namespace Meta::Common::Yal::Rune {

using Serializer::Extensions::IdTypesExtensions;

uint8_t RuneClientItem::ItemDescType() const { return Shared::CommonData::ItemType::RuneId; }

bool RuneClientItem::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(Level);
  dst.Add(Grade);
  dst.Add(ExperienceCount);
  dst.Add(RpgParamsIndexes);
  IdTypesExtensions::AddIdNullable(dst, InsertedToEquipId);
  // The base fields close the layout, and their result alone is returned.
  return Item::Serialize(dst);
}

void RuneClientItem::OnUpdate(const Shared::CommonData::Yal::ItemsDescriptions& itemsDescriptions) {
  Item::OnUpdate(itemsDescriptions);
  // Becomes null when the description is of another class; the failure then surfaces in
  // CurrentGrade, not here.
  runeItemDescription = dynamic_cast<const Shared::CommonData::Yal::RuneDescription*>(itemDescription);
}

const Shared::CommonData::Yal::RuneGradeDescription& RuneClientItem::CurrentGrade() const {
  if (runeItemDescription == nullptr) Fail(DescId, "no rune description");
  const auto& grade = Shared::ArvMeta::Items::DescriptionAt(*this, runeItemDescription->grades, Grade, "grade");
  // An entry in the grades list may be empty, so it is checked before it is dereferenced. The
  // returned grade belongs to the description, not to this item.
  if (!grade) Fail(Grade, "empty grade");
  return *grade;
}

bool FeedRuneLevelFeedRequest::Serialize(Serializer::IBinarySerializer& dst) {
  IdTypesExtensions::AddId(dst, FedRuneItemId);
  IdTypesExtensions::AddId(dst, FeedingRuneItemIds);
  return true;
}

bool FuseRunesRequest::Serialize(Serializer::IBinarySerializer& dst) {
  IdTypesExtensions::AddId(dst, Rune1);
  IdTypesExtensions::AddId(dst, Rune2);
  return true;
}

bool FuseRunesRequest::Response::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(Success);
  // Added whatever Success holds, so the layout has no branch.
  IdTypesExtensions::AddIdNullable(dst, NewRuneId);
  return true;
}

bool InsertRuneRequest::Serialize(Serializer::IBinarySerializer& dst) {
  IdTypesExtensions::AddId(dst, EquipmentItemId);
  dst.Add(SlotIndex);
  IdTypesExtensions::AddId(dst, RuneItemId);
  return true;
}

bool ExtractRuneRequest::Serialize(Serializer::IBinarySerializer& dst) {
  IdTypesExtensions::AddId(dst, EquipmentId);
  dst.Add(SlotIndex);
  return true;
}

}  // namespace Meta::Common::Yal::Rune
