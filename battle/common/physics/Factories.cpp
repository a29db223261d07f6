/*
 * Builds collision shapes and hangs them on bodies, and creates bodies that already carry their
 * shapes. Each attach call checks its input, makes the shape and hands ownership of it to the body
 * through CreateFixture. Bad input ends in one of two ways: a size that is not positive throws,
 * while bad point data is logged and gives a null fixture. The body creators make the body first
 * and drop the attach result, so a chain, loop or compound body whose points were rejected still
 * comes back, without those fixtures.
 */
#include "battle/common/physics/Factories.h"

#include "log/Log.h"

namespace Physics {

namespace {

// An empty list passes, so callers must check the point count themselves.
bool AllFinite(const Vertices& vertices) {
  for (const Vec2& v : vertices) {
    if (!v.IsValid()) return false;
  }
  return true;
}

// Open chains and loops share these checks; only the flag given to ChainShape differs.
Fixture* AttachChain(const Vertices& vertices, Body* body, UserData userData, bool loop) {
  if (vertices.size() < 2) {
    Shared::Log::e("Chain of {0} points skipped: a chain needs two", static_cast<int32_t>(vertices.size()));
    return nullptr;
  }
  if (!AllFinite(vertices)) {
    Shared::Log::e("Chain skipped: a point is not a finite number");
    return nullptr;
  }
  return body->CreateFixture(std::make_unique<ChainShape>(vertices, loop), userData);
}

}  // namespace

Fixture* FixtureFactory::AttachChainShape(const Vertices& vertices, Body* body, UserData userData) {
  return AttachChain(vertices, body, userData, false);
}

Fixture* FixtureFactory::AttachLoopShape(const Vertices& vertices, Body* body, UserData userData) {
  return AttachChain(vertices, body, userData, true);
}

Fixture* FixtureFactory::AttachCircle(float radius, float density, Body* body, UserData userData) {
  // The test is negated so that NaN, for which every comparison is false, throws as well.
  if (!(radius > 0.0f)) throw PhysicsArgumentOutOfRangeException("radius", "Radius must be more than 0 meters");
  return body->CreateFixture(std::make_unique<CircleShape>(radius, density), userData);
}

Fixture* FixtureFactory::AttachPolygon(const Vertices& vertices, float density, Body* body, UserData userData) {
  auto shape = std::make_unique<PolygonShape>(density);
  // SetVertices is called apart from the constructor because the constructor drops its result. On
  // failure the unique_ptr frees the shape and the body is left untouched.
  if (!shape->SetVertices(vertices)) {
    Shared::Log::e("Polygon of {0} points skipped: its corners enclose no area or are not finite numbers",
                   static_cast<int32_t>(vertices.size()));
    return nullptr;
  }
  return body->CreateFixture(std::move(shape), userData);
}

Fixture* FixtureFactory::AttachEdge(Vec2 v1, Vec2 v2, Body* body, UserData userData) {
  // The ends are compared exactly, so only identical points count as equal here.
  if (!v1.IsValid() || !v2.IsValid() || v1 == v2) {
    Shared::Log::e("Edge skipped: its ends are equal or not finite numbers");
    return nullptr;
  }
  return body->CreateFixture(std::make_unique<EdgeShape>(v1, v2), userData);
}

std::vector<Fixture*> FixtureFactory::AttachCompoundPolygon(const std::vector<Vertices>& list, float density,
                                                            Body* body, UserData userData) {
  std::vector<Fixture*> fixtures;
  fixtures.reserve(list.size());
  for (const Vertices& vertices : list) {
    // Lists of no points or one point also go to AttachPolygon, which logs and skips them.
    Fixture* fixture = vertices.size() == 2 ? AttachEdge(vertices[0], vertices[1], body, userData)
                                            : AttachPolygon(vertices, density, body, userData);
    // Skipped parts leave no gap, so result indices need not match the list: three parts with a
    // bad second one give two fixtures, the last at index 1.
    if (fixture) fixtures.push_back(fixture);
  }
  return fixtures;
}

Body* BodyFactory::CreateBody(World& world, Vec2 position, float rotation, BodyType bodyType, UserData userData) {
  return world.CreateBody(position, rotation, bodyType, userData);
}

Body* BodyFactory::CreateRectangle(World& world, float width, float height, float density, Vec2 position,
                                   float rotation, BodyType bodyType, UserData userData) {
  // Both sizes are checked before the body is created, so a throw leaves no stray body in the
  // world.
  if (!(width > 0.0f)) throw PhysicsArgumentOutOfRangeException("width", "Width must be more than 0 meters");
  if (!(height > 0.0f)) throw PhysicsArgumentOutOfRangeException("height", "Height must be more than 0 meters");
  Body* body = CreateBody(world, position, rotation, bodyType, userData);
  auto shape = std::make_unique<PolygonShape>(density);
  // Half-sizes place the box around the body's origin: width 4 and height 2 give corners at x = -2
  // and 2, y = -1 and 1.
  shape->SetAsBox(width / 2.0f, height / 2.0f);
  body->CreateFixture(std::move(shape), userData);
  return body;
}

Body* BodyFactory::CreateCircle(World& world, float radius, float density, Vec2 position, BodyType bodyType,
                                UserData userData) {
  // AttachCircle makes the same check, but only after the body exists; checking here keeps a bad
  // radius from leaving an empty body behind.
  if (!(radius > 0.0f)) throw PhysicsArgumentOutOfRangeException("radius", "Radius must be more than 0 meters");
  Body* body = CreateBody(world, position, 0.0f, bodyType, userData);
  FixtureFactory::AttachCircle(radius, density, body, userData);
  return body;
}

Body* BodyFactory::CreateChainShape(World& world, const Vertices& vertices, Vec2 position, UserData userData) {
  // The points are local to the body, so position shifts the whole chain.
  Body* body = CreateBody(world, position, 0.0f, BodyType::Static, userData);
  FixtureFactory::AttachChainShape(vertices, body, userData);
  return body;
}

Body* BodyFactory::CreateLoopShape(World& world, const Vertices& vertices, Vec2 position, UserData userData) {
  Body* body = CreateBody(world, position, 0.0f, BodyType::Static, userData);
  FixtureFactory::AttachLoopShape(vertices, body, userData);
  return body;
}

Body* BodyFactory::CreateCompoundPolygon(World& world, const std::vector<Vertices>& list, float density,
                                         Vec2 position, float rotation, BodyType bodyType, UserData userData) {
  Body* body = CreateBody(world, position, rotation, bodyType, userData);
  FixtureFactory::AttachCompoundPolygon(list, density, body, userData);
  return body;
}

}  // namespace Physics
