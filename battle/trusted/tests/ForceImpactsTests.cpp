// The force objects' arithmetic (pulls and pushes that rest at their
// border, a push from the very centre, winds), the force nodes that hand a
// force to their target inside a force logic impact, the references they
// hold on their trajectory, and the rotation along a trajectory.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/common/abilitydata/StatusRecords.h"
#include "battle/common/descriptions/SubtractiveRandom.h"
#include "battle/trusted/impacts/ForceImpacts.h"
#include "battle/trusted/impacts/RestrictionImpacts.h"
#include "battle/trusted/tests/ImpactNodeRig.h"
#include "battle/trusted/units/TrustedUnitSpeedComponent.h"
#include "testing/trusted/TrustedTestNames.h"

namespace {

using namespace ImpactNodeTest;
using namespace TrustedTestNames;

::testing::AssertionResult Near(Vector got, Vector want) {
  // The comparison allows 1e-5 because the deltas come out of float products and normalised
  // directions, so exact equality would fail on rounding. The failure text prints both vectors,
  // which a bare true-or-false check would not show.
  if (Vector::NearEquals(got, want, 1e-5f)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << got.x << ", " << got.y << ") is not (" << want.x << ", " << want.y
                                       << ")";
}

TEST(ForceImpacts, APositionForcePullsOrPushesAndRestsAtItsBorder) {
  TrustedWorldRig rig;
  FakeTrajectory path;
  struct Case {
    const char* name;
    Vector centre;
    float velocity, border;
    Vector unit;
    int32_t ms;
    Vector delta;
  };
  // The border cuts a step short. The push with border 6 would travel 10 in a second, but from
  // distance 5 only 1 is left, hence (0.6, 0.8). The long pull would travel 5, but only 0.5 lies
  // between 1.5 and border 1. A push with border 0 has no limit, as the short push shows.
  const std::vector<Case> cases = {
      {"pull", {0, 0}, 10, 0, {3, 4}, 50, {-0.3f, -0.4f}},
      {"pull towards a moved centre", {-4, 2}, 10, 0, {-1, 6}, 50, {-0.3f, -0.4f}},
      {"inside the border", {0, 0}, 10, 2, {1, 0}, 50, {0, 0}},
      {"push up to the border", {0, 0}, -10, 6, {3, 4}, 1000, {0.6f, 0.8f}},
      {"beyond the push's border", {0, 0}, -10, 6, {7, 0}, 50, {0, 0}},
      {"a long pull stops at the border", {0, 0}, 100, 1, {1.5f, 0}, 50, {-0.5f, 0}},
      {"a short push", {0, 0}, -10, 0, {3, 4}, 50, {0.3f, 0.4f}},
      {"a push right at its border", {0, 0}, -10, 5, {3, 4}, 50, {0, 0}},
      {"a pull from the centre", {0, 0}, 10, 0, {0, 0}, 50, {0, 0}},
      {"a negative border counts as its size", {0, 0}, 10, -2, {1, 0}, 50, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All rows share one trajectory object, so the centre is set anew for each. The moved centre
    // (-4, 2) leaves the unit at (-1, 6) the same offset (3, 4), and so the same delta as the
    // first row.
    path.At = c.centre;
    PositionForce* force = Shared::ObjectPool<PositionForce>::Allocate();
    // Constructing the force takes one reference on the trajectory and releasing it gives that one
    // back, so the count must return to 0 before the next row expects 1 again.
    force->InitConstruct(&path, c.velocity, c.border);
    EXPECT_EQ(path.References, 1);
    EXPECT_EQ(force->IsAttractor(), c.velocity > 0);
    EXPECT_TRUE(Near(force->Delta(*rig.World, DeltaTime(c.ms), c.unit), c.delta));
    force->Release();
    EXPECT_EQ(path.References, 0) << "the force gives its trajectory back";
  }
}

// A free step here is 100 * 0.05 = 5, exactly the distance to the centre. The border at 1 shortens
// the first step to 4, and the remaining steps must be zero for the unit to stay at (1, 0).
TEST(ForceImpacts, APulledUnitNeverCrossesTheCentreAndAPushFromTheCentreGoesARandomWay) {
  TrustedWorldRig rig;
  FakeTrajectory path;
  PositionForce* pull = Shared::ObjectPool<PositionForce>::Allocate();
  pull->InitConstruct(&path, 100, 1);
  Vector at(5, 0);
  for (int step = 0; step < 20; ++step) at = at + pull->Delta(*rig.World, DeltaTime(50), at);
  EXPECT_TRUE(Near(at, Vector(1, 0))) << "it rests at the border, on its own side";
  pull->Release();

  // The push's way is the next two draws of the world's generator, x first.
  Shared::Battle::Common::SubtractiveRandom next = rig.Random;
  // The generator was copied before the force draws, so both walk the same sequence. The two draws
  // stand in separate statements because their order decides which one is x.
  const float x = static_cast<float>(next.NextDouble());
  const float y = static_cast<float>(next.NextDouble());
  PositionForce* push = Shared::ObjectPool<PositionForce>::Allocate();
  push->InitConstruct(&path, -10, 0);
  const Vector delta = push->Delta(*rig.World, DeltaTime(50), Vector(0, 0));
  // At the centre there is no direction away from it, so the drawn one is normalised. The step
  // length is still speed times time, 10 * 0.05 = 0.5.
  EXPECT_TRUE(Near(delta, Vector(x, y).Normalized() * 0.5f));
  EXPECT_EQ(rig.Random.Next(), next.Next()) << "exactly two draws";
  push->Release();
}

// The direction is an angle in degrees: 90 at speed 4 gives (0, 4 * 0.05) = (0, 0.2), and 180 at
// speed 2 gives (-0.1, 0). Two distant unit positions must yield the same delta, because a wind
// has no centre.
TEST(ForceImpacts, AWindMovesEveryUnitAlike) {
  TrustedWorldRig rig;
  struct Case {
    int16_t direction;
    float velocity;
    Vector delta;  // per 50 ms
  };
  for (const Case& c : std::vector<Case>{{90, 4, {0, 0.2f}}, {0, 4, {0.2f, 0}}, {180, 2, {-0.1f, 0}}}) {
    SCOPED_TRACE(c.direction);
    DirectionForce* wind = Shared::ObjectPool<DirectionForce>::Allocate();
    wind->InitConstruct(c.direction, c.velocity);
    EXPECT_TRUE(Near(wind->Delta(*rig.World, DeltaTime(50), Vector(7, -3)), c.delta));
    EXPECT_TRUE(Near(wind->Delta(*rig.World, DeltaTime(50), Vector(-100, 40)), c.delta));
    wind->Release();
  }
}

TEST(ForceImpacts, ForceNodesHandTheirTargetAForceAndHoldTheirTrajectoryUntilTheyGo) {
  NodeRig rig;
  PositionForceFieldSData singularity;
  singularity.TrajectoryProviderId = NodeRig::TRAJECTORY_PROVIDER;
  singularity.Velocity = Rune<FloatRuneStaticData>({10.0f});
  singularity.Border = Rune<FloatRuneStaticData>({-2.0f});
  const AlgorithmID singularityRow = rig.Add(52, singularity);
  DirectionForceFieldSData wind;
  wind.Direction = Rune<IntRuneStaticData>({90});
  wind.Velocity = Rune<FloatRuneStaticData>({4.0f});
  const AlgorithmID windRow = rig.Add(53, wind);
  RegisterImpactKinds();
  rig.Begin();
  FakeTrajectory& path = rig.Trajectory.Path;

  auto* field = rig.Build<PositionForceField>(singularityRow);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->Trajectory(), &path);
  // The node takes its reference when it is built, before any start.
  EXPECT_EQ(path.References, 1);
  ASSERT_TRUE(field->Start(rig.Now(), DeltaTime(1000)));
  // The force is reached the way the target sees it: through the logic impact that the started
  // node placed in the target's set.
  auto* held = dynamic_cast<ForceImpact*>(rig.TargetSet->LastImpactOfType(ImpactType::SingularityWind));
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->CasterId(), rig.Caster->Id());
  EXPECT_EQ(held->ImpactOwner(), static_cast<ILogicImpactOwner*>(field));
  auto* force = dynamic_cast<PositionForce*>(held->Force());
  ASSERT_NE(force, nullptr);
  EXPECT_EQ(force->Velocity(), 10.0f);
  // The record holds a border of -2, and the force keeps its size, 2.
  EXPECT_EQ(force->AttractionBorder(), 2.0f);
  EXPECT_EQ(force->Trajectory(), &path);
  // One reference belongs to the node and one to the force inside the logic impact. Stopping drops
  // the second only.
  EXPECT_EQ(path.References, 2);
  field->Stop(rig.Now());
  EXPECT_EQ(rig.TargetSet->LastImpactOfType(ImpactType::SingularityWind), nullptr);
  EXPECT_EQ(path.References, 1) << "the force went with its logic impact";

  // A refused start hands the unit nothing.
  auto* refused = rig.Build<PositionForceField>(singularityRow);
  ASSERT_NE(refused, nullptr);
  // The target has to be unaffectable before the start for it to be refused. The flag is cleared
  // again below, or the wind's start on the same target would be refused too.
  rig.SetUnaffectable(rig.Target, true);
  EXPECT_FALSE(refused->Start(rig.Now(), DeltaTime(1000)));
  EXPECT_EQ(rig.TargetSet->LastImpactOfType(ImpactType::SingularityWind), nullptr);
  refused->Stop(rig.Now());
  rig.SetUnaffectable(rig.Target, false);

  auto* blow = rig.Build<ContinuousImpact>(windRow);
  ASSERT_NE(blow, nullptr);
  ASSERT_TRUE(blow->Start(rig.Now(), DeltaTime(1000)));
  // A wind is held under the same impact type as a pull, so only the cast of the force itself
  // tells the two apart.
  auto* windImpact = dynamic_cast<ForceImpact*>(rig.TargetSet->LastImpactOfType(ImpactType::SingularityWind));
  ASSERT_NE(windImpact, nullptr);
  auto* direction = dynamic_cast<DirectionForce*>(windImpact->Force());
  ASSERT_NE(direction, nullptr);
  // The wind keeps its velocity as a vector per second: 90 degrees at speed 4 is (0, 4).
  EXPECT_TRUE(Near(direction->Velocity(), Vector(0, 4)));
  blow->Stop(rig.Now());
}

TEST(ForceImpacts, TheTargetsSpeedMovesByItsForceUntilItsNodeStops) {
  NodeRig rig;
  PositionForceFieldSData singularity;
  singularity.TrajectoryProviderId = NodeRig::TRAJECTORY_PROVIDER;
  singularity.Velocity = Rune<FloatRuneStaticData>({10.0f});
  singularity.Border = Rune<FloatRuneStaticData>({0.0f});
  const AlgorithmID singularityRow = rig.Add(52, singularity);
  DirectionForceFieldSData wind;
  wind.Direction = Rune<IntRuneStaticData>({90});
  wind.Velocity = Rune<FloatRuneStaticData>({4.0f});
  const AlgorithmID windRow = rig.Add(53, wind);
  RegisterImpactKinds();
  rig.Begin();
  TrustedUnitSpeedComponent* speed = TrustedUnitSpeedComponent::Construct(rig.Target->Data()->SpeedComponent());
  // The speed component has to be added to the target's set before any node starts, since impacts
  // reach it through that set.
  rig.TargetSet->AddUnitParamsFromProvider(*speed);
  rig.Target->SpeedStandIn = speed;
  rig.Trajectory.Path.At = Vector(0, 0);

  auto* pull = rig.Build<ContinuousImpact>(singularityRow);
  auto* blow = rig.Build<ContinuousImpact>(windRow);
  ASSERT_NE(pull, nullptr);
  ASSERT_NE(blow, nullptr);
  ASSERT_TRUE(pull->Start(rig.Now(), DeltaTime(1000)));
  EXPECT_TRUE(speed->HasActiveForces());
  EXPECT_TRUE(Near(speed->GetForceDelta(*rig.Rig.World, DeltaTime(50), Vector(3, 4)), Vector(-0.3f, -0.4f)));
  // One force at a time: the rules refuse a second while the first holds.
  ASSERT_TRUE(blow->Start(rig.Now(), DeltaTime(1000)));
  // Unlike the start on an unaffectable unit, this one succeeds: the node runs but holds no logic
  // impact. The delta below stays that of the pull alone and is not the sum (-0.3, -0.2).
  EXPECT_EQ(blow->CurrentLogicImpact(), nullptr);
  EXPECT_TRUE(Near(speed->GetForceDelta(*rig.Rig.World, DeltaTime(50), Vector(3, 4)), Vector(-0.3f, -0.4f)));
  blow->Stop(rig.Now());
  pull->Stop(rig.Now());
  EXPECT_FALSE(speed->HasActiveForces());
  // The same wind node is started a second time. With the pull gone it now gets its logic impact
  // and moves the unit by 4 * 0.05 = 0.2.
  ASSERT_TRUE(blow->Start(rig.Now(), DeltaTime(1000)));
  EXPECT_TRUE(Near(speed->GetForceDelta(*rig.Rig.World, DeltaTime(50), Vector(3, 4)), Vector(0, 0.2f)));
  blow->Stop(rig.Now());
  EXPECT_FALSE(speed->HasActiveForces());
  // The set reaches the speed only through impacts, and none is left.
  EXPECT_EQ(rig.TargetSet->LastImpactOfType(ImpactType::SingularityWind), nullptr);
  // The target holds a plain pointer to the component, so it is cleared before the component is
  // released.
  rig.Target->SpeedStandIn = nullptr;
  speed->Release();
}

TEST(ForceImpacts, ARotationFollowsTheTangentAndKeepsTheFacingOfAStandingTrajectory) {
  NodeRig rig;
  RotateSData record;
  record.TrajectoryProviderId = NodeRig::TRAJECTORY_PROVIDER;
  const AlgorithmID row = rig.Add(66, record);
  RegisterImpactKinds();
  rig.Begin();
  FakeTrajectory& path = rig.Trajectory.Path;
  // The angle is read from the target's position component at every call, so each check sees the
  // latest turn.
  auto facing = [&] { return rig.Target->Data()->PositionComponent()->Direction().Angle(); };
  auto* rotate = rig.Build<ContinuousImpact>(row);
  ASSERT_NE(rotate, nullptr);
  EXPECT_TRUE(rotate->AlwaysStartNewCicle());
  EXPECT_EQ(path.References, 1);
  path.Direction = Vector(0, 2);
  // The start already turns the unit, before any update. The tangent (0, 2) is not of unit length;
  // only its angle counts.
  ASSERT_TRUE(rotate->Start(rig.Now(), DeltaTime(1000)));
  EXPECT_NEAR(facing(), Geom2d::Rotation::PiHalf, 1e-5f);
  // A zero vector has no angle of its own. Taking one from it anyway would swing the unit to 0, so
  // the last facing is kept, and the update still reports true.
  path.Direction = Vector(0, 0);
  EXPECT_TRUE(rotate->Update());
  EXPECT_NEAR(facing(), Geom2d::Rotation::PiHalf, 1e-5f) << "no tangent, no turn";
  path.Direction = Vector(-1, 0);
  EXPECT_TRUE(rotate->Update());
  // The angles pi and -pi are the same facing, so only the size is compared.
  EXPECT_NEAR(std::fabs(facing()), Geom2d::Rotation::Pi, 1e-5f);
  rotate->Stop(rig.Now());
}

}  // namespace
