#include "battle/common/units/AbilitySetComponents.h"

#include "battle/common/descriptions/Descriptions.h"
#include "battle/common/descriptions/UnitDescriptionData.h"
#include "battle/common/entities/IWorld.h"
#include "core/Exceptions.h"
#include "serializer/binary/IBinarySerializer.h"

namespace Shared::Battle::Common {

AbilitySetComponent* AbilitySetComponent::Construct(IUnitData* owner, Battle::IActiveRunes* activeRunes,
                                                    const Battle::IWorld& world) {
  AbilitySetComponent* component = Shared::ObjectPool<AbilitySetComponent>::Allocate();
  component->Init(owner, activeRunes, world);
  return component;
}

void AbilitySetComponent::Init(IUnitData* owner, Battle::IActiveRunes* activeRunes, const Battle::IWorld& world) {
  SetOwner(owner);
  mWorld = &world;
  mActiveRunes = activeRunes;
  mSerializable = owner != nullptr && owner->ClassType().Matches(UnitClassType::Hero, false);
  const Descriptions* descriptions = world.Descriptions();
  if (owner != nullptr && descriptions != nullptr) {
    if (const UnitDescription* description = descriptions->FindUnitDescription(owner->DescriptionId())) {
      mCastAnchors = description->CastAnchors();
    }
  }
}

void AbilitySetComponent::ReadWriteFull(Serializer::IBinarySerializer& serializer) {
  uint8_t staticCount = 0;
  uint8_t stateCount = 0;
  serializer.Add(staticCount);
  serializer.Add(stateCount);
  if (staticCount != 0 || stateCount != 0) {
    throw InvalidDataException("An ability set state with " + std::to_string(staticCount) + " slots and " +
                               std::to_string(stateCount) + " slot states, which this set can't hold");
  }
}

// The slot events come with the slots.
bool AbilitySetComponent::ApplyEvent(EventUnion&) { return false; }

void AbilitySetComponent::DeInit() {
  mWorld = nullptr;
  mActiveRunes = nullptr;
  mSerializable = false;
  mCastAnchors = nullptr;
  OnAbilitySetChanged.Clear();
  EventBasedChangeableComponent::DeInit();
}

// ---------------------------------------------------------------------------

UnitSelectedActiveSlotComponent* UnitSelectedActiveSlotComponent::Construct(IUnitData* owner) {
  UnitSelectedActiveSlotComponent* component = Shared::ObjectPool<UnitSelectedActiveSlotComponent>::Allocate();
  component->Init(owner);
  return component;
}

void UnitSelectedActiveSlotComponent::Init(IUnitData* owner) {
  SetOwner(owner);
  mData.SlotTypeId = AbilitySlotId(0);
  mData.StoredSlotTypeId = AbilitySlotId(1);
  mData.SelectedWeaponId = 0;
}

void UnitSelectedActiveSlotComponent::SetSlotTypeId(AbilitySlotId id) {
  mData.SlotTypeId = id;
  ScheduleCollectEvents();
}

void UnitSelectedActiveSlotComponent::SetStoredSlotTypeId(AbilitySlotId id) {
  mData.StoredSlotTypeId = id;
  ScheduleCollectEvents();
}

void UnitSelectedActiveSlotComponent::SetSelectedWeaponId(int32_t id) {
  mData.SelectedWeaponId = id;
  ScheduleCollectEvents();
}

void UnitSelectedActiveSlotComponent::CollectEvents() {
  EventBasedChangeableComponent::CollectEvents();
  SendEvent(EventUnion::ConstructUnitSelectedActiveSlot(mData));
}

void UnitSelectedActiveSlotComponent::ReadWriteFull(Serializer::IBinarySerializer& serializer) {
  ComponentEvents::UnitSelectedActiveSlotEvent data = mData;
  data.Serialize(serializer);
  if (serializer.isReader()) mData = data;
}

bool UnitSelectedActiveSlotComponent::ApplyEvent(EventUnion& evt) {
  if (evt.Type() != EventUnion::EventUnionType::UnitSelectedActiveSlot) return false;
  mData = evt.UnitSelectedActiveSlot();
  return true;
}

void UnitSelectedActiveSlotComponent::DeInit() {
  mData = ComponentEvents::UnitSelectedActiveSlotEvent{};
  EventBasedChangeableComponent::DeInit();
}

}  // namespace Shared::Battle::Common
