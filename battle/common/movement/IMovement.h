#pragma once

// The level query contract every battle world holds one of.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "battle/common/descriptions/CollisionMask.h"
#include "battle/common/geometry/Vector.h"

namespace Shared::Battle::Common {

class IMovement {
 public:
  using AreaMaskCallback = std::function<void(int32_t areaId, CollisionMask mask)>;

  virtual ~IMovement() = default;

  // Resets the per-tick query statistics; called once per logic tick.
  virtual void ClearDiagnostics() = 0;
  // The position to head for.
  virtual Geom2d::Vector LocalAvoidance(CollisionMask mask, Geom2d::Vector currentPosition, float lookDistance,
                                        Geom2d::Vector toGoPosition) = 0;
  // True when the segment hits a collider of the mask: then the nearest hit
  // on the segment and the surface normal there, facing the start side.
  // Otherwise false, the target and (0, 0).
  virtual bool RaycastNoSlide(CollisionMask mask, Geom2d::Vector startPosition, Geom2d::Vector targetPosition,
                              Geom2d::Vector& hitPosition, Geom2d::Vector& hitNormal) = 0;
  // No collider of the mask contains the point.
  virtual bool IsPointPassable(CollisionMask mask, Geom2d::Vector position) = 0;
  // A passable point near `position` within the search box; `position` itself when none is found.
  virtual Geom2d::Vector ClosestPassablePoint(CollisionMask mask, Geom2d::Vector position, float seekRadius) = 0;
  // The ID of a stored collider containing the point (any category), -1 for none.
  virtual int32_t GetAreaID(Geom2d::Vector pos) = 0;
  // The IDs given a new mask since creation, in the order first changed.
  virtual std::span<const int32_t> ModifiedAreas() = 0;
  virtual void SetCollisionMaskForArea(int32_t areaId, CollisionMask mask) = 0;
  // None when no collider has the ID.
  virtual CollisionMask GetCollisionMaskForArea(int32_t areaID) = 0;
  // The one listener of successful mask changes (replaces an earlier one).
  virtual void SetAreaCollisionMaskCallback(AreaMaskCallback callback) = 0;
};

}  // namespace Shared::Battle::Common
