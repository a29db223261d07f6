/*
 * Implements the circle and rectangle tests, the serialization and the tag handling of unit
 * bodies. A call on a Shape goes through Valid(), which picks the member its tag names, and that
 * member moves its stored body by the unit's position before testing. Both members exist side by
 * side in a Shape, so the tag alone decides which one counts; Serialize and operator== branch on
 * it as well. Each Serialize serves reading and writing with one sequence of calls, so the order
 * of its fields is the stream format.
 */
#include "battle/common/geometry/UnitShape.h"

#include "battle/common/geometry/GeomSerializerExtensions.h"
#include "core/Exceptions.h"
#include "core/TypeName.h"
#include "serializer/binary/IBinarySerializer.h"

namespace Geom2d {

const CircleShape CircleShape::Void{0.0f, Vector(0.0f, 0.0f)};
// Its tag stays Unknown, so the geometry calls and Serialize throw on it, while comparing it is
// allowed.
const Shape Shape::None{};

// Compares squares to avoid a root. Touching counts: radii 0.5 and 0.5 with centres 1 apart give 1
// - 1 = 0, a hit.
bool CircleShape::Intersect(Vector selfPosition, const Geom2d::Circle& c) const {
  const Geom2d::Circle body = BodyCircle(selfPosition);
  const float dx = c.x - body.x;
  const float dy = c.y - body.y;
  const float s = c.r + body.r;
  return dx * dx + dy * dy - s * s <= 0.0f;
}

bool CircleShape::ContainsIn(Vector selfPosition, const Geom2d::Circle& c) const {
  const Geom2d::Circle body = BodyCircle(selfPosition);
  // Must come before the squaring, which loses the sign of d: for concentric circles with c.r = 1
  // and a body of 3, d * d = 4 would pass.
  if (c.r < body.r) return false;
  const float dx = c.x - body.x;
  const float dy = c.y - body.y;
  const float d = c.r - body.r;
  return dx * dx + dy * dy - d * d <= 0.0f;
}

bool CircleShape::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(mRadius);
  Serializer::Extensions::Geom2dTypesExtensions::AddGeom(dst, mOffset);
  return true;
}

AxisAlignedRectShape::AxisAlignedRectShape(Vector size, Vector offset) {
  const Vector half = size * 0.5f;
  // Half the diagonal: size (6, 8) gives half (3, 4) and radius 5.
  mCircumcircleRadius = half.Magnitude();
  mRect = Rect(offset - half, size.x, size.y);
}

bool AxisAlignedRectShape::ContainsIn(Vector selfPosition, const Geom2d::Circle& c) const {
  // No circle smaller than the circumcircle can hold the rectangle, so the exact test is skipped.
  if (c.r < mCircumcircleRadius) return false;
  return c.Contains(Body(selfPosition));
}

bool AxisAlignedRectShape::Serialize(Serializer::IBinarySerializer& dst) {
  Serializer::Extensions::Geom2dTypesExtensions::AddGeom(dst, mRect);
  // The radius is not in the stream, yet ContainsIn and operator== depend on it.
  if (dst.isReader()) mCircumcircleRadius = mRect.Size().Magnitude() * 0.5f;
  return true;
}

// ---------------------------------------------------------------------------

std::string_view ToString(Shape::ShapeType type) {
  switch (type) {
    case Shape::ShapeType::Unknown:
      return "Unknown";
    case Shape::ShapeType::Circle:
      return "Circle";
    case Shape::ShapeType::AxisAlignedRect:
      return "AxisAlignedRect";
  }
  return "?";
}

namespace {

[[noreturn]] void ThrowUnexpected(Shape::ShapeType type) {
  std::string message = "Unexpected union type: ";
  const std::string_view name = ToString(type);
  // "?" marks a value outside the enum, so the number is printed instead: a tag of 7 ends the
  // message with "7".
  if (name == "?") message += std::to_string(static_cast<int32_t>(type));
  else message += name;
  throw Shared::InvalidOperationException(message);
}

}  // namespace

const CircleShape& Shape::Circle() const {
  if (mType != ShapeType::Circle) ThrowUnexpected(mType);
  return mCircle;
}

const AxisAlignedRectShape& Shape::AxisAlignedRect() const {
  if (mType != ShapeType::AxisAlignedRect) ThrowUnexpected(mType);
  return mAxisAlignedRect;
}

const IShape& Shape::Valid() const {
  switch (mType) {
    case ShapeType::Circle:
      return mCircle;
    case ShapeType::AxisAlignedRect:
      return mAxisAlignedRect;
    default:
      throw Shared::InvalidOperationException();
  }
}

Vector Shape::Center() const { return Valid().Center(); }
float Shape::CircumcircleRadius() const { return Valid().CircumcircleRadius(); }
Geom2d::Circle Shape::CircumCircle(Vector selfPosition) const { return Valid().CircumCircle(selfPosition); }
float Shape::Distance(Vector selfPosition, Vector position) const { return Valid().Distance(selfPosition, position); }
bool Shape::Intersect(Vector selfPosition, const Geom2d::Circle& c) const { return Valid().Intersect(selfPosition, c); }
bool Shape::ContainsIn(Vector selfPosition, const Geom2d::Circle& c) const {
  return Valid().ContainsIn(selfPosition, c);
}
bool Shape::Intersect(Vector selfPosition, const CircleSector& cs) const { return Valid().Intersect(selfPosition, cs); }
bool Shape::Intersect(Vector selfPosition, const Quad& q) const { return Valid().Intersect(selfPosition, q); }
bool Shape::ContainsIn(Vector selfPosition, const Quad& q) const { return Valid().ContainsIn(selfPosition, q); }

std::string Shape::ToString() const {
  // typeid on a reference to a polymorphic class looks at the object itself, so this names the
  // concrete shape, not IShape.
  const IShape& member = Valid();
  return Shared::TypeFullNameOf(typeid(member));
}

bool Shape::Serialize(Serializer::IBinarySerializer& dst) {
  uint8_t type = static_cast<uint8_t>(mType);
  // Checked before the first Add, so a refused write puts no byte into the stream.
  if (!dst.isReader() && mType != ShapeType::Circle && mType != ShapeType::AxisAlignedRect) {
    throw Shared::InvalidOperationException();
  }
  dst.Add(type);
  // On reading, an unexpected byte is stored before the throw below, and later calls through
  // Valid() then throw as well.
  mType = static_cast<ShapeType>(type);
  switch (mType) {
    case ShapeType::Circle:
      return mCircle.Serialize(dst);
    case ShapeType::AxisAlignedRect:
      return mAxisAlignedRect.Serialize(dst);
    default:
      throw Shared::InvalidOperationException();
  }
}

bool operator==(const Shape& a, const Shape& b) {
  if (a.mType != b.mType) return false;
  // Only the tagged member is compared; values left in the other one by an earlier Set call do not
  // matter.
  switch (a.mType) {
    case Shape::ShapeType::Circle:
      return a.mCircle == b.mCircle;
    case Shape::ShapeType::AxisAlignedRect:
      return a.mAxisAlignedRect == b.mAxisAlignedRect;
    default:
      return true;
  }
}

}  // namespace Geom2d
