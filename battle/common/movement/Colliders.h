#pragma once

// A map's collision at run time: circular no-go areas, and the importer that
// turns each collider definition (ColliderDefs.h) into a static body of the
// query engine.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "battle/common/descriptions/ColliderDefs.h"
#include "battle/common/geometry/Vector.h"
#include "battle/common/movement/IMovement.h"
#include "battle/common/physics/Factories.h"

namespace Shared::Battle::Common {

// Circular no-go areas.
class ArenaColliders {
 public:
  explicit ArenaColliders(bool collisionEnabled) : mCollisionEnabled(collisionEnabled) {}
  bool CollisionEnabled() const { return mCollisionEnabled; }
  void SetCollisionEnabled(bool v) { mCollisionEnabled = v; }
  void Add(Geom2d::Vector center, float radius) { mColliders.emplace_back(center, radius); }
  const std::vector<std::pair<Geom2d::Vector, float>>& Colliders() const { return mColliders; }
  // False when disabled; else whether some centre is within its radius of the position.
  bool HasCollision(Geom2d::Vector position) const;

 private:
  bool mCollisionEnabled;
  std::vector<std::pair<Geom2d::Vector, float>> mColliders;
};

// Between the geometry values and the engine's.
inline Physics::Vec2 ToEngine(Geom2d::Vector v) { return Physics::Vec2(v.x, v.y); }
inline Geom2d::Vector FromEngine(Physics::Vec2 v) { return Geom2d::Vector(v.x, v.y); }
inline float ToEngineAngle(Geom2d::Rotation r) { return r.Angle(); }
inline Geom2d::Rotation FromEngineAngle(float angle) { return Geom2d::Rotation(angle); }
inline Physics::Category ToCategory(CollisionMask mask) {
  return static_cast<Physics::Category>(static_cast<uint32_t>(static_cast<int32_t>(mask)));
}
inline CollisionMask FromCategory(Physics::Category category) {
  return static_cast<CollisionMask>(static_cast<int32_t>(static_cast<uint32_t>(category)));
}

class CollisionDataImporter {
 public:
  // The only category of triggers: no movement mask ever matches it.
  static constexpr Physics::Category SENSOR_CATEGORY = Physics::Category::Cat31;

  // The static body of one definition, or null for a kind without body (an
  // edge of fewer than two points, a polygon without polygons) and for a
  // definition that cannot be built (a box or circle of zero size, numbers
  // that are not finite), which is logged with its ID and skipped. The
  // definition must outlive the world: it is the body's user data.
  static Physics::Body* CreateCollider(const ColliderDef& colliderDef, Physics::World& world);
  // The outline tree of a polygon collider: its outlines as open chains on a
  // disabled body, every segment a proxy of the returned tree.
  static std::unique_ptr<Physics::DynamicTreeBroadPhase> CreatePolygonEdgeTree(const PolygonColliderDef& polygonDef,
                                                                               Physics::World& world);
};

}  // namespace Shared::Battle::Common
