// The servers' state folder: what is written reads back whole; a file of
// another version, kind or digest, or one others may read, is refused with
// a line naming it, before anything reads or writes over it.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "servers/store/StateFolder.h"
#include "testing/TempFolder.h"

namespace {

using Servers::Store::StateError;
using Servers::Store::StateFolder;

// A state file as the format says, written by the test: header, length and
// digest line (the digest given), then the bytes.
std::string StateText(const std::string& kind, int version, const std::string& bytes, const std::string& md5) {
  return "offline-state " + kind + " " + std::to_string(version) + "\n" + std::to_string(bytes.size()) + " " + md5 +
         "\n" + bytes;
}

// The MD5 digest of "hello".
constexpr const char* HELLO_MD5 = "5d41402abc4b2a76b9719d911017c592";

TEST(StateFolder, WhatIsWrittenReadsBackWithItsKindAndStaysPrivate) {
  Testing::TempFolder dir;
  const StateFolder folder(dir.Root() / "servers");
  EXPECT_FALSE(folder.Check().has_value());
  EXPECT_FALSE(folder.Read("meta-player-1000", "meta-player").has_value());
  std::string error;
  const std::string bytes("a\0b\nc\xff", 6);
  ASSERT_TRUE(folder.Write("meta-player-1000", "meta-player", bytes, error)) << error;
  EXPECT_EQ(folder.Read("meta-player-1000", "meta-player"), bytes);
  struct stat st {};
  ASSERT_EQ(::stat(folder.PathOf("meta-player-1000").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(folder.Root().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // The file holds the header the format names, the digest of its bytes.
  ASSERT_TRUE(folder.Write("greeting", "note", "hello", error));
  EXPECT_EQ(dir.ReadText("servers/greeting.state"), StateText("note", 1, "hello", HELLO_MD5));
  EXPECT_FALSE(folder.Check().has_value());
}

TEST(StateFolder, AFileItCannotTakeIsNamedAndNeitherReadNorOverwritten) {
  struct Case {
    const char* name;
    std::string text;
    const char* reason;
  };
  const Case cases[] = {
      {"another version", StateText("note", 2, "hello", HELLO_MD5), "holds state of version 2, this client keeps version 1"},
      {"a changed byte", StateText("note", 1, "jello", HELLO_MD5), "is damaged: its length or digest"},
      {"cut short", StateText("note", 1, "hello", HELLO_MD5).substr(0, 50), "is damaged"},
      {"no header", "hello", "is damaged: it has no state header"},
      {"another header", "state note 1\n5 " + std::string(HELLO_MD5) + "\nhello", "its header does not read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Testing::TempFolder dir;
    const StateFolder folder(dir.Root() / "servers");
    const std::string path = dir.WriteText("servers/greeting.state", c.text);
    ::chmod(path.c_str(), 0600);
    const std::optional<std::string> problem = folder.Check();
    ASSERT_TRUE(problem.has_value());
    EXPECT_NE(problem->find(path), std::string::npos) << *problem;
    EXPECT_NE(problem->find(c.reason), std::string::npos) << *problem;
    EXPECT_THROW(folder.Read("greeting", "note"), StateError);
    EXPECT_EQ(dir.ReadText("servers/greeting.state"), c.text);
  }
  // Another kind under the name asked for.
  Testing::TempFolder dir;
  const StateFolder folder(dir.Root() / "servers");
  std::string error;
  ASSERT_TRUE(folder.Write("greeting", "note", "hello", error));
  try {
    folder.Read("greeting", "accounts");
    ADD_FAILURE() << "read as another kind";
  } catch (const StateError& e) {
    EXPECT_NE(std::string(e.what()).find("holds note state, not accounts"), std::string::npos) << e.what();
  }
  // A file others may read is not trusted.
  ::chmod(folder.PathOf("greeting").c_str(), 0644);
  ASSERT_TRUE(folder.Check().has_value());
  EXPECT_NE(folder.Check()->find("is not private"), std::string::npos);
}

TEST(StateFolder, AFolderThatCannotBeMadeIsSaidAndNothingIsWritten) {
  Testing::TempFolder dir;
  // A file where the folder would go.
  dir.WriteText("blocked", "x");
  const StateFolder blocked(dir.Root() / "blocked" / "servers");
  ASSERT_TRUE(blocked.Check().has_value());
  EXPECT_NE(blocked.Check()->find("cannot be made"), std::string::npos) << *blocked.Check();
  std::string error;
  EXPECT_FALSE(blocked.Write("greeting", "note", "hello", error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(dir.ReadText("blocked"), "x");
}

}  // namespace
