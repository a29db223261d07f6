#pragma once

// Plane shapes for area, projectile and body tests: segment, ray, circle,
// axis-aligned rectangle and convex quad. Tests are inclusive unless a
// comment says strict; arithmetic runs in float in the order written.

#include <cstdint>
#include <functional>
#include <string>

#include "battle/common/geometry/Vector.h"

namespace Geom2d {

class Circle;
class Rect;
class CircleSector;

// A directed segment with its length cached.
class Line {
 public:
  Vector p1;
  Vector p2;
  float mag = 0.0f;

  constexpr Line() = default;
  Line(Vector start, Vector end) : p1(start), p2(end), mag((start - end).Magnitude()) {}
  // The length taken unchecked.
  constexpr Line(Vector start, Vector end, float length) : p1(start), p2(end), mag(length) {}

  Vector Start() const { return p1; }
  Vector End() const { return p2; }
  float Magnitude() const { return mag; }
  bool IsNearZero() const { return mag <= C::EPS; }
  Vector Middle() const { return Vector((p1.x + p2.x) * 0.5f, (p1.y + p2.y) * 0.5f); }
  Vector Direction() const { return p2 - p1; }
  // The direction turned a quarter counter-clockwise, unit length.
  Vector Normal() const { return Vector(-(p2.y - p1.y) / mag, (p2.x - p1.x) / mag); }
  // Positive on the counter-clockwise side.
  float PlacementValue(Vector p) const { return (p.y - p1.y) * (p2.x - p1.x) - (p.x - p1.x) * (p2.y - p1.y); }
  bool PlacedAtRight(Vector p) const { return PlacementValue(p) > 0.0f; }
  bool PlacedAtRightOrLie(Vector p) const { return PlacementValue(p) >= 0.0f; }
  bool PlacedAtLeft(Vector p) const { return PlacementValue(p) < 0.0f; }
  bool PlacedAtLeftOrLie(Vector p) const { return PlacementValue(p) <= 0.0f; }
  // Signed distance from the infinite line, positive where PlacementValue is negative.
  float Distance(Vector p) const {
    return (p1.y * p2.x + (p.x * (p2.y - p1.y) - p.y * (p2.x - p1.x)) - p2.y * p1.x) / mag;
  }
  bool PlacedAtLeftOrLie(const Circle& c) const;
  bool PlacedAtLeft(const Circle& c) const;
  bool PlacedAtRightOrLie(const Circle& c) const;
  bool PlacedAtRight(const Circle& c) const;
  // The infinite line comes within the radius.
  bool Intersect(const Circle& c) const;
  // The segment itself touches the disc.
  bool IntersectSegment(const Circle& c) const;
  Vector Project(Vector p) const { return p + Normal() * Distance(p); }
  float ProjectParametric(Vector p) const;
  Rect getBoundingBox() const;

  static bool Intersect(const Line& l1, const Line& l2);
  // Strict, on the unnormalized cross product.
  static bool IsPointOnLine(const Line& a, Vector b) { return IsPointOnLine(a, b, C::EPS); }
  static bool IsPointOnLine(const Line& a, Vector b, float threshold);
  static bool isPointRightOfLine(const Line& a, Vector b) {
    return (a.p2.x - a.p1.x) * (b.y - a.p1.y) - (a.p2.y - a.p1.y) * (b.x - a.p1.x) < 0.0f;
  }
  static bool lineSegmentTouchesOrCrossesLine(const Line& a, const Line& b) {
    return IsPointOnLine(a, b.p1) || IsPointOnLine(a, b.p2) || (isPointRightOfLine(a, b.p1) != isPointRightOfLine(a, b.p2));
  }

  // "{p1} -> {p2}, len: {mag}"
  std::string ToString() const;
};

class Ray {
 public:
  Vector origin;
  Vector direction;

  constexpr Ray() = default;
  Ray(Vector rayOrigin, Vector rayDirection, bool shouldNormalize)
      : origin(rayOrigin), direction(shouldNormalize ? rayDirection.Normalized() : rayDirection) {}

  Vector Origin() const { return origin; }
  Vector Direction() const { return direction; }
  // The ray parameter where it meets the line; +-infinity when parallel, by the origin's side.
  float Cast(Vector lineOrigin, Vector lineNormal) const;
};

class Circle {
 public:
  float x = 0.0f;
  float y = 0.0f;
  float r = 0.0f;

  constexpr Circle() = default;
  explicit constexpr Circle(float radius) : r(radius) {}
  constexpr Circle(Vector pos, float radius) : x(pos.x), y(pos.y), r(radius) {}
  constexpr Circle(float px, float py, float radius) : x(px), y(py), r(radius) {}

  Vector Position() const { return Vector(x, y); }
  void SetPosition(Vector p) {
    x = p.x;
    y = p.y;
  }
  // 0 inside, else the distance to the rim.
  float Distance(Vector p) const;
  bool Contains(Vector p) const {
    const float dx = x - p.x;
    const float dy = y - p.y;
    return dx * dx + dy * dy - r * r <= 0.0f;
  }
  bool Intersect(const Circle& c) const {
    const float dx = x - c.x;
    const float dy = y - c.y;
    const float s = c.r + r;
    return dx * dx + dy * dy - s * s <= 0.0f;
  }
  bool Contains(const Circle& c) const;
  // All four corners within the circle.
  bool Contains(const Rect& rc) const;
  static bool Equals(const Circle& lhs, const Circle& rhs) { return lhs.x == rhs.x && lhs.r == rhs.r && lhs.y == rhs.y; }
  // "{x;y, R-r}"
  std::string ToString() const;
};

// An axis-aligned rectangle by two corners; the tests take it normalized
// (x0 <= x1, y0 <= y1), the constructors keep the order they are given.
class Rect {
 public:
  static constexpr float EPS = 1e-5f;
  static const Rect Empty;
  static const Rect UnitSquare;

  Vector pt00;
  Vector pt11;

  constexpr Rect() = default;
  constexpr Rect(Vector p00, Vector p11) : pt00(p00), pt11(p11) {}
  Rect(Vector p00, Vector p11, bool horzFlip, bool vertFlip);
  constexpr Rect(float x, float y, float width, float height) : pt00(x, y), pt11(x + width, y + height) {}
  constexpr Rect(Vector p00, float width, float height) : pt00(p00), pt11(p00.x + width, p00.y + height) {}

  void Copy(const Rect& rect) { *this = rect; }
  void Set(float x, float y, float width, float height) { *this = Rect(x, y, width, height); }

  Vector Pt00() const { return pt00; }
  void SetPt00(Vector v) { pt00 = v; }
  Vector Pt11() const { return pt11; }
  void SetPt11(Vector v) { pt11 = v; }
  Vector Pt10() const { return Vector(pt00.x, pt11.y); }
  void SetPt10(Vector v) {
    pt00.x = v.x;
    pt11.y = v.y;
  }
  Vector Pt01() const { return Vector(pt11.x, pt00.y); }
  void SetPt01(Vector v) {
    pt11.x = v.x;
    pt00.y = v.y;
  }
  Vector Position() const { return pt00; }
  // Moves the rectangle, keeping its size.
  void SetPosition(Vector v) {
    pt11 = v - pt00 + pt11;
    pt00 = v;
  }
  float X() const { return pt00.x; }
  void SetX(float v) {
    pt11.x = pt11.x + (v - pt00.x);
    pt00.x = v;
  }
  float Y() const { return pt00.y; }
  void SetY(float v) {
    pt11.y = pt11.y + (v - pt00.y);
    pt00.y = v;
  }
  float Width() const { return pt11.x - pt00.x; }
  void SetWidth(float v) { pt11.x = pt00.x + v; }
  float Height() const { return pt11.y - pt00.y; }
  void SetHeight(float v) { pt11.y = pt00.y + v; }
  Vector Size() const { return Vector(pt11.x - pt00.x, pt11.y - pt00.y); }
  Vector Center() const { return Vector((pt00.x + pt11.x) * 0.5f, (pt00.y + pt11.y) * 0.5f); }
  bool IsEmpty() const { return Width() < EPS || Height() < EPS; }
  float AspectRatio() const { return Width() / Height(); }

  // The edges, clockwise along a normalized rectangle.
  Line L0() const { return Line(pt00, Vector(pt00.x, pt11.y)); }
  Line L1() const { return Line(Vector(pt00.x, pt11.y), pt11); }
  Line L2() const { return Line(pt11, Vector(pt11.x, pt00.y)); }
  Line L3() const { return Line(Vector(pt11.x, pt00.y), pt00); }

  void HorzFlip();
  void VertFlip();
  Rect Inflate(float dx, float dy);
  // `up` grows the lower y, `down` the upper one.
  Rect Inflate(float left, float right, float up, float down);
  Rect Deflate(float dx, float dy);
  void Normalize();
  void Offset(float x, float y) {
    pt00.Offset(x, y);
    pt11.Offset(x, y);
  }
  void Offset(Vector v) { Offset(v.x, v.y); }
  static Rect Translate(Rect rect, Vector translation) {
    rect.Offset(translation);
    return rect;
  }
  static Rect Translate(Rect rect, float x, float y) {
    rect.Offset(x, y);
    return rect;
  }
  static Rect Scale(const Rect& rect, float scale) { return Rect(rect.pt00 * scale, rect.pt11 * scale); }
  static Rect Scale(const Rect& rect, float scale, Vector pivot) {
    return Translate(Scale(Translate(rect, -pivot), scale), pivot);
  }
  static Rect Lerp(const Rect& from, const Rect& to, float t);
  void Union(Vector v);
  void Union(const Rect& rect);
  Rect Clamp(const Rect& rect);

  bool Contains(float x, float y) const { return pt00.x <= x && x <= pt11.x && pt00.y <= y && y <= pt11.y; }
  bool Contains(Vector pt) const { return Contains(pt.x, pt.y); }
  bool Contains(const Rect& rc) const {
    return rc.pt00.x >= pt00.x && rc.pt00.y >= pt00.y && rc.pt11.x <= pt11.x && rc.pt11.y <= pt11.y;
  }
  bool Contains(const Circle& c) const {
    return pt00.x <= c.x - c.r && pt11.x >= c.x + c.r && pt11.y >= c.y + c.r && pt00.y <= c.y - c.r;
  }
  bool CanContainsInCircle(float r) const;
  bool Intersect(const Rect& rc) const {
    return rc.pt11.x >= pt00.x && rc.pt11.y >= pt00.y && rc.pt00.x <= pt11.x && rc.pt00.y <= pt11.y;
  }
  bool Intersect(const Circle& c) const;
  bool Intersect(const CircleSector& cs) const;
  // 0 inside, else the distance to the nearest point.
  float Distance(Vector p) const;
  // The segment meets the open interior.
  bool IsIntersectSegment(const Line& segment) const;

  // The offset from p to the nearest point of the rectangle given by the
  // corner offsets a = pt00 - p and b = pt11 - p; `interior` when p is inside.
  static Vector Distance(Vector a, Vector b, bool& interior);

  static bool Equals(const Rect& lhs, const Rect& rhs) { return lhs.pt00 == rhs.pt00 && lhs.pt11 == rhs.pt11; }
  int32_t GetHashCode() const;
  // "x0;y0;width;height"
  std::string ToString() const;

  friend bool operator==(const Rect& a, const Rect& b) { return a.pt00 == b.pt00 && a.pt11 == b.pt11; }
  friend bool operator!=(const Rect& a, const Rect& b) { return !(a == b); }
};

inline constexpr Rect Rect::Empty{Vector(0.0f, 0.0f), Vector(0.0f, 0.0f)};
inline constexpr Rect Rect::UnitSquare{Vector(0.0f, 0.0f), Vector(1.0f, 1.0f)};

// A convex quadrilateral; the containment tests take its corners counter-clockwise.
class Quad {
 public:
  Quad() = default;
  // A quad that is not convex is reported and kept.
  Quad(Vector p0, Vector p1, Vector p2, Vector p3);

  Vector P0() const { return mP0; }
  Vector P1() const { return mP1; }
  Vector P2() const { return mP2; }
  Vector P3() const { return mP3; }
  const Line& L0() const { return mL0; }
  const Line& L1() const { return mL1; }
  const Line& L2() const { return mL2; }
  const Line& L3() const { return mL3; }

  static bool checkConvex(Vector p0, Vector p1, Vector p2, Vector p3);
  static int32_t crossProductSign(Vector p0, Vector p1, Vector p2);
  bool IsConvex() const { return checkConvex(mP0, mP1, mP2, mP3); }

  bool Contains(Vector pos) const;
  bool Contains(const Circle& c) const;
  bool Intersect(const Circle& c) const;
  bool Contains(const Geom2d::Rect& rc) const;
  bool Intersect(const Geom2d::Rect& rc) const;
  Geom2d::Rect BBox() const;
  Geom2d::Rect Rectangle() const { return BBox(); }

  static bool Equals(const Quad& lhs, const Quad& rhs) {
    return lhs.mP0 == rhs.mP0 && lhs.mP1 == rhs.mP1 && lhs.mP2 == rhs.mP2 && lhs.mP3 == rhs.mP3;
  }
  // Counter-clockwise from the top right corner.
  static Quad Rect(const Geom2d::Rect& rc);
  static Quad Parallelogram(Vector position, float width, float height, Vector ox, Vector oy, bool normalized);
  // Centred on `position`, its width along ox.
  static Quad Rect(Vector position, float width, float height, Vector ox, bool normalized);
  // Centred on position + newT given in the rectangle's own axes.
  static Quad RectWithOffset(Vector position, float width, float height, Vector ox, Vector newT, bool normalized);

 private:
  bool BoxOverlaps(const Geom2d::Rect& rc) const;

  Vector mP0, mP1, mP2, mP3;
  Line mL0, mL1, mL2, mL3;
};

}  // namespace Geom2d

template <>
struct std::hash<Geom2d::Rect> {
  size_t operator()(const Geom2d::Rect& r) const noexcept { return static_cast<uint32_t>(r.GetHashCode()); }
};
