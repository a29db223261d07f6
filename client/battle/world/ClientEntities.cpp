/*
 * Binds units and dispatches of the battle data to the client world, giving them smoothed
 * positions and per-frame updates. A unit gets either plain interpolation or, for the player's own
 * hero, prediction on top of it, and its behaviour sends strategy commands. Both kinds stamp the
 * server time of their last data update and last move, and PrepareInterpolation compares these
 * stamps to end a stale movement chunk. Units are built with new and finished by PostConstruct,
 * while dispatches come from a pool and are bound by InitConstruct and unbound by Clear.
 */
#include "client/battle/world/ClientEntities.h"

#include "battle/common/descriptions/UnitClass.h"
#include "core/pools/ObjectPool.h"

namespace Client::Battle::Untrusted::EntityDomainImpl {

// --- UnitImpl ---------------------------------------------------------------------------

UnitImpl::UnitImpl(Common::UnitData* baseUnit, IUntrustedWorld* world) : UnitWrapper(baseUnit), mWorld(world) {
  baseUnit->SetUntrustedUnit(this);
  mHealth = baseUnit->HealthComponent();
  if (mHealth != nullptr) mDieReviveSubscription = mHealth->OnDieRevive.Add([this](bool alive) { OnDieRevive(alive); });
}

// The qualified call runs this class's part only, since a derived object is already gone here.
// Running after an earlier Destroy does no harm: the subscriptions are zero and the world, health
// and behaviour pointers null by then.
UnitImpl::~UnitImpl() { UnitImpl::Destroy(); }

// Called from the derived constructor once the strategies exist, because the behaviour built here
// takes StrategyComponent(). The stamps start at the current times, so the first
// PrepareInterpolation does not count the time before the unit's creation.
void UnitImpl::PostConstruct(const PredictionConstruction& predictionConstruction) {
  Common::UnitData* data = Data();
  mVisualTime = mWorld->VisualTime();
  mUpdateTime = mWorld->ServerTime();
  mPositionUpdateTime = mUpdateTime;
  if (Common::IUnitPositionComponent* position = data->PositionComponent()) {
    mPositionSubscription = position->SubscribePositionChanged([this](Geom2d::Vector) {
      if (mWorld != nullptr) mPositionUpdateTime = mWorld->ServerTime();
    });
  }
  // Prediction needs all of these at once: a transport that is not shared, a unit of the world's
  // own role, a hero class and a prediction length above zero.
  const bool prediction = !mWorld->IsSharedTransport() && data->Role() == mWorld->Role() &&
                          ClassType().Matches(Common::UnitClassType::Hero, false) &&
                          mWorld->MaxPredictionLength() > DeltaTime::Zero();
  InterpolatedPositionProvider* interpolated =
      InterpolatedPositionProvider::Construct(data->PositionComponent(), &mWorld->InterpolatorProvider());
  // The callback may be empty or return null; the unit then falls back to the plain branch below,
  // even though it qualified for prediction.
  if (prediction && predictionConstruction) mPredictionComponent = predictionConstruction();
  if (mPredictionComponent != nullptr) {
    // The predicted provider wraps the interpolated one, and the behaviour needs both it and the
    // prediction component, which fixes the order of construction.
    auto* predicted = InterpolatedPositionProviderPredicted::Construct(interpolated, mPredictionComponent);
    mInterpolatedPositionProvider = predicted;
    auto* behaviour =
        BehaviourComponentPredicted::Construct(data, mWorld, StrategyComponent(), predicted, mPredictionComponent);
    mBehaviour = behaviour;
    OnCreated();
    // Covers the gap between the visual time and the end of the current tick: with the tick ending
    // at 1050 and a visual time of 1000, 50 is skipped.
    behaviour->SkipTime(mWorld->TickEnd() - mVisualTime);
  } else {
    mInterpolatedPositionProvider = interpolated;
    mBehaviour = BehaviourComponent::Construct(data, StrategyComponent());
    OnCreated();
  }
  // Subscribed last, when the behaviour is in place. The handler captures this, so Destroy must
  // unsubscribe before the unit goes away.
  mChunkAppliedSubscription = mWorld->InterpolatorProvider().SubscribeChunkApplied([this] {
    if (mBehaviour != nullptr) mBehaviour->OnChunkApplied();
  });
}

Geom2d::Vector UnitImpl::Position() const {
  Geom2d::Vector position;
  Geom2d::Rotation direction;
  GetPositionDirection(position, direction);
  return position;
}

Geom2d::Rotation UnitImpl::Direction() const {
  Geom2d::Vector position;
  Geom2d::Rotation direction;
  GetPositionDirection(position, direction);
  return direction;
}

void UnitImpl::GetPositionDirection(Geom2d::Vector& position, Geom2d::Rotation& direction) const {
  // Without a provider the position comes straight from the data; with neither, the arguments keep
  // the values they came with.
  if (mInterpolatedPositionProvider != nullptr) {
    mInterpolatedPositionProvider->GetNicePosition(position, direction);
  } else if (Data() != nullptr) {
    Data()->GetPositionDirection(position, direction);
  }
}

TimeSpan UnitImpl::CurrentIdlePeriod() const { return mWorld != nullptr ? mWorld->TickSpan() : TimeSpan(); }

bool UnitImpl::IsReadyToDestroy() const { return Data() == nullptr || Data()->CoreComponent().IsReadyForDestroy(); }

void UnitImpl::OnDataUpdated() {
  // This stamp moves on any update of the unit's data, while mPositionUpdateTime moves only on a
  // position change; PrepareInterpolation needs both to be current.
  if (mWorld != nullptr) mUpdateTime = mWorld->ServerTime();
}

void UnitImpl::PrepareInterpolation() {
  if (mWorld == nullptr || Data() == nullptr) return;
  const Time serverTime = mWorld->ServerTime();
  // No move of this unit in the newest server tick (no update at all, or
  // one of its other components only): its movement chunk ends here, as the
  // trusted unit's did, instead of playing the last move again.
  if (!mWorld->IsSharedTransport() && (serverTime > mUpdateTime || serverTime > mPositionUpdateTime)) {
    Data()->PositionComponent()->FinalizeChunk();
  }
  // Moving both stamps up makes the check above fire once per server tick. If the last move was at
  // 150 and the server time is 200, the chunk is finalized now, and further frames at 200 leave it
  // alone.
  mUpdateTime = serverTime;
  mPositionUpdateTime = serverTime;
  // The step is the visual time passed since this unit's previous call, not a frame time handed
  // in, so a call that returned early is made up for by the next one.
  const DeltaTime dt = mWorld->VisualTime() - mVisualTime;
  mVisualTime = mWorld->VisualTime();
  if (mBehaviour != nullptr) mBehaviour->PrepareInterpolation(dt);
}

void UnitImpl::ProcessStrategy(bool paused, ICommandWriter& cmdAccumulator) {
  if (mBehaviour != nullptr) mBehaviour->Process(paused, cmdAccumulator, CurrentIdlePeriod());
}

void UnitImpl::OnDieRevive(bool isAlive) {
  UserStrategyComponent* strategy = StrategyComponent();
  if (strategy == nullptr) return;
  if (isAlive) {
    strategy->OnRevive();
  } else {
    strategy->OnDie();
  }
}

// The order matters: subscriptions are removed while the world and the data can still be reached,
// and only then is mWorld cleared and the wrapper destroyed. A subscription of zero means there is
// none.
void UnitImpl::Destroy() {
  if (mWorld != nullptr && mChunkAppliedSubscription != 0) {
    mWorld->InterpolatorProvider().UnsubscribeChunkApplied(mChunkAppliedSubscription);
  }
  mChunkAppliedSubscription = 0;
  if (mPositionSubscription != 0 && Data() != nullptr && Data()->PositionComponent() != nullptr) {
    Data()->PositionComponent()->UnsubscribePositionChanged(mPositionSubscription);
  }
  mPositionSubscription = 0;
  Shared::Collectable::Free(mPredictionComponent);
  Shared::Collectable::Free(mInterpolatedPositionProvider);
  if (mBehaviour != nullptr) {
    mBehaviour->Release();
    mBehaviour = nullptr;
  }
  if (mHealth != nullptr) mHealth->OnDieRevive.Remove(mDieReviveSubscription);
  mHealth = nullptr;
  mDieReviveSubscription = 0;
  // The link is cleared only while it still points here, so that another object which has since
  // taken the place keeps its own link.
  if (Data() != nullptr && Data()->UntrustedUnit() == this) Data()->SetUntrustedUnit(nullptr);
  mWorld = nullptr;
  UnitWrapper::Destroy();
}

}  // namespace Client::Battle::Untrusted::EntityDomainImpl

namespace Client::Battle::Untrusted {

namespace {

// One slot shared by all units. As a function-local static it is built on first use, so a factory
// can be set even during static initialization.
UnitImplYal::PredictionFactory& PredictionSlot() {
  static UnitImplYal::PredictionFactory factory;
  return factory;
}

}  // namespace

// Affects units constructed afterwards; existing ones keep the component they got. An empty
// factory turns prediction off for new units.
void UnitImplYal::SetPredictionFactory(PredictionFactory factory) { PredictionSlot() = std::move(factory); }
bool UnitImplYal::HasPredictionFactory() { return static_cast<bool>(PredictionSlot()); }

UnitImplYal::UnitImplYal(Common::UnitData* baseUnit, IUntrustedWorld* world) : UnitImpl(baseUnit, world) {
  // Must come before PostConstruct, which passes the strategy component on to the behaviour.
  mStrategies = EntityDomainImpl::UserStrategyComponentYal::Construct(this, baseUnit->ControlComponent(), world);
  PostConstruct([this] { return ConstructPrediction(); });
}

UnitImplYal::~UnitImplYal() { Shared::Collectable::Free(mStrategies); }

IPredictionComponent* UnitImplYal::ConstructPrediction() {
  if (!PredictionSlot() || World() == nullptr || Data() == nullptr) return nullptr;
  return PredictionSlot()(*World(), *Data());
}

void UnitImplYal::OnDestroying() {
  if (mStrategies != nullptr) mStrategies->Free();
  UnitImpl::OnDestroying();
}

void UnitImplYal::Destroy() {
  Shared::Collectable::Free(mStrategies);
  UnitImpl::Destroy();
}

// A unit whose flip is not locked accepts any direction. A locked one accepts the half plane its
// start direction faces: 180 takes targets with x up to 0, 45 those with x from 0. Exactly 90 and
// 270 count as facing right, and a target straight above or below passes either way.
bool UnitImplYal::IsInArc(Geom2d::Vector directionToTarget) const {
  const Common::UnitData* data = Data();
  if (data == nullptr || !data->IsFlipLocked()) return true;
  const float start = data->StartDirection();
  if (start > 90.0f && start < 270.0f) return directionToTarget.x <= 0.0f;
  return directionToTarget.x >= 0.0f;
}

IUnitImpl* UnitRepositoryYal::ConstructEntityImpl(Common::UnitData* baseEntity) {
  return new UnitImplYal(baseEntity, &World());
}

}  // namespace Client::Battle::Untrusted

namespace Client::Battle::Untrusted::EntityDomainImpl {

// --- DispatchImpl -------------------------------------------------------------------------

DispatchImpl::DispatchImpl() : mInterpolatedPositionProvider(new InterpolatedPositionProvider()) {
  // Kept for the object's whole pooled life: no pool ever takes it.
  mInterpolatedPositionProvider->MakeFakeCollected();
}

DispatchImpl::~DispatchImpl() {
  if (Data() != nullptr) Clear();
  delete mInterpolatedPositionProvider;
}

// The constructor does not run again for a reused object, so InitConstruct sets what belongs to
// one use and Clear undoes it.
DispatchImpl* DispatchImpl::Construct(Common::DispatchData* data, IUntrustedWorld* world) {
  DispatchImpl* dispatch = Shared::ObjectPool<DispatchImpl>::Allocate();
  dispatch->InitConstruct(data, world);
  return dispatch;
}

void DispatchImpl::InitConstruct(Common::DispatchData* data, IUntrustedWorld* world) {
  SetData(data);
  data->SetUntrustedDispatch(this);
  mWorld = world;
  mUpdateTime = world->ServerTime();
  mPositionUpdateTime = mUpdateTime;
  mPositionSubscription = data->PositionComponent().SubscribePositionChanged([this](Geom2d::Vector) {
    if (mWorld != nullptr) mPositionUpdateTime = mWorld->ServerTime();
  });
  // The provider object is reused and only pointed at the new data, before OnCreated can lead to a
  // position being asked for.
  mInterpolatedPositionProvider->Init(&data->PositionComponent(), &world->InterpolatorProvider());
  OnCreated();
}

bool DispatchImpl::IsReadyToDestroy() const { return Data() == nullptr || Data()->CoreComponent().IsReadyForDestroy(); }

float DispatchImpl::Progress() const {
  if (Data() == nullptr || mWorld == nullptr) return 0.0f;
  return Data()->ProgressComponent().GetProgress(mWorld->InterpolatorProvider().NormalizedTime());
}

float DispatchImpl::ProgressSpeed() const {
  if (Data() == nullptr || mWorld == nullptr) return 0.0f;
  const double seconds = mWorld->InterpolatorProvider().ChunkLength().Seconds();
  if (seconds <= 0.0) return 0.0f;
  return float(double(Data()->ProgressComponent().ProgressDelta()) / seconds);
}

void DispatchImpl::OnDataUpdated() {
  if (mWorld != nullptr) mUpdateTime = mWorld->ServerTime();
}

void DispatchImpl::PrepareInterpolation() {
  if (mWorld == nullptr || Data() == nullptr) return;
  const Time serverTime = mWorld->ServerTime();
  // The same rule as for units: without a move in the newest server tick the movement chunk ends,
  // once per tick thanks to the stamps set below.
  if (!mWorld->IsSharedTransport() && (serverTime > mUpdateTime || serverTime > mPositionUpdateTime)) {
    Data()->PositionComponent().FinalizeChunk();
  }
  mUpdateTime = serverTime;
  mPositionUpdateTime = serverTime;
}

// Unsubscribing needs the data, so DispatchWrapper::Clear comes last. The provider is detached but
// kept for the next use.
void DispatchImpl::Clear() {
  if (mPositionSubscription != 0 && Data() != nullptr) {
    Data()->PositionComponent().UnsubscribePositionChanged(mPositionSubscription);
  }
  mPositionSubscription = 0;
  mInterpolatedPositionProvider->Init(nullptr, nullptr);
  mWorld = nullptr;
  mUpdateTime = Time::Zero();
  mPositionUpdateTime = Time::Zero();
  if (Data() != nullptr && Data()->UntrustedDispatch() == this) Data()->SetUntrustedDispatch(nullptr);
  DispatchWrapper::Clear();
}

// The repository gives the object back to its pool after this.
void DispatchImpl::Destroy() { Clear(); }

// Covers an object that is collected while still bound to its data.
void DispatchImpl::Collect() {
  if (Data() != nullptr) Clear();
}

}  // namespace Client::Battle::Untrusted::EntityDomainImpl
