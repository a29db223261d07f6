// The windows that end a battle: what each shows for a result, and the
// continue callback exactly once when it goes back to its pool.

#include <gtest/gtest.h>

#include "client/ui/battle/AfterBattleWindows.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/UITime.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/tests/BattleWindowsTestHost.h"

namespace after_battle_windows_test {

using namespace Client::UI;
using namespace Client::Battle::View;
using Shared::Battle::Common::MissionType;
using Shared::Battle::Trusted::PVEQuestState;
using Shared::Battle::Trusted::QuestInfo;
using Testing::Ui::UiRig;

// The rig's texts by term. Win and loss of each window have words of their own, so a label filled
// from the wrong term fails its test. The numbered places are filled in by the windows: "Kill {0}
// of {1}" with 5 and 5 reads "Kill 5 of 5".
const std::vector<std::pair<std::string, std::string>> TERMS = {
    {"window/after_battle_win", "VICTORY"},    {"window/after_battle_lose", "DEFEAT"},
    {"defeat/you_died", "You died"},           {"defeat/timeout", "Out of time"},
    {"window/mission_progress", "Progress"},   {"button/continue", "Continue"},
    {"quest/kill", "Kill {0} of {1}"},         {"window/tower_win", "STAGE CLEARED"},
    {"window/tower_lose", "STAGE LOST"},       {"window/stage_with_number", "Stage {0}"},
    {"window/tower_checkpoint", "Checkpoint"}, {"window/tower_current_stage", "Current stage"},
    {"window/async_pvp_win", "ARENA WIN"},     {"window/async_pvp_lose", "ARENA LOSS"},
    {"window/async_pvp_become_stronger", "Get stronger"}, {"window/stars", "{0} of {1} stars"},
};

// A quest whose line reads from the kill term: Quest(2, Fail, 1, 3) shows as "Kill 1 of 3". The
// stars are not set here; the tests that count them set their own.
QuestInfo Quest(int32_t id, PVEQuestState state, int32_t curr, int32_t max) {
  QuestInfo q;
  q.ID = id;
  q.State = state;
  q.ProgressInfo = "quest/kill";
  q.CurrValue = curr;
  q.MaxValue = max;
  return q;
}

// The tag of the animation state the window is in, or 0 when it has no machine or no current
// state, so a window that never started its animation fails the comparison instead of crashing.
int32_t PlayingTag(const ArvBaseWindow& w) {
  return w.animationMachine && w.animationMachine->CurrentState() ? w.animationMachine->CurrentState()->stateTag : 0;
}

// Result by result: which part shows, its texts, the cause and the tag.
TEST(AfterBattleWindow, EachResultShowsItsPartCauseAndAnimation) {
  struct Case {
    PlayerResultType result;
    bool win;
    std::string cause;
  };
  // Only Win shows the winning part. Leaving the battle and an unknown result count as defeats
  // without a cause, so the cause label must be empty for them, also after the timeout case before
  // them has filled it.
  const std::vector<Case> cases = {
      {PlayerResultType::Win, true, ""},
      {PlayerResultType::DefeatHeroDeath, false, "You died"},
      {PlayerResultType::DefeatTimeout, false, "Out of time"},
      {PlayerResultType::DefeatLeave, false, ""},
      {PlayerResultType::Unknown, false, ""},
  };
  // One rig serves all the cases, so what one result left in the window has to be overwritten by
  // the next.
  UiRig rig(BattleWindowsTest::RigOptions(TERMS));
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.result));
    // Counted anew for each case. The callback refers to this variable, so it has to have run
    // before the case ends.
    int32_t calls = 0;
    auto* w = rig.Manager().Open<AfterBattleWindow>(WindowList::AfterBattleWindow);
    ASSERT_NE(w, nullptr);
    // No quest list at all is a valid input: it must give no quest lines, as checked below.
    w->Initialize(nullptr, MissionType::BasePVE, c.result, [&] { ++calls; });
    EXPECT_EQ(w->Win(), c.win);
    EXPECT_EQ(HelperExtension::IsVisible(*w->winCanvasGroup), c.win);
    EXPECT_EQ(HelperExtension::IsVisible(*w->looseCanvasGroup), !c.win);
    EXPECT_EQ(rig.Text("AfterBattleWindow/panel/title"), "Progress");
    EXPECT_EQ(rig.Text("AfterBattleWindow/panel/continue/caption"), "Continue");
    if (c.win) {
      EXPECT_EQ(rig.Text("AfterBattleWindow/panel/win/label"), "VICTORY");
      EXPECT_EQ(rig.Text("AfterBattleWindow/panel/win/shadow"), "VICTORY");
    } else {
      EXPECT_EQ(rig.Text("AfterBattleWindow/panel/lose/label"), "DEFEAT");
      EXPECT_EQ(rig.Text("AfterBattleWindow/panel/lose/cause"), c.cause);
    }
    EXPECT_EQ(PlayingTag(*w), c.win ? AnimationMachineStateTag::Win : AnimationMachineStateTag::Lose);
    EXPECT_EQ(w->QuestLines(), 0u);
    rig.Run(0.2f);
    ASSERT_TRUE(rig.Tap("AfterBattleWindow/panel/continue"));
    // The close is looked at half a second after the tap, so the window has time to leave; by then
    // the callback has run once.
    rig.Run(0.5f);
    EXPECT_FALSE(rig.Manager().IsOpened(WindowList::AfterBattleWindow));
    EXPECT_EQ(calls, 1);
  }
}

// A failed quest whose counter ran on to its end (the win counted after a
// hero fell) reads one short of it; shown done it reads as counted.
TEST(AfterBattleWindow, AFailedQuestNeverReadsComplete) {
  // The failed quests have reached or passed their maximum. They are shown at one below it: 1 of 1
  // becomes 0 of 1, and 7 of 5 becomes 4 of 5, not 6. The done quest keeps its 1 of 1.
  const std::vector<QuestInfo> quests = {Quest(1, PVEQuestState::Fail, 1, 1), Quest(2, PVEQuestState::Fail, 7, 5),
                                         Quest(3, PVEQuestState::Done, 1, 1)};
  UiRig rig(BattleWindowsTest::RigOptions(TERMS));
  auto* w = rig.Manager().Open<AfterBattleWindow>(WindowList::AfterBattleWindow);
  w->Initialize(&quests, MissionType::BasePVE, PlayerResultType::Win, {});
  ASSERT_EQ(w->QuestLines(), 3u);
  EXPECT_EQ(w->QuestLine(0)->progressLabel->text, "Kill 0 of 1");
  EXPECT_EQ(w->QuestLine(1)->progressLabel->text, "Kill 4 of 5");
  EXPECT_EQ(w->QuestLine(2)->progressLabel->text, "Kill 1 of 1");
  rig.Manager().Close(w, true);
  // On a daily mission a win shows every quest as done, so the same failed quest now keeps its
  // count and reads 1 of 1.
  w = rig.Manager().Open<AfterBattleWindow>(WindowList::AfterBattleWindow);
  w->Initialize(&quests, MissionType::DailyPVE, PlayerResultType::Win, {});
  ASSERT_EQ(w->QuestLines(), 3u);
  EXPECT_EQ(w->QuestLine(0)->progressLabel->text, "Kill 1 of 1");
}

// Quest lines only on a win, in order, done by state or on a daily mission.
TEST(AfterBattleWindow, QuestLinesOnAWinOnlyAndAllDoneOnADailyMission) {
  // The failed quest stands at 1 of 3, below its maximum, so its count is shown unchanged; the
  // correction for failed quests does not touch it.
  const std::vector<QuestInfo> quests = {Quest(1, PVEQuestState::Done, 5, 5), Quest(2, PVEQuestState::Fail, 1, 3),
                                         Quest(3, PVEQuestState::InProgress, 2, 4)};
  struct Case {
    MissionType type;
    PlayerResultType result;
    // One flag per expected line, so the size is also the number of lines: three on a win and none
    // on a defeat.
    std::vector<bool> done;
  };
  const std::vector<Case> cases = {
      {MissionType::BasePVE, PlayerResultType::Win, {true, false, false}},
      {MissionType::DailyPVE, PlayerResultType::Win, {true, true, true}},
      {MissionType::BasePVE, PlayerResultType::DefeatHeroDeath, {}},
  };
  UiRig rig(BattleWindowsTest::RigOptions(TERMS));
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    auto* w = rig.Manager().Open<AfterBattleWindow>(WindowList::AfterBattleWindow);
    w->Initialize(&quests, c.type, c.result, {});
    ASSERT_EQ(w->QuestLines(), c.done.size());
    const std::vector<std::string> texts = {"Kill 5 of 5", "Kill 1 of 3", "Kill 2 of 4"};
    for (size_t i = 0; i < c.done.size(); ++i) {
      QuestItem* line = w->QuestLine(i);
      EXPECT_EQ(line->progressLabel->text, texts[i]);
      // The colour tells done from not done. A quest still in progress when the battle is won gets
      // the same colour as a failed one.
      EXPECT_EQ(line->progressLabel->textColor, c.done[i] ? QuestItem::doneColor : QuestItem::failColor) << i;
      EXPECT_TRUE(line->element().activeSelf);
    }
    rig.Manager().Close(w, true);
    // The window is still there to be asked after an immediate close, because it is pooled and not
    // destroyed; its lines are already given back.
    EXPECT_EQ(w->QuestLines(), 0u);
  }
  // The lines went back to the pool and come again for the next window:
  // three made in all, none left shown.
  auto* w = rig.Manager().Open<AfterBattleWindow>(WindowList::AfterBattleWindow);
  // The first case makes three lines, the second uses them again and the defeat needs none. More
  // than three children would mean that lines were made anew instead of reused.
  EXPECT_EQ(w->questWrapper->children().size(), 3u);
  for (const auto& child : w->questWrapper->children()) EXPECT_FALSE(child->activeSelf);
}

// The stars: one per star of every quest, lit for the quests done on a
// win (every one on a daily mission), none lit on a defeat, the count in
// words; no quests, no row.
TEST(AfterBattleWindow, StarsLitByTheQuestsDoneOnAWinAndNoneOnADefeat) {
  std::vector<QuestInfo> quests = {Quest(1, PVEQuestState::Done, 5, 5), Quest(2, PVEQuestState::Fail, 1, 3),
                                   Quest(3, PVEQuestState::Done, 2, 2)};
  // The quests are worth 1, 1 and 2 stars, 4 in all. The first and third are done, which gives 1 +
  // 2 = 3 on an ordinary win; the unequal worth shows that stars are counted, not quests.
  quests[0].Stars = 1;
  quests[1].Stars = 1;
  quests[2].Stars = 2;
  struct Case {
    MissionType type;
    PlayerResultType result;
    const std::vector<QuestInfo>* quests;
    int32_t earned, total;
    const char* label;
  };
  // The daily win earns all 4 although one quest failed, the defeat earns none of the same 4, and
  // without quests both counts are 0 and the label is empty.
  const std::vector<Case> cases = {
      {MissionType::BasePVE, PlayerResultType::Win, &quests, 3, 4, "3 of 4 stars"},
      {MissionType::DailyPVE, PlayerResultType::Win, &quests, 4, 4, "4 of 4 stars"},
      {MissionType::BasePVE, PlayerResultType::DefeatTimeout, &quests, 0, 4, "0 of 4 stars"},
      {MissionType::BasePVE, PlayerResultType::Win, nullptr, 0, 0, ""},
  };
  UiRig rig(BattleWindowsTest::RigOptions(TERMS));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto* w = rig.Manager().Open<AfterBattleWindow>(WindowList::AfterBattleWindow);
    w->Initialize(c.quests, c.type, c.result, {});
    EXPECT_EQ(w->EarnedStars(), c.earned);
    EXPECT_EQ(w->TotalStars(), c.total);
    EXPECT_EQ(rig.Text("AfterBattleWindow/panel/starsLabel"), c.label);
    EXPECT_EQ(w->starsRow->activeSelf, c.total > 0);
    // The window has a fixed set of five images. With 4 stars in total the fifth is hidden, and
    // with none all five are.
    ASSERT_EQ(w->starImages.size(), 5u);
    float width = 0.0f;
    for (int32_t i = 0; i < 5; ++i) {
      const UIElement& star = *w->starImages[size_t(i)];
      EXPECT_EQ(star.activeSelf, i < c.total) << i;
      if (i >= c.total) continue;
      EXPECT_EQ(star.color, i < c.earned ? AfterBattleWindow::earnedStarColor : AfterBattleWindow::missingStarColor) << i;
      // Overwritten for each star shown, so after the loop it is the distance from the first
      // star's left edge to the last shown star's right edge.
      width = star.WorldRect().Right() - w->starImages[0]->WorldRect().x;
    }
    // Without stars there is no row to measure. Otherwise a frame runs first, so the row's
    // rectangle is read after the layout has taken up the number of stars.
    if (c.total > 0) {
      rig.Frame();
      // The stars shown fill their row, which keeps its centre.
      const auto row = w->starsRow->WorldRect();
      EXPECT_NEAR(row.w, width, 0.5f);
      // The row's middle is compared with the window's, so a row that shrinks to fewer stars must
      // do so around its centre and not from one side.
      EXPECT_NEAR(row.x + row.w * 0.5f, w->root().WorldRect().x + w->root().WorldRect().w * 0.5f, 0.5f);
    }
    rig.Manager().Close(w, true);
  }
}

// Top down the window reads: the result, the stars, their count, then the
// quests' title over the quest lines, then continue, none over another;
// with no quest line under it (a loss, a battle without quests such as
// PvP) the title does not show, and a loss's cause stands under the stars'
// count and over the ways to grow.
TEST(AfterBattleWindow, TheResultLeadsAndTheQuestsTitleOnlyHeadsQuestLines) {
  std::vector<QuestInfo> quests = {Quest(1, PVEQuestState::Done, 5, 5), Quest(2, PVEQuestState::Fail, 1, 3),
                                   Quest(3, PVEQuestState::Done, 2, 2)};
  // One star each, so the row and its count show in the cases that have quests and take their
  // place in the order.
  for (QuestInfo& q : quests) q.Stars = 1;
  struct Case {
    const char* what;
    PlayerResultType result;
    const std::vector<QuestInfo>* quests;
    bool title;
  };
  const std::vector<Case> cases = {
      {"a won mission", PlayerResultType::Win, &quests, true},
      {"a lost mission", PlayerResultType::DefeatHeroDeath, &quests, false},
      {"a won battle without quests", PlayerResultType::Win, nullptr, false},
      {"a lost battle without quests", PlayerResultType::DefeatTimeout, nullptr, false},
  };
  // True when a ends no lower than b begins; y grows downwards. The 0.01 allows for rounding where
  // two elements touch.
  auto above = [](const UIElement& a, const UIElement& b) { return a.WorldRect().Bottom() <= b.WorldRect().y + 0.01f; };
  UiRig rig(BattleWindowsTest::RigOptions(TERMS));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* w = rig.Manager().Open<AfterBattleWindow>(WindowList::AfterBattleWindow);
    ASSERT_NE(w, nullptr);
    w->Initialize(c.quests, MissionType::BasePVE, c.result, {});
    // The rectangles are read after a frame, once the layout has placed the lines.
    rig.Frame();
    const bool win = c.result == PlayerResultType::Win;
    // The title is hidden, not emptied: its text is "Progress" in all four cases, so only the
    // visibility tells whether it heads anything.
    EXPECT_EQ(HelperExtension::IsVisible(*w->victoryTitleLabel), c.title);
    EXPECT_EQ(rig.Text("AfterBattleWindow/panel/title"), "Progress");
    const UIElement* headline = rig.Find(win ? "AfterBattleWindow/panel/win/label" : "AfterBattleWindow/panel/lose/label");
    const UIElement* continueButton = rig.Find("AfterBattleWindow/panel/continue");
    ASSERT_NE(headline, nullptr);
    ASSERT_NE(continueButton, nullptr);
    // The order from the top, of what shows.
    std::vector<const UIElement*> order = {headline};
    // The stars belong to the quests and not to the result, so they take their place on a loss
    // too.
    if (c.quests != nullptr) {
      order.push_back(w->starsRow);
      order.push_back(w->starsLabel);
    }
    if (win && c.quests != nullptr) {
      order.push_back(w->victoryTitleLabel);
      for (size_t i = 0; i < w->QuestLines(); ++i) order.push_back(&w->QuestLine(i)->element());
    }
    if (!win) {
      // On a loss the cause and the widget's title stand where a win has its quest lines.
      order.push_back(w->defeatCauseLabel);
      order.push_back(w->whereToBecomeStrongerWidget->defeatTitleLabel);
    }
    order.push_back(continueButton);
    // Comparing neighbours is enough, since above carries on down the list. The won mission has 8
    // elements and so 7 comparisons: headline, row, count, title, three lines and button. The lost
    // battle without quests has 4 and 3.
    for (size_t i = 1; i < order.size(); ++i) {
      EXPECT_TRUE(above(*order[i - 1], *order[i])) << order[i - 1]->Path() << " over " << order[i]->Path();
    }
    // The headline stands in the panel's top eighth.
    const Rect panel = rig.Find("AfterBattleWindow/panel")->WorldRect();
    EXPECT_GE(headline->WorldRect().y, panel.y);
    EXPECT_LE(headline->WorldRect().Bottom(), panel.y + panel.h / 6.0f);
    rig.Manager().Close(w, true);
  }
}

// Forced, closed twice or re-released: the callback runs once.
TEST(AfterBattleWindow, ForceCloseAndRepeatedClosesInvokeTheCallbackOnce) {
  // The window is closed three times in two ways, then a second passes, so a report that came late
  // or twice would show in the count.
  UiRig rig(BattleWindowsTest::RigOptions(TERMS));
  int32_t calls = 0;
  auto* w = rig.Manager().Open<AfterBattleWindow>(WindowList::AfterBattleWindow);
  w->Initialize(nullptr, MissionType::BasePVE, PlayerResultType::Win, [&] { ++calls; });
  w->ForceClose();
  w->ForceClose();
  rig.Manager().Close(w, true);
  rig.Run(1.0f);
  EXPECT_EQ(calls, 1);
  // The next use of the pooled window has no callback of the last.
  w = rig.Manager().Open<AfterBattleWindow>(WindowList::AfterBattleWindow);
  // Opened and closed without Initialize on purpose: a callback still held from the last use would
  // raise the count to 2.
  rig.Manager().Close(w, true);
  EXPECT_EQ(calls, 1);
}

// After a defeat, a button that points to a way to grow does not open its screen at once: it
// queues one action for the next lobby start and closes the window, which reports as it would for
// continue.
TEST(AfterBattleWindow, TheWidgetsButtonsQueueTheirScreenAndLeave) {
  // Declared before the rig, so the data root that takes the queued action is there before the
  // window opens and outlives it.
  BattleWindowsTest::TowerInventory inventory({false}, 0);
  UiRig rig(BattleWindowsTest::RigOptions(TERMS));
  int32_t calls = 0;
  auto* w = rig.Manager().Open<AfterBattleWindow>(WindowList::AfterBattleWindow);
  w->Initialize(nullptr, MissionType::BasePVE, PlayerResultType::DefeatHeroDeath, [&] { ++calls; });
  // Taken before the tap, so the check is for one action more and does not depend on what the
  // inventory has already queued.
  const size_t queued = inventory.rig.Data().LobbyStartActionsCount();
  rig.Run(0.2f);
  ASSERT_TRUE(rig.Tap("AfterBattleWindow/panel/lose/stronger/weapons"));
  rig.Run(0.5f);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(inventory.rig.Data().LobbyStartActionsCount(), queued + 1);
  EXPECT_FALSE(rig.Manager().IsOpened(WindowList::AfterBattleWindow));
}

// The tower window closes itself after 5 s of real time, also with the
// game's clock stopped, and reports once.
TEST(AfterBattleTowerWindow, ClosesItselfAfterFiveRealSecondsAndReportsOnce) {
  UiRig rig(BattleWindowsTest::RigOptions(TERMS));
  int32_t calls = 0;
  auto* w = rig.Manager().Open<AfterBattleTowerWindow>(WindowList::AfterBattleTowerWindow);
  ASSERT_NE(w, nullptr);
  // The scale is shared by everything that reads the game's clock, so it is set back to 1 further
  // down; until then only real time can move the window's timer.
  UITime::SetTimeScale(0.0f);
  w->Initialize(PlayerResultType::DefeatTimeout, 0, [&] { ++calls; });
  EXPECT_EQ(PlayingTag(*w), AnimationMachineStateTag::Lose);
  // The labels of both parts are filled whatever the result; which part is seen is up to the
  // animation, whose tag is checked above.
  EXPECT_EQ(rig.Text("AfterBattleTowerWindow/lose/label"), "STAGE LOST");
  EXPECT_EQ(rig.Text("AfterBattleTowerWindow/win/shadow"), "STAGE CLEARED");
  EXPECT_EQ(rig.Text("AfterBattleTowerWindow/current"), "Current stage");
  // 4.9 s is just short of the limit and the window must still be open; 0.2 s more makes 5.1 s and
  // it must be gone, with one report.
  rig.Run(4.9f);
  EXPECT_TRUE(rig.Manager().IsOpened(WindowList::AfterBattleTowerWindow));
  EXPECT_EQ(calls, 0);
  rig.Run(0.2f);
  EXPECT_FALSE(rig.Manager().IsOpened(WindowList::AfterBattleTowerWindow));
  EXPECT_EQ(calls, 1);
  UITime::SetTimeScale(1.0f);
  // Reopened, its timer starts again from 0.
  w = rig.Manager().Open<AfterBattleTowerWindow>(WindowList::AfterBattleTowerWindow);
  // Read before Initialize, so it is the opening that clears the timer. With the 5 s of the last
  // use still counted the window would close at once.
  EXPECT_EQ(w->CurrentDelay(), 0.0f);
  w->Initialize(PlayerResultType::Win, 0, [&] { ++calls; });
  EXPECT_EQ(PlayingTag(*w), AnimationMachineStateTag::Win);
  rig.Manager().Close(w, true);
  // Longer than the whole 5 s, so a timer still running in the closed window would report again
  // and make the count 3.
  rig.Run(6.0f);
  EXPECT_EQ(calls, 2);
}

// The stage shown is the mission's index plus one: index 0 reads "Stage 1" and index 2 reads
// "Stage 3". The checkpoint mark follows the flag of that same mission.
TEST(AfterBattleTowerWindow, ShowsTheStageAndTheCheckpointOfTheCurrentMission) {
  struct Case {
    int16_t missionId;
    std::string stage;
    bool checkpoint;
  };
  for (const Case& c : std::vector<Case>{{0, "Stage 1", false}, {2, "Stage 3", true}}) {
    SCOPED_TRACE(c.missionId);
    // Three missions of which only the last is a checkpoint, so index 0 must hide the mark and
    // index 2 must show it.
    BattleWindowsTest::TowerInventory inventory({false, false, true}, c.missionId);
    ASSERT_TRUE(inventory.ok);
    ASSERT_NE(inventory.Building(), nullptr);
    UiRig rig(BattleWindowsTest::RigOptions(TERMS));
    auto* w = rig.Manager().Open<AfterBattleTowerWindow>(WindowList::AfterBattleTowerWindow);
    w->Initialize(PlayerResultType::Win, 0, {});
    EXPECT_EQ(w->winStageLabel->text, c.stage);
    // Both parts get the number whatever the result, although only the win is played here.
    EXPECT_EQ(w->loseStageLabel->text, c.stage);
    EXPECT_EQ(HelperExtension::IsVisible(*w->checkpointCanvasGroup), c.checkpoint);
  }
  // A mission index the tower has no description for leaves both as they were.
  BattleWindowsTest::TowerInventory inventory({true}, 0);
  // The tower has one mission, so index 5 is past its end.
  inventory.Building()->MissionId = 5;
  UiRig rig(BattleWindowsTest::RigOptions(TERMS));
  auto* w = rig.Manager().Open<AfterBattleTowerWindow>(WindowList::AfterBattleTowerWindow);
  // Hidden by hand first, so that "left as it was" can be told from "shown". The stage label needs
  // no such step: in a new rig it is empty.
  HelperExtension::SetVisible(*w->checkpointCanvasGroup, false);
  w->Initialize(PlayerResultType::Win, 0, {});
  EXPECT_EQ(w->winStageLabel->text, "");
  EXPECT_FALSE(HelperExtension::IsVisible(*w->checkpointCanvasGroup));
}

// The arena window: the widget's buttons only after a loss; closing reports once.
TEST(AfterBattleAsyncPvpWindow, WidgetButtonsOnlyAfterALossAndOneReport) {
  // The rig is shared by both rounds, so the buttons turned off after the win have to be turned on
  // again for the loss.
  UiRig rig(BattleWindowsTest::RigOptions(TERMS));
  for (PlayerResultType result : {PlayerResultType::Win, PlayerResultType::DefeatHeroDeath}) {
    const bool win = result == PlayerResultType::Win;
    SCOPED_TRACE(win);
    int32_t calls = 0;
    auto* w = rig.Manager().Open<AfterBattleAsyncPvpWindow>(WindowList::AfterBattleAsyncPvp);
    ASSERT_NE(w, nullptr);
    w->Initialize(result, 0, [&] { ++calls; });
    EXPECT_EQ(PlayingTag(*w), win ? AnimationMachineStateTag::Win : AnimationMachineStateTag::Lose);
    // The buttons are the ways to grow stronger, offered only to the loser; after a win they are
    // there but do not react.
    EXPECT_EQ(w->whereToBecomeStrongerWidget->heroesButton->Enable(), !win);
    EXPECT_EQ(w->whereToBecomeStrongerWidget->craftButton->Enable(), !win);
    EXPECT_EQ(rig.Text("AfterBattleAsyncPvp/panel/win/label"), "ARENA WIN");
    EXPECT_EQ(rig.Text("AfterBattleAsyncPvp/panel/lose/shadow"), "ARENA LOSS");
    EXPECT_EQ(rig.Text("AfterBattleAsyncPvp/panel/stronger/title"), "Get stronger");
    EXPECT_EQ(rig.Text("AfterBattleAsyncPvp/panel/close/caption"), "Continue");
    rig.Run(0.2f);
    // A disabled button leaves the window open.
    ASSERT_TRUE(rig.Tap("AfterBattleAsyncPvp/panel/stronger/heroes"));
    // The tap reaches the button in both rounds. After the loss it closes the window at once;
    // after the win nothing happens.
    EXPECT_EQ(rig.Manager().IsOpened(WindowList::AfterBattleAsyncPvp), win);
    // The winner still has to leave by the close button. Each round thus closes the window by a
    // different way, and both must report once.
    if (win) {
      rig.Run(0.2f);
      ASSERT_TRUE(rig.Tap("AfterBattleAsyncPvp/panel/close"));
    }
    rig.Run(0.5f);
    // Clears away what is still open before the next round. It comes before the count is checked,
    // so a second report caused by this close would be seen too.
    rig.Manager().CloseAll(true);
    EXPECT_EQ(calls, 1);
  }
}

}  // namespace after_battle_windows_test
