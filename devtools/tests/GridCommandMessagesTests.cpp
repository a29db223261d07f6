// The refusals of `--async-test` and `--balance` before any battle: each
// names the file and why it cannot be used, and a preset's name that is
// not there lists the presets the folder holds.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "devtools/battletests/HeadlessGrid.h"
#include "testing/TempFolder.h"

namespace {

using Devtools::BattleTests::GridCommand;

// What `command` wrote on its error stream, and its exit code.
std::string Refusal(const GridCommand& command, int& code) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  code = Devtools::BattleTests::RunGridCommand(command, out, err);
  std::string text;
  std::rewind(err);
  char buffer[1024];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, err)) > 0;) text.append(buffer, n);
  std::fclose(out);
  std::fclose(err);
  return text;
}

void Write(const std::filesystem::path& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary);
  file << text;
}

}  // namespace

TEST(GridCommandMessages, EachRefusalNamesTheFileAndWhy) {
  Testing::TempFolder folder("grid-messages");
  const std::filesystem::path presets = folder.Root() / "presets";
  std::filesystem::create_directories(presets);
  // Two presets and a balance list, which is no preset.
  Write(presets / "Zeta.xml", "<AsyncTestSettings repetitionsCount=\"1\"/>");
  Write(presets / "Alpha.xml", "<?xml version=\"1.0\"?>\n<AsyncTestSettings repetitionsCount=\"2\"/>");
  Write(presets / "Room.xml", "<BalanceRoom type=\"WEAPONS\"/>");
  Write(presets / "notes.txt", "<AsyncTestSettings/>");
  Write(folder.Root() / "bad.xml", "<x");
  const std::string root = folder.Root().string();
  const std::string p = presets.string();
  struct Case {
    const char* name;
    GridCommand::Kind kind;
    std::string input;
    std::string expected;
  };
  const Case cases[] = {
      {"an unknown preset's name", GridCommand::Kind::AsyncTest, "nope",
       "client: there is no preset 'nope' (no file '" + p + "/nope.xml'); the presets in '" + p + "': Alpha, Zeta\n"},
      {"a preset file that is not there", GridCommand::Kind::AsyncTest, root + "/missing.xml",
       "client: the preset '" + root + "/missing.xml' cannot be read: No such file or directory\n"},
      {"a folder for a preset", GridCommand::Kind::AsyncTest, p,
       "client: the preset '" + p + "' cannot be read: it is a folder, not a file\n"},
      {"a balance list that is not there", GridCommand::Kind::Balance, root + "/none.xml",
       "client: the balance list '" + root + "/none.xml' cannot be read: No such file or directory\n"},
      {"a folder for a balance list", GridCommand::Kind::Balance, p,
       "client: the balance list '" + p + "' cannot be read: it is a folder, not a file\n"},
  };
  for (const Case& c : cases) {
    GridCommand command;
    command.What = c.kind;
    command.Input = c.input;
    command.PresetFolder = presets;
    command.Content = folder.Root() / "no-content";
    int code = 0;
    EXPECT_EQ(Refusal(command, code), c.expected) << c.name;
    EXPECT_EQ(code, 3) << c.name;
  }
  // A list that does not parse names itself and the line.
  GridCommand broken;
  broken.What = GridCommand::Kind::Balance;
  broken.Input = root + "/bad.xml";
  broken.Content = folder.Root() / "no-content";
  int code = 0;
  EXPECT_EQ(Refusal(broken, code).rfind("client: " + root + "/bad.xml: line 1: ", 0), 0u);
  EXPECT_EQ(code, 3);
  // An empty preset folder says so.
  std::filesystem::create_directories(folder.Root() / "empty");
  GridCommand none;
  none.Input = "nope";
  none.PresetFolder = folder.Root() / "empty";
  const std::string e = (folder.Root() / "empty").string();
  EXPECT_EQ(Refusal(none, code), "client: there is no preset 'nope' (no file '" + e + "/nope.xml'); the presets in '" +
                                     e + "': none\n");
}
