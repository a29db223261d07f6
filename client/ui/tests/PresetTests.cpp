#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "client/ui/framework/AnimationPresets.h"
#include "client/ui/framework/ArvSound.h"
#include "client/ui/framework/ArvWindowResourceHelper.h"
#include "platform/scene/ParticleSystem.h"
#include "platform/scene/SkeletalAnimation.h"
#include "testing/ui/UiRig.h"

using namespace Client::UI;
using Kind = AnimationMachine::Binding::Type;
using Platform::Engine::AnimationCurve;
using Platform::Engine::Random;
using Testing::Ui::UiRig;

namespace {

// A machine of one state whose single track runs `preset` on `e` in the
// window [start, end] of a one-second state.
struct OneTrack {
  AnimationMachine machine;
  explicit OneTrack(AnimationMachinePreset& preset, UIElement& e, Kind kind, Vec2 window = {0.0f, 1.0f},
                    float randomNumber = 0.0f) {
    AnimationMachine::State s;
    s.stateTag = AnimationMachineStateTag::OnWork;
    s.duration = 1.0f;
    AnimationMachine::Track t;
    t.preset = &preset;
    t.duration = window;
    s.tracks.push_back(t);
    AnimationMachine::Binding b;
    b.Set(&e, kind);
    b.randomNumber = randomNumber;
    s.bindings.push_back(b);
    machine.states.push_back(std::move(s));
  }
  AnimationMachine::Binding& binding() { return machine.states[0].bindings[0]; }
};

std::vector<float> Draws(int n) {
  std::vector<float> out;
  for (int i = 0; i < n; ++i) out.push_back(Random::value());
  return out;
}

}  // namespace

// The sprite jitter is the binding's own: the same every frame and every
// play, different for another random number, and the game's draws go on
// as if it had not run.
TEST(AnimationPresets, SpriteJitterIsRepeatablePerBindingAndLeavesOtherDrawsAlone) {
  AnimationPresetSprite p;
  p.posAnim = true;
  p.initRandomPosX = Vec2{-50.0f, 50.0f};
  p.initRandomPosY = Vec2{-50.0f, 50.0f};
  p.posXCurve = AnimationCurve::Constant(0.0f);
  p.posYCurve = AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 10.0f);
  p.rotationAnim = true;
  p.initRandomRotation = Vec2{0.0f, 360.0f};
  p.rotationCurve = AnimationCurve::Constant(0.0f);
  UIElement a("a"), b("b");
  OneTrack ta(p, a, Kind::Sprite, {0.0f, 1.0f}, 0.25f);
  OneTrack tb(p, b, Kind::Sprite, {0.0f, 1.0f}, 0.75f);

  Random::InitState(99);
  const std::vector<float> expected = Draws(3);
  Random::InitState(99);
  ta.machine.PlayByTag(AnimationMachineStateTag::OnWork);
  ta.machine.Advance(0.5f, 0.5f);
  const Vec2 first = a.anchoredPosition;
  const float turn = a.rotation;
  EXPECT_EQ(Draws(3), expected) << "the game's own sequence is untouched";
  ta.machine.Advance(0.25f, 0.25f);
  EXPECT_EQ(a.anchoredPosition.x, first.x);
  EXPECT_NEAR(a.anchoredPosition.y - first.y, 2.5f, 1e-4f);
  ta.machine.PlayByTag(AnimationMachineStateTag::OnWork);
  ta.machine.Advance(0.5f, 0.5f);
  EXPECT_EQ(a.anchoredPosition, first) << "again on the next play";
  // Every group starts from the same seed: x and the turn are the same draw.
  EXPECT_NEAR((first.x + 50.0f) / 100.0f, turn / 360.0f, 1e-4f);
  tb.machine.PlayByTag(AnimationMachineStateTag::OnWork);
  tb.machine.Advance(0.5f, 0.5f);
  EXPECT_NE(b.anchoredPosition.x, first.x);
  // Another kind of binding is left alone.
  UIElement c("c");
  OneTrack tc(p, c, Kind::Graphic);
  tc.machine.PlayByTag(AnimationMachineStateTag::OnWork);
  tc.machine.Advance(0.5f, 0.5f);
  EXPECT_EQ(c.anchoredPosition, (Vec2{0.0f, 0.0f}));
}

// Drawn values per machine: an empty range gives 0, one end of y takes x's
// scale, values not yet drawn are all 0, and the frames follow the track.
TEST(AnimationPresets, RandomSpriteDrawsPerMachineAtTrackStart) {
  AnimationPresetRandomSprite p;
  p.useRandom = true;
  p.posAnim = true;
  p.posXCurve = AnimationCurve::Constant(0.0f);
  p.posYCurve = AnimationCurve::Constant(0.0f);
  p.initRandomPosX = Vec2{5.0f, 5.0f};
  p.initRandomPosY = Vec2{1.0f, 3.0f};
  p.sizeAnim = true;
  p.sizeXCurve = AnimationCurve::Constant(1.0f);
  p.sizeYCurve = AnimationCurve::Constant(1.0f);
  p.initRandomSizeX = Vec2{0.5f, 1.5f};
  p.initRandomSizeY = Vec2{1.0f, 1.0f};
  p.spriteAnim = true;
  p.sprites = {"fx/0", "fx/1"};
  UIElement e("e");
  OneTrack t(p, e, Kind::Sprite, {0.5f, 1.0f});

  // Sampled before the track opened: nothing stored, every value 0.
  t.machine.PlayByTag(AnimationMachineStateTag::OnWork);
  EXPECT_EQ(e.localScale, (Vec2{0.0f, 0.0f}));
  t.machine.Advance(0.5f, 0.5f);
  EXPECT_EQ(p.LiveData(), 1u);
  EXPECT_EQ(e.anchoredPosition.x, 0.0f);
  EXPECT_GE(e.anchoredPosition.y, 1.0f);
  EXPECT_LE(e.anchoredPosition.y, 3.0f);
  EXPECT_GE(e.localScale.x, 0.5f);
  EXPECT_LE(e.localScale.x, 1.5f);
  EXPECT_EQ(e.localScale.y, e.localScale.x);
  EXPECT_EQ(e.sprite, "fx/0");
  t.machine.Advance(0.3f, 0.3f);
  EXPECT_EQ(e.sprite, "fx/1");
  t.machine.Advance(0.3f, 0.3f);
  EXPECT_EQ(p.LiveData(), 0u) << "the machine's values leave with the track";
  EXPECT_EQ(e.sprite, "") << "hidden after the animation";
}

// Mesh frames by the curve: four frames split the track in quarters, the
// end shows the last; the frame goes in through the resource helper.
TEST(AnimationPresets, MeshFramesFollowTheCurve) {
  AnimationPresetUIMesh p;
  p.frames = {"m/0", "m/1", "m/2", "m/3"};
  p.frameAnimationCurve = AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
  p.clearAfterAnimation = true;
  struct At {
    float t;
    int32_t frame;
  };
  for (const At a : {At{0.0f, 0}, At{0.2499f, 0}, At{0.25f, 1}, At{0.74f, 2}, At{0.99f, 3}, At{1.0f, 3}}) {
    EXPECT_EQ(p.FrameAt(a.t), a.frame) << a.t;
  }
  AnimationPresetUIMesh none;
  EXPECT_EQ(none.FrameAt(0.5f), -1);

  UiRig rig;
  UIElement e("e");
  OneTrack t(p, e, Kind::UIMesh);
  t.machine.PlayByTag(AnimationMachineStateTag::OnWork);
  t.machine.Advance(0.6f, 0.6f);
  rig.Frame();
  ASSERT_NE(e.mesh, nullptr);
  EXPECT_EQ(e.mesh->name(), "m/2");
  t.machine.Advance(0.5f, 0.5f);
  rig.Frame();
  EXPECT_EQ(e.mesh, nullptr) << "cleared after the animation";
}

// Depth between two values; the camera shake is asked for while the track
// is open, and nothing happens without a listener.
TEST(AnimationPresets, DepthAndCameraShake) {
  AnimationPresetZPosition z;
  z.zPosition = Vec2{-10.0f, 10.0f};
  z.positionCurve = AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
  UIElement e("e");
  OneTrack tz(z, e, Kind::Transform);
  tz.machine.PlayByTag(AnimationMachineStateTag::OnWork);
  tz.machine.Advance(0.75f, 0.75f);
  EXPECT_FLOAT_EQ(e.localZ, 5.0f);

  AnimationPresetCameraShake shake;
  shake.priority = 3;
  OneTrack quiet(shake, e, Kind::Transform, {0.2f, 0.6f});
  quiet.machine.PlayByTag(AnimationMachineStateTag::OnWork);
  quiet.machine.Advance(1.0f, 1.0f);
  std::vector<std::pair<int32_t, bool>> asked;
  auto id = AnimationPresetCameraShake::ExternalCameraShake().Add([&](int32_t p, bool on) { asked.emplace_back(p, on); });
  OneTrack ts(shake, e, Kind::Transform, {0.2f, 0.6f});
  ts.machine.PlayByTag(AnimationMachineStateTag::OnWork);
  ts.machine.Advance(0.3f, 0.3f);
  EXPECT_EQ(asked, (std::vector<std::pair<int32_t, bool>>{{3, true}}));
  ts.machine.Advance(0.4f, 0.4f);
  EXPECT_EQ(asked, (std::vector<std::pair<int32_t, bool>>{{3, true}, {3, false}}));
  AnimationPresetCameraShake::ExternalCameraShake().Remove(id);
}

// A looping sound on a track (0.2, 0.6) plays from the window's opening to
// its close; a one-shot plays once at the opening.
TEST(AnimationPresets, SoundsPlayWhileTheirTrackIsOpen) {
  UiRig rig;
  Platform::Audio::Mixer mixer{48000, 32};
  mixer.AddDefaultGroups();
  ArvSound::Create(mixer);
  ArvSoundSingleClip clip;
  clip.clip = Platform::Audio::SoundSynth::Tone(Platform::Audio::Waveform::Sine, 440.0f, 10.0f, 0.5f, {}, 48000);
  AnimationPresetArvSound loop;
  loop.preset = &clip;
  loop.loop = true;
  UIElement e("e");
  OneTrack t(loop, e, Kind::Transform, {0.2f, 0.6f});
  t.machine.PlayByTag(AnimationMachineStateTag::OnWork);
  t.machine.Advance(0.1f, 0.1f);
  EXPECT_EQ(mixer.Playing(), 0);
  t.machine.Advance(0.2f, 0.2f);
  EXPECT_EQ(mixer.Playing(), 1);
  EXPECT_EQ(loop.LiveTokens(), 1u);
  rig.Frame();
  t.machine.Advance(0.4f, 0.4f);
  EXPECT_EQ(mixer.Playing(), 0) << "stopped when the window closed";
  EXPECT_EQ(loop.LiveTokens(), 0u);

  AnimationPresetArvSoundOneShot once;
  once.preset = &clip;
  rig.Frame();
  OneTrack o(once, e, Kind::Transform, {0.0f, 0.5f});
  o.machine.PlayByTag(AnimationMachineStateTag::OnWork);
  o.machine.Advance(0.2f, 0.2f);
  o.machine.Advance(0.2f, 0.2f);
  EXPECT_EQ(mixer.Playing(), 1);
  ArvSound::Clear();
}

// The skeleton stands where the playback curve puts the track's time,
// forwards or back, held at the animation's end unless it loops; another
// animation playing is replaced first, and the flip follows the preset.
TEST(AnimationPresets, SkeletonFollowsThePlaybackCurve) {
  using Platform::Scene::SkeletonAnimation;
  using Platform::Scene::SkeletonClip;
  using Platform::Scene::SkeletonData;
  const SkeletonData data({SkeletonClip{"idle", 3.0f, {}}, SkeletonClip{"attack", 1.0f, {}}});
  struct Step {
    float at;  // seconds into the 2 s state
    float trackTime;
  };
  struct Case {
    const char* what;
    AnimationCurve curve;
    bool loop;
    std::vector<Step> steps;
  };
  const std::vector<Case> cases = {
      {"forwards, held at the end", AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f), false,
       {{0.25f, 0.25f}, {0.75f, 0.75f}, {1.5f, 1.0f}, {1.9f, 1.0f}}},
      {"forwards, looping", AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f), true,
       {{0.25f, 0.25f}, {1.5f, 1.5f}, {1.9f, 1.9f}}},
      {"backwards from past the end", AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 0.0f), false,
       {{0.25f, 1.0f}, {1.0f, 1.0f}, {1.5f, 0.5f}, {1.9f, 0.1f}}},
  };
  for (const Case& c : cases) {
    SkeletonAnimation skeleton(data);
    skeleton.state.SetAnimation(0, "idle", true);
    AnimationPresetSkeleton p;
    p.animationName = "attack";
    p.playbackCurve = c.curve;
    p.loop = c.loop;
    p.flipX = true;
    AnimationMachine machine;
    AnimationMachine::State s;
    s.stateTag = AnimationMachineStateTag::OnWork;
    s.duration = 2.0f;
    AnimationMachine::Track track;
    track.preset = &p;
    s.tracks.push_back(track);
    AnimationMachine::Binding b;
    b.Set(&skeleton);
    s.bindings.push_back(b);
    machine.states.push_back(std::move(s));
    machine.PlayByTag(AnimationMachineStateTag::OnWork);
    float now = 0.0f;
    for (const Step& step : c.steps) {
      machine.Advance(step.at - now, step.at - now);
      now = step.at;
      const Platform::Scene::TrackEntry* entry = skeleton.state.GetCurrent(0);
      ASSERT_NE(entry, nullptr) << c.what;
      EXPECT_EQ(entry->animation->name, "attack") << c.what;
      EXPECT_NEAR(entry->trackTime, step.trackTime, 1e-4f) << c.what << " at " << step.at;
      EXPECT_TRUE(skeleton.flipX) << c.what;
    }
  }
  // Any other kind of binding is left alone.
  UIElement e("e");
  AnimationPresetSkeleton p;
  p.animationName = "attack";
  OneTrack t(p, e, Kind::Graphic);
  t.machine.PlayByTag(AnimationMachineStateTag::OnWork);
  t.machine.Advance(0.5f, 0.5f);
  EXPECT_EQ(t.binding().skeleton, nullptr);
}

// The particle system plays while its track is open, alone (its child
// stays as it was), and stops with its particles gone at the track's end.
TEST(AnimationPresets, ParticlesPlayWhileTheirTrackIsOpen) {
  Platform::Scene::ParticleSystem system(7);
  Platform::Scene::ParticleSystem child(8);
  system.children.push_back(&child);
  system.emissionRate = 10.0f;
  system.startLifetime = 5.0f;
  AnimationPresetParticles p;
  AnimationMachine machine;
  AnimationMachine::State s;
  s.stateTag = AnimationMachineStateTag::OnWork;
  s.duration = 1.0f;
  AnimationMachine::Track track;
  track.preset = &p;
  track.duration = Vec2{0.25f, 0.75f};
  s.tracks.push_back(track);
  AnimationMachine::Binding b;
  b.Set(&system);
  s.bindings.push_back(b);
  machine.states.push_back(std::move(s));
  machine.PlayByTag(AnimationMachineStateTag::OnWork);
  machine.Advance(0.1f, 0.1f);
  EXPECT_FALSE(system.IsPlaying());
  machine.Advance(0.2f, 0.2f);
  EXPECT_TRUE(system.IsPlaying());
  EXPECT_FALSE(child.IsPlaying());
  system.Simulate(0.35f);
  EXPECT_EQ(system.Particles().size(), 3u);
  machine.Advance(0.5f, 0.5f);
  EXPECT_FALSE(system.IsPlaying());
  EXPECT_TRUE(system.Particles().empty());
}
