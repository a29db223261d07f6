#pragma once

// A unit's ability set component (unit component 11) as far as the entity
// model needs it now: its place among the unit's components, the rule that
// only heroes replicate it, and the full state of a set without slots. The
// slots, their events and the set's operations come with the ability slots.
// And the selected active slot and weapon (unit component 14).

#include <cstdint>

#include "battle/common/descriptions/AbilityData.h"
#include "battle/common/entities/Components.h"
#include "battle/common/events/ComponentEvents.h"
#include "battle/common/units/IUnit.h"
#include "core/LocalEvent.h"
#include "core/pools/ObjectPool.h"

namespace Shared::Battle {

class IActiveRunes;

class IAbilitySet {
 public:
  using SetChangedEvent = LocalEvent<>;

  virtual ~IAbilitySet() = default;
  virtual const Common::IAbilityCastAnchorsSet* CastAnchors() const = 0;
  virtual SetChangedEvent::Subscription SubscribeOnAbilitySetChanged(SetChangedEvent::Handler handler) = 0;
  virtual bool UnsubscribeOnAbilitySetChanged(SetChangedEvent::Subscription subscription) = 0;
};

}  // namespace Shared::Battle

namespace Shared::Battle::Common {

class IAbilitySetComponent : public virtual Battle::IAbilitySet {};

class AbilitySetComponent final : public EventBasedChangeableComponent<IAbilitySetComponent, IUnitData> {
 public:
  AbilitySetComponent() = default;
  static AbilitySetComponent* Construct(IUnitData* owner, Battle::IActiveRunes* activeRunes, const Battle::IWorld& world);
  void Init(IUnitData* owner, Battle::IActiveRunes* activeRunes, const Battle::IWorld& world);

  const IAbilityCastAnchorsSet* CastAnchors() const override { return mCastAnchors; }
  SetChangedEvent::Subscription SubscribeOnAbilitySetChanged(SetChangedEvent::Handler handler) override {
    return OnAbilitySetChanged.Add(std::move(handler));
  }
  bool UnsubscribeOnAbilitySetChanged(SetChangedEvent::Subscription subscription) override {
    return OnAbilitySetChanged.Remove(subscription);
  }
  // Only heroes replicate their ability set.
  bool LockSerialization() const override { return !mSerializable; }
  bool Serializable() const { return mSerializable; }
  Battle::IActiveRunes* ActiveRunes() const { return mActiveRunes; }

  SetChangedEvent OnAbilitySetChanged;

  // The slot static data count and the state count (unsigned bytes), then
  // the entries; a set without slots is the two zero counts. Entries in the
  // input raise Shared::InvalidDataException: this set holds no slots.
  void ReadWriteFull(Serializer::IBinarySerializer& serializer) override;
  bool ApplyEvent(EventUnion& evt) override;
  void DeInit() override;

 private:
  const Battle::IWorld* mWorld = nullptr;
  Battle::IActiveRunes* mActiveRunes = nullptr;
  bool mSerializable = false;
  const IAbilityCastAnchorsSet* mCastAnchors = nullptr;
};

class IUnitSelectedActiveSlotComponent {
 public:
  virtual ~IUnitSelectedActiveSlotComponent() = default;
  virtual AbilitySlotId SlotTypeId() const = 0;
  virtual AbilitySlotId StoredSlotTypeId() const = 0;
  virtual int32_t SelectedWeaponId() const = 0;
};

class UnitSelectedActiveSlotComponent final
    : public EventBasedChangeableComponent<IUnitSelectedActiveSlotComponent, IUnitData> {
 public:
  UnitSelectedActiveSlotComponent() = default;
  static UnitSelectedActiveSlotComponent* Construct(IUnitData* owner);
  // Slot 0, stored slot 1.
  void Init(IUnitData* owner);

  AbilitySlotId SlotTypeId() const override { return mData.SlotTypeId; }
  AbilitySlotId StoredSlotTypeId() const override { return mData.StoredSlotTypeId; }
  int32_t SelectedWeaponId() const override { return mData.SelectedWeaponId; }
  // Every call sends one event, changed or not.
  void SetSlotTypeId(AbilitySlotId id);
  void SetStoredSlotTypeId(AbilitySlotId id);
  void SetSelectedWeaponId(int32_t id);

  void CollectEvents() override;
  void ReadWriteFull(Serializer::IBinarySerializer& serializer) override;
  bool ApplyEvent(EventUnion& evt) override;
  void DeInit() override;

 private:
  ComponentEvents::UnitSelectedActiveSlotEvent mData;
};

}  // namespace Shared::Battle::Common
