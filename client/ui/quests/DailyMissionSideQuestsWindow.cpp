/*
 * Draws the current and total count of quest 0 and keeps the counter hidden until the first report
 * for that quest. UpdateQuestInfo reveals it and OnRelease hides it again, while OnShow and OnHide
 * leave its visibility alone.
 */
#include "client/ui/quests/DailyMissionSideQuestsWindow.h"

#include <string>

#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/UIColors.h"
#include "client/ui/framework/UITemplates.h"

namespace Client::UI {

DailyMissionSideQuestsWindow::DailyMissionSideQuestsWindow() : BaseQuestWindow("DailyMissionSideQuestsWindow") {
  wrapper = &root().AddChild("wrapper");
  wrapper->SetFixed(Vec2{0.1f, 0.12f}, Vec2{320.0f, 110.0f});
  counterCanvasGroup = &wrapper->AddChild("counter");
  counterCanvasGroup->SetStretch();
  counterCanvasGroup->hasImage = true;
  counterCanvasGroup->color = UIColors::darkA;
  captionEnemyCounterLabel =
      &UITemplates::Label(*counterCanvasGroup, "caption", Vec2{0.5f, 0.25f}, Vec2{300.0f, 40.0f}, 24);
  currentEnemyCounterLabel =
      &UITemplates::Label(*counterCanvasGroup, "current", Vec2{0.35f, 0.72f}, Vec2{120.0f, 50.0f}, 34);
  UITemplates::Label(*counterCanvasGroup, "slash", Vec2{0.5f, 0.72f}, Vec2{30.0f, 50.0f}, 34).text = "/";
  totalEnemyCounterLabel = &UITemplates::Label(*counterCanvasGroup, "total", Vec2{0.65f, 0.72f}, Vec2{120.0f, 50.0f}, 34);
  // Nothing to count until the battle reports its waves.
  HelperExtension::SetVisible(*counterCanvasGroup, false);
}

void DailyMissionSideQuestsWindow::UpdateQuestInfo(const Shared::Battle::Trusted::QuestInfo& info) {
  // Reports for other quests are dropped before anything changes, so they neither reveal the
  // counter nor overwrite its numbers.
  if (info.ID != 0) return;
  if (!HelperExtension::IsVisible(*counterCanvasGroup)) HelperExtension::SetVisible(*counterCanvasGroup, true);
  HelperExtension::SetText(currentEnemyCounterLabel, std::to_string(info.CurrValue));
  HelperExtension::SetText(totalEnemyCounterLabel, std::to_string(info.MaxValue));
}

void DailyMissionSideQuestsWindow::OnShow() {
  mEnabled = true;
  HelperExtension::SetText(captionEnemyCounterLabel, HelperExtension::Localize("battle/wave"));
  BaseQuestWindow::OnShow();
}

void DailyMissionSideQuestsWindow::OnHide() {
  BaseQuestWindow::OnHide();
  // Cleared after the base has hidden, the reverse of OnShow, so IsEnabled is true while the base
  // code runs in both.
  mEnabled = false;
}

void DailyMissionSideQuestsWindow::OnRelease() {
  // Done here and not in OnHide: hiding and showing again keeps the last count, while a reused
  // window waits for a new report.
  HelperExtension::SetVisible(*counterCanvasGroup, false);
  BaseQuestWindow::OnRelease();
}

}  // namespace Client::UI
