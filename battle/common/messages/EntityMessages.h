#pragma once

// What the trusted world tells a client world about its entities: one
// update message per client and tick (the change events of the tick and,
// when needed, the complete state of some entities) and a creation message
// per new entity (its complete state; the unit and dispatch messages add
// their static fields). Also the position-and-rotation record the dynamic
// creation records derive from.

#include <cstdint>
#include <vector>

#include "battle/common/data/EntityIds.h"
#include "battle/common/geometry/Vector.h"
#include "battle/common/messages/MessageBases.h"
#include "core/bytes/ByteArray.h"
#include "core/pools/ObjectPool.h"

namespace Serializer {
class IBinarySerializer;
}

namespace Shared::Battle::Common {

class EventUnion;

class EntitiesUpdateMessage final : public LogicMessage {
 public:
  // One change of one component of one entity.
  struct ChangeEvent {
    Common::EntityId EntityId = Common::EntityId::Invalid;
    Common::ComponentId ComponentId = Common::ComponentId::Invalid;
    // Owned by the message while it is in the list.
    EventUnion* EventData = nullptr;

    // The ids, then the event (tag and payload). Reading an event of a tag
    // the union does not know raises Shared::InvalidDataException: nothing
    // after it could be read.
    bool Serialize(Serializer::IBinarySerializer& serializer);
  };

  EntitiesUpdateMessage() = default;
  ~EntitiesUpdateMessage() override;

  // An empty message from the calling thread's pool.
  static EntitiesUpdateMessage* Construct() { return Shared::ObjectPool<EntitiesUpdateMessage>::Allocate(); }

  // Appends a record; the message takes the event over.
  void AddChangeEvent(EntityId entityId, ComponentId componentId, EventUnion* eventData);
  // Takes the full-state block over (releasing the one held before).
  void SetData(Shared::ByteArray* data);
  // Lends the block.
  Shared::ByteArray* ShowData() const { return mData; }

  int32_t EventsCount() const { return int32_t(mChangeEvents.size()); }
  const ChangeEvent& GetEvent(int32_t index) const { return mChangeEvents.at(size_t(index)); }
  // Takes the event of a record out of the message, which then no longer
  // releases it: an event applied (and so released) by a component must
  // not be released again with the message.
  EventUnion* TakeEvent(int32_t index);

  // The records as a list (count prefix, then each record), a bool for the
  // block, the block when there is one.
  bool Serialize(Serializer::IBinarySerializer& saver) override;

 protected:
  // Releases the block and every event still in the list.
  void Collect() override;

 private:
  void ReleaseAll();

  std::vector<ChangeEvent> mChangeEvents;
  Shared::ByteArray* mData = nullptr;
};

// The base of the unit and dispatch creation messages: the entity id and
// its complete component state (absent on a shared transport, where the
// receiver reads the sender's objects).
class EntityCreateMessage : public EntityIdMessage {
 public:
  ~EntityCreateMessage() override;

  void SetData(Shared::ByteArray* data);
  Shared::ByteArray* ShowData() const { return mData; }

  // The entity id, then the block.
  bool Serialize(Serializer::IBinarySerializer& saver) override;

 protected:
  EntityCreateMessage() = default;
  void Collect() override;

 private:
  Shared::ByteArray* mData = nullptr;
};

class IEntityDataProviderDynamic : public virtual Shared::ISingleRef {
 public:
  virtual Geom2d::Vector Position() const = 0;
  virtual Geom2d::Rotation Rotation() const = 0;
};

// Where a new entity starts.
class EntityDataDynamic : public Shared::Collectable, public virtual IEntityDataProviderDynamic {
 public:
  EntityDataDynamic() = default;

  void InitConstruct(Geom2d::Vector position, Geom2d::Rotation rotation) {
    mPosition = position;
    mRotation = rotation;
  }
  Geom2d::Vector Position() const override { return mPosition; }
  Geom2d::Rotation Rotation() const override { return mRotation; }

 protected:
  void Collect() override {
    mPosition = Geom2d::Vector::Zero;
    mRotation = Geom2d::Rotation::Identity;
  }

  Geom2d::Vector mPosition;
  Geom2d::Rotation mRotation;
};

}  // namespace Shared::Battle::Common
