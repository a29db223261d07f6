/*
 * Drives a battle camera module through frames of a private engine loop and checks the state it
 * reaches, where it aims and what it shows. A fixture supplies the level data, a hero node and a
 * rig template; a test moves the hero, steps the loop, then reads the rig's control. Two points
 * matter there: playerPosition is the follow point worked out from the hero, TargetPosition is
 * where the camera is held or being moved. The camera state is static and the director is a
 * singleton, so the fixture resets both on the way in. Settings and template edits belong before
 * the module is built, and the hero has to be handed over before the camera can go to him.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "client/app/director/Director.h"
#include "client/ui/battle/BattleCamera.h"
#include "platform/loop/EngineLoop.h"
#include "testing/LogCapture.h"

using namespace Client::Battle::View;
using State = CameraModule2::CameraState;
using Vis = CameraModule2::UserVisibilityType;

namespace {
constexpr float PI_F = 3.14159265f;

// A loop of its own with a fresh director; the camera state starts at Init.
struct CameraFixture {
  Platform::Loop::EngineLoop loop;
  // The loop that was current before the fixture; the destructor puts it back so that later tests
  // don't run on a destroyed one.
  Platform::Loop::EngineLoop* previous = nullptr;
  LevelDataStorage level;
  SceneNode root{"Scene"};
  SceneNode& hero = root.AddChild("Hero");
  // Copied each time the factory runs, so a change to it reaches only rigs built afterwards. Tests
  // fill in shake presets and zoom limits before Make() for that reason.
  CameraRigAsset asset;
  std::unique_ptr<CameraModule2> camera;

  CameraFixture() {
    // The loop goes in before the director is rebuilt, so the new director comes up with this loop
    // as the current one.
    previous = Platform::Loop::SetLoop(&loop);
    Client::Core::Director::DestroyInstance();
    Client::Core::Director::Instance();
    // The state is static and outlives a module; without this a test would begin in whatever state
    // the one before it ended in.
    CameraModule2::SetState(State::Init);
    // The follow point reaches its aim within one frame.
    SmartCameraSettings s;
    s.cameraLerpCoeff = 1000.0f;
    level.smartCameraSettings = s;
  }
  // Undoes the constructor in reverse: the module goes while its director and loop still exist,
  // and the outer loop returns last.
  ~CameraFixture() {
    camera.reset();
    Client::Core::Director::DestroyInstance();
    Platform::Loop::SetLoop(previous);
  }
  // Relies on the constructor having filled the settings. It edits the level in place, so call it
  // before Make().
  SmartCameraSettings& smart() { return *level.smartCameraSettings; }
  // On a second call the new module is constructed before the assignment destroys the old one. A
  // test that wants one after the other resets `camera` first. References returned earlier dangle
  // after either.
  CameraModule2& Make(Client::CameraSettings settings = {}) {
    camera = std::make_unique<CameraModule2>(settings, &level, [this](std::string_view path) {
      // Any path but the camera prefab's yields null, which leaves the module without a rig.
      return path == CameraModule2::CAMERA_PREFAB ? std::make_unique<CameraRigAsset>(asset) : nullptr;
    });
    return *camera;
  }
  // The control part of the rig, where Rig() gives the whole. Neither checks for null, so both
  // need a module that has its rig.
  Client::CameraControl2& rig() { return camera->Rig()->control; }
  CameraRig& Rig() { return *camera->Rig(); }
  void Frame(double seconds) { loop.Frame(seconds); }
  void HeroAt(float x, float y) { hero.localPosition = Vector3(x, y, 0.0f); }
  // A rail camera on `segments` with no offsets and no rectangle, held at
  // most `backward` behind the farthest point, following the hero from
  // (x, y).
  CameraModule2& MakeRail(float backward, std::vector<CameraRailSegment> segments, float x, float y) {
    smart().xOffset = 0.0f;
    smart().yOffset = 0.0f;
    smart().rectWidth = 0.0f;
    smart().rectHeight = 0.0f;
    level.cameraBehaviour = CameraBehaviour::Rail;
    level.railCameraBackwardDistance = backward;
    level.cameraRailSegments = std::move(segments);
    // Built only now, when the rail, its limit and the zeroed offsets are all in the level.
    CameraModule2& cam = Make();
    HeroAt(x, y);
    cam.SetPlayerTransform(&hero);
    // From Init a move of no duration goes straight to Player, so the first frame already follows
    // the rail.
    cam.MoveToPlayer(0.0f);
    return cam;
  }
};

// Compares axis by axis within 1e-4 and doesn't stop the test on a mismatch; a NaN fails too, as
// it is within no distance of anything.
void ExpectNear(Vector3 a, Vector3 b, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
  EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
  EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}
}  // namespace

TEST(BattleCamera, WithoutTheRigTemplateEveryOperationIsInert) {
  CameraFixture f;
  // Capturing starts before the module is built, because the message comes from its constructor.
  Testing::LogCapture log;
  f.camera = std::make_unique<CameraModule2>(Client::CameraSettings{}, &f.level,
                                             [](std::string_view) { return std::unique_ptr<CameraRigAsset>(); });
  auto lines = log.Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].Text, "Camera prefab is not found!");
  CameraModule2& c = *f.camera;
  EXPECT_FALSE(c.HasRig());
  EXPECT_EQ(CameraModule2::Camera(), nullptr);
  EXPECT_EQ(CameraModule2::GetSmartCamera(), nullptr);
  c.SetPlayerTransform(&f.hero);
  c.SetInitialPosition(Vector3(1, 2, 0));
  c.MoveToPlayer(0.0f);
  c.MoveToCinematicPositionWaitAndReturnToPlayer(Vector2(5, 5), 10, 1, true, 1, 1);
  c.ReturnToPlayer(1.0f);
  c.Freeze();
  c.PlayCameraShake(1, 1);
  c.StopCameraShake(1);
  c.ResetCameraShake();
  c.Update();
  c.LateUpdate();
  f.Frame(0.1);
  EXPECT_EQ(CameraModule2::State(), State::Init);
  EXPECT_EQ(c.UserVisibility(), Vis::Visible);
  const Platform::Render::Rect r = c.CameraProjection();
  EXPECT_EQ(r.w, 0.0f);
  EXPECT_EQ(c.Shake(), nullptr);
  EXPECT_EQ(Client::Core::Director::Instance().StateScheduler().Count(), 0u) << "no per-frame update without a rig";
}

TEST(BattleCamera, MoveToPlayerByStateAndDuration) {
  // Expected transitions: from a held or moving position, duration 0 lands in Player at once and
  // 0.5 goes through the animation. Init and Player end in Player even with 0.5, and the two
  // cinematic states refuse the call.
  struct Case {
    State from;
    float duration;
    State to;
  } cases[] = {
      {State::Position, 0.0f, State::Player},
      {State::Position, 0.5f, State::PositionToPlayerAnimation},
      {State::FollowPosition, 0.0f, State::Player},
      {State::PositionToFollowPositionAnimation, 0.5f, State::PositionToPlayerAnimation},
      {State::Player, 0.5f, State::Player},
      {State::Init, 0.5f, State::Player},
      {State::StayInCinematicPosition, 0.0f, State::StayInCinematicPosition},
      {State::CinematicPositionToPlayerAnimation, 0.0f, State::CinematicPositionToPlayerAnimation},
  };
  for (const Case& c : cases) {
    // A fixture per row puts the static state back to Init, which the first check in the loop
    // depends on.
    CameraFixture f;
    CameraModule2& cam = f.Make();
    cam.MoveToPlayer(0.0f);
    EXPECT_EQ(CameraModule2::State(), State::Init) << "no controlled unit: nothing";
    cam.SetPlayerTransform(&f.hero);
    // Sets the state alone, with no move behind it, so a row tests just the choice of the next
    // state.
    CameraModule2::SetState(c.from);
    cam.MoveToPlayer(c.duration);
    EXPECT_EQ(CameraModule2::State(), c.to) << int(c.from) << " " << c.duration;
  }
}

TEST(BattleCamera, ReturnToTheHeroEasesAndEndsOnTheFollowPoint) {
  CameraFixture f;
  CameraModule2& cam = f.Make();
  f.HeroAt(10, 0);
  cam.SetPlayerTransform(&f.hero);
  // Puts the camera at the origin and holds it there, which gives the return a known start: it
  // runs from (0, 0) to (15, 3).
  cam.SetInitialPosition(Vector3(0, 0, 0));
  EXPECT_EQ(CameraModule2::State(), State::Position);
  EXPECT_FALSE(f.rig().followPlayer);
  cam.MoveToPlayer(1.0f);
  f.Frame(0.25);
  // Aim: the anchor at the hero plus xOffset 5 to the right and yOffset 3 up.
  // k = 0.25: s = 3k² - 2k³ = 0.15625.
  ExpectNear(f.rig().playerPosition, Vector3(15, 3, 0), "the follow point");
  ExpectNear(f.rig().TargetPosition, Vector3(15 * 0.15625f, 3 * 0.15625f, 0), "eased a quarter of the way");
  f.Frame(0.5);  // k = 0.75: s = 0.84375
  ExpectNear(f.rig().TargetPosition, Vector3(15 * 0.84375f, 3 * 0.84375f, 0), "three quarters");
  EXPECT_EQ(CameraModule2::State(), State::PositionToPlayerAnimation);
  // 0.25 + 0.5 + 0.25 is exactly 1.0 in binary, so the move ends in this very frame with no
  // rounding left over.
  f.Frame(0.25);
  EXPECT_EQ(CameraModule2::State(), State::Player);
  EXPECT_TRUE(f.rig().followPlayer);
  ExpectNear(cam.CurrentPoint(), Vector3(15, 3, 0), "on the follow point");
  cam.Freeze();
  EXPECT_EQ(CameraModule2::State(), State::Position);
  ExpectNear(f.rig().TargetPosition, Vector3(15, 3, 0), "frozen where it was");
}

TEST(BattleCamera, CinematicMoveHoldsWaitsAndReturns) {
  CameraFixture f;
  Client::CameraSettings battle;
  battle.Distance = 20.0f;
  CameraModule2& cam = f.Make(battle);
  f.HeroAt(0, 0);
  cam.SetPlayerTransform(&f.hero);
  cam.MoveToPlayer(0.0f);  // Init: to the hero
  ASSERT_EQ(CameraModule2::State(), State::Player);
  cam.ReturnToPlayer(0.5f);
  EXPECT_EQ(CameraModule2::State(), State::Player) << "nothing to return from";
  // The arguments in order: target, distance 12, move time 0, no automatic return, hold 1.0 s,
  // return time 0.5 s.
  cam.MoveToCinematicPositionWaitAndReturnToPlayer(Vector2(30, 4), 12.0f, 0.0f, false, 1.0f, 0.5f);
  EXPECT_EQ(CameraModule2::State(), State::CinematicPositionToCinematicPositionAnimation);
  f.Frame(0.1);
  EXPECT_EQ(CameraModule2::State(), State::StayInCinematicPosition) << "a move of no duration arrives next frame";
  ExpectNear(f.rig().TargetPosition, Vector3(30, 4, 0), "at the target");
  EXPECT_NEAR(f.rig().Settings.Distance, 12.0f, 1e-4f);
  // 0.9 s after the arrival the 1.0 s hold still runs; the next 0.2 s make 1.1 and end it.
  f.Frame(0.9);
  EXPECT_EQ(CameraModule2::State(), State::StayInCinematicPosition);
  f.Frame(0.2);
  EXPECT_EQ(CameraModule2::State(), State::WaitReturnFromCinematicPosition) << "no return flag: it waits";
  f.Frame(5.0);
  EXPECT_EQ(CameraModule2::State(), State::WaitReturnFromCinematicPosition);
  cam.ReturnToPlayer(0.5f);
  EXPECT_EQ(CameraModule2::State(), State::CinematicPositionToPlayerAnimation);
  cam.MoveToCinematicPositionWaitAndReturnToPlayer(Vector2(1, 1), 5.0f, 1.0f, true, 1.0f, 1.0f);
  EXPECT_EQ(CameraModule2::State(), State::CinematicPositionToPlayerAnimation) << "ignored while returning";
  // Two quarters use up the 0.5 s return. Had the call above been taken, the distance would be
  // heading for 5 instead of 20.
  f.Frame(0.25);
  f.Frame(0.25);
  EXPECT_EQ(CameraModule2::State(), State::Player);
  EXPECT_NEAR(f.rig().Settings.Distance, 20.0f, 1e-3f) << "back to the map's pose";
  ExpectNear(cam.CurrentPoint(), Vector3(5, 3, 0), "on the hero's follow point");

  // With the return flag the hold ends in the return by itself.
  cam.MoveToCinematicPositionWaitAndReturnToPlayer(Vector2(-10, 0), 12.0f, 0.5f, true, 0.5f, 0.5f);
  // The first frame covers the 0.5 s move; the next 0.6 s outlast the 0.5 s hold, and the flag
  // starts the return without a ReturnToPlayer call.
  f.Frame(0.5);
  EXPECT_EQ(CameraModule2::State(), State::StayInCinematicPosition);
  f.Frame(0.6);
  EXPECT_EQ(CameraModule2::State(), State::CinematicPositionToPlayerAnimation);
}

TEST(BattleCamera, ShakesByPriority) {
  CameraFixture f;
  SmartCameraShakeSettings::ShakePreset p;
  p.lenght = 2.0f;
  for (int32_t priority : {2, 3, 4}) {
    p.priority = priority;
    // A multiplier equal to the priority lets the offset tell which preset plays: at phase 0.25 it
    // is 0.75 for priority 3 and 1.0 for priority 4.
    p.multiplier = static_cast<float>(priority);
    f.asset.shakeSettings.shakePattern.push_back(p);
  }
  CameraModule2& cam = f.Make();
  const ShakeId a = 10, b = 11;
  cam.PlayCameraShake(3, a);
  EXPECT_EQ(cam.Shake()->CurrentPriority(), 3);
  f.Frame(0.5);
  // Phase 0.5 s / 2 s = 0.25 along the linear curve, times 3.
  EXPECT_NEAR(f.rig().shakeOffset.y, 0.75f, 1e-5f);
  cam.PlayCameraShake(2, b);
  EXPECT_EQ(cam.Shake()->CurrentId(), a) << "a weaker shake is ignored";
  cam.PlayCameraShake(3, b);
  EXPECT_EQ(cam.Shake()->CurrentId(), a) << "so is an equal one";
  cam.PlayCameraShake(4, b);
  EXPECT_EQ(cam.Shake()->CurrentId(), b);
  EXPECT_EQ(f.rig().shakeOffset.y, 0.0f) << "the running shake was reset";
  cam.StopCameraShake(a);
  EXPECT_TRUE(cam.Shake()->IsPlaying()) << "stopping another id leaves b playing";
  // 1.5 s of the 2 s length brings the phase to 0.75, and the second frame adds another 0.5.
  f.Frame(1.5);
  f.Frame(1.0);  // phase 1.25 wraps to 0.25
  EXPECT_NEAR(cam.Shake()->Phase(), 0.25f, 1e-5f);
  EXPECT_NEAR(f.rig().shakeOffset.y, 1.0f, 1e-5f);
  cam.StopCameraShake(b);
  EXPECT_FALSE(cam.Shake()->IsPlaying());
  // With nothing playing the priority is -1, below every preset here, so the priority 2 shake that
  // follows can start although a 4 ran before it.
  EXPECT_EQ(cam.Shake()->CurrentPriority(), -1);
  cam.PlayCameraShake(2, a);
  cam.PlayCameraShake(7, b);
  EXPECT_FALSE(cam.Shake()->IsPlaying()) << "a priority without a preset only stops a weaker shake";
}

TEST(BattleCamera, SideSwitchAndItsReversal) {
  CameraFixture f;
  CameraModule2& cam = f.Make();
  f.HeroAt(0, 0);
  cam.SetPlayerTransform(&f.hero);
  cam.MoveToPlayer(0.0f);
  f.Frame(0.1);
  SmartCamera& smart = *CameraModule2::GetSmartCamera();
  EXPECT_TRUE(smart.IsLeft());
  ExpectNear(f.rig().playerPosition, Vector3(5, 3, 0), "aim right of the rectangle");
  // The rectangle is 2 wide: its left edge is at -1.
  f.HeroAt(-1.5f, 0);
  // The hero is 0.5 past the left edge, so the rectangle shifts by 0.5 and now spans -1.5 to 0.5.
  // Leaving it on the left is also what starts the switch of sides.
  f.Frame(0.25);
  EXPECT_FALSE(smart.IsLeft());
  EXPECT_TRUE(smart.IsInTransition());
  EXPECT_NEAR(f.Rig().rectPosition.x, -0.5f, 1e-5f) << "clipped just enough to hold the hero";
  // Linear curve: c = 0.25 / 2; the offset runs from +5 towards -5.
  EXPECT_NEAR(f.rig().playerPosition.x, -0.5f + (5.0f - 10.0f * 0.125f), 1e-4f);
  f.Frame(0.25);
  f.Frame(0.25);
  f.Frame(0.25);
  EXPECT_NEAR(smart.CurrentTransitionTime(), 1.0f, 1e-5f);
  // Halfway the hero steps out on the right: the switch turns back from its point.
  f.HeroAt(0.6f, 0);  // the right edge is at 0.5
  // At 0.6 the hero is 0.1 past the right edge. The time already spent is mirrored in the 2 s
  // switch, 2 - 1 = 1, and this frame's 0.25 is added.
  f.Frame(0.25);
  EXPECT_TRUE(smart.IsLeft());
  EXPECT_NEAR(smart.CurrentTransitionTime(), 2.0f - 1.0f + 0.25f, 1e-5f);
  // 1.25 + 0.5 + 0.5 = 2.25 passes the 2 s length, so the switch ends and its time goes back to 0.
  f.Frame(0.5);
  f.Frame(0.5);
  EXPECT_FALSE(smart.IsInTransition());
  EXPECT_EQ(smart.CurrentTransitionTime(), 0.0f);
  ExpectNear(f.rig().playerPosition, Vector3(f.Rig().rectPosition.x + 5, 3, 0), "settled to the right again");
}

TEST(BattleCamera, RailFollowWithBackwardLimitAndEnds) {
  CameraFixture f;
  // The first segment climbs 10 over 200, or 0.05 per unit of x; the second is flat at y = 10.
  f.MakeRail(4.0f, {{Vector2(0, 0), false}, {Vector2(200, 10), false}, {Vector2(210, 10), false}}, 0, 0);
  SmartCamera& smart = *CameraModule2::GetSmartCamera();
  EXPECT_EQ(smart.Behaviour(), CameraBehaviour::Rail);
  // The rows depend on their order, as the farthest point and the segment index carry over. At 90
  // after 100, x is held at 100 - 4 = 96 while y is still read at the hero's 90: 90 x 0.05 = 4.5.
  // Changing segments takes a frame: 205 first aims at the joint, x = 200, and reaches 205 in the
  // next row.
  struct Step {
    float heroX;
    Vector3 aim;
    int32_t index;
  } steps[] = {
      {100, Vector3(100, 5, 0), 0},  // half way along the first segment
      {98, Vector3(98, 4.9f, 0), 0},
      {90, Vector3(96, 4.5f, 0), 0},  // held 4 behind the farthest point
      {150, Vector3(150, 7.5f, 0), 0},
      {205, Vector3(200, 10, 0), 1},  // past the first segment's end: next segment
      {205, Vector3(205, 10, 0), 1},
      {300, Vector3(210, 10, 0), 1},  // beyond the last point: clamped at count - 2
      {300, Vector3(210, 10, 0), 1},
  };
  for (const Step& s : steps) {
    f.HeroAt(s.heroX, 0);
    f.Frame(0.1);
    ExpectNear(f.rig().playerPosition, s.aim, "hero at " + std::to_string(s.heroX));
    EXPECT_EQ(smart.currentRailIndex, s.index) << s.heroX;
  }
  // The index is already at the last segment, 3 points - 2 = 1, so the next one is the same.
  EXPECT_EQ(smart.GetNextRailIndex(true), 1);
  // Three points have indices 0 to 2; one past either end gives null rather than a neighbour.
  EXPECT_EQ(smart.GetRailSegment(3), nullptr);
  EXPECT_EQ(smart.GetRailSegment(-1), nullptr);
  smart.ForceSmartCameraSegment(0);
  EXPECT_EQ(smart.LastPositionX(), 0.0f);
}

TEST(BattleCamera, RailSegmentWithoutExtentCountsAsItsStart) {
  CameraFixture f;
  // Followed along x, but both points share x = 5.
  f.MakeRail(0.0f, {{Vector2(5, 0), false}, {Vector2(5, 10), false}, {Vector2(20, 10), false}}, 5, 3);
  f.Frame(0.1);
  const Vector3 p = f.rig().playerPosition;
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
  ExpectNear(p, Vector3(5, 0, 0), "the start point");
  EXPECT_EQ(CameraModule2::GetSmartCamera()->currentRailIndex, 0);
  f.HeroAt(12, 3);
  // One frame to leave the segment and one to follow the next, as at the joint in the rail test
  // above.
  f.Frame(0.1);
  f.Frame(0.1);
  EXPECT_EQ(CameraModule2::GetSmartCamera()->currentRailIndex, 1) << "moving on still leaves the segment";
  ExpectNear(f.rig().playerPosition, Vector3(12, 10, 0), "on the next segment");
}

TEST(BattleCamera, UserVisibilityAndProjection) {
  CameraFixture f;
  Client::CameraSettings down;
  down.Alpha = 90.0f;  // looking straight down at the plane y = 0
  down.Beta = 0.0f;
  down.Distance = 10.0f;
  down.FOV = 60.0f;
  CameraModule2& cam = f.Make(down);
  EXPECT_EQ(cam.UserVisibility(), Vis::Visible) << "no hero";
  cam.SetPlayerTransform(&f.hero);
  cam.SetInitialPosition(Vector3(3, 0, 0));
  // Brings the camera's pose up to date; the width, the projection and the visibility are read
  // after it.
  cam.LateUpdate();
  // 1280 x 720 keeps the field of view: the field is 2 x 10 x tan 30° high.
  const float halfHeight = 10.0f * std::tan(30.0f * PI_F / 180.0f);
  const float halfWidth = halfHeight * 1280.0f / 720.0f;
  EXPECT_NEAR(cam.Rig()->VisibleWidth(), 2 * halfWidth, 1e-3f);
  // The hero counts as outside before he reaches the edge. With halfWidth about 10.26 the right
  // edge is at 13.26: 1.1 inside it he is still visible, 0.9 inside it he is not. The left side
  // mirrors this.
  struct Case {
    float x;
    Vis v;
  } cases[] = {
      {3.0f, Vis::Visible},
      {3 + halfWidth - 1.1f, Vis::Visible},
      {3 + halfWidth - 0.9f, Vis::OutsideRight},
      {3 - halfWidth + 1.1f, Vis::Visible},
      {3 - halfWidth + 0.9f, Vis::OutsideLeft},
  };
  for (const Case& c : cases) {
    f.HeroAt(c.x, 0);
    EXPECT_EQ(cam.UserVisibility(), c.v) << c.x;
  }
  const Platform::Render::Rect r = cam.CameraProjection();
  EXPECT_NEAR(r.x, 3 - halfWidth, 1e-3f);
  EXPECT_NEAR(r.w, 2 * halfWidth, 1e-3f);
  // The camera is centred on y = 0, so the rectangle's y is its upper edge, about 5.77, and its
  // height is twice that.
  EXPECT_NEAR(r.y, halfHeight, 1e-3f);
  EXPECT_NEAR(r.h, 2 * halfHeight, 1e-3f);
}

TEST(BattleCamera, FocusReturnsAFollowingCameraAndTheStateOutlivesTheModule) {
  CameraFixture f;
  {
    CameraModule2& cam = f.Make();
    cam.SetPlayerTransform(&f.hero);
    CameraModule2::SetState(State::FollowPosition);
    f.loop.SetFocused(false);
    EXPECT_EQ(CameraModule2::State(), State::FollowPosition);
    f.loop.SetFocused(true);
    EXPECT_EQ(CameraModule2::State(), State::Player);
    // Leaves Position as the state to be found after the module is gone.
    cam.Freeze();
    f.camera.reset();
  }
  EXPECT_EQ(CameraModule2::Camera(), nullptr);
  EXPECT_EQ(CameraModule2::State(), State::Position) << "the next battle starts where this one left";
  EXPECT_EQ(Client::Core::Director::Instance().StateScheduler().Count(), 0u);
  CameraModule2& next = f.Make();
  EXPECT_NE(CameraModule2::Camera(), nullptr);
  // A second module takes the scene's rig over: the first goes inert.
  CameraModule2 other(Client::CameraSettings{}, &f.level,
                      [](std::string_view) { return std::make_unique<CameraRigAsset>(); });
  EXPECT_FALSE(next.HasRig());
  EXPECT_TRUE(other.HasRig());
  EXPECT_EQ(CameraModule2::Camera(), &other.Rig()->camera);
}

// The player's wheel: each step nearer by the rig's factor, never past its
// limits; the camera keeps the map's distance times the zoom. Values that
// are no numbers change nothing.
TEST(BattleCamera, ThePlayersZoomStaysBetweenTheRigsLimits) {
  CameraFixture f;
  f.asset.zoomMin = 0.5f;
  f.asset.zoomMax = 2.0f;
  f.asset.zoomStep = 1.25f;
  Client::CameraSettings battle;
  battle.Distance = 20.0f;
  CameraModule2& cam = f.Make(battle);
  // A step divides the zoom by 1.25 and the rows build on one another: 0.512 / 1.25 = 0.4096 is
  // held at 0.5, two steps back give 0.5 x 1.5625 = 0.78125, and ten more would pass 2.0 and are
  // held there.
  const struct {
    float steps;
    float zoom;
  } wheel[] = {{1.0f, 0.8f}, {1.0f, 0.64f}, {1.0f, 0.512f}, {1.0f, 0.5f}, {-2.0f, 0.78125f},
               {-10.0f, 2.0f}, {std::nanf(""), 2.0f}, {0.0f, 2.0f}};
  for (const auto& w : wheel) {
    cam.Zoom(w.steps);
    EXPECT_NEAR(cam.ZoomFactor(), w.zoom, 1e-5f) << w.steps;
  }
  // Multiplies the factor directly, 2.0 x 0.5 = 1.0. The negative and the infinite factor below
  // leave it as it is.
  cam.ZoomBy(0.5f);  // a pinch apart: twice as near
  EXPECT_NEAR(cam.ZoomFactor(), 1.0f, 1e-5f);
  cam.ZoomBy(-1.0f);
  cam.ZoomBy(std::numeric_limits<float>::infinity());
  EXPECT_NEAR(cam.ZoomFactor(), 1.0f, 1e-5f);
  cam.Zoom(1.0f);
  // The zoom reaches the pose in use here; CurrentSettings() carries it, while Settings keeps the
  // map's 20.
  cam.LateUpdate();
  EXPECT_NEAR(f.rig().CurrentSettings().Distance, 16.0f, 1e-4f) << "20 at 0.8";
  EXPECT_NEAR(f.rig().Settings.Distance, 20.0f, 1e-6f) << "the settings stay the map's";
}

// A drag moves the camera off the hero and stays over the level; the
// follow point goes on with the hero meanwhile, and the screen-edge test
// the hero's moves hang on reads it, zoom or no zoom. F goes back; during a
// scripted move the battle's camera wins.
TEST(BattleCamera, APanLeavesTheHeroWithinTheLevelAndFollowHeroComesBack) {
  CameraFixture f;
  Client::CameraSettings battle;
  battle.Distance = 20.0f;
  CameraModule2& cam = f.Make(battle);
  // These corners limit the pan below; the hero's follow point isn't near them in this test.
  cam.SetLevelBounds(Vector2(-10, -5), Vector2(40, 10));
  f.HeroAt(0, 0);
  cam.SetPlayerTransform(&f.hero);
  cam.MoveToPlayer(0.0f);
  f.Frame(0.1);
  ASSERT_EQ(CameraModule2::State(), State::Player);
  ExpectNear(cam.CurrentPoint(), Vector3(5, 3, 0), "following");
  cam.Pan(Vector2(12, 1));
  EXPECT_EQ(CameraModule2::State(), State::Position);
  EXPECT_TRUE(cam.PlayerLooks());
  ExpectNear(cam.CurrentPoint(), Vector3(17, 4, 0), "moved by the drag");
  // Each axis is limited by itself: 17 + 100 = 117 becomes 40, and 4 - 100 = -96 becomes -5.
  cam.Pan(Vector2(100, -100));
  ExpectNear(cam.CurrentPoint(), Vector3(40, -5, 0), "held at the level's corner");
  // The hero walks on; the follow point keeps up, the screen-edge test
  // reads it as if the camera followed.
  f.HeroAt(20, 0);
  // The rectangle's right edge follows the hero to 20, which puts its centre at 19 and the aim at
  // 19 + 5 = 24.
  f.Frame(0.1);
  ExpectNear(cam.CurrentPoint(), Vector3(40, -5, 0), "the player's look stays");
  // The safe rectangle (2 wide) clipped to the hero at 20, aimed 5 right, 3 up.
  ExpectNear(f.rig().playerPosition, Vector3(24, 3, 0), "the follow point goes on");
  cam.LateUpdate();
  EXPECT_EQ(cam.UserVisibility(), Vis::Visible);
  cam.Zoom(5.0f);
  cam.LateUpdate();
  EXPECT_EQ(cam.UserVisibility(), Vis::Visible) << "zoomed in, the hero still counts as seen";
  cam.FollowHero();
  EXPECT_EQ(CameraModule2::State(), State::PositionToPlayerAnimation);
  // The extra 0.01 s carries the frame past the end of the return, so the check doesn't hang on
  // rounding.
  f.Frame(CameraModule2::FOLLOW_AGAIN_SECONDS + 0.01);
  EXPECT_EQ(CameraModule2::State(), State::Player);
  EXPECT_FALSE(cam.PlayerLooks());
  ExpectNear(cam.CurrentPoint(), Vector3(24, 3, 0), "back on the hero");
  cam.FollowHero();
  EXPECT_EQ(CameraModule2::State(), State::Player) << "already following";

  cam.MoveToCinematicPositionWaitAndReturnToPlayer(Vector2(30, 4), 12.0f, 0.0f, false, 1.0f, 0.5f);
  // The move has no duration, so this frame brings the camera into its hold, the state in which
  // the drag is then refused.
  f.Frame(0.1);
  cam.Pan(Vector2(5, 0));
  EXPECT_EQ(CameraModule2::State(), State::StayInCinematicPosition);
  EXPECT_FALSE(cam.PlayerLooks());
}
