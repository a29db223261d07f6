/*
 * Keeps an entity's components in a fixed table of slots, where a component's id is its slot
 * index. Components enter through Registrate, report through OnComponentChanged or MarkChanged,
 * and are visited in slot order by processing, clearing and full-state passes. The count, the
 * slots and the bits of mChanged describe the same table, so whatever alters one has to keep the
 * others in step.
 */
#include "battle/common/entities/ChangeableComponentManager.h"

#include <bit>

#include "battle/common/events/EventUnion.h"
#include "core/diag/Diagnostics.h"
#include "log/Log.h"

namespace Shared::Battle::Common {

ComponentId ChangeableComponentManager::Registrate(IChangeableComponent* component) {
  const int32_t id = mComponentsCount;
  if (id >= MAX_COMPONENTS_NUMBER) {
    Log::e("Too many changeable components on entity {0}: {1}", mOwner != nullptr ? mOwner->Id() : EntityId::Invalid,
           id + 1);
    return ComponentId::Invalid;
  }
  DBG::Diagnostics::Assert(mComponents[size_t(id)] == nullptr, "Component slot {0} is occupied", id);
  mComponents[size_t(id)] = component;
  ++mComponentsCount;
  // A newly attached component counts as changed.
  mChanged |= 1u << uint32_t(id);
  return ComponentId(id);
}

// Every slot is searched: components leave in any order while their entity
// is destroyed, and none may stay behind in a slot above the lowered count.
void ChangeableComponentManager::Unregistrate(ComponentId id) {
  for (int32_t i = 0; i < MAX_COMPONENTS_NUMBER; ++i) {
    IChangeableComponent* component = mComponents[size_t(i)];
    // Matched by the component's own Id(), so it must still hold its id here;
    // BaseChangeableComponent::DeInit resets the id only after this call.
    if (component == nullptr || component->Id() != id) continue;
    DBG::Diagnostics::Assert(i == id.mId, "Component {0} is registered in slot {1}", id.mId, i);
    mComponents[size_t(i)] = nullptr;
    mChanged &= ~(1u << uint32_t(i));
    --mComponentsCount;
    return;
  }
}

// The components are not told: they keep their ids, and the sink and subscribers stay attached.
void ChangeableComponentManager::UnregisterAll() {
  mComponents.fill(nullptr);
  mComponentsCount = 0;
  mChanged = 0;
}

// Passes ownership of the event on to the listeners. The mark is set first, so the slot counts as
// changed even when nobody listens.
void ChangeableComponentManager::OnComponentChanged(ComponentId componentId, EventUnion* changeEvent) {
  MarkChanged(componentId);
  if (mSink != nullptr) mSink->TakeComponentChange(componentId, changeEvent);
  if (!mComponentChanged.Empty()) {
    mComponentChanged.Invoke(componentId, changeEvent);
  } else if (mSink == nullptr) {
    // With neither sink nor subscriber nobody else would release the event.
    Shared::Collectable::Free(changeEvent);
  }
}

// Slots emptied out of order (only while an entity is destroyed) are skipped.
void ChangeableComponentManager::ProcessChangedComponents() {
  // The count is read again on each pass, so a component registered during processing is visited
  // too.
  for (int32_t i = 0; i < mComponentsCount; ++i) {
    if (IChangeableComponent* component = mComponents[size_t(i)]) component->ProcessChangeFlag();
  }
}

void ChangeableComponentManager::ClearChangedComponents() {
  // Taken first: a component marked again while clearing stays marked.
  uint32_t changed = mChanged;
  mChanged = 0;
  while (changed != 0) {
    // Takes the lowest set bit, then removes it: 0b10010 gives slot 1, leaves 0b10000, then gives
    // slot 4.
    const int32_t i = std::countr_zero(changed);
    changed &= changed - 1;
    // With slots 0 to 2 filled and slot 0 emptied, the count is 2 and a marked slot 2 ends up
    // here.
    if (i >= mComponentsCount) {
      // A slot above the count (emptied out of order) keeps its mark.
      mChanged |= 1u << uint32_t(i);
      continue;
    }
    if (IChangeableComponent* component = mComponents[size_t(i)]) component->ClearChangeFlag();
  }
}

// Neither a count nor slot ids are written, so the reading side needs the same components in the
// same slots, with the same ones locked.
void ChangeableComponentManager::SerializeFull(Serializer::IBinarySerializer& writer) {
  for (int32_t i = 0; i < mComponentsCount; ++i) {
    IChangeableComponent* component = mComponents[size_t(i)];
    if (component != nullptr && !component->LockSerialization()) component->ReadWriteFull(writer);
  }
}

void ChangeableComponentManager::DeserializeFull(Serializer::IBinarySerializer& reader) {
  for (int32_t i = 0; i < mComponentsCount; ++i) {
    IChangeableComponent* component = mComponents[size_t(i)];
    if (component != nullptr && !component->LockSerialization()) component->DeserializeFull(reader);
  }
}

IChangeableComponent* ChangeableComponentManager::GetComponentById(ComponentId id) const {
  if (id.mId < 0 || id.mId >= MAX_COMPONENTS_NUMBER) return nullptr;
  return mComponents[size_t(id.mId)];
}

// The event is used up on both paths. True means only that a component was found: an event-based
// one logs a refused event itself.
bool ChangeableComponentManager::ApplyChangeEvent(EventUnion* eventUnion, ComponentId componentIndex) {
  IChangeableComponent* component = GetComponentById(componentIndex);
  if (component == nullptr) {
    Log::e("No component {0} on entity {1} for event {2}", componentIndex.mId,
           mOwner != nullptr ? mOwner->Id() : EntityId::Invalid,
           eventUnion != nullptr ? EventUnion::TagName(eventUnion->Type()) : std::string("none"));
    Shared::Collectable::Free(eventUnion);
    return false;
  }
  component->ApplyChangeEvent(eventUnion);
  return true;
}

void VoidChangeableComponentManager::OnComponentChanged(ComponentId, EventUnion* changeEvent) {
  Shared::Collectable::Free(changeEvent);
}

}  // namespace Shared::Battle::Common
