/*
 * Carries a visual effect on a unit from permission to its end. Admit decides whether this peer
 * may create the effect, and the cause and sync flag it yields are what Attach passes on to the
 * owner's AddEffect. Attach initialises the object, and from then on Tick ends it, either when its
 * time runs out or after MarkForceDestroy. The subclasses add their own data to GetData, and the
 * status object also tracks changes to its time and count. Collect clears each object's state for
 * reuse.
 */
#include "battle/trusted/algorithms/VisualObject.h"

#include "battle/common/abilitydata/ResourceData.h"
#include "battle/common/abilitydata/ResourceFactory.h"
#include "battle/trusted/entities/IServerWorld.h"
#include "core/diag/Diagnostics.h"
#include "serializer/binary/IBinarySerializer.h"
#include "serializer/extensions/IdTypesExtensions.h"
#include "serializer/extensions/TimeExtensions.h"

namespace Shared::Battle::Trusted {

using Serializer::Extensions::IdTypesExtensions;
using Serializer::Extensions::TimeExtensions;

namespace {
const char* TypeText(VisualType type) {
  switch (type) {
    case VisualType::Fx:
      return "Fx";
    case VisualType::Material:
      return "Material";
    case VisualType::Status:
      return "Status";
    case VisualType::Camera:
      return "Camera";
    case VisualType::ButtonsLock:
      return "ButtonsLock";
    default:
      return "Unknown";
  }
}
}  // namespace

void VisualObject::InitConstruct(IServerWorld& world, Common::VisualObjectId id, Common::EntityId owner,
                                 Common::EntityId caster, Common::ResourceID resourceId, DeltaTime lifeTime,
                                 bool externalControlled) {
  mWorld = &world;
  mId = id;
  mOwner = owner;
  mCaster = caster;
  mResourceId = resourceId;
  mExternalControlled = externalControlled;
  mIsDestroyed = false;
  mForceDestroy = false;
  mIsChanged = false;
  // The lifetime becomes an absolute end time: 3 s given in a tick starting at 10 s ends at 13 s.
  // An externally controlled object ignores lifeTime and never runs out by itself.
  mTimeToLive = externalControlled ? Time::Infinity() : Time::CropInfinity(world.TickStart(), lifeTime);
}

void VisualObject::Tick() {
  DBG::Diagnostics::Assert(!mIsDestroyed, "Visual object {0} ticked after its end", ToString());
  // Checked before the external-control exit below, since a forced end is the only way Tick can
  // finish an externally controlled object.
  if (mForceDestroy) {
    mIsDestroyed = true;
    return;
  }
  if (mIsDestroyed || mExternalControlled) return;
  // The comparison is inclusive, so an end time of 13 s is met by the tick that starts at exactly
  // 13 s.
  if (mWorld != nullptr && mWorld->TickStart() >= mTimeToLive) mIsDestroyed = true;
}

bool VisualObject::Serialize(Serializer::IBinarySerializer& serializer) {
  IdTypesExtensions::AddId(serializer, mId);
  return true;
}

std::string VisualObject::ToString() const {
  // The owner's id is printed only while the world still finds that unit; otherwise the text shows
  // the invalid id.
  const bool ownerKnown = mWorld != nullptr && mWorld->FindUnitImpl(mOwner) != nullptr;
  const Common::EntityId owner = ownerKnown ? mOwner : Common::EntityId::Invalid;
  return "[VisualObject Id = " + std::to_string(mId.SerializeTo()) + ", Type = " + TypeText(ObjectType()) +
         ", Owner = " + std::to_string(owner.SerializeTo()) + ", Resource = " + mResourceId.ToString() + "]";
}

// Only sets a flag, so the object stays alive until its next Tick. Objects with their own lifetime
// are left to run out unless includeSelfControlled is true.
void VisualObject::MarkForceDestroy(bool includeSelfControlled) {
  if (mForceDestroy) return;
  if (mExternalControlled || includeSelfControlled) mForceDestroy = true;
}

void VisualObject::Release(VisualObject* visual, bool needSetDestroy, bool includeSelfControlled) {
  if (visual == nullptr) return;
  // Marking has to come first, because the caller must not touch the object once it has given up
  // its hold.
  if (needSetDestroy) visual->MarkForceDestroy(includeSelfControlled);
  visual->Release();
}

void VisualObject::Collect() {
  mId = Common::VisualObjectId::Invalid;
  mOwner = Common::EntityId::Invalid;
  mCaster = Common::EntityId::Invalid;
  mExternalControlled = false;
  mIsDestroyed = false;
  mForceDestroy = false;
  mIsChanged = false;
  mWorld = nullptr;
  mResourceId = Common::ResourceID::Invalid;
  mTimeToLive = Time::Zero();
}

VisualObjectData* FxObject::GetData() const {
  auto* data = NewData<Common::FxObjectData>();
  data->LateConstruct(mDirectionToCaster);
  return data;
}

void FxObject::Collect() {
  VisualObject::Collect();
  mDirectionToCaster = Geom2d::Rotation::Identity;
}

VisualObjectData* MaterialObject::GetData() const { return NewData<Common::MaterialObjectData>(); }

VisualObjectData* CameraObject::GetData() const { return NewData<Common::CameraObjectData>(); }

VisualObjectData* ButtonsLockObject::GetData() const { return NewData<Common::ButtonsLockObjectData>(); }

// Assigns the fields directly instead of through the setters, so the starting values do not count
// as a change.
void StatusObject::LateConstruct(Time timeToLive, uint8_t count, uint8_t maxCount) {
  mTimeToLive = timeToLive;
  mCount = count;
  mMaxCount = maxCount;
}

VisualObjectData* StatusObject::GetData() const {
  auto* data = NewData<Common::StatusObjectData>();
  data->LateConstruct(mTimeToLive, mCount, mMaxCount);
  return data;
}

// Each setter flags a change only when its value differs, so repeating the current time and count
// leaves the object unflagged.
void StatusObject::Update(Time timeToLive, uint8_t count) {
  SetCount(count);
  SetTimeToLive(timeToLive);
}

void StatusObject::SetTimeToLive(Time timeToLive) {
  if (mTimeToLive == timeToLive) return;
  mTimeToLive = timeToLive;
  SetChanged();
}

void StatusObject::SetCount(uint8_t count) {
  if (mCount == count) return;
  mCount = count;
  SetChanged();
}

// Readers must expect the id, then the time, then the count. The maximum count is not written
// here; it travels only in the record from GetData.
bool StatusObject::Serialize(Serializer::IBinarySerializer& serializer) {
  const bool ok = VisualObject::Serialize(serializer);
  TimeExtensions::AddTime(serializer, mTimeToLive);
  serializer.Add(mCount);
  return ok;
}

void StatusObject::Collect() {
  VisualObject::Collect();
  // Until LateConstruct supplies real values, a reused status has no end and counts 1 of 1.
  mTimeToLive = Time::Infinity();
  mCount = 1;
  mMaxCount = 1;
}

namespace VisualObjectsDetail {

// On success keptCause holds the cause only for an ability that is fully qualified with its cause,
// and is null otherwise. On refusal keptCause is left untouched, though needSync has already been
// set.
bool Admit(IServerWorld& world, VisualType type, const CausePtr& cause, bool isWorldOwnerInitiated,
           int32_t abilityId, Common::ResourceID effectId, IUnitImpl& owner, IUnitImpl* caster, CausePtr& keptCause,
           bool& needSync) {
  // Without a caster the owner's role stands in for it in the checks below.
  const PlayerRole casterRole = caster != nullptr ? caster->Role() : owner.Role();
  bool localOnly = false;
  if (type == VisualType::Camera && world.IsEnvironmentObject(casterRole)) {
    const auto* camera = Common::ResourceFactory::Instance().Peek<Common::CameraResData>(effectId);
    // Only a camera shake cast by an environment object stays local. If the resource is not found,
    // the effect is treated as an ordinary synced one.
    localOnly = camera != nullptr && camera->EffectType == Common::CameraEffectType::Shake;
  }
  needSync = !localOnly;
  if (!localOnly && Common::ResourcesHelper::Instance().IsAbilityWithCauseFullyQualified(abilityId)) {
    // A pick-up ability's effect is made by the peer that started it.
    if (!isWorldOwnerInitiated) return false;
    keptCause = cause;
    return true;
  }
  // A local shake is checked against the world's own role, any other effect against the role of
  // the unit that receives it.
  const PlayerRole target = localOnly ? world.WorldRole() : owner.Role();
  if (!world.IsModificationAllowed(casterRole, target)) return false;
  keptCause = nullptr;
  return true;
}

// Takes over the caller's hold on the object: when AddEffect refuses, the object is released here
// and must not be used after a false result.
bool Attach(IServerWorld& world, VisualObject* object, const CausePtr& keptCause, bool needSync, IUnitImpl& owner,
            IUnitImpl* caster, Common::ResourceID effectId, DeltaTime lifeTime, bool externalControlled,
            const std::function<void(VisualObject*)>& lateConstruct) {
  const Common::VisualObjectId id(world.VisualObjectIdSource());
  const Common::EntityId casterId = caster != nullptr ? caster->Id() : Common::EntityId::Invalid;
  object->InitConstruct(world, id, owner.Id(), casterId, effectId, lifeTime, externalControlled);
  // Runs after InitConstruct and before AddEffect, so the owner receives an object whose
  // type-specific values are already set. The test is needed because calling an empty
  // std::function throws.
  if (lateConstruct) lateConstruct(object);
  if (!owner.AddEffect(keptCause, object, needSync)) {
    object->Release();
    return false;
  }
  return true;
}

}  // namespace VisualObjectsDetail

}  // namespace Shared::Battle::Trusted
