/*
 * Supplies the positions a unit is drawn at and runs its strategy's commands, in a plain and a
 * predicted form. The predicted provider wraps a plain one and answers from the prediction
 * component while its flag is set, and from the wrapped provider otherwise. The predicted
 * behaviour sets that flag whenever the strategy gains or loses user control. It shares the
 * provider and the prediction component: movement gathered on position changes is handed over when
 * a chunk is applied, time is advanced in PrepareInterpolation, and strategy commands pass through
 * in Process.
 */
#include "client/battle/world/InterpolatedPosition.h"

#include "client/battle/world/UserStrategy.h"
#include "core/diag/Diagnostics.h"
#include "core/pools/ObjectPool.h"

namespace Client::Battle::Untrusted {

// --- InterpolatedPositionProvider -------------------------------------------------------

InterpolatedPositionProvider* InterpolatedPositionProvider::Construct(const Common::IPositionProvider* positionProvider,
                                                                      const IInterpolatorProvider* interpolator) {
  InterpolatedPositionProvider* provider = Shared::ObjectPool<InterpolatedPositionProvider>::Allocate();
  provider->Init(positionProvider, interpolator);
  return provider;
}

void InterpolatedPositionProvider::GetFuturePosition(Geom2d::Vector& position, Geom2d::Rotation& direction) const {
  // Without a position source both outputs keep the caller's values, so callers should initialise
  // them first.
  if (mPositionComponent == nullptr) return;
  // The fraction 1.0 asks for the end of the chunk, whatever the interpolator's current time is.
  mPositionComponent->GetPosition(1.0f, position, direction);
}

void InterpolatedPositionProvider::GetNicePosition(Geom2d::Vector& position, Geom2d::Rotation& direction) const {
  if (mPositionComponent == nullptr) return;
  // With no interpolator the fraction falls back to 1.0, which gives the same result as
  // GetFuturePosition.
  const float t = mInterpolator != nullptr ? mInterpolator->NormalizedTime() : 1.0f;
  mPositionComponent->GetPosition(t, position, direction);
}

DeltaTime InterpolatedPositionProvider::TargetLag() const {
  return mInterpolator != nullptr ? mInterpolator->TargetLag() : DeltaTime::Zero();
}

Time InterpolatedPositionProvider::ViewTime() const {
  return mInterpolator != nullptr ? mInterpolator->Cursor() : Time::Zero();
}

TimeSpan InterpolatedPositionProvider::AllowedTimeSpan() const {
  return mInterpolator != nullptr ? mInterpolator->AllowedTimeSpan() : TimeSpan::Empty();
}

TimeSpan InterpolatedPositionProvider::CurrentChunkTimeSpan() const {
  return mInterpolator != nullptr ? mInterpolator->CurrentChunkTimeSpan() : TimeSpan::Empty();
}

Geom2d::Vector InterpolatedPositionProvider::InterpolatedSpeed() const {
  if (mPositionComponent == nullptr || mInterpolator == nullptr) return Geom2d::Vector::Zero;
  const double seconds = mInterpolator->ChunkLength().Seconds();
  // Guards the division below against an empty or nearly empty chunk. For a normal one, a path of
  // (3, 0) over 0.1 s gives (30, 0).
  if (seconds < 0.00001) return Geom2d::Vector::Zero;
  return mPositionComponent->ChunkPath() / float(seconds);
}

// --- InterpolatedPositionProviderPredicted ------------------------------------------------

InterpolatedPositionProviderPredicted* InterpolatedPositionProviderPredicted::Construct(
    InterpolatedPositionProvider* interpolatedPosition, IPredictionComponent* predictionComponent) {
  auto* provider = Shared::ObjectPool<InterpolatedPositionProviderPredicted>::Allocate();
  provider->mInterpolatedPosition = interpolatedPosition;
  provider->mPedictionComponent = predictionComponent;
  return provider;
}

void InterpolatedPositionProviderPredicted::GetFuturePosition(Geom2d::Vector& position,
                                                              Geom2d::Rotation& direction) const {
  // Both the flag and the component are needed; if either is missing, the wrapped provider
  // answers. It is used without a null check, so it must be set before any position is asked for.
  if (mIsPrediction && mPedictionComponent != nullptr) {
    mPedictionComponent->GetPredictedServerPosition(position, direction);
  } else {
    mInterpolatedPosition->GetFuturePosition(position, direction);
  }
}

void InterpolatedPositionProviderPredicted::GetNicePosition(Geom2d::Vector& position,
                                                            Geom2d::Rotation& direction) const {
  if (mIsPrediction && mPedictionComponent != nullptr) {
    mPedictionComponent->GetPredictedPosition(position, direction);
  } else {
    mInterpolatedPosition->GetNicePosition(position, direction);
  }
}

// Keeps a sliding window of recent frame lengths, with mVisualTickLen as their running sum, and
// counts how many frames the lag covers. Every Put or TryPop must change the sum by the same
// amount, or the two drift apart.
void InterpolatedPositionProviderPredicted::UpdatePredictedVisualTicks(DeltaTime dTime, DeltaTime interpolationLag) {
  mVisualTicks.Put(dTime);
  mVisualTickLen += dTime;
  // Drops the oldest frame only while the remaining ones still cover the lag, so the window stays
  // as short as it can be without falling below it. With a zero lag it empties completely.
  while (mVisualTicks.Count() > 0 && mVisualTickLen - mVisualTicks.Head() >= interpolationLag) {
    DeltaTime oldest;
    mVisualTicks.TryPop(oldest);
    mVisualTickLen -= oldest;
  }
  mPredictedVisualTicks = float(mVisualTicks.Count());
  if (mVisualTickLen > interpolationLag) {
    // The oldest frame is usually covered only in part, so the uncovered share is subtracted. With
    // three 16 ms frames and a lag of 40 ms the sum is 48, the excess 8, and the result 3 - 8/16 =
    // 2.5. A zero-length head is skipped because it would be the divisor.
    if (mVisualTicks.Count() > 0 && !mVisualTicks.Head().IsZero()) {
      mPredictedVisualTicks -= (mVisualTickLen - interpolationLag) / mVisualTicks.Head();
    }
  } else {
    DBG::Diagnostics::Assert(interpolationLag == mVisualTickLen, "Interpolation times corruption!");
  }
  DBG::Diagnostics::Assert(mVisualTickLen >= DeltaTime::Zero() && mPredictedVisualTicks >= 0.0f,
                           "Interpolation times corruption!");
}

void InterpolatedPositionProviderPredicted::Collect() {
  // The wrapped provider is owned and goes back with this object, while the prediction component
  // is merely forgotten. The rest is reset so that a reused pool object starts with an empty
  // window and prediction off.
  Shared::Collectable::Free(mInterpolatedPosition);
  mPedictionComponent = nullptr;
  mVisualTicks.Clear();
  mVisualTickLen = DeltaTime::Zero();
  mPredictedVisualTicks = 0.0f;
  mIsPrediction = false;
}

// --- BehaviourComponent -------------------------------------------------------------------

BehaviourComponent* BehaviourComponent::Construct(Common::UnitData* owner,
                                                  EntityDomainImpl::UserStrategyComponent* strategyComponent) {
  BehaviourComponent* component = Shared::ObjectPool<BehaviourComponent>::Allocate();
  component->Init(owner, strategyComponent);
  return component;
}

void BehaviourComponent::Init(Common::UnitData* owner, EntityDomainImpl::UserStrategyComponent* strategyComponent) {
  SetOwner(owner);
  mStrategyComponent = strategyComponent;
}

void BehaviourComponent::Process(bool paused, ICommandWriter& cmdAccumulator, TimeSpan) {
  if (mStrategyComponent != nullptr) mStrategyComponent->Tick(paused, mCommands);
  // The strategy writes into a private queue that is forwarded and then emptied, so a command goes
  // out in one tick and is not repeated in the next. The copy also runs when there is no strategy.
  mCommands.CopyTo(cmdAccumulator);
  mCommands.Clear();
}

void BehaviourComponent::DeInit() {
  mStrategyComponent = nullptr;
  mCommands.Clear();
  BaseComponent::DeInit();
}

// --- BehaviourComponentPredicted -------------------------------------------------------------

BehaviourComponentPredicted* BehaviourComponentPredicted::Construct(
    Common::UnitData* owner, IUntrustedWorld* world, EntityDomainImpl::UserStrategyComponent* strategyComponent,
    InterpolatedPositionProviderPredicted* positionProvider, IPredictionComponent* predictionComponent) {
  auto* component = Shared::ObjectPool<BehaviourComponentPredicted>::Allocate();
  component->InitConstruct(owner, world, strategyComponent, positionProvider, predictionComponent);
  return component;
}

void BehaviourComponentPredicted::InitConstruct(Common::UnitData* owner, IUntrustedWorld* world,
                                                EntityDomainImpl::UserStrategyComponent* strategyComponent,
                                                InterpolatedPositionProviderPredicted* positionProvider,
                                                IPredictionComponent* predictionComponent) {
  SetOwner(owner);
  mWorld = world;
  mStrategyComponent = strategyComponent;
  mPositionProvider = positionProvider;
  mPredictionComponent = predictionComponent;
  // The inner plain component does the strategy ticking; this one only decides where the resulting
  // commands go.
  mBehaviourComponent = BehaviourComponent::Construct(owner, strategyComponent);
  if (mStrategyComponent != nullptr) {
    mStrategySubscription = mStrategyComponent->SubscribeActiveStrategyChanged([this] { OnStrategyChanged(); });
  }
  if (owner != nullptr && owner->PositionComponent() != nullptr) {
    mPositionSubscription =
        owner->PositionComponent()->SubscribePositionChanged([this](Geom2d::Vector) { OnPositionChanged(); });
  }
  // SwitchOff first sets a known state with the flag false, against which OnStrategyChanged then
  // compares. That explicit call turns prediction on at once if the strategy is already under user
  // control; in the opposite order it would be switched off again.
  SwitchOff();
  OnStrategyChanged();
}

void BehaviourComponentPredicted::OnStrategyChanged() {
  const bool userControl = mStrategyComponent != nullptr && mStrategyComponent->HasUserControl();
  // Acts on transitions only, so a strategy change that keeps user control does not reset a
  // running prediction.
  if (userControl && !mPredictionEnabled) {
    SwitchOn();
  } else if (!userControl && mPredictionEnabled) {
    SwitchOff();
  }
}

void BehaviourComponentPredicted::SwitchOn() {
  if (mOwner != nullptr && mOwner->AnimationStateComponent() != nullptr) {
    // The callback captures this object, so SwitchOff has to remove it before the object is
    // released; DeInit does so.
    mOwner->AnimationStateComponent()->SetOnBeforeProcessChangeFlag([this] { SetAnimationMoveFlags(); });
  }
  if (mPositionProvider != nullptr) mPositionProvider->SetIsPrediction(true);
  if (mPredictionComponent != nullptr) mPredictionComponent->ResetPrediction();
  mPredictionEnabled = true;
}

void BehaviourComponentPredicted::SwitchOff() {
  if (mOwner != nullptr && mOwner->AnimationStateComponent() != nullptr) {
    mOwner->AnimationStateComponent()->SetOnBeforeProcessChangeFlag(nullptr);
  }
  if (mPositionProvider != nullptr) mPositionProvider->SetIsPrediction(false);
  mPredictionEnabled = false;
}

void BehaviourComponentPredicted::SetAnimationMoveFlags() {
  if (mOwner == nullptr || mPredictionComponent == nullptr || mOwner->AnimationStateComponent() == nullptr) return;
  const float speedUp = mOwner->SpeedComponent() != nullptr ? mOwner->SpeedComponent()->SpeedUp() : 0.0f;
  mOwner->AnimationStateComponent()->SetMoveFlags(mPredictionComponent->GetPredictedAnimationState(), speedUp);
}

void BehaviourComponentPredicted::OnPositionChanged() {
  if (mOwner == nullptr || mOwner->PositionComponent() == nullptr) return;
  Common::IUnitPositionComponent* position = mOwner->PositionComponent();
  // Several position changes may arrive before OnChunkApplied, so their external shares add up: a
  // path of (4, 0) with a factor of 0.25 adds (1, 0). The collision type is not merged; the latest
  // one wins.
  mAccumulatedForceMovement = mAccumulatedForceMovement + position->ChunkPath() * position->ExternalMovePercentage();
  mForceMovementCollisionType = position->CollisionType();
}

void BehaviourComponentPredicted::OnChunkApplied() {
  if (mPredictionComponent != nullptr && mPositionProvider != nullptr) {
    mPredictionComponent->AddForceChunk(mAccumulatedForceMovement, mPositionProvider->CurrentChunkTimeSpan().Length(),
                                        mForceMovementCollisionType);
  }
  // Cleared even when nothing was handed over, so that movement from one chunk does not leak into
  // the next.
  mAccumulatedForceMovement = Geom2d::Vector::Zero;
  mForceMovementCollisionType = Common::MoveCollisionType::WithCollisions;
}

void BehaviourComponentPredicted::PrepareInterpolation(DeltaTime dTime) {
  if (mPositionProvider == nullptr || mPredictionComponent == nullptr) return;
  // The time still to be shown in the current chunk: a chunk ending at 1200 ms with the view at
  // 1150 ms gives 50 ms.
  const DeltaTime forceLag = mPositionProvider->CurrentChunkTimeSpan().End() - mPositionProvider->ViewTime();
  mPredictionComponent->AdvanceTime(forceLag, dTime);
  if (mWorld != nullptr) {
    mPositionProvider->UpdatePredictedVisualTicks(dTime, mWorld->VisualTime() - mPositionProvider->ViewTime());
  }
}

void BehaviourComponentPredicted::Process(bool paused, ICommandWriter& cmdAccumulator, TimeSpan curIdlePeriod) {
  if (mBehaviourComponent != nullptr) mBehaviourComponent->Process(paused, mCommandsBuffer, curIdlePeriod);
  if (mPredictionComponent != nullptr) {
    // The prediction receives the commands even while it is switched off, with the flag telling it
    // so. Without a prediction component they are forwarded unchanged and in order.
    mPredictionComponent->Process(mCommandsBuffer, cmdAccumulator, curIdlePeriod, mPredictionEnabled);
  } else {
    for (int32_t i = 0; i < mCommandsBuffer.Count(); ++i) cmdAccumulator.Push(mCommandsBuffer[i]);
  }
  mCommandsBuffer.Clear();
}

void BehaviourComponentPredicted::SkipTime(DeltaTime dTime) {
  if (mPredictionComponent != nullptr) mPredictionComponent->SkipTime(dTime);
}

void BehaviourComponentPredicted::DeInit() {
  if (mOwner != nullptr) {
    mCommandsBuffer.Clear();
    // Must run while the owner, provider and strategy pointers are still set, since switching off
    // and unsubscribing go through them. Both subscriptions capture this object and have to end
    // before it can be reused.
    SwitchOff();
    if (mStrategyComponent != nullptr) mStrategyComponent->UnsubscribeActiveStrategyChanged(mStrategySubscription);
    if (mOwner->PositionComponent() != nullptr) {
      mOwner->PositionComponent()->UnsubscribePositionChanged(mPositionSubscription);
    }
    Shared::Collectable::Free(mBehaviourComponent);
    mStrategySubscription = 0;
    mPositionSubscription = 0;
    mWorld = nullptr;
    mStrategyComponent = nullptr;
    mPositionProvider = nullptr;
    mPredictionComponent = nullptr;
  }
  BaseComponent::DeInit();
}

}  // namespace Client::Battle::Untrusted
