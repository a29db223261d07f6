#pragma once

// The strategies impacts force on a unit for as long as their logic impact
// lasts: charm (walk to the charmer), fear (step away from the controller),
// taunt (attack the taunter) and panic (wander inside a zone). A forced
// strategy that gives up stays stopped; the node that carries it then ends
// its status.

#include <cstdint>
#include <map>
#include <memory>

#include "battle/common/geometry/Vector.h"
#include "battle/common/targeting/TargetSelectors.h"
#include "battle/trusted/entities/TrustedEntities.h"
#include "core/time/Time.h"

namespace Shared::Battle::Trusted {

class BehaviourStrategy : public Strategy {
 public:
  void ProcessStep(IServerWorld& world, CommandWriter& commandSet) override;
  // Nothing in the battle asks it.
  virtual bool CheckController() const { return false; }
  // False once stopped; overrides call the base first.
  virtual bool ProcessInternal(IServerWorld& world, CommandWriter& commandSet);

  bool IsStopped() const { return mStop; }
  bool GaveUp() const override { return mStop; }
  void SetIsStopped(bool stop) { mStop = mStop || stop; }
  bool IsSelfControlled() const;
  bool IsControllerAlive() const;
  bool IsControllerVisible() const;
  bool IsControllerTargetable() const;
  Battle::IUnit* Controller() const { return mController; }
  Common::EntityId ControllerId() const { return mControllerId; }

 protected:
  explicit BehaviourStrategy(Battle::IUnit* controller);
  // The controller as the world has it now: a unit gone from the world
  // counts as dead, and no pointer to it outlives the step.
  void RefreshController(const IServerWorld& world);

  Battle::IUnit* mController;
  Common::EntityId mControllerId;
  bool mStop = false;
};

class ControllerSlaveStrategy : public BehaviourStrategy {
 public:
  void Attaching(Battle::IUnit* unit) override;
  bool ProcessInternal(IServerWorld& world, CommandWriter& commandSet) override;

  float Distance() const { return mDistance; }
  bool IgnoreUnitSize() const { return mIgnoreUnitSize; }
  float DistanceToTarget() const;

 protected:
  ControllerSlaveStrategy(Battle::IUnit* controller, float distance, bool ignoreUnitSize);

  void MoveToTarget(IServerWorld& world, CommandWriter& commandSet);
  void MoveFromTarget(IServerWorld& world, CommandWriter& commandSet);
  void DoStepToDirection(IServerWorld& world, CommandWriter& commandSet, Geom2d::Vector direction, float distance);
  // True when a cast was sent; needCloser when the controller is out of reach.
  bool Attack(IServerWorld& world, CommandWriter& commandSet, bool& needCloser);

  float mDistance;
  bool mIgnoreUnitSize;
  // Target selector logic per active slot item, built on first need.
  std::unique_ptr<std::map<int32_t, Common::TargetSelectorProcessor>> mTargetSelectors;
};

class CharmStrategy final : public ControllerSlaveStrategy {
 public:
  CharmStrategy(Battle::IUnit* controller, float distance, bool ignoreUnitSize)
      : ControllerSlaveStrategy(controller, distance, ignoreUnitSize) {}
  bool ProcessInternal(IServerWorld& world, CommandWriter& commandSet) override;
};

// A feared unit keeps `distance` from its controller (0 leaves it standing).
class FearStrategy final : public ControllerSlaveStrategy {
 public:
  explicit FearStrategy(Battle::IUnit* controller, float distance = 0.0f, bool ignoreUnitSize = true)
      : ControllerSlaveStrategy(controller, distance, ignoreUnitSize) {}
  bool ProcessInternal(IServerWorld& world, CommandWriter& commandSet) override;
};

class TauntStrategy final : public ControllerSlaveStrategy {
 public:
  explicit TauntStrategy(Battle::IUnit* controller) : ControllerSlaveStrategy(controller, 0.0f, false) {}
  bool ProcessInternal(IServerWorld& world, CommandWriter& commandSet) override;
};

class PanicStrategy final : public BehaviourStrategy {
 public:
  PanicStrategy(Battle::IUnit* controller, Geom2d::Vector origin, float movingZoneRadius, float stepDistance);
  void Attaching(Battle::IUnit* unit) override;
  bool ProcessInternal(IServerWorld& world, CommandWriter& commandSet) override;

  bool IsInPanicArea(Geom2d::Vector pos) const;
  bool IsInPanicArea() const;
  Geom2d::Vector Direction() const { return mDirection; }
  double TurnTime() const { return mTurnTime; }
  Geom2d::Vector Origin() const { return mOrigin; }
  float MovingZoneRadius() const { return mMovingZoneRadius; }
  float StepDistance() const { return mStepDistance; }

 private:
  void BrownianMove(IServerWorld& world, CommandWriter& commandSet, float stepDistance);

  Geom2d::Vector mOrigin;
  float mMovingZoneRadius;
  float mStepDistance;
  Geom2d::Vector mDirection;
  Time mLastTurn = Time::FromSeconds(-100.0);
  double mTurnTime = 0.0;
};

}  // namespace Shared::Battle::Trusted
