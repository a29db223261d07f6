#pragma once

// Factories of bodies and fixtures. Every body is added to the world's
// pending set; user data may be empty.
//
// Shapes that cannot be built (a polygon whose corners enclose no area, a
// zero-length edge, a point that is not finite) are skipped with an error
// line and give no fixture (a null result), so that one bad part never takes
// a whole level down.

#include <string>
#include <vector>

#include "battle/common/physics/World.h"
#include "core/Exceptions.h"

namespace Physics {

// An argument out of its range, with the engine's own message.
class PhysicsArgumentOutOfRangeException : public Shared::ArgumentOutOfRangeException {
 public:
  PhysicsArgumentOutOfRangeException(const std::string& paramName, const std::string& message)
      : Shared::ArgumentOutOfRangeException(paramName), mMessage(message + " (Parameter '" + paramName + "')") {}
  const char* what() const noexcept override { return mMessage.c_str(); }

 private:
  std::string mMessage;
};

class FixtureFactory {
 public:
  static Fixture* AttachChainShape(const Vertices& vertices, Body* body, UserData userData = {});
  static Fixture* AttachLoopShape(const Vertices& vertices, Body* body, UserData userData = {});
  static Fixture* AttachCircle(float radius, float density, Body* body, UserData userData = {});
  static Fixture* AttachPolygon(const Vertices& vertices, float density, Body* body, UserData userData = {});
  static Fixture* AttachEdge(Vec2 v1, Vec2 v2, Body* body, UserData userData = {});
  // Per list: exactly two points give an edge, any other count a polygon.
  static std::vector<Fixture*> AttachCompoundPolygon(const std::vector<Vertices>& list, float density, Body* body,
                                                     UserData userData = {});
};

class BodyFactory {
 public:
  static Body* CreateBody(World& world, Vec2 position = Vec2(), float rotation = 0.0f,
                          BodyType bodyType = BodyType::Static, UserData userData = {});
  // A box of half-sizes width / 2 and height / 2; a width or height of 0 or
  // less (or not a number) raises PhysicsArgumentOutOfRangeException.
  static Body* CreateRectangle(World& world, float width, float height, float density, Vec2 position,
                               float rotation = 0.0f, BodyType bodyType = BodyType::Static, UserData userData = {});
  // A radius of 0 or less (or not a number) raises PhysicsArgumentOutOfRangeException.
  static Body* CreateCircle(World& world, float radius, float density, Vec2 position,
                            BodyType bodyType = BodyType::Static, UserData userData = {});
  static Body* CreateChainShape(World& world, const Vertices& vertices, Vec2 position = Vec2(),
                                UserData userData = {});
  static Body* CreateLoopShape(World& world, const Vertices& vertices, Vec2 position = Vec2(),
                               UserData userData = {});
  static Body* CreateCompoundPolygon(World& world, const std::vector<Vertices>& list, float density, Vec2 position,
                                     float rotation = 0.0f, BodyType bodyType = BodyType::Static,
                                     UserData userData = {});
};

}  // namespace Physics
