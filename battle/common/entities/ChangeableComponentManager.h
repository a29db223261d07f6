#pragma once

// The table of an entity's replicated components: at most 24, each in the
// slot its registration took (the core component always 0). It walks the
// slots by index for change processing and full state, and hands the
// change events of master components to its subscriber.

#include <array>
#include <cstdint>
#include <span>

#include "battle/common/entities/IEntityModel.h"

namespace Shared::Battle::Common {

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
  bool HasSubscribers() const { return !mComponentChanged.Empty(); }

  // Empties every slot.
  void UnregisterAll();
  // Drops every subscriber; the components stay.
  void Clear() { mComponentChanged.Clear(); }

 private:
  std::array<IChangeableComponent*, MAX_COMPONENTS_NUMBER> mComponents;
  int32_t mComponentsCount = 0;
  IEntityData* mOwner;
  ComponentChangedEvent mComponentChanged;
};

// Hands out consecutive ids without storing anything; releases every event.
class VoidChangeableComponentManager final : public IChangeableComponentManager {
 public:
  IEntityData* GetOwner() const override { return nullptr; }
  ComponentId Registrate(IChangeableComponent*) override { return ComponentId(mIndex++); }
  void Unregistrate(ComponentId) override {}
  void OnComponentChanged(ComponentId, EventUnion* changeEvent) override;

 private:
  int32_t mIndex = 0;
};

}  // namespace Shared::Battle::Common
