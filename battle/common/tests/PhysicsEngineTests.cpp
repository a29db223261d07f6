/*
 * Exercises the physics world through its public queries (point tests, box queries and ray casts),
 * along with polygon hull building, the factories' error handling and the distance routine. The
 * world tests that query follow one order: create a World, add bodies through a factory, call
 * ProcessChanges so that they enter the world, then ask. Rays go through a small helper that turns
 * the callback interface into a single Hit. Expected values are worked out by hand from simple
 * shapes, except in one test that compares the tree with a plain scan over the bodies.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "battle/common/physics/Distance.h"
#include "battle/common/physics/Factories.h"
#include "testing/LogCapture.h"

using namespace Physics;

namespace {

// The defaults describe a miss: if the callback does not run, found stays false and the other
// members carry no meaning. Tests therefore assert found before they look at the rest.
struct Hit {
  bool found = false;
  Fixture* fixture = nullptr;
  Vec2 point;
  Vec2 normal;
  float fraction = 0.0f;
};

// The nearest hit, clipping the ray at each reported one.
Hit Cast(World& world, Vec2 a, Vec2 b, Category category) {
  Hit hit;
  world.RayCast(
      [&](Fixture* f, Vec2 p, Vec2 n, float fraction) {
        // The last report wins. With faces at fractions 4/15 and 8/15 of a ray, reporting the
        // farther one first lets the nearer overwrite it, and reporting the nearer one first cuts
        // the ray before the farther.
        hit = Hit{true, f, p, n, fraction};
        return fraction;
      },
      a, b, category);
  return hit;
}

const Category PLAYER_BOTH = Category::Cat1 | Category::Cat4;

TEST(PhysicsWorld, CategoryTestNeedsEveryQueryBit) {
  World world(Vec2(0, 0));
  Body* box = BodyFactory::CreateRectangle(world, 2, 2, 1, Vec2(0, 0));
  box->SetCollisionCategories(PLAYER_BOTH);
  world.ProcessChanges();
  // None asks for no bit, so it is met by any fixture; later tests use it as an unfiltered query.
  const Category found[] = {Category::Cat1, Category::Cat4, PLAYER_BOTH, Category::None};
  for (Category c : found) {
    EXPECT_NE(world.TestPoint(Vec2(0, 0), c), nullptr) << uint32_t(c);
    EXPECT_TRUE(Cast(world, Vec2(0, 5), Vec2(0, -5), c).found) << uint32_t(c);
  }
  EXPECT_EQ(world.TestPoint(Vec2(0, 0), Category::Cat1 | Category::Cat2), nullptr);
  EXPECT_FALSE(Cast(world, Vec2(0, 5), Vec2(0, -5), Category::Cat1 | Category::Cat2).found);
  int calls = 0;
  // The comma expression counts the call and still returns true, which asks for the search to go
  // on. The unfiltered QueryAABB below shares the counter, so its result of 1 relies on this query
  // having added nothing.
  world.TestAABB([&](Fixture*, int32_t) { return ++calls, true; }, AABB(Vec2(-1, -1), Vec2(1, 1)),
                 Category::Cat1 | Category::Cat2);
  EXPECT_EQ(calls, 0);
  world.QueryAABB([&](Fixture*) { return ++calls, true; }, AABB(Vec2(-1, -1), Vec2(1, 1)));
  EXPECT_EQ(calls, 1);
}

TEST(PhysicsWorld, BodiesAreQueryableOnlyAfterProcessChanges) {
  World world(Vec2(0, 0));
  BodyFactory::CreateCircle(world, 1, 1, Vec2(3, 0));
  // A created body is pending at first: it is neither found by a query nor listed in BodyList
  // until ProcessChanges runs.
  EXPECT_EQ(world.TestPoint(Vec2(3, 0), Category::None), nullptr);
  EXPECT_TRUE(world.BodyList().empty());
  world.ProcessChanges();
  EXPECT_NE(world.TestPoint(Vec2(3, 0), Category::None), nullptr);
  EXPECT_EQ(world.BodyList().size(), 1u);
}

TEST(PhysicsWorld, RayHitsNearestFaceWithOutwardNormal) {
  World world(Vec2(0, 0));
  BodyFactory::CreateRectangle(world, 2, 2, 1, Vec2(0, 0));
  BodyFactory::CreateRectangle(world, 2, 2, 1, Vec2(0, -4));
  world.ProcessChanges();
  // The upper box spans y from -1 to 1 and the lower one from -5 to -3. The ray going down
  // therefore enters at 1 and the ray going up enters at -5, with the normal pointing back towards
  // the ray's start in both cases.
  const Hit down = Cast(world, Vec2(0, 5), Vec2(0, -10), Category::Cat1);
  ASSERT_TRUE(down.found);
  EXPECT_NEAR(down.point.y, 1.0f, 1e-6f);
  EXPECT_EQ(down.normal, Vec2(0, 1));
  const Hit up = Cast(world, Vec2(0, -10), Vec2(0, 5), Category::Cat1);
  ASSERT_TRUE(up.found);
  EXPECT_NEAR(up.point.y, -5.0f, 1e-6f);
  EXPECT_EQ(up.normal, Vec2(0, -1));
  // From inside the box: the box is not hit, the one below is.
  const Hit inside = Cast(world, Vec2(0, 0), Vec2(0, -10), Category::Cat1);
  ASSERT_TRUE(inside.found);
  EXPECT_NEAR(inside.point.y, -3.0f, 1e-6f);
  // Both ends lie inside the upper box, so the segment crosses no face at all.
  EXPECT_FALSE(Cast(world, Vec2(0, 0.5f), Vec2(0, 0.9f), Category::Cat1).found);
}

TEST(PhysicsWorld, RotatedBodyAndCircle) {
  World world(Vec2(0, 0));
  BodyFactory::CreateRectangle(world, 2, 2, 1, Vec2(0, 0), 0.7853982f);
  BodyFactory::CreateCircle(world, 1, 1, Vec2(10, 0));
  world.ProcessChanges();
  // The box is turned by pi/4, which puts a corner straight above the centre at half the diagonal:
  // sqrt(2), about 1.41421.
  const Hit diamond = Cast(world, Vec2(0, 5), Vec2(0, -5), Category::Cat1);
  ASSERT_TRUE(diamond.found);
  EXPECT_NEAR(diamond.point.y, 1.4142135f, 1e-5f);
  const Hit circle = Cast(world, Vec2(5, 0), Vec2(15, 0), Category::Cat1);
  ASSERT_TRUE(circle.found);
  EXPECT_NEAR(circle.point.x, 9.0f, 1e-5f);
  EXPECT_NEAR(circle.normal.x, -1.0f, 1e-6f);
  EXPECT_FALSE(Cast(world, Vec2(10, 0), Vec2(15, 0), Category::Cat1).found);  // from inside
  // The circle ends at x = 10 + 1 = 11, so these two points lie 0.01 inside and 0.01 outside it.
  EXPECT_NE(world.TestPoint(Vec2(10.99f, 0), Category::Cat1), nullptr);
  EXPECT_EQ(world.TestPoint(Vec2(11.01f, 0), Category::Cat1), nullptr);
}

TEST(PhysicsWorld, ChainsHaveSegmentChildrenHitFromBothSides) {
  World world(Vec2(0, 0));
  const Vertices square{Vec2(0, 0), Vec2(4, 0), Vec2(4, 4), Vec2(0, 4)};
  Body* loop = BodyFactory::CreateLoopShape(world, square);
  Body* open = BodyFactory::CreateChainShape(world, square, Vec2(10, 0));
  world.ProcessChanges();
  // Four points make four segments when the chain is closed and three when it is open. Each
  // segment of the loop also gets a proxy of its own, hence four proxies for a single fixture.
  EXPECT_EQ(loop->FixtureList()[0]->GetShape().ChildCount(), 4);
  EXPECT_EQ(open->FixtureList()[0]->GetShape().ChildCount(), 3);
  EXPECT_EQ(loop->FixtureList()[0]->Proxies().size(), 4u);
  const Hit fromInside = Cast(world, Vec2(2, 2), Vec2(2, -2), Category::Cat1);
  ASSERT_TRUE(fromInside.found);
  // The bottom segment lies on y = 0. Its normal depends on the side the ray comes from: up for a
  // ray from above, down for one from below.
  EXPECT_EQ(fromInside.normal, Vec2(0, 1));
  const Hit fromOutside = Cast(world, Vec2(2, -2), Vec2(2, 2), Category::Cat1);
  ASSERT_TRUE(fromOutside.found);
  EXPECT_EQ(fromOutside.normal, Vec2(0, -1));
  // The open chain has no closing segment on its left side.
  EXPECT_FALSE(Cast(world, Vec2(8, 2), Vec2(11, 2), Category::Cat1).found);
  EXPECT_EQ(world.TestPoint(Vec2(2, 2), Category::None), nullptr);  // chains contain no point
}

TEST(PhysicsWorld, PolygonVerticesBecomeCounterClockwiseHull) {
  PolygonShape shape(1.0f);
  // Clockwise with one point inside.
  ASSERT_TRUE(shape.SetVertices(Vertices{Vec2(0, 2), Vec2(2, 2), Vec2(1, 1), Vec2(2, 0), Vec2(0, 0)}));
  // Five points go in and four come out, because (1, 1) lies within the hull of the others.
  EXPECT_EQ(shape.GetVertices().size(), 4u);
  EXPECT_TRUE(shape.GetVertices().IsCounterClockWise());
  PolygonShape tri(1.0f);
  ASSERT_TRUE(tri.SetVertices(Vertices{Vec2(0, 0), Vec2(0, 1), Vec2(1, 0)}));
  EXPECT_TRUE(tri.GetVertices().IsCounterClockWise());
  // Two points enclose no area and so have no winding; forcing one must leave their order alone.
  Vertices two{Vec2(0, 0), Vec2(1, 0)};
  two.ForceCounterClockWise();
  EXPECT_EQ(two[0], Vec2(0, 0));
}

TEST(PhysicsWorld, DegeneratePolygonsAreSkippedWithAnErrorLine) {
  // None of these gives three distinct, finite corners that are not on one line: one point
  // repeated, a straight line, a triangle with a doubled corner, a NaN coordinate and a single
  // point.
  const Vertices bad[] = {
      Vertices{Vec2(0, 0), Vec2(0, 0), Vec2(0, 0), Vec2(0, 0)},
      Vertices{Vec2(0, 0), Vec2(1, 1), Vec2(2, 2), Vec2(3, 3)},
      Vertices{Vec2(0, 0), Vec2(1, 0), Vec2(1, 0)},
      Vertices{Vec2(0, 0), Vec2(1, 0), Vec2(std::nanf(""), 1)},
      Vertices{Vec2(0, 0)},
  };
  for (const Vertices& v : bad) {
    // The capture is made anew for each input, so the expected single line belongs to that input
    // alone.
    Testing::LogCapture log;
    World world(Vec2(0, 0));
    Body* body = BodyFactory::CreateBody(world);
    EXPECT_EQ(FixtureFactory::AttachPolygon(v, 1, body), nullptr);
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(body->FixtureList().empty());
  }
  Testing::LogCapture log;
  World world(Vec2(0, 0));
  Body* body = BodyFactory::CreateBody(world);
  // Three parts give two fixtures. Two distinct points become an edge, three become a polygon, and
  // the pair of equal points is dropped with one logged line while the parts after it are still
  // attached.
  const auto fixtures = FixtureFactory::AttachCompoundPolygon(
      {Vertices{Vec2(0, 0), Vec2(1, 0)}, Vertices{Vec2(0, 0), Vec2(0, 0)}, Vertices{Vec2(0, 0), Vec2(1, 0), Vec2(0, 1)}},
      1, body);
  ASSERT_EQ(fixtures.size(), 2u);
  EXPECT_EQ(fixtures[0]->GetShapeType(), ShapeType::Edge);
  EXPECT_EQ(fixtures[1]->GetShapeType(), ShapeType::Polygon);
  EXPECT_EQ(log.Lines().size(), 1u);
}

TEST(PhysicsWorld, FactoryRangeErrors) {
  World world(Vec2(0, 0));
  try {
    BodyFactory::CreateRectangle(world, 0, 1, 1, Vec2());
    // Reached when nothing was thrown; without it the test would pass even if the factory accepted
    // a zero width.
    FAIL();
  } catch (const PhysicsArgumentOutOfRangeException& e) {
    EXPECT_EQ(e.ParamName(), "width");
    EXPECT_NE(std::string(e.what()).find("Width must be more than 0 meters"), std::string::npos);
  }
  EXPECT_THROW(BodyFactory::CreateRectangle(world, 1, -1, 1, Vec2()), Shared::ArgumentOutOfRangeException);
  EXPECT_THROW(BodyFactory::CreateCircle(world, 0, 1, Vec2()), Shared::ArgumentOutOfRangeException);
  // NaN needs a case of its own because a comparison such as radius <= 0 is false for it.
  EXPECT_THROW(BodyFactory::CreateCircle(world, std::nanf(""), 1, Vec2()), Shared::ArgumentOutOfRangeException);
}

TEST(PhysicsWorld, DisablingABodyHidesItFromEveryQuery) {
  World world(Vec2(0, 0));
  Body* box = BodyFactory::CreateRectangle(world, 2, 2, 1, Vec2(0, 0));
  world.ProcessChanges();
  // The change shows in the very next query, without another ProcessChanges, and so does enabling
  // the body again.
  box->SetEnabled(false);
  EXPECT_EQ(world.TestPoint(Vec2(0, 0), Category::None), nullptr);
  EXPECT_FALSE(Cast(world, Vec2(0, 5), Vec2(0, -5), Category::None).found);
  int calls = 0;
  world.QueryAABB([&](Fixture*) { return ++calls, true; }, AABB(Vec2(-5, -5), Vec2(5, 5)));
  EXPECT_EQ(calls, 0);
  box->SetEnabled(true);
  EXPECT_NE(world.TestPoint(Vec2(0, 0), Category::None), nullptr);
  // Turning a body in the world moves its boxes.
  box->SetRotation(0.7853982f);
  // This point lies above the unturned box, whose top is at y = 1, but below the turned corner at
  // about 1.414. It is found only if the rotation also refreshed the bounds that the query
  // searches.
  EXPECT_NE(world.TestPoint(Vec2(0, 1.4f), Category::None), nullptr);
}

TEST(PhysicsWorld, ZeroLengthAndNonFiniteRaysMissCleanly) {
  World world(Vec2(0, 0));
  BodyFactory::CreateRectangle(world, 2, 2, 1, Vec2(0, 0));
  BodyFactory::CreateChainShape(world, Vertices{Vec2(-5, 3), Vec2(5, 3)});
  world.ProcessChanges();
  // These two rays have no length but start exactly on geometry: on the chain at y = 3, then on
  // the box's top face at y = 1.
  EXPECT_FALSE(Cast(world, Vec2(0, 3), Vec2(0, 3), Category::None).found);
  EXPECT_FALSE(Cast(world, Vec2(0, 1), Vec2(0, 1), Category::None).found);
  EXPECT_FALSE(Cast(world, Vec2(std::nanf(""), 1), Vec2(0, 1), Category::None).found);
  EXPECT_FALSE(Cast(world, Vec2(0, 5), Vec2(0, INFINITY), Category::None).found);
}

TEST(PhysicsWorld, DiagnosticsOffKeepsNoCount) {
  World world(Vec2(0, 0));
  BodyFactory::CreateRectangle(world, 2, 2, 1, Vec2(0, 0));
  world.ProcessChanges();
  for (int i = 0; i < 10; ++i) Cast(world, Vec2(0, 5), Vec2(0, -5), Category::None);
  EXPECT_EQ(world.RayCastCount(), 0);
  // This switch is shared by the whole process, so it has to be turned off again at the end. A
  // failed EXPECT does not leave the test body, so the reset still runs.
  Settings::EnableDiagnostics = true;
  for (int i = 0; i < 3; ++i) Cast(world, Vec2(0, 5), Vec2(0, -5), Category::None);
  EXPECT_EQ(world.RayCastCount(), 3);
  // The total over three casts cannot be less than the longest single one.
  EXPECT_GE(world.RayCastTickTime(), world.RayCastMaxTime());
  world.ClearRayCastStat();
  EXPECT_EQ(world.RayCastCount(), 0);
  Settings::EnableDiagnostics = false;
}

// The tree against brute force over many boxes: the same fixtures found and
// the same nearest ray hits, and it stays balanced.
TEST(PhysicsWorld, TreeAgreesWithBruteForce) {
  World world(Vec2(0, 0));
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> pos(-100, 100), size(0.2f, 6), angle(-3, 3);
  for (int i = 0; i < 400; ++i) BodyFactory::CreateRectangle(world, size(rng), size(rng), 1, Vec2(pos(rng), pos(rng)), angle(rng));
  world.ProcessChanges();
  // A binary tree needs at least 9 levels for 400 leaves, since 2^9 = 512. A limit of 24 leaves
  // room for imperfect balance but rules out a tree that has grown into a list.
  EXPECT_LE(world.BroadPhase().TreeHeight(), 24);
  for (int q = 0; q < 300; ++q) {
    const Vec2 a(pos(rng), pos(rng)), b(pos(rng), pos(rng));
    const Hit hit = Cast(world, a, b, Category::None);
    // A hit has a fraction of at most 1, so a start value of 2 doubles as the mark for no hit.
    float best = 2.0f;
    for (const auto& body : world.BodyList()) {
      RayCastInput in{1.0f, a, b, Category::None};
      RayCastOutput out;
      if (body->FixtureList()[0]->RayCast(out, in, 0) && out.Fraction < best) best = out.Fraction;
    }
    EXPECT_EQ(hit.found, best <= 1.0f);
    if (hit.found) {
      EXPECT_FLOAT_EQ(hit.fraction, best);
    }
    const Vec2 p(pos(rng), pos(rng));
    int brute = 0;
    for (const auto& body : world.BodyList()) brute += body->FixtureList()[0]->TestPoint(p) ? 1 : 0;
    // Boxes may overlap and TestPoint returns one fixture, so the comparison is about whether the
    // point is covered, not by which box.
    EXPECT_EQ(world.TestPoint(p, Category::None) != nullptr, brute > 0);
  }
}

TEST(PhysicsDistance, PointToShapes) {
  CircleShape probe(0.01f, 0.0f);
  probe.SetPosition(Vec2(3, 0.5f));
  PolygonShape box(1.0f);
  box.SetAsBox(1, 1);
  DistanceInput input;
  input.ProxyA.Set(probe, 0);
  input.ProxyB.Set(box, 0);
  input.TransformA.SetIdentity();
  input.TransformB = Transform(Vec2(0, 0), Rot(0.0f));
  DistanceOutput output;
  SimplexCache cache;
  Distance::ComputeDistance(output, cache, input);
  // The gap runs from x = 3 to the box's side at x = 1. The probe's radius of 0.01 is not taken
  // off, because UseRadii is not set yet.
  EXPECT_NEAR(output.Distance, 2.0f, 1e-5f);
  EXPECT_NEAR(output.PointB.x, 1.0f, 1e-5f);
  EXPECT_NEAR(output.PointB.y, 0.5f, 1e-5f);
  // A corner region.
  probe.SetPosition(Vec2(4, 5));
  input.ProxyA.Set(probe, 0);
  // A new cache keeps the result of the previous call from influencing this one.
  cache = SimplexCache{};
  Distance::ComputeDistance(output, cache, input);
  // From the corner (1, 1) to (4, 5) the offsets are 3 and 4, which gives 5.
  EXPECT_NEAR(output.Distance, 5.0f, 1e-5f);
  EXPECT_NEAR(output.PointB.x, 1.0f, 1e-5f);
  // Inside: overlap.
  probe.SetPosition(Vec2(0.2f, 0.1f));
  input.ProxyA.Set(probe, 0);
  cache = SimplexCache{};
  Distance::ComputeDistance(output, cache, input);
  EXPECT_NEAR(output.Distance, 0.0f, 1e-6f);
  // A chain segment under a moved body; with radii.
  ChainShape chain(Vertices{Vec2(0, 0), Vec2(4, 0)}, false);
  probe.SetPosition(Vec2(12, 3));
  input.ProxyA.Set(probe, 0);
  input.ProxyB.Set(chain, 0);
  input.TransformB = Transform(Vec2(10, 0), Rot(0.0f));
  input.UseRadii = true;
  cache = SimplexCache{};
  Distance::ComputeDistance(output, cache, input);
  // The moved segment spans x from 10 to 14 at y = 0, right below the probe at (12, 3). The
  // distance of 3 shrinks by both radii, 0.01 each, and the closest point on the chain rises by
  // its own radius to y = 0.01.
  EXPECT_NEAR(output.Distance, 3.0f - 0.02f, 1e-5f);
  EXPECT_NEAR(output.PointB.y, 0.01f, 1e-5f);
  EXPECT_LE(output.Iterations, MaxDistanceIterations);
}

}  // namespace
