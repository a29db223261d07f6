#pragma once

// Presentation elements attached to a unit for a while (effects, statuses
// with stacks and end time, materials, camera effects, button locks): the
// records of one visual object, their updates, and the unit component that
// holds the set, turns additions, updates and removals into change events
// and applies them on the client.
//
// References: an active object holds one reference of the set; an object
// added since the change flags were last cleared holds one more, dropped at
// that clearing.

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/common/data/ResourceID.h"
#include "battle/common/entities/Components.h"
#include "battle/common/events/ComponentEvents.h"
#include "battle/common/sync/CauseHistory.h"
#include "battle/common/units/IUnit.h"
#include "core/pools/MultiRefCollectable.h"
#include "core/pools/ObjectPool.h"
#include "serializer/binary/IDataStruct.h"

namespace Shared::Battle::Common {

class IButtonsLockResData;
class ICameraResData;
class IFxObjectResData;
class IMaterialResData;
class IStatusResData;
class ResourceData;

enum class VisualType : uint8_t { Fx = 0, Material = 1, Status = 2, Camera = 3, ButtonsLock = 4, Unknown = 255 };

class IVisualObjectBase {
 public:
  virtual ~IVisualObjectBase() = default;
  virtual VisualObjectId Id() const = 0;
  virtual VisualType ObjectType() const = 0;
};

class IVisualObject : public virtual IVisualObjectBase {
 public:
  // Caster and Owner (the unit that carries it) of the model; Owner() of a
  // pooled record is its pool.
  virtual EntityId CasterId() const = 0;
  virtual EntityId OwnerId() const = 0;
};

// Any record that carries an id can serve as an update.
class IVisualObjectUpdate : public virtual IVisualObjectBase, public virtual Serializer::IDataStruct {};

class IStatusObjectUpdate : public virtual IVisualObjectUpdate {
 public:
  virtual Time TimeToLive() const = 0;
  virtual uint8_t Count() const = 0;
};

class IStatusObject : public virtual IVisualObject, public virtual IStatusObjectUpdate {
 public:
  virtual const IStatusResData* EffectData() const = 0;
  virtual uint8_t MaxCount() const = 0;
};

class IFxObject : public virtual IVisualObject {
 public:
  virtual const IFxObjectResData* EffectData() const = 0;
  virtual Geom2d::Rotation DirectionToCaster() const = 0;
};

class VisualObjectDataBase : public Shared::MultyRefCollectable, public virtual IVisualObjectBase,
                             public virtual Serializer::IDataStruct {
 public:
  VisualObjectId Id() const override { return mId; }
  // The id.
  bool Serialize(Serializer::IBinarySerializer& dst) override;

 protected:
  VisualObjectDataBase() = default;
  void Collect() override { mId = VisualObjectId::Invalid; }

  VisualObjectId mId = VisualObjectId::Invalid;
};

class VisualObjectData : public VisualObjectDataBase, public virtual IVisualObject, public virtual IVisualObjectUpdate {
 public:
  // A T from the calling thread's pool with the four values.
  template <class T>
  static T* Construct(VisualObjectId id, EntityId ownerId, EntityId casterId, ResourceID resourceId) {
    T* obj = Shared::ObjectPool<T>::Allocate();
    obj->Init(id, ownerId, casterId, resourceId);
    return obj;
  }
  void Init(VisualObjectId id, EntityId ownerId, EntityId casterId, ResourceID resourceId) {
    mId = id;
    mOwnerId = ownerId;
    mCasterId = casterId;
    mResourceId = resourceId;
    mEffectData.reset();
    mEffectDataBuilt = false;
  }

  EntityId CasterId() const override { return mCasterId; }
  EntityId OwnerId() const override { return mOwnerId; }
  ResourceID ResourceId() const { return mResourceId; }
  // Same object: same id.
  bool Equals(const VisualObjectData* other) const { return other != nullptr && other->mId == mId; }

  // The change event announcing the object (its kind's tag).
  EventUnion* ToComponentEvent() const;
  virtual EventUnion* ToComponentEvent(const ComponentEvents::BaseVisualObjectEvent& base) const = 0;
  // Fills the record from an event's head.
  void Setup(const ComponentEvents::BaseVisualObjectEvent& base);
  // Whether the update would change the record (never, here).
  virtual bool Differ(const IVisualObjectUpdate& update) const;
  // Takes the update (here: only marks the record changed).
  virtual void Update(const IVisualObjectUpdate& update);

  void SetChanged() { mIsChanged = true; }
  void ClearChanged() { mIsChanged = false; }
  bool IsChanged() const { return mIsChanged; }

  // Id, owner, caster (owner before caster), the resource id as a model.
  bool Serialize(Serializer::IBinarySerializer& dst) override;

 protected:
  VisualObjectData() = default;
  void Collect() override;
  // The record of the resource id as T, built on first use by this
  // thread's resource factory and held (with its data generation) until the
  // record goes back to its pool; none when the data has no such record.
  template <class T>
  const T* TypedEffectData() const;

  EntityId mCasterId = EntityId::Invalid;
  EntityId mOwnerId = EntityId::Invalid;
  ResourceID mResourceId;
  bool mIsChanged = false;

 private:
  mutable std::shared_ptr<const ResourceData> mEffectData;
  mutable bool mEffectDataBuilt = false;
};

class FxObjectData final : public VisualObjectData, public IFxObject {
 public:
  VisualType ObjectType() const override { return VisualType::Fx; }
  const IFxObjectResData* EffectData() const override;
  void LateConstruct(Geom2d::Rotation directionToCaster) { mDirectionToCaster = directionToCaster; }
  Geom2d::Rotation DirectionToCaster() const override { return mDirectionToCaster; }
  EventUnion* ToComponentEvent(const ComponentEvents::BaseVisualObjectEvent& base) const override;
  void Setup(const ComponentEvents::FxObjectEvent& evt);
  bool Serialize(Serializer::IBinarySerializer& dst) override;

 protected:
  void Collect() override;

 private:
  Geom2d::Rotation mDirectionToCaster;
};

class MaterialObjectData final : public VisualObjectData {
 public:
  VisualType ObjectType() const override { return VisualType::Material; }
  const IMaterialResData* EffectData() const;
  EventUnion* ToComponentEvent(const ComponentEvents::BaseVisualObjectEvent& base) const override;
};

class CameraObjectData final : public VisualObjectData {
 public:
  VisualType ObjectType() const override { return VisualType::Camera; }
  const ICameraResData* EffectData() const;
  EventUnion* ToComponentEvent(const ComponentEvents::BaseVisualObjectEvent& base) const override;
};

class ButtonsLockObjectData final : public VisualObjectData {
 public:
  VisualType ObjectType() const override { return VisualType::ButtonsLock; }
  const IButtonsLockResData* EffectData() const;
  EventUnion* ToComponentEvent(const ComponentEvents::BaseVisualObjectEvent& base) const override;
};

class StatusObjectData final : public VisualObjectData, public IStatusObject {
 public:
  VisualType ObjectType() const override { return VisualType::Status; }
  const IStatusResData* EffectData() const override;
  void LateConstruct(Time timeToLive, uint8_t count, uint8_t maxCount) {
    mTimeToLive = timeToLive;
    mCount = count;
    mMaxCount = maxCount;
  }
  Time TimeToLive() const override { return mTimeToLive; }
  uint8_t Count() const override { return mCount; }
  uint8_t MaxCount() const override { return mMaxCount; }
  EventUnion* ToComponentEvent(const ComponentEvents::BaseVisualObjectEvent& base) const override;
  void Setup(const ComponentEvents::StatusObjectEvent& evt);
  // The time to live or the stacks of a status update differ.
  bool Differ(const IVisualObjectUpdate& update) const override;
  // Takes time to live and stacks (never the stack limit) when they differ.
  void Update(const IVisualObjectUpdate& update) override;
  bool Serialize(Serializer::IBinarySerializer& dst) override;

 protected:
  void Collect() override;

 private:
  Time mTimeToLive = Time::Infinity();
  uint8_t mCount = 1;
  uint8_t mMaxCount = 1;
};

class VisualObjectUpdateData : public VisualObjectDataBase, public virtual IVisualObjectUpdate {
 protected:
  VisualObjectUpdateData() = default;
};

class StatusUpdateData final : public VisualObjectUpdateData, public IStatusObjectUpdate {
 public:
  static StatusUpdateData* Construct(VisualObjectId id, Time ttl, uint8_t count);
  VisualType ObjectType() const override { return VisualType::Status; }
  Time TimeToLive() const override { return mTimeToLive; }
  uint8_t Count() const override { return mCount; }
  void Setup(const ComponentEvents::StatusUpdateEvent& evt);
  // Id, time to live, stacks.
  bool Serialize(Serializer::IBinarySerializer& dst) override;

 protected:
  void Collect() override;

 private:
  Time mTimeToLive;
  uint8_t mCount = 0;
};

class IVisualObjectSet {
 public:
  virtual ~IVisualObjectSet() = default;
  // Takes the caller's reference over; false (the record released) for a
  // cause used before or an object already active.
  virtual bool Add(const CausePtr& cause, VisualObjectData* visualObject) = 0;
  virtual void Update(const IVisualObjectUpdate& update) = 0;
  virtual bool Remove(VisualObjectId visualObjectId) = 0;
};

class IVisualObjectSetComponent {
 public:
  virtual ~IVisualObjectSetComponent() = default;
  virtual int32_t ActiveCount() const = 0;
  virtual const std::vector<VisualObjectData*>& ActiveObjects() const = 0;
  virtual const std::vector<VisualObjectData*>& ObjectsToAdd() const = 0;
  virtual const std::vector<VisualObjectId>& ObjectsToRemove() const = 0;
};

class VisualObjectSetComponent final : public EventBasedChangeableComponent<IVisualObjectSetComponent, IUnitData>,
                                       public IVisualObjectSet {
 public:
  static constexpr int32_t CAUSE_HISTORY_MS = 10000;

  VisualObjectSetComponent() : mCauseHistory(DeltaTime(CAUSE_HISTORY_MS)) {}
  static VisualObjectSetComponent* Construct(IUnitData* owner, const Battle::IWorld& world);
  void Init(IUnitData* owner, const Battle::IWorld& world);

  int32_t ActiveCount() const override { return int32_t(mVisualObjects.size()); }
  const std::vector<VisualObjectData*>& ActiveObjects() const override { return mVisualObjects; }
  const std::vector<VisualObjectData*>& ObjectsToAdd() const override { return mNewObjects; }
  const std::vector<VisualObjectId>& ObjectsToRemove() const override { return mObjectsToRemove; }

  bool Add(const CausePtr& cause, VisualObjectData* visualObject) override;
  void Update(const IVisualObjectUpdate& update) override;
  bool Remove(VisualObjectId visualObjectId) override;
  // Removes every active object (one removal event each on the trusted side).
  void RemoveAll();

  bool ApplyEvent(EventUnion& evt) override { return ApplyEvent(nullptr, evt); }
  bool ApplyEvent(const CausePtr& cause, EventUnion& evt);
  // The active count (Int32), then each active object as its event.
  void ReadWriteFull(Serializer::IBinarySerializer& serializer) override;
  // Lets go of the objects added and the ids removed since the last clearing.
  void OnClearChanges() override;
  void DeInit() override;

 private:
  VisualObjectData* FindActive(VisualObjectId id, size_t* index) const;
  void ReleasePending();
  void ReleaseActive();

  std::vector<VisualObjectData*> mVisualObjects;
  std::vector<VisualObjectData*> mNewObjects;
  std::vector<VisualObjectId> mObjectsToRemove;
  CauseHistory<VisualObjectId> mCauseHistory;
  const Battle::IWorld* mWorld = nullptr;
};

}  // namespace Shared::Battle::Common
