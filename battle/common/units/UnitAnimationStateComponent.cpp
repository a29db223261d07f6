/*
 * Decides which animation a unit shows, choosing between run or idle, a strong animation, a named
 * custom one and a named temporary idle, and passes the choice on to other sides. The setters
 * change the core state or one of the two named animations, mark that part as changed and finish
 * in SendChanges, which reports the marked parts and clears the marks. Received state takes
 * another path: ApplyEvent and ReadWriteFull write the fields directly and mark nothing, so it is
 * not sent on. A dead owner overrides the stored state when it is read and blocks most setters.
 */
#include "battle/common/units/UnitAnimationStateComponent.h"

#include "battle/common/units/UnitData.h"
#include "log/Log.h"
#include "serializer/binary/IBinarySerializer.h"

namespace Shared::Battle::Common {

using Battle::AnimationTolvaneHelper;
using ComponentEvents::UnitAnimationStateCustomAnimationEvent;
using ComponentEvents::UnitAnimationStateTmpIdleAnimationEvent;

namespace {

// Keeps a null name apart from an empty one: null becomes nullopt, which matters where names are
// compared as optionals.
std::optional<std::string> NameOf(const Shared::Union::StringStruct<Shared::Union::Bytes23>& name) {
  if (name.IsNull()) return std::nullopt;
  return name.ToString();
}

}  // namespace

UnitAnimationStateComponent* UnitAnimationStateComponent::Construct(UnitData* owner) {
  UnitAnimationStateComponent* component = Shared::ObjectPool<UnitAnimationStateComponent>::Allocate();
  component->Init(owner);
  return component;
}

// Resets the core state and the change marks only. The names and the need and shown flags are
// cleared by DeInit, so it has to run before an object is used again.
void UnitAnimationStateComponent::Init(UnitData* owner) {
  SetOwner(owner);
  mOwnerData = owner;
  mCore.ClearState();
  mChangedCore = false;
  mChangedTmpIdleAnimation = false;
  mChangedCustomAnimation = false;
  // The handler looks up the action each time it fires, so the action may be set later or stay
  // empty. It captures this and must be removed in DeInit.
  mBeforeSubscription = OnBeforeProcessChangeFlag.Add([this] {
    if (mBeforeProcessingAction) mBeforeProcessingAction();
  });
}

// Without an owner the unit counts as alive.
bool UnitAnimationStateComponent::OwnerDead() const { return mOwnerData != nullptr && !mOwnerData->IsUnitAlive(); }

// Death is not written into mCore; it only changes what is reported, here and in AnimationId.
AnimState UnitAnimationStateComponent::CurrAnimState() const {
  return OwnerDead() ? AnimState::StrongAnim : mCore.State();
}

uint8_t UnitAnimationStateComponent::AnimationId() const {
  return OwnerDead() ? mCore.DeathAnimationId() : mCore.AnimationId();
}

std::string UnitAnimationStateComponent::AnimationName() const {
  switch (CurrAnimState()) {
    case AnimState::TmpCustomIdle:
      return mTmpIdleAnimationName.value_or(std::string());
    case AnimState::CustomAnim:
      return mCustomAnimationName.value_or(std::string());
    default: {
      // An id the name table lacks shows as no name.
      const std::string* name = AnimationHelper::Instance().GetAnimation(mCore.AnimationId());
      return name != nullptr ? *name : std::string();
    }
  }
}

void UnitAnimationStateComponent::TryShowTmpIdleAnimation() {
  if (!mIsNeedTmpIdleAnimationSet) return;
  // A blocked request keeps its need flag, so a later Idle can try it again.
  if (mCore.State() == AnimState::StrongAnim || mCore.State() == AnimState::CustomAnim) return;
  mIsNeedTmpIdleAnimationSet = false;
  mIsTmpIdleAnimationSet = true;
  if (mCore.SetAnimState(AnimState::TmpCustomIdle, AnimationTolvaneHelper::ID_NONE)) mChangedCore = true;
  mChangedTmpIdleAnimation = true;
}

// Affects only a temporary idle already shown; one still waiting keeps its name and its need flag.
void UnitAnimationStateComponent::DropShownTmpIdle() {
  if (!mIsTmpIdleAnimationSet) return;
  mIsTmpIdleAnimationSet = false;
  mTmpIdleAnimationName.reset();
  mChangedTmpIdleAnimation = true;
}

// The waiting temporary idle is tried before the state falls back to idle, so one blocked by a
// strong animation has to wait for a later call. A custom animation that is still needed is not
// replaced.
void UnitAnimationStateComponent::Idle() {
  if (OwnerDead()) return;
  TryShowTmpIdleAnimation();
  const AnimState state = mCore.State();
  if (state != AnimState::TmpCustomIdle && state != AnimState::Idle && !mIsNeedCustomAnimation &&
      !mIsTmpIdleAnimationSet) {
    if (mCore.SetIdle()) mChangedCore = true;
  }
  SendChanges();
}

void UnitAnimationStateComponent::SetMoveFlags(uint8_t moveFlags, float spead) {
  if (OwnerDead()) return;
  // The flags go to the core even during a strong or custom animation; only the choice of run or
  // idle below is held back then.
  if (mCore.SetMoveFlags(moveFlags)) {
    DropShownTmpIdle();
    mChangedCore = true;
  }
  if (mCore.State() != AnimState::StrongAnim && mCore.State() != AnimState::CustomAnim) {
    if (mCore.SetRunOrIdle(AnimationTolvaneHelper::IsAnyNotBack(moveFlags), spead)) mChangedCore = true;
  }
  SendChanges();
}

// Has no check for a dead owner, unlike the other setters. The two error logs do not stop the
// call, and a custom animation takes precedence over it.
void UnitAnimationStateComponent::SetStrongAnimation(uint8_t animId, float spead, Time startTime) {
  if (animId == AnimationTolvaneHelper::ID_RUN) Log::e("Use special methods to set animation '{0}'", animId);
  if (animId == AnimationTolvaneHelper::ID_NONE) Log::e("Anim is empty");
  // Repeating the running animation must not restart it: with id 7 at speed 1 already strong, a
  // second call with 7, 1 and a later start time changes nothing. Another speed does go through.
  const bool same = mCore.State() == AnimState::StrongAnim && mCore.AnimationId() == animId && mCore.Speed() == spead;
  if (mCore.State() != AnimState::CustomAnim && !same) {
    DropShownTmpIdle();
    if (mCore.SetAnimState(AnimState::StrongAnim, animId, spead, startTime)) mChangedCore = true;
  }
  SendChanges();
}

// Unlike Idle, this leaves a strong or custom animation running. After Idle has sent the changes,
// the last call finds no marks and does nothing.
void UnitAnimationStateComponent::TrySetIdle() {
  if (OwnerDead()) return;
  const AnimState state = mCore.State();
  if (state == AnimState::Run || state == AnimState::Idle || state == AnimState::TmpCustomIdle) Idle();
  SendChanges();
}

void UnitAnimationStateComponent::SetTmpIdleAnimation(const std::optional<std::string>& animationName) {
  if (OwnerDead()) return;
  mTmpIdleAnimationName = animationName;
  if (animationName && !animationName->empty()) {
    mIsNeedTmpIdleAnimationSet = true;
    TryShowTmpIdleAnimation();
  }
  // Marked even when the animation could not be shown yet, so the waiting request and its name are
  // sent too.
  mChangedTmpIdleAnimation = true;
  SendChanges();
}

// Replaces a strong animation as well as an earlier custom one. The need flag then keeps Idle from
// ending it until TurnOffCustomAnimation gets the same name.
void UnitAnimationStateComponent::TurnOnCustomAnimation(const std::optional<std::string>& animationName, bool isLoop) {
  if (OwnerDead()) return;
  mCustomAnimationName = animationName;
  mIsCustomAnimationLoop = isLoop;
  mIsNeedCustomAnimation = true;
  if (mCore.SetAnimState(AnimState::CustomAnim, AnimationTolvaneHelper::ID_NONE)) mChangedCore = true;
  mChangedCustomAnimation = true;
  SendChanges();
}

void UnitAnimationStateComponent::TurnOffCustomAnimation(const std::optional<std::string>& animationName) {
  if (OwnerDead()) return;
  // Only the current name can switch off: after turning on "a" and then "b", turning off "a" is
  // ignored and "b" goes on.
  if (animationName != mCustomAnimationName) return;
  mIsNeedCustomAnimation = false;
  mCustomAnimationName.reset();
  mIsCustomAnimationLoop = false;
  mChangedCustomAnimation = true;
  // The need flag is already cleared, so Idle may leave the custom state; it also sends the change
  // marked above.
  Idle();
}

// A master sends one event for each marked part, core first; any other side only flags the
// component as changed, once for all parts. Clearing the marks on both paths keeps a change from
// being reported twice.
void UnitAnimationStateComponent::SendChanges() {
  if (IsMaster()) {
    if (mChangedCore) SendEvent(EventUnion::ConstructUnitAnimationStateCore(mCore));
    if (mChangedCustomAnimation) {
      UnitAnimationStateCustomAnimationEvent evt;
      evt.CustomAnimationName = ComponentEvents::ShortName(mCustomAnimationName);
      evt.SetIsNeedCustomAnimation(mIsNeedCustomAnimation);
      evt.SetIsCustomAnimationLoop(mIsCustomAnimationLoop);
      SendEvent(EventUnion::ConstructUnitAnimationStateCustomAnimation(evt));
    }
    if (mChangedTmpIdleAnimation) {
      UnitAnimationStateTmpIdleAnimationEvent evt;
      evt.TmpIdleAnimationName = ComponentEvents::ShortName(mTmpIdleAnimationName);
      evt.SetIsTmpIdleAnimationSet(mIsTmpIdleAnimationSet);
      evt.SetIsNeedTmpIdleAnimationSet(mIsNeedTmpIdleAnimationSet);
      SendEvent(EventUnion::ConstructUnitAnimationStateTmpIdleAnimation(evt));
    }
  } else if (mChangedCore || mChangedCustomAnimation || mChangedTmpIdleAnimation) {
    SetChanged();
  }
  mChangedCore = false;
  mChangedCustomAnimation = false;
  mChangedTmpIdleAnimation = false;
}

// Packs a speed into hundredths, cutting off the rest: 1.5 gives 150, and 2.3f, stored slightly
// below 2.3, gives 229. Anything from 2.55 up gives 254.
uint8_t UnitAnimationStateComponent::PackSpeed(float speed) {
  float clamped = speed;
  // Written as a negation so that NaN, which fails every comparison, also becomes 0.
  if (!(clamped > 0.0f)) clamped = 0.0f;
  if (clamped > 2.549999952f) clamped = 2.549999952f;
  // In double: the float product of 2.55 and 100 rounds up to 255.
  return uint8_t(uint32_t(double(clamped) * 100.0));
}

// One routine for both directions, so the order of the fields is the format and reader and writer
// must agree on it. It works on local copies, and a read that ends in an exception leaves the
// component as it was.
void UnitAnimationStateComponent::ReadWriteFull(Serializer::IBinarySerializer& serializer) {
  ComponentEvents::UnitAnimationStateChangeEvent core = mCore;
  bool needTmp = mIsNeedTmpIdleAnimationSet;
  bool shownTmp = mIsTmpIdleAnimationSet;
  std::optional<std::string> tmpName = mTmpIdleAnimationName;
  bool needCustom = mIsNeedCustomAnimation;
  std::optional<std::string> customName = mCustomAnimationName;
  bool loop = mIsCustomAnimationLoop;
  serializer.Field("State");
  core.Serialize(serializer);
  serializer.Field("IsNeedTmpIdleAnimationSet");
  serializer.Add(needTmp);
  serializer.Field("IsTmpIdleAnimationSet");
  serializer.Add(shownTmp);
  serializer.Field("TmpIdleAnimationName");
  serializer.Add(tmpName);
  serializer.Field("IsNeedCustomAnimation");
  serializer.Add(needCustom);
  serializer.Field("CustomAnimationName");
  serializer.Add(customName);
  serializer.Field("IsCustomAnimationLoop");
  serializer.Add(loop);
  if (!serializer.isReader()) return;
  mCore = core;
  mIsNeedTmpIdleAnimationSet = needTmp;
  mIsTmpIdleAnimationSet = shownTmp;
  mTmpIdleAnimationName = std::move(tmpName);
  mIsNeedCustomAnimation = needCustom;
  mCustomAnimationName = std::move(customName);
  mIsCustomAnimationLoop = loop;
}

// Each event replaces only its own part, so the core state and the names can arrive separately.
// False means the event belongs to none of the three parts.
bool UnitAnimationStateComponent::ApplyEvent(EventUnion& evt) {
  switch (evt.Type()) {
    case EventUnion::EventUnionType::UnitAnimationStateCustomAnimation: {
      const UnitAnimationStateCustomAnimationEvent& e = evt.UnitAnimationStateCustomAnimation();
      mIsNeedCustomAnimation = e.IsNeedCustomAnimation();
      mIsCustomAnimationLoop = e.IsCustomAnimationLoop();
      mCustomAnimationName = NameOf(e.CustomAnimationName);
      return true;
    }
    case EventUnion::EventUnionType::UnitAnimationStateTmpIdleAnimation: {
      const UnitAnimationStateTmpIdleAnimationEvent& e = evt.UnitAnimationStateTmpIdleAnimation();
      mIsNeedTmpIdleAnimationSet = e.IsNeedTmpIdleAnimationSet();
      mIsTmpIdleAnimationSet = e.IsTmpIdleAnimationSet();
      mTmpIdleAnimationName = NameOf(e.TmpIdleAnimationName);
      return true;
    }
    case EventUnion::EventUnionType::UnitAnimationStateCore:
      mCore = evt.UnitAnimationStateCore();
      return true;
    default:
      return false;
  }
}

void UnitAnimationStateComponent::DeInit() {
  mTmpIdleAnimationName.reset();
  mCustomAnimationName.reset();
  mIsNeedCustomAnimation = false;
  mIsCustomAnimationLoop = false;
  mIsNeedTmpIdleAnimationSet = false;
  mIsTmpIdleAnimationSet = false;
  mCore = ComponentEvents::UnitAnimationStateChangeEvent{};
  mCore.ClearState();
  mChangedCore = false;
  mChangedTmpIdleAnimation = false;
  mChangedCustomAnimation = false;
  // Init adds a new handler on each use, so leaving this one would make the action run twice after
  // the object is reused.
  OnBeforeProcessChangeFlag.Remove(mBeforeSubscription);
  mBeforeSubscription = 0;
  mBeforeProcessingAction = nullptr;
  mOwnerData = nullptr;
  EventBasedChangeableComponent::DeInit();
}

}  // namespace Shared::Battle::Common
