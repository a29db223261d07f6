#pragma once

// What the application's battle states ask of the windows, on the window
// framework: the loading window's progress and waiting message, closing
// every window when a battle loads, the countdown hidden and the tower's
// in-battle window cleared when the battle pauses, the battle HUD's
// settings window, the back key closing the topmost full-screen window,
// the custom input cleared and the screen kept awake during a battle.
// Installs itself while it lives.

#include "client/app/loop/BattleStates.h"

namespace Client::Battle::View {

class BattleStateWindowsBridge final : public Client::CoreLoop::IBattleStateWindows {
 public:
  BattleStateWindowsBridge();
  ~BattleStateWindowsBridge() override;
  BattleStateWindowsBridge(const BattleStateWindowsBridge&) = delete;
  BattleStateWindowsBridge& operator=(const BattleStateWindowsBridge&) = delete;

  void CloseAll(bool force) override;
  void SetLoadingProgress(float progress) override;
  void SetLoadingCustomMessageProgress(const std::string& term, float progress) override;
  void HideCountdown() override;
  void ClearIngameTowerWindow() override;
  void OpenSettingsWindow() override;
  bool CloseTopFullScreenWindow() override;
  void ClearCustomInput() override;
  void SetNeverSleep(bool neverSleep) override;

 private:
  Client::CoreLoop::IBattleStateWindows* mPrevious = nullptr;
};

}  // namespace Client::Battle::View
