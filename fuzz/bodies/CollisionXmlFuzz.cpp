/*
 * Turns XML bytes into collision data, builds a movement over it, and looks for results that are
 * not finite. Ray, passability and closest-point queries run first, around the colliders and at
 * fixed places. Area masks are then changed on the same movement, and an inertial solver walks
 * over it with those changes in force. Input that does not read as collision data ends the run
 * early as a success.
 */
#include "fuzz/bodies/CollisionXmlFuzz.h"

#include <cmath>
#include <exception>
#include <vector>

#include "battle/common/movement/InertialMovement.h"
#include "battle/common/movement/PhysicsQueryMovement.h"
#include "core/storage/CStorageSerializer.h"
#include "core/storage/StorageFolder.h"
#include "core/storage/Xml.h"
#include "testing/battle/Level.h"

namespace Shared::Battle::Common::Fuzz {

namespace {

using Geom2d::Vector;

bool Finite(Vector v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// On false the output may be partly filled, since an exception can come in the middle of reading;
// the caller drops it.
bool ReadCollisionData(const uint8_t* data, size_t size, CollisionData& out) {
  try {
    Shared::Storage::XmlDocument doc;
    Shared::Storage::Xml::Parse(doc, data, size);
    Shared::Storage::StorageFolder root;
    if (!Shared::Storage::CStorageSerializer::loadFromXmlDocument(&doc, root)) return false;
    std::shared_ptr<Shared::Storage::StorageFolder> folder = root.GetFolder("CollisionData");
    out.Deserialize(folder ? *folder : root);
    return true;
  } catch (const std::exception&) {
    // Malformed XML, a value that does not parse, an unknown kind or layer
    // text: the map load reports it.
    return false;
  }
}

// Where to ask: around every collider and a few fixed places.
std::vector<Vector> Probes(const CollisionData& data) {
  std::vector<Vector> probes = {Vector(0, 0), Vector(0.5f, 1.5f), Vector(-3, 2), Vector(10, -1)};
  for (const auto& def : data.Colliders) {
    // Four fixed places plus two per collider: the limit of 24 is reached after ten usable
    // colliders.
    if (probes.size() >= 24) break;
    // A probe that is not finite would make the finiteness checks on the answers meaningless, so
    // such colliders are left out as places to ask.
    if (Finite(def->Position) && std::fabs(def->Position.x) < 1e6f && std::fabs(def->Position.y) < 1e6f) {
      probes.push_back(def->Position);
      probes.push_back(def->Position + Vector(0.3f, 0.7f));
    }
  }
  return probes;
}

}  // namespace

bool RunCollisionXml(const uint8_t* data, size_t size) {
  CollisionData collisions;
  if (!ReadCollisionData(data, size, collisions)) return true;
  const std::vector<Vector> probes = Probes(collisions);
  std::vector<int32_t> ids;
  // The ids are copied now because the collision data is moved into the movement just below.
  for (const auto& def : collisions.Colliders) ids.push_back(def->ID);

  PhysicsQueryMovement movement(std::move(collisions));
  const CollisionMask masks[] = {CollisionMask::Player, CollisionMask(9), CollisionMask(10), CollisionMask(12),
                                 CollisionMask::None};
  for (size_t i = 0; i < probes.size(); ++i) {
    const Vector a = probes[i];
    // The target is the next probe lowered by 5, wrapping round at the end: from (0, 0) the ray
    // goes to (0.5, -3.5).
    const Vector b = probes[(i + 1) % probes.size()] + Vector(0.0f, -5.0f);
    for (CollisionMask mask : masks) {
      Vector hit, normal;
      // The hit and normal are judged only when the ray reports a hit; without one they carry no
      // promise.
      if (movement.RaycastNoSlide(mask, a, b, hit, normal) && (!Finite(hit) || !Finite(normal))) return false;
      // The zero-length ray of a unit standing still.
      if (movement.RaycastNoSlide(mask, a, a, hit, normal)) return false;
      movement.IsPointPassable(mask, a);
      if (!Finite(movement.ClosestPassablePoint(mask, a, 5.0f))) return false;
    }
    movement.GetAreaID(a);
  }
  if (!ids.empty()) {
    movement.SetCollisionMaskForArea(ids.front(), CollisionMask::None);
    movement.GetCollisionMaskForArea(ids.front());
    // With a single collider, front and back are the same area, which then takes both changes in
    // turn.
    movement.SetCollisionMaskForArea(ids.back(), CollisionMask(9));
    (void)movement.ModifiedAreas();
  }
  movement.ClearDiagnostics();

  InertialMovement solver(Testing::Battle::HeroParams(), movement);
  // The first four probes are the fixed places, so the walks start at the same points whatever the
  // map holds.
  for (size_t start = 0; start < probes.size() && start < 4; ++start) {
    Vector p = probes[start];
    for (int32_t i = 0; i < 24; ++i) {
      AgentInputData in;
      // Six steps each of -1, 0, 1 and -1 again over the 24 steps. Jumps fall on steps 0, 5, 10,
      // 15 and 20, crouches on 3 and 14, so the inputs overlap in different ways.
      in.HorizontalMove = (i / 6) % 3 - 1;
      in.HorizontalDirection = in.HorizontalMove > 0;
      in.IsTryJump = i % 5 == 0;
      in.IsTryCrouch = i % 11 == 3;
      in.CurrentPosition = p;
      // Each result is the start of the next step, so it is checked at once, before a bad position
      // can feed the solver.
      p = solver.CalcUnitNewPosition(in, 0.05f);
      if (!Finite(p)) return false;
    }
  }
  return true;
}

}  // namespace Shared::Battle::Common::Fuzz
