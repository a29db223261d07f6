/*
 * Checks how visual effects leave their pool, take their place and scale, fade and go back,
 * through the effect itself, the animation event manager and the decal. A test builds a rig, takes
 * a pooled object by its prefab path, steps time with Frame and reads the draw list or the
 * object's node. Time moves in these checks through Frame, so its steps are picked against the
 * delays noted beside the prefab paths. Pointers to effects are kept and read after their release,
 * which relies on the pool keeping its instances. EventFxRig adds a unit with one anchor and a
 * manager for the event test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/ui/battle/ArvFxBehaviour.h"
#include "testing/LogCapture.h"
#include "testing/view/ViewRig.h"

using namespace Client::Battle::View;
using Platform::Engine::Vector3;
using Platform::Scene::DrawItem;

namespace {

constexpr const char* HIT_SPARK = "Assets/_DATA/Prefabs/Fx/HitSpark.prefab";  // delay 0.2
constexpr const char* AURA = "Assets/_DATA/Prefabs/Fx/Aura.prefab";            // delay 0.5, grow-in 0.25, hide state
constexpr const char* MUZZLE = "Assets/_DATA/Prefabs/Fx/MuzzleFlash.prefab";   // delay 0
constexpr const char* BULLET = "Assets/_DATA/Prefabs/Fx/Bullet.prefab";        // a trail below it
constexpr const char* INDICATOR = "Assets/_DATA/Prefabs/Battle/TargetIndicator.prefab";

// The draw items of one asset.
std::vector<DrawItem> FxDrawn(const std::vector<DrawItem>& items, const std::string& asset) {
  std::vector<DrawItem> out;
  for (const DrawItem& i : items) {
    if (i.renderer->asset == asset) out.push_back(i);
  }
  return out;
}

// Compares each component within 1e-5. The checks are non-fatal, so a test goes on and can report
// further mismatches, told apart by the label.
void FxExpectNear(Vector3 got, Vector3 want, const char* what) {
  EXPECT_NEAR(got.x, want.x, 1e-5f) << what;
  EXPECT_NEAR(got.y, want.y, 1e-5f) << what;
  EXPECT_NEAR(got.z, want.z, 1e-5f) << what;
}

// A description whose answers are plain public fields, so a test can change one after construction
// and before Init reads it.
class FxResData final : public Shared::Battle::Common::IFxObjectResData {
 public:
  // Head is the anchor the unit test registers, so the default finds it without further setup.
  Shared::Battle::Common::AnchorType anchor = Shared::Battle::Common::AnchorType::Head;
  bool follow = false;
  bool followScale = false;
  bool ignoreRotation = false;
  // 3 differs from the spawned scale 1 and the anchor's 2, so a scale check shows which of the
  // three sources was applied.
  Geom3d::Vector3 scale{3.0f, 3.0f, 3.0f};
  uint16_t GetTemplateId() const override { return 1; }
  Shared::Battle::Common::AnchorType GetAnchor() const override { return anchor; }
  bool GetFollowAnchor() const override { return follow; }
  bool GetFollowAnchorScale() const override { return followScale; }
  bool GetIgnoreRotation() const override { return ignoreRotation; }
  Geom3d::Vector3 GetLocalPosition() const override { return Geom3d::Vector3(); }
  Geom3d::Vector3 GetLocalScale() const override { return scale; }
};

}  // namespace

TEST(Effects, AnEffectDrawsWhileLiveAndFadesForItsDelayBeforeItsPoolHasItBack) {
  Testing::View::ViewRig f;
  ASSERT_TRUE(f.loaded());
  const int32_t spark = f.pool.GetPoolId(HIT_SPARK);
  ASSERT_GE(spark, 0);
  EXPECT_TRUE(FxDrawn(f.DrawList(), "fx/hit_spark.png").empty()) << "a pooled template draws nothing";
  ArvFxBehaviour* fx = EventFxManager::Spawn(spark, Vector3(2, 1, 0), Vector3(1, 1, 1));
  ASSERT_NE(fx, nullptr);
  EXPECT_FLOAT_EQ(fx->despawnDelay, 0.2f);
  ASSERT_EQ(FxDrawn(f.Frame(0.05), "fx/hit_spark.png").size(), 1u);
  // The [0] relies on the fatal size check above, and no time passes between the two lists.
  FxExpectNear(FxDrawn(f.DrawList(), "fx/hit_spark.png")[0].position, Vector3(2, 1, 0), "where it was spawned");
  fx->ManageRelease();
  EXPECT_TRUE(fx->IsDespawning());
  // The two steps stay clear of the 0.2 s limit on both sides: 0.15 is still fading, 0.15 + 0.06 =
  // 0.21 is past it.
  EXPECT_EQ(FxDrawn(f.Frame(0.15), "fx/hit_spark.png").size(), 1u) << "0.15 s of 0.2 faded";
  EXPECT_TRUE(FxDrawn(f.Frame(0.06), "fx/hit_spark.png").empty()) << "back in its pool after 0.2 s";
  EXPECT_FALSE(fx->IsLive());
  // The same instance comes out again: no second object is made.
  EXPECT_EQ(EventFxManager::Spawn(spark, Vector3(), Vector3(1, 1, 1)), fx);
  EXPECT_EQ(EventFxManager::Spawn(-1, Vector3(), Vector3(1, 1, 1)), nullptr) << "no pool, no effect";
}

TEST(Effects, ADelayOfZeroReturnsInTheFrameOfTheRequest) {
  Testing::View::ViewRig f;
  ASSERT_TRUE(f.loaded());
  const int32_t muzzle = f.pool.GetPoolId(MUZZLE);
  // Null here does not mean a missing pool: the same id yields an effect two lines on. With no
  // delay, nothing is left to hand to the caller.
  EXPECT_EQ(EventFxManager::SpawnSelfRetain(muzzle, Vector3(), Vector3(1, 1, 1)), nullptr);
  EXPECT_TRUE(FxDrawn(f.DrawList(), "fx/muzzle_flash.png").empty());
  ArvFxBehaviour* again = EventFxManager::Spawn(muzzle, Vector3(), Vector3(1, 1, 1));
  ASSERT_NE(again, nullptr);
  // No Frame runs between the request and the check, so the return has to happen inside
  // ManageRelease itself.
  again->ManageRelease();
  EXPECT_FALSE(again->IsLive());
}

// The grow-in lasts 0.25 s, so a frame of 0.125 s covers half of it. The end scale is the spawned
// 1, giving 0, 0.5, 1, or the target's 2, giving 0, 1, 2. The third frame shows that the scale
// then holds.
TEST(Effects, GrowInScalesFromNothingOverTheTransitionThenFollowsTheTargetsScale) {
  struct Case {
    bool followScale;
    // 2 in both cases, so the first one proves that the target's scale is ignored unless it is to
    // be followed.
    float targetScale;
    std::vector<float> want;  // after init, then after each frame of 0.125 s
  };
  const Case cases[] = {
      {false, 2.0f, {0.0f, 0.5f, 1.0f, 1.0f}},
      {true, 2.0f, {0.0f, 1.0f, 2.0f, 2.0f}},
  };
  for (const Case& c : cases) {
    // A new rig for each case, so no effect, target or elapsed time carries over from the previous
    // one.
    Testing::View::ViewRig f;
    ASSERT_TRUE(f.loaded());
    Platform::Scene::SceneNode& target = f.scene.AddChild("Target");
    target.localPosition = Vector3(4, 2, 0);
    target.localScale = Vector3(c.targetScale, c.targetScale, c.targetScale);
    ArvFxBehaviour* fx = EventFxManager::Spawn(f.pool.GetPoolId(AURA), Vector3(), Vector3(1, 1, 1));
    ASSERT_NE(fx, nullptr);
    fx->Init(&target, true, false, c.followScale);
    // The first sample is taken before any frame: Init itself must already have put the scale at
    // 0, or the effect would flash at full size.
    std::vector<float> got{fx->node().localScale.x};
    for (int i = 0; i < 3; ++i) {
      f.Frame(0.125);
      got.push_back(fx->node().localScale.x);
    }
    // This is an exact comparison without tolerance. It holds because 0.125, 0.25 and the
    // resulting scales are exact in binary; a step such as 0.1 could miss by rounding.
    EXPECT_EQ(got, c.want) << "follow scale " << c.followScale;
    target.localPosition = Vector3(5, 3, 0);
    f.Frame(0.125);
    FxExpectNear(fx->node().localPosition, Vector3(5, 3, 0), "follows the target");
    // Released, it forgets the target and plays its hide state while fading.
    fx->ManageRelease();
    EXPECT_EQ(fx->FollowTarget(), nullptr);
    ASSERT_NE(fx->animationMachine, nullptr);
    ASSERT_NE(fx->animationMachine->CurrentState(), nullptr);
    EXPECT_EQ(fx->animationMachine->CurrentState()->stateTag, Client::UI::AnimationMachineStateTag::OnHide);
    // The target moves after the release, so an effect still following it would end up at (9, 9,
    // 0).
    target.localPosition = Vector3(9, 9, 0);
    f.Frame(0.25);
    FxExpectNear(fx->node().localPosition, Vector3(5, 3, 0), "a fading effect stays");
    EXPECT_TRUE(fx->IsLive());
    // 0.25 + 0.25 is exactly the 0.5 s delay: the effect goes back when the delay is reached, not
    // one frame later.
    f.Frame(0.25);
    EXPECT_FALSE(fx->IsLive());
  }
}

// The head moves from (1, 2, 0) to (1, 5, 0) after Init. An effect that follows ends at y 5, one
// that does not stays at y 2, and the anchor's scale 2 arrives only when scale is followed as
// well.
TEST(Effects, AUnitEffectSitsOnItsAnchorAndFollowsOnlyWhenItsDescriptionSaysSo) {
  struct Case {
    bool follow;
    bool followScale;
    Vector3 wantAfterMove;
    Vector3 wantScale;
  };
  // On an anchor the spawned scale stays unless it follows the anchor's;
  // the description's scale is for an effect without an anchor.
  const Case cases[] = {
      {false, false, Vector3(1, 2, 0), Vector3(1, 1, 1)},
      {true, false, Vector3(1, 5, 0), Vector3(1, 1, 1)},
      {true, true, Vector3(1, 5, 0), Vector3(2, 2, 2)},
  };
  for (const Case& c : cases) {
    Testing::View::ViewRig f;
    ASSERT_TRUE(f.loaded());
    Platform::Scene::SceneNode& unit = f.scene.AddChild("Unit");
    Platform::Scene::SceneNode& head = unit.AddChild("Head");
    head.localPosition = Vector3(1, 2, 0);
    head.localScale = Vector3(2, 2, 2);
    AnchorsManager anchors(unit);
    // The anchor has to be registered before Init, which looks it up by the type that the
    // description names.
    anchors.AddAnchor(AnchorType::Head, head);
    FxResData data;
    data.follow = c.follow;
    data.followScale = c.followScale;
    ArvFxBehaviour* fx = EventFxManager::Spawn(f.pool.GetPoolId(HIT_SPARK), Vector3(), Vector3(1, 1, 1));
    ASSERT_NE(fx, nullptr);
    fx->Init(&anchors, &data);
    // Read before any frame, so Init has to place the effect; waiting for the first update would
    // show it at its spawn point.
    FxExpectNear(fx->node().localPosition, Vector3(1, 2, 0), "on the anchor at once");
    head.localPosition = Vector3(1, 5, 0);
    f.Frame(0.05);
    FxExpectNear(fx->node().localPosition, c.wantAfterMove, "after the anchor moved");
    FxExpectNear(fx->node().localScale, c.wantScale, "scale");
  }
  Testing::View::ViewRig f;
  ArvFxBehaviour* fx = EventFxManager::Spawn(f.pool.GetPoolId(HIT_SPARK), Vector3(7, 0, 0), Vector3(1, 1, 1));
  ASSERT_NE(fx, nullptr);
  FxResData data;
  // Following is asked for on purpose: without anchors there is nothing to follow, so the target
  // must stay null and the position untouched.
  data.follow = true;
  fx->Init(nullptr, &data);
  EXPECT_EQ(fx->FollowTarget(), nullptr);
  FxExpectNear(fx->node().localScale, Vector3(3, 3, 3), "no owner: the description's scale");
  FxExpectNear(fx->node().localPosition, Vector3(7, 0, 0), "where it was spawned");
}

TEST(Effects, TrailsStartAfreshAndRenderersComeOnWhenAnEffectIsTaken) {
  Testing::View::ViewRig f;
  ASSERT_TRUE(f.loaded());
  const int32_t bullet = f.pool.GetPoolId(BULLET);
  ArvFxBehaviour* fx = EventFxManager::Spawn(bullet, Vector3(), Vector3(1, 1, 1));
  ASSERT_NE(fx, nullptr);
  // Both size checks are fatal because the trail is indexed right after them.
  ASSERT_EQ(fx->renderers.size(), 2u);
  ASSERT_EQ(fx->trailRenderers.size(), 1u);
  EXPECT_EQ(fx->trailRenderers[0]->trailClears, 1u);
  EXPECT_EQ(FxDrawn(f.DrawList(), "fx/bullet_trail.png").size(), 1u);
  fx->ManageRelease();
  // This frame must outlast the bullet's fade. Otherwise the pool could not hand out the same
  // instance below, and the second clear would not be counted on it.
  f.Frame(0.2);
  EXPECT_TRUE(FxDrawn(f.DrawList(), "fx/bullet_trail.png").empty());
  EXPECT_EQ(EventFxManager::Spawn(bullet, Vector3(), Vector3(1, 1, 1)), fx);
  // The counter belongs to the instance and runs on across uses: 1 after the first take, 2 after
  // the second.
  EXPECT_EQ(fx->trailRenderers[0]->trailClears, 2u) << "a reused effect draws no old trail";
}

namespace {

// Member order matters: the nodes come from the rig's scene, the anchors refer to the unit, and
// the manager takes both. Members are built in this order and destroyed in reverse, so the manager
// goes first and the scene last.
struct EventFxRig {
  Testing::View::ViewRig rig;
  Platform::Scene::SceneNode& unit = rig.scene.AddChild("Unit");
  Platform::Scene::SceneNode& cast = unit.AddChild("Cast");
  AnchorsManager anchors{unit};
  EventFxManager manager;

  // Static because the constructor calls it in its initializer list, and it needs nothing from the
  // object. The three entries cover a one-shot, a loop whose anchor is missing and a loop that
  // follows its anchor.
  static std::vector<EventFxManager::Entry> Entries() {
    EventFxManager::Entry shot;
    shot.id = 1;
    shot.fxPath = HIT_SPARK;
    shot.useAnchors = true;
    shot.anchor = AnchorType::Cast;
    shot.useAnchorScale = true;
    EventFxManager::Entry aura;
    aura.id = 2;
    aura.fxPath = AURA;
    aura.loop = true;
    aura.useAnchors = true;
    aura.anchor = AnchorType::Head;  // the unit has none
    aura.followAnchorPosition = true;
    EventFxManager::Entry glow;
    glow.id = 3;
    glow.fxPath = HIT_SPARK;
    glow.loop = true;
    glow.useAnchors = true;
    glow.anchor = AnchorType::Cast;
    glow.followAnchorPosition = true;
    return {shot, aura, glow};
  }

  // The nodes are placed and the anchor registered before Awake, so the manager starts with the
  // unit complete.
  EventFxRig() : manager(unit, &anchors, Entries()) {
    unit.localPosition = Vector3(10, 0, 0);
    cast.localPosition = Vector3(1, 1, 0);
    cast.localScale = Vector3(2, 2, 2);
    anchors.AddAnchor(AnchorType::Cast, cast);
    manager.Awake();
  }
};

}  // namespace

TEST(Effects, AnimationEventsSpawnOneShotAndLoopingEffectsAtTheUnitsAnchors) {
  EventFxRig f;
  ASSERT_TRUE(f.rig.loaded());
  for (const EventFxManager::Entry& e : f.manager.Data()) EXPECT_GE(e.poolId, 0) << e.fxPath;

  f.manager.Spawn(99, 1.0f);
  EXPECT_TRUE(f.rig.DrawList().empty()) << "an event without an entry";

  // One-shot at the cast anchor with its scale; it fades by itself.
  f.manager.Spawn(1, 1.0f);
  std::vector<DrawItem> sparks = FxDrawn(f.rig.DrawList(), "fx/hit_spark.png");
  ASSERT_EQ(sparks.size(), 1u);
  // The unit at (10, 0, 0) plus the anchor's local (1, 1, 0) gives (11, 1, 0).
  FxExpectNear(sparks[0].position, Vector3(11, 1, 0), "at the anchor");
  FxExpectNear(sparks[0].scale, Vector3(2, 2, 2), "the anchor's scale");
  // A one-shot is not counted as running, so no stop event is needed to end it; 0.25 s is enough
  // for its 0.2 s fade.
  EXPECT_EQ(f.manager.RunningCount(), 0u);
  f.rig.Frame(0.25);
  EXPECT_TRUE(FxDrawn(f.rig.DrawList(), "fx/hit_spark.png").empty());

  // A looping entry whose anchor is missing: the unit's position, scale 1,
  // and it stays there although it was to follow.
  f.manager.Spawn(2, 0.0f);
  EXPECT_EQ(f.manager.RunningCount(), 0u) << "a stop while not running does nothing";
  // The second argument acts as a switch for a looping entry: 1 starts it, while 0 and -1 are both
  // used as stops.
  f.manager.Spawn(2, 1.0f);
  ArvFxBehaviour* aura = f.manager.Running(2);
  ASSERT_NE(aura, nullptr);
  EXPECT_EQ(aura->FollowTarget(), nullptr);
  FxExpectNear(aura->node().localPosition, Vector3(10, 0, 0), "the component's position");
  f.manager.Spawn(2, 1.0f);
  EXPECT_EQ(f.manager.RunningCount(), 1u);
  EXPECT_EQ(FxDrawn(f.rig.DrawList(), "fx/aura.png").size(), 1u) << "a second start spawns nothing";
  f.unit.localPosition = Vector3(20, 0, 0);
  f.rig.Frame(0.1);
  FxExpectNear(aura->node().localPosition, Vector3(10, 0, 0), "no anchor to follow");

  // A looping entry on an anchor follows it until its stop event.
  f.manager.Spawn(3, 1.0f);
  ArvFxBehaviour* glow = f.manager.Running(3);
  ASSERT_NE(glow, nullptr);
  f.cast.localPosition = Vector3(0, 4, 0);
  f.rig.Frame(0.1);
  // The unit now stands at (20, 0, 0) and the anchor at a local (0, 4, 0), which gives (20, 4, 0).
  FxExpectNear(glow->node().localPosition, Vector3(20, 4, 0), "follows the anchor");
  f.manager.Spawn(3, -1.0f);
  // The stop takes the loop off the running list at once, although its effect is still drawn until
  // the fade ends.
  EXPECT_EQ(f.manager.Running(3), nullptr);
  EXPECT_TRUE(glow->IsDespawning()) << "stopped with its despawn delay";
  EXPECT_EQ(FxDrawn(f.rig.DrawList(), "fx/hit_spark.png").size(), 1u);
  f.rig.Frame(0.25);
  EXPECT_TRUE(FxDrawn(f.rig.DrawList(), "fx/hit_spark.png").empty());

  // Hidden unit: running loops go straight back.
  f.manager.ClearSpawnedFx();
  // The aura has a delay of 0.5 s, yet no frame runs before this check: clearing skips the fade
  // that a stop event would play.
  EXPECT_FALSE(aura->IsLive());
  EXPECT_EQ(f.manager.RunningCount(), 0u);
  EXPECT_TRUE(f.rig.DrawList().empty());
}

// Reading and filtering are separate steps. ReadEntries returns all three entries, the repeated id
// included, and Awake then drops the later one with a log line.
TEST(Effects, EntriesComeFromTheTemplateAndASecondIdIsLeftOut) {
  Platform::Scene::TemplateNode node;
  node.components.push_back({"EventFxEntry", {{"id", "4"}, {"fxPath", HIT_SPARK}, {"loop", "1"}, {"anchor", "6"}}});
  node.components.push_back({"EventFxEntry", {{"id", "4"}, {"fxPath", AURA}}});
  node.components.push_back({"EventFxEntry", {{"id", "5"}, {"fxPath", "Assets/None.prefab"}, {"anchor", "77"}}});
  const std::vector<EventFxManager::Entry> entries = EventFxManager::ReadEntries(node);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].id, 4);
  EXPECT_TRUE(entries[0].loop);
  EXPECT_EQ(entries[0].anchor, AnchorType::Cast);
  EXPECT_EQ(entries[2].anchor, AnchorType::Body) << "an anchor out of range";

  Testing::View::ViewRig f;
  ASSERT_TRUE(f.loaded());
  Platform::Scene::SceneNode& unit = f.scene.AddChild("Unit");
  EventFxManager manager(unit, nullptr, entries);
  // Capturing starts just before Awake. The whole list is compared, so an extra message, for
  // instance about the missing prefab of id 5, would fail the test.
  Testing::LogCapture log;
  manager.Awake();
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"A second animation event effect of id 4 (" + std::string(AURA) +
                                                   ") is left out"}));
  manager.Spawn(5, 1.0f);
  EXPECT_TRUE(f.DrawList().empty()) << "an entry whose template is missing spawns nothing";
  manager.Spawn(4, 1.0f);
  // The two entries of id 4 name different prefabs, so a spark rather than an aura shows which one
  // was kept.
  EXPECT_EQ(FxDrawn(f.DrawList(), "fx/hit_spark.png").size(), 1u) << "the first entry of the id";
}

TEST(Effects, ADecalShowsOnItsAnchorAndReturnsOnlyWhenItsHideStateHasEnded) {
  Testing::View::ViewRig f;
  ASSERT_TRUE(f.loaded());
  const int32_t id = f.pool.GetPoolId(INDICATOR);
  ASSERT_GE(id, 0);
  // Taken straight from the pool, without the event manager. Init gives the decal its type before
  // Show puts it on an anchor.
  auto* decal = f.pool.Retain<AnimationMachineDecal>(id);
  ASSERT_NE(decal, nullptr);
  EXPECT_EQ(decal->anchorType, AnchorType::Decal);
  Platform::Scene::SceneNode& ground = f.scene.AddChild("Ground");
  ground.localPosition = Vector3(3, -1, 0);
  decal->Init(DecalType::TargetIndicator);
  decal->Show(&ground);
  EXPECT_EQ(decal->animationMachine.CurrentState()->stateTag, Client::UI::AnimationMachineStateTag::OnShow);
  f.Frame(0.1);
  std::vector<DrawItem> drawn = FxDrawn(f.DrawList(), "ui/target_indicator.png");
  ASSERT_EQ(drawn.size(), 1u);
  FxExpectNear(drawn[0].position, Vector3(3, -1, 0), "on its anchor");
  bool called = false;
  decal->Hide(0.0f, [&](DecalType) { called = true; });
  EXPECT_EQ(decal->animationMachine.CurrentState()->stateTag, Client::UI::AnimationMachineStateTag::OnHide);
  // Hiding takes 0.2 s, so 0.1 is half of it and the next 0.15 brings the total to 0.25, past its
  // end.
  f.Frame(0.1);
  EXPECT_TRUE(decal->IsLive()) << "half way through hiding";
  EXPECT_EQ(FxDrawn(f.DrawList(), "ui/target_indicator.png").size(), 1u);
  f.Frame(0.15);
  EXPECT_FALSE(decal->IsLive());
  EXPECT_TRUE(FxDrawn(f.DrawList(), "ui/target_indicator.png").empty());
  EXPECT_FALSE(called) << "the hide callback is not used";
  // This also takes the decal out again, so it is live for the last step; without that, the final
  // check would pass without proving anything.
  EXPECT_EQ(f.pool.Retain<AnimationMachineDecal>(id), decal) << "back in its pool";

  // A machine without a hide state sends the decal back at once.
  decal->animationMachine.states.pop_back();
  // No frame follows, so the return must happen inside Hide. The state removed above has to be the
  // hide state, which relies on it being last in the list.
  decal->Hide(0.0f, nullptr);
  EXPECT_FALSE(decal->IsLive());
}
