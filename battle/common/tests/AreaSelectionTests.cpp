// Selection of units by area: the x-sorted sweep and its reach, the ring
// forms, the fully decided order (equal x by entity id, NaN never compared
// plainly), removal that leaves no stale entry, the unit filters and the
// distance queries.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

#include "battle/common/selection/AreaSelection.h"
#include "battle/common/tests/TickSupport.h"
#include "testing/LogCapture.h"

using namespace TickTest;

namespace {

using Geom2d::Circle;
using Geom2d::Vector;

// A unit with just what selection reads: id, role, class, a circle body.
class FakeUnit final : public IUnit {
 public:
  // The radius shapes the body. Selection::Add gives the same radius to the sorted entry, and the
  // two should agree: the sweep's reach comes from the entry sizes, while the body is described by
  // the shape.
  FakeUnit(int32_t id, PlayerRole role, UnitClassType type, Vector position, float radius)
      : mId(id), mRole(role), mClass(type), mPosition(position), mShape(Geom2d::CircleShape(radius)) {}

  WorldType InWorld() const override { return WorldType::Trusted; }
  EntityId Id() const override { return mId; }
  Common::EntityType EntityType() const override { return Common::EntityType::Unit; }
  Vector Position() const override { return mPosition; }
  Geom2d::Rotation Direction() const override { return Geom2d::Rotation::Identity; }
  void GetPositionDirection(Vector& p, Geom2d::Rotation& r) const override {
    p = mPosition;
    r = Geom2d::Rotation::Identity;
  }
  // True even for a unit with the Corpse class, so the corpse test rests on the class bit and not
  // on this answer.
  bool IsAlive() const override { return true; }
  PlayerRole Role() const override { return mRole; }
  UnitClassValue ClassType() const override { return mClass; }
  int16_t DescriptionId() const override { return 1; }
  int16_t SkinId() const override { return 0; }
  IUnitProgress* Progress() const override { return nullptr; }
  uint8_t AnimationId() const override { return 0; }
  std::string AnimationName() const override { return {}; }
  float AnimationSpeed() const override { return 1.0f; }
  int32_t MaxHealth() const override { return 1; }
  int32_t Health() const override { return 1; }
  int32_t Shield() const override { return 0; }
  float Speed() const override { return 0.0f; }
  float AttackSpeed() const override { return 0.0f; }
  UnitMovementType MovementType() const override { return UnitMovementType::Free; }
  Geom2d::Shape Shape() const override { return mShape; }
  float VisibilityRadius() const override { return 0.0f; }
  IAbilitySet* AbilitySet() const override { return nullptr; }
  IUnitParams* UnitParams() const override { return nullptr; }
  Shared::Battle::IActiveRunes* ActiveRunes() const override { return nullptr; }
  IUnitResources* Resources() const override { return nullptr; }
  TimeSpan CurrentIdlePeriod() const override { return TimeSpan(); }
  // Hidden hides the unit from the single role (9, 9); other roles can still target it.
  bool CanBeTargetFor(PlayerRole role) const override { return !(Hidden && role == PlayerRole(9, 9)); }
  bool IsControlledBy(PlayerRole role) const override { return role == mRole; }
  Vector GetCastOffset(AbilityCastAnchor, Vector, ShapeStateType) const override { return Vector::Zero; }
  ShapeStateType ShapeState() const override { return ShapeStateType::Base; }
  bool IsInArc(Vector) const override { return true; }

  // The selector sorts by the position kept in the entry, so both must change together; otherwise
  // the unit would stay listed at its old x. A unit built outside the fixture has no entry, hence
  // the null check.
  void MoveTo(Vector p) {
    mPosition = p;
    if (Entry != nullptr) Entry->SetPosition(p);
  }

  ICircleObject<FakeUnit*>* Entry = nullptr;
  bool Hidden = false;

 private:
  EntityId mId;
  PlayerRole mRole;
  UnitClassValue mClass;
  Vector mPosition;
  Geom2d::Shape mShape;
};

// Holds plain pointers and owns nothing, so the units must outlive their use through it. Find
// gives null for an unknown id.
class Units final : public IEntityEnumerator<FakeUnit> {
 public:
  std::span<FakeUnit* const> All() const override { return mAll; }
  FakeUnit* Find(EntityId id) const override {
    for (FakeUnit* u : mAll) {
      if (u->Id() == id) return u;
    }
    return nullptr;
  }
  void Add(FakeUnit* unit) { mAll.push_back(unit); }

 private:
  std::vector<FakeUnit*> mAll;
};

// Members are destroyed in reverse order: Owned first, then Manager, then the two lists it was
// built on. The destructor body therefore destroys the entries while both the units and Manager
// still exist.
struct Selection : ::testing::Test {
  Selection() : Manager(All, NoDispatches) {}
  ~Selection() override {
    for (auto& u : Owned) {
      if (u->Entry != nullptr) u->Entry->Destroy();
    }
  }
  FakeUnit* Add(int32_t id, Vector p, float radius = 0.5f, UnitClassType type = UnitClassType::Minion,
                PlayerRole role = PlayerRole(1, 0)) {
    // The unit is registered twice: as an entry for the area sweep and in All, the list handed to
    // Manager.
    Owned.push_back(std::make_unique<FakeUnit>(id, role, type, p, radius));
    FakeUnit* unit = Owned.back().get();
    unit->Entry = Manager.GeomSelector().CreateObject(radius, unit);
    unit->Entry->SetPosition(p);
    All.Add(unit);
    return unit;
  }
  // Takes away the entry alone; the unit stays in All and Owned. Clearing Entry keeps the
  // destructor from destroying it a second time.
  void Remove(FakeUnit* unit) {
    unit->Entry->Destroy();
    unit->Entry = nullptr;
  }
  // The ids a query selected, in its order; the result goes back.
  static std::vector<int32_t> Ids(SelectionResult<FakeUnit*>* result) {
    // The ids are copied out before Release, after which the result is no longer touched. The
    // function is static so that the ObjectSelectors test can use it without the fixture.
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < result->Count(); ++i) ids.push_back((*result)[i]->Id().mId);
    result->Release();
    return ids;
  }
  std::vector<int32_t> InCircle(Circle c, bool excludeCorpse = false) {
    return Ids(Manager.SelectUnitsInRegion(c, c, excludeCorpse));
  }
  CircleObjectSortedSet<FakeUnit*>& Set() { return Manager.GeomSelector(); }

  Units All;
  Units NoDispatches;
  GeometryManager<FakeUnit, FakeUnit> Manager;
  std::vector<std::unique_ptr<FakeUnit>> Owned;
};

TEST_F(Selection, AnEmptySetSelectsNothing) {
  EXPECT_EQ(Manager.MaxUnitSize(), 0.0f);
  EXPECT_TRUE(InCircle(Circle(0, 0, 100)).empty());
  const Geom2d::Quad quad({-1, -1}, {1, -1}, {1, 1}, {-1, 1});
  EXPECT_TRUE(Ids(Manager.SelectUnitsInRegion(Circle(0, 0, 5), quad, false)).empty());
  EXPECT_TRUE(Ids(Manager.SelectUnitsInRegion(Circle(0, 0, 5), Circle(0, 0, 1), Circle(0, 0, 5), false)).empty());
}

TEST_F(Selection, TheSweepExaminesOnlyTheUnitsWithinReach) {
  for (int32_t x = 1; x <= 4; ++x) Add(x, Vector(float(x), 0));
  EXPECT_EQ(InCircle(Circle(2.5f, 0, 0.5f)), (std::vector<int32_t>{2, 3}));
  EXPECT_EQ(Set().LastExamined(), 2) << "reach 1: window 1.5 to 3.5";
  EXPECT_TRUE(InCircle(Circle(-10, 0, 1)).empty());
  EXPECT_EQ(Set().LastExamined(), 0) << "left of every unit: one comparison stops it";
  EXPECT_TRUE(InCircle(Circle(20, 0, 1)).empty());
  // 18.5 is where the window of the last query starts: 20 - 1 - 0.5, the region's radius and the
  // largest body. No unit lies that far right, which the search reports as -1.
  EXPECT_EQ(Set().FindLeftMostObjectId(18.5f), -1);
}

TEST_F(Selection, CirclesThatOnlyTouchAreSelected) {
  Add(1, Vector(2, 0), 1.0f);
  // Centres 2 apart with radii 1 and 1 touch exactly and count as a hit. The next query puts them
  // 2.01 apart and misses.
  EXPECT_EQ(InCircle(Circle(0, 0, 1)), (std::vector<int32_t>{1}));
  EXPECT_TRUE(InCircle(Circle(-0.01f, 0, 1)).empty());
}

TEST_F(Selection, ResultsComeInXOrderAndEqualXByEntityId) {
  // Inserted in an order that differs from both x and id.
  Add(30, Vector(1, 0));
  Add(10, Vector(1, 0.2f));
  Add(20, Vector(1, -0.2f));
  Add(5, Vector(3, 0));
  Add(40, Vector(0, 0));
  // 10, 20 and 30 share x = 1 and differ in y, which plays no part in the order. 40 leads with x =
  // 0 and 5 ends with x = 3, whatever their ids.
  EXPECT_EQ(InCircle(Circle(1.5f, 0, 3)), (std::vector<int32_t>{40, 10, 20, 30, 5}));
}

TEST_F(Selection, ANaNPositionIsNeverSelectedNorLeftBehind) {
  FakeUnit* lost = Add(7, Vector(1, 0));
  Add(8, Vector(2, 0));
  // A plain < with a NaN is false both ways, which would break the order that sorting and binary
  // search rely on. Giving NaN a fixed place before the numbers keeps the entry findable when it
  // is removed.
  lost->MoveTo(Vector(std::numeric_limits<float>::quiet_NaN(), 0));
  EXPECT_EQ(InCircle(Circle(1.5f, 0, 5)), (std::vector<int32_t>{8}));
  EXPECT_TRUE(std::isnan(Set().Entries()[0]->CurPosition.x)) << "NaN sorts first";
  Testing::LogCapture log;
  Remove(lost);
  EXPECT_EQ(Set().Count(), 1) << "the entry of the removed unit is gone";
  for (const std::string& line : log.Texts()) EXPECT_EQ(line.find("Katastrofa"), std::string::npos) << line;
  EXPECT_TRUE(std::isnan(Circle(std::numeric_limits<float>::quiet_NaN(), 0, 1).x));
  EXPECT_TRUE(InCircle(Circle(std::numeric_limits<float>::quiet_NaN(), 0, 1)).empty());
}

TEST_F(Selection, RemovingAfterAMoveFindsTheEntry) {
  std::vector<FakeUnit*> units;
  for (int32_t i = 0; i < 20; ++i) units.push_back(Add(i + 1, Vector(float(i), 0)));
  // This query sorts the entries. The moves that follow put x = 50 and x = -5 on entries sorted
  // under x = 3 and x = 15, and removal must find them although their places no longer match their
  // positions.
  InCircle(Circle(0, 0, 1));
  units[3]->MoveTo(Vector(50, 0));
  units[15]->MoveTo(Vector(-5, 0));
  Remove(units[3]);
  Remove(units[15]);
  EXPECT_EQ(Set().Count(), 18);
  for (auto* entry : Set().Entries()) {
    EXPECT_NE(entry->UserDataRef, units[3]);
    EXPECT_NE(entry->UserDataRef, units[15]);
  }
}

TEST_F(Selection, AnEntryNotInTheSetIsReported) {
  CircleObjectSortedSet<FakeUnit*> other;
  FakeUnit stray(99, PlayerRole(1, 0), UnitClassType::Minion, Vector(0, 0), 1);
  ICircleObject<FakeUnit*>* entry = other.CreateObject(1, &stray);
  Add(1, Vector(0, 0));
  Testing::LogCapture log;
  // The entry belongs to the other set, so this call must leave the count at 1 and log the
  // failure. The entry survives it and is destroyed at the end of the test.
  Set().RemoveObject(entry);
  EXPECT_EQ(Set().Count(), 1);
  ASSERT_FALSE(log.Texts().empty());
  EXPECT_EQ(log.Texts().back(), "Katastrofa!!! Can't remove entity from sorted set");
  entry->Destroy();
}

TEST_F(Selection, TheLargestUnitSetsTheReachUntilItIsRemoved) {
  FakeUnit* big = Add(1, Vector(0, 0), 3.0f);
  FakeUnit* mid = Add(2, Vector(10, 0), 2.0f);
  Add(3, Vector(20, 0), 1.0f);
  EXPECT_EQ(Manager.MaxUnitSize(), 3.0f);
  Remove(big);
  EXPECT_EQ(Manager.MaxUnitSize(), 2.0f) << "the largest remaining";
  // Keeping the old maximum costs little: a reach that is too large widens the window, while one
  // that is too small would lose units at its edge.
  mid->Entry->SetSize(0.5f);
  EXPECT_EQ(Manager.MaxUnitSize(), 2.0f) << "shrinking never lowers the maximum";
  mid->Entry->SetSize(4.0f);
  EXPECT_EQ(Manager.MaxUnitSize(), 4.0f);
}

// Units of several sizes, some of them left of a region's own radius but
// touching it with their bodies: the sweep finds exactly what a check of
// every unit finds, in x order then id.
TEST_F(Selection, TheSweepFindsWhatACheckOfEveryUnitFinds) {
  const float radii[] = {0.2f, 2.5f, 0.5f, 1.0f};
  const float rows[] = {-1.0f, 0.0f, 1.5f};
  int32_t id = 1;
  for (int32_t column = 0; column <= 16; ++column) {
    for (const float y : rows) {
      // 17 columns of three units, with x from -6 to 6. Indexing by id % 4 gives id 1 the radius
      // 2.5 and mixes the sizes within a column.
      Add(id, Vector(-6.0f + 0.75f * float(column), y), radii[size_t(id) % 4]);
      ++id;
    }
  }
  int32_t leftOfTheRadius = 0;
  for (int32_t step = 0; step <= 20; ++step) {
    for (const float r : {0.1f, 0.5f, 1.5f}) {
      const Circle region(-5.0f + 0.5f * float(step), 0.25f, r);
      std::vector<FakeUnit*> expected;
      for (const auto& unit : Owned) {
        const Circle body(unit->Position(), unit->Shape().CircumcircleRadius());
        if (region.Intersect(body) && unit->Shape().Intersect(unit->Position(), region)) expected.push_back(unit.get());
      }
      std::sort(expected.begin(), expected.end(), [](const FakeUnit* a, const FakeUnit* b) {
        // Comparing x exactly is intended: the three units of a column get the same computed x,
        // and then the id must decide.
        if (a->Position().x != b->Position().x) return a->Position().x < b->Position().x;
        return a->Id().mId < b->Id().mId;
      });
      std::vector<int32_t> ids;
      for (const FakeUnit* unit : expected) {
        ids.push_back(unit->Id().mId);
        // Counts units whose centre lies left of the region while their body reaches into it. For
        // region x = 0 and r = 0.5, the unit of radius 2.5 at (-1.5, 1.5) is one; a window as wide
        // as the region's radius alone would skip it.
        if (unit->Position().x < region.x - region.r) ++leftOfTheRadius;
      }
      EXPECT_EQ(InCircle(region), ids) << "region x " << region.x << ", r " << r;
    }
  }
  EXPECT_GT(leftOfTheRadius, 20) << "the layout holds units that only the reach finds";
}

TEST_F(Selection, OnlyAMoveMakesTheNextQuerySort) {
  FakeUnit* unit = Add(1, Vector(0, 0));
  InCircle(Circle(0, 0, 1));
  // The count is taken after a first query has sorted the new entry, so sorts during the set-up do
  // not matter. A repeated query adds none, and a query after a move adds exactly one.
  const int32_t sorts = Set().SortCount();
  InCircle(Circle(0, 0, 1));
  EXPECT_EQ(Set().SortCount(), sorts);
  unit->MoveTo(Vector(1, 0));
  InCircle(Circle(0, 0, 1));
  EXPECT_EQ(Set().SortCount(), sorts + 1);
}

TEST_F(Selection, TheArrayGrowsWhenTheLastSlotWouldBeUsed) {
  // The set grows before its array is full. At the 99th unit, count + 1 is 99 and stays below 100;
  // at the 100th it is 100, and the capacity doubles.
  for (int32_t i = 1; i <= 99; ++i) Add(i, Vector(float(i), 0));
  EXPECT_EQ(Set().Capacity(), 100) << "the 99th fits";
  Add(100, Vector(100, 0));
  EXPECT_EQ(Set().Capacity(), 200) << "the 100th: count + 1 reached the capacity";
}

TEST_F(Selection, RingsTakeWhatTouchesTheOuterShapeButNotWhatLiesInsideTheInner) {
  Add(1, Vector(0, 0), 0.5f);  // wholly inside the inner circle
  Add(2, Vector(2, 0), 0.5f);  // straddles the inner border
  Add(3, Vector(4, 0), 0.5f);  // between the two
  Add(4, Vector(9, 0), 0.5f);  // outside the outer one
  // Wide enough to reach all four units, so unit 4, spanning 8.5 to 9.5, is refused by the outer
  // shape and not by the region. Unit 2 spans 1.5 to 2.5 and crosses the inner border at 2, so it
  // belongs to the ring.
  const Circle region(0, 0, 10);
  EXPECT_EQ(Ids(Manager.SelectUnitsInRegion(region, Circle(0, 0, 2), Circle(0, 0, 5), false)),
            (std::vector<int32_t>{2, 3}));
  const Geom2d::Quad inner({-2, -2}, {2, -2}, {2, 2}, {-2, 2});
  const Geom2d::Quad outer({-5, -5}, {5, -5}, {5, 5}, {-5, 5});
  EXPECT_EQ(Ids(Manager.SelectUnitsInRegion(region, inner, outer, false)), (std::vector<int32_t>{2, 3}));
  // The units lie on the +x axis, the direction of the sector, so it gives the same ring as the
  // outer circle did. Without an inner shape, unit 1 is selected too.
  const Geom2d::CircleSector sector(Vector(0, 0), 5.0f, Vector(1, 0), 3.14159265f);
  EXPECT_EQ(Ids(Manager.SelectUnitsInRegion(region, Circle(0, 0, 2), sector, false)), (std::vector<int32_t>{2, 3}));
  EXPECT_EQ(Ids(Manager.SelectUnitsInRegion(region, sector, false)), (std::vector<int32_t>{1, 2, 3}));
}

TEST_F(Selection, CorpsesAreSkippedWhenAsked) {
  // Both class bits are set, so the filter has to test for the Corpse bit; comparing the whole
  // value with Corpse would miss this unit.
  Add(1, Vector(0, 0), 0.5f, UnitClassType(int16_t(int16_t(UnitClassType::Minion) | int16_t(UnitClassType::Corpse))));
  Add(2, Vector(1, 0), 0.5f, UnitClassType::Minion);
  EXPECT_EQ(InCircle(Circle(0, 0, 3), false), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(InCircle(Circle(0, 0, 3), true), (std::vector<int32_t>{2}));
}

TEST_F(Selection, DistancesToBodies) {
  FakeUnit* a = Add(1, Vector(0, 0), 1.0f);
  FakeUnit* b = Add(2, Vector(5, 0), 1.0f);
  // Measured from the position of a to the body of b: 5 - 1 = 4. The radius of a is not taken off,
  // which would give 3.
  EXPECT_FLOAT_EQ(Manager.DistanceToUnitBody(a, b), 4.0f);
  EXPECT_FLOAT_EQ(Manager.DistanceToUnitBody(EntityId(1), EntityId(2)), 4.0f);
  EXPECT_FLOAT_EQ(Manager.DistanceToUnitBody(Vector(5, 0.5f), b), 0.0f) << "never below 0";
  Testing::LogCapture log;
  // An unknown id gives NaN, a null unit the largest float. Ordered comparisons with NaN are
  // false, so a caller has to test for it, while the largest float simply loses a search for the
  // nearest unit.
  EXPECT_TRUE(std::isnan(Manager.DistanceToUnitBody(EntityId(1), EntityId(77))));
  EXPECT_EQ(Manager.DistanceToUnitBody(nullptr, b), 3.4028235e38f);
}

TEST(ObjectSelectors, RoleClassSideFilters) {
  Units units;
  FakeUnit player(1, PlayerRole(1, 0), UnitClassType::Hero, Vector(0, 0), 0.5f);
  FakeUnit ally(2, PlayerRole(1, 1), UnitClassType::Minion, Vector(0, 0), 0.5f);
  FakeUnit enemy(3, PlayerRole(2, 0), UnitClassType::Minion, Vector(0, 0), 0.5f);
  FakeUnit tower(4, PlayerRole(2, 0), UnitClassType::Tower, Vector(0, 0), 0.5f);
  for (FakeUnit* u : {&player, &ally, &enemy, &tower}) units.Add(u);
  ObjectSelector<FakeUnit> selector(units);
  const UnitClassValue minions(UnitClassType::Minion);
  struct Case {
    UnitSide side;
    UnitClassValue mask;
    std::vector<int32_t> ids;
  };
  // Units 1 and 2 share the first number of their roles and count as allies; 3 and 4 are enemies.
  // Self ignores the class mask, giving the Hero under a mask of minions, and Ally includes the
  // player itself.
  const Case cases[] = {
      {UnitSide::Self, minions, {1}},
      {UnitSide::All, minions, {2, 3}},
      {UnitSide::Ally, UnitClassValue(UnitClassMask::Unit), {1, 2}},
      {UnitSide::Enemy, UnitClassValue(UnitClassMask::Unit), {3, 4}},
      {UnitSide::Enemy, minions, {3}},
  };
  for (const Case& c : cases) {
    const ObjectSelectors::RoleClassSideObjectSelectorPredicate pred(nullptr, &player, c.mask, c.side);
    std::vector<int32_t> ids;
    for (FakeUnit* u : selector.TargetsTemp(player.Role(), pred)) ids.push_back(u->Id().mId);
    EXPECT_EQ(ids, c.ids) << int32_t(c.side);
  }
  enemy.Hidden = true;
  const ObjectSelectors::RoleClassSideObjectSelectorPredicate all(nullptr, &player, minions, UnitSide::All);
  std::vector<int32_t> visible;
  // Whether a unit can be targeted is asked for the role passed here, (9, 9), while the side is
  // measured from player. Unit 3 is hidden from that role and drops out; the SelectUnits call
  // below takes no role and still returns it.
  for (FakeUnit* u : selector.TargetsTemp(PlayerRole(9, 9), all)) visible.push_back(u->Id().mId);
  EXPECT_EQ(visible, (std::vector<int32_t>{2})) << "only units that can be targeted";
  EXPECT_EQ(Selection::Ids(selector.SelectUnits(minions, false)), (std::vector<int32_t>{2, 3}));
  EXPECT_EQ(Selection::Ids(selector.SelectUnits([](const FakeUnit* u) { return u->Id().mId % 2 == 0; })),
            (std::vector<int32_t>{2, 4}));
  // An empty function must select nothing; calling it would throw std::bad_function_call.
  EXPECT_TRUE(Selection::Ids(selector.SelectUnits(std::function<bool(const FakeUnit*)>())).empty());
  EXPECT_EQ(selector.Units().size(), 4u);
}

TEST(PathFinder, HasNoCollisionAnywhere) {
  ArenaColliders colliders(true);
  PathFinder finder(colliders);
  EXPECT_FALSE(finder.HasCollision(Vector(0, 0)));
  // The finder acts on the colliders object it was given, not on a copy, so the change is visible
  // in the test's own variable.
  finder.SetCollisionEnabled(false);
  EXPECT_FALSE(colliders.CollisionEnabled());
}

}  // namespace
