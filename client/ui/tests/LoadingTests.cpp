/*
 * Checks the windows that show waiting and short messages: the boot loading screen, the loading
 * window, the countdown and the info panel. Each test builds a UiRig, opens a window directly or
 * through the rig's manager, advances time with Frame or Run, and then reads labels, visibility
 * and the window stack. The countdown and info panel are opened through static calls that act on
 * the current manager, so the rig must exist before them.
 */
#include <gtest/gtest.h>

#include "client/ui/framework/LoadingWindows.h"
#include "client/ui/framework/Popups.h"
#include "client/ui/framework/ServiceWindows.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/tests/UiTestWindows.h"
#include "testing/ui/UiRig.h"

using namespace Client::UI;
using Client::Resources::BundlesLoadingProgress;
using Client::Resources::SourceType;
using Testing::Ui::UiRig;

// 3 of 8 is 37.5% and becomes 38, while 5 of 8 is 62.5% and becomes 62: a half goes to the even
// neighbour, where ordinary rounding would give 63. A remote bundle shows loaded over download
// bytes, 1 MiB of 4 MiB = 25%. For a local one LoadedBytes of 40 shows as 40% and is not measured
// against the 4 MiB. A default progress clears the label and hides the bar.
TEST(FakeLoading, ProgressRoundsHalvesToEven) {
  struct Case {
    BundlesLoadingProgress p;
    const char* label;
    bool bar;
  };
  auto bundles = [](int32_t loaded, int32_t total) {
    BundlesLoadingProgress p;
    p.LoadedBundlesCount = loaded;
    p.TotalBundlesCount = total;
    return p;
  };
  BundlesLoadingProgress remote;
  remote.TotalLoadedBytes = 1;
  remote.LoadedBytes = 1048576;
  remote.TotalDownloadedBytes = 4 * 1048576;
  remote.CurrentBundleSource = SourceType::Remote;
  BundlesLoadingProgress local = remote;
  local.CurrentBundleSource = SourceType::Local;
  local.LoadedBytes = 40;
  const Case cases[] = {
      {bundles(3, 8), "38%", true}, {bundles(5, 8), "62%", true}, {bundles(8, 8), "100%", true},
      {BundlesLoadingProgress{}, "", false}, {remote, "25%", true}, {local, "40%", true},
  };
  for (const Case& c : cases) {
    UiRig rig;
    FakeLoadingWindow boot;
    // The window pulls its progress through this callback, so a frame has to run after Show before
    // the label can be read.
    boot.progressSource = [&](BundlesLoadingProgress& p) {
      p = c.p;
      return true;
    };
    boot.Show();
    rig.Frame();
    EXPECT_EQ(boot.progressLabel->text, c.label);
    EXPECT_EQ(boot.root().Find("progressBar")->activeSelf, c.bar);
  }
}

TEST(FakeLoading, VersionLinesAndTheAlert) {
  // An empty hash or an id of 0 drops its text but keeps its line break, so the result has four
  // lines in both cases.
  EXPECT_EQ(FormatVersionLines(VersionInfo{"", "r12", 0, "1.2.3"}), "\nr12\n\nv.1.2.3");
  EXPECT_EQ(FormatVersionLines(VersionInfo{"abc", "r12", 77, "1.2.3"}), "hash abc\nr12\nid 77\nv.1.2.3");
  UiRig rig;
  FakeLoadingWindow boot;
  int clicked = 0;
  boot.ShowAlert("Download", "12 MB", "OK", [&] { ++clicked; }, -1);
  EXPECT_EQ(boot.alertGroup->canvasGroup.alpha, 1.0f);
  boot.OnAlertButtonClick();
  // The first click already ran the callback and hid the alert; a second one must not start the
  // action again.
  boot.OnAlertButtonClick();
  EXPECT_EQ(clicked, 1);
  EXPECT_EQ(boot.alertGroup->canvasGroup.alpha, 0.0f);
  boot.SetIsGdprBackVisible(true);
  EXPECT_EQ(boot.gdprBackCanvasGroup->canvasGroup.alpha, 1.0f);
  EXPECT_FALSE(boot.gdprBackCanvasGroup->canvasGroup.interactable);
}

TEST(LoadingWindow, ProgressAndABalancedInputHold) {
  UiRig::Options o;
  o.terms = {{"window/loading_warning_text", "Do not turn off"}};
  o.windows = [](ArvWindowSettings& s) {
    UiTest::AddPlain(s, 800, "Cover", true);
    UiTest::AddPlain(s, 801, "Other", false);
  };
  UiRig rig(o);
  auto* w = rig.Manager().OpenExclusive<LoadingWindow>(WindowList::LoadingWindow);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(rig.Text("LoadingWindow/warning"), "Do not turn off");
  w->SetProgress(0.0f);
  EXPECT_FALSE(rig.Visible("LoadingWindow/label"));
  w->SetProgress(0.5f);
  EXPECT_EQ(rig.Text("LoadingWindow/label"), "50%");
  // A custom message takes the place of the percentage, so the 0.6 does not appear in the label.
  w->SetCustomMessageProgress("Waiting", 0.6f);
  EXPECT_EQ(rig.Text("LoadingWindow/label"), "Waiting");
  // Covered: input off; shown again: back on; closing changes nothing.
  ArvBaseWindow* other = rig.Manager().Open(801);
  ArvBaseWindow* cover = rig.Manager().Open(800);
  rig.Manager().SwapIndex(rig.Manager().GetWindowIndex(cover), rig.Manager().TotalWindows());
  rig.Manager().Close(other, true);
  EXPECT_FALSE(w->IsShown());
  // The count of running animations acts as the input hold. Being covered must add exactly one,
  // even though another window closed meanwhile, and being shown again must take that one back. A
  // hold left over would keep input off after the window is gone.
  EXPECT_EQ(rig.Manager().CurrentAnimationsCount(), 1);
  rig.Manager().Close(cover, true);
  EXPECT_TRUE(w->IsShown());
  EXPECT_EQ(rig.Manager().CurrentAnimationsCount(), 0);
  rig.Manager().Close(w, false);
  EXPECT_EQ(rig.Manager().CurrentAnimationsCount(), 0);
  EXPECT_FALSE(rig.Manager().IsOpened(WindowList::LoadingWindow));
}

TEST(Countdown, AfterPauseCountsDownWholeSecondsAndCallsBackOnce) {
  UiRig rig;
  int called = 0;
  std::vector<std::string> shown;
  CountdownWindow::ShowAfterPause(3.0f, [&] { ++called; });
  // Forty frames of 0.1 are 4 seconds, enough for a countdown of 3. The bound ends the loop if the
  // window fails to close.
  for (int i = 0; i < 40 && rig.Manager().IsOpened(WindowList::Countdown); ++i) {
    rig.Frame(0.1f);
    const std::string t = rig.Text("Countdown/seconds");
    // Records a text when it differs from the last one, so about ten frames of the same second
    // give one entry. The first frame leaves 2.9 seconds, which is why the list starts with 2 and
    // not 3.
    if (shown.empty() || shown.back() != t) shown.push_back(t);
  }
  EXPECT_FALSE(rig.Manager().IsOpened(WindowList::Countdown));
  EXPECT_FALSE(rig.Manager().IsOpened(WindowList::GameOverPopup));
  EXPECT_EQ(called, 1);
  // At least three, not exactly three: the text is also read after the frame that closes the
  // window, which may add an entry.
  ASSERT_GE(shown.size(), 3u);
  EXPECT_EQ(shown[0].substr(0, 2), "2.");
  EXPECT_EQ(shown[1].substr(0, 2), "1.");
  EXPECT_EQ(shown[2].substr(0, 2), "0.");
  // A restart replaces the callback; the old one is not called.
  int oldCalls = 0, newCalls = 0;
  CountdownWindow::Show(5.0f, [&] { ++oldCalls; });
  rig.Frame(0.5f);
  CountdownWindow* w = CountdownWindow::Show(5.0f, [&] { ++newCalls; });
  // The second Show starts again from the full 5 seconds and not from the 4.5 that were left.
  EXPECT_FLOAT_EQ(w->remainingSeconds(), 5.0f);
  // Hiding counts as finishing: the current callback runs within this call, with no frame in
  // between.
  CountdownWindow::Hide();
  EXPECT_EQ(oldCalls, 0);
  EXPECT_EQ(newCalls, 1);
}

TEST(InfoPanel, StaysOnTopAndRestartsWithEachMessage) {
  UiRig rig;
  InfoPanelWindow::ShowMessage("first");
  BasePopupWindow::ShowAlert("a", "b", "c");
  // The alert was opened later, yet the panel is still last in the stack, which is the top.
  EXPECT_EQ(rig.Stack().back(), "InfoPanelWindow");
  rig.Run(1.5f);
  InfoPanelWindow::ShowMessage("{0} of {1}", 3.0f, 8.0f, 0.0f);
  // 2.5 seconds after the first message the panel is still open, because the second message
  // restarted its time. It closes between 1.0 and 2.1 seconds after the latest message.
  rig.Run(1.0f);
  ASSERT_TRUE(rig.Manager().IsOpened(WindowList::InfoPanelWindow));
  EXPECT_EQ(rig.Text("InfoPanelWindow/hint"), "3 of 8");
  rig.Run(1.1f);
  EXPECT_FALSE(rig.Manager().IsOpened(WindowList::InfoPanelWindow));
}
