/*
 * Answers point tests against circular areas and turns collider definitions into bodies of the
 * physics world. CreateCollider picks a builder from the CREATORS table by the definition's type;
 * the builder makes the body with the definition as user data, and CreateCollider then sets its
 * sensor flag, category and enabled state. Builders report failure with a null body, so a skipped
 * definition does not stop the caller from building others. CreatePolygonEdgeTree works apart from
 * this path and fills a separate tree from polygon outlines.
 */
#include "battle/common/movement/Colliders.h"

#include <cmath>

#include "core/Numeric.h"
#include "log/Log.h"

namespace Shared::Battle::Common {

using Geom2d::Vector;
using Physics::Body;
using Physics::Vertices;
using Physics::World;

// The rim counts as inside: with centre (0, 0) and radius 2, the point (2, 0) collides. The scan
// stops at the first match, and an empty list gives false.
bool ArenaColliders::HasCollision(Vector position) const {
  if (!mCollisionEnabled) return false;
  for (const auto& [center, radius] : mColliders) {
    if (Vector::Distance(position, center) <= radius) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------

namespace {

bool Finite(float v) { return std::isfinite(v); }
bool Finite(Vector v) { return std::isfinite(v.x) && std::isfinite(v.y); }

Vertices ToVertices(const std::vector<Vector>& points, Vector scale, bool counterClockwise) {
  Vertices out(points.size());
  for (const Vector& p : points) out.push_back(ToEngine(p));
  if (counterClockwise) out.ForceCounterClockWise();
  out.Scale(ToEngine(scale));
  return out;
}

bool AllFinite(const std::vector<Vector>& points) {
  for (const Vector& p : points) {
    if (!Finite(p)) return false;
  }
  return true;
}

// Returns null so that a builder can log and give up in one return statement.
Body* Skip(const ColliderDef& def, std::string_view why) {
  Shared::Log::e("Collider {0} skipped: {1}", def.ID, why);
  return nullptr;
}

// The offset turns with the collider but is not scaled: position (10, 0), offset (1, 0) and a half
// turn put the centre at (9, 0). Absolute sizes let a mirrored scale give the same box, so scale
// (-2, 1) on size (3, 4) makes 6 by 4.
Body* CreateBox(const ColliderDef& colliderDef, World& world) {
  const auto* def = dynamic_cast<const BoxColliderDef*>(&colliderDef);
  if (!def) return nullptr;
  const float a = def->Rotation.Angle();
  const Vector center = def->Position + def->Offset.RotateRadians(a);
  const float width = std::fabs(def->Scale.x * def->Size.x);
  const float height = std::fabs(def->Scale.y * def->Size.y);
  if (!Finite(center) || !Finite(a)) return Skip(colliderDef, "its placement is not a finite number");
  // Written as a negated test because comparisons with NaN are false, so a NaN size is skipped
  // along with a zero one.
  if (!(width > 0.0f && height > 0.0f && Finite(width) && Finite(height))) {
    return Skip(colliderDef, "its box has no area");
  }
  return Physics::BodyFactory::CreateRectangle(world, width, height, 1.0f, ToEngine(center), a,
                                               Physics::BodyType::Static, Physics::UserData::Of<ColliderDef>(def));
}

Body* CreateCircle(const ColliderDef& colliderDef, World& world) {
  const auto* def = dynamic_cast<const CircleColliderDef*>(&colliderDef);
  if (!def) return nullptr;
  const float a = def->Rotation.Angle();
  const Vector center = def->Position + def->Offset.RotateRadians(a);
  // A circle cannot be stretched, so the larger scale factor applies to both axes: scale (-3, 2)
  // and radius 0.5 give 1.5.
  const float radius = std::fabs(std::fmax(std::fabs(def->Scale.x), std::fabs(def->Scale.y)) * def->Radius);
  if (!Finite(center) || !Finite(a)) return Skip(colliderDef, "its placement is not a finite number");
  if (!(radius > 0.0f && Finite(radius))) return Skip(colliderDef, "its circle has no area");
  return Physics::BodyFactory::CreateCircle(world, radius, 1.0f, ToEngine(center), Physics::BodyType::Static,
                                            Physics::UserData::Of<ColliderDef>(def));
}

Body* CreateEdge(const ColliderDef& colliderDef, World& world) {
  const auto* def = dynamic_cast<const EdgeColliderDef*>(&colliderDef);
  if (!def || def->Points.size() < 2) return nullptr;
  const float a = def->Rotation.Angle();
  if (!Finite(def->Position) || !Finite(def->Scale) || !Finite(a) || !AllFinite(def->Points)) {
    return Skip(colliderDef, "a point is not a finite number");
  }
  const Vertices points = ToVertices(def->Points, def->Scale, false);
  const auto userData = Physics::UserData::Of<ColliderDef>(def);
  Body* body = def->IsLoop ? Physics::BodyFactory::CreateLoopShape(world, points, ToEngine(def->Position), userData)
                           : Physics::BodyFactory::CreateChainShape(world, points, ToEngine(def->Position), userData);
  // The points are relative to the body's origin, so turning the body after placing it turns the
  // whole chain around Position.
  body->SetRotation(a);
  return body;
}

Body* CreatePolygon(const ColliderDef& colliderDef, World& world) {
  const auto* def = dynamic_cast<const PolygonColliderDef*>(&colliderDef);
  if (!def || def->Polygons.empty()) return nullptr;
  const float a = def->Rotation.Angle();
  if (!Finite(def->Position) || !Finite(def->Scale) || !Finite(a)) {
    return Skip(colliderDef, "its placement is not a finite number");
  }
  // The parts of every polygon go into one compound body, so they all share the same definition as
  // user data. Decomposition is used here, while CreatePolygonEdgeTree uses the outline in Points.
  std::vector<Vertices> parts;
  for (const auto& polygon : def->Polygons) {
    for (const auto& part : polygon.Decomposition) parts.push_back(ToVertices(part, def->Scale, true));
  }
  Body* body = Physics::BodyFactory::CreateCompoundPolygon(world, parts, 1.0f, ToEngine(def->Position), 0.0f,
                                                           Physics::BodyType::Static,
                                                           Physics::UserData::Of<ColliderDef>(def));
  body->SetRotation(a);
  return body;
}

using Creator = Body* (*)(const ColliderDef&, World&);

struct CreatorEntry {
  ColliderDefType Type;
  Creator Create;
};

constexpr CreatorEntry CREATORS[] = {
    {ColliderDefType::Box, &CreateBox},
    {ColliderDefType::Circle, &CreateCircle},
    {ColliderDefType::Edge, &CreateEdge},
    {ColliderDefType::Polygon, &CreatePolygon},
};

}  // namespace

Body* CollisionDataImporter::CreateCollider(const ColliderDef& colliderDef, World& world) {
  Creator create = nullptr;
  // A type with no entry leaves create null, and the definition then gets no body.
  for (const CreatorEntry& entry : CREATORS) {
    if (ColliderDefTypeComparer{}(entry.Type, colliderDef.Type())) create = entry.Create;
  }
  if (!create) return nullptr;
  Body* body = create(colliderDef, world);
  if (!body) return nullptr;
  body->SetIsSensor(colliderDef.IsTrigger);
  // A trigger does not get its own layer as category, but that layer still decides below whether
  // the body is enabled.
  body->SetCollisionCategories(colliderDef.IsTrigger ? SENSOR_CATEGORY : ToCategory(colliderDef.CollisionLayer));
  body->SetEnabled(HasAny(colliderDef.CollisionLayer,
                          CollisionMask::Player | CollisionMask::Enemies | CollisionMask::Projectiles));
  return body;
}

std::unique_ptr<Physics::DynamicTreeBroadPhase> CollisionDataImporter::CreatePolygonEdgeTree(
    const PolygonColliderDef& polygonDef, World& world) {
  auto tree = std::make_unique<Physics::DynamicTreeBroadPhase>();
  const float a = polygonDef.Rotation.Angle();
  Body* body = Physics::BodyFactory::CreateBody(world, ToEngine(polygonDef.Position), a);
  body->SetEnabled(false);
  for (const auto& polygon : polygonDef.Polygons) {
    if (polygon.Points.size() < 2 || !AllFinite(polygon.Points)) continue;
    Physics::FixtureFactory::AttachChainShape(ToVertices(polygon.Points, polygonDef.Scale, true), body);
  }
  // The boxes are computed with the body's transform, so the tree holds world coordinates. Its
  // proxies keep raw fixture pointers, so the tree can be used only while this body exists.
  const Physics::Transform& xf = body->GetTransform();
  for (const auto& fixture : body->FixtureList()) {
    const Physics::Shape& shape = fixture->GetShape();
    for (int32_t child = 0; child < shape.ChildCount(); ++child) {
      Physics::AABB box;
      shape.ComputeAABB(box, xf, child);
      tree->AddProxy(box, Physics::BroadPhaseProxy{fixture.get(), child});
    }
  }
  return tree;
}

}  // namespace Shared::Battle::Common
