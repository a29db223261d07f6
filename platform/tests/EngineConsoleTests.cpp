/*
 * Exercises the console that the whole process shares, its headless fallback and the handlers told
 * of each entry. Installing a console returns the one before it, and installing null brings the
 * headless one back. Handlers and stack trace switches are global as well, so the tests put back
 * or reset what they change, and a test that leaves its own console installed would affect the
 * ones after it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/EngineConsole.h"
#include "platform/engine/SceneObject.h"

using namespace Platform::Engine;

namespace {

// Keeps the entries in order, with a letter in front that tells which of the three methods
// received them.
class Capture final : public IEngineConsole {
 public:
  void Log(std::string_view t) override { mLines.push_back("I:" + std::string(t)); }
  void LogWarning(std::string_view t) override { mLines.push_back("W:" + std::string(t)); }
  void LogError(std::string_view t) override { mLines.push_back("E:" + std::string(t)); }
  std::vector<std::string> mLines;
};

}  // namespace

TEST(EngineConsoleTests, InstallAndRestore) {
  IEngineConsole& headless = EngineConsole();
  Capture capture;
  EXPECT_EQ(SetEngineConsole(&capture), &headless);
  EngineConsole().Log("a");
  EngineConsole().LogWarning("b");
  EngineConsole().LogError("c");
  // The capture lives on the stack, so it has to be uninstalled before the test ends, or the
  // process would keep a dangling pointer.
  EXPECT_EQ(SetEngineConsole(nullptr), &capture);
  EXPECT_EQ(&EngineConsole(), &headless);
  EXPECT_EQ(capture.mLines, (std::vector<std::string>{"I:a", "W:b", "E:c"}));
}

TEST(EngineConsoleTests, HeadlessWritesOneLinePerEntry) {
  testing::internal::CaptureStdout();
  EngineConsole().Log("info entry");
  const std::string out = testing::internal::GetCapturedStdout();
  testing::internal::CaptureStderr();
  // This entry brings its own line break and the next one does not, yet both end up as exactly one
  // line. Warnings and errors go to stderr with a prefix, while plain entries go to stdout without
  // one.
  EngineConsole().LogWarning("warning entry\n");
  EngineConsole().LogError("error entry");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out, "info entry\n");
  EXPECT_EQ(err, "Warning: warning entry\nError: error entry\n");
}

TEST(SceneObjectTests, NameAndParent) {
  SceneObject root("Root");
  SceneObject child("Child", &root);
  EXPECT_EQ(child.Name(), "Child");
  EXPECT_EQ(child.Parent(), &root);
  EXPECT_EQ(root.Parent(), nullptr);
}

namespace {

struct Notified {
  std::string Condition;
  std::string Stack;
  LogType Type;
};
// The handler is a plain function with no room for a context, so its records live in a static.
// They outlast a test and must be cleared before use.
std::vector<Notified>& Seen() {
  static std::vector<Notified> seen;
  return seen;
}
// Copies both views, because a view does not keep its text alive after the call.
void Record(std::string_view condition, std::string_view stack, LogType type) {
  Seen().push_back({std::string(condition), std::string(stack), type});
}

}  // namespace

// Every console entry is notified with its kind and the stack its kind's
// switch asks for; a handler removed before it is added is subscribed once.
TEST(EngineConsoleTests, ThreadedNotificationWithPerKindStacks) {
  IEngineConsole* previous = SetEngineConsole(nullptr);
  // Other handlers may already be subscribed, so the count is compared with this starting value
  // and not with zero.
  const int32_t before = LogMessageReceivedThreadedCount();
  RemoveLogMessageReceivedThreaded(&Record);
  AddLogMessageReceivedThreaded(&Record);
  RemoveLogMessageReceivedThreaded(&Record);
  AddLogMessageReceivedThreaded(&Record);
  EXPECT_EQ(LogMessageReceivedThreadedCount(), before + 1);
  Seen().clear();
  // Logs get no stack and errors a full one, which the empty and filled stacks below confirm. The
  // warning's switch is not set here, so its stack is not checked.
  SetStackTraceLogType(LogType::Log, StackTraceLogType::None);
  SetStackTraceLogType(LogType::Error, StackTraceLogType::Full);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EngineConsole().Log("plain");
  EngineConsole().LogError("bad");
  EngineConsole().LogWarning("careful");
  LogException("thrown");
  testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Exception: thrown"), std::string::npos);
  // Three console entries and one exception make four. It is an assertion because the lines below
  // index into the list.
  ASSERT_EQ(Seen().size(), 4u);
  EXPECT_EQ(Seen()[0].Condition, "plain");
  EXPECT_EQ(Seen()[0].Type, LogType::Log);
  EXPECT_TRUE(Seen()[0].Stack.empty());
  EXPECT_EQ(Seen()[1].Type, LogType::Error);
  EXPECT_FALSE(Seen()[1].Stack.empty());
  EXPECT_EQ(Seen()[2].Type, LogType::Warning);
  EXPECT_EQ(Seen()[3].Condition, "thrown");
  EXPECT_EQ(Seen()[3].Type, LogType::Exception);
  EXPECT_TRUE(RemoveLogMessageReceivedThreaded(&Record));
  EXPECT_FALSE(RemoveLogMessageReceivedThreaded(&Record));
  EXPECT_EQ(GetStackTraceLogType(static_cast<LogType>(9)), StackTraceLogType::None);
  // The switches outlive the test, so all kinds are set to one common value before it ends.
  for (int32_t k = 0; k < LogTypeCount; ++k) SetStackTraceLogType(static_cast<LogType>(k), StackTraceLogType::ScriptOnly);
  SetEngineConsole(previous);
}
