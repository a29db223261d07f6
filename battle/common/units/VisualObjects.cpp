/*
 * Keeps a unit's visual objects in step between the master, which turns changes into events, and
 * the side that applies those events. Pooled records convert to an event through ToComponentEvent
 * and are refilled from one through Setup. The set component finds records by id, and both local
 * calls and ApplyEvent go through the same Add, Update and Remove. ReadWriteFull reuses the same
 * events for a complete state. Active and newly added lists hold separate references to the same
 * records, so clearing the changes and removing an object can happen in either order.
 */
#include "battle/common/units/VisualObjects.h"

#include "battle/common/abilitydata/ResourceFactory.h"
#include "battle/common/entities/IWorld.h"
#include "battle/common/geometry/GeomSerializerExtensions.h"
#include "core/Exceptions.h"
#include "core/diag/Diagnostics.h"
#include "serializer/binary/IBinarySerializer.h"
#include "serializer/extensions/IdTypesExtensions.h"
#include "serializer/extensions/TimeExtensions.h"

namespace Shared::Battle::Common {

using ComponentEvents::BaseVisualObjectEvent;
using Serializer::Extensions::Geom2dTypesExtensions;
using Serializer::Extensions::IdTypesExtensions;
using Serializer::Extensions::TimeExtensions;

bool VisualObjectDataBase::Serialize(Serializer::IBinarySerializer& dst) {
  IdTypesExtensions::AddId(dst, mId);
  return true;
}

// Collects the fields shared by the kinds, then lets the virtual overload wrap them in the event
// of the concrete kind.
EventUnion* VisualObjectData::ToComponentEvent() const {
  BaseVisualObjectEvent base;
  base.Id = mId;
  base.CasterId = mCasterId;
  base.OwnerId = mOwnerId;
  base.ResourceId = mResourceId;
  return ToComponentEvent(base);
}

void VisualObjectData::Setup(const BaseVisualObjectEvent& base) {
  mId = base.Id;
  mCasterId = base.CasterId;
  mOwnerId = base.OwnerId;
  mResourceId = base.ResourceId;
  // The cached resource record belongs to the previous resource id, so both the pointer and the
  // flag are reset; otherwise EffectData would keep returning the old record.
  mEffectData.reset();
  mEffectDataBuilt = false;
}

// Builds the record lazily behind a const getter, hence the mutable members. The cast is
// unchecked: it holds because each concrete kind asks for one fixed T. The returned pointer stays
// owned by this object and ends with the next Init, Setup or Collect.
template <class T>
const T* VisualObjectData::TypedEffectData() const {
  if (!mEffectDataBuilt) {
    // A separate flag, not a null test, marks the attempt, so a resource id that yields no record
    // is looked up once and not on each call.
    mEffectDataBuilt = true;
    mEffectData = ResourceFactory::Instance().Build<T>(mResourceId);
  }
  return static_cast<const T*>(mEffectData.get());
}

bool VisualObjectData::Differ(const IVisualObjectUpdate&) const { return false; }

void VisualObjectData::Update(const IVisualObjectUpdate&) { mIsChanged = true; }

bool VisualObjectData::Serialize(Serializer::IBinarySerializer& dst) {
  VisualObjectDataBase::Serialize(dst);
  IdTypesExtensions::AddId(dst, mOwnerId);
  IdTypesExtensions::AddId(dst, mCasterId);
  dst.Add(mResourceId);
  return true;
}

// Puts the fields back to their defaults so that the next user of the pooled record sees no
// leftovers. Overrides reset their own fields first and then call up this chain.
void VisualObjectData::Collect() {
  mCasterId = EntityId::Invalid;
  mOwnerId = EntityId::Invalid;
  mResourceId = ResourceID::Invalid;
  mIsChanged = false;
  mEffectData.reset();
  mEffectDataBuilt = false;
  VisualObjectDataBase::Collect();
}

const IFxObjectResData* FxObjectData::EffectData() const { return TypedEffectData<FxObjectResData>(); }
const IMaterialResData* MaterialObjectData::EffectData() const { return TypedEffectData<MaterialResData>(); }
const ICameraResData* CameraObjectData::EffectData() const { return TypedEffectData<CameraResData>(); }
const IButtonsLockResData* ButtonsLockObjectData::EffectData() const { return TypedEffectData<ButtonsLockResData>(); }
const IStatusResData* StatusObjectData::EffectData() const { return TypedEffectData<StatusResData>(); }

EventUnion* FxObjectData::ToComponentEvent(const BaseVisualObjectEvent& base) const {
  ComponentEvents::FxObjectEvent evt;
  evt.Base = base;
  evt.DirectionToCaster = mDirectionToCaster;
  return EventUnion::ConstructVisualObjectFx(evt);
}

void FxObjectData::Setup(const ComponentEvents::FxObjectEvent& evt) {
  VisualObjectData::Setup(evt.Base);
  mDirectionToCaster = evt.DirectionToCaster;
}

// The shared fields go first and the direction last; this order is the binary layout.
bool FxObjectData::Serialize(Serializer::IBinarySerializer& dst) {
  VisualObjectData::Serialize(dst);
  Geom2dTypesExtensions::AddGeom(dst, mDirectionToCaster);
  return true;
}

void FxObjectData::Collect() {
  mDirectionToCaster = Geom2d::Rotation::Identity;
  VisualObjectData::Collect();
}

EventUnion* MaterialObjectData::ToComponentEvent(const BaseVisualObjectEvent& base) const {
  // This kind adds nothing to the shared fields, so the event's tag alone tells it from a camera
  // or buttons lock event.
  return EventUnion::ConstructVisualObjectMaterial(ComponentEvents::MaterialObjectEvent{base});
}

EventUnion* CameraObjectData::ToComponentEvent(const BaseVisualObjectEvent& base) const {
  return EventUnion::ConstructVisualObjectCamera(ComponentEvents::CameraObjectEvent{base});
}

EventUnion* ButtonsLockObjectData::ToComponentEvent(const BaseVisualObjectEvent& base) const {
  return EventUnion::ConstructVisualObjectButtonsLock(ComponentEvents::ButtonsLockObjectEvent{base});
}

EventUnion* StatusObjectData::ToComponentEvent(const BaseVisualObjectEvent& base) const {
  ComponentEvents::StatusObjectEvent evt;
  evt.Base = base;
  evt.TimeToLive = mTimeToLive;
  evt.Count = mCount;
  evt.MaxCount = mMaxCount;
  return EventUnion::ConstructVisualObjectStatus(evt);
}

void StatusObjectData::Setup(const ComponentEvents::StatusObjectEvent& evt) {
  VisualObjectData::Setup(evt.Base);
  mTimeToLive = evt.TimeToLive;
  mCount = evt.Count;
  mMaxCount = evt.MaxCount;
}

bool StatusObjectData::Differ(const IVisualObjectUpdate& update) const {
  // The cast has to be dynamic because the status interface inherits the update interface
  // virtually, which rules out a static_cast downwards. A full status record passes it too, since
  // it also implements the update interface.
  const auto* status = dynamic_cast<const IStatusObjectUpdate*>(&update);
  if (status == nullptr) return false;
  // The stack limit is left out of the comparison. With 2 stacks held and an unchanged time to
  // live, an update with 3 gives true and one with 2 gives false.
  return status->TimeToLive() != mTimeToLive || status->Count() != mCount;
}

void StatusObjectData::Update(const IVisualObjectUpdate& update) {
  const auto* status = dynamic_cast<const IStatusObjectUpdate*>(&update);
  DBG::Diagnostics::Assert(status != nullptr, "A status {0} is updated by a record of another kind", mId);
  // The kind is tested again so that a wrong update is dropped if execution continues past the
  // assertion. An update with equal values leaves the changed flag as it was.
  if (status == nullptr || !Differ(update)) return;
  mTimeToLive = status->TimeToLive();
  mCount = status->Count();
  mIsChanged = true;
}

bool StatusObjectData::Serialize(Serializer::IBinarySerializer& dst) {
  VisualObjectData::Serialize(dst);
  dst.Add(mCount);
  dst.Add(mMaxCount);
  TimeExtensions::AddTime(dst, mTimeToLive);
  return true;
}

// Restores the values of the member initialisers: endless, one stack of at most one.
void StatusObjectData::Collect() {
  mTimeToLive = Time::Infinity();
  mCount = 1;
  mMaxCount = 1;
  VisualObjectData::Collect();
}

// The caller owns the returned record and has to Release it after use, as ApplyEvent does with its
// own.
StatusUpdateData* StatusUpdateData::Construct(VisualObjectId id, Time ttl, uint8_t count) {
  StatusUpdateData* update = Shared::ObjectPool<StatusUpdateData>::Allocate();
  update->mId = id;
  update->mTimeToLive = ttl;
  update->mCount = count;
  return update;
}

void StatusUpdateData::Setup(const ComponentEvents::StatusUpdateEvent& evt) {
  mId = evt.Id;
  mTimeToLive = evt.TimeToLive;
  mCount = evt.Count;
}

bool StatusUpdateData::Serialize(Serializer::IBinarySerializer& dst) {
  VisualObjectDataBase::Serialize(dst);
  TimeExtensions::AddTime(dst, mTimeToLive);
  dst.Add(mCount);
  return true;
}

void StatusUpdateData::Collect() {
  mTimeToLive = Time::Zero();
  mCount = 0;
  VisualObjectDataBase::Collect();
}

// ---------------------------------------------------------------------------

VisualObjectSetComponent* VisualObjectSetComponent::Construct(IUnitData* owner, const Battle::IWorld& world) {
  VisualObjectSetComponent* component = Shared::ObjectPool<VisualObjectSetComponent>::Allocate();
  component->Init(owner, world);
  return component;
}

void VisualObjectSetComponent::Init(IUnitData* owner, const Battle::IWorld& world) {
  SetOwner(owner);
  mWorld = &world;
}

// Linear search by id. The index is optional and is written only on a hit, so callers must check
// the result before using it.
VisualObjectData* VisualObjectSetComponent::FindActive(VisualObjectId id, size_t* index) const {
  for (size_t i = 0; i < mVisualObjects.size(); ++i) {
    if (mVisualObjects[i]->Id() == id) {
      if (index != nullptr) *index = i;
      return mVisualObjects[i];
    }
  }
  return nullptr;
}

bool VisualObjectSetComponent::Add(const CausePtr& cause, VisualObjectData* visualObject) {
  if (visualObject == nullptr) return false;
  const Time now = mWorld != nullptr ? mWorld->TickEnd() : Time::Zero();
  // The cause goes to the history before the duplicate check, so it is offered there even when the
  // object is then refused as already active.
  const bool newCause = mCauseHistory.TryAddCause(cause, visualObject->Id(), now);
  if (!newCause || FindActive(visualObject->Id(), nullptr) != nullptr) {
    visualObject->Release();
    return false;
  }
  // Two lists now point at the record. The caller's reference passes to the active list and this
  // extra one belongs to mNewObjects: one reference becomes two, ReleasePending drops one and
  // Remove the other.
  visualObject->AddRef();
  mVisualObjects.push_back(visualObject);
  mNewObjects.push_back(visualObject);
  // The master announces the addition as an event; the other side only marks the component
  // changed, so applying a received event does not send it out again.
  if (IsMaster()) {
    SendEvent(visualObject->ToComponentEvent());
  } else {
    SetChanged();
  }
  return true;
}

// An unknown id is ignored without a trace. The record decides what it takes from the update,
// while the event sent by the master is built from the update itself. An update that is not a
// status one takes the SetChanged branch even on the master.
void VisualObjectSetComponent::Update(const IVisualObjectUpdate& update) {
  VisualObjectData* obj = FindActive(update.Id(), nullptr);
  if (obj == nullptr) return;
  obj->Update(update);
  const auto* status = dynamic_cast<const IStatusObjectUpdate*>(&update);
  if (IsMaster() && status != nullptr) {
    ComponentEvents::StatusUpdateEvent evt;
    evt.Id = update.Id();
    evt.TimeToLive = status->TimeToLive();
    evt.Count = status->Count();
    SendEvent(EventUnion::ConstructVisualObjectStatusUpdate(evt));
  } else {
    SetChanged();
  }
}

bool VisualObjectSetComponent::Remove(VisualObjectId visualObjectId) {
  if (!visualObjectId.IsValid()) return false;
  size_t index = 0;
  VisualObjectData* obj = FindActive(visualObjectId, &index);
  if (obj == nullptr) return false;
  // The last element fills the gap, so removal needs no shifting but does not keep the order:
  // taking A out of A, B, C leaves C, B.
  mVisualObjects[index] = mVisualObjects.back();
  mVisualObjects.pop_back();
  // An object added since the last clearing survives this, because mNewObjects still holds its own
  // reference. The code below uses the id passed in and not the record, which may already be back
  // in its pool.
  obj->Release();
  mObjectsToRemove.push_back(visualObjectId);
  if (IsMaster()) {
    SendEvent(EventUnion::ConstructVisualObjectToRemove(ComponentEvents::VisualObjectIdEvent{visualObjectId}));
  } else {
    SetChanged();
  }
  return true;
}

void VisualObjectSetComponent::RemoveAll() {
  if (!mVisualObjects.empty()) {
    if (IsMaster()) {
      // The ids are read while the active references are still held; ReleaseActive has to come
      // after this loop.
      for (VisualObjectData* obj : mVisualObjects) {
        mObjectsToRemove.push_back(obj->Id());
        SendEvent(EventUnion::ConstructVisualObjectToRemove(ComponentEvents::VisualObjectIdEvent{obj->Id()}));
      }
    } else {
      SetChanged();
    }
  }
  ReleaseActive();
}

// The result tells whether the kind of event belongs to this component, not whether anything
// changed: a refused duplicate or an unknown id still gives true. Records are filled before Add,
// which searches by their id, and must not be touched after it, since Add has taken over the
// reference.
bool VisualObjectSetComponent::ApplyEvent(const CausePtr& cause, EventUnion& evt) {
  switch (evt.Type()) {
    case EventUnion::EventUnionType::VisualObjectStatus: {
      StatusObjectData* obj = Shared::ObjectPool<StatusObjectData>::Allocate();
      obj->Setup(evt.VisualObjectStatus());
      Add(cause, obj);
      return true;
    }
    case EventUnion::EventUnionType::VisualObjectFx: {
      FxObjectData* obj = Shared::ObjectPool<FxObjectData>::Allocate();
      obj->Setup(evt.VisualObjectFx());
      Add(cause, obj);
      return true;
    }
    case EventUnion::EventUnionType::VisualObjectMaterial: {
      MaterialObjectData* obj = Shared::ObjectPool<MaterialObjectData>::Allocate();
      obj->Setup(evt.VisualObjectMaterial().Base);
      Add(cause, obj);
      return true;
    }
    case EventUnion::EventUnionType::VisualObjectCamera: {
      CameraObjectData* obj = Shared::ObjectPool<CameraObjectData>::Allocate();
      obj->Setup(evt.VisualObjectCamera().Base);
      Add(cause, obj);
      return true;
    }
    case EventUnion::EventUnionType::VisualObjectButtonsLock: {
      ButtonsLockObjectData* obj = Shared::ObjectPool<ButtonsLockObjectData>::Allocate();
      obj->Setup(evt.VisualObjectButtonsLock().Base);
      Add(cause, obj);
      return true;
    }
    case EventUnion::EventUnionType::VisualObjectStatusUpdate: {
      StatusUpdateData* update = Shared::ObjectPool<StatusUpdateData>::Allocate();
      update->Setup(evt.VisualObjectStatusUpdate());
      Update(*update);
      // Update copies the values and does not keep the record, so this temporary goes straight
      // back.
      update->Release();
      return true;
    }
    case EventUnion::EventUnionType::VisualObjectToRemove:
      Remove(evt.VisualObjectToRemove().Id);
      return true;
    default:
      return false;
  }
}

// One method serves both directions, chosen by isReader. The written events are the ones
// ApplyEvent understands, so reading rebuilds the set through the usual Add path, and the objects
// read are also listed as new until the next clearing.
void VisualObjectSetComponent::ReadWriteFull(Serializer::IBinarySerializer& serializer) {
  if (!serializer.isReader()) {
    int32_t count = int32_t(mVisualObjects.size());
    serializer.Field("Count");
    serializer.Add(count);
    for (VisualObjectData* obj : mVisualObjects) {
      serializer.Field("VisualObject");
      EventUnionHolder evt(obj->ToComponentEvent());
      evt->WriteTo(serializer);
    }
    return;
  }
  DBG::Diagnostics::Assert(mVisualObjects.empty(), "VisualObjectSet has effects during full deserialization");
  DBG::Diagnostics::Assert(mObjectsToRemove.empty(), "VisualObjectSet has pending effects to be removed. Possible effects Leak");
  DBG::Diagnostics::Assert(mNewObjects.empty(), "VisualObjectSet has pending effects to be added");
  // The lists are emptied even where the assertions found leftovers, so the state read replaces
  // the old one and does not mix with it.
  ReleasePending();
  ReleaseActive();
  int32_t count = 0;
  serializer.Add(count);
  // Without this check a negative count would skip the loop and pass for an empty set.
  if (count < 0) throw InvalidDataException("A negative visual object count: " + std::to_string(count));
  for (int32_t i = 0; i < count; ++i) {
    EventUnionHolder evt(EventUnion::ReadFrom(serializer));
    if (evt.Get() == nullptr) throw InvalidDataException("A visual object of an unknown kind");
    if (!ApplyEvent(nullptr, *evt.Get())) {
      throw InvalidDataException("A visual object state holds an event of tag " + EventUnion::TagName(evt->Type()));
    }
  }
}

void VisualObjectSetComponent::ReleasePending() {
  // Only the added objects carry references; the removal list holds plain ids and just needs
  // clearing.
  for (VisualObjectData* obj : mNewObjects) obj->Release();
  mNewObjects.clear();
  mObjectsToRemove.clear();
}

void VisualObjectSetComponent::ReleaseActive() {
  std::vector<VisualObjectData*> active;
  // The list is detached first, so the set is already empty while the records are released.
  // Swapping the cleared vector back keeps its capacity for the next objects.
  active.swap(mVisualObjects);
  for (VisualObjectData* obj : active) obj->Release();
  active.clear();
  mVisualObjects.swap(active);
}

void VisualObjectSetComponent::OnClearChanges() { ReleasePending(); }

// Releases the records without sending removal events; RemoveAll is the call that announces them.
// The cause history is cleared too, so causes seen for one owner do not block additions after the
// next Init.
void VisualObjectSetComponent::DeInit() {
  ReleasePending();
  ReleaseActive();
  mWorld = nullptr;
  mCauseHistory.Clear();
  EventBasedChangeableComponent::DeInit();
}

}  // namespace Shared::Battle::Common
