#pragma once

// The IMovement of every map with collision data: a zero-gravity world of the
// query engine built from the map's colliders, used as a static spatial
// index of the level. The trusted world and the client world each build their
// own from the same data and so answer identically.
//
// Each query keeps its running state in the instance: one thread at a time,
// and queries must not nest.

#include <memory>
#include <unordered_map>
#include <vector>

#include "battle/common/movement/Colliders.h"
#include "battle/common/physics/Distance.h"

namespace Shared::Battle::Common {

class PhysicsQueryMovement final : public IMovement {
 public:
  // Keeps its own copy of the definitions (the bodies' user data).
  explicit PhysicsQueryMovement(const CollisionData& collisions);
  explicit PhysicsQueryMovement(CollisionData&& collisions);

  Physics::World& World() { return mWorld; }
  const CollisionData& Collisions() const { return mCollisions; }

  void ClearDiagnostics() override { mWorld.ClearRayCastStat(); }
  Geom2d::Vector LocalAvoidance(CollisionMask, Geom2d::Vector, float, Geom2d::Vector toGoPosition) override {
    return toGoPosition;
  }
  bool RaycastNoSlide(CollisionMask mask, Geom2d::Vector startPosition, Geom2d::Vector targetPosition,
                      Geom2d::Vector& hitPosition, Geom2d::Vector& hitNormal) override;
  bool IsPointPassable(CollisionMask mask, Geom2d::Vector position) override;
  // The nearest point of the colliders in the search box (for a polygon
  // collider, of its outline), moved 0.001 out along the surface normal.
  Geom2d::Vector ClosestPassablePoint(CollisionMask mask, Geom2d::Vector position, float seekDistance) override;
  int32_t GetAreaID(Geom2d::Vector pos) override;
  std::span<const int32_t> ModifiedAreas() override { return mModifiedAreas; }
  // Not for triggers (an error line, no change).
  void SetCollisionMaskForArea(int32_t areaID, CollisionMask mask) override;
  CollisionMask GetCollisionMaskForArea(int32_t areaID) override;
  void SetAreaCollisionMaskCallback(AreaMaskCallback callback) override {
    mSetCollisionMaskCallback = std::move(callback);
  }

  bool IsNavmesh() const { return false; }
  int32_t ValueForArea(int32_t) const { return -1; }
  void SetAreaPassabilityMask(int32_t, int32_t, int32_t) {}
  void SetAreaPassabilityCallback(std::function<void(int32_t, int32_t, int32_t)>) {}

 private:
  void CreateColliders(const std::vector<std::unique_ptr<ColliderDef>>& colliderDefs);
  bool OnPassableCandidate(Physics::Fixture* fixture, int32_t childIndex, const Physics::AABB& searchBox);
  float ProbeDistance(const Physics::Fixture& fixture, int32_t childIndex, Physics::Vec2& pointB);

  CollisionData mCollisions;
  Physics::World mWorld{Physics::Vec2(0.0f, 0.0f)};
  std::vector<int32_t> mModifiedAreas;
  AreaMaskCallback mSetCollisionMaskCallback;

  bool mRaycastFound = false;
  Geom2d::Vector mRaycastPoint;
  Geom2d::Vector mRaycastNormal;

  Physics::CircleShape mPassablePointInput{0.01f, 0.0f};
  Physics::DistanceInput mDistanceInput;
  float mPassablePointSeekDistance = 0.0f;
  bool mPassablePointFound = false;
  float mPassableMinDistance = 0.0f;
  const Physics::Fixture* mPassableMinFixture = nullptr;
  Physics::Vec2 mPassableMinPointB;
  int32_t mPassableMinChildIndex = 0;

  std::unordered_map<int32_t, std::unique_ptr<Physics::DynamicTreeBroadPhase>> mPolygonEdgeTrees;
  const Physics::DynamicTreeBroadPhase* mCurrentTree = nullptr;
  float mPolygonEdgeMinDistance = 0.0f;
  const Physics::Fixture* mPolygonEdgeFixture = nullptr;
  int32_t mPolygonEdgeMinChildIndex = 0;
};

class IMapData;

class MovementUtilsYAL {
 public:
  // The battle's movement: level queries over the collision data when the
  // map has any, else the movement in which everything is passable.
  static std::unique_ptr<IMovement> CreateMovement(const CollisionData* collisions);
  // The same from the map's colliders (battle/common/descriptions/MapData.h).
  static std::unique_ptr<IMovement> CreateMovement(const IMapData& mapData);
};

}  // namespace Shared::Battle::Common
