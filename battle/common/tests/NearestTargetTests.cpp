// The nearest-target search of the object selector against a walk over
// every unit: seeded fields of several sizes and ranges, exact ties (units
// on a lattice, at one spot, over the caster), units on the edge of the
// range, dead, hidden, allied and other-class units, offset circles and
// rectangles, NaN and infinite places, and units that move, change their
// bodies, come and go between the queries.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "battle/common/selection/AreaSelection.h"
#include "battle/common/targeting/TargetSelectors.h"
#include "testing/battle/AimWorld.h"

namespace NearestTargetTest {
namespace {

using namespace Shared;
using namespace Shared::Battle;
using namespace Shared::Battle::Common;
using Geom2d::Vector;
using Testing::Aiming::AimUnit;
using Testing::Aiming::AimWorld;

const PlayerRole kBlue(1, 0);
const PlayerRole kRed(2, 0);
const PlayerRole kRed2(2, 1);
constexpr float INF = std::numeric_limits<float>::infinity();
constexpr float NA_N = std::numeric_limits<float>::quiet_NaN();

// A fixed generator, so every run builds the same fields.
class Seeded {
 public:
  explicit Seeded(uint32_t seed) : mState(seed) {}
  uint32_t Next() {
    mState = mState * 1664525u + 1013904223u;
    return mState >> 8;
  }
  // In [0, 1).
  float Unit() { return float(Next()) / float(1u << 24); }
  uint32_t Below(uint32_t n) { return Next() % n; }

 private:
  uint32_t mState;
};

// What the search must give: every unit of the list in order, the same
// filter, the body distance from the unit's own shape, the strictly nearer
// one replacing the best.
const IUnit* Walk(const AimWorld& world, const IUnit* caster, UnitClassValue mask, UnitSide side, float dist) {
  const ObjectSelectors::RoleClassSideObjectSelectorPredicate predicate(&world, caster, mask, side);
  const IUnit* best = nullptr;
  float bestDistance = std::numeric_limits<float>::max();
  for (const IUnit* unit : world.BaseSelector()->Units()) {
    if (!unit->CanBeTargetFor(caster->Role()) || !predicate.Check(unit)) continue;
    const float d = std::max(unit->Shape().Distance(unit->Position(), caster->Position()), 0.0f);
    if (d >= 0.0f && d <= dist && d < bestDistance) {
      best = unit;
      bestDistance = d;
    }
  }
  return best;
}

std::string Name(const IUnit* unit) { return unit != nullptr ? std::to_string(unit->Id().mId) : "none"; }

// A selector record of single target with the side and class mask.
struct Selector {
  Selector(UnitSide side, UnitClassValue mask) {
    record.GeomData = std::make_unique<TargetSelectorGeomResData>();
    record.GeomData->AreaOfEffectType = AreaOfEffectType::SingleTarget;
    record.UnitData = std::make_unique<TargetSelectorUnitResData>();
    record.UnitData->Side = side;
    record.UnitData->ClassMask = mask;
    record.UIData = std::make_unique<TargetSelectorUIResData>();
    data = std::make_unique<TargetSelectorData>(&record, nullptr, 0, false);
  }
  TargetSelectorResData record;
  std::unique_ptr<TargetSelectorData> data;
};

enum class Layout : uint8_t {
  Scattered,  // anywhere on the square
  Lattice,    // on whole and half coordinates: many exact ties and range edges
  Crowded,    // most units within one body of another
};

struct Field {
  const char* name;
  int32_t units;
  float side;
  Layout layout;
  uint32_t seed;
  bool oddPlaces;  // a few NaN and infinite positions
  Vector origin = Vector::Zero;
};

const Field FIELDS[] = {
    {"a few scattered", 12, 10.0f, Layout::Scattered, 1, false},
    {"fifty scattered", 50, 28.0f, Layout::Scattered, 2, false},
    {"two hundred scattered", 200, 56.0f, Layout::Scattered, 3, false},
    {"a thousand scattered", 1000, 126.0f, Layout::Scattered, 4, false},
    {"lattice", 150, 12.0f, Layout::Lattice, 5, false},
    {"large lattice", 600, 40.0f, Layout::Lattice, 6, false},
    {"crowd", 120, 6.0f, Layout::Crowded, 7, false},
    {"odd places", 90, 20.0f, Layout::Scattered, 8, true},
    {"odd places on a lattice", 90, 8.0f, Layout::Lattice, 9, true},
    {"far from the origin", 200, 60.0f, Layout::Scattered, 10, false, Vector(5000.0f, -3000.0f)},
};

const float RANGES[] = {0.0f, 0.5f, 1.0f, 3.0f, 8.0f, 20.0f, 1000.0f, INF, -1.0f, NA_N};

struct Filter {
  UnitSide side;
  UnitClassValue mask;
};

const Filter FILTERS[] = {
    {UnitSide::Enemy, UnitClassType::Minion},
    {UnitSide::Enemy, UnitClassType::Minion | UnitClassType::Tower},
    {UnitSide::Ally, UnitClassValue(UnitClassMask::Unit)},
    {UnitSide::All, UnitClassType::Hero | UnitClassType::Minion},
    {UnitSide::Self, UnitClassType::Hero},
};

Vector Place(Seeded& random, const Field& field, const std::vector<AimUnit*>& placed) {
  const Vector origin = field.origin;
  switch (field.layout) {
    case Layout::Scattered:
      return origin + Vector(random.Unit() * field.side, random.Unit() * field.side);
    case Layout::Lattice:
      return origin + Vector(float(random.Below(uint32_t(field.side * 2.0f))) * 0.5f,
                             float(random.Below(uint32_t(field.side * 2.0f))) * 0.5f);
    case Layout::Crowded:
      if (!placed.empty() && random.Below(4) != 0) {
        const AimUnit* near = placed[random.Below(uint32_t(placed.size()))];
        return near->Position() + Vector(random.Unit() - 0.5f, random.Unit() - 0.5f);
      }
      return origin + Vector(random.Unit() * field.side, random.Unit() * field.side);
  }
  return origin;
}

Geom2d::Shape Body(Seeded& random) {
  switch (random.Below(6)) {
    case 0:
      return Geom2d::CircleShape(1.0f);
    case 1:
      return Geom2d::CircleShape(0.5f, Vector(0.5f, -0.25f));
    case 2:
      return Geom2d::AxisAlignedRectShape(Vector(2.0f, 1.0f), Vector(0.0f, 0.5f));
    case 3:
      return Geom2d::CircleShape(0.0f);
    default:
      return Geom2d::CircleShape(0.5f);
  }
}

void Populate(AimWorld& world, const Field& field, std::vector<AimUnit*>& units, Seeded& random) {
  const UnitClassValue classes[] = {UnitClassType::Minion,
                                    UnitClassType::Minion,
                                    UnitClassType::Hero,
                                    UnitClassType::Tower,
                                    UnitClassType::Minion | UnitClassType::Corpse,
                                    UnitClassType::Hero | UnitClassType::Corpse};
  const PlayerRole roles[] = {kBlue, kRed, kRed, kRed2};
  for (int32_t i = 0; i < field.units; ++i) {
    // Ids out of list order, so that a tie broken by id would show.
    const int32_t id = (i * 7919) % 100003 + 1;
    Vector at = Place(random, field, units);
    if (field.oddPlaces && random.Below(10) == 0) {
      const float odd[] = {NA_N, INF, -INF};
      if (random.Below(2) == 0) {
        at.x = odd[random.Below(3)];
      } else {
        at.y = odd[random.Below(3)];
      }
    }
    AimUnit* unit = world.Add(id, roles[random.Below(4)], classes[random.Below(6)], at, Body(random));
    unit->Targetable = random.Below(8) != 0;
    units.push_back(unit);
  }
}

// Every caster and filter at every range: the world's aim, the selector
// with and without the geometry, all equal to the walk.
void ExpectSame(AimWorld& world, const std::vector<AimUnit*>& casters, const std::string& what) {
  for (const Filter& filter : FILTERS) {
    Selector selector(filter.side, filter.mask);
    for (const AimUnit* caster : casters) {
      const ObjectSelectors::RoleClassSideObjectSelectorPredicate predicate(&world, caster, filter.mask, filter.side);
      for (const float range : RANGES) {
        const IUnit* expected = Walk(world, caster, filter.mask, filter.side, range);
        const IUnit* aimed = SingleTargetSelectorLogic::FindBestTarget(world, caster, *selector.data, range);
        const IUnit* byShape =
            world.BaseSelector()->NearestTarget(caster->Role(), predicate, caster->Position(), range, nullptr);
        ASSERT_EQ(Name(aimed), Name(expected)) << what << ", caster " << caster->Id().mId << " at "
                                               << caster->Position().ToString() << ", range " << range
                                               << ", side " << int32_t(filter.side);
        ASSERT_EQ(Name(byShape), Name(expected)) << what << ", caster " << caster->Id().mId << ", range " << range;
      }
    }
  }
}

TEST(NearestTarget, FindsWhatAWalkOverEveryUnitFinds) {
  for (const Field& field : FIELDS) {
    AimWorld world;
    Seeded random(field.seed);
    std::vector<AimUnit*> units;
    Populate(world, field, units, random);
    std::vector<AimUnit*> casters;
    for (int32_t i = 0; i < 10; ++i) casters.push_back(units[random.Below(uint32_t(units.size()))]);
    ExpectSame(world, casters, std::string(field.name) + ", as built");

    // Moves between the queries: some far, some by a step, some onto
    // another unit's spot (a tie) or onto the caster.
    for (int32_t round = 0; round < 2; ++round) {
      for (int32_t i = 0; i < field.units / 5 + 1; ++i) {
        AimUnit* unit = units[random.Below(uint32_t(units.size()))];
        switch (random.Below(4)) {
          case 0:
            world.Move(unit, Place(random, field, units));
            break;
          case 1:
            world.Move(unit, unit->Position() + Vector(random.Unit() - 0.5f, random.Unit() - 0.5f));
            break;
          case 2:
            world.Move(unit, units[random.Below(uint32_t(units.size()))]->Position());
            break;
          default:
            world.Move(unit, casters[random.Below(uint32_t(casters.size()))]->Position());
            break;
        }
      }
      ExpectSame(world, casters, std::string(field.name) + ", moved in round " + std::to_string(round));
    }

    // Bodies that grow and shrink in place.
    for (int32_t i = 0; i < field.units / 5 + 1; ++i) {
      AimUnit* unit = units[random.Below(uint32_t(units.size()))];
      world.Reshape(unit, random.Below(2) == 0 ? Geom2d::Shape(Geom2d::CircleShape(2.5f)) : Body(random));
    }
    ExpectSame(world, casters, std::string(field.name) + ", reshaped");

    // Units that leave, then come, between the queries.
    std::vector<AimUnit*> kept;
    for (AimUnit* unit : units) {
      const bool caster = std::find(casters.begin(), casters.end(), unit) != casters.end();
      if (!caster && random.Below(5) == 0) {
        world.Forget(unit);
      } else {
        kept.push_back(unit);
      }
    }
    ExpectSame(world, casters, std::string(field.name) + ", after some left");
    for (int32_t i = 0; i < 10; ++i) {
      kept.push_back(world.Add(200000 + i, kRed, UnitClassType::Minion, Place(random, field, kept)));
    }
    ExpectSame(world, casters, std::string(field.name) + ", after others came");
  }
}

// Ties and edges laid out by hand; list order decides, not id or place.
TEST(NearestTarget, TiesGoToTheFirstInListOrder) {
  struct Row {
    const char* what;
    std::vector<Vector> targets;  // radius 0.5, in list order
    float range;
    int32_t expected;  // index in targets, -1 for none
  };
  const Row rows[] = {
      {"equal distances left, right, up, down", {{4, 0}, {-4, 0}, {0, 4}, {0, -4}}, 8.0f, 0},
      {"the right one listed first", {{0, -4}, {4, 0}, {-4, 0}}, 8.0f, 0},
      {"the nearer one listed last", {{-4, 0}, {4, 0}, {0, 3}}, 8.0f, 2},
      {"two over the caster", {{0.1f, 0}, {-0.2f, 0.1f}, {3, 0}}, 8.0f, 0},
      {"one spot twice", {{5, 5}, {2, 2}, {2, 2}}, 8.0f, 1},
      {"exactly at the range", {{8.5f, 0}, {0, -8.5f}}, 8.0f, 0},
      {"just past the range", {{8.5f, 0.01f}, {9, 0}}, 8.0f, -1},
      {"twelve at one distance", {{3, 0}, {-3, 0}, {0, 3}, {0, -3}, {3, 0}, {-3, 0}, {0, 3}, {0, -3}, {3, 0},
                                  {-3, 0}, {0, 3}, {0, -3}}, 8.0f, 0},
      {"twelve at one distance, the last nearer", {{3, 0}, {-3, 0}, {0, 3}, {0, -3}, {3, 0}, {-3, 0}, {0, 3},
                                                   {0, -3}, {3, 0}, {-3, 0}, {0, 3}, {0, 2}}, 8.0f, 11},
  };
  for (const Row& row : rows) {
    // Listed in reverse of their x order half of the time: the list, not
    // the sorted set, decides.
    for (const bool reversedIds : {false, true}) {
      AimWorld world;
      AimUnit* caster = world.Add(1000, kBlue, UnitClassType::Hero, Vector(0, 0));
      std::vector<AimUnit*> targets;
      for (size_t i = 0; i < row.targets.size(); ++i) {
        const int32_t id = reversedIds ? int32_t(100 - i) : int32_t(i + 1);
        targets.push_back(world.Add(id, kRed, UnitClassType::Minion, row.targets[i]));
      }
      Selector selector(UnitSide::Enemy, UnitClassType::Minion);
      const IUnit* found = SingleTargetSelectorLogic::FindBestTarget(world, caster, *selector.data, row.range);
      const IUnit* expected = row.expected >= 0 ? targets[size_t(row.expected)] : nullptr;
      EXPECT_EQ(Name(found), Name(expected)) << row.what << (reversedIds ? ", ids reversed" : "");
      EXPECT_EQ(Name(found), Name(Walk(world, caster, UnitClassType::Minion, UnitSide::Enemy, row.range)))
          << row.what;
    }
  }
}

// The set's walk outward from a point: every circle within the limit is
// visited, whatever the limit does meanwhile; also entries made after the
// last query and never moved (they wait at (0, 0)).
TEST(NearestTarget, TheSetVisitsEveryCircleWithinTheLimit) {
  AimWorld world;
  CircleObjectSortedSet<IUnit*>& set = world.Bodies();
  Seeded random(12);
  std::vector<AimUnit*> units;
  for (int32_t i = 0; i < 300; ++i) {
    units.push_back(world.Add(i + 1, kRed, UnitClassType::Minion, Vector(random.Unit() * 40.0f, random.Unit() * 40.0f),
                              0.25f + random.Unit()));
  }
  std::vector<ICircleObject<IUnit*>*> unplaced;
  struct Row {
    Vector at;
    float limit;
    float shrinkTo;  // the limit after the first visit
  };
  const Row rows[] = {
      {{20, 20}, 3.0f, 3.0f}, {{0, 0}, 0.0f, 0.0f},   {{0, 0}, 2.0f, 0.5f},
      {{39, 1}, 6.0f, 1.0f},  {{-10, 20}, 15.0f, 12.0f}, {{20, 60}, 25.0f, 25.0f},
  };
  for (int32_t pass = 0; pass < 2; ++pass) {
    for (const Row& row : rows) {
      float limit = row.limit;
      std::vector<const IUnit*> visited;
      set.VisitNear(row.at, [&] { return limit; }, [&](IUnit* unit) {
        visited.push_back(unit);
        limit = row.shrinkTo;
      });
      for (const auto* entry : set.Entries()) {
        const double dx = double(entry->Position().x) - double(row.at.x);
        const double dy = double(entry->Position().y) - double(row.at.y);
        const double gap = std::sqrt(dx * dx + dy * dy) - double(entry->Size());
        if (gap > double(row.shrinkTo)) continue;
        EXPECT_NE(std::find(visited.begin(), visited.end(), entry->UserData()), visited.end())
            << "pass " << pass << ", at " << row.at.ToString() << ": unit " << entry->UserData()->Id().mId
            << " lies " << gap << " away";
      }
      EXPECT_LT(visited.size(), set.Entries().size()) << row.at.ToString();
    }
    // Entries that come without a place.
    for (int32_t i = 0; i < 3; ++i) unplaced.push_back(set.CreateObject(0.5f, units[size_t(i)]));
  }
  for (auto* entry : unplaced) entry->Destroy();
}

// Between two queries a body grows where it stands, another one moves
// away: the second query sees both.
TEST(NearestTarget, ABodyThatGrowsInPlaceIsSeen) {
  AimWorld world;
  AimUnit* caster = world.Add(1, kBlue, UnitClassType::Hero, Vector(0, 0));
  // Met first, as it lies nearer in x.
  AimUnit* nearer = world.Add(2, kRed, UnitClassType::Minion, Vector(2, 0));
  AimUnit* growing = world.Add(3, kRed, UnitClassType::Minion, Vector(5, 0));
  Selector selector(UnitSide::Enemy, UnitClassType::Minion);
  EXPECT_EQ(SingleTargetSelectorLogic::FindBestTarget(world, caster, *selector.data, 8.0f), nearer);
  world.Reshape(growing, Geom2d::CircleShape(4.0f));
  EXPECT_EQ(SingleTargetSelectorLogic::FindBestTarget(world, caster, *selector.data, 8.0f), growing);
  world.Reshape(growing, Geom2d::CircleShape(0.5f));
  EXPECT_EQ(SingleTargetSelectorLogic::FindBestTarget(world, caster, *selector.data, 8.0f), nearer);
  world.Move(nearer, Vector(-7, 0));
  EXPECT_EQ(SingleTargetSelectorLogic::FindBestTarget(world, caster, *selector.data, 8.0f), growing);
}

TEST(NearestTarget, TheSearchLooksOnlyNearThePoint) {
  AimWorld world;
  Seeded random(11);
  for (int32_t i = 0; i < 1000; ++i) {
    world.Add(i + 1, i % 2 == 0 ? kRed : kBlue, UnitClassType::Minion,
              Vector(random.Unit() * 126.0f, random.Unit() * 126.0f));
  }
  AimUnit* caster = world.Add(5000, kBlue, UnitClassType::Hero, Vector(63, 63));
  Selector selector(UnitSide::Enemy, UnitClassType::Minion);
  const IUnit* found = SingleTargetSelectorLogic::FindBestTarget(world, caster, *selector.data, 8.0f);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found, Walk(world, caster, UnitClassType::Minion, UnitSide::Enemy, 8.0f));
  EXPECT_LT(world.Bodies().LastExamined(), 250) << "a band around the caster, not the field";
}

// A size that was ever negative or NaN no longer bounds its body: every
// entry is visited, and the answer stays the walk's.
TEST(NearestTarget, AnOddSizeMakesTheSetVisitEveryEntry) {
  AimWorld world;
  AimUnit* caster = world.Add(1, kBlue, UnitClassType::Hero, Vector(0, 0));
  world.Add(2, kRed, UnitClassType::Minion, Vector(30, 0));
  world.Add(3, kRed, UnitClassType::Minion, Vector(0.3f, 0), -0.5f);  // its circle holds the caster
  world.Add(4, kRed, UnitClassType::Minion, Vector(2, 0));
  Selector selector(UnitSide::Enemy, UnitClassType::Minion);
  const IUnit* found = SingleTargetSelectorLogic::FindBestTarget(world, caster, *selector.data, 8.0f);
  EXPECT_EQ(Name(found), Name(Walk(world, caster, UnitClassType::Minion, UnitSide::Enemy, 8.0f)));
  EXPECT_EQ(world.Bodies().LastExamined(), 4);
}

}  // namespace
}  // namespace NearestTargetTest
