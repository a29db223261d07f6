/*
 * Takes away or changes what a unit may do: moving, turning, casting, being targeted or hit, its
 * animation and its form. A static Construct takes an impact from the pool and fills it, Apply
 * pushes entries into the target's parameters under the impact's id, and Collect resets the fields
 * before the object serves again. Serialize runs the same code for writing and reading, so the
 * order of its calls is the format. Impacts that need more than their bytes after a read finish in
 * ConstructPostDeserialize. The polymorph and the ability cast also override Clear, because the
 * form and the casting state are set without an id.
 */
#include "battle/trusted/impacts/RestrictionImpacts.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "battle/common/units/AbilitySetComponents.h"
#include "battle/trusted/entities/IServerWorld.h"
#include "battle/trusted/entities/UnitLogicSet.h"
#include "core/pools/ObjectPool.h"
#include "log/Log.h"
#include "serializer/binary/IBinarySerializer.h"
#include "serializer/extensions/TimeExtensions.h"

namespace Shared::Battle::Trusted {

using Common::AbilitySlotType;
using Serializer::Extensions::TimeExtensions;

namespace {

// A pooled object may have served before and holds what its Collect left, so a field added to an
// impact needs a reset in Collect as well.
template <class T>
T* Take() {
  return Shared::ObjectPool<T>::Allocate();
}

// Gives Invalid for no unit. Death and revive use it to name the unit as its own caster.
EntityId IdOf(ITrustedUnit* unit) { return unit != nullptr ? unit->UnitUntrusted()->Id() : EntityId::Invalid; }

// Every slot of the types, in type order then slot order, gets the signal.
void SignalSlots(ITrustedUnit* target, std::initializer_list<AbilitySlotType> types, const std::string& signal) {
  if (target == nullptr) return;
  IServerWorld* world = target->World();
  Battle::IUnit* unit = target->UnitUntrusted();
  IAbilitySet* set = unit != nullptr ? unit->AbilitySet() : nullptr;
  if (world == nullptr || set == nullptr) return;
  for (AbilitySlotType type : types) {
    const IAbilitySet::SlotIds* ids = set->GetSlotTypeIds(type);
    // A type the unit has no slots for is passed over and the next types still get the signal.
    if (ids == nullptr) continue;
    // A copy: a signal may change the slots.
    const std::vector<Common::AbilitySlotId> slots(ids->begin(), ids->end());
    for (Common::AbilitySlotId slot : slots) world->EmitAbilitiesSignal(unit->Id(), type, slot, signal);
  }
}

}  // namespace

// Null without a target or without its parameters. The Apply methods take that as nothing to do.
ITrustedUnitParams* RestrictionBase::Params() const {
  ITrustedUnit* target = Target();
  return target != nullptr ? target->TrustedUnitParams() : nullptr;
}

// --- initial restrictions ------------------------------------------------------------------

InitRestrictionsImpact::InitRestrictionsImpact() : mRestrictions(std::make_unique<Common::InitRestrictions>()) {}

InitRestrictionsImpact* InitRestrictionsImpact::Construct(EntityId casterId, ITrustedUnit* target,
                                                          const Common::IInitRestrictions* data, Time time,
                                                          DeltaTime lifeTime, ILogicImpactOwner* owner) {
  InitRestrictionsImpact* impact = Take<InitRestrictionsImpact>();
  impact->ConstructInternal(ImpactType::InitRestrictions, casterId, target, data, time, lifeTime, owner);
  return impact;
}

// The overloads end in the one that takes a till time; this one turns a start and a lifetime into
// it.
void InitRestrictionsImpact::ConstructInternal(ImpactType type, EntityId casterId, ITrustedUnit* target,
                                               const Common::IInitRestrictions* data, Time time, DeltaTime lifeTime,
                                               ILogicImpactOwner* owner) {
  ConstructInternal(type, casterId, target, data, TillOf(time, lifeTime), owner);
}

// The data may be null: a polymorph whose record has no restrictions passes null here.
void InitRestrictionsImpact::ConstructInternal(ImpactType type, EntityId casterId, ITrustedUnit* target,
                                               const Common::IInitRestrictions* data, Time tillTime,
                                               ILogicImpactOwner* owner) {
  LogicImpact::ConstructInternal(type, casterId, target, owner);
  // A reused impact keeps its restrictions object, as Collect only clears it, so this allocates
  // just when there is none.
  if (!mRestrictions) mRestrictions = std::make_unique<Common::InitRestrictions>();
  mRestrictions->Init(data);
  mTillTime = tillTime;
}

// Without a time the restrictions have no end of their own; the till time is infinite.
void InitRestrictionsImpact::ConstructInternal(ImpactType type, EntityId casterId, ITrustedUnit* target,
                                               const Common::IInitRestrictions* data, ILogicImpactOwner* owner) {
  ConstructInternal(type, casterId, target, data, Time::Infinity(), owner);
}

// Only self-moving, attacking and casting are given the till time; the other entries are pushed
// without one. An empty set of restrictions pushes nothing.
void InitRestrictionsImpact::Apply() {
  ITrustedUnitParams* params = Params();
  if (params == nullptr || !mRestrictions || !mRestrictions->HasRestrictions()) return;
  const ID<LogicImpact> id = Id();
  const Common::InitRestrictions& r = *mRestrictions;
  if (r.NoSelfMove()) params->RestrictSelfMoving(id, mTillTime);
  if (r.NoSelfRotate()) params->RestrictSelfRotating(id);
  if (r.NoForceMove()) params->RestrictForceMoving(id);
  if (r.Invulnerable()) params->RestrictTakeDamage(id);
  // NoCast bars basic attacks as well as casting, each with the caster's id.
  if (r.NoCast()) {
    params->RestrictAttacking(id, CasterId(), mTillTime);
    params->RestrictCasting(id, CasterId(), mTillTime);
  }
  if (r.Uncontrollable()) params->RestrictControl(id);
  if (r.Untargetable()) params->RestrictTargeting(id);
  if (r.Unaffectable()) params->RestrictAffects(id);
}

bool InitRestrictionsImpact::Serialize(Serializer::IBinarySerializer& dst) {
  bool ok = LogicImpact::Serialize(dst);
  std::unique_ptr<Common::InitRestrictions> restrictions;
  // The writer sends a filled copy, while the reader starts from null and lets Add create the
  // object.
  if (!dst.isReader()) {
    restrictions = std::make_unique<Common::InitRestrictions>();
    restrictions->Init(mRestrictions.get());
  }
  // Add stands before "&& ok" so that it runs even when the base part failed; the other way round
  // it would be skipped.
  ok = dst.Add(restrictions) && ok;
  if (dst.isReader()) {
    // Senders always write the restrictions; bytes without them are refused
    // rather than read as an empty set that would write back longer.
    if (!restrictions) ok = false;
    if (!mRestrictions) mRestrictions = std::make_unique<Common::InitRestrictions>();
    mRestrictions->Init(restrictions.get());
  }
  TimeExtensions::AddTime(dst, mTillTime);
  return ok;
}

void InitRestrictionsImpact::Collect() {
  LogicImpact::Collect();
  // The object is cleared, not freed, and the next ConstructInternal fills it again.
  if (mRestrictions) mRestrictions->Clear();
  mTillTime = Time::Zero();
}

// --- custom animation and total restriction ------------------------------------------------

CustomAnimImpact* CustomAnimImpact::Construct(EntityId casterId, ITrustedUnit* target, uint8_t anim, bool isAttack,
                                              ILogicImpactOwner* owner) {
  CustomAnimImpact* impact = Take<CustomAnimImpact>();
  impact->ConstructInternal(ImpactType::CustomAnimState, casterId, target, anim, isAttack, owner);
  return impact;
}

void CustomAnimImpact::ConstructInternal(ImpactType type, EntityId casterId, ITrustedUnit* target, uint8_t anim,
                                         bool isAttack, ILogicImpactOwner* owner) {
  LogicImpact::ConstructInternal(type, casterId, target, owner);
  mAnimation = anim;
  mIsAttack = isAttack;
}

// Animation 0 means none: the unit's current animation is left alone. Hide, stasis, spawn
// protection and knocks rely on this by passing 0.
void CustomAnimImpact::ApplyAnimation(ITrustedUnitParams* params) {
  if (params != nullptr && mAnimation != 0) params->SetAnimation(Id(), CasterId(), mAnimation, mIsAttack);
}

void CustomAnimImpact::Apply() { ApplyAnimation(Params()); }

bool CustomAnimImpact::Serialize(Serializer::IBinarySerializer& dst) {
  const bool ok = LogicImpact::Serialize(dst);
  // Written after the base's fields and read back in the same order; a derived class adds its own
  // after these.
  dst.Add(mAnimation);
  dst.Add(mIsAttack);
  return ok;
}

void CustomAnimImpact::Collect() {
  LogicImpact::Collect();
  mAnimation = 0;
  mIsAttack = false;
}

// The impact type is the caller's, so one class can stand for several kinds of total restriction.
TotalRestrictionImpact* TotalRestrictionImpact::Construct(ImpactType type, EntityId casterId, ITrustedUnit* target,
                                                          Time time, DeltaTime lifeTime, uint8_t animation,
                                                          bool restrictForceMoving, ILogicImpactOwner* owner) {
  TotalRestrictionImpact* impact = Take<TotalRestrictionImpact>();
  impact->ConstructInternal(type, casterId, target, TillOf(time, lifeTime), animation, restrictForceMoving, owner);
  return impact;
}

void TotalRestrictionImpact::ConstructInternal(ImpactType type, EntityId casterId, ITrustedUnit* target,
                                               Time tillTime, uint8_t animation, bool restrictForceMoving,
                                               ILogicImpactOwner* owner) {
  // The animation of a total restriction is never marked as an attack.
  CustomAnimImpact::ConstructInternal(type, casterId, target, animation, false, owner);
  mTillTime = tillTime;
  mRestrictForceMoving = restrictForceMoving;
}

// The part shared by the derived impacts, whose Apply calls it first and then adds its own
// entries. The animation is handled before the null check because ApplyAnimation makes that check
// itself.
void TotalRestrictionImpact::ApplyTotal() {
  ITrustedUnitParams* params = Params();
  ApplyAnimation(params);
  if (params == nullptr) return;
  const ID<LogicImpact> id = Id();
  params->RestrictSelfMoving(id, mTillTime);
  params->RestrictSelfRotating(id);
  // Death, revive and the forced movements ask for this; hide, stasis and spawn protection do not,
  // so a unit under those can still be force moved as far as this impact goes.
  if (mRestrictForceMoving) params->RestrictForceMoving(id);
  params->RestrictCasting(id, CasterId(), mTillTime);
  params->RestrictAttacking(id, CasterId(), mTillTime);
}

void TotalRestrictionImpact::Apply() { ApplyTotal(); }

bool TotalRestrictionImpact::Serialize(Serializer::IBinarySerializer& dst) {
  const bool ok = CustomAnimImpact::Serialize(dst);
  TimeExtensions::AddTime(dst, mTillTime);
  dst.Add(mRestrictForceMoving);
  return ok;
}

void TotalRestrictionImpact::Collect() {
  CustomAnimImpact::Collect();
  mTillTime = Time::Zero();
  mRestrictForceMoving = false;
}

// The unit is its own caster and the till time is infinite, so the restrictions do not run out by
// time. The log flag changes nothing but the log line.
DeathImpact* DeathImpact::Construct(IUnitImpl* target, uint8_t animId, bool log, ILogicImpactOwner* owner) {
  DeathImpact* impact = Take<DeathImpact>();
  impact->ConstructInternal(ImpactType::Death, IdOf(target), target, Time::Infinity(), animId, true, owner);
  if (log) Log::i("Dead anim = {0}", int32_t(animId));
  return impact;
}

void DeathImpact::Apply() {
  ApplyTotal();
  // The total restriction does not cover effects from others, so they are barred here.
  if (ITrustedUnitParams* params = Params()) params->RestrictAffects(Id());
}

// Like death, the unit is its own caster, but the till time comes from reviveTime and the
// animation id is fixed.
ReviveImpact* ReviveImpact::Construct(IUnitImpl* target, Time time, DeltaTime reviveTime, ILogicImpactOwner* owner) {
  ReviveImpact* impact = Take<ReviveImpact>();
  impact->ConstructInternal(ImpactType::Revive, IdOf(target), target, TillOf(time, reviveTime), 6, true, owner);
  return impact;
}

// While reviving, the unit cannot be damaged, targeted, controlled or affected, on top of the
// moving, turning, casting and attacking that ApplyTotal takes away.
void ReviveImpact::Apply() {
  ApplyTotal();
  ITrustedUnitParams* params = Params();
  if (params == nullptr) return;
  params->RestrictTakeDamage(Id());
  params->RestrictTargeting(Id());
  params->RestrictControl(Id());
  params->RestrictAffects(Id());
}

HideImpact* HideImpact::Construct(EntityId casterId, ITrustedUnit* target, Time time, DeltaTime lifeTime,
                                  ILogicImpactOwner* owner) {
  (void)time;
  (void)lifeTime;
  HideImpact* impact = Take<HideImpact>();
  // The given time and lifetime are not used: the till time is Zero, there is no animation and
  // force moves are not restricted.
  impact->ConstructInternal(ImpactType::Hide, casterId, target, Time::Zero(), 0, false, owner);
  return impact;
}

// Hiding comes with two more entries, so a hidden unit can be neither affected nor targeted.
void HideImpact::Apply() {
  ApplyTotal();
  ITrustedUnitParams* params = Params();
  if (params == nullptr) return;
  params->Hide(Id());
  params->RestrictAffects(Id());
  params->RestrictTargeting(Id());
}

StasisImpact* StasisImpact::Construct(EntityId casterId, ITrustedUnit* target, Time time, DeltaTime lifeTime,
                                      ILogicImpactOwner* owner) {
  (void)time;
  (void)lifeTime;
  StasisImpact* impact = Take<StasisImpact>();
  // Filled like HideImpact, with a Zero till time, no animation and no ban on force moves; the two
  // differ in type and in what Apply adds.
  impact->ConstructInternal(ImpactType::Stasis, casterId, target, Time::Zero(), 0, false, owner);
  return impact;
}

// Same as the hide except that the unit is frozen instead of hidden.
void StasisImpact::Apply() {
  ApplyTotal();
  ITrustedUnitParams* params = Params();
  if (params == nullptr) return;
  params->Freeze(Id());
  params->RestrictAffects(Id());
  params->RestrictTargeting(Id());
}

SpawnProtectionImpact* SpawnProtectionImpact::Construct(EntityId casterId, ITrustedUnit* target, Time time,
                                                        DeltaTime lifeTime, ILogicImpactOwner* owner) {
  (void)time;
  (void)lifeTime;
  SpawnProtectionImpact* impact = Take<SpawnProtectionImpact>();
  impact->ConstructInternal(ImpactType::SpawnProtection, casterId, target, Time::Zero(), 0, false, owner);
  impact->mDispellImmunity = false;
  return impact;
}

std::span<const int32_t> SpawnProtectionImpact::RulesOverrides() const {
  // Static, because the returned span only points at the array and must stay valid after the call.
  static const int32_t OVERRIDES[] = {int32_t(ImpactType::Terminate)};
  return OVERRIDES;
}

void SpawnProtectionImpact::Apply() {
  ApplyTotal();
  // Sent after the total restriction is in place but before the unit is hidden and protected. It
  // goes out even when the target has no parameters, as the null check comes later.
  SignalSlots(Target(),
              {AbilitySlotType::Active, AbilitySlotType::SummonersPower, AbilitySlotType::Passive,
               AbilitySlotType::WinLoose, AbilitySlotType::Special},
              "CasterDeactivate");
  ITrustedUnitParams* params = Params();
  if (params == nullptr) return;
  // Adds the protection from damage that HideImpact does not give.
  params->Hide(Id());
  params->RestrictAffects(Id());
  params->RestrictTargeting(Id());
  params->RestrictTakeDamage(Id());
}

bool SpawnProtectionImpact::Serialize(Serializer::IBinarySerializer& dst) {
  const bool ok = TotalRestrictionImpact::Serialize(dst);
  dst.Add(mDispellImmunity);
  return ok;
}

void SpawnProtectionImpact::Collect() {
  TotalRestrictionImpact::Collect();
  mDispellImmunity = false;
}

ForceMovementImpact* ForceMovementImpact::Construct(ImpactType type, EntityId casterId, ITrustedUnit* target,
                                                    Time time, DeltaTime lifeTime, uint8_t animation,
                                                    ILogicImpactOwner* owner) {
  ForceMovementImpact* impact = Take<ForceMovementImpact>();
  // Restricts force moving too, which is why MoveStatus asks CanForceMove before it builds and
  // applies such an impact.
  impact->ConstructInternal(type, casterId, target, TillOf(time, lifeTime), animation, true, owner);
  return impact;
}

// The speed passes through a local because the bound owns it. A read value goes in by SetReadSpeed
// and is judged later, in ConstructPostDeserialize.
bool ForceMovementImpact::Serialize(Serializer::IBinarySerializer& dst) {
  const bool ok = TotalRestrictionImpact::Serialize(dst);
  float speed = mMoveBound.Speed();
  dst.Add(speed);
  if (dst.isReader()) mMoveBound.SetReadSpeed(speed);
  return ok;
}

// Refuses an impact that already has a target or whose read speed is not valid, before the base
// does its part. The bound starts counting from the current tick only once the base has accepted
// the impact.
bool ForceMovementImpact::ConstructPostDeserialize(IServerWorld& world) {
  if (Target() != nullptr || !mMoveBound.IsValid()) return false;
  if (!TotalRestrictionImpact::ConstructPostDeserialize(world)) return false;
  mMoveBound.Start(world.TickStart());
  return true;
}

void ForceMovementImpact::Collect() {
  TotalRestrictionImpact::Collect();
  // Without this a reused impact would start with the speed bound of its earlier movement.
  mMoveBound.Reset();
}

JumpImpact* JumpImpact::Construct(EntityId casterId, ITrustedUnit* target, Time time, DeltaTime lifeTime,
                                  uint8_t animation, ILogicImpactOwner* owner) {
  JumpImpact* impact = Take<JumpImpact>();
  // Force moving is restricted as well, for as long as the jump holds the unit.
  impact->ConstructInternal(ImpactType::Jump, casterId, target, TillOf(time, lifeTime), animation, true, owner);
  return impact;
}

void JumpImpact::Apply() {
  ApplyTotal();
  // The unit is in the air until the same time its restrictions run to. The last argument is what
  // sets a jump apart from a knock, which passes true.
  if (ITrustedUnitParams* params = Params()) params->ToTheSky(Id(), TillTime(), false);
}

KnockImpact* KnockImpact::Construct(ImpactType type, EntityId casterId, ITrustedUnit* target, Time time,
                                    DeltaTime lifeTime, ILogicImpactOwner* owner) {
  KnockImpact* impact = Take<KnockImpact>();
  // Takes no animation from the caller and passes 0, so ApplyAnimation leaves the animation as it
  // is.
  impact->ConstructInternal(type, casterId, target, TillOf(time, lifeTime), 0, true, owner);
  return impact;
}

void KnockImpact::Apply() {
  ApplyTotal();
  if (ITrustedUnitParams* params = Params()) params->ToTheSky(Id(), TillTime(), true);
}

// --- root, silence, disarm, flags ------------------------------------------------------------

RootImpact* RootImpact::Construct(EntityId casterId, ITrustedUnit* target, Time time, DeltaTime lifeTime,
                                  ILogicImpactOwner* owner) {
  RootImpact* impact = Take<RootImpact>();
  impact->LogicImpact::ConstructInternal(ImpactType::Root, casterId, target, owner);
  impact->mMoveReadiness = TillOf(time, lifeTime);
  return impact;
}

// Holds the unit in place, against its own moves and forced ones, but leaves casting and attacking
// free. Only self-moving gets the end time.
void RootImpact::Apply() {
  ITrustedUnitParams* params = Params();
  if (params == nullptr) return;
  params->RestrictSelfMoving(Id(), mMoveReadiness);
  params->RestrictSelfRotating(Id());
  params->RestrictForceMoving(Id());
}

bool RootImpact::Serialize(Serializer::IBinarySerializer& dst) {
  const bool ok = LogicImpact::Serialize(dst);
  TimeExtensions::AddTime(dst, mMoveReadiness);
  return ok;
}

void RootImpact::Collect() {
  LogicImpact::Collect();
  mMoveReadiness = Time::Zero();
}

// Silence and disarm share this: one type and one end time, computed from start and lifetime and
// sent with the impact.
void TimedRestrictionImpact::ConstructTimed(ImpactType type, EntityId casterId, ITrustedUnit* target, Time time,
                                            DeltaTime lifeTime, ILogicImpactOwner* owner) {
  LogicImpact::ConstructInternal(type, casterId, target, owner);
  mTillTime = TillOf(time, lifeTime);
}

bool TimedRestrictionImpact::Serialize(Serializer::IBinarySerializer& dst) {
  const bool ok = LogicImpact::Serialize(dst);
  TimeExtensions::AddTime(dst, mTillTime);
  return ok;
}

void TimedRestrictionImpact::Collect() {
  LogicImpact::Collect();
  mTillTime = Time::Zero();
}

SilenceImpact* SilenceImpact::Construct(EntityId casterId, ITrustedUnit* target, Time time, DeltaTime lifeTime,
                                        ILogicImpactOwner* owner) {
  SilenceImpact* impact = Take<SilenceImpact>();
  impact->ConstructTimed(ImpactType::Silence, casterId, target, time, lifeTime, owner);
  return impact;
}

// Bars casting until the end time and also marks the unit as silenced; attacks stay allowed.
// Disarm mirrors it for attacks.
void SilenceImpact::Apply() {
  ITrustedUnitParams* params = Params();
  if (params == nullptr) return;
  params->RestrictCasting(Id(), CasterId(), TillTime());
  params->Silence(Id());
}

DisarmImpact* DisarmImpact::Construct(EntityId casterId, ITrustedUnit* target, Time time, DeltaTime lifeTime,
                                      ILogicImpactOwner* owner) {
  DisarmImpact* impact = Take<DisarmImpact>();
  impact->ConstructTimed(ImpactType::Disarm, casterId, target, time, lifeTime, owner);
  return impact;
}

void DisarmImpact::Apply() {
  ITrustedUnitParams* params = Params();
  if (params == nullptr) return;
  // Two entries under one id: the timed ban on attacking and the disarmed mark, which has no time.
  params->RestrictAttacking(Id(), CasterId(), TillTime());
  params->Disarm(Id());
}

// The impact type is the template argument, so each flag is a class of its own with its own pool,
// and nothing has to be stored to tell them apart.
template <ImpactType TType>
FlagImpact<TType>* FlagImpact<TType>::Construct(EntityId casterId, ITrustedUnit* target, ILogicImpactOwner* owner) {
  FlagImpact* impact = Take<FlagImpact>();
  impact->LogicImpact::ConstructInternal(TType, casterId, target, owner);
  return impact;
}

template <ImpactType TType>
void FlagImpact<TType>::Apply() {
  ITrustedUnitParams* params = Params();
  if (params == nullptr) return;
  // TType is a constant, so each instantiation takes one branch. A type without a case would be
  // applied with no effect.
  switch (TType) {
    case ImpactType::Invisibility:
      params->Hide(Id());
      break;
    case ImpactType::Invulnerability:
      params->RestrictTakeDamage(Id());
      break;
    case ImpactType::Unaffectable:
      params->RestrictAffects(Id());
      break;
    case ImpactType::Uncontrollable:
      params->RestrictControl(Id());
      break;
    case ImpactType::Untargetable:
      params->RestrictTargeting(Id());
      break;
    default:
      break;
  }
}

// The bodies above are visible in this source file alone, so each flag used elsewhere has to be
// instantiated here. A new flag needs a line here and a case in Apply.
template class FlagImpact<ImpactType::Invisibility>;
template class FlagImpact<ImpactType::Invulnerability>;
template class FlagImpact<ImpactType::Unaffectable>;
template class FlagImpact<ImpactType::Uncontrollable>;
template class FlagImpact<ImpactType::Untargetable>;

// --- terminate -------------------------------------------------------------------------------

TerminateImpact* TerminateImpact::Construct(EntityId casterId, ITrustedUnit* target, uint8_t deathAnim,
                                            const std::string& signal, ILogicImpactOwner* owner) {
  TerminateImpact* impact = Take<TerminateImpact>();
  impact->LogicImpact::ConstructInternal(ImpactType::Terminate, casterId, target, owner);
  impact->mDeathAnimationId = deathAnim;
  impact->mSignal = signal;
  return impact;
}

// The passive slots get the signal before the unit is terminated, so they can react while it still
// stands. An empty signal is not sent.
void TerminateImpact::Apply() {
  ITrustedUnit* target = Target();
  if (target == nullptr) return;
  if (!mSignal.empty()) SignalSlots(target, {AbilitySlotType::Passive}, mSignal);
  // Animation id 0 counts as not given and is replaced by 3; for example 5 is passed on as 5, and
  // 0 becomes 3.
  target->Terminate(mDeathAnimationId != 0 ? mDeathAnimationId : uint8_t(3));
}

void TerminateImpact::Collect() {
  LogicImpact::Collect();
  mDeathAnimationId = 0;
  mSignal.clear();
}

// --- polymorph -------------------------------------------------------------------------------

PolymorphImpact* PolymorphImpact::Construct(IServerWorld* world, EntityId casterId, ITrustedUnit* target,
                                            std::shared_ptr<const Common::PolymorphSData> data, Time time,
                                            DeltaTime lifeTime, ILogicImpactOwner* owner) {
  PolymorphImpact* impact = Take<PolymorphImpact>();
  // Read before the record is moved into the impact below. The record may be null or have no
  // restrictions, and both pass null on.
  const Common::IInitRestrictions* restrictions = data != nullptr ? data->Restrictions.get() : nullptr;
  impact->InitRestrictionsImpact::ConstructInternal(ImpactType::Polymorph, casterId, target, restrictions, time,
                                                    lifeTime, owner);
  impact->mWorld = world;
  impact->mData = std::move(data);
  return impact;
}

bool PolymorphImpact::ConstructPostDeserialize(IServerWorld& world) {
  if (!InitRestrictionsImpact::ConstructPostDeserialize(world)) return false;
  // The world is not part of the bytes, so a read impact takes the one it is read into. Without it
  // Apply would leave the running abilities uncompleted.
  mWorld = &world;
  return true;
}

// Without a record nothing happens, not even the base's restrictions. Otherwise the form changes
// first, then the unit's active abilities are completed, then the start animation is set if there
// is one, and the record's own restrictions come last.
void PolymorphImpact::Apply() {
  ITrustedUnit* target = Target();
  if (target == nullptr || mData == nullptr) return;
  target->ApplyPolymorhp(mData->UnitDescriptionID, mData->DeathAnimationID, mData->LockUseAbilities, CasterId());
  ITrustedUnitParams* params = Params();
  // Locked abilities bar casting and attacking under this impact's id until the till time,
  // whatever the record's restrictions say.
  if (params != nullptr && mData->LockUseAbilities) {
    params->RestrictCasting(Id(), CasterId(), TillTime());
    params->RestrictAttacking(Id(), CasterId(), TillTime());
  }
  if (mWorld != nullptr) mWorld->CompleteActiveAbilities(target->UnitUntrusted()->Id());
  if (params != nullptr && mData->StartAnimationID != 0) {
    params->SetAnimation(Id(), CasterId(), mData->StartAnimationID, false);
  }
  InitRestrictionsImpact::Apply();
}

// The form belongs to the unit and not to an id, so the ending polymorph must settle what the unit
// looks like next. With A and then B on the unit, the end of B brings back A's form with A's
// caster; when A ends as well, no other is found and the unit gets its own form back.
void PolymorphImpact::Clear() {
  ITrustedUnit* target = Target();
  // One that never took effect has nothing to give back.
  if (target != nullptr && IsActive()) {
    // The set takes an ending impact out of its list first: what is left
    // is the other polymorphs still on the unit.
    IUnitLogicSet* set = target->LogicSet();
    const LogicImpact* remaining = set != nullptr ? set->LastImpactOfType(ImpactType::Polymorph) : nullptr;
    const auto* other = dynamic_cast<const PolymorphImpact*>(remaining);
    if (other != nullptr && other != this && other->mData != nullptr) {
      target->ApplyPolymorhp(other->mData->UnitDescriptionID, other->mData->DeathAnimationID,
                             other->mData->LockUseAbilities, other->CasterId());
    } else {
      target->ClearPolymorhp();
    }
  }
  // Comes last, because the block above still needs the target and the active state.
  InitRestrictionsImpact::Clear();
}

// The shared record is const, so the writer sends a copy of it, restrictions included. A null
// record is sent as null and read as null, and Apply then does nothing.
bool PolymorphImpact::Serialize(Serializer::IBinarySerializer& dst) {
  bool ok = InitRestrictionsImpact::Serialize(dst);
  std::unique_ptr<Common::PolymorphSData> data;
  if (!dst.isReader() && mData != nullptr) {
    data = std::make_unique<Common::PolymorphSData>();
    data->UnitDescriptionID = mData->UnitDescriptionID;
    data->StartAnimationID = mData->StartAnimationID;
    data->DeathAnimationID = mData->DeathAnimationID;
    data->LockUseAbilities = mData->LockUseAbilities;
    if (mData->Restrictions) {
      data->Restrictions = std::make_unique<Common::InitRestrictions>();
      data->Restrictions->Init(mData->Restrictions.get());
    }
  }
  ok = dst.Add(data) && ok;
  // The impact read becomes the sole holder of its record, where a constructed one shares the
  // record it was given.
  if (dst.isReader()) mData = std::move(data);
  return ok;
}

void PolymorphImpact::Collect() {
  InitRestrictionsImpact::Collect();
  mWorld = nullptr;
  mData.reset();
}

// --- casting state -------------------------------------------------------------------------

AbilityCast* AbilityCast::Construct(EntityId casterId, ITrustedUnit* target, Time time, DeltaTime lifeTime,
                                    bool channeling, bool canMove, bool canRotate, ILogicImpactOwner* owner) {
  AbilityCast* impact = Take<AbilityCast>();
  impact->LogicImpact::ConstructInternal(ImpactType::AbilityCast, casterId, target, owner);
  impact->mTillTime = TillOf(time, lifeTime);
  impact->mCastType = channeling ? Common::AbilityCastType::Channeling : Common::AbilityCastType::SimpleCasting;
  // Free movement and turning count for channeling alone. With channeling false and canMove true
  // the result is false, and Apply then restricts self-moving.
  impact->mCanMove = channeling && canMove;
  impact->mCanRotate = channeling && canRotate;
  return impact;
}

// The casting state is a single value on the unit, set without an id, which is why Clear has to
// reset it. The two restrictions carry the id as usual.
void AbilityCast::Apply() {
  ITrustedUnitParams* params = Params();
  if (params == nullptr) return;
  params->SetCasting(mCastType, mTillTime);
  if (!mCanMove) params->RestrictSelfMoving(Id(), mTillTime);
  if (!mCanRotate) params->RestrictSelfRotating(Id());
}

void AbilityCast::Clear() {
  // An impact that was never applied leaves the casting state alone; otherwise it would wipe the
  // state set by another cast. Asked before the base's Clear runs.
  ITrustedUnitParams* params = IsActive() ? Params() : nullptr;
  if (params != nullptr) params->SetCasting(Common::AbilityCastType::None, Time::Zero());
  LogicImpact::Clear();
}

bool AbilityCast::Serialize(Serializer::IBinarySerializer& dst) {
  const bool ok = LogicImpact::Serialize(dst);
  TimeExtensions::AddTime(dst, mTillTime);
  // The enum travels as one byte. On a read the byte is checked before it becomes an enum again,
  // for example 7 turns into None.
  uint8_t castType = uint8_t(mCastType);
  dst.Add(castType);
  // A value outside the known types reads as no casting.
  mCastType = castType < 3 ? Common::AbilityCastType(castType) : Common::AbilityCastType::None;
  dst.Add(mCanMove);
  dst.Add(mCanRotate);
  return ok;
}

void AbilityCast::Collect() {
  LogicImpact::Collect();
  mTillTime = Time::Zero();
  mCastType = Common::AbilityCastType::None;
  mCanMove = false;
  mCanRotate = false;
}

// --- force -------------------------------------------------------------------------------------

ForceImpact* ForceImpact::Construct(EntityId casterId, ITrustedUnit* target, IReleasableForce* force,
                                    ILogicImpactOwner* owner) {
  ForceImpact* impact = Take<ForceImpact>();
  impact->LogicImpact::ConstructInternal(ImpactType::SingularityWind, casterId, target, owner);
  // No reference is added here, yet Collect releases the force, so the caller's reference passes
  // to the impact.
  impact->mForce = force;
  // Speed, kind and border are copied out of the force because they are what Serialize sends.
  // Without a force they are 0, Push and 0.
  impact->mMoveBound.SetSpeed(force != nullptr ? force->MaxSpeed() : 0.0f);
  impact->mShape.kind = force != nullptr ? force->Kind() : FieldKind::Push;
  impact->mShape.border = force != nullptr ? force->Border() : 0.0f;
  return impact;
}

// The force itself is not sent. An impact read from bytes has the speed bound and the shape but a
// null mForce.
bool ForceImpact::Serialize(Serializer::IBinarySerializer& dst) {
  const bool ok = LogicImpact::Serialize(dst);
  float speed = mMoveBound.Speed();
  dst.Add(speed);
  if (dst.isReader()) mMoveBound.SetReadSpeed(speed);
  uint8_t kind = uint8_t(mShape.kind);
  dst.Add(kind);
  dst.Add(mShape.border);
  // An unknown kind is kept as read and refused by ConstructPostDeserialize.
  mShape.kind = FieldKind(kind);
  return ok;
}

bool ForceImpact::ConstructPostDeserialize(IServerWorld& world) {
  // The values come from bytes and are checked before use. The test for a finite border is needed
  // beside the one for a negative border, since a NaN or a positive infinity is not below 0 and
  // would pass it.
  if (Target() != nullptr || mForce != nullptr || Type() != ImpactType::SingularityWind || !mMoveBound.IsValid() ||
      uint8_t(mShape.kind) > uint8_t(FieldKind::Repel) || !std::isfinite(mShape.border) || mShape.border < 0.0f) {
    return false;
  }
  if (!LogicImpact::ConstructPostDeserialize(world)) return false;
  // Started only after the base has accepted the impact, so a refused one never begins to count.
  mMoveBound.Start(world.TickStart());
  return true;
}

// An impact that was read has no force and sets nothing on the unit's speed.
void ForceImpact::Apply() {
  ITrustedUnit* target = Target();
  ITrustedUnitSpeed* speed = target != nullptr ? target->TrustedUnitSpeed() : nullptr;
  if (speed != nullptr && mForce != nullptr) speed->SetForce(Id(), mForce);
}

void ForceImpact::Collect() {
  LogicImpact::Collect();
  mMoveBound.Reset();
  mShape = ForceFieldShape();
  // Gives back the reference taken over in Construct. The field is emptied before the release, so
  // a call back into this impact would find no force.
  if (mForce != nullptr) {
    IReleasableForce* force = mForce;
    mForce = nullptr;
    force->Release();
  }
}

}  // namespace Shared::Battle::Trusted
