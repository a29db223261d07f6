// The PvE script's windows: the dialog, the announcement layer with its
// tooltip stack, the script-window answer, and the small battle windows.

#include <gtest/gtest.h>

#include <algorithm>

#include "client/ui/battle/IngameAnnounce.h"
#include "client/ui/battle/IngameDialogWindow.h"
#include "client/ui/battle/SmallBattleWindows.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/UITime.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/tests/BattleWindowsTestHost.h"

namespace battle_script_windows_test {

using namespace Client::UI;
using namespace Client::Battle::View;
using BattleWindowsTest::Answer;
using BattleWindowsTest::FakeHud;
using Shared::Battle::Trusted::PVEDialog;
using Shared::Battle::Trusted::PVEDialogItem;
using Shared::Battle::Trusted::PVEImageAlign;
using Testing::Ui::UiRig;

// Term keys and the texts they resolve to, given to each rig in these tests. The expected strings
// are put together from them: the format "{0}: {1}" with "names/captain" and "replies/one" gives
// "Captain: Hold the line". Changing a text here means changing the expectations that spell it
// out.
const std::vector<std::pair<std::string, std::string>> TERMS = {
    {"dialogs/dialog_message_format", "{0}: {1}"},
    {"names/captain", "Captain"},
    {"replies/one", "Hold the line"},
    {"replies/two", "Incoming"},
    {"replies/three", "Done"},
    {"window/fight_announce", "FIGHT"},
    {"window/match_over", "MATCH OVER"},
    {"window/control_help_text", "Move with the left stick"},
    {"window/stage_start_label", "Start"},
    {"anims/boss", "Boss ahead"},
    {"tips/a", "Tip A"},
    {"tips/b", "Tip B"},
};

// The name and text go in as term keys. A name without an entry in TERMS is displayed as it
// stands, which is how "Ayla" comes out as "Ayla: Done".
PVEDialogItem Reply(const std::string& text, PVEImageAlign align, const std::string& image,
                    bool controlled = false, const std::string& name = "names/captain") {
  PVEDialogItem i;
  i.ControlledUnit = controlled;
  i.CharacterName = name;
  i.Text = text;
  i.ImagePath = image;
  i.ImageAlign = align;
  return i;
}

// Returns 0 both for a missing machine and for one with no current state, so a 0 in a step table
// reads as "nothing is playing". A state whose own tag were 0 could not be told apart from that.
int32_t PlayingTag(const AnimationMachine* m) {
  return m != nullptr && m->CurrentState() != nullptr ? m->CurrentState()->stateTag : 0;
}

// Each report of a closed dialog is appended to the hidden list, so a test can check the ids and
// also that nothing was reported twice.
class DialogTest : public ::testing::Test {
 protected:
  // Members are constructed in the order they are declared, whatever this list says, and destroyed
  // in reverse. It is the declarations below that must keep their order.
  DialogTest() : hidden(), rig(BattleWindowsTest::RigOptions(TERMS)) {}
  IngameDialogWindow* Show(const PVEDialog& d) {
    return IngameDialogWindow::ShowDialog(d, [this](const std::string& id) { hidden.push_back(id); });
  }
  // Past the first-click delay and the click lock.
  void Click() {
    // 0.6 s is more than the half second in which a new dialog ignores clicks. A failed ASSERT
    // here leaves only this helper, and the calling test runs on.
    rig.Run(0.6f);
    ASSERT_TRUE(rig.Tap("IngameDialog/button"));
  }
  // Before the rig: the rig's end closes the dialog, which reports into it.
  std::vector<std::string> hidden;
  UiRig rig;
};

// Each reply on its side, named and formatted; the show animation plays for
// a new portrait only; a reply without text shows nothing; the last click
// closes and reports the dialog once.
TEST_F(DialogTest, RepliesAdvanceSideBySideAndTheLastClickReportsOnce) {
  // The first two replies share a side and a portrait, the third changes both, and the fourth has
  // a portrait but no text. Together they reach each row of the step table below.
  PVEDialog d;
  d.ID = "intro";
  d.Items = {Reply("replies/one", PVEImageAlign::Left, "Portraits/captain"),
             Reply("replies/two", PVEImageAlign::Left, "Portraits/captain"),
             Reply("replies/three", PVEImageAlign::Right, "Portraits/hero", true, "Ayla"),
             Reply("", PVEImageAlign::Right, "Portraits/hero")};
  struct Step {
    bool left, right;
    std::string text;
    int32_t tag;
  };
  // The second step expects tag 0 because "Portraits/captain" is already on display, so only the
  // text changes. The last step expects 0 and both sides hidden, although its item names an image.
  const std::vector<Step> steps = {
      {true, false, "Captain: Hold the line", AnimationMachineStateTag::OnLeft},
      {true, false, "Captain: Incoming", 0},
      {false, true, "Ayla: Done", AnimationMachineStateTag::OnRight},
      {false, false, "", 0},
  };
  IngameDialogWindow* w = Show(d);
  ASSERT_NE(w, nullptr);
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    const Step& s = steps[i];
    // The first reply is up as soon as the dialog opens, so four items take three clicks here. The
    // fourth click, after the loop, is the one that closes.
    if (i > 0) Click();
    EXPECT_EQ(w->CurrentItemIndex(), static_cast<int32_t>(i));
    EXPECT_EQ(HelperExtension::IsVisible(*w->LeftHeroRoot), s.left);
    EXPECT_EQ(HelperExtension::IsVisible(*w->RightHeroRoot), s.right);
    if (s.left) {
      EXPECT_EQ(w->LeftCurrentReplyText->text, s.text);
    }
    if (s.right) {
      EXPECT_EQ(w->RightCurrentReplyText->text, s.text);
    }
    // Read before the clock moves on: the animation is short, and after the run below the tag
    // would be 0 in each step.
    EXPECT_EQ(PlayingTag(w->animationMachine.get()), s.tag);
    // The tag played is gone before the next reply.
    rig.Run(0.3f);
  }
  // The textless last reply is still the current item here. Reaching it must not count as the end
  // of the dialog.
  EXPECT_TRUE(hidden.empty());
  Click();
  EXPECT_FALSE(rig.Manager().IsOpened(WindowList::IngameDialog));
  EXPECT_EQ(hidden, std::vector<std::string>{"intro"});
  // The window object is still readable after closing. Its texts must be empty by then, or the
  // next dialog to use it could start with old lines.
  EXPECT_EQ(w->LeftCurrentReplyText->text, "");
  EXPECT_EQ(w->RightCurrentReplyText->text, "");
  // Another second of frames gives a late second report the chance to show up.
  rig.Run(1.0f);
  EXPECT_EQ(hidden.size(), 1u);
}

// With no items the dialog opens and closes within the one call, so the report is there without a
// frame or a click.
TEST_F(DialogTest, AnEmptyDialogClosesAtOnceAndStillReports) {
  PVEDialog d;
  d.ID = "empty";
  Show(d);
  EXPECT_FALSE(rig.Manager().IsOpened(WindowList::IngameDialog));
  EXPECT_EQ(hidden, std::vector<std::string>{"empty"});
}

// Clicks before the delay (on the real clock) are ignored.
TEST_F(DialogTest, ClicksInTheFirstHalfSecondAreIgnored) {
  PVEDialog d;
  d.ID = "d";
  d.Items = {Reply("replies/one", PVEImageAlign::Left, "a"), Reply("replies/two", PVEImageAlign::Left, "a")};
  IngameDialogWindow* w = Show(d);
  // Scaled time stands still from here on, so only the real clock can get the dialog past its
  // delay.
  UITime::SetTimeScale(0.0f);
  rig.Run(0.3f);
  // Tap returning true means the button was hit, not that the dialog acted on it; the unchanged
  // item index shows the click was dropped.
  ASSERT_TRUE(rig.Tap("IngameDialog/button"));
  EXPECT_EQ(w->CurrentItemIndex(), 0);
  // 0.3 s and 0.25 s add up to 0.55 s, just past the half second, so the same tap now advances the
  // dialog.
  rig.Run(0.25f);
  ASSERT_TRUE(rig.Tap("IngameDialog/button"));
  EXPECT_EQ(w->CurrentItemIndex(), 1);
  // The scale is static and outlives this fixture, so later tests in the same process would run
  // with frozen time without this.
  UITime::SetTimeScale(1.0f);
}

// Closing from outside reports too, and only once.
TEST_F(DialogTest, ClosedByTheBattleReportsOnce) {
  PVEDialog d;
  d.ID = "x";
  d.Items = {Reply("replies/one", PVEImageAlign::Left, "a")};
  Show(d);
  rig.Manager().CloseAll(true);
  rig.Manager().CloseAll(true);
  EXPECT_EQ(hidden, std::vector<std::string>{"x"});
}

// The text is split into lines first and each line is then reversed by itself, so the lines keep
// their reading order from top to bottom. Reversing the whole text before splitting would put the
// end of the sentence on the first line.
TEST(DialogRtl, LinesOfAtMost58CharactersWrittenBackwards) {
  struct Case {
    std::string text;
    int32_t max;
    std::string expected;
  };
  // With a limit of 5, "ab cd ef" breaks at the space after "ab cd", which fits exactly, and gives
  // "dc ba" and "fe"; the space at the break is dropped. "abcdef" has no space, so a limit of 4
  // cuts it into "abcd" and "ef". The two-byte UTF-8 letters change places whole, since reversing
  // single bytes would break them. Sixty letters leave two for the second line.
  const std::vector<Case> cases = {
      {"abc", 58, "cba"},
      {"ab cd", 3, "ba\ndc"},
      {"abcdef", 4, "dcba\nfe"},
      {"ab cd ef", 5, "dc ba\nfe"},
      {"ab\ncd", 58, "ba\ndc"},
      {"\xD7\x90\xD7\x91", 58, "\xD7\x91\xD7\x90"},
      {std::string(60, 'x'), 58, std::string(58, 'x') + "\n" + "xx"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IngameDialogWindow::PrepareForRtl(c.text, c.max), c.expected) << c.text;
  }
  // A language code with a region, such as "he-IL", still counts by its language part, and an
  // empty code counts as left to right.
  EXPECT_TRUE(IngameDialogWindow::IsRtlLanguage("ar"));
  EXPECT_TRUE(IngameDialogWindow::IsRtlLanguage("he-IL"));
  EXPECT_FALSE(IngameDialogWindow::IsRtlLanguage("en"));
  EXPECT_FALSE(IngameDialogWindow::IsRtlLanguage(""));
}

// Writes each call into one list, so a test checks the order across the different methods as well
// as the ids. It does nothing to the machines and elements it is handed.
class RecordingVisibility final : public IAnnounceVisibility {
 public:
  std::vector<std::string> calls;
  void RegisterMachine(int32_t id, AnimationMachine&, bool shown) override {
    calls.push_back("machine " + std::to_string(id) + (shown ? " shown" : " hidden"));
  }
  void RegisterTransform(int32_t id, UIElement&, bool shown) override {
    calls.push_back("transform " + std::to_string(id) + (shown ? " shown" : " hidden"));
  }
  void HideElement(int32_t id) override { calls.push_back("hide " + std::to_string(id)); }
  void HightlightOffElement(int32_t id) override { calls.push_back("highlight off " + std::to_string(id)); }
};

TEST(IngameAnnounce, InitRegistersTheBossAndTapAreasAndTheTapEndsTheHighlight) {
  UiRig rig(BattleWindowsTest::RigOptions(TERMS));
  auto* w = rig.Manager().Open<IngameAnnounce>(WindowList::IngameAnnounce);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->startLabel->text, "Start");
  RecordingVisibility v;
  w->Init(v);
  // Area 12 is registered as shown and then hidden by a separate call, so the order matters: a
  // hide sent before the registration would name an id not yet known.
  EXPECT_EQ(v.calls, (std::vector<std::string>{"machine 20 hidden", "transform 12 shown", "hide 12"}));
  // The recorder never touches the object, so its being inactive does not depend on the visibility
  // implementation.
  EXPECT_FALSE(w->bossAnnounceObject->activeSelf);
  rig.Frame();
  ASSERT_TRUE(rig.Tap("IngameAnnounce/tapToContinue"));
  EXPECT_EQ(v.calls.back(), "highlight off 12");
}

// Health steps of a 100-health hero: whether a flash starts and whether it loops.
TEST(IngameAnnounce, LowHealthFlashesOnEveryHitAndLoopsBelowTheThreshold) {
  UiRig rig(BattleWindowsTest::RigOptions(TERMS));
  auto* w = rig.Manager().Open<IngameAnnounce>(WindowList::IngameAnnounce);
  ASSERT_NE(w, nullptr);
  struct Step {
    float health;
    bool playing;
    bool loop;
  };
  // The steps build on each other, because each value is compared with the one before: 80 after
  // 100 is a hit, 80 after 80 is not. At a maximum of 100, 30 already loops and 40 does not. The
  // rise from 25 to 40 leaves a flash playing with its loop switched off.
  const std::vector<Step> steps = {
      {100.0f, false, false},  // full health never warns
      {80.0f, true, false},    // a hit flashes once
      {80.0f, false, false},   // the same value does not flash again
      {30.0f, true, true},     // at the threshold it loops
      {25.0f, true, true},
      {40.0f, true, false},    // above the threshold the loop ends
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    // Without this wait the flash from the step before would still be the current state, and the
    // repeated 80 would look as if it had started a new one.
    if (i == 2) rig.Run(1.0f);  // the single flash is over
    w->ShowLowHealth(steps[i].health, 100.0f);
    const AnimationMachine::State* s = w->hitWidget->CurrentState();
    EXPECT_EQ(s != nullptr, steps[i].playing);
    if (s != nullptr) {
      EXPECT_EQ(s->loop, steps[i].loop);
    }
    EXPECT_EQ(w->LastHealth(), steps[i].health);
  }
  // Stopping the loop clears only the loop flag. The state stays current, so the flash under way
  // can finish instead of being cut off.
  w->ShowLowHealth(10.0f, 100.0f);
  w->StopLowHealthLoop();
  EXPECT_FALSE(w->hitWidget->CurrentState()->loop);
}

// A hit's red at the screen's edges stays a hint: the vignette (its own
// edge band at most 0xA0 opaque) rises to 0x50 of its colour 0.15 into the
// flash and is gone after 0.45 s, so that hits a second apart leave the
// screen clear between them.
TEST(IngameAnnounce, AHitsFlashIsFaintAndShort) {
  UiRig rig(BattleWindowsTest::RigOptions(TERMS));
  auto* w = rig.Manager().Open<IngameAnnounce>(WindowList::IngameAnnounce);
  ASSERT_NE(w, nullptr);
  const UIElement* hit = rig.Find("IngameAnnounce/hit");
  ASSERT_NE(hit, nullptr);
  EXPECT_FALSE(hit->ActiveInHierarchy());
  // Full health first sets the value to compare with, so that the following 80 counts as a hit.
  w->ShowLowHealth(100.0f, 100.0f);
  w->ShowLowHealth(80.0f, 100.0f);
  uint8_t peak = 0;
  float shownFor = 0.0f;
  const float step = 1.0f / 60.0f;
  for (int32_t frame = 0; frame < 60; ++frame) {
    rig.Run(step);
    // Only frames with the vignette active are added up, so shownFor measures its visible time
    // within the 60 frames, one second in all.
    if (!hit->ActiveInHierarchy()) continue;
    shownFor += step;
    peak = std::max(peak, hit->color.a);
  }
  EXPECT_LE(peak, 0x50);
  // The alpha is sampled once a frame and may miss the exact top, so the lower bound sits a little
  // under 0x50.
  EXPECT_GE(peak, 0x48) << "still seen";
  // Two frames of slack either way allow for where the frame edges fall: about 0.417 s to 0.483 s
  // passes.
  EXPECT_LE(shownFor, 0.45f + 2.0f * step);
  EXPECT_GE(shownFor, 0.45f - 2.0f * step);
  EXPECT_FALSE(hit->ActiveInHierarchy());
}

TEST(IngameTooltipWidget, TheNewestShowsAndHidingItBringsBackTheOneBefore) {
  UiRig rig(BattleWindowsTest::RigOptions(TERMS));
  auto* w = rig.Manager().Open<IngameAnnounce>(WindowList::IngameAnnounce);
  ASSERT_NE(w, nullptr);
  IngameTooltipWidget& t = w->ingameTooltipWidget;
  struct Step {
    std::function<void()> act;
    std::string text;
    bool shown;
    int32_t tag;
  };
  // Hiding "b" uncovers "a", which plays the show animation again. An unknown id changes neither
  // text nor visibility. Hiding the last one keeps "Tip A" on the label while the hide animation
  // plays, and hiding it once more starts nothing.
  const std::vector<Step> steps = {
      {[&] { t.ShowTooltip("a", "tips/a"); }, "Tip A", true, AnimationMachineStateTag::OnShow},
      {[&] { t.ShowTooltip("b", "tips/b"); }, "Tip B", true, AnimationMachineStateTag::OnShow},
      {[&] { t.HideTooltip("b"); }, "Tip A", true, AnimationMachineStateTag::OnShow},
      {[&] { t.HideTooltip("missing"); }, "Tip A", true, AnimationMachineStateTag::OnShow},
      {[&] { t.HideTooltip("a"); }, "Tip A", false, AnimationMachineStateTag::OnHide},
      {[&] { t.HideTooltip("a"); }, "Tip A", false, 0},
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    steps[i].act();
    EXPECT_EQ(t.label->text, steps[i].text);
    EXPECT_EQ(t.tooltipShown, steps[i].shown);
    EXPECT_EQ(PlayingTag(t.animationMachine), steps[i].tag);
    rig.Run(0.5f);
  }
  // Orders keep growing from the top: a re-shown id goes on top.
  t.ShowTooltip("a", "tips/a");
  t.ShowTooltip("b", "tips/b");
  t.ShowTooltip("a", "tips/a");
  EXPECT_EQ(t.TopTooltip()->Id, "a");
  // The stack was empty, so "a" gets order 0, "b" gets 1, and showing "a" again gives it one more
  // than the top, 2.
  EXPECT_EQ(t.TopTooltip()->Order, 2);
  rig.Manager().CloseAll(true);
  EXPECT_EQ(t.Count(), 0u);
  EXPECT_FALSE(t.tooltipShown);
}

// Every script window answers once when it goes back to its pool, with
// what it set, however it closed; without a handler nothing is sent.
TEST(IngameUserInputWindow, AnswersTheScriptOnceOnRelease) {
  UiRig rig(BattleWindowsTest::RigOptions(TERMS));
  FakeHud hud;
  auto* w = rig.Manager().Open<IngameLocalizedAnimationWindow>(WindowList::IngameLocalizedAnimation);
  ASSERT_NE(w, nullptr);
  w->Initialize(&hud, BattleWindowsTest::Request(WindowList::IngameLocalizedAnimation, 0, "anims/boss"));
  rig.Manager().Close(w, true);
  // The second close finds the window already released and must not add another answer.
  rig.Manager().Close(w, true);
  EXPECT_EQ(hud.handler.answers, (std::vector<Answer>{{WindowList::IngameLocalizedAnimation, false, 0}}));
  hud.hasHandler = false;
  w = rig.Manager().Open<IngameLocalizedAnimationWindow>(WindowList::IngameLocalizedAnimation);
  w->Initialize(&hud, BattleWindowsTest::Request(WindowList::IngameLocalizedAnimation));
  rig.Manager().Close(w, true);
  EXPECT_EQ(hud.handler.answers.size(), 1u);
  // Reopened from the pool without a HUD module: no answer either.
  hud.hasHandler = true;
  // The handler is back, but this time Initialize is not called. A window that kept the HUD from
  // its earlier use would send a second answer here.
  w = rig.Manager().Open<IngameLocalizedAnimationWindow>(WindowList::IngameLocalizedAnimation);
  rig.Manager().Close(w, true);
  EXPECT_EQ(hud.handler.answers.size(), 1u);
}

// Param 0 waits for tag 1; another tag is its own; the window closes when
// that state ends.
TEST(IngameLocalizedAnimationWindow, PlaysItsTagAndClosesWhenItEnds) {
  // Each parameter gets its own rig and HUD, so the single expected answer cannot come from the
  // earlier round.
  for (int32_t param : {0, 2}) {
    SCOPED_TRACE(param);
    UiRig rig(BattleWindowsTest::RigOptions(TERMS));
    FakeHud hud;
    auto* w = rig.Manager().Open<IngameLocalizedAnimationWindow>(WindowList::IngameLocalizedAnimation);
    w->Initialize(&hud, BattleWindowsTest::Request(WindowList::IngameLocalizedAnimation, param, "anims/boss"));
    EXPECT_EQ(w->label->text, "Boss ahead");
    EXPECT_EQ(w->TargetState(), param == 0 ? 1 : param);
    EXPECT_EQ(PlayingTag(w->animationMachine.get()), param == 0 ? 1 : param);
    // Still open after 1.9 s and closed by 2.1 s, which pins the length of the state to about two
    // seconds.
    rig.Run(1.9f);
    EXPECT_TRUE(rig.Manager().IsOpened(WindowList::IngameLocalizedAnimation));
    rig.Run(0.2f);
    EXPECT_FALSE(rig.Manager().IsOpened(WindowList::IngameLocalizedAnimation));
    EXPECT_EQ(hud.handler.answers, (std::vector<Answer>{{WindowList::IngameLocalizedAnimation, false, 0}}));
  }
}

TEST(CutsceneSkipWindow, FirstTapShowsTheSkipWhichSkipsOnceShown) {
  UiRig rig(BattleWindowsTest::RigOptions(TERMS));
  FakeHud hud;
  // A ten-second scene cannot end by itself during this test, so the window's closing must come
  // from the skip.
  hud.levelMachines.push_back(BattleWindowsTest::MachineWith({5}, 10.0f));
  AnimationMachine& scene = *hud.levelMachines[0];
  scene.PlayByTag(5);
  auto* w = rig.Manager().Open<CutsceneSkipWindow>(WindowList::CutsceneSkipWindow);
  ASSERT_NE(w, nullptr);
  // The request's parameter is an index into the HUD's level machines, here the first.
  w->Initialize(&hud, BattleWindowsTest::Request(WindowList::CutsceneSkipWindow, 0));
  EXPECT_EQ(w->TargetMachine(), &scene);
  EXPECT_FALSE(rig.Visible("CutsceneSkipWindow/skip"));
  rig.Frame();
  ASSERT_TRUE(rig.Tap("CutsceneSkipWindow/click"));
  EXPECT_TRUE(rig.Visible("CutsceneSkipWindow/skip"));
  EXPECT_FALSE(rig.Visible("CutsceneSkipWindow/click"));
  // A tap while the skip control still shows is ignored.
  rig.Run(0.2f);
  ASSERT_TRUE(rig.Tap("CutsceneSkipWindow/skip"));
  EXPECT_TRUE(rig.Manager().IsOpened(WindowList::CutsceneSkipWindow));
  rig.Run(0.2f);
  // The skip is refused 0.2 s after it appears and accepted after 0.4 s, so its show animation has
  // to end in between.
  ASSERT_TRUE(rig.Tap("CutsceneSkipWindow/skip"));
  EXPECT_FALSE(rig.Manager().IsOpened(WindowList::CutsceneSkipWindow));
  EXPECT_EQ(hud.handler.answers, (std::vector<Answer>{{WindowList::CutsceneSkipWindow, false, 0}}));
  // The scene's state was taken to its end and finishes as it would.
  rig.Frame();
  EXPECT_EQ(scene.CurrentState(), nullptr);
}

TEST(CutsceneSkipWindow, TheSceneEndingClosesItAndAnIndexOutsideTheListWaits) {
  UiRig rig(BattleWindowsTest::RigOptions(TERMS));
  FakeHud hud;
  hud.levelMachines.push_back(BattleWindowsTest::MachineWith({5}, 1.0f));
  hud.levelMachines[0]->PlayByTag(5);
  auto* w = rig.Manager().Open<CutsceneSkipWindow>(WindowList::CutsceneSkipWindow);
  w->Initialize(&hud, BattleWindowsTest::Request(WindowList::CutsceneSkipWindow, 0));
  // The scene lasts one second. Its end alone closes the window and sends the answer, with no tap.
  rig.Run(1.2f);
  EXPECT_FALSE(rig.Manager().IsOpened(WindowList::CutsceneSkipWindow));
  EXPECT_EQ(hud.handler.answers.size(), 1u);

  w = rig.Manager().Open<CutsceneSkipWindow>(WindowList::CutsceneSkipWindow);
  // Index 3 in a list of one finds no machine. The window then has no scene end to wait for and
  // stays open until it is closed from outside, which still sends its answer.
  w->Initialize(&hud, BattleWindowsTest::Request(WindowList::CutsceneSkipWindow, 3));
  EXPECT_EQ(w->TargetMachine(), nullptr);
  // Taken again from the pool, the first-tap area is back.
  EXPECT_TRUE(rig.Visible("CutsceneSkipWindow/click"));
  rig.Run(5.0f);
  EXPECT_TRUE(rig.Manager().IsOpened(WindowList::CutsceneSkipWindow));
  rig.Manager().Close(w, false);
  EXPECT_EQ(hud.handler.answers.size(), 2u);
}

TEST(IngamePlayAnimationMachine, PlaysTheRequestedStateAndClosesWhenAnyEnds) {
  UiRig rig(BattleWindowsTest::RigOptions(TERMS));
  FakeHud hud;
  // Made directly and not opened through the manager, so the test has to call Awake itself before
  // Initialize.
  IngamePlayAnimationMachine w;
  w.Awake();
  rig.Frame();
  w.Initialize(&hud, BattleWindowsTest::Request(0, 2));
  EXPECT_EQ(PlayingTag(w.animationMachine.get()), 2);
  // Parameter 0 plays nothing here, unlike in IngameLocalizedAnimationWindow, where 0 stands for
  // tag 1.
  IngamePlayAnimationMachine none;
  none.Awake();
  none.Initialize(&hud, BattleWindowsTest::Request(0, 0));
  EXPECT_EQ(PlayingTag(none.animationMachine.get()), 0);
}

// The help text and OK appear together after the delay, on the engine's
// clock even while the battle is frozen.
TEST(ControlHelpWindow, TextAndOkAppearAfterTheDelay) {
  UiRig rig(BattleWindowsTest::RigOptions(TERMS));
  auto* w = rig.Manager().Open<ControlHelpWindow>(WindowList::ControlHelp);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->textLabel->text, "Move with the left stick");
  EXPECT_FALSE(rig.Visible("ControlHelp/panel/text"));
  EXPECT_FALSE(rig.Visible("ControlHelp/panel/submit"));
  // 0.4 s is still too early and 0.6 s is enough, so the delay ends between the two checks.
  rig.Run(0.4f);
  EXPECT_FALSE(rig.Visible("ControlHelp/panel/submit"));
  rig.Run(0.2f);
  EXPECT_TRUE(rig.Visible("ControlHelp/panel/text"));
  EXPECT_TRUE(rig.Visible("ControlHelp/panel/submit"));
  // The countdown stops at exactly zero and does not run below it, even though the frames went
  // past the delay.
  EXPECT_EQ(w->RemainingTime(), 0.0f);
  ASSERT_TRUE(rig.Tap("ControlHelp/panel/submit"));
  EXPECT_FALSE(rig.Manager().IsOpened(WindowList::ControlHelp));
}

TEST(AnnouncementWindows, FightStartAndGameOverShowTheirTextAndCloseOnceShown) {
  struct Case {
    int32_t id;
    std::string path;
    std::string text;
    float seconds;
  };
  // FightStart is listed twice because its text sits on two elements, the label and its shadow,
  // and both must carry the same term.
  const std::vector<Case> cases = {
      {WindowList::FightStart, "FightStart/label", "FIGHT", 1.5f},
      {WindowList::FightStart, "FightStart/shadow", "FIGHT", 1.5f},
      {WindowList::GameOverPopup, "GameOverPopup/label", "MATCH OVER", 2.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    UiRig rig(BattleWindowsTest::RigOptions(TERMS));
    ASSERT_NE(rig.Manager().Open(c.id), nullptr);
    EXPECT_EQ(rig.Text(c.path), c.text);
    // The window must still be open 0.1 s before its time and be gone 0.1 s after it, without a
    // tap.
    rig.Run(c.seconds - 0.1f);
    EXPECT_TRUE(rig.Manager().IsOpened(c.id));
    rig.Run(0.2f);
    EXPECT_FALSE(rig.Manager().IsOpened(c.id));
  }
}

}  // namespace battle_script_windows_test
