// The sample mission through the client's battle session with its view
// into PNG files, as --frames plays it, checked by pixels read back from
// the files: the session plays the battle it plays unseen (the same
// digest), a frame is kept every N ticks; where the test's own projection
// through the battle camera puts a unit its body has its skin's colour, a
// collider of the level its ground, and nothing at all the background;
// the hero's overhead bar is filled in proportion to its health; the HUD's
// controls stand where their layout puts them and its timer shows the
// battle's seconds; a logic shape lies translucent over the level and goes
// once finished. And: the same seed gives the same files, every fifth
// frame of every tick is a frame of every fifth tick, and the headless
// renderer records the very lists the SDL backend draws.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/SessionRun.h"
#include "app/view/LevelPicture.h"
#include "app/view/PngFolderSink.h"
#include "app/view/ScenePainter.h"
#include "app/view/SessionView.h"
#include "battle/common/descriptions/ColliderDefs.h"
#include "battle/common/debug/DebugChannel.h"
#include "battle/trusted/content/FolderResourcesProvider.h"
#include "client/ui/battle/BattleCamera.h"
#include "client/ui/battle/ArvJoystick.h"
#include "client/ui/battle/BattleHud.h"
#include "client/ui/battle/IngameUnitUI.h"
#include "client/ui/battle/Viewer.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/UITime.h"
#include "client/ui/framework/WindowList.h"
#include "core/time/UnixTime.h"
#include "platform/render/Renderer.h"
#include "platform/sdl/SdlRenderer.h"
#include "testing/LogCapture.h"
#include "testing/PngReader.h"
#include "testing/TempFolder.h"
#include "testing/trusted/SampleContent.h"

namespace {

namespace Trusted = Shared::Battle::Trusted;
namespace Render = Platform::Render;
using Platform::Engine::Vector3;

// The body colours of the sample skins (content/view/Units.xml), by unit.
const std::map<std::string, Render::Color>& SkinColours() {
  static const std::map<std::string, Render::Color> colours{
      {"Warden", Render::Color::Rgb(80, 120, 200)},   {"Ranger", Render::Color::Rgb(60, 170, 90)},
      {"Mender", Render::Color::Rgb(220, 200, 90)},   {"Gnasher", Render::Color::Rgb(170, 80, 60)},
      {"Spitter", Render::Color::Rgb(140, 90, 170)}, {"BogTyrant", Render::Color::Rgb(90, 110, 60)}};
  return colours;
}

Testing::PngImage ReadFrame(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return Testing::ReadPng(bytes);
}

// The announce window's low-health glow over the whole picture: #c00000
// at alpha 0x40.
Render::Color UnderGlow(Render::Color c) {
  const auto mix = [](uint8_t under, uint8_t glow) { return uint8_t((under * (255 - 64) + glow * 64) / 255); };
  return Render::Color::Rgb(mix(c.r, 0xc0), mix(c.g, 0), mix(c.b, 0));
}

// The hero bar's health fill (content/ui's hero widget).
constexpr Render::Color BAR = Render::Color::Rgb(0x2e, 0xcc, 0x71);

bool Near(uint32_t pixel, Render::Color want, int32_t slack) {
  const int32_t r = int32_t(pixel >> 24), g = int32_t((pixel >> 16) & 0xff), b = int32_t((pixel >> 8) & 0xff);
  return std::abs(r - want.r) <= slack && std::abs(g - want.g) <= slack && std::abs(b - want.b) <= slack;
}

// Where a world point lands in a frame of `w` x `h`, by the test's own
// projection: into the battle camera's frame, then its vertical field of
// view over the frame's height. `ppu`: pixels of a world unit there.
struct Projected {
  bool Ok = false;
  float X = 0.0f, Y = 0.0f, Ppu = 0.0f;
};
Projected Project(const Client::CameraRecord& record, Vector3 p, int32_t w, int32_t h) {
  const Platform::Engine::Quaternion q = record.Rotation;
  const Vector3 local = Platform::Engine::Quaternion(-q.x, -q.y, -q.z, q.w)
                            .Rotate(Vector3(p.x - record.Position.x, p.y - record.Position.y, p.z - record.Position.z));
  Projected out;
  if (local.z <= 0.0f) return out;
  out.Ppu = float(h) / (2.0f * local.z * std::tan(record.FieldOfView * 0.5f * 3.14159265f / 180.0f));
  out.X = float(w) * 0.5f + local.x * out.Ppu;
  out.Y = float(h) * 0.5f - local.y * out.Ppu;
  out.Ok = true;
  return out;
}

// A screen rectangle something is drawn in.
struct Box {
  float Left, Top, Right, Bottom;
  bool Contains(float x, float y) const { return x >= Left && x <= Right && y >= Top && y <= Bottom; }
};
bool Free(const std::vector<Box>& boxes, float x, float y) {
  return std::none_of(boxes.begin(), boxes.end(), [&](const Box& b) { return b.Contains(x, y); });
}

// What the scene's items cover at most: a figure stands on its position
// (a body reaches 1.2 of its scale up), discs and shapes lie around it.
std::vector<Box> SceneBoxes(const Client::CameraRecord& record, std::span<const Platform::Scene::DrawItem> items,
                            int32_t w, int32_t h, const Platform::Scene::DrawItem* except = nullptr) {
  std::vector<Box> boxes;
  for (const Platform::Scene::DrawItem& item : items) {
    if (&item == except) continue;
    const Projected at = Project(record, item.position, w, h);
    if (!at.Ok) continue;
    const float s = std::max({std::fabs(item.scale.x), std::fabs(item.scale.y), 0.3f}) * at.Ppu;
    boxes.push_back(Box{at.X - s - 4.0f, at.Y - 1.3f * s - 4.0f, at.X + s + 4.0f, at.Y + s + 4.0f});
  }
  return boxes;
}

// The level's colliders in world units (their bounds, with a margin).
struct WorldBox {
  float Left, Bottom, Right, Top;
  bool Contains(float x, float y) const { return x >= Left && x <= Right && y >= Bottom && y <= Top; }
};
std::vector<WorldBox> ColliderBounds(const Shared::Battle::Common::IMapData& map, float margin) {
  namespace Common = Shared::Battle::Common;
  std::vector<WorldBox> boxes;
  const Common::CollisionData* collisions = map.Collisions();
  if (collisions == nullptr) return boxes;
  for (const auto& def : collisions->Colliders) {
    std::vector<Geom2d::Vector> points;
    if (const auto* box = dynamic_cast<const Common::BoxColliderDef*>(def.get())) {
      for (float sx : {-0.5f, 0.5f}) {
        for (float sy : {-0.5f, 0.5f}) {
          points.push_back(box->TransformPoint(box->Offset + Geom2d::Vector(box->Size.x * sx, box->Size.y * sy)));
        }
      }
    } else if (const auto* circle = dynamic_cast<const Common::CircleColliderDef*>(def.get())) {
      const Geom2d::Vector c = circle->TransformPoint(circle->Offset);
      const float r = circle->Radius * std::max(std::fabs(circle->Scale.x), std::fabs(circle->Scale.y));
      points = {c - Geom2d::Vector(r, r), c + Geom2d::Vector(r, r)};
    } else if (const auto* edge = dynamic_cast<const Common::EdgeColliderDef*>(def.get())) {
      for (Geom2d::Vector q : edge->Points) points.push_back(edge->TransformPoint(q));
    } else if (const auto* polygon = dynamic_cast<const Common::PolygonColliderDef*>(def.get())) {
      for (const auto& part : polygon->Polygons) {
        for (Geom2d::Vector q : part.Points) points.push_back(polygon->TransformPoint(q));
      }
    }
    if (points.empty()) continue;
    WorldBox b{1e9f, 1e9f, -1e9f, -1e9f};
    for (Geom2d::Vector q : points) {
      b.Left = std::min(b.Left, q.x - margin);
      b.Right = std::max(b.Right, q.x + margin);
      b.Bottom = std::min(b.Bottom, q.y - margin);
      b.Top = std::max(b.Top, q.y + margin);
    }
    boxes.push_back(b);
  }
  return boxes;
}

// The solid boxes of the level (neither triggers nor turned), which its
// picture fills with the ground's colour.
std::vector<WorldBox> SolidBoxes(const Shared::Battle::Common::IMapData& map) {
  namespace Common = Shared::Battle::Common;
  std::vector<WorldBox> boxes;
  const Common::CollisionData* collisions = map.Collisions();
  if (collisions == nullptr) return boxes;
  for (const auto& def : collisions->Colliders) {
    const auto* box = dynamic_cast<const Common::BoxColliderDef*>(def.get());
    if (box == nullptr || box->IsTrigger) continue;
    const Geom2d::Vector a = box->TransformPoint(box->Offset - Geom2d::Vector(box->Size.x * 0.5f, box->Size.y * 0.5f));
    const Geom2d::Vector b = box->TransformPoint(box->Offset + Geom2d::Vector(box->Size.x * 0.5f, box->Size.y * 0.5f));
    boxes.push_back(WorldBox{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)});
  }
  return boxes;
}

class SessionFrames : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(mContent.Loaded()); }

  Trusted::PveBattleOutcome Play(App::View::ISessionView* view, std::string& replay, int64_t timeLimitMs = 600000) {
    Trusted::PveBattleStart start = mContent.Start();
    if (view != nullptr) start.Descriptions = view->Descriptions();
    ClientApp::SessionOptions options;
    options.Seed = 1;
    options.TimeLimitMs = timeLimitMs;
    options.Clock = Shared::UnixTime::UnixTimeToDateTime(1767225600);
    options.View = view;
    return ClientApp::PlaySession(start, options, mProvider, replay);
  }

  // The compiled content without its view art, once: units are drawn as
  // bodies in their skins' colours and logic shapes as discs, which the
  // test knows.
  std::string Artless() {
    const std::filesystem::path content = mFolder.Root() / "content";
    if (!std::filesystem::exists(content)) {
      std::filesystem::copy(CLIENT_CONTENT_DIR, content, std::filesystem::copy_options::recursive);
      std::filesystem::remove(content / "Assets" / "View" / "Art.bytes");
    }
    return content.string();
  }

  // A frames run of `content` drawn by `renderer` into `sink`.
  std::unique_ptr<App::View::IFramesView> Record(const App::View::ViewOptions& options, const std::string& content,
                                                 Render::IRenderer& renderer, App::View::IFrameSink* sink) {
    const Trusted::PveBattleStart start = mContent.Start();
    int exitCode = -1;
    auto view = App::View::ViewRun::Record(options, App::View::ViewScene{start.Map, start.Descriptions, "sample", content},
                                           renderer, sink, exitCode);
    EXPECT_NE(view, nullptr) << exitCode;
    return view;
  }

  Testing::LogCapture mLog;
  Testing::Trusted::SampleContent mContent{CLIENT_CONTENT_DIR};
  Shared::Battle::Trusted::Content::FolderResourcesProvider mProvider{CLIENT_CONTENT_DIR};
  Testing::TempFolder mFolder{"client-session-frames"};
};

// Whether `e` or one of its children draws an opaque graphic at the canvas
// point (the announce window's translucent glow is reckoned with apart).
bool HidesAt(const Client::UI::UIElement& e, Client::UI::Vec2 p) {
  if (!e.activeSelf) return false;
  const bool graphic = (e.hasImage && e.enabledGraphic) || e.hasMesh || e.circle != nullptr;
  if (graphic && e.DrawnColor().a == 255 && e.EffectiveAlpha() >= 1.0f && e.WorldRect().Contains(p)) return true;
  for (const auto& child : e.children()) {
    if (HidesAt(*child, p)) return true;
  }
  return false;
}

TEST_F(SessionFrames, TheHeroIsWhereTheBattleCameraSeesItAndTheBattleIsTheOneUnseen) {
  std::string replay;
  const Trusted::PveBattleOutcome unseen = Play(nullptr, replay);
  ASSERT_NE(unseen.Result, nullptr) << unseen.Failure;

  App::View::ViewOptions options;
  options.FramesDir = mFolder.MakeFolder("frames");
  options.FrameEvery = 10;
  options.Width = 640;
  options.Height = 360;
  const Trusted::PveBattleStart start = mContent.Start();
  // The content without its view art: units are drawn as bodies in their
  // skins' colours, which the test knows.
  const std::filesystem::path content = mFolder.Root() / "content";
  std::filesystem::copy(CLIENT_CONTENT_DIR, content, std::filesystem::copy_options::recursive);
  ASSERT_TRUE(std::filesystem::remove(content / "Assets" / "View" / "Art.bytes"));
  int exitCode = -1;
  auto view = App::View::ViewRun::Start(
      options, App::View::ViewScene{start.Map, start.Descriptions, "sample", content.string()}, exitCode);
  ASSERT_NE(view, nullptr) << exitCode;
  int64_t frames = 0, checked = 0, matched = 0, bars = 0;
  view->WatchFrames([&](int64_t number, const Client::Battle::View::Viewer& viewer,
                        const Platform::Scene::SceneCamera&) {
    EXPECT_EQ(number, ++frames);
    const Testing::PngImage png = ReadFrame(*options.FramesDir + "/" + App::View::PngFolderSink::FileName(number));
    ASSERT_TRUE(png.Ok) << png.Error;
    ASSERT_EQ(png.Width, 640);
    const Client::CameraRecord* record = Client::Battle::View::CameraModule2::Camera();
    const auto* hero = viewer.UnitsView() != nullptr ? viewer.UnitsView()->controlledUnitBehaviour : nullptr;
    // The result window's shade lies over the battle once it is over.
    if (record == nullptr || hero == nullptr || !hero->InScene() || hero->IsDying() || viewer.PlayerUnit() == nullptr ||
        viewer.BattleFinished()) {
      return;
    }
    const auto* description = start.Descriptions->GetUnitDescription(viewer.PlayerUnit()->DescriptionId());
    ASSERT_NE(description, nullptr);
    const auto colour = SkinColours().find(description->Name());
    ASSERT_NE(colour, SkinColours().end()) << description->Name();
    // The test's own projection: into the camera's frame, then its
    // vertical field of view over the frame's height.
    const Vector3 p = hero->node().position();
    const Platform::Engine::Quaternion q = record->Rotation;
    const Vector3 local = Platform::Engine::Quaternion(-q.x, -q.y, -q.z, q.w)
                              .Rotate(Vector3(p.x - record->Position.x, p.y - record->Position.y, p.z - record->Position.z));
    ASSERT_GT(local.z, 0.0f);
    const float ppu = 360.0f / (2.0f * local.z * std::tan(record->FieldOfView * 0.5f * 3.14159265f / 180.0f));
    // A fifth of the way up the body (the bars sit higher).
    const float x = 320.0f + local.x * ppu;
    const float y = 180.0f - local.y * ppu - App::View::ScenePainter::BODY_HEIGHT * 0.2f * ppu;
    if (x < 2 || y < 2 || x > 637 || y > 357) return;
    // A unit fighting the hero stands over it: only frames with nobody
    // within two units of it count.
    for (const auto* other : viewer.UnitsView()->Placed()) {
      if (other != hero && other->InScene() && std::fabs(other->node().position().x - p.x) < 2.0f) return;
    }
    // The HUD's buttons and sticks draw over the battle: a point of the
    // hero under one of them shows the HUD. `own` is the window whose
    // drawing is the thing looked at.
    const float k = Client::UI::ArvWindowManager::Instance()->canvasScaler().ScaleFactor();
    const auto covered = [&](float sx, float sy, const Client::UI::UIElement* own) {
      for (const auto* w : Client::UI::ArvWindowManager::Instance()->OpenedWindows()) {
        if (&w->root() != own && HidesAt(w->root(), Client::UI::Vec2{sx / k, sy / k})) return true;
      }
      return false;
    };
    if (covered(x, y, nullptr)) return;
    ++checked;
    // In its colour, or under the announce window's low-health glow.
    const uint32_t pixel = png.At(int32_t(x), int32_t(y));
    // A hit flashes the body: 0.15 of white added (the skins' flash).
    const Render::Color c = colour->second;
    const auto flashed = [](uint8_t v) { return uint8_t(std::min(255, v + 38)); };
    const Render::Color flash = Render::Color::Rgb(flashed(c.r), flashed(c.g), flashed(c.b));
    if (Near(pixel, c, 4) || Near(pixel, UnderGlow(c), 4) || Near(pixel, flash, 4) ||
        Near(pixel, UnderGlow(flash), 4)) {
      ++matched;
    }
    // Its overhead bar: along the middle of the bar's frame, the health
    // colour fills health / max health of it.
    const auto* widget = dynamic_cast<const Client::Battle::View::IngameUnitUIWidget*>(hero->Widget());
    if (widget == nullptr || !widget->IsVisible() || widget->arvHealthBar.healthImage == nullptr) return;
    const Client::UI::UIElement* frame = widget->arvHealthBar.healthImage->parent();
    // Canvas units times k are the frame's pixels.
    const Render::Rect c0 = frame->WorldRect();
    const Render::Rect r{c0.x * k, c0.y * k, c0.w * k, c0.h * k};
    const int32_t row = int32_t(r.y + r.h * 0.5f);
    if (r.x < 0 || r.Right() > 639 || row < 0 || row > 359 || r.w < 10) return;
    // The bars' window: the opened window whose root holds the bar.
    const Client::UI::UIElement* barsWindow = nullptr;
    for (const auto* w : Client::UI::ArvWindowManager::Instance()->OpenedWindows()) {
      for (const Client::UI::UIElement* e = frame; e != nullptr && barsWindow == nullptr; e = e->parent()) {
        if (e == &w->root()) barsWindow = e;
      }
    }
    ASSERT_NE(barsWindow, nullptr);
    if (covered(r.x, float(row), barsWindow) || covered(r.Right() - 1.0f, float(row), barsWindow)) return;
    int32_t green = 0;
    for (int32_t px = int32_t(r.x); px < int32_t(r.Right()); ++px) {
      const uint32_t at = png.At(px, row);
      if (Near(at, BAR, 4) || Near(at, UnderGlow(BAR), 4)) ++green;
    }
    const float want = r.w * float(viewer.PlayerUnit()->Health()) / float(viewer.PlayerUnit()->MaxHealth());
    EXPECT_NEAR(float(green), want, 2.0f) << "frame " << number << ", bar " << r.w << " wide";
    ++bars;
  });
  const Trusted::PveBattleOutcome seen = Play(view.get(), replay);
  EXPECT_TRUE(view->Failure().empty()) << view->Failure();
  ASSERT_NE(seen.Result, nullptr) << seen.Failure;
  EXPECT_TRUE(seen.Finished);
  EXPECT_EQ(seen.Digest, unseen.Digest);
  EXPECT_EQ(seen.Ticks, unseen.Ticks);
  // A frame every ten ticks (half a second), then the result window's:
  // shown for three seconds at the same pace, six more.
  EXPECT_EQ(frames, seen.Ticks / 10 + 6);
  EXPECT_GT(checked, 10);
  EXPECT_EQ(matched, checked);
  EXPECT_GT(bars, 5);
}

}  // namespace

namespace {

// Whether `e` or one of its children draws anything at the canvas point
// (an image, a mesh, a disc or a text, at any alpha).
bool DrawsAt(const Client::UI::UIElement& e, Client::UI::Vec2 p) {
  if (!e.activeSelf) return false;
  const bool drawn = (e.hasImage && e.enabledGraphic) || e.hasMesh || e.circle != nullptr || (e.hasLabel && !e.text.empty());
  if (drawn && e.DrawnColor().a > 0 && e.EffectiveAlpha() > 0.0f && e.WorldRect().Contains(p)) return true;
  for (const auto& child : e.children()) {
    if (DrawsAt(*child, p)) return true;
  }
  return false;
}

// Whether a window draws at the frame's pixel (the announce window's
// low-health glow over the picture among them).
bool WindowsDrawAt(float x, float y) {
  Client::UI::ArvWindowManager* manager = Client::UI::ArvWindowManager::Instance();
  if (manager == nullptr) return false;
  const float k = manager->canvasScaler().ScaleFactor();
  for (const auto* w : manager->OpenedWindows()) {
    if (DrawsAt(w->root(), Client::UI::Vec2{x / k, y / k})) return true;
  }
  return false;
}

// In the colour, under the low-health glow, or between the two where the
// glow fades out toward the middle of the picture.
bool InColourOrGlow(uint32_t pixel, Render::Color c, int32_t slack) {
  const Render::Color g = UnderGlow(c);
  const auto within = [&](int32_t v, uint8_t a, uint8_t b) {
    return v >= std::min<int32_t>(a, b) - slack && v <= std::max<int32_t>(a, b) + slack;
  };
  return within(int32_t(pixel >> 24), c.r, g.r) && within(int32_t((pixel >> 16) & 0xff), c.g, g.g) &&
         within(int32_t((pixel >> 8) & 0xff), c.b, g.b);
}

}  // namespace

// Every unit's body where the camera puts it with one past it clear of it,
// the level's ground inside its solid colliders and the background where
// nothing is, and the status line's glyphs in its strip at the bottom.
TEST_F(SessionFrames, UnitsTheLevelAndTheStatusLineAreWhereTheCameraPutsThem) {
  constexpr int32_t W = 640, H = 360;
  App::View::ViewOptions options;
  options.FrameEvery = 20;
  options.Width = W;
  options.Height = H;
  std::string error;
  auto renderer = Platform::Sdl::SdlRenderer::CreateOffscreen(W, H, error);
  ASSERT_NE(renderer, nullptr) << error;
  const std::string folder = mFolder.MakeFolder("frames");
  App::View::PngFolderSink sink(*renderer, folder);
  auto view = Record(options, Artless(), *renderer, &sink);
  ASSERT_NE(view, nullptr);
  const Shared::Battle::Common::IMapData& map = *mContent.Start().Map;
  const std::vector<WorldBox> colliders = ColliderBounds(map, 0.3f);
  const std::vector<WorldBox> solid = SolidBoxes(map);
  const Trusted::PveBattleStart start = mContent.Start();
  int64_t bodies = 0, beyond = 0, ground = 0, empty = 0, status = 0;
  view->WatchFrames([&](int64_t number, const Client::Battle::View::Viewer& viewer, const Platform::Scene::SceneCamera&) {
    const Testing::PngImage png = ReadFrame(folder + "/" + App::View::PngFolderSink::FileName(number));
    ASSERT_TRUE(png.Ok) << png.Error;
    // The status strip's glyphs: white over its dark strip.
    int32_t glyphs = 0;
    for (int32_t y = H - App::View::Style::STATUS_HEIGHT; y < H; ++y) {
      for (int32_t x = 0; x < W / 3; ++x) glyphs += Near(png.At(x, y), App::View::Style::STATUS_TEXT, 40) ? 1 : 0;
    }
    EXPECT_GT(glyphs, 30) << "frame " << number;
    ++status;
    const Client::CameraRecord* record = Client::Battle::View::CameraModule2::Camera();
    if (record == nullptr || viewer.UnitsView() == nullptr || viewer.BattleFinished()) return;
    const std::span<const Platform::Scene::DrawItem> items = view->SceneItems();
    const std::vector<Box> everything = SceneBoxes(*record, items, W, H);
    const float bottom = float(H - App::View::Style::STATUS_HEIGHT);
    for (const auto* unit : viewer.UnitsView()->Placed()) {
      if (!unit->InScene() || unit->IsDying() || unit->unit() == nullptr) continue;
      const auto* description = start.Descriptions->GetUnitDescription(unit->unit()->DescriptionId());
      ASSERT_NE(description, nullptr);
      const auto colour = SkinColours().find(description->Name());
      ASSERT_NE(colour, SkinColours().end()) << description->Name();
      const Vector3 p = unit->node().position();
      const Projected at = Project(*record, p, W, H);
      if (!at.Ok) continue;
      // A fifth of the way up the body; nobody else within two units.
      const float x = at.X, y = at.Y - App::View::ScenePainter::BODY_HEIGHT * 0.2f * at.Ppu;
      if (x < 2 || y < 2 || x > W - 3 || y > bottom - 3) continue;
      bool alone = true;
      for (const auto* other : viewer.UnitsView()->Placed()) {
        if (other != unit && other->InScene() && std::fabs(other->node().position().x - p.x) < 2.0f) alone = false;
      }
      if (!alone || WindowsDrawAt(x, y)) continue;
      const Render::Color c = colour->second;
      const auto flashed = [](uint8_t v) { return uint8_t(std::min(255, v + 38)); };
      const uint32_t pixel = png.At(int32_t(x), int32_t(y));
      EXPECT_TRUE(InColourOrGlow(pixel, c, 4) ||
                  InColourOrGlow(pixel, Render::Color::Rgb(flashed(c.r), flashed(c.g), flashed(c.b)), 4))
          << "frame " << number << ": " << description->Name() << " at " << x << ", " << y << " is "
          << std::hex << pixel;
      ++bodies;
      // Half a body's width and three pixels past its side, the body's
      // colour is gone.
      const float past = x + App::View::ScenePainter::BODY_WIDTH * 0.5f * at.Ppu * std::fabs(unit->node().lossyScale().x) + 3.0f;
      if (past < W - 1 && !WindowsDrawAt(past, y)) {
        EXPECT_FALSE(InColourOrGlow(png.At(int32_t(past), int32_t(y)), c, 4)) << "frame " << number;
        ++beyond;
      }
    }
    // The plane of the level (z = 0, where the units stand at y = 0 and
    // the camera looks down on it) on a grid of world points across the
    // camera's width: inside a solid box its ground, outside every
    // collider the background, where neither the scene nor a window draws.
    const Vector3 aim = record->Position;
    for (float wx = aim.x - 12.0f; wx <= aim.x + 12.0f; wx += 1.5f) {
      for (float wy = -4.0f; wy <= 8.0f; wy += 0.75f) {
        const Projected at = Project(*record, Vector3(wx, wy, 0.0f), W, H);
        if (!at.Ok || at.X < 4 || at.Y < 4 || at.X > W - 5 || at.Y > bottom - 5) continue;
        if (!Free(everything, at.X, at.Y) || WindowsDrawAt(at.X, at.Y)) continue;
        const uint32_t pixel = png.At(int32_t(at.X), int32_t(at.Y));
        const bool inSolid = std::any_of(solid.begin(), solid.end(), [&](const WorldBox& b) {
          return b.Contains(wx - 0.3f, wy - 0.3f) && b.Contains(wx + 0.3f, wy + 0.3f);
        });
        const bool nearAny = std::any_of(colliders.begin(), colliders.end(), [&](const WorldBox& b) { return b.Contains(wx, wy); });
        if (inSolid) {
          // The ground, or the edge of a collider that runs across it.
          EXPECT_TRUE(InColourOrGlow(pixel, App::View::Style::GROUND, 2) ||
                      InColourOrGlow(pixel, App::View::Style::GROUND_EDGE, 2))
              << "frame " << number << " at " << wx << ", " << wy << ": " << std::hex << pixel;
          ++ground;
        } else if (!nearAny) {
          EXPECT_TRUE(InColourOrGlow(pixel, App::View::Style::BACKGROUND, 2))
              << "frame " << number << " at " << wx << ", " << wy << ": " << std::hex << pixel;
          ++empty;
        }
      }
    }
  });
  std::string replay;
  const Trusted::PveBattleOutcome seen = Play(view.get(), replay);
  EXPECT_TRUE(view->Failure().empty()) << view->Failure();
  ASSERT_NE(seen.Result, nullptr) << seen.Failure;
  EXPECT_GT(status, 10);
  EXPECT_GT(bodies, 10);
  EXPECT_GT(beyond, 10);
  EXPECT_GT(ground, 50);
  EXPECT_GT(empty, 50);
}

// Three runs of the same seed: the same files, and a frame every fifth
// tick is every fifth frame of a frame every tick (the battle's frames;
// the after-battle window's go at their own pace).
TEST_F(SessionFrames, TheSameSeedGivesTheSameFilesAndEveryFifthFrameOfEveryTick) {
  constexpr int32_t W = 320, H = 180;
  const auto run = [&](const std::string& name, int32_t every, int64_t& frames) {
    App::View::ViewOptions options;
    options.FrameEvery = every;
    options.Width = W;
    options.Height = H;
    std::string error;
    auto renderer = Platform::Sdl::SdlRenderer::CreateOffscreen(W, H, error);
    EXPECT_NE(renderer, nullptr) << error;
    const std::string folder = mFolder.MakeFolder(name);
    if (renderer == nullptr) return folder;
    App::View::PngFolderSink sink(*renderer, folder);
    auto view = Record(options, CLIENT_CONTENT_DIR, *renderer, &sink);
    if (view == nullptr) return folder;
    view->WatchFrames([&](int64_t number, const Client::Battle::View::Viewer&, const Platform::Scene::SceneCamera&) {
      frames = number;
    });
    std::string replay;
    const Trusted::PveBattleOutcome outcome = Play(view.get(), replay, 6000);
    EXPECT_EQ(outcome.Ticks, 120);
    EXPECT_TRUE(view->Failure().empty()) << view->Failure();
    return folder;
  };
  int64_t framesA = 0, framesB = 0, framesC = 0;
  const std::string first = run("first", 1, framesA);
  const std::string second = run("second", 1, framesB);
  const std::string fifth = run("fifth", 5, framesC);
  const auto path = [](const std::string& folder, int64_t k) { return folder + "/" + App::View::PngFolderSink::FileName(k); };
  ASSERT_GE(framesA, 120);
  EXPECT_EQ(framesA, framesB);
  ASSERT_GE(framesC, 24);
  for (int64_t k = 1; k <= framesA; ++k) {
    const std::vector<uint8_t> bytes = Testing::TempFolder::Read(path(first, k));
    ASSERT_FALSE(bytes.empty()) << k;
    EXPECT_EQ(bytes, Testing::TempFolder::Read(path(second, k))) << "frame " << k;
    if (k <= 120 && k % 5 == 0) {
      EXPECT_EQ(bytes, Testing::TempFolder::Read(path(fifth, k / 5))) << "frame " << k;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(path(first, framesA + 1)));
  // Frames change as the battle goes.
  EXPECT_NE(Testing::TempFolder::Read(path(first, 1)), Testing::TempFolder::Read(path(first, 120)));
}

// With the view art and without the HUD: the battle is the one unseen.
TEST_F(SessionFrames, DrawingLeavesTheBattleAndItsDigestAsTheyAre) {
  std::string replay;
  const Trusted::PveBattleOutcome unseen = Play(nullptr, replay);
  ASSERT_NE(unseen.Result, nullptr) << unseen.Failure;
  ASSERT_TRUE(unseen.Finished);
  App::View::ViewOptions options;
  options.FrameEvery = 10;
  options.Width = 320;
  options.Height = 180;
  options.Hud = false;
  std::string error;
  auto renderer = Platform::Sdl::SdlRenderer::CreateOffscreen(320, 180, error);
  ASSERT_NE(renderer, nullptr) << error;
  int64_t frames = 0;
  auto view = Record(options, CLIENT_CONTENT_DIR, *renderer, nullptr);
  ASSERT_NE(view, nullptr);
  view->WatchFrames([&](int64_t number, const Client::Battle::View::Viewer&, const Platform::Scene::SceneCamera&) {
    frames = number;
  });
  const Trusted::PveBattleOutcome seen = Play(view.get(), replay);
  ASSERT_NE(seen.Result, nullptr) << seen.Failure;
  EXPECT_EQ(seen.Digest, unseen.Digest);
  EXPECT_EQ(seen.Ticks, unseen.Ticks);
  EXPECT_EQ(seen.Stars, unseen.Stars);
  // A frame every ten ticks; without the HUD there is no result window to
  // show, and the view leaves after the end's first frame.
  EXPECT_EQ(frames, seen.Ticks / 10 + 1) << seen.Ticks;
}

// Without the HUD (the windows measure their texts by the renderer's own
// glyphs, which the headless renderer only stands in for) and without the
// view art (its textures are the renderer's own).
TEST_F(SessionFrames, TheHeadlessRendererGetsTheListsTheSdlBackendDraws) {
  App::View::ViewOptions options;
  options.Hud = false;
  options.FrameEvery = 7;
  options.Width = 640;
  options.Height = 360;
  std::string error;
  auto sdl = Platform::Sdl::SdlRenderer::CreateOffscreen(640, 360, error);
  ASSERT_NE(sdl, nullptr) << error;
  sdl->SetDigestFrames(true);
  std::vector<uint64_t> lists;
  {
    auto view = Record(options, Artless(), *sdl, nullptr);
    ASSERT_NE(view, nullptr);
    view->WatchFrames([&](int64_t, const Client::Battle::View::Viewer&, const Platform::Scene::SceneCamera&) {
      lists.push_back(sdl->LastFrame().ListDigest);
    });
    std::string replay;
    Play(view.get(), replay, 8000);
  }
  ASSERT_GT(lists.size(), 10u);
  Platform::Render::HeadlessRenderer headless(640, 360);
  {
    auto view = Record(options, Artless(), headless, nullptr);
    ASSERT_NE(view, nullptr);
    std::string replay;
    Play(view.get(), replay, 8000);
  }
  ASSERT_EQ(headless.Frames().size(), lists.size());
  for (size_t i = 0; i < lists.size(); ++i) {
    EXPECT_EQ(headless.Frames()[i].List.Digest(), lists[i]) << "frame " << i + 1;
    EXPECT_EQ(headless.Frames()[i].Background, App::View::Style::BACKGROUND);
  }
  // The status line is in the lists as a text run.
  int32_t texts = 0;
  for (const auto& c : headless.Frames().back().List.Commands()) texts += c.Kind == Render::CommandKind::Text ? 1 : 0;
  EXPECT_EQ(texts, 1);
}

// A circle of the logic over the level above the hero: translucent over
// the background across the disc of its figure (an unscaled node's
// LOGIC_RADIUS), clear past it, and gone once finished and its second of
// fading has passed.
TEST_F(SessionFrames, ALogicShapeLiesTranslucentOnTheLevelAndGoesWhenFinished) {
  constexpr int32_t W = 640, H = 360;
  constexpr float RADIUS = App::View::ScenePainter::LOGIC_RADIUS;
  App::View::ViewOptions options;
  options.FrameEvery = 10;
  options.Width = W;
  options.Height = H;
  options.Hud = false;
  std::string error;
  auto renderer = Platform::Sdl::SdlRenderer::CreateOffscreen(W, H, error);
  ASSERT_NE(renderer, nullptr) << error;
  auto view = Record(options, Artless(), *renderer, nullptr);
  ASSERT_NE(view, nullptr);
  Shared::Battle::CircleLogicGeometry circle;
  circle.SetId(Shared::Battle::LogicInfoId(9001));
  Vector3 at;
  int64_t added = 0, removed = 0, shown = 0, gone = 0;
  const auto pixel = [&](int32_t x, int32_t y) {
    const uint8_t* p = renderer->Pixels() + size_t(y) * size_t(renderer->Pitch()) + size_t(x) * 4;
    return Render::Color::Rgb(p[0], p[1], p[2]);
  };
  const Render::Color bg = App::View::Style::BACKGROUND;
  view->WatchFrames([&](int64_t number, const Client::Battle::View::Viewer& viewer, const Platform::Scene::SceneCamera&) {
    const Client::CameraRecord* record = Client::Battle::View::CameraModule2::Camera();
    if (record == nullptr || viewer.BattleFinished()) return;
    // The viewer is the battle's presenter of logic shapes: the test
    // hands it one as the battle would, high over the ford where the
    // camera looks (the units stand at y = 0).
    auto& presenter = const_cast<Client::Battle::View::Viewer&>(viewer);
    if (added == 0 && number >= 4) {
      at = Vector3(record->Position.x - 3.0f, 4.0f, 0.0f);
      circle.SetCircle(Geom2d::Circle(at.x, at.y, 1.2f));
      circle.SetCenter(Geom2d::Vector(at.x, at.y));
      circle.SetDirection(Geom2d::Vector(1, 0));
      presenter.AddLogicVisualizer(circle);
      added = number;
      return;
    }
    if (added == 0) return;
    // Its item in the scene: a logic figure standing where it was put.
    const std::span<const Platform::Scene::DrawItem> items = view->SceneItems();
    const Platform::Scene::DrawItem* own = nullptr;
    for (const auto& item : items) {
      if (App::View::ScenePainter::FigureOf(*item.renderer) == App::View::ScenePainter::Figure::Logic &&
          std::fabs(item.position.x - at.x) < 0.01f && std::fabs(item.position.y - at.y) < 0.01f) {
        own = &item;
      }
    }
    // Two seconds (four frames) after it finished, it is gone.
    if (removed != 0 && number >= removed + 4) {
      EXPECT_EQ(own, nullptr) << "frame " << number;
      ++gone;
    }
    const Projected c = Project(*record, at, W, H);
    if (!c.Ok) return;
    const float r = RADIUS * c.Ppu;
    if (c.X - r * 1.5f < 0 || c.X + r * 1.5f >= W || c.Y - r * 1.5f < 0 || c.Y + r * 1.5f >= H) return;
    // Only the shape may stand there: its own item aside, nothing of the
    // scene within one and a half radii.
    const std::vector<Box> others = SceneBoxes(*record, items, W, H, own);
    for (float dx : {-1.5f, 0.0f, 1.5f}) {
      for (float dy : {-1.5f, 0.0f, 1.5f}) {
        if (!Free(others, c.X + dx * r, c.Y + dy * r)) return;
      }
    }
    if (removed == 0) {
      ASSERT_NE(own, nullptr) << "frame " << number;
      // Its colour at its alpha over the background, the same across its
      // radius; half a radius past its rim the background.
      const Render::Color fill = own->color;
      const auto over = [&](uint8_t top, uint8_t under) { return uint8_t((top * fill.a + under * (255 - fill.a)) / 255); };
      const Render::Color want = Render::Color::Rgb(over(fill.r, bg.r), over(fill.g, bg.g), over(fill.b, bg.b));
      EXPECT_LT(fill.a, 255);
      for (const auto& [dx, dy] : std::array<std::pair<float, float>, 5>{{{0, 0}, {0.8f, 0}, {-0.8f, 0}, {0, 0.8f}, {0, -0.8f}}}) {
        const Render::Color got = pixel(int32_t(c.X + dx * r), int32_t(c.Y + dy * r));
        EXPECT_TRUE(Near(got.Packed(), want, 2)) << "frame " << number << " at " << dx << ", " << dy;
      }
      EXPECT_TRUE(Near(pixel(int32_t(c.X + 1.5f * r), int32_t(c.Y)).Packed(), bg, 0)) << "frame " << number;
      if (++shown == 2) {
        presenter.RemoveLogicVisualizer(circle.Id());
        removed = number;
      }
      return;
    }
    if (number < removed + 4) return;
    // And the background is back where it lay.
    EXPECT_TRUE(Near(pixel(int32_t(c.X), int32_t(c.Y)).Packed(), bg, 0)) << "frame " << number;
  });
  std::string replay;
  Play(view.get(), replay, 30000);
  EXPECT_EQ(shown, 2);
  EXPECT_GT(gone, 0);
}

TEST_F(SessionFrames, WithoutTheFontShapesAreStillDrawnAndTextIsLeftOut) {
  constexpr int32_t W = 640, H = 360;
  App::View::ViewOptions options;
  options.FrameEvery = 50;
  options.Width = W;
  options.Height = H;
  options.FontPath = "/nonexistent/font.ttf";
  std::string error;
  auto probe = Platform::Sdl::SdlRenderer::CreateOffscreen(8, 8, error);
  ASSERT_NE(probe, nullptr);
  const App::View::PictureFonts none = App::View::LevelPicture::LoadFonts(*probe, options.FontPath, error);
  EXPECT_EQ(none.Names, Render::NO_FONT);
  EXPECT_EQ(none.Status, Render::NO_FONT);
  EXPECT_NE(error.find("/nonexistent/font.ttf"), std::string::npos);

  auto renderer = Platform::Sdl::SdlRenderer::CreateOffscreen(W, H, error);
  ASSERT_NE(renderer, nullptr) << error;
  const std::string folder = mFolder.MakeFolder("nofont");
  App::View::PngFolderSink sink(*renderer, folder);
  auto view = Record(options, Artless(), *renderer, &sink);
  ASSERT_NE(view, nullptr);
  std::string replay;
  const Trusted::PveBattleOutcome seen = Play(view.get(), replay, 5000);
  ASSERT_NE(seen.Result, nullptr) << seen.Failure;
  const Testing::PngImage image = ReadFrame(folder + "/" + App::View::PngFolderSink::FileName(2));
  ASSERT_TRUE(image.Ok) << image.Error;
  // No status line (neither its strip nor glyphs) and the heroes' bodies
  // in their skins' colours.
  int32_t strip = 0, bodies = 0;
  for (int32_t y = 0; y < H; ++y) {
    for (int32_t x = 0; x < W; ++x) {
      const uint32_t px = image.At(x, y);
      if (y >= H - App::View::Style::STATUS_HEIGHT && Near(px, App::View::Style::STATUS_TEXT, 40)) ++strip;
      for (const char* hero : {"Warden", "Ranger", "Mender"}) bodies += InColourOrGlow(px, SkinColours().at(hero), 2) ? 1 : 0;
    }
  }
  EXPECT_EQ(strip, 0);
  EXPECT_GT(bodies, 100);
}

// The client's battle HUD over the frames: its timer shows the battle's
// whole seconds (or what a timed quest has left of them), and the
// controls stand where their layout puts them.
TEST_F(SessionFrames, TheHudsTimerAndControlsAreWhereTheLayoutPutsThem) {
  constexpr int32_t W = 960, H = 540;
  // The layout's canvas is 1920 x 1080: half a pixel a unit here.
  constexpr float K = float(W) / 1920.0f;
  App::View::ViewOptions options;
  options.FrameEvery = 10;
  options.Width = W;
  options.Height = H;
  std::string error;
  auto renderer = Platform::Sdl::SdlRenderer::CreateOffscreen(W, H, error);
  ASSERT_NE(renderer, nullptr) << error;
  const std::string folder = mFolder.MakeFolder("hud");
  App::View::PngFolderSink sink(*renderer, folder);
  auto view = Record(options, CLIENT_CONTENT_DIR, *renderer, &sink);
  ASSERT_NE(view, nullptr);
  int64_t timers = 0, attacks = 0, rings = 0;
  view->WatchFrames([&](int64_t number, const Client::Battle::View::Viewer& viewer, const Platform::Scene::SceneCamera&) {
    if (viewer.BattleFinished()) return;
    Client::UI::ArvWindowManager* manager = Client::UI::ArvWindowManager::Instance();
    ASSERT_NE(manager, nullptr);
    auto* hud = manager->SearchWindow<Client::Battle::View::BattleHud>(Client::UI::WindowList::BattleHud);
    if (hud == nullptr || hud->scoreboardWidget == nullptr || hud->scoreboardWidget->timeLabel == nullptr) return;
    // The battle's time: frame k shows tick 10 k, 50 ms each; whole
    // seconds, halves to even, "MM:SS".
    const int32_t elapsed = int32_t(std::nearbyint(double(number * 10 * 50) / 1000.0));
    const int32_t max = hud->scoreboardWidget->MaxRemainingTime();
    const int32_t shown = max > 0 ? std::max(0, max - elapsed) : elapsed;
    char clock[16];
    std::snprintf(clock, sizeof clock, "%02d:%02d", shown / 60, shown % 60);
    EXPECT_EQ(hud->scoreboardWidget->timeLabel->text, clock) << "frame " << number;
    ++timers;
    if (number % 5 != 0) return;
    const Testing::PngImage png = ReadFrame(folder + "/" + App::View::PngFolderSink::FileName(number));
    ASSERT_TRUE(png.Ok) << png.Error;
    // The attack button: an opaque #C0392B disc of 220 units at (0.88,
    // 0.78), under its icon (176 units) and its cooldown's shade (#000000
    // at A0): between the icon's rim and its own, the red or the shade;
    // past its rim (and its reload ring's 10 units), not.
    const Render::Color red = Render::Color::Rgb(0xC0, 0x39, 0x2B);
    const auto shade = [](uint8_t v) { return uint8_t(v * (255 - 0xA0) / 255); };
    const Render::Color shaded = Render::Color::Rgb(shade(red.r), shade(red.g), shade(red.b));
    const float ax = 0.88f * W, ay = 0.78f * H;
    const auto attack = std::find_if(hud->arvJoysticks.begin(), hud->arvJoysticks.end(), [](const auto* j) {
      return j->buttonType() == Client::Battle::JoystickButtonType::ATTACK && j->HasAbility();
    });
    if (attack != hud->arvJoysticks.end()) {
      for (float side : {-1.0f, 1.0f}) {
        const uint32_t px = png.At(int32_t(ax + side * 99.0f * K), int32_t(ay));
        EXPECT_TRUE(InColourOrGlow(px, red, 6) || InColourOrGlow(px, shaded, 6)) << "frame " << number << std::hex << " " << px;
        EXPECT_FALSE(Near(png.At(int32_t(ax + side * 135.0f * K), int32_t(ay)), red, 40)) << "frame " << number;
      }
      ++attacks;
    }
    // The move stick's base: a ring of 300 units around (0.17, 0.72) whose
    // band (6 of the sprite's 64) is white at half alpha (#FFFFFF80) over
    // what lies under it; its middle lies 150 - 300 * 3 / 64 units out.
    // Where the picture is one colour just inside and just outside the
    // band, the band is that colour under the white.
    const float mx = 0.17f * W, my = 0.72f * H;
    const float band = (150.0f - 300.0f * 3.0f / 64.0f) * K;
    const uint32_t inside = png.At(int32_t(mx + band - 20.0f * K), int32_t(my));
    const uint32_t outside = png.At(int32_t(mx + band + 20.0f * K), int32_t(my));
    if (inside != outside) return;
    const Render::Color under = Render::Color::Rgb(uint8_t(inside >> 24), uint8_t(inside >> 16), uint8_t(inside >> 8));
    const auto half = [](uint8_t v) { return uint8_t((int32_t(v) * 127 + 255 * 128) / 255); };
    EXPECT_TRUE(Near(png.At(int32_t(mx + band), int32_t(my)), Render::Color::Rgb(half(under.r), half(under.g), half(under.b)), 3))
        << "frame " << number;
    ++rings;
  });
  std::string replay;
  const Trusted::PveBattleOutcome seen = Play(view.get(), replay);
  ASSERT_NE(seen.Result, nullptr) << seen.Failure;
  EXPECT_GT(timers, 20);
  EXPECT_GT(attacks, 3);
  EXPECT_GT(rings, 2);
}
