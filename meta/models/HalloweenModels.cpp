/*
 * Serializes the Halloween event and its mission and revive messages, and binds the event to its
 * description. The event puts its own fields ahead of the block it inherits, and each message
 * fixes its layout by the order of its calls.
 */
#include "meta/models/HalloweenModels.h"

#include "meta/database/ItemsDescriptions.h"
#include "meta/events/HalloweenEventDescriptions.h"
#include "serializer/extensions/DictionaryExtensions.h"
#include "serializer/extensions/EnumTypesExtensions.h"
#include "serializer/extensions/IdTypesExtensions.h"
#include "serializer/extensions/NullableTypesExtensions.h"

namespace Shared::Meta::Common {

using Serializer::Extensions::DictionaryExtensions;
using Serializer::Extensions::EnumTypesExtensions;
using Serializer::Extensions::IdTypesExtensions;
using Serializer::Extensions::NullableTypesExtensions;

bool HalloweenGameEventClientMap::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(Available);
  dst.Add(CompletedCount);
  return true;
}

uint8_t HalloweenGameEventClientItem::ItemDescType() const { return CommonData::ItemType::HalloweenGameEventId; }

bool HalloweenGameEventClientItem::Serialize(Serializer::IBinarySerializer& dst) {
  const bool ok = dst.Add(Maps);
  NullableTypesExtensions::AddNullable(dst, NextMapAvailableTime);
  NullableTypesExtensions::AddNullable(dst, TicketsRestoreTime);
  NullableTypesExtensions::AddNullable(dst, RevivesRestoreTime);
  // The base call stands left of && on purpose: it has to run even when the maps failed. With ok
  // first, a false value would skip the whole event block.
  return GameEventClientItem::Serialize(dst) && ok;
}

void HalloweenGameEventClientItem::OnUpdate(const Shared::ArvMeta::Items::ItemsDescriptions& itemsDescriptions) {
  GameEventClientItem::OnUpdate(itemsDescriptions);
  // Null when the description is an event of another class, though the base may still have bound
  // it as a plain event.
  halloweenGameEventDescription = dynamic_cast<const CommonData::Yal::HalloweenGameEventDescription*>(itemDescription);
}

// The hero goes last here, while the constructor takes it second, right after the event.
bool HalloweenStartMissionRequest::Serialize(Serializer::IBinarySerializer& dst) {
  IdTypesExtensions::AddId(dst, GameEventId);
  dst.Add(DayIndex);
  dst.Add(MissionIndex);
  IdTypesExtensions::AddId(dst, HeroId);
  return true;
}

bool HalloweenCompleteMissionRequest::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(Success);
  DictionaryExtensions::AddDictionary(dst, HeroFrags);
  return true;
}

// The code precedes the drop, the reverse of GivenItemsResponse, so that template cannot stand in
// here.
bool HalloweenCompleteMissionRequest::Response::Serialize(Serializer::IBinarySerializer& dst) {
  EnumTypesExtensions::AddEnumByte(dst, ResultCode);
  return dst.Add(DropItems);
}

// Has no fields to write, not even an event id; the message itself is the whole request.
bool HalloweenGameEventReviveRequest::Serialize(Serializer::IBinarySerializer&) { return true; }

bool HalloweenGameEventReviveRequest::Response::Serialize(Serializer::IBinarySerializer& dst) {
  EnumTypesExtensions::AddEnumByte(dst, ResultCode);
  return true;
}

}  // namespace Shared::Meta::Common
