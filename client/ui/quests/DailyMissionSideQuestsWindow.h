#pragma once

// The battle quest window of daily missions (33): the wave counter of the
// mission's quest 0, current and total, under its heading; the other
// quests of the battle are not shown here.

#include <functional>

#include "battle/trusted/scripts/PVEExtTransport.h"
#include "client/ui/battle/IngameSideQuestsWindow.h"

namespace Client::UI {

class DailyMissionSideQuestsWindow final : public Client::Battle::View::BaseQuestWindow {
 public:
  DailyMissionSideQuestsWindow();

  UIElement* counterCanvasGroup = nullptr;
  UIElement* captionEnemyCounterLabel = nullptr;
  UIElement* currentEnemyCounterLabel = nullptr;
  UIElement* totalEnemyCounterLabel = nullptr;

  void UpdateQuestInfo(const Shared::Battle::Trusted::QuestInfo& info) override;
  // The HUD's highlight of quest windows has nothing to point at here.
  void HightlightElement(std::function<void()>) override {}
  void HightlightOffElement() override {}

  void OnShow() override;
  void OnHide() override;
  void OnRelease() override;
  // The window's own component runs while it is shown.
  bool IsEnabled() const { return mEnabled; }

 private:
  bool mEnabled = false;
};

}  // namespace Client::UI
