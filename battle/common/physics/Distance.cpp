/*
 * Finds the closest points of two convex shapes with the GJK algorithm. Each shape is reduced to a
 * proxy of vertices plus a radius, and the search runs on the differences between B's and A's
 * points, where the distance sought is the distance to the origin. A simplex of one to three such
 * differences is reduced to the part nearest the origin, then extended by a support point in the
 * direction of the origin, until nothing new turns up. The vertex indices of the final simplex go
 * into the cache, from which a later call can start.
 */
#include "battle/common/physics/Distance.h"

namespace Physics {

// A polygon's vertices are borrowed, so the shape must outlive the proxy's use and stay unchanged;
// the other shapes are copied into mBuffer. Only a chain uses childIndex: child i is the segment
// from vertex i to i + 1.
void DistanceProxy::Set(const Shape& shape, int32_t childIndex) {
  switch (shape.GetShapeType()) {
    case ShapeType::Circle: {
      const auto& circle = static_cast<const CircleShape&>(shape);
      mBuffer[0] = circle.Position();
      mVertices = mBuffer;
      mCount = 1;
      mRadius = circle.Radius();
      return;
    }
    case ShapeType::Polygon: {
      const auto& polygon = static_cast<const PolygonShape&>(shape);
      mVertices = polygon.GetVertices().data();
      mCount = static_cast<int32_t>(polygon.GetVertices().size());
      mRadius = polygon.Radius();
      return;
    }
    case ShapeType::Chain: {
      const auto& chain = static_cast<const ChainShape&>(shape);
      mBuffer[0] = chain.GetVertices()[size_t(childIndex)];
      mBuffer[1] = chain.GetVertices()[size_t(childIndex) + 1];
      mVertices = mBuffer;
      mCount = 2;
      mRadius = chain.Radius();
      return;
    }
    case ShapeType::Edge: {
      const auto& edge = static_cast<const EdgeShape&>(shape);
      mBuffer[0] = edge.Vertex1;
      mBuffer[1] = edge.Vertex2;
      mVertices = mBuffer;
      mCount = 2;
      mRadius = edge.Radius();
      return;
    }
    case ShapeType::Unknown:
      break;
  }
  mVertices = mBuffer;
  // A count of zero makes ComputeDistance return before it reads any vertex.
  mCount = 0;
  mRadius = 0.0f;
}

// Returns the index of the vertex furthest along d, which must be in the proxy's own space. Needs
// at least one vertex. Ties keep the lowest index, so equal input gives equal indices, which the
// duplicate test in ComputeDistance compares.
int32_t DistanceProxy::GetSupport(Vec2 d) const {
  int32_t best = 0;
  float bestValue = Dot(mVertices[0], d);
  for (int32_t i = 1; i < mCount; ++i) {
    const float value = Dot(mVertices[i], d);
    if (value > bestValue) {
      best = i;
      bestValue = value;
    }
  }
  return best;
}

namespace {

// One point of the difference B - A, with the pair of vertices it came from. The index pair
// identifies it in the duplicate test and in the cache.
struct SimplexVertex {
  Vec2 wA;  // support point in proxy A
  Vec2 wB;  // support point in proxy B
  Vec2 w;   // wB - wA
  float a = 0.0f;  // barycentric coordinate of the closest point
  int32_t indexA = 0;
  int32_t indexB = 0;
};

// The valid vertices are always the first count entries. Each reduction therefore moves its
// survivors to the front, and the next support point is written to v[count].
struct Simplex {
  SimplexVertex v[3];
  int32_t count = 0;

  // Takes only indices from the cache and recomputes the points under the current transforms, so
  // the shapes may have moved since. Too large a count or an index out of range drops the whole
  // cache and starts from vertex 0 of both proxies, which therefore must not be empty.
  void ReadCache(const SimplexCache& cache, const DistanceProxy& proxyA, const Transform& xfA,
                 const DistanceProxy& proxyB, const Transform& xfB) {
    count = cache.Count <= 3 ? cache.Count : 0;
    for (int32_t i = 0; i < count; ++i) {
      SimplexVertex& s = v[i];
      s.indexA = cache.IndexA[i];
      s.indexB = cache.IndexB[i];
      if (s.indexA >= proxyA.Count() || s.indexB >= proxyB.Count()) {
        count = 0;
        break;
      }
      s.wA = Mul(xfA, proxyA.GetVertex(s.indexA));
      s.wB = Mul(xfB, proxyB.GetVertex(s.indexB));
      s.w = s.wB - s.wA;
      // The solvers set the weights of two or three vertices before they are used, and a single
      // vertex is used without its weight.
      s.a = 0.0f;
    }
    if (count == 0) {
      SimplexVertex& s = v[0];
      s.indexA = 0;
      s.indexB = 0;
      s.wA = Mul(xfA, proxyA.GetVertex(0));
      s.wB = Mul(xfB, proxyB.GetVertex(0));
      s.w = s.wB - s.wA;
      s.a = 1.0f;
      count = 1;
    }
  }

  void WriteCache(SimplexCache& cache) const {
    cache.Count = static_cast<uint16_t>(count);
    for (int32_t i = 0; i < count; ++i) {
      // Indices are stored in eight bits, so they are kept exactly only up to 255.
      cache.IndexA[i] = static_cast<uint8_t>(v[i].indexA);
      cache.IndexB[i] = static_cast<uint8_t>(v[i].indexB);
    }
    // The length of a segment, or twice the signed area of a triangle.
    cache.Metric = count == 2 ? DistanceBetween(v[0].w, v[1].w) : (count == 3 ? Cross(v[1].w - v[0].w, v[2].w - v[0].w) : 0.0f);
  }

  // Called with one or two vertices only. For a segment it returns a perpendicular as long as the
  // segment itself: with (-1,2) and (1,2) the cross product is -4, so the result is (0,-2),
  // towards the origin.
  Vec2 SearchDirection() const {
    if (count == 1) return -v[0].w;
    const Vec2 e12 = v[1].w - v[0].w;
    const float sgn = Cross(e12, -v[0].w);
    // The side of the segment on which the origin lies.
    return sgn > 0.0f ? CrossSV(1.0f, e12) : CrossVS(e12, 1.0f);
  }

  void WitnessPoints(Vec2& pA, Vec2& pB) const {
    switch (count) {
      case 1:
        pA = v[0].wA;
        pB = v[0].wB;
        return;
      case 2:
        pA = v[0].a * v[0].wA + v[1].a * v[1].wA;
        pB = v[0].a * v[0].wB + v[1].a * v[1].wB;
        return;
      default:
        // Three vertices remain only when the origin is inside the triangle, so both points
        // coincide and the distance becomes 0.
        pA = v[0].a * v[0].wA + v[1].a * v[1].wA + v[2].a * v[2].wA;
        pB = pA;
        return;
    }
  }

  // Closest point of a segment to the origin, by its Voronoi regions.
  void Solve2() {
    const Vec2 w1 = v[0].w;
    const Vec2 w2 = v[1].w;
    const Vec2 e12 = w2 - w1;
    const float d12_2 = -Dot(w1, e12);
    // A segment of zero length also ends here, so the division below always has a positive
    // divisor.
    if (d12_2 <= 0.0f) {
      v[0].a = 1.0f;
      count = 1;
      return;
    }
    const float d12_1 = Dot(w2, e12);
    if (d12_1 <= 0.0f) {
      v[1].a = 1.0f;
      count = 1;
      v[0] = v[1];
      return;
    }
    const float inv = 1.0f / (d12_1 + d12_2);
    // The weights are crosswise: the part on the far side of the closest point belongs to this
    // vertex. For (-1,2) and (3,2), d12_1 = 12 and d12_2 = 4 give 0.75 and 0.25, which is the
    // point (0,2).
    v[0].a = d12_1 * inv;
    v[1].a = d12_2 * inv;
    count = 2;
  }

  // Closest point of a triangle to the origin, by its Voronoi regions.
  void Solve3() {
    const Vec2 w1 = v[0].w;
    const Vec2 w2 = v[1].w;
    const Vec2 w3 = v[2].w;
    const Vec2 e12 = w2 - w1;
    const float d12_1 = Dot(w2, e12);
    const float d12_2 = -Dot(w1, e12);
    const Vec2 e13 = w3 - w1;
    const float d13_1 = Dot(w3, e13);
    const float d13_2 = -Dot(w1, e13);
    const Vec2 e23 = w3 - w2;
    const float d23_1 = Dot(w3, e23);
    const float d23_2 = -Dot(w2, e23);
    // Multiplying by the triangle's own signed area makes the three signs below independent of its
    // winding; a value of zero or less puts the origin on or beyond the opposite edge.
    const float n123 = Cross(e12, e13);
    const float d123_1 = n123 * Cross(w2, w3);
    const float d123_2 = n123 * Cross(w3, w1);
    const float d123_3 = n123 * Cross(w1, w2);

    if (d12_2 <= 0.0f && d13_2 <= 0.0f) {  // vertex 1
      v[0].a = 1.0f;
      count = 1;
      return;
    }
    if (d12_1 > 0.0f && d12_2 > 0.0f && d123_3 <= 0.0f) {  // edge 12
      const float inv = 1.0f / (d12_1 + d12_2);
      v[0].a = d12_1 * inv;
      v[1].a = d12_2 * inv;
      count = 2;
      return;
    }
    if (d13_1 > 0.0f && d13_2 > 0.0f && d123_2 <= 0.0f) {  // edge 13
      const float inv = 1.0f / (d13_1 + d13_2);
      v[0].a = d13_1 * inv;
      v[2].a = d13_2 * inv;
      count = 2;
      // Closes the gap left by vertex 2, because v[2] is about to be overwritten by the next
      // support point.
      v[1] = v[2];
      return;
    }
    if (d12_1 <= 0.0f && d23_2 <= 0.0f) {  // vertex 2
      v[1].a = 1.0f;
      count = 1;
      v[0] = v[1];
      return;
    }
    if (d13_1 <= 0.0f && d23_1 <= 0.0f) {  // vertex 3
      v[2].a = 1.0f;
      count = 1;
      v[0] = v[2];
      return;
    }
    if (d23_1 > 0.0f && d23_2 > 0.0f && d123_1 <= 0.0f) {  // edge 23
      const float inv = 1.0f / (d23_1 + d23_2);
      v[1].a = d23_1 * inv;
      v[2].a = d23_2 * inv;
      count = 2;
      v[0] = v[2];
      return;
    }
    // Inside the triangle.
    const float inv = 1.0f / (d123_1 + d123_2 + d123_3);
    // Each weight is the share of the area opposite its vertex. For (-1,-1), (1,-1) and (0,1) the
    // products are 4, 4 and 8, giving 0.25, 0.25 and 0.5.
    v[0].a = d123_1 * inv;
    v[1].a = d123_2 * inv;
    v[2].a = d123_3 * inv;
    count = 3;
  }
};

}  // namespace

void Distance::ComputeDistance(DistanceOutput& output, SimplexCache& cache, const DistanceInput& input) {
  const DistanceProxy& proxyA = input.ProxyA;
  const DistanceProxy& proxyB = input.ProxyB;
  const Transform& xfA = input.TransformA;
  const Transform& xfB = input.TransformB;
  output = DistanceOutput{};
  // The distance of an empty proxy is 0, the same as for an overlap, and the cache is left as it
  // was.
  if (proxyA.Count() == 0 || proxyB.Count() == 0) {
    output.Distance = 0.0f;
    return;
  }

  Simplex simplex;
  simplex.ReadCache(cache, proxyA, xfA, proxyB, xfB);

  int32_t saveA[3];
  int32_t saveB[3];
  int32_t iter = 0;
  while (iter < MaxDistanceIterations) {
    const int32_t saveCount = simplex.count;
    // Saved before the reduction, so that a vertex the solver drops in this round still counts as
    // a repeat; otherwise the loop could drop and add the same one in turn.
    for (int32_t i = 0; i < saveCount; ++i) {
      saveA[i] = simplex.v[i].indexA;
      saveB[i] = simplex.v[i].indexB;
    }
    if (simplex.count == 2) simplex.Solve2();
    else if (simplex.count == 3) simplex.Solve3();
    // The origin is inside the triangle: overlap.
    if (simplex.count == 3) break;

    const Vec2 d = simplex.SearchDirection();
    // Stops when the origin coincides with the single vertex. Written as a negation so that NaN
    // stops the loop too.
    if (!(d.LengthSquared() >= EpsilonSquared)) break;

    SimplexVertex& vertex = simplex.v[simplex.count];
    // A's furthest point against d and B's furthest along d together give the difference furthest
    // along d. Support works in local space, hence the inverse rotation.
    vertex.indexA = proxyA.GetSupport(MulT(xfA.q, -d));
    vertex.wA = Mul(xfA, proxyA.GetVertex(vertex.indexA));
    vertex.indexB = proxyB.GetSupport(MulT(xfB.q, d));
    vertex.wB = Mul(xfB, proxyB.GetVertex(vertex.indexB));
    vertex.w = vertex.wB - vertex.wA;
    ++iter;

    // A repeated support point: no progress is possible.
    bool duplicate = false;
    for (int32_t i = 0; i < saveCount; ++i) {
      if (vertex.indexA == saveA[i] && vertex.indexB == saveB[i]) {
        duplicate = true;
        break;
      }
    }
    if (duplicate) break;
    // The new vertex becomes part of the simplex only here, so a duplicate stays in an unused
    // slot.
    ++simplex.count;
  }

  simplex.WitnessPoints(output.PointA, output.PointB);
  output.Distance = DistanceBetween(output.PointA, output.PointB);
  output.Iterations = iter;
  simplex.WriteCache(cache);

  if (input.UseRadii) {
    const float rA = proxyA.Radius();
    const float rB = proxyB.Radius();
    // With a core distance of 5 and radii 1 and 0.5 the result is 3.5, and each point moves out to
    // its own surface. The Epsilon test keeps Normalize away from a near-zero vector.
    if (output.Distance > rA + rB && output.Distance > Epsilon) {
      output.Distance -= rA + rB;
      Vec2 normal = output.PointB - output.PointA;
      normal.Normalize();
      output.PointA = output.PointA + rA * normal;
      output.PointB = output.PointB - rB * normal;
    } else {
      // The rounded shapes touch or overlap, so both points become the midpoint between the cores.
      const Vec2 p = 0.5f * (output.PointA + output.PointB);
      output.PointA = p;
      output.PointB = p;
      output.Distance = 0.0f;
    }
  }
}

}  // namespace Physics
