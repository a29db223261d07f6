/*
 * Builds a map's movement queries from its collision data alone, through the CreateMovement
 * overload for collisions.
 */
#include "battle/common/descriptions/MapData.h"
#include "battle/common/movement/PhysicsQueryMovement.h"

namespace Shared::Battle::Common {

std::unique_ptr<IMovement> MovementUtilsYAL::CreateMovement(const IMapData& mapData) {
  return CreateMovement(mapData.Collisions());
}

}  // namespace Shared::Battle::Common
