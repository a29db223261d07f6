#pragma once

// The side-view plane: x to the right, y up, positive angles counter-clockwise.
// Single-precision values; trigonometry runs in double on the float argument
// and is rounded back to float, so results at the wrap borders are exact.

#include <bit>
#include <cstdint>
#include <functional>
#include <string>

namespace Serializer {
class IBinarySerializer;
}

namespace Geom2d {

// Shared tolerances: a length and the square of a length.
struct C {
  C() = delete;
  static constexpr float EPS = 1e-5f;
  static constexpr float EPS2 = 1e-10f;
};

// The hash of a float: its bit pattern, 0 for both zeros.
constexpr int32_t FloatHash(float v) { return v == 0.0f ? 0 : std::bit_cast<int32_t>(v); }

class Vector {
 public:
  float x = 0.0f;
  float y = 0.0f;

  static const Vector Abscissa;
  static const Vector AbscissaNegative;
  static const Vector Ordinate;
  static const Vector OrdinateNegative;
  static const Vector Zero;
  static const Vector One;

  constexpr Vector() = default;
  constexpr Vector(float px, float py) : x(px), y(py) {}

  void Set(float px, float py) {
    x = px;
    y = py;
  }
  void Copy(Vector pt) { *this = pt; }
  void Offset(float dx, float dy) {
    x += dx;
    y += dy;
  }
  void Offset(Vector pt) { Offset(pt.x, pt.y); }
  void Flip() {
    x = -x;
    y = -y;
  }
  void FlipX() { x = -x; }
  void FlipY() { y = -y; }
  // In place by a unit direction (complex product).
  void RotateImpure(Vector angle) {
    const float nx = angle.x * x - angle.y * y;
    const float ny = angle.y * x + angle.x * y;
    x = nx;
    y = ny;
  }
  // In place, the inverse turn of RotateImpure.
  void RotateBackImpure(Vector angle) {
    const float nx = angle.x * x + angle.y * y;
    const float ny = angle.x * y - angle.y * x;
    x = nx;
    y = ny;
  }

  float Magnitude() const;
  float Magnitude2() const { return x * x + y * y; }
  Vector Normalized() const { return Normalize(*this); }
  // The vector over its length; a near-zero vector is reported and returned as it is.
  static Vector Normalize(Vector v);
  Vector RotateRadians(float radians) const;
  Vector RotateDegrees(float degrees) const;
  // By a direction, normalized first.
  Vector Rotate(Vector direction) const;
  // By a direction taken as unit length.
  Vector RotateNormalized(Vector ox) const {
    return Vector(ox.x * x - ox.y * y, ox.y * x + ox.x * y);
  }
  // atan2(y, x), in [-pi, pi].
  float ToRadiansAngle() const;
  float ToDegreesAngle() const;
  Vector Project(Vector other) const;
  bool NearZero() const;

  static bool NearEquals(Vector a, Vector b, float eps) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return -eps <= dx && dx <= eps && -eps <= dy && dy <= eps;
  }
  static float Dot(Vector a, Vector b) { return a.x * b.x + a.y * b.y; }
  static float Cross(Vector a, Vector b) { return a.x * b.y - a.y * b.x; }
  // b is clockwise from a, or collinear with it.
  static bool AreClockwise(Vector a, Vector b) { return Cross(a, b) <= 0.0f; }
  static Vector Lerp(Vector from, Vector to, float t);
  static float Distance(Vector from, Vector to);
  static float Distance2(Vector from, Vector to) {
    const float dx = from.x - to.x;
    const float dy = from.y - to.y;
    return dx * dx + dy * dy;
  }
  static Vector FromDegreesAngle(float degrees);
  static Vector FromRadiansAngle(float radians);

  bool Equals(Vector other) const { return x == other.x && y == other.y; }
  int32_t GetHashCode() const { return FloatHash(x) ^ FloatHash(y); }
  // "{x;y}"
  std::string ToString() const;
  bool Serialize(Serializer::IBinarySerializer& dst);

  friend constexpr Vector operator+(Vector a, Vector b) { return Vector(a.x + b.x, a.y + b.y); }
  friend constexpr Vector operator-(Vector a, Vector b) { return Vector(a.x - b.x, a.y - b.y); }
  friend constexpr Vector operator-(Vector a) { return Vector(-a.x, -a.y); }
  friend constexpr Vector operator*(Vector a, float f) { return Vector(a.x * f, a.y * f); }
  friend constexpr Vector operator*(float f, Vector a) { return Vector(a.x * f, a.y * f); }
  friend constexpr Vector operator*(Vector a, Vector b) { return Vector(a.x * b.x, a.y * b.y); }
  friend constexpr Vector operator/(Vector a, float f) { return Vector(a.x / f, a.y / f); }
  // Divides each component by the factor, as vector / factor does.
  friend constexpr Vector operator/(float f, Vector a) { return Vector(a.x / f, a.y / f); }
  friend constexpr bool operator==(Vector a, Vector b) { return a.x == b.x && a.y == b.y; }
  friend constexpr bool operator!=(Vector a, Vector b) { return !(a == b); }
};

inline constexpr Vector Vector::Abscissa{1.0f, 0.0f};
inline constexpr Vector Vector::AbscissaNegative{-1.0f, 0.0f};
inline constexpr Vector Vector::Ordinate{0.0f, 1.0f};
inline constexpr Vector Vector::OrdinateNegative{0.0f, -1.0f};
inline constexpr Vector Vector::Zero{0.0f, 0.0f};
inline constexpr Vector Vector::One{1.0f, 1.0f};

// A facing angle in radians, kept in (-Pi, Pi] by every wrapping operation.
class Rotation {
 public:
  // Deliberately not the float nearest to pi: every wrap uses these.
  static constexpr float Pi = 3.141592f;
  static constexpr float Pi2 = 6.283184f;
  static constexpr float PiHalf = 1.570796f;
  static constexpr float Rad2Grad = 57.29579f;
  static constexpr float Grad2Rad = 0.017453289f;
  static constexpr float TinyAngle = 0.01f;

  static const Rotation Identity;
  static const Rotation NegativeIdentity;

  constexpr Rotation() = default;
  explicit Rotation(float angleRadians) : mAngle(Normalize(angleRadians)) {}
  explicit Rotation(Vector direction) { SetDirection(direction); }

  float Angle() const { return mAngle; }
  void SetAngle(float v) { mAngle = Normalize(v); }
  float AngleDegrees() const { return mAngle * Rad2Grad; }
  Vector Direction() const;
  // The raw atan2 of the direction (not wrapped); a near-zero direction is
  // reported and leaves the angle as it was.
  void SetDirection(Vector direction);
  float TangageAngle() const;
  float TangageAngleDegrees() const { return TangageAngle() * Rad2Grad; }
  bool OrientationRightLeft() const { return -PiHalf < mAngle && mAngle <= PiHalf; }
  bool OrientationUpDown() const { return 0.0f < mAngle && mAngle <= Pi; }
  bool IsNearZero() const;

  static float Normalize(float angle);
  static float FromDegree(float degree) { return Rotation(degree * Grad2Rad).Angle(); }
  static Rotation FromToRotation(Vector from, Vector to);
  static float ToRadians(float degree) { return degree * Grad2Rad; }
  static float ToDegrees(float radians) { return radians * Rad2Grad; }
  static float ToRadiansNormalize(float degree) { return Normalize(degree * Grad2Rad); }
  static float ToDegreesNormalize(float radians) { return Normalize(radians) * Rad2Grad; }
  // The signed turn from rhs to lhs.
  static float ToRadians(Vector lhs, Vector rhs);
  static float ToDegrees(Vector lhs, Vector rhs) { return ToRadians(lhs, rhs) * Rad2Grad; }
  static bool IsUpDownRadians(float radians);
  static bool IsUpDownDegree(float degree) { return IsUpDownRadians(degree * Grad2Rad); }
  // Along the shorter arc; a half turn goes clockwise.
  static Rotation Lerp(Rotation rot1, Rotation rot2, float t);

  bool Equals(Rotation other) const { return mAngle == other.mAngle; }
  int32_t GetHashCode() const;
  // Tenths of a degree, truncated: "45 grad", "-12.3 grad".
  std::string ToString() const;
  // The angle as stored, not wrapped on reading.
  bool Serialize(Serializer::IBinarySerializer& dst);

  friend Rotation operator+(Rotation r, float delta) { return Rotation(r.mAngle + delta); }
  friend Rotation operator-(Rotation r, float delta) { return Rotation(r.mAngle - delta); }
  friend Rotation operator+(Rotation a, Rotation b) { return Rotation(a.mAngle + b.mAngle); }
  friend Rotation operator-(Rotation a, Rotation b) { return Rotation(a.mAngle - b.mAngle); }
  friend Rotation operator*(Rotation r, float f) { return Rotation(r.mAngle * f); }
  friend Rotation operator*(float f, Rotation r) { return Rotation(r.mAngle * f); }
  friend Rotation operator-(Rotation r) { return Rotation(-r.mAngle); }
  friend bool operator==(Rotation a, Rotation b) { return a.mAngle == b.mAngle; }
  friend bool operator!=(Rotation a, Rotation b) { return a.mAngle != b.mAngle; }

 private:
  float mAngle = 0.0f;
};

}  // namespace Geom2d

template <>
struct std::hash<Geom2d::Vector> {
  size_t operator()(Geom2d::Vector v) const noexcept { return static_cast<uint32_t>(v.GetHashCode()); }
};
template <>
struct std::hash<Geom2d::Rotation> {
  size_t operator()(Geom2d::Rotation r) const noexcept { return static_cast<uint32_t>(r.GetHashCode()); }
};
