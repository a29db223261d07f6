#pragma once

// A unit's logical body, carried relative to the unit's position: a circle or
// an axis-aligned rectangle, held by the tagged value Shape. Every test takes
// the unit's current position and works on the body moved there.
//
// The shapes implement IShape for callers that hold any body; the concrete
// types are final, so calls on them need no dispatch. Being polymorphic they
// are written by their own Serialize(dst) call (same bytes as an inline model).

#include <cstdint>
#include <string>
#include <string_view>

#include "battle/common/geometry/CircleSector.h"

namespace Serializer {
class IBinarySerializer;
}

namespace Geom2d {

class IShape {
 public:
  virtual ~IShape() = default;
  virtual Vector Center() const = 0;
  virtual float CircumcircleRadius() const = 0;
  virtual Circle CircumCircle(Vector selfPosition) const = 0;
  virtual float Distance(Vector selfPosition, Vector position) const = 0;
  virtual bool Intersect(Vector selfPosition, const Circle& c) const = 0;
  virtual bool ContainsIn(Vector selfPosition, const Circle& c) const = 0;
  virtual bool Intersect(Vector selfPosition, const CircleSector& cs) const = 0;
  virtual bool Intersect(Vector selfPosition, const Quad& q) const = 0;
  virtual bool ContainsIn(Vector selfPosition, const Quad& q) const = 0;
};

class CircleShape final : public IShape {
 public:
  static const CircleShape Void;

  CircleShape() = default;
  explicit CircleShape(float radius) : mRadius(radius) {}
  CircleShape(float radius, Vector offset) : mRadius(radius), mOffset(offset) {}

  float Radius() const { return mRadius; }
  Vector Offset() const { return mOffset; }
  Circle BodyCircle(Vector selfPosition) const { return Circle(selfPosition + mOffset, mRadius); }

  Vector Center() const override { return mOffset; }
  float CircumcircleRadius() const override { return mRadius; }
  Circle CircumCircle(Vector selfPosition) const override { return BodyCircle(selfPosition); }
  float Distance(Vector selfPosition, Vector position) const override {
    return BodyCircle(selfPosition).Distance(position);
  }
  bool Intersect(Vector selfPosition, const Circle& c) const override;
  bool ContainsIn(Vector selfPosition, const Circle& c) const override;
  bool Intersect(Vector selfPosition, const CircleSector& cs) const override {
    return cs.Intersect(BodyCircle(selfPosition));
  }
  bool Intersect(Vector selfPosition, const Quad& q) const override { return q.Intersect(BodyCircle(selfPosition)); }
  bool ContainsIn(Vector selfPosition, const Quad& q) const override { return q.Contains(BodyCircle(selfPosition)); }

  bool Serialize(Serializer::IBinarySerializer& dst);
  friend bool operator==(const CircleShape& a, const CircleShape& b) {
    return a.mRadius == b.mRadius && a.mOffset == b.mOffset;
  }

 private:
  float mRadius = 0.0f;
  Vector mOffset;
};

class AxisAlignedRectShape final : public IShape {
 public:
  AxisAlignedRectShape() = default;
  // A rectangle of `size` centred on `offset`.
  AxisAlignedRectShape(Vector size, Vector offset);

  Vector Size() const { return mRect.Size(); }
  const Rect& BodyRect() const { return mRect; }
  Rect Body(Vector selfPosition) const { return Rect::Translate(mRect, selfPosition); }

  Vector Center() const override { return mRect.Center(); }
  float CircumcircleRadius() const override { return mCircumcircleRadius; }
  Circle CircumCircle(Vector selfPosition) const override {
    return Circle(selfPosition + mRect.Center(), mCircumcircleRadius);
  }
  float Distance(Vector selfPosition, Vector position) const override { return Body(selfPosition).Distance(position); }
  bool Intersect(Vector selfPosition, const Circle& c) const override { return Body(selfPosition).Intersect(c); }
  bool ContainsIn(Vector selfPosition, const Circle& c) const override;
  bool Intersect(Vector selfPosition, const CircleSector& cs) const override {
    return Body(selfPosition).Intersect(cs);
  }
  bool Intersect(Vector selfPosition, const Quad& q) const override { return q.Intersect(Body(selfPosition)); }
  bool ContainsIn(Vector selfPosition, const Quad& q) const override { return q.Contains(Body(selfPosition)); }

  // The rectangle as x, y, width, height; reading recomputes the circumradius.
  bool Serialize(Serializer::IBinarySerializer& dst);
  friend bool operator==(const AxisAlignedRectShape& a, const AxisAlignedRectShape& b) {
    return a.mCircumcircleRadius == b.mCircumcircleRadius && a.mRect == b.mRect;
  }

 private:
  float mCircumcircleRadius = 0.0f;
  Rect mRect;
};

// The body of a unit: one of the two shapes, by its type tag.
class Shape final : public IShape {
 public:
  enum class ShapeType : uint8_t { Unknown = 0, Circle = 1, AxisAlignedRect = 2 };
  static const Shape None;

  Shape() = default;
  Shape(const CircleShape& circle) { SetCircle(circle); }                  // NOLINT: implicit on purpose
  Shape(const AxisAlignedRectShape& rect) { SetAxisAlignedRect(rect); }    // NOLINT: implicit on purpose

  ShapeType Type() const { return mType; }
  // Throw InvalidOperationException "Unexpected union type: <name>" for the other member.
  const CircleShape& Circle() const;
  void SetCircle(const CircleShape& circle) {
    mCircle = circle;
    mType = ShapeType::Circle;
  }
  const AxisAlignedRectShape& AxisAlignedRect() const;
  void SetAxisAlignedRect(const AxisAlignedRectShape& rect) {
    mAxisAlignedRect = rect;
    mType = ShapeType::AxisAlignedRect;
  }

  // Each forwards to the valid member; a shape of no known type throws
  // InvalidOperationException.
  Vector Center() const override;
  float CircumcircleRadius() const override;
  Geom2d::Circle CircumCircle(Vector selfPosition) const override;
  float Distance(Vector selfPosition, Vector position) const override;
  bool Intersect(Vector selfPosition, const Geom2d::Circle& c) const override;
  bool ContainsIn(Vector selfPosition, const Geom2d::Circle& c) const override;
  bool Intersect(Vector selfPosition, const CircleSector& cs) const override;
  bool Intersect(Vector selfPosition, const Quad& q) const override;
  bool ContainsIn(Vector selfPosition, const Quad& q) const override;

  // The valid member's type name.
  std::string ToString() const;
  // The type byte, then the member; a type other than Circle or
  // AxisAlignedRect (written or read) throws InvalidOperationException.
  bool Serialize(Serializer::IBinarySerializer& dst);

  friend bool operator==(const Shape& a, const Shape& b);

 private:
  const IShape& Valid() const;

  ShapeType mType = ShapeType::Unknown;
  CircleShape mCircle;
  AxisAlignedRectShape mAxisAlignedRect;
};

std::string_view ToString(Shape::ShapeType type);

}  // namespace Geom2d
