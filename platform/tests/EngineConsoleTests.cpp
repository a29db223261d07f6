#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/EngineConsole.h"
#include "platform/engine/SceneObject.h"

using namespace Platform::Engine;

namespace {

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
  EXPECT_EQ(SetEngineConsole(nullptr), &capture);
  EXPECT_EQ(&EngineConsole(), &headless);
  EXPECT_EQ(capture.mLines, (std::vector<std::string>{"I:a", "W:b", "E:c"}));
}

TEST(EngineConsoleTests, HeadlessWritesOneLinePerEntry) {
  testing::internal::CaptureStdout();
  EngineConsole().Log("info entry");
  const std::string out = testing::internal::GetCapturedStdout();
  testing::internal::CaptureStderr();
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
