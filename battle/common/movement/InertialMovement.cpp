/*
 * Advances one unit by one step, carrying speed, jump timing and ground contact in State between
 * calls. CalcUnitNewPosition tests the start, finds the ground, decides on a jump, moves
 * vertically, and then moves horizontally from where the vertical move ended. The order matters
 * because later stages read what earlier ones left in State, such as the jump state and the
 * IsOneSide flag that selects the ray cast mask. Both moves are first computed as if the way were
 * free, then cut short or bent along surfaces.
 */
#include "battle/common/movement/InertialMovement.h"

#include <cmath>

#include "battle/common/movement/MovementUtils.h"
#include "log/Log.h"

namespace Shared::Battle::Common {

using Geom2d::Vector;

namespace {

// The smaller value; NaN when either is NaN.
float Min(float a, float b) {
  if (std::isnan(a) || std::isnan(b)) return std::nanf("");
  return a < b ? a : b;
}

int32_t Sign(float v) { return v > 0.0f ? 1 : (v < 0.0f ? -1 : 0); }

bool IsFinite(Vector v) { return std::isfinite(v.x) && std::isfinite(v.y); }

}  // namespace

InertialMovement::InertialMovement(const AgentInertionParams& interpolationParams, IMovement& iMovement)
    : _iMovement(&iMovement), _inertionParams(interpolationParams) {
  // The vertical part of a unit vector turned by the angle is its cosine, so a limit of 60 degrees
  // gives 0.5.
  _maxMoveDeviation = Vector::Ordinate.RotateDegrees(_inertionParams.HorizontalMoveMaxAngle).y;
}

float InertialMovement::DeviationForVector(Vector v, bool isVertical) {
  return isVertical ? Vector::Dot(Vector::Ordinate, v) : Vector::Dot(Vector::Abscissa, v);
}

// One threshold serves both directions. With a limit of 0.5, the normal (0.6, 0.8) holds a falling
// unit (0.8) and also stops a walking one (0.6), while (0.28, 0.96) lets the walker slide along
// it.
bool InertialMovement::IsSlipping(Vector normal, bool isVertical) const {
  return std::fabs(DeviationForVector(normal, isVertical)) < _maxMoveDeviation;
}

// Probes from StartTickPosition, which must be set before. A steep surface gives false, so use the
// normal only on true.
bool InertialMovement::IsOnGround(CollisionMask mask, Vector& normal) {
  const Vector start = State.CurrentFrameState.StartTickPosition;
  const Vector target = start - Vector(0.0f, GROUND_CHECK_STEP);
  Vector hit;
  const bool found = _iMovement->RaycastNoSlide(mask, start, target, hit, normal);
  return found && !IsSlipping(normal, true);
}

void InertialMovement::Stand(Vector normal) {
  State.CurrentFrameState.JumpState = JumpStatement::OnGround;
  State.CurrentFrameState.GroundNormal = normal;
}

// A state that never completed a step still carries the origin as its
// previous start; going back there would throw the unit across the level.
Vector InertialMovement::FallbackPosition(Vector start) const {
  const MoveState& prev = State.PrevFrameState;
  MoveState fresh;
  fresh.StartTickPosition = Vector::Zero;
  if (prev.Equals(fresh) && IsFinite(start)) return start;
  return prev.StartTickPosition;
}

Vector InertialMovement::CalcUnitNewPosition(const AgentInputData& inputData, float deltaTime) {
  const Vector p0 = inputData.CurrentPosition;
  // Copy before the reset, or the last step would be lost. Reset leaves StartTickPosition alone,
  // so it is set explicitly before the ground probes read it.
  State.PrevFrameState.CopyFrom(State.CurrentFrameState);
  State.CurrentFrameState.Reset();
  State.CurrentFrameState.StartTickPosition = p0;

  int32_t check = 0;
  if (_iMovement->IsPointPassable(ONE_SIDE_INCLUDED, p0)) check |= int32_t(SetPositionTeam::Included);
  if (_iMovement->IsPointPassable(ONE_SIDE_EXCLUDED, p0)) check |= int32_t(SetPositionTeam::Excluded);
  const auto positionCheck = static_cast<SetPositionTeam>(check);
  if (positionCheck == SetPositionTeam::None) {
    Shared::Log::e("Can't set initial position {0}", p0);
    const Vector back = FallbackPosition(p0);
    State.CurrentFrameState.StartTickPosition = back;
    return back;
  }

  ManageGroundCheck(positionCheck, inputData);
  const bool jump = IsTryJump(inputData);
  const Vector v = ProcessVerticalMove(p0, jump, deltaTime);
  const Vector p1 = p0 + v;
  const Vector h = ProcessHorizontalMove(p1, inputData.HorizontalMove, inputData.HorizontalDirection,
                                         inputData.IsTryCrouch, deltaTime);
  Vector p2 = p1 + h;
  if (!IsFinite(p2)) {
    p2 = FallbackPosition(p0);
    State.CurrentFrameState.StartTickPosition = p2;
  }
  // The squared limit 0.000001 means a distance of 0.001. A purely vertical step does not count as
  // moving, since h.x is then 0.
  State.CurrentFrameState.IsMoving =
      h.x != 0.0f && static_cast<double>((p2 - p0).Magnitude2()) > 0.000001;
  return p2;
}

void InertialMovement::ManageGroundCheck(SetPositionTeam positionCheck, const AgentInputData& input) {
  if (positionCheck == SetPositionTeam::Both) {
    Vector na, nb;
    const bool a = IsOnGround(ONE_SIDE_INCLUDED, na);
    const bool b = IsOnGround(ONE_SIDE_EXCLUDED, nb);
    // Standing on a one-sided platform only while asking to drop, or rising.
    if ((input.IsTryJump && input.IsTryCrouch && !b && a) || State.JumpCurrentSpeed > 0.0f) {
      // In a drop, only the ONE_SIDE_INCLUDED probe has found ground. Clearing the flag takes that
      // platform out of Mask(), and without a call to Stand the frame stays in FlyDown, so the
      // unit falls through.
      State.IsOneSide = false;
      if (b) Stand(nb);
    } else {
      State.IsOneSide = true;
      if (a) Stand(na);
    }
    return;
  }
  // The start lies inside a one-sided platform.
  State.IsOneSide = false;
  Vector n;
  if (IsOnGround(ONE_SIDE_EXCLUDED, n)) Stand(n);
}

bool InertialMovement::IsTryJump(const AgentInputData& input) {
  bool jump;
  if (State.PrevFrameState.JumpState == JumpStatement::FlyUpForced) {
    jump = input.IsTryJump;
  } else {
    jump = input.IsTryJump && !State.LastJumpInput && !input.IsTryCrouch;
  }
  // Stored even when the press was refused: a button pressed with crouch and still held after
  // crouch ends does not start a jump.
  State.LastJumpInput = input.IsTryJump;
  return jump;
}

// Spends the time t phase by phase: r is the time left, s the signed height change, d the share of
// one phase. With rise speed 10, jump time 0.2 of which 0.15 is used, StopTime 0.5 and t 0.1, the
// forced rise takes 0.05 and gives 0.5; braking at 20 takes the other 0.05 and gives 0.475,
// leaving speed 9 and a rise of 0.975.
Vector InertialMovement::ProcessVerticalMove(Vector start, bool jump, float t) {
  MoveState& cur = State.CurrentFrameState;
  const MoveState& prev = State.PrevFrameState;
  float s = 0.0f;
  float r = t;

  if (jump && prev.JumpState == JumpStatement::FlyUp) {
    // A chained jump during the braking rise.
    State.JumpCount += 1;
    State.JumpCurrentTime = 0.0f;
    State.JumpCurrentSpeed = 0.0f;
  }
  // The forced rise needs a free jump, time left and no head collision in the last step. A
  // previous FlyUpForced is enough to continue it, so letting go of the button does not shorten
  // it. JumpCountMax 2 allows counts 0 and 1.
  if (cur.JumpState == JumpStatement::OnGround && !jump) {
    State.JumpCurrentTime = 0.0f;
    State.JumpCurrentSpeed = 0.0f;
    State.JumpCount = 0;
  } else if (_inertionParams.JumpCountMax > static_cast<float>(State.JumpCount) &&
             State.JumpCurrentTime <= _inertionParams.GetJumpTime(State.JumpCount) && !prev.IsHeadCollision &&
             (jump || prev.JumpState == JumpStatement::FlyUpForced)) {
    if (prev.JumpState != JumpStatement::FlyUpForced) {
      cur.IsStartJump = true;
      // Lets the rise pass one-sided platforms from its first step; in later steps
      // ManageGroundCheck does the same because the speed is positive.
      State.IsOneSide = false;
    }
    cur.JumpState = JumpStatement::FlyUpForced;
  }

  if (cur.JumpState != JumpStatement::OnGround) {
    if (r > 0.0f && cur.JumpState == JumpStatement::FlyUpForced) {
      State.JumpCurrentSpeed = _inertionParams.GetMoveUpParams(State.JumpCount).SpeedMax;
      const float d = Min(_inertionParams.GetJumpTime(State.JumpCount) - State.JumpCurrentTime, r);
      State.JumpCurrentTime += d;
      r -= d;
      s = d * State.JumpCurrentSpeed;
    }
    // Reset has set FlyDown, so a braking rise that began in an earlier step is recognised by its
    // positive speed.
    if (r > 0.0f && State.JumpCurrentSpeed > 0.0f) {
      cur.JumpState = JumpStatement::FlyUp;
      const DirectionStateParams& up = _inertionParams.GetMoveUpParams(State.JumpCount);
      if (up.StopTime > 0.0f) {
        const float k = up.SpeedMax / up.StopTime;
        const float d = Min(std::fabs(State.JumpCurrentSpeed) / k, r);
        const float v = State.JumpCurrentSpeed;
        State.JumpCurrentSpeed = v - k * d;
        State.JumpCurrentTime += d;
        r -= d;
        s += v * d - k * d * d / 2.0f;
      } else {
        State.JumpCurrentSpeed = 0.0f;
      }
    }
    if (r > 0.0f) {
      cur.JumpState = JumpStatement::FlyDown;
      // A unit that walked off an edge has jump time 0, so its fall uses up no jump.
      if (State.JumpCurrentTime > 0.0f) {
        // The jump just ended counts as used.
        State.JumpCount += 1;
        State.JumpCurrentTime = 0.0f;
      }
      const DirectionStateParams& down = _inertionParams.AirDownMove;
      if (down.AccelerationTime > 0.0f) {
        const float k = down.SpeedMax / down.AccelerationTime;
        const float d = Min((down.SpeedMax + State.JumpCurrentSpeed) / k, r);
        const float v = State.JumpCurrentSpeed;
        State.JumpCurrentSpeed = v - k * d;
        r -= d;
        s += v * d - k * d * d / 2.0f;
      } else {
        State.JumpCurrentSpeed = -down.SpeedMax;
      }
    }
    if (r > 0.0f) s += r * State.JumpCurrentSpeed;
  }
  return PostProcessVerticalMove(start, Vector(0.0f, s));
}

Vector InertialMovement::ProcessHorizontalMove(Vector start, int32_t move, bool direction, bool crouch, float t) {
  MoveState& cur = State.CurrentFrameState;
  const DirectionStateParams* profile;
  if (cur.JumpState != JumpStatement::OnGround) {
    profile = direction ? &_inertionParams.AirForwardMove : &_inertionParams.AirBackwardMove;
  } else if (crouch) {
    profile = direction ? &_inertionParams.GroundCrouchForwardMove : &_inertionParams.GroundCrouchBacwardMove;
    cur.IsCrouching = true;
  } else {
    profile = direction ? &_inertionParams.GroundForwardMove : &_inertionParams.GroundBacwardMove;
  }
  const float m = static_cast<float>(move);
  // move has to be -1, 0 or 1, since it is compared with this sign and also multiplies the speed.
  const int32_t gi = Sign(State.MoveCurrentSpeed);
  const float g = static_cast<float>(gi);
  float v = State.MoveCurrentSpeed;
  float s = 0.0f;
  float r = t;

  // A reversal first brakes to rest with this profile, then accelerates the
  // other way with the time left.
  if (!(move != 0 && move == gi)) {
    // With SpeedMax 5, StopTime 0.5, speed 2, move -1 and t 0.3, braking at 10 takes 0.2 and
    // covers 0.2. If AccelerationTime is 0.25, the last 0.1 accelerates at 20 to speed -2 and
    // covers -0.1, so the step ends 0.1 ahead.
    if (profile->StopTime > 0.0f) {
      const float k = profile->SpeedMax / profile->StopTime;
      const float d = Min(std::fabs(v) / k, r);
      s = v * d - k * g * d * d / 2.0f;
      v -= k * g * d;
      r -= d;
    } else {
      v = 0.0f;
    }
  }
  if (move != 0 && r > 0.0f && std::fabs(v) < profile->SpeedMax) {
    if (profile->AccelerationTime > 0.0f) {
      const float k = profile->SpeedMax / profile->AccelerationTime;
      const float d = Min((profile->SpeedMax - std::fabs(v)) / k, r);
      s += d * (k * m * d) / 2.0f + d * v;
      v += k * m * d;
      r -= d;
    } else {
      v = profile->SpeedMax * m;
    }
  }
  if (r > 0.0f) s += r * v;
  State.MoveCurrentSpeed = v;
  return PostProcessHorizontalMove(start, Vector(s, 0.0f));
}

// Turns the move along the surface at its full length, not just its projection, and follows
// further surfaces by recursion. Getting start back tells the callers that no slide took place.
Vector InertialMovement::GetSlipCorrection(Vector start, Vector move, Vector normal, bool isVertical, int32_t depth) {
  if (!IsSlipping(normal, isVertical)) return start;
  Vector w(-normal.y, normal.x);
  w = w * static_cast<float>(Sign(Vector::Dot(w, move))) * move.Magnitude();
  const Vector target = start + w;
  Vector hit, hitNormal;
  if (!_iMovement->RaycastNoSlide(Mask(), start, target, hit, hitNormal)) return target;
  const Vector c = MovementUtils::CorrectHitPosition(hit, hitNormal, start, target);
  const Vector rest = target - c;
  constexpr float TOLERANCE = 0.00001f;
  // The same point, normal and rest would only repeat this call, so the slide ends here.
  if (Vector::NearEquals(c, start, TOLERANCE) && Vector::NearEquals(hitNormal, normal, TOLERANCE) &&
      Vector::NearEquals(rest, move, TOLERANCE)) {
    return start;
  }
  // Depths 0 to 9 recurse, so at most eleven calls run before the last corrected point is taken.
  if (depth <= 9) return GetSlipCorrection(c, rest, hitNormal, isVertical, depth + 1);
  Shared::Log::w("PotentialStackOverflow detected & prevented");
  return c;
}

Vector InertialMovement::PostProcessHorizontalMove(Vector p, Vector m) {
  const Vector target = p + m;
  Vector hit, hitNormal;
  if (_iMovement->RaycastNoSlide(Mask(), p, target, hit, hitNormal)) {
    const Vector c = MovementUtils::CorrectHitPosition(hit, hitNormal, p, target);
    const Vector q = GetSlipCorrection(c, target - c, hitNormal, false, 0);
    Vector end;
    if (q != c) {
      end = q;
    } else {
      // Stopped by a wall.
      end = c;
      State.MoveCurrentSpeed = 0.0f;
    }
    return end - p;
  }
  // A downhill slope lets the flat ray pass, so the move is bent here to keep the unit on the
  // ground. With ground normal (0.6, 0.8) and a limit above 0.6, the move (1, 0) becomes (0.8,
  // -0.6).
  if (State.CurrentFrameState.JumpState != JumpStatement::OnGround) return m;
  // Follow the ground's slope with the same length.
  const Vector q = GetSlipCorrection(p, m, State.CurrentFrameState.GroundNormal, false, 0);
  return q == p ? m : q - p;
}

Vector InertialMovement::PostProcessVerticalMove(Vector p, Vector m) {
  if (m == Vector::Zero) return m;
  Vector hit, hitNormal;
  if (!_iMovement->RaycastNoSlide(Mask(), p, p + m, hit, hitNormal)) return m;
  MoveState& cur = State.CurrentFrameState;
  const Vector c = MovementUtils::CorrectHitPosition(hit, hitNormal, p, p + m);
  Vector end = c;
  if (cur.IsFlyUp()) {
    const Vector q = GetSlipCorrection(c, p + m - c, hitNormal, true, 0);
    if (q != c) {
      end = q;
    } else {
      // The next step reads this flag and does not continue the forced rise, even if the button is
      // held.
      cur.IsHeadCollision = true;
      State.JumpCurrentSpeed = 0.0f;
    }
  } else if (cur.JumpState == JumpStatement::FlyDown) {
    const Vector q = GetSlipCorrection(c, p + m - c, hitNormal, true, 0);
    if (q != c) {
      // Sliding down a steep surface.
      end = q;
    } else {
      // The surface is flat enough to hold the unit, so the jump chain ends and its full count is
      // available again.
      cur.JumpState = JumpStatement::OnGround;
      cur.GroundNormal = hitNormal;
      State.JumpCurrentTime = 0.0f;
      State.JumpCurrentSpeed = 0.0f;
      State.JumpCount = 0;
    }
  }
  return end - p;
}

}  // namespace Shared::Battle::Common
