#pragma once

// The distance between two convex shape children (GJK).

#include <cstdint>

#include "battle/common/physics/Shapes.h"

namespace Physics {

// The vertices and radius of one convex shape child: a circle is one vertex,
// an edge or chain segment two, a polygon its corners.
class DistanceProxy {
 public:
  void Set(const Shape& shape, int32_t childIndex);
  int32_t GetSupport(Vec2 d) const;
  Vec2 GetVertex(int32_t index) const { return mVertices[index]; }
  int32_t Count() const { return mCount; }
  float Radius() const { return mRadius; }

 private:
  Vec2 mBuffer[2];
  const Vec2* mVertices = mBuffer;
  int32_t mCount = 0;
  float mRadius = 0.0f;
};

struct DistanceInput {
  DistanceProxy ProxyA;
  DistanceProxy ProxyB;
  Transform TransformA;
  Transform TransformB;
  bool UseRadii = false;
};

struct DistanceOutput {
  Vec2 PointA;
  Vec2 PointB;
  float Distance = 0.0f;
  int32_t Iterations = 0;
};

// The simplex of a previous call; a caller may start with an empty one.
struct SimplexCache {
  float Metric = 0.0f;
  uint16_t Count = 0;
  uint8_t IndexA[3] = {0, 0, 0};
  uint8_t IndexB[3] = {0, 0, 0};
};

class Distance {
 public:
  // At most 20 iterations; stops when the simplex encloses the origin
  // (overlap, distance 0) or a support point repeats. Without UseRadii the
  // distance is between the cores; with it the radii are taken off and the
  // points moved onto the surfaces (both to the middle when they touch).
  static void ComputeDistance(DistanceOutput& output, SimplexCache& cache, const DistanceInput& input);
};

}  // namespace Physics
