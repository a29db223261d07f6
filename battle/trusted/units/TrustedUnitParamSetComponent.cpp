/*
 * Keeps the restrictions, till-times and animation that impacts put on a unit, and writes the
 * resulting values to the replicated component or the animation state. A push first notes its
 * parameter's bit under the impact id in mPushes and then enters the value. When an impact ends or
 * is suppressed, the call comes in through mPushes, which walks the noted parameters. Restricting
 * casts or attacks also interrupts what the unit is doing. Init must run before use, and DeInit
 * empties it all again.
 */
#include "battle/trusted/units/TrustedUnitParamSetComponent.h"

#include <bit>

#include "battle/trusted/entities/IServerWorld.h"
#include "core/pools/ObjectPool.h"

namespace Shared::Battle::Trusted {

using namespace Common;

// Each setter gets the address of mCore, not its value, because the core is not known until Init.
// A setter reads the pointer at every write.
TrustedUnitParamSetComponent::TrustedUnitParamSetComponent()
    : mNoSelfMoveParam({&mCore}),
      mNoForceMoveParam({&mCore}),
      mNoSelfRotateParam({&mCore}),
      mNoAttackParam({&mCore}),
      mNoCastParam({&mCore}),
      mCustomAnimation([this](const AnimStateParam& v) { ApplyAnimation(v); }, AnimStateParam{},
                       ParamUseMode::SingleValue, false),
      mUnaffectableParam({&mCore}),
      mUntargetableParam({&mCore}),
      mInvulnerableParam({&mCore}),
      mFreezeParam({&mCore}),
      mHiddenParam({&mCore}),
      mCatchLethalDamage({&mCore}),
      mRestrictControl({&mCore}),
      mSilence({&mCore}),
      mDisarm({&mCore}),
      mNoSelfMoveTillTimeParam({&mCore}),
      mNoAttackTillTimeParam({&mCore}),
      mNoCastTillTimeParam({&mCore}),
      mToTheSkyVisualParam({&mCore}),
      mToTheSkyTillTimeParam({&mCore}) {
}

TrustedUnitParamSetComponent* TrustedUnitParamSetComponent::Construct(UnitParamSetComponent* paramSet,
                                                                      IUnitAnimationStateComponent* animState,
                                                                      const IUnitSpeedComponent* speedComponent,
                                                                      IServerWorld* world) {
  TrustedUnitParamSetComponent* component = ObjectPool<TrustedUnitParamSetComponent>::Allocate();
  component->Init(paramSet, animState, speedComponent, world);
  return component;
}

void TrustedUnitParamSetComponent::Init(UnitParamSetComponent* paramSet, IUnitAnimationStateComponent* animState,
                                        const IUnitSpeedComponent* speedComponent, IServerWorld* world) {
  ComponentWrapper::Init(paramSet != nullptr ? paramSet->GetOwner() : nullptr, paramSet);
  mAnimationState = animState;
  mSpeedComponent = speedComponent;
  mWorld = world;
  mOwnId = EntityId::Invalid;
  // Comes after the three pointers are set, since ApplyAnimation reads them.
  mCustomAnimation.UpdateValue(true);
  // The component holds this flag negated, as SHOWN, so a flag word of zeros would read as hidden.
  if (mCore != nullptr) mCore->SetHidden(false);
}

void TrustedUnitParamSetComponent::RestrictCasting(ID<LogicImpact> impactId, EntityId casterId, Time tillTime) {
  // Both bits go in with one call: bit 4 for the flag and bit 17 for the time.
  mPushes.Note(impactId, Bit(kNoCast) | Bit(kNoCastTillTime));
  mNoCastParam.Push(impactId, true);
  mNoCastTillTimeParam.Push(impactId, tillTime);
  // Runs after the pushes, so the restriction already stands when active abilities are completed.
  Interrupt(impactId, casterId, false);
}

void TrustedUnitParamSetComponent::RestrictAttacking(ID<LogicImpact> impactId, EntityId casterId, Time tillTime) {
  mPushes.Note(impactId, Bit(kNoAttack) | Bit(kNoAttackTillTime));
  mNoAttackParam.Push(impactId, true);
  mNoAttackTillTimeParam.Push(impactId, tillTime);
  Interrupt(impactId, casterId, true);
}

void TrustedUnitParamSetComponent::RestrictSelfMoving(ID<LogicImpact> impactId, Time moveReadiness) {
  mPushes.Note(impactId, Bit(kNoSelfMove) | Bit(kNoSelfMoveTillTime));
  mNoSelfMoveParam.Push(impactId, true);
  mNoSelfMoveTillTimeParam.Push(impactId, moveReadiness);
}

void TrustedUnitParamSetComponent::ToTheSky(ID<LogicImpact> impactId, Time tillTime, bool setVisual) {
  // The visual bit is noted just when the flag is pushed too, so a removal does not visit a
  // parameter without an entry.
  mPushes.Note(impactId, Bit(kToTheSkyTillTime) | (setVisual ? Bit(kToTheSkyVisual) : 0u));
  mToTheSkyTillTimeParam.Push(impactId, tillTime);
  if (setVisual) mToTheSkyVisualParam.Push(impactId, true);
}

// Writes straight to the core, not under an impact id, so no impact's end takes it back.
void TrustedUnitParamSetComponent::SetCasting(AbilityCastType castType, Time tillTime) {
  if (mCore == nullptr) return;
  if (mCore->CastingType() != castType) mCore->SetCastingType(castType);
  mCore->SetCastingTillTime(tillTime);
}

// A unit that restricts itself, or a restriction without a valid source, interrupts nothing.
void TrustedUnitParamSetComponent::Interrupt(ID<LogicImpact> impactId, EntityId restrictorId, bool isAttack) {
  if (!restrictorId.IsValid() || mCore == nullptr || GetOwner() == nullptr) return;
  // An entity keeps its id for its life: read through its interfaces once.
  if (!mOwnId.IsValid()) mOwnId = GetOwner()->Id();
  const EntityId own = mOwnId;
  if (restrictorId == own) return;
  const AnimStateParam& current = mCustomAnimation.ActiveValue();
  // Replaces the animation only if the unit started it itself, it is of the interrupted kind and
  // the core is still casting. One set by another entity stays.
  if (current.AffectorId == own && current.AnimId != 1 && current.IsAttack == isAttack && mCore->Casting()) {
    // Joins the entry of the restriction that led here: bits 4 and 17 of a cast restriction become
    // 4, 14 and 17.
    mPushes.Note(impactId, Bit(kCustomAnimation));
    mCustomAnimation.Push(impactId, AnimStateParam{restrictorId, 0, false});
  }
  // Reached even when the animation was left alone.
  if (mWorld != nullptr) mWorld->CompleteActiveAbilities(own, isAttack);
}

// Called by mCustomAnimation with the value to show. Attack animations follow the unit's attack
// speed and others play at 1.0. DeInit nulls mAnimationState before clearing the parameter, so a
// late call does nothing.
void TrustedUnitParamSetComponent::ApplyAnimation(const AnimStateParam& value) {
  if (mAnimationState == nullptr) return;
  if (value.AnimId != 0) {
    const float speed = value.IsAttack && mSpeedComponent != nullptr ? mSpeedComponent->AttackSpeed() : 1.0f;
    mAnimationState->SetStrongAnimation(value.AnimId, speed, mWorld != nullptr ? mWorld->TickStart() : Time::Zero());
  } else {
    mAnimationState->Idle();
  }
}

void TrustedUnitParamSetComponent::Pushes::NoteOther(ID<LogicImpact> impactId, uint32_t mask) {
  ++mEpoch;
  // A logic set's ids only grow: one above all noted so far is new.
  const bool known = !mMasks.empty() && !(mHighestId < impactId);
  // With 5, 7 and 9 noted, id 12 skips the search, while 7 is looked up and its mask widened.
  const std::ptrdiff_t at = known ? Find(impactId) : -1;
  if (at >= 0) {
    mMasks[size_t(at)].Mask |= mask;
    return;
  }
  // May stay above the ids left in the list after a removal. That costs a needless search but
  // never a second entry for one id.
  if (mMasks.empty() || mHighestId < impactId) mHighestId = impactId;
  mMasks.push_back(Entry{impactId, mask});
  // Told last, when the entry is already in place.
  if (mWatcher != nullptr) mWatcher->Pushed(impactId, mWatchIndex);
}

std::ptrdiff_t TrustedUnitParamSetComponent::Pushes::Find(ID<LogicImpact> impactId) const {
  // Newest first: the usual one to go is the latest.
  for (size_t i = mMasks.size(); i > 0; --i) {
    if (mMasks[i - 1].Id == impactId) return std::ptrdiff_t(i - 1);
  }
  return -1;
}

uint32_t TrustedUnitParamSetComponent::Pushes::MaskOf(ID<LogicImpact> impactId, std::ptrdiff_t& at) const {
  at = Find(impactId);
  return at < 0 ? 0u : mMasks[size_t(at)].Mask;
}

// Both walk the impact's parameters in their order, its mask read afresh
// whenever a step set off a change of the masks: only the parameters it
// pushed into, found by their bits, each a direct call (the same
// parameters go for every impact of a kind). A removal then takes the
// bits of the parameters it visited, so that what a step pushed under the
// id for one still ahead stays noted.
template <bool Removing, class F>
void TrustedUnitParamSetComponent::Pushes::ForEach(ID<LogicImpact> impactId, F&& f) {
  std::ptrdiff_t at = -1;
  uint32_t mask = MaskOf(impactId, at);
  if (at < 0) return;
  const uint32_t start = mEpoch;
  uint32_t epoch = start;
  uint32_t visited = 0;
  uint32_t next = 0;
  TrustedUnitParamSetComponent& o = mOwner;
  for (;;) {
    // A step can push or remove through its setter and so move or drop entries. If this impact's
    // entry is gone, the fresh mask is 0 and the walk ends.
    if (epoch != mEpoch) [[unlikely]] {
      epoch = mEpoch;
      mask = MaskOf(impactId, at);
    }
    // Keeps the bits from `next` up. With bits 4 and 17 set, the walk takes 4, then 17, then finds
    // 0. As `next` only grows, no parameter is visited twice.
    const uint32_t ahead = next < uint32_t(PARAMS_COUNT) ? mask & (~uint32_t(0) << next) : 0u;
    if (ahead == 0) break;
    const Param p = Param(std::countr_zero(ahead));
    next = uint32_t(p) + 1;
    switch (p) {
      case kNoSelfMove: f(o.mNoSelfMoveParam); break;
      case kNoForceMove: f(o.mNoForceMoveParam); break;
      case kNoSelfRotate: f(o.mNoSelfRotateParam); break;
      case kNoAttack: f(o.mNoAttackParam); break;
      case kNoCast: f(o.mNoCastParam); break;
      case kUntargetable: f(o.mUntargetableParam); break;
      case kUnaffectable: f(o.mUnaffectableParam); break;
      case kInvulnerable: f(o.mInvulnerableParam); break;
      case kFreeze: f(o.mFreezeParam); break;
      case kHidden: f(o.mHiddenParam); break;
      case kCatchLethalDamage: f(o.mCatchLethalDamage); break;
      case kRestrictControl: f(o.mRestrictControl); break;
      case kSilence: f(o.mSilence); break;
      case kDisarm: f(o.mDisarm); break;
      case kCustomAnimation: f(o.mCustomAnimation); break;
      case kNoSelfMoveTillTime: f(o.mNoSelfMoveTillTimeParam); break;
      case kNoAttackTillTime: f(o.mNoAttackTillTimeParam); break;
      case kNoCastTillTime: f(o.mNoCastTillTimeParam); break;
      case kToTheSkyVisual: f(o.mToTheSkyVisualParam); break;
      case kToTheSkyTillTime: f(o.mToTheSkyTillTimeParam); break;
    }
    visited |= Bit(p);
  }
  if constexpr (Removing) {
    // With the epoch unchanged, `at` is still right and every bit was visited, so the entry can go
    // at once.
    if (start != mEpoch) {
      MaskOf(impactId, at);
      // A nested removal has already taken the entry.
      if (at < 0) return;
      // A bit added behind the walk, say 3 while 17 was being visited, was not visited and keeps
      // the entry alive.
      mMasks[size_t(at)].Mask &= ~visited;
      if (mMasks[size_t(at)].Mask != 0) return;
    }
    mMasks.erase(mMasks.begin() + at);
    // Tells any outer walk that its index may be stale.
    ++mEpoch;
  }
}

void TrustedUnitParamSetComponent::Pushes::Remove(ID<LogicImpact> impactId) {
  ForEach<true>(impactId, [impactId](auto& param) { param.Remove(impactId); });
}

void TrustedUnitParamSetComponent::Pushes::Suppress(ID<LogicImpact> impactId, bool suppressed) {
  // The entry stays, so the impact's end still finds its parameters.
  ForEach<false>(impactId, [impactId, suppressed](auto& param) { param.Suppress(impactId, suppressed); });
}

// The twenty parameters are not listed themselves, so a value pushed without a Note would outlive
// its impact.
void TrustedUnitParamSetComponent::FillParameters(UnitParameterList& list) { list.push_back(&mPushes); }

void TrustedUnitParamSetComponent::DeInit() {
  mAnimationState = nullptr;
  mSpeedComponent = nullptr;
  mWorld = nullptr;
  mOwnId = EntityId::Invalid;
  // Init does not reset this, so it must be done here before the object is used again.
  mUnitGeneration = 0;
  mNoSelfMoveParam.Clear();
  mNoForceMoveParam.Clear();
  mNoSelfRotateParam.Clear();
  mNoAttackParam.Clear();
  mNoCastParam.Clear();
  mCustomAnimation.Clear();
  mUnaffectableParam.Clear();
  mUntargetableParam.Clear();
  mInvulnerableParam.Clear();
  mFreezeParam.Clear();
  mHiddenParam.Clear();
  mCatchLethalDamage.Clear();
  mRestrictControl.Clear();
  mSilence.Clear();
  mDisarm.Clear();
  mNoSelfMoveTillTimeParam.Clear();
  mNoAttackTillTimeParam.Clear();
  mNoCastTillTimeParam.Clear();
  mToTheSkyVisualParam.Clear();
  mToTheSkyTillTimeParam.Clear();
  // Comes after the parameters are cleared, and the wrapper's DeInit after both, so the core
  // pointer still stands while they empty.
  mPushes.Clear();
  ComponentWrapper::DeInit();
}

}  // namespace Shared::Battle::Trusted
