#include <gtest/gtest.h>

#include <cstdlib>

#include "client/ui/framework/ArvScroll.h"
#include "client/ui/framework/Popups.h"
#include "client/ui/framework/UICanvas.h"
#include "client/ui/framework/UIColors.h"
#include "client/ui/framework/WaitingSpinnerWindow.h"
#include "client/ui/tests/UiTestWindows.h"
#include "platform/image/Png.h"
#include "platform/sdl/SdlRenderer.h"
#include "testing/PngReader.h"
#include "testing/screens/LayoutGeometry.h"
#include "testing/ui/UiRig.h"

using namespace Client::UI;
using Platform::Sdl::SdlRenderer;
using Testing::Ui::UiRig;

namespace {

constexpr int32_t W = 960;
constexpr int32_t H = 540;
constexpr Color MARK = Color::Rgb(220, 30, 30);

// An ordinary window with a red mark at the bottom right, away from the
// full-screen window's own button.
class MarkWindow final : public ArvBaseWindow {
 public:
  MarkWindow() : ArvBaseWindow("Mark") {
    root().SetStretch();
    UIElement& mark = root().AddChild("mark");
    mark.SetFixed(Vec2{0.8f, 0.8f}, Vec2{200.0f, 200.0f});
    mark.hasImage = true;
    mark.color = MARK;
  }
};

class Row final : public ArvAbstractScrollItem {
 public:
  explicit Row(UIElement& content) : ArvAbstractScrollItem(content, "row", Vec2{600.0f, 100.0f}) {
    RectTransform().hasImage = true;
  }
};

class ColourList final : public ArvBaseWindow, public IMiniArvScrollDataSource<Row> {
 public:
  ColourList() : ArvBaseWindow("ColourList") {
    root().SetStretch();
    UIElement& view = root().AddChild("view");
    view.SetFixed(Vec2{0.5f, 0.5f}, Vec2{600.0f, 400.0f});
    view.hasImage = true;
    view.color = UIColors::black;
    scroll = &AddWidget<ArvVerticalScroll>(view);
    UIElement& content = scroll->content();
    ArvAbstractScrollInitializer<Row>::OnAwake(*this, this, *scroll, [&content] { return std::make_unique<Row>(content); });
  }
  int32_t GetCount() override { return 50; }
  void Refresh(Row& item, int32_t index) override {
    item.RectTransform().color = Color::Rgb(static_cast<uint8_t>(index * 20), 100, static_cast<uint8_t>(255 - index * 20));
  }
  ArvVerticalScroll* scroll = nullptr;
};

UiRig::Options Windows() {
  UiRig::Options o;
  o.width = W;
  o.height = H;
  o.windows = [](ArvWindowSettings& s) {
    UiTest::AddPlain(s, 700, "Full", true);
    ArvWindowSettings::Entry mark;
    mark.id = 701;
    mark.name = "Mark";
    mark.windowTemplate = [] { return std::unique_ptr<ArvBaseWindow>(new MarkWindow()); };
    s.data.push_back(std::move(mark));
    ArvWindowSettings::Entry list;
    list.id = 702;
    list.name = "ColourList";
    list.windowTemplate = [] { return std::unique_ptr<ArvBaseWindow>(new ColourList()); };
    s.data.push_back(std::move(list));
  };
  return o;
}

struct Frame {
  std::unique_ptr<SdlRenderer> renderer;
  Platform::Render::FontId font = 0;
  Testing::PngImage image;

  Frame() {
    std::string error;
    renderer = SdlRenderer::CreateOffscreen(W, H, error);
    EXPECT_NE(renderer, nullptr) << error;
    if (renderer) font = renderer->LoadFont(Platform::Sdl::DEFAULT_FONT_PATH, 14, error);
  }
  // Draws the UI offscreen, encodes it to PNG and reads it back.
  bool Draw(ArvWindowManager& m) {
    if (!renderer) return false;
    Platform::Render::DrawList list;
    UICanvas::Draw(m, list, font);
    renderer->Render(list, Color::Rgb(0, 0, 0));
    std::vector<uint8_t> png;
    Platform::Image::EncodePngRgba(W, H, renderer->Pixels(), renderer->Pitch(), {}, png);
    image = Testing::ReadPng(png);
    return image.Ok;
  }
  Color At(int32_t x, int32_t y) const {
    const uint32_t p = image.At(x, y);
    return Color{static_cast<uint8_t>(p >> 24), static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8),
                 static_cast<uint8_t>(p)};
  }
};

bool Near(Color a, Color b, int tolerance = 2) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

std::string Str(Color c) {
  return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," + std::to_string(c.a);
}

// `top` at its alpha over an opaque `under`.
Color Over(Color top, Color under) {
  auto f = [&](uint8_t t, uint8_t u) { return static_cast<uint8_t>((t * top.a + u * (255 - top.a) + 127) / 255); };
  return Color::Rgb(f(top.r, under.r), f(top.g, under.g), f(top.b, under.b));
}

}  // namespace

TEST(UiPng, AlertOverAFullscreenWindowThenTheSpinnerOnTop) {
  UiRig rig(Windows());
  Frame frame;
  rig.Manager().Open(701);
  rig.Manager().Open(700);
  BasePopupWindow::ShowAlert("Title", "Text", "OK");
  rig.Run(0.5f);
  ASSERT_TRUE(frame.Draw(rig.Manager()));
  // Canvas units are half a pixel here (960 wide over 1920); where things
  // are and their colours come from the alert's layout.
  const Testing::Screens::LayoutGeometry layout;
  const auto submit = layout.Find("AlertWindow/panel/submit");
  const auto panel = layout.Find("AlertWindow/panel");
  const auto shade = layout.Find("AlertWindow/shade");
  ASSERT_TRUE(submit && panel && shade && submit->color && panel->color && shade->color);
  constexpr float K = 0.5f;
  // The submit button away from its caption and inside its outline: its
  // own colour.
  const int32_t buttonX = static_cast<int32_t>((submit->rect.x + submit->borderWidth + 6.0f) * K);
  const int32_t buttonY = static_cast<int32_t>((submit->rect.y + submit->rect.h * 0.5f) * K);
  EXPECT_TRUE(Near(frame.At(buttonX, buttonY), *submit->color)) << Str(frame.At(buttonX, buttonY));
  // The covered window's mark is not drawn: the full-screen window's
  // background under the alert's shade is.
  EXPECT_TRUE(Near(frame.At(768, 432), Over(*shade->color, Color::Rgb(40, 40, 40)))) << Str(frame.At(768, 432));
  // The panel's own colour inside its outline, below the title's band and
  // beside the text's.
  const int32_t panelX = static_cast<int32_t>((panel->rect.x + panel->borderWidth + 8.0f) * K);
  const int32_t panelY = static_cast<int32_t>((panel->rect.y + panel->rect.h - panel->borderWidth - 8.0f) * K);
  EXPECT_TRUE(Near(frame.At(panelX, panelY), Over(*panel->color, Over(*shade->color, Color::Rgb(40, 40, 40)))))
      << Str(frame.At(panelX, panelY));

  WaitingSpinnerWindow::OpenSpinner();
  rig.Run(0.2f);
  ASSERT_TRUE(frame.Draw(rig.Manager()));
  // A lit dot of the spinner at its place, the rest under its veil.
  const auto veil = layout.Find("WaitingSpinnerWindow/shade");
  const auto dot = layout.Find("WaitingSpinnerWindow/spinner/dot4");
  ASSERT_TRUE(veil && dot && veil->color && dot->color);
  EXPECT_TRUE(Near(frame.At(buttonX, buttonY), Over(*veil->color, *submit->color))) << Str(frame.At(buttonX, buttonY));
  const int32_t dotX = static_cast<int32_t>((dot->rect.x + dot->rect.w * 0.5f) * K);
  const int32_t dotY = static_cast<int32_t>((dot->rect.y + dot->rect.h * 0.5f) * K);
  // The dot in its warm colour (fading in turn) over the veil beside it.
  const Color lit = frame.At(dotX, dotY);
  const Color beside = frame.At(dotX, static_cast<int32_t>((dot->rect.y - 40.0f) * K));
  EXPECT_GT(lit.r, beside.r + 30) << Str(lit) << " over " << Str(beside);
  EXPECT_GT(lit.r, lit.b + 10) << Str(lit);
}

TEST(UiPng, ListRowsInTheirColours) {
  UiRig rig(Windows());
  Frame frame;
  auto* list = rig.Manager().Open<ColourList>(702);
  list->scroll->RefreshVisible(true);
  rig.Frame();
  ASSERT_TRUE(frame.Draw(rig.Manager()));
  // The view is 600 x 400 canvas units at the centre: rows of 50 pixels
  // from y = 170.
  for (int32_t row = 0; row < 4; ++row) {
    const Color expected = Color::Rgb(static_cast<uint8_t>(row * 20), 100, static_cast<uint8_t>(255 - row * 20));
    const int32_t y = 170 + row * 50 + 25;
    EXPECT_TRUE(Near(frame.At(480, y), expected, 1)) << row << ": " << Str(frame.At(480, y));
  }
  // Outside the view: the background.
  EXPECT_TRUE(Near(frame.At(100, 100), Color::Rgb(0, 0, 0), 0));
  // Scrolled by one row and a half: the row under the view's top is entry 1.
  list->scroll->SetContentAnchoredPosition(-150.0f);
  ASSERT_TRUE(frame.Draw(rig.Manager()));
  EXPECT_TRUE(Near(frame.At(480, 171), Color::Rgb(20, 100, 235), 1)) << Str(frame.At(480, 171));
}
