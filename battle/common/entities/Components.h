#pragma once

// The bases of every component: pooled and reference counted
// (BaseComponent), replicated through the entity's manager
// (BaseChangeableComponent), reporting changes as events
// (EventBasedChangeableComponent) or as one whole-state block per change
// (EventBasedChangeableComponentTMP), and the side-specific wrapper of a
// shared component (ComponentWrapper).

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>

#include "battle/common/entities/ChangeableComponentManager.h"
#include "battle/common/entities/IEntityModel.h"
#include "battle/common/events/EventUnion.h"
#include "core/LocalEvent.h"
#include "core/TypeName.h"
#include "core/pools/MultiRefCollectable.h"
#include "log/Log.h"
#include "serializer/unions/InlineArrays.h"

namespace Serializer {
class IBinarySerializer;
}

namespace Shared::Battle::Common {

template <class IOwner>
class BaseComponent : public Shared::MultyRefCollectable, public virtual IComponent<IOwner> {
 public:
  IOwner* GetOwner() const override { return mOwner; }

  // Attaches to an owner.
  virtual void SetOwner(IOwner* owner) { mOwner = owner; }
  // Detaches; runs when the pooled component is collected.
  virtual void DeInit() { BaseComponent::Clear(); }
  // Forgets the owner.
  virtual void Clear() { mOwner = nullptr; }

 protected:
  BaseComponent() = default;
  void Collect() override { DeInit(); }

  IOwner* mOwner = nullptr;
};

// The class-name part of the log lines of components.
namespace ComponentsDetail {
void LogUnknownMode();
void LogFailedToApply(const std::string& componentName);
void LogOverflown(const std::string& componentName, int32_t count);
// Registers with the owner's manager; the id and mode the component takes.
template <class IOwner>
ComponentId Register(IOwner* owner, IChangeableComponent* component, ChangeableComponentMode& mode) {
  mode = ChangeableComponentMode::Unknown;
  if (owner == nullptr) return ComponentId::Invalid;
  IChangeableComponentManager* manager = owner->ChangeableComponentManager();
  const ComponentId id = manager != nullptr ? manager->Registrate(component) : ComponentId::Invalid;
  switch (owner->OwnerType()) {
    case WorldType::Trusted:
      mode = ChangeableComponentMode::Master;
      break;
    case WorldType::Untrusted:
      mode = ChangeableComponentMode::Slave;
      break;
  }
  return id;
}
}  // namespace ComponentsDetail

template <class ITComponent, class IOwner>
class BaseChangeableComponent : public BaseComponent<IOwner>,
                                public virtual IChangeableComponentOf<IOwner>,
                                public ITComponent {
 public:
  using OwnerInterface = IOwner;

  ComponentId Id() const override { return mComponentId; }
  void ExternalChange() override { SetChanged(); }
  void ClearChangeFlag() override {
    OnClearChanges();
    mIsChanged = false;
  }
  void ProcessChangeFlag() override {
    OnBeforeProcessChangeFlag.Invoke();
    if (mIsChanged && mOnChanged != nullptr) mOnChanged->RefreshComponent(mSelf);
  }
  // Clears the change flag and forgets the listener; concrete components
  // reset their state here.
  void Clear() override {
    mIsChanged = false;
    mOnChanged = nullptr;
  }
  bool LockSerialization() const override { return false; }
  void DeserializeFull(Serializer::IBinarySerializer& reader) override {
    this->ReadWriteFull(reader);
    SetChanged();
  }

  // Some component interfaces (the unit position's) declare this setter
  // themselves, so that a wrapped component takes the listener too.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Winconsistent-missing-override"
#endif
  virtual void SetOnChangeCallback(IEventListener<ITComponent>* listener) { mOnChanged = listener; }
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
  virtual void SetChanged() { SetChangedFlag(); }
  // Runs before the change flag is cleared: per-tick deltas are reset here.
  virtual void OnClearChanges() {}

  // Attaches, registers with the owner's manager and takes the mode from
  // the owner's world; a newly attached component counts as changed.
  void SetOwner(IOwner* owner) override {
    BaseComponent<IOwner>::SetOwner(owner);
    mSelf = this;
    mIsChanged = true;
    mComponentId = ComponentsDetail::Register(owner, this, mMode);
    if (mMode == ChangeableComponentMode::Unknown) ComponentsDetail::LogUnknownMode();
    // An entity's table is a member of its data: found once here, so that
    // a change reaches it without asking the owner.
    mTableOwner = owner;
    mTable = owner != nullptr ? dynamic_cast<ChangeableComponentManager*>(owner->ChangeableComponentManager()) : nullptr;
  }

  void DeInit() override {
    Clear();
    mSelf = nullptr;
    mMode = ChangeableComponentMode::Unknown;
    if (this->mOwner != nullptr && mComponentId.IsValid()) {
      if (IChangeableComponentManager* manager = this->mOwner->ChangeableComponentManager()) {
        manager->Unregistrate(mComponentId);
      }
    }
    mComponentId = ComponentId::Invalid;
    mTable = nullptr;
    mTableOwner = nullptr;
    BaseComponent<IOwner>::DeInit();
  }

  ChangeableComponentMode Mode() const { return mMode; }
  bool IsMaster() const { return mMode == ChangeableComponentMode::Master; }
  bool IsChanged() const { return mIsChanged; }
  // The component's full type name, for logs.
  std::string DbgComponentName() const { return Shared::TypeFullNameOf(typeid(*this)); }

  // Run at the start of every change processing, changed or not.
  LocalEvent<> OnBeforeProcessChangeFlag;

 protected:
  BaseChangeableComponent() = default;
  // The base flag setter (never sends anything). The manager learns of the
  // slot, so that its clearing visits only components with a flag set.
  void SetChangedFlag() {
    mIsChanged = true;
    if (this->mOwner == nullptr || !mComponentId.IsValid()) return;
    if (ChangeableComponentManager* table = Table()) {
      table->MarkChanged(mComponentId);
    } else if (IChangeableComponentManager* manager = this->mOwner->ChangeableComponentManager()) {
      manager->MarkChanged(mComponentId);
    }
  }

  // The owner's own table while the owner is the one it was found for;
  // null otherwise (the owner's interface is asked then).
  ChangeableComponentManager* Table() const { return this->mOwner == mTableOwner ? mTable : nullptr; }

  ComponentId mComponentId = ComponentId::Invalid;
  bool mIsChanged = false;
  IEventListener<ITComponent>* mOnChanged = nullptr;
  ITComponent* mSelf = nullptr;
  ChangeableComponentMode mMode = ChangeableComponentMode::Unknown;

 private:
  ChangeableComponentManager* mTable = nullptr;
  IOwner* mTableOwner = nullptr;
};

template <class ITComponent, class IOwner>
class EventBasedChangeableComponent : public BaseChangeableComponent<ITComponent, IOwner> {
 public:
  // Applies a received event; false for an event the component cannot take.
  virtual bool ApplyEvent(EventUnion& evt) = 0;
  virtual void CollectEvents() {}

  void ApplyChangeEvent(EventUnion* eventUnion) override {
    EventUnionHolder holder(eventUnion);
    if (eventUnion == nullptr) return;
    if (ApplyEvent(*eventUnion)) {
      this->SetChanged();
    } else {
      ComponentsDetail::LogFailedToApply(this->DbgComponentName());
    }
  }

  // Reports a change event (taken over) to the entity's manager, then marks
  // the component changed. A component that has no slot releases it.
  void SendEvent(EventUnion* evt) {
    const bool slotted = this->mOwner != nullptr && this->mComponentId.IsValid();
    IChangeableComponentManager* table = slotted ? this->Table() : nullptr;
    IChangeableComponentManager* manager =
        table != nullptr ? table : slotted ? this->mOwner->ChangeableComponentManager() : nullptr;
    if (manager != nullptr) {
      // Marks the slot changed as well.
      manager->OnComponentChanged(this->mComponentId, evt);
    } else {
      Shared::Collectable::Free(evt);
    }
    this->mIsChanged = true;
  }
  // The same for an event of the case TCase given by its payload: a small
  // trivially copyable one reaches the manager as it is, so that no case
  // object is made unless someone reads it.
  template <class TCase, class TPayload>
  void SendEventOf(const TPayload& payload) {
    static_assert(std::is_same_v<TPayload, std::remove_cvref_t<decltype(std::declval<TCase&>().Value)>>);
    if constexpr (!PendingChangeEvent::Fits<TPayload>) {
      SendEvent(TCase::Construct(payload));
    } else {
      const bool slotted = this->mOwner != nullptr && this->mComponentId.IsValid();
      if (ChangeableComponentManager* table = slotted ? this->Table() : nullptr) {
        // The final table's own call, inline.
        if (PendingChangeEvent* pending = table->PendingChange(this->mComponentId)) {
          pending->Set(&MakeOf<TCase, TPayload>, payload);
        } else {
          table->OnComponentChanged(this->mComponentId, TCase::Construct(payload));
        }
      } else if (IChangeableComponentManager* manager =
                     slotted ? this->mOwner->ChangeableComponentManager() : nullptr) {
        if (PendingChangeEvent* pending = manager->PendingChange(this->mComponentId)) {
          pending->Set(&MakeOf<TCase, TPayload>, payload);
        } else {
          manager->OnComponentChanged(this->mComponentId, TCase::Construct(payload));
        }
      }
      this->mIsChanged = true;
    }
  }
  void ScheduleCollectEvents() { CollectEvents(); }

 protected:
  EventBasedChangeableComponent() = default;

 private:
  template <class TCase, class TPayload>
  static EventUnion* MakeOf(const void* payload) {
    TPayload value;
    std::memcpy(&value, payload, sizeof(TPayload));
    return TCase::Construct(value);
  }
};

// The thread's buffers of whole-state blocks.
namespace WholeState {
constexpr int32_t CAPACITY = Shared::Union::Bytes71::Capacity();
// Writes through `write` into the thread's block writer; the bytes written
// and their count.
class BlockWriter {
 public:
  static Serializer::IBinarySerializer& Begin();
  // The block of what was written since Begin; an empty (null) block and
  // `overflow` set when it exceeds the capacity.
  static Shared::Union::Bytes71 End(int32_t& count);
};
// The thread's reader over a copy of the block's bytes.
Serializer::IBinarySerializer& ReaderOver(const Shared::Union::Bytes71& block);
// Whether the reader has read the block to its end.
bool ReadToEnd();
}  // namespace WholeState

template <class ITComponent, class IOwner>
class EventBasedChangeableComponentTMP : public EventBasedChangeableComponent<ITComponent, IOwner> {
 public:
  // The block of a received event of the component's tag; false otherwise.
  virtual bool GetEventFrom(EventUnion& eventUnion, Shared::Union::Bytes71& block) = 0;
  // A new event of the component's tag holding the block.
  virtual EventUnion* GetUnionFrom(const Shared::Union::Bytes71& block) = 0;

  // Writes the whole state into a block and sends it; a state longer than
  // the block logs "OVERFLOWN " and sends an empty block.
  void CollectEvents() override {
    this->ReadWriteFull(WholeState::BlockWriter::Begin());
    int32_t count = 0;
    const Shared::Union::Bytes71 block = WholeState::BlockWriter::End(count);
    if (count > WholeState::CAPACITY) ComponentsDetail::LogOverflown(this->DbgComponentName(), count);
    this->SendEvent(GetUnionFrom(block));
  }

  // Reads the received block through ReadWriteFull. An empty block (sent
  // after an overflow) carries nothing and changes nothing.
  bool ApplyEvent(EventUnion& evt) override {
    Shared::Union::Bytes71 block;
    if (!GetEventFrom(evt, block)) return false;
    if (block.Length() <= 0) return true;
    this->ReadWriteFull(WholeState::ReaderOver(block));
    return true;
  }

 protected:
  EventBasedChangeableComponentTMP() = default;
  // The component's own change mark: flag, then send the whole state.
  void SetChangedAndCollect() {
    this->SetChangedFlag();
    this->ScheduleCollectEvents();
  }
};

// A side-specific component standing for a shared one (its core).
template <class TComponent, class TOwner>
class ComponentWrapper : public BaseComponent<TOwner> {
 public:
  void Init(TOwner* owner, TComponent* core) {
    this->SetOwner(owner);
    mCore = core;
  }
  TComponent* Core() const { return mCore; }
  // The shared component was changed from outside.
  void OnChanged() {
    if (mCore != nullptr) mCore->ExternalChange();
  }
  void Clear() override {
    mCore = nullptr;
    BaseComponent<TOwner>::Clear();
  }

 protected:
  ComponentWrapper() = default;
  TComponent* mCore = nullptr;
};

}  // namespace Shared::Battle::Common
