/*
 * Drives the popup windows the way a player would: a test opens one through BasePopupWindow or the
 * MetaScreens hook, runs frames until it is shown, reads texts by node path, taps, and runs frames
 * again because a dialog reports its result only after its hide. The rename tests add sample
 * prices and a fake account, and feed reply statuses straight to the window. They replace static
 * hooks that outlive a single test, so these are set back to null afterwards. The spinner test
 * instead steps time by hand and records when the window goes.
 */
#include <gtest/gtest.h>

#include "client/app/hooks/MetaScreens.h"
#include "client/app/hooks/Texts.h"
#include "client/ui/framework/FrameworkWindows.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/Popups.h"
#include "client/ui/framework/PriceDialogs.h"
#include "client/ui/framework/TopPanelWindow.h"
#include "client/ui/framework/UIColors.h"
#include "client/ui/framework/WaitingSpinnerWindow.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/tests/UiTestWindows.h"
#include "core/text/Utf16.h"
#include "meta/items/CurrencyDescriptions.h"
#include "testing/app/MetaRig.h"
#include "testing/meta/MetaKinds.h"
#include "testing/ui/UiRig.h"

using namespace Client::UI;
using Testing::Ui::UiRig;

// Both alerts share one window id but are separate instances, each with its own action. A node
// path finds the upper one, so the same path reads "two" first and "one" once the second alert has
// closed.
TEST(Popups, TwoAlertsStackAndEachReportsItsOwnAction) {
  UiRig rig;
  std::vector<int> order;
  AlertWindow* first = BasePopupWindow::ShowAlert("one", "1", "ok", [&] { order.push_back(1); });
  AlertWindow* second = BasePopupWindow::ShowAlert("two", "2", "ok", [&] { order.push_back(2); });
  ASSERT_NE(first, second);
  EXPECT_EQ(rig.Manager().TryGetTopWindow(), second);
  rig.Run(0.3f);
  EXPECT_EQ(rig.Text("AlertWindow/panel/title"), "two");
  EXPECT_TRUE(rig.Tap("AlertWindow/panel/submit"));
  rig.Run(0.3f);
  EXPECT_EQ(order, (std::vector<int>{2}));
  EXPECT_EQ(rig.Text("AlertWindow/panel/title"), "one");
  EXPECT_TRUE(rig.Tap("AlertWindow/panel/submit"));
  rig.Run(0.3f);
  EXPECT_EQ(order, (std::vector<int>{2, 1}));
}

// A dialog request naming the alert window shows an alert whose button
// runs the confirm action once (the meta rules' "no event" answer).
TEST(Popups, ADialogRequestForTheAlertWindowIsAnAlert) {
  UiRig rig;
  int confirmed = 0;
  Client::Hooks::DialogRequest request;
  // The id selects the alert form; a request that leaves WindowId unset opens DialogWindow, as
  // MetaScreensOpenTheFrameworkWindows shows.
  request.WindowId = WindowList::AlertWindow;
  request.Title = "No event";
  request.Text = "It has ended";
  request.ConfirmCaption = "OK";
  request.OnConfirm = [&] { ++confirmed; };
  Client::Hooks::MetaScreens().ShowDialog(request);
  rig.Run(0.3f);
  EXPECT_EQ(rig.Text("AlertWindow/panel/title"), "No event");
  EXPECT_TRUE(rig.Tap("AlertWindow/panel/submit"));
  rig.Run(0.3f);
  EXPECT_EQ(confirmed, 1);
  EXPECT_FALSE(rig.Manager().IsOpened(WindowList::AlertWindow));
}

// How a dialog is closed decides which action it reports, after its hide.
TEST(Popups, DialogReportsSubmitOnlyForItsConfirmButton) {
  struct Case {
    const char* how;
    const char* expected;
  };
  // Only the confirm button reports submit. The back key and both forms of CloseAll count as a
  // cancel, so a caller gets an answer however the dialog goes away.
  for (const Case c : {Case{"submit", "submit"}, Case{"cancel", "cancel"}, Case{"back", "cancel"},
                       Case{"closeAll", "cancel"}, Case{"forced", "cancel"}}) {
    UiRig rig;
    // The actions append rather than assign, so a dialog that reported twice, or reported both
    // results, would fail the comparison.
    std::string result;
    BasePopupWindow::ShowDialog("T", "X", "Yes", "No", [&] { result += "submit"; }, [&] { result += "cancel"; },
                                WindowList::DialogWindow);
    rig.Run(0.3f);
    const std::string how = c.how;
    if (how == "submit" || how == "cancel") {
      EXPECT_TRUE(rig.Tap("DialogWindow/panel/" + how));
      EXPECT_EQ(result, "") << "before the hide ends";
    } else if (how == "back") {
      rig.Manager().OnBackKey();
    } else if (how == "closeAll") {
      rig.Manager().CloseAll(false);
    } else {
      rig.Manager().CloseAll(true);
    }
    rig.Run(0.3f);
    EXPECT_EQ(result, c.expected) << c.how;
  }
}

// A message without a title (the quit question, the maintenance notice)
// shows no empty title bar: its text starts where the title would. The
// 1040 x 580 panel stands in the middle of the 1920 x 1080 screen (top at
// 250); the title from 34 below its top, the text from 130, 260 high, so
// untitled the text runs from 284 to the same bottom, 640. The same window
// shown again with a title lays the two out as before.
TEST(Popups, AnUntitledMessageGivesItsTextTheTitlesRoom) {
  struct Case {
    const char* title;
    bool titled;
    float top;
    float height;
  };
  // The panel's top is (1080 - 580) / 2 = 250, so a titled text starts at 250 + 130 = 380 and an
  // untitled one is 640 - 284 = 356 high. The untitled case comes again after the titled one to
  // check that the layout switches in both directions.
  const Case cases[] = {{"", false, 284.0f, 356.0f}, {"Quit", true, 380.0f, 260.0f}, {"", false, 284.0f, 356.0f}};
  // One rig serves all the cases, so a window shown again has to undo the layout left by the case
  // before it.
  UiRig rig;
  for (const char* window : {"DialogWindow", "AlertWindow"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(window) + " titled " + (c.titled ? "yes" : "no"));
      if (std::string(window) == "DialogWindow") {
        BasePopupWindow::ShowDialog(c.title, "Quit the game?", "OK", "Cancel", {}, {}, WindowList::DialogWindow);
      } else {
        BasePopupWindow::ShowAlert(c.title, "Quit the game?", "OK", {});
      }
      rig.Run(0.3f);
      const std::string panel = std::string(window) + "/panel/";
      EXPECT_EQ(rig.Visible(panel + "title"), c.titled);
      EXPECT_EQ(rig.Text(panel + "label"), "Quit the game?");
      const Rect label = rig.Find(panel + "label")->WorldRect();
      EXPECT_FLOAT_EQ(label.y, c.top);
      EXPECT_FLOAT_EQ(label.h, c.height);
      // The panel's left edge is (1920 - 1040) / 2 = 440; the text keeps 60 free on each side,
      // giving x = 500 and a width of 1040 - 120 = 920, with or without a title.
      EXPECT_FLOAT_EQ(label.x, 500.0f);
      EXPECT_FLOAT_EQ(label.w, 920.0f);
      EXPECT_TRUE(rig.Tap(panel + "submit"));
      rig.Run(0.3f);
      EXPECT_FALSE(rig.Manager().IsOpened(std::string(window) == "DialogWindow" ? WindowList::DialogWindow
                                                                                 : WindowList::AlertWindow));
    }
  }
}

// The window goes back for reuse before its result action runs, so a dialog opened from inside
// that action gets the same instance. The new caption "c" shows that the ending of the first
// dialog does not wipe the contents of the second.
TEST(Popups, ResultActionMayOpenTheNextDialogOnTheReleasedInstance) {
  UiRig rig;
  DialogWindow* second = nullptr;
  DialogWindow* first = nullptr;
  // The action reads this builder again when it opens the second dialog, so it may be released
  // only after that has happened.
  Arv::StringBuilder* t = Arv::StringBuildersPool::Retain();
  first = BasePopupWindow::ShowDialog(*t, *t, "a", "b",
                                      [&] { second = BasePopupWindow::ShowDialog(*t, *t, "c", "d", {}, {}, 17); }, {},
                                      WindowList::DialogWindow);
  rig.Run(0.3f);
  EXPECT_TRUE(rig.Tap("DialogWindow/panel/submit"));
  rig.Run(0.3f);
  EXPECT_EQ(second, first);
  EXPECT_EQ(rig.Text("DialogWindow/panel/submit/caption"), "c");
  Arv::StringBuildersPool::Release(t);
}

TEST(Popups, StringDialogGivesItsBuildersBack) {
  UiRig rig;
  // Leaves at least one idle builder in the pool, whichever tests ran before.
  Arv::StringBuilder* warm = Arv::StringBuildersPool::Retain();
  Arv::StringBuildersPool::Release(warm);
  const size_t idle = Arv::StringBuildersPool::Pool().IdleCount();
  BasePopupWindow::ShowDialog("T", "X", "Yes", "No", {}, {}, WindowList::DialogWindow);
  // The string form borrows two builders, for title and text, and returns both before it ends.
  // With one idle beforehand a second is created and two are idle afterwards; with five idle the
  // count stays five.
  EXPECT_EQ(Arv::StringBuildersPool::Pool().IdleCount(), std::max<size_t>(idle, 2));
  EXPECT_EQ(rig.Text("DialogWindow/panel/title"), "T");
}

// The prompt is limited to 5 characters: "abc" followed by "defg" stops at "abcde", and two
// backspaces bring it back to "abc". The action must receive that text even though the input is
// cleared when the window closes.
TEST(Popups, InputPromptPassesTheTextTypedEvenThoughTheWidgetIsCleared) {
  UiRig rig;
  std::string got = "-";
  bool cancelled = false;
  BasePopupWindow::ShowInputDialog("Name", "Type", "OK", "Cancel", "", [&](const std::string& s) { got = s; },
                                   [&] { cancelled = true; }, 5);
  rig.Run(0.3f);
  rig.Type("abc");
  EXPECT_EQ(rig.Text("InputDialogWindow/panel/input/text"), "abc");
  rig.Type("defg");
  EXPECT_EQ(rig.Text("InputDialogWindow/panel/input/text"), "abcde");
  rig.Backspace();
  rig.Backspace();
  EXPECT_TRUE(rig.Tap("InputDialogWindow/panel/submit"));
  rig.Run(0.3f);
  EXPECT_EQ(got, "abc");
  EXPECT_FALSE(cancelled);
  // One-button prompt: closing it otherwise reports nothing.
  bool submitted = false;
  // This form takes a starting text and a limit of 12 and has no cancel action; it opens
  // InputAlertWindow rather than InputDialogWindow.
  BasePopupWindow::ShowInputDialog("N", "T", "OK", "preset", [&](const std::string&) { submitted = true; }, 12);
  rig.Run(0.3f);
  EXPECT_EQ(rig.Text("InputAlertWindow/panel/input/text"), "preset");
  rig.Manager().CloseAll(false);
  rig.Run(0.3f);
  EXPECT_FALSE(submitted);
}

namespace {
// The sample content's databases: the rename prices (1: 100 of currency
// 51, 2: free).
struct RenameRig {
  // Members are built in this order and destroyed in reverse: the sample content is loaded before
  // the UI exists, and the UI goes before the content does. The load result is kept so that tests
  // relying on prices can assert it.
  Testing::App::MetaRig meta;
  bool sample = meta.LoadSample();
  UiRig rig;
  Client::UI::AccountView account{7, "Knight", 0.5f, 0};
  std::vector<std::string> requests;
  RenameRig()
      : rig([] {
          UiRig::Options o;
          o.terms = {{"window/change_nick_busy_text", "Taken"},
                     {"window/change_nick_incorrect_text", "Bad name"},
                     {"window/change_nick_header", "Rename"},
                     {"window/change_nick_text", "Pick a name"},
                     {"button/free", "Free"}};
          return o;
        }()) {
    // The account is copied at each call, so a test may change it after building the rig and
    // before opening the dialog. The source captures this, so the destructor has to clear it
    // before the rig is gone.
    TopPanelWindow::AccountSource() = [this](AccountView& a) {
      a = account;
      return true;
    };
  }
  ~RenameRig() { TopPanelWindow::AccountSource() = nullptr; }
};
}  // namespace

TEST(Popups, RenameChecksTheInputAndTheReplyStatus) {
  struct Case {
    const char* typed;
    int32_t status;  // -1: no reply (refused locally)
    const char* text;
    bool open;
  };
  // An empty name and the present name are refused without a reply. The comparison is
  // case-sensitive, so "knight" may be sent. Of the replies, 2 closes the window, 1 means the name
  // is taken, and both 0 and the unlisted 7 show the bad-name text. The text of the case that
  // closes is not read.
  const Case cases[] = {
      {"", -1, "Bad name", true},          {"Knight", -1, "Taken", true},    {"knight", 0, "Bad name", true},
      {"Rook", 1, "Taken", true},          {"Rook2", 2, "Pick a name", false}, {"Rook", 7, "Bad name", true},
  };
  for (const Case& c : cases) {
    RenameRig r;
    BasePopupWindow::ShowRenameDialog();
    r.rig.Run(0.3f);
    EXPECT_EQ(r.rig.Text("InputRename/panel/input/text"), "Knight");
    EXPECT_EQ(r.rig.Text("InputRename/panel/title"), "Rename");
    EXPECT_EQ(r.rig.TextColorOf("InputRename/panel/label"), UIColors::labelLightBlue);
    auto* w = r.rig.Manager().SearchWindow<InputRenameWindow>(WindowList::InputRename);
    ASSERT_NE(w, nullptr);
    w->arvInput->SetValue(c.typed);
    r.rig.Frame();
    // The same name and the empty one leave the button disabled; a tap
    // on it still explains why.
    EXPECT_EQ(w->submitButtonWithPrice->Enable(), std::string(c.typed) != "" && std::string(c.typed) != "Knight");
    if (c.status < 0) {
      EXPECT_TRUE(r.rig.Tap("InputRename/panel/submit"));
    } else {
      // The reply is handed directly to the window, so the case depends only on how the status is
      // handled, not on a request being sent.
      w->OnRenameResponse(c.status);
    }
    r.rig.Run(0.3f);
    EXPECT_EQ(r.rig.Manager().IsOpened(WindowList::InputRename), c.open) << c.typed;
    if (c.open) {
      EXPECT_EQ(r.rig.Text("InputRename/panel/label"), c.text) << c.typed;
      EXPECT_EQ(r.rig.TextColorOf("InputRename/panel/label"), InputRenameWindow::errorLabelColor);
    }
  }
}

TEST(Popups, RenameKeepsToTwelveCharacters) {
  RenameRig r;
  BasePopupWindow::ShowRenameDialog();
  r.rig.Run(0.3f);
  // No rename yet: the first one's price is free (no element), so the
  // button shows no amount and no currency.
  ASSERT_TRUE(r.sample);
  EXPECT_EQ(r.rig.Text("InputRename/panel/submit/price0/value"), "");
  EXPECT_EQ(r.rig.Sprite("InputRename/panel/submit/price0/icon"), "");
  // Six backspaces remove the prefilled "Knight"; of the sixteen letters typed next, the first
  // twelve stay.
  for (int i = 0; i < 6; ++i) r.rig.Backspace();
  r.rig.Type("abcdefghijklmnop");
  EXPECT_EQ(r.rig.Text("InputRename/panel/input/text"), "abcdefghijkl");
  // Code points, not bytes.
  for (int i = 0; i < 12; ++i) r.rig.Backspace();
  // This character takes two bytes in UTF-8, so a limit counted in bytes would stop after six. It
  // is a single UTF-16 unit, so the length below equals the number of characters.
  r.rig.Type("\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9");
  EXPECT_EQ(Shared::Utf16::Length(r.rig.Text("InputRename/panel/input/text")), 12u);
}

TEST(Popups, RenameWithAnEarlierRenameAsksThePriceFirst) {
  RenameRig r;
  // Set before the dialog opens, so that the price shown is the one for a further rename, 100,
  // instead of the free first one.
  r.account.renameCount = 1;
  int checks = 0;
  InputRenameWindow::PriceCheck() = [&](std::function<void()>) { ++checks; };
  BasePopupWindow::ShowRenameDialog();
  r.rig.Run(0.3f);
  ASSERT_TRUE(r.sample);
  EXPECT_EQ(r.rig.Text("InputRename/panel/submit/price0/value"), "100");
  auto* w = r.rig.Manager().SearchWindow<InputRenameWindow>(WindowList::InputRename);
  w->arvInput->SetValue("Rook");
  r.rig.Frame();
  EXPECT_TRUE(r.rig.Tap("InputRename/panel/submit"));
  EXPECT_EQ(checks, 1);
  // The hook is static and captures a local counter by reference, so it must not stay set once the
  // test has ended.
  InputRenameWindow::PriceCheck() = nullptr;
}

// The marker wraps the key itself, so a missing term can be recognised on screen. It appears both
// with no localizer at all and with the rig's localizer when that has no such term.
TEST(Popups, UntranslatedTermsShowTheMarker) {
  Client::Hooks::SetLocalizer({});
  EXPECT_EQ(HelperExtension::Localize("window/exit"), "!&?[window/exit]?&!");
  UiRig rig;
  EXPECT_EQ(HelperExtension::Localize("window/none"), "!&?[window/none]?&!");
}

TEST(Popups, MetaScreensOpenTheFrameworkWindows) {
  UiRig rig;
  int confirmed = 0;
  Client::Hooks::DialogRequest d;
  d.Title = "Sure?";
  d.ConfirmCaption = "Yes";
  d.OnConfirm = [&] { ++confirmed; };
  Client::Hooks::MetaScreens().ShowDialog(d);
  rig.Run(0.3f);
  EXPECT_TRUE(rig.Tap("DialogWindow/panel/submit"));
  rig.Run(0.3f);
  EXPECT_EQ(confirmed, 1);
  Client::Hooks::MetaScreens().ShowAlert("A", "B", "C");
  // Read without running a frame: the alert's texts are in place as soon as it is opened.
  EXPECT_EQ(rig.Text("AlertWindow/panel/label"), "B");
  Client::Hooks::MetaScreens().OpenSpinner();
  EXPECT_TRUE(rig.Manager().IsOpened(WindowList::WaitingSpinnerWindow));
  EXPECT_EQ(rig.Stack().back(), "WaitingSpinnerWindow");
}

// The spinner stays at least its second of real time after the latest open.
TEST(Spinner, StaysItsMinimumTimeAfterTheLatestOpen) {
  struct Step {
    float at;          // seconds since the first open
    const char* what;  // "open", "close"
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    float gone;  // the spinner is gone from this time on (and there before)
  };
  // The end is the later of the last close and one second after the latest open. With two requests
  // the second open at 0.5 moves the earliest end to 1.5, although the last close came at 0.9; a
  // reply after 3 s is already past the minimum, so the spinner goes at once.
  const Case cases[] = {
      {"reply after 0.2 s", {{0.0f, "open"}, {0.2f, "close"}}, 1.0f},
      {"reply after 3 s", {{0.0f, "open"}, {3.0f, "close"}}, 3.0f},
      {"two requests", {{0.0f, "open"}, {0.5f, "open"}, {0.6f, "close"}, {0.9f, "close"}}, 1.5f},
      {"open and close", {{0.0f, "openclose"}}, 1.0f},
  };
  for (const Case& c : cases) {
    UiRig rig;
    UITime::SetTimeScale(0.0f);  // a paused game does not stop the clock
    float now = 0.0f;
    size_t next = 0;
    float goneAt = -1.0f;
    const float step = 0.05f;
    while (now < 5.0f) {
      // Every step that is due runs before the frame. The small margin absorbs the rounding that
      // builds up as 0.05 is added over and over; without it a step could slip by a frame.
      while (next < c.steps.size() && c.steps[next].at <= now + 1e-4f) {
        const std::string what = c.steps[next].what;
        if (what == "open") WaitingSpinnerWindow::OpenSpinner();
        if (what == "close") WaitingSpinnerWindow::CloseSpinner();
        if (what == "openclose") WaitingSpinnerWindow::OpenSpinnerAndClose();
        ++next;
      }
      rig.Frame(step);
      now += step;
      const bool open = rig.Manager().IsOpened(WindowList::WaitingSpinnerWindow);
      // Keeps the start of the latest closed stretch: a spinner that came back would reset the
      // time, so one that flickers off early does not pass.
      if (!open && goneAt < 0.0f) goneAt = now;
      if (open) goneAt = -1.0f;
    }
    // Time is sampled once a frame, so the end may be off by up to one and a half frames, 0.075 s.
    EXPECT_NEAR(goneAt, c.gone, step * 1.5f) << c.name;
  }
}

// The new-item and grade-up alerts: localized terms with the item's name,
// its grade and its kind in their places, one OK button.
TEST(Popups, NewItemAndGradeUpAlertsFillTheirPlaceholders) {
  UiRig::Options o;
  // In the new-item text {0} is the name and {1} the kind; in the grade text {1} is the grade and
  // the kind moves to {2}. The repeated {0} checks that every occurrence is filled, not just the
  // first.
  o.terms = {{"window/new_item_header", "New: {0}"},
             {"window/new_item_text", "{0} ({1}) is yours, {0}!"},
             {"window/new_grade_header", "{0} grew"},
             {"window/new_grade_text", "{0} is now grade {1} ({2})"},
             {"button/ok", "OK"},
             {"currency/51", "Gems"},
             {"item_type/currency", "Currency"}};
  UiRig rig(o);
  auto gems = MetaTesting::Described<Shared::CommonData::Yal::CurrencyItemDescription>(51);
  // The name is a localization key, so the alerts show "Gems" from the terms above and not the
  // key.
  Shared::CommonData::Yal::ItemBaseDescriptionAccess::SetTexts(*gems, "currency/51", std::string("currency/text"));
  ASSERT_NE(BasePopupWindow::ShowNewItem(*gems), nullptr);
  rig.Run(0.3f);
  EXPECT_EQ(rig.Text("AlertWindow/panel/title"), "New: Gems");
  EXPECT_EQ(rig.Text("AlertWindow/panel/label"), "Gems (Currency) is yours, Gems!");
  EXPECT_EQ(rig.Text("AlertWindow/panel/submit/caption"), "OK");
  ASSERT_TRUE(rig.Tap("AlertWindow/panel/submit"));
  rig.Run(0.3f);
  EXPECT_FALSE(rig.Manager().IsOpened(WindowList::AlertWindow));

  // The item form takes its description and grade; without a description
  // nothing opens.
  struct Graded {
    // ShowCompleteGradeUp is a template that accepts a type with an itemDescription pointer and a
    // Grade method, so this small local type can replace a full inventory item.
    const Shared::CommonData::ItemBaseDescription* itemDescription;
    int16_t Grade() const { return 3; }
  };
  EXPECT_EQ(BasePopupWindow::ShowCompleteGradeUp(Graded{nullptr}), nullptr);
  ASSERT_NE(BasePopupWindow::ShowCompleteGradeUp(Graded{gems.get()}), nullptr);
  rig.Run(0.3f);
  EXPECT_EQ(rig.Text("AlertWindow/panel/title"), "Gems grew");
  EXPECT_EQ(rig.Text("AlertWindow/panel/label"), "Gems is now grade 3 (Currency)");
}
