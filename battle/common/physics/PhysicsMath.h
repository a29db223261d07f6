#pragma once

// Values of the 2D physics query engine: its own vector, rotation,
// transform, box and category flags. The engine is a static spatial index of
// a level (nothing is ever stepped), kept apart from the battle geometry
// values; the level-collision code converts between the two.

#include <cmath>
#include <cstdint>
#include <vector>

namespace Physics {

inline constexpr float Epsilon = 1.1920929e-07f;
inline constexpr float EpsilonSquared = Epsilon * Epsilon;
// Margin of the tree's leaf boxes.
inline constexpr float AabbMargin = 0.1f;
// Skin radius of polygons, edges and chains.
inline constexpr float PolygonRadius = 0.01f;
inline constexpr int32_t MaxDistanceIterations = 20;

struct Vec2 {
  float x = 0.0f;
  float y = 0.0f;
  constexpr Vec2() = default;
  constexpr Vec2(float px, float py) : x(px), y(py) {}

  float Length() const { return std::sqrt(x * x + y * y); }
  constexpr float LengthSquared() const { return x * x + y * y; }
  // Makes the vector unit length and returns the old length; a vector
  // shorter than Epsilon is left as it is and 0 is returned.
  float Normalize() {
    const float length = Length();
    if (!(length >= Epsilon)) return 0.0f;
    const float inv = 1.0f / length;
    x *= inv;
    y *= inv;
    return length;
  }
  bool IsValid() const { return std::isfinite(x) && std::isfinite(y); }

  friend constexpr Vec2 operator+(Vec2 a, Vec2 b) { return Vec2(a.x + b.x, a.y + b.y); }
  friend constexpr Vec2 operator-(Vec2 a, Vec2 b) { return Vec2(a.x - b.x, a.y - b.y); }
  friend constexpr Vec2 operator-(Vec2 a) { return Vec2(-a.x, -a.y); }
  friend constexpr Vec2 operator*(float s, Vec2 a) { return Vec2(s * a.x, s * a.y); }
  friend constexpr Vec2 operator*(Vec2 a, float s) { return Vec2(s * a.x, s * a.y); }
  friend constexpr bool operator==(Vec2 a, Vec2 b) { return a.x == b.x && a.y == b.y; }
};

constexpr float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
constexpr float Cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }
// The vector turned a quarter clockwise (a x s with s = 1).
constexpr Vec2 CrossVS(Vec2 a, float s) { return Vec2(s * a.y, -s * a.x); }
// The vector turned a quarter counter-clockwise (s x a with s = 1).
constexpr Vec2 CrossSV(float s, Vec2 a) { return Vec2(-s * a.y, s * a.x); }
inline Vec2 Min(Vec2 a, Vec2 b) { return Vec2(a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y); }
inline Vec2 Max(Vec2 a, Vec2 b) { return Vec2(a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y); }
inline Vec2 Abs(Vec2 a) { return Vec2(std::fabs(a.x), std::fabs(a.y)); }
inline float DistanceBetween(Vec2 a, Vec2 b) { return (a - b).Length(); }

// A rotation by its sine and cosine.
struct Rot {
  float s = 0.0f;
  float c = 1.0f;
  constexpr Rot() = default;
  explicit Rot(float angle) { Set(angle); }
  void Set(float angle) {
    s = static_cast<float>(std::sin(static_cast<double>(angle)));
    c = static_cast<float>(std::cos(static_cast<double>(angle)));
  }
  void SetIdentity() {
    s = 0.0f;
    c = 1.0f;
  }
};

constexpr Vec2 Mul(Rot q, Vec2 v) { return Vec2(q.c * v.x - q.s * v.y, q.s * v.x + q.c * v.y); }
constexpr Vec2 MulT(Rot q, Vec2 v) { return Vec2(q.c * v.x + q.s * v.y, -q.s * v.x + q.c * v.y); }

// Maps a body's local coordinates to the world.
struct Transform {
  Vec2 p;
  Rot q;
  constexpr Transform() = default;
  Transform(Vec2 position, Rot rotation) : p(position), q(rotation) {}
  void SetIdentity() {
    p = Vec2();
    q.SetIdentity();
  }
};

constexpr Vec2 Mul(const Transform& t, Vec2 v) {
  return Vec2((t.q.c * v.x - t.q.s * v.y) + t.p.x, (t.q.s * v.x + t.q.c * v.y) + t.p.y);
}
constexpr Vec2 MulT(const Transform& t, Vec2 v) {
  const float px = v.x - t.p.x;
  const float py = v.y - t.p.y;
  return Vec2(t.q.c * px + t.q.s * py, -t.q.s * px + t.q.c * py);
}

struct AABB {
  Vec2 LowerBound;
  Vec2 UpperBound;
  constexpr AABB() = default;
  constexpr AABB(Vec2 lower, Vec2 upper) : LowerBound(lower), UpperBound(upper) {}
  // centre -/+ (width / 2, height / 2)
  AABB(Vec2 center, float width, float height)
      : LowerBound(center - Vec2(width / 2.0f, height / 2.0f)), UpperBound(center + Vec2(width / 2.0f, height / 2.0f)) {}

  Vec2 Center() const { return 0.5f * (LowerBound + UpperBound); }
  Vec2 Extents() const { return 0.5f * (UpperBound - LowerBound); }
  float Perimeter() const {
    return 2.0f * ((UpperBound.x - LowerBound.x) + (UpperBound.y - LowerBound.y));
  }
  bool Contains(const AABB& other) const {
    return LowerBound.x <= other.LowerBound.x && LowerBound.y <= other.LowerBound.y &&
           other.UpperBound.x <= UpperBound.x && other.UpperBound.y <= UpperBound.y;
  }
  static AABB Combine(const AABB& a, const AABB& b) {
    return AABB(Min(a.LowerBound, b.LowerBound), Max(a.UpperBound, b.UpperBound));
  }
  static bool TestOverlap(const AABB& a, const AABB& b) {
    return !(b.LowerBound.x > a.UpperBound.x || b.LowerBound.y > a.UpperBound.y || a.LowerBound.x > b.UpperBound.x ||
             a.LowerBound.y > b.UpperBound.y);
  }
};

// Collision categories: 31 bits.
enum class Category : uint32_t {
  None = 0,
  Cat1 = 1u << 0, Cat2 = 1u << 1, Cat3 = 1u << 2, Cat4 = 1u << 3, Cat5 = 1u << 4, Cat6 = 1u << 5,
  Cat7 = 1u << 6, Cat8 = 1u << 7, Cat9 = 1u << 8, Cat10 = 1u << 9, Cat11 = 1u << 10, Cat12 = 1u << 11,
  Cat13 = 1u << 12, Cat14 = 1u << 13, Cat15 = 1u << 14, Cat16 = 1u << 15, Cat17 = 1u << 16, Cat18 = 1u << 17,
  Cat19 = 1u << 18, Cat20 = 1u << 19, Cat21 = 1u << 20, Cat22 = 1u << 21, Cat23 = 1u << 22, Cat24 = 1u << 23,
  Cat25 = 1u << 24, Cat26 = 1u << 25, Cat27 = 1u << 26, Cat28 = 1u << 27, Cat29 = 1u << 28, Cat30 = 1u << 29,
  Cat31 = 1u << 30,
  All = 2147483647u,
};
constexpr Category operator|(Category a, Category b) { return Category(uint32_t(a) | uint32_t(b)); }
constexpr Category operator&(Category a, Category b) { return Category(uint32_t(a) & uint32_t(b)); }
// A fixture takes part in a query when it has every bit of the query's category.
constexpr bool PassesCategory(Category query, Category fixture) { return (uint32_t(query) & ~uint32_t(fixture)) == 0; }

// Engine switches. Only the query side is used: no stepping, contacts or joints.
struct Settings {
  Settings() = delete;
  // Ray-cast timing statistics (a developer debug view turns them on).
  static inline bool EnableDiagnostics = false;
  static inline bool UseConvexHullPolygons = true;
  static inline int32_t MaxPolygonVertices = 8;
  static inline Category DefaultFixtureCollisionCategories = Category::Cat1;
  static inline Category DefaultFixtureCollidesWith = Category::All;
};

// A growable list of engine vectors.
class Vertices : public std::vector<Vec2> {
 public:
  Vertices() = default;
  explicit Vertices(size_t capacity) { reserve(capacity); }
  Vertices(std::initializer_list<Vec2> points) : std::vector<Vec2>(points) {}

  float GetSignedArea() const;
  bool IsCounterClockWise() const { return size() >= 3 && GetSignedArea() > 0.0f; }
  // Reverses a list of three or more points whose signed area is not positive.
  void ForceCounterClockWise();
  // Multiplies every vertex per component.
  void Scale(Vec2 value);
};

}  // namespace Physics
