#include "battle/common/movement/UnitInertialState.h"

// The inertial logic of a unit: its parameters come from the unit's
// description, the level queries from the world. Built here, above the units, so
// that the solver below needs neither.

#include "battle/common/descriptions/Descriptions.h"
#include "battle/common/entities/IWorld.h"
#include "battle/common/units/UnitData.h"
#include "core/Exceptions.h"
#include "log/Log.h"

namespace Shared::Battle::Common {

namespace {

AgentInertionParams ParamsOf(const UnitData& unitData, const Battle::IWorld& world) {
  const int16_t descriptionId = unitData.ModelComponent()->DescriptionId();
  const Descriptions* descriptions = world.Descriptions();
  const UnitDescription* description = descriptions != nullptr ? descriptions->GetUnitDescription(descriptionId) : nullptr;
  const InitRPGCustomParams* custom = description != nullptr ? description->CustomBase() : nullptr;
  if (custom == nullptr) {
    Log::e("Unit {0} has no inertia parameters (description {1})", unitData.Id(), descriptionId);
    return AgentInertionParams{};
  }
  return custom->InetionParams();
}

IMovement& MovementOf(const Battle::IWorld& world) {
  IMovement* movement = world.Movement();
  if (movement == nullptr) throw InvalidOperationException("The inertial logic needs the world's movement");
  return *movement;
}

}  // namespace

InertialLogic::InertialLogic(const UnitData& unitData, const Battle::IWorld& world)
    : InertialLogic(ParamsOf(unitData, world), MovementOf(world), unitData.StartDirection(), unitData.IsFlipLocked()) {}

}  // namespace Shared::Battle::Common
