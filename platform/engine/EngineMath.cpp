/*
 * Computes angles between vectors and builds and applies orientation quaternions. Euler composes
 * three AngleAxis turns, and Rotate applies the result to a vector. Angles go in and out in
 * degrees, with the trigonometry done in double radians.
 */
#include "platform/engine/EngineMath.h"

#include <algorithm>

namespace Platform::Engine {

namespace {
constexpr double DEG_TO_RAD = 3.14159265358979323846 / 180.0;
constexpr double RAD_TO_DEG = 180.0 / 3.14159265358979323846;
}  // namespace

float Vector3::Angle(Vector3 from, Vector3 to) {
  const double denom = static_cast<double>(from.Magnitude()) * static_cast<double>(to.Magnitude());
  if (denom < 1e-15) return 0.0f;
  // Rounding can push the cosine of parallel vectors just past 1, where acos would give NaN.
  const double c = std::clamp(static_cast<double>(Dot(from, to)) / denom, -1.0, 1.0);
  return static_cast<float>(std::acos(c) * RAD_TO_DEG);
}

float Vector3::SignedAngle(Vector3 from, Vector3 to, Vector3 axis) {
  const float unsignedAngle = Angle(from, to);
  const float side = Dot(axis, Cross(from, to));
  // From right to up about forward gives +90, from up to right -90.
  return side < 0.0f ? -unsignedAngle : unsignedAngle;
}

Quaternion Quaternion::AngleAxis(float degrees, Vector3 axis) {
  const float m = axis.Magnitude();
  if (m < 1e-12f) return identity();
  const double half = static_cast<double>(degrees) * DEG_TO_RAD * 0.5;
  // Dividing by the axis length gives a unit quaternion for an axis of any length.
  const double s = std::sin(half) / static_cast<double>(m);
  return Quaternion(static_cast<float>(axis.x * s), static_cast<float>(axis.y * s), static_cast<float>(axis.z * s),
                    static_cast<float>(std::cos(half)));
}

Quaternion Quaternion::Euler(float xDegrees, float yDegrees, float zDegrees) {
  const Quaternion qx = AngleAxis(xDegrees, Vector3::right());
  const Quaternion qy = AngleAxis(yDegrees, Vector3::up());
  const Quaternion qz = AngleAxis(zDegrees, Vector3::forward());
  // The rightmost factor turns first: z, then x, then y.
  return qy * qx * qz;
}

Vector3 Quaternion::Rotate(Vector3 v) const {
  // v' = q v q*, expanded.
  const Vector3 u(x, y, z);
  const Vector3 t = Vector3::Cross(u, v);
  const Vector3 t2(2.0f * t.x, 2.0f * t.y, 2.0f * t.z);
  const Vector3 c = Vector3::Cross(u, t2);
  // Holds only for a unit quaternion; another length would distort the result.
  return Vector3(v.x + w * t2.x + c.x, v.y + w * t2.y + c.y, v.z + w * t2.z + c.z);
}

}  // namespace Platform::Engine
