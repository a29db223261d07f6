/*
 * Keeps the broad-phase tree in step with the bodies, so that queries find just the fixtures of
 * enabled bodies in the world. CreateBody and RemoveBody only queue their work; ProcessChanges
 * carries it out, and a new body cannot be hit before then. Once a body is in, moving it,
 * switching it on or off or adding a fixture updates the tree at once through the fixture's
 * proxies.
 */
#include "battle/common/physics/World.h"

#include <algorithm>
#include <atomic>

namespace Physics {

namespace {

// Shared by all worlds, so ids are unique across them. Relaxed order is enough because only the
// increment itself must be atomic.
std::atomic<int32_t> gNextBodyId{0};

}  // namespace

// --- Fixture -------------------------------------------------------------------

Fixture::Fixture(Body* body, std::unique_ptr<Shape> shape, UserData userData)
    : mBody(body), mShape(std::move(shape)), mUserData(userData), mCategories(Settings::DefaultFixtureCollisionCategories) {}

void Fixture::CreateProxies(DynamicTreeBroadPhase& broadPhase, const Transform& xf) {
  const int32_t count = mShape->ChildCount();
  // The list must be empty on entry: overwriting live entries would lose the ids needed to take
  // their leaves out of the tree.
  mProxies.resize(size_t(count));
  for (int32_t i = 0; i < count; ++i) {
    FixtureProxy& proxy = mProxies[size_t(i)];
    mShape->ComputeAABB(proxy.Box, xf, i);
    proxy.ChildIndex = i;
    proxy.Owner = this;
    proxy.ProxyId = broadPhase.AddProxy(proxy.Box, BroadPhaseProxy{this, i});
  }
}

void Fixture::DestroyProxies(DynamicTreeBroadPhase& broadPhase) {
  for (const FixtureProxy& proxy : mProxies) broadPhase.RemoveProxy(proxy.ProxyId);
  mProxies.clear();
}

void Fixture::Synchronize(DynamicTreeBroadPhase& broadPhase, const Transform& xf) {
  for (FixtureProxy& proxy : mProxies) {
    mShape->ComputeAABB(proxy.Box, xf, proxy.ChildIndex);
    broadPhase.MoveProxy(proxy.ProxyId, proxy.Box);
  }
}

// --- Body ----------------------------------------------------------------------

Body::Body(World& world, Vec2 position, float rotation, BodyType type, UserData userData)
    : mWorld(&world), mBodyId(gNextBodyId.fetch_add(1, std::memory_order_relaxed)), mType(type), mUserData(userData) {
  mTransform.p = position;
  mAngle = rotation;
  mTransform.q.Set(rotation);
}

DynamicTreeBroadPhase& Body::BroadPhase() const { return mWorld->BroadPhase(); }

void Body::SetRotation(float angle) { SetTransform(mTransform.p, angle); }

void Body::SetTransform(Vec2 position, float angle) {
  mTransform.p = position;
  mAngle = angle;
  mTransform.q.Set(angle);
  // A pending or disabled body has no proxies to move. It just stores the transform, from which
  // CreateProxies later computes the boxes.
  if (mInWorld && mEnabled) {
    for (auto& fixture : mFixtures) fixture->Synchronize(BroadPhase(), mTransform);
  }
}

void Body::SetEnabled(bool enabled) {
  if (enabled == mEnabled) return;
  mEnabled = enabled;
  if (!mInWorld) return;
  for (auto& fixture : mFixtures) {
    if (enabled) fixture->CreateProxies(BroadPhase(), mTransform);
    else fixture->DestroyProxies(BroadPhase());
  }
}

// Reaches only the fixtures present now; one created later starts with the default categories. The
// tree needs no update, as queries read the categories from the fixture.
void Body::SetCollisionCategories(Category categories) {
  for (auto& fixture : mFixtures) fixture->SetCollisionCategories(categories);
}

void Body::SetIsSensor(bool isSensor) {
  for (auto& fixture : mFixtures) fixture->SetIsSensor(isSensor);
}

Fixture* Body::CreateFixture(std::unique_ptr<Shape> shape, UserData userData) {
  mFixtures.push_back(std::make_unique<Fixture>(this, std::move(shape), userData));
  Fixture* fixture = mFixtures.back().get();
  if (mInWorld && mEnabled) fixture->CreateProxies(BroadPhase(), mTransform);
  return fixture;
}

void Body::AddedToWorld() {
  mInWorld = true;
  if (!mEnabled) return;
  for (auto& fixture : mFixtures) fixture->CreateProxies(BroadPhase(), mTransform);
}

void Body::RemovedFromWorld() {
  if (mEnabled) {
    for (auto& fixture : mFixtures) fixture->DestroyProxies(BroadPhase());
  }
  mInWorld = false;
}

// --- World ---------------------------------------------------------------------

Body* World::CreateBody(Vec2 position, float rotation, BodyType type, UserData userData) {
  mBodiesToAdd.push_back(std::make_unique<Body>(*this, position, rotation, type, userData));
  return mBodiesToAdd.back().get();
}

void World::RemoveBody(Body* body) {
  if (body && std::find(mBodiesToRemove.begin(), mBodiesToRemove.end(), body) == mBodiesToRemove.end()) {
    mBodiesToRemove.push_back(body);
  }
}

void World::ProcessChanges() {
  // Additions come first, so a body created and removed before the same call is found below and
  // destroyed.
  for (auto& body : mBodiesToAdd) {
    mBodies.push_back(std::move(body));
    mBodies.back()->AddedToWorld();
  }
  // The moved-from entries are null and must not stay for the next call.
  mBodiesToAdd.clear();
  for (Body* body : mBodiesToRemove) {
    const auto it = std::find_if(mBodies.begin(), mBodies.end(), [body](const auto& b) { return b.get() == body; });
    // The pointer is only compared, so a body this world does not hold is skipped.
    if (it == mBodies.end()) continue;
    (*it)->RemovedFromWorld();
    // Destroys the body and its fixtures. Their proxies must be gone by now, since the leaves hold
    // raw fixture pointers.
    mBodies.erase(it);
  }
  mBodiesToRemove.clear();
}

Fixture* World::TestPoint(Vec2 point, Category category) const {
  // The tree is queried by box, so the point is widened by Epsilon each way; the fixture's own
  // test then decides.
  const AABB box(point - Vec2(Epsilon, Epsilon), point + Vec2(Epsilon, Epsilon));
  Fixture* found = nullptr;
  mBroadPhase.Query(
      [&](int32_t proxyId) -> bool {
        Fixture* fixture = mBroadPhase.GetProxy(proxyId).Owner;
        if (!PassesCategory(category, fixture->CollisionCategories())) return true;
        if (!fixture->TestPoint(point)) return true;
        found = fixture;
        return false;
      },
      box);
  return found;
}

void World::ClearRayCastStat() {
  if (!Settings::EnableDiagnostics) return;
  mRayCastTickTime = 0.0f;
  mRayCastMaxTime = 0.0f;
  mRayCastCount = 0;
}

void World::RecordRayCast(Clock::time_point start) {
  // Raw clock ticks, not seconds: with a nanosecond period, 2 microseconds count as 2000. The time
  // spent in the ray cast's callbacks is included.
  const float elapsed = static_cast<float>((Clock::now() - start).count());
  mRayCastMaxTime = std::max(mRayCastMaxTime, elapsed);
  mRayCastTickTime += elapsed;
  ++mRayCastCount;
}

}  // namespace Physics
