#pragma once

// The cone of melee swings and cone abilities, and the convex polygon of
// polygonal areas.

#include <vector>

#include "battle/common/geometry/Shapes2d.h"

namespace Geom2d {

class CircleSector {
 public:
  CircleSector() = default;
  // A zero `dir` is reported and kept; the angle is clamped to [0, 2 Pi].
  CircleSector(Vector position, float radius, Vector dir, float angle);
  // The radius is the distance to dirPos; the axis points there (Abscissa for radius 0).
  CircleSector(Vector position, Vector dirPos, float angle);

  Vector Position() const { return mPosition; }
  float Radius() const { return mRadius; }
  Vector Direction() const { return _dir; }
  float AngleRadians() const { return angle; }
  float AngleDegrees() const { return angle * Rotation::Rad2Grad; }
  Vector SectorStartDirection() const { return mSectorStart; }
  Vector SectorEndDirection() const { return mSectorEnd; }
  Vector SectorStart() const { return mPosition + mSectorStart * mRadius; }
  Vector SectorEnd() const { return mPosition + mSectorEnd * mRadius; }
  Vector SectorDirection() const { return mPosition + mRadius * _dir; }
  Vector SectorCenter() const { return mPosition + mRadius * _dir * 0.5f; }
  Line StartSectorLine() const { return Line(mPosition, SectorStart()); }
  Line EndSectorLine() const { return Line(mPosition, SectorEnd()); }
  Line DirectionLine() const { return Line(mPosition, SectorDirection()); }

  // v, an offset from the apex, lies within the opening angle (borders included).
  bool InsideAngle(Vector v) const;
  bool Contains(Vector p) const;
  bool Intersect(const Circle& c) const;
  Rect BBox() const;

  static bool Equals(const CircleSector& lhs, const CircleSector& rhs) {
    return lhs.mPosition == rhs.mPosition && lhs._dir == rhs._dir && lhs.mRadius == rhs.mRadius && lhs.angle == rhs.angle;
  }

 private:
  void SetBorders(float openingAngle);

  Vector mPosition;
  Vector mSectorStart;
  Vector mSectorEnd;
  float angle = 0.0f;
  float mRadius = 0.0f;
  Vector _dir;
};

class ConvexPoly {
 public:
  ConvexPoly() = default;
  // Collinear corners are dropped; fewer than three points, or all on one line, leave it empty.
  explicit ConvexPoly(const std::vector<Vector>& points);

  static void Normalize(std::vector<Vector>& pointsList);
  const Rect& Bounds() const { return _bounds; }
  const std::vector<Vector>& Points() const { return _points; }
  // Inside, or on a border of a counter-clockwise polygon.
  bool IsIntersect(Vector pos) const;

 private:
  std::vector<Vector> _points;
  Rect _bounds;
};

}  // namespace Geom2d
