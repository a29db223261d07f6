/*
 * Collider definitions gather in one list that the level owns: each adder appends a definition and
 * hands back a reference, so a caller can adjust it before Build makes a movement from the list.
 * The free functions stand apart from the level. Profile fills the parameters of one direction,
 * HeroParams puts nine of these together with the jump settings, and Input fills the input of a
 * single step.
 */
#pragma once

// Levels for tests, fuzz bodies and benchmarks: collider definitions in a
// few lines, the movement profile of a hero that runs, crouches and jumps
// twice, and one solver input.

#include <memory>
#include <vector>

#include "battle/common/movement/InertialMovement.h"
#include "battle/common/movement/PhysicsQueryMovement.h"

namespace Testing::Battle {

using Shared::Battle::Common::AgentInertionParams;
using Shared::Battle::Common::AgentInputData;
using Shared::Battle::Common::BoxColliderDef;
using Shared::Battle::Common::CircleColliderDef;
using Shared::Battle::Common::CollisionData;
using Shared::Battle::Common::CollisionMask;
using Shared::Battle::Common::DirectionStateParams;
using Shared::Battle::Common::EdgeColliderDef;
using Shared::Battle::Common::PhysicsQueryMovement;
using Shared::Battle::Common::PolygonColliderDef;
using Geom2d::Vector;

// The default layer of every adder below; ONE_SIDED differs by leaving out Projectiles and
// BothSides.
inline constexpr CollisionMask SOLID =
    CollisionMask::Player | CollisionMask::Enemies | CollisionMask::Projectiles | CollisionMask::BothSides;
// Jump-through: stops movers from above only.
inline constexpr CollisionMask ONE_SIDED = CollisionMask::Player | CollisionMask::Enemies;

struct Level {
  // Owns the definitions through unique pointers, so references returned by the adders stay good
  // while the list grows, and end with the level.
  CollisionData Data;

  // The angle is given in degrees and converted here. Ids are stored as given, with no check for
  // duplicates.
  BoxColliderDef& Box(int32_t id, Vector center, Vector size, CollisionMask layer = SOLID, float degrees = 0.0f) {
    auto def = std::make_unique<BoxColliderDef>();
    def->ID = id;
    def->Position = center;
    def->Size = size;
    def->Rotation = Geom2d::Rotation(degrees * Geom2d::Rotation::Grad2Rad);
    def->CollisionLayer = layer;
    // Taken before the move below, which leaves `def` null.
    auto& ref = *def;
    Data.Colliders.push_back(std::move(def));
    return ref;
  }
  CircleColliderDef& Circle(int32_t id, Vector center, float radius, CollisionMask layer = SOLID) {
    auto def = std::make_unique<CircleColliderDef>();
    def->ID = id;
    def->Position = center;
    def->Radius = radius;
    def->CollisionLayer = layer;
    auto& ref = *def;
    Data.Colliders.push_back(std::move(def));
    return ref;
  }
  // Sets no position, so the points alone say where the edge lies.
  EdgeColliderDef& Edge(int32_t id, std::vector<Vector> points, CollisionMask layer = SOLID, bool loop = false) {
    auto def = std::make_unique<EdgeColliderDef>();
    def->ID = id;
    def->Points = std::move(points);
    def->IsLoop = loop;
    def->CollisionLayer = layer;
    auto& ref = *def;
    Data.Colliders.push_back(std::move(def));
    return ref;
  }
  // One polygon whose outline is its only part.
  PolygonColliderDef& Polygon(int32_t id, std::vector<Vector> outline, CollisionMask layer = SOLID) {
    auto def = std::make_unique<PolygonColliderDef>();
    def->ID = id;
    PolygonColliderDef::Polygon polygon;
    // Copied first and moved on the next line; the other way round, Points would receive an
    // emptied vector.
    polygon.Points = outline;
    polygon.Decomposition.push_back(std::move(outline));
    def->Polygons.push_back(std::move(polygon));
    def->CollisionLayer = layer;
    auto& ref = *def;
    Data.Colliders.push_back(std::move(def));
    return ref;
  }
  // Leaves the level as it is, so each call makes a new movement from the colliders added so far.
  std::unique_ptr<PhysicsQueryMovement> Build() const { return std::make_unique<PhysicsQueryMovement>(Data); }
};

// `acceleration` is stored as a time, not a rate: Profile(11, 0.5f, 0.25f) gives SpeedMax 11,
// AccelerationTime 0.5 and StopTime 0.25.
inline DirectionStateParams Profile(float speed, float acceleration, float stop) {
  DirectionStateParams p;
  p.SpeedMax = speed;
  p.AccelerationTime = acceleration;
  p.StopTime = stop;
  return p;
}

inline AgentInertionParams HeroParams() {
  AgentInertionParams p;
  p.GroundForwardMove = Profile(11, 0.5f, 0.25f);
  p.GroundBacwardMove = Profile(8, 0.4f, 0.2f);
  p.GroundCrouchForwardMove = Profile(4, 0.2f, 0.1f);
  p.GroundCrouchBacwardMove = Profile(3, 0.2f, 0.1f);
  p.AirForwardMove = Profile(9, 0.3f, 0.3f);
  p.AirBackwardMove = Profile(6, 0.3f, 0.3f);
  p.AirUpFirstMove = Profile(30, 0, 0.2f);
  p.AirUpMove = Profile(25, 0, 0.15f);
  p.AirDownMove = Profile(40, 0.5f, 0);
  p.JumpCountMax = 2;
  p.JumpFirstHeight = 2.5f;
  p.JumpHeight = 2;
  p.HorizontalMoveMaxAngle = 50;
  // Comes after every assignment, so that Init works on the finished values; a field changed on
  // the returned copy is changed after Init has run.
  p.Init();
  return p;
}

inline AgentInputData Input(Vector position, int32_t move = 0, bool jump = false, bool crouch = false,
                            bool facing = true) {
  AgentInputData in;
  in.HorizontalMove = move;
  // False whenever there is no movement, whatever `facing` says: move -1 with the default facing
  // gives true, move 0 gives false.
  in.HorizontalDirection = move != 0 && facing;
  in.IsTryJump = jump;
  in.IsTryCrouch = crouch;
  in.CurrentPosition = position;
  return in;
}

}  // namespace Testing::Battle
