#pragma once

// What the application loop asks of the windows, the input and the tutorial:
// alerts and the maintenance popup with their submit actions, the loading
// window, closing every window, the self-closing spinner, the battle HUD's
// joysticks, the back key, the input gate, the store page and the tutorial
// runner. The window layer (or a recorder) installs its implementation; until
// then a silent one answers: nothing is shown, no action runs, the back key
// never goes down.

#include <cstdint>
#include <functional>
#include <string>

namespace Client::CoreLoop {

struct LoopWindowIds {
  static constexpr int32_t BattleHud = 1;
  static constexpr int32_t LoadingWindow = 6;
  static constexpr int32_t AlertWindow = 15;
  static constexpr int32_t MaintenanceWindow = 122;
  static constexpr int32_t PointerWindow = 136;
};

// An alert: the texts already localized, the title's term kept for those
// who report alerts by term (the headless run prints it).
struct AlertRequest {
  std::string TitleTerm;
  std::string Title;
  std::string Text;
  std::string Button;
  std::function<void()> OnSubmit;
};

class ILoopWindows {
 public:
  virtual ~ILoopWindows() = default;
  // BasePopupWindow.ShowAlert.
  virtual void ShowAlert(const AlertRequest& alert) = 0;
  // BasePopupWindow.ShowMaintenancePopup: no title.
  virtual void ShowMaintenancePopup(const std::string& text, const std::string& button,
                                    std::function<void()> onSubmit) = 0;
  // ArvWindowManager.Open(id, exclusive).
  virtual void OpenExclusive(int32_t windowId) = 0;
  virtual void Close(int32_t windowId) = 0;
  virtual bool IsOpen(int32_t windowId) = 0;
  // ArvWindowManager.Clear: every window closed and destroyed.
  virtual void ClearAll() = 0;
  // WaitingSpinnerWindow.OpenSpinnerAndClose.
  virtual void OpenSpinnerAndClose() = 0;
  // BattleHud.ResetJoysticks.
  virtual void ResetJoysticks() = 0;
  // The back key (Escape) went down in this frame.
  virtual bool BackKeyDown() = 0;
  // CustomEventSystem.IsInputBlocked.
  virtual bool IsInputBlocked() = 0;
  // ConfigurableTutorial.IsRunning and TryToDestroyTutorial.
  virtual bool IsTutorialRunning() = 0;
  virtual void DestroyTutorial() = 0;
  // StoreWrapper.OpenStorePage.
  virtual void OpenStorePage() = 0;
  // ArvSound.Clear.
  virtual void ClearSound() = 0;
};

ILoopWindows& LoopWindows();
// Installs `windows` (not owned; null restores the silent one) and returns
// the one installed before.
ILoopWindows* SetLoopWindows(ILoopWindows* windows);

}  // namespace Client::CoreLoop
