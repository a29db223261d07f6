// The scripted ad mediation service and the SDK's video module: what a
// shown video reports, frame by frame on the loop, by the script.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/ads/AdMediation.h"
#include "platform/loop/EngineLoop.h"
#include "platform/sdk/HalvoSdk.h"

namespace ad_mediation_test {

using namespace Platform::Ads;
using Platform::Loop::EngineLoop;

// Puts a fresh loop in place for one test case. The loop member is declared first, so it exists
// when the initialiser of previous installs it and keeps the one it displaced. The destructor body
// puts that one back before the loop member is destroyed.
struct LoopScope {
  EngineLoop loop;
  EngineLoop* previous;
  LoopScope() : previous(Platform::Loop::SetLoop(&loop)) {}
  ~LoopScope() { Platform::Loop::SetLoop(previous); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) loop.Frame(1.0 / 60.0);
  }
};

// Each event as one line, in the order it came.
class Listener final : public IAdMediationListener {
 public:
  void OnRewardedVideoAdRewarded(const std::optional<std::string>& p) override {
    // A missing placement is written as "-", which keeps it apart from an empty name.
    lines.push_back("rewarded " + p.value_or("-"));
  }
  void OnRewardedVideoAvailabilityChanged(bool a) override { lines.push_back(a ? "available" : "unavailable"); }
  void OnRewardedVideoAdOpened() override { lines.push_back("opened"); }
  void OnRewardedVideoAdClosed() override { lines.push_back("closed"); }
  void OnRewardedVideoAdShowFailed(const std::string& e) override { lines.push_back("failed " + e); }
  void OnOfferwallAvailable(bool a) override { lines.push_back(a ? "offerwall" : "no offerwall"); }
  void OnOfferwallClosed() override { lines.push_back("offerwall closed"); }
  std::vector<std::string> lines;
};

using Lines = std::vector<std::string>;

// Checks the listener's lines at three moments: right after the call, after one frame and after
// five. A video that is shown has only "opened" after the first frame, and its reward comes before
// "closed". A refused or failed one reports its single failure on the first frame and nothing
// later, so both of its expected lists are the same.
TEST(FakeAdMediation, AShownVideoEndsAsScripted) {
  const struct {
    const char* what;
    AdMediationScript script;
    const char* placement;
    // After the first frame, then once the video has run.
    Lines first, end;
  } cases[] = {
      {"rewarded", {true, {}, AdShowOutcome::Rewarded, "", 2, false}, "chest_step", {"opened"},
       {"opened", "rewarded chest_step", "closed"}},
      {"no placement", {true, {}, AdShowOutcome::RewardedWithoutPlacement, "", 2, false}, "ads_quest", {"opened"},
       {"opened", "rewarded -", "closed"}},
      {"closed early", {true, {}, AdShowOutcome::Closed, "", 2, false}, "ads_quest", {"opened"}, {"opened", "closed"}},
      {"fails", {true, {}, AdShowOutcome::Failed, "timeout", 2, false}, "ads_quest", {"failed timeout"},
       {"failed timeout"}},
      {"no video", {false, {}, AdShowOutcome::Rewarded, "", 2, false}, "ads_quest", {"failed no video"},
       {"failed no video"}},
      {"capped", {true, {"tower_reward"}, AdShowOutcome::Rewarded, "", 2, false}, "tower_reward",
       {"failed placement capped"}, {"failed placement capped"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new loop, service and listener for each row, so no event or pending work carries over to
    // the next.
    LoopScope scope;
    FakeAdMediation ads(c.script);
    Listener l;
    ads.SetListener(&l);
    ads.ShowRewardedVideo(c.placement);
    EXPECT_TRUE(l.lines.empty()) << "nothing before a frame";
    scope.Frames(1);
    EXPECT_EQ(l.lines, c.first);
    // Five frames in all by now, enough for the scripted video to run out; Pending() at 0 then
    // shows that no event is still to come.
    scope.Frames(4);
    EXPECT_EQ(l.lines, c.end);
    EXPECT_EQ(ads.Pending(), 0u);
  }
}

// Follows one service through its start, a video, the offerwall and a video with no listener. The
// steps share state, so each relies on the one before having finished within its frames.
TEST(FakeAdMediation, InitReportsAvailabilityAndKeepsTheKeyOutOfTheJournal) {
  LoopScope scope;
  FakeAdMediation ads({true, {}, AdShowOutcome::Rewarded, "", 2, true});
  Listener l;
  ads.SetListener(&l);
  ads.Init("0A1B2C3D", {AdUnit::RewardedVideo, AdUnit::Offerwall});
  // The journal holds "***" in place of the key, so KeyMatches is the way to check which key was
  // passed. The second key tried differs in its last character alone.
  EXPECT_EQ(ads.Calls(), (std::vector<AdCall>{{"Init", {"***", "REWARDED_VIDEO", "OFFERWALL"}}}));
  EXPECT_TRUE(ads.KeyMatches("0A1B2C3D"));
  EXPECT_FALSE(ads.KeyMatches("0A1B2C3E"));
  scope.Frames(1);
  EXPECT_EQ(l.lines, (Lines{"available", "offerwall"}));
  // While a video shows, no other is available.
  ads.ShowRewardedVideo("chest_step");
  // Asked before any frame has run: availability drops with the call itself, not with the "opened"
  // event.
  EXPECT_FALSE(ads.IsRewardedVideoAvailable());
  scope.Frames(5);
  EXPECT_TRUE(ads.IsRewardedVideoAvailable());
  ads.ShowOfferwall("OfferWall");
  scope.Frames(3);
  // Only the last line is compared, since the video above has added its own lines to the list.
  EXPECT_EQ(l.lines.back(), "offerwall closed");
  // Without a listener events are dropped, and the video still ends.
  ads.SetListener(nullptr);
  ads.ShowRewardedVideo("chest_step");
  scope.Frames(5);
  // With no listener there are no lines to compare, so availability coming back is the sign that
  // the video ended.
  EXPECT_TRUE(ads.IsRewardedVideoAvailable());
}

class VideoEnd final : public Platform::Sdk::HalvoVideo::IShowDelegate {
 public:
  void onAdvertisingFinished(bool skipped) override { ends.push_back(skipped ? "skipped" : "watched"); }
  std::vector<std::string> ends;
};

// Runs load, show and end for each row, with the end expected from the loop's frames and not from
// inside showContent. With nothing to load, canShowContent() is false, yet showContent still leads
// to an end, reported as skipped, so a waiting caller gets its answer.
TEST(HalvoVideo, LoadsWhatTheScriptGivesAndReportsTheEndOnTheMainThread) {
  const struct {
    const char* what;
    int32_t videos;
    bool skipped;
    bool ready;
    Lines ends;
  } cases[] = {
      {"watched", 1, false, true, {"watched"}},
      {"skipped", 1, true, true, {"skipped"}},
      {"none to load", 0, false, false, {"skipped"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LoopScope scope;
    // The script and the recorded calls are static and outlive a row. Without a reset, the single
    // showContent call expected below would be counted together with those of earlier rows.
    Platform::Sdk::HalvoSdk::Reset();
    Platform::Sdk::HalvoSdkScript script;
    script.Videos = c.videos;
    script.VideoSkipped = c.skipped;
    script.VideoFrames = 3;
    Platform::Sdk::HalvoSdk::SetScript(script);
    VideoEnd end;
    Platform::Sdk::HalvoVideo& video = Platform::Sdk::HalvoAdvertising::getVideo();
    video.ShowDelegate(&end);
    video.loadContent();
    EXPECT_EQ(video.canShowContent(), c.ready);
    video.showContent("chest_step");
    // False at once in every row: either the loaded video is now showing or there was none.
    EXPECT_FALSE(video.canShowContent());
    EXPECT_TRUE(end.ends.empty());
    // Twice the three frames the script gives a video, so the end has been reported by then.
    scope.Frames(6);
    EXPECT_EQ(end.ends, c.ends);
    EXPECT_FALSE(video.IsShowing());
    // The one video is used up: the next load finds none.
    video.loadContent();
    EXPECT_FALSE(video.canShowContent());
    const auto shown = Platform::Sdk::HalvoSdk::CallsOf("HalvoVideo", "showContent");
    // An ASSERT, because the next line reads shown[0], which must exist.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Args, std::vector<std::string>{"chest_step"});
    Platform::Sdk::HalvoSdk::Reset();
  }
}

}  // namespace ad_mediation_test
