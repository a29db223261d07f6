#pragma once

// The per-tick records of the inertial solver: a unit's move state of one
// tick, the state carried from tick to tick, and one step's input.

#include <cstdint>
#include <string>

#include "battle/common/geometry/Vector.h"

namespace Serializer {
class IBinarySerializer;
}

namespace Shared::Battle::Common {

enum class JumpStatement : int32_t {
  OnGround = 0,
  // The forced rise of a jump, while the button is held and the jump time lasts.
  FlyUpForced = 1,
  // The braking rise after the forced part.
  FlyUp = 2,
  FlyDown = 3,
};

class MoveState {
 public:
  bool IsHeadCollision = false;
  bool IsStartJump = false;
  bool IsMoving = false;
  bool IsCrouching = false;
  JumpStatement JumpState = JumpStatement::FlyDown;
  Geom2d::Vector GroundNormal{0.0f, 1.0f};
  Geom2d::Vector StartTickPosition;

  bool IsOnGround() const { return JumpState == JumpStatement::OnGround; }
  bool IsFlyUp() const { return JumpState == JumpStatement::FlyUpForced || JumpState == JumpStatement::FlyUp; }

  // Flags false, FlyDown, ground normal (0, 1); the start position is kept.
  void Reset();
  void CopyFrom(const MoveState& source) { *this = source; }
  // All seven fields exactly.
  bool Equals(const MoveState& other) const;
  int32_t GetHashCode() const;
  // The one binary form for both directions.
  void ReadWrite(Serializer::IBinarySerializer& serializer);
};

class InertialMovementState {
 public:
  // Queries include one-sided platforms (mask Player) or ignore them (Player + BothSides).
  bool IsOneSide = false;
  MoveState PrevFrameState;
  MoveState CurrentFrameState;
  float MoveCurrentSpeed = 0.0f;
  float JumpCurrentSpeed = 0.0f;
  float JumpCurrentTime = 0.0f;
  int32_t JumpCount = 0;
  bool LastJumpInput = false;

  InertialMovementState() { Reset(); }

  void Reset();
  void CopyFrom(const InertialMovementState& source);
  // Speeds and jump time within 0.00001, everything else exactly.
  bool Equals(const InertialMovementState& other) const;
  int32_t GetHashCode() const;
  void ReadWrite(Serializer::IBinarySerializer& serializer);
};

struct AgentInputData {
  // -1, 0 or +1 along x.
  int32_t HorizontalMove = 0;
  // The direction is the side the unit faces (the forward profiles).
  bool HorizontalDirection = false;
  bool IsTryJump = false;
  bool IsTryCrouch = false;
  Geom2d::Vector CurrentPosition;

  // "h:{0} d:{1} j:{2}"
  std::string GetText() const;
};

class IInertialMovement {
 public:
  virtual ~IInertialMovement() = default;
  virtual const MoveState& CurrentState() const = 0;
  // One step of deltaTime seconds; the new position.
  virtual Geom2d::Vector CalcUnitNewPosition(const AgentInputData& inputData, float deltaTime) = 0;
  virtual void DeInit() = 0;
};

}  // namespace Shared::Battle::Common
