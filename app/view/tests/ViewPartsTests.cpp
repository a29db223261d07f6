// The view's options apart from a battle, with their checks of the frames
// folder.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/view/ViewOptions.h"
#include "testing/TempFolder.h"

namespace {

using namespace App::View;

// Returns the parser's last answer: 1 for an option it took, 0 for one that is not the view's (as
// "--seed"), -1 for a refused one. The first answer of 0 or less ends the loop. The parser gets i
// itself so that it can step over an option's value; the loop's ++i then reaches the next option.
int Parse(std::vector<std::string> args, ViewOptions& options, std::string& error) {
  args.insert(args.begin(), "client");
  std::vector<char*> argv;
  // The pointers lead into the strings of args, so the program name has to be inserted before they
  // are taken: a later insert could move the strings.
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
  // Each side runs from 1 to 8192: 1x8192 passes, 0x720 and 8193x100 do not. A leading space or
  // plus sign is refused too, though common number readers skip them.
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
    // A refusal has to say why; the text itself is left open.
    if (c.result < 0) {
      EXPECT_FALSE(error.empty());
    }
  }
  // Three options in one call show that each value is stepped over and lands in its own field.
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
  // Only the last folder of a path may be made, so refusing "missing/frames" must not leave
  // "missing" behind.
  EXPECT_FALSE(std::filesystem::exists(temp.Path("missing")));
  // A missing folder whose parent exists is made; an existing one is kept.
  for (int i = 0; i < 2; ++i) {
    // The first pass makes the folder, the second finds it there. Empty after both means the
    // check's trial of writing leaves no file.
    ViewOptions options;
    options.FramesDir = temp.Path("frames");
    std::string error;
    EXPECT_TRUE(CheckViewOptions(options, error)) << error;
    EXPECT_TRUE(std::filesystem::is_directory(temp.Path("frames")));
    EXPECT_TRUE(std::filesystem::is_empty(temp.Path("frames")));
  }
  // Frames to a folder and a window exclude each other, even with a folder that passed above.
  ViewOptions both;
  both.FramesDir = temp.Path("frames");
  both.Window = true;
  std::string error;
  EXPECT_FALSE(CheckViewOptions(both, error));
  // An interval given without a frames folder is refused.
  ViewOptions every;
  every.FrameEveryGiven = true;
  EXPECT_FALSE(CheckViewOptions(every, error));
  EXPECT_TRUE(CheckViewOptions(*std::make_unique<ViewOptions>(), error));
}

}  // namespace
