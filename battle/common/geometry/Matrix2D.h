#pragma once

// A 2D affine transform x' = m00 x + m01 y + m02, y' = m10 x + m11 y + m12.
// It remembers being the identity so that the common identity case costs no
// arithmetic in products, inversion and box mapping.

#include <span>
#include <string>
#include <string_view>

#include "battle/common/geometry/Shapes2d.h"

namespace Geom2d {

class Matrix2D {
 public:
  static constexpr float EPS = 1e-5f;
  static const Matrix2D identity;

  Matrix2D() = default;
  // The list form: m00, m10, m01, m11, m02, m12. Fewer than six values are
  // reported and give the identity.
  explicit Matrix2D(std::span<const float> vList);
  Matrix2D(float m00, float m01, float m02, float m10, float m11, float m12);

  static Matrix2D Scale(float scale) { return Scale(scale, scale); }
  static Matrix2D Scale(float scaleX, float scaleY);
  static Matrix2D Translate(Vector position) { return Translate(position.x, position.y); }
  static Matrix2D Translate(float dX, float dY);
  static Matrix2D Rotate(float alfa);
  static Matrix2D TranslateScale(float dX, float dY, float scaleX, float scaleY);
  static Matrix2D TRS(float dX, float dY, float angle, float scaleX, float scaleY);
  static Matrix2D PivotScale(float x0, float y0, float scaleX, float scaleY);
  static Matrix2D PivotRotate(float x0, float y0, float angle);
  static Matrix2D MapRectToRect(const Rect& from, const Rect& to);
  // The list form as text: Base64 of 24 bytes, or six numbers joined with ";".
  // Anything else is reported and gives the identity.
  static Matrix2D ToMatrix(std::string_view sMatrix, bool bIsBase64);

  float m00() const { return _m00; }
  float m10() const { return _m10; }
  float m01() const { return _m01; }
  float m11() const { return _m11; }
  float m02() const { return _m02; }
  float m12() const { return _m12; }
  bool HasIdentityFlag() const { return mIsIdentity; }

  Vector ExtractTranslate() const { return Vector(_m02, _m12); }
  Vector ExtractScale() const;
  bool IsIdentity() const;
  bool IsScaleShift() const;
  bool IsPositiveScaleAndShift() const { return IsScaleShift() && _m00 > EPS && _m11 > EPS; }
  bool IsEqual(const Matrix2D& mat) const;

  void SetTranslate(float dX, float dY);
  void SetScale(float scaleX, float scaleY);
  void AddTranslateLeft(float dX, float dY);
  void AddTranslateRight(float dX, float dY);
  void AddScaleLeft(float scaleX, float scaleY);
  void AddScaleRight(float scaleX, float scaleY);
  Matrix2D Invert() const;

  Vector ApplyTo(float x, float y) const { return Vector(_m02 + (_m00 * x + _m01 * y), _m12 + (_m10 * x + _m11 * y)); }
  Vector ApplyTo(Vector vec) const { return ApplyTo(vec.x, vec.y); }
  Rect ApplyTo(const Rect& rect) const;
  Quad ApplyTo(const Quad& quad) const;
  Rect ApplyToBBox(const Rect& boundingBox) const;

  // this = this * mat (mat applied first).
  void MultBy(const Matrix2D& mat);
  // this = mat * this.
  void MultByFromLeft(const Matrix2D& mat);
  Matrix2D Mult(const Matrix2D& mat) const;
  friend Matrix2D operator*(const Matrix2D& a, const Matrix2D& b) { return a.Mult(b); }

  std::string ToNiceString() const;
  std::string ToString() const { return ToString(false); }
  std::string ToString(bool bIsBase64) const;

 private:
  static Matrix2D Product(const Matrix2D& a, const Matrix2D& b);

  // A default matrix is all zeros, as a default value of this type always was.
  float _m00 = 0.0f, _m01 = 0.0f, _m02 = 0.0f;
  float _m10 = 0.0f, _m11 = 0.0f, _m12 = 0.0f;
  bool mIsIdentity = false;
};

}  // namespace Geom2d
