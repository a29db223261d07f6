/*
 * Loads a level scene into a test rig and checks what drives it: camera rail data, scene
 * animations, culling, foliage, beams and camera shake. Tests that need real content build their
 * own ViewRig, load the level into the rig's scene and step time with Frame, since level objects
 * change only as frames run. The others fill a LevelDataStorage or a LaserScaler by hand and call
 * it directly. The storage links the parts: it holds the machines, the culling entries and the
 * foliage, and it carries the static event through which level objects reach the battle camera.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "client/ui/battle/BattleCamera.h"
#include "client/ui/battle/LevelScene.h"
#include "client/ui/framework/AnimationPresets.h"
#include "platform/engine/Curves.h"
#include "testing/LogCapture.h"
#include "testing/view/ViewRig.h"

using namespace Client::Battle::View;
using Client::UI::AnimationMachineStateTag;
using Platform::Engine::Quaternion;
using Platform::Engine::Vector2;
using Platform::Engine::Vector3;
using Platform::Scene::SceneNode;

namespace {

constexpr const char* LEVEL_SCENE_PATH = "Scenes/Marshlands/MossbankFord.scene";

// Folds a null machine, a disabled one and one without a current state into 0, so 0 reads as
// "nothing plays". This works because the states checked here have tags of 1 and above; a state
// tagged 0 could not be told from a stopped machine.
int32_t LevelPlayingTag(const Client::UI::AnimationMachine* m) {
  return m != nullptr && m->enabled() && m->CurrentState() != nullptr ? m->CurrentState()->stateTag : 0;
}

// Turns the node's rotation into a signed lean by rotating the up vector and measuring it in the
// xy plane. A top leaning towards -x gives a positive angle: up = (-0.5, 0.866) is +30 degrees.
float PlantTiltDegrees(const SceneNode& n) {
  const Vector3 up = n.rotation().Rotate(Vector3(0, 1, 0));
  return std::atan2(-up.x, up.y) * 57.29578f;
}

}  // namespace

TEST(LevelScene, TheMissionsLevelCarriesItsCameraRailAnimationsFoliageAndBeam) {
  Testing::View::ViewRig f;
  ASSERT_TRUE(f.loaded());
  std::unique_ptr<LevelScene> level = LevelScene::Load(f.assets.Library(), LEVEL_SCENE_PATH, f.scene, f.renderers);
  ASSERT_NE(level, nullptr);
  LevelDataStorage& s = level->Storage();
  ASSERT_TRUE(s.smartCameraSettings.has_value());
  EXPECT_EQ(s.smartCameraSettings->xOffset, 4.0f);
  EXPECT_EQ(s.cameraBehaviour, CameraBehaviour::Transition);
  ASSERT_EQ(s.cameraRailSegments.size(), 3u);
  EXPECT_EQ(s.CameraInitialPosition(), Vector2(-12, 0));
  EXPECT_EQ(s.cameraRailSegments[2].pos, Vector2(12, 0.5f));
  ASSERT_EQ(s.animationMachines.size(), 1u);
  ASSERT_EQ(s.cullingGroups.size(), 1u);
  ASSERT_NE(s.interactiveFoliage, nullptr);
  EXPECT_EQ(s.interactiveFoliage->spriteCount(), 3);
  ASSERT_EQ(level->Lasers().size(), 1u);
  // The beam stands at y = -0.6 and reaches 3.4: four units of a unit-high beam.
  f.Frame(0.02);
  EXPECT_FLOAT_EQ(f.scene.Find("MossbankFord/GateBeam")->localScale.y, 4.0f);

  const size_t drawn = f.DrawList().size();
  EXPECT_EQ(drawn, 6u) << "ferry, lantern, three reeds and the beam";
  // The scene belongs to the rig and outlives the level, so an empty child list after the reset
  // shows that the level removed its own nodes.
  level.reset();
  EXPECT_TRUE(f.DrawList().empty()) << "the level takes its scene objects with it";
  EXPECT_TRUE(f.scene.children().empty());

  // Capturing starts here because the check below compares the whole list: the failed load must
  // log this one line and nothing else.
  Testing::LogCapture log;
  EXPECT_EQ(LevelScene::Load(f.assets.Library(), "Scenes/None.scene", f.scene, f.renderers), nullptr);
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"Level scene Scenes/None.scene is not found"}));
}

// One machine is shared by all cases and they run in order, so each expectation builds on the one
// before. Stopping index 0 gives 0, then the unknown tag -4 falls back to the first state, 1. The
// last three cases expect that same 1 because a null slot or an index outside the list must leave
// the machine alone. Reordering the rows changes the expected tags.
TEST(LevelScene, SceneAnimationsPlayTheirTagOrTheDefaultAndIgnoreUnknownIndexes) {
  LevelDataStorage s;
  Client::UI::AnimationMachine m;
  for (int32_t tag : {1, 2, 5}) {
    Client::UI::AnimationMachine::State st;
    st.stateTag = tag;
    st.duration = 10.0f;
    m.states.push_back(st);
  }
  // The null second entry is what index 1 hits in the cases below.
  s.animationMachines = {&m, nullptr};
  struct Case {
    int32_t index;
    bool play;
    int32_t tag;
    int32_t want;
  };
  const Case cases[] = {
      {0, true, 0, 1}, {0, true, 5, 5}, {0, true, 1, 1}, {0, true, 2, 2}, {0, false, 2, 0},
      {0, true, -4, 1}, {1, true, 2, 1},  // an empty slot: the machine keeps what it plays
      {7, true, 2, 1}, {-1, false, 2, 1},  // outside the list
  };
  for (const Case& c : cases) {
    s.ManageSceneAnimation(c.index, c.play, c.tag);
    EXPECT_EQ(LevelPlayingTag(&m), c.want) << c.index << " " << c.play << " " << c.tag;
  }
}

TEST(LevelScene, CulledAnimationsPlayOnlyWhileTheCameraSeesThem) {
  Testing::View::ViewRig f;
  ASSERT_TRUE(f.loaded());
  std::unique_ptr<LevelScene> level = LevelScene::Load(f.assets.Library(), LEVEL_SCENE_PATH, f.scene, f.renderers);
  ASSERT_NE(level, nullptr);
  LevelDataStorage& s = level->Storage();
  Client::UI::AnimationMachine* lantern = s.cullingGroups[0].animationMachine;
  ASSERT_NE(lantern, nullptr);
  // A camera 20 in front of the plane, looking along +z at x = 0: the
  // lantern at x = 30 is outside.
  Client::CameraRecord camera;
  camera.Position = Vector3(0, 0, -20);
  f.Frame(0.02);
  EXPECT_EQ(s.cullingGroup, nullptr) << "no group before the camera is set";
  // The group reads this record on later frames: the moves below change what is seen without
  // another OnCameraSet. The record therefore has to stay alive while frames run.
  s.OnCameraSet(camera);
  ASSERT_NE(s.cullingGroup, nullptr);
  f.Frame(0.02);
  EXPECT_EQ(LevelPlayingTag(lantern), 0) << "never seen, never played";
  camera.Position = Vector3(30, 0, -20);
  f.Frame(0.02);
  EXPECT_EQ(LevelPlayingTag(lantern), 1);
  camera.Position = Vector3(-30, 0, -20);
  f.Frame(0.02);
  EXPECT_EQ(LevelPlayingTag(lantern), 0) << "stopped when it left the view";
  // Had the second call replaced the camera, the view would follow this record, which does not
  // move, and the lantern at x = 30 would stay stopped when the first camera returns to it.
  Client::CameraRecord other;
  s.OnCameraSet(other);
  camera.Position = Vector3(30, 0, -20);
  f.Frame(0.02);
  EXPECT_EQ(LevelPlayingTag(lantern), 1) << "only the first camera counts";

  LevelDataStorage empty;
  empty.OnCameraSet(camera);
  EXPECT_EQ(empty.cullingGroup, nullptr) << "no entries, no group";
}

TEST(LevelScene, PlantsSwingAwayFromAWalkingHeroAndNotForOneStandingStill) {
  Testing::View::ViewRig f;
  ASSERT_TRUE(f.loaded());
  // Seeded before Load so that random values drawn from then on repeat from run to run. The checks
  // below still test ranges rather than exact numbers.
  Platform::Engine::Random::InitState(7);
  std::unique_ptr<LevelScene> level = LevelScene::Load(f.assets.Library(), LEVEL_SCENE_PATH, f.scene, f.renderers);
  ASSERT_NE(level, nullptr);
  InteractiveFoliage& foliage = *level->Foliage();
  // Reeds at x = -9, -8 and -5 on y = -0.6, now children of the level's root.
  ASSERT_EQ(foliage.Sprites().size(), 3u);
  for (const InteractiveFoliage::Sprite& s : foliage.Sprites()) {
    EXPECT_EQ(s.transform->parent(), &level->Root());
    EXPECT_GE(s.amplitude, 0.0f);
    EXPECT_LE(s.amplitude, 38.0f);
    EXPECT_GE(s.speed, 3.0f);
    EXPECT_LE(s.speed, 4.0f);
    EXPECT_GE(s.swingLength, 0.9f);
    EXPECT_LE(s.swingLength, 1.5f);
  }
  EXPECT_EQ(foliage.Sprites()[0].position, Vector2(-9, -0.6f));
  SceneNode& hero = f.scene.AddChild("Hero");
  hero.localPosition = Vector3(-8.7f, -0.6f, 0);
  foliage.SetTarget(&hero);
  // Standing (a move below the tolerance) starts nothing.
  hero.localPosition.x += 0.05f;
  f.Frame(0.1);
  for (const InteractiveFoliage::Sprite& s : foliage.Sprites()) EXPECT_LE(s.timeLeft, 0.0f);
  // Walking right by 0.5: the two reeds within 1 start; the far one does not.
  hero.localPosition.x += 0.5f;
  f.Frame(0.1);
  // A copy, because the next frame changes the live sprites and the two states are compared below.
  const std::vector<InteractiveFoliage::Sprite> first = foliage.Sprites();
  EXPECT_GT(first[0].timeLeft, 0.0f);
  EXPECT_GT(first[1].timeLeft, 0.0f);
  EXPECT_LE(first[2].timeLeft, 0.0f);
  // A negative speed makes the sine, and with it the tilt, start out negative. By the sign of
  // PlantTiltDegrees the top then leans towards +x, the way the hero walks.
  EXPECT_LT(first[0].speed, 0.0f) << "bent away from the walk to the right";
  // The first swing step is at elapsed 0: upright; the next frame tilts.
  hero.localPosition.x += 0.5f;
  f.Frame(0.1);
  // The second reed is used because the hero, now at -7.65, is still within 1 of it (0.35) and
  // moved far enough to start a swing. That makes it a real test that a running swing goes on; the
  // first reed is already 1.35 away.
  const InteractiveFoliage::Sprite& r = foliage.Sprites()[1];
  // timeLeft has already been reduced by this frame's 0.1, so 0.1 is added back to get the value
  // the tilt was computed from. With a swing length of 1.2, timeLeft reads 1.0, the tilt used 1.1,
  // and elapsed is 0.1. The factor of remaining time makes the swing fade out towards its end.
  const float elapsed = r.swingLength - (r.timeLeft + 0.1f);
  const float want = std::sin(elapsed * r.speed) * r.amplitude * (r.timeLeft + 0.1f);
  EXPECT_NEAR(PlantTiltDegrees(*r.transform), want, 1e-2f);
  EXPECT_NEAR(foliage.Sprites()[1].timeLeft, first[1].timeLeft - 0.1f, 1e-5f) << "a running swing is not restarted";
  // Standing still again: running swings finish and leave the plants upright.
  for (int i = 0; i < 20; ++i) f.Frame(0.1);
  for (const InteractiveFoliage::Sprite& s : foliage.Sprites()) {
    EXPECT_LE(s.timeLeft, 0.0f);
    EXPECT_NEAR(PlantTiltDegrees(*s.transform), 0.0f, 1e-4f);
  }
}

// The scale is the distance between the beam and its collision height, divided by the beam's own
// height: |1.5 - 3.0| / 0.5 = 3. A height of 0 cannot be divided by, so the scale keeps its
// initial 1.
TEST(LevelScene, ABeamIsStretchedToItsCollisionHeight) {
  struct Case {
    float y;
    float height;
    float collision;
    float want;
  };
  const Case cases[] = {
      {0.0f, 1.0f, 1.5f, 1.5f},
      {1.5f, 1.0f, 1.5f, 0.0f},  // at the height itself
      {3.0f, 0.5f, 1.5f, 3.0f},  // above it, by its distance
      {0.0f, 0.0f, 1.5f, 1.0f},  // no height: left as it is
  };
  for (const Case& c : cases) {
    SceneNode beam("Beam");
    beam.localPosition = Vector3(0, c.y, 0);
    LaserScaler laser(beam);
    laser.height = c.height;
    laser.collisionHeight = c.collision;
    laser.LateUpdate();
    EXPECT_FLOAT_EQ(beam.localScale.y, c.want) << c.y << " " << c.height;
  }
}

TEST(LevelScene, LevelObjectsShakeTheBattleCameraThroughOneEvent) {
  Testing::View::ViewRig f;
  ASSERT_TRUE(f.loaded());
  CameraModule2 camera(Client::CameraSettings{}, nullptr, f.assets.RigLoader());
  ASSERT_TRUE(camera.HasRig());
  const auto subscription = LevelDataStorage::SubscribeCameraShake(camera);
  // A level object's animation preset raises the level's event.
  Client::UI::AnimationPresetCameraShake preset;
  preset.priority = 2;
  Client::UI::AnimationMachine::Binding binding;
  // The preset is never given the camera. The shake can reach it through the subscription above
  // and nothing else, with the preset's priority carried along.
  preset.OnTrackStart(binding, 1, 0);
  ASSERT_NE(camera.Shake(), nullptr);
  EXPECT_TRUE(camera.Shake()->IsPlaying());
  EXPECT_EQ(camera.Shake()->CurrentPriority(), 2);
  preset.OnTrackStop(binding, 1, 0);
  EXPECT_FALSE(camera.Shake()->IsPlaying());
  // The event is static and outlives this test, while the camera is a local. Without the removal a
  // later shake would be sent to a destroyed camera.
  LevelDataStorage::OnExternalCameraShake().Remove(subscription);
}
