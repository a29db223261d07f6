#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "client/ui/battle/UnitBehaviour.h"
#include "client/ui/battle/UnitsModule.h"
#include "client/ui/battle/ViewSkins.h"
#include "client/ui/framework/ArvSound.h"
#include "testing/LogCapture.h"
#include "testing/view/ViewRig.h"
#include "testing/view/ViewWorld.h"

using namespace Client::Battle::View;
namespace Common = Shared::Battle::Common;
using Geom2d::Rotation;
using Geom2d::Vector;
using Testing::View::ViewPosition;
using Testing::View::ViewUnit;

namespace {

// The two unit paths double as pool keys, while SWORD goes to the weapon loader handed to the
// module. WARDEN is also passed as a weapon path in one test, as a prefab that exists but is no
// weapon.
constexpr const char* WARDEN = "Assets/_DATA/Prefabs/Units/Warden.prefab";
constexpr const char* GNASHER = "Assets/_DATA/Prefabs/Units/Gnasher.prefab";
constexpr const char* SWORD = "Assets/_DATA/Prefabs/Weapons/Sword.prefab";
// The step passed to each frame, in seconds. Tests that count frames depend on it: 20 frames are
// about 0.67 s and 40 about 1.33 s.
constexpr float FRAME = 1.0f / 30.0f;

// The second argument is the same for each unit, so roles in these tests differ by team alone. The
// world's own role is team 1; team 2 is used for the other side.
Common::PlayerRole RoleOf(int32_t team) { return Common::PlayerRole(team, 0); }

// The sample view content, a world of two descriptions (a hero with two
// skins, a creep) and the units module over them.
struct UnitsFixture {
  // Members are destroyed in reverse order, so the module must stay declared after the rig and the
  // world: it is built on the rig's scene and pool and connected to the world by address.
  Testing::View::ViewRig rig;
  Testing::View::ViewWorld world;
  std::unique_ptr<UnitsModule> units;

  // Description 1's skin 1 and description 4's skin 0 name the same template on purpose, so that
  // pool sharing can be tested. Description 7 has no skin at all and serves the failure paths.
  UnitsFixture() {
    std::vector<std::unique_ptr<Common::UnitDescriptionData>> list;
    list.push_back(Testing::View::ViewDescription(1, "Warden", {{0, WARDEN}, {1, GNASHER}}));
    list.push_back(Testing::View::ViewDescription(4, "Gnasher", {{0, GNASHER}}));
    list.push_back(Testing::View::ViewDescription(7, "Faceless", {}));
    world.SetDescriptions(std::move(list));
    world.Role = RoleOf(1);
    // The loader lambda captures this, and the next statement hands over the world's address, so
    // the fixture has to stay where it was built. It can be neither copied nor moved, because of
    // the unique_ptr member and the declared destructor.
    units = std::make_unique<UnitsModule>(nullptr, rig.scene, rig.pool,
                                          [this](const std::string& path) { return rig.assets.LoadWeapon(path); });
    units->ConnectToBattle(&world);
  }
  ~UnitsFixture() { units.reset(); }

  // Frames of the loop (the module's step runs in each).
  void Frames(int32_t n) {
    for (int32_t i = 0; i < n; ++i) rig.Frame(FRAME);
  }
  // Null when the module manages no behaviour for the unit: before its first living refresh, after
  // its death has begun, or after removal.
  UnitBehaviour* Shown(const ViewUnit& u) const { return units->Find(u.Id()); }
  // The unit's first health refresh, which shows it.
  UnitBehaviour* Appear(ViewUnit& u) {
    // The result can be null, for example for a dead unit or one without a template, so callers
    // assert on it before using it.
    units->RefreshHealth(u);
    return Shown(u);
  }
};

}  // namespace

TEST(UnitsViewTests, TheSampleUnitTemplateCarriesItsSkeletonAnchorsAndSets) {
  Testing::View::ViewRig rig;
  ASSERT_TRUE(rig.loaded());
  // The pool id is looked up by template path, and a negative id would mean that no pool exists.
  // The ASSERT forms leave the test at once, which keeps the later lines from using a bad id or a
  // null behaviour.
  const int32_t id = rig.pool.GetPoolId(WARDEN);
  ASSERT_GE(id, 0);
  UnitBehaviour* b = rig.pool.Get<UnitBehaviour>(id);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(b->spine(), nullptr);
  EXPECT_NE(b->spine()->Skeleton().FindAnimation("die_b"), nullptr);
  // Running up to ANCHOR_TYPE_COUNT makes an anchor type that is added without a node in this
  // template fail here. HasAnchor is asked as well as GetAnchor because GetAnchor can answer with
  // the unit's own node when an anchor is absent.
  for (int32_t t = 0; t < static_cast<int32_t>(ANCHOR_TYPE_COUNT); ++t) {
    EXPECT_TRUE(b->anchorsManager().HasAnchor(static_cast<AnchorType>(t))) << t;
    EXPECT_EQ(b->anchorsManager().GetAnchor(static_cast<AnchorType>(t)).Name(),
              AnchorTypeName(static_cast<AnchorType>(t)));
  }
  // A pooled instance waits unseen.
  EXPECT_FALSE(b->node().activeSelf());
  rig.pool.Release(b);
}

// The compiled sample's unit descriptions name each skin's template: a
// unit shows the template of its own skin (the warden's festive one in its
// red, with its raised cast anchor), and a skin without a template of its
// own (the ranger's festive one) or one the unit lacks shows skin 0's.
TEST(UnitsViewTests, AUnitShowsTheTemplateAndAnchorsItsCompiledSkinNames) {
  // Built by hand instead of through the fixture, because this test needs the compiled
  // descriptions from the content directory and not the three made-up ones.
  Testing::View::ViewRig rig;
  ASSERT_TRUE(rig.loaded());
  Testing::View::ViewWorld world;
  ASSERT_TRUE(world.LoadDescriptions(CLIENT_CONTENT_DIR));
  world.Role = RoleOf(1);
  UnitsModule units(nullptr, rig.scene, rig.pool,
                    [&rig](const std::string& path) { return rig.assets.LoadWeapon(path); });
  units.ConnectToBattle(&world);
  struct Case {
    int16_t description;
    int16_t skin;
    // What content/view/Units.xml gives the template: the skeleton's shape
    // and colour (drawn where the art has no rig), the cast anchor before
    // the rig's hand takes it.
    const char* asset;
    Platform::Render::Color colour;
    Vector3 cast;
  };
  // The two rows for 201 expect the same values: skin 2 falls back to skin 0, so asset, colour and
  // cast anchor must all match. The row for 102 with skin 1 likewise expects what skin 0 has.
  const Case cases[] = {
      {101, 0, "units/warden", Platform::Render::Color::Rgba(80, 120, 200, 255), Vector3(0.4f, 0.7f, 0)},
      {101, 1, "units/warden", Platform::Render::Color::Rgba(200, 70, 60, 255), Vector3(0.5f, 0.8f, 0)},
      {102, 1, "units/ranger", Platform::Render::Color::Rgba(60, 170, 90, 255), Vector3(0.45f, 0.9f, 0)},
      {201, 0, "units/gnasher", Platform::Render::Color::Rgba(170, 80, 60, 255), Vector3(0.5f, 0.42f, 0)},
      {201, 2, "units/gnasher", Platform::Render::Color::Rgba(170, 80, 60, 255), Vector3(0.5f, 0.42f, 0)},
      {203, 0, "units/bogtyrant", Platform::Render::Color::Rgba(90, 110, 60, 255), Vector3(0.7f, 1.2f, 0)},
  };
  // Captures from before the first unit to the end of the loop, so an error logged while showing
  // or drawing any of the rows fails the check after it.
  Testing::LogCapture log;
  int32_t id = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.description) + " skin " + std::to_string(c.skin));
    ViewUnit& u = world.Add(++id, RoleOf(2), c.description, c.skin);
    // Units of earlier rows stay in the world, so each gets its own place: the first has id 101
    // and stands at x 101, the second at 102, and so on.
    u.Where = Vector(float(id), 0.0f);
    units.RefreshHealth(u);
    UnitBehaviour* b = units.Find(u.Id());
    ASSERT_NE(b, nullptr);
    SceneNode* cast = units.AnchorForUnit(u.Id(), AnchorType::Cast);
    ASSERT_NE(cast, nullptr);
    // Must be read before the frame below. Once the rig has run, the hand moves the cast anchor
    // and its position is no longer the template's.
    EXPECT_NEAR(cast->localPosition.x, c.cast.x, 1e-5f);
    EXPECT_NEAR(cast->localPosition.y, c.cast.y, 1e-5f);
    const SceneNode* skeleton = b->node().Find("Skeleton");
    ASSERT_NE(skeleton, nullptr);
    rig.Frame(FRAME);
    int32_t drawn = 0;
    for (const auto& item : rig.DrawList()) {
      // The draw list also holds the units of the earlier rows. Matching by node picks out this
      // unit's skeleton, and the count after the loop proves that it was drawn exactly once.
      if (item.node != skeleton) continue;
      ++drawn;
      EXPECT_EQ(item.renderer->asset, c.asset);
      EXPECT_EQ(item.renderer->color.r, c.colour.r);
      EXPECT_EQ(item.renderer->color.g, c.colour.g);
      EXPECT_EQ(item.renderer->color.b, c.colour.b);
    }
    EXPECT_EQ(drawn, 1);
  }
  for (const auto& line : log.Lines()) EXPECT_NE(line.Severity, "ERROR") << line.Text;
}

// A unit description without a skin template is told once when the view
// takes the descriptions, by its name and id; the sample has none.
TEST(UnitsViewTests, AUnitDescriptionWithoutASkinTemplateIsToldOnceByName) {
  // The fixture connects its module before the capture starts, so anything logged by that
  // connection is not mixed with the lines of the explicit report below.
  UnitsFixture f;
  {
    // This capture lives in its own block, so it has ended before the second one begins.
    Testing::LogCapture log;
    // The return value is the number of units without a template: of the three descriptions just
    // the one with id 7 counts.
    EXPECT_EQ(ViewSkins::ReportUnitsWithoutSkins(*f.world.Descriptions()), 1);
    std::vector<std::string> errors;
    for (const auto& line : log.Lines()) {
      if (line.Severity == "ERROR") errors.push_back(line.Text);
    }
    EXPECT_EQ(errors, std::vector<std::string>{"The unit Faceless (7) has no skin with a template: the view cannot show it"});
  }
  Testing::View::ViewWorld sample;
  // Loaded ahead of the capture, so the empty log checked below speaks for the report alone and
  // not for the loading.
  ASSERT_TRUE(sample.LoadDescriptions(CLIENT_CONTENT_DIR));
  Testing::LogCapture log;
  EXPECT_EQ(ViewSkins::ReportUnitsWithoutSkins(*sample.Descriptions()), 0);
  EXPECT_TRUE(log.Lines().empty());
}

TEST(UnitsViewTests, AUnitIsShownFromItsFirstAliveHealthRefreshAndFollowsItsPosition) {
  UnitsFixture f;
  ViewUnit& dead = f.world.Add(1, RoleOf(2), 4);
  dead.Alive = false;
  // A unit that is already dead at its first refresh gets no behaviour, so no death is played for
  // something the player has not seen.
  f.units->RefreshHealth(dead);
  EXPECT_EQ(f.Shown(dead), nullptr);
  EXPECT_TRUE(f.units->managedUnits().empty());

  ViewUnit& u = f.world.Add(2, RoleOf(2), 4);
  u.Where = Vector(3.0f, -1.0f);
  UnitBehaviour* b = f.Appear(u);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(f.units->managedUnits().size(), 1u);
  EXPECT_TRUE(b->node().IsChildOf(&f.rig.scene));
  EXPECT_EQ(b->node().localPosition, Vector3(3.0f, -1.0f, 0.0f));

  ViewPosition source;
  source.Where = Vector(5.5f, 2.0f);
  // The module keeps the address and reads the source again in each frame, which is why changing
  // source.Where below is enough to move the unit. The source must therefore outlive the frames
  // that are run with it.
  f.units->RefreshPosition(u.Id(), &source);
  // Applied at once, then every frame; the depth the node has stays.
  EXPECT_EQ(b->node().localPosition, Vector3(5.5f, 2.0f, 0.0f));
  // Written by hand to show that following a position sets x and y but leaves z alone. A refresh
  // that wrote the whole vector would put it back to 0.
  b->node().localPosition.z = 0.25f;
  source.Where = Vector(6.0f, 2.5f);
  f.Frames(1);
  EXPECT_EQ(b->node().localPosition, Vector3(6.0f, 2.5f, 0.25f));
  // The skeleton draws where the unit is, at its own depth below it (the
  // gnasher's 0.2 nearer the camera: small units stand in front).
  bool drawn = false;
  for (const auto& item : f.rig.DrawList()) {
    if (item.node->parent() == &b->node() && item.renderer->asset == "units/gnasher") {
      drawn = true;
      EXPECT_FLOAT_EQ(item.position.x, 6.0f);
      EXPECT_FLOAT_EQ(item.position.y, 2.5f);
      // The node's depth of 0.25 less the skeleton's 0.2 gives 0.05.
      EXPECT_FLOAT_EQ(item.position.z, 0.05f);
    }
  }
  // Without this flag the test would pass if the skeleton were missing from the draw list, since
  // the loop would then check nothing.
  EXPECT_TRUE(drawn);
}

// The sign of x decides. Any x below zero means left, even -0.01 beside a y of 1, and an x of zero
// means right whether y is 1 or -1.
TEST(UnitsViewTests, AUnitFacesRightExactlyWhenItsDirectionPointsRightOrUp) {
  struct Case {
    Vector direction;
    Direction facing;
  };
  const Case cases[] = {{Vector(1.0f, 0.0f), Direction::Right},   {Vector(0.0f, 1.0f), Direction::Right},
                        {Vector(0.0f, -1.0f), Direction::Right},  {Vector(-0.01f, 1.0f), Direction::Left},
                        {Vector(-1.0f, 0.0f), Direction::Left},   {Vector(0.3f, -0.9f), Direction::Right}};
  UnitsFixture f;
  ViewUnit& u = f.world.Add(1, RoleOf(2), 4);
  UnitBehaviour* b = f.Appear(u);
  ASSERT_NE(b, nullptr);
  ViewPosition source;
  f.units->RefreshPosition(u.Id(), &source);
  const SceneNode* skeleton = b->node().Find("Skeleton");
  ASSERT_NE(skeleton, nullptr);
  // One unit goes through the rows in order, so their order matters: it turns from right to left
  // at the fourth and back to right at the last, which covers both changes.
  for (const Case& c : cases) {
    source.Facing = Rotation(c.direction);
    f.Frames(1);
    EXPECT_EQ(b->currentDirection(), c.facing) << c.direction.x << " " << c.direction.y;
    // Left is the template mirrored.
    EXPECT_EQ(skeleton->localScale.x < 0.0f, c.facing == Direction::Left);
    // The mirroring shows in two places, the sign of the node's x scale and the spine's own flag,
    // and both must agree with the facing.
    EXPECT_EQ(b->spine()->flipX, c.facing == Direction::Left);
  }
}

// The flash length is fixed at the first hit. In the second row hits land on frames 0, 1 and 2,
// yet frame 3 is already clear, so a hit during a flash does not lengthen it.
TEST(UnitsViewTests, AHitFlashesForThreeFramesAndIsClearedOnTheFourth) {
  struct Case {
    const char* name;
    std::vector<int32_t> healths;  // one refresh per frame, from full health
    std::vector<bool> flashing;    // per frame after the refreshes began
  };
  const Case cases[] = {
      {"one hit", {90}, {true, true, true, false, false}},
      {"a second hit in the flash", {90, 80, 70}, {true, true, true, false, false}},
      {"full health", {100, 100}, {false, false, false}},
      {"a heal", {100, 100}, {false, false}},
  };
  // Each channel is 0.15 of full: 0.15 * 255 = 38.25, stored as 38. The alpha is 0, and the
  // comparison below covers it too.
  const Platform::Render::Color flash = Platform::Render::Color::Rgba(38, 38, 38, 0);
  for (const Case& c : cases) {
    // A new fixture for each row, so that no flash or lowered health carries over from the row
    // before.
    UnitsFixture f;
    ViewUnit& u = f.world.Add(1, RoleOf(2), 4);
    UnitBehaviour* b = f.Appear(u);
    ASSERT_NE(b, nullptr);
    const SceneNode* skeleton = b->node().Find("Skeleton");
    for (size_t frame = 0; frame < c.flashing.size(); ++frame) {
      // The refresh comes before the frame, so a hit is already visible in the frame it arrives
      // in. Once the healths run out, the remaining frames only let the flash end.
      if (frame < c.healths.size()) {
        u.Hp = c.healths[frame];
        f.units->RefreshHealth(u);
      }
      f.Frames(1);
      bool seen = false;
      for (const auto& item : f.rig.DrawList()) {
        if (item.node != skeleton) continue;
        seen = true;
        // Compares two truth values, so it checks that the colour is there while flashing and also
        // that it is gone afterwards.
        EXPECT_EQ(item.renderer->GetColor(SceneRenderer::COLOR_ADD) == flash, c.flashing[frame])
            << c.name << " frame " << frame;
      }
      EXPECT_TRUE(seen) << c.name;
    }
  }
}

TEST(UnitsViewTests, TheLargestShieldHoldsUntilTheShieldIsGone) {
  UnitsFixture f;
  ViewUnit& u = f.world.Add(1, RoleOf(2), 4);
  UnitBehaviour* b = f.Appear(u);
  ASSERT_NE(b, nullptr);
  // A drop from 30 to 20 keeps 30 as the largest, 0 resets it, and the 5 that follows counts as a
  // new shield with 5 as its largest.
  const int32_t shields[] = {30, 20, 0, 5};
  const int32_t largest[] = {30, 30, 0, 5};
  for (size_t i = 0; i < 4; ++i) {
    u.ShieldValue = shields[i];
    f.units->RefreshHealth(u);
    EXPECT_EQ(b->MaxShield(), largest[i]) << i;
  }
}

TEST(UnitsViewTests, ADeadUnitPlaysItsDeathAndGoesBackToThePoolForTheNextUnit) {
  UnitsFixture f;
  ViewUnit& u = f.world.Add(1, RoleOf(2), 4);
  UnitBehaviour* b = f.Appear(u);
  ASSERT_NE(b, nullptr);
  u.Alive = false;
  u.Hp = 0;
  // Death is noticed through the health refresh, which reads the unit's state, so Alive must be
  // changed before the call.
  f.units->RefreshHealth(u);
  // The module lets go of the unit at once, although its behaviour is still placed in the scene.
  // Managed and placed units are two separate sets while a death plays.
  EXPECT_EQ(f.Shown(u), nullptr);
  EXPECT_TRUE(f.units->managedUnits().empty());
  // Still in the scene, playing one of its set's deaths (0.8 s or 1 s).
  ASSERT_EQ(f.units->Placed().size(), 1u);
  EXPECT_TRUE(b->IsDying());
  EXPECT_TRUE(b->InScene());
  const Platform::Scene::TrackEntry* death = b->spine()->state.GetCurrent(0);
  ASSERT_NE(death, nullptr);
  EXPECT_TRUE(death->animation->name == "die_a" || death->animation->name == "die_b") << death->animation->name;
  // 20 frames are about 0.67 s, less than the shorter death of 0.8 s, so the behaviour must still
  // be placed whichever death was picked.
  f.Frames(20);
  EXPECT_EQ(f.units->Placed().size(), 1u);
  // 40 frames in all are about 1.33 s, more than the longer death of 1 s, so by now it must be
  // back in the pool.
  f.Frames(20);
  EXPECT_TRUE(f.units->Placed().empty());
  // The pointer can still be read after the release, because the pool keeps the object for reuse.
  // Its link to the unit has to be cleared, or the next user would inherit it.
  EXPECT_FALSE(b->InScene());
  EXPECT_EQ(b->unit(), nullptr);
  // The pool hands the same object to the next unit of that template.
  ViewUnit& next = f.world.Add(2, RoleOf(2), 4);
  f.units->RefreshHealth(next);
  EXPECT_EQ(f.Shown(next), b);
}

TEST(UnitsViewTests, SkinsChooseTheirPoolsAndFailuresAreLogged) {
  UnitsFixture f;
  Testing::LogCapture log;
  ViewUnit& a = f.world.Add(1, RoleOf(2), 1, 0);
  ViewUnit& b = f.world.Add(2, RoleOf(2), 1, 1);
  ViewUnit& c = f.world.Add(3, RoleOf(2), 4, 0);
  ViewUnit& missing = f.world.Add(4, RoleOf(2), 9, 0);
  ViewUnit& faceless = f.world.Add(5, RoleOf(2), 7, 0);
  // The order of this loop fixes the order of the expected log lines: the unit with the unknown
  // description comes before the one without a template.
  for (ViewUnit* u : {&a, &b, &c, &missing, &faceless}) f.units->RefreshHealth(*u);
  ASSERT_NE(f.Shown(a), nullptr);
  ASSERT_NE(f.Shown(b), nullptr);
  ASSERT_NE(f.Shown(c), nullptr);
  // Two skins of one description, two pools; the same template, one pool.
  EXPECT_NE(f.Shown(a)->poolId, f.Shown(b)->poolId);
  EXPECT_EQ(f.Shown(b)->poolId, f.Shown(c)->poolId);
  EXPECT_EQ(f.Shown(missing), nullptr);
  EXPECT_EQ(f.Shown(faceless), nullptr);
  const std::vector<std::string> lines = log.Texts();
  const std::vector<std::string> expected = {
      "Can't find unit description with id \"9\"", "UnitManager.InstantiateUnitPrefab: description is null", "UnitBehaviour is null",
      "Can't find pool for prefab path  | Unit Description ID 7 Name Faceless", "UnitBehaviour is null"};
  // The whole log is compared, so the three good units must log nothing. The unknown description
  // accounts for the first three lines and the faceless unit for the last two, where the path is
  // blank because there is none.
  EXPECT_EQ(lines, expected);
}

TEST(UnitsViewTests, TheControlledUnitsCallbackWaitsForItsBehaviour) {
  UnitsFixture f;
  ViewUnit& hero = f.world.Add(1, RoleOf(1), 1);
  hero.Class = Common::UnitClassType::Hero;
  int32_t calls = 0;
  // The hero is in the world but not shown yet, so the callback is held back until the refresh
  // below gives it a behaviour.
  f.units->ChangePlayerUnit(&hero, [&] { ++calls; });
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(f.units->controlledUnitBehaviour, nullptr);
  f.units->RefreshHealth(hero);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(f.units->controlledUnitBehaviour, f.Shown(hero));
  // Shown already: at once, and not kept.
  f.units->ChangePlayerUnit(&hero, [&] { calls += 10; });
  EXPECT_EQ(calls, 11);
  // Null with an empty callback gives up control. The hero stays shown, but the module must forget
  // both the unit and its behaviour.
  f.units->ChangePlayerUnit(nullptr, {});
  EXPECT_EQ(f.units->controlledUnitBehaviour, nullptr);
  EXPECT_FALSE(f.units->IsControlledUnit(&hero));
}

TEST(UnitsViewTests, AnchorsOfShownUnitsOnlyAndRemovalGoesStraightBack) {
  UnitsFixture f;
  ViewUnit& u = f.world.Add(1, RoleOf(2), 4);
  EXPECT_EQ(f.units->AnchorForUnit(u.Id(), AnchorType::Head), nullptr);
  UnitBehaviour* b = f.Appear(u);
  ASSERT_NE(b, nullptr);
  SceneNode* head = f.units->AnchorForUnit(u.Id(), AnchorType::Head);
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->Name(), "Head");
  EXPECT_EQ(head->parent(), &b->node());
  // Unlike death, removal plays nothing: the behaviour has left the placed units by the time the
  // call returns, with no frames run.
  f.units->RemoveUnit(u.Id());
  EXPECT_EQ(f.Shown(u), nullptr);
  EXPECT_TRUE(f.units->Placed().empty());
  EXPECT_FALSE(b->InScene());
  EXPECT_EQ(f.units->AnchorForUnit(u.Id(), AnchorType::Head), nullptr);
}

TEST(UnitsViewTests, AWeaponSwapHangsTheWeaponAtItsAnchorWithItsMuzzleAsTheCastAnchor) {
  UnitsFixture f;
  ViewUnit& hero = f.world.Add(1, RoleOf(1), 1);
  UnitBehaviour* b = f.Appear(hero);
  ASSERT_NE(b, nullptr);
  // This reference is to the template's own cast node. After the swap the manager answers with
  // another node, so the anchor has to be asked for again instead of being kept.
  const SceneNode& castBefore = b->anchorsManager().GetAnchor(AnchorType::Cast);
  EXPECT_EQ(castBefore.Name(), "Cast");
  f.units->RefreshSelectedSlot(hero, nullptr, Common::AbilitySlotId(2), SWORD);
  EXPECT_EQ(b->GetSelectedActiveSlot(), Common::AbilitySlotId(2));
  ASSERT_NE(b->CurrentWeapon(), nullptr);
  const SceneNode& weapon = b->CurrentWeapon()->node();
  ASSERT_NE(weapon.parent(), nullptr);
  EXPECT_EQ(weapon.parent()->Name(), "WeaponAnchor");
  EXPECT_EQ(weapon.localPosition, Vector3(0.0f, 0.0f, 0.0f));
  // While the weapon hangs there, casts start from its muzzle and no longer from the unit's own
  // cast node.
  EXPECT_EQ(b->anchorsManager().GetAnchor(AnchorType::Cast).Name(), "Muzzle");
  // A path that is no weapon changes nothing but the slot.
  f.units->RefreshSelectedSlot(hero, nullptr, Common::AbilitySlotId(3), WARDEN);
  EXPECT_EQ(b->GetSelectedActiveSlot(), Common::AbilitySlotId(3));
  // Compares addresses, so it proves that the old weapon object was kept and not swapped for an
  // equal one.
  EXPECT_EQ(&b->CurrentWeapon()->node(), &weapon);
  // Hidden units hide their weapon too.
  b->SetVisible(false);
  // No frame is run after hiding, so the draw list must already leave out the weapon.
  for (const auto& item : f.rig.DrawList()) EXPECT_NE(item.renderer->asset, "weapons/sword");
}

TEST(UnitsViewTests, APredictedUnitKeepsAHistoryReadAtItsPredictedTicks) {
  UnitsFixture f;
  ViewUnit& hero = f.world.Add(1, RoleOf(1), 1);
  UnitBehaviour* b = f.Appear(hero);
  ASSERT_NE(b, nullptr);
  ViewPosition source;
  source.Predicted = true;
  // A fraction on purpose, so that the read position falls between two ticks.
  source.Ticks = 2.25f;
  f.units->RefreshPosition(hero.Id(), &source);
  // The history exists as soon as the predicted source is set, before any frame has run.
  ASSERT_NE(b->History(), nullptr);
  for (int32_t i = 1; i <= 6; ++i) {
    source.Where = Vector(float(i), 0.0f);
    f.Frames(1);
    // Six frames feed in six positions, so old entries must be dropped to stay within 3, which is
    // 2.25 rounded up.
    EXPECT_LE(b->History()->Count(), 3u);
  }
  // 3 - 2.25 = 0.75, the part left between the predicted ticks and the next whole tick.
  EXPECT_FLOAT_EQ(b->History()->FromPrePosition(), 0.75f);
  // Back to a plain source: no history.
  ViewPosition plain;
  f.units->RefreshPosition(hero.Id(), &plain);
  EXPECT_EQ(b->History(), nullptr);
}

namespace {
class TestIndicator final : public ViewObject, public ITargetIndicatorDecal {
 public:
  TestIndicator() : ViewObject("Indicator") {}
  // The indicator itself names the anchor it hangs from, and the test then looks up the target's
  // anchor of this type to compare with.
  AnchorType DecalAnchor() const override { return AnchorType::Decal; }
  void Init(DecalType type) override { inits.push_back(type); }
  // Keeps the node's address, so a test can tell by identity which unit's anchor was used.
  void Show(SceneNode& anchor) override { shownAt = &anchor; }
  void OnRetain() override { ++retains; }
  void OnRelease() override { ++releases; }
  std::vector<DecalType> inits;
  SceneNode* shownAt = nullptr;
  int32_t retains = 0, releases = 0;
};
struct IndicatorTemplate final : Client::UI::IMacroTemplate {
  TestIndicator component;
  // Not an owner: the clone belongs to whoever called Clone, so this pointer is good for as long
  // as the pool keeps the object.
  TestIndicator* last = nullptr;
  Client::UI::MacroPoolObject* Component() override { return &component; }
  std::unique_ptr<Client::UI::MacroPoolObject> Clone() override {
    auto made = std::make_unique<TestIndicator>();
    last = made.get();
    return made;
  }
};
}  // namespace

TEST(UnitsViewTests, TheTargetIndicatorMarksLiveTargetsOtherThanTheCaster) {
  UnitsFixture f;
  auto templ = std::make_shared<IndicatorTemplate>();
  // The pool must know the indicator's template before the selector asks for one. The test holds
  // on to the shared template to reach the clone later.
  f.rig.pool.ProcessPoolCreation(templ, std::string(TargetSelectorManager::TARGET_INDICATOR_PREFAB), false);
  ViewUnit& caster = f.world.Add(1, RoleOf(1), 1);
  ViewUnit& target = f.world.Add(2, RoleOf(2), 4);
  ViewUnit& other = f.world.Add(3, RoleOf(2), 4);
  for (ViewUnit* u : {&caster, &target, &other}) f.units->RefreshHealth(*u);
  TargetSelectorManager selector(*f.units, f.rig.pool);
  selector.CasterID = caster.Id();
  // The caster is shown and alive, so it is refused as a target just because its id equals
  // CasterID.
  selector.ShowTargetIndicator(&caster, DecalType::TargetIndicator);
  EXPECT_EQ(selector.Shown(), nullptr);
  selector.ShowTargetIndicator(&target, DecalType::TargetIndicator);
  ASSERT_NE(templ->last, nullptr);
  EXPECT_EQ(selector.Shown(), templ->last);
  EXPECT_EQ(templ->last->shownAt, f.units->AnchorForUnit(target.Id(), AnchorType::Decal));
  // A dead target leaves the indicator where it is.
  other.Alive = false;
  // No health refresh follows the change, so the module still shows this unit and could still give
  // its anchor. The refusal therefore comes from the unit's own state.
  selector.ShowTargetIndicator(&other, DecalType::TargetIndicator);
  EXPECT_EQ(templ->last->shownAt, f.units->AnchorForUnit(target.Id(), AnchorType::Decal));
  // A null target leaves the indicator where it is and does not hide it; hiding takes the explicit
  // call below.
  selector.ShowTargetIndicator(nullptr, DecalType::TargetIndicator);
  EXPECT_EQ(selector.Shown(), templ->last);
  selector.HideTargetIndicator(DecalType::TargetIndicator);
  EXPECT_EQ(selector.Shown(), nullptr);
  // One retain and one release over the whole test: the refused calls neither took a second
  // indicator nor gave this one back early.
  EXPECT_EQ(templ->last->releases, 1);
  EXPECT_EQ(templ->last->retains, 1);
}

namespace {
// An effect on a unit whose release the test sees.
class TestFx final : public ViewObject, public IUnitFxBehaviour {
 public:
  TestFx() : ViewObject("Fx") {}
  void Init(UnitBehaviour& unit, const Common::IVisualObject& visual) override {
    on = &unit;
    id = visual.Id();
  }
  // Just counts the request and leaves alive set, so the test can tell an effect that was asked to
  // end from one that was sent back to the pool.
  void ManageRelease() override { ++managed; }
  bool IsAlive() const override { return alive; }
  void OnRetain() override { alive = true; }
  void OnRelease() override {
    alive = false;
    ++released;
  }
  UnitBehaviour* on = nullptr;
  Common::VisualObjectId id = Common::VisualObjectId::Invalid;
  bool alive = false;
  int32_t managed = 0, released = 0;
};
struct FxTemplate final : Client::UI::IMacroTemplate {
  TestFx component;
  // Clones in the order they were made, so made[0] belongs to the first effect added and made[1]
  // to the second. The pointers do not own the objects.
  std::vector<TestFx*> made;
  Client::UI::MacroPoolObject* Component() override { return &component; }
  std::unique_ptr<Client::UI::MacroPoolObject> Clone() override {
    auto fx = std::make_unique<TestFx>();
    made.push_back(fx.get());
    return fx;
  }
};
class FxData final : public Common::IFxObjectResData {
 public:
  explicit FxData(uint16_t id) : mId(id) {}
  uint16_t GetTemplateId() const override { return mId; }
  Common::AnchorType GetAnchor() const override { return Common::AnchorType::Body; }
  bool GetFollowAnchor() const override { return true; }
  bool GetFollowAnchorScale() const override { return false; }
  bool GetIgnoreRotation() const override { return false; }
  Geom3d::Vector3 GetLocalPosition() const override { return {}; }
  Geom3d::Vector3 GetLocalScale() const override { return {}; }

 private:
  uint16_t mId;
};
class FxVisual final : public Common::IFxObject {
 public:
  // The data is borrowed and must outlive the visual. The type has a default so that a single test
  // line can pass a visual that is no effect.
  FxVisual(int32_t id, const Common::IFxObjectResData* data, Common::VisualType type = Common::VisualType::Fx)
      : mId(id), mData(data), mType(type) {}
  Common::VisualObjectId Id() const override { return mId; }
  Common::VisualType ObjectType() const override { return mType; }
  Common::EntityId CasterId() const override { return Common::EntityId::Invalid; }
  Common::EntityId OwnerId() const override { return Common::EntityId::Invalid; }
  const Common::IFxObjectResData* EffectData() const override { return mData; }
  Rotation DirectionToCaster() const override { return Rotation::Identity; }

 private:
  Common::VisualObjectId mId;
  const Common::IFxObjectResData* mData;
  Common::VisualType mType;
};
}  // namespace

TEST(UnitsViewTests, EffectsComeFromOnePoolPerTemplateAndLeaveWithTheirUnit) {
  UnitsFixture f;
  Common::NameTable names;
  names.Add(11, std::string("Assets/Fx/Spark.prefab"));
  names.Add(12, std::string("Assets/Fx/Missing.prefab"));
  // The helper is one shared instance for the whole process, so the names set here would reach
  // later tests. The last line of this test sets it back to having none.
  Common::ResourcesHelper::Instance().InitResources(std::move(names));
  auto templ = std::make_shared<FxTemplate>();
  // Id 12 has a name but gets no pool here, which separates a missing pool from an unknown id.
  f.rig.pool.ProcessPoolCreation(templ, "Assets/Fx/Spark.prefab", false);
  const FxData spark(11), missing(12);
  ViewUnit& u = f.world.Add(1, RoleOf(2), 4);
  f.units->RefreshHealth(u);
  Testing::LogCapture log;
  // Of the five calls, ids 1 and 2 create effects, the second use of id 1 is refused as a
  // duplicate, id 3 fails for want of a pool, and id 4 is passed over without a log line.
  f.units->AddFX(u, FxVisual(1, &spark));
  f.units->AddFX(u, FxVisual(2, &spark));
  f.units->AddFX(u, FxVisual(1, &spark));
  f.units->AddFX(u, FxVisual(3, &missing));
  // Only effect visuals get effect objects.
  f.units->AddFX(u, FxVisual(4, &spark, Common::VisualType::Status));
  const std::vector<std::string> expected = {
      "FXBehaviour for unit 1 already exists",
      "FX pool is invalid! Check fx with prefab id 12, path Assets/Fx/Missing.prefab"};
  EXPECT_EQ(log.Texts(), expected);
  ASSERT_EQ(templ->made.size(), 2u);
  EXPECT_EQ(templ->made[0]->on, f.Shown(u));
  EXPECT_TRUE(templ->made[0]->alive && templ->made[1]->alive);
  // A removed effect ends itself; the unit's death sends the rest back.
  f.units->RemoveFX(u, Common::VisualObjectId(1));
  EXPECT_EQ(templ->made[0]->managed, 1);
  u.Alive = false;
  f.units->RefreshHealth(u);
  // RemoveFX took this effect off the unit's list, so the death no longer touches it. The other
  // one was still listed and is released by the death.
  EXPECT_EQ(templ->made[0]->released, 0);
  EXPECT_EQ(templ->made[1]->released, 1);
  Common::ResourcesHelper::Instance().InitResources(std::nullopt);
}

TEST(UnitsViewTests, ATemplateOfOddValuesStillMakesAUnitBehaviour) {
  using Platform::Scene::SceneTemplate;
  using Platform::Scene::TemplateComponent;
  using Platform::Scene::TemplateNode;
  // The root components go on the unit's own node and the child components on a single child below
  // it.
  struct Case {
    const char* name;
    std::vector<TemplateComponent> root;
    std::vector<TemplateComponent> child;
  };
  const Case cases[] = {
      {"no settings at all", {}, {}},
      {"numbers that are none", {{"UnitBehaviour", {{"flashR", "nan"}, {"deathEffectAnchor", "inf"}, {"initialFlip", "x"}}}}, {}},
      {"an anchor of no type", {}, {{"Anchor", {{"type", "99"}}}}},
      {"two anchors of one type", {}, {{"Anchor", {{"type", "3"}}}, {"Anchor", {{"type", "3"}}}}},
      {"a skeleton of odd clips",
       {{"SkeletonClip", {{"name", ""}}}, {"SkeletonClip", {{"name", "idle"}, {"duration", "-5"}}},
        {"SpineAnimationCache", {{"name", "Idle"}, {"animations", "idle  missing "}}}},
       {{"Skeleton", {}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Testing::View::ViewRig rig(false);
    SceneTemplate t;
    t.path = "Odd.prefab";
    t.root.name = "Odd";
    t.root.components = c.root;
    TemplateNode child;
    child.name = "Child";
    child.components = c.child;
    t.root.children.push_back(child);
    UnitBehaviour b;
    // The scene object must be adopted first, since Setup then reads the template's settings onto
    // the nodes that are already there.
    b.AdoptSceneObject(t.Instantiate(rig.renderers), &rig.renderers);
    // Keeps what the odd values log out of the test output. The lines are not checked, as the test
    // asks only that a behaviour comes out.
    Testing::LogCapture quiet;
    b.Setup(t, rig.renderers);
    // A value that is no number keeps the default (0.15 of full).
    EXPECT_EQ(b.flashColor.r, 38);
    // None of the rows yields a Body anchor, and GetAnchor returns a reference, so it needs some
    // node to give: the unit's own.
    EXPECT_EQ(&b.anchorsManager().GetAnchor(AnchorType::Body), &b.node());
    ViewUnit u(1, RoleOf(2), 4);
    // From here the test walks through a whole life by hand, in the order a unit in use goes
    // through it: set up for a unit, retained, turned, updated, dead.
    b.Init(u, u.Id(), u.Role(), Common::AnimationNameTable());
    b.OnRetain();
    b.UpdateDirection(Rotation(Vector(-1.0f, 0.0f)));
    b.Update(FRAME);
    b.OnDeath();
    // None of these templates holds a death clip, so there is nothing to wait for and the node is
    // inactive as soon as OnDeath returns.
    EXPECT_FALSE(b.node().activeSelf());
  }
}

namespace {
// The two anchor types differ on purpose, Cast for the start and Head for the end, so mixing up
// the ends would show in the checks.
class DispatchData final : public Common::IDispatchResData {
 public:
  uint16_t GetTemplateId() const override { return 1; }
  Common::AnchorType GetToAnchor() const override { return Common::AnchorType::Head; }
  Geom3d::Vector3 GetToLocalPosition() const override { return {}; }
  Common::AnchorType GetFromAnchor() const override { return Common::AnchorType::Cast; }
  Geom3d::Vector3 GetFromLocalPosition() const override { return {}; }
  Geom3d::Vector3 GetLocalScale() const override { return {}; }
  bool GetIgnoreRotation() const override { return false; }
  bool GetFlipOrientation() const override { return false; }
};
class TestDispatch final : public Shared::Battle::IDispatch {
 public:
  TestDispatch(Common::UniversalTarget from, Common::UniversalTarget to) : mFrom(from), mTo(to) {}
  Common::WorldType InWorld() const override { return Common::WorldType::Untrusted; }
  Common::EntityId Id() const override { return Common::EntityId(50); }
  Common::EntityType EntityType() const override { return Common::EntityType::Dispatch; }
  Vector Position() const override { return {}; }
  Rotation Direction() const override { return Rotation::Identity; }
  void GetPositionDirection(Vector& p, Rotation& r) const override {
    p = {};
    r = Rotation::Identity;
  }
  Common::EntityId CasterId() const override { return Common::EntityId::Invalid; }
  // Points into this object, so the data lives as long as the dispatch does.
  const Common::IDispatchResData* EffectData() override { return &mData; }
  Common::UniversalTarget From() const override { return mFrom; }
  Common::UniversalTarget To() const override { return mTo; }
  float Progress() const override { return 0.0f; }
  float ProgressSpeed() const override { return 0.0f; }
  Vector LogicPosition() const override { return {}; }

 private:
  Common::UniversalTarget mFrom, mTo;
  DispatchData mData;
};
}  // namespace

TEST(UnitsViewTests, DispatchEndsFollowLiveAnchorsOrStayWhereTheyWereAimed) {
  UnitsFixture f;
  ViewUnit& caster = f.world.Add(1, RoleOf(1), 1);
  ViewUnit& target = f.world.Add(2, RoleOf(2), 4);
  caster.Where = Vector(1.0f, 0.0f);
  target.Where = Vector(6.0f, 0.0f);
  f.units->RefreshHealth(caster);
  f.units->RefreshHealth(target);
  UnitBehaviour* from = f.Shown(caster);
  UnitBehaviour* to = f.Shown(target);
  ASSERT_TRUE(from != nullptr && to != nullptr);
  struct Case {
    const char* name;
    Common::UniversalTarget from, to;
    // Whether each end is expected to move with its unit. An end given as a position stays put
    // even when it names a unit that is shown, as in the second row.
    bool fromFollows, toFollows;
  };
  const Case cases[] = {
      {"entity to entity", Common::UniversalTarget::CreateEntity(caster.Id()),
       Common::UniversalTarget::CreateEntity(target.Id()), true, true},
      {"entity to an entity's position", Common::UniversalTarget::CreateEntity(caster.Id()),
       Common::UniversalTarget::CreateEntityPosition(target.Id(), Vector(6.0f, 0.0f)), true, false},
      {"entity to a point", Common::UniversalTarget::CreateEntity(caster.Id()),
       Common::UniversalTarget::CreatePosition(Vector(9.0f, 2.0f)), true, false},
      {"a unit not shown", Common::UniversalTarget::CreateEntityPosition(Common::EntityId(77), Vector(-3.0f, 1.0f)),
       Common::UniversalTarget::CreateEntity(target.Id()), false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous row left both units moved, so they are put back before the ends are worked out.
    from->node().localPosition = Vector3(1.0f, 0.0f, 0.0f);
    to->node().localPosition = Vector3(6.0f, 0.0f, 0.0f);
    TestDispatch dispatch(c.from, c.to);
    AnchorUnitTransformLike a, b;
    f.units->FillTransformLikesForDispatch(dispatch, a, b);
    // Copies taken before the units move, as the baseline for the comparisons at the end of the
    // loop.
    const Vector3 aAnchor = a.AnchorTransform.Position();
    const Vector3 bAnchor = b.AnchorTransform.Position();
    if (c.fromFollows) {
      EXPECT_EQ(aAnchor, from->anchorsManager().GetAnchor(AnchorType::Cast).position());
    }
    if (!c.toFollows && c.to.Type() == Common::UniversalTargetType::Position) {
      EXPECT_EQ(bAnchor, Vector3(9.0f, 2.0f, 0.0f));
      EXPECT_EQ(b.UnitTransform.Position(), Vector3(9.0f, 2.0f, 0.0f));
    }
    if (!c.fromFollows) {
      // Unit 77 does not exist here, so the position carried by the target itself is used, with a
      // depth of 0.
      EXPECT_EQ(aAnchor, Vector3(-3.0f, 1.0f, 0.0f));
    }
    // The units move on: live ends move with them, fixed ones stay.
    from->node().localPosition = Vector3(2.0f, 1.0f, 0.0f);
    to->node().localPosition = Vector3(4.0f, 1.0f, 0.0f);
    EXPECT_EQ(a.AnchorTransform.Position() == aAnchor, !c.fromFollows);
    EXPECT_EQ(b.AnchorTransform.Position() == bAnchor, !c.toFollows);
    if (c.toFollows) {
      // The unit transform follows the unit's node, while the anchor transform follows its head.
      EXPECT_EQ(b.UnitTransform.Position(), Vector3(4.0f, 1.0f, 0.0f));
      EXPECT_EQ(b.AnchorTransform.Position(), to->anchorsManager().GetAnchor(AnchorType::Head).position());
    }
  }
}

TEST(UnitsViewTests, PredictionMarkersShowWherePredictionAndServerPutThePredictedUnit) {
  UnitsFixture f;
  f.units->visualizePrediction = true;
  ViewUnit& hero = f.world.Add(1, RoleOf(1), 1);
  UnitBehaviour* b = f.Appear(hero);
  ASSERT_NE(b, nullptr);
  ViewPosition plain;
  f.units->RefreshPosition(hero.Id(), &plain);
  // Turning the option on is not enough: with a plain source no marker is made.
  EXPECT_EQ(b->PredictionMarker(0), nullptr);
  ViewPosition predicted;
  predicted.Predicted = true;
  predicted.Where = Vector(3.0f, 1.0f);
  f.units->RefreshPosition(hero.Id(), &predicted);
  f.Frames(1);
  int32_t markers = 0;
  for (int32_t i = 0; i < 3; ++i) {
    SceneNode* m = b->PredictionMarker(i);
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->ActiveInHierarchy());
    // Only one position has been fed in, so all three markers must lie on it.
    EXPECT_NEAR(m->position().x, 3.0f, 1e-5f);
    EXPECT_NEAR(m->position().y, 1.0f, 1e-5f);
    EXPECT_NEAR(m->position().z, 0.0f, 1e-5f);
  }
  for (const auto& item : f.rig.DrawList()) markers += item.renderer->asset == "sphere" ? 1 : 0;
  // Three markers give six sphere items in the draw list, so this counts drawn spheres and not
  // markers.
  EXPECT_EQ(markers, 6);
  f.units->RefreshPosition(hero.Id(), &plain);
  // Back on a plain source the markers are switched off but kept, so the pointer is valid here,
  // where before the first prediction it was null.
  EXPECT_FALSE(b->PredictionMarker(0)->activeSelf());
}

TEST(UnitsViewTests, AHitPlaysTheUnitsHitSoundOncePerFlash) {
  UnitsFixture f;
  Platform::Audio::Mixer mixer{48000, 32};
  mixer.AddDefaultGroups();
  // The sound system works on this local mixer from here on, so it has to be cleared before the
  // mixer goes out of scope at the end of the test.
  Client::UI::ArvSound::Create(mixer);
  auto sound = std::make_shared<Client::UI::ArvSoundSingleClip>();
  sound->clip = Platform::Audio::SoundSynth::Tone(Platform::Audio::Waveform::Sine, 440.0f, 10.0f, 0.5f, {}, 48000);
  sound->frameLock = 0;
  ViewUnit& u = f.world.Add(1, RoleOf(2), 4);
  UnitBehaviour* b = f.Appear(u);
  ASSERT_NE(b, nullptr);
  b->onHitSound = sound;
  u.Hp = 90;
  f.units->RefreshHealth(u);
  // No frame has run, so the sound must have started inside the health refresh itself.
  EXPECT_EQ(mixer.Playing(), 1);
  // A second hit within the flash plays nothing more.
  u.Hp = 80;
  // Still no frame in between, so the flash from the first hit is running and the lower health
  // must not start a second sound.
  f.units->RefreshHealth(u);
  EXPECT_EQ(mixer.Playing(), 1);
  b->onHitSound = nullptr;
  Client::UI::ArvSound::Clear();
}
