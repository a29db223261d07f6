#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "client/app/hooks/MetaWindows.h"
#include "client/app/text/StringBuilder.h"
#include "client/ui/framework/FrameworkWindows.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/heroes/HeroAnnouncements.h"
#include "client/ui/store/StoreScreens.h"
#include "client/ui/rewards/RewardWindows.h"
#include "client/ui/tests/UiTestWindows.h"
#include "meta/database/Items.h"
#include "meta/models/ItemUpdates.h"
#include "meta/models/ContainerModels.h"
#include "meta/buildings/ContainerDescriptions.h"
#include "testing/LogCapture.h"
#include "testing/app/MetaRig.h"
#include "testing/meta/MetaKinds.h"
#include "testing/ui/UiRig.h"

using namespace Client::UI;
using Shared::CommonData::Yal::ValueItemWithCount;
using Shared::CommonData::Yal::ValuePrice;
using Testing::Ui::UiRig;

namespace {

size_t CountOf(const UiRig& rig, const std::string& name) {
  size_t n = 0;
  for (const std::string& s : rig.Stack()) n += s == name ? 1 : 0;
  return n;
}

}  // namespace

// The rig installs the framework's windows for the rules: the priced dialog
// is the framework's, and its confirm runs when the dialog is released.
TEST(MetaWindows, ThePricedDialogIsTheFrameworksOwn) {
  Testing::App::MetaRig meta;
  ASSERT_TRUE(meta.UseDatabase(MetaTesting::KindsContainer()));
  UiRig rig;
  // The screen folders stand over the framework's windows of their family:
  // the store's is the store folder's, the dialogs are the framework's.
  EXPECT_EQ(&Client::Hooks::StoreWindows(), &StoreScreens::Instance());
  int confirmed = 0;
  int cancelled = 0;
  Client::Hooks::DialogRequest d;
  d.Title = "Shop";
  d.Text = "Buy it?";
  d.ConfirmCaption = "Buy";
  d.CancelCaption = "No";
  d.OnConfirm = [&] { ++confirmed; };
  d.OnCancel = [&] { ++cancelled; };
  Client::Hooks::DialogWindows().ShowDialogWithPrice(d, ValuePrice(ValueItemWithCount(6, 250)));
  rig.Run(0.3f);
  EXPECT_EQ(rig.Text("DialogWithPriceWindow/panel/title"), "Shop");
  EXPECT_EQ(rig.Text("DialogWithPriceWindow/panel/label"), "Buy it?");
  EXPECT_EQ(rig.Text("DialogWithPriceWindow/panel/submit/price0/value"), "250");
  ASSERT_TRUE(rig.Tap("DialogWithPriceWindow/panel/submit"));
  EXPECT_EQ(confirmed, 0) << "before the hide ends";
  rig.Run(0.3f);
  EXPECT_EQ(confirmed, 1);
  EXPECT_EQ(cancelled, 0);
  rig.Frame(1.0f);
}

// What waits for a window runs once, when that window leaves the stack; a
// window the catalogue lacks is named in a line and its continuation runs
// at once.
TEST(MetaWindows, ContinuationsRunWhenTheirWindowLeavesTheStack) {
  struct Case {
    const char* name;
    int32_t id;
    std::function<void(std::function<void()>)> call;
    // The built-in catalogue has the window (the store's box rewards, the
    // co-op result).
    bool builtin = false;
  };
  const std::vector<Shared::ArvMeta::ItemIdWithCount> rewards;
  const Shared::ArvMeta::Items::ContainersBuildingItem building;
  const Shared::CommonData::Yal::ContainersPackDescription pack;
  const Client::Hooks::SyncPveBattleResultView result;
  const std::vector<Case> cases = {
      {"BoxRewards", WindowList::BoxRewards,
       [&](auto done) { Client::Hooks::StoreWindows().OpenBoxRewardsWindow(building, pack, rewards, done); }, true},
      {"SyncPveBattleResult", WindowList::SyncPveBattleResult,
       [&](auto done) { Client::Hooks::EventWindows().OpenSyncPveBattleResult(result, done); }, true},
  };
  for (const Case& c : cases) {
    {
      UiRig::Options o;
      o.windows = [&](ArvWindowSettings& s) { UiTest::AddPlain(s, c.id, c.name, false); };
      UiRig rig(o);
      int ran = 0;
      c.call([&] { ++ran; });
      EXPECT_EQ(ran, 0) << c.name;
      ASSERT_TRUE(rig.Manager().IsOpened(c.id)) << c.name;
      rig.Manager().Close(c.id, false);
      rig.Run(0.1f);
      EXPECT_EQ(ran, 1) << c.name;
      // Another instance later is nobody's continuation.
      rig.Manager().Open(c.id);
      rig.Manager().Close(c.id, false);
      rig.Run(0.1f);
      EXPECT_EQ(ran, 1) << c.name;
    }
    if (!c.builtin) {
      UiRig rig;
      Testing::LogCapture log;
      int ran = 0;
      c.call([&] { ++ran; });
      EXPECT_EQ(ran, 1) << c.name;
      ASSERT_EQ(log.Texts().size(), 1u) << c.name;
      EXPECT_EQ(log.Texts()[0], "Window " + std::to_string(c.id) + " (" + c.name + ") cannot be opened");
    }
  }
}

// Windows the rules want once open once; others open a new instance each
// time; the tutorial's answer is whatever the tutorial installs.
TEST(MetaWindows, ExclusiveWindowsOpenOnceAndOthersEachTime) {
  UiRig::Options o;
  o.windows = [](ArvWindowSettings& s) {
    UiTest::AddPlain(s, WindowList::BankWindow, "Bank", true);
    UiTest::AddPlain(s, WindowList::AggregatorScoreWindow, "Score", false);
    UiTest::AddPlain(s, WindowList::RunesMergeWindow, "Merge", false);
  };
  UiRig rig(o);
  auto& w = Client::Hooks::WindowStack();
  Client::Hooks::StoreWindows().OpenBank(1);
  Client::Hooks::StoreWindows().OpenBank(2);
  Client::Hooks::EventWindows().OpenAggregatorScore("A", "B", 10, 3);
  Client::Hooks::EventWindows().OpenAggregatorScore("A", "B", 11, 3);
  const Shared::ArvMeta::ItemIdWithCount replaced{};
  Client::Hooks::RewardWindows().OpenReplacedReward("T", "X", replaced, {});
  Client::Hooks::RewardWindows().OpenReplacedReward("T", "X", replaced, {});
  Client::Hooks::RewardWindows().OpenReplacedReward("T", "X", replaced, {});
  rig.Run(0.1f);
  EXPECT_EQ(CountOf(rig, "Bank"), 1u);
  EXPECT_EQ(CountOf(rig, "Score"), 1u);
  EXPECT_EQ(CountOf(rig, "ReplacedRewardsWindow"), 3u);

  EXPECT_FALSE(w.IsTutorialRunning());
  bool running = true;
  UIWindowStack::Instance().tutorialRunning = [&] { return running; };
  EXPECT_TRUE(w.IsTutorialRunning());
  running = false;
  EXPECT_FALSE(w.IsTutorialRunning());
  UIWindowStack::Instance().tutorialRunning = nullptr;
}

// Going to a base building closes the dialog and every full-screen window
// and keeps the rest.
TEST(MetaWindows, GoingToABuildingClosesTheDialogAndFullScreenWindows) {
  UiRig::Options o;
  o.windows = [](ArvWindowSettings& s) {
    UiTest::AddPlain(s, WindowList::BankWindow, "Bank", true);
    UiTest::AddPlain(s, WindowList::RewardsPopup, "Popup", false);
  };
  UiRig rig(o);
  rig.Manager().Open(WindowList::RewardsPopup);
  Client::Hooks::StoreWindows().OpenBank(0);
  Client::Hooks::DialogRequest d;
  d.Title = "Go?";
  Client::Hooks::MetaScreens().ShowDialog(d);
  rig.Run(0.3f);
  ASSERT_EQ(rig.Stack(), (std::vector<std::string>{"Popup", "Bank", "DialogWindow"}));
  Client::Hooks::WindowStack().GoToBaseBuilding(4);
  rig.Run(0.3f);
  EXPECT_EQ(rig.Stack(), (std::vector<std::string>{"Popup"}));
}

// The leaderboard place's animation jumps to its end; with no such window
// open nothing happens.
TEST(MetaWindows, TheLeaderboardPlaceAnimationJumpsToItsEnd) {
  UiRig::Options o;
  o.windows = [](ArvWindowSettings& s) {
    UiTest::AddPlain(s, WindowList::NewLeaderBoardPlace, "Place", false, UiTest::PlainTimes{5.0f, 0.0f, false});
  };
  UiRig rig(o);
  Client::Hooks::EventWindows().FinishLeaderBoardPlaceAnimation();
  Client::Hooks::EventWindows().OpenNewLeaderBoardPlace(nullptr, 120);
  rig.Run(0.5f);
  ArvBaseWindow* w = rig.Manager().SearchWindow(WindowList::NewLeaderBoardPlace);
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->animationMachine->CurrentState(), nullptr);
  Client::Hooks::EventWindows().FinishLeaderBoardPlaceAnimation();
  EXPECT_EQ(w->animationMachine->CurrentNormalizedTime(), 1.0f);
  rig.Frame();
  EXPECT_EQ(w->animationMachine->CurrentState(), nullptr);
}
