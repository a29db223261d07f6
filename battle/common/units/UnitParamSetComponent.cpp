/*
 * Changes enter through setters that compare before they store, and a real change either calls
 * ScheduleCollectEvents or just marks the component changed. CollectEvents packs the whole state
 * with ToEvent, and Apply is the reverse, used both for received events and for a full read. Apply
 * writes the members directly, so taking in remote state schedules no new event.
 */
#include "battle/common/units/UnitParamSetComponent.h"

#include "battle/common/descriptions/BattleTopology.h"
#include "serializer/binary/IBinarySerializer.h"

namespace Shared::Battle::Common {

using ComponentEvents::UnitParamSetChangeEvents;

UnitParamSetComponent* UnitParamSetComponent::Construct(IUnitData* owner, UnitClassValue ownerClassType,
                                                        const BattleTopology* topology) {
  UnitParamSetComponent* component = Shared::ObjectPool<UnitParamSetComponent>::Allocate();
  component->Init(owner, ownerClassType, topology);
  return component;
}

void UnitParamSetComponent::Init(IUnitData* owner, UnitClassValue ownerClassType, const BattleTopology* topology) {
  SetOwner(owner);
  // Decided once here, since SetTimer asks it on every timer change.
  mNeedSerializeTimers = ownerClassType.Matches(UnitClassType::Hero, false);
  mTopology = topology;
}

bool UnitParamSetComponent::IsVisible(PlayerRole role) const {
  // Without a topology no role is privileged and the SHOWN bit alone decides.
  if (mTopology != nullptr && role == mTopology->God().FirstRole()) return true;
  return !Hidden();
}

void UnitParamSetComponent::SetBit(uint8_t bit, bool value) {
  if (mUnitFlags.ChangeBit(bit, value)) ScheduleCollectEvents();
}

void UnitParamSetComponent::SetCastingType(AbilityCastType type) {
  if (mCastingType == type) return;
  mCastingType = type;
  ScheduleCollectEvents();
}

void UnitParamSetComponent::SetInTheSkyTillTime(Time time) {
  if (mInTheSkyTillTime == time) return;
  mInTheSkyTillTime = time;
  ScheduleCollectEvents();
}

// The member comes in by reference so four setters share one compare and store. A non-hero's new
// time still travels with the next event sent for another reason, as ToEvent packs every timer.
void UnitParamSetComponent::SetTimer(Time& field, Time value) {
  if (field == value) return;
  field = value;
  if (mNeedSerializeTimers) {
    ScheduleCollectEvents();
  } else {
    SetChanged();
  }
}

void UnitParamSetComponent::SetToTheSky(Time tillTime) {
  // From the ground, time 5 changes both bit and time; moving 5 to 7 changes the time alone; zero
  // resets both.
  SetInTheSky(tillTime != Time::Zero());
  SetInTheSkyTillTime(tillTime);
}

UnitParamSetChangeEvents UnitParamSetComponent::ToEvent() const {
  UnitParamSetChangeEvents values;
  values.Flags = mUnitFlags.Flags();
  values.InTheSkyTillTime = mInTheSkyTillTime;
  values.CastingTillTime = mCastingTillTime;
  values.SelfMoveReadiness = mSelfMoveReadiness;
  values.NoCastTillTime = mNoCastTillTime;
  values.NoAttackTillTime = mNoAttackTillTime;
  values.CastingType = mCastingType;
  return values;
}

// Must cover the same fields as ToEvent, or a value would be sent and then dropped.
void UnitParamSetComponent::Apply(const UnitParamSetChangeEvents& values) {
  mUnitFlags.Init(values.Flags);
  mInTheSkyTillTime = values.InTheSkyTillTime;
  mCastingTillTime = values.CastingTillTime;
  mSelfMoveReadiness = values.SelfMoveReadiness;
  mNoCastTillTime = values.NoCastTillTime;
  mNoAttackTillTime = values.NoAttackTillTime;
  mCastingType = values.CastingType;
}

void UnitParamSetComponent::CollectEvents() { SendEvent(EventUnion::ConstructUnitParamSet(ToEvent())); }

// The set in its compact event form; reading applies it as a received event.
void UnitParamSetComponent::ReadWriteFull(Serializer::IBinarySerializer& serializer) {
  // Filled with the current state first, so one Serialize call serves both directions.
  UnitParamSetChangeEvents values = ToEvent();
  serializer.Field("Params");
  values.Serialize(serializer);
  if (serializer.isReader()) Apply(values);
}

bool UnitParamSetComponent::ApplyEvent(EventUnion& evt) {
  if (evt.Type() != EventUnion::EventUnionType::UnitParamSet) return false;
  Apply(evt.UnitParamSet());
  return true;
}

// Init sets neither flags nor timers, so a pooled component reused without this reset would carry
// over the previous unit's restrictions.
void UnitParamSetComponent::DeInit() {
  mUnitFlags.Clear();
  mCastingType = AbilityCastType::None;
  mCastingTillTime = Time::Zero();
  mSelfMoveReadiness = Time::Zero();
  mNoCastTillTime = Time::Zero();
  mNoAttackTillTime = Time::Zero();
  mInTheSkyTillTime = Time::Zero();
  mNeedSerializeTimers = false;
  mTopology = nullptr;
  EventBasedChangeableComponent::DeInit();
}

}  // namespace Shared::Battle::Common
