/*
 * Implements the geometry of circles, edges, polygons and chains: point tests, ray casts, bounding
 * boxes and mass data. Edge and polygon ray casts turn the ray into the shape's local frame and
 * only turn the normal back; this leaves the hit fraction unchanged, since a rotation and a shift
 * keep ratios along the ray. Ray casts write their output only on a hit. Chains store a point list
 * and pass each segment to the static edge helpers. Polygon tests rely on counter-clockwise
 * corners with matching outward normals, which SetVertices and SetAsBox set up before refreshing
 * the mass data.
 */
#include "battle/common/physics/Shapes.h"

#include <algorithm>

namespace Physics {

// --- Vertices ----------------------------------------------------------------

float Vertices::GetSignedArea() const {
  // Shoelace sum, positive for counter-clockwise order. The unit square (0,0), (1,0), (1,1), (0,1)
  // adds 0 + 1 + 1 + 0 = 2, so its area is 1.
  const size_t n = size();
  if (n < 3) return 0.0f;
  float area = 0.0f;
  for (size_t i = 0; i < n; ++i) {
    const Vec2 a = (*this)[i];
    const Vec2 b = (*this)[(i + 1) % n];
    area += a.x * b.y - a.y * b.x;
  }
  return area / 2.0f;
}

void Vertices::ForceCounterClockWise() {
  if (size() < 3) return;
  if (!(GetSignedArea() > 0.0f)) std::reverse(begin(), end());
}

// A negative factor on just one axis mirrors the list and so reverses its winding.
void Vertices::Scale(Vec2 value) {
  for (Vec2& v : *this) {
    v.x *= value.x;
    v.y *= value.y;
  }
}

// --- Circle ------------------------------------------------------------------

bool CircleShape::TestPoint(const Transform& transform, Vec2 point) const {
  const Vec2 center = transform.p + Mul(transform.q, mPosition);
  const Vec2 d = point - center;
  return Dot(d, d) <= mRadius * mRadius;
}

bool CircleShape::RayCast(RayCastOutput& output, const RayCastInput& input, const Transform& transform,
                          int32_t) const {
  const Vec2 position = transform.p + Mul(transform.q, mPosition);
  const Vec2 s = input.Point1 - position;
  // The hit solves rr * a^2 + 2 * c * a + b = 0, where b is negative for a start inside the
  // circle. For radius 1 at the origin and a ray from (-3,0) to (1,0), b = 8, c = -12, rr = 16 and
  // sigma = 16, so a = 8 / 16 = 0.5, the point (-1,0).
  const float b = Dot(s, s) - mRadius * mRadius;
  const Vec2 r = input.Point2 - input.Point1;
  const float c = Dot(s, r);
  const float rr = Dot(r, r);
  const float sigma = c * c - rr * b;
  // A negative sigma means the line passes the circle by. The rr test rejects rays too short to
  // divide by, and the negated form rejects NaN too.
  if (!(sigma >= 0.0f) || !(rr >= Epsilon)) return false;
  // The entry point; a start inside gives a negative entry and no hit.
  float a = -(c + std::sqrt(sigma));
  // Here a is still multiplied by rr, so the limit is scaled as well and misses leave before the
  // division.
  if (!(0.0f <= a && a <= input.MaxFraction * rr)) return false;
  a /= rr;
  output.Fraction = a;
  // This is the hit point relative to the centre, hence the outward normal once normalized.
  output.Normal = s + a * r;
  output.Normal.Normalize();
  return true;
}

void CircleShape::ComputeAABB(AABB& aabb, const Transform& transform, int32_t) const {
  const Vec2 p = transform.p + Mul(transform.q, mPosition);
  aabb.LowerBound = Vec2(p.x - mRadius, p.y - mRadius);
  aabb.UpperBound = Vec2(p.x + mRadius, p.y + mRadius);
}

void CircleShape::ComputeProperties() {
  const float area = 3.14159265f * mRadius * mRadius;
  mMassData.Mass = mDensity * area;
  mMassData.Centroid = mPosition;
  // Inertia about the body's origin: the disc's own half r squared plus the squared distance of
  // its centre from that origin.
  mMassData.Inertia = mMassData.Mass * (0.5f * mRadius * mRadius + Dot(mPosition, mPosition));
}

// --- Edge --------------------------------------------------------------------

bool EdgeShape::RaySegment(RayCastOutput& output, const RayCastInput& input, const Transform& transform, Vec2 v1,
                           Vec2 v2) {
  // For the segment (0,0)-(4,0) and a ray from (1,2) to (1,-2), the normal is (0,-1), numerator 2
  // and denominator 4, so t = 0.5. The hit (1,0) gives s = 0.25, within the segment, and the
  // normal is flipped to (0,1) towards the start. The skin radius plays no part.
  const Vec2 p1 = MulT(transform.q, input.Point1 - transform.p);
  const Vec2 p2 = MulT(transform.q, input.Point2 - transform.p);
  const Vec2 d = p2 - p1;
  const Vec2 e = v2 - v1;
  Vec2 normal(e.y, -e.x);
  if (normal.Normalize() == 0.0f) return false;  // a zero-length segment is never hit
  const float numerator = Dot(normal, v1 - p1);
  const float denominator = Dot(normal, d);
  // A parallel ray misses, even when it runs along the segment itself.
  if (denominator == 0.0f) return false;
  const float t = numerator / denominator;
  if (!(t >= 0.0f && t <= input.MaxFraction)) return false;
  const Vec2 q = p1 + t * d;
  const float rr = Dot(e, e);
  // s is the hit's position along the segment, 0 at v1 and 1 at v2; both ends count as hits.
  const float s = Dot(q - v1, e) / rr;
  if (!(s >= 0.0f && s <= 1.0f)) return false;
  output.Fraction = t;
  // Face the ray's start.
  output.Normal = Mul(transform.q, numerator > 0.0f ? -normal : normal);
  return true;
}

void EdgeShape::SegmentAABB(AABB& aabb, const Transform& transform, Vec2 v1, Vec2 v2, float radius) {
  const Vec2 a = Mul(transform, v1);
  const Vec2 b = Mul(transform, v2);
  const Vec2 r(radius, radius);
  aabb.LowerBound = Min(a, b) - r;
  aabb.UpperBound = Max(a, b) + r;
}

bool EdgeShape::RayCast(RayCastOutput& output, const RayCastInput& input, const Transform& transform,
                        int32_t) const {
  return RaySegment(output, input, transform, Vertex1, Vertex2);
}

void EdgeShape::ComputeAABB(AABB& aabb, const Transform& transform, int32_t) const {
  SegmentAABB(aabb, transform, Vertex1, Vertex2, mRadius);
}

void EdgeShape::ComputeProperties() {
  // An edge has no area, so it gets no mass, only its midpoint as centroid.
  mMassData = MassData{};
  mMassData.Centroid = 0.5f * (Vertex1 + Vertex2);
}

// --- Polygon -----------------------------------------------------------------

namespace {

// Counter-clockwise hull by gift wrapping; collinear middle points are left
// out. Bounded by the point count, so NaN-free input always ends.
Vertices GiftWrap(const Vertices& points) {
  const size_t n = points.size();
  // The leftmost point, the lowest on a tie, is certain to be a hull corner, so the walk can come
  // back to it and close.
  size_t start = 0;
  for (size_t i = 1; i < n; ++i) {
    const Vec2 p = points[i];
    const Vec2 s = points[start];
    if (p.x < s.x || (p.x == s.x && p.y < s.y)) start = i;
  }
  Vertices hull;
  size_t current = start;
  for (size_t guard = 0; guard <= n; ++guard) {
    hull.push_back(points[current]);
    // Any point other than the current one will do as first candidate. This needs at least two
    // points; the caller passes four or more.
    size_t next = current == 0 ? 1 : 0;
    for (size_t j = 0; j < n; ++j) {
      if (j == current) continue;
      const Vec2 a = points[next] - points[current];
      const Vec2 b = points[j] - points[current];
      const float c = Cross(a, b);
      // Take the point that lies clockwise of the current candidate, or the
      // farther one on the same line.
      if (c < 0.0f || (c == 0.0f && b.LengthSquared() > a.LengthSquared())) next = j;
    }
    current = next;
    if (current == start) return hull;
  }
  // The walk never closed. The empty result fails the caller's corner count, so the polygon is
  // rejected.
  return Vertices();
}

// Compares with the points kept so far, so the first of a group of near-equal points is the one
// that stays.
bool Distinct(const Vertices& points, Vec2 p) {
  for (const Vec2& q : points) {
    if ((p - q).LengthSquared() <= EpsilonSquared) return false;
  }
  return true;
}

}  // namespace

PolygonShape::PolygonShape(const Vertices& vertices, float density) : Shape(ShapeType::Polygon, PolygonRadius, density) {
  // The result is dropped here: a rejected list leaves an empty polygon.
  SetVertices(vertices);
}

bool PolygonShape::SetVertices(const Vertices& vertices) {
  // The old outline goes first, so a failed call leaves an empty shape and not the previous one.
  // Each exit recomputes the properties to match.
  mVertices.clear();
  mNormals.clear();
  Vertices points;
  points.reserve(vertices.size());
  for (const Vec2& v : vertices) {
    if (!v.IsValid()) {
      ComputeProperties();
      return false;
    }
    if (Distinct(points, v)) points.push_back(v);
  }
  if (points.size() < 3) {
    ComputeProperties();
    return false;
  }
  // Three points need only the right winding. With the hull switched off, larger lists also keep
  // their order apart from a reversal, and a concave corner then fails the check below.
  if (Settings::UseConvexHullPolygons && points.size() > 3) {
    points = GiftWrap(points);
  } else {
    points.ForceCounterClockWise();
  }
  // Enclose an area, with no edge of zero length and no collinear corner.
  const size_t n = points.size();
  bool ok = n >= 3;
  for (size_t i = 0; ok && i < n; ++i) {
    const Vec2 a = points[i];
    const Vec2 b = points[(i + 1) % n];
    const Vec2 c = points[(i + 2) % n];
    // Each corner must turn left. The points (0,0), (1,0), (2,0) give a cross product of 0 and are
    // rejected.
    if (!(Cross(b - a, c - b) > EpsilonSquared)) ok = false;
  }
  if (!ok) {
    ComputeProperties();
    return false;
  }
  mVertices = points;
  mNormals.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const Vec2 edge = mVertices[(i + 1) % n] - mVertices[i];
    // With counter-clockwise corners a clockwise quarter turn points outwards: the bottom edge
    // (2,0) gives (0,-2), normalized to (0,-1). Normal i belongs to the edge from corner i to i +
    // 1.
    Vec2 normal = CrossVS(edge, 1.0f);
    normal.Normalize();
    mNormals[i] = normal;
  }
  ComputeProperties();
  return true;
}

// Skips the checks of SetVertices, so both half-sizes must be positive; the normals are listed in
// the order of the edges.
void PolygonShape::SetAsBox(float hx, float hy) {
  mVertices = Vertices{Vec2(-hx, -hy), Vec2(hx, -hy), Vec2(hx, hy), Vec2(-hx, hy)};
  mNormals = Vertices{Vec2(0.0f, -1.0f), Vec2(1.0f, 0.0f), Vec2(0.0f, 1.0f), Vec2(-1.0f, 0.0f)};
  ComputeProperties();
}

bool PolygonShape::TestPoint(const Transform& transform, Vec2 point) const {
  // Without this an empty polygon would contain every point, as no face could reject it.
  if (mVertices.empty()) return false;
  const Vec2 local = MulT(transform.q, point - transform.p);
  for (size_t i = 0; i < mVertices.size(); ++i) {
    // A point on a face counts as inside, and the skin radius is not added.
    if (Dot(mNormals[i], local - mVertices[i]) > 0.0f) return false;
  }
  return true;
}

bool PolygonShape::RayCast(RayCastOutput& output, const RayCastInput& input, const Transform& transform,
                           int32_t) const {
  const Vec2 p1 = MulT(transform.q, input.Point1 - transform.p);
  const Vec2 p2 = MulT(transform.q, input.Point2 - transform.p);
  const Vec2 d = p2 - p1;
  // The ray is clipped to [lower, upper] by one face after another. For a box of half-size 1 and a
  // ray from (-3,0) to (1,0), the left face has numerator -2 and denominator -4, which raises
  // lower to 0.5: the hit at (-1,0).
  float lower = 0.0f;
  float upper = input.MaxFraction;
  int32_t index = -1;
  const size_t n = mVertices.size();
  for (size_t i = 0; i < n; ++i) {
    // p = p1 + a * d; dot(normal, p - v) = 0 on the face's line.
    const float numerator = Dot(mNormals[i], mVertices[i] - p1);
    const float denominator = Dot(mNormals[i], d);
    // A ray parallel to a face misses if it starts outside it; otherwise that face sets no limit.
    // Below, the comparisons multiply by the denominator, so its sign decides their direction and
    // no division is needed to test.
    if (denominator == 0.0f) {
      if (numerator < 0.0f) return false;
    } else if (denominator < 0.0f && numerator < lower * denominator) {
      // Entering this half-plane later than before.
      lower = numerator / denominator;
      index = static_cast<int32_t>(i);
    } else if (denominator > 0.0f && numerator < upper * denominator) {
      upper = numerator / denominator;
    }
    // The ray leaves one face before it enters another, so no part of it is inside.
    if (upper < lower) return false;
  }
  // No entering face: the ray starts inside (or misses).
  if (index < 0) return false;
  output.Fraction = lower;
  output.Normal = Mul(transform.q, mNormals[size_t(index)]);
  return true;
}

void PolygonShape::ComputeAABB(AABB& aabb, const Transform& transform, int32_t) const {
  if (mVertices.empty()) {
    // An empty polygon still gets a valid box, a single point at the body's position.
    aabb.LowerBound = aabb.UpperBound = transform.p;
    return;
  }
  Vec2 lower = Mul(transform, mVertices[0]);
  Vec2 upper = lower;
  for (size_t i = 1; i < mVertices.size(); ++i) {
    const Vec2 v = Mul(transform, mVertices[i]);
    lower = Min(lower, v);
    upper = Max(upper, v);
  }
  const Vec2 r(mRadius, mRadius);
  aabb.LowerBound = lower - r;
  aabb.UpperBound = upper + r;
}

void PolygonShape::ComputeProperties() {
  mMassData = MassData{};
  const size_t n = mVertices.size();
  if (n < 3) return;
  float area = 0.0f;
  Vec2 center;
  const Vec2 ref = mVertices[0];
  // Splits the polygon into triangles fanning out from the first corner and weights each centroid
  // by area. A square from (0,0) to (2,2) gives two triangles of area 2 and a weighted sum of
  // (4,4); divided by the area 4, the centroid is (1,1).
  for (size_t i = 1; i + 1 < n; ++i) {
    const Vec2 e1 = mVertices[i] - ref;
    const Vec2 e2 = mVertices[i + 1] - ref;
    const float triangle = 0.5f * Cross(e1, e2);
    area += triangle;
    center = center + (triangle / 3.0f) * (e1 + e2);
  }
  mMassData.Mass = mDensity * area;
  mMassData.Centroid = area > 0.0f ? ref + (1.0f / area) * center : ref;
}

// --- Chain -------------------------------------------------------------------

ChainShape::ChainShape(const Vertices& vertices, bool createLoop) : ChainShape() {
  mVertices = vertices;
  mLoop = createLoop && vertices.size() >= 2;
  if (mLoop) {
    // Repeating the first point makes the closing segment an ordinary one: A, B, C becomes A, B,
    // C, A with three segments. The neighbours across the seam are then C before the first segment
    // and B after the last.
    mVertices.push_back(vertices.front());
    mPrevVertex = mVertices[mVertices.size() - 2];
    mNextVertex = mVertices[1];
  }
}

// Fills in a segment and its neighbouring points; index must be at least 0 and below the stored
// point count minus one. In the loop A, B, C, A, index 2 is C to A with B on both sides. At the
// ends of an open chain the HasVertex flags are false and the neighbour values carry no meaning.
void ChainShape::GetChildEdge(EdgeShape& edge, int32_t index) const {
  const size_t i = size_t(index);
  edge.Vertex1 = mVertices[i];
  edge.Vertex2 = mVertices[i + 1];
  if (i > 0) {
    edge.Vertex0 = mVertices[i - 1];
    edge.HasVertex0 = true;
  } else {
    edge.Vertex0 = mPrevVertex;
    edge.HasVertex0 = mLoop;
  }
  if (i + 2 < mVertices.size()) {
    edge.Vertex3 = mVertices[i + 2];
    edge.HasVertex3 = true;
  } else {
    edge.Vertex3 = mNextVertex;
    edge.HasVertex3 = mLoop;
  }
}

bool ChainShape::RayCast(RayCastOutput& output, const RayCastInput& input, const Transform& transform,
                         int32_t childIndex) const {
  const size_t i = size_t(childIndex);
  // Each segment is a child of its own, so one call tests just the segment at childIndex.
  return EdgeShape::RaySegment(output, input, transform, mVertices[i], mVertices[i + 1]);
}

void ChainShape::ComputeAABB(AABB& aabb, const Transform& transform, int32_t childIndex) const {
  const size_t i = size_t(childIndex);
  EdgeShape::SegmentAABB(aabb, transform, mVertices[i], mVertices[i + 1], mRadius);
}

// Chains are lines without area and carry no mass.
void ChainShape::ComputeProperties() { mMassData = MassData{}; }

}  // namespace Physics
