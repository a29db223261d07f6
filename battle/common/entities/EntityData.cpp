/*
 * Carries an entity from construction to release. The constructors attach the core component and
 * the role, InitConstruct gives the entity its identity, and MarkAsDestroyed must come before
 * Destroy, which Collect runs. EntityWrapper holds one reference to the data and gives it back
 * when cleared or deleted.
 */
#include "battle/common/entities/EntityData.h"

#include "battle/common/entities/IWorld.h"
#include "core/diag/Diagnostics.h"
#include "serializer/binary/IBinarySerializer.h"

namespace Shared::Battle::Common {

void EntityCoreComponent::MarkAsDestroyed() {
  DBG::Diagnostics::Assert(!mIsReadyForDestroy, "Entity {0} is marked for destruction already",
                           mOwner != nullptr ? mOwner->Id() : EntityId::Invalid);
  // A repeated call ends here, so the event is sent once per marking.
  if (mIsReadyForDestroy) return;
  mIsReadyForDestroy = true;
  SendEvent(EventUnion::ConstructEntityCore(Shared::Union::Bool(true)));
}

// Serves both directions: DeserializeFull passes a reader to this same method.
void EntityCoreComponent::ReadWriteFull(Serializer::IBinarySerializer& serializer) {
  serializer.Field("IsReadyForDestroy");
  serializer.Add(mIsReadyForDestroy);
}

bool EntityCoreComponent::ApplyEvent(EventUnion& evt) {
  // On false, ApplyChangeEvent logs the failure and does not mark the component changed.
  if (evt.Type() != EventUnion::EventUnionType::EntityCore) return false;
  mIsReadyForDestroy = evt.EntityCore().Value();
  return true;
}

EntityData::EntityData() : mComponents(this) { RegisterCore(); }

EntityData::EntityData(EntityId id, const Battle::IWorldView& world, Common::EntityType entityType) : mComponents(this) {
  RegisterCore();
  InitConstruct(id, world, entityType);
}

EntityData::~EntityData() = default;

// Registered before the world type is known: the core component is always
// component 0 and a master.
void EntityData::RegisterCore() {
  mCoreEntity.MakeFakeCollected();
  mEntityRole.MakeFakeCollected();
  // Must come first: ids are handed out by count, so the first to register gets 0.
  mCoreEntity.SetOwner(this);
  mEntityRole.SetOwner(this);
}

void EntityData::InitConstruct(EntityId id, const Battle::IWorldView& world, Common::EntityType entityType) {
  mId = id;
  mType = entityType;
  mOwnerType = world.Type();
  mEntityRole.SetRole(PlayerRole::InvalidRole);
  mCoreEntity.Init();
}

void EntityData::SetComponentEventListener(IEntityEventListener* listener) { mCoreEntity.SetOnChangeCallback(listener); }

void EntityData::Destroy() {
  DBG::Diagnostics::Assert(mCoreEntity.IsReadyForDestroy(), "Entity {0} is destroyed before it was marked", mId);
  mCoreEntity.Clear();
  mEntityRole.SetRole(PlayerRole::InvalidRole);
  // Drops the sink and subscribers but leaves the slots filled.
  mComponents.Clear();
}

void EntityData::Collect() {
  // An entity without a valid id has nothing to destroy, and skipping Destroy also avoids its
  // assertion.
  if (mId.IsValid()) Destroy();
}

void EntityData::Release() {
  // Without an owner, the last reference deletes the entity here; at a count of 2 the base class
  // handles the release.
  if (Owner() == nullptr && RefCount() == 1) {
    Collect();
    delete this;
    return;
  }
  MultyRefCollectable::Release();
}

EntityWrapper::~EntityWrapper() {
  if (mData != nullptr) {
    EntityData* data = mData;
    // Cleared before the release, so that nothing reached from Release finds the old pointer here.
    mData = nullptr;
    data->Release();
  }
}

void EntityWrapper::SetData(EntityData* data) {
  mData = data;
  if (mData != nullptr) mData->AddRef();
}

void EntityWrapper::Clear() {
  if (mData != nullptr) {
    EntityData* data = mData;
    mData = nullptr;
    data->Release();
  }
}

void EntityWrapper::Release() {
  // Without an owner a single call deletes the wrapper. Clear has emptied mData by then, so the
  // destructor does not release it twice.
  if (Owner() == nullptr) {
    Clear();
    delete this;
    return;
  }
  Collectable::Release();
}

}  // namespace Shared::Battle::Common
