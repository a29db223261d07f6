/*
 * Implements the components that hold a unit's place, shape, speeds and inertial state and
 * replicate them. Local setters store the new value, tell local subscribers where there are any,
 * and send or schedule an event; ApplyEvent and the full-state reads store what a peer sent
 * without sending it on. Positions work in chunks: writes extend the end of the current chunk, and
 * FinalizeChunk makes that end the next start. DeInit puts each component back to neutral values
 * and drops its subscribers before the base class finishes, because the objects come from pools.
 */
#include "battle/common/units/UnitMovementComponents.h"

#include <cmath>

#include "battle/common/geometry/GeomSerializerExtensions.h"
#include "core/diag/Diagnostics.h"
#include "log/Log.h"
#include "serializer/binary/IBinarySerializer.h"
#include "serializer/extensions/EnumTypesExtensions.h"

namespace Shared::Battle::Common {

using ComponentEvents::UnitPositionChangeEvent;
using Geom2d::Rotation;
using Geom2d::Vector;
using Serializer::Extensions::EnumTypesExtensions;
using Serializer::Extensions::Geom2dTypesExtensions;

// ---------------------------------------------------------------------------

UnitPositionComponent* UnitPositionComponent::Construct(IUnitData* owner) {
  // The pool may hand out a used object, so the code relies on DeInit having restored the neutral
  // values; only the owner is set here.
  UnitPositionComponent* component = Shared::ObjectPool<UnitPositionComponent>::Allocate();
  component->SetOwner(owner);
  return component;
}

void UnitPositionComponent::GetPosition(float t, Vector& position, Rotation& direction) const {
  // Only the place is interpolated: from (0, 0) to (2, 0), t = 0.25 gives (0.5, 0). The facing is
  // the chunk's final one for every t.
  position = Vector::Lerp(mPosition, mNextPosition, t);
  direction = mNextDirection;
}

bool UnitPositionComponent::HasMovements() const {
  // Compared with a tiny threshold instead of zero, so that rounding noise between start and end
  // does not count as movement.
  return Vector::Distance2(mPosition, mNextPosition) > 9.9999994e-11f;
}

// Closes the chunk without an event or callback, as the unit's end position has not changed.
// Receivers make the same step themselves when the next event arrives in ApplyEvent.
void UnitPositionComponent::FinalizeChunk() {
  mPosition = mNextPosition;
  mDirection = mNextDirection;
  mExternalMovePercentage = 0.0f;
  mMoveCollisionType = MoveCollisionType::WithCollisions;
}

void UnitPositionComponent::ScheduleSendNewPos(const UnitPositionChangeEvent& evt) {
  // Only one event is held. A write that comes before CollectEvents replaces the stored one, and
  // the last end position is what gets sent.
  mScheduledChangeEvent = evt;
  ScheduleCollectEvents();
}

void UnitPositionComponent::CollectEvents() { SendEvent(EventUnion::ConstructUnitPosition(mScheduledChangeEvent)); }

void UnitPositionComponent::SetPosition(Vector position, Rotation rotation, float externalPercentage,
                                        MoveCollisionType moveCollisionType) {
  // A place, facing or share that is not finite (a peer's frame may carry
  // any bytes) leaves the unit where it is.
  if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(rotation.Angle()) ||
      !std::isfinite(externalPercentage)) {
    return;
  }
  // m1 is the straight distance covered so far in this chunk, m2 the length of the new step.
  const float m1 = (mNextPosition - mPosition).Magnitude();
  const float m2 = (position - mNextPosition).Magnitude();
  if (m1 + m2 > 1e-5f) {
    // The external share is averaged by distance. After 3 units with share 0, a step of 1 unit
    // with share 1 gives (1 * 1 + 3 * 0) / 4 = 0.25.
    mExternalMovePercentage = (m2 * externalPercentage + m1 * mExternalMovePercentage) / (m1 + m2);
  } else {
    // With almost no distance there is nothing to weigh by and the division would blow up, so the
    // latest share is taken as it is.
    mExternalMovePercentage = externalPercentage;
  }
  // Within a chunk the type can only rise to a higher enum value; a later ordinary step does not
  // lower it. FinalizeChunk and Reset set it back.
  if (uint8_t(moveCollisionType) > uint8_t(mMoveCollisionType)) mMoveCollisionType = moveCollisionType;
  mNextPosition = position;
  mNextDirection = rotation;
  // The accumulated type is tested, not the argument. Moving the start onto the end makes
  // ChunkPath zero, so nobody interpolates across the jump.
  if (mMoveCollisionType == MoveCollisionType::Teleport) {
    mPosition = position;
    mDirection = rotation;
  }
  // Raised once start, end and type agree, so a handler that queries the component sees the
  // finished move.
  PositionChanged.Invoke(position);
  UnitPositionChangeEvent evt;
  evt.Position = mNextPosition;
  evt.Direction = mNextDirection;
  evt.ExternalMovePercentage = mExternalMovePercentage;
  evt.DropOldPosition = mMoveCollisionType == MoveCollisionType::Teleport;
  evt.MoveCollisionType = mMoveCollisionType;
  ScheduleSendNewPos(evt);
}

// Turns the unit within the current chunk. The start facing, the path and the external share stay,
// and PositionChanged is not raised because the place is the same.
void UnitPositionComponent::RotateToDirection(Rotation rotation) {
  mNextDirection = rotation;
  UnitPositionChangeEvent evt;
  evt.Position = mNextPosition;
  evt.Direction = rotation;
  evt.ExternalMovePercentage = mExternalMovePercentage;
  evt.DropOldPosition = false;
  evt.MoveCollisionType = mMoveCollisionType;
  ScheduleSendNewPos(evt);
}

// Places the unit afresh: start and end coincide, and the share and collision type gathered so far
// are discarded, where SetPosition would merge them.
void UnitPositionComponent::Reset(Vector position, Rotation direction) {
  mPosition = position;
  mNextPosition = position;
  mDirection = direction;
  mNextDirection = direction;
  mExternalMovePercentage = 0.0f;
  mMoveCollisionType = MoveCollisionType::WithCollisions;
  PositionChanged.Invoke(position);
  UnitPositionChangeEvent evt;
  evt.Position = position;
  evt.Direction = direction;
  evt.ExternalMovePercentage = 0.0f;
  // Tells receivers to discard their old end position as well, so they show no slide from the
  // previous place.
  evt.DropOldPosition = true;
  evt.MoveCollisionType = MoveCollisionType::WithCollisions;
  ScheduleSendNewPos(evt);
}

bool UnitPositionComponent::ApplyEvent(EventUnion& evt) {
  if (evt.Type() != EventUnion::EventUnionType::UnitPosition) return false;
  const UnitPositionChangeEvent& e = evt.UnitPosition();
  if (e.DropOldPosition) {
    mPosition = e.Position;
    mDirection = e.Direction;
  } else {
    // The last known end becomes the start of the new chunk: a receiver ending at (2, 0) that gets
    // (3, 0) interpolates from (2, 0) to (3, 0). With DropOldPosition both ends are the new place.
    mPosition = mNextPosition;
    mDirection = mNextDirection;
  }
  mNextPosition = e.Position;
  mNextDirection = e.Direction;
  mExternalMovePercentage = e.ExternalMovePercentage;
  mMoveCollisionType = e.MoveCollisionType;
  PositionChanged.Invoke(e.Position);
  return true;
}

// One path serves reading and writing, so the order of the calls is the wire layout and must be
// the same on both sides. The scheduled event is not part of it.
void UnitPositionComponent::Serialize(Serializer::IBinarySerializer& serializer) {
  Vector position = mPosition;
  Rotation direction = mDirection;
  Vector nextPosition = mNextPosition;
  Rotation nextDirection = mNextDirection;
  float external = mExternalMovePercentage;
  MoveCollisionType collision = mMoveCollisionType;
  serializer.Field("Position");
  Geom2dTypesExtensions::AddGeom(serializer, position);
  serializer.Field("Direction");
  Geom2dTypesExtensions::AddGeom(serializer, direction);
  serializer.Field("NextPosition");
  Geom2dTypesExtensions::AddGeom(serializer, nextPosition);
  serializer.Field("NextDirection");
  Geom2dTypesExtensions::AddGeom(serializer, nextDirection);
  serializer.Field("ExternalMovePercentage");
  serializer.Add(external);
  serializer.Field("MoveCollisionType");
  EnumTypesExtensions::AddEnumByte(serializer, collision);
  // Copied back only after the last field, so an exception thrown during a read leaves the
  // component as it was.
  mPosition = position;
  mDirection = direction;
  mNextPosition = nextPosition;
  mNextDirection = nextDirection;
  mExternalMovePercentage = external;
  mMoveCollisionType = collision;
}

void UnitPositionComponent::ReadWriteFull(Serializer::IBinarySerializer& serializer) {
  Serialize(serializer);
  // The direction of the serializer is not checked, so subscribers are called after writing as
  // well as after reading.
  PositionChanged.Invoke(mNextPosition);
}

void UnitPositionComponent::DeInit() {
  mPosition = Vector::Zero;
  mDirection = Rotation::Identity;
  mNextPosition = Vector::Zero;
  mNextDirection = Rotation::Identity;
  mExternalMovePercentage = 0.0f;
  mMoveCollisionType = MoveCollisionType::WithCollisions;
  // Emptied so that the next unit built on this pooled object does not start with its
  // predecessor's last event.
  mScheduledChangeEvent = UnitPositionChangeEvent{};
  PositionChanged.Clear();
  EventBasedChangeableComponent::DeInit();
}

// ---------------------------------------------------------------------------

UnmovableUnitPositionComponent* UnmovableUnitPositionComponent::Construct(IUnitData* owner) {
  UnmovableUnitPositionComponent* component = Shared::ObjectPool<UnmovableUnitPositionComponent>::Allocate();
  component->SetOwner(owner);
  return component;
}

// The one local call that moves a tower: SetPosition and RotateToDirection do nothing for it. The
// event is sent directly instead of being scheduled for collection.
void UnmovableUnitPositionComponent::Reset(Vector position, Rotation direction) {
  mPosition = position;
  mDirection = direction;
  PositionChanged.Invoke(position);
  ComponentEvents::UnmovableUnitPositionChangeEvent evt;
  evt.Position = mPosition;
  evt.Direction = mDirection;
  SendEvent(EventUnion::ConstructUnmovableUnitPosition(evt));
}

// Uses an event type of its own, so a movable unit's position event is refused here with false.
bool UnmovableUnitPositionComponent::ApplyEvent(EventUnion& evt) {
  if (evt.Type() != EventUnion::EventUnionType::UnmovableUnitPosition) return false;
  mPosition = evt.UnmovableUnitPosition().Position;
  mDirection = evt.UnmovableUnitPosition().Direction;
  PositionChanged.Invoke(mPosition);
  return true;
}

// Writes a single place and facing, with no chunk end, share or collision type, so its layout
// differs from the movable component's.
void UnmovableUnitPositionComponent::Serialize(Serializer::IBinarySerializer& serializer) {
  Vector position = mPosition;
  Rotation direction = mDirection;
  serializer.Field("Position");
  Geom2dTypesExtensions::AddGeom(serializer, position);
  serializer.Field("Direction");
  Geom2dTypesExtensions::AddGeom(serializer, direction);
  mPosition = position;
  mDirection = direction;
}

void UnmovableUnitPositionComponent::ReadWriteFull(Serializer::IBinarySerializer& serializer) {
  Serialize(serializer);
  // Called in both directions, like the movable component's full state.
  PositionChanged.Invoke(mPosition);
}

void UnmovableUnitPositionComponent::DeInit() {
  mPosition = Vector::Zero;
  mDirection = Rotation::Identity;
  // Subscribers are dropped without being told of the move to zero, which is only cleanup.
  PositionChanged.Clear();
  EventBasedChangeableComponent::DeInit();
}

// ---------------------------------------------------------------------------

UnitShapeComponent* UnitShapeComponent::Construct(IUnitData* owner) {
  UnitShapeComponent* component = Shared::ObjectPool<UnitShapeComponent>::Allocate();
  component->SetOwner(owner);
  return component;
}

void UnitShapeComponent::InitParams(const ShapesMap* unitLogicShapes) {
  mUnitLogicShapes = unitLogicShapes;
  mShape = Geom2d::Shape::None;
  // The lookup is forced because the posture may already be Base, and an unchanged posture alone
  // would leave the shape empty.
  SetShapeStateInternal(ShapeStateType::Base, true, false);
}

// The shape is looked up when the posture differs or the caller forces it; an event goes out only
// when it differs and the caller asks. Forcing alone therefore refreshes the shape silently for
// peers.
void UnitShapeComponent::SetShapeStateInternal(ShapeStateType state, bool forceInit, bool riseEvent) {
  const bool differs = state != mShapeState;
  mShapeState = state;
  // The shape is refreshed before the event is sent, so SizeChanged handlers run first and see the
  // new posture.
  if (differs || forceInit) GetShapeForState(state);
  if (differs && riseEvent) {
    ComponentEvents::UnitShapeChangeEvent evt;
    evt.ShapeState = state;
    SendEvent(EventUnion::ConstructUnitShape(evt));
  }
}

void UnitShapeComponent::GetShapeForState(ShapeStateType state) {
  // Without a shape map the posture is still stored, but the shape stays as it is.
  if (mUnitLogicShapes == nullptr) return;
  for (const std::unique_ptr<UnitShapesMapData>& entry : *mUnitLogicShapes) {
    if (entry == nullptr || entry->ShapeStateType != state) continue;
    // An entry without a usable shape keeps the previous one and raises nothing. The first entry
    // for the posture ends the search either way, so later duplicates are ignored.
    if (entry->Shape.Type() != Geom2d::Shape::ShapeType::Unknown) {
      mShape = entry->Shape;
      SizeChanged.Invoke(mShape);
    }
    return;
  }
}

Geom2d::Shape UnitShapeComponent::Shape() const {
  if (mShape.Type() != Geom2d::Shape::ShapeType::Unknown) return mShape;
  const IUnitData* owner = GetOwner();
  // The owner may be gone when the shape is asked for, so the log falls back to fixed text instead
  // of reading through a null pointer.
  if (owner != nullptr) {
    Log::e("Invalid shape for [{0}, {1}]", owner->Id(), owner->DescriptionId());
  } else {
    Log::e("Invalid shape for [{0}, {1}]", "destroyed", -1);
  }
  return Geom2d::Shape(Geom2d::CircleShape::Void);
}

// Only the posture travels; the reader finds the shape in its own map. InitParams must therefore
// come before the read, as it also sets the posture back to Base. The event's own serializer is
// used, so both forms share one layout.
void UnitShapeComponent::ReadWriteFull(Serializer::IBinarySerializer& serializer) {
  ComponentEvents::UnitShapeChangeEvent evt;
  evt.ShapeState = mShapeState;
  serializer.Field("ShapeState");
  evt.Serialize(serializer);
  if (serializer.isReader()) SetShapeStateInternal(evt.ShapeState, false, false);
}

bool UnitShapeComponent::ApplyEvent(EventUnion& evt) {
  if (evt.Type() != EventUnion::EventUnionType::UnitShape) return false;
  // No event is raised, so an applied change is not sent back.
  SetShapeStateInternal(evt.UnitShape().ShapeState, false, false);
  return true;
}

void UnitShapeComponent::DeInit() {
  mUnitLogicShapes = nullptr;
  mShapeState = ShapeStateType::Base;
  mShape = Geom2d::Shape::None;
  SizeChanged.Clear();
  EventBasedChangeableComponent::DeInit();
}

// ---------------------------------------------------------------------------

UnitSpeedComponent* UnitSpeedComponent::Construct(IUnitData* owner) {
  UnitSpeedComponent* component = Shared::ObjectPool<UnitSpeedComponent>::Allocate();
  component->Init(owner);
  return component;
}

void UnitSpeedComponent::Init(IUnitData* owner) {
  SetOwner(owner);
  // DeInit leaves both speeds at 0, so a pooled component has to pass through here to get its
  // neutral 1.
  mSpeed = 1.0f;
  mAttackSpeed = 1.0f;
}

void UnitSpeedComponent::SetSpeed(float speed) {
  DBG::Diagnostics::Assert(!(speed < 0.0f), "Negative speed {0}", speed);
  // An exact comparison: repeating the same value sends nothing, while the smallest difference
  // does.
  if (speed == mSpeed) return;
  mSpeed = speed;
  SendEvent(EventUnion::ConstructUnitSpeed(Shared::Union::Float(speed)));
}

void UnitSpeedComponent::SetAttackSpeed(float speed) {
  DBG::Diagnostics::Assert(!(speed < 0.0f), "Negative attack speed {0}", speed);
  if (speed == mAttackSpeed) return;
  mAttackSpeed = speed;
  // Attack speed has its own event type, so changing one speed does not resend the other.
  SendEvent(EventUnion::ConstructUnitAttackSpeed(Shared::Union::Float(speed)));
}

void UnitSpeedComponent::ReadWriteFull(Serializer::IBinarySerializer& serializer) {
  float speed = mSpeed;
  float attackSpeed = mAttackSpeed;
  serializer.Field("Speed");
  serializer.Add(speed);
  serializer.Field("AttackSpeed");
  serializer.Add(attackSpeed);
  // Both values are stored after both fields have passed the serializer, and no event is sent.
  mSpeed = speed;
  mAttackSpeed = attackSpeed;
}

// The two speeds arrive separately; each case changes its own value and leaves the other alone.
// False tells the caller that the event belongs to another component.
bool UnitSpeedComponent::ApplyEvent(EventUnion& evt) {
  switch (evt.Type()) {
    case EventUnion::EventUnionType::UnitAttackSpeed:
      mAttackSpeed = evt.UnitAttackSpeed().Value();
      return true;
    case EventUnion::EventUnionType::UnitSpeed:
      mSpeed = evt.UnitSpeed().Value();
      return true;
    default:
      return false;
  }
}

void UnitSpeedComponent::DeInit() {
  mSpeed = 0.0f;
  mAttackSpeed = 0.0f;
  EventBasedChangeableComponent::DeInit();
}

// ---------------------------------------------------------------------------

UnitInertialStateComponent* UnitInertialStateComponent::Construct(IUnitData* owner) {
  UnitInertialStateComponent* component = Shared::ObjectPool<UnitInertialStateComponent>::Allocate();
  component->SetOwner(owner);
  return component;
}

// Like the two setters after it, skips equal values, because a change of one field costs a send of
// the whole state.
void UnitInertialStateComponent::SetStartDirection(float degrees) {
  if (degrees == mStartDirection) return;
  mStartDirection = degrees;
  SetChangedAndCollect();
}

void UnitInertialStateComponent::SetIsFlipLocked(bool locked) {
  if (locked == mIsFlipLocked) return;
  mIsFlipLocked = locked;
  SetChangedAndCollect();
}

void UnitInertialStateComponent::SetIsInertial(bool inertial) {
  if (inertial == _isInertial) return;
  _isInertial = inertial;
  SetChangedAndCollect();
}

void UnitInertialStateComponent::CopyStateFrom(const UnitInertialState& inertialState) {
  // Equals decides only whether peers are told. The copy is made in both cases, so anything Equals
  // does not compare is still kept current here.
  if (_unitInertialState.Equals(inertialState)) {
    _unitInertialState.CopyFrom(inertialState);
    return;
  }
  _unitInertialState.CopyFrom(inertialState);
  SetChangedAndCollect();
}

bool UnitInertialStateComponent::GetEventFrom(EventUnion& eventUnion, Shared::Union::Bytes71& block) {
  // The block is left untouched when the event is of another type, so callers must check the
  // result before using it.
  if (eventUnion.Type() != EventUnion::EventUnionType::UnitInternalStateTmp) return false;
  block = eventUnion.UnitInternalStateTmp();
  return true;
}

EventUnion* UnitInertialStateComponent::GetUnionFrom(const Shared::Union::Bytes71& block) {
  return EventUnion::ConstructUnitInternalStateTmp(block);
}

void UnitInertialStateComponent::ReadWriteFull(Serializer::IBinarySerializer& serializer) {
  // The writer passes the members directly; the reader works on locals and must make its calls in
  // the same order.
  if (!serializer.isReader()) {
    serializer.Field("IsInertial");
    serializer.Add(_isInertial);
    serializer.Field("InertialState");
    _unitInertialState.ReadWrite(serializer);
    serializer.Field("StartDirection");
    serializer.Add(mStartDirection);
    serializer.Field("IsFlipLocked");
    serializer.Add(mIsFlipLocked);
    return;
  }
  bool isInertial = false;
  UnitInertialState state;
  float startDirection = 0.0f;
  bool isFlipLocked = false;
  serializer.Add(isInertial);
  state.ReadWrite(serializer);
  serializer.Add(startDirection);
  serializer.Add(isFlipLocked);
  // Members change only from here on, after all four values have been read.
  _isInertial = isInertial;
  _unitInertialState.CopyFrom(state);
  mStartDirection = startDirection;
  mIsFlipLocked = isFlipLocked;
}

void UnitInertialStateComponent::DeInit() {
  _isInertial = false;
  // A fresh state: Reset keeps the last start position, which a unit built
  // from the pool must not inherit.
  _unitInertialState = UnitInertialState{};
  mStartDirection = 0.0f;
  mIsFlipLocked = false;
  EventBasedChangeableComponent::DeInit();
}

}  // namespace Shared::Battle::Common
