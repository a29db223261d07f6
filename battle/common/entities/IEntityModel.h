#pragma once

// The contracts of the entity model: entities made of replicated
// ("changeable") components held by a component manager, the listeners
// told when components changed, and the factory of recording wrappers that
// peer battles use. Both battle worlds implement these; a component decides
// once, when it is attached, whether it is a master (trusted world: turns
// changes into events) or a slave (client world: applies them).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

#include "battle/common/data/EntityIds.h"
#include "battle/common/entities/EntityTypes.h"
#include "battle/common/geometry/Vector.h"
#include "core/LocalEvent.h"
#include "core/refcount/RefCounting.h"

namespace Serializer {
class IBinarySerializer;
}

namespace Shared::Battle::Common {
class PlayerRole;
}

namespace Shared::Battle {

// An entity as every world sees it.
class IEntity {
 public:
  virtual ~IEntity() = default;
  // Which world this object belongs to.
  virtual Common::WorldType InWorld() const = 0;
  virtual Common::EntityId Id() const = 0;
  virtual Common::EntityType EntityType() const = 0;
  virtual Geom2d::Vector Position() const = 0;
  virtual Geom2d::Rotation Direction() const = 0;
  virtual void GetPositionDirection(Geom2d::Vector& position, Geom2d::Rotation& direction) const = 0;
};

}  // namespace Shared::Battle

namespace Shared::Battle::Common {

class EventUnion;
class EntityCreateMessage;
class IChangeableComponentManager;
class IEntityEventListener;

// The interfaces of the replicated components (each defined by its own
// component), as listeners receive them.
class IEntityCoreComponent;
class IUnitPositionComponent;
class IAbilitySetComponent;
class IDispatchPositionComponent;
class IDispatchProgressComponent;
class IDispatchOriginComponent;
class IVisualObjectSetComponent;
class IUnitHealthComponent;
class IUnitSpeedComponent;
class IUnitModelComponent;
class IUnitShapeComponent;
class IUnitAnimationStateComponent;
class IUnitParamSetComponent;
class IUnitClassTypeComponent;
class IAggroComponent;
class IUnitResourcesComponent;
class IUnitProgressComponent;
class IUnitControlComponent;
class IUnitSelectedActiveSlotComponent;
class IUnitInertialStateComponent;

template <class IOwner>
class IComponent {
 public:
  virtual ~IComponent() = default;
  // The owning entity (Owner in the model; Owner() of a pooled object is
  // its pool).
  virtual IOwner* GetOwner() const = 0;
};

class IChangeableComponent {
 public:
  virtual ~IChangeableComponent() = default;
  // The component's slot in its entity's manager; invalid when detached.
  virtual ComponentId Id() const = 0;
  // Another object changed the component's state on its behalf.
  virtual void ExternalChange() = 0;
  virtual void ClearChangeFlag() = 0;
  virtual void ProcessChangeFlag() = 0;
  // True: left out of the entity's full state.
  virtual bool LockSerialization() const = 0;
  // The complete state, written or read by one symmetric operation.
  virtual void ReadWriteFull(Serializer::IBinarySerializer& serializer) = 0;
  // Reads the complete state, then marks the component changed.
  virtual void DeserializeFull(Serializer::IBinarySerializer& reader) = 0;
  // Applies a received event and always releases it.
  virtual void ApplyChangeEvent(EventUnion* eventUnion) = 0;
};

template <class IOwner>
class IChangeableComponentOf : public virtual IChangeableComponent, public virtual IComponent<IOwner> {};

template <class T>
class IEventListener {
 public:
  virtual ~IEventListener() = default;
  virtual void RefreshComponent(T* component) = 0;
};

// Told once per changed component and change processing.
class IEntityEventListener : public IEventListener<IEntityCoreComponent>,
                             public IEventListener<IUnitPositionComponent>,
                             public IEventListener<IAbilitySetComponent>,
                             public IEventListener<IDispatchPositionComponent>,
                             public IEventListener<IDispatchProgressComponent>,
                             public IEventListener<IDispatchOriginComponent>,
                             public IEventListener<IVisualObjectSetComponent>,
                             public IEventListener<IUnitHealthComponent>,
                             public IEventListener<IUnitSpeedComponent>,
                             public IEventListener<IUnitModelComponent>,
                             public IEventListener<IUnitShapeComponent>,
                             public IEventListener<IUnitAnimationStateComponent>,
                             public IEventListener<IUnitParamSetComponent>,
                             public IEventListener<IUnitClassTypeComponent>,
                             public IEventListener<IAggroComponent>,
                             public IEventListener<IUnitResourcesComponent>,
                             public IEventListener<IUnitProgressComponent>,
                             public IEventListener<IUnitControlComponent>,
                             public IEventListener<IUnitSelectedActiveSlotComponent>,
                             public IEventListener<IUnitInertialStateComponent> {
 public:
  using IEventListener<IEntityCoreComponent>::RefreshComponent;
  using IEventListener<IUnitPositionComponent>::RefreshComponent;
  using IEventListener<IAbilitySetComponent>::RefreshComponent;
  using IEventListener<IDispatchPositionComponent>::RefreshComponent;
  using IEventListener<IDispatchProgressComponent>::RefreshComponent;
  using IEventListener<IDispatchOriginComponent>::RefreshComponent;
  using IEventListener<IVisualObjectSetComponent>::RefreshComponent;
  using IEventListener<IUnitHealthComponent>::RefreshComponent;
  using IEventListener<IUnitSpeedComponent>::RefreshComponent;
  using IEventListener<IUnitModelComponent>::RefreshComponent;
  using IEventListener<IUnitShapeComponent>::RefreshComponent;
  using IEventListener<IUnitAnimationStateComponent>::RefreshComponent;
  using IEventListener<IUnitParamSetComponent>::RefreshComponent;
  using IEventListener<IUnitClassTypeComponent>::RefreshComponent;
  using IEventListener<IAggroComponent>::RefreshComponent;
  using IEventListener<IUnitResourcesComponent>::RefreshComponent;
  using IEventListener<IUnitProgressComponent>::RefreshComponent;
  using IEventListener<IUnitControlComponent>::RefreshComponent;
  using IEventListener<IUnitSelectedActiveSlotComponent>::RefreshComponent;
  using IEventListener<IUnitInertialStateComponent>::RefreshComponent;
};

// What every refresh does: nothing. One shared instance.
class VoidEntityEventListener final : public IEntityEventListener {
 public:
  static VoidEntityEventListener& Instance();

  void RefreshComponent(IEntityCoreComponent*) override {}
  void RefreshComponent(IUnitPositionComponent*) override {}
  void RefreshComponent(IAbilitySetComponent*) override {}
  void RefreshComponent(IDispatchPositionComponent*) override {}
  void RefreshComponent(IDispatchProgressComponent*) override {}
  void RefreshComponent(IDispatchOriginComponent*) override {}
  void RefreshComponent(IVisualObjectSetComponent*) override {}
  void RefreshComponent(IUnitHealthComponent*) override {}
  void RefreshComponent(IUnitSpeedComponent*) override {}
  void RefreshComponent(IUnitModelComponent*) override {}
  void RefreshComponent(IUnitShapeComponent*) override {}
  void RefreshComponent(IUnitAnimationStateComponent*) override {}
  void RefreshComponent(IUnitParamSetComponent*) override {}
  void RefreshComponent(IUnitClassTypeComponent*) override {}
  void RefreshComponent(IAggroComponent*) override {}
  void RefreshComponent(IUnitResourcesComponent*) override {}
  void RefreshComponent(IUnitProgressComponent*) override {}
  void RefreshComponent(IUnitControlComponent*) override {}
  void RefreshComponent(IUnitSelectedActiveSlotComponent*) override {}
  void RefreshComponent(IUnitInertialStateComponent*) override {}
};

// An entity's replicated data.
class IEntityData : public virtual IReleasable {
 public:
  virtual EntityId Id() const = 0;
  virtual void SetComponentEventListener(IEntityEventListener* listener) = 0;
  // A new creation message with the entity's static fields (the caller adds
  // the full state); the caller owns it.
  virtual EntityCreateMessage* SerializeStaticData() = 0;
  virtual PlayerRole ControlledBy() const = 0;
  virtual IChangeableComponentManager* ChangeableComponentManager() const = 0;
  virtual WorldType OwnerType() const = 0;
  virtual Battle::IEntity* UntrustedOwner() const = 0;
};

class IEntityCoreComponent : public virtual IComponent<IEntityData> {
 public:
  virtual bool IsReadyForDestroy() const = 0;
};

class IEntityRoleComponent {
 public:
  virtual ~IEntityRoleComponent() = default;
  virtual PlayerRole Role() const = 0;
};

// A world's entity object over the data.
class IEntityImpl : public virtual Battle::IEntity {
 public:
  virtual IEntityData* Data() const = 0;
  virtual IEntityCoreComponent* CoreComponent() const = 0;
  virtual IEntityRoleComponent* RoleComponent() const = 0;
  virtual void PrepareForDestroy() = 0;
  virtual void Destroy() = 0;
  virtual bool IsReadyToDestroy() const = 0;
};

// A change event held as its payload, for kinds small and trivially
// copyable: nothing is taken from a pool until someone reads the event,
// and then one case object is made from the copy, as at the change.
class PendingChangeEvent {
 public:
  static constexpr size_t CAPACITY = 24;
  using Maker = EventUnion* (*)(const void* payload);

  // The payload bytes stay unwritten until Set.
  PendingChangeEvent() {}

  template <class TPayload>
  static constexpr bool Fits = std::is_trivially_copyable_v<TPayload> &&
                               std::is_default_constructible_v<TPayload> && sizeof(TPayload) <= CAPACITY &&
                               alignof(TPayload) <= 8;

  // Written where it is kept: the payload goes from the writer's registers
  // into place, never through a copy that reads it back.
  template <class TPayload>
  void Set(Maker maker, const TPayload& payload) {
    static_assert(Fits<TPayload>);
    mMaker = maker;
    std::memcpy(mPayload, &payload, sizeof(TPayload));
  }
  // A new case object holding the payload; the caller owns it.
  EventUnion* Make() const { return mMaker(mPayload); }

 private:
  Maker mMaker = nullptr;
  // Only the payload's own bytes are ever written or read.
  alignas(8) unsigned char mPayload[CAPACITY];
};

class IChangeableComponentManager : public virtual IComponent<IEntityData> {
 public:
  // The component's id (its slot); invalid when refused.
  virtual ComponentId Registrate(IChangeableComponent* component) = 0;
  virtual void Unregistrate(ComponentId id) = 0;
  // Hands the event to the subscribers of ComponentChanged (who take it
  // over) or releases it when there is none.
  virtual void OnComponentChanged(ComponentId componentId, EventUnion* changeEvent) = 0;
  // Marks the slot changed and gives the place for the payload of its
  // event when no listener needs the event made now (the manager's own
  // listener keeps the payload; with none it is dropped); null: the caller
  // makes the event and hands it to OnComponentChanged.
  virtual PendingChangeEvent* PendingChange(ComponentId componentId) = 0;
  // The component of that slot has a change flag for the next clearing
  // (events handed to OnComponentChanged mark their slot themselves).
  virtual void MarkChanged(ComponentId componentId) = 0;
};

class IChangeableComponentManagerCommon {
 public:
  virtual ~IChangeableComponentManagerCommon() = default;
  virtual void ClearChangedComponents() = 0;
  virtual void ProcessChangedComponents() = 0;
};

class IChangeableComponentManagerAsWriter : public virtual IChangeableComponentManagerCommon {
 public:
  // Every component not locked, in id order, without framing.
  virtual void SerializeFull(Serializer::IBinarySerializer& writer) = 0;
};

class IChangeableComponentManagerAsReader : public virtual IChangeableComponentManagerCommon {
 public:
  virtual void DeserializeFull(Serializer::IBinarySerializer& reader) = 0;
  // Applies the event to the component in the slot; false (with the event
  // released and an error line) when there is no such component.
  virtual bool ApplyChangeEvent(EventUnion* eventUnion, ComponentId componentIndex) = 0;
};

class IChangeableComponentManagerEx : public virtual IChangeableComponentManager,
                                      public virtual IChangeableComponentManagerAsWriter,
                                      public virtual IChangeableComponentManagerAsReader {
 public:
  using ComponentChangedEvent = LocalEvent<ComponentId, EventUnion*>;

  // All the slots, empty ones included.
  virtual std::span<IChangeableComponent* const> Components() const = 0;
  virtual int32_t ComponentsCount() const = 0;
  // Null outside the slots or for an empty one.
  virtual IChangeableComponent* GetComponentById(ComponentId id) const = 0;
  virtual ComponentChangedEvent::Subscription SubscribeComponentChanged(ComponentChangedEvent::Handler handler) = 0;
  virtual bool UnsubscribeComponentChanged(ComponentChangedEvent::Subscription subscription) = 0;
};

}  // namespace Shared::Battle::Common
