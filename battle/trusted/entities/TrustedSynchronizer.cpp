/*
 * Decides for one entity what a player role receives: copies of the tick's change events, the full
 * state, or nothing yet. Changes gather in one ordered list, through the entity's change sink or a
 * subscription, and BroadcastUpdates reads that list for a role while a pooled record per role
 * remembers the last tick and state sent. Init must come before any broadcast.
 * ClearChangedComponents belongs after the last role's broadcast of a tick, because it releases
 * the events the roles' copies are made from.
 */
#include "battle/trusted/entities/TrustedSynchronizer.h"

#include "battle/common/events/EventUnion.h"
#include "battle/common/units/UnitParamSetComponent.h"
#include "battle/common/entities/IWorld.h"
#include "serializer/binary/DataReader.h"
#include "serializer/binary/DataWriter.h"
#include "serializer/binary/IBinarySerializer.h"
#include "serializer/binary/IDataStructFactory.h"
#include "serializer/extensions/IdTypesExtensions.h"

namespace Shared::Battle::Trusted {

using Common::ComponentId;
using Common::EventUnion;
using Common::LogicTick;
using Serializer::Extensions::IdTypesExtensions;

namespace {

// A new event of the same tag and payload (the receiver owns it), made by
// writing the event and reading it back through one writer and reader per
// thread, which keep their buffers: a warm tick copies without the heap.
EventUnion* CopyOf(EventUnion& evt) {
  thread_local Serializer::DataWriter writer(Serializer::TrivialFactory::Instance());
  thread_local Serializer::DataReader reader(Serializer::TrivialFactory::Instance(), nullptr);
  // The writer outlives the call, so the previous event's bytes have to go before this one is
  // written.
  writer.Reset();
  evt.WriteTo(writer);
  int32_t size = 0;
  const std::vector<uint8_t>& bytes = writer.Writer.ShowByteDataUnsafe(size);
  reader.Reader.Reset(bytes, 0, size);
  EventUnion* copy = EventUnion::ReadFrom(reader);
  // The reader outlives the call too; it is left without input rather than on bytes the next copy
  // will overwrite.
  reader.Reader.Reset(nullptr, 0, 0, 0);
  return copy;
}

}  // namespace

void TrustedSynchronizerComponent::RoleSendData::Init(EntityId ownerId,
                                                      Common::IChangeableComponentManagerEx* manager,
                                                      ID<LogicTick>) {
  mOwnerId = ownerId;
  mChangeableComponentManager = manager;
  // Far enough back that a role's first send is a full state: at tick 5 the gap is 1005, and
  // anything above 1 rules out deltas. The tick argument is ignored.
  mLastSendTick = ID<LogicTick>(NEVER_SENT);
  mEntityState = EntityState();
  mDestroyedSent = false;
}

void TrustedSynchronizerComponent::RoleSendData::Collect() {
  mOwnerId = EntityId::Invalid;
  mChangeableComponentManager = nullptr;
  mLastSendTick = ID<LogicTick>::Invalid;
  mEntityState = EntityState();
  mDestroyedSent = false;
}

// The id goes first, then the components. Recording the tick here is what lets deltas follow:
// after a full state at tick 40, tick 41 has a gap of 1.
void TrustedSynchronizerComponent::RoleSendData::SerializeFull(ID<LogicTick> curTickId, EntityState newEntityState,
                                                               Serializer::IBinarySerializer& writer) {
  EntityId id = mOwnerId;
  IdTypesExtensions::AddId(writer, id);
  mChangeableComponentManager->SerializeFull(writer);
  mLastSendTick = curTickId;
  mEntityState = newEntityState;
}

void TrustedSynchronizerComponent::RoleSendData::SerializeChanges(
    IComponentsEventsQueue& eventsQueue, ID<LogicTick> curTickId, EntityState newEntityState,
    bool forceSerialization, std::vector<ChangeEntry>& changeEvents) {
  // Wrapping arithmetic: a gap is a difference of raw tick ids.
  const int32_t gap = int32_t(uint32_t(curTickId.SerializeTo()) - uint32_t(mLastSendTick.SerializeTo()));
  // The tolerance is compared strictly: if it is 100, a gap of 100 waits and 101 is sent. The
  // wrapped difference keeps this right across the overflow, where last 2147483647 and current
  // -2147483648 still give 1.
  const bool send =
      forceSerialization || newEntityState != mEntityState || newEntityState.EvaluateSkipFrameTolerance() < gap;
  if (send) {
    // The list holds only the current changes, so a role that missed a tick cannot be caught up
    // with deltas and takes the whole entity instead.
    if (gap > 1) {
      SerializeFull(curTickId, newEntityState, eventsQueue.FullWriter());
      return;
    }
    // Made() builds a pending event once and keeps it, so later roles copy the same event. The
    // queue gets the copy, and the original stays in the list for them.
    for (ChangeEntry& change : changeEvents) eventsQueue.Enqueue(mOwnerId, change.Component, CopyOf(change.Made()));
    mLastSendTick = curTickId;
  }
  // A skipped send gets here with equal states, as a difference would have forced it; the last
  // send tick stays put, so the gap keeps growing.
  mEntityState = newEntityState;
}

void TrustedSynchronizerComponent::Init(Common::EntityData* owner, const Battle::IWorldView* world, bool sharedData) {
  SetOwner(owner);
  mChangeableComponentManager = &owner->ChangeableComponents();
  mWorld = world;
  mCreationTickId = world->TickId();
  // With shared data nothing is registered, so the list stays empty unless changes are added to it
  // directly.
  if (!sharedData) {
    // A second synchronizer of one entity listens as a plain subscriber.
    if (mChangeableComponentManager->ChangeSink() == nullptr) {
      mChangeableComponentManager->SetChangeSink(this);
    } else {
      // The callback captures this, so Clear must unsubscribe before the component is given up.
      mSubscription = mChangeableComponentManager->SubscribeComponentChanged(
          [this](ComponentId componentId, EventUnion* eventData) { OnComponentChanged(componentId, eventData); });
    }
    mSubscribed = true;
  }
}

void TrustedSynchronizerComponent::OnComponentChanged(ComponentId componentId, EventUnion* eventData) {
  TakeComponentChange(componentId, eventData);
}

// Records are made on first use, so a role that turns up late starts as never sent. The map holds
// pointers, and the returned reference stays good until Clear.
TrustedSynchronizerComponent::RoleSendData& TrustedSynchronizerComponent::GetRoleSendData(PlayerRole role) {
  auto it = mSendDatas.find(role);
  if (it != mSendDatas.end()) return *it->second;
  RoleSendData* data = ObjectPool<RoleSendData>::Allocate();
  data->Init(GetOwner()->Id(), mChangeableComponentManager, ID<LogicTick>::Invalid);
  mSendDatas.emplace(role, data);
  return *data;
}

EntityState TrustedSynchronizerComponent::ClientRelatedEntityState(PlayerRole) const { return EntityState(); }

// A role gets its own entity every tick, since a matching role forces the send. The destroyed mark
// is set only if something really went out this tick; a skipped role stays unmarked and is tried
// again on later broadcasts.
void TrustedSynchronizerComponent::BroadcastUpdates(PlayerRole role, IComponentsEventsQueue& eventsQueue,
                                                    bool forcedBroadcast) {
  const ID<LogicTick> cur = mWorld->TickId();
  RoleSendData& send = GetRoleSendData(role);
  if (send.mDestroyedSent) return;
  const EntityState state = ClientRelatedEntityState(role);
  if (eventsQueue.IsFullSerialize()) {
    send.SerializeFull(cur, state, eventsQueue.FullWriter());
  } else {
    const bool force = forcedBroadcast || GetOwner()->RoleComponent().Role() == role;
    send.SerializeChanges(eventsQueue, cur, state, force, mChangeEvents);
  }
  // Whatever the role got brings it up to the current state.
  if (send.mLastSendTick == cur && IsOwnerDestroyed()) send.mDestroyedSent = true;
}

// For a full state sent by another route: without the mark, a later broadcast would send the
// destroyed entity to this role again.
void TrustedSynchronizerComponent::OnFullStateSent(PlayerRole role) {
  if (IsOwnerDestroyed()) GetRoleSendData(role).mDestroyedSent = true;
}

bool TrustedSynchronizerComponent::IsOwnerDestroyed() const {
  return GetOwner() != nullptr && GetOwner()->CoreComponent().IsReadyForDestroy();
}

// The caller fills the returned payload in place. The reference points into the vector, so it must
// not be kept past the next append, which may move the entries.
Common::PendingChangeEvent& TrustedSynchronizerComponent::AddPendingChange(ComponentId componentId) {
  // Most ticks append within the list's room: no frame for the growth then.
  if (mChangeEvents.size() == mChangeEvents.capacity()) [[unlikely]] return AddPendingChangeGrowing(componentId);
  return mChangeEvents.emplace_back(componentId, nullptr).Pending;
}

Common::PendingChangeEvent& TrustedSynchronizerComponent::AddPendingChangeGrowing(ComponentId componentId) {
  return mChangeEvents.emplace_back(componentId, nullptr).Pending;
}

void TrustedSynchronizerComponent::ReleaseEvents() {
  for (ChangeEntry& change : mChangeEvents) {
    // A pending change that no role took was never made into an event, so there is nothing to
    // release.
    if (change.Event != nullptr) change.Event->Release();
  }
  // Clearing a vector keeps its capacity, so the next tick's appends can stay on the path without
  // growth.
  mChangeEvents.clear();
}

void TrustedSynchronizerComponent::ClearChangedComponents() {
  ReleaseEvents();
  if (mChangeableComponentManager != nullptr) mChangeableComponentManager->ClearChangedComponents();
}

void TrustedSynchronizerComponent::Clear() {
  for (auto& [role, data] : mSendDatas) data->Release();
  mSendDatas.clear();
  ReleaseEvents();
  if (mSubscribed && mChangeableComponentManager != nullptr) {
    // The sink is removed only if it is this component; another synchronizer of the same entity
    // keeps its place. This has to happen while the manager pointer is still set.
    if (mChangeableComponentManager->ChangeSink() == this) {
      mChangeableComponentManager->SetChangeSink(nullptr);
    } else if (mSubscription != 0) {
      mChangeableComponentManager->UnsubscribeComponentChanged(mSubscription);
    }
  }
  mSubscription = 0;
  mSubscribed = false;
  mChangeableComponentManager = nullptr;
  mWorld = nullptr;
  mCreationTickId = ID<LogicTick>::Invalid;
  BaseComponent::Clear();
}

void TrustedSynchronizerComponent::DeInit() { Clear(); }

TrustedUnitSynchronizerComponent* TrustedUnitSynchronizerComponent::Construct(const Battle::IUnit* owner,
                                                                            Common::EntityData* ownerData,
                                                                            const Battle::IWorldView* world,
                                                                            bool sharedData) {
  TrustedUnitSynchronizerComponent* component = ObjectPool<TrustedUnitSynchronizerComponent>::Allocate();
  component->mOwner = owner;
  component->Init(ownerData, world, sharedData);
  return component;
}

// Death looks the same to every role, while hiding is judged per role. A unit without params
// counts as not hidden, and once the owner is dropped the default state is returned.
EntityState TrustedUnitSynchronizerComponent::ClientRelatedEntityState(PlayerRole role) const {
  EntityState state;
  if (mOwner == nullptr) return state;
  state.SetState(EntityState::StateType::IsDead, !mOwner->IsAlive());
  const Battle::IUnitParams* params = mOwner->UnitParams();
  state.SetState(EntityState::StateType::IsHidden, params != nullptr && !params->IsVisible(role));
  return state;
}

void TrustedUnitSynchronizerComponent::DeInit() {
  mOwner = nullptr;
  TrustedSynchronizerComponent::DeInit();
}

// This type keeps the base's default state for every role, so a state change never triggers a send
// for it.
TrustedDispatchSynchronizerComponent* TrustedDispatchSynchronizerComponent::Construct(Common::EntityData* data,
                                                                                    const Battle::IWorldView* world,
                                                                            bool sharedData) {
  TrustedDispatchSynchronizerComponent* component = ObjectPool<TrustedDispatchSynchronizerComponent>::Allocate();
  component->Init(data, world, sharedData);
  return component;
}

}  // namespace Shared::Battle::Trusted
