#pragma once

// A status that moves its target by force along a trajectory: a dash, push
// or pull, a teleport or blink, a jump or a knockback. It is one of its own
// impact holders (placed first or last among the data's holders) and owns
// the logic impact that marks the unit as being moved; each update moves the
// unit to where the trajectory is at the end of the tick. Jumps and
// knockbacks may end inside level collision and are put on a passable point
// nearby when they end.

#include <memory>

#include "battle/common/abilitydata/StatusRecords.h"
#include "battle/trusted/entities/LogicImpact.h"
#include "battle/trusted/impacts/BaseStatus.h"
#include "battle/trusted/impacts/ImpactHolder.h"

namespace Shared::Battle::Trusted {

class Trajectory;

class MoveStatus final : public BaseStatus, public IImpactHolder, public ILogicImpactOwner {
 public:
  // How far a finished unsafe move looks for a passable point.
  static constexpr float UNSAFE_CORRECTION_RADIUS = 1.0f;

  MoveStatus() = default;

  void InitConstruct(std::shared_ptr<const Common::MoveStatusSData> staticData,
                     IFatAlgorithmContextProvider& contextProvider);
  void LateConstruct(IFatAlgorithmContextProvider& parentContextProvider) override;
  // The lifetime, or for every move but a teleport also the trajectory's end.
  bool IsLifeComplete() const override;

  // IImpactHolder
  bool IsContinuous() const override { return true; }
  bool NeedTerminateStatus() const override { return mNeedTerminateStatus; }
  void Restart() override {}
  void Update(bool canStartNewCicle, int32_t impactIndex) override;
  void Finish() override;
  void ActualizeStack() override {}
  LogicImpact* GetImpact() override { return mMoveImpact; }

  // ILogicImpactOwner: the movement impact was ended from outside.
  void ImpactTerminated(LogicImpact* impact) override;

  // The position itself when the target's team may stand there, else the
  // closest such point within the radius.
  Geom2d::Vector GetNearbyPassablePosition(Geom2d::Vector position, float seekRadius) const;

  Common::UnitMoveType MoveType() const;
  int32_t TicksCount() const { return mTicksCount; }
  bool HasCollision() const { return mHasCollision; }
  Trajectory* HeldTrajectory() const { return mTrajectory; }

 protected:
  using BaseStatus::Update;
  void Collect() override;

 private:
  // Whether the movement impact is set up (tried once; a refusal cancels).
  bool TrySetupMoveImpact();
  LogicImpact* BuildMoveImpact(ITrustedUnit* target);
  void RemoveMoveImpact();
  // The target is another peer's, which was asked to hold the movement
  // impact: its moves are asked of the owner too.
  bool AsksOwner() const;
  // The most the trajectory moves the unit in a second, the bound of its
  // movement impact's moves on another peer's unit (infinite: none known;
  // the impact then counts AskedMoveBound::MAX_SPEED).
  float PathSpeedBound(IUnitImpl& target) const;
  void CorrectUnsafeMove();
  bool IsUnsafeMove() const;

  std::shared_ptr<const Common::MoveStatusSData> mMoveData;
  bool mNeedTerminateStatus = false;
  bool mLiveByTrajectory = false;
  bool mRunOnce = false;
  Time mPrevTickTime = Time::Zero();
  bool mSetup = false;
  bool mFinished = false;
  int32_t mTicksCount = 0;
  Trajectory* mTrajectory = nullptr;
  LogicImpact* mMoveImpact = nullptr;
  ID<LogicImpact> mMoveImpactId = ID<LogicImpact>::Invalid;
  bool mHasCollision = false;
};

}  // namespace Shared::Battle::Trusted
