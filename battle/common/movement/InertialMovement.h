#pragma once

// The inertial jump-and-run solver: one step of one unit on a side-view
// level. Speeds build up and die down over time; jumps have a forced rise, a
// braking rise and a fall, and chain up to a limit; units walk along slopes,
// slide off steep surfaces, land, bump into ceilings, and pass one-sided
// platforms from below or drop through them. The level is seen only through
// IMovement ray casts and point tests.
//
// The trusted world and the client prediction run this same code and must
// get the same bits from the same inputs: plain float arithmetic in the
// written order, no fused operations.

#include "battle/common/descriptions/AgentInertiaParams.h"
#include "battle/common/movement/IMovement.h"
#include "battle/common/movement/MoveState.h"

namespace Shared::Battle::Common {

class InertialMovement final : public IInertialMovement {
 public:
  // Length of the downward ground probe.
  static constexpr float GROUND_CHECK_STEP = 0.035f;
  static constexpr CollisionMask ONE_SIDE_INCLUDED = CollisionMask::Player;
  static constexpr CollisionMask ONE_SIDE_EXCLUDED = CollisionMask::Player | CollisionMask::BothSides;

  // In which masks the start position is free.
  enum class SetPositionTeam : int32_t { None = 0, Included = 1, Excluded = 2, Both = 3 };

  // `iMovement` is not owned and must outlive the solver.
  InertialMovement(const AgentInertionParams& interpolationParams, IMovement& iMovement);

  const MoveState& CurrentState() const override { return State.CurrentFrameState; }
  void SetState(const InertialMovementState& state) { State.CopyFrom(state); }
  const InertialMovementState& GetState() const { return State; }
  const AgentInertionParams& Params() const { return _inertionParams; }

  // One step of deltaTime seconds. A start inside a solid collider logs
  // "Can't set initial position {0}" and gives the previous step's start (the
  // start itself for a state that never completed a step); a non-finite
  // result gives the previous start as well.
  Geom2d::Vector CalcUnitNewPosition(const AgentInputData& inputData, float deltaTime) override;
  void DeInit() override {}

  InertialMovementState State;

 private:
  CollisionMask Mask() const { return State.IsOneSide ? ONE_SIDE_INCLUDED : ONE_SIDE_EXCLUDED; }
  static float DeviationForVector(Geom2d::Vector v, bool isVertical);
  bool IsSlipping(Geom2d::Vector normal, bool isVertical) const;
  bool IsOnGround(CollisionMask mask, Geom2d::Vector& normal);
  void Stand(Geom2d::Vector normal);
  void ManageGroundCheck(SetPositionTeam positionCheck, const AgentInputData& input);
  bool IsTryJump(const AgentInputData& input);
  Geom2d::Vector ProcessVerticalMove(Geom2d::Vector start, bool jump, float t);
  Geom2d::Vector ProcessHorizontalMove(Geom2d::Vector start, int32_t move, bool direction, bool crouch, float t);
  Geom2d::Vector GetSlipCorrection(Geom2d::Vector start, Geom2d::Vector move, Geom2d::Vector normal, bool isVertical,
                                   int32_t depth);
  Geom2d::Vector PostProcessHorizontalMove(Geom2d::Vector p, Geom2d::Vector m);
  Geom2d::Vector PostProcessVerticalMove(Geom2d::Vector p, Geom2d::Vector m);
  Geom2d::Vector FallbackPosition(Geom2d::Vector start) const;

  IMovement* _iMovement;
  AgentInertionParams _inertionParams;
  float _maxMoveDeviation;
};

}  // namespace Shared::Battle::Common
