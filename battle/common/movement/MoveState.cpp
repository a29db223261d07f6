/*
 * Implements reset, copying, comparison, hashing and serialization for the values the inertial
 * solver carries between steps, plus a short text form of the input. InertialMovementState wraps
 * two MoveState frames and passes these operations on to them. The fields are listed by hand in
 * the methods, so a new field has to be added to each list, or it will be missing from copies,
 * comparisons or stored data.
 */
#include "battle/common/movement/MoveState.h"

#include <cmath>

#include "battle/common/geometry/GeomSerializerExtensions.h"
#include "core/Numeric.h"
#include "serializer/binary/IBinarySerializer.h"
#include "serializer/extensions/EnumTypesExtensions.h"

namespace Shared::Battle::Common {

using Serializer::Extensions::EnumTypesExtensions;
using Serializer::Extensions::Geom2dTypesExtensions;

namespace {

// WrapMul is used because a plain int product could overflow, which is undefined in C++. The order
// of calls counts; from h 1 and next 1 the result is 397 ^ 1 = 396.
int32_t Combine(int32_t h, int32_t next) { return Numeric::WrapMul<int32_t>(h, 397) ^ next; }
int32_t HashOf(bool v) { return v ? 1 : 0; }
int32_t HashOf(Geom2d::Vector v) { return Geom2d::FloatHash(v.x) ^ Geom2d::FloatHash(v.y); }

}  // namespace

// StartTickPosition is left as it was; the solver writes it right after the reset. FlyDown is the
// starting value because a unit counts as airborne until a surface is found under it.
void MoveState::Reset() {
  IsHeadCollision = false;
  IsStartJump = false;
  IsMoving = false;
  IsCrouching = false;
  JumpState = JumpStatement::FlyDown;
  GroundNormal = Geom2d::Vector(0.0f, 1.0f);
}

bool MoveState::Equals(const MoveState& other) const {
  return IsHeadCollision == other.IsHeadCollision && IsStartJump == other.IsStartJump && IsMoving == other.IsMoving &&
         IsCrouching == other.IsCrouching && JumpState == other.JumpState && GroundNormal == other.GroundNormal &&
         StartTickPosition == other.StartTickPosition;
}

int32_t MoveState::GetHashCode() const {
  int32_t h = HashOf(IsHeadCollision);
  h = Combine(h, HashOf(IsStartJump));
  h = Combine(h, HashOf(IsMoving));
  h = Combine(h, HashOf(IsCrouching));
  h = Combine(h, static_cast<int32_t>(JumpState));
  h = Combine(h, HashOf(GroundNormal));
  h = Combine(h, HashOf(StartTickPosition));
  return h;
}

// One method serves reading and writing, so the order of these calls is the data layout, and both
// sides must agree on it.
void MoveState::ReadWrite(Serializer::IBinarySerializer& serializer) {
  serializer.Add(IsHeadCollision);
  serializer.Add(IsStartJump);
  serializer.Add(IsMoving);
  serializer.Add(IsCrouching);
  EnumTypesExtensions::AddEnumInt(serializer, JumpState);
  Geom2dTypesExtensions::AddGeom(serializer, GroundNormal);
  Geom2dTypesExtensions::AddGeom(serializer, StartTickPosition);
}

void InertialMovementState::Reset() {
  IsOneSide = false;
  PrevFrameState.Reset();
  CurrentFrameState.Reset();
  LastJumpInput = false;
  MoveCurrentSpeed = 0.0f;
  JumpCurrentSpeed = 0.0f;
  JumpCurrentTime = 0.0f;
  JumpCount = 0;
}

void InertialMovementState::CopyFrom(const InertialMovementState& source) {
  IsOneSide = source.IsOneSide;
  PrevFrameState.CopyFrom(source.PrevFrameState);
  CurrentFrameState.CopyFrom(source.CurrentFrameState);
  MoveCurrentSpeed = source.MoveCurrentSpeed;
  JumpCurrentSpeed = source.JumpCurrentSpeed;
  JumpCurrentTime = source.JumpCurrentTime;
  JumpCount = source.JumpCount;
  LastJumpInput = source.LastJumpInput;
}

bool InertialMovementState::Equals(const InertialMovementState& other) const {
  // Speeds and times may differ by less than this, so 5.0 and 5.000005 match, while the jump count
  // and flags must be identical. A NaN speed makes a state unequal even to itself.
  constexpr float TOLERANCE = 0.00001f;
  return IsOneSide == other.IsOneSide && PrevFrameState.Equals(other.PrevFrameState) &&
         CurrentFrameState.Equals(other.CurrentFrameState) &&
         std::fabs(MoveCurrentSpeed - other.MoveCurrentSpeed) < TOLERANCE &&
         std::fabs(JumpCurrentSpeed - other.JumpCurrentSpeed) < TOLERANCE &&
         std::fabs(JumpCurrentTime - other.JumpCurrentTime) < TOLERANCE && JumpCount == other.JumpCount &&
         LastJumpInput == other.LastJumpInput;
}

int32_t InertialMovementState::GetHashCode() const {
  int32_t h = HashOf(IsOneSide);
  h = Combine(h, PrevFrameState.GetHashCode());
  h = Combine(h, CurrentFrameState.GetHashCode());
  h = Combine(h, Geom2d::FloatHash(MoveCurrentSpeed));
  h = Combine(h, Geom2d::FloatHash(JumpCurrentSpeed));
  h = Combine(h, Geom2d::FloatHash(JumpCurrentTime));
  h = Combine(h, JumpCount);
  h = Combine(h, HashOf(LastJumpInput));
  return h;
}

void InertialMovementState::ReadWrite(Serializer::IBinarySerializer& serializer) {
  serializer.Add(IsOneSide);
  PrevFrameState.ReadWrite(serializer);
  CurrentFrameState.ReadWrite(serializer);
  serializer.Add(MoveCurrentSpeed);
  serializer.Add(JumpCurrentSpeed);
  serializer.Add(JumpCurrentTime);
  serializer.Add(JumpCount);
  serializer.Add(LastJumpInput);
}

// With HorizontalMove -1, HorizontalDirection true and no jump, the text is h:-1 d:True j:False.
std::string AgentInputData::GetText() const {
  std::string out = "h:";
  out += std::to_string(HorizontalMove);
  out += " d:";
  out += HorizontalDirection ? "True" : "False";
  out += " j:";
  out += IsTryJump ? "True" : "False";
  return out;
}

}  // namespace Shared::Battle::Common
