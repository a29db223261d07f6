#pragma once

// A unit's jump-and-run tuning: nine speed profiles and the jump settings,
// with the two jump times derived from them on every read.

#include <cstdint>
#include <memory>
#include <string>

#include "core/storage/StorageFolder.h"
#include "core/storage/Xml.h"

namespace Serializer {
class IBinarySerializer;
}

namespace Shared::Battle::Common {

// The speed profile of one kind of movement.
struct DirectionStateParams {
  static constexpr const char* DIRECTION_STATE_PARAMS = "DirectionStateParams";
  static constexpr const char* SPEED_MAX = "SpeedMax";
  static constexpr const char* ACCELERATION_TIME = "AccelerationTime";
  static constexpr const char* STOP_TIME = "StopTime";

  // World units per second.
  float SpeedMax = 0.0f;
  // Seconds from rest to SpeedMax; 0 or less: at once.
  float AccelerationTime = 0.0f;
  // Seconds from SpeedMax to rest; 0 or less: at once.
  float StopTime = 0.0f;

  // Speed lost within deltaTime while braking.
  float GetStopSpeed(float deltaTime) const { return StopTime == 0.0f ? SpeedMax : SpeedMax / StopTime * deltaTime; }
  // Speed gained within deltaTime.
  float GetAccelerateSpeed(float deltaTime) const {
    return AccelerationTime == 0.0f ? SpeedMax : SpeedMax / AccelerationTime * deltaTime;
  }
  // SpeedMax, AccelerationTime, StopTime.
  void ReadWrite(Serializer::IBinarySerializer& serializer);
  // The child folder "DirectionStateParams" of `from`; its absence is a read
  // error (Shared::InvalidDataException). Missing floats read as 0.
  static DirectionStateParams Deserialize(Shared::Storage::StorageFolder& from);
  // A new folder "DirectionStateParams" with the three floats.
  std::shared_ptr<Shared::Storage::StorageFolder> Serialize() const;

  friend bool operator==(const DirectionStateParams&, const DirectionStateParams&) = default;
};

struct AgentInertionParams {
  static constexpr const char* UNIT_INERTIAL_PARAMS = "UnitInertialParams";
  static constexpr const char* GROUND_FORWARD_MOVE = "GroundForwardMove";
  static constexpr const char* GROUND_BACKWARD_MOVE = "GroundBacwardMove";
  static constexpr const char* GROUND_CROUCH_FORWARD_MOVE = "GroundCrouchForwardMove";
  static constexpr const char* GROUND_CROUCH_BACKWARD_MOVE = "GroundCrouchBacwardMove";
  static constexpr const char* AIR_FORWARD_MOVEA = "AirForwardMove";
  static constexpr const char* AIR_BACKWARD_MOVE = "AirBackwardMove";
  static constexpr const char* AIR_UP_FIRST_MOVE = "AirUpFirstMove";
  static constexpr const char* AIR_UP_MOVE = "AirUpMove";
  static constexpr const char* AIR_DOWN_MOVE = "AirDownMove";
  static constexpr const char* JUMP_COUNT_MAX = "JumpCountMax";
  static constexpr const char* JUMP_FIRST_HEIGHT = "JumpFirstHeight";
  static constexpr const char* JUMP_HEIGHT = "JumpHeight";
  static constexpr const char* HORIZONTAL_MOVE_MAX_ANGLE = "HorizontalMoveMaxAngle";

  DirectionStateParams GroundForwardMove;
  DirectionStateParams GroundBacwardMove;
  DirectionStateParams GroundCrouchForwardMove;
  DirectionStateParams GroundCrouchBacwardMove;
  DirectionStateParams AirForwardMove;
  DirectionStateParams AirBackwardMove;
  // Rise of the first jump: SpeedMax the rise speed, StopTime the braking after the forced rise.
  DirectionStateParams AirUpFirstMove;
  DirectionStateParams AirUpMove;
  // Falling: SpeedMax the top fall speed, AccelerationTime the time to reach it.
  DirectionStateParams AirDownMove;
  float JumpCountMax = 0.0f;
  float JumpFirstHeight = 0.0f;
  float JumpHeight = 0.0f;
  // Degrees; its cosine is the solver's slip threshold.
  float HorizontalMoveMaxAngle = 0.0f;
  // Derived by Init, never stored.
  float mFirstJumpMaxTime = 0.0f;
  float mOneJumpMaxTime = 0.0f;

  void Init() {
    mFirstJumpMaxTime = JumpFirstHeight / AirUpFirstMove.SpeedMax;
    mOneJumpMaxTime = JumpHeight / AirUpMove.SpeedMax;
  }
  float GetJumpTime(int32_t jumpIndex) const { return jumpIndex > 0 ? mOneJumpMaxTime : mFirstJumpMaxTime; }
  const DirectionStateParams& GetMoveUpParams(int32_t jumpIndex) const {
    return jumpIndex < 1 ? AirUpFirstMove : AirUpMove;
  }
  // Every top speed 0 or less: the unit moves without inertia.
  bool IsZero() const;
  // The 124-byte form inside a unit description: the four jump floats, then
  // the nine profiles in declaration order; Init follows the pass.
  void ReadWrite(Serializer::IBinarySerializer& serializer);

  // The nine profile folders and four floats directly under `from`, then
  // Init. A missing profile folder raises Shared::InvalidDataException.
  static AgentInertionParams From(Shared::Storage::StorageFolder& from);
  // The storage XML file at `path`, its root element as the folder.
  static AgentInertionParams FromXML(const std::string& path);
  static AgentInertionParams FromXDocument(const Shared::Storage::XmlDocument& xDocument);
  // The folder "UnitInertialParams" as a storage XML file; false when it cannot be written.
  bool ToXML(const std::string& path) const;
  std::shared_ptr<Shared::Storage::StorageFolder> ToFolder() const;

  friend bool operator==(const AgentInertionParams&, const AgentInertionParams&) = default;
};

}  // namespace Shared::Battle::Common
