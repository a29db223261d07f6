/*
 * Turns a universal target into a point or a rotation by its type: stored values are returned as
 * they are, and unit-based ones look the unit up on each call, so the answer follows a moving
 * unit.
 */
#include "battle/common/data/UniversalTarget.h"

// Where a universal target is in a world: the entity kinds follow the unit,
// so they are resolved here, where the world's units are known.

#include "battle/common/entities/IWorld.h"
#include "battle/common/units/IUnit.h"

namespace Shared::Battle::Common {

using Geom2d::Rotation;
using Geom2d::Vector;

Vector UniversalTarget::Position(const IWorldView& world) {
  switch (mType) {
    case UniversalTargetType::Position:
    case UniversalTargetType::PositionDirection:
    case UniversalTargetType::EntityPosition:
    case UniversalTargetType::EntityPositionDirection:
      // The id is not looked up for the EntityPosition kinds; the stored point holds even if the
      // unit is gone.
      return mTargetPos;
    case UniversalTargetType::EntityDirection: {
      const IUnit* unit = world.FindUnit(mTargetId);
      return unit != nullptr ? unit->Position() : Vector::Zero;
    }
    case UniversalTargetType::EntityDirectionOffset:
    case UniversalTargetType::EntityOffset: {
      const IUnit* unit = world.FindUnit(mTargetId);
      // A unit at (10, 4) with the offset (2, -1) gives (12, 3).
      return unit != nullptr ? unit->Position() + mTargetPos : Vector::Zero;
    }
    case UniversalTargetType::Entity: {
      if (const IUnit* unit = world.FindUnit(mTargetId)) {
        // Remembers the last seen place, which answers once the unit is gone. This write is why
        // Position is not const.
        mTargetPos = unit->Position();
        mHasCachedPosition = true;
        return mTargetPos;
      }
      return mHasCachedPosition ? mTargetPos : Vector::Zero;
    }
    default:
      LogWrong("Wrong universal target type: {0}");
      return Vector::Zero;
  }
}

Rotation UniversalTarget::Direction(const IWorldView& world) const {
  switch (mType) {
    case UniversalTargetType::PositionDirection:
    case UniversalTargetType::EntityDirection:
    case UniversalTargetType::EntityPositionDirection:
    case UniversalTargetType::EntityDirectionOffset:
      return mTargetDirection;
    case UniversalTargetType::EntityOffset:
    case UniversalTargetType::Entity: {
      const IUnit* unit = world.FindUnit(mTargetId);
      return unit != nullptr ? unit->Direction() : Rotation::Identity;
    }
    default:
      // Position and EntityPosition end up here, as they carry no direction.
      LogWrong("Wrong universal target type: {0}");
      return Rotation::Identity;
  }
}

}  // namespace Shared::Battle::Common
