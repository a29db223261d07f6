// Runs of the whole client against the loopback doubles that end with the
// meta connection up: a battle result the meta server refuses, one it never
// answers (the run's time runs out), and a player who quits from the lobby
// at once. Each ends with its exit code and a clean tear-down: under the
// sanitizers a call into a state that is gone aborts the test.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/AppRun.h"
#include "testing/app/MetaServerDouble.h"

namespace {

struct FailingRun {
  const char* name;
  // What the meta double does with the story mission's result.
  enum class Result { Refused, NeverAnswered, NotReached } result;
  int expected;
};

class AppRuns : public ::testing::TestWithParam<FailingRun> {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(ClientApp::RegisterModels()); }
};

TEST_P(AppRuns, EndWithTheMetaConnectionUpAndTearDownCleanly) {
  const FailingRun& run = GetParam();
  ClientApp::AppOptions options;
  // <build>/content is the compiled content; the packaged one lies beside it.
  options.BuildFolder = std::filesystem::path(CLIENT_CONTENT_DIR).parent_path();
  const char* const declaration = "StoryMissions.CompleteStoryMission";
  bool lobby = false;
  switch (run.result) {
    case FailingRun::Result::Refused:
      options.ScriptMeta = [declaration](Testing::App::MetaServerDouble& meta) { meta.ScriptFailure(declaration, "down"); };
      break;
    case FailingRun::Result::NeverAnswered:
      // The spinner stays up and the run's time runs out in the battle's end.
      options.ScriptMeta = [declaration](Testing::App::MetaServerDouble& meta) { meta.ScriptNone(declaration); };
      options.TimeLimitSeconds = 15;
      break;
    case FailingRun::Result::NotReached:
      options.AtLobby = [&lobby](const std::function<void()>& frame) {
        lobby = true;
        for (int i = 0; i < 3; ++i) frame();
        return false;
      };
      break;
  }
  EXPECT_EQ(ClientApp::RunApp(options), run.expected);
  if (run.result == FailingRun::Result::NotReached) {
    EXPECT_TRUE(lobby);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, AppRuns,
    ::testing::Values(FailingRun{"TheResultIsRefused", FailingRun::Result::Refused, 1},
                      FailingRun{"TheResultIsNeverAnswered", FailingRun::Result::NeverAnswered, 1},
                      FailingRun{"ThePlayerQuitsFromTheLobby", FailingRun::Result::NotReached, 0}),
    [](const ::testing::TestParamInfo<FailingRun>& p) { return std::string(p.param.name); });

}  // namespace
