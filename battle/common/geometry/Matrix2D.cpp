/*
 * Builds, combines, inverts and applies 2D affine matrices, and converts them to and from text.
 * _m00, _m01, _m10 and _m11 hold the turn and scale, _m02 and _m12 the shift. In a product the
 * right-hand matrix acts first. The flag mIsIdentity lets products, inversion and box mapping skip
 * the arithmetic, so a change to the values must clear or recompute it: a stale true would drop
 * the matrix from a product, while a false on an identity costs only time.
 */
#include "battle/common/geometry/Matrix2D.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "core/NumberText.h"
#include "core/diag/Diagnostics.h"
#include "core/text/Base64.h"

namespace Geom2d {

const Matrix2D Matrix2D::identity{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f};

// Takes the values column by column (_m00, _m10, _m01, _m11, _m02, _m12), unlike the six-float
// constructor, which goes row by row. Values past the sixth are ignored.
Matrix2D::Matrix2D(std::span<const float> vList) {
  if (vList.size() < 6) {
    DBG::Diagnostics::Assert(false, "Matrix2D needs six values, got {0}", static_cast<int32_t>(vList.size()));
    *this = identity;
    return;
  }
  _m00 = vList[0];
  _m10 = vList[1];
  _m01 = vList[2];
  _m11 = vList[3];
  _m02 = vList[4];
  _m12 = vList[5];
  mIsIdentity = IsIdentity();
}

Matrix2D::Matrix2D(float m00, float m01, float m02, float m10, float m11, float m12)
    : _m00(m00), _m01(m01), _m02(m02), _m10(m10), _m11(m11), _m12(m12) {
  mIsIdentity = IsIdentity();
}

Matrix2D Matrix2D::Scale(float scaleX, float scaleY) {
  Matrix2D m = identity;
  m._m00 = scaleX;
  m._m11 = scaleY;
  // Cleared without a check, so Scale(1, 1) is a valid identity that merely misses the shortcuts.
  m.mIsIdentity = false;
  return m;
}

Matrix2D Matrix2D::Translate(float dX, float dY) {
  Matrix2D m = identity;
  m._m02 = dX;
  m._m12 = dY;
  m.mIsIdentity = false;
  return m;
}

// A positive angle, in radians, turns +x towards +y.
Matrix2D Matrix2D::Rotate(float alfa) {
  const float c = static_cast<float>(std::cos(static_cast<double>(alfa)));
  const float s = static_cast<float>(std::sin(static_cast<double>(alfa)));
  Matrix2D m = identity;
  m._m00 = c;
  m._m01 = -s;
  m._m10 = s;
  m._m11 = c;
  m._m02 = 0.0f;
  m._m12 = 0.0f;
  m.mIsIdentity = false;
  return m;
}

Matrix2D Matrix2D::TranslateScale(float dX, float dY, float scaleX, float scaleY) {
  Matrix2D m = identity;
  m._m00 = scaleX;
  m._m01 = 0.0f;
  m._m02 = dX;
  m._m10 = 0.0f;
  m._m11 = scaleY;
  m._m12 = dY;
  m.mIsIdentity = false;
  return m;
}

// Scales first, then turns, then shifts: the scale factors multiply the columns of the turn and
// leave dX and dY as given.
Matrix2D Matrix2D::TRS(float dX, float dY, float angle, float scaleX, float scaleY) {
  const Matrix2D r = Rotate(angle);
  Matrix2D m = identity;
  m._m00 = r._m00 * scaleX;
  m._m01 = r._m01 * scaleY;
  m._m02 = dX;
  m._m10 = r._m10 * scaleX;
  m._m11 = r._m11 * scaleY;
  m._m12 = dY;
  m.mIsIdentity = false;
  return m;
}

// The shift cancels what scaling does to the pivot. For scale 2 around x0 = 3 it is -3, so 3 maps
// to 6 - 3 = 3 and 5 maps to 7.
Matrix2D Matrix2D::PivotScale(float x0, float y0, float scaleX, float scaleY) {
  Matrix2D m = identity;
  m._m00 = scaleX;
  m._m11 = scaleY;
  m._m01 = 0.0f;
  m._m10 = 0.0f;
  m._m02 = -((scaleX - 1.0f) * x0);
  m._m12 = -((scaleY - 1.0f) * y0);
  m.mIsIdentity = m.IsIdentity();
  return m;
}

Matrix2D Matrix2D::PivotRotate(float x0, float y0, float angle) {
  // Read from right to left: the pivot moves to the origin, the turn happens there, and the pivot
  // moves back.
  return Translate(x0, y0).Mult(Rotate(angle)).Mult(Translate(-x0, -y0));
}

// Scales by the ratio of sizes, then shifts so that the pt00 corners coincide. Mapping x from
// 10..20 to 0..50 gives scale 5 and shift -50. Both sizes of the source are divisors and must not
// be 0.
Matrix2D Matrix2D::MapRectToRect(const Rect& from, const Rect& to) {
  const float sx = to.Width() / from.Width();
  const float sy = to.Height() / from.Height();
  return TranslateScale(to.pt00.x - from.pt00.x * sx, to.pt00.y - from.pt00.y * sy, sx, sy);
}

Matrix2D Matrix2D::ToMatrix(std::string_view sMatrix, bool bIsBase64) {
  float values[6] = {0, 0, 0, 0, 0, 0};
  if (bIsBase64) {
    std::vector<uint8_t> bytes;
    if (!Shared::Text::Base64::Decode(sMatrix, bytes, sizeof(values))) {
      DBG::Diagnostics::Assert(false, "Matrix2D: not a Base64 form of at most 24 bytes: {0}", sMatrix);
      return identity;
    }
    // Little-endian IEEE singles; fewer bytes leave the rest 0.
    for (size_t i = 0; i < bytes.size(); ++i) {
      const size_t k = i / 4;
      uint32_t bits = 0;
      std::memcpy(&bits, &values[k], 4);
      // Placing each byte by shift makes the result independent of the machine's byte order. OR
      // works because the values start at zero: 00 00 80 3F builds 0x3F800000, which is 1.0.
      bits |= uint32_t(bytes[i]) << (8 * (i % 4));
      std::memcpy(&values[k], &bits, 4);
    }
    return Matrix2D(std::span<const float>(values, 6));
  }
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    const size_t at = sMatrix.find(';', start);
    // Empty pieces are kept and count towards the six. "1;0;0;1;5;7" is a shift by (5, 7).
    parts.push_back(sMatrix.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) break;
    start = at + 1;
  }
  DBG::Diagnostics::Assert(parts.size() == 6, "Matrix2D: expected six values in {0}", sMatrix);
  if (parts.size() == 6) {
    bool ok = true;
    // Stops at the first piece that does not parse; the partly filled values are then dropped in
    // favour of the identity.
    for (size_t i = 0; i < 6 && ok; ++i) ok = Shared::Numeric::TryParseFloat(parts[i], values[i]);
    if (ok) return Matrix2D(std::span<const float>(values, 6));
  }
  DBG::Diagnostics::Assert(false, "Matrix2D: can't read {0}", sMatrix);
  return identity;
}

Vector Matrix2D::ExtractScale() const {
  DBG::Diagnostics::Assert(IsScaleShift(), "Matrix2D.ExtractScale of a matrix that turns: {0}", ToNiceString());
  return Vector(_m00, _m11);
}

// Compares the values themselves within EPS, whereas mIsIdentity is only the stored flag.
bool Matrix2D::IsIdentity() const {
  return std::fabs(_m00 - 1.0f) < EPS && std::fabs(_m10) < EPS && std::fabs(_m01) < EPS &&
         std::fabs(_m11 - 1.0f) < EPS && std::fabs(_m02) < EPS && std::fabs(_m12) < EPS;
}

bool Matrix2D::IsScaleShift() const { return std::fabs(_m01) < EPS && std::fabs(_m10) < EPS; }

bool Matrix2D::IsEqual(const Matrix2D& mat) const {
  return std::fabs(_m00 - mat._m00) < EPS && std::fabs(_m10 - mat._m10) < EPS && std::fabs(_m01 - mat._m01) < EPS &&
         std::fabs(_m11 - mat._m11) < EPS && std::fabs(_m02 - mat._m02) < EPS && std::fabs(_m12 - mat._m12) < EPS;
}

void Matrix2D::SetTranslate(float dX, float dY) {
  _m02 = dX;
  _m12 = dY;
  mIsIdentity = false;
}

// Overwrites the diagonal only. _m01 and _m10 stay, so the result is a plain scale only if both
// were 0.
void Matrix2D::SetScale(float scaleX, float scaleY) {
  _m00 = scaleX;
  _m11 = scaleY;
  mIsIdentity = false;
}

// The shift acts after the matrix, so it is added unscaled. With a scale of 2, a dX of 3 adds 3
// here but 6 in AddTranslateRight.
void Matrix2D::AddTranslateLeft(float dX, float dY) {
  _m02 += dX;
  _m12 += dY;
  mIsIdentity = false;
}

// The shift acts before the matrix, so it first passes through the turn and scale.
void Matrix2D::AddTranslateRight(float dX, float dY) {
  _m02 += _m00 * dX + _m01 * dY;
  _m12 += _m10 * dX + _m11 * dY;
  mIsIdentity = false;
}

// Scales the output, so the existing shift grows too: a _m02 of 4 becomes 12 for scaleX 3.
void Matrix2D::AddScaleLeft(float scaleX, float scaleY) {
  _m00 *= scaleX;
  _m01 *= scaleX;
  _m02 *= scaleX;
  _m10 *= scaleY;
  _m11 *= scaleY;
  _m12 *= scaleY;
  mIsIdentity = false;
}

// Scales the input, so columns are multiplied and the shift stays.
void Matrix2D::AddScaleRight(float scaleX, float scaleY) {
  _m00 *= scaleX;
  _m10 *= scaleX;
  _m01 *= scaleY;
  _m11 *= scaleY;
  mIsIdentity = false;
}

// Inverts the turn and scale through the determinant, which must exceed EPS in size, then sends
// the negated shift through that inverse. Scale 2 with shift 6 gives scale 0.5 and shift -3: 5
// maps to 16, and 16 back to 8 - 3 = 5.
Matrix2D Matrix2D::Invert() const {
  if (mIsIdentity) return *this;
  const float det = _m00 * _m11 - _m10 * _m01;
  DBG::Diagnostics::Assert(std::fabs(det) > EPS, "Matrix2D: inverting a singular matrix {0}", ToNiceString());
  const float i = 1.0f / det;
  Matrix2D r;
  r._m00 = i * _m11;
  r._m01 = _m01 * -i;
  r._m02 = -(i * _m11 * _m02 + _m01 * -i * _m12);
  r._m10 = _m10 * -i;
  r._m11 = i * _m00;
  r._m12 = -(i * _m00 * _m12 + _m10 * -i * _m02);
  r.mIsIdentity = false;
  return r;
}

// Two corners describe the result only while the sides stay parallel to the axes. For a matrix
// that turns, ApplyToBBox gives the enclosing box.
Rect Matrix2D::ApplyTo(const Rect& rect) const {
  DBG::Diagnostics::Assert(IsScaleShift(), "Matrix2D: mapping a rectangle through a turn {0}", ToNiceString());
  return Rect(ApplyTo(rect.pt00), ApplyTo(rect.pt11));
}

Quad Matrix2D::ApplyTo(const Quad& quad) const {
  return Quad(ApplyTo(quad.P0()), ApplyTo(quad.P1()), ApplyTo(quad.P2()), ApplyTo(quad.P3()));
}

// Maps all four corners, since a turn can make any of them the extreme. A 2 by 2 box around the
// origin turned by 45 degrees reaches 1.41 each way.
Rect Matrix2D::ApplyToBBox(const Rect& boundingBox) const {
  if (mIsIdentity) return boundingBox;
  const Vector p[4] = {ApplyTo(boundingBox.pt00), ApplyTo(boundingBox.Pt01()), ApplyTo(boundingBox.pt11),
                       ApplyTo(boundingBox.Pt10())};
  float minX = p[0].x, minY = p[0].y, maxX = p[0].x, maxY = p[0].y;
  for (int k = 1; k < 4; ++k) {
    minX = std::fmin(minX, p[k].x);
    minY = std::fmin(minY, p[k].y);
    maxX = std::fmax(maxX, p[k].x);
    maxY = std::fmax(maxY, p[k].y);
  }
  // Minimum plus size can round differently from the maximum itself, so shortening this can change
  // the result.
  return Rect(Vector(minX, minY), Vector(minX + (maxX - minX), minY + (maxY - minY)));
}

Matrix2D Matrix2D::Product(const Matrix2D& a, const Matrix2D& b) {
  Matrix2D r;
  r._m02 = a._m02 + (a._m00 * b._m02 + a._m01 * b._m12);
  r._m12 = a._m12 + (a._m10 * b._m02 + a._m11 * b._m12);
  r._m00 = a._m00 * b._m00 + a._m01 * b._m10;
  r._m01 = a._m00 * b._m01 + a._m01 * b._m11;
  r._m10 = a._m10 * b._m00 + a._m11 * b._m10;
  r._m11 = a._m10 * b._m01 + a._m11 * b._m11;
  r.mIsIdentity = false;
  return r;
}

// Puts mat on the right, so it acts before the present transform; MultByFromLeft makes it act
// after.
void Matrix2D::MultBy(const Matrix2D& mat) {
  if (mIsIdentity) {
    if (!mat.mIsIdentity) {
      *this = mat;
      mIsIdentity = false;
    }
    return;
  }
  if (mat.mIsIdentity) return;
  *this = Product(*this, mat);
}

void Matrix2D::MultByFromLeft(const Matrix2D& mat) {
  if (mIsIdentity) {
    if (!mat.mIsIdentity) {
      *this = mat;
      mIsIdentity = false;
    }
    return;
  }
  if (mat.mIsIdentity) return;
  *this = Product(mat, *this);
}

Matrix2D Matrix2D::Mult(const Matrix2D& mat) const {
  if (mIsIdentity) return mat;
  if (mat.mIsIdentity) return *this;
  return Product(*this, mat);
}

// Prints row by row for messages; ToMatrix cannot read this layout back.
std::string Matrix2D::ToNiceString() const {
  using Shared::Numeric::AppendGeneral;
  std::string out;
  AppendGeneral(out, _m00);
  out += ' ';
  AppendGeneral(out, _m01);
  out += " | ";
  AppendGeneral(out, _m02);
  out += '\n';
  AppendGeneral(out, _m10);
  out += ' ';
  AppendGeneral(out, _m11);
  out += " | ";
  AppendGeneral(out, _m12);
  return out;
}

std::string Matrix2D::ToString(bool bIsBase64) const {
  // Must keep the column order of the span constructor, or ToMatrix would swap _m01 and _m10 on
  // reading.
  const float values[6] = {_m00, _m10, _m01, _m11, _m02, _m12};
  if (bIsBase64) {
    uint8_t bytes[24];
    for (size_t k = 0; k < 6; ++k) {
      uint32_t bits = 0;
      std::memcpy(&bits, &values[k], 4);
      for (size_t b = 0; b < 4; ++b) bytes[k * 4 + b] = uint8_t(bits >> (8 * b));
    }
    return Shared::Text::Base64::Encode(bytes, sizeof(bytes));
  }
  std::string out;
  for (size_t k = 0; k < 6; ++k) {
    if (k) out += ';';
    Shared::Numeric::AppendGeneral(out, values[k]);
  }
  return out;
}

}  // namespace Geom2d
