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
#include <vector>

namespace Client::CoreLoop {

struct LoopWindowIds {
  static constexpr int32_t BattleHud = 1;
  static constexpr int32_t LoadingWindow = 6;
  static constexpr int32_t AlertWindow = 15;
  static constexpr int32_t DialogWindow = 17;
  static constexpr int32_t MainMenuWindow = 30;
  static constexpr int32_t OffersWidget = 47;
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
  // Shown on the boot loading screen (before the window manager exists),
  // with its animation state (-1: none).
  bool BootScreen = false;
  int32_t AnimationState = -1;
};

// A two-button dialog (window 17): the texts localized, cancel only closes it.
struct DialogRequest {
  std::string TitleTerm;
  std::string Text;
  std::string OkButton;
  std::string CancelButton;
  std::function<void()> OnOk;
};

// What the back key does at an open window.
enum class BackAction : int32_t { Close = 0, Skip = 1, Exit = 2 };
struct OpenWindow {
  int32_t Id = 0;
  BackAction OnBack = BackAction::Close;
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
  // ArvSound.ClearSources: every sound source stopped and dropped.
  virtual void ClearSoundSources() = 0;
  // ArvWindowManager.ShowFakeWindow: the boot loading screen.
  virtual void ShowFakeWindow() = 0;
  // The window manager exists (made by CreateManagers).
  virtual bool HasWindowManager() = 0;
  // ArvSound.Create and ArvWindowManager.Create.
  virtual void CreateManagers() = 0;
  // ArvWindowManager.CloseAll(force).
  virtual void CloseAll(bool force) = 0;
  // Moves an open window to a place of the window order (0 the lowest).
  virtual void MoveToPosition(int32_t windowId, int32_t position) = 0;
  // The open windows from the top down.
  virtual std::vector<OpenWindow> OpenWindowsFromTop() = 0;
  virtual void ShowDialog(const DialogRequest& dialog) = 0;
  // LobbyCheatsWindow.ShowLobbyCheats (developers builds).
  virtual void ShowLobbyCheats() = 0;
  // ConfigurableTutorial.TryCreate, then TrySyncWithServer on the runner.
  virtual void CreateAndSyncTutorial() = 0;
  // CustomEventSystem.InitCustomInput.
  virtual void InitCustomInput() = 0;
  // ArvSound.PlayTrack of the menu music.
  virtual void PlayMenuTrack() = 0;
};

// What the states set on the screen: the frame rate, vertical sync and the
// sleep timeout (the renderer and the device read them).
struct ScreenSettings {
  static constexpr int32_t SystemSetting = -2;
  static constexpr int32_t NeverSleep = -1;
  int32_t TargetFrameRate = -1;
  int32_t VSyncCount = 1;
  int32_t SleepTimeout = SystemSetting;
  static ScreenSettings& Current();
};

ILoopWindows& LoopWindows();
// Installs `windows` (not owned; null restores the silent one) and returns
// the one installed before.
ILoopWindows* SetLoopWindows(ILoopWindows* windows);

}  // namespace Client::CoreLoop
