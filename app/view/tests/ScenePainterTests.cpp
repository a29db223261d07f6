// The view's scene in pixels: items land where the camera projects them,
// in their colours and sizes at their depth; the sample mission played
// through the real viewer shows the controlled hero's body where the
// battle camera sees it.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/view/ScenePainter.h"
#include "client/ui/battle/BattleCamera.h"
#include "client/ui/battle/Viewer.h"
#include "platform/sdl/SdlRenderer.h"
#include "testing/view/ViewSession.h"

namespace {

namespace Scene = Platform::Scene;
namespace Render = Platform::Render;
using App::View::ScenePainter;
using Platform::Engine::Vector3;

constexpr Render::Color BACK = Render::Color::Rgb(10, 10, 10);

uint32_t PixelAt(const Platform::Sdl::SdlRenderer& r, int32_t x, int32_t y) {
  const uint8_t* p = r.Pixels() + size_t(y) * size_t(r.Pitch()) + size_t(x) * 4u;
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

std::unique_ptr<Platform::Sdl::SdlRenderer> Offscreen(int32_t w, int32_t h) {
  std::string error;
  auto r = Platform::Sdl::SdlRenderer::CreateOffscreen(w, h, error);
  EXPECT_NE(r, nullptr) << error;
  return r;
}

// A camera 10 units before the plane z = 0, 90 degrees high over 200x100
// pixels: at depth 10 the view is 20 units high, so 5 pixels a unit, and
// the world origin lies at the screen's centre.
struct Rig {
  Scene::SceneNode cameraNode{"Camera"};
  Scene::SceneCamera camera{cameraNode};
  Scene::SceneRenderers renderers;
  Scene::SceneNode root{"Root"};
  std::vector<std::unique_ptr<Scene::SceneNode>> nodes;
  Rig() {
    Client::CameraRecord record;
    record.Position = Vector3(0.0f, 0.0f, -10.0f);
    record.FieldOfView = 90.0f;
    record.ScreenWidth = 200.0f;
    record.ScreenHeight = 100.0f;
    ScenePainter::PlaceCamera(record, cameraNode, camera);
  }
  Scene::SceneRenderer& Add(Vector3 at, Vector3 scale, std::string asset, Render::Color color,
                            Scene::SceneRenderer::Kind kind = Scene::SceneRenderer::Kind::Shape) {
    nodes.push_back(std::make_unique<Scene::SceneNode>(asset));
    nodes.back()->SetParent(root, false);
    nodes.back()->localPosition = at;
    nodes.back()->localScale = scale;
    Scene::SceneRenderer& r = renderers.Add(*nodes.back());
    r.kind = kind;
    r.asset = std::move(asset);
    r.color = color;
    return r;
  }
  const Platform::Sdl::SdlRenderer& Draw(std::unique_ptr<Platform::Sdl::SdlRenderer>& out) {
    std::vector<Scene::DrawItem> items;
    renderers.CollectDrawList(items);
    Render::DrawList list;
    ScenePainter::Paint(items, camera, list);
    out = Offscreen(200, 100);
    out->Render(list, BACK);
    return *out;
  }
};

TEST(ScenePainter, FiguresLandWhereTheCameraProjectsThemInTheirSizes) {
  Rig rig;
  const Render::Color body = Render::Color::Rgb(80, 120, 200);
  const Render::Color spark = Render::Color::Rgb(250, 200, 40);
  const Render::Color farBody = Render::Color::Rgb(200, 60, 60);
  // A body at (4, -2) of scale 2: its feet at pixel (120, 60), 1.4 x 2.4
  // units, so 7 x 12 pixels above its feet. (Checks keep a pixel from the
  // edges: the backend may round them either way.)
  rig.Add(Vector3(4.0f, -2.0f, 0.0f), Vector3(2, 2, 1), "units/warden", body);
  // A spark at (-6, 4): a disc of 0.15 units at scale 4, 3 pixels round (70, 30).
  rig.Add(Vector3(-6.0f, 4.0f, 0.0f), Vector3(4, 4, 1), "fx/hit_spark.png", spark, Scene::SceneRenderer::Kind::Sprite);
  // A body at depth 30 (40 from the camera): 1.25 pixels a unit; at x = -16
  // its feet are at pixel 80, at y = 0 at pixel 50; scale 8 makes it 7 x 12.
  rig.Add(Vector3(-16.0f, 0.0f, 30.0f), Vector3(8, 8, 1), "units/gnasher", farBody);
  // Behind the camera: not drawn.
  rig.Add(Vector3(0.0f, 0.0f, -20.0f), Vector3(100, 100, 1), "units/gnasher", farBody);
  std::unique_ptr<Platform::Sdl::SdlRenderer> out;
  const auto& r = rig.Draw(out);
  struct Case {
    int32_t x, y;
    Render::Color want;
    const char* what;
  } cases[] = {
      {120, 54, body, "the near body's middle"},    {118, 50, body, "the near body's left half"},
      {120, 46, BACK, "over the near body's head"}, {125, 55, BACK, "right of the near body"},
      {120, 62, BACK, "below its feet"},            {70, 30, spark, "the spark's centre"},
      {71, 31, spark, "inside the spark's disc"},   {75, 30, BACK, "past the spark's disc"},
      {80, 45, farBody, "the far body"},            {80, 36, BACK, "over the far body"},
      {100, 50, BACK, "the origin, nothing there"},
  };
  for (const Case& c : cases) EXPECT_EQ(PixelAt(r, c.x, c.y), c.want.Packed()) << c.what;
}

TEST(ScenePainter, TheListsOrderDecidesWhatIsOnTopAndClearItemsAreLeftOut) {
  Rig rig;
  const Render::Color under = Render::Color::Rgb(0, 200, 0);
  const Render::Color over = Render::Color::Rgb(200, 0, 200);
  rig.Add(Vector3(0, 0, 0), Vector3(4, 4, 1), "units/ranger", under).sortingOrder = 5;
  rig.Add(Vector3(0, 0, 0), Vector3(1, 1, 1), "units/mender", over).sortingOrder = 10;
  rig.Add(Vector3(0, 0, 0), Vector3(9, 9, 1), "units/spitter", Render::Color::Rgba(255, 0, 0, 0)).sortingOrder = 20;
  std::unique_ptr<Platform::Sdl::SdlRenderer> out;
  const auto& r = rig.Draw(out);
  // The small body (3.5 x 6 pixels up from (100, 50)) over the big one (14 x 24).
  EXPECT_EQ(PixelAt(r, 100, 47), over.Packed());
  EXPECT_EQ(PixelAt(r, 104, 47), under.Packed());
  EXPECT_EQ(PixelAt(r, 100, 35), under.Packed());
  EXPECT_EQ(PixelAt(r, 100, 20), BACK.Packed());
}

// The sample mission through the viewer: once the camera has found the
// hero, the pixel over its feet has its body's colour.
TEST(ScenePainter, TheSampleMissionsHeroIsWhereTheBattleCameraSeesIt) {
  Testing::View::ViewSession session;
  ASSERT_TRUE(session.Loaded());
  int32_t checked = 0;
  for (int32_t frame = 0; frame < 400 && !session.Exited() && checked < 20; ++frame) {
    session.Step(0.05f);
    Client::Battle::View::Viewer* view = session.View();
    const Client::CameraRecord* record = Client::Battle::View::CameraModule2::Camera();
    if (view == nullptr || view->UnitsView() == nullptr || record == nullptr || frame < 60) continue;
    const auto* hero = view->UnitsView()->controlledUnitBehaviour;
    if (hero == nullptr || !hero->InScene() || hero->IsDying()) continue;
    Scene::SceneNode cameraNode{"Camera"};
    Scene::SceneCamera camera{cameraNode};
    ScenePainter::PlaceCamera(*record, cameraNode, camera);
    std::vector<Scene::DrawItem> items = session.rig.DrawList();
    // The hero's body: the last item drawn under its node (so on top of
    // anything of its own).
    const Scene::DrawItem* body = nullptr;
    for (const Scene::DrawItem& item : items) {
      if (item.renderer == nullptr || ScenePainter::FigureOf(*item.renderer) != ScenePainter::Figure::Body) continue;
      for (const Scene::SceneNode* n = item.node; n != nullptr; n = n->parent()) {
        if (n == &hero->node()) body = &item;
      }
    }
    ASSERT_NE(body, nullptr) << "frame " << frame;
    // The hero is drawn last of all, so nothing covers its body.
    std::vector<Scene::DrawItem> alone{*body};
    Render::DrawList list;
    ScenePainter::Paint(items, camera, list);
    ScenePainter::Paint(alone, camera, list);
    auto out = Offscreen(camera.pixelWidth, camera.pixelHeight);
    ASSERT_NE(out, nullptr);
    out->Render(list, BACK);
    // The test's own projection: into the camera's frame, then the field
    // of view at that depth.
    const Vector3 p = body->position;
    const Platform::Engine::Quaternion q = record->Rotation;
    const Vector3 local = Platform::Engine::Quaternion(-q.x, -q.y, -q.z, q.w)
                              .Rotate(Vector3(p.x - record->Position.x, p.y - record->Position.y, p.z - record->Position.z));
    ASSERT_GT(local.z, 0.0f);
    const float halfH = local.z * std::tan(record->FieldOfView * 0.5f * 3.14159265f / 180.0f);
    const float ppu = record->ScreenHeight / (2.0f * halfH);
    const float x = record->ScreenWidth * 0.5f + local.x * ppu;
    const float y = record->ScreenHeight * 0.5f - local.y * ppu;
    const float up = ScenePainter::BODY_HEIGHT * std::fabs(body->scale.y) * ppu * 0.5f;
    if (x < 0 || y - up < 0 || x >= record->ScreenWidth || y >= record->ScreenHeight) continue;
    EXPECT_EQ(PixelAt(*out, int32_t(x), int32_t(y - up)), body->color.Packed()) << "frame " << frame;
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

}  // namespace
