#pragma once

// The inertial solver's state as a replicable value, and the entry point
// through which a unit's movement uses the solver: built from the unit's
// description, keeping its locked facing, correcting a requested facing
// against the lock and turning one move command into a position delta with
// the unit's state loaded from and stored back into a UnitInertialState.

#include <memory>

#include "battle/common/movement/InertialMovement.h"
#include "battle/common/movement/MoveState.h"
#include "core/time/Time.h"

namespace Serializer {
class IBinarySerializer;
}

namespace Shared::Battle {
class IWorld;
}

namespace Shared::Battle::Common {

class UnitData;

class UnitInertialState {
 public:
  Common::InertialMovementState InertialMovementState;

  void Reset() { InertialMovementState.Reset(); }
  // The held state's binary form.
  void ReadWrite(Serializer::IBinarySerializer& serializer) { InertialMovementState.ReadWrite(serializer); }
  void CopyFrom(const UnitInertialState& state) { InertialMovementState.CopyFrom(state.InertialMovementState); }
  void CopyFrom(const Common::InertialMovementState& state) { InertialMovementState.CopyFrom(state); }
  // Speeds and jump time within 0.00001, everything else exactly.
  bool Equals(const UnitInertialState& other) const { return InertialMovementState.Equals(other.InertialMovementState); }
  // Loads the held state into the solver.
  void WriteTo(InertialMovement& inertialMovement) const { inertialMovement.SetState(InertialMovementState); }
  // Takes the solver's state.
  void ReadFrom(const InertialMovement& inertialMovement) { InertialMovementState.CopyFrom(inertialMovement.GetState()); }
};

class InertialLogic {
 public:
  // The solver from the description of the unit's model (its custom
  // parameters' inertia) over the world's movement; the start facing and
  // flip lock from the unit. A description without inertia parameters logs
  // and leaves the solver with zero profiles; a world without movement
  // raises Shared::InvalidOperationException. Defined with the units
  // (units/UnitInertialLogic.cpp).
  InertialLogic(const UnitData& unitData, const Battle::IWorld& world);
  InertialLogic(const AgentInertionParams& params, IMovement& movement, float startDirection, bool isFlipLocked);

  float StartDirection() const { return mStartDirection; }
  void SetStartDirection(float degrees) { mStartDirection = degrees; }
  bool IsFlipLocked() const { return mIsFlipLocked; }
  void SetIsFlipLocked(bool locked) { mIsFlipLocked = locked; }

  // The direction to move with; a locked unit asked to face its other side
  // looks up or down instead, tilted one degree towards its locked side.
  Geom2d::Vector CorrectDirection(Geom2d::Rotation& rotation) const;

  // The position delta of one step; only the sign of delta.x counts.
  Geom2d::Vector CalcNewDelta(Geom2d::Vector delta, Geom2d::Vector rotationDirection, bool isTryJump, bool isTryCrouch,
                              DeltaTime timeDelta, Geom2d::Vector position, UnitInertialState& unitInertialState,
                              bool& isMoveForward);

  const MoveState& CurrentState() const { return mInertialMovement->CurrentState(); }
  void DeInit() { mInertialMovement->DeInit(); }

 private:
  std::unique_ptr<InertialMovement> mInertialMovement;
  float mStartDirection = 0.0f;
  bool mIsFlipLocked = false;
};

}  // namespace Shared::Battle::Common
