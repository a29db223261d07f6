// Trajectories over a trusted world whose ticks are 50 ms long: lives,
// fixed-lifetime lines and points, the chase and the arc, and the wire form
// peers read. Expected positions and times are worked out by hand from the
// motion rules (a 50 ms tick, speeds in units per second).

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

#include "battle/common/sync/P2PSynchronizer.h"
#include "battle/trusted/algorithms/LifeTimeProvider.h"
#include "battle/trusted/algorithms/MutableTrajectories.h"
#include "battle/trusted/algorithms/Trajectories.h"
#include "serializer/binary/DataReader.h"
#include "serializer/binary/DataWriter.h"
#include "testing/LogCapture.h"
#include "testing/battle/Level.h"
#include "testing/trusted/TrustedTestNames.h"
#include "testing/trusted/TrustedWorldRig.h"

namespace {

using namespace TrustedTestNames;

// Positions are sums of float steps, so they are compared within 0.0001 on each axis; tests that
// need an exact landing use EXPECT_EQ instead.
constexpr float NEAR = 1e-4f;

// A world ticked to a given tick start (ticks are 50 ms: start 0, 50, ...).
// A mutable trajectory is read every tick, as its dispatch does: its
// tick-end position advances from the one of the tick before.
class Clock {
 public:
  // The first tick puts the world at tick start 0, so a trajectory built straight after the clock
  // begins at time 0 and To(0) has nothing left to do.
  Clock() { rig.Tick(); }
  IServerWorld& World() { return *rig.World; }
  // Moves forward only: a time already reached leaves the world as it is. A time between ticks
  // runs on to the next tick start, so To(120) from 0 would stop at 150.
  void To(int32_t tickStartMs) {
    while (rig.World->TickStart().MilliSeconds() < tickStartMs) {
      rig.Tick();
      for (ITrajectory* t : Read) (void)t->Position();
    }
  }
  // Registers the trajectory and reads it at once, so the tick it was built in is not skipped. The
  // pointer is borrowed without a reference: the trajectory must live until the last call of To,
  // which the tests ensure with a Held or a list of their own.
  void ReadEachTick(ITrajectory* t) {
    Read.push_back(t);
    (void)t->Position();
  }
  TrustedWorldRig rig;
  // Borrowed pointers, read in the order they were registered after each tick that To makes.
  std::vector<ITrajectory*> Read;
};

// A counted trajectory held for the length of a test.
template <class T>
struct Held {
  // Null is allowed, as a read from the wire may give none; the destructor then releases nothing.
  T* p;
  // Takes over the reference that comes with Construct, Clone or a read from the wire and adds
  // none of its own. A pointer whose reference belongs to someone else must not be put here, since
  // the destructor gives one back.
  explicit Held(T* t) : p(t) {}
  ~Held() {
    if (p != nullptr) p->Release();
  }
  T* operator->() const { return p; }
  T& operator*() const { return *p; }
};

UniversalTarget At(float x, float y) { return UniversalTarget::CreatePosition(Vector(x, y)); }

// Compares each axis on its own, so the error message shows which coordinate is off, together with
// the label in what.
void ExpectNear(Vector actual, Vector expected, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, NEAR) << what;
  EXPECT_NEAR(actual.y, expected.y, NEAR) << what;
}

// ---------------------------------------------------------------------------
// Lives

TEST(LifeTimeProvider, PhasesFollowTheClock) {
  Clock clock;
  Held<LifeTimeProvider> life(LifeTimeProvider::Construct());
  // Start 0, then a 200 ms wait, then 1000 ms of life, which gives the end at 1200.
  life->InitConstruct(clock.World(), Time(0), DeltaTime(200), DeltaTime(1000));
  EXPECT_EQ(life->End(), Time(1200));
  struct Row {
    int32_t now;
    bool started, complete;
    // Age counts from the end of the wait and stops at the full length, so it is still 1000 at
    // 1500. toEnd includes what is left of the wait while lifeToEnd does not: at 100 they are 1100
    // and 1000. Both bounds are inclusive: the life is started at exactly 200 and complete at
    // exactly 1200.
    int32_t age, toStart, toEnd, lifeToEnd;
  };
  const Row rows[] = {
      {0, false, false, 0, 200, 1200, 1000},
      {100, false, false, 0, 100, 1100, 1000},
      {200, true, false, 0, 0, 1000, 1000},
      {700, true, false, 500, 0, 500, 500},
      {1200, true, true, 1000, 0, 0, 0},
      {1500, true, true, 1000, 0, 0, 0},
  };
  // The rows must stay sorted by now, because one clock serves them all and cannot go back.
  for (const Row& row : rows) {
    clock.To(row.now);
    SCOPED_TRACE(row.now);
    EXPECT_EQ(life->IsStarted(), row.started);
    EXPECT_EQ(life->IsComplete(), row.complete);
    EXPECT_EQ(life->Age(), DeltaTime(row.age));
    EXPECT_EQ(life->TimeToStart(), DeltaTime(row.toStart));
    EXPECT_EQ(life->TimeToEnd(), DeltaTime(row.toEnd));
    EXPECT_EQ(life->LifeTimeToEnd(), DeltaTime(row.lifeToEnd));
  }
}

// Lives computed from float seconds (distance over speed, power over
// gravity) and stretched by the time scale: out of range and NaN saturate
// instead of wrapping, so a zero speed or a huge value means "for ever".
TEST(TrajectoryDurations, SecondsAndScalesSaturate) {
  // Both infinities are tried: the positive one gives an endless duration, the negative one the
  // smallest int32.
  constexpr double INF = std::numeric_limits<double>::infinity();
  struct FromSeconds {
    double seconds;
    int32_t ms;
  };
  // The edge lies at the largest int32: 2147483 s is 2147483000 ms and still fits, while
  // 2147483.647 s already counts as endless. Ordinary negative values pass through unchanged in
  // sign, as -0.25 s gives -250 ms.
  const FromSeconds seconds[] = {
      {1.5, 1500},
      {0.0, 0},
      {-0.25, -250},
      {2147483.0, 2147483000},
      {2147483.647, DeltaTime::INFINITY_MS},
      {1e30, DeltaTime::INFINITY_MS},
      {INF, DeltaTime::INFINITY_MS},
      {std::numeric_limits<double>::quiet_NaN(), DeltaTime::INFINITY_MS},
      {-1e30, INT32_MIN},
      {-INF, INT32_MIN},
  };
  for (const FromSeconds& row : seconds) {
    EXPECT_EQ(DurationFromSeconds(row.seconds).MilliSeconds(), row.ms) << row.seconds;
  }
  struct Scale {
    int32_t ms;
    float scale;
    int32_t expected;
  };
  // An endless length is not multiplied: half of it is still endless, not a finite life of half
  // the largest value. NaN also gives an endless life, as it does in the conversion from seconds.
  const Scale scales[] = {
      {1000, 1.5f, 1500},
      {1000, 0.0f, 0},
      {DeltaTime::INFINITY_MS, 0.5f, DeltaTime::INFINITY_MS},
      {1000, 1e30f, DeltaTime::INFINITY_MS},
      {1000, std::numeric_limits<float>::quiet_NaN(), DeltaTime::INFINITY_MS},
      {1000, -1e30f, INT32_MIN},
  };
  for (const Scale& row : scales) {
    EXPECT_EQ(ScaleDuration(DeltaTime(row.ms), row.scale).MilliSeconds(), row.expected)
        << row.ms << " x " << row.scale;
  }
}

TEST(LifeTimeProvider, EndlessAndNeverStartingLives) {
  Clock clock;
  Held<LifeTimeProvider> endless(LifeTimeProvider::Construct());
  // With the world alone, the life begins at the current tick start, has no wait and has no end;
  // at 500 its age is therefore 500.
  endless->InitConstruct(clock.World());
  Held<LifeTimeProvider> never(LifeTimeProvider::Construct());
  // Here it is the wait that is endless, not the length. The end is then infinite too, not
  // infinity plus 100 ms wrapped round, and the age stays 0.
  never->InitConstruct(clock.World(), Time(0), DeltaTime::Infinity(), DeltaTime(100));
  clock.To(500);
  EXPECT_EQ(endless->End(), Time::Infinity());
  EXPECT_EQ(endless->TimeToEnd(), DeltaTime::Infinity());
  EXPECT_EQ(endless->Age(), DeltaTime(500));
  EXPECT_FALSE(endless->IsComplete());
  EXPECT_EQ(never->End(), Time::Infinity());
  EXPECT_FALSE(never->IsStarted());
  EXPECT_EQ(never->Age(), DeltaTime(0));
  EXPECT_EQ(never->TimeToStart(), DeltaTime::Infinity());
  // A new length in the past ends the life in the same tick.
  endless->SetLifeTime(DeltaTime(300));
  EXPECT_TRUE(endless->IsComplete());
  // A life is shared, not copied: Clone returns the same object with one more reference. The count
  // of 2 is the holder's and the clone's, and the clone's is given back by hand below, the other
  // by Held.
  EXPECT_EQ(endless->Clone(), endless.p);
  EXPECT_EQ(endless->RefCount(), 2);
  endless->Release();
}

// ---------------------------------------------------------------------------
// Fixed-lifetime trajectories

struct LineCase {
  const char* name;
  // The length without the wait: a life of 1000 with an offset of 200 ends 1200 ms after it was
  // built.
  int32_t lifeMs;
  int32_t offsetMs;
  EaseCurve curve;
  // The tick start the clock is run to before the line is read; the trajectory is built at 0 in
  // every case.
  int32_t atMs;
  float expectX;      // at the tick start
  float expectEndX;   // at the tick end (50 ms later)
  bool complete;
};

// Progress is the time since the offset over the length, held between 0 and 1. After the offset of
// 200, tick 700 gives (700 - 200) / 1000 = 0.5, so x is 5, and one tick later 0.55, so 5.5.
// Reversed takes the rest: at 250 it is 1 - 0.25, so x is 7.5. A zero length counts as progress 1,
// and an endless one as 0.
TEST(LineTrajectory, ProgressByEaseCurve) {
  // From (0, 0) to (10, 0), built at tick start 0.
  const LineCase cases[] = {
      {"linear half way", 1000, 0, EaseCurve::Linear, 500, 5.0f, 5.5f, false},
      {"linear at the end", 1000, 0, EaseCurve::Linear, 1000, 10.0f, 10.0f, true},
      {"zero life stands at the end", 0, 0, EaseCurve::Linear, 0, 10.0f, 10.0f, true},
      {"endless stands at the start", DeltaTime::INFINITY_MS, 0, EaseCurve::Linear, 500, 0.0f, 0.0f, false},
      {"before the offset", 1000, 200, EaseCurve::Linear, 100, 0.0f, 0.0f, false},
      {"after the offset", 1000, 200, EaseCurve::Linear, 700, 5.0f, 5.5f, false},
      {"begin keeps the start", 1000, 0, EaseCurve::Begin, 500, 0.0f, 0.0f, false},
      {"end keeps the end", 1000, 0, EaseCurve::End, 50, 10.0f, 10.0f, false},
      {"reversed runs back", 1000, 0, EaseCurve::Reversed, 250, 7.5f, 7.0f, false},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own world, because every line is to be built at 0 and the cases are not
    // in order of time.
    Clock clock;
    Held<LineTrajectory> line(LineTrajectory::Construct());
    line->FixedLifeTimeTrajectory::InitConstruct(clock.World(), At(0, 0), At(10, 0), DeltaTime(c.lifeMs),
                                                 DeltaTime(c.offsetMs), c.curve);
    clock.To(c.atMs);
    ExpectNear(line->Position(), Vector(c.expectX, 0), "position");
    ExpectNear(line->PositionTickEnd(), Vector(c.expectEndX, 0), "tick end");
    // Completion goes by the life and not by the place: with the End curve the line stands at its
    // end point at 50 ms and is still not complete.
    EXPECT_EQ(line->IsComplete(), c.complete);
    ExpectNear(line->StartPosition(), Vector(0, 0), "start");
    ExpectNear(line->EndPosition(), Vector(10, 0), "end");
  }
}

TEST(LineTrajectory, TangentIsHalfAsLongAtTheEnds) {
  Clock clock;
  Held<LineTrajectory> line(LineTrajectory::Construct());
  line->FixedLifeTimeTrajectory::InitConstruct(clock.World(), At(0, 0), At(10, 20), DeltaTime(1000), DeltaTime(0),
                                               EaseCurve::Linear);
  // The whole line is (10, 20). The tangent is 0.01 of it at either end and 0.02 of it in between,
  // so its length depends on the progress while its direction stays the same.
  ExpectNear(line->Tangent(), Vector(0.1f, 0.2f), "at the start");
  clock.To(500);
  ExpectNear(line->Tangent(), Vector(0.2f, 0.4f), "mid-flight");
  clock.To(1000);
  ExpectNear(line->Tangent(), Vector(0.1f, 0.2f), "at the end");
}

TEST(LineTrajectory, TimeScaleStretchesTheLife) {
  Clock clock;
  // The scale has to be set before the line is built, as it goes into the length of its life: 1000
  // ms x 2 = 2000 ms. At 500 the line is then at 500 / 2000 of the way, so x is 2.5.
  clock.rig.World->SetTrajectoryTimeScale(2.0f);
  Held<LineTrajectory> line(LineTrajectory::Construct());
  line->FixedLifeTimeTrajectory::InitConstruct(clock.World(), At(0, 0), At(10, 0), DeltaTime(1000), DeltaTime(0),
                                               EaseCurve::Linear);
  EXPECT_EQ(line->TimeScale(), 2.0f);
  EXPECT_EQ(line->Life()->LifeTime(), DeltaTime(2000));
  clock.To(500);
  ExpectNear(line->Position(), Vector(2.5f, 0), "a quarter");
  // An endless life stays endless, whatever the scale.
  Held<LineTrajectory> endless(LineTrajectory::Construct());
  endless->FixedLifeTimeTrajectory::InitConstruct(clock.World(), At(0, 0), At(10, 0), DeltaTime::Infinity(),
                                                  DeltaTime(0), EaseCurve::Linear);
  EXPECT_EQ(endless->Life()->LifeTime(), DeltaTime::Infinity());
  // The same check without stretching: an endless life must come through a scale of 1 as well, and
  // must not read as complete.
  clock.rig.World->SetTrajectoryTimeScale(1.0f);
  Held<LineTrajectory> one(LineTrajectory::Construct());
  one->FixedLifeTimeTrajectory::InitConstruct(clock.World(), At(0, 0), At(10, 0), DeltaTime::Infinity(),
                                              DeltaTime(0), EaseCurve::Linear);
  EXPECT_EQ(one->Life()->LifeTime(), DeltaTime::Infinity());
  EXPECT_FALSE(one->IsComplete());
}

TEST(LineTrajectory, FollowsMovingEntitiesAndChangesPlacement) {
  Clock clock;
  auto* a = clock.rig.Spawn(EntityId(101), PlayerRole(1, 0), UnitClassType::Hero, Vector(0, 0));
  auto* b = clock.rig.Spawn(EntityId(102), PlayerRole(2, 0), UnitClassType::Hero, Vector(10, 0));
  Held<LineTrajectory> line(LineTrajectory::Construct());
  // The ends are given as entities, so the line looks up where they stand whenever it is read,
  // rather than keeping the places they had when it was built.
  line->FixedLifeTimeTrajectory::InitConstruct(clock.World(), UniversalTarget::CreateEntity(EntityId(101)),
                                               UniversalTarget::CreateEntity(EntityId(102)), DeltaTime(1000),
                                               DeltaTime(0), EaseCurve::Linear);
  clock.To(500);
  ExpectNear(line->Position(), Vector(5, 0), "between the units");
  // Both units move within tick 500. The progress stays 0.5, so the very next read, without a new
  // tick, is the middle between (0, 10) and (20, 10).
  b->TrustedSelfMove(DeltaTime(0), Vector(20, 10), Geom2d::Rotation::Identity);
  a->TrustedSelfMove(DeltaTime(0), Vector(0, 10), Geom2d::Rotation::Identity);
  ExpectNear(line->Position(), Vector(10, 10), "stretched with them");
  EXPECT_TRUE(line->CanChangePlacement());
  // Only the ends are replaced; the life runs on. Still at half way, the line is now at (0, 2),
  // between (0, 0) and (0, 4).
  line->ChangePlacement(At(0, 0), At(0, 4));
  ExpectNear(line->Position(), Vector(0, 2), "placed anew");

  Held<PointTrajectory> point(PointTrajectory::Construct());
  point->InitConstruct(clock.World(), At(1, 1), At(3, 3), DeltaTime(1000), Vector::Zero);
  // A point accepts the call but keeps its own end target (3, 3), so code that places trajectories
  // anew cannot count on every kind moving.
  point->ChangePlacement(At(0, 0), At(9, 9));
  ExpectNear(point->Position(), Vector(3, 3), "a point stays");
}

TEST(LineTrajectory, FollowTrajectoriesStandInForTheTargets) {
  Clock clock;
  Held<PointTrajectory> anchor(PointTrajectory::Construct());
  // A point stands at its end target, so the anchor is at (4, 0) from the start; its first target
  // (0, 0) plays no part.
  anchor->InitConstruct(clock.World(), At(0, 0), At(4, 0), DeltaTime(1000), Vector::Zero);
  Held<MoveToTargetTrajectory> chase(MoveToTargetTrajectory::Construct());
  chase->InitConstruct(clock.World(), At(0, 0), At(100, 0), DeltaTime::Infinity(), DeltaTime(0), FLT_MAX, 10.0f,
                       0.0f, false);
  Held<LineTrajectory> line(LineTrajectory::Construct());
  // Each target is followed by the trajectory that may stand in for it. The first end has both
  // (-50, 0) and the anchor, and the anchor wins; the second has none, so (50, 0) counts.
  line->FixedLifeTimeTrajectory::InitConstruct(clock.World(), At(-50, 0), anchor.p, At(50, 0), nullptr,
                                               DeltaTime(1000), DeltaTime(0), EaseCurve::Linear);
  EXPECT_TRUE(line->IsDeterministic());
  clock.To(500);
  ExpectNear(line->FromPosition(), Vector(4, 0), "the anchor, not the target");
  // Between x = 4 and x = 50 the middle is 27. Had the target at -50 been used, the line would be
  // at 0.
  ExpectNear(line->Position(), Vector(27, 0), "half way from the anchor");
  // One reference is the test's, one the line's own. A copy of the line takes another on the same
  // anchor instead of copying the anchor, hence 3 below.
  EXPECT_EQ(anchor->RefCount(), 2);
  Held<Trajectory> copy(line->Clone());
  EXPECT_EQ(anchor->RefCount(), 3);
  (void)chase;
}

TEST(PointTrajectory, TangentByOrientation) {
  Clock clock;
  clock.rig.Spawn(EntityId(101), PlayerRole(1, 0), UnitClassType::Hero, Vector(2, 3));
  struct Row {
    const char* name;
    UniversalTarget to;
    // The direction handed to InitConstruct. It serves as the tangent but does not count as an
    // orientation: HasOrientation is true just for targets that have a direction themselves, a
    // position with a direction or an entity.
    Vector fixed;
    Vector tangent;
    bool oriented;
  };
  const Row rows[] = {
      {"bare position", At(2, 3), Vector::Zero, Vector(0, 0), false},
      {"fixed direction", At(2, 3), Vector(0, 1), Vector(0, 1), false},
      {"position with a direction", UniversalTarget::CreatePositionDirection(Vector(2, 3), Vector(0, -1)),
       Vector::Zero, Vector(0, -1), true},
      {"entity facing right", UniversalTarget::CreateEntity(EntityId(101)), Vector::Zero, Vector(1, 0), true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Held<PointTrajectory> point(PointTrajectory::Construct());
    // The start target (-7, -7) is there to show that a point does not use it: both its start and
    // its position are the end target.
    point->InitConstruct(clock.World(), At(-7, -7), row.to, DeltaTime(500), row.fixed);
    EXPECT_EQ(point->HasOrientation(), row.oriented);
    ExpectNear(point->Position(), Vector(2, 3), "stands at its end target");
    ExpectNear(point->FromPosition(), Vector(2, 3), "its start is its end");
    ExpectNear(point->PositionTickEnd(), Vector(2, 3), "tick end");
    ExpectNear(point->Tangent(), row.tangent, "tangent");
    Held<Trajectory> copy(point->Clone());
    // The copy's start target has the type of the original's end target, so a copied entity point
    // still refers to an entity and not to the place where it stood.
    EXPECT_EQ(copy->From().Type(), row.to.Type()) << "a copy starts at the end target";
    ExpectNear(copy->FromPosition(), Vector(2, 3), "copy start");
    ExpectNear(copy->Tangent(), row.tangent, "copy tangent");
  }
}

TEST(Trajectory, NormalAndDistances) {
  Clock clock;
  struct Row {
    Vector tangent;
    // The tangent (x, y) turned to (y, -x) and brought to length 1: (3, 4) gives (4, -3) / 5 =
    // (0.8, -0.6). A zero tangent gives a zero normal, not a division by zero.
    Vector normal;
    Vector probe;
    // The probe's offset from the position, projected on the normal, so it has a sign: negative on
    // the left of the direction of travel. For tangent (1, 0) and probe (0, 1) it is (0, 1) . (0,
    // -1) = -1. The plain distance in from has no sign.
    float toRay;
    float from;
  };
  const Row rows[] = {
      {Vector(1, 0), Vector(0, -1), Vector(0, 1), -1.0f, 1.0f},
      {Vector(0, 1), Vector(1, 0), Vector(2, 0), 2.0f, 2.0f},
      {Vector(3, 4), Vector(0.8f, -0.6f), Vector(3, 4), 0.0f, 5.0f},
      {Vector(-2, 0), Vector(0, 1), Vector(0, 3), 3.0f, 3.0f},
      {Vector(0, 0), Vector(0, 0), Vector(0, 0), 0.0f, 0.0f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.tangent.x << "," << row.tangent.y);
    Held<PointTrajectory> point(PointTrajectory::Construct());
    point->InitConstruct(clock.World(), At(0, 0), At(0, 0), DeltaTime(500), row.tangent);
    ExpectNear(point->Normal(), row.normal, "normal");
    EXPECT_NEAR(point->DistanceToRay(row.probe), row.toRay, NEAR);
    EXPECT_NEAR(point->DistanceFrom(row.probe), row.from, NEAR);
  }
}

// ---------------------------------------------------------------------------
// Move to target

TEST(MoveToTargetTrajectory, ChasesAtItsSpeed) {
  // (0, 0) to (10, 0) at 10 units per second: 0.5 per tick; the tick-end
  // position runs one tick ahead.
  Clock clock;
  Held<MoveToTargetTrajectory> chase(MoveToTargetTrajectory::Construct());
  // After the two targets come life, start offset, distance limit, speed, acceleration and the
  // flag that keeps it going after arrival. FLT_MAX as the distance limit and an endless life
  // leave arrival as what ends this chase.
  chase->InitConstruct(clock.World(), At(0, 0), At(10, 0), DeltaTime::Infinity(), DeltaTime(0), FLT_MAX, 10.0f, 0.0f,
                       false);
  // The chase steps on from the place of the tick before, so it has to be read in each tick
  // between the rows, not just at the rows' times.
  clock.ReadEachTick(chase.p);
  struct Row {
    int32_t at;
    float x, xEnd;
    bool complete;
  };
  // At 950 the tick-end position is already on the target, but the chase is not complete: that
  // needs the tick-start position to arrive, at 1000. From then on both stay at 10, without
  // overshooting.
  const Row rows[] = {{0, 0.0f, 0.5f, false},  {50, 0.5f, 1.0f, false},     {500, 5.0f, 5.5f, false},
                      {950, 9.5f, 10.0f, false}, {1000, 10.0f, 10.0f, true}, {1500, 10.0f, 10.0f, true}};
  for (const Row& row : rows) {
    clock.To(row.at);
    SCOPED_TRACE(row.at);
    ExpectNear(chase->Position(), Vector(row.x, 0), "position");
    ExpectNear(chase->PositionTickEnd(), Vector(row.xEnd, 0), "tick end");
    EXPECT_EQ(chase->IsComplete(), row.complete);
  }
  // Compared exactly: on arrival the position becomes the target itself, not the sum of twenty
  // steps.
  EXPECT_EQ(chase->Position(), Vector(10, 0)) << "lands exactly on the target";
  EXPECT_NEAR(chase->Distance(), 10.0f, NEAR);
  // Progress along a share of the life has no meaning for a chase, so it stays 0 even after
  // arrival; nor can its ends be replaced, unlike those of a line.
  EXPECT_EQ(chase->CurProgress(), 0.0f);
  EXPECT_FALSE(chase->CanChangePlacement());
}

TEST(MoveToTargetTrajectory, ReadsOfOneTickAdvanceOnce) {
  Clock clock;
  Held<MoveToTargetTrajectory> chase(MoveToTargetTrajectory::Construct());
  chase->InitConstruct(clock.World(), At(0, 0), At(10, 0), DeltaTime::Infinity(), DeltaTime(0), FLT_MAX, 10.0f, 0.0f,
                       false);
  clock.ReadEachTick(chase.p);
  clock.To(100);
  // Two steps of 0.5 give 1.0 at tick 100. If a read advanced the chase, the second round would
  // see 1.5; mixing the kinds of read checks that none of them moves it.
  for (int i = 0; i < 5; ++i) {
    ExpectNear(chase->Position(), Vector(1.0f, 0), "position");
    ExpectNear(chase->PositionTickEnd(), Vector(1.5f, 0), "tick end");
    (void)chase->Tangent();
    (void)chase->IsComplete();
  }
}

TEST(MoveToTargetTrajectory, EdgeCases) {
  struct Case {
    const char* name;
    Vector to;
    int32_t lifeMs;
    // The limit is on the distance flown: at 0.5 per tick a limit of 3 is reached at 300 ms, while
    // at 250 the chase is at 2.5 and still running.
    float maxDistance, velocity, acceleration;
    // When set, arrival does not complete the chase. With 1 unit at speed 10 it arrives at 100 ms,
    // waits on the target, and is complete when its life of 500 ms is over.
    bool dontComplete;
    int32_t at;
    Vector expect;
    bool complete;
  };
  const Case cases[] = {
      // Remaining 0.500005 with a step of 0.5: within 0.00001, it lands.
      {"arrival within the tolerance", Vector(1.000005f, 0), DeltaTime::INFINITY_MS, FLT_MAX, 10, 0, false, 100,
       Vector(1.000005f, 0), true},
      {"distance limit stops it", Vector(10, 0), DeltaTime::INFINITY_MS, 3.0f, 10, 0, false, 300, Vector(3, 0), true},
      {"before the limit", Vector(10, 0), DeltaTime::INFINITY_MS, 3.0f, 10, 0, false, 250, Vector(2.5f, 0), false},
      {"zero speed stays", Vector(10, 0), DeltaTime::INFINITY_MS, FLT_MAX, 0, 0, false, 1000, Vector(0, 0), false},
      {"zero speed ends with its life", Vector(10, 0), 300, FLT_MAX, 0, 0, false, 300, Vector(0, 0), true},
      {"zero length arrives at once", Vector(0, 0), DeltaTime::INFINITY_MS, FLT_MAX, 10, 0, false, 0, Vector(0, 0),
       true},
      // s = a t^2 / 2 with a = 10: 0.05 at 0.1 s.
      {"accelerates", Vector(10, 0), DeltaTime::INFINITY_MS, FLT_MAX, 0, 10, false, 100, Vector(0.05f, 0), false},
      {"keeps chasing after arrival", Vector(1, 0), 500, FLT_MAX, 10, 0, true, 300, Vector(1, 0), false},
      {"then ends with its life", Vector(1, 0), 500, FLT_MAX, 10, 0, true, 500, Vector(1, 0), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Clock clock;
    Held<MoveToTargetTrajectory> chase(MoveToTargetTrajectory::Construct());
    chase->InitConstruct(clock.World(), At(0, 0), UniversalTarget::CreatePosition(c.to), DeltaTime(c.lifeMs),
                         DeltaTime(0), c.maxDistance, c.velocity, c.acceleration, c.dontComplete);
    // Reads the chase once in every tick from 0 on, since a skipped tick would be a skipped step.
    for (int32_t t = 0; t <= c.at; t += 50) {
      clock.To(t);
      (void)chase->Position();
    }
    // A finished chase must stand exactly on its target, its limit or its start; one still under
    // way is a sum of steps and is compared within the tolerance.
    if (c.complete) {
      EXPECT_EQ(chase->Position(), c.expect);
    } else {
      ExpectNear(chase->Position(), c.expect, "position");
    }
    EXPECT_EQ(chase->IsComplete(), c.complete);
  }
}

TEST(MoveToTargetTrajectory, ChasesAMovingTarget) {
  Clock clock;
  auto* target = clock.rig.Spawn(EntityId(102), PlayerRole(2, 0), UnitClassType::Hero, Vector(10, 0));
  Held<MoveToTargetTrajectory> chase(MoveToTargetTrajectory::Construct());
  chase->InitConstruct(clock.World(), At(0, 0), UniversalTarget::CreateEntity(EntityId(102)), DeltaTime::Infinity(),
                       DeltaTime(0), FLT_MAX, 10.0f, 0.0f, false);
  clock.ReadEachTick(chase.p);
  clock.To(100);
  ExpectNear(chase->Position(), Vector(1, 0), "toward (10, 0)");
  // The unit moves after the chase was read in tick 100, yet the step to 150 already goes to the
  // new place: from (1, 0) straight up by 0.5, with nothing left of the old direction.
  target->TrustedSelfMove(DeltaTime(0), Vector(1, 10), Geom2d::Rotation::Identity);
  clock.To(150);
  // Re-aimed at (1, 10): straight up by 0.5.
  ExpectNear(chase->Position(), Vector(1, 0.5f), "re-aimed");
  ExpectNear(chase->Tangent(), Vector(0, 10), "tangent toward the new place");
}

TEST(MoveToTargetTrajectory, StartOffsetKeepsItAtTheStart) {
  Clock clock;
  auto* from = clock.rig.Spawn(EntityId(101), PlayerRole(1, 0), UnitClassType::Hero, Vector(0, 0));
  Held<MoveToTargetTrajectory> chase(MoveToTargetTrajectory::Construct());
  // The 200 ms wait applies to the flight alone. During it the chase stands on its start target,
  // here a unit that can still move.
  chase->InitConstruct(clock.World(), UniversalTarget::CreateEntity(EntityId(101)), At(10, 0), DeltaTime::Infinity(),
                       DeltaTime(200), FLT_MAX, 10.0f, 0.0f, false);
  clock.ReadEachTick(chase.p);
  clock.To(100);
  ExpectNear(chase->Position(), Vector(0, 0), "waits at the start");
  // Moved during the wait, so the flight starts from (2, 0); 100 ms after the wait it is at 2 + 10
  // x 0.1 = 3.
  from->TrustedSelfMove(DeltaTime(0), Vector(2, 0), Geom2d::Rotation::Identity);
  clock.To(150);
  ExpectNear(chase->Position(), Vector(2, 0), "follows the start until the offset passed");
  clock.To(200);
  ExpectNear(chase->Position(), Vector(2, 0), "starts from there");
  clock.To(300);
  ExpectNear(chase->Position(), Vector(3, 0), "100 ms of flight");
}

// ---------------------------------------------------------------------------
// Parabolic arcs

struct ArcParams {
  float angle = 45.0f;
  float power = 10.0f;
  // Lets the arc work out the power it needs to reach the target instead of using the given one.
  // Without it the other power rules below are not exercised.
  bool adjust = false;
  // With adjust, the given power is a lower bound: if 10 is needed and 12 given, 12 is used.
  bool startLimit = false;
  bool noAdjustLimit = false;
  // With adjust, ties the life to the time of flight, so the arc ends at the target. Where that
  // time cannot be worked out, the life stays as given.
  bool fixTarget = false;
  // Negative pulls down, since y points up.
  float gravity = -10.0f;
  // Caps the adjusted power and also the speed in flight.
  float speedLimit = 100.0f;
  CollisionMode mode = CollisionMode::NoCollisions;
  bool isUnit = false;
  int32_t lifeMs = DeltaTime::INFINITY_MS;
  Vector from = Vector(0, 0);
  Vector to = Vector(10, 0);
};

// Returns a new arc with one reference, which the caller must release. The role matters for the
// collision masks, as they depend on the caster's team.
ParabolicTrajectory* Arc(IServerWorld& world, const ArcParams& p, PlayerRole caster = PlayerRole(2, 0)) {
  ParabolicTrajectory* arc = ParabolicTrajectory::Construct();
  arc->InitConstruct(world, caster, UniversalTarget::CreatePosition(p.from), UniversalTarget::CreatePosition(p.to),
                     DeltaTime(p.lifeMs), DeltaTime(0), p.angle, p.power, p.adjust, p.startLimit, p.noAdjustLimit,
                     p.fixTarget, p.gravity, p.speedLimit, p.mode, p.isUnit);
  return arc;
}

TEST(ParabolicTrajectory, FliesTheArc) {
  // 45 degrees at 10: v = (7.0711, 7.0711); y = 7.0711 t - 5 t^2, and each
  // step adds the half-gravity term, so the ticks land on the curve.
  Clock clock;
  Held<ParabolicTrajectory> arc(Arc(clock.World(), ArcParams{}));
  // An arc, like a chase, is built up step by step, so every tick has to be read.
  clock.ReadEachTick(arc.p);
  struct Row {
    int32_t at;
    Vector pos;
  };
  const Row rows[] = {{0, Vector(0, 0)},
                      {50, Vector(0.353553f, 0.341053f)},
                      {500, Vector(3.535534f, 2.285534f)},
                      {1000, Vector(7.071068f, 2.071068f)}};
  for (const Row& row : rows) {
    clock.To(row.at);
    SCOPED_TRACE(row.at);
    ExpectNear(arc->Position(), row.pos, "position");
  }
  // The apex is at t = 0.7071 s: the tangent points down after it.
  EXPECT_LT(arc->Tangent().y, 0.0f);
  // Neither the target nor the ground ends this arc: its life is endless and it does not collide,
  // so it is still running at 1000.
  EXPECT_FALSE(arc->IsComplete());
  EXPECT_FALSE(arc->IsFailed());
}

TEST(ParabolicTrajectory, ApexOfAVerticalShot) {
  // Straight up at 10 against gravity -10: the speed turns at 1 s, height 5.
  Clock clock;
  ArcParams p;
  // At 90 degrees the whole power goes upward. The cosine need not be exactly 0 in floats, so x is
  // checked within the tolerance too.
  p.angle = 90.0f;
  p.to = Vector(0, 5);
  Held<ParabolicTrajectory> arc(Arc(clock.World(), p));
  clock.ReadEachTick(arc.p);
  clock.To(950);
  EXPECT_GT(arc->Tangent().y, 0.0f);
  clock.To(1000);
  EXPECT_NEAR(arc->Position().y, 5.0f, NEAR);
  EXPECT_NEAR(arc->Position().x, 0.0f, NEAR);
  // At 1050 the speed is 0 and the tangent keeps its last direction.
  clock.To(1050);
  EXPECT_GT(arc->Tangent().y, 0.0f);
  clock.To(1100);
  EXPECT_LT(arc->Tangent().y, 0.0f);
}

TEST(ParabolicTrajectory, PowerAdjustment) {
  struct Case {
    const char* name;
    ArcParams p;
    float power;
    int32_t lifeMs;
  };
  // Starts from the default arc and changes just what the case is about, so each row shows only
  // its differences.
  auto make = [](std::function<void(ArcParams&)> f) {
    ArcParams p;
    f(p);
    return p;
  };
  const Case cases[] = {
      {"vertical above: sqrt(-2 g h)", make([](ArcParams& p) {
         // The power that just reaches height 5 is sqrt(2 x 10 x 5) = 10, and it replaces the
         // given 3. Without a fixed target the life stays endless.
         p.angle = 90;
         p.adjust = true;
         p.to = Vector(0, 5);
         p.power = 3;
       }),
       10.0f, DeltaTime::INFINITY_MS},
      {"vertical with a fixed target lives to the apex", make([](ArcParams& p) {
         // The speed of 10 is used up by gravity after 10 / 10 = 1 s, which is the life of 1000
         // ms.
         p.angle = 90;
         p.adjust = true;
         p.fixTarget = true;
         p.to = Vector(0, 5);
       }),
       10.0f, 1000},
      {"vertical with a horizontal offset keeps its power", make([](ArcParams& p) {
         // The vertical rule asks for the same x exactly: an offset of 0.00001 is already too
         // much, and both power and life stay as given.
         p.angle = 90;
         p.adjust = true;
         p.fixTarget = true;
         p.to = Vector(0.00001f, 5);
         p.power = 3;
       }),
       3.0f, DeltaTime::INFINITY_MS},
      {"vertical below cannot be reached", make([](ArcParams& p) {
         // Below the start the height is negative and there is no square root to take, so the
         // given power of 3 stays.
         p.angle = 90;
         p.adjust = true;
         p.to = Vector(0, -5);
         p.power = 3;
       }),
       3.0f, DeltaTime::INFINITY_MS},
      {"unreachable at the limit when asked", make([](ArcParams& p) {
         // The same target out of reach, but now the power goes to the speed limit of 7 instead of
         // staying at 3.
         p.angle = 90;
         p.adjust = true;
         p.noAdjustLimit = true;
         p.startLimit = true;
         p.to = Vector(0, -5);
         p.power = 3;
         p.speedLimit = 7;
       }),
       7.0f, DeltaTime::INFINITY_MS},
      // k = 1, e = (0 - 10) / -10 = 1: sqrt(2 / 2) x 10; flight 10 / (cos 45 x 10) = 1.41421 s.
      {"45 degrees over 10", make([](ArcParams& p) {
         p.adjust = true;
         p.fixTarget = true;
       }),
       10.0f, 1414},
      {"the limit caps it", make([](ArcParams& p) {
         // Reaching the target takes 10 here, but the limit of 8 goes first, so this arc falls
         // short.
         p.adjust = true;
         p.speedLimit = 8;
       }),
       8.0f, DeltaTime::INFINITY_MS},
      {"a start limit keeps the larger power", make([](ArcParams& p) {
         p.adjust = true;
         p.startLimit = true;
         p.power = 12;
       }),
       12.0f, DeltaTime::INFINITY_MS},
      // Zero gravity: no power reaches the apex, which is never reached.
      {"zero gravity straight up lives for ever", make([](ArcParams& p) {
         p.angle = 90;
         p.adjust = true;
         p.fixTarget = true;
         p.gravity = 0;
         p.to = Vector(0, 5);
       }),
       10.0f, DeltaTime::INFINITY_MS},
      {"zero gravity at 45 degrees flies to the abscissa", make([](ArcParams& p) {
         // Without gravity there is no curve to solve, and the given power of 10 stays. The flight
         // along x still takes 10 / 7.0711 = 1.414 s, so the life is finite, unlike straight up.
         p.adjust = true;
         p.fixTarget = true;
         p.gravity = 0;
       }),
       10.0f, 1414},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Clock clock;
    Held<ParabolicTrajectory> arc(Arc(clock.World(), c.p));
    (void)arc->Position();
    EXPECT_NEAR(arc->Power(), c.power, NEAR);
    EXPECT_EQ(arc->Life()->LifeTime(), DeltaTime(c.lifeMs));
  }
}

TEST(ParabolicTrajectory, ZeroSpeedLimitLeavesOnlyTheHalfGravityTerm) {
  Clock clock;
  ArcParams p;
  // The limit holds for the speed in flight even when the power is not adjusted. The half-gravity
  // term is added to the position apart from the speed, so the arc still sinks while its velocity
  // reads zero.
  p.speedLimit = 0;
  Held<ParabolicTrajectory> arc(Arc(clock.World(), p));
  clock.ReadEachTick(arc.p);
  clock.To(500);
  // Ten steps of 0.05 s, each -10 x 0.0025 / 2.
  ExpectNear(arc->Position(), Vector(0, -0.125f), "position");
  EXPECT_EQ(arc->VelocityVector(), Vector(0, 0));
}

TEST(ParabolicTrajectory, FixedTargetLandsOnTheEndPoint) {
  Clock clock;
  ArcParams p;
  p.adjust = true;
  p.fixTarget = true;
  Held<ParabolicTrajectory> arc(Arc(clock.World(), p));
  clock.ReadEachTick(arc.p);
  // The flight lasts 1414 ms, so 1400 is the last tick in the air and 1450 the first one past the
  // end.
  clock.To(1400);
  EXPECT_FALSE(arc->IsComplete());
  clock.To(1450);
  // The curve itself would be at about (10.25, -0.26) by 1450; the arc is put on its end point
  // instead. Ending this way is a completion and not a failure.
  EXPECT_EQ(arc->Position(), Vector(10, 0));
  EXPECT_TRUE(arc->IsComplete());
  EXPECT_FALSE(arc->IsFailed());
}

TEST(ParabolicTrajectory, CollisionMasksByMode) {
  Clock clock;
  struct Row {
    CollisionMode mode;
    bool isUnit;
    PlayerRole caster;
    // With the bottom side transparent the two masks differ by 8 in each row: 9 and 1, 10 and 2,
    // 12 and 4. With all directions they are equal, and without collisions both are 0. For units
    // the masks also change with the caster's team.
    int32_t excluded, included;
  };
  const Row rows[] = {
      // The rig's battle teams 1 and 2 are the roles (2, x) and (3, x).
      {CollisionMode::BottomSideTransparent, true, PlayerRole(2, 0), 9, 1},
      {CollisionMode::BottomSideTransparent, true, PlayerRole(3, 0), 10, 2},
      {CollisionMode::BottomSideTransparent, false, PlayerRole(2, 0), 12, 4},
      {CollisionMode::AllDirections, true, PlayerRole(3, 0), 10, 10},
      {CollisionMode::AllDirections, false, PlayerRole(2, 0), 12, 12},
      {CollisionMode::NoCollisions, true, PlayerRole(2, 0), 0, 0},
  };
  for (const Row& row : rows) {
    ArcParams p;
    p.mode = row.mode;
    p.isUnit = row.isUnit;
    Held<ParabolicTrajectory> arc(Arc(clock.World(), p, row.caster));
    EXPECT_EQ(int32_t(arc->CollisionTeamIDExcluded()), row.excluded) << int(row.mode) << row.isUnit;
    EXPECT_EQ(int32_t(arc->CollisionTeamIDIncluded()), row.included) << int(row.mode) << row.isUnit;
  }
}

TEST(ParabolicTrajectory, StopsAtAWallAndFails) {
  Testing::Battle::Level level;
  // Centred at x = 5.25 and 1 wide, the box has its near face at 5.25 - 0.5 = 4.75, and it is tall
  // enough to cover the flight at height 1.
  level.Box(1, Vector(5.25f, 0), Vector(1, 20));
  // The level's movement is owned here and only lent to the rigs by pointer. Declared before the
  // clocks, it outlives them.
  auto movement = level.Build();
  Clock clock;
  clock.rig.Shared->Movement = movement.get();
  struct Row {
    CollisionMode mode;
    bool fails;
    float x;
  };
  // At 10 units per second level with gravity 0, the face at 4.75 is met in
  // the step from 4.5 to 5.0 (tick start 500); the arc stops 0.001 before it.
  const Row rows[] = {{CollisionMode::AllDirections, true, 4.749f}, {CollisionMode::NoCollisions, false, 5.0f}};
  for (const Row& row : rows) {
    SCOPED_TRACE(int(row.mode));
    Clock run;
    run.rig.Shared->Movement = movement.get();
    ArcParams p;
    // Angle 0 and gravity 0 make a level flight at 0.5 per tick, so x alone tells where it
    // stopped.
    p.angle = 0;
    p.gravity = 0;
    p.mode = row.mode;
    p.from = Vector(0, 1);
    p.to = Vector(10, 1);
    Held<ParabolicTrajectory> arc(Arc(run.World(), p));
    run.ReadEachTick(arc.p);
    run.To(450);
    EXPECT_FALSE(arc->IsComplete());
    run.To(500);
    EXPECT_NEAR(arc->Position().x, row.x, NEAR);
    EXPECT_NEAR(arc->Position().y, 1.0f, NEAR);
    // Hitting the wall both completes the arc and marks it as failed, which tells it apart from
    // one that reached its target. Without collisions it flies on to 5.0.
    EXPECT_EQ(arc->IsComplete(), row.fails);
    EXPECT_EQ(arc->IsFailed(), row.fails);
    // The rig gets its own movement back before it goes out of scope.
    run.rig.Shared->Movement = &run.rig.Movement;
  }
  clock.rig.Shared->Movement = &clock.rig.Movement;
}

// ---------------------------------------------------------------------------
// Wire

std::vector<uint8_t> Write(Trajectory* trajectory) {
  // Both Write and Read register the models, so each works on its own and in any order.
  TrajectoryWire::RegisterSyncModels();
  auto factory = P2PSyncModels::ConstructModelFactory();
  Serializer::DataWriter writer(*factory);
  // AddTrajectory is used for writing and reading alike and takes a pointer variable, which a
  // reader fills in; hence the local copy.
  ITrajectory* field = trajectory;
  EXPECT_TRUE(TrajectoryWire::AddTrajectory(writer, field));
  return writer.ToArray();
}

// The caller owns what comes back and must release it, also when whole is false: a failed read can
// still return a trajectory that was partly filled. Null means that none was made.
ITrajectory* Read(const std::vector<uint8_t>& bytes, bool* whole = nullptr) {
  TrajectoryWire::RegisterSyncModels();
  auto factory = P2PSyncModels::ConstructModelFactory();
  Serializer::DataReader reader(*factory, nullptr);
  reader.Reader.Reset(bytes, 0, int32_t(bytes.size()));
  ITrajectory* field = nullptr;
  bool ok = false;
  try {
    ok = TrajectoryWire::AddTrajectory(reader, field);
  } catch (const std::exception&) {
    // The reader raises on bytes that end early; what was read is given back.
    ok = false;
  }
  // A read is whole only if it succeeded and used up every byte, so bytes left over at the end
  // count as a failure too.
  if (whole != nullptr) *whole = ok && reader.IsEndOfBuffer();
  return field;
}

TEST(TrajectoryWire, LineBytes) {
  Clock clock;
  clock.To(100);
  Held<LineTrajectory> line(LineTrajectory::Construct());
  line->FixedLifeTimeTrajectory::InitConstruct(clock.World(), At(0, 0), At(10, 0), DeltaTime(1000), DeltaTime(0),
                                               EaseCurve::Reversed);
  clock.To(300);
  // Numbers are little-endian: 10.0f is 0x41200000 and goes out as 0, 0, 0x20, 0x41. The start is
  // written relative to the writer's tick, 100 - 300 = -200, or 0xFFFFFF38, so the reader does not
  // need the writer's clock. Each absent follow trajectory takes two bytes of 0xFF.
  const std::vector<uint8_t> expected = {
      75,   0,                                        // LineTrajectory
      1,    0,    0,    0, 0, 0, 0, 0, 0,             // from: a position (0, 0)
      1,    0,    0,    0x20, 0x41, 0, 0, 0, 0,       // to: a position (10, 0)
      73,   0,                                        // LifeTimeProvider
      0x38, 0xFF, 0xFF, 0xFF,                         // began 200 ms before the writer's tick
      0xE8, 3,    0,    0,                            // 1000 ms
      0xFF, 0xFF, 0xFF, 0xFF,                         // no follow trajectories
      3,                                              // Reversed
  };
  EXPECT_EQ(Write(line.p), expected);
}

TEST(TrajectoryWire, ReadBackOnAPeerWithItsInterpolationBuffer) {
  Clock sender;
  sender.To(100);
  Held<LineTrajectory> line(LineTrajectory::Construct());
  line->FixedLifeTimeTrajectory::InitConstruct(sender.World(), At(0, 0), At(10, 0), DeltaTime(1000), DeltaTime(0),
                                               EaseCurve::Linear);
  sender.To(300);
  const std::vector<uint8_t> bytes = Write(line.p);
  Clock receiver;
  receiver.To(1000);
  bool whole = false;
  Held<ITrajectory> copy(Read(bytes, &whole));
  ASSERT_NE(copy.p, nullptr);
  EXPECT_TRUE(whole);
  // The bytes carry no world, so the copy has to be given the reader's one before its life and
  // position are read.
  copy->InitPostDeserialize(receiver.World(), DeltaTime(100));
  // Begun 200 ms before a point 100 ms before the reader's tick 1000.
  auto* life = dynamic_cast<Trajectory*>(copy.p)->Life();
  EXPECT_EQ(life->Start(), Time(900));
  // The 200 ms already flown are kept as a negative offset, not taken off the start. The life thus
  // began at 900 - 200 = 700, and at tick 1000 its age is 300.
  EXPECT_EQ(life->StartOffset(), DeltaTime(-200));
  EXPECT_EQ(life->Age(), DeltaTime(300));
  ExpectNear(copy->Position(), Vector(3, 0), "three tenths");
}

TEST(TrajectoryWire, RoundTripsOfEveryKindWriteTheSameBytes) {
  Clock clock;
  clock.To(200);
  // Keeps the reference from each Construct; they are given back by hand at the end.
  std::vector<Trajectory*> made;
  auto* point = PointTrajectory::Construct();
  point->InitConstruct(clock.World(), At(1, 2), UniversalTarget::CreatePositionDirection(Vector(3, 4), Vector(0, 1)),
                       DeltaTime(700), Vector(0.5f, 0.25f));
  made.push_back(point);
  auto* chase = MoveToTargetTrajectory::Construct();
  chase->InitConstruct(clock.World(), At(0, 0), point, At(5, 5), nullptr, DeltaTime(900), DeltaTime(50), 7.0f, 3.0f,
                       1.0f, true);
  made.push_back(chase);
  auto* arc = Arc(clock.World(), ArcParams{});
  made.push_back(arc);
  auto* line = LineTrajectory::Construct();
  // The line follows the chase and the arc, and the chase follows the point, so writing the line
  // also tests models nested two deep.
  line->FixedLifeTimeTrajectory::InitConstruct(clock.World(), At(0, 0), chase, At(1, 1), arc, DeltaTime(400),
                                               DeltaTime(0), EaseCurve::End);
  made.push_back(line);
  clock.To(400);
  for (Trajectory* t : made) (void)t->Position();
  for (Trajectory* t : made) {
    SCOPED_TRACE(typeid(*t).name());
    const std::vector<uint8_t> bytes = Write(t);
    bool whole = false;
    Held<ITrajectory> copy(Read(bytes, &whole));
    ASSERT_NE(copy.p, nullptr);
    EXPECT_TRUE(whole);
    EXPECT_EQ(typeid(*copy.p), typeid(*t));
    // The copy is written without InitPostDeserialize, so the bytes can come only from what was
    // read, and anything lost or changed on the way shows up as a difference.
    EXPECT_EQ(Write(dynamic_cast<Trajectory*>(copy.p)), bytes);
  }
  // The arrival flag does not travel.
  bool whole = false;
  // The byte comparison cannot show this, as neither side writes the flag: the original was built
  // with true and the copy reads false.
  Held<ITrajectory> chaseCopy(Read(Write(chase), &whole));
  EXPECT_FALSE(dynamic_cast<MoveToTargetTrajectory*>(chaseCopy.p)->DontCompleteWhenArrivedToTarget());
  for (Trajectory* t : made) t->Release();
}

TEST(TrajectoryWire, ANestedModelOfAnotherKindFailsTheRead) {
  Testing::LogCapture log;
  // A line whose follow trajectory slot names the life provider's row.
  std::vector<uint8_t> bytes = {75, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0,
                                73, 0, 0, 0, 0, 0, 0xE8, 3, 0, 0, 73, 0, 0, 0, 0, 0, 1, 0, 0, 0,
                                0xFF, 0xFF, 0};
  // Starts as true, so the check below also shows that Read has set it.
  bool whole = true;
  ITrajectory* read = Read(bytes, &whole);
  EXPECT_FALSE(whole);
  if (read != nullptr) read->Release();
  // Cut short anywhere: never a trajectory read whole.
  Clock clock;
  Held<LineTrajectory> line(LineTrajectory::Construct());
  line->FixedLifeTimeTrajectory::InitConstruct(clock.World(), At(0, 0), At(10, 0), DeltaTime(1000), DeltaTime(0),
                                               EaseCurve::Linear);
  const std::vector<uint8_t> good = Write(line.p);
  // The line takes 35 bytes, so this tries every shorter length from 0, no bytes at all, to 34.
  // The full length is left out because it reads whole.
  for (size_t n = 0; n < good.size(); ++n) {
    std::vector<uint8_t> cut(good.begin(), good.begin() + int64_t(n));
    bool ok = true;
    ITrajectory* t = Read(cut, &ok);
    EXPECT_FALSE(ok) << n;
    if (t != nullptr) t->Release();
  }
}

}  // namespace
