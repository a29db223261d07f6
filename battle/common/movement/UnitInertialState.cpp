/*
 * Runs one solver step for a unit whose state is kept outside the solver, and adjusts a requested
 * facing to the unit's flip lock. The caller's state is loaded before the step and stored back
 * after it.
 */
#include "battle/common/movement/UnitInertialState.h"

#include "core/Exceptions.h"
#include "log/Log.h"

namespace Shared::Battle::Common {

using Geom2d::Rotation;
using Geom2d::Vector;

InertialLogic::InertialLogic(const AgentInertionParams& params, IMovement& movement, float startDirection,
                             bool isFlipLocked)
    : mInertialMovement(std::make_unique<InertialMovement>(params, movement)),
      mStartDirection(startDirection),
      mIsFlipLocked(isFlipLocked) {}

Vector InertialLogic::CorrectDirection(Rotation& rotation) const {
  const Vector direction = rotation.Direction();
  if (!mIsFlipLocked) return direction;
  // 180 gives a left front; exactly 90 or 270 counts as right.
  const Vector front = 90.0f < mStartDirection && mStartDirection < 270.0f ? Vector(-1.0f, 0.0f) : Vector(1.0f, 0.0f);
  if (Vector::Dot(front, direction) > 0.0f) return direction;
  if (Vector::Dot(Vector(0.0f, 1.0f), direction) > 0.0f) {
    // A right front gives 89 degrees and a left one 91, while the returned vector is exactly
    // vertical; the tilt keeps the locked side readable from the rotation.
    rotation = Rotation((90.0f - front.x) * Rotation::Grad2Rad);
    return Vector(0.0f, 1.0f);
  }
  rotation = Rotation((front.x + 270.0f) * Rotation::Grad2Rad);
  return Vector(0.0f, -1.0f);
}

Vector InertialLogic::CalcNewDelta(Vector delta, Vector rotationDirection, bool isTryJump, bool isTryCrouch,
                                   DeltaTime timeDelta, Vector position, UnitInertialState& unitInertialState,
                                   bool& isMoveForward) {
  const int32_t m = delta.x > 0.0f ? 1 : (delta.x < 0.0f ? -1 : 0);
  // False when there is no horizontal move or the facing is vertical.
  const bool forward = Vector::Dot(Vector(float(m), 0.0f), rotationDirection) > 0.0f;
  isMoveForward = forward;
  // Must come before the step, or the solver would continue from whatever state it held last.
  unitInertialState.WriteTo(*mInertialMovement);
  AgentInputData input;
  input.HorizontalMove = m;
  input.HorizontalDirection = forward;
  input.IsTryJump = isTryJump;
  input.IsTryCrouch = isTryCrouch;
  input.CurrentPosition = position;
  const Vector p = mInertialMovement->CalcUnitNewPosition(input, float(timeDelta.MilliSeconds()) / 1000.0f);
  unitInertialState.ReadFrom(*mInertialMovement);
  return p - position;
}

}  // namespace Shared::Battle::Common
