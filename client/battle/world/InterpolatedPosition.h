#pragma once

// Where the view draws a client entity this frame, and the behaviour
// component that runs a client unit's strategy once per logic tick. The
// plain forms interpolate inside the last applied trusted chunk; the
// predicted forms (the player's own hero, when prediction is on) show and
// feed the hero's movement prediction.

#include <cstdint>

#include "battle/common/entities/Components.h"
#include "battle/common/events/ComponentEvents.h"
#include "battle/common/geometry/Vector.h"
#include "battle/common/units/UnitData.h"
#include "battle/common/units/UnitMovementComponents.h"
#include "client/battle/world/ChunkInterpolator.h"
#include "client/battle/world/UntrustedInterfaces.h"
#include "core/collections/CycleQueue.h"
#include "core/pools/Collectable.h"

namespace Client::Battle::Untrusted {

namespace EntityDomainImpl {
class UserStrategyComponent;
}

// A predicted hero's movement (built by movement prediction).
class IPredictionComponent : public virtual Shared::IReleasable {
 public:
  virtual void GetPredictedPosition(Geom2d::Vector& position, Geom2d::Rotation& direction) const = 0;
  virtual void GetPredictedServerPosition(Geom2d::Vector& position, Geom2d::Rotation& direction) const = 0;
  virtual uint8_t GetPredictedAnimationState() const = 0;
  virtual void AddForceChunk(Geom2d::Vector forceMove, DeltaTime length, Common::MoveCollisionType collisionType) = 0;
  // Decides what of the strategy's commands is sent.
  virtual void Process(const ICommandReader& commands, ICommandWriter& cmdAccumulator, TimeSpan curIdlePeriod,
                       bool isPredictionActive) = 0;
  virtual void SkipTime(DeltaTime dTime) = 0;
  virtual void ResetPrediction() = 0;
  virtual void AdvanceTime(DeltaTime forceLag, DeltaTime predictDelta) = 0;
};

class IInterpolatedPosition : public virtual Shared::IReleasable {
 public:
  virtual ~IInterpolatedPosition() = default;
  virtual bool HasPrediction() const = 0;
  virtual void GetFuturePosition(Geom2d::Vector& position, Geom2d::Rotation& direction) const = 0;
  virtual void GetNicePosition(Geom2d::Vector& position, Geom2d::Rotation& direction) const = 0;
  virtual void GetUncorrectedPosition(Geom2d::Vector& position, Geom2d::Rotation& direction) const = 0;
  virtual void GetLastDecodedApprovedPosition(Geom2d::Vector& position, Geom2d::Rotation& direction) const = 0;
  virtual DeltaTime TargetLag() const = 0;
  virtual Time ViewTime() const = 0;
  virtual TimeSpan AllowedTimeSpan() const = 0;
  virtual TimeSpan CurrentChunkTimeSpan() const = 0;
  virtual float PredictedVisualTicks() const = 0;
};

// The entity's position component sampled at the interpolator's normalized
// time (between the positions before and after the last applied chunk).
class InterpolatedPositionProvider final : public Shared::Collectable, public IInterpolatedPosition {
 public:
  static InterpolatedPositionProvider* Construct(const Common::IPositionProvider* positionProvider,
                                                 const IInterpolatorProvider* interpolator);
  void Init(const Common::IPositionProvider* positionProvider, const IInterpolatorProvider* interpolator) {
    mPositionComponent = positionProvider;
    mInterpolator = interpolator;
  }

  bool HasPrediction() const override { return false; }
  void GetFuturePosition(Geom2d::Vector& position, Geom2d::Rotation& direction) const override;
  void GetNicePosition(Geom2d::Vector& position, Geom2d::Rotation& direction) const override;
  void GetUncorrectedPosition(Geom2d::Vector& position, Geom2d::Rotation& direction) const override {
    GetNicePosition(position, direction);
  }
  void GetLastDecodedApprovedPosition(Geom2d::Vector& position, Geom2d::Rotation& direction) const override {
    GetFuturePosition(position, direction);
  }
  DeltaTime TargetLag() const override;
  Time ViewTime() const override;
  TimeSpan AllowedTimeSpan() const override;
  TimeSpan CurrentChunkTimeSpan() const override;
  float PredictedVisualTicks() const override { return 0.0f; }
  // The displacement over the last chunk per second; zero for a chunk
  // shorter than 0.00001 s.
  Geom2d::Vector InterpolatedSpeed() const;

 protected:
  void Collect() override {
    mPositionComponent = nullptr;
    mInterpolator = nullptr;
  }

 private:
  const Common::IPositionProvider* mPositionComponent = nullptr;
  const IInterpolatorProvider* mInterpolator = nullptr;
};

// The predicted hero's position: the prediction while the player steers
// the hero, the plain interpolation otherwise.
class InterpolatedPositionProviderPredicted final : public Shared::Collectable, public IInterpolatedPosition {
 public:
  // Takes the plain provider over.
  static InterpolatedPositionProviderPredicted* Construct(InterpolatedPositionProvider* interpolatedPosition,
                                                          IPredictionComponent* predictionComponent);

  bool HasPrediction() const override { return true; }
  void GetFuturePosition(Geom2d::Vector& position, Geom2d::Rotation& direction) const override;
  void GetNicePosition(Geom2d::Vector& position, Geom2d::Rotation& direction) const override;
  void GetUncorrectedPosition(Geom2d::Vector& position, Geom2d::Rotation& direction) const override {
    mInterpolatedPosition->GetUncorrectedPosition(position, direction);
  }
  void GetLastDecodedApprovedPosition(Geom2d::Vector& position, Geom2d::Rotation& direction) const override {
    mInterpolatedPosition->GetLastDecodedApprovedPosition(position, direction);
  }
  DeltaTime TargetLag() const override { return mInterpolatedPosition->TargetLag(); }
  Time ViewTime() const override { return mInterpolatedPosition->ViewTime(); }
  TimeSpan AllowedTimeSpan() const override { return mInterpolatedPosition->AllowedTimeSpan(); }
  TimeSpan CurrentChunkTimeSpan() const override { return mInterpolatedPosition->CurrentChunkTimeSpan(); }
  float PredictedVisualTicks() const override { return mIsPrediction ? mPredictedVisualTicks : 0.0f; }

  void SetIsPrediction(bool isPrediction) { mIsPrediction = isPrediction; }
  bool IsPrediction() const { return mIsPrediction; }
  // The interpolation lag in recent visual frames (fractions included).
  void UpdatePredictedVisualTicks(DeltaTime dTime, DeltaTime interpolationLag);

 protected:
  void Collect() override;

 private:
  InterpolatedPositionProvider* mInterpolatedPosition = nullptr;
  IPredictionComponent* mPedictionComponent = nullptr;
  bool mIsPrediction = false;
  Shared::CycleQueue<DeltaTime> mVisualTicks;
  DeltaTime mVisualTickLen = DeltaTime::Zero();
  float mPredictedVisualTicks = 0.0f;
};

class IBehaviourComponent : public virtual Shared::IReleasable {
 public:
  // Once per visual frame with the visual time that passed for the entity.
  virtual void PrepareInterpolation(DeltaTime dTime) = 0;
  // Once per logic tick.
  virtual void Process(bool paused, ICommandWriter& cmdAccumulator, TimeSpan curIdlePeriod) = 0;
  virtual void OnChunkApplied() = 0;
};

// Ticks the unit's strategy and forwards what it wrote.
class BehaviourComponent final : public Common::BaseComponent<Common::UnitData>, public IBehaviourComponent {
 public:
  static BehaviourComponent* Construct(Common::UnitData* owner, EntityDomainImpl::UserStrategyComponent* strategyComponent);
  void Init(Common::UnitData* owner, EntityDomainImpl::UserStrategyComponent* strategyComponent);

  void PrepareInterpolation(DeltaTime) override {}
  void Process(bool paused, ICommandWriter& cmdAccumulator, TimeSpan curIdlePeriod) override;
  void OnChunkApplied() override {}
  void Release() override { MultyRefCollectable::Release(); }
  void DeInit() override;

 private:
  EntityDomainImpl::UserStrategyComponent* mStrategyComponent = nullptr;
  CommandQueueCtl mCommands;
};

// The predicted hero's behaviour: routes its commands through the
// prediction, keeps it in step with the visual frames and feeds it the
// movement the applied trusted chunks imposed.
class BehaviourComponentPredicted final : public Common::BaseComponent<Common::UnitData>, public IBehaviourComponent {
 public:
  // A list that is both a command writer and a command reader.
  class CommandsBuffer final : public Common::ICommandQueue<CommandCtl> {
   public:
    void Push(CommandCtl cmd) override { mCommands.push_back(cmd); }
    int32_t Count() const override { return int32_t(mCommands.size()); }
    CommandCtl operator[](int32_t id) const override { return mCommands.at(size_t(id)); }
    void Clear() override { mCommands.clear(); }

   private:
    std::vector<CommandCtl> mCommands;
  };

  static BehaviourComponentPredicted* Construct(Common::UnitData* owner, IUntrustedWorld* world,
                                                EntityDomainImpl::UserStrategyComponent* strategyComponent,
                                                InterpolatedPositionProviderPredicted* positionProvider,
                                                IPredictionComponent* predictionComponent);
  void InitConstruct(Common::UnitData* owner, IUntrustedWorld* world,
                     EntityDomainImpl::UserStrategyComponent* strategyComponent,
                     InterpolatedPositionProviderPredicted* positionProvider, IPredictionComponent* predictionComponent);

  void PrepareInterpolation(DeltaTime dTime) override;
  void Process(bool paused, ICommandWriter& cmdAccumulator, TimeSpan curIdlePeriod) override;
  void OnChunkApplied() override;
  void SkipTime(DeltaTime dTime);
  bool PredictionEnabled() const { return mPredictionEnabled; }
  void Release() override { MultyRefCollectable::Release(); }
  void DeInit() override;

 private:
  void OnStrategyChanged();
  void OnPositionChanged();
  void SwitchOn();
  void SwitchOff();
  void SetAnimationMoveFlags();

  IUntrustedWorld* mWorld = nullptr;
  EntityDomainImpl::UserStrategyComponent* mStrategyComponent = nullptr;
  InterpolatedPositionProviderPredicted* mPositionProvider = nullptr;
  IPredictionComponent* mPredictionComponent = nullptr;
  BehaviourComponent* mBehaviourComponent = nullptr;
  bool mPredictionEnabled = false;
  Geom2d::Vector mAccumulatedForceMovement = Geom2d::Vector::Zero;
  Common::MoveCollisionType mForceMovementCollisionType = Common::MoveCollisionType::WithCollisions;
  CommandsBuffer mCommandsBuffer;
  uint64_t mStrategySubscription = 0;
  uint64_t mPositionSubscription = 0;
};

}  // namespace Client::Battle::Untrusted
