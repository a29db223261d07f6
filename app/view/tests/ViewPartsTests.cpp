// The view's parts apart from a battle: bar placement and fill, the store
// of the world's area shapes, and the options with their checks of the
// frames folder.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/view/BattlePicture.h"
#include "app/view/LogicShapes.h"
#include "app/view/ViewOptions.h"
#include "testing/TempFolder.h"

namespace {

using namespace App::View;
using Shared::Battle::LogicInfoId;
using Shared::Battle::LogicInfoType;

TEST(BattlePicture, BarsSitOverTheBodyAndFillByHealth) {
  struct Case {
    int32_t health, max, filled;
  };
  const Case cases[] = {{30, 120, 10}, {120, 120, 40}, {500, 120, 40}, {0, 120, 0}, {-5, 120, 0},
                        {1, 1000, 0},  {13, 1000, 1},  {10, 0, 0},     {61, 120, 20}};
  for (const Case& c : cases) {
    const BarPlacement bar = BattlePicture::PlaceBar(Render::Vec2{100.4f, 50.6f}, c.health, c.max);
    // Centred on pixel 100, its bottom BAR_GAP above the top on row 51.
    EXPECT_EQ(bar.Left, 80);
    EXPECT_EQ(bar.Top, 51 - Style::BAR_GAP - Style::BAR_HEIGHT);
    EXPECT_EQ(bar.Filled, c.filled) << c.health << " of " << c.max;
  }
  Render::DrawList list;
  BattlePicture::DrawBar(list, BattlePicture::PlaceBar(Render::Vec2{100, 50}, 30, 120), 1);
  ASSERT_EQ(list.Commands().size(), 3u);
  EXPECT_EQ(list.Commands()[2].Paint, Style::TEAM_BAR[1]);
  EXPECT_EQ(list.Commands()[2].B.x, 10.0f);
  // An empty bar draws no fill; a name without a font draws nothing.
  list.Clear();
  BattlePicture::DrawBar(list, BattlePicture::PlaceBar(Render::Vec2{100, 50}, 0, 120), 0);
  BattlePicture::DrawName(list, Render::NO_FONT, BarPlacement{}, "name");
  EXPECT_EQ(list.Commands().size(), 2u);
}

// A circle as the world hands one over.
class TestCircle final : public Shared::Battle::LogicGeometry, public virtual Shared::Battle::ICircleLogicGeometry {
 public:
  explicit TestCircle(int32_t id, float r) : LogicGeometry(LogicInfoType::CircleGeometry) {
    SetId(LogicInfoId(id));
    mCircle = Geom2d::Circle(1, 2, r);
  }
  const Geom2d::Circle& Circle() const override { return mCircle; }
  using LogicGeometry::Id;
  using LogicGeometry::InfoType;

 private:
  Geom2d::Circle mCircle;
};

TEST(LogicShapes, KeepsShapesUntilTheyHaveLingeredAndIgnoresWhatItDoesNotKnow) {
  LogicShapes shapes;
  EXPECT_TRUE(shapes.IsEnabled());
  EXPECT_EQ(&shapes.Presenter(), &shapes);
  const TestCircle a(1, 2.0f), b(2, 3.0f), grown(1, 4.0f);
  shapes.AddLogicVisualizer(a);
  shapes.AddLogicVisualizer(b);
  ASSERT_EQ(shapes.Shapes().size(), 2u);
  shapes.UpdateLogicVisualizer(grown);
  EXPECT_EQ(shapes.Shapes()[0].Circle.r, 4.0f);
  // An update of another type or of an unknown id changes nothing.
  Shared::Battle::RectLogicGeometry rect;
  rect.SetId(LogicInfoId(2));
  shapes.UpdateLogicVisualizer(rect);
  EXPECT_EQ(shapes.Shapes()[1].Circle.r, 3.0f);
  shapes.UpdateLogicVisualizer(TestCircle(9, 1.0f));
  shapes.RemoveLogicVisualizer(LogicInfoId(77));
  EXPECT_EQ(shapes.Shapes().size(), 2u);
  // A finished shape stays LINGER_TICKS ticks.
  shapes.RemoveLogicVisualizer(LogicInfoId(1));
  for (int32_t i = 0; i < LogicShapes::LINGER_TICKS - 1; ++i) shapes.OnTick();
  ASSERT_EQ(shapes.Shapes().size(), 2u);
  EXPECT_EQ(shapes.Shapes()[0].Linger, 1);
  shapes.OnTick();
  ASSERT_EQ(shapes.Shapes().size(), 1u);
  EXPECT_EQ(shapes.Shapes()[0].Id, LogicInfoId(2));
  EXPECT_EQ(shapes.Shapes()[0].Linger, -1);
  // A record of no known shape is not kept.
  Shared::Battle::LogicInfo unknown(LogicInfoType::Unknown);
  shapes.AddLogicVisualizer(unknown);
  EXPECT_EQ(shapes.Shapes().size(), 1u);
}

int Parse(std::vector<std::string> args, ViewOptions& options, std::string& error) {
  args.insert(args.begin(), "client");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  int result = 0;
  for (int i = 1; i < int(argv.size()); ++i) {
    result = ParseViewArgument(int(argv.size()), argv.data(), i, options, error);
    if (result <= 0) return result;
  }
  return result;
}

TEST(ViewOptions, SizesAndCountsAreCheckedAsTheyAreRead) {
  struct Case {
    std::vector<std::string> args;
    int result;
  };
  const Case cases[] = {
      {{"--size", "1280x720"}, 1},  {{"--size", "1x8192"}, 1},     {{"--size", "0x720"}, -1},
      {{"--size", "-5x10"}, -1},    {{"--size", "8193x100"}, -1},  {{"--size", "widexhigh"}, -1},
      {{"--size", "1280"}, -1},     {{"--size", "1280x"}, -1},     {{"--size", " 12x10"}, -1},
      {{"--size", "12x10x3"}, -1},  {{"--size"}, -1},              {{"--frame-every", "5"}, 1},
      {{"--frame-every", "0"}, -1}, {{"--frame-every", "+3"}, -1}, {{"--frame-every", "ten"}, -1},
      {{"--frames"}, -1},           {{"--frames", ""}, -1},        {{"--window"}, 1},
      {{"--font", "f.ttf"}, 1},     {{"--seed", "3"}, 0},
  };
  for (const Case& c : cases) {
    ViewOptions options;
    std::string error;
    EXPECT_EQ(Parse(c.args, options, error), c.result) << c.args[0] << " " << (c.args.size() > 1 ? c.args[1] : "");
    if (c.result < 0) {
      EXPECT_FALSE(error.empty());
    }
  }
  ViewOptions options;
  std::string error;
  ASSERT_EQ(Parse({"--size", "640x360", "--frames", "out", "--frame-every", "7"}, options, error), 1);
  EXPECT_EQ(options.Width, 640);
  EXPECT_EQ(options.Height, 360);
  EXPECT_EQ(options.FrameEvery, 7);
  EXPECT_EQ(*options.FramesDir, "out");
  EXPECT_TRUE(options.Active());
}

TEST(ViewOptions, TheFramesFolderMustTakeFilesAndNothingIsLeftBehind) {
  Testing::TempFolder temp("client-view-options");
  const std::string file = temp.WriteText("a-file", "x");
  struct Case {
    std::string folder;
    std::string error;
  };
  const Case refused[] = {
      {temp.Path("missing/frames"), "does not exist"},
      {file, "is a file"},
      // No one may make files in /proc, root included.
      {"/proc", "cannot write frames"},
      {"/proc/new-frames", "cannot make"},
  };
  for (const Case& c : refused) {
    ViewOptions options;
    options.FramesDir = c.folder;
    std::string error;
    EXPECT_FALSE(CheckViewOptions(options, error)) << c.folder;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
  EXPECT_FALSE(std::filesystem::exists(temp.Path("missing")));
  // A missing folder whose parent exists is made; an existing one is kept.
  for (int i = 0; i < 2; ++i) {
    ViewOptions options;
    options.FramesDir = temp.Path("frames");
    std::string error;
    EXPECT_TRUE(CheckViewOptions(options, error)) << error;
    EXPECT_TRUE(std::filesystem::is_directory(temp.Path("frames")));
    EXPECT_TRUE(std::filesystem::is_empty(temp.Path("frames")));
  }
  ViewOptions both;
  both.FramesDir = temp.Path("frames");
  both.Window = true;
  std::string error;
  EXPECT_FALSE(CheckViewOptions(both, error));
  ViewOptions every;
  every.FrameEveryGiven = true;
  EXPECT_FALSE(CheckViewOptions(every, error));
  EXPECT_TRUE(CheckViewOptions(*std::make_unique<ViewOptions>(), error));
}

}  // namespace
