/*
 * Keeps a unit's health as a start value, a running change and two corrections, and carries it
 * between peers. Operations on the holder name a life generation and mark the holder changed when
 * they take effect; a separate SetChanged call turns the current total into an event on the
 * master. The receiving side takes that event, or the full state, through the holder's Init, which
 * folds the sums into one new start value. Death and revival travel from the holder's AliveChanged
 * to the component's OnDieRevive.
 */
#include "battle/common/units/UnitHealthComponent.h"

#include "core/diag/Diagnostics.h"
#include "log/Log.h"
#include "serializer/binary/IBinarySerializer.h"

namespace Shared::Battle::Common {

int32_t UnitHealthComponent::HealthHolder::GetHp() const {
  // Unsigned arithmetic wraps where signed overflow would be undefined. Start 100, change -130 and
  // damage correction 30 give 0.
  const uint32_t sum = uint32_t(mStartHealth) + uint32_t(uint64_t(mHealthChange)) + uint32_t(uint64_t(mDmgClump)) -
                       uint32_t(uint64_t(mHealClump));
  return int32_t(sum);
}

void UnitHealthComponent::HealthHolder::CheckGeneration(int32_t generation) const {
  if (generation != mGeneration) Log::w("Wrong generation!");
}

void UnitHealthComponent::HealthHolder::ChangeHp(int32_t hpDelta, int32_t generation) {
  // Alive means a start health above zero, not a total above zero: start 100 with change -100
  // still accepts changes until Kill is called.
  if (generation == mGeneration && IsAlive()) {
    mHealthChange += hpDelta;
    mIsChanged = true;
  }
  CheckGeneration(generation);
}

void UnitHealthComponent::HealthHolder::ClumpHeal(int64_t healClump, int32_t generation) {
  // Only a larger correction replaces the stored one, so 5, 12, 7 ends at 12 in whatever order
  // they arrive, and a repeated call has no effect.
  if (generation == mGeneration && IsAlive() && healClump > mHealClump) {
    mHealClump = healClump;
    mIsChanged = true;
  }
  CheckGeneration(generation);
}

void UnitHealthComponent::HealthHolder::ClumpDmg(int64_t dmgClump, int32_t generation) {
  if (generation == mGeneration && IsAlive() && dmgClump > mDmgClump) {
    mDmgClump = dmgClump;
    mIsChanged = true;
  }
  CheckGeneration(generation);
}

void UnitHealthComponent::HealthHolder::Kill(int32_t generation) {
  if (generation == mGeneration && IsAlive()) {
    // A zero start is what marks the unit dead. The generation stays, because Revive must name the
    // life that ended.
    mStartHealth = 0;
    mHealthChange = 0;
    mHealClump = 0;
    mDmgClump = 0;
    mIsChanged = true;
    // Raised after the fields are cleared, so handlers already see a dead unit. A second Kill of
    // the same life fails the alive test and raises nothing.
    AliveChanged.Invoke(false);
  }
  CheckGeneration(generation);
}

void UnitHealthComponent::HealthHolder::Revive(int32_t startHealth, int32_t generation) {
  DBG::Diagnostics::Assert(startHealth > 0, "Revive with start health {0}", startHealth);
  if (!IsAlive()) {
    // A revival meant for another life is dropped without the warning that the other operations
    // log.
    if (generation != mGeneration) return;
    // The new number shuts out late operations of the old life: after Revive(50, 0) the generation
    // is 1, and a ChangeHp for generation 0 is ignored.
    mGeneration = generation + 1;
    mStartHealth = startHealth;
    mHealthChange = 0;
    mHealClump = 0;
    mDmgClump = 0;
    mIsChanged = true;
    AliveChanged.Invoke(true);
    return;
  }
  // A second revival of the same death raises the start.
  if (startHealth > mStartHealth && mGeneration == generation + 1) {
    // Changes made since the revival are kept: start 50 with change -10, raised to 80, gives 70.
    // The larger start wins, so the order of two revivals does not matter.
    mStartHealth = startHealth;
    mIsChanged = true;
  }
}

void UnitHealthComponent::HealthHolder::Init(int32_t startHealth) {
  // Taken before the fields are overwritten, since the event depends on comparing the old state
  // with the new one.
  const bool wasAlive = IsAlive();
  mGeneration = 0;
  mStartHealth = startHealth;
  mHealthChange = 0;
  mHealClump = 0;
  mDmgClump = 0;
  mIsChanged = false;
  if (IsAlive() != wasAlive) AliveChanged.Invoke(IsAlive());
}

void UnitHealthComponent::HealthHolder::Clear() {
  mIsChanged = false;
  mGeneration = 0;
  mStartHealth = 0;
  mHealthChange = 0;
  mHealClump = 0;
  mDmgClump = 0;
}

UnitHealthComponent* UnitHealthComponent::Construct(IUnitData* owner, UnitParamSetComponent* paramSet,
                                                    IWrappersFactory* wrappersFactory) {
  UnitHealthComponent* component = Shared::ObjectPool<UnitHealthComponent>::Allocate();
  component->Init(owner, paramSet, wrappersFactory);
  return component;
}

void UnitHealthComponent::Init(IUnitData* owner, UnitParamSetComponent* paramSet, IWrappersFactory*) {
  SetOwner(owner);
  // Done before subscribing, so the flip from a cleared holder to alive does not reach
  // OnDieRevive.
  mHealthHolder.Init(1);
  mAliveSubscription = mHealthHolder.AliveChanged.Add([this](bool isAlive) { ProcessDieRevive(isAlive); });
  mMaxHp = 1;
  mParamSet = paramSet;
  mShield = 0;
}

float UnitHealthComponent::HealthCoeff() const {
  // Guards the division; the maximum is 0 after DeInit. The result is not clamped, so health 150
  // of 100 gives 1.5.
  if (mMaxHp < 1) return 0.0f;
  return float(Health()) / float(mMaxHp);
}

void UnitHealthComponent::SetMaxHealth(int32_t value) {
  if (value < 1) value = 1;
  if (value == mMaxHp) return;
  // Health is not scaled along: 100 of 100 becomes 100 of 200, a coefficient of 0.5.
  mMaxHp = value;
  SetChanged();
}

void UnitHealthComponent::SetShield(int32_t value) {
  if (value < 0) value = 0;
  if (value == mShield) return;
  mShield = value;
  SetChanged();
}

void UnitHealthComponent::SetChanged() {
  if (!IsMaster()) {
    SetChangedFlag();
    return;
  }
  ComponentEvents::UnitHealthEvent payload;
  payload.Health = Health();
  payload.MaxHealth = mMaxHp;
  payload.Shield = mShield;
  SendEventOf<EventUnion::C_UnitHealth>(payload);
}

void UnitHealthComponent::ReadWriteFull(Serializer::IBinarySerializer& serializer) {
  if (!serializer.isReader()) {
    const int32_t health = Health();
    if (mMaxHp < 0 || mMaxHp > 65535 || health < 0 || health > 65535 || mShield > 32767) {
      Log::e("Health of unit {0} does not fit its full state: max {1}, health {2}, shield {3}",
             mOwner != nullptr ? mOwner->Id() : EntityId::Invalid, mMaxHp, health, mShield);
    }
    // Narrowing keeps the low 16 bits, so 70000 is written as 4464.
    uint16_t maxHp = uint16_t(uint32_t(mMaxHp));
    uint16_t hp = uint16_t(uint32_t(health));
    bool hasShield = mShield > 0;
    serializer.Field("MaxHp");
    serializer.Add(maxHp);
    serializer.Field("Health");
    serializer.Add(hp);
    serializer.Field("HasShield");
    serializer.Add(hasShield);
    if (hasShield) {
      int16_t shield = int16_t(uint16_t(uint32_t(mShield)));
      serializer.Field("Shield");
      serializer.Add(shield);
    }
    return;
  }
  uint16_t maxHp = 0;
  uint16_t hp = 0;
  bool hasShield = false;
  int16_t shield = 0;
  serializer.Add(maxHp);
  serializer.Add(hp);
  serializer.Add(hasShield);
  if (hasShield) serializer.Add(shield);
  mMaxHp = maxHp;
  mShield = shield;
  // The peer's total becomes the start: 100 with change -40 arrives as start 60, change 0,
  // generation 0. A received 0 means dead.
  mHealthHolder.Init(hp);
}

bool UnitHealthComponent::ApplyEvent(EventUnion& evt) {
  if (evt.Type() != EventUnion::EventUnionType::UnitHealth) return false;
  const ComponentEvents::UnitHealthEvent& payload = evt.UnitHealth();
  // Maximum and shield are stored before Init, so that a die or revive handler reads the new
  // values.
  mMaxHp = payload.MaxHealth;
  mShield = payload.Shield;
  mHealthHolder.Init(payload.Health);
  return true;
}

void UnitHealthComponent::DeInit() {
  if (mOwner != nullptr) {
    // The pooled object subscribes again in its next Init; a handler left here would report each
    // flip twice.
    mHealthHolder.AliveChanged.Remove(mAliveSubscription);
    mAliveSubscription = 0;
    mHealthHolder.Clear();
    mMaxHp = 0;
    mParamSet = nullptr;
    mShield = 0;
    OnDieRevive.Clear();
  }
  EventBasedChangeableComponent::DeInit();
}

}  // namespace Shared::Battle::Common
