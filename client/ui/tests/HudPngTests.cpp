// The battle HUD drawn through the SDL backend offscreen and read back as
// PNG pixels: an overhead bar's fill in proportion to health, and the
// controls of the battle HUD window where their layout puts them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "client/ui/battle/BattleHud.h"
#include "client/ui/battle/ElementsVisibilityController.h"
#include "client/ui/battle/HudWindows.h"
#include "client/ui/battle/IngameUnitUI.h"
#include "client/ui/framework/UICanvas.h"
#include "client/ui/framework/WindowList.h"
#include "platform/image/Png.h"
#include "platform/scene/SceneCamera.h"
#include "platform/sdl/SdlRenderer.h"
#include "testing/PngReader.h"
#include "testing/battle/AimWorld.h"
#include "testing/ui/UiRig.h"

namespace {

using namespace Client::Battle::View;
using Client::UI::Color;
using Platform::Engine::Vector3;
using Shared::Battle::Common::PlayerRole;
using Shared::Battle::Common::UnitClassType;
using Testing::Aiming::AimUnit;
using Testing::Ui::UiRig;

constexpr int32_t W = 960;
constexpr int32_t H = 540;
// The canvas is 1920 x 1080: half a pixel a unit.
constexpr float K = 0.5f;
constexpr Color GREY = Color::Rgb(100, 100, 100);

struct Picture {
  std::unique_ptr<Platform::Sdl::SdlRenderer> renderer;
  Testing::PngImage image;
  Picture() {
    std::string error;
    renderer = Platform::Sdl::SdlRenderer::CreateOffscreen(W, H, error);
    EXPECT_NE(renderer, nullptr) << error;
  }
  bool Draw(Client::UI::ArvWindowManager& m) {
    if (!renderer) return false;
    Platform::Render::DrawList list;
    Client::UI::UICanvas::Draw(m, list, Platform::Render::NO_FONT);
    renderer->Render(list, GREY);
    std::vector<uint8_t> png;
    Platform::Image::EncodePngRgba(W, H, renderer->Pixels(), renderer->Pitch(), {}, png);
    image = Testing::ReadPng(png);
    return image.Ok;
  }
  Color At(float x, float y) const {
    const uint32_t p = image.At(int32_t(x), int32_t(y));
    return Color::Rgb(uint8_t(p >> 24), uint8_t(p >> 16), uint8_t(p >> 8));
  }
};

bool Near(Color a, Color b, int tolerance = 1) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}
std::string Str(Color c) { return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b); }

// `under` seen through black at `alpha` of 255.
Color Shaded(Color under, int alpha) {
  auto f = [alpha](uint8_t v) { return uint8_t(v * (255 - alpha) / 255); };
  return Color::Rgb(f(under.r), f(under.g), f(under.b));
}

class HudPng : public ::testing::Test {
 protected:
  void SetUp() override {
    UiRig::Options o;
    o.width = W;
    o.height = H;
    o.windows = [](Client::UI::ArvWindowSettings& s) { HudWindows::AddTo(s); };
    rig = std::make_unique<UiRig>(o);
    // World (0, 0) at the middle of the screen.
    node.localPosition = Vector3(0, 0, -10);
    camera.orthographicSize = 5.0f;
    camera.pixelWidth = W;
    camera.pixelHeight = H;
    IngameUnitUI::BattleCamera() = &camera;
  }
  void TearDown() override {
    IngameUnitUI::BattleCamera() = nullptr;
    rig.reset();
  }
  std::unique_ptr<UiRig> rig;
  Platform::Scene::SceneNode node{"camera"};
  Platform::Scene::SceneCamera camera{node};
  Picture picture;
};

// An enemy's bar (110 x 14 units, #000000A0 behind a #E74C3C fill) centred
// over the unit, standing on its anchor: the fill reaches health / max
// health of the bar's width.
TEST_F(HudPng, AnOverheadBarsFillIsItsShareOfHealth) {
  auto* layer = rig->Manager().Open<IngameUnitUI>(Client::UI::WindowList::IngameUnitUI);
  ASSERT_NE(layer, nullptr);
  // A hero of the other side (a rising health leaves no hit trail).
  AimUnit enemy(7, PlayerRole(1, 0), UnitClassType::Hero, Geom2d::Vector::Zero);
  IngameUnitUIWidget* widget = layer->Create(enemy, UnitRole::Enemy);
  ASSERT_NE(widget, nullptr);
  const Color fill = Color::Rgb(0xE7, 0x4C, 0x3C);
  const Color back = Shaded(GREY, 0xA0);
  // The middle row of the bar, which stands on the anchor (its pivot is
  // its bottom's middle).
  const float half = 55.0f * K, left = W / 2.0f - half, y = H / 2.0f - 7.0f * K;
  for (int32_t health : {25, 50, 80}) {
    widget->SetHpProgress(health, 100, 0, 0);
    widget->UpdatePosition(Vector3(0, 0, 0), &camera);
    rig->Frame();
    ASSERT_TRUE(picture.Draw(rig->Manager()));
    const float edge = left + 2.0f * half * float(health) / 100.0f;
    EXPECT_TRUE(Near(picture.At(left + 1.5f, y), fill)) << health << ": " << Str(picture.At(left + 1.5f, y));
    EXPECT_TRUE(Near(picture.At(edge - 1.5f, y), fill)) << health << ": " << Str(picture.At(edge - 1.5f, y));
    EXPECT_TRUE(Near(picture.At(edge + 1.5f, y), back)) << health << ": " << Str(picture.At(edge + 1.5f, y));
    EXPECT_TRUE(Near(picture.At(left + 2.0f * half - 1.5f, y), back)) << health;
    // Beside the bar and above it: the screen.
    EXPECT_TRUE(Near(picture.At(left - 2.0f, y), GREY)) << health;
    EXPECT_TRUE(Near(picture.At(W / 2.0f, y - 7.0f * K - 2.0f), GREY)) << health;
  }
}

// The battle HUD's controls once shown: the move stick's ring (300 units,
// its band 6 of the sprite's 64, white at half alpha) around (0.17, 0.72)
// with the screen inside it, the attack button's opaque #C0392B disc of
// 220 units at (0.88, 0.78).
TEST_F(HudPng, TheControlsStandWhereTheLayoutPutsThem) {
  auto* hud = rig->Manager().Open<BattleHud>(Client::UI::WindowList::BattleHud);
  ASSERT_NE(hud, nullptr);
  ElementsVisibilityController visibility([](const std::string&) {});
  hud->Init(visibility, nullptr);
  rig->Frame();
  ASSERT_TRUE(picture.Draw(rig->Manager()));
  const float ax = 0.88f * W, ay = 0.78f * H, ar = 110.0f * K;
  // Hidden until the battle shows them.
  EXPECT_TRUE(Near(picture.At(ax, ay), GREY)) << Str(picture.At(ax, ay));
  for (int32_t element : {HUDElement::JoystickMove, HUDElement::JoystickAttack}) visibility.ShowElement(element);
  rig->Frame();
  ASSERT_TRUE(picture.Draw(rig->Manager()));
  const Color red = Color::Rgb(0xC0, 0x39, 0x2B);
  EXPECT_TRUE(Near(picture.At(ax, ay), red)) << Str(picture.At(ax, ay));
  EXPECT_TRUE(Near(picture.At(ax - ar * 0.9f, ay), red));
  EXPECT_TRUE(Near(picture.At(ax, ay + ar * 0.9f), red));
  EXPECT_TRUE(Near(picture.At(ax + ar * 1.2f, ay), GREY));
  const float mx = 0.17f * W, my = 0.72f * H;
  const float band = (150.0f - 300.0f * 3.0f / 64.0f) * K;
  auto over = [](uint8_t under) { return uint8_t((int(under) * 127 + 255 * 128) / 255); };
  const Color ring = Color::Rgb(over(GREY.r), over(GREY.g), over(GREY.b));
  for (const auto& [dx, dy] : {std::pair{band, 0.0f}, {-band, 0.0f}, {0.0f, band}, {0.0f, -band}}) {
    EXPECT_TRUE(Near(picture.At(mx + dx, my + dy), ring, 3)) << dx << "," << dy << ": " << Str(picture.At(mx + dx, my + dy));
  }
  EXPECT_TRUE(Near(picture.At(mx + 150.0f * K * 1.1f, my), GREY));
  EXPECT_TRUE(Near(picture.At(mx + band * 0.7f, my), GREY)) << Str(picture.At(mx + band * 0.7f, my));
}

}  // namespace
