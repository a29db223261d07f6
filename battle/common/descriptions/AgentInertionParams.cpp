/*
 * Passes the movement tuning through a binary serializer in a fixed order, and tells whether any
 * profile has a positive top speed.
 */
#include "battle/common/descriptions/AgentInertionParams.h"

#include "serializer/binary/IBinarySerializer.h"

namespace Shared::Battle::Common {

void DirectionStateParams::ReadWrite(Serializer::IBinarySerializer& serializer) {
  serializer.Add(SpeedMax);
  serializer.Add(AccelerationTime);
  serializer.Add(StopTime);
}

bool AgentInertionParams::IsZero() const {
  const DirectionStateParams* all[] = {&GroundForwardMove, &GroundBacwardMove, &GroundCrouchForwardMove,
                                       &GroundCrouchBacwardMove, &AirForwardMove, &AirBackwardMove,
                                       &AirUpFirstMove, &AirUpMove, &AirDownMove};
  // Speeds below 0 count like 0: nine profiles at -1 still give true, one at 0.5 gives false.
  for (const DirectionStateParams* p : all) {
    if (p->SpeedMax > 0.0f) return false;
  }
  return true;
}

// Init comes last because it divides the jump heights by the SpeedMax of AirUpFirstMove and
// AirUpMove, which must be read first.
void AgentInertionParams::ReadWrite(Serializer::IBinarySerializer& serializer) {
  serializer.Add(JumpCountMax);
  serializer.Add(JumpFirstHeight);
  serializer.Add(JumpHeight);
  serializer.Add(HorizontalMoveMaxAngle);
  GroundForwardMove.ReadWrite(serializer);
  GroundBacwardMove.ReadWrite(serializer);
  GroundCrouchForwardMove.ReadWrite(serializer);
  GroundCrouchBacwardMove.ReadWrite(serializer);
  AirForwardMove.ReadWrite(serializer);
  AirBackwardMove.ReadWrite(serializer);
  AirUpFirstMove.ReadWrite(serializer);
  AirUpMove.ReadWrite(serializer);
  AirDownMove.ReadWrite(serializer);
  Init();
}

}  // namespace Shared::Battle::Common
