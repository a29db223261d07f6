/*
 * Declares the parts a dispatch is assembled from and the way they hand data on. Static data from
 * a provider feeds DispatchData::InitConstruct, which copies the ends into the origin component
 * and the effect and caster ids into itself; InitDynamicData then adds the progress. From there on
 * the components hold the changing state, and the position component asks its owner for the
 * destination that the origin component keeps. DispatchWrapper reads through a DispatchData
 * pointer and answers with neutral values while it has none.
 */
#pragma once

// A dispatch: the projectile or travelling area an ability sends from an
// origin target to a destination target. Its shared state is a DispatchData
// with three replicated components (progress 1, position 2, origin 3, after
// the entity core 0), the records it is created from, its creation message,
// the store of a battle's dispatches and the read-only view both worlds'
// dispatch objects derive from.

#include <cstdint>
#include <memory>
#include <string>

#include "battle/common/data/ResourceID.h"
#include "battle/common/entities/Components.h"
#include "battle/common/entities/EntityData.h"
#include "battle/common/entities/EntityRepository.h"
#include "battle/common/messages/EntityMessages.h"
#include "battle/common/data/UniversalTarget.h"
#include "battle/common/units/UnitMovementComponents.h"

namespace Shared::Battle::Common {
// Forward declarations are enough here: a shared_ptr may name an incomplete type, and the
// conversion from one class to the other happens in the .cpp file.
class DispatchResData;
class IDispatchResData;
}  // namespace Shared::Battle::Common

namespace Shared::Battle {

// A dispatch as every part of the battle sees it.
class IDispatch : public virtual IEntity {
 public:
  virtual Common::EntityId CasterId() const = 0;
  // Its presentation record; none when the resource data has none.
  virtual const Common::IDispatchResData* EffectData() = 0;
  virtual Common::UniversalTarget From() const = 0;
  virtual Common::UniversalTarget To() const = 0;
  virtual float Progress() const = 0;
  virtual float ProgressSpeed() const = 0;
  virtual Geom2d::Vector LogicPosition() const = 0;
};

}  // namespace Shared::Battle

namespace Shared::Battle::Common {

// The facts given at creation. DispatchCreateMessage and DispatchDataStatic both implement it, so
// a dispatch is built the same way from a message as from a local record.
class IDispatchDataProviderStatic {
 public:
  virtual ~IDispatchDataProviderStatic() = default;
  virtual ResourceID EffectId() const = 0;
  virtual EntityId CasterId() const = 0;
  virtual UniversalTarget From() const = 0;
  virtual UniversalTarget To() const = 0;
  virtual bool IsMutableTrajectory() const = 0;
};

// State that may already have advanced when the dispatch is created; InitDynamicData reads the
// progress from it.
class IDispatchDataProviderDynamic : public virtual IEntityDataProviderDynamic {
 public:
  virtual float Progress() const = 0;
};

// The owner as the components see it. The position component needs To() from here, since the
// destination is stored in the origin component.
class IDispatchData : public virtual IEntityData {
 public:
  virtual Battle::IDispatch* UntrustedDispatch() const = 0;
  virtual UniversalTarget From() const = 0;
  virtual UniversalTarget To() const = 0;
  virtual bool IsMutableOrigin() const = 0;
  // The world that resolves the targets.
  virtual const Battle::IWorldView* World() const = 0;
};

class IDispatchProgressComponent {
 public:
  virtual ~IDispatchProgressComponent() = default;
  virtual float Progress() const = 0;
  virtual float ProgressDelta() const = 0;
  virtual float GetProgress(float t) const = 0;
};

class IDispatchOriginComponent {
 public:
  virtual ~IDispatchOriginComponent() = default;
  // From and To refer to the component's own fields, so a later SetFrom, SetTo or Clear changes
  // what the caller sees; IDispatchData returns copies instead.
  virtual const UniversalTarget& From() const = 0;
  virtual const UniversalTarget& To() const = 0;
  virtual bool IsMutable() const = 0;
};

class IDispatchPositionComponent : public virtual IPositionComponent {};

class DispatchProgressComponent final
    : public EventBasedChangeableComponent<IDispatchProgressComponent, IDispatchData> {
 public:
  DispatchProgressComponent() = default;
  void Init(float progress) {
    // The previous value is zero whatever the start, so Init(0.5) reports a delta of 0.5. No event
    // is sent.
    mPrevProgress = 0.0f;
    mProgress = progress;
  }
  float Progress() const override { return mProgress; }
  // Sends the value every time, also an unchanged one.
  void SetProgress(float value);
  float ProgressDelta() const override { return mProgress - mPrevProgress; }
  float GetProgress(float t) const override;

  void ReadWriteFull(Serializer::IBinarySerializer& serializer) override;
  bool ApplyEvent(EventUnion& evt) override;
  void Clear() override;

 private:
  float mPrevProgress = 0.0f;
  float mProgress = 0.0f;
};

// Holds two positions: mPosition, where the current chunk began, and mNextPosition, the logic
// position that Position and Direction return. SetPosition moves the second and FinalizeChunk then
// brings the first up to it; on the receiving side ApplyEvent moves the first up and then sets the
// second.
class DispatchPositionComponent final : public EventBasedChangeableComponent<IDispatchPositionComponent, IDispatchData> {
 public:
  struct PositionData {
    Geom2d::Vector mPosition;
    Geom2d::Rotation mDirection;
  };

  DispatchPositionComponent() = default;
  void Init(const Battle::IWorldView* world) {
    mWorld = world;
    // Counts as a change, so the first FinalizeChunk on a master sends an event even if no
    // position was set.
    mIsChanged = true;
  }

  void GetPosition(float t, Geom2d::Vector& position, Geom2d::Rotation& direction) const override;
  Geom2d::Rotation Direction() const override { return mNextPosition.mDirection; }
  // Zero after FinalizeChunk or Reset until the position moves again. From (1, 1) to (4, 5) it is
  // (3, 4).
  Geom2d::Vector ChunkPath() const override { return mNextPosition.mPosition - mPosition.mPosition; }
  // Handlers run inside Reset, SetPosition and ApplyEvent, after the new position is stored, so
  // Position already returns it. Clear drops them, so a reused component needs new subscriptions.
  PositionEvent::Subscription SubscribePositionChanged(PositionEvent::Handler handler) override {
    return PositionChanged.Add(std::move(handler));
  }
  bool UnsubscribePositionChanged(PositionEvent::Subscription subscription) override {
    return PositionChanged.Remove(subscription);
  }
  // Master: sends the chunk's move when the position was set since the last
  // one. Every mode: the logic position becomes the chunk start.
  void FinalizeChunk() override;
  Geom2d::Vector Position() const override { return mNextPosition.mPosition; }
  void Serialize(Serializer::IBinarySerializer& serializer) override { ReadWriteFull(serializer); }
  void Reset(Geom2d::Vector position, Geom2d::Rotation direction) override;
  void Reset() override { Reset(Geom2d::Vector::Zero, Geom2d::Rotation::Identity); }
  void SetPosition(Geom2d::Vector position, Geom2d::Rotation direction);

  const PositionData& ChunkStart() const { return mPosition; }
  // Also true after Init, Reset and ApplyEvent; FinalizeChunk and Clear turn it off.
  bool IsPositionSet() const { return mIsChanged; }

  void ReadWriteFull(Serializer::IBinarySerializer& serializer) override;
  bool ApplyEvent(EventUnion& evt) override;
  void Clear() override;

  PositionEvent PositionChanged;

 private:
  Geom2d::Vector Destination() const;

  PositionData mPosition;
  PositionData mNextPosition;
  // Borrowed, so the world has to outlive its use between Init and Clear. While it is null,
  // Destination uses the raw position of the target.
  const Battle::IWorldView* mWorld = nullptr;
  bool mIsChanged = false;
};

// Holds the two ends of the path. A new destination also changes how position events are coded,
// because FinalizeChunk and ApplyEvent both measure against the destination of the moment.
class DispatchOriginComponent final : public EventBasedChangeableComponent<IDispatchOriginComponent, IDispatchData> {
 public:
  DispatchOriginComponent() = default;
  // No event: the creation message carries the ends.
  void Init(UniversalTarget from, UniversalTarget to, bool isMutable);
  const UniversalTarget& From() const override { return mFrom; }
  const UniversalTarget& To() const override { return mTo; }
  bool IsMutable() const override { return mIsMutable; }
  void SetFrom(const UniversalTarget& target);
  void SetTo(const UniversalTarget& target);
  // True for fixed ends, which the creation message has already carried in full.
  bool LockSerialization() const override { return !mIsMutable; }

  void ReadWriteFull(Serializer::IBinarySerializer& serializer) override;
  bool ApplyEvent(EventUnion& evt) override;
  void Clear() override;

 private:
  UniversalTarget mFrom;
  UniversalTarget mTo;
  bool mIsMutable = false;
};

// Message and provider in one, so it can be passed straight to DispatchData::Construct as the
// static data.
class DispatchCreateMessage final : public EntityCreateMessage, public IDispatchDataProviderStatic {
 public:
  DispatchCreateMessage() = default;
  static DispatchCreateMessage* Construct(EntityId id, ResourceID effectId, EntityId casterId, UniversalTarget from,
                                          UniversalTarget to, bool isMutableTrajectory);
  ResourceID EffectId() const override { return mEffectId; }
  EntityId CasterId() const override { return mCasterId; }
  UniversalTarget From() const override { return mFrom; }
  UniversalTarget To() const override { return mTo; }
  bool IsMutableTrajectory() const override { return mIsMutableTrajectory; }
  // The order of the fields is the format, with the base part first, and has to be the same for
  // writing and reading.
  bool Serialize(Serializer::IBinarySerializer& saver) override;

 private:
  ResourceID mEffectId;
  EntityId mCasterId = EntityId::Invalid;
  UniversalTarget mFrom;
  UniversalTarget mTo;
  bool mIsMutableTrajectory = false;
};

// Pooled record for describing a dispatch without a message. It keeps its values until Collect
// sets them back for the next use.
class DispatchDataStatic final : public Shared::Collectable, public IDispatchDataProviderStatic {
 public:
  DispatchDataStatic() = default;
  static DispatchDataStatic* Construct(ResourceID effectId, EntityId casterId, UniversalTarget from, UniversalTarget to,
                                       bool isMutableTrajectory);
  void InitConstruct(ResourceID effectId, EntityId casterId, UniversalTarget from, UniversalTarget to,
                     bool isMutableTrajectory);
  ResourceID EffectId() const override { return mEffectId; }
  EntityId CasterId() const override { return mCasterId; }
  UniversalTarget From() const override { return mFrom; }
  UniversalTarget To() const override { return mTo; }
  bool IsMutableTrajectory() const override { return mIsMutableTrajectory; }

 protected:
  void Collect() override;

 private:
  ResourceID mEffectId;
  EntityId mCasterId = EntityId::Invalid;
  UniversalTarget mFrom;
  UniversalTarget mTo;
  bool mIsMutableTrajectory = false;
};

// Position and rotation live in the EntityDataDynamic base, the progress here. InitConstruct and
// Collect therefore call the base as well as handling mProgress; without those calls a reused
// record would keep an old position.
class DispatchDataDynamic final : public EntityDataDynamic, public IDispatchDataProviderDynamic {
 public:
  DispatchDataDynamic() = default;
  static DispatchDataDynamic* Construct(Geom2d::Vector position, Geom2d::Rotation rotation, float progress);
  void InitConstruct(Geom2d::Vector position, Geom2d::Rotation rotation, float progress) {
    EntityDataDynamic::InitConstruct(position, rotation);
    mProgress = progress;
  }
  Geom2d::Vector Position() const override { return mPosition; }
  Geom2d::Rotation Rotation() const override { return mRotation; }
  float Progress() const override { return mProgress; }

 protected:
  void Collect() override {
    EntityDataDynamic::Collect();
    mProgress = 0.0f;
  }

 private:
  float mProgress = 0.0f;
};

// The components are members, so their addresses stay the same while the object lives, and after
// pooled reuse the same addresses belong to another dispatch. Destroy empties them and
// InitConstruct fills them again.
class DispatchData final : public EntityData, public IDispatchData {
 public:
  DispatchData();
  ~DispatchData() override;

  static DispatchData* Construct(EntityId id, const IDispatchDataProviderStatic& dispatchData, const Battle::IWorld& world);
  void InitConstruct(EntityId id, const IDispatchDataProviderStatic& dispatchData, const Battle::IWorld& world);
  // Has to come after InitConstruct, which sets the progress to 0.
  void InitDynamicData(const IDispatchDataProviderDynamic* dispatchData);

  EntityCreateMessage* SerializeStaticData() override;
  void SetComponentEventListener(IEntityEventListener* listener) override;
  void Destroy() override;

  Battle::IDispatch* UntrustedDispatch() const override { return mUntrusedOwner; }
  void SetUntrustedDispatch(Battle::IDispatch* owner);
  UniversalTarget From() const override { return mOrigin.From(); }
  UniversalTarget To() const override { return mOrigin.To(); }
  bool IsMutableOrigin() const override { return mOrigin.IsMutable(); }
  const Battle::IWorldView* World() const override { return mWorld; }

  DispatchPositionComponent& PositionComponent() { return mPosition; }
  const DispatchPositionComponent& PositionComponent() const { return mPosition; }
  DispatchProgressComponent& ProgressComponent() { return mProgress; }
  const DispatchProgressComponent& ProgressComponent() const { return mProgress; }
  DispatchOriginComponent& OriginComponent() { return mOrigin; }
  const DispatchOriginComponent& OriginComponent() const { return mOrigin; }
  // The logic position at the end of the chunk, not a blended one; the component's GetPosition
  // gives the points in between.
  Geom2d::Vector Position() const { return mPosition.Position(); }
  Geom2d::Rotation Direction() const { return mPosition.Direction(); }
  void GetPositionDirection(Geom2d::Vector& position, Geom2d::Rotation& direction) const {
    position = mPosition.Position();
    direction = mPosition.Direction();
  }
  ResourceID EffectId() const { return mEffectId; }
  EntityId CasterId() const { return mCasterId; }
  std::string ToString() const;

  void Release() override { EntityData::Release(); }

 private:
  ResourceID mEffectId;
  EntityId mCasterId = EntityId::Invalid;
  // Not owned: it is set and cleared here but not deleted. SetUntrustedDispatch and Destroy keep
  // it in step with the pointer in the base.
  Battle::IDispatch* mUntrusedOwner = nullptr;
  const Battle::IWorldView* mWorld = nullptr;
  DispatchProgressComponent mProgress;
  DispatchPositionComponent mPosition;
  DispatchOriginComponent mOrigin;
};

class IDispatchRepositorySource : public virtual IEntityRepositorySource<IDispatchData> {
 public:
  virtual void Construct(EntityId id, const IDispatchDataProviderStatic& data, const Battle::IWorld& world) = 0;
};

// Remove, ClearAll and FindData pass on to the template base that stores the records; Construct is
// the part that knows how to build a dispatch.
class DispatchRepositorySource final : public EntityRepositorySource<IDispatchData, DispatchData>,
                                       public IDispatchRepositorySource {
 public:
  // For a known id the assertion "DispatchData {0} allredy exist" and nothing else.
  void Construct(EntityId id, const IDispatchDataProviderStatic& data, const Battle::IWorld& world) override;
  void Remove(EntityId id) override { EntityRepositorySource::Remove(id); }
  void ClearAll() override { EntityRepositorySource::ClearAll(); }
  IDispatchData* FindData(EntityId id) const override { return EntityRepositorySource::FindData(id); }
};

// The dispatch object of either world over its data.
class DispatchWrapper : public EntityWrapper, public virtual Battle::IDispatch {
 public:
  // The pointer goes to the base and is also kept here with its own type, so the getters need no
  // cast. Clear resets both.
  void SetData(DispatchData* data);
  DispatchData* Data() const override { return mDispatchData; }
  void Clear() override;

  // Without data the getters return neutral values: zero position, identity rotation, invalid
  // caster, no targets and progress 0.
  Geom2d::Vector Position() const override { return mDispatchData ? mDispatchData->Position() : Geom2d::Vector::Zero; }
  Geom2d::Vector LogicPosition() const override { return Position(); }
  Geom2d::Rotation Direction() const override {
    return mDispatchData ? mDispatchData->Direction() : Geom2d::Rotation::Identity;
  }
  void GetPositionDirection(Geom2d::Vector& position, Geom2d::Rotation& direction) const override {
    position = Position();
    direction = Direction();
  }
  EntityId CasterId() const override { return mDispatchData ? mDispatchData->CasterId() : EntityId::Invalid; }
  ResourceID EffectId() const { return mDispatchData ? mDispatchData->EffectId() : ResourceID(); }
  UniversalTarget From() const override { return mDispatchData ? mDispatchData->From() : UniversalTarget::None; }
  UniversalTarget To() const override { return mDispatchData ? mDispatchData->To() : UniversalTarget::None; }
  float Progress() const override { return mDispatchData ? mDispatchData->ProgressComponent().Progress() : 0.0f; }
  // Built on first use by this thread's resource factory and held (with
  // the data generation it came from) until Clear.
  const IDispatchResData* EffectData() override;
  // Points into the data object, so it must not be kept once the wrapper has let go of its data.
  DispatchPositionComponent* PositionComponent() const {
    return mDispatchData ? &mDispatchData->PositionComponent() : nullptr;
  }
  DispatchProgressComponent* ProgressComponent() const {
    return mDispatchData ? &mDispatchData->ProgressComponent() : nullptr;
  }
  // A dispatch has no player role: asserts "Not implemented".
  PlayerRole Role() const;

 protected:
  DispatchWrapper() = default;

 private:
  DispatchData* mDispatchData = nullptr;
  std::shared_ptr<const DispatchResData> mEffectData;
};

}  // namespace Shared::Battle::Common
