// Target selectors on a small world: the ten forms' aiming and validation,
// the per-thread registry, placement and class checks of a received target,
// the selector data's evaluation and sameness.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "battle/common/targeting/TargetSelectors.h"
#include "testing/LogCapture.h"
#include "testing/battle/AimWorld.h"

namespace {

using namespace Shared;
using namespace Shared::Battle;
using namespace Shared::Battle::Common;
using Geom2d::Rotation;
using Geom2d::Vector;
using Testing::Aiming::AimUnit;
using Testing::Aiming::AimWorld;

// A rune value of fixed base values by level (no rune influences).
template <class R>
std::unique_ptr<R> Rune(std::vector<typename R::ValueType> baseValues) {
  auto rune = std::make_unique<R>();
  rune->SetBaseValue(std::move(baseValues));
  return rune;
}

// Most checks depend on these two roles being opposed: a Red unit is an enemy of a Blue caster,
// and a second Blue unit is an ally.
const PlayerRole Blue(1, 0);
const PlayerRole Red(2, 0);

// A selector record of a kind: range by level, the side and class mask.
std::unique_ptr<TargetSelectorResData> Record(int32_t kind, std::vector<float> ranges, UnitSide side = UnitSide::Enemy,
                                              UnitClassValue mask = UnitClassType::Minion) {
  auto record = std::make_unique<TargetSelectorResData>();
  record->GeomData = std::make_unique<TargetSelectorGeomResData>();
  record->GeomData->AreaOfEffectType = kind;
  record->GeomData->AttackRange = Rune<FloatRuneResourceData>(std::move(ranges));
  // The two levels differ on purpose. A selector built at level 1 must still read 30 here, so a
  // value taken from the wrong level shows at once.
  record->GeomData->SectorAngle = Rune<FloatRuneResourceData>({30.0f, 90.0f});
  record->UnitData = std::make_unique<TargetSelectorUnitResData>();
  record->UnitData->Side = side;
  record->UnitData->ClassMask = mask;
  record->UnitData->HealthWeight = Rune<IntRuneResourceData>({3, 4});
  record->UIData = std::make_unique<TargetSelectorUIResData>();
  return record;
}

// The selector data receive the record as a bare pointer and evaluate it again when the level
// changes, so a test has to keep the record alive for as long as its data.
struct Aiming : ::testing::Test {
  // The registry belongs to the thread, so the forms are registered from the thread that runs the
  // test. Registering the same class again is ignored silently, which lets this run before every
  // test without adding log lines.
  Aiming() { TargetSelectorConstructor::RegisterAdditionalTargetSelectors(); }
  AimWorld world;
  Testing::LogCapture log;

  // Compares whole lines, not parts: a message whose number, id or punctuation changes counts as
  // not logged.
  bool Logged(const std::string& text) const {
    for (const auto& line : log.Lines()) {
      if (line.Text == text) return true;
    }
    return false;
  }
};

TEST_F(Aiming, OffsetAimsOfTheFormsByKind) {
  // Standing away from the origin makes a result that forgot the caster's position differ from the
  // right one.
  AimUnit* caster = world.Add(1, Blue, UnitClassType::Hero, Vector(2, 0));
  caster->Facing = Rotation(Vector(0, 1));
  struct Row {
    int32_t kind;
    Vector offset;
    UniversalTarget expected;
  };
  // With a range of 5 from (2, 0), the offset (0, 30) is cut to 5 along (0, 1) and gives (2, 5),
  // while (3, 0) fits and gives (5, 0). The wall form caps the length of its offset in the same
  // way, from 30 to 5, and the sector form keeps just the unit direction of (-4, 0).
  const Row rows[] = {
      // Zero offsets: a direction form takes the facing, the others (1, 0).
      {AreaOfEffectType::Direction, Vector(0, 0), UniversalTarget::CreateEntityDirection(EntityId(1), Vector(0, 1))},
      {AreaOfEffectType::CircleAOE, Vector(0, 0), UniversalTarget::CreatePosition(Vector(2, 0))},
      // Longer than the range: exactly the range away along the offset.
      {AreaOfEffectType::CircleAOE, Vector(0, 30), UniversalTarget::CreatePosition(Vector(2, 5))},
      {AreaOfEffectType::OrientedPosition, Vector(3, 0),
       UniversalTarget::CreatePositionDirection(Vector(5, 0), Vector(1, 0))},
      {AreaOfEffectType::DirectionAOEDynamicOffset, Vector(0, -3),
       UniversalTarget::CreateEntityDirectionOffset(EntityId(1), Vector(0, -1), 3.0f)},
      {AreaOfEffectType::WallAOE, Vector(0, -30),
       UniversalTarget::CreateEntityDirectionOffset(EntityId(1), Vector(0, -1), 5.0f)},
      {AreaOfEffectType::CircleSectorAOE, Vector(-4, 0),
       UniversalTarget::CreateEntityDirection(EntityId(1), Vector(-1, 0))},
  };
  for (const Row& row : rows) {
    auto record = Record(row.kind, {5.0f});
    TargetSelectorData data(record.get(), nullptr, 0, false);
    TargetSelectorParams params;
    const UniversalTarget target = TargetSelectorLogic::Construct(&data).AimTo(world, caster, row.offset, params, false);
    EXPECT_TRUE(target.IsSame(row.expected)) << row.kind << ": " << target.ToString() << " vs " << row.expected.ToString();
    std::string why;
    // What a form aims must also pass that form's own validation, so a change to either side that
    // breaks their agreement fails here for the kind concerned.
    EXPECT_TRUE(TargetSelectorLogic::Construct(&data).IsTargetValid(target, why)) << row.kind << " " << why;
  }
}

TEST_F(Aiming, SingleTargetTakesTheNearestAndTheFirstOnATie) {
  AimUnit* caster = world.Add(1, Blue, UnitClassType::Hero, Vector(0, 0));
  world.Add(2, Red, UnitClassType::Minion, Vector(4, 0));
  world.Add(3, Red, UnitClassType::Minion, Vector(0, 3));
  world.Add(4, Red, UnitClassType::Minion, Vector(-3, 0));  // as near as 3: met later
  world.Add(5, Blue, UnitClassType::Minion, Vector(1, 0));  // an ally
  world.Add(6, Red, UnitClassType::Tower, Vector(1, 1));    // another class
  auto record = Record(AreaOfEffectType::SingleTarget, {5.0f});
  TargetSelectorData data(record.get(), nullptr, 0, false);
  // Units 5 and 6 are nearer, but one is an ally and the other a tower outside the mask. Units 3
  // and 4 are both 3 away, and the one added first wins.
  EXPECT_EQ(SingleTargetSelectorLogic::FindBestTarget(world, caster, data, 5.0f)->Id(), EntityId(3));
  // At a range of 2 the ally and the tower are still within reach, yet neither fits, so the answer
  // is null and not the nearest misfit.
  EXPECT_EQ(SingleTargetSelectorLogic::FindBestTarget(world, caster, data, 2.0f), nullptr);
  TargetSelectorParams params;
  const TargetSelectorProcessor processor = TargetSelectorLogic::Construct(&data);
  EXPECT_FALSE(processor.AllowTargetAsPosition());
  // An offset aim only checks that a target exists and names the caster.
  EXPECT_TRUE(processor.AimTo(world, caster, Vector(9, 9), params, false).IsSame(UniversalTarget::CreateEntity(EntityId(1))));
  // The positions are 9 apart while the message reports 8.5, so the measured cast range is half a
  // unit shorter than the distance between positions. 8.5 still exceeds the limit of 5.
  AimUnit* far = world.Add(7, Red, UnitClassType::Minion, Vector(9, 0));
  EXPECT_EQ(processor.AimTo(world, caster, far, params, false).Type(), UniversalTargetType::None);
  EXPECT_TRUE(Logged("TargetSelector-0 error: Cast range exceeded: 8.5 by limit 5 . Unit [Id=7, descId=107] can't be "
                     "target for [Id=1, descId=101]"));
  // At 2 away the tower is well within range, which leaves its class as the reason for the
  // refusal.
  AimUnit* tower = world.Add(8, Red, UnitClassType::Tower, Vector(2, 0));
  EXPECT_EQ(processor.AimTo(world, caster, tower, params, false).Type(), UniversalTargetType::None);
  EXPECT_TRUE(Logged("TargetSelector-0 error: Wrong target class type: 4. Unit [Id=8, descId=108] can't be target for "
                     "[Id=1, descId=101]"));
  // A null unit gives a target of type None; callers have to look at the type of the result before
  // they use it.
  EXPECT_EQ(processor.AimTo(world, caster, nullptr, params, true).Type(), UniversalTargetType::None);
  const UniversalTarget target = processor.AimTo(world, caster, world.Add(9, Red, UnitClassType::Minion, Vector(0, -2)),
                                                 params, false);
  EXPECT_TRUE(target.IsSame(UniversalTarget::CreateEntity(EntityId(9))));
  // Besides the returned target, an aim fills the params. From (0, 0) to (0, -2) the direction is
  // stored at unit length as (0, -1).
  EXPECT_EQ(params.TargetId, EntityId(9));
  EXPECT_EQ(params.Direction, Vector(0, -1));
}

TEST_F(Aiming, ATinyRangeDisablesTheRangeTestOfTheUnitCheck) {
  AimUnit* caster = world.Add(1, Blue, UnitClassType::Hero, Vector(0, 0));
  // An ordinary range test would refuse a unit 50 away against a range of 0.001. The aim succeeds
  // instead, so a tiny range means no limit and must not be read as no reach.
  AimUnit* far = world.Add(2, Red, UnitClassType::Minion, Vector(50, 0));
  auto record = Record(AreaOfEffectType::Direction, {0.001f});
  TargetSelectorData data(record.get(), nullptr, 0, false);
  TargetSelectorParams params;
  const UniversalTarget target = TargetSelectorLogic::Construct(&data).AimTo(world, caster, far, params, false);
  // Aiming at a unit names that unit, 2, in the direction target, whereas an offset aim of the
  // same form names the caster.
  EXPECT_TRUE(target.IsSame(UniversalTarget::CreateEntityDirection(EntityId(2), Vector(1, 0))));
}

TEST_F(Aiming, SideViewDirectionAimsFromTheCastPointWithinTheArc) {
  AimUnit* caster = world.Add(1, Blue, UnitClassType::Hero, Vector(0, 0));
  // The cast point is the caster's position plus this offset, (0, 1). Position and LocalPosition
  // below are both checked against that point and not against the caster's own position.
  caster->CastOffset = Vector(0, 1);
  caster->FrontArcOnly = true;
  auto record = Record(AreaOfEffectType::DirectionTolvane, {4.0f});
  record->GeomData->CastAnchor = AbilityCastAnchor::UpperGrip;
  TargetSelectorData data(record.get(), nullptr, 0, false);
  const TargetSelectorProcessor processor = TargetSelectorLogic::Construct(&data);
  TargetSelectorParams params;
  EXPECT_TRUE(processor.AimTo(world, caster, Vector(10, 0), params, false)
                  .IsSame(UniversalTarget::CreateEntityDirection(EntityId(1), Vector(1, 0))));
  EXPECT_EQ(params.Position, Vector(0, 1));
  // The offset of 10 is cut to the range of 4, and the local position is relative to the cast
  // point, so it is (4, 0) and not (4, 1).
  EXPECT_EQ(params.LocalPosition, Vector(4, 0));
  // The opposite direction lies outside the front arc that the caster is limited to.
  EXPECT_EQ(processor.AimTo(world, caster, Vector(-1, 0), params, false).Type(), UniversalTargetType::None);
  // A refused aim clears the local position. The same params still held (4, 0) from the call
  // before, so a stale value would show here.
  EXPECT_EQ(params.LocalPosition, Vector(0, 0));
  // Seen from the cast point (0, 1) this unit lies at (3, 0), straight ahead. Measured from the
  // caster's own position the direction would tilt upwards and the comparison below would fail.
  AimUnit* enemy = world.Add(2, Red, UnitClassType::Minion, Vector(3, 1));
  EXPECT_TRUE(processor.AimTo(world, caster, enemy, params, false)
                  .IsSame(UniversalTarget::CreateEntityDirection(EntityId(2), Vector(1, 0))));
  // The unit is nearer than the range, so the local position ends at the unit and is not stretched
  // to 4.
  EXPECT_EQ(params.LocalPosition, Vector(3, 0));
  // From the cast point the unit is at (-2, 0), behind the caster, so the arc limit holds for unit
  // aims as well as for offsets.
  EXPECT_EQ(processor.AimTo(world, caster, world.Add(3, Red, UnitClassType::Minion, Vector(-2, 1)), params, false).Type(),
            UniversalTargetType::None);
}

TEST_F(Aiming, ValidationTexts) {
  // The rows below store plain pointers to these records, so the owning locals have to live until
  // the loop is done.
  auto direction = Record(AreaOfEffectType::Direction, {5.0f});
  auto offsetKind = Record(AreaOfEffectType::DirectionAOEDynamicOffset, {5.0f});
  auto single = Record(AreaOfEffectType::SingleTarget, {5.0f});
  auto circle = Record(AreaOfEffectType::CircleAOE, {5.0f});
  auto oriented = Record(AreaOfEffectType::OrientedPosition, {5.0f});
  struct Row {
    const TargetSelectorResData* record;
    UniversalTarget target;
    std::string why;
  };
  const UniversalTarget position = UniversalTarget::CreatePosition(Vector(1, 1));
  // The order of the checks shows in the texts: an EntityOffset with an invalid entity is reported
  // for its type, so the type is tested before the entity. For the offset kind a length of 0 and
  // one of exactly the range, 5, are accepted, while -1 and 6 are refused with different reasons.
  const Row rows[] = {
      {single.get(), position, "Invalid target type, Position instead of UniversalTargetType.Entity"},
      {single.get(), UniversalTarget::CreateEntity(EntityId::Invalid), "Target's entity is not valid"},
      {direction.get(), position, "Invalid target type, Position instead of UniversalTargetType.EntityDirection"},
      {circle.get(), UniversalTarget::CreateEntity(EntityId(1)),
       "Invalid target type, Entity instead of UniversalTargetType.Position"},
      {oriented.get(), position, "Invalid target type, Position instead of UniversalTargetType.PositionDirection"},
      {offsetKind.get(), position,
       "Invalid target type, Position instead of UniversalTargetType.EntityDirectionOffset"},
      {offsetKind.get(), UniversalTarget::CreateEntityOffset(EntityId::Invalid, Vector(1, 0)),
       "Invalid target type, EntityOffset instead of UniversalTargetType.EntityDirectionOffset"},
      {offsetKind.get(), UniversalTarget::CreateEntityDirectionOffset(EntityId::Invalid, Vector(1, 0), 1.0f),
       "Target is not entity"},
      {offsetKind.get(), UniversalTarget::CreateEntityDirectionOffset(EntityId(1), Vector(1, 0), 0.0f), ""},
      {offsetKind.get(), UniversalTarget::CreateEntityDirectionOffset(EntityId(1), Vector(1, 0), -1.0f),
       "Offset vector is no co-directed with direction vector"},
      {offsetKind.get(), UniversalTarget::CreateEntityDirectionOffset(EntityId(1), Vector(0, 1), 6.0f),
       "Offset is too much. Range: 5, offset: 6"},
      {offsetKind.get(), UniversalTarget::CreateEntityDirectionOffset(EntityId(1), Vector(0, 1), 5.0f), ""},
  };
  for (const Row& row : rows) {
    TargetSelectorData data(row.record, nullptr, 0, false);
    // Starting from a text that is not empty proves that validation overwrites it on success too:
    // the valid rows expect an empty string afterwards.
    std::string why = "unset";
    // An empty expected text doubles as the mark of a valid row.
    EXPECT_EQ(TargetSelectorLogic::Construct(&data).IsTargetValid(row.target, why), row.why.empty()) << row.why;
    EXPECT_EQ(why, row.why);
  }
}

// The reach is the range, plus 0.02, plus the caster's speed times the time since the cast.
TEST_F(Aiming, PlacementAllowsTheSpeedMarginAndTwoHundredths) {
  AimUnit* caster = world.Add(1, Blue, UnitClassType::Hero, Vector(0, 0));
  auto record = Record(AreaOfEffectType::CircleAOE, {5.0f});
  TargetSelectorData data(record.get(), nullptr, 0, false);
  // Elapsed time is counted up to 33 ms past the tick's end, so a cast stamped there has none. The
  // first two rows then test the bare limit of 5.02 from both sides.
  const Time castTime = world.TickEnd() + DeltaTime(33);  // nothing elapsed: no margin
  struct Row {
    float x;
    float speed;
    Time castTime;
    bool passes;
  };
  // In the last two rows the limit is 5 + 0.66 + 0.02 = 5.68, so 5.6 passes and 5.7 fails.
  const Row rows[] = {{5.019f, 0.0f, castTime, true},
                      {5.021f, 0.0f, castTime, false},
                      // 66 ms of a speed of 10 add 0.66.
                      {5.6f, 10.0f, world.TickEnd() - DeltaTime(33), true},
                      {5.7f, 10.0f, world.TickEnd() - DeltaTime(33), false}};
  for (const Row& row : rows) {
    caster->MoveSpeed = row.speed;
    const UniversalTarget target = UniversalTarget::CreatePosition(Vector(row.x, 0));
    EXPECT_EQ(data.CheckTargetPlacement(world, caster, target, row.castTime, false), row.passes) << row.x;
    // The full check has to agree with placement for these rows: the form accepts a Position
    // target, and a position has no unit whose side or class could fail.
    EXPECT_EQ(data.CheckTargetValidity(world, world.Topology(), caster, target, row.castTime, true), row.passes);
  }
  // No unit 3 exists in this world, and placement still passes, so a caller that relies on this
  // check alone learns nothing about an entity target.
  EXPECT_TRUE(data.CheckTargetPlacement(world, caster, UniversalTarget::CreateEntity(EntityId(3)), castTime, false))
      << "only positions are placed";
  // An empty target fails the full check before any question of range.
  EXPECT_FALSE(data.CheckTargetValidity(world, world.Topology(), caster, UniversalTarget::None, castTime, false));
}

TEST_F(Aiming, SideAndClassChecks) {
  AimUnit* caster = world.Add(1, Blue, UnitClassType::Hero, Vector(0, 0));
  AimUnit* ally = world.Add(2, Blue, UnitClassType::Minion, Vector(1, 0));
  AimUnit* enemy = world.Add(3, Red, UnitClassType::Minion, Vector(2, 0));
  AimUnit* enemyHero = world.Add(4, Red, UnitClassType::Hero, Vector(3, 0));
  struct Row {
    UnitSide side;
    UnitClassValue mask;
    const IUnit* target;
    bool passes;
  };
  // Both conditions have to hold. The enemy hero is on the right side but outside the Minion mask,
  // and the ally fits the mask but is not the caster that Self asks for.
  const Row rows[] = {
      {UnitSide::Ally, UnitClassType::Minion, ally, true},    {UnitSide::Ally, UnitClassType::Minion, enemy, false},
      {UnitSide::Enemy, UnitClassType::Minion, enemy, true},  {UnitSide::Enemy, UnitClassType::Minion, enemyHero, false},
      {UnitSide::All, UnitClassType::Hero, enemyHero, true},  {UnitSide::Self, UnitClassType::Hero, caster, true},
      {UnitSide::Self, UnitClassType::Minion, ally, false},
  };
  for (const Row& row : rows) {
    auto record = Record(AreaOfEffectType::SingleTarget, {5.0f}, row.side, row.mask);
    TargetSelectorData data(record.get(), nullptr, 0, false);
    // This overload takes the unit itself; the one used further down takes a target and has to
    // find the unit in the world first.
    EXPECT_EQ(data.CheckTargetClass(world.Topology(), caster, row.target), row.passes)
        << int32_t(row.side) << " " << row.target->Id().mId;
  }
  auto record = Record(AreaOfEffectType::SingleTarget, {5.0f});
  TargetSelectorData data(record.get(), nullptr, 0, false);
  const UniversalTarget target = UniversalTarget::CreateEntity(EntityId(3));
  EXPECT_TRUE(data.CheckTargetValidity(world, world.Topology(), caster, target, world.TickStart(), false));
  // The target still names id 3 after this. The unit is looked up when the check runs, so a target
  // that passed a moment ago can fail.
  world.Forget(enemy);
  EXPECT_FALSE(data.CheckTargetClass(world, world.Topology(), caster, target)) << "a unit that is gone fails";
  // Without a unit there is nothing to compare, so the class check lets a position through.
  // Refusing it for a single-target selector is left to the form check, which the full validity
  // check includes and which logs its reason.
  EXPECT_TRUE(data.CheckTargetClass(world, world.Topology(), caster, UniversalTarget::CreatePosition(Vector(1, 1))));
  EXPECT_FALSE(data.CheckTargetValidity(world, world.Topology(), caster, UniversalTarget::CreatePosition(Vector(1, 1)),
                                        world.TickStart(), false));
  EXPECT_TRUE(Logged("Invalid target type, Position instead of UniversalTargetType.Entity"));
}

TEST_F(Aiming, RegistryKeepsTheFirstFormOfAKind) {
  // A kind that no form is registered for. The registry logs it and falls back to the
  // single-target form, so Construct still returns a usable logic.
  auto unknown = Record(77, {5.0f});
  TargetSelectorData data(unknown.get(), nullptr, 0, false);
  const TargetSelectorLogic* logic = TargetSelectorConstructor::Instance().Construct(data);
  EXPECT_NE(dynamic_cast<const SingleTargetSelectorLogic*>(logic), nullptr);
  EXPECT_TRUE(Logged("No target selector is implemented for AreaOfEffectType = 77 Using automatic"));
  // Lines have already been logged by now, so the steps below compare against this count and not
  // against zero.
  const size_t before = log.Lines().size();
  TargetSelectorConstructor::Instance().RegisterTargetSelector(0, std::make_shared<SingleTargetSelectorLogic>());
  EXPECT_EQ(log.Lines().size(), before) << "the same class again is ignored silently";
  // Another class for a kind that is taken adds one log line and changes nothing: the
  // single-target form must still answer below.
  TargetSelectorConstructor::Instance().RegisterTargetSelector(0, std::make_shared<CircleAoeTargetSelectorLogic>());
  EXPECT_EQ(log.Lines().size(), before + 1);
  auto single = Record(AreaOfEffectType::SingleTarget, {5.0f});
  TargetSelectorData singleData(single.get(), nullptr, 0, false);
  EXPECT_NE(dynamic_cast<const SingleTargetSelectorLogic*>(TargetSelectorConstructor::Instance().Construct(singleData)),
            nullptr);
  auto side = Record(AreaOfEffectType::DirectionTolvane, {5.0f});
  TargetSelectorData sideData(side.get(), nullptr, 0, false);
  EXPECT_NE(dynamic_cast<const DirectionTolvaneTargetSelectorLogic*>(
                TargetSelectorConstructor::Instance().Construct(sideData)),
            nullptr);
}

TEST_F(Aiming, SelectorDataFollowTheSlotLevel) {
  auto record = Record(AreaOfEffectType::CircleAOE, {5.0f, 7.0f});
  TargetSelectorData a(record.get(), nullptr, 0, false);
  TargetSelectorData b(record.get(), nullptr, 0, false);
  TargetSelectorData c(record.get(), nullptr, 1, false);
  TargetSelectorData d(record.get(), nullptr, 0, true);
  // Sameness needs the same record, the same level and the same last flag; c and d each differ
  // from a in just one of these.
  EXPECT_TRUE(a.IsSameAs(&b));
  EXPECT_FALSE(a.IsSameAs(&c));
  EXPECT_FALSE(a.IsSameAs(&d));
  // The third constructor argument picks the level: 0 reads 5 and 1 reads 7 from the two ranges.
  EXPECT_FLOAT_EQ(c.GeomData()->AttackRange(), 7.0f);
  // Level-0 values stay at level 0.
  EXPECT_FLOAT_EQ(c.GeomData()->SectorAngle(), 30.0f);
  EXPECT_EQ(c.UnitData()->HealthWeight(), 3);
  // Moving a to level 1 evaluates its record again, after which it equals c, which was built at
  // that level. Sameness follows the current state, not how the data were constructed.
  a.UpdateSlotLevelParameters(nullptr, 1);
  EXPECT_TRUE(a.IsSameAs(&c));
  // Equal values throughout but a separate object, so the comparison goes by the record's identity
  // and not by its contents.
  auto other = Record(AreaOfEffectType::CircleAOE, {5.0f, 7.0f});
  TargetSelectorData e(other.get(), nullptr, 0, false);
  EXPECT_FALSE(b.IsSameAs(&e)) << "another record";
}

}  // namespace
