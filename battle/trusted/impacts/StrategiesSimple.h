#pragma once

// The simple base strategies a unit can be given by type: wandering with a
// pull towards the map's origin, walking back to where the unit was placed
// (and healing there), and its debug variant that walks back without
// healing and makes the unit invulnerable. Standing still is `NOP` of the
// entity contracts. Every move covers the unit's idle period of the tick;
// random numbers come from the world's shared generator in a fixed order.

#include <optional>

#include "battle/common/geometry/Vector.h"
#include "battle/trusted/entities/TrustedEntities.h"
#include "core/time/Time.h"

namespace Shared::Battle::Trusted {

// The two commands the simple and forced strategies send.
class StrategyCommands {
 public:
  // A move of `delta` over the idle period.
  static void PushMoveTo(IServerWorld& world, CommandWriter& commandSet, const Battle::IUnit& unit,
                         TimeSpan idlePeriod, Geom2d::Vector delta);
  static void PushTryCast(IServerWorld& world, CommandWriter& commandSet, const Battle::IUnit& caster,
                          Common::AbilitySlotType slotType, Common::AbilitySlotId slotTypeId,
                          const Common::UniversalTarget& target, int32_t abilityId);
};

class BrownianMotion final : public Strategy {
 public:
  BrownianMotion() = default;
  void ProcessStep(IServerWorld& world, CommandWriter& commandSet) override;

  Time LastTurn() const { return mLastTurn; }
  Geom2d::Vector Direction() const { return mDirection; }
  double TurnLength() const { return mTurnLength; }

 private:
  Time mLastTurn = Time::FromSeconds(-100.0);
  Geom2d::Vector mDirection;
  double mTurnLength = 1.0;
};

class ReturnToOrigin final : public Strategy {
 public:
  // World units per second of the walk back.
  static constexpr float mSpeed = 2.0f;

  ReturnToOrigin() = default;
  void Attaching(Battle::IUnit* unit) override;
  void ProcessStep(IServerWorld& world, CommandWriter& commandSet) override;

  Geom2d::Vector Origin() const { return mOrigin; }
  Time StartWait() const { return mStartWait; }
  DeltaTime WaitDelta() const { return mWaitDelta; }
  Time StartHeal() const { return mStartHeal; }

 private:
  DeltaTime mWaitToReturn = DeltaTime::FromMiliseconds(5000);
  DeltaTime mWaitDelta = DeltaTime::Zero();
  Time mStartWait = Time::Zero();
  Geom2d::Vector mOrigin;
  Geom2d::Vector mExpectedPos;
  DeltaTime mHealingTimeoit = DeltaTime::FromMiliseconds(2000);
  Time mStartHeal = Time::Zero();
};

class DebugReturnToOrigin final : public Strategy {
 public:
  static constexpr float speed = 2.0f;

  explicit DebugReturnToOrigin(IUnitImpl* unit) : unitImpl(unit) {}
  void Attaching(Battle::IUnit* unit) override;
  void ProcessStep(IServerWorld& world, CommandWriter& commandSet) override;

  std::optional<Geom2d::Vector> Origin() const { return origin; }

 private:
  IUnitImpl* unitImpl;
  Time startWait = Time::Zero();
  DeltaTime waitToReturn = DeltaTime::FromMiliseconds(3000);
  std::optional<Geom2d::Vector> origin;
  Geom2d::Vector expectedPos;
};

}  // namespace Shared::Battle::Trusted
