/*
 * Builds a physics world from the map's collider definitions and answers ray, point, nearest-point
 * and area queries against it. Polygon colliders also get a tree of outline edges, keyed by body
 * id, which the nearest-point search uses in place of their parts. That search resets its members,
 * lets the world call back for each fixture in the box, and then reads the best candidate from the
 * same members. Area masks can change after the build, and the change is made on the body itself,
 * so later queries see it.
 */
#include "battle/common/movement/PhysicsQueryMovement.h"

#include <algorithm>
#include <limits>

#include "battle/common/movement/MovementUtils.h"
#include "log/Log.h"

namespace Shared::Battle::Common {

using Geom2d::Vector;
using Physics::Fixture;
using Physics::Vec2;

// Builds from the member and not from the argument, because the area methods later read the
// definitions back through the bodies' user data; they must live as long as the world.
PhysicsQueryMovement::PhysicsQueryMovement(const CollisionData& collisions) : mCollisions(collisions) {
  CreateColliders(mCollisions.Colliders);
}

// The argument has been moved from by the time the body runs, so only mCollisions may be read
// here.
PhysicsQueryMovement::PhysicsQueryMovement(CollisionData&& collisions) : mCollisions(std::move(collisions)) {
  CreateColliders(mCollisions.Colliders);
}

void PhysicsQueryMovement::CreateColliders(const std::vector<std::unique_ptr<ColliderDef>>& colliderDefs) {
  // Stays the identity for good: the probe circle is positioned directly in world coordinates, so
  // proxy A needs no transform.
  mDistanceInput.TransformA.SetIdentity();
  for (const auto& def : colliderDefs) {
    if (!def) continue;
    Physics::Body* body = CollisionDataImporter::CreateCollider(*def, mWorld);
    if (!body) continue;
    if (def->Type() == ColliderDefType::Polygon) {
      mPolygonEdgeTrees[body->BodyId()] =
          CollisionDataImporter::CreatePolygonEdgeTree(static_cast<const PolygonColliderDef&>(*def), mWorld);
    }
  }
  mWorld.ProcessChanges();
}

// Both out parameters are written in either case; a miss gives the target and a zero normal, so
// the return value is what tells the two apart.
bool PhysicsQueryMovement::RaycastNoSlide(CollisionMask mask, Vector startPosition, Vector targetPosition,
                                          Vector& hitPosition, Vector& hitNormal) {
  mRaycastFound = false;
  mWorld.RayCast(
      [this](Fixture*, Vec2 point, Vec2 normal, float fraction) {
        // Clip the ray here: only nearer hits follow.
        mRaycastFound = true;
        mRaycastPoint = FromEngine(point);
        mRaycastNormal = FromEngine(normal);
        return fraction;
      },
      ToEngine(startPosition), ToEngine(targetPosition), ToCategory(mask));
  if (mRaycastFound) {
    hitPosition = mRaycastPoint;
    hitNormal = mRaycastNormal;
  } else {
    hitPosition = targetPosition;
    hitNormal = Vector(0.0f, 0.0f);
  }
  return mRaycastFound;
}

bool PhysicsQueryMovement::IsPointPassable(CollisionMask mask, Vector position) {
  return mWorld.TestPoint(ToEngine(position), ToCategory(mask)) == nullptr;
}

// Measures from the probe circle's centre to one child of the fixture, ignoring radii, and returns
// the nearest point in world space. The probe must already have been placed by
// ClosestPassablePoint. The cache is new for each call, since vertex indices kept from another
// shape would mean nothing here.
float PhysicsQueryMovement::ProbeDistance(const Fixture& fixture, int32_t childIndex, Vec2& pointB) {
  mDistanceInput.ProxyA.Set(mPassablePointInput, 0);
  mDistanceInput.ProxyB.Set(fixture.GetShape(), childIndex);
  fixture.GetBody()->GetTransform(mDistanceInput.TransformB);
  mDistanceInput.UseRadii = false;
  Physics::DistanceOutput output;
  Physics::SimplexCache cache;
  Physics::Distance::ComputeDistance(output, cache, mDistanceInput);
  pointB = output.PointB;
  return output.Distance;
}

// Keeps the nearest candidate so far in the mPassableMin members. It returns true on every path,
// so that the world goes on to the remaining fixtures; stopping early could miss a nearer one.
bool PhysicsQueryMovement::OnPassableCandidate(Fixture* fixture, int32_t childIndex, const Physics::AABB& searchBox) {
  const Fixture* candidate = fixture;
  int32_t candidateChild = childIndex;
  // Measured against a solid part, a point inside it would be at distance 0 with no way out to be
  // found; measured against the outline, it still gets a distance and a nearest edge.
  if (fixture->GetShapeType() == Physics::ShapeType::Polygon) {
    const auto tree = mPolygonEdgeTrees.find(fixture->GetBody()->BodyId());
    if (tree != mPolygonEdgeTrees.end()) {
      // The nearest outline segment of the body stands in for the part.
      mCurrentTree = tree->second.get();
      mPolygonEdgeMinDistance = std::numeric_limits<float>::max();
      mPolygonEdgeFixture = nullptr;
      const Physics::DynamicTreeBroadPhase& edges = *tree->second;
      edges.Query(
          [&](int32_t proxyId) {
            const Physics::BroadPhaseProxy& proxy = edges.GetProxy(proxyId);
            Vec2 pointB;
            const float distance = ProbeDistance(*proxy.Owner, proxy.ChildIndex, pointB);
            if (distance < mPolygonEdgeMinDistance) {
              mPolygonEdgeMinDistance = distance;
              mPolygonEdgeFixture = proxy.Owner;
              mPolygonEdgeMinChildIndex = proxy.ChildIndex;
            }
            return true;
          },
          searchBox);
      mCurrentTree = nullptr;
      // No outline segment lies in the search box, so this polygon offers no candidate, even if
      // the position is inside it.
      if (!mPolygonEdgeFixture) return true;
      candidate = mPolygonEdgeFixture;
      candidateChild = mPolygonEdgeMinChildIndex;
    }
  }
  Vec2 pointB;
  // The edge query kept only the winning fixture and child, so the winner is probed again to get
  // its nearest point. Parts of one body repeat the same edge search, and the strict comparison
  // below keeps the first result.
  const float distance = ProbeDistance(*candidate, candidateChild, pointB);
  if (distance < mPassableMinDistance) {
    mPassableMinDistance = distance;
    mPassableMinFixture = candidate;
    mPassableMinPointB = pointB;
    mPassableMinChildIndex = candidateChild;
    mPassablePointFound = true;
  }
  return true;
}

// Collects candidates through OnPassableCandidate, then derives a normal by shape type and steps
// off the surface. With no candidate the position comes back unchanged, which does not prove that
// it is passable.
Vector PhysicsQueryMovement::ClosestPassablePoint(CollisionMask mask, Vector position, float seekDistance) {
  const Vec2 p = ToEngine(position);
  const Physics::AABB searchBox(p, seekDistance, seekDistance);
  mPassablePointSeekDistance = seekDistance;
  mPassablePointInput.SetPosition(p);
  // The members still hold the previous query's result, so they must be reset before the world
  // starts calling back.
  mPassablePointFound = false;
  mPassableMinDistance = std::numeric_limits<float>::max();
  mPassableMinFixture = nullptr;
  mWorld.TestAABB([&](Fixture* fixture, int32_t child) { return OnPassableCandidate(fixture, child, searchBox); },
                  searchBox, ToCategory(mask));
  if (!mPassablePointFound) return position;

  const Fixture& best = *mPassableMinFixture;
  Vec2 normal;
  switch (best.GetShapeType()) {
    case Physics::ShapeType::Chain: {
      const auto& chain = static_cast<const Physics::ChainShape&>(best.GetShape());
      const size_t i = size_t(mPassableMinChildIndex);
      const Vec2 d = chain.GetVertices()[i + 1] - chain.GetVertices()[i];
      // The normal is on the right of the segment's direction, whichever side the position is on,
      // so vertex order decides where the point goes. A segment from (4,0) to (0,0) has d = (-4,0)
      // and normal (0,1); from (3,-0.5) the result is (3,0.001).
      normal = Vec2(d.y, -d.x);
      normal.Normalize();
      break;
    }
    case Physics::ShapeType::Edge: {
      const auto& edge = static_cast<const Physics::EdgeShape&>(best.GetShape());
      const Vec2 d = edge.Vertex2 - edge.Vertex1;
      normal = Vec2(d.y, -d.x);
      normal.Normalize();
      break;
    }
    default: {
      Physics::RayCastInput input;
      // The ray ends at the nearest point itself, so it is extended slightly to cross the surface
      // instead of just reaching it: over a distance of 2 it runs to 2.002.
      input.MaxFraction = 1.001f;
      input.Point1 = p;
      input.Point2 = mPassableMinPointB;
      input.QueryCategory = Physics::Category::All;
      Physics::RayCastOutput output;
      if (best.RayCast(output, input, mPassableMinChildIndex)) normal = output.Normal;
      break;
    }
  }
  mPassableMinFixture = nullptr;
  return FromEngine(mPassableMinPointB + 0.001f * normal);
}

int32_t PhysicsQueryMovement::GetAreaID(Vector pos) {
  const Fixture* fixture = mWorld.TestPoint(ToEngine(pos), Physics::Category::None);
  if (!fixture) return -1;
  const ColliderDef* def = fixture->GetUserData().As<ColliderDef>();
  // -1 stands both for no collider at the point and for a fixture without a definition.
  return def ? def->ID : -1;
}

// Changes the first body that carries the ID and stops there. An unknown ID does nothing, and the
// callback is not called.
void PhysicsQueryMovement::SetCollisionMaskForArea(int32_t areaID, CollisionMask mask) {
  for (const auto& body : mWorld.BodyList()) {
    const ColliderDef* def = body->GetUserData().As<ColliderDef>();
    if (!def || def->ID != areaID) continue;
    if (def->IsTrigger) {
      Shared::Log::e("Can't set collision mask for trigger {0}: {1}", areaID, MaskToString(mask));
      return;
    }
    // Each area is listed once, however often its mask changes.
    if (std::find(mModifiedAreas.begin(), mModifiedAreas.end(), areaID) == mModifiedAreas.end()) {
      mModifiedAreas.push_back(areaID);
    }
    body->SetCollisionCategories(ToCategory(mask));
    // With none of the three flags left, as with None or BothSides alone, the body is switched off
    // altogether.
    body->SetEnabled(HasAny(mask, CollisionMask::Player | CollisionMask::Enemies | CollisionMask::Projectiles));
    // Called last, so a callback that queries this movement finds the new mask in place.
    if (mSetCollisionMaskCallback) mSetCollisionMaskCallback(areaID, mask);
    return;
  }
}

CollisionMask PhysicsQueryMovement::GetCollisionMaskForArea(int32_t areaID) {
  for (const auto& body : mWorld.BodyList()) {
    const ColliderDef* def = body->GetUserData().As<ColliderDef>();
    if (!def || def->ID != areaID || body->FixtureList().empty()) continue;
    // The first fixture speaks for the whole body, as the setter assigns categories per body.
    return FromCategory(body->FixtureList().front()->CollisionCategories());
  }
  return CollisionMask::None;
}

std::unique_ptr<IMovement> MovementUtilsYAL::CreateMovement(const CollisionData* collisions) {
  // Only a null pointer selects FakeMovement; data with an empty collider list still gets a world.
  // The data is copied, so the caller may release it.
  if (collisions) return std::make_unique<PhysicsQueryMovement>(*collisions);
  return std::make_unique<FakeMovement>();
}

}  // namespace Shared::Battle::Common
