// The interface's atlas: its index and page read (a fault names what is
// wrong), an image of an atlas sprite drawn as that part of the page and
// tinted by the image's colour, a sliced one with its edges kept, the
// build's atlas knowing every image the layouts name.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "client/ui/framework/GraphicsQuality.h"
#include "client/ui/framework/UIAtlas.h"
#include "client/ui/framework/UICanvas.h"
#include "client/ui/framework/WindowLayouts.h"
#include "client/app/config/YALGameConfig.h"
#include "platform/image/Png.h"
#include "platform/sdl/SdlRenderer.h"
#include "testing/LogCapture.h"
#include "testing/PngReader.h"
#include "testing/TreePaths.h"
#include "testing/ui/UiRig.h"

using namespace Client::UI;
using Testing::Ui::UiRig;

namespace {

constexpr int32_t W = 1920;
constexpr int32_t H = 1080;

// A page of 32 x 16: "quad" a 2 x 2 sprite of four colours at (1, 1);
// "box" a 12 x 12 one at (4, 4) whose nine parts of 4 x 4 (its slice) each
// have a colour of their own; "flat" a 12 x 12 one at (18, 2) of one
// colour, sliced like "box", with clear pixels around it.
constexpr std::array<Color, 4> QUAD = {Color::Rgb(200, 100, 50), Color::Rgb(10, 220, 30), Color::Rgb(40, 60, 250),
                                       Color::Rgb(250, 250, 0)};
Color Part(int32_t column, int32_t row) {
  return Color::Rgb(static_cast<uint8_t>(30 + column * 100), static_cast<uint8_t>(30 + row * 100), 128);
}

constexpr Color FLAT = Color::Rgb(60, 170, 90);

std::vector<uint8_t> Page() {
  std::vector<uint8_t> rgba(32 * 16 * 4, 0);
  auto put = [&rgba](int32_t x, int32_t y, Color c) {
    uint8_t* p = &rgba[static_cast<size_t>((y * 32 + x) * 4)];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = 255;
  };
  for (int32_t i = 0; i < 4; ++i) put(1 + i % 2, 1 + i / 2, QUAD[static_cast<size_t>(i)]);
  for (int32_t y = 0; y < 12; ++y) {
    for (int32_t x = 0; x < 12; ++x) put(4 + x, 4 + y, Part(x / 4, y / 4));
  }
  for (int32_t y = 0; y < 12; ++y) {
    for (int32_t x = 0; x < 12; ++x) put(18 + x, 2 + y, FLAT);
  }
  return Platform::Image::EncodePngRgba(32, 16, rgba);
}

const char* const INDEX = R"({"page": "p.png", "width": 32, "height": 16, "sprites": {
  "quad": {"x": 1, "y": 1, "w": 2, "h": 2},
  "box": {"x": 4, "y": 4, "w": 12, "h": 12, "slice": [4, 4, 4, 4]},
  "flat": {"x": 18, "y": 2, "w": 12, "h": 12, "slice": [4, 4, 4, 4]}}})";

// "flat" stretched over a rectangle whose edges and slice lines all fall
// between pixels: 301.3 x 121.7 canvas units (pixels here) about 1200.45,
// 700.35.
constexpr float FLAT_X = 1200.45f, FLAT_Y = 700.35f, FLAT_W = 301.3f, FLAT_H = 121.7f;

std::string Fault(const std::string& index, const std::vector<uint8_t>& png) {
  try {
    UIAtlas::Parse(index, png);
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(read)";
}

class Pictures final : public ArvBaseWindow {
 public:
  Pictures() : ArvBaseWindow("Pictures") {
    root().SetStretch();
    auto image = [this](const char* name, const char* sprite, Vec2 at, Vec2 size, Color color) {
      UIElement& e = root().AddChild(name);
      e.SetFixed(at, size);
      e.hasImage = true;
      e.sprite = sprite;
      e.color = color;
    };
    // Centres at canvas points; the canvas is the screen here.
    image("plain", "quad", Vec2{150.0f / W, 150.0f / H}, Vec2{100.0f, 100.0f}, Color::Rgb(255, 255, 255));
    image("tinted", "quad", Vec2{350.0f / W, 150.0f / H}, Vec2{100.0f, 100.0f}, Color::Rgb(128, 128, 128));
    image("sliced", "box", Vec2{550.0f / W, 460.0f / H}, Vec2{300.0f, 120.0f}, Color::Rgb(255, 255, 255));
    image("unknown", "none", Vec2{1000.0f / W, 150.0f / H}, Vec2{100.0f, 100.0f}, Color::Rgb(9, 99, 199));
    image("flat", "flat", Vec2{FLAT_X / W, FLAT_Y / H}, Vec2{FLAT_W, FLAT_H}, Color::Rgb(255, 255, 255));
  }
};

Color Pixel(const Testing::PngImage& image, int32_t x, int32_t y) {
  const uint32_t p = image.At(x, y);
  return Color::Rgb(static_cast<uint8_t>(p >> 24), static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8));
}

bool Near(Color a, Color b, int tolerance = 2) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

std::string Str(Color c) { return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b); }

}  // namespace

TEST(UiAtlas, TheIndexAndPageReadAndAFaultIsNamed) {
  const std::vector<uint8_t> page = Page();
  const std::unique_ptr<UIAtlas> atlas = UIAtlas::Parse(INDEX, page);
  ASSERT_NE(atlas->Find("box"), nullptr);
  EXPECT_TRUE(atlas->Find("box")->Sliced());
  EXPECT_FALSE(atlas->Find("quad")->Sliced());
  EXPECT_EQ(atlas->PixelAt("quad", 1, 0), 0x0ADC1EFFu);
  EXPECT_EQ(atlas->PixelAt("quad", 2, 0), 0u) << "outside the sprite";
  const std::vector<std::pair<std::string, std::string>> cases{
      {"nope", "the atlas index is not JSON"},
      {R"({"width": 32, "height": 16})", "the atlas index wants width, height and sprites"},
      {R"({"width": 8, "height": 16, "sprites": {}})", "the atlas page is not of the index's size"},
      {R"({"width": 32, "height": 16, "sprites": {"a": {"x": 26, "y": 0, "w": 8, "h": 2}}})",
       "the atlas sprite 'a''s w is out of range"},
      {R"({"width": 32, "height": 16, "sprites": {"a": {"x": 0, "y": 0, "w": 8, "h": 8, "slice": [4, 0, 4, 0]}}})",
       "the atlas sprite 'a''s slice leaves no middle"},
      {R"({"width": 32, "height": 16, "sprites": {"a": {"x": 0, "y": 0}}})", "the atlas sprite 'a' wants x, y, w and h"},
  };
  for (const auto& [index, reason] : cases) EXPECT_EQ(Fault(index, page).substr(0, reason.size()), reason) << index;
  EXPECT_EQ(Fault(INDEX, {1, 2, 3}).rfind("the atlas page does not read", 0), 0u);
}

// Each part of the page lands where the image's rectangle puts it: a 2 x 2
// sprite over 100 x 100 pixels is four squares of 50 (sprites scale by the
// nearest pixel at low quality), tinted by the image's colour; a sliced
// sprite keeps its 4-pixel edges and stretches its middle; an image whose
// sprite the atlas lacks is its plain colour.
TEST(UiAtlas, AnImageOfAnAtlasSpriteIsDrawnFromThePage) {
  Client::YALGameConfig::Data().graphicsQuality.SetValue(0);
  UiRig::Options o;
  o.width = W;
  o.height = H;
  o.windows = [](ArvWindowSettings& s) {
    ArvWindowSettings::Entry e;
    e.id = 900;
    e.name = "Pictures";
    e.windowTemplate = [] { return std::unique_ptr<ArvBaseWindow>(new Pictures()); };
    s.data.push_back(std::move(e));
  };
  UiRig rig(o);
  std::string error;
  auto renderer = Platform::Sdl::SdlRenderer::CreateOffscreen(W, H, error);
  ASSERT_NE(renderer, nullptr) << error;
  UIAtlas::Install(UIAtlas::Parse(INDEX, Page()));
  ASSERT_TRUE(UIAtlas::Installed()->Upload(*renderer, error)) << error;
  rig.Manager().Open(900);
  rig.Run(0.2f);
  Platform::Render::DrawList list;
  UICanvas::Draw(rig.Manager(), list, Platform::Render::NO_FONT);
  renderer->Render(list, Color::Rgb(0, 0, 0));
  std::vector<uint8_t> png;
  Platform::Image::EncodePngRgba(W, H, renderer->Pixels(), renderer->Pitch(), {}, png);
  const Testing::PngImage image = Testing::ReadPng(png);
  ASSERT_TRUE(image.Ok) << image.Error;
  struct Case {
    int32_t x, y;
    Color expected;
    const char* why;
  };
  auto tint = [](Color c) { return Color::Rgb(uint8_t(c.r * 128 / 255), uint8_t(c.g * 128 / 255), uint8_t(c.b * 128 / 255)); };
  const std::vector<Case> cases{
      // "plain" spans 100..200 both ways.
      {125, 125, QUAD[0], "top left square"},
      {175, 125, QUAD[1], "top right square"},
      {125, 175, QUAD[2], "bottom left square"},
      {175, 175, QUAD[3], "bottom right square"},
      {325, 130, tint(QUAD[0]), "tinted: the colour times the page's"},
      {375, 180, tint(QUAD[3]), "tinted, bottom right"},
      // "sliced" spans 400..700 and 400..520: edges of 4 pixels.
      {401, 401, Part(0, 0), "the top left corner"},
      {550, 401, Part(1, 0), "the top edge, stretched"},
      {698, 402, Part(2, 0), "the top right corner"},
      {401, 460, Part(0, 1), "the left edge"},
      {550, 460, Part(1, 1), "the middle"},
      {698, 518, Part(2, 2), "the bottom right corner"},
      {550, 518, Part(1, 2), "the bottom edge"},
      {1000, 150, Color::Rgb(9, 99, 199), "a sprite the atlas lacks: the plain colour"},
      {300, 300, Color::Rgb(0, 0, 0), "nothing"},
  };
  for (const Case& c : cases) {
    const Color got = Pixel(image, c.x, c.y);
    EXPECT_TRUE(Near(got, c.expected)) << c.why << " at " << c.x << "," << c.y << ": " << Str(got) << " not "
                                       << Str(c.expected);
  }
  // Every texel of "flat" is one colour, so every pixel its nine parts
  // cover whole shows it: across the slice lines (4 pixels in from each
  // side) no column or row of the background's black shows between two
  // parts. The outermost pixels, which the rectangle covers only in part,
  // are left out.
  const int32_t left = int32_t(std::ceil(FLAT_X - FLAT_W * 0.5f)), right = int32_t(std::floor(FLAT_X + FLAT_W * 0.5f));
  const int32_t top = int32_t(std::ceil(FLAT_Y - FLAT_H * 0.5f)), bottom = int32_t(std::floor(FLAT_Y + FLAT_H * 0.5f));
  int32_t seams = 0;
  for (int32_t y = top + 1; y < bottom - 1; ++y) {
    for (int32_t x = left + 1; x < right - 1; ++x) {
      const Color got = Pixel(image, x, y);
      if (!Near(got, FLAT, 3) && seams++ < 4) ADD_FAILURE() << "a seam of the sliced sprite at " << x << "," << y << ": " << Str(got);
    }
  }
  EXPECT_EQ(seams, 0);
  UIAtlas::Install(nullptr);
  Client::YALGameConfig::Data().graphicsQuality.SetValue(2);
}

// The build's atlas names every image the built-in layouts name (beside
// their own drawn shapes): no window is told of an unknown sprite.
TEST(UiAtlas, TheBuildsAtlasKnowsEveryImageOfTheLayouts) {
  std::string error;
  std::unique_ptr<UIAtlas> atlas = UIAtlas::LoadFolder(CLIENT_CONTENT_DIR, error);
  ASSERT_NE(atlas, nullptr) << error;
  EXPECT_GT(atlas->Names().size(), 100u);
  WindowLayouts::Clear();
  UIAtlas::Install(std::move(atlas));
  WindowLayouts::LoadBuiltin();
  Testing::LogCapture log;
  for (const std::string& name : WindowLayouts::Names()) {
    UIElement root(name);
    WindowLayouts::Build(name, root);
  }
  for (const std::string& line : log.Texts()) {
    EXPECT_EQ(line.find("unknown sprite"), std::string::npos) << line;
  }
  UIAtlas::Install(nullptr);
  WindowLayouts::Clear();
}
