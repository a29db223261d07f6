#pragma once

// The engine's shapes: circle, edge, convex polygon and chain of edges, each
// with the point, ray and box tests the level queries need.

#include <cstdint>
#include <memory>

#include "battle/common/physics/PhysicsMath.h"

namespace Physics {

enum class ShapeType : int32_t { Unknown = -1, Circle = 0, Edge = 1, Polygon = 2, Chain = 3 };

struct RayCastInput {
  float MaxFraction = 1.0f;
  Vec2 Point1;
  Vec2 Point2;
  Category QueryCategory = Category::None;
};

struct RayCastOutput {
  float Fraction = 0.0f;
  Vec2 Normal;
};

struct MassData {
  float Mass = 0.0f;
  Vec2 Centroid;
  float Inertia = 0.0f;
};

class Shape {
 public:
  virtual ~Shape() = default;

  ShapeType GetShapeType() const { return mShapeType; }
  float Radius() const { return mRadius; }
  float Density() const { return mDensity; }
  void SetDensity(float density) {
    mDensity = density;
    ComputeProperties();
  }
  const MassData& GetMassData() const { return mMassData; }

  virtual int32_t ChildCount() const = 0;
  virtual std::unique_ptr<Shape> Clone() const = 0;
  virtual bool TestPoint(const Transform& transform, Vec2 point) const = 0;
  // A hit needs an entry within [0, MaxFraction]; the normal is in world space.
  virtual bool RayCast(RayCastOutput& output, const RayCastInput& input, const Transform& transform,
                       int32_t childIndex) const = 0;
  virtual void ComputeAABB(AABB& aabb, const Transform& transform, int32_t childIndex) const = 0;
  virtual void ComputeProperties() = 0;

 protected:
  Shape(ShapeType type, float radius, float density) : mShapeType(type), mRadius(radius), mDensity(density) {}

  ShapeType mShapeType;
  float mRadius;
  float mDensity;
  MassData mMassData;
};

class CircleShape final : public Shape {
 public:
  CircleShape(float radius, float density) : Shape(ShapeType::Circle, radius, density) { ComputeProperties(); }

  Vec2 Position() const { return mPosition; }
  void SetPosition(Vec2 p) {
    mPosition = p;
    ComputeProperties();
  }
  void SetRadius(float radius) {
    mRadius = radius;
    ComputeProperties();
  }

  int32_t ChildCount() const override { return 1; }
  std::unique_ptr<Shape> Clone() const override { return std::make_unique<CircleShape>(*this); }
  bool TestPoint(const Transform& transform, Vec2 point) const override;
  bool RayCast(RayCastOutput& output, const RayCastInput& input, const Transform& transform,
               int32_t childIndex) const override;
  void ComputeAABB(AABB& aabb, const Transform& transform, int32_t childIndex) const override;
  void ComputeProperties() override;

 private:
  Vec2 mPosition;
};

// One segment, hit from either side; contains no point.
class EdgeShape final : public Shape {
 public:
  EdgeShape() : Shape(ShapeType::Edge, PolygonRadius, 0.0f) {}
  EdgeShape(Vec2 v1, Vec2 v2) : Shape(ShapeType::Edge, PolygonRadius, 0.0f), Vertex1(v1), Vertex2(v2) {}

  Vec2 Vertex1;
  Vec2 Vertex2;
  // Neighbours of a chain's segment.
  Vec2 Vertex0;
  Vec2 Vertex3;
  bool HasVertex0 = false;
  bool HasVertex3 = false;

  void Set(Vec2 v1, Vec2 v2) {
    Vertex1 = v1;
    Vertex2 = v2;
    HasVertex0 = HasVertex3 = false;
  }

  int32_t ChildCount() const override { return 1; }
  std::unique_ptr<Shape> Clone() const override { return std::make_unique<EdgeShape>(*this); }
  bool TestPoint(const Transform&, Vec2) const override { return false; }
  bool RayCast(RayCastOutput& output, const RayCastInput& input, const Transform& transform,
               int32_t childIndex) const override;
  void ComputeAABB(AABB& aabb, const Transform& transform, int32_t childIndex) const override;
  void ComputeProperties() override;

  // The segment test shared with chains (local vertices).
  static bool RaySegment(RayCastOutput& output, const RayCastInput& input, const Transform& transform, Vec2 v1,
                         Vec2 v2);
  static void SegmentAABB(AABB& aabb, const Transform& transform, Vec2 v1, Vec2 v2, float radius);
};

// A convex polygon, counter-clockwise, with its outward face normals.
class PolygonShape final : public Shape {
 public:
  explicit PolygonShape(float density) : Shape(ShapeType::Polygon, PolygonRadius, density) {}
  // Sets the vertices at once; see SetVertices.
  PolygonShape(const Vertices& vertices, float density);

  // Copies the points: more than three are replaced by their convex hull
  // (with the hull switch on), three or fewer are forced counter-clockwise.
  // Repeated and collinear points are dropped. False, leaving the polygon
  // empty, when fewer than three distinct corners enclosing an area remain or
  // a point is not finite.
  bool SetVertices(const Vertices& vertices);
  // A box of half-sizes hx, hy about the origin.
  void SetAsBox(float hx, float hy);
  const Vertices& GetVertices() const { return mVertices; }
  const Vertices& GetNormals() const { return mNormals; }
  bool IsValid() const { return mVertices.size() >= 3; }

  int32_t ChildCount() const override { return 1; }
  std::unique_ptr<Shape> Clone() const override { return std::make_unique<PolygonShape>(*this); }
  bool TestPoint(const Transform& transform, Vec2 point) const override;
  bool RayCast(RayCastOutput& output, const RayCastInput& input, const Transform& transform,
               int32_t childIndex) const override;
  void ComputeAABB(AABB& aabb, const Transform& transform, int32_t childIndex) const override;
  void ComputeProperties() override;

 private:
  Vertices mVertices;
  Vertices mNormals;
};

// Edges joining a list of vertices in order; a loop repeats the first vertex
// at the end. Child i is the segment from vertex i to vertex i + 1.
class ChainShape final : public Shape {
 public:
  ChainShape() : Shape(ShapeType::Chain, PolygonRadius, 0.0f) {}
  ChainShape(const Vertices& vertices, bool createLoop);

  const Vertices& GetVertices() const { return mVertices; }
  bool IsLoop() const { return mLoop; }
  Vec2 PrevVertex() const { return mPrevVertex; }
  Vec2 NextVertex() const { return mNextVertex; }
  // Child i as an edge with its neighbours.
  void GetChildEdge(EdgeShape& edge, int32_t index) const;

  int32_t ChildCount() const override { return mVertices.size() < 2 ? 0 : static_cast<int32_t>(mVertices.size()) - 1; }
  std::unique_ptr<Shape> Clone() const override { return std::make_unique<ChainShape>(*this); }
  bool TestPoint(const Transform&, Vec2) const override { return false; }
  bool RayCast(RayCastOutput& output, const RayCastInput& input, const Transform& transform,
               int32_t childIndex) const override;
  void ComputeAABB(AABB& aabb, const Transform& transform, int32_t childIndex) const override;
  void ComputeProperties() override;

 private:
  Vertices mVertices;
  Vec2 mPrevVertex;
  Vec2 mNextVertex;
  bool mLoop = false;
};

}  // namespace Physics
