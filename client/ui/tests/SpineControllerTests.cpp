/*
 * Drives SpineController over a small made-up skeleton and checks which animation each track
 * plays, at what alpha and time. A key goes through the name table to a name, and the name to a
 * set whose entries have roles by position. Track 0 carries the body, 1 the weapon pose, 2 the
 * aim, 3 the reload, 4 the shot and 5 the aimed shot or the revive. Ticking the animation moves
 * time, and UpdateController then applies the aim angle and reacts to what has finished. The tests
 * call Init before any request.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "battle/common/units/UnitAnimationStateComponent.h"
#include "client/ui/battle/SpineController.h"
#include "platform/engine/Curves.h"
#include "testing/LogCapture.h"

using namespace Client::Battle::View;
using Platform::Scene::AnimationState;
using Shared::Time;
using Flags = Shared::Battle::AnimationTolvaneHelper;

namespace {
// Durations: poses and loops 1 s, shots 0.5 s, take-offs and landings 0.25 s.
SkeletonData MakeSkeleton() {
  std::vector<Platform::Scene::SkeletonClip> clips;
  auto add = [&](std::string name, float duration) { clips.push_back({std::move(name), duration, {}}); };
  for (const char* n : {"idle", "run", "back", "jump_air", "roll_air", "sit", "crawl", "crawl_back", "die_a",
                        "die_b", "aim_up", "weapon", "aim_down", "reload_loop", "emote"}) {
    add(n, 1.0f);
  }
  for (const char* n : {"jump_up", "jump_land", "roll_up", "roll_land", "revive"}) add(n, 0.25f);
  for (const char* n : {"s1", "s2_a", "s2_b", "shot_up", "shot", "shot_down", "reload_start"}) add(n, 0.5f);
  // Clip 0 is the idle because it is the first name added above; the last test waits for this
  // event at 0.5 s.
  clips[0].events.push_back({"foot", 0.5f, 3, 0.75f});
  return SkeletonData(std::move(clips));
}

// The order inside a set matters. Jump sets hold take-off, air and landing; Sit holds still,
// forward and backward; Rifle holds aim up, weapon, aim down, the same three for the shot, then
// the start and loop of the reload. The bool is whether the set loops.
std::vector<SpineAnimationCache> MakeSets() {
  return {
      {"Idle", true, {"idle"}, {}},
      {"Run", true, {"run"}, {}},
      {"WalkBack", true, {"back"}, {}},
      {"Jump", false, {"jump_up", "jump_air", "jump_land"}, {}},
      {"Jumproll", false, {"roll_up", "roll_air", "roll_land"}, {}},
      {"Sit", true, {"sit", "crawl", "crawl_back"}, {}},
      {"Death", false, {"die_a", "die_b"}, {}},
      {"Revive", false, {"revive"}, {}},
      {"Shot1", false, {"s1"}, {}},
      {"Shot2", false, {"s2_a", "s2_b"}, {}},
      {"Burst", true, {"s2_a", "s2_b"}, {}},
      {"Rifle",
       false,
       {"aim_up", "weapon", "aim_down", "shot_up", "shot", "shot_down", "reload_start", "reload_loop"},
       {}},
      {"Ghost", false, {"nothing", "none"}, {}},
      {"Emote", false, {"emote"}, {}},
  };
}

// Covers the ways a lookup can end: id 4 is absent, 5 has a name but no set, 10 has a set the
// skeleton can't play, and 12 is listed without a name. Sit and Emote have no id, so the tests
// reach them by name.
Shared::Battle::Common::AnimationNameTable MakeNames() {
  Shared::Battle::Common::AnimationNameTable names;
  names.Add(1, std::string("Idle"));
  names.Add(2, std::string("Run"));
  names.Add(3, std::string("Death"));
  names.Add(5, std::string("Death2"));  // no set of that name
  names.Add(6, std::string("Revive"));
  names.Add(7, std::string("Shot1"));
  names.Add(8, std::string("Shot2"));
  names.Add(9, std::string("Rifle"));
  names.Add(10, std::string("Ghost"));
  names.Add(11, std::string("Burst"));
  names.Add(12, std::nullopt);
  return names;
}

// These must match the ids given in MakeNames.
constexpr uint8_t SHOT1 = 7, SHOT2 = 8, RIFLE = 9, GHOST = 10, BURST = 11;

// Member order is part of the setup: the animation is built on the skeleton and the controller on
// the animation, and the counters exist before the callbacks that write to them. The callbacks
// capture this, so a Rig must stay where it was built.
struct Rig {
  SkeletonData skeleton = MakeSkeleton();
  SkeletonAnimation animation{skeleton};
  int deathsFinished = 0;
  std::vector<bool> jumps;
  std::vector<std::pair<int32_t, float>> events;
  SpineController controller{animation,
                             MakeNames(),
                             MakeSets(),
                             [this] { ++deathsFinished; },
                             [this](bool fly) { jumps.push_back(fly); },
                             [this](int32_t i, float f) { events.emplace_back(i, f); }};

  AnimationState& state() { return animation.state; }
  // The animation a track plays, "" when idle or empty.
  std::string On(int32_t track) {
    const TrackEntry* e = state().GetCurrent(track);
    return e == nullptr || e->IsEmptyAnimation() ? "" : e->animation->name;
  }
  // The track must hold an entry; unlike On, this does not check for null.
  float Alpha(int32_t track) { return state().GetCurrent(track)->alpha; }
  // Time goes first, so the controller sees the entries as they stand at the end of the step. A dt
  // of 0 changes only the aim.
  void Frame(float dt, float angle) {
    animation.Tick(dt);
    controller.UpdateController(angle);
  }
};
}  // namespace

TEST(SpineController, IdleAtInitAndLocomotionByFlags) {
  Rig r;
  r.controller.Init();
  EXPECT_EQ(r.On(0), "idle");
  const Time t = Time::Zero();
  struct Case {
    uint8_t flags;
    const char* track0;
  } cases[] = {
      {Flags::RUN_FLAG, "run"},
      {Flags::RUN_FLAG | Flags::BACK_FLAG, "back"},
      {Flags::BACK_FLAG, "idle"},  // walking back alone is standing
      {0, "idle"},
      {Flags::CROUCH_FLAG, "sit"},
      {Flags::CROUCH_FLAG | Flags::RUN_FLAG, "crawl"},
      {Flags::CROUCH_FLAG | Flags::RUN_FLAG | Flags::BACK_FLAG, "crawl_back"},
      {0, "idle"},
  };
  // One rig runs through the whole table, so each row also tests the change from the row before
  // it, such as from crawling back to idle.
  for (const Case& c : cases) {
    r.controller.PlayAnimationByKey(1, 1.0f, t, c.flags);
    EXPECT_EQ(r.On(0), c.track0) << int(c.flags);
  }
}

TEST(SpineController, JumpsLandAndRollLanding) {
  Rig r;
  r.controller.Init();
  const Time t = Time::Zero();
  r.controller.PlayAnimationByKey(1, 1.0f, t, Flags::JUMP_FLAG | Flags::START_JUMP_FLAG);
  EXPECT_EQ(r.jumps, std::vector<bool>{false});
  EXPECT_EQ(r.On(0), "roll_up") << "the roll set takes the jump when the template has one";
  // The take-off lasts 0.25 s, so 0.3 s is enough to reach the queued air animation.
  r.Frame(0.3f, 0.0f);
  EXPECT_EQ(r.On(0), "roll_air");
  // In the air with a shot set chosen: every layer above 0 goes transparent.
  r.controller.SetAttackCache(RIFLE, true);
  r.Frame(0.0f, 30.0f);
  EXPECT_EQ(r.Alpha(1), 0.0f);
  EXPECT_EQ(r.Alpha(2), 0.0f);
  r.controller.PlayAnimationByKey(1, 1.0f, t, Flags::FLY_FLAG);
  EXPECT_EQ(r.On(0), "roll_air") << "already in the air";
  r.controller.PlayAnimationByKey(1, 1.0f, t, 0);
  EXPECT_EQ(r.On(0), "roll_land") << "landing after a roll uses the roll set's landing";
  r.controller.PlayAnimationByKey(1, 1.0f, t, 0);
  EXPECT_EQ(r.On(0), "roll_land") << "standing still does not cut the landing short";
  r.Frame(0.3f, 0.0f);
  EXPECT_EQ(r.On(0), "idle") << "the idle was queued after the landing";
  // The reported bool tells whether the previous request had Fly, not this one. Here the earlier
  // flags were 0, then Jump with StartJump, so both report false; the third request follows one
  // with Fly and reports true. The plain Fly request further up reported nothing, hence three
  // entries and not four.
  r.controller.PlayAnimationByKey(1, 1.0f, t, Flags::JUMP_FLAG | Flags::START_JUMP_FLAG);
  r.controller.PlayAnimationByKey(1, 1.0f, t, Flags::FLY_FLAG | Flags::START_JUMP_FLAG);
  EXPECT_EQ(r.jumps, (std::vector<bool>{false, false, false}));
  r.controller.PlayAnimationByKey(1, 1.0f, t, Flags::START_JUMP_FLAG | Flags::JUMP_FLAG | Flags::FLY_FLAG);
  EXPECT_EQ(r.jumps.back(), true) << "the last flags had Fly";
}

TEST(SpineController, AimFoldsIntoPlusMinusNinetyWithWeight) {
  struct Case {
    float angle;
    const char* pose;
    float weight;
  } cases[] = {
      {170.0f, "aim_up", 10.0f / 90.0f}, {-135.0f, "aim_down", 0.5f}, {45.0f, "aim_up", 0.5f},
      {-100.0f, "aim_down", 80.0f / 90.0f}, {90.0f, "aim_up", 1.0f},   {-90.0f, "aim_down", 1.0f},
      {180.0f, "aim_up", 0.0f},  // folds to 0: the start pose stays
  };
  // Angles beyond 90 are mirrored: 170 becomes 180 - 170 = 10, weight 10/90, and -135 becomes -45,
  // weight 0.5. The sign picks the pose and the size gives the alpha. Each row takes a fresh rig,
  // because an angle of 0 would keep the pose of the row before.
  for (const Case& c : cases) {
    Rig r;
    r.controller.Init();
    r.controller.SetAttackCache(RIFLE, true);
    EXPECT_EQ(r.On(1), "weapon") << "sets of more than five entries hold entry 1 as the weapon pose";
    r.controller.UpdateController(c.angle);
    EXPECT_EQ(r.On(2), c.pose) << c.angle;
    EXPECT_NEAR(r.Alpha(2), c.weight, 1e-5f) << c.angle;
    EXPECT_EQ(r.Alpha(1), 1.0f);
  }
  // An angle of 0 keeps the variant already shown, at weight 0, and a turn
  // continues at the replaced pose's time.
  Rig r;
  r.controller.Init();
  r.controller.SetAttackCache(RIFLE, true);
  r.Frame(0.5f, -45.0f);
  EXPECT_EQ(r.On(2), "aim_down");
  r.Frame(0.0f, 0.0f);
  EXPECT_EQ(r.On(2), "aim_down");
  EXPECT_EQ(r.Alpha(2), 0.0f);
  // The down pose took over at 0.5 s and this step adds 0.25 s, so the up pose has to start at
  // 0.75 s and not at 0.
  r.Frame(0.25f, 30.0f);
  EXPECT_EQ(r.On(2), "aim_up");
  EXPECT_NEAR(r.state().GetCurrent(2)->trackTime, 0.75f, 1e-5f);
}

TEST(SpineController, EightEntryShotFillsTheSixTracks) {
  Rig r;
  r.controller.Init();
  r.controller.SetAttackCache(RIFLE, true);
  // Sets the angle before the shot, since PlayAnimationByKey takes none and has to use the one
  // kept from here.
  r.controller.UpdateController(-60.0f);
  r.controller.PlayAnimationByKey(RIFLE, 1.0f, Time(100), 0);
  EXPECT_EQ(r.On(0), "idle");
  EXPECT_EQ(r.On(1), "weapon");
  EXPECT_EQ(r.On(2), "aim_down");
  EXPECT_EQ(r.On(3), "");
  EXPECT_EQ(r.On(4), "shot");
  EXPECT_EQ(r.On(5), "shot_down") << "the aimed shot follows the angle kept from the last frame";
  EXPECT_NEAR(r.Alpha(5), 60.0f / 90.0f, 1e-5f);
  // The turn swaps the aimed shot in the middle of its play; the new one goes on at 0.2 s, in step
  // with the shot on track 4.
  r.Frame(0.2f, 60.0f);
  EXPECT_EQ(r.On(5), "shot_up");
  EXPECT_NEAR(r.state().GetCurrent(5)->trackTime, 0.2f, 1e-5f);
}

TEST(SpineController, OneShotPerStartTime) {
  Rig r;
  r.controller.Init();
  r.controller.PlayAnimationByKey(SHOT1, 1.0f, Time(100), 0);
  const TrackEntry* first = r.state().GetCurrent(4);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->animation->name, "s1");
  // The serial tells a restarted entry from one still running, which the animation's name can't do
  // when the same shot plays again.
  const uint64_t serial = first->Serial();
  r.Frame(0.2f, 0.0f);
  r.controller.PlayAnimationByKey(SHOT1, 1.0f, Time(100), 0);
  EXPECT_EQ(r.state().GetCurrent(4)->Serial(), serial) << "the same start time plays the shot once";
  EXPECT_NEAR(r.state().GetCurrent(4)->trackTime, 0.2f, 1e-5f);
  r.controller.PlayAnimationByKey(SHOT1, 1.0f, Time(150), 0);
  EXPECT_NE(r.state().GetCurrent(4)->Serial(), serial) << "a new start time shoots again";
  EXPECT_FLOAT_EQ(r.state().GetCurrent(4)->trackTime, 0.0f);
}

TEST(SpineController, ShortShotSetsPlayOnTrackFour) {
  struct Case {
    uint8_t id;
    const char* now;
    const char* after;  // track 4 after 0.6 s
  } cases[] = {
      {SHOT1, "s1", "s1"},          // once, held at its end
      {SHOT2, "s2_b", "s2_b"},      // a non-looping pair shoots with entry 1
      {BURST, "s2_a", "s2_b"},      // a looping pair: entry 0, then entry 1 looping
  };
  for (const Case& c : cases) {
    Rig r;
    r.controller.Init();
    // Fills the weapon and aim tracks first, so the check below proves that a short set empties
    // them.
    r.controller.SetAttackCache(RIFLE, true);
    r.controller.PlayAnimationByKey(c.id, 1.0f, Time(10), 0);
    EXPECT_EQ(r.On(4), c.now) << int(c.id);
    for (int32_t track : {1, 2, 3, 5}) EXPECT_EQ(r.On(track), "") << int(c.id) << " track " << track;
    // Ticks the animation alone: UpdateController would see the finished shot and bring the rifle
    // set back, as the next test shows. The 0.6 s outlast a 0.5 s shot.
    r.animation.Tick(0.6f);
    EXPECT_EQ(r.On(4), c.after) << int(c.id);
  }
}

TEST(SpineController, OneOffShotReturnsToTheStoredSet) {
  Rig r;
  r.controller.Init();
  r.controller.SetAttackCache(RIFLE, true);
  r.controller.PlayAnimationByKey(SHOT1, 1.0f, Time(10), 0);
  EXPECT_EQ(r.controller.CurrentAttackCache()->name, "Shot1");
  // The shot lasts 0.5 s: after 0.3 s its set is still current, after 0.6 s it has completed.
  r.Frame(0.3f, 20.0f);
  EXPECT_EQ(r.controller.CurrentAttackCache()->name, "Shot1");
  r.Frame(0.3f, 20.0f);
  EXPECT_EQ(r.controller.CurrentAttackCache()->name, "Rifle") << "the completed shot hands back the weapon's set";
  EXPECT_EQ(r.On(1), "weapon");
  EXPECT_EQ(r.On(2), "aim_up");
  EXPECT_EQ(r.On(4), "");
}

TEST(SpineController, ReloadLayerAndAimWeightWhileReloading) {
  Rig r;
  r.controller.Init();
  r.controller.UpdateReload(0.5f);
  EXPECT_EQ(r.On(3), "") << "nothing without an attack set";
  r.controller.SetAttackCache(RIFLE, true);
  r.controller.UpdateReload(0.5f);
  EXPECT_EQ(r.On(3), "reload_start");
  EXPECT_TRUE(r.controller.CheckReload());
  // The reload's start lasts 0.5 s, so the loop has taken over. An angle of 45 would weigh 0.5
  // without the reload, as the end of this test confirms.
  r.Frame(0.6f, 45.0f);
  EXPECT_EQ(r.On(3), "reload_loop");
  EXPECT_EQ(r.Alpha(2), 0.0f) << "no aim while the reload runs";
  r.controller.UpdateReload(0.7f);
  EXPECT_EQ(r.On(3), "reload_loop") << "still requested";
  r.controller.UpdateReload(0.0f);
  EXPECT_EQ(r.On(3), "");
  EXPECT_FALSE(r.controller.CheckReload());
  r.controller.UpdateController(45.0f);
  EXPECT_NEAR(r.Alpha(2), 0.5f, 1e-5f);
}

TEST(SpineController, ReviveNamedAndInterruptibleAnimations) {
  Rig r;
  r.controller.Init();
  // The run flag is there to be ignored: track 0 must stay idle.
  r.controller.PlayAnimationByKey(6, 1.0f, Time::Zero(), Flags::RUN_FLAG);
  EXPECT_EQ(r.On(5), "revive");
  EXPECT_EQ(r.On(0), "idle") << "a revive request changes nothing else";
  r.animation.Tick(0.3f);
  EXPECT_EQ(r.state().GetCurrent(5), nullptr) << "the empty animation queued after the revive ends the track";

  {
    Testing::LogCapture log;
    r.controller.PlayAnimationByName("Dance", false);
    auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].Text, "Animation not found! Dance");
  }
  r.controller.PlayAnimationByName("Emote", false);
  EXPECT_EQ(r.On(4), "emote");
  r.animation.Tick(1.1f);
  EXPECT_EQ(r.On(4), "") << "once, then the empty animation";

  // The first argument picks the entry of the set: entry 1 of Sit is the crawl.
  r.controller.PlayInterruptibleAnimation(1, std::string_view("Sit"));
  EXPECT_EQ(r.On(0), "crawl");
  r.controller.PlayAnimationByKey(1, 1.0f, Time::Zero(), 0);
  EXPECT_EQ(r.On(0), "crawl") << "an interruptible animation holds off the idle";
  // An unknown name leaves the held animation in place; only the Init below lets go of it and the
  // idle can play again.
  r.controller.PlayInterruptibleAnimation(0, std::string_view("Nothing"));
  EXPECT_EQ(r.On(0), "crawl");
  r.controller.Init();
  r.controller.PlayAnimationByKey(1, 1.0f, Time::Zero(), 0);
  EXPECT_EQ(r.On(0), "idle");
}

TEST(SpineController, DeathEndsThroughItsAnimationOrAtOnce) {
  // The death picks one of its two animations at random. The seed makes runs repeat, and the check
  // accepts either one so that it does not depend on the generator.
  Platform::Engine::Random::InitState(5);
  Rig r;
  r.controller.Init();
  r.controller.SetAttackCache(RIFLE, true);
  r.controller.ManageDeath(3);
  EXPECT_TRUE(r.On(0) == "die_a" || r.On(0) == "die_b") << r.On(0);
  EXPECT_EQ(r.On(1), "");
  EXPECT_EQ(r.controller.CurrentAttackCache(), nullptr);
  // Both death animations last 1 s: 0.5 s is too early, 1.1 s is past the end, and a later frame
  // must not report it again.
  r.Frame(0.5f, 0.0f);
  EXPECT_EQ(r.deathsFinished, 0);
  r.Frame(0.6f, 0.0f);
  EXPECT_EQ(r.deathsFinished, 1);
  r.Frame(0.6f, 0.0f);
  EXPECT_EQ(r.deathsFinished, 1) << "reported once";

  Rig quick;
  quick.controller.Init();
  quick.controller.ManageDeath(5);
  EXPECT_EQ(quick.deathsFinished, 1) << "a death id without a set ends at once";
  EXPECT_TRUE(quick.controller.IsDead());
  quick.controller.Init();
  EXPECT_FALSE(quick.controller.IsDead());
}

TEST(SpineController, SetsResolveAgainstTheSkeleton) {
  Rig r;
  r.controller.Init();
  // A set whose names all fail to resolve still exists, only empty, whereas id 5, with no set at
  // all, gives null below.
  EXPECT_EQ(r.controller.GetCache(GHOST)->animations.size(), 0u);
  r.controller.PlayAnimationByKey(GHOST, 1.0f, Time(10), 0);
  EXPECT_EQ(r.On(4), "") << "a set whose names the skeleton lacks shoots nothing";
  EXPECT_EQ(r.controller.GetAnimationId("Rifle"), RIFLE);
  EXPECT_EQ(r.controller.GetAnimationId("Sit"), 0) << "not in the name table";
  EXPECT_EQ(r.controller.GetCache(5), nullptr);
  EXPECT_FALSE(r.controller.TryStartAnimation(12, 0, 0, true, true, false));
  // The idle has run since Init and passes its event at 0.5 s once. The time stops at 0.6 s, which
  // the frozen second below must not change.
  r.animation.Tick(0.6f);
  EXPECT_EQ(r.events, (std::vector<std::pair<int32_t, float>>{{3, 0.75f}})) << "the idle's event";
  r.controller.Freeze(true);
  r.animation.Tick(1.0f);
  EXPECT_NEAR(r.state().GetCurrent(0)->trackTime, 0.6f, 1e-5f);
}
