/*
 * Holds the two providers that other code fills by hand and then reads as dynamic data: one
 * answers a universal target, the other a unit. The target wrapper stores a fixed target or
 * follows a trajectory, in which case each read takes a fresh point from it. The unit wrapper
 * stores an id and a world and looks the unit up when asked. Both come from an object pool, and
 * Collect empties them so that nothing held for one use stays for the next.
 */
#include "battle/trusted/algorithms/DynamicData.h"

#include "battle/trusted/algorithms/Trajectories.h"
#include "core/pools/ObjectPool.h"

namespace Shared::Battle::Trusted {

// --- UniversalTargetProviderWrapper ----------------------------------------------------------

UniversalTargetProviderWrapper* UniversalTargetProviderWrapper::Create() {
  return Shared::ObjectPool<UniversalTargetProviderWrapper>::Allocate();
}

// The trajectory has to go first: while one is held, Target() overwrites mTarget with the
// trajectory's point.
void UniversalTargetProviderWrapper::SetTarget(const UniversalTarget& target) {
  ReleaseTrajectory();
  mTarget = target;
}

void UniversalTargetProviderWrapper::SetTrajectory(ITrajectory* trajectory, bool clone) {
  ReleaseTrajectory();
  mTarget = UniversalTarget();
  if (trajectory == nullptr) return;
  // Only a Trajectory can be cloned here. With another ITrajectory the cast gives null, and the
  // code falls through to sharing the object with an added reference.
  if (clone) {
    if (auto* own = dynamic_cast<Trajectory*>(trajectory)) {
      mTrajectory = own->Clone();
      return;
    }
  }
  trajectory->AddRef();
  mTrajectory = trajectory;
}

void UniversalTargetProviderWrapper::ReleaseTrajectory() {
  if (mTrajectory != nullptr) {
    // The field is cleared before Release, so code reached from the release finds no trajectory
    // here and cannot release it twice.
    ITrajectory* held = mTrajectory;
    mTrajectory = nullptr;
    held->Release();
  }
}

// The point read is also stored in mTarget, so after ReleaseTrajectory alone the wrapper goes on
// answering the last point that was read.
UniversalTarget UniversalTargetProviderWrapper::Target() {
  if (mTrajectory != nullptr) {
    mTarget = UniversalTarget::CreatePositionDirection(mTrajectory->Position(), mTrajectory->Tangent());
  }
  return mTarget;
}

IDynamicData* UniversalTargetProviderWrapper::Clone() {
  UniversalTargetProviderWrapper* copy = Create();
  copy->mTarget = Target();
  return copy;
}

void UniversalTargetProviderWrapper::Collect() {
  ReleaseTrajectory();
  mTarget = UniversalTarget();
}

// --- UnitProviderWrapper ---------------------------------------------------------------------

UnitProviderWrapper* UnitProviderWrapper::Create() { return Shared::ObjectPool<UnitProviderWrapper>::Allocate(); }

UnitProviderWrapper* UnitProviderWrapper::Create(IUnitImpl* unit) {
  UnitProviderWrapper* wrapper = Create();
  wrapper->SetUnit(unit);
  return wrapper;
}

void UnitProviderWrapper::SetUnit(IUnitImpl* unit) {
  mUnitId = unit != nullptr ? unit->Id() : EntityId::Invalid;
  mWorld = unit != nullptr ? unit->World() : nullptr;
}

IUnitImpl* UnitProviderWrapper::Unit() {
  if (mWorld == nullptr || !mUnitId.IsValid()) return nullptr;
  return mWorld->FindUnitImpl(mUnitId);
}

IDynamicData* UnitProviderWrapper::Clone() {
  UnitProviderWrapper* copy = Create();
  // Id and world are copied directly instead of going through Unit(), so the copy keeps its id
  // even when the lookup would find no unit at this moment.
  copy->mUnitId = mUnitId;
  copy->mWorld = mWorld;
  return copy;
}

void UnitProviderWrapper::Collect() {
  mUnitId = EntityId::Invalid;
  mWorld = nullptr;
}

}  // namespace Shared::Battle::Trusted
