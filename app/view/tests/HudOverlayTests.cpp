// The client's battle HUD over the frames of the sample battle: the battle
// and its digest stay as without it; the timer shows the battle's whole
// seconds; every unit that lost health since the last frame has its number
// flying; and the controls stand where their layout puts them, read back
// from the PNG files.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/view/BattlePicture.h"
#include "app/view/BattleView.h"
#include "app/view/HudOverlay.h"
#include "battle/trusted/world/TrustedLogic.h"
#include "client/ui/battle/BattleHud.h"
#include "client/ui/battle/IngameUnitUI.h"
#include "platform/sdl/SdlRenderer.h"
#include "testing/LogCapture.h"
#include "testing/PngReader.h"
#include "testing/TempFolder.h"
#include "testing/trusted/SampleContent.h"

namespace {

namespace Trusted = Shared::Battle::Trusted;
namespace Render = Platform::Render;
using App::View::BattleView;
using App::View::FrameRecorder;
using App::View::HudOverlay;

constexpr int32_t W = 960;
constexpr int32_t H = 540;
// The layout's canvas is 1920 x 1080: half a pixel a unit here.
constexpr float K = float(W) / 1920.0f;

Trusted::PveHostOptions Options(int64_t timeLimitMs) {
  Trusted::PveHostOptions options;
  options.Seed = 1;
  options.TimeLimitMs = timeLimitMs;
  return options;
}

// "MM:SS" of whole seconds, halves to even.
std::string Clock(int64_t ticks) {
  const double seconds = std::nearbyint(double(ticks * Trusted::PveHostOptions::TICK_MS) / 1000.0);
  const int32_t s = int32_t(seconds);
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d", s / 60, s % 60);
  return text;
}

bool Near(uint32_t packed, Render::Color c, int tolerance) {
  const int r = int(packed >> 24 & 0xFF), g = int(packed >> 16 & 0xFF), b = int(packed >> 8 & 0xFF);
  return std::abs(r - c.r) <= tolerance && std::abs(g - c.g) <= tolerance && std::abs(b - c.b) <= tolerance;
}

class HudFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(mContent.Loaded()) << (mContent.Errors.empty() ? "a data file is missing" : mContent.Errors[0]);
  }
  Testing::LogCapture mLog;
  Testing::Trusted::SampleContent mContent{CLIENT_CONTENT_DIR};
  Testing::TempFolder mFolder{"client-hud-frames"};
};

TEST_F(HudFrames, TheHudReadsTheBattleAndLeavesItAsItIs) {
  Trusted::AsyncPveBattleHost plain(mContent.Start(), Options(60000));
  const Trusted::PveBattleOutcome headless = plain.Run();
  ASSERT_NE(headless.Result, nullptr) << headless.Failure;

  std::string error;
  auto renderer = Platform::Sdl::SdlRenderer::CreateOffscreen(W, H, error);
  ASSERT_NE(renderer, nullptr) << error;
  const Trusted::PveBattleStart start = mContent.Start();
  BattleView view(App::View::ViewScene{start.Map, start.Descriptions, "sample", {}});
  view.SetFonts(App::View::BattlePicture::LoadFonts(*renderer, Platform::Sdl::DEFAULT_FONT_PATH, error));
  HudOverlay hud(W, H);
  ASSERT_TRUE(hud.Ready());
  view.SetHud(&hud);
  Trusted::PveHostOptions options = Options(60000);
  view.Attach(options);
  Trusted::AsyncPveBattleHost host(start, std::move(options));
  const std::string folder = mFolder.MakeFolder("hud");
  App::View::PngFolderSink sink(*renderer, folder);
  FrameRecorder recorder(view, *renderer, 10, &sink);

  std::map<int32_t, int32_t> before;
  int64_t framesWithHits = 0, numbersSeen = 0, pixelFrames = 0;
  recorder.OnFrame = [&](int64_t number, Trusted::AsyncPveBattleHost& h) {
    // The timer: the battle's whole seconds.
    Client::Battle::View::BattleHud* battleHud = hud.Hud();
    ASSERT_NE(battleHud->scoreboardWidget, nullptr);
    ASSERT_NE(battleHud->scoreboardWidget->timeLabel, nullptr);
    EXPECT_EQ(battleHud->scoreboardWidget->timeLabel->text, Clock(h.Ticks())) << "frame " << number;

    // The health each unit lost since the last frame is flying as a number
    // (the ring holds eight; frames with more hits are not counted).
    std::map<int32_t, int32_t> now;
    std::multiset<std::string> lost;
    for (Trusted::IUnitImpl* unit : h.World()->UnitRepository().All()) {
      const int32_t health = unit->IsAlive() ? unit->Health() : 0;
      now[unit->Id().mId] = health;
      auto it = before.find(unit->Id().mId);
      if (it != before.end() && it->second > health) lost.insert(std::to_string(it->second - health));
    }
    before.swap(now);
    if (!lost.empty() && lost.size() <= size_t(Client::Battle::View::IngameUnitUI::MAX_DAMAGE_WIDGETS)) {
      ++framesWithHits;
      std::multiset<std::string> flying;
      for (const auto* d : hud.UnitUi()->Damages()) {
        if (d != nullptr && d->Running()) flying.insert(d->text->text);
      }
      for (const std::string& amount : lost) {
        EXPECT_GT(flying.count(amount), 0u) << "frame " << number << ": " << amount;
        numbersSeen += flying.count(amount) > 0 ? 1 : 0;
      }
    }

    if (number % 20 != 1) return;
    const Testing::PngImage image = Testing::ReadPng(Testing::TempFolder::Read(folder + "/" + App::View::PngFolderSink::FileName(number)));
    ASSERT_TRUE(image.Ok);
    ++pixelFrames;
    // The attack button: an opaque #C0392B disc of 220 units at (0.88, 0.78).
    const int32_t ax = int32_t(0.88f * W), ay = int32_t(0.78f * H);
    const float ar = 110.0f * K;
    EXPECT_TRUE(Near(image.At(ax, ay), Render::Color::Rgb(0xC0, 0x39, 0x2B), 1)) << "frame " << number;
    EXPECT_TRUE(Near(image.At(ax + int32_t(ar * 0.8f), ay), Render::Color::Rgb(0xC0, 0x39, 0x2B), 1));
    EXPECT_FALSE(Near(image.At(ax + int32_t(ar * 1.25f), ay), Render::Color::Rgb(0xC0, 0x39, 0x2B), 40));
    // The move stick's base: a ring of 300 units around (0.17, 0.72) whose
    // band (6 of the sprite's 64) is white at half alpha over the level's
    // background; the middle of the band lies 150 - 300 * 3 / 64 units out.
    const float mx = 0.17f * W, my = 0.72f * H;
    const float band = (150.0f - 300.0f * 3.0f / 64.0f) * K;
    const Render::Color bg = App::View::Style::BACKGROUND;
    auto over = [](uint8_t under) { return uint8_t((int(under) * 127 + 255 * 128) / 255); };
    const Render::Color ring = Render::Color::Rgb(over(bg.r), over(bg.g), over(bg.b));
    EXPECT_TRUE(Near(image.At(int32_t(mx + band), int32_t(my)), ring, 3)) << "frame " << number;
    EXPECT_TRUE(Near(image.At(int32_t(mx), int32_t(my + band)), ring, 3)) << "frame " << number;
  };
  Trusted::PveBattleOutcome outcome;
  ASSERT_TRUE(recorder.Run(host, outcome, error)) << error;
  EXPECT_EQ(outcome.Digest, headless.Digest);
  EXPECT_EQ(outcome.Ticks, headless.Ticks);
  EXPECT_GT(framesWithHits, 0);
  EXPECT_GT(numbersSeen, 0);
  EXPECT_GT(pixelFrames, 3);
  view.SetHud(nullptr);
}

}  // namespace
