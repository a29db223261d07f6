// The daily missions' battle quest window (33): only quest 0 drives the
// wave counter, which stays hidden until the first report; the window is
// the HUD's element 9 through its wrapper.

#include <gtest/gtest.h>

#include <string>

#include "battle/trusted/scripts/PVEExtTransport.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/quests/DailyMissionSideQuestsWindow.h"
#include "testing/ui/UiRig.h"

namespace daily_side_quests_test {

using namespace Client::UI;
using Shared::Battle::Trusted::PVEQuestState;
using Shared::Battle::Trusted::QuestInfo;

QuestInfo Info(int32_t id, int32_t current, int32_t max) {
  QuestInfo q;
  q.ID = id;
  q.State = PVEQuestState::InProgress;
  q.ProgressInfo = "quest/waves";
  q.CurrValue = current;
  q.MaxValue = max;
  return q;
}

Testing::Ui::UiRig::Options Terms() {
  Testing::Ui::UiRig::Options o;
  o.terms = {{"battle/wave", "Wave"}};
  return o;
}

TEST(DailyMissionSideQuestsWindow, OnlyQuestZeroCountsTheWaves) {
  Testing::Ui::UiRig ui(Terms());
  auto* w = ui.Manager().Open<DailyMissionSideQuestsWindow>(WindowList::DailyMissionSideQuestsWindow);
  ASSERT_NE(w, nullptr);
  ui.Frame();
  EXPECT_TRUE(w->IsEnabled());
  EXPECT_EQ(w->Identifier(), 9);
  EXPECT_EQ(ui.Text("DailyMissionSideQuestsWindow/wrapper/counter/caption"), "Wave");
  EXPECT_FALSE(ui.Visible("DailyMissionSideQuestsWindow/wrapper/counter"));

  // Reports in order: (quest id, current, total) and what the counter shows after each.
  const struct {
    int32_t id, current, max;
    bool shown;
    const char* current_text;
    const char* total_text;
  } steps[] = {
      {1, 4, 9, false, "", ""},
      {0, 1, 5, true, "1", "5"},
      {2, 7, 7, true, "1", "5"},
      {0, 3, 5, true, "3", "5"},
      {0, 5, 6, true, "5", "6"},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.id * 100 + s.current);
    w->UpdateQuest(Info(s.id, s.current, s.max));
    EXPECT_EQ(ui.Visible("DailyMissionSideQuestsWindow/wrapper/counter"), s.shown);
    EXPECT_EQ(w->currentEnemyCounterLabel->text, s.current_text);
    EXPECT_EQ(w->totalEnemyCounterLabel->text, s.total_text);
  }

  // As a HUD element: hidden and shown through its wrapper.
  w->HideElement();
  EXPECT_FALSE(w->wrapper->activeSelf);
  w->ShowElement();
  EXPECT_TRUE(w->wrapper->activeSelf);
  bool stopped = false;
  w->HightlightElement([&] { stopped = true; });
  w->HightlightOffElement();
  EXPECT_FALSE(stopped);

  // Closed and taken again from the pool: the counter waits for a report.
  ui.Manager().Close(WindowList::DailyMissionSideQuestsWindow, false);
  ui.Run(1.0f);
  EXPECT_FALSE(w->IsEnabled());
  auto* again = ui.Manager().Open<DailyMissionSideQuestsWindow>(WindowList::DailyMissionSideQuestsWindow);
  ASSERT_NE(again, nullptr);
  ui.Frame();
  EXPECT_FALSE(HelperExtension::IsVisible(*again->counterCanvasGroup));
}

}  // namespace daily_side_quests_test
