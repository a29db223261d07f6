// The settings window drawn through the SDL backend offscreen with the
// build's atlas and texts: a volume slider's fill ends where its value's
// share of the track puts it, a ticked option shows its check mark and an
// unticked one none, the chosen graphics quality stands out, and nothing
// of the screen under the panel shows through it.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "client/app/localization/LocalizationController.h"
#include "client/ui/battle/IngameSettingsWindow.h"
#include "client/ui/framework/UIAtlas.h"
#include "client/ui/framework/UICanvas.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/tests/BattleWindowsTestHost.h"
#include "client/app/config/YALGameConfig.h"
#include "platform/image/Png.h"
#include "platform/sdl/SdlRenderer.h"
#include "testing/PngReader.h"
#include "testing/TreePaths.h"
#include "testing/ui/UiRig.h"

namespace settings_png_test {

using namespace Client::UI;
using Client::Battle::View::IngameSettingsWindow;
using Client::YALGameConfig;

constexpr int32_t W = 1920;
constexpr int32_t H = 1080;

// The layout's geometry (content/ui/Layouts.xml, IngameSettings), the
// canvas the screen: the panel of 1200 x 940 in the middle.
constexpr float PANEL_X = (W - 1200) / 2.0f;
constexpr float PANEL_Y = (H - 940) / 2.0f;
// An element of the panel: its centre at anchor `a` of the panel.
constexpr float PanelX(float a) { return PANEL_X + a * 1200.0f; }
constexpr float PanelY(float a) { return PANEL_Y + a * 940.0f; }

struct Rgb {
  int r, g, b;
};

TEST(SettingsPng, TheControlsShowTheirValuesWhereTheLayoutPutsThem) {
  namespace L = Client::Localization;
  // The build's own texts and art, as a run without the bundles has them.
  std::vector<L::LanguageSource> sources;
  for (const char* code : {"en", "de"}) {
    std::ifstream in(std::string(CLIENT_CONTENT_DIR) + "/Localization/" + code + ".json", std::ios::binary);
    sources.push_back(L::LanguageSource::Parse(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>())));
  }
  L::LocalizationManager::UseSources(std::move(sources));
  L::LocalizationManager::SetCurrentLanguage("English", "en");
  L::LocalizationController::InstallTexts();
  std::string error;
  auto renderer = Platform::Sdl::SdlRenderer::CreateOffscreen(W, H, error);
  ASSERT_NE(renderer, nullptr) << error;
  const Platform::Render::FontId font = renderer->LoadFont(Platform::Sdl::DEFAULT_FONT_PATH, 24, error);
  auto& config = YALGameConfig::Data();
  {
    Testing::App::MetaRig meta;
    config.graphicsQuality.SetValue(0);
    config.inGameSoundValue.SetValue(0.5f);
    config.musicValue.SetValue(0.25f);
    config.jumpByJoystick.SetValue(true);
    config.fps60.SetValue(false);
    config.currentLanguage.SetValue("English");
    BattleWindowsTest::FakeHud hud;
    Testing::Ui::UiRig::Options o = BattleWindowsTest::RigOptions();
    o.terms.clear();
    Testing::Ui::UiRig rig(o);
    // The rig puts its own lookup in: the build's texts again.
    L::LocalizationController::InstallTexts();
    UIAtlas::Install(UIAtlas::LoadFolder(CLIENT_CONTENT_DIR, error));
    ASSERT_NE(UIAtlas::Installed(), nullptr) << error;
    ASSERT_TRUE(UIAtlas::Installed()->Upload(*renderer, error)) << error;
    auto* w = rig.Manager().Open<IngameSettingsWindow>(WindowList::IngameSettings);
    ASSERT_NE(w, nullptr);
    w->Init(&hud);
    rig.Run(1.0f);
    Platform::Render::DrawList list;
    UICanvas::Draw(rig.Manager(), list, font);
    renderer->Render(list, Color::Rgb(60, 60, 60));
    std::vector<uint8_t> png;
    Platform::Image::EncodePngRgba(W, H, renderer->Pixels(), renderer->Pitch(), {}, png);
    const Testing::PngImage image = Testing::ReadPng(png);
    ASSERT_TRUE(image.Ok) << image.Error;
    auto at = [&image](float x, float y) {
      const uint32_t p = image.At(int32_t(x), int32_t(y));
      return Rgb{int(p >> 24), int((p >> 16) & 0xFF), int((p >> 8) & 0xFF)};
    };
    // A slider's track (240 wide) centred at 0.62 of its 500-wide row,
    // the row at 0.26 of the panel: it starts 120 left of that centre. The
    // fill covers the value's share of it, gold; beyond, the dark track.
    for (const auto& [row, value] : {std::pair{0.215f, 0.5f}, std::pair{0.34f, 0.25f}}) {
      const float trackLeft = PanelX(0.26f) - 250.0f + 0.62f * 500.0f - 120.0f;
      const float fillEnd = trackLeft + 240.0f * value;
      const float y = PanelY(row);
      const Rgb inside = at(fillEnd - 14.0f, y), beyond = at(fillEnd + 14.0f, y);
      EXPECT_GT(inside.r, 180) << "the fill of " << value;
      EXPECT_GT(inside.g, 140) << "the fill of " << value;
      EXPECT_LT(inside.b, 60) << "the fill of " << value;
      EXPECT_LT(beyond.r, 90) << "the track beyond the fill of " << value;
    }
    // The check mark's corner (20, 35 of 48) of a 40-pixel mark centred at
    // 0.07 of the 500-wide option: white when ticked, the box's dark
    // inside when not.
    auto mark = [&](float row) {
      const float cx = PanelX(0.26f) - 250.0f + 0.07f * 500.0f, cy = PanelY(row);
      return at(cx - 20.0f + 20.0f * 40.0f / 48.0f, cy - 20.0f + 35.0f * 40.0f / 48.0f);
    };
    const Rgb ticked = mark(0.53f), unticked = mark(0.60f);
    EXPECT_GT(ticked.r + ticked.g + ticked.b, 600) << "jump by the stick: ticked";
    EXPECT_LT(unticked.r + unticked.g + unticked.b, 300) << "60 frames: not ticked";
    // The chosen quality, low, is blue; the other two grey-blue.
    const float qy = PanelY(0.43f) - 50.0f + 0.7f * 100.0f;
    const Rgb low = at(PanelX(0.26f) - 250.0f + 0.17f * 500.0f, qy + 14.0f);
    const Rgb high = at(PanelX(0.26f) - 250.0f + 0.83f * 500.0f, qy + 14.0f);
    EXPECT_GT(low.b - low.r, high.b - high.r + 20) << "low " << low.r << "," << low.g << "," << low.b << " high " << high.r
                                                   << "," << high.g << "," << high.b;
    // The panel hides what lies under it: drawn over white instead of the
    // grey, its empty places (the middle between the two columns, the
    // bottom corners' insides) are the same pixels, while the shade
    // beside the panel lets the white through.
    renderer->Render(list, Color::Rgb(255, 255, 255));
    std::vector<uint8_t> overWhite;
    Platform::Image::EncodePngRgba(W, H, renderer->Pixels(), renderer->Pitch(), {}, overWhite);
    const Testing::PngImage white = Testing::ReadPng(overWhite);
    ASSERT_TRUE(white.Ok) << white.Error;
    for (const auto& [x, y] : {std::pair{PanelX(0.5f), PanelY(0.5f)}, std::pair{PanelX(0.5f), PanelY(0.75f)},
                               std::pair{PanelX(0.05f), PanelY(0.95f)}, std::pair{PanelX(0.95f), PanelY(0.9f)}}) {
      EXPECT_EQ(white.At(int32_t(x), int32_t(y)), image.At(int32_t(x), int32_t(y))) << x << "," << y;
    }
    EXPECT_NE(white.At(int32_t(PANEL_X - 40.0f), int32_t(H / 2)), image.At(int32_t(PANEL_X - 40.0f), int32_t(H / 2)));
    EXPECT_EQ(rig.Text("IngameSettings/panel/soundVolume/value"), "50%");
    EXPECT_EQ(rig.Text("IngameSettings/panel/quality/low/caption"), "Low");
    // German from the languages window: the window behind speaks it at
    // once, the list ticks the chosen language only.
    rig.Manager().Open(WindowList::LanguagesWindow);
    rig.Run(0.5f);
    L::LocalizationController::SetCurrentLanguage("German");
    EXPECT_EQ(rig.Text("IngameSettings/panel/title"), "Einstellungen");
    EXPECT_EQ(rig.Text("IngameSettings/panel/quality/low/caption"), "Niedrig");
    EXPECT_EQ(rig.Text("LanguagesWindow/panel/title"), "Sprache");
    int32_t chosen = 0;
    for (const char* item : {"language0", "language1"}) {
      const std::string path = std::string("LanguagesWindow/panel/list/content/") + item;
      const UIElement* check = rig.Find(path + "/check");
      ASSERT_NE(check, nullptr) << path;
      if (check->activeSelf) {
        ++chosen;
        EXPECT_EQ(rig.Text(path + "/label"), "Deutsch");
      }
    }
    EXPECT_EQ(chosen, 1);
    rig.Manager().Close(w, true);
    UIAtlas::Install(nullptr);
  }
  L::LocalizationController::UninstallTexts();
  L::LocalizationManager::UseSources({});
  L::LocalizationManager::SetCurrentLanguage("", "");
  config.graphicsQuality.SetValue(2);
}

}  // namespace settings_png_test
