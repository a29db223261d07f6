// The sample mission through the client's battle session with its view
// into PNG files, as --frames plays it: the session prints the battle it
// plays unseen (the same digest), a frame is kept every N ticks, and in
// the pictures the controlled hero's body has its skin's colour where the
// test's own projection of its node through the battle camera puts it,
// and its overhead bar is filled in proportion to its health.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "app/SessionRun.h"
#include "app/view/BattleView.h"
#include "app/view/ScenePainter.h"
#include "app/view/SessionView.h"
#include "battle/trusted/content/FolderResourcesProvider.h"
#include "client/ui/battle/BattleCamera.h"
#include "client/ui/battle/IngameUnitUI.h"
#include "client/ui/battle/Viewer.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "core/time/UnixTime.h"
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
      {"Warden", Render::Color::Rgb(80, 120, 200)}, {"Ranger", Render::Color::Rgb(60, 170, 90)},
      {"Mender", Render::Color::Rgb(220, 200, 90)}};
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

class SessionFrames : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(mContent.Loaded()); }

  Trusted::PveBattleOutcome Play(App::View::ISessionView* view, std::string& replay) {
    Trusted::PveBattleStart start = mContent.Start();
    if (view != nullptr) start.Descriptions = view->Descriptions();
    ClientApp::SessionOptions options;
    options.Seed = 1;
    options.Clock = Shared::UnixTime::UnixTimeToDateTime(1767225600);
    options.View = view;
    return ClientApp::PlaySession(start, options, mProvider, replay);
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
