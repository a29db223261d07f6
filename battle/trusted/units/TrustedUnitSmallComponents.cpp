/*
 * Implements small components that units and other entities take from object pools. Construct
 * allocates and sets the owner, and the teardown methods put fields back to neutral values,
 * because a pooled object can be handed out again. The lifetime component needs Clear after Init
 * to start its countdown, and Tick then reports expiry once. The strategy component picks one
 * active strategy from overrides, pause and enabled state, and its setters go through
 * UpdateStrategy so that the choice and the control side stay in step.
 */
#include "battle/trusted/units/TrustedUnitSmallComponents.h"

#include "battle/common/entities/IWorld.h"
#include "battle/trusted/entities/IServerWorld.h"
#include "battle/trusted/units/LogicSet.h"
#include "core/pools/ObjectPool.h"

namespace Shared::Battle::Trusted {

using namespace Common;

// Time budget

TrustedEntityTimeComponent* TrustedEntityTimeComponent::Construct(IEntityData* owner, const Battle::IWorld* world) {
  TrustedEntityTimeComponent* component = ObjectPool<TrustedEntityTimeComponent>::Allocate();
  component->Init(owner, world);
  return component;
}

void TrustedEntityTimeComponent::Init(IEntityData* owner, const Battle::IWorld* world) {
  SetOwner(owner);
  mWorld = world;
  mTimeConsumed = DeltaTime::Zero();
}

// Returns what is left of the current tick after the consumed time. For a tick from 1000 to 1100
// with 30 consumed, the span is 1030 to 1100.
TimeSpan TrustedEntityTimeComponent::CurrentIdlePeriod() const {
  if (mWorld == nullptr) return TimeSpan::Empty();
  const Time t = mWorld->TickStart() + mTimeConsumed;
  const Time end = mWorld->TickEnd();
  // With exactly the whole tick consumed, t equals end and the result is the empty span, not one
  // of zero length at the tick's end.
  if (t >= end) return TimeSpan::Empty();
  return TimeSpan(t, end);
}

void TrustedEntityTimeComponent::DeInit() {
  mWorld = nullptr;
  mTimeConsumed = DeltaTime::Zero();
  BaseComponent::DeInit();
}

// Existence

TrustedEntityExistenceComponent* TrustedEntityExistenceComponent::Construct(EntityCoreComponent* core) {
  TrustedEntityExistenceComponent* component = ObjectPool<TrustedEntityExistenceComponent>::Allocate();
  component->Init(core);
  return component;
}

void TrustedEntityExistenceComponent::Init(EntityCoreComponent* core) {
  // A null core is accepted and gives a null owner.
  ComponentWrapper::Init(core != nullptr ? core->GetOwner() : nullptr, core);
  mIsReadyToDestroy = false;
}

void TrustedEntityExistenceComponent::Clear() {
  mIsReadyToDestroy = false;
  ComponentWrapper::Clear();
}

// Tags

TrustedUnitTagComponent* TrustedUnitTagComponent::Construct(IEntityData* owner) {
  TrustedUnitTagComponent* component = ObjectPool<TrustedUnitTagComponent>::Allocate();
  // Only the owner is set here; the names and the tag come with a separate Init call.
  component->SetOwner(owner);
  return component;
}

void TrustedUnitTagComponent::Init(const IUnitDataProviderDynamic* unitData) {
  // Without data the strings stay as they are, which is empty after DeInit.
  if (unitData == nullptr) return;
  mSpawnerName = unitData->SpawnerName();
  mSpawnGroupName = unitData->SpawnGroupName();
  mTag = unitData->Tag();
}

void TrustedUnitTagComponent::DeInit() {
  mSpawnerName.clear();
  mSpawnGroupName.clear();
  mTag.clear();
  BaseComponent::DeInit();
}

// Lifetime

TrustedLifeTime* TrustedLifeTime::Construct(IEntityData* owner, const IServerWorld* world, DeltaTime lifeTime,
                                            uint8_t timeoutDeathAnim) {
  TrustedLifeTime* component = ObjectPool<TrustedLifeTime>::Allocate();
  component->Init(owner, world, lifeTime, timeoutDeathAnim);
  return component;
}

void TrustedLifeTime::Init(IEntityData* owner, const IServerWorld* world, DeltaTime lifeTime,
                           uint8_t timeoutDeathAnim) {
  SetOwner(owner);
  mWorld = world;
  TimeToLife = lifeTime;
  mTimeoutDeathAnim = timeoutDeathAnim;
  mTimed = false;
  // Nothing is scheduled yet: the deadline stays at infinity until Clear computes it from
  // TimeToLife.
  TimeToDesintegrate = Time::Infinity();
}

// Starts or restarts the countdown from the current tick. With a tick start of 5000 and a life of
// 3000 the deadline is 8000.
void TrustedLifeTime::Clear() {
  mTimed = false;
  if (TimeToLife == DeltaTime::Infinity() || mWorld == nullptr) {
    TimeToDesintegrate = Time::Infinity();
  } else {
    // A life past the end of the clock never runs out instead of wrapping.
    TimeToDesintegrate = Time::CropInfinity(mWorld->TickStart(), TimeToLife);
  }
}

bool TrustedLifeTime::IsTimeToDesintegrate() const {
  // Compares the start of the tick, so a deadline of 8000 is met by the first tick starting at
  // 8000 or later, not by one that starts at 7950 and runs past it.
  return mWorld != nullptr && mWorld->TickStart() >= TimeToDesintegrate;
}

void TrustedLifeTime::Tick() {
  if (mTimed || !IsTimeToDesintegrate()) return;
  // Set before the event, so a handler that calls Tick again cannot fire it twice. A handler may
  // also call Clear to start a new life, since nothing is written afterwards.
  mTimed = true;
  OnDieByTimer.Invoke(mTimeoutDeathAnim);
}

void TrustedLifeTime::DeInit() {
  OnDieByTimer.Clear();
  // With no world IsTimeToDesintegrate is false, so the zero deadline set below cannot count as
  // expired.
  mWorld = nullptr;
  mTimed = false;
  mTimeoutDeathAnim = 0;
  TimeToLife = DeltaTime::Zero();
  TimeToDesintegrate = Time::Zero();
  BaseComponent::DeInit();
}

// Spawner link

TrustedSpawnerControllerComponent* TrustedSpawnerControllerComponent::Construct(IEntityData* owner,
                                                                                const IServerWorld* world,
                                                                                const ISpawnOwner& spawnOwner) {
  TrustedSpawnerControllerComponent* component = ObjectPool<TrustedSpawnerControllerComponent>::Allocate();
  component->Init(owner, world, spawnOwner);
  return component;
}

void TrustedSpawnerControllerComponent::Init(IEntityData* owner, const IServerWorld* world,
                                             const ISpawnOwner& spawnOwner) {
  SetOwner(owner);
  mWorld = world;
  // The id and flags are copied, so spawnOwner need not outlive this call.
  mOwnerId = spawnOwner.OwnerId();
  mSkinDependent = spawnOwner.SkinDependent();
  mRpgDependent = spawnOwner.RpgDependent();
}

IUnitImpl* TrustedSpawnerControllerComponent::SpawnOwner() const {
  // Looked up by id on each call, so no pointer to the spawner is kept that could outlive it.
  return mWorld != nullptr ? mWorld->FindUnitImpl(mOwnerId) : nullptr;
}

// If A spawned B and B spawned C, the call on C starts at B, steps to A, finds no owner there and
// returns A. Null only when this unit's own spawner is not found.
IUnitImpl* TrustedSpawnerControllerComponent::GetRootSpawnOwner() const {
  IUnitImpl* o = SpawnOwner();
  // Walked as a loop: each step is what the owner's own controller answers.
  for (int32_t depth = 0; o != nullptr && depth < MAX_CHAIN; ++depth) {
    ITrustedSpawnerController* controller = o->TrustedSpawnerController();
    if (controller == nullptr) return o;
    IUnitImpl* next = controller->SpawnOwner();
    // The owner has no owner (or it is gone): the owner is the root.
    if (next == nullptr) return o;
    o = next;
  }
  return o;
}

void TrustedSpawnerControllerComponent::DeInit() {
  mOwnerId = EntityId::Invalid;
  mSkinDependent = false;
  mRpgDependent = false;
  mWorld = nullptr;
  BaseComponent::DeInit();
}

// Strategy

TrustedStrategyComponent::TrustedStrategyComponent()
    : mOverridenStrategyStack([this](Trusted::Strategy* const&) { UpdateStrategy(); }, ParamUseMode::FirstUse,
                              false) {}

TrustedStrategyComponent* TrustedStrategyComponent::Construct(IUnitImpl* owner, UnitData* ownerData) {
  TrustedStrategyComponent* component = ObjectPool<TrustedStrategyComponent>::Allocate();
  component->Init(owner, ownerData);
  return component;
}

void TrustedStrategyComponent::Init(IUnitImpl* owner, UnitData* ownerData) {
  BaseStrategyComponent::Init(ownerData, owner);
  mOwner = owner;
  mOwnerData = ownerData;
  if (ownerData != nullptr && ownerData->AbilitiesComponent() != nullptr) {
    // The handler captures this, so DeInit has to unsubscribe before the component is reused.
    mAbilitySetSubscription =
        ownerData->AbilitiesComponent()->SubscribeOnAbilitySetChanged([this] { OnAbilitySetChanged(); });
    mSubscribed = true;
  }
}

// An override wins even while the component is paused or disabled. Otherwise an enabled component
// runs the base strategy, or the idle one when paused, and a disabled one runs none.
void TrustedStrategyComponent::UpdateStrategy() {
  Trusted::Strategy* active = mOverridenStrategyStack.HasValues() ? mOverridenStrategyStack.ActiveValue() : nullptr;
  if (active == nullptr && mEnabled) active = mPaused ? &mNopStrategy : mBaseStrategy;
  // With no change in strategy, neither SetStrategy nor the control switch is repeated.
  if (active == this->Strategy()) return;
  SetStrategy(active);
  if (mOwnerData != nullptr && mOwnerData->ControlComponent() != nullptr) {
    // Pausing keeps the unit under trusted control because the idle strategy is not null. Control
    // goes to the untrusted side only when no strategy is active.
    mOwnerData->ControlComponent()->SetControlledBy(active == nullptr ? WorldType::Untrusted : WorldType::Trusted);
  }
}

void TrustedStrategyComponent::OnNewTick(IServerWorld& world) {
  // The base strategy gets its new tick even while overridden or paused; only ProcessStep is
  // limited to the active one.
  if (mBaseStrategy != nullptr) mBaseStrategy->OnNewTick(world);
  if (mOverridenStrategyStack.HasValues()) {
    if (Trusted::Strategy* over = mOverridenStrategyStack.ActiveValue()) over->OnNewTick(world);
  }
}

void TrustedStrategyComponent::ProcessStep(IServerWorld& world, CommandWriter& commandSet) {
  if (Trusted::Strategy* current = this->Strategy()) current->ProcessStep(world, commandSet);
  // Runs after the step, so a strategy that gives up during it can be ended at once.
  if (world.RestrictsModification()) EndGivenUpAskedStrategies(world);
}

void TrustedStrategyComponent::EndGivenUpAskedStrategies(IServerWorld& world) {
  if (!mOverridenStrategyStack.HasValues() || mOwner == nullptr) return;
  auto* set = dynamic_cast<LogicSet*>(mOwner->LogicSet());
  if (set == nullptr) return;
  // Ids are gathered first and removed after the loop, because removing an impact may change the
  // stack being walked.
  std::vector<ID<LogicImpact>> ended;
  for (const ImpactValue<Trusted::Strategy*>& entry : mOverridenStrategyStack.ValuesRaw()) {
    if (entry.Value() == nullptr || !entry.Value()->GaveUp()) continue;
    const LogicImpact* impact = set->FindImpact(entry.Id());
    if (impact == nullptr) continue;
    const IUnitImpl* caster = world.FindUnitImpl(impact->CasterId());
    // A status of this peer's own ends its strategy itself.
    if (caster != nullptr && world.IsObjectOwner(caster->Role())) continue;
    ended.push_back(entry.Id());
  }
  for (ID<LogicImpact> id : ended) set->RemoveImpact(id);
}

void TrustedStrategyComponent::SetBaseStrategy(Trusted::Strategy* strategy) {
  mBaseStrategy = strategy;
  UpdateStrategy();
}

void TrustedStrategyComponent::PushImpactStrategy(Trusted::Strategy* strategy, ID<LogicImpact> impactId) {
  if (strategy == nullptr) return;
  mOverridenStrategyStack.Push(impactId, strategy);
  // If the stack's callback has already made the switch, this call ends at the equality check.
  UpdateStrategy();
}

void TrustedStrategyComponent::SendCommand(const std::string& cmd) {
  // Commands go to the base strategy even while an override is active, and are dropped when there
  // is none.
  if (mBaseStrategy != nullptr) mBaseStrategy->SendCommand(cmd);
}

void TrustedStrategyComponent::SetPaused(bool paused) {
  mPaused = paused;
  UpdateStrategy();
}

void TrustedStrategyComponent::SetEnabled(bool enabled) {
  mEnabled = enabled;
  UpdateStrategy();
}

// Leaves the override stack and the ability subscription in place; DeInit clears those.
void TrustedStrategyComponent::Free() {
  SetStrategy(nullptr);
  mBaseStrategy = nullptr;
}

void TrustedStrategyComponent::DeInit() {
  if (mSubscribed && mOwnerData != nullptr && mOwnerData->AbilitiesComponent() != nullptr) {
    // Needs mOwnerData, so it must come before that pointer is cleared below.
    mOwnerData->AbilitiesComponent()->UnsubscribeOnAbilitySetChanged(mAbilitySetSubscription);
  }
  mSubscribed = false;
  if (this->Strategy() != nullptr) SetStrategy(nullptr);
  mBaseStrategy = nullptr;
  mOverridenStrategyStack.Clear();
  mOwner = nullptr;
  mOwnerData = nullptr;
  mPaused = false;
  // Init does not set the pause and enabled flags, so a reused component relies on these defaults.
  mEnabled = true;
  BaseStrategyComponent::DeInit();
}

}  // namespace Shared::Battle::Trusted
