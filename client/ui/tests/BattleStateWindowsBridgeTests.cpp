// The window bridge of the application's battle states on the window
// framework: the loading window shows the progress and the waiting
// message, the back key closes the topmost full-screen window (and says
// so), closing all empties the stack, the countdown goes when the battle
// pauses, the screen stays awake only in a battle; installed while it
// lives, the silent bridge again after.

#include <gtest/gtest.h>

#include "client/app/loop/LoopWindows.h"
#include "client/ui/battle/BattleStateWindowsBridge.h"
#include "client/ui/framework/LoadingWindows.h"
#include "client/ui/framework/ServiceWindows.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/tests/UiTestWindows.h"
#include "testing/ui/UiRig.h"

namespace {

using namespace Client::UI;
using Testing::Ui::UiRig;
namespace CL = Client::CoreLoop;

TEST(BattleStateWindowsBridge, TheBattleStatesReachTheirWindowsThroughIt) {
  UiRig::Options o;
  o.windows = [](ArvWindowSettings& s) {
    UiTest::AddPlain(s, 800, "Cover", true);
    UiTest::AddPlain(s, 801, "Small", false);
  };
  UiRig rig(o);
  CL::IBattleStateWindows* before = CL::SetBattleStateWindows(nullptr);
  CL::SetBattleStateWindows(before);
  {
    Client::Battle::View::BattleStateWindowsBridge bridge;
    EXPECT_EQ(&CL::BattleStateWindows(), &bridge);
    // Progress and the waiting message on the open loading window; none
    // open: nothing happens.
    bridge.SetLoadingProgress(0.5f);
    auto* loading = rig.Manager().OpenExclusive<LoadingWindow>(WindowList::LoadingWindow);
    ASSERT_NE(loading, nullptr);
    bridge.SetLoadingProgress(0.25f);
    EXPECT_EQ(rig.Text("LoadingWindow/label"), "25%");
    bridge.SetLoadingCustomMessageProgress("Waiting for the other player", 1.0f);
    EXPECT_EQ(rig.Text("LoadingWindow/label"), "Waiting for the other player");

    bridge.CloseAll(true);
    rig.Frame();
    EXPECT_FALSE(rig.Manager().IsOpened(WindowList::LoadingWindow));

    // The back key: the topmost full-screen window closes, the small one
    // stays; with no full-screen window left the key is not taken.
    rig.Manager().Open(801);
    rig.Manager().Open(800);
    rig.Run(0.5f);
    ASSERT_TRUE(rig.Manager().IsOpened(800));
    EXPECT_TRUE(bridge.CloseTopFullScreenWindow());
    rig.Run(0.5f);
    EXPECT_FALSE(rig.Manager().IsOpened(800));
    EXPECT_TRUE(rig.Manager().IsOpened(801));
    bridge.CloseAll(true);
    rig.Frame();
    EXPECT_EQ(rig.Manager().TotalWindows(), 0);
    EXPECT_FALSE(bridge.CloseTopFullScreenWindow());

    // The pause's countdown goes at once.
    int called = 0;
    CountdownWindow::ShowAfterPause(3.0f, [&called] { ++called; });
    ASSERT_TRUE(rig.Manager().IsOpened(WindowList::Countdown));
    bridge.HideCountdown();
    rig.Frame();
    EXPECT_FALSE(rig.Manager().IsOpened(WindowList::Countdown));

    bridge.SetNeverSleep(true);
    EXPECT_EQ(CL::ScreenSettings::Current().SleepTimeout, CL::ScreenSettings::NeverSleep);
    bridge.SetNeverSleep(false);
    EXPECT_EQ(CL::ScreenSettings::Current().SleepTimeout, CL::ScreenSettings::SystemSetting);
    // Without a tower window or a battle HUD open the pause's requests do nothing.
    bridge.ClearIngameTowerWindow();
    bridge.OpenSettingsWindow();
    EXPECT_EQ(rig.Manager().TotalWindows(), 0);
  }
  EXPECT_EQ(CL::SetBattleStateWindows(nullptr), before);
  CL::SetBattleStateWindows(before);
}

}  // namespace
