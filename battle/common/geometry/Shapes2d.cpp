/*
 * Implements the overlap, containment and distance tests between segments, circles, rectangles and
 * convex quads, along with the rectangle edits and quad builders. Most tests rest on two values
 * from Line: a signed distance, which needs the cached length, and a cross product, which does
 * not. Quad keeps its four edges as Lines built once in the constructor, and its tests combine the
 * edge results with a bounding box check. The rectangle tests expect ordered corners, and the quad
 * containment tests expect counter-clockwise ones.
 */
#include "battle/common/geometry/Shapes2d.h"

#include <cmath>
#include <limits>

#include "core/NumberText.h"
#include "core/diag/Diagnostics.h"

namespace Geom2d {

namespace {

int32_t Sign(float v) { return v > 0.0f ? 1 : (v < 0.0f ? -1 : 0); }

}  // namespace

// --- Line ------------------------------------------------------------------

bool Line::PlacedAtLeftOrLie(const Circle& c) const { return c.r + Distance(c.Position()) >= 0.0f; }
// Distance plus radius is how far the disc reaches to the PlacedAtLeft side. The left tests
// therefore pass once part of the disc is there, while the right tests need the whole disc across.
// With r = 2, a distance of -1 gives 1 and counts as left; -3 gives -1 and counts as right.
bool Line::PlacedAtLeft(const Circle& c) const { return c.r + Distance(c.Position()) > 0.0f; }
bool Line::PlacedAtRightOrLie(const Circle& c) const { return c.r + Distance(c.Position()) <= 0.0f; }
bool Line::PlacedAtRight(const Circle& c) const { return c.r + Distance(c.Position()) < 0.0f; }

bool Line::Intersect(const Circle& c) const { return std::fabs(Distance(c.Position())) - c.r <= 0.0f; }

bool Line::IntersectSegment(const Circle& c) const {
  const float s = Distance(c.Position());
  // The infinite line is already out of reach, so no point of the segment can be within the
  // radius.
  if (c.r < std::fabs(s)) return false;
  const float sx = p1.x - c.x;
  const float sy = p1.y - c.y;
  if (sx * sx + sy * sy <= c.r * c.r) return true;
  const float ex = p2.x - c.x;
  const float ey = p2.y - c.y;
  if (c.r * c.r >= ex * ex + ey * ey) return true;
  // With both ends outside the disc, only the inner part of the segment can touch it. f is the
  // foot of the perpendicular from the centre, and the two dot products require it to lie strictly
  // between p1 and p2.
  const Vector f(c.x - s * (p2.y - p1.y) / mag, c.y + s * (p2.x - p1.x) / mag);
  const Vector d = p2 - p1;
  return Vector::Dot(d, f - p1) > 0.0f && Vector::Dot(d, p2 - f) > 0.0f;
}

float Line::ProjectParametric(Vector p) const {
  const Vector q = Project(p);
  // The parameter is measured along x unless the segment is nearly vertical, where dividing by the
  // x extent would be unstable. It is not clamped: on (0,0) to (4,0) the point (1,3) gives 0.25
  // and (6,3) gives 1.5.
  if (std::fabs(p2.x - p1.x) > C::EPS) return (q.x - p1.x) / (p2.x - p1.x);
  return (q.y - p1.y) / (p2.y - p1.y);
}

Rect Line::getBoundingBox() const {
  return Rect(Vector(std::fmin(p1.x, p2.x), std::fmin(p1.y, p2.y)), Vector(std::fmax(p1.x, p2.x), std::fmax(p1.y, p2.y)));
}

bool Line::Intersect(const Line& l1, const Line& l2) {
  const Rect box1 = l1.getBoundingBox();
  const Rect box2 = l2.getBoundingBox();
  // The box check is more than a shortcut. Two collinear segments with a gap between them pass
  // both line tests below, and only their separate boxes reject them.
  if (!(box1.pt11.x >= box2.pt00.x && box1.pt00.x <= box2.pt11.x && box1.pt00.y <= box2.pt11.y &&
        box1.pt11.y >= box2.pt00.y)) {
    return false;
  }
  return lineSegmentTouchesOrCrossesLine(l1, l2) && lineSegmentTouchesOrCrossesLine(l2, l1);
}

bool Line::IsPointOnLine(const Line& a, Vector b, float threshold) {
  // The cross product is the distance from the infinite line times the segment length, so a longer
  // segment has a tighter tolerance. At length 10, a threshold of 0.1 accepts points closer than
  // 0.01.
  return std::fabs((a.p2.x - a.p1.x) * (b.y - a.p1.y) - (a.p2.y - a.p1.y) * (b.x - a.p1.x)) < threshold;
}

std::string Line::ToString() const {
  std::string out = p1.ToString();
  out += " -> ";
  out += p2.ToString();
  out += ", len: ";
  Shared::Numeric::AppendGeneral(out, mag);
  return out;
}

// --- Ray -------------------------------------------------------------------

float Ray::Cast(Vector lineOrigin, Vector lineNormal) const {
  const float den = Vector::Dot(lineNormal, direction);
  const float num = Vector::Dot(lineNormal, origin) - Vector::Dot(lineOrigin, lineNormal);
  // Solves dot(lineNormal, origin + t * direction - lineOrigin) = 0 for t. From (0,0) along (1,0)
  // to a line through (5,0) with normal (1,0), num is -5 and den is 1, so t is 5. A negative t
  // means the line is behind the origin.
  if (den != 0.0f) return -num / den;
  return num >= 0.0f ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
}

// --- Circle ----------------------------------------------------------------

float Circle::Distance(Vector p) const {
  const float dx = p.x - x;
  const float dy = p.y - y;
  const float d2 = dx * dx + dy * dy;
  if (d2 <= r * r) return 0.0f;
  return std::sqrt(d2) - r;
}

bool Circle::Contains(const Circle& c) const {
  // This must come before the squared comparison, which loses the sign of r - c.r: radii 1 and 3
  // would give 4 and accept a larger circle.
  if (c.r > r) return false;
  const float dx = x - c.x;
  const float dy = y - c.y;
  const float d = r - c.r;
  return dx * dx + dy * dy - d * d <= 0.0f;
}

bool Circle::Contains(const Rect& rc) const {
  const float r2 = r * r;
  // A disc is convex, so holding the four corners means holding the whole rectangle.
  const Vector corners[4] = {rc.pt00, Vector(rc.pt00.x, rc.pt11.y), rc.pt11, Vector(rc.pt11.x, rc.pt00.y)};
  for (const Vector& p : corners) {
    const float dx = p.x - x;
    const float dy = p.y - y;
    if (!(dx * dx + dy * dy <= r2)) return false;
  }
  return true;
}

std::string Circle::ToString() const {
  std::string out = "{";
  Shared::Numeric::AppendGeneral(out, x);
  out += ';';
  Shared::Numeric::AppendGeneral(out, y);
  out += ", R-";
  Shared::Numeric::AppendGeneral(out, r);
  out += '}';
  return out;
}

// --- Rect ------------------------------------------------------------------

Rect::Rect(Vector p00, Vector p11, bool horzFlip, bool vertFlip) : pt00(p00), pt11(p11) {
  if (horzFlip) HorzFlip();
  if (vertFlip) VertFlip();
}

void Rect::HorzFlip() {
  const float t = pt00.x;
  pt00.x = pt11.x;
  pt11.x = t;
}

void Rect::VertFlip() {
  const float t = pt00.y;
  pt00.y = pt11.y;
  pt11.y = t;
}

// Changes this rectangle and also returns a copy of it; later edits to the returned value do not
// reach the original. Inflate and Clamp in their other forms and Deflate work the same way.
Rect Rect::Inflate(float dx, float dy) {
  pt00 = pt00 - Vector(dx, dy);
  pt11 = pt11 + Vector(dx, dy);
  return *this;
}

Rect Rect::Inflate(float left, float right, float up, float down) {
  pt00.x -= left;
  pt00.y -= up;
  pt11.x += right;
  pt11.y += down;
  return *this;
}

// Nothing stops the corners from crossing: deflating a width of 2 by dx = 3 leaves a width of -4.
Rect Rect::Deflate(float dx, float dy) {
  pt00 = pt00 + Vector(dx, dy);
  pt11 = pt11 - Vector(dx, dy);
  return *this;
}

void Rect::Normalize() {
  if (pt11.x < pt00.x) HorzFlip();
  if (pt11.y < pt00.y) VertFlip();
}

Rect Rect::Lerp(const Rect& from, const Rect& to, float t) {
  // Keeps t in 0..1, so the result never runs past either rectangle.
  if (t <= 0.0f) t = 0.0f;
  else if (t > 1.0f) t = 1.0f;
  const float u = 1.0f - t;
  return Rect(Vector(to.pt00.x * t + from.pt00.x * u, to.pt00.y * t + from.pt00.y * u),
              Vector(to.pt11.x * t + from.pt11.x * u, to.pt11.y * t + from.pt11.y * u));
}

// Expects ordered corners. Growth starts from the current corners, so starting from Rect::Empty
// keeps the origin in the result.
void Rect::Union(Vector v) {
  if (v.x < pt00.x) pt00.x = v.x;
  if (v.y < pt00.y) pt00.y = v.y;
  if (v.x > pt11.x) pt11.x = v.x;
  if (v.y > pt11.y) pt11.y = v.y;
}

void Rect::Union(const Rect& rect) {
  Union(rect.pt00);
  Union(rect.pt11);
  Union(Vector(rect.pt00.x, rect.pt11.y));
  Union(Vector(rect.pt11.x, rect.pt00.y));
}

// A rectangle wholly outside the limits collapses onto the nearest edge instead of turning inside
// out. Clamping x 0..2 to 5..9 moves pt00.x to 5, and the inner check then pulls pt11.x up to 5,
// leaving zero width.
Rect Rect::Clamp(const Rect& rect) {
  if (pt00.x < rect.pt00.x) {
    pt00.x = rect.pt00.x;
    if (rect.pt00.x > pt11.x) pt11.x = rect.pt00.x;
  }
  if (pt00.y < rect.pt00.y) {
    pt00.y = rect.pt00.y;
    if (rect.pt00.y > pt11.y) pt11.y = rect.pt00.y;
  }
  if (pt11.x > rect.pt11.x) {
    pt11.x = rect.pt11.x;
    if (pt00.x > rect.pt11.x) pt00.x = rect.pt11.x;
  }
  if (pt11.y > rect.pt11.y) {
    pt11.y = rect.pt11.y;
    if (pt00.y > rect.pt11.y) pt00.y = rect.pt11.y;
  }
  return *this;
}

// Compares the squared diagonal with the squared diameter; the position plays no part. A 3 by 4
// rectangle just fits r = 2.5, as 9 + 16 - 25 = 0.
bool Rect::CanContainsInCircle(float r) const {
  const float w = Width();
  const float h = Height();
  return w * w + h * h - 4.0f * r * r <= 0.0f;
}

Vector Rect::Distance(Vector a, Vector b, bool& interior) {
  interior = true;
  Vector result(0.0f, 0.0f);
  const int32_t sx = Sign(a.x);
  // Equal signs mean both edges lie on the same side of the point, so the offset is the one nearer
  // zero. Different signs mean the point is within the span on this axis, which adds nothing. For
  // a = (2, -1) and b = (5, 3) the result is (2, 0), not interior.
  if (sx == Sign(b.x)) {
    result.x = sx < 0 ? std::fmax(a.x, b.x) : std::fmin(a.x, b.x);
    interior = false;
  }
  const int32_t sy = Sign(a.y);
  if (sy == Sign(b.y)) {
    result.y = sy < 0 ? std::fmax(a.y, b.y) : std::fmin(a.y, b.y);
    interior = false;
  }
  return result;
}

float Rect::Distance(Vector p) const {
  bool interior = false;
  const Vector d = Distance(pt00 - p, pt11 - p, interior);
  return interior ? 0.0f : d.Magnitude();
}

bool Rect::Intersect(const Circle& c) const {
  bool interior = false;
  const Vector d = Distance(pt00 - c.Position(), pt11 - c.Position(), interior);
  return interior || d.x * d.x + d.y * d.y <= c.r * c.r;
}

bool Rect::IsIntersectSegment(const Line& segment) const {
  const float ax = segment.p1.x, ay = segment.p1.y;
  const float bx = segment.p2.x, by = segment.p2.y;
  const float x0 = pt00.x, y0 = pt00.y, x1 = pt11.x, y1 = pt11.y;
  // These rejections include equality, so a segment running along an edge is a miss. They also let
  // the tests below use the infinite line: once the ends are not both beyond one side, the line
  // cannot meet the box outside the segment.
  if (ax <= x0 && bx <= x0) return false;
  if (ay <= y0 && by <= y0) return false;
  if (ax >= x1 && bx >= x1) return false;
  if (ay >= y1 && by >= y1) return false;
  // A vertical segment gives an infinite slope; the x tests below then divide by it and get ax
  // back.
  const float m = (by - ay) / (bx - ax);
  float y = ay + m * (x0 - ax);
  if (y0 < y && y < y1) return true;
  y = ay + m * (x1 - ax);
  if (y0 < y && y < y1) return true;
  float x = ax + (y0 - ay) / m;
  if (x0 < x && x < x1) return true;
  x = ax + (y1 - ay) / m;
  return x0 < x && x < x1;
}

int32_t Rect::GetHashCode() const {
  // Keeps the low 16 bits of each corner's hash, pt00 in the upper half. The unsigned casts keep
  // the shift free of signed overflow.
  const uint32_t hi = static_cast<uint32_t>(pt00.GetHashCode()) << 16;
  const uint32_t lo = static_cast<uint32_t>(pt11.GetHashCode()) & 0xFFFFu;
  return static_cast<int32_t>(hi | lo);
}

std::string Rect::ToString() const {
  std::string out;
  Shared::Numeric::AppendGeneral(out, pt00.x);
  out += ';';
  Shared::Numeric::AppendGeneral(out, pt00.y);
  out += ';';
  Shared::Numeric::AppendGeneral(out, Width());
  out += ';';
  Shared::Numeric::AppendGeneral(out, Height());
  return out;
}

// --- Quad ------------------------------------------------------------------

Quad::Quad(Vector p0, Vector p1, Vector p2, Vector p3) : mP0(p0), mP1(p1), mP2(p2), mP3(p3) {
  DBG::Diagnostics::Assert(checkConvex(p0, p1, p2, p3), "Quad is not convex");
  mL0 = Line(p0, p1);
  mL1 = Line(p1, p2);
  mL2 = Line(p2, p3);
  mL3 = Line(p3, p0);
}

int32_t Quad::crossProductSign(Vector p0, Vector p1, Vector p2) {
  return Sign((p1.x - p0.x) * (p2.y - p1.y) - (p1.y - p0.y) * (p2.x - p1.x));
}

bool Quad::checkConvex(Vector p0, Vector p1, Vector p2, Vector p3) {
  const int32_t s0 = crossProductSign(p0, p1, p2);
  // Every corner must turn the same way, and either winding passes, so a convex quad may still be
  // clockwise. One straight corner gives 0 among nonzero signs and fails.
  return s0 == crossProductSign(p1, p2, p3) && s0 == crossProductSign(p2, p3, p0) && s0 == crossProductSign(p3, p0, p1);
}

bool Quad::Contains(Vector pos) const {
  return mL0.PlacementValue(pos) >= 0.0f && mL1.PlacementValue(pos) >= 0.0f && mL2.PlacementValue(pos) >= 0.0f &&
         mL3.PlacementValue(pos) >= 0.0f;
}

bool Quad::Contains(const Circle& c) const {
  const Vector p = c.Position();
  // Inside a counter-clockwise quad the signed distance to each edge is negative, so the centre
  // must be at least r deep behind all four.
  return c.r + mL0.Distance(p) <= 0.0f && c.r + mL1.Distance(p) <= 0.0f && c.r + mL2.Distance(p) <= 0.0f &&
         c.r + mL3.Distance(p) <= 0.0f;
}

bool Quad::Intersect(const Circle& c) const {
  // The centre test catches a small circle that is fully inside and touches no edge.
  return Contains(c.Position()) || mL0.IntersectSegment(c) || mL1.IntersectSegment(c) || mL2.IntersectSegment(c) ||
         mL3.IntersectSegment(c);
}

bool Quad::BoxOverlaps(const Geom2d::Rect& rc) const {
  const Geom2d::Rect box = BBox();
  return rc.pt00.y <= box.pt11.y && rc.pt00.x <= box.pt11.x && rc.pt11.x >= box.pt00.x && rc.pt11.y >= box.pt00.y;
}

bool Quad::Contains(const Geom2d::Rect& rc) const {
  if (!BoxOverlaps(rc)) return false;
  return Contains(rc.pt00) && Contains(Vector(rc.pt11.x, rc.pt00.y)) && Contains(rc.pt11) &&
         Contains(Vector(rc.pt00.x, rc.pt11.y));
}

bool Quad::Intersect(const Geom2d::Rect& rc) const {
  if (!BoxOverlaps(rc)) return false;
  // The corner tests settle most overlaps, including one shape inside the other. The edge pairs
  // below are for shapes that cross like a plus sign, where neither holds a corner of the other.
  if (rc.Contains(mP0) || rc.Contains(mP1) || rc.Contains(mP2) || rc.Contains(mP3)) return true;
  const Vector c00 = rc.pt00;
  const Vector c01(rc.pt11.x, rc.pt00.y);
  const Vector c11 = rc.pt11;
  const Vector c10(rc.pt00.x, rc.pt11.y);
  if (Contains(c00) || Contains(c01) || Contains(c11) || Contains(c10)) return true;
  const Line edges[4] = {Line(c00, c10), Line(c10, c11), Line(c11, c01), Line(c01, c00)};
  const Line* quadEdges[4] = {&mL0, &mL1, &mL2, &mL3};
  for (const Line* q : quadEdges) {
    for (const Line& e : edges) {
      if (Line::Intersect(*q, e)) return true;
    }
  }
  return false;
}

Geom2d::Rect Quad::BBox() const {
  const float minX = std::fmin(std::fmin(mP0.x, mP1.x), std::fmin(mP2.x, mP3.x));
  const float minY = std::fmin(std::fmin(mP0.y, mP1.y), std::fmin(mP2.y, mP3.y));
  const float maxX = std::fmax(std::fmax(mP0.x, mP1.x), std::fmax(mP2.x, mP3.x));
  const float maxY = std::fmax(std::fmax(mP0.y, mP1.y), std::fmax(mP2.y, mP3.y));
  // The far corner is rebuilt from the extent, so it carries that rounding and need not equal maxX
  // and maxY bit for bit.
  return Geom2d::Rect(Vector(minX, minY), Vector(minX + (maxX - minX), minY + (maxY - minY)));
}

Quad Quad::Rect(const Geom2d::Rect& rc) {
  // The order is counter-clockwise only for ordered corners; a rectangle flipped on one axis
  // yields the reverse winding, which the containment tests do not accept.
  return Quad(rc.pt11, Vector(rc.pt00.x, rc.pt11.y), rc.pt00, Vector(rc.pt11.x, rc.pt00.y));
}

Quad Quad::Parallelogram(Vector position, float width, float height, Vector ox, Vector oy, bool normalized) {
  if (!normalized) {
    ox = Vector::Normalize(ox);
    oy = Vector::Normalize(oy);
  }
  const Vector a = ox * (width * 0.5f);
  const Vector b = oy * (height * 0.5f);
  // The corners run counter-clockwise when oy is counter-clockwise from ox. With `normalized` set
  // the axes are used as given, so their lengths scale the sides.
  return Quad(position + a + b, position - a + b, position - a - b, position + a - b);
}

Quad Quad::Rect(Vector position, float width, float height, Vector ox, bool normalized) {
  if (!normalized) ox = Vector::Normalize(ox);
  return Parallelogram(position, width, height, ox, Vector(-ox.y, ox.x), true);
}

Quad Quad::RectWithOffset(Vector position, float width, float height, Vector ox, Vector newT, bool normalized) {
  if (!normalized) ox = Vector::Normalize(ox);
  const Vector oy(-ox.y, ox.x);
  // The offset follows the rectangle's axes, not the world's: position (10, 0), ox (0, 1) and newT
  // (2, 0) put the centre at (10, 2).
  const Vector centre = position + ox * newT.x + oy * newT.y;
  return Parallelogram(centre, width, height, ox, oy, true);
}

}  // namespace Geom2d
