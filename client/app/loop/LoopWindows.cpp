/*
 * Keeps the one installed window layer and the shared screen settings for the loop states. Callers
 * go through LoopWindows, which falls back to a silent implementation, so they need no null check.
 */
#include "client/app/loop/LoopWindows.h"

namespace Client::CoreLoop {

namespace {

class SilentLoopWindows final : public ILoopWindows {
 public:
  // The submit action is dropped with the alert, so a state that waits for the button stays where
  // it is.
  void ShowAlert(const AlertRequest&) override {}
  void ShowMaintenancePopup(const std::string&, const std::string&, std::function<void()>) override {}
  void OpenExclusive(int32_t) override {}
  void Close(int32_t) override {}
  bool IsOpen(int32_t) override { return false; }
  void ClearAll() override {}
  void OpenSpinnerAndClose() override {}
  void ResetJoysticks() override {}
  bool BackKeyDown() override { return false; }
  bool IsInputBlocked() override { return false; }
  bool IsTutorialRunning() override { return false; }
  void DestroyTutorial() override {}
  void OpenStorePage() override {}
  void ClearSound() override {}
  void ClearSoundSources() override {}
  void ShowFakeWindow() override {}
  // Makes LoadingState take its boot screen branch, which is silent here too.
  bool HasWindowManager() override { return false; }
  void CreateManagers() override {}
  void CloseAll(bool) override {}
  void MoveToPosition(int32_t, int32_t) override {}
  std::vector<OpenWindow> OpenWindowsFromTop() override { return {}; }
  void ShowDialog(const DialogRequest&) override {}
  void ShowLobbyCheats() override {}
  void CreateAndSyncTutorial() override {}
  void InitCustomInput() override {}
  void PlayMenuTrack() override {}
};

SilentLoopWindows& SilentWindows() {
  static SilentLoopWindows silent;
  return silent;
}

// Returned by reference, so that SetLoopWindows can write the same pointer LoopWindows reads.
ILoopWindows*& InstalledWindows() {
  static ILoopWindows* installed = nullptr;
  return installed;
}

}  // namespace

ScreenSettings& ScreenSettings::Current() {
  static ScreenSettings settings;
  return settings;
}

// Looked up at each call; a kept reference would miss a later SetLoopWindows.
ILoopWindows& LoopWindows() {
  ILoopWindows* windows = InstalledWindows();
  return windows != nullptr ? *windows : SilentWindows();
}

// The result may be null, and passing it back restores the earlier state exactly.
ILoopWindows* SetLoopWindows(ILoopWindows* windows) {
  ILoopWindows* previous = InstalledWindows();
  InstalledWindows() = windows;
  return previous;
}

}  // namespace Client::CoreLoop
