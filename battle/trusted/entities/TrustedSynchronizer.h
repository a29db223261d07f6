#pragma once

// Per-player change tracking of one trusted entity: the component collects
// the change events its entity's components raise during the tick and
// decides per player role whether that role gets them as deltas, gets the
// entity's full state, or gets nothing for now (a hidden or dead entity is
// sent at most every 101 ticks unless its state changes or it is the
// role's own).
//
// Every role that takes deltas in a tick gets every event of the tick: the
// queue receives its own copy, and the component releases the events it
// collected once, when the changes are cleared.

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "battle/common/entities/ChangeableComponentManager.h"
#include "battle/common/entities/Components.h"
#include "battle/common/entities/EntityData.h"
#include "battle/trusted/entities/TrustedEntities.h"
#include "core/pools/Collectable.h"

namespace Shared::Battle::Trusted {

class TrustedSynchronizerComponent : public Common::BaseComponent<Common::EntityData>,
                                     public ITrustedSynchronizerComponent,
                                     public Common::IComponentChangeSink {
 public:
  // One change of the tick in order: an event, or the payload it is made
  // from when the first role takes the tick's deltas.
  struct ChangeEntry {
    // Written by hand: a payload's place is filled by its writer, never
    // cleared first.
    ChangeEntry(Common::ComponentId component, Common::EventUnion* event) : Component(component), Event(event) {}

    Common::ComponentId Component;
    Common::EventUnion* Event = nullptr;
    Common::PendingChangeEvent Pending;
    Common::EventUnion& Made() {
      if (Event == nullptr) Event = Pending.Make();
      return *Event;
    }
  };

  // The send state of the entity towards one role.
  class RoleSendData final : public Shared::Collectable {
   public:
    static constexpr int32_t NEVER_SENT = -1000;

    void Init(EntityId ownerId, Common::IChangeableComponentManagerEx* manager, ID<Common::LogicTick> tickId);
    void SerializeFull(ID<Common::LogicTick> curTickId, EntityState newEntityState,
                       Serializer::IBinarySerializer& writer);
    void SerializeChanges(IComponentsEventsQueue& eventsQueue, ID<Common::LogicTick> curTickId,
                          EntityState newEntityState, bool forceSerialization,
                          std::vector<ChangeEntry>& changeEvents);

    EntityId mOwnerId = EntityId::Invalid;
    Common::IChangeableComponentManagerEx* mChangeableComponentManager = nullptr;
    ID<Common::LogicTick> mLastSendTick = ID<Common::LogicTick>::Invalid;
    EntityState mEntityState;
    // The role was sent the entity with its destroyed flag; its world drops
    // the entity on that flag, so nothing more of it is sent (a full state
    // naming an entity the receiver no longer has is refused whole).
    bool mDestroyedSent = false;

   protected:
    void Collect() override;
  };

  // `world` gives the tick; with shared data no change events are collected.
  void Init(Common::EntityData* owner, const Battle::IWorldView* world, bool sharedData);

  void BroadcastUpdates(PlayerRole role, IComponentsEventsQueue& eventsQueue, bool forcedBroadcast) override;
  void ClearChangedComponents() override;
  void OnFullStateSent(PlayerRole role) override;

  virtual EntityState ClientRelatedEntityState(PlayerRole role) const;
  RoleSendData& GetRoleSendData(PlayerRole role);
  void OnComponentChanged(Common::ComponentId componentId, Common::EventUnion* eventData);
  void TakeComponentChange(Common::ComponentId componentId, Common::EventUnion* eventData) final {
    mChangeEvents.emplace_back(componentId, eventData);
  }
  Common::PendingChangeEvent& AddPendingChange(Common::ComponentId componentId) final;
  void Clear() override;

  int32_t PendingEvents() const { return int32_t(mChangeEvents.size()); }
  ID<Common::LogicTick> CreationTickId() const { return mCreationTickId; }

 protected:
  TrustedSynchronizerComponent() = default;
  void DeInit() override;

 private:
  void ReleaseEvents();
  // The append that first grows the list, out of the common path.
  [[gnu::noinline]] Common::PendingChangeEvent& AddPendingChangeGrowing(Common::ComponentId componentId);
  bool IsOwnerDestroyed() const;

  // Ordered by role so that walking it never depends on addresses.
  std::map<PlayerRole, RoleSendData*, RoleLess> mSendDatas;
  std::vector<ChangeEntry> mChangeEvents;
  // The entity's own table: called directly, not through its interfaces.
  Common::ChangeableComponentManager* mChangeableComponentManager = nullptr;
  const Battle::IWorldView* mWorld = nullptr;
  ID<Common::LogicTick> mCreationTickId = ID<Common::LogicTick>::Invalid;
  Common::IChangeableComponentManagerEx::ComponentChangedEvent::Subscription mSubscription = 0;
  bool mSubscribed = false;
};

// A unit's: hidden from a role or dead changes what the role is sent.
class TrustedUnitSynchronizerComponent final : public TrustedSynchronizerComponent {
 public:
  TrustedUnitSynchronizerComponent() = default;
  static TrustedUnitSynchronizerComponent* Construct(const Battle::IUnit* owner, Common::EntityData* ownerData,
                                                     const Battle::IWorldView* world, bool sharedData);
  EntityState ClientRelatedEntityState(PlayerRole role) const override;

 protected:
  void DeInit() override;

 private:
  const Battle::IUnit* mOwner = nullptr;
};

// A dispatch is never hidden or dead for a player.
class TrustedDispatchSynchronizerComponent final : public TrustedSynchronizerComponent {
 public:
  TrustedDispatchSynchronizerComponent() = default;
  static TrustedDispatchSynchronizerComponent* Construct(Common::EntityData* data, const Battle::IWorldView* world,
                                                         bool sharedData);
};

}  // namespace Shared::Battle::Trusted
