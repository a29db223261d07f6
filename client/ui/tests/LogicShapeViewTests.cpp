/*
 * Checks how battle logic geometry becomes visible shapes: the viewer takes a geometry record,
 * gets a matching shape component from a pool, and fills in its size, offset, rotation and place
 * in the scene. ShapeFixture supplies the engine loop, the id source, the pool and the viewer,
 * with small templates standing where prefabs would be loaded. A removed shape passes through a
 * one-second coma timed by the loop, and a later call of the viewer's Update hands it back to the
 * pool. Tests of removal therefore need both loop frames and Update calls, in that order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "client/ui/battle/GizmoUtils.h"
#include "client/ui/battle/LogicInfoViewer.h"
#include "platform/loop/EngineLoop.h"

using namespace Client::Battle::View;
namespace B = Shared::Battle;
using Geom2d::Vector;

namespace {
template <class T>
struct ShapeTemplate final : Client::UI::IMacroTemplate {
  T component;
  int* clones;
  explicit ShapeTemplate(int* counter) : clones(counter) {}
  Client::UI::MacroPoolObject* Component() override { return &component; }
  // Makes a default component and copies nothing from the template's own. The count lets a test
  // tell a new object from a reused one.
  std::unique_ptr<Client::UI::MacroPoolObject> Clone() override {
    ++*clones;
    return std::make_unique<T>();
  }
};

// The members depend on their order: the loop exists before it is installed, and the pool and
// scene exist before the viewer that uses them. The loader keeps a pointer to this fixture, so the
// fixture must not be copied or moved.
struct ShapeFixture {
  Platform::Loop::EngineLoop loop;
  // Installs this fixture's loop as the current one and remembers the old one for the destructor.
  Platform::Loop::EngineLoop* previous = Platform::Loop::SetLoop(&loop);
  Shared::IDSourceImpl<B::ILogicInfo> ids{0, 1};
  Client::UI::MacroPool pool;
  int clones = 0;
  Platform::Scene::SceneNode scene{"Scene"};
  std::unique_ptr<LogicInfoViewer> viewer;

  ShapeFixture() {
    pool.loader.load = [this](const std::string& path) -> std::shared_ptr<Client::UI::IMacroTemplate> {
      if (path == LogicInfoViewer::RECT_GEOM_LOGIC_PREFAB) return std::make_shared<ShapeTemplate<RectLogicMonoBehavior>>(&clones);
      if (path == LogicInfoViewer::HOLLOW_RECT_GEOM_LOGIC_PREFAB)
        return std::make_shared<ShapeTemplate<HollowRectLogicMonoBehavior>>(&clones);
      if (path == LogicInfoViewer::CIRCLE_GEOM_LOGIC_PREFAB)
        return std::make_shared<ShapeTemplate<CircleLogicMonoBehavior>>(&clones);
      if (path == LogicInfoViewer::TORUS_GEOM_LOGIC_PREFAB)
        return std::make_shared<ShapeTemplate<TorusLogicMonoBehavior>>(&clones);
      if (path == LogicInfoViewer::CIRCLE_SECTOR_GEOM_LOGIC_PREFAB)
        return std::make_shared<ShapeTemplate<CircleSectorLogicMonoBehavior>>(&clones);
      // The ring sector's template carries a circle: a mismatch shows nothing.
      if (path == LogicInfoViewer::TORUS_SECTOR_GEOM_LOGIC_PREFAB)
        return std::make_shared<ShapeTemplate<CircleLogicMonoBehavior>>(&clones);
      // An unknown path yields no template.
      return nullptr;
    };
    viewer = std::make_unique<LogicInfoViewer>(scene, pool);
  }
  ~ShapeFixture() {
    // The viewer goes first, while its loop is still the current one. The old loop is then put
    // back before the member loop is destroyed, or the global setting would point at a dead
    // object.
    viewer.reset();
    Platform::Loop::SetLoop(previous);
  }

  // The centre is passed apart from the corners, so a test can place it away from the middle of
  // the quad and get a non-zero offset.
  B::RectLogicGeometry Rect(Vector p0, Vector p1, Vector p2, Vector p3, Vector center, Vector dir,
                            B::LogicInfoId owner = B::LogicInfoId::Invalid) {
    B::RectLogicGeometry r(ids, owner);
    r.SetName("area");
    r.SetQuad(Geom2d::Quad(p0, p1, p2, p3));
    r.SetCenter(center);
    r.SetDirection(dir);
    return r;
  }
  // Null both when no shape has this id and when the shape is of another type, so one null check
  // covers both.
  template <class S>
  S* Get(B::LogicInfoId id) {
    return dynamic_cast<S*>(viewer->Find(id));
  }
};
}  // namespace

// Values keep three decimals. 0.0625 is 62.5 thousandths and becomes 0.063, where rounding halves
// to even would give 0.062; the negative value mirrors it. Angles below zero are brought into the
// positive turn: -90 + 360 = 270.
TEST(LogicShapeView, CropRoundsHalvesAwayFromZero) {
  struct Case {
    float in, out;
  } cases[] = {
      {-2.0f, -2.0f}, {2.0f, 2.0f}, {0.0625f, 0.063f}, {-0.0625f, -0.063f}, {1.23449f, 1.234f}, {-7.0f, -7.0f},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(CropParam(c.in), c.out) << c.in;
  EXPECT_EQ(CropAngle(-90.0f), 270.0f);
  EXPECT_EQ(CropAngle(90.0f), 90.0f);
}

// Width is the side from p0 to p1 and height the side from p1 to p2, whichever way the shape lies.
// The rotations match the angle of the first side taken from p1 back to p0, less the angle of the
// direction: 180 - 0 = 180 in the first case, 270 - 0 = 270 for the quarter turn, and 180 - 180 =
// 0 when facing left.
TEST(LogicShapeView, RectangleMeasures) {
  struct Case {
    Vector p[4];
    Vector center, dir;
    float width, height, dX, dY, rotation;
  } cases[] = {
      // The axis-aligned 2 x 1 rectangle about its own centre.
      {{{0, 0}, {2, 0}, {2, 1}, {0, 1}}, {1, 0.5f}, {1, 0}, 2, 1, 0, 0, 180},
      // The same shape turned a quarter: sides along y first.
      {{{0, 0}, {0, 2}, {-1, 2}, {-1, 0}}, {-0.5f, 1}, {1, 0}, 2, 1, 0, 0, 270},
      // Its centre 3 to the right of the shape's centre along the first side
      // turned by 180°, so dX = -3.
      {{{2, -1}, {4, -1}, {4, 1}, {2, 1}}, {0, 0}, {1, 0}, 2, 2, -3, 0, 180},
      // Facing left: the rotation runs negative with the dividend.
      {{{0, 0}, {2, 0}, {2, 1}, {0, 1}}, {1, 0.5f}, {-1, 0}, 2, 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    ShapeFixture f;
    auto rect = f.Rect(c.p[0], c.p[1], c.p[2], c.p[3], c.center, c.dir);
    f.viewer->AddLogicVisualizer(rect);
    auto* s = f.Get<RectLogicMonoBehavior>(rect.Id());
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(s->Width, c.width);
    EXPECT_FLOAT_EQ(s->Height, c.height);
    EXPECT_NEAR(s->dX, c.dX, 1e-6f);
    EXPECT_NEAR(s->dY, c.dY, 1e-6f);
    EXPECT_NEAR(s->Rotation, c.rotation, 1e-6f);
    // The corners are kept in world coordinates, unlike dX and dY, which are relative to the
    // centre and direction.
    EXPECT_EQ(s->mPoints[2], (Platform::Engine::Vector3(c.p[2].x, c.p[2].y, 0)));
    EXPECT_EQ(s->node().position(), (Platform::Engine::Vector3(c.center.x, c.center.y, 0)));
    // The node's forward axis is its local z, so a direction in the xy plane needs a real 3D turn
    // and not just a spin about z.
    const auto forward = s->node().rotation().Rotate(Platform::Engine::Vector3::forward());
    EXPECT_NEAR(forward.x, c.dir.x, 1e-5f) << "turned to look along the direction";
    EXPECT_EQ(s->State, LifeState::Alive);
    // A quarter of 255 is 63.75, rounded to 64.
    EXPECT_EQ(s->color.a, 64) << "a quarter alpha";
  }
}

TEST(LogicShapeView, CircleRingAndSectorMeasures) {
  ShapeFixture f;
  B::CircleLogicGeometry circle(f.ids, B::LogicInfoId::Invalid);
  circle.SetCircle(Geom2d::Circle(3, 1, 1.5f));
  circle.SetCenter(Vector(1, 1));
  circle.SetDirection(Vector(0, 1));  // 90°: the offset (2, 0) turns by -90° to (0, -2)
  f.viewer->AddLogicVisualizer(circle);
  auto* c = f.Get<CircleLogicMonoBehavior>(circle.Id());
  ASSERT_NE(c, nullptr);
  EXPECT_FLOAT_EQ(c->Radius, 1.5f);
  EXPECT_NEAR(c->dX, 0.0f, 1e-6f);
  EXPECT_NEAR(c->dY, -2.0f, 1e-6f) << "exactly -2 after rounding";

  B::TorusLogicGeometry ring(f.ids, B::LogicInfoId::Invalid);
  ring.SetOuterCircle(Geom2d::Circle(0, 0, 4.0f));
  ring.SetInnerRadius(2.5f);
  ring.SetCenter(Vector(0, 0));
  ring.SetDirection(Vector(1, 0));
  f.viewer->AddLogicVisualizer(ring);
  auto* t = f.Get<TorusLogicMonoBehavior>(ring.Id());
  ASSERT_NE(t, nullptr);
  EXPECT_FLOAT_EQ(t->RadiusMax, 4.0f);
  EXPECT_FLOAT_EQ(t->RadiusMin, 2.5f);
  EXPECT_EQ(t->colorInner.a, 64);

  B::CircleSectorLogicGeometry sector(f.ids, B::LogicInfoId::Invalid);
  // The geometry takes its opening angle in radians and the component reports degrees: pi / 2
  // becomes 90.
  sector.SetSector(Geom2d::CircleSector(Vector(1, 0), 3.0f, Vector(0, 1), 3.14159265f / 2));
  sector.SetCenter(Vector(0, 0));
  sector.SetDirection(Vector(0, 1));
  f.viewer->AddLogicVisualizer(sector);
  auto* s = f.Get<CircleSectorLogicMonoBehavior>(sector.Id());
  ASSERT_NE(s, nullptr);
  EXPECT_FLOAT_EQ(s->Radius, 3.0f);
  EXPECT_FLOAT_EQ(s->Angle, 90.0f);
  EXPECT_NEAR(s->Rotation, 0.0f, 1e-6f) << "its direction is the shape's";
  EXPECT_NEAR(s->dX, 0.0f, 1e-6f) << "(1, 0) turned by -90°";
  EXPECT_NEAR(s->dY, -1.0f, 1e-6f);

  // Turned against the shape: 90° sector axis against a direction of 180°.
  B::CircleSectorLogicGeometry turned(f.ids, B::LogicInfoId::Invalid);
  turned.SetSector(Geom2d::CircleSector(Vector(0, 0), 2.0f, Vector(0, 1), 1.0f));
  turned.SetCenter(Vector(0, 0));
  turned.SetDirection(Vector(-1, 0));
  f.viewer->AddLogicVisualizer(turned);
  // The sector's axis is at 90 and the direction at 180; the difference of -90 is brought to 270.
  // The tolerance is wider here than for the small values above.
  EXPECT_NEAR(f.Get<CircleSectorLogicMonoBehavior>(turned.Id())->Rotation, 270.0f, 1e-3f);

  // A ring sector whose template carries another shape shows nothing.
  B::TorusSectorLogicGeometry ringSector(f.ids, B::LogicInfoId::Invalid);
  f.viewer->AddLogicVisualizer(ringSector);
  EXPECT_EQ(f.viewer->Find(ringSector.Id()), nullptr);
  // The circle, the ring and the two sectors. The failed ring sector must not leave an empty entry
  // behind.
  EXPECT_EQ(f.viewer->Shapes().size(), 4u);
}

// The owner is added before its child so that the child finds a node to hang under. An owner id
// that was never added, such as 999, is not an error: the shape goes under the common parent.
TEST(LogicShapeView, ParentingNamesAndUnknownRecords) {
  ShapeFixture f;
  auto owner = f.Rect({0, 0}, {2, 0}, {2, 1}, {0, 1}, {1, 0.5f}, {1, 0});
  f.viewer->AddLogicVisualizer(owner);
  auto child = f.Rect({0, 0}, {2, 0}, {2, 1}, {0, 1}, {5, 0.5f}, {1, 0}, owner.Id());
  f.viewer->AddLogicVisualizer(child);
  auto orphan = f.Rect({0, 0}, {2, 0}, {2, 1}, {0, 1}, {1, 0.5f}, {1, 0}, B::LogicInfoId(999));
  f.viewer->AddLogicVisualizer(orphan);
  auto* o = f.Get<RectLogicMonoBehavior>(owner.Id());
  auto* c = f.Get<RectLogicMonoBehavior>(child.Id());
  auto* lost = f.Get<RectLogicMonoBehavior>(orphan.Id());
  ASSERT_TRUE(o && c && lost);
  EXPECT_EQ(o->node().parent(), &f.viewer->ParentTransform());
  EXPECT_EQ(f.viewer->ParentTransform().Name(), "Logic");
  EXPECT_EQ(c->node().parent(), &o->node()) << "under its owner";
  EXPECT_EQ(lost->node().parent(), &f.viewer->ParentTransform()) << "an unknown owner: under Logic";
  EXPECT_EQ(o->node().Name(), "area (" + std::to_string(owner.Id().SerializeTo()) + ")");
  // The owner sits at x = 1 and is turned itself, so taking over the centre as a local position
  // would put the child somewhere else.
  EXPECT_NEAR(c->node().position().x, 5.0f, 1e-4f) << "its world position kept";
  EXPECT_NEAR(c->node().position().y, 0.5f, 1e-4f);

  B::LogicInfo unknown(B::LogicInfoType::Unknown, f.ids, B::LogicInfoId::Invalid);
  f.viewer->AddLogicVisualizer(unknown);
  EXPECT_EQ(f.viewer->Find(unknown.Id()), nullptr);
  // An update of an unknown id, or of another shape's type, does nothing.
  B::CircleLogicGeometry circle(f.ids, B::LogicInfoId::Invalid);
  f.viewer->UpdateLogicVisualizer(circle);
  // An update that carries the rectangle's id but claims to be a circle. The viewer finds a shape
  // under that id and must notice the type before reading circle data from it; the width staying
  // at 2 shows that nothing was applied.
  struct Pretend final : B::ILogicInfoUpdate {
    B::LogicInfoId id;
    B::LogicInfoId Id() const override { return id; }
    B::LogicInfoType InfoType() const override { return B::LogicInfoType::CircleGeometry; }
  } pretend;
  pretend.id = owner.Id();
  f.viewer->UpdateLogicVisualizer(pretend);
  EXPECT_FLOAT_EQ(o->Width, 2.0f);
  f.viewer->RemoveLogicVisualizer(B::LogicInfoId(12345));
  // The owner, the child and the orphan remain: the unknown record added nothing, and removing an
  // id that does not exist took nothing away.
  EXPECT_EQ(f.viewer->Shapes().size(), 3u);
}

// Release takes two steps. The loop's fixed step marks a shape as ready once its second has
// passed, and the viewer's next Update takes it out and returns it to the pool. Until then Find
// still returns it.
TEST(LogicShapeView, RemovedShapesStayASecondThenGoBackToThePool) {
  ShapeFixture f;
  auto rect = f.Rect({0, 0}, {2, 0}, {2, 1}, {0, 1}, {1, 0.5f}, {1, 0});
  f.viewer->AddLogicVisualizer(rect);
  auto* s = f.Get<RectLogicMonoBehavior>(rect.Id());
  ASSERT_NE(s, nullptr);
  // Taken after the first shape was made, so an unchanged count at the end proves that the pool
  // created nothing more.
  const int made = f.clones;
  f.loop.Frame(0.1);
  f.viewer->RemoveLogicVisualizer(rect.Id());
  EXPECT_EQ(s->State, LifeState::Coma);
  // Updated within its coma second it keeps moving.
  rect.SetCenter(Vector(3, 0.5f));
  f.viewer->UpdateLogicVisualizer(rect);
  EXPECT_EQ(s->node().position().x, 3.0f);
  // Half a second after the removal, which came at 0.1. The Update that follows must leave the
  // shape alone; the next frame of 0.6 brings the total to 1.1 and ends the coma.
  f.loop.Frame(0.5);
  f.viewer->Update();
  EXPECT_EQ(f.viewer->Find(rect.Id()), s);
  f.loop.Frame(0.6);
  EXPECT_EQ(s->State, LifeState::ReadyToDie) << "the fixed step saw the second pass";
  EXPECT_EQ(f.viewer->Find(rect.Id()), s);
  f.viewer->Update();
  EXPECT_EQ(f.viewer->Find(rect.Id()), nullptr);
  EXPECT_TRUE(f.viewer->Shapes().empty());
  // The pointer can still be read here because the pool keeps the released object and does not
  // delete it.
  EXPECT_EQ(s->State, LifeState::Dead);
  EXPECT_FALSE(s->enabled());
  EXPECT_FALSE(s->InScene()) << "back in the pool's keeping";
  EXPECT_TRUE(f.viewer->ParentTransform().children().empty());
  // The next shape of that kind is the same object, not a new one.
  auto next = f.Rect({0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5f, 0.5f}, {1, 0});
  f.viewer->AddLogicVisualizer(next);
  EXPECT_EQ(f.Get<RectLogicMonoBehavior>(next.Id()), s);
  EXPECT_EQ(f.clones, made);
  // Reuse has to undo the release: the state returns to Alive and the component is enabled again,
  // or the shape would come back dead.
  EXPECT_EQ(s->State, LifeState::Alive);
  EXPECT_TRUE(s->enabled());
}

TEST(LogicShapeView, DisconnectForgetsShapesWithoutReleasingThem) {
  ShapeFixture f;
  auto rect = f.Rect({0, 0}, {2, 0}, {2, 1}, {0, 1}, {1, 0.5f}, {1, 0});
  f.viewer->AddLogicVisualizer(rect);
  auto* s = f.Get<RectLogicMonoBehavior>(rect.Id());
  // Put into its coma first, so that without the disconnect the 2 seconds and the Update below
  // would release it. Disconnecting drops the viewer's record, and the node stays under its
  // parent.
  f.viewer->RemoveLogicVisualizer(rect.Id());
  f.viewer->DisconnectFromBattle();
  f.loop.Frame(2.0);
  f.viewer->Update();
  EXPECT_TRUE(f.viewer->Shapes().empty());
  EXPECT_TRUE(s->InScene()) << "left where it was";
  EXPECT_EQ(f.viewer->ParentTransform().children().size(), 1u);
}

// An arrow is three lines: the shaft and two head lines starting at the tip. A length of 10 is
// clamped to 2 and halved by the size to 1, while 0.1 is raised to 0.2. For the unit arrow each
// head line ends 0.866 back from the tip, at x = 0.134, and 0.5 to the side.
TEST(LogicShapeView, GizmoArrowsAndCentreSpheres) {
  struct Case {
    Platform::Engine::Vector3 target;
    float size;
    float headLength;  // the line's length clamped to [0.2, 2], times the size
  } cases[] = {
      {Platform::Engine::Vector3(1, 0, 0), 1.0f, 1.0f},
      {Platform::Engine::Vector3(10, 0, 0), 0.5f, 1.0f},
      {Platform::Engine::Vector3(0.1f, 0, 0), 1.0f, 0.2f},
  };
  for (const Case& c : cases) {
    Platform::Scene::SceneGizmos gizmos;
    GizmoUtils::DrawGizmoArrow(gizmos, Platform::Engine::Vector3(0, 0, 0), c.target,
                               Platform::Render::Color::Rgb(0, 255, 0), 30.0f, c.size);
    ASSERT_EQ(gizmos.Lines().size(), 3u);
    EXPECT_EQ(gizmos.Lines()[0].to, c.target);
    for (size_t i = 1; i < 3; ++i) {
      const auto& head = gizmos.Lines()[i];
      EXPECT_EQ(head.from, c.target);
      EXPECT_EQ(head.color, Platform::Render::Color::Rgb(0, 255, 0));
      // 30° off the line, back from the tip.
      EXPECT_NEAR(head.to.x, c.target.x - c.headLength * std::cos(30.0f * 3.14159265f / 180.0f), 1e-4f);
      // The sine of 30 degrees is 0.5. The sign is left open here because the order of the two
      // head lines is not fixed; the check after the loop makes sure that they lie on opposite
      // sides.
      EXPECT_NEAR(std::fabs(head.to.y), c.headLength * 0.5f, 1e-4f);
    }
    EXPECT_NEAR(gizmos.Lines()[1].to.y, -gizmos.Lines()[2].to.y, 1e-5f) << "one head line each side";
  }
  ShapeFixture f;
  auto rect = f.Rect({0, 0}, {2, 0}, {2, 1}, {0, 1}, {1, 0.5f}, {1, 0});
  f.viewer->AddLogicVisualizer(rect);
  auto* s = f.Get<RectLogicMonoBehavior>(rect.Id());
  Platform::Scene::SceneGizmos gizmos;
  s->OnDrawGizmosBase(gizmos);
  ASSERT_EQ(gizmos.Spheres().size(), 1u);
  EXPECT_EQ(gizmos.Spheres()[0].center, (Platform::Engine::Vector3(1, 0.5f, 0)));
  EXPECT_EQ(gizmos.Spheres()[0].radius, 0.1f);
  f.viewer->RemoveLogicVisualizer(rect.Id());
  // Longer than the one-second coma, so the Update that follows releases the shape.
  f.loop.Frame(1.5);
  f.viewer->Update();
  // Cleared so that the sphere drawn while the shape was alive is not counted again.
  gizmos.Clear();
  s->OnDrawGizmosBase(gizmos);
  EXPECT_TRUE(gizmos.Spheres().empty()) << "a released shape draws none";
}
