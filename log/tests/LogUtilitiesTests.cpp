/*
 * Checks the small helpers with fixed inputs: byte swapping, substring search, scene paths and the
 * debug asserts. The tests share nothing, and only the assert test touches process-wide state. It
 * swaps the engine console for a recording one and puts the earlier one back before it compares.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "log/utils/ByteSwap.h"
#include "log/utils/SceneObjectUtils.h"
#include "log/utils/StringBuilderExtensions.h"
#include "log/utils/YalDebug.h"
#include "platform/engine/EngineConsole.h"
#include "platform/engine/SceneObject.h"

using Assets::Plugins::Extensions::StringBuilderExtensions;
using Platform::Engine::SceneObject;
using Shared::ByteSwap;

namespace {

// Keeps warnings apart from the other output, so a test can also prove that nothing was reported
// as a log or an error.
class WarningsConsole final : public Platform::Engine::IEngineConsole {
 public:
  void Log(std::string_view text) override { mOther.emplace_back(text); }
  void LogWarning(std::string_view text) override { mWarnings.emplace_back(text); }
  void LogError(std::string_view text) override { mOther.emplace_back(text); }
  std::vector<std::string> mWarnings, mOther;
};

}  // namespace

TEST(ByteSwapTests, ReversesBytes) {
  EXPECT_EQ(ByteSwap::DoIt(uint16_t{0x1234}), uint16_t{0x3412});
  EXPECT_EQ(ByteSwap::DoIt(uint32_t{0x01020304}), uint32_t{0x04030201});
  EXPECT_EQ(ByteSwap::DoIt(uint64_t{0x0102030405060708}), uint64_t{0x0807060504030201});
  // -2 is 0xFFFE, which swaps to 0xFEFF, or -257: the sign follows from the swapped bits and is
  // not carried over.
  EXPECT_EQ(ByteSwap::DoIt(int16_t{-2}), int16_t{static_cast<int16_t>(0xFEFF)});
  EXPECT_EQ(ByteSwap::DoIt(int32_t{1}), int32_t{0x01000000});
  EXPECT_EQ(ByteSwap::DoIt(int64_t{-1}), int64_t{-1});
  // The lowest byte moves to the top and sets the sign bit, so a positive input gives the smallest
  // int64_t.
  EXPECT_EQ(ByteSwap::DoIt(int64_t{0x80}), static_cast<int64_t>(0x8000000000000000ull));
  // Compiles only if DoIt can be evaluated at compile time.
  static_assert(ByteSwap::DoIt(uint16_t{0x1234}) == 0x3412);
}

TEST(StringBuilderExtensionsTests, IndexOfAndKmp) {
  struct Case {
    std::string haystack, needle;
    int32_t index;
  };
  // An empty needle is found at 0, even in an empty haystack. Overlapping prefixes are the hard
  // case: "aabaaa" in "aabaabaaa" fails at its sixth character, but the last two matched
  // characters "aa" already begin the next try, which succeeds at 3.
  const std::vector<Case> cases = {
      {"xxab", "ab", 2},     {"abab", "ab", 0},   {"xxxaba", "aba", 3}, {"aabaabaaa", "aabaaa", 3},
      {"abc", "", 0},        {"", "", 0},         {"", "a", -1},        {"abc", "c", 2},
      {"abc", "d", -1},      {"ab", "abc", -1},   {"abcabd", "abd", 3}, {"aaaaab", "aab", 3},
      {"abacababc", "abab", 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StringBuilderExtensions::IndexOf(c.haystack, c.needle), c.index) << c.haystack << " / " << c.needle;
    EXPECT_EQ(StringBuilderExtensions::Contains(c.haystack, c.needle), c.index != -1);
  }
  // Entry i is the length of the longest proper prefix that also ends the text before position i,
  // and entry 0 is -1. Before the last D stands "ABCDAB", which begins and ends with "AB", hence
  // 2.
  EXPECT_EQ(StringBuilderExtensions::KmpTable("ABCDABD"), (std::vector<int32_t>{-1, 0, 0, 0, 0, 1, 2}));
  EXPECT_EQ(StringBuilderExtensions::KmpTable("aabaaa"), (std::vector<int32_t>{-1, 0, 1, 0, 1, 2}));
  EXPECT_EQ(StringBuilderExtensions::KmpTable("a"), (std::vector<int32_t>{-1}));
  const std::string s = "abc";
  // The pointer overloads treat a null on either side as not found.
  EXPECT_EQ(StringBuilderExtensions::IndexOf(nullptr, &s), -1);
  EXPECT_EQ(StringBuilderExtensions::IndexOf(&s, nullptr), -1);
  EXPECT_FALSE(StringBuilderExtensions::Contains(nullptr, &s));
  EXPECT_EQ(StringBuilderExtensions::IndexOf(s, 'b'), 1);
  EXPECT_EQ(StringBuilderExtensions::IndexOf(s, 'z'), -1);
}

TEST(StringBuilderExtensionsTests, LastIndexOfEndsWithAndClear) {
  std::string b = "abcabc";
  EXPECT_EQ(StringBuilderExtensions::LastIndexOf(b, "bc"), 4);
  EXPECT_EQ(StringBuilderExtensions::LastIndexOf(b, "abcabc"), 0);
  // Unlike IndexOf, which finds an empty needle at 0, LastIndexOf reports -1 for it, and EndsWith
  // below is false to match.
  EXPECT_EQ(StringBuilderExtensions::LastIndexOf(b, ""), -1);
  EXPECT_EQ(StringBuilderExtensions::LastIndexOf(b, "abcabcx"), -1);
  EXPECT_EQ(StringBuilderExtensions::LastIndexOf(b, "x"), -1);
  EXPECT_EQ(StringBuilderExtensions::LastIndexOf(nullptr, "a"), -1);
  EXPECT_TRUE(StringBuilderExtensions::EndsWith(b, "cabc"));
  EXPECT_FALSE(StringBuilderExtensions::EndsWith(b, "ab"));
  EXPECT_FALSE(StringBuilderExtensions::EndsWith(b, ""));
  EXPECT_FALSE(StringBuilderExtensions::EndsWith(std::string(), ""));
  EXPECT_FALSE(StringBuilderExtensions::EndsWith(b, "xabcabc"));
  EXPECT_FALSE(StringBuilderExtensions::EndsWith(nullptr, "a"));
  b.reserve(100);
  const size_t capacity = b.capacity();
  // Clear returns the same string, not a copy, and keeps its capacity, so a reused buffer need not
  // allocate again.
  EXPECT_EQ(&StringBuilderExtensions::Clear(b), &b);
  EXPECT_TRUE(b.empty());
  EXPECT_EQ(b.capacity(), capacity);
}

TEST(SceneObjectUtilsTests, PathFromTheRootDown) {
  SceneObject canvas("Canvas");
  SceneObject panel("Panel", &canvas);
  SceneObject button("Button", &panel);
  EXPECT_EQ(Shared::SceneObjectUtils::GetSceneObjectPath(button), "/Canvas/Panel/Button");
  EXPECT_EQ(Shared::SceneObjectUtils::GetSceneObjectPath(canvas), "/Canvas");
  // The path reflects the parent and name at the time of the call, so moving and renaming both
  // show.
  button.SetParent(&canvas);
  button.SetName("Ok");
  EXPECT_EQ(Shared::SceneObjectUtils::GetSceneObjectPath(button), "/Canvas/Ok");
}

TEST(YalDebugAssertTests, OnlyAssertWarningReports) {
  WarningsConsole console;
  Platform::Engine::IEngineConsole* previous = Platform::Engine::SetEngineConsole(&console);
  int* missing = nullptr;
  int present = 1;
  Yal::Debug::Assert::IsTrue(false, "ignored");
  Yal::Debug::Assert::IsTrue(false, "ignored {0} {1}", 1, 2);
  Yal::Debug::Assert::IsNotNull(missing, "ignored");
  Yal::Debug::Assert::IsNotNull(missing, "ignored {0}", 1);
  Yal::Debug::ContextualAssert::IsTrue(false, present, "ignored");
  Yal::Debug::ContextualAssert::IsNotNull(missing, present, "ignored {0} {1}", 1, 2);

  Yal::Debug::AssertWarning::IsTrue(true, "passes");
  Yal::Debug::AssertWarning::IsTrue(false, "plain warning");
  // 1.25 lies exactly between two results, and F1 rounds it away from zero to 1.3.
  Yal::Debug::AssertWarning::IsTrue(false, "{0} of {1} at {2:F1}", 3, "seven", 1.25);
  // Index 5 has no argument here: the text is reported unformatted and nothing is thrown.
  Yal::Debug::AssertWarning::IsTrue(false, "broken {5}", 1, 2, 3);
  Yal::Debug::AssertWarning::IsNotNull(&present, "passes");
  Yal::Debug::AssertWarning::IsNotNull(missing, "missing value");
  // The console is a local, so the earlier one must be back before this scope ends.
  Platform::Engine::SetEngineConsole(previous);

  EXPECT_EQ(console.mWarnings, (std::vector<std::string>{"plain warning", "3 of seven at 1.3", "broken {5}",
                                                          "missing value"}));
  EXPECT_TRUE(console.mOther.empty());
}
