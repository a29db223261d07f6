// The ad entries of the meta cheats: a typed "Video Ad" resolved to its
// placement and ids and shown through the mediation service, refused when
// empty or when an item id is not a number (a quest is named by its text); the advertising identifier this
// platform does not give; the daily completion routine with no chain to do.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/ui/framework/WindowList.h"
#include "client/ui/store/RewardedVideo.h"
#include "devtools/cheats/CheatPages.h"
#include "platform/ads/AdMediation.h"
#include "testing/LogCapture.h"
#include "testing/app/HeroTables.h"
#include "testing/app/MetaRig.h"
#include "testing/ui/UiRig.h"

namespace {

using Devtools::Cheats::ServerCheats;

class RecordingAds final : public Platform::Ads::FakeAdMediation {
 public:
  bool IsRewardedVideoPlacementCapped(const std::string& placement) override {
    asked.push_back(placement);
    return placement == "tower_reward 5";
  }
  void ShowRewardedVideo(const std::string& placement) override { shown.push_back(placement); }
  std::vector<std::string> asked, shown;
};

bool Has(const Testing::LogCapture& log, const std::string& line) {
  for (const std::string& l : log.Texts()) {
    if (l == line) return true;
  }
  return false;
}

}  // namespace

TEST(AdCheats, VideoAdByTypedPlacement) {
  const struct {
    const char* text;
    bool shown;
    // The placement the service was asked about, and the one shown.
    const char* asked;
    const char* placement;
    const char* capped;
  } cases[] = {
      {"tower_reward 5", true, "tower_reward 5", "tower_reward", "True"},
      {"  HERO_TASK_SPEEDUP   7 9 ", true, "  HERO_TASK_SPEEDUP   7 9 ", "hero_task_speedup", "False"},
      {"nothing", true, "chest_step", "chest_step", "False"},
      {"", false, "", "", ""},
      {"   ", false, "", "", ""},
      {"tower_reward five", false, "", "", ""},
      {"ads_quest 1 2 q", true, "ads_quest 1 2 q", "ads_quest", "False"},
      {"ads_quest 1 x q", false, "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Testing::LogCapture log;
    RecordingAds ads;
    Client::UI::IronSourceHelper::SetService(&ads);
    EXPECT_EQ(ServerCheats::SubmitVideoAd(c.text), c.shown);
    if (c.shown) {
      EXPECT_EQ(ads.asked, std::vector<std::string>{c.asked});
      EXPECT_EQ(ads.shown, std::vector<std::string>{c.placement});
      EXPECT_TRUE(Has(log, std::string("Placement: ") + c.asked));
      EXPECT_TRUE(Has(log, std::string("Is available: True Is Capped: ") + c.capped));
    } else {
      EXPECT_TRUE(ads.shown.empty());
      EXPECT_FALSE(log.Texts().empty());
    }
    Client::UI::IronSourceHelper::SetService(nullptr);
    Client::UI::IronSourceHelper::Instance().Reset();
  }
}

TEST(AdCheats, NoAdvertisingIdentifierOnThisPlatform) {
  Testing::LogCapture log;
  ServerCheats::PrintAdId();
  EXPECT_TRUE(Has(log, "Not supported!"));
}

// Without a daily missions building there is nothing to complete: the
// alert says so at once.
TEST(DailyCompletion, NoChainToDo) {
  Testing::App::MetaRig meta;
  ASSERT_TRUE(meta.UseDatabase(Testing::App::HeroTables::Container()));
  Testing::Ui::UiRig ui;
  ServerCheats::CompleteDailyMissionsModel::Create()->Start();
  ui.Frame();
  EXPECT_TRUE(ui.Manager().IsOpened(Client::UI::WindowList::AlertWindow));
  EXPECT_EQ(ui.Text("AlertWindow/panel/label"), "All valid daily missions complete!");
}
