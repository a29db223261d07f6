/*
 * Checks how flying dispatches are drawn between a caster and a target. The module takes a
 * dispatch, its record and two ends, gets a holder from its pool and moves it each frame to the
 * logical position plus a deviation blended from the start's to the end's. The record's visual id
 * leads through the global resource names to an effect template, so those names must be installed
 * first. The remaining tests cover mirroring, bookkeeping and logging, the reuse of pooled
 * objects, the path formulas and the absence of allocations once the pools are warm.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "battle/common/abilitydata/ResourceFactory.h"
#include "client/ui/battle/DispatchesModule.h"
#include "testing/LogCapture.h"
#include "testing/view/ViewFakes.h"
#include "testing/view/ViewRig.h"

using namespace Client::Battle::View;
using Platform::Engine::Quaternion;
using Platform::Engine::Vector3;
using Platform::Scene::SceneNode;
using Testing::View::FakeDispatch;
using Testing::View::FakeDispatchResData;
using Utils::TransformLike;

namespace {

constexpr uint16_t BULLET_ID = 40;
constexpr uint16_t SPARK_ID = 41;
// Has a name like the others, but its path leads to no template, so the failure comes from the
// pool and not from the name lookup.
constexpr uint16_t BROKEN_ID = 42;

void ExpectNearV(Vector3 got, Vector3 want, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
  EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
  EXPECT_NEAR(got.z, want.z, 1e-4f) << what;
}

// The resource names the dispatches' visual ids stand for.
struct DispatchResourceNames {
  // Fills the process-wide resource names. The tests declare this object before the module, so the
  // names outlast every dispatch shown, and the destructor clears them for the next test.
  DispatchResourceNames() {
    Shared::Battle::Common::NameTable names;
    names.Add(BULLET_ID, std::string("Assets/_DATA/Prefabs/Fx/Bullet.prefab"));
    names.Add(SPARK_ID, std::string("Assets/_DATA/Prefabs/Fx/HitSpark.prefab"));
    names.Add(BROKEN_ID, std::string("Assets/_DATA/Prefabs/Fx/Missing.prefab"));
    Shared::Battle::Common::ResourcesHelper::Instance().InitResources(std::move(names));
  }
  ~DispatchResourceNames() { Shared::Battle::Common::ResourcesHelper::Instance().InitResources(std::nullopt); }
};

// A caster and a target unit, each with an anchor, and their ends as the
// units module fills them.
struct DispatchFlight {
  SceneNode& caster;
  SceneNode& casterUncorrected;
  SceneNode& muzzle;
  SceneNode& target;
  SceneNode& targetUncorrected;
  SceneNode& body;
  // The poses wrap the nodes above and are declared after them, because members are initialised in
  // that order. From and To build on these poses, so the flight has to outlive the dispatches that
  // use it.
  Testing::View::NodePose casterPose{caster}, casterUncorrectedPose{casterUncorrected}, muzzlePose{muzzle};
  Testing::View::NodePose targetPose{target}, targetUncorrectedPose{targetUncorrected}, bodyPose{body};

  explicit DispatchFlight(SceneNode& scene)
      : caster(scene.AddChild("Caster")),
        casterUncorrected(scene.AddChild("CasterLogic")),
        muzzle(caster.AddChild("Muzzle")),
        target(scene.AddChild("Target")),
        targetUncorrected(scene.AddChild("TargetLogic")),
        body(target.AddChild("Body")) {
    // The drawn unit and its logical twin start at the same place. The muzzle is a child of the
    // caster, so its scene position is (0.5, 1) as long as the caster stays at the origin.
    caster.localPosition = Vector3(0, 0, 0);
    casterUncorrected.localPosition = Vector3(0, 0, 0);
    muzzle.localPosition = Vector3(0.5f, 1.0f, 0);
    target.localPosition = Vector3(10, 0, 0);
    targetUncorrected.localPosition = Vector3(10, 0, 0);
    body.localPosition = Vector3(0, 2, 0);
  }
  // The order is anchor, drawn unit, logical unit. Deviations are measured from the third.
  Utils::AnchorUnitTransformLike From() const {
    return {TransformLike::FromTransform(muzzlePose), TransformLike::FromTransform(casterPose),
            TransformLike::FromTransform(casterUncorrectedPose)};
  }
  Utils::AnchorUnitTransformLike To() const {
    return {TransformLike::FromTransform(bodyPose), TransformLike::FromTransform(targetPose),
            TransformLike::FromTransform(targetUncorrectedPose)};
  }
};

// Made from plain values with no node behind them, so the module treats such an end as fixed. The
// drawn and the logical unit share one position.
Utils::AnchorUnitTransformLike FixedFlightEnd(Vector3 anchor, Vector3 unit) {
  return {TransformLike(anchor, Quaternion::identity()), TransformLike(unit, Quaternion::identity()),
          TransformLike(unit, Quaternion::identity())};
}

}  // namespace

TEST(Dispatches, TheDrawnObjectBlendsFromTheCastersAnchorToTheTargetsByProgress) {
  Testing::View::ViewRig f;
  ASSERT_TRUE(f.loaded());
  DispatchResourceNames names;
  DispatchesModule module(nullptr, f.pool);
  ASSERT_TRUE(module.HasPool());
  DispatchFlight flight(f.scene);
  FakeDispatchResData data;
  data.templateId = BULLET_ID;
  data.fromLocal = Geom3d::Vector3(0.25f, 0, 0);
  data.toLocal = Geom3d::Vector3(0, -0.5f, 0);
  FakeDispatch dispatch(7, &data);
  dispatch.interpolation.position = Geom2d::Vector(2, 0);
  module.AddDispatch(dispatch, nullptr, flight.From(), flight.To());
  ArvDispatchBehaviour* b = module.Find(dispatch.Id());
  ASSERT_NE(b, nullptr);
  // Start: muzzle (0.5, 1) minus the logical caster (0, 0) plus (0.25, 0);
  // end: body (10, 2) minus the logical target (10, 0) plus (0, -0.5).
  ExpectNearV(b->StartDeviation(), Vector3(0.75f, 1, 0), "start deviation");
  ExpectNearV(b->EndDeviation(), Vector3(0, 1.5f, 0), "end deviation");
  struct Case {
    float progress;
    Geom2d::Vector at;
    Vector3 want;
  };
  const Case cases[] = {
      {0.0f, Geom2d::Vector(2, 0), Vector3(2.75f, 1, 0)},
      {0.5f, Geom2d::Vector(5, 0), Vector3(5.375f, 1.25f, 0)},
      {1.0f, Geom2d::Vector(10, 0), Vector3(10, 1.5f, 0)},
      {1.5f, Geom2d::Vector(10, 0), Vector3(10, 1.5f, 0)},  // clamped
  };
  for (const Case& c : cases) {
    dispatch.progress = c.progress;
    dispatch.interpolation.position = c.at;
    // The position is worked out during a frame, so changes to the dispatch show only after this
    // call.
    f.Frame(0.02);
    ExpectNearV(b->node().position(), c.want, "progress " + std::to_string(c.progress));
  }
  // The carried effect follows the holder; the caster moving moves the start.
  ASSERT_NE(b->SpawnedFx(), nullptr);
  f.Frame(0.02);
  ExpectNearV(b->SpawnedFx()->node().localPosition, b->node().position(), "the effect on its holder");
  EXPECT_FALSE(b->IsFixedOrigin());
  dispatch.progress = 0.0f;
  // The muzzle goes from y 1 to 3 and nothing else moves, so only the y of the start deviation
  // follows: 3 - 0 + 0 = 3.
  flight.muzzle.localPosition = Vector3(0.5f, 3.0f, 0);
  f.Frame(0.02);
  ExpectNearV(b->StartDeviation(), Vector3(0.75f, 3, 0), "a moving caster's anchor is read every frame");
}

// The sample's compiled arrow: the ability's link finds its dispatch
// record in the compiled resources file, whose names give its effect
// template; the holder carries that effect, leaves the caster's anchor
// plus the record's offset, arrives at the target's plus its own, and
// mirrors itself on a flight turned left as the record asks.
TEST(Dispatches, TheCompiledArrowRecordFliesItsEffectBetweenItsAnchorOffsets) {
  namespace Common = Shared::Battle::Common;
  Testing::View::ViewRig f;
  ASSERT_TRUE(f.loaded());
  std::ifstream in(std::filesystem::path(CLIENT_CONTENT_DIR) / Common::SetResorcesBlobDataHelper::BLOBS_FOLDER /
                       Common::SetResorcesBlobDataHelper::RESOURCES_BLOB_NAME,
                   std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(bytes.empty());
  Testing::LogCapture log;
  // The bytes are moved into the process-wide resource data, and the factory below reads from
  // there. That is why they are checked for being empty first.
  ASSERT_TRUE(Common::SetResorcesBlobDataHelper::SetResorcesBlobData(std::move(bytes)));
  Common::ResourceFactory& factory = Common::ResourceFactory::Instance();
  const auto links = factory.GetResourceIdByAbilityLinkSkinNameMap();
  ASSERT_TRUE(links.has_value());
  const auto link = links->find(Common::AbilityLinkSkinName{std::string("Arrow"), std::nullopt, std::string("arrow")});
  ASSERT_NE(link, links->end());
  // The link packs two numbers into one: the low 11 bits are the second part of the resource id,
  // the rest the first. A value of 4099 = 2 * 2048 + 3 would give ResourceID(2, 3).
  const std::shared_ptr<const Common::DispatchResData> record =
      factory.Build<Common::DispatchResData>(Common::ResourceID(link->second >> 11, link->second & 0x7FF));
  ASSERT_NE(record, nullptr);
  {
    // The module lives in its own block, so it is gone before the resource data is replaced at the
    // end of the test.
    DispatchesModule module(nullptr, f.pool);
    ASSERT_TRUE(module.HasPool());
    DispatchFlight flight(f.scene);
    FakeDispatch dispatch(9, record.get());
    dispatch.interpolation.position = Geom2d::Vector(2, 0);
    module.AddDispatch(dispatch, nullptr, flight.From(), flight.To());
    ArvDispatchBehaviour* b = module.Find(dispatch.Id());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->PoolId(), f.pool.GetPoolId("Assets/_DATA/Prefabs/Fx/Arrow.prefab"));
    // Dispatches.xml: from the cast anchor plus (0.15, 0, 0), to the body
    // plus (0, 0.1, 0): the muzzle (0.5, 1) over the logical caster (0, 0),
    // the body (10, 2) over the logical target (10, 0).
    ExpectNearV(b->StartDeviation(), Vector3(0.65f, 1, 0), "start deviation");
    ExpectNearV(b->EndDeviation(), Vector3(0, 2.1f, 0), "end deviation");
    f.Frame(0.02);
    ASSERT_NE(b->SpawnedFx(), nullptr);
    // Without this flag the loop would pass when no arrow is drawn at all, since its check sits
    // behind the filter.
    bool drawn = false;
    for (const auto& item : f.DrawList()) {
      if (item.node != &b->SpawnedFx()->node() || item.renderer->asset != "fx/arrow.png") continue;
      drawn = true;
      // The logical position (2, 0) plus the start deviation (0.65, 1).
      ExpectNearV(item.position, Vector3(2.65f, 1, 0), "the arrow where the flight starts");
    }
    EXPECT_TRUE(drawn);
    ExpectNearV(b->node().localScale, Vector3(1, 1, 1), "rightward");
    // 3 radians is almost a half turn, so the arrow points left. The turn alone would leave the
    // picture upside down; the negative y scale sets it upright again.
    dispatch.interpolation.direction = Geom2d::Rotation(3.0f);
    f.Frame(0.02);
    ExpectNearV(b->node().localScale, Vector3(1, -1, 1), "leftward, turned and mirrored upright");
  }
  for (const auto& line : log.Lines()) EXPECT_NE(line.Severity, "ERROR") << line.Text;
  // Gives the factory empty data, so tests that run later in the same process do not see this
  // file's records.
  Common::ResourceFactory::SetBlobData(Common::ResourceFactory::Bytes());
  Common::ResourceFactory::Instance();
}

TEST(Dispatches, FixedEndsComputeTheirDeviationOnceAndMovingOnesEveryFrame) {
  Testing::View::ViewRig f;
  ASSERT_TRUE(f.loaded());
  DispatchResourceNames names;
  DispatchesModule module(nullptr, f.pool);
  FakeDispatchResData data;
  data.templateId = SPARK_ID;
  FakeDispatch fixed(1, &data);
  module.AddDispatch(fixed, nullptr, FixedFlightEnd(Vector3(1, 1, 0), Vector3(0, 0, 0)), FixedFlightEnd(Vector3(5, 2, 0), Vector3(5, 0, 0)));
  DispatchFlight flight(f.scene);
  FakeDispatch moving(2, &data);
  module.AddDispatch(moving, nullptr, flight.From(), flight.To());
  ArvDispatchBehaviour* a = module.Find(fixed.Id());
  ArvDispatchBehaviour* b = module.Find(moving.Id());
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(a->IsFixedOrigin() && a->IsFixedDestination());
  // Adding a dispatch already computes the deviations, so the counts are compared with these
  // starting values and not with zero.
  const uint32_t fixedAtStart = a->DeviationUpdates();
  const uint32_t movingAtStart = b->DeviationUpdates();
  for (int i = 0; i < 5; ++i) f.Frame(0.02);
  EXPECT_EQ(a->DeviationUpdates(), fixedAtStart);
  EXPECT_EQ(b->DeviationUpdates(), movingAtStart + 10u) << "both ends, five frames";

  // The plain controller follows the same rule.
  DispatchMoveLine line(fixed);
  line.Init(FixedFlightEnd(Vector3(1, 1, 0), Vector3(0, 0, 0)), FixedFlightEnd(Vector3(5, 2, 0), Vector3(5, 0, 0)));
  // Fixed ends give the deviations (1, 1) and (0, 2), halfway (0.5, 1.5). On the logical position
  // (3, 0) that makes (3.5, 1.5).
  fixed.progress = 0.5f;
  fixed.interpolation.position = Geom2d::Vector(3, 0);
  fixed.interpolation.direction = Geom2d::Rotation(Geom2d::Rotation::PiHalf);
  Vector3 p;
  Quaternion r;
  line.MoveDispatch(p, r);
  // The second move must not compute anything again: two updates in all, one for each end.
  line.MoveDispatch(p, r);
  EXPECT_EQ(line.DeviationUpdates(), 2u);
  ExpectNearV(p, Vector3(3.5f, 1.5f, 0), "line position");
  // A quarter turn takes the x axis to the y axis.
  ExpectNearV(r.Rotate(Vector3(1, 0, 0)), Vector3(0, 1, 0), "turned along the flight");
}

TEST(Dispatches, AFlightThatTurnsLeftMirrorsOnceAndBackWhenItTurnsRight) {
  struct Case {
    bool flip;
    bool ignoreRotation;
    // The holder's scale after each direction of {right, left, left, right}.
    std::vector<Vector3> want;
  };
  // Three different values, so a mirrored or swapped axis shows up in the comparison.
  const Vector3 s(2, 3, 1);
  const Case cases[] = {
      {true, false, {s, Vector3(2, -3, 1), Vector3(2, -3, 1), s}},
      // With the rotation ignored only the first facing counts (right here).
      {true, true, {s, s, s, s}},
      {false, false, {s, s, s, s}},
  };
  // The facing is the sign of the cosine: 0 and 0.3 point right, 3 and -2.5 point left. Two lefts
  // in a row prove that the scale is set from the facing and not switched over on each frame,
  // which would bring 3 back at the third step.
  const float angles[] = {0.0f, 3.0f, -2.5f, 0.3f};
  for (const Case& c : cases) {
    // A new rig for each case, so no holder comes back from the pool with the scale of the case
    // before.
    Testing::View::ViewRig f;
    ASSERT_TRUE(f.loaded());
    DispatchResourceNames names;
    DispatchesModule module(nullptr, f.pool);
    FakeDispatchResData data;
    data.templateId = SPARK_ID;
    data.flipOrientation = c.flip;
    data.ignoreRotation = c.ignoreRotation;
    data.localScale = Geom3d::Vector3(2, 3, 1);
    FakeDispatch dispatch(3, &data);
    module.AddDispatch(dispatch, nullptr, FixedFlightEnd(Vector3(), Vector3()), FixedFlightEnd(Vector3(), Vector3()));
    ArvDispatchBehaviour* b = module.Find(dispatch.Id());
    ASSERT_NE(b, nullptr);
    for (size_t i = 0; i < 4; ++i) {
      dispatch.interpolation.direction = Geom2d::Rotation(angles[i]);
      f.Frame(0.02);
      ExpectNearV(b->node().localScale, c.want[i], "flip " + std::to_string(c.flip) + " ignore " +
                                                       std::to_string(c.ignoreRotation) + " step " + std::to_string(i));
    }
    if (c.ignoreRotation) {
      // A first facing to the left is kept for the whole flight, mirrored sideways.
      FakeDispatch leftward(4, &data);
      // The holder is not turned here, so facing left is shown by mirroring x, from 2 to -2. A
      // holder that turns mirrors y instead.
      leftward.interpolation.direction = Geom2d::Rotation(3.0f);
      module.AddDispatch(leftward, nullptr, FixedFlightEnd(Vector3(), Vector3()), FixedFlightEnd(Vector3(), Vector3()));
      ArvDispatchBehaviour* l = module.Find(leftward.Id());
      ASSERT_NE(l, nullptr);
      // No frame has run since the dispatch was added, so the first facing is already applied on
      // adding.
      ExpectNearV(l->node().localScale, Vector3(-2, 3, 1), "first facing left");
      leftward.interpolation.direction = Geom2d::Rotation(0.0f);
      f.Frame(0.02);
      ExpectNearV(l->node().localScale, Vector3(-2, 3, 1), "kept");
      EXPECT_EQ(l->node().localRotation.w, 1.0f) << "an ignored rotation is never set";
    }
  }
}

TEST(Dispatches, TheModuleShowsEachDispatchOnceSharesPoolIdsAndLogsBrokenVisuals) {
  Testing::View::ViewRig f;
  ASSERT_TRUE(f.loaded());
  DispatchResourceNames names;
  DispatchesModule module(nullptr, f.pool);
  FakeDispatchResData bullet;
  bullet.templateId = BULLET_ID;
  FakeDispatchResData broken;
  broken.templateId = BROKEN_ID;
  // The fourth dispatch has no record at all. It is skipped without a log line, unlike the one
  // whose visual is missing.
  FakeDispatch a(1, &bullet), b(2, &bullet), c(3, &broken), none(4, nullptr);
  Testing::LogCapture log;
  const auto end = FixedFlightEnd(Vector3(), Vector3());
  module.AddDispatch(a, nullptr, end, end);
  ArvDispatchBehaviour* first = module.Find(a.Id());
  // The second add of the same dispatch only logs. The holder found afterwards must be the very
  // same object.
  module.AddDispatch(a, nullptr, end, end);
  EXPECT_EQ(module.Find(a.Id()), first) << "the first behaviour stays";
  module.AddDispatch(b, nullptr, end, end);
  EXPECT_EQ(module.Find(b.Id())->PoolId(), first->PoolId()) << "one visual template, one pool id";
  module.AddDispatch(c, nullptr, end, end);
  // The missing visual is remembered after the first try, but each add still logs it, so the line
  // is expected twice.
  module.AddDispatch(c, nullptr, end, end);
  module.AddDispatch(none, nullptr, end, end);
  EXPECT_EQ(module.CachedPoolId(BROKEN_ID), -1) << "a missing visual is cached as no pool";
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{
                             "Dispatch behaviour for dispatch 1 already exists",
                             "Dispatch is broken! Check dispatch with prefab id 42, path Assets/_DATA/Prefabs/Fx/Missing.prefab",
                             "Dispatch is broken! Check dispatch with prefab id 42, path Assets/_DATA/Prefabs/Fx/Missing.prefab",
                         }));
  EXPECT_EQ(module.ShownCount(), 2u);
  f.Frame(0.02);
  // Looks at what is really drawn: a second holder for the first dispatch would bring the count to
  // three.
  const size_t bullets = [&] {
    size_t n = 0;
    for (const auto& i : f.DrawList()) n += i.renderer->asset == "fx/bullet.png" ? 1 : 0;
    return n;
  }();
  EXPECT_EQ(bullets, 2u);

  // Removing: an id not shown changes nothing; a shown one goes back to the
  // pool and its effect fades out.
  module.RemoveDispatch(Shared::Battle::Common::EntityId(99), false);
  EXPECT_EQ(module.ShownCount(), 2u);
  // Taken before the removal, because the effect outlives its holder's flight and is looked at
  // while it fades.
  ArvFxBehaviour* fx = first->SpawnedFx();
  ASSERT_NE(fx, nullptr);
  module.RemoveDispatch(a.Id(), true);
  EXPECT_EQ(module.ShownCount(), 1u);
  EXPECT_TRUE(fx->IsDespawning());
  // A released holder forgets its visual, so it can be given to a dispatch with another template.
  EXPECT_EQ(first->PoolId(), -1);
  EXPECT_EQ(module.Pool()->FreeCount(), 1u);
  // A holder released before its first frame took no effect from the pool.
  FakeDispatch d(5, &bullet);
  // The effect is taken on the first frame, not on adding. Removing this dispatch before a frame
  // therefore leaves no effect to give back.
  module.AddDispatch(d, nullptr, end, end);
  EXPECT_EQ(module.Find(d.Id()), first) << "the released holder is reused";
  EXPECT_EQ(first->SpawnedFx(), nullptr);
  module.RemoveDispatch(d.Id(), false);
  // Three dispatches were shown, but the third took over the first one's holder, so two holders
  // were enough.
  EXPECT_EQ(module.Pool()->CreatedCount(), 2u);

  module.DisconnectFromBattle();
  EXPECT_EQ(module.ShownCount(), 0u);
  // The module refuses new dispatches once it has left the battle, even one it has shown before.
  module.AddDispatch(a, nullptr, end, end);
  EXPECT_EQ(module.ShownCount(), 0u) << "nothing is shown after leaving the battle";
}

// The rig is made without the generic holder template, so the module has no pool. The bullet's
// name is still installed, so the holder is what is lacking, and adding must pass quietly.
TEST(Dispatches, WithoutTheGenericTemplateNothingIsShown) {
  Testing::View::ViewRig f(false);
  DispatchResourceNames names;
  DispatchesModule module(nullptr, f.pool);
  EXPECT_FALSE(module.HasPool());
  FakeDispatchResData bullet;
  bullet.templateId = BULLET_ID;
  FakeDispatch a(1, &bullet);
  module.AddDispatch(a, nullptr, FixedFlightEnd(Vector3(), Vector3()), FixedFlightEnd(Vector3(), Vector3()));
  EXPECT_EQ(module.ShownCount(), 0u);
}

// A vector (a, b, c) stands for a*t² + b*t + c. The straight line from 2 at t = 0 to 6 at t = 1
// has no square part, slope 4 and offset 2, hence (0, 4, 2).
TEST(Dispatches, QuadraticPathHelpers) {
  const Vector3 line = BaseDispatchMoveController::LinearFunctionExpr01(2.0f, 6.0f);
  EXPECT_EQ(line, Vector3(0, 4, 2));
  EXPECT_FLOAT_EQ(BaseDispatchMoveController::EvaluateExpr(line, 0.0f), 2.0f);
  EXPECT_FLOAT_EQ(BaseDispatchMoveController::EvaluateExpr(line, 1.0f), 6.0f);
  // 3t² - 2t + 1 at t = 2 is 9; its slope 6t - 2 is 10.
  EXPECT_FLOAT_EQ(BaseDispatchMoveController::EvaluateExpr(Vector3(3, -2, 1), 2.0f), 9.0f);
  EXPECT_FLOAT_EQ(BaseDispatchMoveController::EvaluateDerivativeExpr(Vector3(3, -2, 1), 2.0f), 10.0f);
}

#include "core/tests/AllocationProbe.h"

// Once the pools and buffers have grown, a full flight with effects must not touch the heap.
// Everything the flight needs is made before the probe starts.
TEST(Dispatches, AWarmViewOfDispatchesAndEffectsAllocatesNothing) {
  Testing::View::ViewRig f;
  ASSERT_TRUE(f.loaded());
  DispatchResourceNames names;
  DispatchesModule module(nullptr, f.pool);
  DispatchFlight flight(f.scene);
  FakeDispatchResData data;
  data.templateId = BULLET_ID;
  // Mirroring is switched on, so the turns in each flight go through that code as well.
  data.flipOrientation = true;
  std::vector<std::unique_ptr<FakeDispatch>> dispatches;
  for (int32_t i = 0; i < 40; ++i) dispatches.push_back(std::make_unique<FakeDispatch>(100 + i, &data));
  SceneNode& unit = f.scene.AddChild("Unit");
  SceneNode& cast = unit.AddChild("Cast");
  AnchorsManager anchors(unit);
  anchors.AddAnchor(AnchorType::Cast, cast);
  // A looping effect that follows an anchor. The second entry is a plain shot without an anchor,
  // so both kinds of effect are covered.
  EventFxManager::Entry loop;
  loop.id = 1;
  loop.fxPath = "Assets/_DATA/Prefabs/Fx/Aura.prefab";
  loop.loop = true;
  loop.useAnchors = true;
  loop.anchor = AnchorType::Cast;
  loop.followAnchorPosition = true;
  EventFxManager::Entry shot;
  shot.id = 2;
  shot.fxPath = "Assets/_DATA/Prefabs/Fx/HitSpark.prefab";
  EventFxManager events(unit, &anchors, {loop, shot});
  events.Awake();
  // A flight: every dispatch out, a second of frames with turns and shots,
  // then every dispatch back and the effects faded.
  auto flightOf = [&] {
    for (auto& d : dispatches) module.AddDispatch(*d, nullptr, flight.From(), flight.To());
    events.Spawn(1, 1.0f);
    for (int32_t frame = 0; frame < 50; ++frame) {
      for (auto& d : dispatches) {
        d->progress = static_cast<float>(frame) / 50.0f;
        d->interpolation.position = Geom2d::Vector(static_cast<float>(frame) * 0.2f, 0);
        // The direction changes every ten frames: 0 to 9 right, 10 to 19 left, and so on, which
        // makes four turns in fifty frames.
        d->interpolation.direction = Geom2d::Rotation(frame % 20 < 10 ? 0.2f : 3.0f);
      }
      // Ten shots in each flight, at frames 0, 5 and on to 45, so several can be alive at once.
      if (frame % 5 == 0) events.Spawn(2, 1.0f);
      cast.localPosition.x += 0.01f;
      f.Frame(0.02);
    }
    events.Spawn(1, 0.0f);
    for (auto& d : dispatches) module.RemoveDispatch(d->Id(), false);
    // Thirty frames of 0.02 are 0.6 seconds, time for the effects to fade and return to the pool.
    // Otherwise the next flight would have to make new ones.
    for (int32_t frame = 0; frame < 30; ++frame) f.Frame(0.02);
  };
  // Two unmeasured flights bring the pools and containers to their full size. The third, the same
  // in every step, must find all it needs.
  flightOf();
  flightOf();
  uint64_t count = 0;
  {
    AllocationProbe::Scope probe;
    flightOf();
    // Read while the probe is still in scope, and checked outside it, so allocations by the test
    // framework do not count.
    count = probe.Count();
  }
  EXPECT_EQ(count, 0u);
  // Forty dispatches are out at once and three flights were made: exactly forty holders means that
  // each flight reused them.
  EXPECT_EQ(module.Pool()->CreatedCount(), 40u);
}

TEST(Dispatches, VisualsComeFromTheModulesOwnPoolAndGoBackThere) {
  Testing::View::ViewRig f;
  ASSERT_TRUE(f.loaded());
  DispatchResourceNames names;
  // Declared outside the module's block, because the module gives its holders and effects back to
  // this pool.
  Client::UI::MacroPool own;
  f.assets.Install(own);
  // The context's pool has another template at the id the module's pool gives.
  ASSERT_EQ(f.pool.GetPoolId("Assets/_DATA/Prefabs/Fx/Aura.prefab"), 0);
  {
    // Works on its own pool, whose ids are counted apart from the context's. An effect asked for
    // in the wrong pool would come out as the aura.
    DispatchesModule module(nullptr, own);
    FakeDispatchResData data;
    data.templateId = SPARK_ID;
    FakeDispatch d(1, &data);
    module.AddDispatch(d, nullptr, FixedFlightEnd(Vector3(), Vector3()), FixedFlightEnd(Vector3(), Vector3()));
    f.Frame(0.02);
    ArvFxBehaviour* fx = module.Find(d.Id())->SpawnedFx();
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->despawnDelay, 0.2f) << "the spark, not the context's aura";
    module.RemoveDispatch(d.Id(), false);
    // A single frame of 0.25 seconds is longer than the spark's delay of 0.2, so the effect is
    // over after it.
    f.Frame(0.25);
    EXPECT_FALSE(fx->IsLive());
    // Asking the pool for the same id hands out the object just returned, which shows where the
    // effect went.
    EXPECT_EQ(own.Get<ArvFxBehaviour>(fx->poolId), fx) << "back in the module's pool";
  }
  own.Clear();
}
