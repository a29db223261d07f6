#include "battle/trusted/units/TrustedUnitParamSetComponent.h"

#include "battle/trusted/entities/IServerWorld.h"
#include "core/pools/ObjectPool.h"

namespace Shared::Battle::Trusted {

using namespace Common;

TrustedUnitParamSetComponent::TrustedUnitParamSetComponent()
    : mNoSelfMoveParam([this](const bool& v) { if (mCore) mCore->SetNoSelfMove(v); }),
      mNoForceMoveParam([this](const bool& v) { if (mCore) mCore->SetNoForceMove(v); }),
      mNoSelfRotateParam([this](const bool& v) { if (mCore) mCore->SetNoSelfRotate(v); }),
      mNoAttackParam([this](const bool& v) { if (mCore) mCore->SetNoAttack(v); }),
      mNoCastParam([this](const bool& v) { if (mCore) mCore->SetNoCast(v); }),
      mCustomAnimation([this](const AnimStateParam& v) { ApplyAnimation(v); }, AnimStateParam{},
                       ParamUseMode::SingleValue, false),
      mUnaffectableParam([this](const bool& v) { if (mCore) mCore->SetUnaffectable(v); }),
      mUntargetableParam([this](const bool& v) { if (mCore) mCore->SetUntargetable(v); }),
      mInvulnerableParam([this](const bool& v) { if (mCore) mCore->SetInvulnerable(v); }),
      mFreezeParam([this](const bool& v) { if (mCore) mCore->SetFreeze(v); }),
      mHiddenParam([this](const bool& v) { if (mCore) mCore->SetHidden(v); }),
      mCatchLethalDamage([this](const bool& v) { if (mCore) mCore->SetCatchLetalDamage(v); }),
      mRestrictControl([this](const bool& v) { if (mCore) mCore->SetUncontrollable(v); }),
      mSilence([this](const bool& v) { if (mCore) mCore->SetSilence(v); }),
      mDisarm([this](const bool& v) { if (mCore) mCore->SetDisarm(v); }),
      mNoSelfMoveTillTimeParam([this](const Time& t) { if (mCore) mCore->SetSelfMoveReadiness(t); }),
      mNoAttackTillTimeParam([this](const Time& t) { if (mCore) mCore->SetNoAttackTillTime(t); }),
      mNoCastTillTimeParam([this](const Time& t) { if (mCore) mCore->SetNoCastTillTime(t); }),
      mToTheSkyVisualParam([this](const bool& v) { if (mCore) mCore->SetInTheSkyVisual(v); }),
      mToTheSkyTillTimeParam([this](const Time& t) { if (mCore) mCore->SetToTheSky(t); }) {
  mUnitParams = {&mNoSelfMoveParam,       &mNoForceMoveParam,      &mNoSelfRotateParam,   &mNoAttackParam,
                 &mNoCastParam,           &mUntargetableParam,     &mUnaffectableParam,   &mInvulnerableParam,
                 &mFreezeParam,           &mHiddenParam,           &mCatchLethalDamage,   &mRestrictControl,
                 &mSilence,               &mDisarm,                &mCustomAnimation,     &mNoSelfMoveTillTimeParam,
                 &mNoAttackTillTimeParam, &mNoCastTillTimeParam,   &mToTheSkyVisualParam, &mToTheSkyTillTimeParam};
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
  mCustomAnimation.UpdateValue(true);
  if (mCore != nullptr) mCore->SetHidden(false);
}

void TrustedUnitParamSetComponent::RestrictCasting(ID<LogicImpact> impactId, EntityId casterId, Time tillTime) {
  mNoCastParam.Push(impactId, true);
  mNoCastTillTimeParam.Push(impactId, tillTime);
  Interrupt(impactId, casterId, false);
}

void TrustedUnitParamSetComponent::RestrictAttacking(ID<LogicImpact> impactId, EntityId casterId, Time tillTime) {
  mNoAttackParam.Push(impactId, true);
  mNoAttackTillTimeParam.Push(impactId, tillTime);
  Interrupt(impactId, casterId, true);
}

void TrustedUnitParamSetComponent::RestrictSelfMoving(ID<LogicImpact> impactId, Time moveReadiness) {
  mNoSelfMoveParam.Push(impactId, true);
  mNoSelfMoveTillTimeParam.Push(impactId, moveReadiness);
}

void TrustedUnitParamSetComponent::ToTheSky(ID<LogicImpact> impactId, Time tillTime, bool setVisual) {
  mToTheSkyTillTimeParam.Push(impactId, tillTime);
  if (setVisual) mToTheSkyVisualParam.Push(impactId, true);
}

void TrustedUnitParamSetComponent::SetCasting(AbilityCastType castType, Time tillTime) {
  if (mCore == nullptr) return;
  if (mCore->CastingType() != castType) mCore->SetCastingType(castType);
  mCore->SetCastingTillTime(tillTime);
}

void TrustedUnitParamSetComponent::Interrupt(ID<LogicImpact> impactId, EntityId restrictorId, bool isAttack) {
  if (!restrictorId.IsValid() || mCore == nullptr || GetOwner() == nullptr) return;
  const EntityId own = GetOwner()->Id();
  if (restrictorId == own) return;
  const AnimStateParam& current = mCustomAnimation.ActiveValue();
  if (current.AffectorId == own && current.AnimId != 1 && current.IsAttack == isAttack && mCore->Casting()) {
    mCustomAnimation.Push(impactId, AnimStateParam{restrictorId, 0, false});
  }
  if (mWorld != nullptr) mWorld->CompleteActiveAbilities(own, isAttack);
}

void TrustedUnitParamSetComponent::ApplyAnimation(const AnimStateParam& value) {
  if (mAnimationState == nullptr) return;
  if (value.AnimId != 0) {
    const float speed = value.IsAttack && mSpeedComponent != nullptr ? mSpeedComponent->AttackSpeed() : 1.0f;
    mAnimationState->SetStrongAnimation(value.AnimId, speed, mWorld != nullptr ? mWorld->TickStart() : Time::Zero());
  } else {
    mAnimationState->Idle();
  }
}

void TrustedUnitParamSetComponent::FillParameters(UnitParameterList& list) {
  list.insert(list.end(), mUnitParams.begin(), mUnitParams.end());
}

void TrustedUnitParamSetComponent::DeInit() {
  mAnimationState = nullptr;
  mSpeedComponent = nullptr;
  mWorld = nullptr;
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
  ComponentWrapper::DeInit();
}

}  // namespace Shared::Battle::Trusted
