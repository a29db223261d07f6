#include <gtest/gtest.h>

#include <cmath>

#include "battle/common/tests/LevelSupport.h"
#include "testing/LogCapture.h"

using namespace LevelTest;

namespace {

constexpr float DT = 0.05f;

// One unit on a level: steps the solver and keeps the position.
struct Runner {
  std::unique_ptr<PhysicsQueryMovement> Movement;
  std::unique_ptr<InertialMovement> Solver;
  Vector Position;

  Runner(const Level& level, Vector start, AgentInertionParams params = HeroParams())
      : Movement(level.Build()), Solver(std::make_unique<InertialMovement>(params, *Movement)), Position(start) {}

  const MoveState& Step(int32_t move = 0, bool jump = false, bool crouch = false, float dt = DT, bool facing = true) {
    Position = Solver->CalcUnitNewPosition(Input(Position, move, jump, crouch, facing), dt);
    return Solver->CurrentState();
  }
  // Steps until on ground (at most `limit` steps); false when it never lands.
  bool Land(int32_t limit = 200) {
    for (int32_t i = 0; i < limit; ++i) {
      if (Step().IsOnGround()) return true;
    }
    return false;
  }
  const InertialMovementState& State() const { return Solver->State; }
};

Level FlatGround() {
  Level level;
  level.Box(1, Vector(0, -0.5f), Vector(200, 1));
  return level;
}

TEST(InertialMovement, StandsStillOnFlatGround) {
  Runner unit(FlatGround(), Vector(0, 0.001f));
  for (int i = 0; i < 5; ++i) {
    const MoveState& s = unit.Step();
    EXPECT_TRUE(s.IsOnGround());
    EXPECT_FALSE(s.IsMoving);
  }
  EXPECT_EQ(unit.Position, Vector(0, 0.001f));
  EXPECT_EQ(unit.State().JumpCount, 0);
  EXPECT_EQ(unit.State().MoveCurrentSpeed, 0.0f);
  EXPECT_EQ(unit.State().JumpCurrentSpeed, 0.0f);
}

TEST(InertialMovement, AcceleratesAndBrakesByTheProfile) {
  Runner unit(FlatGround(), Vector(0, 0.001f));
  for (int i = 1; i <= 12; ++i) {
    const MoveState& s = unit.Step(1);
    EXPECT_TRUE(s.IsMoving);
    EXPECT_NEAR(unit.State().MoveCurrentSpeed, std::fmin(1.1f * static_cast<float>(i), 11.0f), 1e-4f) << i;
  }
  EXPECT_EQ(unit.State().MoveCurrentSpeed, 11.0f);
  EXPECT_FLOAT_EQ(unit.Position.y, 0.001f);
  const float x = unit.Position.x;
  EXPECT_GT(x, 0.0f);
  // Released: brakes by 2.2 per step with the backward profile of the same speed... the
  // profile follows HorizontalDirection, which is false without input.
  unit.Step(0);
  EXPECT_NEAR(unit.State().MoveCurrentSpeed, 11.0f - 8.0f / 0.2f * DT, 1e-4f);
}

TEST(InertialMovement, BrakingWithTheForwardProfile) {
  Runner unit(FlatGround(), Vector(0, 0.001f));
  for (int i = 0; i < 12; ++i) unit.Step(1);
  // Holding the other way while still facing forward brakes with GroundForwardMove: 2.2 a step.
  unit.Step(-1, false, false, DT, true);
  EXPECT_NEAR(unit.State().MoveCurrentSpeed, 11.0f - 2.2f, 1e-4f);
}

TEST(InertialMovement, ReversalBrakesToRestThenAccelerates) {
  Runner unit(FlatGround(), Vector(0, 0.001f));
  for (int i = 0; i < 12; ++i) unit.Step(1);
  // One long step the other way with the backward profile (8, 0.4, 0.2): rest after
  // 11 / 40 s, then 0.225 s of acceleration at 20 per second.
  unit.Step(-1, false, false, 0.5f, false);
  EXPECT_NEAR(unit.State().MoveCurrentSpeed, -4.5f, 1e-4f);
}

TEST(InertialMovement, JumpRisesBrakesAndFalls) {
  Runner unit(FlatGround(), Vector(0, 0.001f));
  const AgentInertionParams params = HeroParams();
  const MoveState& first = unit.Step(0, true);
  EXPECT_TRUE(first.IsStartJump);
  EXPECT_EQ(first.JumpState, JumpStatement::FlyUpForced);
  EXPECT_NEAR(unit.Position.y, 0.001f + 30.0f * DT, 1e-4f);
  // Released: the forced rise goes on for its time, then brakes.
  const MoveState& second = unit.Step(0, false);
  EXPECT_FALSE(second.IsStartJump);
  EXPECT_EQ(second.JumpState, JumpStatement::FlyUp);
  float top = unit.Position.y;
  float minSpeed = 0.0f;
  int steps = 0;
  while (!unit.Step().IsOnGround() && steps < 200) {
    top = std::fmax(top, unit.Position.y);
    minSpeed = std::fmin(minSpeed, unit.State().JumpCurrentSpeed);
    ++steps;
  }
  ASSERT_LT(steps, 200);
  // Forced rise of JumpFirstHeight, then the braking rise of v * t / 2.
  EXPECT_NEAR(top, 0.001f + params.JumpFirstHeight + 30.0f * 0.2f / 2.0f, 0.05f);
  EXPECT_GE(minSpeed, -40.0f);
  // A long fall reaches the top fall speed and no more.
  Runner high(FlatGround(), Vector(0, 30));
  float fastest = 0.0f;
  while (!high.Step().IsOnGround() && high.Position.y > 0.0f) fastest = std::fmin(fastest, high.State().JumpCurrentSpeed);
  EXPECT_EQ(fastest, -40.0f);
  EXPECT_NEAR(high.Position.y, 0.001f, 1e-5f);
  EXPECT_NEAR(unit.Position.y, 0.001f, 1e-5f);
  EXPECT_EQ(unit.State().JumpCount, 0);
}

TEST(InertialMovement, JumpNeedsAFreshPressWithoutCrouch) {
  Runner unit(FlatGround(), Vector(0, 0.001f));
  EXPECT_TRUE(unit.Step(0, true, true).IsOnGround());
  EXPECT_TRUE(unit.Step(0, false).IsOnGround());
  EXPECT_TRUE(unit.Step(0, true).IsStartJump);
  unit.Land();
  // Still held from before: no new jump.
  Runner held(FlatGround(), Vector(0, 0.001f));
  held.Step(0, true);
  int steps = 0;
  while (!held.Step(0, true).IsOnGround() && steps++ < 200) {
  }
  EXPECT_FALSE(held.Step(0, true).IsStartJump);
  EXPECT_TRUE(held.Solver->CurrentState().IsOnGround());
}

TEST(InertialMovement, ChainedJumpsUpToTheLimit) {
  Runner unit(FlatGround(), Vector(0, 0.001f));
  unit.Step(0, true);
  for (int i = 0; i < 3; ++i) unit.Step(0, false);
  // Second press in the air: a chained jump.
  const MoveState& second = unit.Step(0, true);
  EXPECT_TRUE(second.IsStartJump);
  EXPECT_EQ(second.JumpState, JumpStatement::FlyUpForced);
  for (int i = 0; i < 4; ++i) unit.Step(0, false);
  EXPECT_EQ(unit.State().JumpCount, 2);
  // Third press: nothing.
  EXPECT_FALSE(unit.Step(0, true).IsStartJump);
  EXPECT_FALSE(unit.Solver->CurrentState().IsFlyUp() && unit.State().JumpCurrentSpeed > 25.0f);
  ASSERT_TRUE(unit.Land());
  EXPECT_EQ(unit.State().JumpCount, 0);
  unit.Step();
  EXPECT_TRUE(unit.Step(0, true).IsStartJump);
}

TEST(InertialMovement, CeilingStopsTheRise) {
  Level level = FlatGround();
  level.Box(2, Vector(0, 2.5f), Vector(10, 1));  // underside at y = 2
  Runner unit(level, Vector(0, 0.001f));
  unit.Step(0, true);
  bool bumped = false;
  for (int i = 0; i < 10 && !bumped; ++i) {
    const MoveState& s = unit.Step(0, true);
    if (s.IsHeadCollision) {
      bumped = true;
      EXPECT_EQ(unit.State().JumpCurrentSpeed, 0.0f);
      EXPECT_NEAR(unit.Position.y, 2.0f - 0.001f, 1e-4f);
    }
  }
  ASSERT_TRUE(bumped);
  // The forced rise cannot start again with the button still held.
  const MoveState& after = unit.Step(0, true);
  EXPECT_FALSE(after.IsFlyUp());
  EXPECT_LT(unit.State().JumpCurrentSpeed, 0.0f);
}

TEST(InertialMovement, WallStopsInFrontAndZeroesSpeed) {
  Level level = FlatGround();
  level.Box(2, Vector(3.5f, 2), Vector(1, 4));  // face at x = 3
  Runner unit(level, Vector(0, 0.001f));
  for (int i = 0; i < 30; ++i) unit.Step(1);
  EXPECT_NEAR(unit.Position.x, 3.0f - 0.001f, 1e-4f);
  EXPECT_EQ(unit.State().MoveCurrentSpeed, 0.0f);
}

TEST(InertialMovement, WalksUpAGentleSlope) {
  Level level = FlatGround();
  // A 30 degree ramp rising to the right from (2, 0).
  level.Polygon(2, {Vector(2, 0), Vector(12, 0), Vector(12, 5.7735f)});
  Runner unit(level, Vector(0, 0.001f));
  for (int i = 0; i < 20; ++i) unit.Step(1);
  EXPECT_GT(unit.Position.x, 4.0f);
  const float expectedY = (unit.Position.x - 2.0f) * 0.57735f;
  EXPECT_NEAR(unit.Position.y, expectedY, 0.05f);
  EXPECT_TRUE(unit.Solver->CurrentState().IsOnGround() || unit.Solver->CurrentState().JumpState == JumpStatement::FlyDown);
}

TEST(InertialMovement, SlidesOffASteepSlope) {
  Level level = FlatGround();
  // 60 degrees: steeper than the 50 degree limit.
  level.Polygon(2, {Vector(0, 0), Vector(6, 0), Vector(0, 10.392f)});
  Runner unit(level, Vector(1, 9));
  bool landedOnSlope = false;
  for (int i = 0; i < 100; ++i) {
    const MoveState& s = unit.Step();
    if (s.IsOnGround() && unit.Position.y > 0.1f) landedOnSlope = true;
    if (s.IsOnGround() && unit.Position.y < 0.01f) break;
  }
  EXPECT_FALSE(landedOnSlope);
  EXPECT_GT(unit.Position.x, 5.9f);
  EXPECT_NEAR(unit.Position.y, 0.001f, 1e-3f);
}

TEST(InertialMovement, OneSidedPlatformFromBelowAndAbove) {
  Level level = FlatGround();
  level.Box(2, Vector(0, 1.75f), Vector(6, 0.5f), ONE_SIDED);  // top at 2
  Runner unit(level, Vector(0, 0.001f));
  unit.Step(0, true);
  float top = 0;
  for (int i = 0; i < 40; ++i) {
    const MoveState& s = unit.Step();
    top = std::fmax(top, unit.Position.y);
    if (s.IsOnGround()) break;
  }
  // Jumped through and landed on top.
  EXPECT_GT(top, 2.5f);
  EXPECT_NEAR(unit.Position.y, 2.001f, 1e-3f);
  EXPECT_TRUE(unit.Solver->CurrentState().IsOnGround());
  // Standing on it; jump with crouch drops through.
  unit.Step();
  EXPECT_TRUE(unit.Solver->CurrentState().IsOnGround());
  unit.Step(0, true, true);
  EXPECT_FALSE(unit.Solver->CurrentState().IsOnGround());
  ASSERT_TRUE(unit.Land());
  EXPECT_NEAR(unit.Position.y, 0.001f, 1e-3f);
}

TEST(InertialMovement, WalkingOffAnEdgeKeepsTheFirstJump) {
  Level level;
  level.Box(1, Vector(0, -0.5f), Vector(4, 1));  // ends at x = 2
  level.Box(2, Vector(0, -20.5f), Vector(100, 1));
  Runner unit(level, Vector(1.9f, 0.001f));
  int i = 0;
  while (unit.Step(1).IsOnGround() && i++ < 20) {
  }
  EXPECT_EQ(unit.Solver->CurrentState().JumpState, JumpStatement::FlyDown);
  EXPECT_EQ(unit.State().JumpCount, 0);
  unit.Step(1);
  EXPECT_TRUE(unit.Step(1, true).IsStartJump);
}

TEST(InertialMovement, StartInsideASolidCollider) {
  Level level = FlatGround();
  level.Box(2, Vector(10, 5), Vector(2, 2));
  Runner unit(level, Vector(0, 0.001f));
  {
    // A fresh state goes nowhere: the start itself comes back.
    Testing::LogCapture log;
    Runner fresh(level, Vector(10, 5));
    EXPECT_EQ(fresh.Solver->CalcUnitNewPosition(Input(Vector(10, 5)), DT), Vector(10, 5));
    ASSERT_EQ(log.Texts().size(), 1u);
    EXPECT_EQ(log.Texts()[0], "Can't set initial position {10;5}");
  }
  unit.Step(1);
  const Vector before = unit.Position;
  const float speed = unit.State().MoveCurrentSpeed;
  Testing::LogCapture log;
  const Vector back = unit.Solver->CalcUnitNewPosition(Input(Vector(10, 5), 1), DT);
  EXPECT_EQ(back, Vector(0, 0.001f));  // the previous step's start
  EXPECT_NE(back, before);
  EXPECT_EQ(unit.State().MoveCurrentSpeed, speed);
  EXPECT_EQ(log.Texts().size(), 1u);
}

TEST(InertialMovement, NonFiniteInputFallsBack) {
  Runner unit(FlatGround(), Vector(0, 0.001f));
  unit.Step();
  const Vector p = unit.Solver->CalcUnitNewPosition(Input(Vector(std::nanf(""), 1)), DT);
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
  const Vector q = unit.Solver->CalcUnitNewPosition(Input(Vector(0, 0.001f)), INFINITY);
  EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y));
}

TEST(InertialMovement, CrouchUsesTheCrouchProfileOnGroundOnly) {
  Runner unit(FlatGround(), Vector(0, 0.001f));
  for (int i = 0; i < 10; ++i) {
    const MoveState& s = unit.Step(1, false, true);
    EXPECT_TRUE(s.IsCrouching);
  }
  EXPECT_NEAR(unit.State().MoveCurrentSpeed, 4.0f, 1e-4f);
}

}  // namespace
