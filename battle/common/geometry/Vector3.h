/*
 * Defines a plain value type of three floats with arithmetic by component, exact comparison and
 * hashing, so that it can serve as a key in unordered containers.
 */
#pragma once

// Three floats: rune values and visuals.

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

#include "battle/common/geometry/Vector.h"

namespace Geom3d {

class Vector3 {
 public:
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  static constexpr Vector3 zero() { return Vector3(0.0f, 0.0f, 0.0f); }
  static constexpr Vector3 one() { return Vector3(1.0f, 1.0f, 1.0f); }

  constexpr Vector3() = default;
  constexpr Vector3(float px, float py, float pz) : x(px), y(py), z(pz) {}
  // z = 0
  constexpr Vector3(Geom2d::Vector v) : x(v.x), y(v.y), z(0.0f) {}  // NOLINT: implicit on purpose

  // Per component; a NaN component gives NaN.
  static Vector3 Max(Vector3 a, Vector3 b) { return Vector3(Pick(a.x, b.x, true), Pick(a.y, b.y, true), Pick(a.z, b.z, true)); }
  static Vector3 Min(Vector3 a, Vector3 b) {
    return Vector3(Pick(a.x, b.x, false), Pick(a.y, b.y, false), Pick(a.z, b.z, false));
  }

  // Exact comparison without tolerance: -0 equals 0, and a vector with a NaN is not equal even to
  // itself.
  bool Equals(Vector3 other) const { return x == other.x && y == other.y && z == other.z; }
  int32_t GetHashCode() const;
  // "(x, y, z)"
  std::string ToString() const;
  bool Serialize(Serializer::IBinarySerializer& dst);

  friend constexpr Vector3 operator+(Vector3 a, Vector3 b) { return Vector3(a.x + b.x, a.y + b.y, a.z + b.z); }
  friend constexpr Vector3 operator-(Vector3 a, Vector3 b) { return Vector3(a.x - b.x, a.y - b.y, a.z - b.z); }
  friend constexpr Vector3 operator-(Vector3 a) { return Vector3(-a.x, -a.y, -a.z); }
  friend constexpr Vector3 operator*(Vector3 a, float f) { return Vector3(a.x * f, a.y * f, a.z * f); }
  friend constexpr Vector3 operator*(float f, Vector3 a) { return Vector3(a.x * f, a.y * f, a.z * f); }
  // A product by component, not a dot or cross product: (1, 2, 3) * (4, 5, 6) is (4, 10, 18).
  friend constexpr Vector3 operator*(Vector3 a, Vector3 b) { return Vector3(a.x * b.x, a.y * b.y, a.z * b.z); }
  friend constexpr Vector3 operator/(Vector3 a, float f) { return Vector3(a.x / f, a.y / f, a.z / f); }
  // Divides each component by the factor, as vector / factor does.
  friend constexpr Vector3 operator/(float f, Vector3 a) { return Vector3(a.x / f, a.y / f, a.z / f); }
  friend constexpr bool operator==(Vector3 a, Vector3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
  friend constexpr bool operator!=(Vector3 a, Vector3 b) { return !(a == b); }

 private:
  static float Pick(float a, float b, bool max) {
    // Comparisons with NaN are false, so without this test the result would depend on argument
    // order: the maximum of NaN and 1 would be 1, but that of 1 and NaN would be NaN.
    if (std::isnan(a) || std::isnan(b)) return std::nanf("");
    return max ? (a > b ? a : b) : (a < b ? a : b);
  }
};

}  // namespace Geom3d

template <>
struct std::hash<Geom3d::Vector3> {
  // Going through uint32_t keeps a negative hash from being sign-extended into a 64-bit size_t.
  // FloatHash maps both zeros to 0, so vectors that compare equal hash equal.
  size_t operator()(Geom3d::Vector3 v) const noexcept { return static_cast<uint32_t>(v.GetHashCode()); }
};
