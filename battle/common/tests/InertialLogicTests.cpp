// The inertial logic a unit moves with: the locked facing and one step of
// the solver from and back into the unit's replicated state.

#include <gtest/gtest.h>

#include "battle/common/tests/EntitySupport.h"
#include "battle/common/tests/LevelSupport.h"
#include "testing/LogCapture.h"

using namespace EntityTest;

namespace {

// A negative angle gets a full turn added, so -91 reads as 269. The expected rotations in the
// table below are written in that 0 to 360 form.
float Degrees(const Rotation& r) {
  float d = r.AngleDegrees();
  return d < 0.0f ? d + 360.0f : d;
}

// The box is given by centre and size, so centre y -0.5 and height 1 put the ground's surface at y
// = 0. GoogleTest builds a new fixture for each test.
struct Flat : ::testing::Test {
  Flat() {
    level.Box(1, Vector(0, -0.5f), Vector(100, 1));
    movement = level.Build();
  }
  InertialLogic Logic(float startDirection, bool locked) {
    return InertialLogic(LevelTest::HeroParams(), *movement, startDirection, locked);
  }
  LevelTest::Level level;
  std::unique_ptr<IMovement> movement;
};

TEST_F(Flat, ALockedUnitLooksUpOrDownInsteadOfTurning) {
  struct Case {
    float start;
    float asked;
    float rotation;
    Vector direction;
  };
  // A locked unit asked to face the other side is held one degree short of vertical on its own
  // side: start 180 asked 10 gives 91, start 0 asked 135 gives 89. The starts of exactly 90 and
  // 270 count as facing right, hence 89 and 271.
  const Case cases[] = {
      {180, 10, 91, Vector(0, 1)},    {180, -10, 269, Vector(0, -1)}, {90, 170, 89, Vector(0, 1)},
      {270, 190, 271, Vector(0, -1)}, {0, 135, 89, Vector(0, 1)},
  };
  for (const Case& c : cases) {
    const InertialLogic logic = Logic(c.start, true);
    Rotation rotation(c.asked * Rotation::Grad2Rad);
    // CorrectDirection both rewrites its argument and returns a vector. When it holds the unit
    // back the two differ slightly: the vector is exactly vertical, the rotation is one degree
    // off.
    EXPECT_EQ(logic.CorrectDirection(rotation), c.direction) << c.start << " " << c.asked;
    EXPECT_NEAR(Degrees(rotation), c.rotation, 1e-3) << c.start << " " << c.asked;
  }
  Rotation away(170 * Rotation::Grad2Rad);
  const InertialLogic leftLocked = Logic(180, true);
  const Vector kept = leftLocked.CorrectDirection(away);
  EXPECT_NEAR(Degrees(away), 170, 1e-3) << "facing its own side";
  EXPECT_EQ(kept, Rotation(170 * Rotation::Grad2Rad).Direction());
  // Without the lock the start direction has no say: 10 stays 10 although the unit started at 180.
  const InertialLogic free = Logic(180, false);
  Rotation any(10 * Rotation::Grad2Rad);
  free.CorrectDirection(any);
  EXPECT_NEAR(Degrees(any), 10, 1e-3);
}

TEST_F(Flat, OneStepFromAndBackIntoTheState) {
  InertialLogic logic = Logic(0, false);
  UnitInertialState state;
  bool forward = true;
  // Settle on the ground first.
  Vector at(0, 0.5f);
  // CalcNewDelta returns a displacement and not a position, so the caller adds it up. Thirty steps
  // of 33 ms give about one second to fall half a unit.
  for (int32_t i = 0; i < 30; ++i) {
    at = at + logic.CalcNewDelta(Vector(0, 0), Vector(1, 0), false, false, DeltaTime(33), at, state, forward);
  }
  ASSERT_TRUE(logic.CurrentState().IsOnGround());
  // The copy must be taken before the next step changes state, or the replay below would start
  // from a later moment.
  UnitInertialState copy;
  copy.CopyFrom(state);
  // The wanted delta points left while the direction points right, so forward turns false. The
  // wanted 5 upwards has no effect on delta.y.
  const Vector delta = logic.CalcNewDelta(Vector(-0.3f, 5), Vector(1, 0), false, false, DeltaTime(33), at, state, forward);
  EXPECT_FALSE(forward);
  EXPECT_LT(delta.x, 0.0f);
  EXPECT_NEAR(delta.y, 0.0f, 1e-4);
  bool again = true;
  // Same logic object, same position, but the saved state: an equal result shows that the first
  // call left nothing behind in the logic that matters here.
  const Vector repeat = logic.CalcNewDelta(Vector(-9, 0), Vector(1, 0), false, false, DeltaTime(33), at, copy, again);
  EXPECT_EQ(repeat, delta) << "only the sign of the wanted delta counts, and the state is the caller's";
  EXPECT_TRUE(copy.Equals(state));
}

TEST_F(Flat, BuiltFromTheUnitsDescription) {
  EnsureBattleModels();
  auto hero = Description(7, UnitClassType::Hero);
  hero->IsFlipLocked = true;
  hero->CustomBase = std::make_unique<InitRPGCustomParams>();
  hero->CustomBase->SetInetionParams(LevelTest::HeroParams());
  std::vector<std::unique_ptr<UnitDescriptionData>> units;
  units.push_back(std::move(hero));
  const auto descriptions = MakeDescriptions(std::move(units));
  WorldSide side(WorldType::Trusted);
  side.World.mDescriptions = descriptions.get();
  side.World.mMovement = movement.get();
  UnitDataStatic* data = UnitDataStatic::Construct(PlayerRole(1, 0), UnitClassType::Hero, 7, 0);
  side.Source.Construct(EntityId(1), *data, side.World);
  data->Release();
  UnitData& unit = *side.Source.FindDataObject(EntityId(1));
  // Rotation::Pi is where the 180 degrees expected from StartDirection come from, so
  // OnConstructInit has to run before the logic is built from the unit.
  UnitDataDynamic* dynamic = UnitDataDynamic::Construct(descriptions->GetUnitDescription(7), nullptr, Vector(0, 0.1f),
                                                        Rotation(Rotation::Pi), "", "", "", 0, false);
  unit.OnConstructInit(dynamic);
  dynamic->Release();
  InertialLogic logic(unit, side.World);
  EXPECT_TRUE(logic.IsFlipLocked());
  EXPECT_NEAR(logic.StartDirection(), 180.0f, 1e-3);
  InertialLogic direct(descriptions->GetUnitDescription(7)->CustomBase()->InetionParams(), *movement, 180.0f, true);
  UnitInertialState a;
  UnitInertialState b;
  bool fa = false;
  bool fb = false;
  // The position is not advanced, so only the two states carry anything from step to step. Each
  // logic has its own state and flag, and the deltas must match exactly.
  for (int32_t i = 0; i < 5; ++i) {
    const Vector da = logic.CalcNewDelta(Vector(-1, 0), Vector(-1, 0), false, false, DeltaTime(33), Vector(0, 0.1f), a, fa);
    const Vector db = direct.CalcNewDelta(Vector(-1, 0), Vector(-1, 0), false, false, DeltaTime(33), Vector(0, 0.1f), b, fb);
    EXPECT_EQ(da, db);
  }
  EXPECT_TRUE(fa);

  Testing::LogCapture log;
  // Missing parameters are only logged and construction goes on, while a missing movement throws.
  // The descriptions stay null for the second check too.
  side.World.mDescriptions = nullptr;
  InertialLogic withoutParams(unit, side.World);
  EXPECT_EQ(log.Texts().back(), "Unit 1 has no inertia parameters (description 7)");
  side.World.mMovement = nullptr;
  EXPECT_THROW(InertialLogic(unit, side.World), Shared::InvalidOperationException);
  unit.CoreComponent().MarkAsDestroyed();
}

}  // namespace
