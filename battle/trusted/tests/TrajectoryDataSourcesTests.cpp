// Trajectory sources built in a context from its targets, trajectories and
// lives: points pinned or following, trimmed lines, speeds that never
// arrive, missing lives, chases with a time or a distance limit, lines
// drawn off another trajectory, and copies that own their trajectory.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "battle/common/abilitydata/DynamicDataRecords.h"
#include "battle/common/abilitydata/ValueRecords.h"
#include "battle/common/sync/P2PSynchronizer.h"
#include "battle/trusted/algorithms/MutableTrajectories.h"
#include "battle/trusted/algorithms/TrajectoryDataSources.h"
#include "battle/trusted/tests/TrustedSupport.h"
#include "serializer/binary/DataWriter.h"
#include "testing/LogCapture.h"
#include "testing/trusted/AlgorithmRig.h"
#include "testing/trusted/TrustedTestNames.h"

namespace {

using namespace TrustedTestNames;
using Vector = Geom2d::Vector;

// Positions come out of float arithmetic such as rotations and scaled directions, so they are
// compared within this margin on each axis.
constexpr float TOLERANCE = 1e-4f;

void NearVector(Vector actual, Vector expected) {
  EXPECT_NEAR(actual.x, expected.x, TOLERANCE);
  EXPECT_NEAR(actual.y, expected.y, TOLERANCE);
}

// Each test adds its records to Data, then calls Context once, then builds its sources by id with
// Source. Records refer to providers by index, so the order of the arguments to Context decides
// what a ProviderId means.
class TrajectorySources : public ::testing::Test {
 protected:
  void SetUp() override {
    FatAlgorithmContextSData root;
    mRootId = Data.Add(43, root);
    Rig.Tick();
    // The tests count on the hero standing still at (1, 2).
    Hero = Rig.Spawn(EntityId(5), PlayerRole(0, 0), UnitClassType::Hero, Vector(1, 2));
  }
  // A root context offering `targets` at indices 0, 1, ... and then
  // `trajectories`.
  FatAlgorithmContext& Context(std::vector<UniversalTarget> targets, std::vector<Trajectory*> trajectories = {}) {
    // Install follows the last Data.Add of a test, which is why the tests collect all their ids
    // before they ask for a context.
    World.Install();
    std::vector<IDynamicData*> providers;
    for (const UniversalTarget& target : targets) providers.push_back(AlgorithmWorld::TargetProvider(target));
    // Trajectories come after the targets: with six targets the first trajectory has index 6, and
    // with none it has index 0.
    for (Trajectory* trajectory : trajectories) providers.push_back(AlgorithmWorld::TrajectoryProvider(trajectory));
    return World.Root(mRootId, providers);
  }
  template <class T>
  T* Source(AlgorithmID id, FatAlgorithmContext& context) {
    // The checks are EXPECT because ASSERT cannot be used in a function that returns a value. A
    // failed build or a source of another type gives null, so callers test the result before using
    // it.
    DDataSource* source = World.Build<DDataSource>(id, context);
    EXPECT_NE(source, nullptr);
    auto* kind = dynamic_cast<T*>(source);
    EXPECT_NE(kind, nullptr);
    return kind;
  }
  // With the default time a line of 10 units moves at 1 per second, or 0.05 in a tick.
  Trajectory* Line(Vector from, Vector to, int32_t ms = 10000) {
    LineTrajectory* line = LineTrajectory::Construct();
    line->InitConstruct(*Rig.World, UniversalTarget::CreatePosition(from), UniversalTarget::CreatePosition(to),
                        DeltaTime(ms), DeltaTime(0), EaseCurve::Linear);
    return line;
  }

  AlgorithmWorld World;
  // Rig and Data are references into World, so World must be declared before them.
  TrustedWorldRig& Rig = World.Rig;
  AlgorithmData& Data = World.Data;
  AlgorithmID mRootId;
  Testing::Trusted::TrustedTestUnit* Hero = nullptr;
};

TEST_F(TrajectorySources, APointIsPinnedOrFollowsItsTarget) {
  struct Row {
    const char* name;
    bool fixed;
    bool forget;
    UniversalTargetType toType;
    Vector tangent;
  };
  const Row rows[] = {
      {"pinned, keeping the unit", true, false, UniversalTargetType::EntityPosition, Vector(0, 1)},
      {"pinned, forgetting the unit", true, true, UniversalTargetType::Position, Vector(0, 1)},
      {"following", false, false, UniversalTargetType::EntityDirection, Vector(0, 1)},
  };
  std::vector<AlgorithmID> ids;
  for (const Row& row : rows) {
    PointTrajectoryDDataSourceSData point;
    point.ProviderId = 0;
    point.FixedPosition = row.fixed;
    point.ForgetUnit = row.forget;
    point.LifeTime = Duration(2000);
    ids.push_back(Data.Add(32, point));
  }
  // The hero does not move, so position and tangent are the same in all three rows, and only the
  // type of To tells them apart. Pinning turns the direction target into EntityPosition,
  // forgetting the unit leaves a plain Position, and following keeps EntityDirection.
  FatAlgorithmContext& context = Context({UniversalTarget::CreateEntityDirection(Hero->Id(), Vector(0, 1))});
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].name);
    auto* source = Source<PointTrajectoryDDataSource>(ids[i], context);
    ASSERT_NE(source, nullptr);
    ITrajectory* trajectory = source->Trajectory();
    ASSERT_NE(trajectory, nullptr);
    NearVector(trajectory->Position(), Hero->Position());
    NearVector(trajectory->Tangent(), rows[i].tangent);
    EXPECT_EQ(trajectory->To().Type(), rows[i].toType);
    ASSERT_NE(source->Life(), nullptr);
    EXPECT_EQ(source->Life()->LifeTime(), DeltaTime(2000));
  }
}

TEST_F(TrajectorySources, LinesBetweenTwoPointsTrimTheirEndAndMayNeverArrive) {
  struct Row {
    const char* name;
    float trim;
    bool relative;
    float velocity;
    Vector end;
    bool endless;
  };
  const Row rows[] = {
      {"relative trim of a quarter", 0.25f, true, 4.0f, Vector(6, 0), false},
      {"absolute trim of 2", 2.0f, false, 4.0f, Vector(6, 0), false},
      {"absolute trim past the length", 9.0f, false, 4.0f, Vector(0, 0), false},
      {"untrimmed", 0.0f, false, 4.0f, Vector(8, 0), false},
      {"too slow to arrive", 0.0f, false, 0.0005f, Vector(8, 0), true},
  };
  std::vector<AlgorithmID> ids;
  for (const Row& row : rows) {
    TwoPointsTrajectoryDDataSourceSData line;
    line.StartProviderId = 0;
    line.EndProviderId = 1;
    line.FixedStartPosition = true;
    line.FixedEndPosition = true;
    line.TrimEnd = row.trim;
    line.IsRelativeTrimEnd = row.relative;
    line.Velocity = Number(row.velocity);
    // This life is not the one expected below, where the life follows from the length and the
    // velocity.
    line.LifeTime = Duration(1);
    line.StartOffset = Duration(0);
    ids.push_back(Data.Add(36, line));
  }
  // The line is 8 long. A relative trim of 0.25 cuts 8 * 0.25 = 2 and ends at 6, as an absolute
  // trim of 2 does. A trim of 9 exceeds the length and stops at the start instead of running
  // backwards.
  FatAlgorithmContext& context =
      Context({UniversalTarget::CreatePosition(Vector(0, 0)), UniversalTarget::CreatePosition(Vector(8, 0))});
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE(row.name);
    auto* source = Source<TwoPointsTrajectoryDDataSource>(ids[i], context);
    ASSERT_NE(source, nullptr);
    auto* line = dynamic_cast<LineTrajectory*>(source->Trajectory());
    ASSERT_NE(line, nullptr);
    NearVector(line->EndPosition(), row.end);
    const DeltaTime life = source->Life()->LifeTime();
    if (row.endless) {
      // At 0.0005 per second the 8 units would take 16000 s. The source gives an infinite life
      // instead, and the line stays at its start while its end is still (8, 0).
      EXPECT_TRUE(life.IsInfinity());
      NearVector(line->Position(), Vector(0, 0));
    } else {
      // The life covers the trimmed length at 4 per second.
      EXPECT_EQ(life, Shared::DeltaTime::FromSeconds(row.end.x / 4.0f)) << life.MilliSeconds();
    }
  }
}

TEST_F(TrajectorySources, ComplexSourcesWithoutTheirLifeProvider) {
  TwoPointsTrajectoryDDataSourceSData line;
  line.StartProviderId = 0;
  line.EndProviderId = 1;
  // The context below offers only indices 0 and 1, so index 7 finds no life.
  line.LifetimeProviderId = 7;
  line.Velocity = Number(1.0f);
  const AlgorithmID lineId = Data.Add(35, line);
  MoveToTargetTrajectoryDDataSourceSData chase;
  chase.StartProviderId = 0;
  chase.EndProviderId = 1;
  chase.LifetimeProviderId = 7;
  chase.Velocity = Number(1.0f);
  chase.Acceleration = Number(0.0f);
  const AlgorithmID chaseId = Data.Add(28, chase);
  Trajectory* a = Line(Vector(0, 0), Vector(1, 0));
  Trajectory* b = Line(Vector(5, 0), Vector(6, 0));
  FatAlgorithmContext& context = Context({}, {a, b});
  auto* complexLine = Source<TwoPointsComplexTrajectoryDDataSource>(lineId, context);
  auto* complexChase = Source<MoveToTargetComplexTrajectoryDDataSource>(chaseId, context);
  ASSERT_TRUE(complexLine != nullptr && complexChase != nullptr);
  EXPECT_EQ(complexLine->Life()->LifeTime(), DeltaTime::Zero());
  EXPECT_TRUE(complexLine->Trajectory()->IsComplete()) << "a line without a life is complete at once";
  EXPECT_TRUE(complexChase->Life()->LifeTime().IsInfinity()) << "a chase without a life never times out";
  auto* chasing = dynamic_cast<MoveToTargetTrajectory*>(complexChase->Trajectory());
  ASSERT_NE(chasing, nullptr);
  // The largest float stands for no distance limit, so this chase is bounded by neither time nor
  // distance.
  EXPECT_EQ(chasing->MaxDistance(), 3.4028235e38f);
}

TEST_F(TrajectorySources, AChaseHasATimeOrADistanceLimit) {
  std::vector<AlgorithmID> ids;
  // Both records carry a life of 1500 ms and a distance of 4, so the test shows that UseLifeTime
  // picks one limit and the other value is ignored.
  for (bool useLife : {true, false}) {
    MoveToTargetTrajectoryDDataSourceSData chase;
    chase.StartProviderId = 0;
    chase.EndProviderId = 1;
    chase.UseLifeTime = useLife;
    chase.LifeTime = Duration(1500);
    chase.MaxDistance = Number(4.0f);
    chase.StartOffset = Duration(0);
    chase.Velocity = Number(2.0f);
    chase.Acceleration = Number(0.0f);
    ids.push_back(Data.Add(29, chase));
  }
  FatAlgorithmContext& context =
      Context({UniversalTarget::CreateEntity(Hero->Id()), UniversalTarget::CreatePosition(Vector(9, 2))});
  auto* timed = Source<MoveToTargetTrajectoryDDataSource>(ids[0], context);
  auto* bounded = Source<MoveToTargetTrajectoryDDataSource>(ids[1], context);
  ASSERT_TRUE(timed != nullptr && bounded != nullptr);
  auto* timedChase = dynamic_cast<MoveToTargetTrajectory*>(timed->Trajectory());
  auto* boundedChase = dynamic_cast<MoveToTargetTrajectory*>(bounded->Trajectory());
  ASSERT_TRUE(timedChase != nullptr && boundedChase != nullptr);
  EXPECT_EQ(timed->Life()->LifeTime(), DeltaTime(1500));
  // The distance of 4 in the record has no effect here, just as the 1500 ms have none on the
  // bounded chase.
  EXPECT_EQ(timedChase->MaxDistance(), 3.4028235e38f);
  EXPECT_TRUE(bounded->Life()->LifeTime().IsInfinity());
  EXPECT_EQ(boundedChase->MaxDistance(), 4.0f);
  EXPECT_EQ(timedChase->From().Type(), UniversalTargetType::Entity) << "an unpinned start keeps its unit";
}

TEST_F(TrajectorySources, LinesDrawnOffAnotherTrajectory) {
  struct Row {
    const char* name;
    int32_t kind;
    Vector start;
    float angle;
    float length;
    bool barrier;
    Vector end;
  };
  // The parent runs along the x axis from the origin; its normal points down.
  const Row rows[] = {
      {"along the normal, from below", 33, Vector(2, -3), 0.0f, 5.0f, false, Vector(2, -8)},
      {"along the normal, from above: turned back", 33, Vector(2, 3), 0.0f, 5.0f, false, Vector(2, 8)},
      {"along the normal to the parent's line", 33, Vector(2, 3), 0.0f, 5.0f, true, Vector(2, 5)},
      {"along the direction", 34, Vector(0, 1), 0.0f, 2.0f, false, Vector(2, 1)},
      {"along the direction, turned a quarter", 34, Vector(0, 1), 90.0f, 2.0f, false, Vector(0, 3)},
      {"never shorter than 0.05", 34, Vector(0, 1), 0.0f, 0.0f, false, Vector(0.05f, 1)},
  };
  std::vector<AlgorithmID> ids;
  std::vector<UniversalTarget> starts;
  for (const Row& row : rows) starts.push_back(UniversalTarget::CreatePosition(row.start));
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& row = rows[i];
    // Takes the base record that both kinds share, so the rows differ only in the type built and
    // the number it is added under.
    auto fill = [&](TrajectoryConstructorDDataSourceSData& line) {
      line.ProviderId = int32_t(i);
      line.FixedPosition = true;
      // The parent follows the six start points in the context, so its index equals the number of
      // rows.
      line.TrajectoryProviderId = int32_t(std::size(rows));
      line.Angle = Number(row.angle);
      line.Length = Number(row.length);
      line.IsBarier = row.barrier;
      line.Velocity = Number(1.0f);
      line.StartOffset = Duration(0);
    };
    // The number passed to Add has to match the record type: 33 goes with the normal record and 34
    // with the translated one.
    if (row.kind == 33) {
      TrajectoryNormalDDataSourceSData line;
      fill(line);
      ids.push_back(Data.Add(33, line));
    } else {
      TranslatedTrajectoryDDataSourceSData line;
      fill(line);
      ids.push_back(Data.Add(34, line));
    }
  }
  // The normal of this parent is (0, -1). From (2, -3) a length of 5 leads to (2, -8); from (2, 3)
  // the normal is reversed, so the line still leads away from the parent, to (2, 8). With the
  // barrier the length counts from the parent's line: 3 of the 5 are used up before the start, and
  // the remaining 2 lead to (2, 5).
  FatAlgorithmContext& context = Context(starts, {Line(Vector(0, 0), Vector(10, 0))});
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE(row.name);
    auto* source = Source<TrajectoryConstructorDDataSource>(ids[i], context);
    ASSERT_NE(source, nullptr);
    auto* line = dynamic_cast<LineTrajectory*>(source->Trajectory());
    ASSERT_NE(line, nullptr);
    NearVector(line->StartPosition(), row.start);
    // Along the direction, the start (0, 1) plus 2 * (1, 0) gives (2, 1). An angle of 90 turns the
    // direction counterclockwise to (0, 1) and gives (0, 3).
    NearVector(line->EndPosition(), row.end);
    // The life covers the length asked (after the barrier), before the 0.05 floor.
    const float length = row.length == 0.0f ? 0.0f : (row.end - row.start).Magnitude();
    // The barrier row lives 2 s although its Length is 5, and the row of length 0 has no life
    // although its line is 0.05 long.
    EXPECT_EQ(source->Life()->LifeTime(), DeltaTime::FromSeconds(length)) << "at 1 per second";
  }
}

TEST_F(TrajectorySources, MissingRequiredProvidersBuildNothing) {
  PointTrajectoryDDataSourceSData point;
  point.ProviderId = 4;
  point.LifeTime = Duration(100);
  const AlgorithmID pointId = Data.Add(32, point);
  ParabolicTrajectoryDDataSourceSData arc;
  arc.StartProviderId = 0;
  // The arc and the line each have one provider that exists, at index 0, and one that does not, at
  // index 4. One missing provider is enough to leave the source empty.
  arc.EndProviderId = 4;
  const AlgorithmID arcId = Data.Add(30, arc);
  TranslatedTrajectoryDDataSourceSData line;
  line.ProviderId = 0;
  line.TrajectoryProviderId = 4;
  const AlgorithmID lineId = Data.Add(34, line);
  FatAlgorithmContext& context = Context({UniversalTarget::CreatePosition(Vector(0, 0))});
  // The capture starts after the context is made, so messages from the setup are not counted.
  Testing::LogCapture log;
  for (AlgorithmID id : {pointId, arcId, lineId}) {
    auto* source = Source<TrajectoryDDataSource>(id, context);
    // The source itself is still built; only its trajectory and life are null, so users of a
    // source must check both.
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->Trajectory(), nullptr);
    EXPECT_EQ(source->Life(), nullptr);
  }
  EXPECT_GE(log.Count(), 3u);
}

TEST_F(TrajectorySources, ACopyOwnsATrajectoryOfItsOwn) {
  TwoPointsTrajectoryDDataSourceSData line;
  line.StartProviderId = 0;
  line.EndProviderId = 1;
  line.UseLifeTime = true;
  line.LifeTime = Duration(1000);
  line.StartOffset = Duration(0);
  const AlgorithmID id = Data.Add(36, line);
  FatAlgorithmContext& context =
      Context({UniversalTarget::CreatePosition(Vector(0, 0)), UniversalTarget::CreatePosition(Vector(4, 0))});
  auto* source = Source<TwoPointsTrajectoryDDataSource>(id, context);
  ASSERT_NE(source, nullptr);
  auto* copy = dynamic_cast<TwoPointsTrajectoryDDataSource*>(source->Clone());
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy->Trajectory(), nullptr);
  // Different pointers with the same end and life show a real copy, not a shared trajectory.
  EXPECT_NE(copy->Trajectory(), source->Trajectory());
  NearVector(copy->Trajectory()->ToPosition(), Vector(4, 0));
  EXPECT_EQ(copy->Life()->LifeTime(), DeltaTime(1000));
  // Moves only the copy's start, to 500 ms after the current tick start. If the two shared a life,
  // the starts would still be equal.
  copy->ResetStartTime(Rig.World->TickStart() + DeltaTime(500));
  EXPECT_NE(copy->Life()->Start(), source->Life()->Start()) << "the copy's time line is its own";
  // The clone belongs to the caller and not to the context, so the test releases it.
  copy->Release();
}

TEST_F(TrajectorySources, ACurveAroundItsRootIsSharedAndEndsWithItsContext) {
  struct Row {
    const char* name;
    bool fixed;
    bool polar;
    bool selfOriented;
    Vector offset;  // from the root's position
  };
  constexpr float HALF_PI = 1.5707964f;
  // The root runs up the y axis: a turned offset (2, 0) points along it.
  const Row rows[] = {
      {"self-oriented", false, false, true, Vector(2, 0)},
      {"turned with the root", false, false, false, Vector(0, 2)},
      {"polar, self-oriented", false, true, true, Vector(0, 2)},
      {"around a pinned root", true, false, true, Vector(2, 0)},
  };
  std::vector<AlgorithmID> ids;
  for (const Row& row : rows) {
    ParametricTrajectoryDDataSourceSData curve;
    curve.ProviderId = 0;
    curve.FixedPosition = row.fixed;
    curve.LifeTime = Duration(1000);
    curve.StartOffset = Duration(0);
    curve.SelfOrientation = row.selfOriented;
    curve.HoldRootRotation = true;
    curve.IsPolarCoordSystem = row.polar;
    curve.First_Param = Number(2.0f);
    // In polar form the parameters are a radius and an angle: 2 at a quarter turn gives (0, 2).
    // Otherwise they are x and y, giving (2, 0), which a curve that is not self-oriented turns
    // with the root's direction (0, 1) into (0, 2).
    curve.Second_Param = Number(row.polar ? HALF_PI : 0.0f);
    curve.Rot_Param = Number(0.0f);
    ids.push_back(Data.Add(31, curve));
  }
  Trajectory* root = Line(Vector(1, 1), Vector(1, 11));
  // The test reads the root's position in the loop and outlives the context, so it holds a
  // reference of its own until the last line.
  root->AddRef();
  FatAlgorithmContext& context = Context({}, {root});
  std::vector<ITrajectory*> curves;
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE(row.name);
    auto* source = Source<ParametricTrajectoryDDataSource>(ids[i], context);
    ASSERT_NE(source, nullptr);
    auto* curve = dynamic_cast<ParametricTrajectory*>(source->Trajectory());
    ASSERT_NE(curve, nullptr);
    EXPECT_FALSE(curve->IsDeterministic());
    // The expected base of a pinned root lies 0.05 behind the root's position. The root covers 10
    // units in 10 s, so that is the way it makes in one 50 ms tick.
    const Vector base = row.fixed ? root->Position() - root->Tangent() * 0.05f : root->Position();
    NearVector(curve->Position() - base, row.offset);
    // Clone returns the same object with one more reference, which is released at the end of the
    // test. This differs from the line source above, whose copy gets a new trajectory.
    EXPECT_EQ(curve->Clone(), curve) << "a curve is shared";
    // Never sent to peers: it writes nothing and says so.
    auto factory = P2PSyncModels::ConstructModelFactory();
    Serializer::DataWriter writer(*factory);
    EXPECT_FALSE(curve->Serialize(writer));
    EXPECT_TRUE(writer.ToArray().empty());
    curves.push_back(curve);
  }
  // Keep the curves past their context: its collection ends them.
  for (ITrajectory* curve : curves) curve->AddRef();
  // The references taken above keep the curves alive through this, so their state can still be
  // read afterwards.
  World.ReleaseAll();
  Rig.Tick();
  for (ITrajectory* curve : curves) {
    // A curve whose context is gone reports itself complete, and asking for its position must
    // still work.
    EXPECT_TRUE(curve->IsComplete());
    (void)curve->Position();
    curve->Release();  // the Clone's reference
    // Gives back the reference added before the context was released; each curve needs both
    // releases.
    curve->Release();
  }
  root->Release();
}

}  // namespace
