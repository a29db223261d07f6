// Areas anchored to a trajectory: offsets and turns mirrored for an anchor
// moving left, the axis of a standing anchor, sizes growing with the
// owner's age, rings that leave out what lies wholly inside, and the
// rectangle cut short at a wall.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "battle/common/abilitydata/PredicateRecords.h"
#include "battle/common/abilitydata/ValueRecords.h"
#include "battle/trusted/algorithms/GeomPredicates.h"
#include "battle/trusted/algorithms/Trajectories.h"
#include "battle/trusted/tests/TrustedSupport.h"
#include "testing/LogCapture.h"
#include "testing/trusted/AlgorithmRig.h"
#include "testing/trusted/TrustedTestNames.h"

namespace {

using namespace TrustedTestNames;
using namespace Shared::Battle::Trusted::Predicates::GeomPredicates;
using Anchor = Testing::Trusted::TrajectorySource;
using Vector = Geom2d::Vector;

// Absolute slack for coordinates that come out of float arithmetic; a radius that must be exactly
// 0 or exactly unchanged is compared without it.
constexpr float TOLERANCE = 1e-4f;

std::unique_ptr<FloatRuneStaticData> Float(float value) { return Rune<FloatRuneStaticData>({value}); }

// Builds a size whose base value is the plain number given, with no function behind it. The
// velocity is stored even when evolving is false, so SizesFollowTheOwnersAge can give a fixed size
// a velocity of 2 and expect it to have no effect.
std::unique_ptr<ValueEvolutionSData> Size(float value, bool evolving = false, float velocity = 0.0f) {
  auto size = std::make_unique<ValueEvolutionSData>(evolving);
  size->Value = std::make_unique<FloatValueEvaluatorSData>();
  size->Value->FunctionId = CompiledFunctionId::Invalid;
  size->Value->Value = Float(value);
  // Positive evolution keeps a size from going below 0.
  size->PositiveEvolution = Rune<BoolRuneStaticData>({true});
  // Counted per second of the owner's age: a value of 1 with velocity 2 is expected to measure 3
  // at an age of one second.
  size->Velocity = Float(velocity);
  size->Acceleration = Float(0.0f);
  return size;
}

// Provider id 0 refers to the anchor that Install appends to the root context, so the record means
// nothing until Install has run.
template <class R>
void Anchored(R& record, Vector offset, bool flipMirror) {
  record.TrajectoryProviderId = 0;
  record.Dx = Float(offset.x);
  record.Dy = Float(offset.y);
  record.FlipMirror = flipMirror;
}

// Each test adds its records to Data, calls Install and then builds areas against Owner. The order
// matters because Build needs both the installed records and a live owner. The fixture keeps the
// areas and lines it makes and releases them in TearDown.
class TrajectoryAreas : public ::testing::Test {
 protected:
  void SetUp() override {
    TestFat::Register();
    FatAlgorithmContextSData context;
    // The ids of the context and owner records are kept because each Install creates a fresh
    // context and owner from them.
    mContextId = Data.Add(43, context);
    FatAlgorithmSData owner;
    mOwnerId = Data.Add(TestFat::TypeId, owner);
    Rig.Tick();
  }
  void TearDown() override {
    // Areas go first since they were built against the owner, then the owner, then the
    // trajectories its anchor points to.
    for (BaseGeomPredicate* predicate : Built) predicate->Release();
    // Null when a test has already let its owner go, or when Install could not build one.
    if (Owner != nullptr) {
      Owner->Cancel();
      Owner->Tick();
      Owner->Release();
    }
    for (Trajectory* trajectory : Lines) trajectory->Release();
    Rig.Movement.HasWall = false;
    AlgorithmData::Uninstall();
    AlgoFactory::ResetTestRows();
  }
  // An anchor running from `from` towards `to` (a standing point when they
  // are equal), in a context that a live test owner holds.
  void Install(Vector from, Vector to) {
    Data.Install();
    StaticDataFactory::Instance();
    Trajectory* line = nullptr;
    // Two equal points give no direction to run along, so a standing anchor gets a trajectory
    // class of its own.
    if (from == to) {
      PointTrajectory* point = PointTrajectory::Construct();
      point->InitConstruct(*Rig.World, UniversalTarget::CreatePosition(from), UniversalTarget::CreatePosition(from),
                           DeltaTime(100000), Vector::Zero);
      line = point;
    } else {
      LineTrajectory* moving = LineTrajectory::Construct();
      // Slow on purpose of the numbers: 10 units in 100000 ms is 0.1 a second. Even so, 50 ms
      // moves the anchor by 0.005, more than TOLERANCE, so tests with a moving anchor measure from
      // the area's own position.
      moving->InitConstruct(*Rig.World, UniversalTarget::CreatePosition(from), UniversalTarget::CreatePosition(to),
                            DeltaTime(100000), DeltaTime(0), EaseCurve::Linear);
      line = moving;
    }
    Lines.push_back(line);
    // The context gets a bare pointer, so mAnchor has to outlive the owner that uses it. A second
    // Install replaces it, which is why the previous owner is released before that call.
    mAnchor = std::make_unique<Anchor>(line);
    FatAlgorithmContext* root = FatAlgorithmContext::CreateRootContext(nullptr, false, mContextId, *Rig.World);
    root->AppendDData(mAnchor.get());
    Owner = Rig.World->Factory().GetAlgoFactory().BuildFat<TestFat>(*root, mOwnerId, *root);
    ASSERT_NE(Owner, nullptr);
    ASSERT_TRUE(Owner->Start());
    Owner->Tick();
  }
  template <class T>
  T* Build(AlgorithmID id) {
    auto* built = Rig.World->Factory().GetAlgoFactory().Build<BaseGeomPredicate>(id, *Owner);
    // Build returns a value, so it cannot use the ASSERT macros, which need a void function. A
    // failure is recorded here and the caller still has to check the pointer for null.
    EXPECT_NE(built, nullptr);
    // Stored before the cast, so that an area of the wrong kind is still released in TearDown.
    if (built != nullptr) Built.push_back(built);
    auto* kind = dynamic_cast<T*>(built);
    EXPECT_NE(kind, nullptr);
    return kind;
  }
  // A unit the selection sees, at `at`.
  void Place(int32_t id, Vector at, UnitClassType type = UnitClassType::Minion) {
    auto* unit = Rig.Spawn(EntityId(id), PlayerRole(3, 0), type, at);
    // The unit takes part as a disc of radius 0.5, which decides the edge cases: at a distance of
    // 3.4 it still touches a circle of radius 3, because it reaches in to 2.9.
    auto* entry = Rig.World->GeometrySelectorCore().CreateObject(0.5f, unit);
    entry->SetPosition(at);
  }
  std::vector<int32_t> Inside(BaseGeomPredicate& area) {
    std::vector<IUnitImpl*> units;
    area.EnumerateUnits(true, units);
    std::vector<int32_t> ids;
    for (IUnitImpl* unit : units) ids.push_back(unit->Id().mId);
    // The tests compare which units are found and not their order, so the ids are sorted before
    // they are compared with a list.
    std::sort(ids.begin(), ids.end());
    return ids;
  }

  // Declared first and so destroyed last: the members below are gone before the world they were
  // used with.
  TrustedWorldRig Rig;
  AlgorithmData Data;
  AlgorithmID mContextId, mOwnerId;
  TestFat* Owner = nullptr;
  std::unique_ptr<Anchor> mAnchor;
  std::vector<Trajectory*> Lines;
  std::vector<BaseGeomPredicate*> Built;
};

// An anchor moving left turns the offset by 180 degrees, so (1, 0) becomes (-1, 0) and (0, 1)
// becomes (0, -1). FlipMirror also mirrors the offset across the direction of movement, which
// brings (0, 1) back to (0, 1) and leaves (1, 0) at (-1, 0). Moving right, neither step changes
// anything.
TEST_F(TrajectoryAreas, ACircleOffsetTurnsWithItsAnchorAndMirrorsOnlyWithFlipMirror) {
  struct Row {
    const char* name;
    Vector offset;
    bool left;
    bool flip;
    Vector expected;  // from the anchor
  };
  const Row rows[] = {
      {"ahead, moving left", Vector(1, 0), true, false, Vector(-1, 0)},
      {"ahead, moving left, mirrored", Vector(1, 0), true, true, Vector(-1, 0)},
      {"above, moving left: turned below", Vector(0, 1), true, false, Vector(0, -1)},
      {"above, moving left, mirrored: stays above", Vector(0, 1), true, true, Vector(0, 1)},
      {"above, moving right, mirrored", Vector(0, 1), false, true, Vector(0, 1)},
  };
  std::vector<AlgorithmID> ids;
  for (const Row& row : rows) {
    CircleGeomPredicateSData circle;
    Anchored(circle, row.offset, row.flip);
    circle.Radius = Size(1.0f);
    ids.push_back(Data.Add(103, circle));
  }
  // One anchor serves all rows of the same direction. The records for both directions were added
  // above, before the first Install.
  for (bool left : {true, false}) {
    Install(Vector(5, 5), left ? Vector(-5, 5) : Vector(15, 5));
    for (size_t i = 0; i < std::size(rows); ++i) {
      const Row& row = rows[i];
      if (row.left != left) continue;
      SCOPED_TRACE(row.name);
      auto* area = Build<CircleGeomPredicate>(ids[i]);
      ASSERT_NE(area, nullptr);
      Geom2d::Circle shape;
      const Geom2d::Circle region = area->CalcGeometry(shape);
      const Vector centre(shape.x, shape.y);
      const Vector relative = centre - area->Position();
      EXPECT_NEAR(relative.x, row.expected.x, TOLERANCE);
      EXPECT_NEAR(relative.y, row.expected.y, TOLERANCE);
      EXPECT_FLOAT_EQ(shape.r, 1.0f);
      EXPECT_GE(region.r, shape.r) << "the region bounds the shape";
    }
    // The next anchor has an owner of its own.
    Owner->Cancel();
    Owner->Tick();
    Owner->Release();
    // Tells TearDown that no owner is left to cancel. The areas stay in Built and are released
    // there.
    Owner = nullptr;
  }
}

TEST_F(TrajectoryAreas, ASectorTurnsTheOtherWayWhenMirrored) {
  std::vector<AlgorithmID> ids;
  for (bool flip : {false, true}) {
    CircleSectorGeomPredicateSData sector;
    Anchored(sector, Vector(0, 0), flip);
    sector.Radius = Size(2.0f);
    sector.Angle = Float(60.0f);
    sector.Rotation = Float(30.0f);
    ids.push_back(Data.Add(105, sector));
  }
  // The anchor looks along 180 degrees. The plain sector adds its rotation, 180 + 30 = 210, which
  // atan2 reports as -150; the mirrored one subtracts it, 180 - 30 = 150. The opening angle is 60
  // either way.
  Install(Vector(0, 0), Vector(-10, 0));
  const float expectedDegrees[] = {-150.0f, 150.0f};  // 210 turned into (-pi, pi]
  for (size_t i = 0; i < ids.size(); ++i) {
    auto* area = Build<CircleSectorGeomPredicate>(ids[i]);
    ASSERT_NE(area, nullptr);
    Geom2d::CircleSector shape;
    area->CalcSector(shape);
    const Vector dir = shape.Direction();
    EXPECT_NEAR(std::atan2(dir.y, dir.x) * Geom2d::Rotation::Rad2Grad, expectedDegrees[i], 0.01f) << i;
    EXPECT_NEAR(shape.AngleDegrees(), 60.0f, 0.01f);
  }
}

TEST_F(TrajectoryAreas, AStandingAnchorLooksAlongTheXAxis) {
  CircleGeomPredicateSData circle;
  Anchored(circle, Vector(2, 0), false);
  circle.Radius = Size(1.0f);
  const AlgorithmID id = Data.Add(103, circle);
  // The anchor stays at (3, 4), so absolute coordinates can be checked: the offset (2, 0) is
  // applied unturned and gives (5, 4).
  Install(Vector(3, 4), Vector(3, 4));
  auto* area = Build<CircleGeomPredicate>(id);
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->Direction(), Vector(1, 0));
  Geom2d::Circle shape;
  area->CalcGeometry(shape);
  EXPECT_NEAR(shape.x, 5.0f, TOLERANCE);
  EXPECT_NEAR(shape.y, 4.0f, TOLERANCE);
}

TEST_F(TrajectoryAreas, SizesFollowTheOwnersAge) {
  CircleGeomPredicateSData growing;
  Anchored(growing, Vector(0, 0), false);
  growing.Radius = Size(1.0f, true, 2.0f);
  // Row 102 builds the circle whose size evolves, row 103 the one that keeps its base value.
  const AlgorithmID growingId = Data.Add(102, growing);
  CircleGeomPredicateSData shrinking;
  Anchored(shrinking, Vector(0, 0), false);
  shrinking.Radius = Size(1.0f, true, -2.0f);
  const AlgorithmID shrinkingId = Data.Add(102, shrinking);
  CircleGeomPredicateSData fixed;
  Anchored(fixed, Vector(0, 0), false);
  fixed.Radius = Size(1.0f, false, 2.0f);
  const AlgorithmID fixedId = Data.Add(103, fixed);
  Install(Vector(0, 0), Vector(10, 0));
  auto* grows = Build<EvolutionCircleGeomPredicate>(growingId);
  auto* shrinks = Build<EvolutionCircleGeomPredicate>(shrinkingId);
  auto* stays = Build<CircleGeomPredicate>(fixedId);
  ASSERT_TRUE(grows != nullptr && shrinks != nullptr && stays != nullptr);
  // The wait is counted from here, but the radius is checked against the owner's whole age, since
  // a size follows the age of the owner and not that of the area.
  const DeltaTime born = Owner->Age();
  while (Owner->Age() - born < DeltaTime(1000)) Rig.Tick();
  ASSERT_EQ(Owner->Age() - born, DeltaTime(1000));
  EXPECT_NEAR(grows->GetRadius(), 1.0f + 2.0f * Owner->Age().Seconds(), TOLERANCE);
  // Unclamped, the radius after one second would be 1 - 2 = -1. The comparison is exact because
  // the clamp yields 0 itself, and the further ticks below check that it stays there.
  EXPECT_EQ(shrinks->GetRadius(), 0.0f) << "a shrinking size stops at 0";
  for (int32_t i = 0; i < 20; ++i) Rig.Tick();
  EXPECT_EQ(shrinks->GetRadius(), 0.0f);
  EXPECT_EQ(stays->GetRadius(), 1.0f);
}

TEST_F(TrajectoryAreas, RingsAndHollowRectanglesLeaveOutWhatLiesWhollyInside) {
  TorusGeomPredicateSData ring;
  Anchored(ring, Vector(0, 0), false);
  ring.Radius = Size(3.0f);
  // Equal radii reduce the ring to a bare circle, which still catches units whose disc crosses it.
  // Unit 2 spans 2.5 to 3.5 and is found; unit 4 spans 1.5 to 2.5 and lies wholly inside.
  ring.RadiusMin = Size(3.0f);
  const AlgorithmID ringId = Data.Add(113, ring);
  CircleGeomPredicateSData disc;
  Anchored(disc, Vector(0, 0), false);
  disc.Radius = Size(3.0f);
  const AlgorithmID discId = Data.Add(103, disc);
  HollowRectGeomPredicateSData frame;
  Anchored(frame, Vector(0, 0), false);
  frame.Rotation = Float(0.0f);
  // The outer square reaches 4 from the centre and the inner one 2. Unit 5 spans 3.1 to 4.1 and
  // touches the frame, while unit 4 spans -2.5 to -1.5 and so crosses the inner edge at -2.
  frame.Width = Size(8.0f);
  frame.Height = Size(8.0f);
  frame.WidthMin = Size(4.0f);
  frame.HeightMin = Size(4.0f);
  const AlgorithmID frameId = Data.Add(107, frame);
  TorusSectorGeomPredicateSData arc;
  Anchored(arc, Vector(0, 0), false);
  arc.Radius = Size(3.0f);
  arc.RadiusMin = Size(1.0f);
  // The arc opens 45 degrees to each side of the x axis. Unit 3, straight above, is about 2.4 away
  // from its upper edge, too far for a disc of 0.5, and unit 5 begins at 3.1, past the radius of
  // 3.
  arc.Angle = Float(90.0f);
  arc.Rotation = Float(0.0f);
  const AlgorithmID arcId = Data.Add(160, arc);
  // A run of 0.001 keeps the anchor practically at the origin for the whole test while it looks
  // along x, so the units can be placed at absolute positions.
  Install(Vector(0, 0), Vector(0.001f, 0));
  Place(1, Vector(0, 0));    // the centre, wholly inside every inner shape
  Place(2, Vector(3, 0));    // on the circle's edge, ahead
  Place(3, Vector(0, 3.4f)); // on the edge, above
  Place(4, Vector(-2, 0));   // between the circles, behind
  Place(5, Vector(3.6f, 0)); // past the circle, inside the frame
  Place(6, Vector(9, 9));    // outside everything
  const std::vector<int32_t> ringUnits{2, 3};
  auto* ringArea = Build<TorusGeomPredicate>(ringId);
  ASSERT_NE(ringArea, nullptr);
  EXPECT_EQ(Inside(*ringArea), ringUnits);
  EXPECT_EQ(Inside(*ringArea), ringUnits) << "a second look in the same tick sees the same";
  auto* discArea = Build<CircleGeomPredicate>(discId);
  ASSERT_NE(discArea, nullptr);
  EXPECT_EQ(Inside(*discArea), (std::vector<int32_t>{1, 2, 3, 4}));
  auto* frameArea = Build<HollowRectGeomPredicate>(frameId);
  ASSERT_NE(frameArea, nullptr);
  EXPECT_EQ(Inside(*frameArea), (std::vector<int32_t>{2, 3, 4, 5})) << "4 reaches out of the inner square";
  auto* arcArea = Build<TorusSectorGeomPredicate>(arcId);
  ASSERT_NE(arcArea, nullptr);
  EXPECT_EQ(Inside(*arcArea), (std::vector<int32_t>{2})) << "only ahead, outside the inner circle";
  // The display record follows every look and goes with the area.
  for (BaseGeomPredicate* area : Built) {
    area->CreateLogicInformer(Shared::ID<IAlgorithmId>::Invalid);
    (void)Inside(*area);
    area->CLearLogicInformer();
  }
}

TEST_F(TrajectoryAreas, ARectangleIsCutShortAtTheFirstWall) {
  RectGeomCollisionsPredicateSData beam;
  Anchored(beam, Vector(0, 0), false);
  beam.Rotation = Float(0.0f);
  beam.Width = Size(10.0f);
  beam.Height = Size(2.0f);
  // With -1 the beam manages no trajectory; the next test sets 0, the anchor, instead.
  beam.ManagedTrajectoryProviderId = -1;
  const AlgorithmID beamId = Data.Add(109, beam);
  Install(Vector(0, 0), Vector(10, 0));
  auto* area = Build<RectGeomCollisionsPredicate>(beamId);
  ASSERT_NE(area, nullptr);
  struct Row {
    const char* name;
    bool wall;
    float wallX;
    float left, right;
  };
  // Read once for all rows: the world is not ticked after this, so the anchor stays where it is.
  const float x = area->Position().x;
  // The beam is centred on the anchor and runs from its back edge at x - 5. A wall at x + 3 leaves
  // 8 of the 10 units, and a wall right at the back edge leaves 0.01 rather than an empty
  // rectangle.
  const Row rows[] = {{"no wall: the whole width", false, 0.0f, x - 5.0f, x + 5.0f},
                      {"a wall part way", true, x + 3.0f, x - 5.0f, x + 3.0f},
                      {"a wall at the back edge: 0.01 long", true, x - 5.0f, x - 5.0f, x - 4.99f}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Rig.Movement.HasWall = row.wall;
    Rig.Movement.WallX = row.wallX;
    Geom2d::Quad quad;
    Vector dir;
    area->CalcGeometry(quad, dir);
    // With no rotation and an anchor moving along x, the sides are parallel to the axes, so the
    // box has the same edges as the quad.
    const Geom2d::Rect box = quad.BBox();
    EXPECT_NEAR(box.pt00.x, row.left, TOLERANCE);
    EXPECT_NEAR(box.pt11.x, row.right, TOLERANCE);
    EXPECT_NEAR(box.Height(), 2.0f, TOLERANCE) << "the height stays";
  }
}

TEST_F(TrajectoryAreas, AManagedBeamNeedsATargetDispatchAsOwner) {
  RectGeomCollisionsPredicateSData beam;
  Anchored(beam, Vector(0, 0), false);
  beam.Rotation = Float(0.0f);
  beam.Width = Size(10.0f);
  beam.Height = Size(2.0f);
  beam.ManagedTrajectoryProviderId = 0;
  const AlgorithmID beamId = Data.Add(108, beam);
  Install(Vector(0, 0), Vector(10, 0));
  // Has to exist before Build, so that a report made while the area is being built is captured
  // too.
  Testing::LogCapture log;
  auto* area = Build<EvolutionRectGeomCollisionsPredicate>(beamId);
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->ManagedTrajectory(), nullptr) << "an owner that is no target dispatch manages nothing";
  // The reports are counted and not just looked for, so a message that is repeated fails the test
  // as well.
  int32_t reports = 0;
  for (const std::string& text : log.Texts()) {
    reports += text.find("manages a trajectory only for a target dispatch") != std::string::npos ? 1 : 0;
  }
  EXPECT_EQ(reports, 1);
  Geom2d::Quad quad;
  Vector dir;
  area->CalcGeometry(quad, dir);
  // Only the managed trajectory is refused; the area still gives its geometry at the full width.
  EXPECT_NEAR(quad.BBox().Width(), 10.0f, TOLERANCE);
}

// The whole battle: every unit whose class lies in the unit classes (799);
// a corpse only when corpses are not left out.
TEST_F(TrajectoryAreas, TheWholeBattleIsEveryUnitOfTheUnitClasses) {
  TrueGeomPredicateSData everywhere;
  const AlgorithmID id = Data.Add(114, everywhere);
  // The record names no anchor; Install is needed here for the installed data and the owner that
  // Build uses.
  Install(Vector(0, 0), Vector(0, 0));
  const struct {
    int32_t id;
    UnitClassType type;
  } units[] = {{11, UnitClassType::Hero},       {12, UnitClassType::Minion},
               {13, UnitClassType::Glyph},      {14, UnitClassType::Supervisor},
               {15, UnitClassType(uint16_t(UnitClassType::Minion) | uint16_t(UnitClassType::Corpse))},
               {16, UnitClassType::Boss},       {17, UnitClassType::Tower},
               {18, UnitClassType::Destroyable}};
  // Spawned without the selector entry that Place adds, so the area has to find these units
  // without one.
  for (const auto& unit : units) Rig.Spawn(EntityId(unit.id), PlayerRole(3, 0), unit.type, Vector(float(unit.id), 0));
  auto* area = Build<TrueGeomPredicate>(id);
  ASSERT_NE(area, nullptr);
  for (const bool excludeCorpse : {true, false}) {
    std::vector<IUnitImpl*> found;
    area->EnumerateUnits(excludeCorpse, found);
    std::vector<int32_t> ids;
    for (IUnitImpl* unit : found) ids.push_back(unit->Id().mId);
    std::sort(ids.begin(), ids.end());
    // The glyph (13) and the supervisor (14) are missing from both lists because of their class.
    // Unit 15 is a minion and a corpse at once, so it appears only when corpses are kept.
    EXPECT_EQ(ids, excludeCorpse ? (std::vector<int32_t>{11, 12, 16, 17, 18})
                                 : (std::vector<int32_t>{11, 12, 15, 16, 17, 18}))
        << excludeCorpse;
  }
}

}  // namespace
