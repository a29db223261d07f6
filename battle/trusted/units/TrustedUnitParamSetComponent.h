#pragma once

// The trusted side of a unit's restriction and state flags: each flag, the
// custom animation and the four till-times are unit parameters that impacts
// push under their ids; the active values are written into the replicated
// parameter component (the animation into the animation state). Also the
// unit's generation, a count of its revivals.

#include <array>
#include <cstdint>

#include "battle/common/entities/Components.h"
#include "battle/common/units/UnitAnimationStateComponent.h"
#include "battle/common/units/UnitMovementComponents.h"
#include "battle/common/units/UnitParamSetComponent.h"
#include "battle/trusted/entities/TrustedEntities.h"
#include "battle/trusted/entities/UnitLogicSet.h"
#include "battle/trusted/units/UnitParameter.h"

namespace Shared::Battle::Trusted {

class IServerWorld;

// The custom animation an impact plays: 0 is none.
struct AnimStateParam {
  Common::EntityId AffectorId = Common::EntityId::Invalid;
  uint8_t AnimId = 0;
  bool IsAttack = false;
  bool operator==(const AnimStateParam&) const = default;
};

class TrustedUnitParamSetComponent final
    : public Common::ComponentWrapper<Common::UnitParamSetComponent, Common::IUnitData>,
      public ITrustedUnitParams,
      public ITrustedUnitParamsProvider {
 public:
  static constexpr int32_t PARAMS_COUNT = 20;

  TrustedUnitParamSetComponent();
  static TrustedUnitParamSetComponent* Construct(Common::UnitParamSetComponent* paramSet,
                                                 Common::IUnitAnimationStateComponent* animState,
                                                 const Common::IUnitSpeedComponent* speedComponent,
                                                 IServerWorld* world);
  void Init(Common::UnitParamSetComponent* paramSet, Common::IUnitAnimationStateComponent* animState,
            const Common::IUnitSpeedComponent* speedComponent, IServerWorld* world);

  void RestrictCasting(ID<LogicImpact> impactId, Common::EntityId casterId, Time tillTime) override;
  void RestrictAttacking(ID<LogicImpact> impactId, Common::EntityId casterId, Time tillTime) override;
  void RestrictSelfMoving(ID<LogicImpact> impactId, Time moveReadiness) override;
  void RestrictSelfRotating(ID<LogicImpact> impactId) override { mNoSelfRotateParam.Push(impactId, true); }
  void RestrictForceMoving(ID<LogicImpact> impactId) override { mNoForceMoveParam.Push(impactId, true); }
  void RestrictAffects(ID<LogicImpact> impactId) override { mUnaffectableParam.Push(impactId, true); }
  void RestrictTargeting(ID<LogicImpact> impactId) override { mUntargetableParam.Push(impactId, true); }
  void RestrictTakeDamage(ID<LogicImpact> impactId) override { mInvulnerableParam.Push(impactId, true); }
  void RestrictControl(ID<LogicImpact> impactId) override { mRestrictControl.Push(impactId, true); }
  void Freeze(ID<LogicImpact> impactId) override { mFreezeParam.Push(impactId, true); }
  void Hide(ID<LogicImpact> impactId) override { mHiddenParam.Push(impactId, true); }
  void CatchLethalDamage(ID<LogicImpact> impactId) override { mCatchLethalDamage.Push(impactId, true); }
  void SetAnimation(ID<LogicImpact> impactId, Common::EntityId casterId, uint8_t animId, bool isAttack) override {
    mCustomAnimation.Push(impactId, AnimStateParam{casterId, animId, isAttack});
  }
  void SetCasting(Common::AbilityCastType castType, Time tillTime) override;
  void Silence(ID<LogicImpact> impactId) override { mSilence.Push(impactId, true); }
  void Disarm(ID<LogicImpact> impactId) override { mDisarm.Push(impactId, true); }
  void ToTheSky(ID<LogicImpact> impactId, Time tillTime, bool setVisual) override;
  int32_t UnitGeneration() const override { return mUnitGeneration; }

  void FillParameters(UnitParameterList& list) override;
  void OnRevive() { ++mUnitGeneration; }
  const AnimStateParam& CustomAnimation() const { return mCustomAnimation.ActiveValue(); }
  void DeInit() override;

 private:
  void Interrupt(ID<LogicImpact> impactId, Common::EntityId restrictorId, bool isAttack);
  void ApplyAnimation(const AnimStateParam& value);
  Common::UnitParamSetComponent* Core() const { return mCore; }

  Common::IUnitAnimationStateComponent* mAnimationState = nullptr;
  const Common::IUnitSpeedComponent* mSpeedComponent = nullptr;
  IServerWorld* mWorld = nullptr;
  int32_t mUnitGeneration = 0;
  std::array<IUnitParameter*, PARAMS_COUNT> mUnitParams{};
  UnitParamFlag mNoSelfMoveParam;
  UnitParamFlag mNoForceMoveParam;
  UnitParamFlag mNoSelfRotateParam;
  UnitParamFlag mNoAttackParam;
  UnitParamFlag mNoCastParam;
  UnitParameter<AnimStateParam> mCustomAnimation;
  UnitParamFlag mUnaffectableParam;
  UnitParamFlag mUntargetableParam;
  UnitParamFlag mInvulnerableParam;
  UnitParamFlag mFreezeParam;
  UnitParamFlag mHiddenParam;
  UnitParamFlag mCatchLethalDamage;
  UnitParamFlag mRestrictControl;
  UnitParamFlag mSilence;
  UnitParamFlag mDisarm;
  UnitParamLatestTime mNoSelfMoveTillTimeParam;
  UnitParamLatestTime mNoAttackTillTimeParam;
  UnitParamLatestTime mNoCastTillTimeParam;
  UnitParamFlag mToTheSkyVisualParam;
  UnitParamLatestTime mToTheSkyTillTimeParam;
};

}  // namespace Shared::Battle::Trusted
