/*
 * Drives the window manager and the canvas through a UiRig, which builds a manager from a small
 * test catalogue and steps time by hand. A test opens and closes windows by id, runs frames, then
 * reads back the stack, visibility, sorting orders, counts or drawn commands. Many tests are
 * tables of cases that build a fresh rig per case, so one case's stack does not leak into the
 * next. What does outlive a rig is static: the quit action, the layouts, the retired managers and
 * the instance counter. Tests that touch these reset them or compare against a value taken first.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "client/ui/framework/CustomEventSystem.h"
#include "client/ui/framework/FrameworkWindows.h"
#include "client/ui/framework/UICanvas.h"
#include "client/ui/framework/Popups.h"
#include "client/ui/framework/WaitingSpinnerWindow.h"
#include "client/ui/framework/WindowLayouts.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/tests/UiTestWindows.h"
#include "testing/LogCapture.h"
#include "testing/ui/UiRig.h"

using namespace Client::UI;
using Testing::Ui::UiRig;
using UiTest::AddPlain;
using UiTest::AddReceiver;
using UiTest::PlainTimes;

namespace {
// Catalogue ids used by the tests. Their numbers do not decide the stacking: that follows from the
// order of opening and, for receivers, from the priority given in Catalogue().
constexpr int32_t A = 201, B = 202, F = 203, G = 204, FA = 205;
constexpr int32_t INFO = 226, POINTER = 236, BASE = 220;

// Builds the options most tests share. F appears at once but takes 0.5 s to hide, so hiding can be
// watched alone; FA takes 0.5 s each way, which suits tests of running animations. The list is a
// callback, so it can also fill a second ArvWindowSettings, as the test that remakes the manager
// does.
UiRig::Options Catalogue() {
  UiRig::Options o;
  o.windows = [](ArvWindowSettings& s) {
    AddPlain(s, A, "A", false);
    AddPlain(s, B, "B", false);
    AddPlain(s, F, "F", true, PlainTimes{0.0f, 0.5f});
    AddPlain(s, G, "G", true);
    AddPlain(s, FA, "FA", true, PlainTimes{0.5f, 0.5f});
    // The priorities bracket the built-in popups: by the expected stacks below, Info at 2000 ends
    // above the alert but under the waiting spinner, Pointer ends above both, and Base at -1 goes
    // beneath ordinary windows.
    AddReceiver(s, INFO, "Info", 2000);
    AddReceiver(s, POINTER, "Pointer", 999999999);
    AddReceiver(s, BASE, "Base", -1);
  };
  return o;
}

// Reads the sorting orders from the bottom of the stack to the top, so a healthy stack of three
// gives 0, 1, 2. A gap or a repeat would show that the orders were not renumbered after a change.
std::vector<int32_t> Orders(ArvWindowManager& m) {
  std::vector<int32_t> out;
  for (ArvBaseWindow* w : m.OpenedWindows()) out.push_back(w->root().sortingOrder);
  return out;
}
}  // namespace

// The ids run from 1 to 147 but the list holds 132, so 15 numbers in that span are unused. Id 8 is
// one of them, and a lookup of it gives an empty name instead of failing.
TEST(WindowList, HoldsEveryIdOnce) {
  const auto& all = WindowList::All();
  EXPECT_EQ(all.size(), 132u);
  // Strictly rising neighbours prove both things at once: the list is sorted and no id occurs
  // twice.
  for (size_t i = 1; i < all.size(); ++i) EXPECT_LT(all[i - 1].id, all[i].id) << all[i].name;
  EXPECT_EQ(all.front().id, 1);
  EXPECT_EQ(all.back().id, 147);
  EXPECT_EQ(WindowList::NameOf(16), "WaitingSpinnerWindow");
  EXPECT_EQ(WindowList::NameOf(147), "MatchmakingIndicator");
  EXPECT_EQ(WindowList::NameOf(8), "");
}

// Each receiver moves itself up when a window opens; the higher the
// priority, the later it moves, so the higher it ends.
TEST(WindowManager, ReceiversEndInPriorityOrderAboveOrdinaryWindows) {
  struct Case {
    std::vector<int32_t> opens;
    std::vector<std::string> stack;
  };
  // In the first case B opens last yet ends second from the bottom, since the alert and the
  // spinner move up again after it. In the third, Base opens last and still ends lowest.
  const Case cases[] = {
      {{A, WindowList::AlertWindow, WindowList::WaitingSpinnerWindow, B},
       {"A", "B", "AlertWindow", "WaitingSpinnerWindow"}},
      {{POINTER, WindowList::WaitingSpinnerWindow, INFO, WindowList::AlertWindow, A},
       {"A", "AlertWindow", "Info", "WaitingSpinnerWindow", "Pointer"}},
      {{A, B, BASE}, {"Base", "A", "B"}},
      {{BASE, A, INFO, B}, {"Base", "A", "B", "Info"}},
  };
  for (const Case& c : cases) {
    UiRig rig(Catalogue());
    for (int32_t id : c.opens) {
      // The alert goes in through its popup helper, the other ids through a plain Open; both paths
      // must give the same ordering.
      if (id == WindowList::AlertWindow) {
        BasePopupWindow::ShowAlert("", "", "");
      } else {
        rig.Manager().Open(id);
      }
    }
    EXPECT_EQ(rig.Stack(), c.stack);
    // The orders have to be exactly 0 to n-1, whatever moves the receivers made on the way.
    std::vector<int32_t> expected;
    for (size_t i = 0; i < c.stack.size(); ++i) expected.push_back(static_cast<int32_t>(i));
    EXPECT_EQ(Orders(rig.Manager()), expected);
  }
}

// Covers the timing of a full-screen window: the ones beneath vanish when it has been shown and
// return when its hide state has finished, not when Close is called.
TEST(WindowManager, FullscreenHidesWhatLiesUnderAndShowsItAgainAfterItsHide) {
  UiRig rig(Catalogue());
  rig.Manager().Open(A);
  rig.Manager().Open(B);
  // F has a show time of zero, so A and B are expected hidden right here, with no frame run in
  // between.
  ArvBaseWindow* f = rig.Manager().Open(F);
  EXPECT_FALSE(rig.Visible("A/back"));
  EXPECT_FALSE(rig.Visible("B/back"));
  EXPECT_TRUE(rig.Visible("F/back"));
  rig.Manager().Close(f, false);
  // The hide state runs for 0.5 s; the windows below wait for it.
  rig.Run(0.25f);
  EXPECT_FALSE(rig.Visible("A/back"));
  EXPECT_FALSE(rig.Visible("B/back"));
  // 0.25 s and 0.3 s add up to 0.55 s, just past the 0.5 s hide, so F has left the stack by now.
  rig.Run(0.3f);
  EXPECT_TRUE(rig.Visible("A/back"));
  EXPECT_TRUE(rig.Visible("B/back"));
  EXPECT_EQ(rig.Stack(), (std::vector<std::string>{"A", "B"}));
  // A covered window closes at once, without its animation.
  rig.Manager().Open(G);
  ArvBaseWindow* covered = rig.Manager().SearchWindow(A);
  rig.Manager().Close(covered, false);
  EXPECT_FALSE(rig.Manager().IsOpened(A));
}

// Two instances of one id may be open together. Closing by id, as opposed to by pointer, takes the
// lower one, so the newer instance stays on top.
TEST(WindowManager, SecondInstanceOnTopAndCloseByIdTakesTheLowest) {
  UiRig rig(Catalogue());
  ArvBaseWindow* first = rig.Manager().Open(A);
  ArvBaseWindow* second = rig.Manager().Open(A);
  EXPECT_NE(first, second);
  rig.Manager().Close(A, true);
  ASSERT_EQ(rig.Manager().TotalWindows(), 1);
  EXPECT_EQ(rig.Manager().TryGetTopWindow(), second);
  // The released instance is reused by the next open.
  EXPECT_EQ(rig.Manager().Open(A), first);
  // OpenExclusive returns the open one even under a full-screen window.
  rig.Manager().Open(G);
  const auto before = rig.Stack();
  // Both instances of A are open again at this point, the reused one above the other. The lower
  // one is returned and the stack keeps its order, with G still on top.
  EXPECT_EQ(rig.Manager().OpenExclusive<ArvBaseWindow>(A), second);
  EXPECT_EQ(rig.Stack(), before);
  // An id outside the catalogue opens nothing and gives null; closing it is accepted without
  // effect on the test.
  EXPECT_EQ(rig.Manager().Open(999), nullptr);
  rig.Manager().Close(999, false);
}

TEST(WindowManager, TypedGetOfAnotherTypeGoesBackToItsPool) {
  UiRig rig(Catalogue());
  // The counter is static and other tests raise it too, so only the difference from this starting
  // value means anything.
  const int before = UiTest::PlainWindow::made;
  // B is a PlainWindow, so asking for it as an AlertWindow has to fail. If the mismatched instance
  // were dropped instead of pooled, three tries would make three windows and not one.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(rig.Manager().Get<AlertWindow>(B), nullptr);
  // One instance, handed back each time, is the one the next open takes.
  EXPECT_EQ(UiTest::PlainWindow::made, before + 1);
  EXPECT_NE(rig.Manager().Open<UiTest::PlainWindow>(B), nullptr);
  EXPECT_EQ(UiTest::PlainWindow::made, before + 1);
}

// Despite its name the call moves one window and lets the others close up: from A, B, F, moving 0
// to the end gives B, F, A, where an exchange would give F, B, A.
TEST(WindowManager, SwapIndexMovesAsTheIndicesSay) {
  struct Case {
    int32_t from, to;
    std::vector<std::string> stack;
  };
  // Targets outside the stack are clamped: 9 lands at the top like 3, and -4 at the bottom like 0.
  // A source outside it, index 3 of three windows, moves nothing.
  const Case cases[] = {
      {0, 3, {"B", "F", "A"}}, {2, 0, {"F", "A", "B"}}, {1, 1, {"A", "B", "F"}},
      {0, 9, {"B", "F", "A"}}, {3, 0, {"A", "B", "F"}}, {2, -4, {"F", "A", "B"}},
  };
  for (const Case& c : cases) {
    UiRig rig(Catalogue());
    rig.Manager().Open(A);
    rig.Manager().Open(B);
    rig.Manager().Open(F);
    rig.Manager().SwapIndex(c.from, c.to);
    EXPECT_EQ(rig.Stack(), c.stack) << c.from << " -> " << c.to;
    // The drawing order is the new stack's from the move on.
    EXPECT_EQ(Orders(rig.Manager()), (std::vector<int32_t>{0, 1, 2})) << c.from << " -> " << c.to;
  }
}

// The key looks from the top down. Skip passes it to the window beneath, Close closes that window
// and ends the walk, and Exit opens the quit dialog. With Close under Skip, W1 stays and W0 goes;
// with Exit on top of Close, W0 is not reached.
TEST(WindowManager, BackKeyWalksFromTheTop) {
  using Back = ArvWindowSettings::BackAction;
  struct Case {
    std::vector<Back> actions;  // bottom first
    std::vector<std::string> after;
    bool quitDialog;
  };
  const Case cases[] = {
      {{Back::Close, Back::Close}, {"W0"}, false},
      {{Back::Close, Back::Skip}, {"W1"}, false},
      {{Back::Exit, Back::Skip}, {"W0", "W1", "DialogWindow"}, true},
      {{Back::Close, Back::Exit}, {"W0", "W1", "DialogWindow"}, true},
      {{Back::Skip, Back::Skip}, {"W0", "W1"}, false},
  };
  for (const Case& c : cases) {
    UiRig::Options o;
    // The dialog takes its text and captions from these terms, so the checks below also cover the
    // lookup of the keys.
    o.terms = {{"window/exit", "Quit the game?"}, {"button/ok", "OK"}, {"button/cancel", "Cancel"}};
    o.windows = [&](ArvWindowSettings& s) {
      for (size_t i = 0; i < c.actions.size(); ++i) {
        AddPlain(s, 300 + static_cast<int32_t>(i), "W" + std::to_string(i), false, {}, c.actions[i]);
      }
    };
    UiRig rig(o);
    int quits = 0;
    // The action is static and this lambda holds a reference to the local counter. It is set back
    // to null at the end of the case so that it cannot be called once the counter is gone.
    ArvWindowManager::QuitAction() = [&] { ++quits; };
    for (size_t i = 0; i < c.actions.size(); ++i) rig.Manager().Open(300 + static_cast<int32_t>(i));
    rig.Manager().OnBackKey();
    rig.Run(0.5f);
    EXPECT_EQ(rig.Stack(), c.after);
    if (c.quitDialog) {
      EXPECT_EQ(rig.Text("DialogWindow/panel/label"), "Quit the game?");
      EXPECT_EQ(rig.Text("DialogWindow/panel/title"), "");
      EXPECT_EQ(rig.Text("DialogWindow/panel/submit/caption"), "OK");
      EXPECT_TRUE(rig.Tap("DialogWindow/panel/submit"));
      rig.Run(0.5f);
      EXPECT_EQ(quits, 1);
    }
    ArvWindowManager::QuitAction() = nullptr;
  }
}

// The lock lasts 0.15 s, and the cases sit on both sides of it: 0.149 s swallows the second click,
// 0.16 s lets it through.
TEST(WindowManager, ClickLockAcceptsOneClickPerFifteenHundredths) {
  struct Case {
    float gap;
    int accepted;
  };
  for (const Case c : {Case{0.1f, 1}, Case{0.2f, 2}, Case{0.149f, 1}, Case{0.16f, 2}}) {
    UiRig rig(Catalogue());
    auto* a = static_cast<UiTest::PlainWindow*>(rig.Manager().Open(A));
    EXPECT_TRUE(rig.Tap("A/button"));
    rig.Frame(c.gap);
    // Tap reports true even when the lock drops the click, so the window's own counter is what
    // tells the two apart.
    EXPECT_TRUE(rig.Tap("A/button"));
    EXPECT_EQ(a->clicks, c.accepted) << c.gap;
  }
}

TEST(WindowManager, CanvasMatchFollowsTheAspectRatio) {
  struct Case {
    int32_t w, h;
    float match;
  };
  // The ratios are about 1.78, 2.17, 1.33 and 2.37. The two wide ones match by height (1), the
  // others by width (0), so the switch lies somewhere between 1.78 and 2.17.
  for (const Case c : {Case{1920, 1080, 0.0f}, Case{2340, 1080, 1.0f}, Case{1440, 1080, 0.0f}, Case{2560, 1080, 1.0f}}) {
    UiRig::Options o = Catalogue();
    o.width = c.w;
    o.height = c.h;
    UiRig rig(o);
    EXPECT_EQ(rig.Manager().canvasScaler().matchWidthOrHeight, c.match) << c.w << "x" << c.h;
  }
}

// The area starts at 88 and is 2164 wide on a screen of 2340, so the anchors are 88 / 2340 =
// 0.0376 and 2252 / 2340 = 0.9624. The insets above and below (30 and 50) must not show: the
// vertical anchors stay 0 and 1.
TEST(WindowManager, SafeAreaAnchorsTakeOnlyTheSideInsets) {
  UiRig::Options o = Catalogue();
  o.width = 2340;
  o.height = 1080;
  // The last argument places the window under the safe area, which the parent check below
  // confirms.
  o.windows = [](ArvWindowSettings& s) { AddPlain(s, A, "A", false, {}, ArvWindowSettings::BackAction::Close, true); };
  UiRig rig(o);
  UIScreen::SetSafeArea(Rect{88.0f, 30.0f, 2164.0f, 1000.0f});
  rig.Frame();
  const UIElement& safe = rig.Manager().safeRectTransform();
  EXPECT_NEAR(safe.anchorMin.x, 0.0376f, 1e-4f);
  EXPECT_NEAR(safe.anchorMax.x, 0.9624f, 1e-4f);
  EXPECT_EQ(safe.anchorMin.y, 0.0f);
  EXPECT_EQ(safe.anchorMax.y, 1.0f);
  ArvBaseWindow* w = rig.Manager().Open(A);
  EXPECT_EQ(w->root().parent(), &safe);
  // The canvas is 1080 high (scaled by height): the window starts 88 px in.
  EXPECT_NEAR(rig.ScreenCentre(w->root()).x, 88.0f + 2164.0f / 2.0f, 0.5f);
}

// The count must rise by one per running animation and come back to zero on each way out, because
// input stays disabled while it is above zero.
TEST(WindowManager, AnimationCountStaysBalanced) {
  struct Case {
    const char* name;
    PlainTimes times;
    std::function<void(UiRig&, ArvBaseWindow*)> steps;
    std::vector<int32_t> counts;  // after each step
  };
  // Each step list records the count after the open, then after each step.
  std::vector<int32_t> seen;
  auto count = [&](UiRig& rig) { seen.push_back(rig.Manager().CurrentAnimationsCount()); };
  const Case cases[] = {
      {"show then hide", {0.5f, 0.5f},
       [&](UiRig& rig, ArvBaseWindow* w) {
         rig.Run(0.6f);
         count(rig);
         rig.Manager().Close(w, false);
         count(rig);
         rig.Run(0.6f);
         count(rig);
       },
       {1, 0, 1, 0}},
      {"forced close during show", {0.5f, 0.5f},
       [&](UiRig& rig, ArvBaseWindow* w) {
         rig.Run(0.2f);
         rig.Manager().Close(w, true);
         count(rig);
       },
       {1, 0}},
      {"hide interrupts show", {0.5f, 0.5f},
       [&](UiRig& rig, ArvBaseWindow* w) {
         rig.Run(0.2f);
         rig.Manager().Close(w, false);
         count(rig);
         rig.Run(0.6f);
         count(rig);
       },
       {1, 1, 0}},
      {"looping show state", {0.25f, 0.0f, true},
       [&](UiRig& rig, ArvBaseWindow* w) {
         rig.Run(1.0f);
         count(rig);
         rig.Manager().Close(w, true);
         count(rig);
       },
       {1, 0, 0}},
      {"zero-length show state", {-1.0f, 0.0f},
       [&](UiRig& rig, ArvBaseWindow*) {
         rig.Frame();
         count(rig);
       },
       {1, 0}},
  };
  for (const Case& c : cases) {
    UiRig::Options o;
    o.windows = [&](ArvWindowSettings& s) { AddPlain(s, FA, "FA", true, c.times); };
    UiRig rig(o);
    seen.clear();
    ArvBaseWindow* w = rig.Manager().Open(FA);
    count(rig);
    c.steps(rig, w);
    EXPECT_EQ(seen, c.counts) << c.name;
    EXPECT_EQ(CustomEventSystem::Instance()->enabled(), rig.Manager().CurrentAnimationsCount() == 0) << c.name;
  }
}

// Two separate blocks exist. An animating full-screen window sets IsInputBlocked; the tutorial's
// switch leaves that false but still disables the event system.
TEST(WindowManager, InputIsBlockedWhileAFullscreenWindowAnimates) {
  UiRig rig(Catalogue());
  auto* a = static_cast<UiTest::PlainWindow*>(rig.Manager().Open(A));
  rig.Manager().Open(FA);
  rig.Frame();
  EXPECT_TRUE(CustomEventSystem::IsInputBlocked());
  rig.Run(0.6f);
  EXPECT_FALSE(CustomEventSystem::IsInputBlocked());
  // The tutorial's block is its own.
  CustomEventSystem::SetInputTutorial(false);
  EXPECT_FALSE(CustomEventSystem::IsInputBlocked());
  EXPECT_FALSE(CustomEventSystem::Instance()->enabled());
  CustomEventSystem::SetInputTutorial(true);
  EXPECT_TRUE(CustomEventSystem::Instance()->enabled());
  (void)a;
}

// Registering a receiver from inside a notification is reported in the log but still carried out.
// The 7 in the message is the priority of the receiver being added, not of the one that adds it.
TEST(WindowManager, ReceiverListChangedDuringANotificationLogsAndStillChanges) {
  UiRig rig(Catalogue());
  Testing::LogCapture log;
  struct Meddler final : ArvWindowManager::IEventReciever {
    ArvWindowManager* m = nullptr;
    ArvWindowManager::IEventReciever* other = nullptr;
    int32_t priority() const override { return 5; }
    void OnWindowAdd() override { m->RegisterReciever(other); }
    void OnWindowRemove() override {}
  } meddler;
  struct Quiet final : ArvWindowManager::IEventReciever {
    int32_t priority() const override { return 7; }
    void OnWindowAdd() override {}
    void OnWindowRemove() override {}
  } quiet;
  meddler.m = &rig.Manager();
  meddler.other = &quiet;
  rig.Manager().RegisterReciever(&meddler);
  rig.Manager().Open(A);
  // Just these two are listed: the catalogue's own receiver windows are not open here.
  EXPECT_EQ(rig.Manager().Recievers().size(), 2u);
  bool found = false;
  for (const auto& line : log.Texts()) {
    found |= line ==
             "ArvWindowManager.RegisterReciever(7) Attempt to change eventRecievers list when event is processing!";
  }
  EXPECT_TRUE(found);
  // Both receivers are locals declared after the rig and so die before it; unregistering them
  // keeps the manager from holding pointers to dead objects.
  rig.Manager().UnregisterReciever(&meddler);
  rig.Manager().UnregisterReciever(&quiet);
}

// Clearing the manager counts as releasing the alert: its action runs once although no button was
// pressed.
TEST(WindowManager, ClearRunsTheOpenAlertsAction) {
  UiRig rig(Catalogue());
  int ran = 0;
  BasePopupWindow::ShowAlert("t", "x", "ok", [&] { ++ran; });
  rig.Manager().Open(A);
  ArvWindowManager::Clear();
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(ArvWindowManager::Instance(), nullptr);
}

// A release action that clears the manager again (the connection alert's
// reconnect) while the manager closes its windows: the clear in progress
// finds no manager, the action opens nothing, and the manager and its
// windows go once every close has returned.
TEST(WindowManager, AnAlertWhoseActionClearsAgainDuringClear) {
  UiRig rig(Catalogue());
  int ran = 0;
  bool sawManager = true;
  BasePopupWindow::ShowAlert("t", "x", "ok", [&] {
    ++ran;
    sawManager = ArvWindowManager::Instance() != nullptr;
    ArvWindowManager::Clear();
    BasePopupWindow::ShowAlert("again", "x", "ok", {});
  });
  // The dialog's cancel action is the second of the two counted runs: Clear releases a dialog by
  // its cancel side, while the alert above has just the one action.
  BasePopupWindow::ShowDialog("t", "x", "ok", "cancel", {}, [&] { ++ran; }, WindowList::DialogWindow);
  ArvWindowManager::Clear();
  EXPECT_EQ(ran, 2);
  EXPECT_FALSE(sawManager);
  EXPECT_EQ(ArvWindowManager::Instance(), nullptr);
  EXPECT_EQ(ArvWindowManager::RetiredCount(), 0u);
}

// The same action run by the alert's own close (its button, a frame's
// fade): the manager that closes the alert is cleared under it and lives
// on until the close and the frame have returned; a new manager made in
// the action is the instance.
TEST(WindowManager, AnAlertWhoseCloseClearsTheManagerUnderIt) {
  UiRig rig(Catalogue());
  ArvWindowManager* first = &rig.Manager();
  bool remade = false;
  AlertWindow* alert = BasePopupWindow::ShowAlert("t", "x", "ok", [&] {
    ArvWindowManager::Clear();
    // Close is still on the call stack here, so the cleared manager has to be parked in the
    // retired list instead of being destroyed.
    EXPECT_EQ(ArvWindowManager::RetiredCount(), 1u);
    auto settings = std::make_unique<ArvWindowSettings>();
    Catalogue().windows(*settings);
    ArvWindowManager::Create(std::move(settings));
    remade = ArvWindowManager::Instance() != nullptr;
  });
  ASSERT_NE(alert, nullptr);
  rig.Manager().Open(A);
  // The action runs inside this call, which is why the retired count below is already 1.
  first->Close(alert, true);
  // The closing manager is kept until the frame's end.
  EXPECT_EQ(ArvWindowManager::RetiredCount(), 1u);
  rig.Frame();
  EXPECT_EQ(ArvWindowManager::RetiredCount(), 0u);
  EXPECT_TRUE(remade);
  EXPECT_NE(ArvWindowManager::Instance(), nullptr);
}

TEST(WindowManager, DuplicateCatalogueIdKeepsTheFirstAndLogs) {
  // The capture starts before the rig because the message is written while the rig builds its
  // catalogue.
  Testing::LogCapture log;
  UiRig::Options o;
  o.windows = [](ArvWindowSettings& s) {
    AddPlain(s, A, "A", false);
    AddPlain(s, A, "A2", false);
    AddPlain(s, B, "B", false);
  };
  UiRig rig(o);
  // The first entry wins and the log names the loser, A2. B, listed after the duplicate, must
  // still open: a repeated id does not cut the catalogue short.
  EXPECT_EQ(rig.Manager().Open(A)->root().name(), "A");
  EXPECT_NE(rig.Manager().Open(B), nullptr);
  bool found = false;
  for (const auto& line : log.Texts()) found |= line == "Duplicate window id 201 (A2)";
  EXPECT_TRUE(found);
}

TEST(WindowManager, OnWindowStackChangeReportsOpensAndCloses) {
  UiRig rig(Catalogue());
  std::vector<std::pair<std::string, bool>> events;
  // The listener stores the name as text at the time of the event, so nothing here depends on the
  // window after its close.
  rig.Manager().OnWindowStackChange.Add(
      [&](ArvBaseWindow* w, bool open) { events.emplace_back(w->root().name(), open); });
  ArvBaseWindow* a = rig.Manager().Open(A);
  rig.Manager().Open(B);
  rig.Manager().Close(a, false);
  EXPECT_EQ(events, (std::vector<std::pair<std::string, bool>>{{"A", true}, {"B", true}, {"A", false}}));
  EXPECT_FALSE(rig.Snapshot().empty());
  rig.Manager().HideUI();
  EXPECT_TRUE(rig.Snapshot().empty());
}

// The canvas walks the windows by sorting order, equal orders as they
// were opened, and a second frame of the same screen is the same list
// (nothing of one frame's walk stays in the next); linked text is drawn
// without its markup, other text as it stands.
TEST(UICanvas, DrawsWindowsBySortingOrderAndTheSameScreenTwiceAlike) {
  struct Case {
    std::vector<int32_t> orders;  // A, B, F, G as opened
    std::vector<std::string> drawn;
  };
  // With 7, 3, 7, 3 the two at 3 come first in opening order (B, G), then the two at 7 (A, F). The
  // last case shows that a negative order is valid and is drawn first.
  const Case cases[] = {
      {{1, 2, 3, 4}, {"A", "B", "F", "G"}},
      {{4, 3, 2, 1}, {"G", "F", "B", "A"}},
      {{5, 5, 5, 5}, {"A", "B", "F", "G"}},
      {{7, 3, 7, 3}, {"B", "G", "A", "F"}},
      {{2, 9, 2, -1}, {"G", "A", "F", "B"}},
  };
  // Four windows that do not cover the others.
  UiRig::Options plain;
  plain.windows = [](ArvWindowSettings& s) {
    AddPlain(s, A, "A", false);
    AddPlain(s, B, "B", false);
    AddPlain(s, F, "F", false);
    AddPlain(s, G, "G", false);
  };
  // A circle of 12 segments becomes a polygon of 12 points, the number checked on the drawn
  // commands.
  const std::string sprites =
      "<folder name=\"UI\"><folder name=\"Sprites\"><folder name=\"Dot\"><str name=\"shape\" value=\"Circle\"/>"
      "<str name=\"size\" value=\"20 20\"/><int name=\"segments\" value=\"12\"/></folder></folder></folder>";
  for (const Case& c : cases) {
    UiRig rig(plain);
    ASSERT_EQ(WindowLayouts::Load(sprites.data(), sprites.size(), "dot.xml"), 0);
    const int32_t ids[] = {A, B, F, G};
    const char* names[] = {"A", "B", "F", "G"};
    ArvBaseWindow* opened[4] = {};
    for (size_t i = 0; i < 4; ++i) {
      opened[i] = rig.Manager().Open(ids[i]);
      ASSERT_NE(opened[i], nullptr);
    }
    // Orders set once all are open (opening renumbers the stack).
    for (size_t i = 0; i < 4; ++i) {
      ArvBaseWindow* w = opened[i];
      w->root().sortingOrder = c.orders[i];
      UIElement& label = w->root().AddChild("label");
      label.SetFixed(Vec2{0.5f, 0.5f}, Vec2{100.0f, 20.0f});
      label.hasLabel = true;
      // Only the first label carries link markup; the expected text for it is the bare A.
      label.text = i == 0 ? std::string("<link=\"a\">A</link>") : std::string(names[i]);
      // A shape sprite per window: its points must not pile up frame to frame.
      UIElement& dot = w->root().AddChild("dot");
      dot.SetFixed(Vec2{0.5f, 0.5f}, Vec2{40.0f, 40.0f});
      dot.hasImage = true;
      dot.sprite = "Dot";
    }
    // Two lists are filled from one unchanged screen. Points left over from the first walk would
    // alter the second digest or its command count.
    Platform::Render::DrawList first, second;
    UICanvas::Draw(rig.Manager(), first, 1);
    UICanvas::Draw(rig.Manager(), second, 1);
    std::vector<std::string> texts;
    int32_t discs = 0;
    for (const auto& command : first.Commands()) {
      if (command.Kind == Platform::Render::CommandKind::Text) texts.emplace_back(first.TextOf(command));
      if (command.Kind == Platform::Render::CommandKind::FillPolygon) {
        ++discs;
        EXPECT_EQ(command.Count, 12u);
      }
    }
    EXPECT_EQ(discs, 4);
    EXPECT_EQ(texts, c.drawn);
    EXPECT_EQ(first.Digest(), second.Digest());
    EXPECT_EQ(first.Commands().size(), second.Commands().size());
    // The layouts are global, so the sprite is removed before the next case loads it again.
    WindowLayouts::Clear();
  }
}
