/*
 * Converts collider kinds to and from text, maps local points into the world and deep-copies
 * collision data.
 */
#include "battle/common/descriptions/ColliderDefs.h"

#include "core/NumberText.h"

namespace Shared::Battle::Common {

using Geom2d::Vector;

std::string_view ToString(ColliderDefType type) {
  switch (type) {
    case ColliderDefType::Edge:
      return "Edge";
    case ColliderDefType::Box:
      return "Box";
    case ColliderDefType::Polygon:
      return "Polygon";
    case ColliderDefType::Circle:
      return "Circle";
  }
  return "?";
}

std::optional<ColliderDefType> ParseColliderDefType(std::string_view text) {
  const ColliderDefType all[] = {ColliderDefType::Edge, ColliderDefType::Box, ColliderDefType::Polygon,
                                 ColliderDefType::Circle};
  for (ColliderDefType t : all) {
    if (text == ToString(t)) return t;
  }
  int32_t number = 0;
  // Accepts a kind's number as well, so "2" gives Polygon; the range test keeps the cast from
  // yielding a value outside the enum.
  if (Numeric::TryParseInt32(text, number) && number >= 0 && number <= 3) return static_cast<ColliderDefType>(number);
  return std::nullopt;
}

Vector ColliderDef::TransformPoint(Vector localPoint) const {
  // Scales before rotating, so Scale acts along the collider's own axes.
  return Position + (Scale * localPoint).RotateRadians(Rotation.Angle());
}

CollisionData& CollisionData::operator=(const CollisionData& other) {
  if (this == &other) return *this;
  Colliders.clear();
  Colliders.reserve(other.Colliders.size());
  // Clone() keeps the concrete kind; null entries stay null, so indices match the source.
  for (const auto& def : other.Colliders) Colliders.push_back(def ? def->Clone() : nullptr);
  return *this;
}

}  // namespace Shared::Battle::Common
