/*
 * Does the trigonometry, scaling and text output behind 2D vectors and wrapped angles. Vectors
 * turn either by an angle, through sine and cosine, or by a direction, through a complex product;
 * atan2 leads back from a vector to an angle. Angles built from a number pass through
 * Rotation::Normalize, while those built from a direction keep the atan2 result. Inputs too short
 * to have a direction raise a diagnostic and leave the old value standing.
 */
#include "battle/common/geometry/Vector.h"

#include <cmath>

#include "core/Numeric.h"
#include "core/NumberText.h"
#include "core/diag/Diagnostics.h"
#include "serializer/binary/IBinarySerializer.h"

namespace Geom2d {

namespace {

float Sin(float a) { return static_cast<float>(std::sin(static_cast<double>(a))); }
float Cos(float a) { return static_cast<float>(std::cos(static_cast<double>(a))); }
float Atan2(float y, float x) { return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x))); }

}  // namespace

float Vector::Magnitude() const { return std::sqrt(x * x + y * y); }

Vector Vector::Normalize(Vector v) {
  // NearZero tests each component against EPS, not the length, so (1e-5, 1e-5) still counts as
  // zero. Returning v unchanged avoids a division by zero.
  if (v.NearZero()) {
    DBG::Diagnostics::Assert(false, "Zero vector normalization! {0}", v);
    return v;
  }
  const float m = v.Magnitude();
  return Vector(v.x / m, v.y / m);
}

Vector Vector::RotateRadians(float radians) const {
  const float s = Sin(radians);
  const float c = Cos(radians);
  return Vector(x * c - y * s, x * s + y * c);
}

Vector Vector::RotateDegrees(float degrees) const { return RotateRadians(degrees * Rotation::Grad2Rad); }

Vector Vector::Rotate(Vector direction) const {
  // A near-zero direction comes back unscaled, so the result then shrinks towards zero. Otherwise
  // (0, 1) turned by (0, 2) uses d = (0, 1) and gives (-1, 0).
  const Vector d = Normalize(direction);
  return Vector(d.x * x - d.y * y, d.y * x + d.x * y);
}

float Vector::ToRadiansAngle() const { return Atan2(y, x); }

float Vector::ToDegreesAngle() const { return ToRadiansAngle() * Rotation::Rad2Grad; }

Vector Vector::Project(Vector other) const { return Dot(*this, other) * other.Normalized(); }

bool Vector::NearZero() const { return std::fabs(x) <= C::EPS && std::fabs(y) <= C::EPS; }

Vector Vector::Lerp(Vector from, Vector to, float t) {
  if (t <= 0.0f) t = 0.0f;
  else if (t > 1.0f) t = 1.0f;
  return Vector(to.x * t + from.x * (1.0f - t), to.y * t + from.y * (1.0f - t));
}

float Vector::Distance(Vector from, Vector to) { return std::sqrt(Distance2(from, to)); }

Vector Vector::FromDegreesAngle(float degrees) { return Abscissa.RotateDegrees(degrees); }

Vector Vector::FromRadiansAngle(float radians) { return Abscissa.RotateRadians(radians); }

std::string Vector::ToString() const {
  std::string out = "{";
  Shared::Numeric::AppendGeneral(out, x);
  out += ';';
  Shared::Numeric::AppendGeneral(out, y);
  out += '}';
  return out;
}

bool Vector::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(x);
  dst.Add(y);
  return true;
}

// ---------------------------------------------------------------------------

const Rotation Rotation::Identity{};
// atan2(-0, -1) is -pi: outside the wrapped range on purpose.
const Rotation Rotation::NegativeIdentity{-Vector::Abscissa};

float Rotation::Normalize(float angle) {
  // fmod keeps the sign and leaves the size below Pi2, so one shift is enough: 4.712388 becomes
  // -1.570796, and -Pi itself becomes Pi.
  float r = std::fmod(angle, Pi2);
  if (r > Pi) r = r - Pi2;
  else if (r <= -Pi) r = r + Pi2;
  return r;
}

Vector Rotation::Direction() const { return Vector(Cos(mAngle), Sin(mAngle)); }

void Rotation::SetDirection(Vector direction) {
  if (direction.x * direction.x + direction.y * direction.y >= C::EPS2) {
    mAngle = Atan2(direction.y, direction.x);
  } else {
    DBG::Diagnostics::Assert(false, "Rotation direction is too short: {0}", direction);
  }
}

float Rotation::TangageAngle() const {
  // Mirrors angles of the left half-plane about the vertical axis, so 3.0 gives 0.141592 and -3.0
  // gives -0.141592.
  const float a = mAngle;
  if (a > PiHalf) return Pi - a;
  if (a < -PiHalf) return -Pi - a;
  return a;
}

bool Rotation::IsNearZero() const { return std::fabs(mAngle) <= TinyAngle; }

Rotation Rotation::FromToRotation(Vector from, Vector to) {
  Rotation a;
  a.SetDirection(from);
  Rotation b;
  b.SetDirection(to);
  return Rotation(b.mAngle - a.mAngle);
}

float Rotation::ToRadians(Vector lhs, Vector rhs) { return Normalize(lhs.ToRadiansAngle() - rhs.ToRadiansAngle()); }

bool Rotation::IsUpDownRadians(float radians) {
  // The outer fabs accepts both verticals: 270 degrees wraps to about -1.5708 and passes like 90.
  return std::fabs(std::fabs(Normalize(radians)) - PiHalf) < C::EPS;
}

Rotation Rotation::Lerp(Rotation rot1, Rotation rot2, float t) {
  if (t <= 0.0f) return rot1;
  if (t >= 1.0f) return rot2;
  if (rot1.mAngle == rot2.mAngle) return rot1;
  // Both arcs are brought below Pi2 before they are compared. From 3.0 to -3.0, ccw is 0.283184
  // and cw drops from 12.283184 to 6.0, so the turn crosses the wrap border and the constructor
  // folds the sum back into range.
  float ccw = rot2.mAngle + Pi2 - rot1.mAngle;
  if (ccw >= Pi2) ccw = ccw - Pi2;
  float cw = rot1.mAngle - (rot2.mAngle - Pi2);
  if (cw >= Pi2) cw = cw - Pi2;
  const float angle = ccw < cw ? rot1.mAngle + ccw * t : rot1.mAngle - cw * t;
  return Rotation(angle);
}

int32_t Rotation::GetHashCode() const { return Shared::Numeric::WrapAdd<int32_t>(FloatHash(mAngle), -1308167405); }

std::string Rotation::ToString() const {
  const int32_t tenths = Shared::Numeric::TruncToInt32(mAngle * Rad2Grad * 10.0f);
  std::string out = Shared::Numeric::ToGeneral(static_cast<double>(tenths) * 0.1);
  out += " grad";
  return out;
}

bool Rotation::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(mAngle);
  return true;
}

}  // namespace Geom2d
