// The position component and the free, inertial and proxy movements over a
// unit of the test world: speed cap, walls and normals, forces and the
// external share, forced moves by type, teleports all or nothing, the time
// budget, the proxy's switch.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "battle/trusted/tests/TrustedSupport.h"
#include "battle/trusted/units/TrustedUnitMoveComponents.h"
#include "battle/trusted/units/TrustedUnitSpeedComponent.h"
#include "testing/LogCapture.h"
#include "testing/trusted/TrustedTestNames.h"
#include "testing/trusted/TrustedWorldRig.h"

namespace {

using namespace TrustedTestNames;
using Geom2d::Rotation;
using Shared::Battle::AnimationTolvaneHelper;
using Shared::Battle::UnitMovementType;

// One whole rig tick. A fresh Mover has exactly this much time to spend, so one Move over TICK
// uses up its budget.
const DeltaTime TICK = DeltaTime::FromMiliseconds(TrustedWorldRig::TICK_MS);

// Answers the given speed for Speed and 1 for other parameters, with no buff part, so the unit's
// speed comes from the test alone.
struct SpeedProgress final : ITrustedUnitProgress {
  explicit SpeedProgress(float speed) : mSpeed(speed) {}
  float GetRPGProgressParam(RpgParameter p) const override { return GetBaseValue(p); }
  float GetBaseValue(RpgParameter p) const override { return p == RpgParameter::Speed ? mSpeed : 1.0f; }
  float GetBuffValue(RpgParameter) const override { return 0.0f; }
  float mSpeed;
};

// Gives the same displacement on each call and ignores the time passed, so a test knows the exact
// push. Tests register its address, so it has to outlive its registration.
struct StepForce final : IForce {
  explicit StepForce(Vector step) : Step(step) {}
  Vector Delta(IServerWorld&, DeltaTime, Vector) override { return Step; }
  Vector Step;
};

// RPG parameters whose only part is the inertia tuning.
struct InertiaParams final : Shared::Battle::Common::IInitRPGParams {
  using Int = const Shared::Battle::Common::IntGrowParameter*;
  using Float = const Shared::Battle::Common::FloatGrowParameter*;
  // The growth getters return null. Only CustomBase hands something out, so code given these
  // parameters has to accept null for the rest.
  Int Health() const override { return nullptr; }
  Float HealthRegenerationBase() const override { return nullptr; }
  Float Armor() const override { return nullptr; }
  Float MagicResistance() const override { return nullptr; }
  Float AttackDamage() const override { return nullptr; }
  Float ArmorPenetration() const override { return nullptr; }
  Float CriticalStrikeChanceBase() const override { return nullptr; }
  Float CriticalStrikeDamageBase() const override { return nullptr; }
  Float AttackSpeedBase() const override { return nullptr; }
  Float LifeStealBase() const override { return nullptr; }
  Float AbilityPower() const override { return nullptr; }
  Float MagicPenetration() const override { return nullptr; }
  Float SpellVampBase() const override { return nullptr; }
  Float TenacityBase() const override { return nullptr; }
  Float SpeedBase() const override { return nullptr; }
  // Points into this object, so the pointer is good only as long as the InertiaParams lives.
  const Shared::Battle::Common::InitRPGCustomParams* CustomBase() const override { return &Custom; }
  // Left as constructed, it counts as no inertia and the proxy stays on free movement. Tests fill
  // it in to get the inertial one.
  Shared::Battle::Common::InitRPGCustomParams Custom;
};

// One unit of the rig with the real time, position, speed and movement parts.
struct Mover {
  // The order follows the dependencies: position takes time, and move takes both speed and
  // position. With the defaults the unit stands at (1, 1) with speed 10, which the expected
  // coordinates in the tests build on.
  explicit Mover(float speedValue = 10.0f, Vector at = Vector(1, 1)) {
    rig.Tick();
    unit = rig.Spawn(EntityId(5), PlayerRole(2, 0), UnitClassType::Hero, at);
    auto* data = unit->Data();
    time = TrustedEntityTimeComponent::Construct(data, rig.World.get());
    position = TrustedUnitPositionComponent::Construct(data, time, data->PositionComponent(), data->ModelComponent(),
                                                       data->CollisionBody(), rig.World.get());
    speed = TrustedUnitSpeedComponent::Construct(data->SpeedComponent());
    // The SpeedProgress is a temporary that dies at the end of this statement, so the component
    // has to read it during the call.
    speed->UpdateProgress(SpeedProgress(speedValue));
    move = TrustedUnitMoveComponentConstructor::Construct(rig.World.get(), speed, data, position,
                                                          data->InertialState());
    // Collects the speed component's parameters, so that tests and the destructor can take an
    // impact's effect off them.
    speed->FillParameters(params);
  }
  // Impact 1 is removed first, while the speed component behind the parameters is still held. The
  // parts are then released in reverse order of construction, users before what they use. The rig
  // is a member, so it goes only after this body and the world is still there for the releases.
  ~Mover() {
    for (IUnitParameter* p : params) p->Remove(ID<LogicImpact>(1));
    move->Release();
    speed->Release();
    position->Release();
    time->Release();
  }
  // The next tick: the unit's chunk closes and its budget is new.
  void NextTick() {
    // The world clock moves before the chunk is closed. Tests that spent their budget call this
    // before they expect another move to succeed.
    rig.Tick();
    time->FinalizeChunk();
  }
  // Reads the unit's data and not the position component, so the tests check what was really
  // written to the unit.
  Vector At() const { return unit->Data()->Position(); }
  // The data-side component that was handed to the position component, where the tests read the
  // external share and the collision type after a move.
  const Shared::Battle::Common::IUnitPositionComponent& Shared() const { return *unit->Data()->PositionComponent(); }

  // Declared first, so it is built before the other members and destroyed after them.
  TrustedWorldRig rig;
  Testing::Trusted::TrustedTestUnit* unit = nullptr;
  TrustedEntityTimeComponent* time = nullptr;
  TrustedUnitPositionComponent* position = nullptr;
  TrustedUnitSpeedComponent* speed = nullptr;
  TrustedUnitMoveProxyComponent* move = nullptr;
  UnitParameterList params;
};

TEST(FreeMovementTests, SpeedCapTimeBudgetAndIdleMove) {
  Mover m(10.0f);
  EXPECT_EQ(m.move->MovementType(), UnitMovementType::Free);
  EXPECT_EQ(m.position->CurIdleTime(), TICK);
  EXPECT_FALSE(m.position->IsSelfMoving());

  // 10 units asked in one 50 ms tick at speed 10: half a unit.
  ASSERT_TRUE(m.move->Move(TICK, Vector(10, 0), Rotation::Identity, false, false));
  EXPECT_FLOAT_EQ(m.At().x, 1.5f);
  EXPECT_FLOAT_EQ(m.At().y, 1.0f);
  // The whole 50 ms is charged although the cap cut the distance from 10 units to 0.5.
  EXPECT_EQ(m.position->CurIdleTime(), DeltaTime::Zero());
  EXPECT_TRUE(m.position->IsSelfMoving());
  EXPECT_EQ(m.Shared().ExternalMovePercentage(), 0.0f);
  EXPECT_EQ(m.unit->Data()->AnimationStateComponent()->MoveFlags(), AnimationTolvaneHelper::RUN_FLAG);

  // The tick is spent: a command is refused quietly, the idle move with a warning.
  Testing::LogCapture log;
  // The silent refusal has to be checked before the idle move, because the capture keeps its lines
  // and the warning would still be found afterwards.
  EXPECT_FALSE(m.move->Move(TICK, Vector(1, 0), Rotation::Identity, false, false));
  EXPECT_FALSE(TrustedTest::Logged(log, "Try move unit without time"));
  EXPECT_FALSE(m.move->Move(TICK));
  EXPECT_TRUE(TrustedTest::Logged(log, "Try move unit without time"));
  EXPECT_FLOAT_EQ(m.At().x, 1.5f);

  // The next tick still counts the stamp of the last; the one after does not.
  m.NextTick();
  EXPECT_TRUE(m.position->IsSelfMoving());
  // A short move inside the cap goes whole.
  ASSERT_TRUE(m.move->Move(DeltaTime::FromMiliseconds(20), Vector(0, 0.1f), Rotation::Identity, false, false));
  EXPECT_FLOAT_EQ(m.At().y, 1.1f);
  // The charge is the time asked for, 50 - 20 = 30 ms, and not the 10 ms that 0.1 units would need
  // at full speed.
  EXPECT_EQ(m.position->CurIdleTime(), DeltaTime::FromMiliseconds(30));
  m.NextTick();
  m.NextTick();
  EXPECT_FALSE(m.position->IsSelfMoving());
}

TEST(FreeMovementTests, NothingToDoSpendsNoTime) {
  Mover m(10.0f);
  const Vector before = m.At();
  // The unit's current direction is passed, so the call asks for neither a step nor a turn.
  EXPECT_FALSE(m.move->Move(TICK, Vector::Zero, m.unit->Data()->Direction(), false, false));
  EXPECT_EQ(m.position->CurIdleTime(), TICK);
  EXPECT_EQ(m.At(), before);
  // The idle move of a unit without forces does nothing either.
  EXPECT_FALSE(m.move->Move(TICK));
  EXPECT_EQ(m.position->CurIdleTime(), TICK);
}

TEST(FreeMovementTests, WallsStopTheMoveAndLeaveTheirNormal) {
  Mover m(10.0f);
  m.rig.Movement.HasWall = true;
  // The cap alone would let the unit reach 1.5, so with the wall at 1.3 it is the wall that ends
  // the move.
  m.rig.Movement.WallX = 1.3f;
  ASSERT_TRUE(m.move->Move(TICK, Vector(10, 0), Rotation::Identity, false, false));
  EXPECT_TRUE(m.move->IsRaycastHit());
  // The unit comes from the left, so the normal points back at it, along -x.
  EXPECT_EQ(m.move->RaycastNormal(), Vector(-1, 0));
  EXPECT_LT(m.At().x, 1.3f);
  EXPECT_GT(m.At().x, 1.29f);

  // The hit stays reported through moves that do nothing...
  m.NextTick();
  EXPECT_FALSE(m.move->Move(TICK, Vector::Zero, m.unit->Data()->Direction(), false, false));
  EXPECT_TRUE(m.move->IsRaycastHit());
  // ...until the next significant move.
  ASSERT_TRUE(m.move->Move(TICK, Vector(-1, 0), Rotation(Vector(-1, 0)), false, false));
  EXPECT_FALSE(m.move->IsRaycastHit());
  EXPECT_EQ(m.move->RaycastNormal(), Vector::Zero);
}

TEST(FreeMovementTests, ForcesPushWithoutASelfMove) {
  Mover m(10.0f);
  StepForce push(Vector(0.2f, 0));
  // The force is set under impact 1, the same id that the removal below and the Mover destructor
  // use.
  m.speed->SetForce(ID<LogicImpact>(1), &push);
  // Running first, then only pushed: the move flags are cleared.
  ASSERT_TRUE(m.move->Move(DeltaTime::FromMiliseconds(10), Vector(0.1f, 0), Rotation::Identity, false, false));
  EXPECT_EQ(m.unit->Data()->AnimationStateComponent()->MoveFlags(), AnimationTolvaneHelper::RUN_FLAG);
  m.NextTick();
  const Vector before = m.At();
  ASSERT_TRUE(m.move->Move(TICK));
  EXPECT_FLOAT_EQ(m.At().x, before.x + 0.2f);
  EXPECT_EQ(m.unit->Data()->AnimationStateComponent()->MoveFlags(), 0);
  EXPECT_EQ(m.Shared().ExternalMovePercentage(), 1.0f);
  // The run of the last tick still counts, so IsSelfMoving alone may be true here. The check is
  // that the push left no self-move stamp later than this tick's end.
  EXPECT_FALSE(m.position->IsSelfMoving() && m.position->LastSelfMovingTime() > m.rig.World->TickEnd());

  // A self move of 0.2 with a push of 0.2: half of it came from outside.
  m.NextTick();
  ASSERT_TRUE(m.move->Move(TICK, Vector(0, 0.2f), Rotation::Identity, false, false));
  // The share is taken from the lengths: 0.2 / (0.2 + 0.2) = 0.5. The two steps are at right
  // angles, so dividing by the length of their sum, about 0.28, would give about 0.71.
  EXPECT_FLOAT_EQ(m.Shared().ExternalMovePercentage(), 0.5f);

  // A unit that may not be moved by force ignores the push.
  m.NextTick();
  m.unit->Data()->UnitParametersComponent()->SetNoForceMove(true);
  const Vector still = m.At();
  // With the push ignored and no step asked, nothing is left to do, so the idle move returns
  // false.
  EXPECT_FALSE(m.move->Move(TICK));
  EXPECT_EQ(m.At(), still);
  m.unit->Data()->UnitParametersComponent()->SetNoForceMove(false);
  // The push is declared after the Mover and so is destroyed before it. It has to be taken off
  // here, since the removal in the Mover destructor would come after its end.
  for (IUnitParameter* p : m.params) p->Remove(ID<LogicImpact>(1));
}

TEST(ForcedMoveTests, EachTypeByItsWallRule) {
  struct Case {
    const char* name;
    UnitMoveType type;
    Vector delta;
    // What ForcedMove returns, which is not whether the unit moved: the unknown type and the zero
    // delta give true without a step, and the knockback that ends inside the wall gives false
    // after a full one.
    bool result;
    float endX;  // NaN: in front of the wall
    // True if the whole tick is charged, false if none of it is. The dash that the wall cuts short
    // still pays in full.
    bool spends;
    MoveCollisionType collision;
  };
  const float nan = std::nanf("");
  // Each case starts at x = 1 with the wall at 1.5. The knockback ends at 1 + 1 = 2, beyond the
  // wall, while the jump heads the other way, to 1 - 1 = 0.
  const std::vector<Case> cases = {
      {"dash into the wall stops in front", UnitMoveType::DashPushPull, Vector(1, 0), false, nan, true,
       MoveCollisionType::WithCollisions},
      {"dash in the open", UnitMoveType::DashPushPull, Vector(0.1f, 0), true, 1.1f, true,
       MoveCollisionType::WithCollisions},
      {"teleport into the wall is refused", UnitMoveType::TeleportBlink, Vector(1, 0), false, 1.0f, false,
       MoveCollisionType::WithCollisions},
      {"teleport in the open", UnitMoveType::TeleportBlink, Vector(0.2f, 0), true, 1.2f, true,
       MoveCollisionType::Teleport},
      {"knockback passes through and lands inside", UnitMoveType::Knockback, Vector(1, 0), false, 2.0f, true,
       MoveCollisionType::IgnoreCollisions},
      {"jump passes through", UnitMoveType::Jump, Vector(-1, 0), true, 0.0f, true,
       MoveCollisionType::IgnoreCollisions},
      {"unknown does not move", UnitMoveType::Unknown, Vector(1, 0), true, 1.0f, false,
       MoveCollisionType::WithCollisions},
      {"zero delta does not move", UnitMoveType::DashPushPull, Vector(0, 0), true, 1.0f, false,
       MoveCollisionType::WithCollisions},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new Mover for each case gives it the start position and a full budget again.
    Mover m(10.0f);
    m.rig.Movement.HasWall = true;
    m.rig.Movement.WallX = 1.5f;
    // The speed cap does not apply: at speed 10 a self move gets 0.5 in this tick, yet the
    // knockback and the jump cover 1.
    EXPECT_EQ(m.move->ForcedMove(TICK, c.delta, c.type, false), c.result);
    // NaN is not equal even to itself, so the marker has to be found with isnan.
    if (std::isnan(c.endX)) {
      EXPECT_LT(m.At().x, 1.5f);
      EXPECT_GT(m.At().x, 1.49f);
    } else {
      EXPECT_FLOAT_EQ(m.At().x, c.endX);
    }
    EXPECT_EQ(m.position->CurIdleTime(), c.spends ? DeltaTime::Zero() : TICK);
    EXPECT_EQ(m.Shared().CollisionType(), c.collision);
    if (c.spends) {
      EXPECT_EQ(m.Shared().ExternalMovePercentage(), 1.0f);
    }
    // A forced move is never a self move.
    EXPECT_FALSE(m.position->IsSelfMoving());
  }
}

TEST(ForcedMoveTests, RotationFollowsTheDeltaUnlessKept) {
  Mover m(10.0f);
  ASSERT_TRUE(m.move->ForcedMove(DeltaTime::FromMiliseconds(10), Vector(0, 1), UnitMoveType::Jump, false));
  EXPECT_FLOAT_EQ(m.unit->Data()->Direction().Angle(), Rotation(Vector(0, 1)).Angle());
  // The unit moves left but keeps facing +y, because the last argument is true. Both jumps take 10
  // ms and fit into one tick, so no NextTick is needed.
  ASSERT_TRUE(m.move->ForcedMove(DeltaTime::FromMiliseconds(10), Vector(-1, 0), UnitMoveType::Jump, true));
  EXPECT_FLOAT_EQ(m.unit->Data()->Direction().Angle(), Rotation(Vector(0, 1)).Angle());
}

TEST(PositionComponentTests, SelfMoveByCommandWritesWithoutCollisions) {
  Mover m(10.0f);
  m.rig.Movement.HasWall = true;
  m.rig.Movement.WallX = 1.5f;
  // The vector is the target position and not a step. Going from (1, 1) to (3, 1) covers 2 units
  // in 20 ms, where the cap would allow 0.2, and crosses the wall at 1.5.
  m.position->TrustedSelfMove(DeltaTime::FromMiliseconds(20), Vector(3, 1), Rotation::Identity);
  EXPECT_EQ(m.At(), Vector(3, 1));
  EXPECT_TRUE(m.position->IsSelfMoving());
  EXPECT_EQ(m.position->CurIdleTime(), DeltaTime::FromMiliseconds(30));
  EXPECT_EQ(m.Shared().ExternalMovePercentage(), 0.0f);
  // Standing where it is: no self move.
  Mover still(10.0f);
  still.position->TrustedSelfMove(DeltaTime::FromMiliseconds(20), still.At(), Rotation::Identity);
  EXPECT_FALSE(still.position->IsSelfMoving());
}

TEST(MoveProxyTests, InertionParametersSwitchTheMovement) {
  Mover m(10.0f);
  auto* inertial = m.unit->Data()->InertialState();
  EXPECT_FALSE(m.move->IsInertial());
  EXPECT_FALSE(inertial->IsInertial());

  InertiaParams zero;
  m.move->InitRpgParams(&zero);
  EXPECT_FALSE(m.move->IsInertial());
  // Initialising again with equal parameters must keep the same movement object, so the pointer is
  // compared across the call.
  ITrustedUnitMoveComponent* freeTarget = m.move->Target();
  m.move->InitRpgParams(&zero);
  EXPECT_EQ(m.move->Target(), freeTarget);  // kept, not rebuilt

  InertiaParams tuned;
  // Filled with the default tuning, which is not zero, and that is what makes the proxy change to
  // the inertial movement.
  tuned.Custom.SetInetionParams(TrustedUnitMoveTolvaneComponent::CreateParams());
  m.move->InitRpgParams(&tuned);
  EXPECT_TRUE(m.move->IsInertial());
  EXPECT_TRUE(inertial->IsInertial());
  EXPECT_EQ(m.move->MovementType(), UnitMovementType::Constraint);
  EXPECT_FALSE(m.move->IsRaycastHit());

  // No ground below: in the air, the shape is Jump, and a move with nothing
  // asked still spends the time.
  ASSERT_TRUE(m.move->Move(TICK, Vector::Zero, m.unit->Data()->Direction(), false, false));
  EXPECT_EQ(m.position->CurIdleTime(), DeltaTime::Zero());
  EXPECT_EQ(m.unit->Data()->ShapeState(), ShapeStateType::Jump);
  for (int32_t i = 0; i < 3; ++i) {
    // The idle move spends the tick here too, so each pass needs a new one.
    m.NextTick();
    ASSERT_TRUE(m.move->Move(TICK));
    EXPECT_EQ(m.unit->Data()->ShapeState(), ShapeStateType::Jump);
  }

  // Zero parameters lead back to free movement, and the unit's inertial state has to change along
  // with the proxy.
  m.move->InitRpgParams(&zero);
  EXPECT_FALSE(m.move->IsInertial());
  EXPECT_FALSE(inertial->IsInertial());
  EXPECT_EQ(m.move->MovementType(), UnitMovementType::Free);
  // No parameters at all count as zero.
  m.move->InitRpgParams(nullptr);
  EXPECT_FALSE(m.move->IsInertial());
}

TEST(MoveProxyTests, DefaultInertionParameters) {
  const auto p = TrustedUnitMoveTolvaneComponent::CreateParams();
  EXPECT_EQ(p.GroundForwardMove.SpeedMax, 11.0f);
  EXPECT_EQ(p.GroundCrouchBacwardMove.SpeedMax, 5.0f);
  EXPECT_EQ(p.AirForwardMove.AccelerationTime, 0.25f);
  EXPECT_EQ(p.AirDownMove.SpeedMax, 50.0f);
  EXPECT_EQ(p.AirDownMove.StopTime, 0.0f);
  EXPECT_EQ(p.JumpCountMax, 2.0f);
  EXPECT_EQ(p.HorizontalMoveMaxAngle, 31.0f);
  // The jump times are derived: 2.5 / 30 and 1.5 / 30.
  EXPECT_FLOAT_EQ(p.GetJumpTime(0), 2.5f / 30.0f);
  EXPECT_FLOAT_EQ(p.GetJumpTime(1), 1.5f / 30.0f);
  EXPECT_FALSE(p.IsZero());
}

}  // namespace

namespace {

TEST(MovementInputTests, NonFiniteMovesAreNoMoves) {
  const float nan = std::nanf("");
  const float inf = INFINITY;
  // The cases cover NaN alone, infinity alone, and both in one vector.
  for (const Vector bad : {Vector(nan, 0), Vector(0, inf), Vector(-inf, nan)}) {
    Mover m(10.0f);
    const Vector before = m.At();
    EXPECT_FALSE(m.move->Move(TICK, bad, Rotation::Identity, false, false));
    // True although nothing moves, the same answer that a zero delta gets, while Move above
    // returns false.
    EXPECT_TRUE(m.move->ForcedMove(TICK, bad, UnitMoveType::Knockback, false));
    m.position->TrustedSelfMove(TICK, bad, Rotation::Identity);
    // One check covers all three calls. A NaN that reached the position would also fail it, as NaN
    // equals nothing.
    EXPECT_EQ(m.At(), before);
    // The budget has to be whole here, because the self move below asks for the full tick.
    EXPECT_EQ(m.position->CurIdleTime(), TICK);
    // A push that is not finite is dropped; the self move still goes.
    StepForce push(bad);
    m.speed->SetForce(ID<LogicImpact>(1), &push);
    ASSERT_TRUE(m.move->Move(TICK, Vector(0.1f, 0), Rotation::Identity, false, false));
    EXPECT_FLOAT_EQ(m.At().x, before.x + 0.1f);
    // The push ends with this pass, before the Mover does, so it is taken off while it still
    // exists.
    for (IUnitParameter* p : m.params) p->Remove(ID<LogicImpact>(1));
  }
}

}  // namespace
