/*
 * Turns progress values and impact modifiers into a unit's movement and attack speeds, and heals
 * damaged units on a timer. UpdateProgress feeds bases into two parameter holders, whose setters,
 * bound in the constructor, clamp the result and write it to the shared core the getters read.
 * Forces take a separate path, kept in a list and summed on request.
 */
#include "battle/trusted/units/TrustedUnitSpeedComponent.h"

#include "battle/trusted/entities/IServerWorld.h"
#include "battle/trusted/entities/TrustedRepositories.h"
#include "core/pools/ObjectPool.h"

namespace Shared::Battle::Trusted {

using namespace Common;

TrustedUnitSpeedComponent::TrustedUnitSpeedComponent()
    : mMoveSpeedModifier([this](float v) { UpdateMoveSpeed(v); }),
      mAttackSpeedParam([this](float v) { UpdateAttackSpeed(v); }, ParamUseMode::FirstUse, true),
      mForce([this](IForce* const& force) { mHasActiveForces = force != nullptr; }) {}

TrustedUnitSpeedComponent* TrustedUnitSpeedComponent::Construct(UnitSpeedComponent* unitSpeed) {
  TrustedUnitSpeedComponent* component = ObjectPool<TrustedUnitSpeedComponent>::Allocate();
  component->Init(unitSpeed);
  return component;
}

void TrustedUnitSpeedComponent::Init(UnitSpeedComponent* unitSpeed) {
  ComponentWrapper::Init(unitSpeed != nullptr ? unitSpeed->GetOwner() : nullptr, unitSpeed);
}

void TrustedUnitSpeedComponent::FillParameters(UnitParameterList& list) {
  mMoveSpeedModifier.FillParameters(list);
  mAttackSpeedParam.FillParameters(list);
  list.push_back(&mForce);
}

// Every unsuppressed force is evaluated from the same starting position, so one force's shift does
// not feed the next; without forces the sum stays zero.
Geom2d::Vector TrustedUnitSpeedComponent::GetForceDelta(IServerWorld& world, DeltaTime deltaTime,
                                                        Geom2d::Vector position) {
  Geom2d::Vector sum = Geom2d::Vector::Zero;
  for (IForce* force : mForce.ActiveValues()) {
    if (force != nullptr) sum = sum + force->Delta(world, deltaTime, position);
  }
  return sum;
}

void TrustedUnitSpeedComponent::UpdateProgress(const ITrustedUnitProgress& progress) {
  const float base = progress.GetBaseValue(RpgParameter::Speed);
  const float buff = progress.GetBuffValue(RpgParameter::Speed);
  // A point of buff weighs as much as four of base: base 8 and buff 1 give (2 + 1) x 4 = 12.
  mMoveSpeedModifier.InitBaseValue((base * 0.25f + buff) * 4.0f, false);
  mAttackSpeedParam.InitBaseValue(progress.GetRPGProgressParam(RpgParameter::AttackSpeed), false);
}

void TrustedUnitSpeedComponent::UpdateMoveSpeed(float value) {
  // A NaN speed would stop the unit for good; it counts as the least speed.
  if (!(value >= MIN_SPEED)) value = MIN_SPEED;
  if (mCore != nullptr) mCore->SetSpeed(value);
}

void TrustedUnitSpeedComponent::UpdateAttackSpeed(float value) {
  if (!(value >= MIN_SPEED)) value = MIN_SPEED;
  if (value > MAX_ATTACK_SPEED) value = MAX_ATTACK_SPEED;
  if (mCore != nullptr) mCore->SetAttackSpeed(value);
  // Comes after the write, so that handlers asking for the attack speed read the new one.
  mAttackSpeedNotifier.Invoke();
}

void TrustedUnitSpeedComponent::DeInit() {
  mMoveSpeedModifier.Clear();
  mAttackSpeedParam.Clear();
  mForce.Clear();
  // Reset by hand, since clearing the parameter drops its entries without calling its setter.
  mHasActiveForces = false;
  mAttackSpeedNotifier.Clear();
  ComponentWrapper::DeInit();
}

void HealthRegenerationSystem::Tick(IServerWorld& world) {
  const double now = double(world.TickStart().MilliSeconds()) / 1000.0;
  // A late tick gives one pass, not several: after a gap of 3.5 s units heal once, and the next
  // second counts from now.
  if (!(now > LastWorldSeconds + TICK_DELAY)) return;
  LastWorldSeconds = now;
  for (IUnitImpl* unit : world.UnitRepository().All()) {
    ITrustedUnitDefense* defense = unit != nullptr ? unit->TrustedUnitDefense() : nullptr;
    if (defense == nullptr || defense->Health() >= defense->MaxHealth()) continue;
    // Once, by the unit's owner: the others replay it.
    if (!world.IsObjectOwner(unit->Role())) continue;
    // A rate of 2 with a maximum of 500 heals 10.
    defense->Heal(nullptr, defense->HealthRegeneration() / 100.0f * float(defense->MaxHealth()), false);
  }
}

}  // namespace Shared::Battle::Trusted
