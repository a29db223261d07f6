#pragma once

// The trusted side of a unit's restriction and state flags: each flag, the
// custom animation and the four till-times are unit parameters that impacts
// push under their ids; the active values are written into the replicated
// parameter component (the animation into the animation state). The logic
// set sees the twenty as one parameter that notes which of them each impact
// pushed into, so an impact's end reaches only those, in their fixed order,
// with direct calls. Also the unit's generation, a count of its revivals.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "battle/common/entities/Components.h"
#include "battle/common/units/UnitAnimationStateComponent.h"
#include "battle/common/units/UnitMovementComponents.h"
#include "battle/common/units/UnitParamSetComponent.h"
#include "battle/trusted/entities/TrustedEntities.h"
#include "battle/trusted/entities/UnitLogicSet.h"
#include "battle/trusted/units/UnitParameter.h"

namespace Shared::Battle::Trusted {

class IServerWorld;

// A value of the replicated parameter component, written by its own
// setter: a direct call, and none without a component.
template <auto Set>
struct CoreSetter {
  Common::UnitParamSetComponent* const* Core = nullptr;
  explicit operator bool() const { return true; }
  template <class T>
  void operator()(const T& value) const {
    if (*Core != nullptr) ((*Core)->*Set)(value);
  }
};
// A flag of the component: its setter changes nothing when the bit already
// holds the value, so the bit is read first and the call made only when it
// differs. `Inverted` bits hold the negation (shown for hidden).
template <Common::UnitParamSetComponent::Bit B, auto Set, bool Inverted = false>
struct CoreBit {
  Common::UnitParamSetComponent* const* Core = nullptr;
  explicit operator bool() const { return true; }
  void operator()(const bool& value) const {
    Common::UnitParamSetComponent* core = *Core;
    if (core == nullptr) return;
    const bool held = ((core->UnitFlags() >> B) & 1u) != 0;
    if (held != (Inverted ? !value : value)) (core->*Set)(value);
  }
};
template <Common::UnitParamSetComponent::Bit B, auto Set, bool Inverted = false>
using CoreFlag = UnitParamFlagOf<CoreBit<B, Set, Inverted>>;
template <auto Set>
using CoreTime = UnitParamLatestTimeOf<CoreSetter<Set>>;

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
  // The parameters in the order an impact's end visits them.
  enum Param : uint32_t {
    kNoSelfMove,
    kNoForceMove,
    kNoSelfRotate,
    kNoAttack,
    kNoCast,
    kUntargetable,
    kUnaffectable,
    kInvulnerable,
    kFreeze,
    kHidden,
    kCatchLethalDamage,
    kRestrictControl,
    kSilence,
    kDisarm,
    kCustomAnimation,
    kNoSelfMoveTillTime,
    kNoAttackTillTime,
    kNoCastTillTime,
    kToTheSkyVisual,
    kToTheSkyTillTime,
  };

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
  void RestrictSelfRotating(ID<LogicImpact> impactId) override { PushFlag<kNoSelfRotate>(mNoSelfRotateParam, impactId); }
  void RestrictForceMoving(ID<LogicImpact> impactId) override { PushFlag<kNoForceMove>(mNoForceMoveParam, impactId); }
  void RestrictAffects(ID<LogicImpact> impactId) override { PushFlag<kUnaffectable>(mUnaffectableParam, impactId); }
  void RestrictTargeting(ID<LogicImpact> impactId) override { PushFlag<kUntargetable>(mUntargetableParam, impactId); }
  void RestrictTakeDamage(ID<LogicImpact> impactId) override { PushFlag<kInvulnerable>(mInvulnerableParam, impactId); }
  void RestrictControl(ID<LogicImpact> impactId) override { PushFlag<kRestrictControl>(mRestrictControl, impactId); }
  void Freeze(ID<LogicImpact> impactId) override { PushFlag<kFreeze>(mFreezeParam, impactId); }
  void Hide(ID<LogicImpact> impactId) override { PushFlag<kHidden>(mHiddenParam, impactId); }
  void CatchLethalDamage(ID<LogicImpact> impactId) override {
    PushFlag<kCatchLethalDamage>(mCatchLethalDamage, impactId);
  }
  void SetAnimation(ID<LogicImpact> impactId, Common::EntityId casterId, uint8_t animId, bool isAttack) override {
    mPushes.Note(impactId, Bit(kCustomAnimation));
    mCustomAnimation.Push(impactId, AnimStateParam{casterId, animId, isAttack});
  }
  void SetCasting(Common::AbilityCastType castType, Time tillTime) override;
  void Silence(ID<LogicImpact> impactId) override { PushFlag<kSilence>(mSilence, impactId); }
  void Disarm(ID<LogicImpact> impactId) override { PushFlag<kDisarm>(mDisarm, impactId); }
  void ToTheSky(ID<LogicImpact> impactId, Time tillTime, bool setVisual) override;
  int32_t UnitGeneration() const override { return mUnitGeneration; }

  void FillParameters(UnitParameterList& list) override;
  void OnRevive() { ++mUnitGeneration; }
  const AnimStateParam& CustomAnimation() const { return mCustomAnimation.ActiveValue(); }
  void DeInit() override;

 private:
  // What the logic set holds of the twenty: for each impact (oldest
  // first) the mask of the parameters it pushed into. The set is told of an
  // impact's first push only.
  class Pushes final : public IUnitParameter {
   public:
    explicit Pushes(TrustedUnitParamSetComponent& owner) : mOwner(owner) {}
    void Remove(ID<LogicImpact> impactId) override;
    void Suppress(ID<LogicImpact> impactId, bool suppressed) override;
    bool Watch(IParameterWatcher* watcher, uint32_t index) override {
      mWatcher = watcher;
      mWatchIndex = index;
      return true;
    }
    // Before the entries go in, so that whatever their setters set off
    // finds them noted.
    void Note(ID<LogicImpact> impactId, uint32_t mask) {
      if (!mMasks.empty() && mMasks.back().Id == impactId) {
        Entry& last = mMasks.back();
        if ((last.Mask | mask) != last.Mask) ++mEpoch;
        last.Mask |= mask;
        return;
      }
      NoteOther(impactId, mask);
    }
    // The masks go; the watcher stays until the next Watch, as the
    // parameters' own watchers do.
    void Clear() {
      mMasks.clear();
      ++mEpoch;
    }

   private:
    struct Entry {
      ID<LogicImpact> Id;
      uint32_t Mask;
    };
    void NoteOther(ID<LogicImpact> impactId, uint32_t mask);
    template <bool Removing, class F>
    void ForEach(ID<LogicImpact> impactId, F&& f);
    // The index of the impact's entry, -1 without one.
    std::ptrdiff_t Find(ID<LogicImpact> impactId) const;
    // Its mask (0 without one), its index in `at`.
    uint32_t MaskOf(ID<LogicImpact> impactId, std::ptrdiff_t& at) const;

    TrustedUnitParamSetComponent& mOwner;
    std::vector<Entry> mMasks;
    IParameterWatcher* mWatcher = nullptr;
    uint32_t mWatchIndex = 0;
    // The highest id noted since the list was last empty.
    ID<LogicImpact> mHighestId = ID<LogicImpact>::Invalid;
    // Moves on with every change of the entries' places or masks.
    uint32_t mEpoch = 0;
  };

  static constexpr uint32_t Bit(Param p) { return uint32_t(1) << p; }
  template <Param P, class Flag>
  void PushFlag(Flag& flag, ID<LogicImpact> impactId) {
    mPushes.Note(impactId, Bit(P));
    flag.Push(impactId, true);
  }
  void Interrupt(ID<LogicImpact> impactId, Common::EntityId restrictorId, bool isAttack);
  void ApplyAnimation(const AnimStateParam& value);
  Common::UnitParamSetComponent* Core() const { return mCore; }

  Common::IUnitAnimationStateComponent* mAnimationState = nullptr;
  const Common::IUnitSpeedComponent* mSpeedComponent = nullptr;
  IServerWorld* mWorld = nullptr;
  // The owner's id, once an interrupt asked for it.
  Common::EntityId mOwnId = Common::EntityId::Invalid;
  int32_t mUnitGeneration = 0;
  using PS = Common::UnitParamSetComponent;
  CoreFlag<PS::NO_SELF_MOVE, &PS::SetNoSelfMove> mNoSelfMoveParam;
  CoreFlag<PS::NO_FORCE_MOVE, &PS::SetNoForceMove> mNoForceMoveParam;
  CoreFlag<PS::NO_SELF_ROTATE, &PS::SetNoSelfRotate> mNoSelfRotateParam;
  CoreFlag<PS::NO_ATTACK, &PS::SetNoAttack> mNoAttackParam;
  CoreFlag<PS::NO_CAST, &PS::SetNoCast> mNoCastParam;
  UnitParameter<AnimStateParam> mCustomAnimation;
  CoreFlag<PS::UNAFFECTABLE, &PS::SetUnaffectable> mUnaffectableParam;
  CoreFlag<PS::UNTARGETABLE, &PS::SetUntargetable> mUntargetableParam;
  CoreFlag<PS::INVULNERABLE, &PS::SetInvulnerable> mInvulnerableParam;
  CoreFlag<PS::FREEZE, &PS::SetFreeze> mFreezeParam;
  CoreFlag<PS::SHOWN, &PS::SetHidden, true> mHiddenParam;
  CoreFlag<PS::CATCH_LETAL_DAMAGE, &PS::SetCatchLetalDamage> mCatchLethalDamage;
  CoreFlag<PS::UNCONTROLLABLE, &PS::SetUncontrollable> mRestrictControl;
  CoreFlag<PS::SILENCE, &PS::SetSilence> mSilence;
  CoreFlag<PS::DISARM, &PS::SetDisarm> mDisarm;
  CoreTime<&PS::SetSelfMoveReadiness> mNoSelfMoveTillTimeParam;
  CoreTime<&PS::SetNoAttackTillTime> mNoAttackTillTimeParam;
  CoreTime<&PS::SetNoCastTillTime> mNoCastTillTimeParam;
  CoreFlag<PS::IN_THE_SKY_VISUAL, &PS::SetInTheSkyVisual> mToTheSkyVisualParam;
  CoreTime<&PS::SetToTheSky> mToTheSkyTillTimeParam;
  Pushes mPushes{*this};
};

}  // namespace Shared::Battle::Trusted
