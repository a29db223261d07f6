#pragma once

// The engine's own vector and orientation values, as far as the client's
// views and debug drawing use them: a 2D vector, a 3D vector (x right, y up,
// z forward, left-handed) and an orientation quaternion.

#include <cmath>

namespace Platform::Engine {

struct Vector2 {
  float x = 0.0f;
  float y = 0.0f;
  constexpr Vector2() = default;
  constexpr Vector2(float px, float py) : x(px), y(py) {}
  friend constexpr bool operator==(Vector2 a, Vector2 b) { return a.x == b.x && a.y == b.y; }
};

struct Vector3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  constexpr Vector3() = default;
  constexpr Vector3(float px, float py, float pz) : x(px), y(py), z(pz) {}

  static constexpr Vector3 right() { return Vector3(1.0f, 0.0f, 0.0f); }
  static constexpr Vector3 up() { return Vector3(0.0f, 1.0f, 0.0f); }
  static constexpr Vector3 forward() { return Vector3(0.0f, 0.0f, 1.0f); }

  static float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  static Vector3 Cross(Vector3 a, Vector3 b) {
    return Vector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
  }
  float Magnitude() const { return std::sqrt(x * x + y * y + z * z); }
  // The angle between the two vectors in degrees, 0 to 180; 0 when either is (near) zero.
  static float Angle(Vector3 from, Vector3 to);
  // Angle() signed by the side of `axis` on which from x to lies (positive when on its side).
  static float SignedAngle(Vector3 from, Vector3 to, Vector3 axis);

  friend constexpr bool operator==(Vector3 a, Vector3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
};

// A unit quaternion (x, y, z, w).
struct Quaternion {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 1.0f;
  constexpr Quaternion() = default;
  constexpr Quaternion(float px, float py, float pz, float pw) : x(px), y(py), z(pz), w(pw) {}

  static constexpr Quaternion identity() { return Quaternion(0.0f, 0.0f, 0.0f, 1.0f); }
  // The orientation of Euler angles in degrees: turned about z first, then
  // about x, then about y.
  static Quaternion Euler(float xDegrees, float yDegrees, float zDegrees);
  static Quaternion Euler(Vector3 degrees) { return Euler(degrees.x, degrees.y, degrees.z); }
  static Quaternion AngleAxis(float degrees, Vector3 axis);
  // The turn of `v` by this orientation.
  Vector3 Rotate(Vector3 v) const;

  friend Quaternion operator*(const Quaternion& a, const Quaternion& b) {
    return Quaternion(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
                      a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
  }
};

}  // namespace Platform::Engine
