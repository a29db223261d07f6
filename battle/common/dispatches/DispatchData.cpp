/*
 * Implements the replicated state of a dispatch and the objects that create and expose it. Setters
 * of progress and origin store a value and send an event at once; ApplyEvent stores a received
 * value without sending it again. Position setters just mark a change, and FinalizeChunk then
 * sends a single event for the chunk, normally relative to the path towards the destination. The
 * receiver decodes that from its own chunk start and destination, so both sides need the same
 * ones.
 */
#include "battle/common/dispatches/DispatchData.h"

#include <cmath>

#include "battle/common/abilitydata/ResourceFactory.h"
#include "battle/common/entities/IWorld.h"
#include "core/diag/Diagnostics.h"
#include "core/pools/ObjectPool.h"
#include "serializer/binary/IBinarySerializer.h"
#include "serializer/extensions/IdTypesExtensions.h"
#include "battle/common/geometry/GeomSerializerExtensions.h"

namespace Shared::Battle::Common {

using Serializer::IBinarySerializer;
using Serializer::Extensions::Geom2dTypesExtensions;
using Serializer::Extensions::IDDataExtentions;
using Serializer::Extensions::IdTypesExtensions;
using EventType = EventUnion::EventUnionType;

namespace {
constexpr float NEAR_ZERO = 1e-5f;
}

// --- Progress -----------------------------------------------------------------

void DispatchProgressComponent::SetProgress(float value) {
  // The old value is saved before it is overwritten, so GetProgress can blend the last two. Going
  // from 0.2 to 0.5 gives a delta of 0.3, and 0.35 at t = 0.5. Setting the same value again makes
  // the delta zero.
  mPrevProgress = mProgress;
  mProgress = value;
  SendEvent(EventUnion::ConstructDispatchProgress(Shared::Union::Float(value)));
}

float DispatchProgressComponent::GetProgress(float t) const {
  // The range is asserted, not clamped. t = 0 gives the previous value and t = 1 the current one.
  DBG::Diagnostics::Assert(t >= 0.0f && t <= 1.0f, "Dispatch progress parameter {0} is outside [0, 1]", t);
  return (1.0f - t) * mPrevProgress + t * mProgress;
}

void DispatchProgressComponent::ReadWriteFull(IBinarySerializer& serializer) {
  // Saved before the field is handled, so if the serializer replaces mProgress, the step from the
  // old value can still be blended.
  mPrevProgress = mProgress;
  serializer.Field("Progress");
  serializer.Add(mProgress);
}

bool DispatchProgressComponent::ApplyEvent(EventUnion& evt) {
  if (evt.Type() != EventType::DispatchProgress) return false;
  mPrevProgress = mProgress;
  mProgress = evt.DispatchProgress().Value();
  return true;
}

void DispatchProgressComponent::Clear() {
  mPrevProgress = 0.0f;
  mProgress = 0.0f;
  EventBasedChangeableComponent::Clear();
}

// --- Position -----------------------------------------------------------------

Geom2d::Vector DispatchPositionComponent::Destination() const {
  // Without an owner the result is the zero vector, without a world the target's raw position. It
  // is worked out on each call, so it follows a changed destination.
  if (mOwner == nullptr) return Geom2d::Vector::Zero;
  UniversalTarget to = mOwner->To();
  if (mWorld == nullptr) return to.RawPosition();
  return to.Position(*mWorld);
}

void DispatchPositionComponent::GetPosition(float t, Geom2d::Vector& position, Geom2d::Rotation& direction) const {
  // From (0, 0) to (4, 0), t = 0.25 gives (1, 0). The direction is not blended: it is the newest
  // one for every t.
  position = Geom2d::Vector::Lerp(mPosition.mPosition, mNextPosition.mPosition, t);
  direction = mNextPosition.mDirection;
}

void DispatchPositionComponent::Reset(Geom2d::Vector position, Geom2d::Rotation direction) {
  // Both ends get the same value, so ChunkPath is zero and GetPosition does not sweep across the
  // jump.
  mPosition = PositionData{position, direction};
  mNextPosition = mPosition;
  mIsChanged = true;
  PositionChanged.Invoke(position);
}

void DispatchPositionComponent::SetPosition(Geom2d::Vector position, Geom2d::Rotation direction) {
  // Moves just the end of the chunk. Several calls within a chunk keep the same start, and the
  // last one decides what FinalizeChunk sends.
  mNextPosition = PositionData{position, direction};
  mIsChanged = true;
  PositionChanged.Invoke(position);
}

void DispatchPositionComponent::FinalizeChunk() {
  if (mIsChanged && IsMaster()) {
    const Geom2d::Vector a = mPosition.mPosition;
    const Geom2d::Vector b = Destination();
    const Geom2d::Vector d = b - a;
    const float length = d.Magnitude();
    ComponentEvents::DispatchPositionChangeEvent evt;
    // The negated comparison also catches a NaN length. Without a usable path there is nothing to
    // measure along, so the plain offset and the absolute direction are sent.
    if (!(length > NEAR_ZERO)) {
      evt.IsParametric = false;
      evt.Delta = mNextPosition.mPosition - a;
      evt.Direction = mNextPosition.mDirection;
    } else {
      const Geom2d::Vector p = mNextPosition.mPosition;
      evt.IsParametric = true;
      // Dividing by d.x would fail on a vertical path, so y takes over there; d.y cannot be zero
      // then, because the length passed the check above.
      const float along = std::fabs(d.x) > NEAR_ZERO ? (p.x - a.x) / d.x : (p.y - a.y) / d.y;
      // Signed distance of p from the line through a and b. With a = (0, 0), b = (10, 0) and p =
      // (2, 1) it is (2 * 0 - 1 * 10) / 10 = -1, while along is 2 / 10 = 0.2.
      const float lateral = (p.x * d.y - p.y * d.x + b.x * a.y - b.y * a.x) / length;
      evt.Delta = Geom2d::Vector(along, lateral);
      // Sent relative to the direction of the path; ApplyEvent adds the direction of the
      // receiver's path back.
      evt.Direction = mNextPosition.mDirection - Geom2d::Rotation(d);
    }
    SendEvent(EventUnion::ConstructDispatchPosition(evt));
  }
  // The start moves up after the event is built, because the event is measured from the old start.
  mIsChanged = false;
  mPosition = mNextPosition;
}

bool DispatchPositionComponent::ApplyEvent(EventUnion& evt) {
  if (evt.Type() != EventType::DispatchPosition) return false;
  const ComponentEvents::DispatchPositionChangeEvent& e = evt.DispatchPosition();
  // The last logic position becomes the new start, as FinalizeChunk does on the master. This has
  // to come first, because the path the event refers to runs from this start to the destination.
  mPosition = mNextPosition;
  const Geom2d::Vector a = mPosition.mPosition;
  if (e.IsParametric) {
    const Geom2d::Vector b = Destination();
    const Geom2d::Vector d = b - a;
    const float length = d.Magnitude();
    // Has to be tested before the divisions by length below. With no path left to scale, the
    // position becomes the destination itself.
    if (!(length > NEAR_ZERO)) {
      mNextPosition = PositionData{b, e.Direction};
      mIsChanged = true;
      PositionChanged.Invoke(mNextPosition.mPosition);
      return true;
    }
    // Unit normal of the path. With the numbers from FinalizeChunk, n = (0, 1) and the offset is
    // (10, 0) * 0.2 - (0, 1) * -1 = (2, 1); the minus sign matches the sign of the lateral
    // distance.
    const Geom2d::Vector n(-d.y / length, d.x / length);
    const Geom2d::Vector offset = d * e.Delta.x - n * e.Delta.y;
    mNextPosition = PositionData{a + offset, e.Direction + Geom2d::Rotation(d)};
  } else {
    mNextPosition = PositionData{a + e.Delta, e.Direction};
  }
  mIsChanged = true;
  PositionChanged.Invoke(mNextPosition.mPosition);
  return true;
}

void DispatchPositionComponent::ReadWriteFull(IBinarySerializer& serializer) {
  serializer.Field("Position");
  Geom2dTypesExtensions::AddGeom(serializer, mPosition.mPosition);
  serializer.Field("Direction");
  Geom2dTypesExtensions::AddGeom(serializer, mPosition.mDirection);
  serializer.Field("NextPosition");
  Geom2dTypesExtensions::AddGeom(serializer, mNextPosition.mPosition);
  serializer.Field("NextDirection");
  Geom2dTypesExtensions::AddGeom(serializer, mNextPosition.mDirection);
}

void DispatchPositionComponent::Clear() {
  mWorld = nullptr;
  PositionChanged.Clear();
  mIsChanged = false;
  mPosition = PositionData{};
  mNextPosition = PositionData{};
  EventBasedChangeableComponent::Clear();
}

// --- Origin -------------------------------------------------------------------

void DispatchOriginComponent::Init(UniversalTarget from, UniversalTarget to, bool isMutable) {
  mFrom = from;
  mTo = to;
  mIsMutable = isMutable;
  ClearChangeFlag();
}

void DispatchOriginComponent::SetFrom(const UniversalTarget& target) {
  if (mFrom.IsSame(target)) return;
  mFrom = target;
  SendEvent(EventUnion::ConstructDispatchOriginFrom(ComponentEvents::DispatchOriginChangeEvent{target}));
}

void DispatchOriginComponent::SetTo(const UniversalTarget& target) {
  if (mTo.IsSame(target)) return;
  mTo = target;
  SendEvent(EventUnion::ConstructDispatchOriginTo(ComponentEvents::DispatchOriginChangeEvent{target}));
}

void DispatchOriginComponent::ReadWriteFull(IBinarySerializer& serializer) {
  serializer.Field("From");
  serializer.Add(mFrom);
  serializer.Field("To");
  serializer.Add(mTo);
}

bool DispatchOriginComponent::ApplyEvent(EventUnion& evt) {
  // The fields are assigned directly, because SetTo and SetFrom would send the received change out
  // again.
  if (evt.Type() == EventType::DispatchOriginTo) {
    mTo = evt.DispatchOriginTo().Origin;
    return true;
  }
  if (evt.Type() == EventType::DispatchOriginFrom) {
    mFrom = evt.DispatchOriginFrom().Origin;
    return true;
  }
  return false;
}

void DispatchOriginComponent::Clear() {
  mFrom = UniversalTarget::None;
  mTo = UniversalTarget::None;
  mIsMutable = false;
  EventBasedChangeableComponent::Clear();
}

// --- Records ------------------------------------------------------------------

DispatchCreateMessage* DispatchCreateMessage::Construct(EntityId id, ResourceID effectId, EntityId casterId,
                                                        UniversalTarget from, UniversalTarget to,
                                                        bool isMutableTrajectory) {
  DispatchCreateMessage* m = Shared::ObjectPool<DispatchCreateMessage>::Allocate();
  m->SetId(id);
  m->mEffectId = effectId;
  m->mCasterId = casterId;
  m->mFrom = from;
  m->mTo = to;
  m->mIsMutableTrajectory = isMutableTrajectory;
  return m;
}

bool DispatchCreateMessage::Serialize(IBinarySerializer& saver) {
  bool ok = EntityCreateMessage::Serialize(saver);
  IDDataExtentions::AddResource(saver, mEffectId);
  IdTypesExtensions::AddId(saver, mCasterId);
  // Add stands to the left of && so that it runs even after an earlier failure; the other way
  // round, a failure would skip fields and shift those that follow.
  ok = saver.Add(mFrom) && ok;
  ok = saver.Add(mTo) && ok;
  saver.Add(mIsMutableTrajectory);
  return ok;
}

DispatchDataStatic* DispatchDataStatic::Construct(ResourceID effectId, EntityId casterId, UniversalTarget from,
                                                  UniversalTarget to, bool isMutableTrajectory) {
  DispatchDataStatic* r = Shared::ObjectPool<DispatchDataStatic>::Allocate();
  r->InitConstruct(effectId, casterId, from, to, isMutableTrajectory);
  return r;
}

void DispatchDataStatic::InitConstruct(ResourceID effectId, EntityId casterId, UniversalTarget from, UniversalTarget to,
                                       bool isMutableTrajectory) {
  mEffectId = effectId;
  mCasterId = casterId;
  mFrom = from;
  mTo = to;
  mIsMutableTrajectory = isMutableTrajectory;
}

void DispatchDataStatic::Collect() {
  mEffectId = ResourceID();
  mCasterId = EntityId::Invalid;
  mFrom = UniversalTarget::None;
  mTo = UniversalTarget::None;
  mIsMutableTrajectory = false;
}

DispatchDataDynamic* DispatchDataDynamic::Construct(Geom2d::Vector position, Geom2d::Rotation rotation, float progress) {
  DispatchDataDynamic* r = Shared::ObjectPool<DispatchDataDynamic>::Allocate();
  r->InitConstruct(position, rotation, progress);
  return r;
}

// --- DispatchData -------------------------------------------------------------

DispatchData::DispatchData() {
  // Registered before the world type is known: always masters, ids 1, 2, 3.
  mProgress.MakeFakeCollected();
  mPosition.MakeFakeCollected();
  mOrigin.MakeFakeCollected();
  mProgress.SetOwner(this);
  mPosition.SetOwner(this);
  mOrigin.SetOwner(this);
}

DispatchData::~DispatchData() {
  mProgress.Clear();
  mPosition.Clear();
  mOrigin.Clear();
}

DispatchData* DispatchData::Construct(EntityId id, const IDispatchDataProviderStatic& dispatchData,
                                      const Battle::IWorld& world) {
  DispatchData* data = Shared::ObjectPool<DispatchData>::Allocate();
  data->InitConstruct(id, dispatchData, world);
  return data;
}

void DispatchData::InitConstruct(EntityId id, const IDispatchDataProviderStatic& dispatchData,
                                 const Battle::IWorld& world) {
  EntityData::InitConstruct(id, world, Common::EntityType::Dispatch);
  mWorld = &world;
  mProgress.Init(0.0f);
  mPosition.Init(&world);
  mOrigin.Init(dispatchData.From(), dispatchData.To(), dispatchData.IsMutableTrajectory());
  if (const BattleTopology* topology = world.Topology()) mEntityRole.SetRole(topology->Environment().FirstRole());
  mEffectId = dispatchData.EffectId();
  mCasterId = dispatchData.CasterId();
}

void DispatchData::InitDynamicData(const IDispatchDataProviderDynamic* dispatchData) {
  DBG::Diagnostics::Assert(dispatchData != nullptr, "Dispatch {0} is built without its dynamic data", mId);
  if (dispatchData == nullptr) return;
  // Goes through SetProgress, so an event is sent and the previous value becomes the 0 from
  // InitConstruct. The position component is not touched here.
  mProgress.SetProgress(dispatchData->Progress());
}

EntityCreateMessage* DispatchData::SerializeStaticData() {
  // Reads the ends as they are now, so a message built after SetTo carries the new destination,
  // not the first one.
  return DispatchCreateMessage::Construct(mId, mEffectId, mCasterId, mOrigin.From(), mOrigin.To(), mOrigin.IsMutable());
}

void DispatchData::SetComponentEventListener(IEntityEventListener* listener) {
  EntityData::SetComponentEventListener(listener);
  mPosition.SetOnChangeCallback(listener);
  mProgress.SetOnChangeCallback(listener);
  mOrigin.SetOnChangeCallback(listener);
}

void DispatchData::SetUntrustedDispatch(Battle::IDispatch* owner) {
  mUntrusedOwner = owner;
  SetUntrustedOwner(owner);
}

void DispatchData::Destroy() {
  mEffectId = ResourceID();
  mCasterId = EntityId::Invalid;
  mProgress.Clear();
  mPosition.Clear();
  mOrigin.Clear();
  mUntrusedOwner = nullptr;
  SetUntrustedOwner(nullptr);
  mWorld = nullptr;
  EntityData::Destroy();
  // The id is reset last, so it is still set while EntityData::Destroy runs.
  mId = EntityId::Invalid;
}

std::string DispatchData::ToString() const {
  return "DispatchData: id = " + std::to_string(mId.mId) + " from = (" + mOrigin.From().ToString() + ") to = (" +
         mOrigin.To().ToString() + ") position = " + Position().ToString() +
         " progress = " + std::to_string(mProgress.Progress());
}

void DispatchRepositorySource::Construct(EntityId id, const IDispatchDataProviderStatic& data,
                                         const Battle::IWorld& world) {
  // Checked before anything is taken from the pool, so a duplicate id leaves the stored dispatch
  // as it is.
  if (FindDataObject(id) != nullptr) {
    DBG::Diagnostics::Assert(false, "DispatchData {0} allredy exist", id);
    return;
  }
  DispatchData* dispatch = DispatchData::Construct(id, data, world);
  Add(dispatch);
  // Gives up the reference that came with Construct; from here on the repository holds the
  // dispatch.
  dispatch->Release();
}

// --- DispatchWrapper ----------------------------------------------------------

void DispatchWrapper::SetData(DispatchData* data) {
  // mEffectData is not reset here. A wrapper that moves to another dispatch needs Clear first, or
  // EffectData keeps returning the record of the previous effect.
  EntityWrapper::SetData(data);
  mDispatchData = data;
}

void DispatchWrapper::Clear() {
  mDispatchData = nullptr;
  mEffectData.reset();
  EntityWrapper::Clear();
}

const IDispatchResData* DispatchWrapper::EffectData() {
  // A build that yields null is tried again on the next call. mEffectData owns the result, so the
  // returned pointer must not be kept past Clear.
  if (mEffectData == nullptr && mDispatchData != nullptr) {
    mEffectData = ResourceFactory::Instance().Build<DispatchResData>(mDispatchData->EffectId());
  }
  return mEffectData.get();
}

PlayerRole DispatchWrapper::Role() const {
  DBG::Diagnostics::Assert(false, "Not implemented");
  return PlayerRole::InvalidRole;
}

}  // namespace Shared::Battle::Common
