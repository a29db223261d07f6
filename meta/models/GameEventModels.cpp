/*
 * Writes the event models field by field and binds event items to their descriptions. The order of
 * the Add calls is the wire format, so moving one breaks the exchange with the server. On update
 * each kind lets its base run first and then narrows the shared itemDescription to its own class.
 */
#include "meta/models/GameEventModels.h"

#include "meta/database/ItemsDescriptions.h"
#include "meta/events/GameEventDescriptions.h"
#include "serializer/extensions/EnumTypesExtensions.h"
#include "serializer/extensions/IdTypesExtensions.h"
#include "serializer/extensions/NullableTypesExtensions.h"

namespace Shared::Meta::Common {

using Serializer::Extensions::EnumTypesExtensions;
using Serializer::Extensions::IdTypesExtensions;
using Serializer::Extensions::NullableTypesExtensions;

bool GameEventClientItem::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(Active);
  dst.Add(StartTime);
  NullableTypesExtensions::AddNullable(dst, EndTime);
  // The item block closes the record, and its result is the one returned.
  return Item::Serialize(dst);
}

void GameEventClientItem::OnUpdate(const Shared::ArvMeta::Items::ItemsDescriptions& itemsDescriptions) {
  Item::OnUpdate(itemsDescriptions);
  // A dynamic_cast gives null for a null or foreign description, so readers must check the
  // pointer. It is assigned on every update, which replaces the binding of an earlier one.
  gameEventDescription = dynamic_cast<const CommonData::Yal::GameEventDescription*>(itemDescription);
}

uint8_t QuestGameEventClientItem::ItemDescType() const { return CommonData::ItemType::QuestGameEventId; }

void QuestGameEventClientItem::OnUpdate(const Shared::ArvMeta::Items::ItemsDescriptions& itemsDescriptions) {
  GameEventClientItem::OnUpdate(itemsDescriptions);
  // Can be null while gameEventDescription is set, when the description is an event of another
  // kind.
  questGameEventDescription = dynamic_cast<const CommonData::Yal::QuestGameEventDescription*>(itemDescription);
}

uint8_t StoreGameEventClientItem::ItemDescType() const { return CommonData::ItemType::StoreGameEventId; }

void StoreGameEventClientItem::OnUpdate(const Shared::ArvMeta::Items::ItemsDescriptions& itemsDescriptions) {
  GameEventClientItem::OnUpdate(itemsDescriptions);
  storeGameEventDescription = dynamic_cast<const CommonData::Yal::StoreGameEventDescription*>(itemDescription);
}

bool PendingGameEvent::Serialize(Serializer::IBinarySerializer& dst) {
  EnumTypesExtensions::AddEnumByte(dst, Type);
  dst.Add(DescId);
  // Written for both types, so the record has the same fields whichever way the event starts.
  dst.Add(StartTime);
  return true;
}

bool PendingGameEvents::Serialize(Serializer::IBinarySerializer& dst) { return dst.Add(GameEvents); }

bool CompletedGameEvent::Serialize(Serializer::IBinarySerializer& dst) {
  IdTypesExtensions::AddId(dst, Id);
  dst.Add(DescId);
  return dst.Add(DropItems);
}

bool CompletedGameEvents::Serialize(Serializer::IBinarySerializer& dst) { return dst.Add(GameEvents); }

bool CollectGameEventRequest::Serialize(Serializer::IBinarySerializer& dst) {
  // This is the id of the completed record, not the ItemID of a running event; the two id types do
  // not mix.
  IdTypesExtensions::AddId(dst, Id);
  return true;
}

}  // namespace Shared::Meta::Common
