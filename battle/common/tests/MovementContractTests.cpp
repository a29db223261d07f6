/*
 * Pins down movement behaviour with literal numbers: collision masks and their text, hit
 * correction, movement state, jump tuning and level queries. The query tests describe colliders in
 * a Level, call Build, and then put rays and points to the movement object it returns, so
 * definitions are finished before Build. Serialized types go out and back through the same
 * ReadWrite method, with the byte count checked in between. Masks are sums of Player 1, Enemies 2,
 * Projectiles 4 and BothSides 8, which is how the bare numbers here are to be read.
 */
#include <gtest/gtest.h>

#include "battle/common/descriptions/AgentInertiaParams.h"
#include "battle/common/movement/MovementUtils.h"
#include "battle/common/tests/LevelSupport.h"
#include "serializer/binary/DataReader.h"
#include "serializer/binary/DataWriter.h"
#include "testing/LogCapture.h"
#include "testing/PlainBytes.h"

using namespace LevelTest;

namespace {

using Testing::PlainRead;
using Testing::PlainWritten;

TEST(MovementUtils, MasksFromTeamsAndPassability) {
  // The team picks the mover bit, and passing true leaves out BothSides: Blue1 with false gives 1
  // + 8 = 9, PvePlayer with true gives 1. For projectiles the team makes no difference in these
  // cases: 4 + 8 = 12, or 4 alone.
  EXPECT_EQ(int32_t(MovementUtils::CollisionMaskFromTeamID(Team::Blue1, false)), 9);
  EXPECT_EQ(int32_t(MovementUtils::CollisionMaskFromTeamID(Team::Red2, false)), 10);
  EXPECT_EQ(int32_t(MovementUtils::CollisionMaskFromTeamID(Team::Environment, true)), 2);
  EXPECT_EQ(int32_t(MovementUtils::CollisionMaskFromTeamID(Team::PvePlayer, true)), 1);
  EXPECT_EQ(int32_t(MovementUtils::CollisionMaskForProjectiles(Team::Red2, false)), 12);
  EXPECT_EQ(int32_t(MovementUtils::CollisionMaskForProjectiles(Team::Blue1, true)), 4);
  EXPECT_EQ(int32_t(MovementUtils::GetCollisionMask(true, false)), 9);
  // Passability bits take mover bits away from 11 (1 + 2 + 8). Bit 0 removes Enemies, leaving 9,
  // and with both low bits set only BothSides, 8, remains.
  EXPECT_EQ(int32_t(MovementUtils::GetCollisionMaskFromPassability(0)), 11);
  EXPECT_EQ(int32_t(MovementUtils::GetCollisionMaskFromPassability(1)), 9);
  EXPECT_EQ(int32_t(MovementUtils::GetCollisionMaskFromPassability(3)), 8);
  struct Case {
    CollisionMask mask;
    int32_t passability;
  };
  // This is not the inverse of GetCollisionMaskFromPassability: passability 1 gives mask 9, but
  // mask 9 gives 0xFFFE. Masks 10 and 8 both give 0xFFFC, so the mask can't be recovered from the
  // result.
  const Case cases[] = {{CollisionMask::Player, 0xFFE0}, {CollisionMask(11), 0xFFFF}, {CollisionMask(9), 0xFFFE},
                        {CollisionMask(10), 0xFFFC}, {CollisionMask::BothSides, 0xFFFC}};
  for (const Case& c : cases) EXPECT_EQ(MovementUtils::GetPassabilityFromCollisionMask(c.mask), c.passability);
}

TEST(MovementUtils, CorrectHitPosition) {
  // The arguments are hit, normal, start and end of the move. Falling from (0, 1) onto ground at y
  // = 0, the unit stops at 0.001, just clear of the surface.
  const Vector ground = MovementUtils::CorrectHitPosition(Vector(0, 0), Vector(0, 1), Vector(0, 1), Vector(0, -1));
  EXPECT_EQ(ground.x, 0.0f);
  EXPECT_NEAR(ground.y, 0.001f, 1e-6f);
  // Along the surface: the start.
  EXPECT_EQ(MovementUtils::CorrectHitPosition(Vector(1, 0), Vector(0, 1), Vector(0, 0), Vector(2, 0)), Vector(0, 0));
  // A hit far off the move: the start.
  EXPECT_EQ(MovementUtils::CorrectHitPosition(Vector(0, -5), Vector(0, 1), Vector(0, 1), Vector(0, 0)), Vector(0, 1));
  // Diagonal into a wall: 0.001 in front along the normal.
  const Vector c = MovementUtils::CorrectHitPosition(Vector(1, 1), Vector(-1, 0), Vector(0, 0), Vector(2, 2));
  // Both coordinates shrink, because the point retreats along the move until it is 0.001 off the
  // wall. A push along the normal (-1, 0) alone would have left y at 1.
  EXPECT_NEAR(c.x, 0.999f, 1e-6f);
  EXPECT_NEAR(c.y, 0.999f, 1e-6f);
}

TEST(CollisionMask, TextForms) {
  // 9 splits into 1 + 8, and names are listed from the lowest bit up. A value with no named bit is
  // printed as its plain number.
  EXPECT_EQ(MaskToString(CollisionMask(9)), "Player, BothSides");
  EXPECT_EQ(MaskToString(CollisionMask::None), "None");
  EXPECT_EQ(MaskToString(CollisionMask(15)), "Player, Enemies, Projectiles, BothSides");
  EXPECT_EQ(MaskToString(CollisionMask(1073741824)), "1073741824");
  EXPECT_EQ(ParseCollisionMask("Player, BothSides"), CollisionMask(9));
  // The blank after the comma is optional when parsing, and a plain number is accepted as well.
  EXPECT_EQ(ParseCollisionMask("Enemies,Projectiles"), CollisionMask(6));
  EXPECT_EQ(ParseCollisionMask("12"), CollisionMask(12));
  EXPECT_EQ(ParseCollisionMask("None"), CollisionMask::None);
  // One unknown name rejects the whole text instead of yielding the part that was understood.
  // Names are also case-sensitive.
  EXPECT_FALSE(ParseCollisionMask("Player, Walls").has_value());
  EXPECT_FALSE(ParseCollisionMask("").has_value());
  EXPECT_FALSE(ParseCollisionMask("player").has_value());
}

TEST(MoveState, ResetEqualityAndBinaryForm) {
  MoveState s;
  s.IsMoving = true;
  s.JumpState = JumpStatement::OnGround;
  s.StartTickPosition = Vector(3, 4);
  // Reset puts the unit in the air, falling, with an upward ground normal, but leaves
  // StartTickPosition alone. Code that needs a fresh start position has to set it itself.
  s.Reset();
  EXPECT_EQ(s.StartTickPosition, Vector(3, 4));
  EXPECT_FALSE(s.IsOnGround());
  EXPECT_EQ(s.JumpState, JumpStatement::FlyDown);
  EXPECT_EQ(s.GroundNormal, Vector(0, 1));

  MoveState a;
  a.IsHeadCollision = true;
  a.IsCrouching = true;
  a.JumpState = JumpStatement::FlyUpForced;
  a.GroundNormal = Vector(0.6f, 0.8f);
  a.StartTickPosition = Vector(-1.5f, 2.25f);
  MoveState b = a;
  // nextafter moves x by the smallest step a float can take, so this shows that MoveState::Equals
  // compares the normal exactly, with no tolerance.
  b.GroundNormal.x = std::nextafter(a.GroundNormal.x, 1.0f);
  EXPECT_FALSE(a.Equals(b));
  const auto bytes = PlainWritten([&](Serializer::IBinarySerializer& w) { a.ReadWrite(w); });
  // The size is fixed, and InertialMovementState relies on it by embedding two of these records.
  EXPECT_EQ(bytes.size(), 24u);
  PlainRead(bytes, [&](Serializer::IBinarySerializer& r) {
    MoveState back;
    back.ReadWrite(r);
    EXPECT_TRUE(back.Equals(a));
    // Equal states must have equal hash codes, so a state read back has to hash like the one
    // written.
    EXPECT_EQ(back.GetHashCode(), a.GetHashCode());
  });
  EXPECT_TRUE(a.IsFlyUp());
}

TEST(InertialMovementState, TolerantEqualityAndBinaryForm) {
  InertialMovementState a;
  a.IsOneSide = true;
  a.MoveCurrentSpeed = 3.5f;
  a.JumpCurrentSpeed = -2;
  a.JumpCurrentTime = 0.25f;
  a.JumpCount = 1;
  a.LastJumpInput = true;
  a.CurrentFrameState.JumpState = JumpStatement::OnGround;
  a.PrevFrameState.StartTickPosition = Vector(1, 2);
  InertialMovementState b;
  b.CopyFrom(a);
  EXPECT_TRUE(a.Equals(b));
  // Speeds are compared with a tolerance: a difference of 0.000005 still counts as equal, while
  // 0.00002 does not. MoveState, in contrast, tells neighbouring floats apart.
  b.MoveCurrentSpeed += 0.000005f;
  EXPECT_TRUE(a.Equals(b));
  b.MoveCurrentSpeed = a.MoveCurrentSpeed + 0.00002f;
  EXPECT_FALSE(a.Equals(b));
  // Copying again removes the speed difference, so JumpCount is the only reason left for the
  // states to differ.
  b.CopyFrom(a);
  b.JumpCount = 2;
  EXPECT_FALSE(a.Equals(b));
  const auto bytes = PlainWritten([&](Serializer::IBinarySerializer& w) { a.ReadWrite(w); });
  // The 66 bytes are one flag, two 24-byte move states, three floats, the jump count and a last
  // flag. Adding a field to ReadWrite changes this sum.
  EXPECT_EQ(bytes.size(), 1u + 24u + 24u + 12u + 4u + 1u);
  PlainRead(bytes, [&](Serializer::IBinarySerializer& r) {
    InertialMovementState back;
    back.ReadWrite(r);
    EXPECT_TRUE(back.Equals(a));
    EXPECT_EQ(back.GetHashCode(), a.GetHashCode());
  });
  a.Reset();
  EXPECT_FALSE(a.IsOneSide);
  EXPECT_EQ(a.JumpCount, 0);
  EXPECT_EQ(a.MoveCurrentSpeed, 0.0f);
  EXPECT_EQ(a.CurrentFrameState.JumpState, JumpStatement::FlyDown);
  // Reset keeps the move states' start positions.
  EXPECT_EQ(a.PrevFrameState.StartTickPosition, Vector(1, 2));
}

TEST(AgentInputData, Text) {
  AgentInputData in;
  in.HorizontalMove = 1;
  in.HorizontalDirection = true;
  in.IsTryJump = false;
  // Booleans are written as True and False with a capital, unlike the usual C++ stream output.
  EXPECT_EQ(in.GetText(), "h:1 d:True j:False");
}

TEST(FakeMovement, EverythingPassable) {
  FakeMovement fake;
  // The 9s are markers: they show that a miss still overwrites both outputs, the hit with the end
  // of the ray and the normal with zero.
  Vector hit(9, 9), normal(9, 9);
  EXPECT_FALSE(fake.RaycastNoSlide(SOLID, Vector(0, 0), Vector(3, 4), hit, normal));
  EXPECT_EQ(hit, Vector(3, 4));
  EXPECT_EQ(normal, Vector(0, 0));
  EXPECT_TRUE(fake.IsPointPassable(SOLID, Vector(1, 1)));
  EXPECT_EQ(fake.ClosestPassablePoint(SOLID, Vector(1, 2), 5), Vector(1, 2));
  EXPECT_EQ(fake.GetAreaID(Vector(0, 0)), -1);
  EXPECT_TRUE(fake.ModifiedAreas().empty());
  EXPECT_EQ(fake.GetCollisionMaskForArea(1), CollisionMask::None);
  EXPECT_EQ(fake.LocalAvoidance(SOLID, Vector(0, 0), 1, Vector(5, 5)), Vector(5, 5));
  EXPECT_FALSE(fake.IsNavmesh());
  EXPECT_EQ(fake.ValueForArea(3), -1);
  // Without level data the factory falls back to FakeMovement, so callers get a usable object
  // rather than null. With data it builds the physics-backed one.
  EXPECT_NE(dynamic_cast<FakeMovement*>(MovementUtilsYAL::CreateMovement(nullptr).get()), nullptr);
  Level level;
  level.Box(1, Vector(0, 0), Vector(1, 1));
  EXPECT_NE(dynamic_cast<PhysicsQueryMovement*>(MovementUtilsYAL::CreateMovement(&level.Data).get()), nullptr);
}

TEST(AgentInertionParams, DerivedTimesAndBinaryForm) {
  AgentInertionParams p = HeroParams();
  EXPECT_EQ(p.mFirstJumpMaxTime, 2.5f / 30.0f);
  EXPECT_EQ(p.mOneJumpMaxTime, 2.0f / 25.0f);
  // Index 0 and below select the first jump, and 1 and above share the values for later jumps, so
  // an index past the jump limit still gets an answer.
  EXPECT_EQ(p.GetJumpTime(0), p.mFirstJumpMaxTime);
  EXPECT_EQ(p.GetJumpTime(-1), p.mFirstJumpMaxTime);
  EXPECT_EQ(p.GetJumpTime(1), p.mOneJumpMaxTime);
  EXPECT_EQ(p.GetJumpTime(5), p.mOneJumpMaxTime);
  // Comparing addresses proves that a reference to the member is returned, not a copy, so it is
  // valid only as long as the params object lives.
  EXPECT_EQ(&p.GetMoveUpParams(0), &p.AirUpFirstMove);
  EXPECT_EQ(&p.GetMoveUpParams(-1), &p.AirUpFirstMove);
  EXPECT_EQ(&p.GetMoveUpParams(1), &p.AirUpMove);
  EXPECT_FALSE(p.IsZero());
  AgentInertionParams zero;
  // A negative SpeedMax here leaves the params counting as zero, while the positive one on
  // AirDownMove below ends that.
  zero.GroundBacwardMove.SpeedMax = -1;
  EXPECT_TRUE(zero.IsZero());
  zero.AirDownMove.SpeedMax = 1;
  EXPECT_FALSE(zero.IsZero());
  // A stop time of 0 means stopping at once: the whole SpeedMax of 8 is returned whatever the time
  // step, which also avoids dividing by zero. Otherwise the change is SpeedMax * step / time: 8 *
  // 0.05 / 0.25 = 1.6 for stopping and 8 * 0.05 / 0.5 = 0.8 for accelerating.
  EXPECT_EQ(Profile(8, 0, 0).GetStopSpeed(123), 8.0f);
  EXPECT_FLOAT_EQ(Profile(8, 0, 0.25f).GetStopSpeed(0.05f), 1.6f);
  EXPECT_FLOAT_EQ(Profile(8, 0.5f, 0).GetAccelerateSpeed(0.05f), 0.8f);

  const auto bytes = PlainWritten([&](Serializer::IBinarySerializer& w) { p.ReadWrite(w); });
  // A fatal check, because the memcpy below needs at least four bytes to read from.
  ASSERT_EQ(bytes.size(), 124u);
  float first = 0;
  std::memcpy(&first, bytes.data(), 4);
  EXPECT_EQ(first, 2.0f);  // JumpCountMax leads
  PlainRead(bytes, [&](Serializer::IBinarySerializer& r) {
    AgentInertionParams back;
    // The 99 is a stale value that reading must replace; if ReadWrite left the jump time alone,
    // the last check would fail.
    back.mFirstJumpMaxTime = 99;
    back.ReadWrite(r);
    EXPECT_EQ(back, p);
    EXPECT_EQ(back.mFirstJumpMaxTime, 2.5f / 30.0f);
  });
}

// --- Level queries -----------------------------------------------------------

TEST(PhysicsQueryMovement, RaysMasksAndNearestHit) {
  Level level;
  level.Box(1, Vector(0, -0.5f), Vector(10, 1));
  // This layer is 2 + 8 = 10 and its top lies at 5 + 0.5 = 5.5. The ray with mask 9 passes through
  // although both share BothSides, since a collider is hit only when its layer holds all bits of
  // the mask.
  level.Box(2, Vector(0, 5), Vector(2, 1), CollisionMask::Enemies | CollisionMask::BothSides);
  auto movement = level.Build();
  Vector hit, normal;
  ASSERT_TRUE(movement->RaycastNoSlide(CollisionMask(9), Vector(0, 10), Vector(0, -10), hit, normal));
  EXPECT_NEAR(hit.y, 0.0f, 1e-6f);
  EXPECT_EQ(normal, Vector(0, 1));
  ASSERT_TRUE(movement->RaycastNoSlide(CollisionMask(10), Vector(0, 10), Vector(0, -10), hit, normal));
  EXPECT_NEAR(hit.y, 5.5f, 1e-6f);
  // The same colliders listed the other way round give the same nearest hit.
  Level reversed;
  // Guards against returning the first collider found instead of the nearest one.
  reversed.Box(2, Vector(0, 5), Vector(2, 1), CollisionMask::Enemies | CollisionMask::BothSides);
  reversed.Box(1, Vector(0, -0.5f), Vector(10, 1));
  ASSERT_TRUE(reversed.Build()->RaycastNoSlide(CollisionMask(10), Vector(0, 10), Vector(0, -10), hit, normal));
  EXPECT_NEAR(hit.y, 5.5f, 1e-6f);
  // A layer lacking the mask's bits is not hit.
  EXPECT_FALSE(movement->RaycastNoSlide(CollisionMask::Projectiles | CollisionMask::Player | CollisionMask(16),
                                        Vector(0, 10), Vector(0, -10), hit, normal));
  EXPECT_EQ(hit, Vector(0, -10));
  EXPECT_EQ(normal, Vector(0, 0));
  // From inside the box out: no hit.
  EXPECT_FALSE(movement->RaycastNoSlide(CollisionMask(9), Vector(0, -0.5f), Vector(0, 3), hit, normal));
  // A zero-length ray, as a unit standing still casts: a clean miss.
  EXPECT_FALSE(movement->RaycastNoSlide(CollisionMask(9), Vector(0, 1), Vector(0, 1), hit, normal));
  EXPECT_EQ(hit, Vector(0, 1));
}

TEST(PhysicsQueryMovement, ImportedShapes) {
  Level level;
  auto& box = level.Box(1, Vector(0, 0), Vector(1, 3));
  // The sign of a scale is dropped: the width is 1 * 2 = 2, so a mirrored box keeps a valid size.
  box.Scale = Vector(-2, 1);
  auto& circle = level.Circle(2, Vector(10, 0), 0.5f);
  circle.Scale = Vector(1, -3);
  auto& offsetBox = level.Box(3, Vector(20, 0), Vector(2, 2));
  offsetBox.Offset = Vector(1, 0);
  // A quarter turn carries the offset (1, 0) to (0, 1), so the box covers x 19 to 21 and y 0 to 2.
  // Left unturned, it would cover (21.5, 0), which is checked as passable below.
  offsetBox.Rotation = Geom2d::Rotation(1.5707964f);
  level.Polygon(4, {Vector(30, 0), Vector(34, 0), Vector(34, 4), Vector(32, 5), Vector(30, 4)});
  auto movement = level.Build();
  // The box is 2 by 3: its border at x = +-1.
  EXPECT_FALSE(movement->IsPointPassable(SOLID, Vector(0.99f, 1.49f)));
  EXPECT_TRUE(movement->IsPointPassable(SOLID, Vector(1.01f, 0)));
  EXPECT_TRUE(movement->IsPointPassable(SOLID, Vector(0, 1.51f)));
  // The circle's radius is 1.5.
  EXPECT_FALSE(movement->IsPointPassable(SOLID, Vector(11.49f, 0)));
  EXPECT_TRUE(movement->IsPointPassable(SOLID, Vector(11.51f, 0)));
  // The offset turns with the collider (not scaled): the centre is at (20, 1).
  EXPECT_FALSE(movement->IsPointPassable(SOLID, Vector(20, 1.9f)));
  EXPECT_TRUE(movement->IsPointPassable(SOLID, Vector(21.5f, 0)));
  EXPECT_FALSE(movement->IsPointPassable(SOLID, Vector(32, 4.5f)));
  EXPECT_EQ(movement->GetAreaID(Vector(32, 2)), 4);
}

TEST(PhysicsQueryMovement, LayersTriggersAndDisabledColliders) {
  Level level;
  level.Box(1, Vector(0, 0), Vector(2, 2), CollisionMask::Player);
  level.Box(2, Vector(10, 0), Vector(2, 2), CollisionMask::BothSides);
  auto& trigger = level.Box(7, Vector(20, 0), Vector(2, 2), CollisionMask::Player);
  trigger.IsTrigger = true;
  auto movement = level.Build();
  EXPECT_FALSE(movement->IsPointPassable(CollisionMask::Player, Vector(0, 0)));
  // The layer has Player but not BothSides, so it fails to hold all of mask 9 and lets the point
  // through.
  EXPECT_TRUE(movement->IsPointPassable(CollisionMask(9), Vector(0, 0)));
  // No mover bit: disabled, invisible to every query.
  EXPECT_TRUE(movement->IsPointPassable(CollisionMask::BothSides, Vector(10, 0)));
  EXPECT_EQ(movement->GetAreaID(Vector(10, 0)), -1);
  // A trigger is found by area but never stops a movement ray.
  EXPECT_EQ(movement->GetAreaID(Vector(20, 0)), 7);
  EXPECT_EQ(movement->GetAreaID(Vector(50, 0)), -1);
  // The Player layer given above is replaced for a trigger by a single high bit that none of the
  // named masks contains. That is what keeps movement queries from matching it.
  EXPECT_EQ(int32_t(movement->GetCollisionMaskForArea(7)), 1073741824);
  Vector hit, normal;
  EXPECT_FALSE(movement->RaycastNoSlide(CollisionMask::Player, Vector(15, 0), Vector(25, 0), hit, normal));
  EXPECT_TRUE(movement->IsPointPassable(CollisionMask::Player, Vector(20, 0)));
}

TEST(PhysicsQueryMovement, MaskChangesAtRunTime) {
  Level level;
  level.Box(5, Vector(0, 0), Vector(1, 10));
  auto& trigger = level.Box(6, Vector(10, 0), Vector(1, 1), CollisionMask::Player);
  trigger.IsTrigger = true;
  level.Box(8, Vector(20, 0), Vector(1, 1), CollisionMask::BothSides);
  auto movement = level.Build();
  std::vector<std::pair<int32_t, CollisionMask>> told;
  // The callback records accepted changes in order, for the count at the end of the test.
  movement->SetAreaCollisionMaskCallback([&](int32_t id, CollisionMask m) { told.emplace_back(id, m); });
  Vector hit, normal;
  ASSERT_TRUE(movement->RaycastNoSlide(CollisionMask(9), Vector(-5, 0), Vector(5, 0), hit, normal));
  movement->SetCollisionMaskForArea(5, CollisionMask::None);
  EXPECT_FALSE(movement->RaycastNoSlide(CollisionMask(9), Vector(-5, 0), Vector(5, 0), hit, normal));
  EXPECT_EQ(movement->GetCollisionMaskForArea(5), CollisionMask::None);
  ASSERT_EQ(movement->ModifiedAreas().size(), 1u);
  EXPECT_EQ(movement->ModifiedAreas()[0], 5);
  // Enabled again by a mover bit.
  movement->SetCollisionMaskForArea(5, CollisionMask(9));
  EXPECT_TRUE(movement->RaycastNoSlide(CollisionMask(9), Vector(-5, 0), Vector(5, 0), hit, normal));
  // An area stays listed as modified after it is enabled again, and a second change doesn't list
  // it twice.
  EXPECT_EQ(movement->ModifiedAreas().size(), 1u);
  // Area 8 started out disabled, having BothSides alone; gaining a mover bit at run time brings it
  // into the queries.
  movement->SetCollisionMaskForArea(8, CollisionMask::Enemies);
  EXPECT_FALSE(movement->IsPointPassable(CollisionMask::Enemies, Vector(20, 0)));
  {
    Testing::LogCapture log;
    movement->SetCollisionMaskForArea(6, CollisionMask::None);
    ASSERT_EQ(log.Texts().size(), 1u);
    EXPECT_EQ(log.Texts()[0], "Can't set collision mask for trigger 6: None");
  }
  movement->SetCollisionMaskForArea(99, CollisionMask::None);
  // An unknown id also reads as None, so None alone doesn't tell a disabled area from one that
  // doesn't exist.
  EXPECT_EQ(movement->GetCollisionMaskForArea(99), CollisionMask::None);
  // Two changes of area 5 and one of area 8. The refused trigger 6 and the unknown 99 are not
  // reported to the callback.
  ASSERT_EQ(told.size(), 3u);
  EXPECT_EQ(told[0], std::make_pair(5, CollisionMask::None));
  EXPECT_EQ(told[2], std::make_pair(8, CollisionMask::Enemies));
}

TEST(PhysicsQueryMovement, ClosestPassablePoint) {
  Level level;
  level.Polygon(1, {Vector(0, 0), Vector(10, 0), Vector(10, 2), Vector(0, 2)});
  level.Box(2, Vector(30, 0), Vector(4, 4));
  level.Edge(3, {Vector(50, 0), Vector(60, 0)});
  auto movement = level.Build();
  // Inside the polygon, nearest its top outline segment.
  const Vector fromPolygon = movement->ClosestPassablePoint(SOLID, Vector(5, 1.8f), 5);
  EXPECT_NEAR(fromPolygon.x, 5.0f, 1e-5f);
  EXPECT_NEAR(fromPolygon.y, 2.001f, 1e-5f);
  EXPECT_TRUE(movement->IsPointPassable(SOLID, fromPolygon));
  // Inside the box collider (no outline): its own core; the ray from inside misses, so no push.
  const Vector fromBox = movement->ClosestPassablePoint(SOLID, Vector(31.9f, 0), 5);
  EXPECT_NEAR(fromBox.x, 31.9f, 1e-5f);
  // Outside, near the box: the point on its face plus 0.001 along the face normal.
  const Vector nearBox = movement->ClosestPassablePoint(SOLID, Vector(33, 0), 5);
  EXPECT_NEAR(nearBox.x, 32.001f, 1e-5f);
  // An edge: the right-hand normal of its direction.
  const Vector nearEdge = movement->ClosestPassablePoint(SOLID, Vector(55, -0.5f), 5);
  // The edge runs along +x, so its right-hand normal is (0, -1) and the result sits 0.001 below
  // the line.
  EXPECT_NEAR(nearEdge.y, -0.001f, 1e-5f);
  // Nothing in the search box.
  EXPECT_EQ(movement->ClosestPassablePoint(SOLID, Vector(100, 100), 5), Vector(100, 100));
}

TEST(PhysicsQueryMovement, BadCollidersAreSkippedNotFatal) {
  // The capture has to exist before Build, which is where bad colliders are reported.
  Testing::LogCapture log;
  Level level;
  level.Box(11, Vector(0, 0), Vector(0, 3));
  level.Circle(12, Vector(5, 0), 0);
  level.Box(13, Vector(std::nanf(""), 0), Vector(1, 1));
  level.Polygon(14, {Vector(0, 0), Vector(1, 1), Vector(2, 2)});
  level.Edge(15, {Vector(0, 0)});
  // The one good collider comes last, so finding it shows that the bad ones before it didn't stop
  // the build.
  level.Box(16, Vector(10, 0), Vector(2, 2));
  auto movement = level.Build();
  EXPECT_FALSE(movement->IsPointPassable(SOLID, Vector(10, 0)));
  EXPECT_TRUE(movement->IsPointPassable(SOLID, Vector(0, 0)));
  const auto texts = log.Texts();
  // Colliders 11, 12 and 13 account for three messages, so the straight-line polygon and the
  // one-point edge add just one between them.
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[0], "Collider 11 skipped: its box has no area");
  EXPECT_EQ(texts[1], "Collider 12 skipped: its circle has no area");
  EXPECT_EQ(texts[2], "Collider 13 skipped: its placement is not a finite number");
}

TEST(ArenaColliders, NoGoCircles) {
  ArenaColliders arena(false);
  // The circle is added while collision is off; it is kept and takes effect once collision is
  // enabled.
  arena.Add(Vector(0, 0), 2);
  EXPECT_FALSE(arena.HasCollision(Vector(1, 1)));
  arena.SetCollisionEnabled(true);
  // The border belongs to the circle: a distance of exactly 2 collides, while (2, 0.1) has a
  // squared distance of 4.01, over 4, and does not.
  EXPECT_TRUE(arena.HasCollision(Vector(2, 0)));
  EXPECT_FALSE(arena.HasCollision(Vector(2, 0.1f)));
}

TEST(ColliderDef, TransformPointAndKindNames) {
  BoxColliderDef def;
  def.Position = Vector(1, 1);
  def.Scale = Vector(2, 1);
  def.Rotation = Geom2d::Rotation(1.5707964f);
  // The order is scale, rotate, then move: (1, 0) becomes (2, 0), a quarter turn makes it (0, 2),
  // and the position brings it to (1, 3). Rotating before scaling would give (1, 2) instead.
  const Vector p = def.TransformPoint(Vector(1, 0));
  EXPECT_NEAR(p.x, 1.0f, 1e-6f);
  EXPECT_NEAR(p.y, 3.0f, 1e-6f);
  EXPECT_EQ(ParseColliderDefType("Polygon"), ColliderDefType::Polygon);
  // Kinds can be given by name or by number, but a number that matches no kind is refused rather
  // than cast.
  EXPECT_EQ(ParseColliderDefType("3"), ColliderDefType::Circle);
  EXPECT_FALSE(ParseColliderDefType("7").has_value());
  EXPECT_EQ(ToString(ColliderDefType::Edge), "Edge");
}

}  // namespace
