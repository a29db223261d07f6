/*
 * Writes and reads the entity update and creation messages and manages the events and state blocks
 * they own. The writing and reading branches go through the fields in the same order, so a change
 * to one needs the same change in the other. Events leave an update message through TakeEvent;
 * what is still held is released on Collect, on destruction or before the update message is read
 * into again.
 */
#include "battle/common/messages/EntityMessages.h"

#include <string>

#include "battle/common/events/EventUnion.h"
#include "core/Exceptions.h"
#include "serializer/binary/IBinarySerializer.h"
#include "serializer/extensions/ByteArrayExtension.h"
#include "serializer/extensions/IdTypesExtensions.h"
#include "serializer/extensions/SerializerCasts.h"

namespace Shared::Battle::Common {

using Serializer::Extensions::ByteArrayExtension;
using Serializer::Extensions::IdTypesExtensions;

bool EntitiesUpdateMessage::ChangeEvent::Serialize(Serializer::IBinarySerializer& serializer) {
  IdTypesExtensions::AddId(serializer, EntityId);
  IdTypesExtensions::AddId(serializer, ComponentId);
  if (!serializer.isReader()) {
    if (EventData != nullptr) {
      EventData->WriteTo(serializer);
    } else {
      // A record without an event, such as one emptied by TakeEvent, still writes one zero byte
      // after its ids.
      uint8_t none = 0;
      serializer.Add(none);
    }
    return true;
  }
  Shared::Collectable::Free(EventData);
  EventData = EventUnion::ReadFrom(serializer);
  // The records read before this one stay in the list, so the message still owns their events and
  // releases them later.
  if (EventData == nullptr) throw InvalidDataException("Unknown change event tag in the update of entity " + EntityId.ToString());
  return true;
}

EntitiesUpdateMessage::~EntitiesUpdateMessage() { ReleaseAll(); }

void EntitiesUpdateMessage::AddChangeEvent(EntityId entityId, ComponentId componentId, EventUnion* eventData) {
  mChangeEvents.push_back(ChangeEvent{entityId, componentId, eventData});
}

void EntitiesUpdateMessage::SetData(Shared::ByteArray* data) {
  // Setting the block that is already held must not release it, or mData would point at a block
  // given up.
  if (mData != nullptr && mData != data) mData->Release();
  mData = data;
}

EventUnion* EntitiesUpdateMessage::TakeEvent(int32_t index) {
  // The record keeps its place with a null event, so later indexes do not shift. A negative index
  // becomes a huge size_t and makes at() throw.
  ChangeEvent& record = mChangeEvents.at(size_t(index));
  EventUnion* evt = record.EventData;
  record.EventData = nullptr;
  return evt;
}

void EntitiesUpdateMessage::ReleaseAll() {
  for (ChangeEvent& record : mChangeEvents) Shared::Collectable::Free(record.EventData);
  mChangeEvents.clear();
  Shared::Collectable::Free(mData);
}

void EntitiesUpdateMessage::Collect() {
  ReleaseAll();
  LogicMessage::Collect();
}

bool EntitiesUpdateMessage::Serialize(Serializer::IBinarySerializer& saver) {
  if (!saver.isReader()) {
    if (saver.WriteCollectionCount(int32_t(mChangeEvents.size()))) {
      for (ChangeEvent& record : mChangeEvents) record.Serialize(saver);
    }
    bool hasData = mData != nullptr;
    saver.Add(hasData);
    if (hasData) ByteArrayExtension::AddByteArray(saver, mData);
    return true;
  }
  // What a message held before is given up, so that reading into a used
  // message cannot lose events.
  ReleaseAll();
  Serializer::IDataReader& reader = Serializer::Extensions::AsDataReader(saver);
  if (reader.GetArray(mChangeEvents)) {
    for (ChangeEvent& record : mChangeEvents) record.Serialize(saver);
  }
  bool hasData = false;
  saver.Add(hasData);
  if (hasData) ByteArrayExtension::AddByteArray(saver, mData);
  return true;
}

EntityCreateMessage::~EntityCreateMessage() { Shared::Collectable::Free(mData); }

void EntityCreateMessage::SetData(Shared::ByteArray* data) {
  if (mData != nullptr && mData != data) mData->Release();
  mData = data;
}

void EntityCreateMessage::Collect() {
  Shared::Collectable::Free(mData);
  EntityIdMessage::Collect();
}

bool EntityCreateMessage::Serialize(Serializer::IBinarySerializer& saver) {
  EntityIdMessage::Serialize(saver);
  // No presence flag goes before this block, unlike in the update message: mData is passed on
  // whether it is set or not.
  ByteArrayExtension::AddByteArray(saver, mData);
  return true;
}

}  // namespace Shared::Battle::Common
