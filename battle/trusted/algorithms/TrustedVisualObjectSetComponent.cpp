/*
 * Keeps a unit's visual objects beside the set that replicates their data: an object is stored
 * once a set has accepted its data, and each tick then advances it and passes its changes or its
 * end on to that set. The entry's sync flag picks the set every time, so an object is updated and
 * removed where it was added. Construct takes the component from a pool and fills it through Init;
 * DeInit gives back the objects and the wrapper before the base is torn down.
 */
#include "battle/trusted/algorithms/TrustedVisualObjectSetComponent.h"

#include "core/pools/ObjectPool.h"

namespace Shared::Battle::Trusted {

using namespace Common;

TrustedVisualObjectSetComponent* TrustedVisualObjectSetComponent::Construct(UnitData* owner,
                                                                            VisualObjectSetComponent* core,
                                                                            IWrappersFactoryTrusted& wrappersFactory) {
  TrustedVisualObjectSetComponent* component = ObjectPool<TrustedVisualObjectSetComponent>::Allocate();
  component->Init(owner, core, wrappersFactory);
  return component;
}

void TrustedVisualObjectSetComponent::Init(UnitData* owner, VisualObjectSetComponent* core,
                                           IWrappersFactoryTrusted& wrappersFactory) {
  ComponentWrapper::Init(owner, core);
  mCoreSet = core != nullptr ? wrappersFactory.TryWrap(core) : nullptr;
}

IVisualObjectSet* TrustedVisualObjectSetComponent::SetOf(const Entry& entry) const {
  return entry.NeedSync ? mCoreSet : static_cast<IVisualObjectSet*>(mCore);
}

// A false return stores nothing and leaves the reference with the caller.
bool TrustedVisualObjectSetComponent::AddEffect(const CausePtr& cause, VisualObject* visualObject, bool needSync) {
  if (visualObject == nullptr || mCore == nullptr) return false;
  const Entry entry{needSync, visualObject};
  IVisualObjectSet* set = SetOf(entry);
  if (set == nullptr || !set->Add(cause, visualObject->GetData())) return false;
  mVisualObjects.push_back(entry);
  return true;
}

void TrustedVisualObjectSetComponent::Tick() {
  for (size_t i = 0; i < mVisualObjects.size();) {
    const Entry entry = mVisualObjects[i];
    IVisualObjectSet* set = SetOf(entry);
    VisualObject* object = entry.Object;
    object->Tick();
    if (object->IsDestroyed()) {
      if (set != nullptr) set->Remove(object->Id());
      VisualObject::Release(object, false, true);
      // The last entry fills the gap and is looked at in its new place.
      mVisualObjects[i] = mVisualObjects.back();
      mVisualObjects.pop_back();
      continue;
    }
    if (object->IsChanged()) {
      VisualObjectData* data = object->GetData();
      if (set != nullptr && data != nullptr) set->Update(*data);
      if (data != nullptr) data->Release();
      // Cleared after sending, so that the next tick does not send the same change again.
      object->ClearChanged();
    }
    ++i;
  }
}

void TrustedVisualObjectSetComponent::DestroyAllControlledFx() {
  for (const Entry& entry : mVisualObjects) entry.Object->MarkForceDestroy(true);
  // Tick does the actual removal, relying on a marked object reporting IsDestroyed; RemoveAll then
  // empties what the core still holds.
  Tick();
  if (mCore != nullptr) mCore->RemoveAll();
}

void TrustedVisualObjectSetComponent::DeInit() {
  // Objects still held go back with the component instead of leaking.
  for (const Entry& entry : mVisualObjects) VisualObject::Release(entry.Object, true, true);
  mVisualObjects.clear();
  // A peer world's recording wrapper is the component's own.
  if (mCoreSet != static_cast<IVisualObjectSet*>(mCore)) delete mCoreSet;
  mCoreSet = nullptr;
  // Comes last, because the ownership test above still needs mCore.
  ComponentWrapper::DeInit();
}

}  // namespace Shared::Battle::Trusted
