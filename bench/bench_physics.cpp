// Level queries of our 2D query engine against Box2D 2.4 on the same static
// levels of 100 and 1000 fixtures (boxes at any angle, circles, two-sided
// edges): nearest-hit ray casts, point tests and box queries. Before timing,
// both engines must report the same hits on the same rays (within 1e-4), the
// same point results and the same box counts. Also: solver steps per second
// (a floor: no peer moves a unit the same way).

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "battle/common/movement/InertialMovement.h"
#include "battle/common/movement/PhysicsQueryMovement.h"
#include "battle/common/physics/Factories.h"
#include "bench/BenchSupport.h"
#include "testing/battle/Level.h"

namespace {

using Physics::Vec2;

// The meaning of a and b depends on kind. A box has full width a and full height b, turned by
// angle radians about (x, y). A circle has radius a. An edge runs from (x, y) to (a, b), both in
// level coordinates.
struct Part {
  int kind;  // 0 box, 1 circle, 2 edge
  float x, y, a, b, angle;
};

struct Query {
  Vec2 p1, p2;
};

// One level and the queries run on it, built alike in both engines.
struct Scene {
  std::vector<Part> parts;
  std::vector<Query> rays;
  std::vector<Vec2> points;
  std::vector<Vec2> boxes;  // lower corners of 4 x 4 boxes

  // The seed depends on count alone, so Verify and the timed cases that build a Scene of the same
  // count get the same level and queries. Adding or reordering a draw changes everything drawn
  // after it.
  explicit Scene(int count) {
    std::mt19937 rng(1234u + static_cast<uint32_t>(count));
    // The side grows with the square root of count, which keeps the density at one part per 64
    // square units: 100 parts give a side of 80, 1000 parts about 253. The two sizes thus differ
    // in part count, not in crowding.
    const float side = 8.0f * std::sqrt(static_cast<float>(count));
    std::uniform_real_distribution<float> pos(0.0f, side), size(0.5f, 4.0f), angle(-3.1f, 3.1f), radius(0.3f, 2.0f);
    for (int i = 0; i < count; ++i) {
      // Each run of ten parts holds seven boxes, two circles and one edge, so a level of 100 has
      // 70, 20 and 10.
      const int k = i % 10;
      Part part{k < 7 ? 0 : (k < 9 ? 1 : 2), pos(rng), pos(rng), 0, 0, 0};
      if (part.kind == 0) {
        part.a = size(rng);
        part.b = size(rng);
        part.angle = angle(rng);
      } else if (part.kind == 1) {
        part.a = radius(rng);
      } else {
        // The edge's end lies 0.75 to 6 to the right of its start and between 1.5 below and 2
        // above it, so an edge never has zero length. With x = 10 and a drawn size of 2, the end
        // is at x = 13.
        part.a = part.x + size(rng) * 1.5f;
        part.b = part.y + size(rng) - 2.0f;
      }
      parts.push_back(part);
    }
    std::uniform_real_distribution<float> length(-12.0f, 12.0f);
    // The timed loops wrap their index with a mask of 4095, so this count must stay 4096 or change
    // together with those masks.
    for (int i = 0; i < 4096; ++i) {
      const Vec2 p1(pos(rng), pos(rng));
      rays.push_back(Query{p1, Vec2(p1.x + length(rng), p1.y + length(rng))});
      points.emplace_back(pos(rng), pos(rng));
      boxes.emplace_back(pos(rng), pos(rng));
    }
  }
};

// --- ours --------------------------------------------------------------------

struct Ours {
  Physics::World world{Vec2(0, 0)};
  explicit Ours(const Scene& scene) {
    for (const Part& p : scene.parts) {
      if (p.kind == 0) {
        Physics::BodyFactory::CreateRectangle(world, p.a, p.b, 1.0f, Vec2(p.x, p.y), p.angle);
      } else if (p.kind == 1) {
        Physics::BodyFactory::CreateCircle(world, p.a, 1.0f, Vec2(p.x, p.y));
      } else {
        Physics::Body* body = Physics::BodyFactory::CreateBody(world);
        Physics::FixtureFactory::AttachEdge(Vec2(p.x, p.y), Vec2(p.a, p.b), body);
      }
    }
    world.ProcessChanges();
  }
  // On a miss point keeps whatever the caller had in it, so it may be read only when the result is
  // true.
  bool Ray(const Query& q, Vec2& point) {
    bool found = false;
    world.RayCast(
        [&](Physics::Fixture*, Vec2 p, Vec2, float fraction) {
          found = true;
          point = p;
          // Each report overwrites the last one, so the result is the nearest hit only because
          // returning the fraction cuts the ray off at this hit. NearestHit relies on the same
          // convention.
          return fraction;
        },
        q.p1, q.p2, Physics::Category::Cat1);
    return found;
  }
  bool Point(Vec2 p) { return world.TestPoint(p, Physics::Category::Cat1) != nullptr; }
  int Box(Vec2 lower) {
    int count = 0;
    // The comma expression counts the fixture and then returns true to go on with the query;
    // returning false here would cut the count short.
    world.TestAABB([&](Physics::Fixture*, int32_t) { return ++count, true; },
                   Physics::AABB(lower, Vec2(lower.x + 4, lower.y + 4)), Physics::Category::Cat1);
    return count;
  }
};

// --- Box2D -------------------------------------------------------------------

struct NearestHit final : b2RayCastCallback {
  bool found = false;
  b2Vec2 point;
  float ReportFixture(b2Fixture* fixture, const b2Vec2& p, const b2Vec2&, float fraction) override {
    // The same category test as ours.
    if ((fixture->GetFilterData().categoryBits & 1u) != 1u) return -1.0f;
    found = true;
    point = p;
    // Box2D clips the ray to the returned fraction and reports fixtures in no set order. After
    // hits at 0.6 and then 0.3, one at 0.8 is no longer reported, and the last point stored is the
    // nearest.
    return fraction;
  }
};

// QueryAABB offers candidates by their bounding boxes, so the exact shape test decides here.
// Box2D's edges contain no point and so never match. Returning false ends the query at the first
// match.
struct PointTest final : b2QueryCallback {
  b2Vec2 point;
  bool found = false;
  bool ReportFixture(b2Fixture* fixture) override {
    if ((fixture->GetFilterData().categoryBits & 1u) != 1u) return true;
    if (!fixture->TestPoint(point)) return true;
    found = true;
    return false;
  }
};

// QueryAABB reports a fixture when its enlarged broad-phase box overlaps the query, without
// testing the shape. The count can therefore include a turned box whose real outline misses the
// query, and Verify compares counts under this looser rule.
struct BoxCount final : b2QueryCallback {
  int count = 0;
  bool ReportFixture(b2Fixture* fixture) override {
    if ((fixture->GetFilterData().categoryBits & 1u) == 1u) ++count;
    return true;
  }
};

struct Peer {
  b2World world{b2Vec2(0, 0)};
  explicit Peer(const Scene& scene) {
    for (const Part& p : scene.parts) {
      b2BodyDef bd;
      bd.type = b2_staticBody;
      // An edge's end points are already level coordinates, so its body stays at the origin;
      // placing the body at (x, y) as well would shift the edge twice.
      if (p.kind != 2) bd.position.Set(p.x, p.y);
      if (p.kind == 0) bd.angle = p.angle;
      b2Body* body = world.CreateBody(&bd);
      if (p.kind == 0) {
        b2PolygonShape box;
        // SetAsBox takes half extents, while Part holds full sizes: a 3 by 2 box passes 1.5 and 1.
        box.SetAsBox(p.a / 2.0f, p.b / 2.0f);
        // CreateFixture clones the shape, so the local one may go out of scope.
        body->CreateFixture(&box, 1.0f);
      } else if (p.kind == 1) {
        b2CircleShape circle;
        circle.m_radius = p.a;
        body->CreateFixture(&circle, 1.0f);
      } else {
        b2EdgeShape edge;
        edge.SetTwoSided(b2Vec2(p.x, p.y), b2Vec2(p.a, p.b));
        body->CreateFixture(&edge, 0.0f);
      }
    }
  }
  bool Ray(const Query& q, b2Vec2& point) {
    NearestHit hit;
    world.RayCast(&hit, b2Vec2(q.p1.x, q.p1.y), b2Vec2(q.p2.x, q.p2.y));
    point = hit.point;
    return hit.found;
  }
  bool Point(Vec2 p) {
    PointTest test;
    test.point = b2Vec2(p.x, p.y);
    b2AABB box;
    // The small margin gives the broad phase a box with some area. It adds no hits, since
    // PointTest still tests the exact point.
    box.lowerBound = b2Vec2(p.x - Physics::Epsilon, p.y - Physics::Epsilon);
    box.upperBound = b2Vec2(p.x + Physics::Epsilon, p.y + Physics::Epsilon);
    world.QueryAABB(&test, box);
    return test.found;
  }
  int Box(Vec2 lower) {
    BoxCount count;
    b2AABB box;
    box.lowerBound = b2Vec2(lower.x, lower.y);
    box.upperBound = b2Vec2(lower.x + 4, lower.y + 4);
    world.QueryAABB(&count, box);
    return count.count;
  }
};

// Both engines agree before anything is timed: every case of a level checks
// it (once per level) and fails on a disagreement.
bool Verify(int count) {
  // Both engines are built from this one Scene, so a difference in answers can't come from
  // different input.
  const Scene scene(count);
  Ours ours(scene);
  Peer peer(scene);
  int rayHits = 0, mismatches = 0;
  for (const Query& q : scene.rays) {
    Vec2 a;
    b2Vec2 b;
    const bool fa = ours.Ray(q, a);
    const bool fb = peer.Ray(q, b);
    rayHits += fa ? 1 : 0;
    // Points are compared only when both engines hit, as neither point means anything after a
    // miss. A gap of 0.00005 on an axis passes; 0.0002 on either axis counts as one mismatch.
    if (fa != fb || (fa && (std::fabs(a.x - b.x) > 1e-4f || std::fabs(a.y - b.y) > 1e-4f))) ++mismatches;
  }
  for (Vec2 p : scene.points) mismatches += ours.Point(p) != peer.Point(p) ? 1 : 0;
  for (Vec2 p : scene.boxes) mismatches += ours.Box(p) != peer.Box(p) ? 1 : 0;
  std::printf("level of %d fixtures: %d of %zu rays hit; %d disagreements with Box2D\n", count, rayHits,
              scene.rays.size(), mismatches);
  return mismatches == 0;
}

bool Agreed(benchmark::State& state) {
  // The library may call a benchmark function several times while it settles the iteration count,
  // and both engines' cases share this map. Each fixture count is thus verified once per process,
  // and a failed result is remembered too, so later cases of that count fail without a new run.
  static std::map<int, bool> verified;
  const int count = static_cast<int>(state.range(0));
  auto it = verified.find(count);
  if (it == verified.end()) it = verified.emplace(count, Verify(count)).first;
  return BenchSupport::Check(state, it->second, "queries answered differently from Box2D");
}

template <class Engine>
void RayCasts(benchmark::State& state) {
  if (!Agreed(state)) return;
  const Scene scene(static_cast<int>(state.range(0)));
  Engine engine(scene);
  size_t i = 0;
  int hits = 0;
  // Read after the level is built, so that building it does not count towards the allocations per
  // query.
  const uint64_t before = BenchSupport::Allocations();
  for (auto _ : state) {
    // The mask wraps the index without a division: query 4096 is ray 0 again.
    const Query& q = scene.rays[i++ & 4095];
    // The engines return the point in different vector types, so each instantiation compiles just
    // the branch that fits its engine.
    if constexpr (std::is_same_v<Engine, Ours>) {
      Vec2 p;
      hits += engine.Ray(q, p) ? 1 : 0;
    } else {
      b2Vec2 p;
      hits += engine.Ray(q, p) ? 1 : 0;
    }
  }
  // Using the sum keeps the compiler from dropping the queries as dead work.
  benchmark::DoNotOptimize(hits);
  state.counters["allocs/query"] =
      static_cast<double>(BenchSupport::Allocations() - before) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

template <class Engine>
void PointTests(benchmark::State& state) {
  if (!Agreed(state)) return;
  const Scene scene(static_cast<int>(state.range(0)));
  Engine engine(scene);
  size_t i = 0;
  int inside = 0;
  const uint64_t before = BenchSupport::Allocations();
  for (auto _ : state) inside += engine.Point(scene.points[i++ & 4095]) ? 1 : 0;
  benchmark::DoNotOptimize(inside);
  state.counters["allocs/query"] =
      static_cast<double>(BenchSupport::Allocations() - before) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

template <class Engine>
void BoxQueries(benchmark::State& state) {
  if (!Agreed(state)) return;
  const Scene scene(static_cast<int>(state.range(0)));
  Engine engine(scene);
  size_t i = 0;
  int found = 0;
  const uint64_t before = BenchSupport::Allocations();
  for (auto _ : state) found += engine.Box(scene.boxes[i++ & 4095]);
  benchmark::DoNotOptimize(found);
  state.counters["allocs/query"] =
      static_cast<double>(BenchSupport::Allocations() - before) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

// One unit running and jumping over a generated course of slopes and platforms.
void SolverSteps(benchmark::State& state) {
  BenchSupport::Floor(state);
  using namespace Shared::Battle::Common;
  using Geom2d::Vector;
  Testing::Battle::Level level;
  const CollisionMask solid = CollisionMask(15);
  level.Box(1, Vector(0, -0.5f), Vector(400, 1), solid);
  level.Box(2, Vector(-200.5f, 10), Vector(1, 20), solid);
  level.Box(3, Vector(200.5f, 10), Vector(1, 20), solid);
  // Platforms stand 6 apart from x = -180 to 174, at heights cycling through 2.5, 3.5 and 4.5.
  // Their ids run from 10 to 69, clear of the three boxes above.
  for (int32_t i = 0; i < 60; ++i) {
    level.Box(10 + i, Vector(-180.0f + 6.0f * static_cast<float>(i), 2.5f + static_cast<float>(i % 3)), Vector(3, 0.4f),
              i % 2 ? CollisionMask(3) : solid);
  }
  PhysicsQueryMovement movement(level.Data);
  const AgentInertionParams params = Testing::Battle::HeroParams();
  InertialMovement solver(params, movement);
  Vector p(0, 0.001f);
  int32_t i = 0;
  const uint64_t before = BenchSupport::Allocations();
  for (auto _ : state) {
    AgentInputData in;
    // The direction flips every 400 steps, which is 20 seconds of simulated time at 0.05 a step.
    in.HorizontalMove = (i / 400) % 2 == 0 ? 1 : -1;
    in.HorizontalDirection = true;
    // Jump is held for steps 0 to 4 of each 23. As 23 does not divide 400, the presses fall at
    // different points of each run.
    in.IsTryJump = i % 23 < 5;
    // Each step starts where the last one ended, so the loop times one continuous path and not the
    // same step repeated.
    in.CurrentPosition = p;
    p = solver.CalcUnitNewPosition(in, 0.05f);
    ++i;
  }
  benchmark::DoNotOptimize(p);
  state.counters["allocs/step"] =
      static_cast<double>(BenchSupport::Allocations() - before) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

// Arg is the fixture count read through state.range(0). The names of a pair differ just in the
// ending, which main passes as the pair to compare, so a renamed case must keep it.
BENCHMARK(RayCasts<Ours>)->Name("RayCast/ours")->Arg(100)->Arg(1000);
BENCHMARK(RayCasts<Peer>)->Name("RayCast/box2d")->Arg(100)->Arg(1000);
BENCHMARK(PointTests<Ours>)->Name("TestPoint/ours")->Arg(100)->Arg(1000);
BENCHMARK(PointTests<Peer>)->Name("TestPoint/box2d")->Arg(100)->Arg(1000);
BENCHMARK(BoxQueries<Ours>)->Name("BoxQuery/ours")->Arg(100)->Arg(1000);
BENCHMARK(BoxQueries<Peer>)->Name("BoxQuery/box2d")->Arg(100)->Arg(1000);
BENCHMARK(SolverSteps)->Name("SolverStep/ours");

}  // namespace

int main(int argc, char** argv) {
  return BenchSupport::RunWithRatios(argc, argv, "Level queries against Box2D 2.4", {{"/ours", "/box2d"}});
}
