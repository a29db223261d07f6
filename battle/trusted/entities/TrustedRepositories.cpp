/*
 * Builds the trusted units and dispatches and moves a dispatch along its trajectory. The unit
 * hooks receive only an id or a base entity, so the unit Construct parks its other arguments in
 * members for them and clears these afterwards. Dispatch building hands its arguments straight to
 * the factory and registers the result itself. A dispatch copies its trajectory's state into the
 * data on Tick and holds a trajectory reference until it is destroyed or collected.
 */
#include "battle/trusted/entities/TrustedRepositories.h"

#include "battle/common/sync/SyncContext.h"
#include "battle/common/sync/SyncKeys.h"
#include "battle/trusted/entities/IServerWorld.h"
#include "core/diag/Diagnostics.h"

namespace Shared::Battle::Trusted {

using Common::DispatchData;
using Common::UnitData;

// The parked arguments make this non-reentrant: a nested call on the same repository would
// overwrite them, and its ClearContext would wipe them before the outer call had finished.
IUnitImpl* UnitRepository::Construct(const UnitP2pSyncInfo& p2PSyncInfo, EntityId id, Common::UnitDataStatic* staticData,
                                     Common::IUnitDataProviderDynamic* dynamicData, ISpawnPoint* spawner,
                                     ISpawnOwner* owner, DeltaTime lifeTime, uint8_t timeoutDeathAnim) {
  mP2PSyncInfo = p2PSyncInfo;
  mContextCreationTime = mWorld.TickStart();
  mContextStaticData = staticData;
  mDynamicData = dynamicData;
  mContextSpawner = spawner;
  mContextOwner = owner;
  mLifeTime = lifeTime;
  mTimeoutDeathAnim = timeoutDeathAnim;
  // Null static data builds nothing, because ConstructBaseEntity dereferences it. ClearContext
  // still runs, so the dynamic record is given back on this path too.
  IUnitImpl* unit = staticData != nullptr ? DoConstruct(id) : nullptr;
  ClearContext();
  return unit;
}

// Runs after success and failure alike. The two records are released, while spawner and owner are
// just forgotten, since no reference was taken on them here.
void UnitRepository::ClearContext() {
  mP2PSyncInfo = UnitP2pSyncInfo();
  Shared::Collectable::Free(mContextStaticData);
  if (mDynamicData != nullptr) {
    mDynamicData->Release();
    mDynamicData = nullptr;
  }
  mContextSpawner = nullptr;
  mContextOwner = nullptr;
  mContextCreationTime = Time::Zero();
  mLifeTime = DeltaTime(0);
  mTimeoutDeathAnim = 0;
}

UnitData* UnitRepository::ConstructBaseEntity(EntityId id) {
  // A peer world gives every unit a context under its "Units" context; a
  // single world has none.
  Common::UnitSyncContext* context = nullptr;
  if (IServerWorld::EntitiesContext* entities = mWorld.ContextForEntities()) {
    // ExistenceCause enters the key only for a summoned unit; for others null is passed, whatever
    // the sync info holds.
    context = entities->NewSubContext<LogicSynchronizer::ByteKey>(
        LogicSynchronizer::IDEntityKey(mP2PSyncInfo.IsSummonedUnit ? mP2PSyncInfo.ExistenceCause : nullptr, id,
                                       mContextStaticData->Role()),
        "Unit");
  }
  return mWorld.Factory().CreateUnit(context, id, *mContextStaticData, mWorld);
}

IUnitImpl* UnitRepository::ConstructEntityImpl(UnitData* baseEntity) {
  IUnitImpl* unit = mWorld.Factory().CreateUnitImpl(mP2PSyncInfo, baseEntity, mWorld, mNotifier, mContextSpawner,
                                                    mContextOwner, mLifeTime, mTimeoutDeathAnim);
  // Must happen before ClearContext, which releases mDynamicData. The pointer may be null and is
  // handed on as it is.
  if (unit != nullptr) unit->OnConstructInit(mDynamicData);
  return unit;
}

// Every path reaches the two Free calls at the end, so a duplicate id or null staticData returns
// null but still consumes both records.
IDispatchImpl* DispatchRepository::Construct(EntityId id, Common::DispatchDataStatic* staticData,
                                             Common::DispatchDataDynamic* dynamicData, ITrajectory* trajectory) {
  IDispatchImpl* dispatch = nullptr;
  if (Find(id) != nullptr) {
    // A peer's frame may name an id this world holds: the held one stays.
    DBG::Diagnostics::Assert(false, "Entity {0} is in the repository already", id);
  } else if (staticData != nullptr) {
    DispatchData* data = mWorld.Factory().CreateDispatch(id, *staticData, mWorld);
    if (data != nullptr) {
      data->InitDynamicData(dynamicData);
      dispatch = mWorld.Factory().CreateDispatchImpl(data, trajectory, mWorld);
      if (dispatch != nullptr && !AddConstructed(data, dispatch)) {
        dispatch->Destroy();
        dispatch->Release();
        dispatch = nullptr;
      }
      // Gives back the creation reference whether or not a dispatch was built or added.
      data->Release();
    }
  }
  Shared::Collectable::Free(staticData);
  Shared::Collectable::Free(dynamicData);
  return dispatch;
}

DispatchImpl::DispatchImpl() = default;

DispatchImpl::~DispatchImpl() { Shared::Collectable::Free(mSynchronizer); }

DispatchImpl* DispatchImpl::Construct(DispatchData* data, ITrajectory* trajectory, IServerWorld& world) {
  DispatchImpl* dispatch = ObjectPool<DispatchImpl>::Allocate();
  dispatch->InitConstruct(data, trajectory, world);
  return dispatch;
}

// A near-zero tangent has no usable direction, so it gives the identity rotation.
Geom2d::Rotation DispatchImpl::TangentToRotation(Geom2d::Vector tangent) {
  return tangent.NearZero() ? Geom2d::Rotation::Identity : Geom2d::Rotation(tangent);
}

void DispatchImpl::InitConstruct(DispatchData* data, ITrajectory* trajectory, IServerWorld& world) {
  SetData(data);
  if (!data->CoreComponent().IsReadyForDestroy()) {
    // A fresh entity enters the world with its flag clear.
  }
  mSynchronizer = TrustedDispatchSynchronizerComponent::Construct(data, &world, world.IsSharedData());
  mTrajectory = trajectory;
  // The reference taken here is given back by OnDestroying or Collect. Without a trajectory the
  // data's position is left alone and Tick does nothing.
  if (mTrajectory != nullptr) {
    mTrajectory->AddRef();
    data->PositionComponent().Reset(mTrajectory->Position(), TangentToRotation(mTrajectory->Tangent()));
  }
  OnCreated();
}

bool DispatchImpl::IsReadyToDestroy() const {
  return Data() == nullptr || Data()->CoreComponent().IsReadyForDestroy();
}

void DispatchImpl::MarkForDestroy() {
  // Repeated calls do nothing more: MarkAsDestroyed runs only while the flag is clear.
  if (Data() != nullptr && !Data()->CoreComponent().IsReadyForDestroy()) Data()->CoreComponent().MarkAsDestroyed();
}

Common::EntityCreateMessage* DispatchImpl::SerializeStaticData() {
  return Data() != nullptr ? Data()->SerializeStaticData() : nullptr;
}

Common::IChangeableComponentManagerEx* DispatchImpl::ChangeableComponents() const {
  return Data() != nullptr ? &Data()->ChangeableComponents() : nullptr;
}

void DispatchImpl::Tick() {
  DispatchData* data = Data();
  if (data == nullptr || mTrajectory == nullptr) return;
  // Position and progress are both read for the end of the tick, so the two values in the data
  // belong to the same moment.
  data->PositionComponent().SetPosition(mTrajectory->PositionTickEnd(), TangentToRotation(mTrajectory->Tangent()));
  data->ProgressComponent().SetProgress(mTrajectory->CurProgressTickEnd());
  if (data->OriginComponent().IsMutable()) {
    data->OriginComponent().SetFrom(mTrajectory->From());
    data->OriginComponent().SetTo(mTrajectory->To());
  }
  // Checked after the copies, so the final position and progress are in the data before it is
  // marked.
  if (mTrajectory->IsComplete()) MarkForDestroy();
}

void DispatchImpl::FinalizeChunk() {
  if (Data() != nullptr) Data()->PositionComponent().FinalizeChunk();
}

float DispatchImpl::ProgressSpeed() const {
  DBG::Diagnostics::Assert(false, "ProgressSpeed is not known on the trusted side");
  return 0.0f;
}

void DispatchImpl::OnDestroying() {
  if (mTrajectory != nullptr) {
    mTrajectory->Release();
    // Nulling the pointer keeps Collect from releasing it a second time and makes a later Tick
    // return early.
    mTrajectory = nullptr;
  }
  DispatchWrapper::OnDestroying();
}

void DispatchImpl::Clear() {
  Shared::Collectable::Free(mSynchronizer);
  DispatchWrapper::Clear();
}

// Also covers a dispatch collected without OnDestroying: the trajectory is released here if it is
// still held, and Clear runs only while data is attached.
void DispatchImpl::Collect() {
  if (Data() != nullptr) Clear();
  if (mTrajectory != nullptr) {
    mTrajectory->Release();
    mTrajectory = nullptr;
  }
}

}  // namespace Shared::Battle::Trusted
