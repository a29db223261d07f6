#pragma once

// The world of the query engine: static bodies carrying fixtures, indexed by
// one broad-phase tree, answering ray casts, point tests and box queries in
// which a fixture takes part only when its categories hold every bit of the
// query's category. Never stepped: no contacts, joints or solver.
//
// Not thread-safe; queries must not nest (the callbacks run inside them).
// Callbacks are taken as templates, so a query allocates nothing.

#include <chrono>
#include <cstdint>
#include <memory>
#include <typeinfo>
#include <vector>

#include "battle/common/physics/DynamicTree.h"
#include "battle/common/physics/Shapes.h"

namespace Physics {

class Body;
class Fixture;
class World;

// Any object a body or fixture is tagged with, typed by its declared type.
class UserData {
 public:
  UserData() = default;
  template <class T>
  static UserData Of(const T* object) {
    UserData d;
    d.mObject = object;
    d.mType = object ? &typeid(T) : nullptr;
    return d;
  }
  // The object when it was stored as a T (the same declared type), else null.
  template <class T>
  const T* As() const {
    return mType && *mType == typeid(T) ? static_cast<const T*>(mObject) : nullptr;
  }
  bool HasValue() const { return mObject != nullptr; }

 private:
  const void* mObject = nullptr;
  const std::type_info* mType = nullptr;
};

// What a leaf of the broad phase stands for: one child of one fixture.
struct BroadPhaseProxy {
  Fixture* Owner = nullptr;
  int32_t ChildIndex = 0;
};

// The fixture's record of one child in the world's broad phase.
struct FixtureProxy {
  AABB Box;
  int32_t ChildIndex = 0;
  Fixture* Owner = nullptr;
  int32_t ProxyId = NullNode;
};

class DynamicTreeBroadPhase {
 public:
  DynamicTreeBroadPhase() = default;
  int32_t AddProxy(const AABB& aabb, const BroadPhaseProxy& proxy) { return mTree.CreateProxy(aabb, proxy); }
  void RemoveProxy(int32_t proxyId) { mTree.DestroyProxy(proxyId); }
  void MoveProxy(int32_t proxyId, const AABB& aabb) { mTree.MoveProxy(proxyId, aabb); }
  const BroadPhaseProxy& GetProxy(int32_t proxyId) const { return mTree.GetUserData(proxyId); }
  const AABB& GetFatAABB(int32_t proxyId) const { return mTree.GetFatAABB(proxyId); }
  int32_t ProxyCount() const { return mTree.ProxyCount(); }
  int32_t TreeHeight() const { return mTree.GetHeight(); }

  // callback(int32_t proxyId) -> bool
  template <class F>
  void Query(F&& callback, const AABB& aabb) const {
    mTree.Query(std::forward<F>(callback), aabb);
  }
  // callback(const RayCastInput&, int32_t proxyId) -> float
  template <class F>
  void RayCast(F&& callback, const RayCastInput& input) const {
    mTree.RayCast(std::forward<F>(callback), input);
  }

 private:
  DynamicTree<BroadPhaseProxy> mTree;
};

class Fixture {
 public:
  Fixture(Body* body, std::unique_ptr<Shape> shape, UserData userData);

  Body* GetBody() const { return mBody; }
  const Shape& GetShape() const { return *mShape; }
  ShapeType GetShapeType() const { return mShape->GetShapeType(); }
  const UserData& GetUserData() const { return mUserData; }
  void SetUserData(UserData v) { mUserData = v; }
  Category CollisionCategories() const { return mCategories; }
  void SetCollisionCategories(Category v) { mCategories = v; }
  bool IsSensor() const { return mIsSensor; }
  void SetIsSensor(bool v) { mIsSensor = v; }
  const std::vector<FixtureProxy>& Proxies() const { return mProxies; }

  // The shape's tests under the body's transform.
  bool RayCast(RayCastOutput& output, const RayCastInput& input, int32_t childIndex) const;
  bool TestPoint(Vec2 point) const;

 private:
  friend class Body;
  void CreateProxies(DynamicTreeBroadPhase& broadPhase, const Transform& xf);
  void DestroyProxies(DynamicTreeBroadPhase& broadPhase);
  void Synchronize(DynamicTreeBroadPhase& broadPhase, const Transform& xf);

  Body* mBody;
  std::unique_ptr<Shape> mShape;
  UserData mUserData;
  Category mCategories;
  bool mIsSensor = false;
  std::vector<FixtureProxy> mProxies;
};

enum class BodyType : int32_t { Static = 0, Kinematic = 1, Dynamic = 2 };

class Body {
 public:
  Body(World& world, Vec2 position, float rotation, BodyType type, UserData userData);
  Body(const Body&) = delete;
  Body& operator=(const Body&) = delete;

  int32_t BodyId() const { return mBodyId; }
  BodyType GetBodyType() const { return mType; }
  World& GetWorld() const { return *mWorld; }
  const UserData& GetUserData() const { return mUserData; }
  void SetUserData(UserData v) { mUserData = v; }
  const std::vector<std::unique_ptr<Fixture>>& FixtureList() const { return mFixtures; }

  Vec2 Position() const { return mTransform.p; }
  float Rotation() const { return mAngle; }
  // Moves the transform (and the broad-phase boxes of a body in the world).
  void SetRotation(float angle);
  void SetTransform(Vec2 position, float angle);
  void GetTransform(Transform& transform) const { transform = mTransform; }
  const Transform& GetTransform() const { return mTransform; }

  bool Enabled() const { return mEnabled; }
  // Disabling removes every fixture's proxies from the broad phase at once;
  // enabling creates them again.
  void SetEnabled(bool enabled);
  // Set on every fixture.
  void SetCollisionCategories(Category categories);
  void SetIsSensor(bool isSensor);

  // Adds a fixture; its proxies exist at once when the body is in the world and enabled.
  Fixture* CreateFixture(std::unique_ptr<Shape> shape, UserData userData);

 private:
  friend class World;
  void AddedToWorld();
  void RemovedFromWorld();
  DynamicTreeBroadPhase& BroadPhase() const;

  World* mWorld;
  int32_t mBodyId;
  BodyType mType;
  Transform mTransform;
  float mAngle = 0.0f;
  bool mEnabled = true;
  bool mInWorld = false;
  UserData mUserData;
  std::vector<std::unique_ptr<Fixture>> mFixtures;
};

class World {
 public:
  explicit World(Vec2 gravity) : mGravity(gravity) {}
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  Vec2 Gravity() const { return mGravity; }
  // Bodies in the order they were added; new ones only after ProcessChanges.
  const std::vector<std::unique_ptr<Body>>& BodyList() const { return mBodies; }
  const DynamicTreeBroadPhase& BroadPhase() const { return mBroadPhase; }
  DynamicTreeBroadPhase& BroadPhase() { return mBroadPhase; }

  // A new body, pending until ProcessChanges.
  Body* CreateBody(Vec2 position, float rotation, BodyType type, UserData userData);
  // Marks a body for removal at the next ProcessChanges.
  void RemoveBody(Body* body);
  // Adds the pending bodies (creating the proxies of their enabled fixtures),
  // then removes those marked for removal.
  void ProcessChanges();

  // callback(Fixture*, Vec2 point, Vec2 normal, float fraction) -> float, the
  // value handed back to the tree. A zero-length or non-finite segment hits nothing.
  template <class F>
  void RayCast(F&& callback, Vec2 point1, Vec2 point2, Category category);
  // The first fixture (in the tree's visiting order) that passes the category
  // test and contains the point; null for none.
  Fixture* TestPoint(Vec2 point, Category category) const;
  // callback(Fixture*, int32_t childIndex) -> bool, for each proxy passing the
  // category test; false stops.
  template <class F>
  void TestAABB(F&& callback, const AABB& aabb, Category category) const;
  // callback(Fixture*) -> bool for every proxy whose fat box overlaps; false stops.
  template <class F>
  void QueryAABB(F&& callback, const AABB& aabb) const;

  // Ray-cast statistics, kept while Settings::EnableDiagnostics is on.
  float RayCastTickTime() const { return mRayCastTickTime; }
  float RayCastMaxTime() const { return mRayCastMaxTime; }
  int32_t RayCastCount() const { return mRayCastCount; }
  void ClearRayCastStat();

 private:
  using Clock = std::chrono::steady_clock;
  void RecordRayCast(Clock::time_point start);

  Vec2 mGravity;
  std::vector<std::unique_ptr<Body>> mBodies;
  std::vector<std::unique_ptr<Body>> mBodiesToAdd;
  std::vector<Body*> mBodiesToRemove;
  DynamicTreeBroadPhase mBroadPhase;
  float mRayCastTickTime = 0.0f;
  float mRayCastMaxTime = 0.0f;
  int32_t mRayCastCount = 0;
};

// ---------------------------------------------------------------------------

inline bool Fixture::RayCast(RayCastOutput& output, const RayCastInput& input, int32_t childIndex) const {
  const Transform& xf = mBody->GetTransform();
  // The concrete shapes are final: no dispatch on the hot path.
  switch (mShape->GetShapeType()) {
    case ShapeType::Polygon:
      return static_cast<const PolygonShape&>(*mShape).PolygonShape::RayCast(output, input, xf, childIndex);
    case ShapeType::Chain:
      return static_cast<const ChainShape&>(*mShape).ChainShape::RayCast(output, input, xf, childIndex);
    case ShapeType::Edge:
      return static_cast<const EdgeShape&>(*mShape).EdgeShape::RayCast(output, input, xf, childIndex);
    case ShapeType::Circle:
      return static_cast<const CircleShape&>(*mShape).CircleShape::RayCast(output, input, xf, childIndex);
    default:
      return mShape->RayCast(output, input, xf, childIndex);
  }
}

inline bool Fixture::TestPoint(Vec2 point) const {
  const Transform& xf = mBody->GetTransform();
  switch (mShape->GetShapeType()) {
    case ShapeType::Polygon:
      return static_cast<const PolygonShape&>(*mShape).PolygonShape::TestPoint(xf, point);
    case ShapeType::Circle:
      return static_cast<const CircleShape&>(*mShape).CircleShape::TestPoint(xf, point);
    case ShapeType::Edge:
    case ShapeType::Chain:
      return false;
    default:
      return mShape->TestPoint(xf, point);
  }
}

template <class F>
void World::RayCast(F&& callback, Vec2 point1, Vec2 point2, Category category) {
  const bool diagnostics = Settings::EnableDiagnostics;
  const Clock::time_point start = diagnostics ? Clock::now() : Clock::time_point();
  if (point1.IsValid() && point2.IsValid() && !(point1 == point2)) {
    RayCastInput input;
    input.MaxFraction = 1.0f;
    input.Point1 = point1;
    input.Point2 = point2;
    input.QueryCategory = category;
    mBroadPhase.RayCast(
        [&](const RayCastInput& sub, int32_t proxyId) -> float {
          const BroadPhaseProxy& proxy = mBroadPhase.GetProxy(proxyId);
          Fixture* fixture = proxy.Owner;
          if (!PassesCategory(sub.QueryCategory, fixture->CollisionCategories())) return sub.MaxFraction;
          RayCastOutput output;
          if (!fixture->RayCast(output, sub, proxy.ChildIndex)) return sub.MaxFraction;
          const float fraction = output.Fraction;
          const Vec2 point = (1.0f - fraction) * point1 + fraction * point2;
          return callback(fixture, point, output.Normal, fraction);
        },
        input);
  }
  if (diagnostics) RecordRayCast(start);
}

template <class F>
void World::TestAABB(F&& callback, const AABB& aabb, Category category) const {
  mBroadPhase.Query(
      [&](int32_t proxyId) -> bool {
        const BroadPhaseProxy& proxy = mBroadPhase.GetProxy(proxyId);
        if (!PassesCategory(category, proxy.Owner->CollisionCategories())) return true;
        return callback(proxy.Owner, proxy.ChildIndex);
      },
      aabb);
}

template <class F>
void World::QueryAABB(F&& callback, const AABB& aabb) const {
  mBroadPhase.Query([&](int32_t proxyId) -> bool { return callback(mBroadPhase.GetProxy(proxyId).Owner); }, aabb);
}

}  // namespace Physics
