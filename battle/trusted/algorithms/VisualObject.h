#pragma once

// The trusted record of one presentation effect on a unit: a particle
// effect, a material, a status icon, a camera effect or a lock of the
// player's buttons. The trusted logic decides when it lives and ends; the
// owner unit's visual object set ticks it, sends its data to the clients
// and drops it once destroyed. One that its parent controls ends only when
// forced; the others also end when the tick start reaches their time to
// live.

#include <cstdint>
#include <functional>
#include <string>

#include "battle/common/data/EntityIds.h"
#include "battle/common/data/ResourceID.h"
#include "battle/common/geometry/Vector.h"
#include "battle/common/units/VisualObjects.h"
#include "core/pools/Collectable.h"
#include "core/pools/ObjectPool.h"
#include "battle/trusted/entities/TrustedEntities.h"
#include "core/time/Time.h"

namespace Serializer {
class IBinarySerializer;
}

namespace Shared::Battle::Trusted {

class IServerWorld;
using Common::VisualObjectData;
using Common::VisualType;

class VisualObject : public Shared::MultyRefCollectable {
 public:
  // `lifeTime` from the world's tick start; an externally controlled object
  // lives until forced.
  void InitConstruct(IServerWorld& world, Common::VisualObjectId id, Common::EntityId owner, Common::EntityId caster,
                     Common::ResourceID resourceId, DeltaTime lifeTime, bool externalControlled);

  Common::VisualObjectId Id() const { return mId; }
  virtual VisualType ObjectType() const = 0;
  // A new pooled data record of the kind; the caller owns it.
  virtual VisualObjectData* GetData() const = 0;
  // The data names this object.
  bool Equals(const VisualObjectData* data) const { return data != nullptr && data->Id() == mId; }
  // Ends a forced object, or a self-controlled one whose time has come.
  void Tick();
  // The id.
  virtual bool Serialize(Serializer::IBinarySerializer& serializer);
  // Its id, type, owner (the invalid id once the world lost the unit) and resource.
  std::string ToString() const;

  // Forces the end of an externally controlled object, or of any with
  // includeSelfControlled; once.
  void MarkForceDestroy(bool includeSelfControlled);
  // Marks (when asked) by the rule of MarkForceDestroy, then gives up one
  // reference; nothing for null.
  static void Release(VisualObject* visual, bool needSetDestroy, bool includeSelfControlled);
  using Shared::MultyRefCollectable::Release;

  void Destroy() { mIsDestroyed = true; }
  bool isActive() const { return !mForceDestroy && !mIsDestroyed; }
  bool IsDestroyed() const { return mIsDestroyed; }
  bool IsForceDestroy() const { return mForceDestroy; }
  bool ExternalControlled() const { return mExternalControlled; }
  // The owner unit (Owner() is the pool the object belongs to).
  Common::EntityId OwnerId() const { return mOwner; }
  Common::EntityId CasterId() const { return mCaster; }
  Common::ResourceID ResourceId() const { return mResourceId; }
  IServerWorld* World() const { return mWorld; }
  Time LifeEnd() const { return mTimeToLive; }
  void SetChanged() { mIsChanged = true; }
  void ClearChanged() { mIsChanged = false; }
  bool IsChanged() const { return mIsChanged; }

 protected:
  VisualObject() = default;
  void Collect() override;
  template <class T>
  T* NewData() const {
    return VisualObjectData::Construct<T>(mId, mOwner, mCaster, mResourceId);
  }

 private:
  Common::VisualObjectId mId = Common::VisualObjectId::Invalid;
  Common::EntityId mOwner = Common::EntityId::Invalid;
  Common::EntityId mCaster = Common::EntityId::Invalid;
  Common::ResourceID mResourceId = Common::ResourceID::Invalid;
  IServerWorld* mWorld = nullptr;
  bool mExternalControlled = false;
  bool mIsDestroyed = false;
  bool mForceDestroy = false;
  Time mTimeToLive;
  bool mIsChanged = false;
};

class FxObject final : public VisualObject {
 public:
  FxObject() = default;
  void LateConstruct(Geom2d::Rotation directionToCaster) { mDirectionToCaster = directionToCaster; }
  VisualType ObjectType() const override { return VisualType::Fx; }
  VisualObjectData* GetData() const override;
  Geom2d::Rotation DirectionToCaster() const { return mDirectionToCaster; }

 protected:
  void Collect() override;

 private:
  Geom2d::Rotation mDirectionToCaster = Geom2d::Rotation::Identity;
};

class MaterialObject final : public VisualObject {
 public:
  MaterialObject() = default;
  VisualType ObjectType() const override { return VisualType::Material; }
  VisualObjectData* GetData() const override;
};

class CameraObject final : public VisualObject {
 public:
  CameraObject() = default;
  VisualType ObjectType() const override { return VisualType::Camera; }
  VisualObjectData* GetData() const override;
};

class ButtonsLockObject final : public VisualObject {
 public:
  ButtonsLockObject() = default;
  VisualType ObjectType() const override { return VisualType::ButtonsLock; }
  VisualObjectData* GetData() const override;
};

// A status icon with its stacks and the end of the status shown to the
// player (a time of its own, apart from the object's life).
class StatusObject final : public VisualObject {
 public:
  StatusObject() = default;
  void LateConstruct(Time timeToLive, uint8_t count, uint8_t maxCount);
  VisualType ObjectType() const override { return VisualType::Status; }
  VisualObjectData* GetData() const override;
  // Stores a different count, then a different time, marking a change.
  void Update(Time timeToLive, uint8_t count);
  void SetTimeToLive(Time timeToLive);
  void SetCount(uint8_t count);
  Time TimeToLive() const { return mTimeToLive; }
  uint8_t Count() const { return mCount; }
  uint8_t MaxCount() const { return mMaxCount; }
  // The id, then the status's time to live and its stacks.
  bool Serialize(Serializer::IBinarySerializer& serializer) override;

 protected:
  void Collect() override;

 private:
  Time mTimeToLive = Time::Infinity();
  uint8_t mCount = 1;
  uint8_t mMaxCount = 1;
};

namespace VisualObjectsDetail {
// Whether the world may make the object on the owner, and with which cause
// and replication; false releases nothing (the caller does).
bool Admit(IServerWorld& world, VisualType type, const CausePtr& cause, bool isWorldOwnerInitiated,
           int32_t abilityId, Common::ResourceID effectId, IUnitImpl& owner, IUnitImpl* caster, CausePtr& keptCause,
           bool& needSync);
// Ids it, runs the late construction, attaches it to the owner; false
// (the object released) when the owner refuses it.
bool Attach(IServerWorld& world, VisualObject* object, const CausePtr& keptCause, bool needSync, IUnitImpl& owner,
            IUnitImpl* caster, Common::ResourceID effectId, DeltaTime lifeTime, bool externalControlled,
            const std::function<void(VisualObject*)>& lateConstruct);
}  // namespace VisualObjectsDetail

// A visual object of kind T on the owner, or null: for a missing or dead
// owner, a change the peer rules refuse, a pick-up ability's effect asked
// for by another peer, or an owner that refuses it. An environment's screen
// shake is made on every peer and never replicated; a pick-up ability's
// effect travels with its cause; every other one without. The caller holds
// the returned reference; the owner's set holds one of its own.
template <class T>
T* CreateVisualObject(IServerWorld& world, const CausePtr& cause, bool isWorldOwnerInitiated, int32_t abilityId,
                      Common::ResourceID effectId, IUnitImpl* owner, IUnitImpl* caster, DeltaTime lifeTime,
                      bool externalControlled, const std::function<void(T*)>& lateConstruct = {}) {
  if (owner == nullptr || !owner->IsAlive()) return nullptr;
  T* object = ObjectPool<T>::Allocate();
  CausePtr keptCause;
  bool needSync = true;
  if (!VisualObjectsDetail::Admit(world, object->ObjectType(), cause, isWorldOwnerInitiated, abilityId, effectId,
                                  *owner, caster, keptCause, needSync)) {
    object->Release();
    return nullptr;
  }
  std::function<void(VisualObject*)> late;
  if (lateConstruct) late = [&lateConstruct](VisualObject* o) { lateConstruct(static_cast<T*>(o)); };
  if (!VisualObjectsDetail::Attach(world, object, keptCause, needSync, *owner, caster, effectId, lifeTime,
                                   externalControlled, late)) {
    return nullptr;
  }
  return object;
}

}  // namespace Shared::Battle::Trusted
