// An input script playing the sample mission through the client's battle
// session: it takes the hero at its first input (the timeline says so), its
// inputs reach the ticks their times name whatever the frame rate (the same
// replay bytes at 7, 16, 33 and 50 ms a frame), the camera's wheel, drags
// and F leave the battle as it is, and the run's replay plays back and
// verifies by itself.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/SessionRun.h"
#include "app/view/SessionView.h"
#include "battle/common/replay/ReplayLog.h"
#include "battle/trusted/content/FolderResourcesProvider.h"
#include "client/battle/world/BattleInput.h"
#include "client/ui/battle/InputScript.h"
#include "core/MD5Helper.h"
#include "core/time/UnixTime.h"
#include "testing/LogCapture.h"
#include "testing/TempFolder.h"
#include "testing/trusted/SampleContent.h"

namespace {

namespace Trusted = Shared::Battle::Trusted;
namespace BV = Client::Battle::View;

// Walk right, hold the attack, a shield bash and a jump each pressed and
// let go at once, a flick of the stick back; `camera` adds the player's
// looks at the battle.
std::string Script(bool camera) {
  std::string text =
      "0.2 stick move 1 0\n"
      "1.5 stick move 0 0\n"
      "1.5 button down attack\n"
      "2.025 key tap K\n"
      "3.010 key tap 1\n"
      "3.5 key down A\n"
      "3.5 key up A\n"
      "5.9 button up attack\n";
  if (camera) {
    text +=
        "6.0 wheel 3\n"
        "6.0 pointer down 600 150\n"
        "6.0 pointer move 700 160\n"
        "6.05 pointer up 700 160\n"
        "6.5 key tap F\n"
        "7.0 wheel -5\n";
  }
  return text;
}

struct Played {
  Trusted::PveBattleOutcome outcome;
  std::string replay;
  std::string replayMd5;
};

class ScriptedSession : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(mContent.Loaded()); }

  Played Play(const std::string& text, int32_t frameMs, Shared::Battle::Common::ReplayLog* playback = nullptr) {
    auto script = std::make_shared<BV::InputScript>();
    std::string error;
    EXPECT_TRUE(script->Parse(text, "test.input", error)) << error;
    App::View::ViewOptions options;
    if (playback == nullptr) options.Input = script;
    const Trusted::PveBattleStart scene = mContent.Start();
    auto view = App::View::ViewRun::Headless(
        App::View::ViewScene{scene.Map, scene.Descriptions, "sample", CLIENT_CONTENT_DIR}, options);
    EXPECT_NE(view, nullptr);
    Played run;
    if (view == nullptr) return run;
    Trusted::PveBattleStart start = mContent.Start();
    start.Descriptions = view->Descriptions();
    ClientApp::SessionOptions session;
    session.Seed = 1;
    session.Clock = Shared::UnixTime::UnixTimeToDateTime(1767225600);
    session.TimeLimitMs = 8000;
    session.FrameMs = frameMs;
    session.View = view.get();
    const std::string folder = (mFolder.Root() / ("fps" + std::to_string(frameMs) + "-" + std::to_string(++mRuns))).string();
    if (playback == nullptr) {
      std::filesystem::create_directories(folder);
      session.ReplayFolder = folder;
      session.BuildText = ClientApp::SESSION_BUILD;
    }
    session.Playback = playback;
    run.outcome = ClientApp::PlaySession(start, session, mProvider, run.replay);
    EXPECT_TRUE(run.outcome.Failure.empty()) << run.outcome.Failure;
    if (!run.replay.empty() && playback == nullptr) {
      std::ifstream in(run.replay, std::ios::binary);
      const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      run.replayMd5 = Shared::MD5Helper::GetMd5Hash(std::span<const uint8_t>(bytes));
    }
    return run;
  }

  static bool InTimeline(const Played& run, const std::string& text) {
    for (const Trusted::PveTimelineEntry& e : run.outcome.Timeline) {
      if (e.Kind == "player" && e.Text.find(text) != std::string::npos) return true;
    }
    return false;
  }

  Testing::LogCapture mLog;
  Testing::TempFolder mFolder;
  int32_t mRuns = 0;
  Testing::Trusted::SampleContent mContent{CLIENT_CONTENT_DIR};
  Shared::Battle::Trusted::Content::FolderResourcesProvider mProvider{CLIENT_CONTENT_DIR};
};

TEST_F(ScriptedSession, TheSameScriptPlaysTheSameBattleAtEveryFrameRate) {
  const Played at50 = Play(Script(false), 50);
  ASSERT_FALSE(at50.replayMd5.empty());
  EXPECT_TRUE(InTimeline(at50, "Warden (6) in the player's hand"));
  EXPECT_TRUE(InTimeline(at50, "the player's input sent"));
  for (int32_t frameMs : {7, 16, 33}) {
    const Played other = Play(Script(false), frameMs);
    EXPECT_EQ(other.outcome.Digest, at50.outcome.Digest) << frameMs << " ms a frame";
    EXPECT_EQ(other.replayMd5, at50.replayMd5) << frameMs << " ms a frame";
  }
  // The player's looks at the battle are no part of it.
  const Played looked = Play(Script(true), 16);
  EXPECT_EQ(looked.replayMd5, at50.replayMd5) << "the camera reached the battle";

  // The bots alone play another battle: the script's hand drove the hero.
  const Played bots = Play("", 50);
  EXPECT_NE(bots.replayMd5, at50.replayMd5);
  EXPECT_FALSE(InTimeline(bots, "in the player's hand"));

  // The replay plays back through the session and verifies.
  auto replay = Shared::Battle::Common::LoadReplayLogHelper::LoadReplayLog(at50.replay, false);
  ASSERT_NE(replay, nullptr);
  const Played back = Play("", 50, replay.get());
  EXPECT_TRUE(back.outcome.Verified) << back.outcome.Failure;
  EXPECT_EQ(back.outcome.Digest, at50.outcome.Digest);
}

}  // namespace
