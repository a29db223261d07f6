#pragma once

// The table of an entity's replicated components: at most 24, each in the
// slot its registration took (the core component always 0). It walks the
// slots by index for change processing and full state, hands the change
// events of master components to its subscriber, and keeps one bit per slot
// of the components changed since the last clearing.

#include <array>
#include <cstdint>
#include <span>

#include "battle/common/entities/IEntityModel.h"

namespace Shared::Battle::Common {

// The one listener the entity's own replication registers: it is called
// directly, before any subscriber of ComponentChanged, and takes the event
// over like they do. Without subscribers it keeps an event given by its
// payload as that payload.
class IComponentChangeSink {
 public:
  virtual void TakeComponentChange(ComponentId componentId, EventUnion* changeEvent) = 0;
  // The place of the next change's payload, in order with the events.
  virtual PendingChangeEvent& AddPendingChange(ComponentId componentId) = 0;

 protected:
  ~IComponentChangeSink() = default;
};

class ChangeableComponentManager final : public IChangeableComponentManagerEx {
 public:
  static constexpr int32_t MAX_COMPONENTS_NUMBER = 24;

  explicit ChangeableComponentManager(IEntityData* owner) : mOwner(owner) { mComponents.fill(nullptr); }
  ChangeableComponentManager(const ChangeableComponentManager&) = delete;
  ChangeableComponentManager& operator=(const ChangeableComponentManager&) = delete;

  IEntityData* GetOwner() const override { return mOwner; }

  // The next slot; a registration beyond the 24 slots is refused with the
  // error "Too many changeable components on entity {0}: {1}" and answers the
  // invalid id. An occupied slot asserts and is overwritten.
  ComponentId Registrate(IChangeableComponent* component) override;
  void Unregistrate(ComponentId id) override;
  void OnComponentChanged(ComponentId componentId, EventUnion* changeEvent) override;
  // Subscribers need the event itself; the sink alone keeps the payload;
  // with no listener at all the payload goes to a scratch place.
  PendingChangeEvent* PendingChange(ComponentId componentId) override {
    MarkChanged(componentId);
    if (!mComponentChanged.Empty()) return nullptr;
    return mSink != nullptr ? &mSink->AddPendingChange(componentId) : &mScratch;
  }
  void MarkChanged(ComponentId componentId) override {
    if (componentId.mId >= 0 && componentId.mId < MAX_COMPONENTS_NUMBER) mChanged |= 1u << uint32_t(componentId.mId);
  }

  // Clears the components marked since the last clearing, in slot order:
  // a component whose flag was never set has nothing to clear.
  void ClearChangedComponents() override;
  void ProcessChangedComponents() override;
  void SerializeFull(Serializer::IBinarySerializer& writer) override;
  void DeserializeFull(Serializer::IBinarySerializer& reader) override;
  bool ApplyChangeEvent(EventUnion* eventUnion, ComponentId componentIndex) override;

  std::span<IChangeableComponent* const> Components() const override { return mComponents; }
  int32_t ComponentsCount() const override { return mComponentsCount; }
  IChangeableComponent* GetComponentById(ComponentId id) const override;
  ComponentChangedEvent::Subscription SubscribeComponentChanged(ComponentChangedEvent::Handler handler) override {
    return mComponentChanged.Add(std::move(handler));
  }
  bool UnsubscribeComponentChanged(ComponentChangedEvent::Subscription subscription) override {
    return mComponentChanged.Remove(subscription);
  }
  bool HasSubscribers() const { return mSink != nullptr || !mComponentChanged.Empty(); }
  // At most one sink; null detaches it.
  void SetChangeSink(IComponentChangeSink* sink) { mSink = sink; }
  IComponentChangeSink* ChangeSink() const { return mSink; }

  // Empties every slot.
  void UnregisterAll();
  // Drops every subscriber; the components stay.
  void Clear() {
    mComponentChanged.Clear();
    mSink = nullptr;
  }

 private:
  std::array<IChangeableComponent*, MAX_COMPONENTS_NUMBER> mComponents;
  int32_t mComponentsCount = 0;
  // One bit per slot: set when the component's change flag may be set.
  uint32_t mChanged = 0;
  IEntityData* mOwner;
  IComponentChangeSink* mSink = nullptr;
  ComponentChangedEvent mComponentChanged;
  PendingChangeEvent mScratch;
};

// Hands out consecutive ids without storing anything; releases every event.
class VoidChangeableComponentManager final : public IChangeableComponentManager {
 public:
  IEntityData* GetOwner() const override { return nullptr; }
  ComponentId Registrate(IChangeableComponent*) override { return ComponentId(mIndex++); }
  void Unregistrate(ComponentId) override {}
  void OnComponentChanged(ComponentId, EventUnion* changeEvent) override;
  PendingChangeEvent* PendingChange(ComponentId) override { return &mScratch; }
  void MarkChanged(ComponentId) override {}

 private:
  int32_t mIndex = 0;
  PendingChangeEvent mScratch;
};

}  // namespace Shared::Battle::Common
