/*
 * Declares the components through which a unit's place, shape, speeds and inertial state are read,
 * changed and replicated. Game code works against the small interfaces, while the final classes
 * add the event, full-state and pooling side. Movable units and towers share one position
 * interface, so callers need not tell them apart: the tower version answers movement queries with
 * neutral values and ignores moves. An object is obtained with Construct, which sets its owner,
 * and given up through DeInit, which clears values and subscribers for the next use.
 */
#pragma once

// Where a unit is and how its body and movement look: the position as one
// chunk per logic tick (from the start of the tick to its end, which
// clients interpolate), its unmovable form for towers, the shape of the
// current posture, movement and attack speed, and the inertial solver's
// state with the start facing and flip lock.

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/common/descriptions/UnitDescriptionData.h"
#include "battle/common/entities/Components.h"
#include "battle/common/events/ComponentEvents.h"
#include "battle/common/movement/UnitInertialState.h"
#include "battle/common/units/IUnit.h"
#include "core/LocalEvent.h"
#include "core/pools/ObjectPool.h"

namespace Shared::Battle::Common {

// The read-only view of a chunk, enough for interpolation without access to the calls that move
// the unit.
class IPositionProvider {
 public:
  virtual ~IPositionProvider() = default;
  // t from 0 (start of the chunk) to 1 (its end).
  virtual void GetPosition(float t, Geom2d::Vector& position, Geom2d::Rotation& direction) const = 0;
  // In the movable component this is the facing at the end of the chunk, the same one GetPosition
  // returns.
  virtual Geom2d::Rotation Direction() const = 0;
  // End minus start of the current chunk: from (1, 2) to (4, 2) it is (3, 0). It is zero after a
  // teleport, a Reset or FinalizeChunk.
  virtual Geom2d::Vector ChunkPath() const = 0;
};

// Inherits virtually, so that a class reaching these bases by several routes holds each of them
// once.
class IPositionComponent : public virtual IPositionProvider, public virtual Shared::IReleasable {
 public:
  using PositionEvent = LocalEvent<Geom2d::Vector>;

  // The returned subscription is the only handle for removing the handler, so the subscriber has
  // to keep it.
  virtual PositionEvent::Subscription SubscribePositionChanged(PositionEvent::Handler handler) = 0;
  virtual bool UnsubscribePositionChanged(PositionEvent::Subscription subscription) = 0;
  // Ends the current chunk. Until it is called, further moves extend the same chunk and its start
  // stays, teleports aside.
  virtual void FinalizeChunk() = 0;
  // The end of the chunk, not the interpolated place; use GetPosition for a point in between.
  virtual Geom2d::Vector Position() const = 0;
  // The state without the callback.
  virtual void Serialize(Serializer::IBinarySerializer& serializer) = 0;
  // Puts the unit somewhere without a path leading there, and tells subscribers and peers.
  virtual void Reset(Geom2d::Vector position, Geom2d::Rotation direction) = 0;
  virtual void Reset() = 0;
};

// Adds the calls that move a unit. Towers implement it too, with moves that have no effect, so a
// caller must not assume that Position() equals what it just passed in.
class IUnitPositionComponent : public virtual IPositionComponent {
 public:
  virtual void SetOnChangeCallback(IEventListener<IUnitPositionComponent>* listener) = 0;
  virtual bool HasMovements() const = 0;
  // The part of the chunk's movement that came from outside, weighted by distance over the steps
  // made so far.
  virtual float ExternalMovePercentage() const = 0;
  virtual MoveCollisionType CollisionType() const = 0;
  // Several calls in one chunk add up: the end moves each time, the share is averaged and the
  // highest collision type is kept.
  virtual void SetPosition(Geom2d::Vector position, Geom2d::Rotation rotation, float externalPercentage,
                           MoveCollisionType moveCollisionType) = 0;
  // Changes the facing only; the place and the chunk's path stay.
  virtual void RotateToDirection(Geom2d::Rotation rotation) = 0;
};

// A movable unit's position: every write sends exactly one UnitPosition
// event.
class UnitPositionComponent final : public EventBasedChangeableComponent<IUnitPositionComponent, IUnitData> {
 public:
  UnitPositionComponent() = default;
  static UnitPositionComponent* Construct(IUnitData* owner);

  void GetPosition(float t, Geom2d::Vector& position, Geom2d::Rotation& direction) const override;
  // The end facing, to match Position(). StartDirection gives the facing at the start of the
  // chunk.
  Geom2d::Rotation Direction() const override { return mNextDirection; }
  Geom2d::Vector ChunkPath() const override { return mNextPosition - mPosition; }
  PositionEvent::Subscription SubscribePositionChanged(PositionEvent::Handler handler) override {
    return PositionChanged.Add(std::move(handler));
  }
  bool UnsubscribePositionChanged(PositionEvent::Subscription subscription) override {
    return PositionChanged.Remove(subscription);
  }
  // The end becomes the start; external share 0, collision type cleared.
  void FinalizeChunk() override;
  Geom2d::Vector Position() const override { return mNextPosition; }
  void Serialize(Serializer::IBinarySerializer& serializer) override;
  void Reset(Geom2d::Vector position, Geom2d::Rotation direction) override;
  void Reset() override { Reset(Geom2d::Vector::Zero, Geom2d::Rotation::Identity); }
  bool HasMovements() const override;
  float ExternalMovePercentage() const override { return mExternalMovePercentage; }
  MoveCollisionType CollisionType() const override { return mMoveCollisionType; }
  void SetPosition(Geom2d::Vector position, Geom2d::Rotation rotation, float externalPercentage,
                   MoveCollisionType moveCollisionType) override;
  void RotateToDirection(Geom2d::Rotation rotation) override;

  // Start of the chunk. Together with Position() it spans the path that ChunkPath returns.
  Geom2d::Vector StartPosition() const { return mPosition; }
  Geom2d::Rotation StartDirection() const { return mDirection; }

  // Carries the new end position. It is also raised for events and full states from peers, not
  // just for local moves.
  PositionEvent PositionChanged;

  void ReadWriteFull(Serializer::IBinarySerializer& serializer) override;
  bool ApplyEvent(EventUnion& evt) override;
  void DeInit() override;

 private:
  // Stores the event and asks the base class for a collection; CollectEvents later sends what is
  // stored at that time.
  void ScheduleSendNewPos(const ComponentEvents::UnitPositionChangeEvent& evt);
  void CollectEvents() override;

  // mPosition and mDirection are the start of the chunk, the two mNext fields its end. Between
  // moves the pairs are equal.
  Geom2d::Vector mPosition;
  Geom2d::Rotation mDirection;
  Geom2d::Vector mNextPosition;
  Geom2d::Rotation mNextDirection;
  float mExternalMovePercentage = 0.0f;
  // The highest type seen in the current chunk, compared by enum value; WithCollisions is the
  // cleared state.
  MoveCollisionType mMoveCollisionType = MoveCollisionType::WithCollisions;
  // Holds the event between scheduling and collecting, and is overwritten by each new write.
  ComponentEvents::UnitPositionChangeEvent mScheduledChangeEvent;
};

// A tower's position: it never moves by itself.
class UnmovableUnitPositionComponent final : public EventBasedChangeableComponent<IUnitPositionComponent, IUnitData> {
 public:
  UnmovableUnitPositionComponent() = default;
  static UnmovableUnitPositionComponent* Construct(IUnitData* owner);

  // There is no chunk, so t is ignored and every moment gives the same place.
  void GetPosition(float, Geom2d::Vector& position, Geom2d::Rotation& direction) const override {
    position = mPosition;
    direction = mDirection;
  }
  Geom2d::Rotation Direction() const override { return mDirection; }
  Geom2d::Vector ChunkPath() const override { return Geom2d::Vector::Zero; }
  PositionEvent::Subscription SubscribePositionChanged(PositionEvent::Handler handler) override {
    return PositionChanged.Add(std::move(handler));
  }
  bool UnsubscribePositionChanged(PositionEvent::Subscription subscription) override {
    return PositionChanged.Remove(subscription);
  }
  // Start and end are one place here, so there is nothing to close.
  void FinalizeChunk() override {}
  Geom2d::Vector Position() const override { return mPosition; }
  void Serialize(Serializer::IBinarySerializer& serializer) override;
  void Reset(Geom2d::Vector position, Geom2d::Rotation direction) override;
  void Reset() override { Reset(Geom2d::Vector::Zero, Geom2d::Rotation::Identity); }
  bool HasMovements() const override { return false; }
  float ExternalMovePercentage() const override { return 0.0f; }
  MoveCollisionType CollisionType() const override { return MoveCollisionType::WithCollisions; }
  // Moves are ignored silently, with no event and no callback; a tower is placed with Reset.
  void SetPosition(Geom2d::Vector, Geom2d::Rotation, float, MoveCollisionType) override {}
  void RotateToDirection(Geom2d::Rotation) override {}

  PositionEvent PositionChanged;

  void ReadWriteFull(Serializer::IBinarySerializer& serializer) override;
  bool ApplyEvent(EventUnion& evt) override;
  void DeInit() override;

 private:
  Geom2d::Vector mPosition;
  Geom2d::Rotation mDirection;
};

// Posture and shape as other code sees them. The shape follows from the posture and cannot be set
// directly.
class IUnitShapeComponent {
 public:
  using SizeEvent = LocalEvent<const Geom2d::Shape&>;

  virtual ~IUnitShapeComponent() = default;
  virtual ShapeStateType ShapeState() const = 0;
  virtual Geom2d::Shape Shape() const = 0;
  // Setting the posture the unit already has does nothing; a different one looks up its shape and
  // tells peers.
  virtual void SetShapeState(ShapeStateType state) = 0;
  virtual SizeEvent::Subscription SubscribeSizeChanged(SizeEvent::Handler handler) = 0;
  virtual bool UnsubscribeSizeChanged(SizeEvent::Subscription subscription) = 0;
};

// Replicates the posture alone. Each peer resolves the shape from its own map, so both sides need
// the same shapes for a posture to mean the same size.
class UnitShapeComponent final : public EventBasedChangeableComponent<IUnitShapeComponent, IUnitData> {
 public:
  using ShapesMap = std::vector<std::unique_ptr<UnitShapesMapData>>;

  UnitShapeComponent() = default;
  static UnitShapeComponent* Construct(IUnitData* owner);

  // The shapes per posture (the description's, which outlives the unit);
  // the shape of the Base posture taken at once, without an event.
  void InitParams(const ShapesMap* unitLogicShapes);

  ShapeStateType ShapeState() const override { return mShapeState; }
  // The void circle, with "Invalid shape for [{0}, {1}]", while the unit has
  // no shape.
  Geom2d::Shape Shape() const override;
  void SetShapeState(ShapeStateType state) override { SetShapeStateInternal(state, false, true); }
  SizeEvent::Subscription SubscribeSizeChanged(SizeEvent::Handler handler) override {
    return SizeChanged.Add(std::move(handler));
  }
  bool UnsubscribeSizeChanged(SizeEvent::Subscription subscription) override { return SizeChanged.Remove(subscription); }

  // Passes a reference to the component's own shape, which changes with the next posture, so a
  // handler that keeps it should copy it. It can fire with an equal shape, as the old and new ones
  // are not compared.
  SizeEvent SizeChanged;

  void ReadWriteFull(Serializer::IBinarySerializer& serializer) override;
  bool ApplyEvent(EventUnion& evt) override;
  void DeInit() override;

 private:
  // forceInit repeats the lookup for an unchanged posture; riseEvent sends a real change to peers.
  // Local calls pass true for the latter, applied and initial states false.
  void SetShapeStateInternal(ShapeStateType state, bool forceInit, bool riseEvent);
  void GetShapeForState(ShapeStateType state);

  // Not owned; DeInit only drops the pointer.
  const ShapesMap* mUnitLogicShapes = nullptr;
  ShapeStateType mShapeState = ShapeStateType::Base;
  // The last usable shape found. It stays when the current posture has none of its own.
  Geom2d::Shape mShape;
};

// Read access to the speeds; they are changed through the concrete class.
class IUnitSpeedComponent {
 public:
  virtual ~IUnitSpeedComponent() = default;
  virtual float Speed() const = 0;
  virtual float SpeedUp() const = 0;
  virtual float AttackSpeed() const = 0;
};

class UnitSpeedComponent final : public EventBasedChangeableComponent<IUnitSpeedComponent, IUnitData> {
 public:
  // The divisor for SpeedUp: a unit at speed 4 has a factor of 1.
  static constexpr float StandartSpeed = 4.0f;

  UnitSpeedComponent() = default;
  static UnitSpeedComponent* Construct(IUnitData* owner);
  // Both speeds 1, without events.
  void Init(IUnitData* owner);
  // Unlike the overload with an owner, this goes through SetSpeed, so a speed other than the
  // current one sends an event. Attack speed is not touched.
  void Init(float speed) { SetSpeed(speed); }

  float Speed() const override { return mSpeed; }
  // Speed 6 gives 1.5, and the initial speed 1 gives 0.25.
  float SpeedUp() const override { return mSpeed / StandartSpeed; }
  float AttackSpeed() const override { return mAttackSpeed; }
  // A negative value asserts (and is stored); a change sends its event.
  void SetSpeed(float speed);
  void SetAttackSpeed(float speed);

  void ReadWriteFull(Serializer::IBinarySerializer& serializer) override;
  bool ApplyEvent(EventUnion& evt) override;
  void DeInit() override;

 private:
  float mSpeed = 0.0f;
  float mAttackSpeed = 0.0f;
};

// The inertial state together with the facing and flip lock that go with it. Callers read the
// solver state by const reference and replace it as a whole through CopyStateFrom.
class IUnitInertialStateComponent {
 public:
  virtual ~IUnitInertialStateComponent() = default;
  virtual float StartDirection() const = 0;
  virtual void SetStartDirection(float degrees) = 0;
  virtual bool IsFlipLocked() const = 0;
  virtual void SetIsFlipLocked(bool locked) = 0;
  virtual bool IsInertial() const = 0;
  virtual void SetIsInertial(bool inertial) = 0;
  virtual const UnitInertialState& GetUnitInertialState() const = 0;
  // Peers are told only when the new state does not equal the stored one, so it can be called
  // repeatedly with an unchanged state at no network cost.
  virtual void CopyStateFrom(const UnitInertialState& inertialState) = 0;
};

// Replicated as one whole-state block (72 bytes) per change.
class UnitInertialStateComponent final
    : public EventBasedChangeableComponentTMP<IUnitInertialStateComponent, IUnitData> {
 public:
  UnitInertialStateComponent() = default;
  static UnitInertialStateComponent* Construct(IUnitData* owner);

  float StartDirection() const override { return mStartDirection; }
  void SetStartDirection(float degrees) override;
  bool IsFlipLocked() const override { return mIsFlipLocked; }
  void SetIsFlipLocked(bool locked) override;
  bool IsInertial() const override { return _isInertial; }
  void SetIsInertial(bool inertial) override;
  const UnitInertialState& GetUnitInertialState() const override { return _unitInertialState; }
  void CopyStateFrom(const UnitInertialState& inertialState) override;

  // Takes the block out of an event of the matching type and returns false for others;
  // GetUnionFrom is the opposite step.
  bool GetEventFrom(EventUnion& eventUnion, Shared::Union::Bytes71& block) override;
  EventUnion* GetUnionFrom(const Shared::Union::Bytes71& block) override;

  // The inertial flag, the solver state, the start facing, the flip lock. A
  // read that fails half way leaves the component as it was.
  void ReadWriteFull(Serializer::IBinarySerializer& serializer) override;
  void DeInit() override;

 private:
  // The four fields travel together: a change to one of them resends them all.
  bool _isInertial = false;
  UnitInertialState _unitInertialState;
  float mStartDirection = 0.0f;
  bool mIsFlipLocked = false;
};

}  // namespace Shared::Battle::Common
