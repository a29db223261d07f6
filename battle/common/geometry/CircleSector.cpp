/*
 * Tests points, circles and rectangles against a circular sector, and points against a convex
 * polygon. The sector constructors fix axis and radius, then SetBorders derives the two border
 * directions that InsideAngle reads; the other sector tests build on InsideAngle. The polygon is
 * cleaned and its bounds are computed once, at construction, and the point test relies on both.
 */
#include "battle/common/geometry/CircleSector.h"

#include <cmath>

namespace Geom2d {

CircleSector::CircleSector(Vector position, float radius, Vector dir, float openingAngle)
    : mPosition(position), mRadius(radius), _dir(dir.Normalized()) {
  SetBorders(openingAngle);
}

CircleSector::CircleSector(Vector position, Vector dirPos, float openingAngle) : mPosition(position) {
  mRadius = Vector::Distance(position, dirPos);
  // Radius 0 would make this division yield no usable direction, so the axis falls back to
  // Abscissa.
  _dir = mRadius > 0.0f ? (dirPos - position) / mRadius : Vector::Abscissa;
  SetBorders(openingAngle);
}

// Turns the axis by half the angle to each side, so _dir must be set before the call.
void CircleSector::SetBorders(float openingAngle) {
  angle = std::fmin(std::fmax(openingAngle, 0.0f), Rotation::Pi2);
  mSectorStart = _dir.RotateRadians(angle * -0.5f);
  mSectorEnd = _dir.RotateRadians(angle * 0.5f);
}

// Below a half turn the sector is the overlap of two half planes, so both border tests must pass.
// From a half turn on it is their union. With a 270 degree opening, a direction 100 degrees past
// the axis fails the start test but passes the end test, and is inside.
bool CircleSector::InsideAngle(Vector v) const {
  if (static_cast<double>(angle) < 3.141592653589793) {
    return Vector::AreClockwise(v, mSectorStart) && Vector::AreClockwise(mSectorEnd, v);
  }
  return Vector::AreClockwise(v, mSectorStart) || Vector::AreClockwise(mSectorEnd, v);
}

bool CircleSector::Contains(Vector p) const {
  const Vector v = p - mPosition;
  return v.x * v.x + v.y * v.y <= mRadius * mRadius && InsideAngle(v);
}

bool CircleSector::Intersect(const Circle& c) const {
  const Vector v = c.Position() - mPosition;
  const float d2 = v.x * v.x + v.y * v.y;
  if (d2 <= c.r * c.r) return true;
  const float reach = c.r + mRadius;
  if (d2 > reach * reach) return false;
  if (StartSectorLine().IntersectSegment(c) || EndSectorLine().IntersectSegment(c)) return true;
  // Neither border is touched, so the circle can only meet the arc or lie within. With radius 5, a
  // circle of radius 1 centred 5.5 away on the axis hits, though its centre is beyond the arc.
  return InsideAngle(v);
}

Rect CircleSector::BBox() const {
  const Vector s = SectorStart();
  const Vector e = SectorEnd();
  float minX = std::fmin(mPosition.x, std::fmin(s.x, e.x));
  float minY = std::fmin(mPosition.y, std::fmin(s.y, e.y));
  float maxX = std::fmax(mPosition.x, std::fmax(s.x, e.x));
  float maxY = std::fmax(mPosition.y, std::fmax(s.y, e.y));
  const Vector axes[4] = {Vector::Abscissa, Vector::AbscissaNegative, Vector::Ordinate, Vector::OrdinateNegative};
  // The arc can bulge past its end points only where it crosses an axis direction. For radius 2
  // and a quarter turn around +x the ends reach x = 1.41, but the arc reaches 2.
  for (const Vector& d : axes) {
    if (!InsideAngle(d)) continue;
    const Vector p = mPosition + d * mRadius;
    minX = std::fmin(minX, p.x);
    minY = std::fmin(minY, p.y);
    maxX = std::fmax(maxX, p.x);
    maxY = std::fmax(maxY, p.y);
  }
  return Rect(Vector(minX, minY), Vector(maxX, maxY));
}

// ---------------------------------------------------------------------------

ConvexPoly::ConvexPoly(const std::vector<Vector>& points) : _points(points) {
  Normalize(_points);
  if (_points.empty()) {
    _bounds = Rect::Empty;
    return;
  }
  _bounds = Rect(_points[0], _points[0]);
  for (size_t i = 1; i < _points.size(); ++i) _bounds.Union(_points[i]);
}

// Drops the middle corner of three when twice their triangle's area is below EPS, and keeps i in
// place to test the new neighbour. Below three points the indices wrap onto the same points, the
// area is 0 and the list empties.
void ConvexPoly::Normalize(std::vector<Vector>& pointsList) {
  size_t i = 0;
  while (i < pointsList.size()) {
    const size_t count = pointsList.size();
    const Vector a = pointsList[i];
    const Vector b = pointsList[(i + 1) % count];
    const Vector c = pointsList[(i + 2) % count];
    if (std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) < C::EPS) {
      pointsList.erase(pointsList.begin() + static_cast<std::ptrdiff_t>((i + 1) % count));
    } else {
      ++i;
    }
  }
}

bool ConvexPoly::IsIntersect(Vector pos) const {
  if (_points.empty()) return false;
  if (!(pos.y >= _bounds.pt00.y && pos.x >= _bounds.pt00.x && pos.x <= _bounds.pt11.x && pos.y <= _bounds.pt11.y)) {
    return false;
  }
  const Vector l = _points.back();
  const Vector f = _points.front();
  // The closing edge sets the side that every other edge must match. A zero cross product counts
  // as not negative.
  const bool s0 = ((l.x - pos.x) * (f.y - pos.y) - (l.y - pos.y) * (f.x - pos.x)) < 0.0f;
  for (size_t i = 1; i < _points.size(); ++i) {
    const bool s = Vector::Cross(_points[i - 1] - pos, _points[i] - pos) < 0.0f;
    if (s != s0) return false;
  }
  return true;
}

}  // namespace Geom2d

namespace Geom2d {

bool Rect::Intersect(const CircleSector& cs) const {
  const Vector apex = cs.Position();
  bool interior = false;
  const Vector d = Distance(pt00 - apex, pt11 - apex, interior);
  if (interior) return true;
  if (d.x * d.x + d.y * d.y > cs.Radius() * cs.Radius()) return false;
  if (cs.InsideAngle(d)) return true;
  const Line startLine = cs.StartSectorLine();
  const Line endLine = cs.EndSectorLine();
  // Picks the side facing the apex, where a border would enter. For an apex at the origin and a
  // rectangle from (3, 1) to (5, 4), these are x = 3 and y = 1.
  const Line vertical = d.x > 0.0f ? Line(pt00, Vector(pt00.x, pt11.y)) : Line(pt11, Vector(pt11.x, pt00.y));
  if (Line::Intersect(startLine, vertical) || Line::Intersect(endLine, vertical)) return true;
  const Line horizontal = d.y > 0.0f ? Line(Vector(pt11.x, pt00.y), pt00) : Line(Vector(pt00.x, pt11.y), pt11);
  return Line::Intersect(startLine, horizontal) || Line::Intersect(endLine, horizontal);
}

}  // namespace Geom2d
