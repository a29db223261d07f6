#pragma once

// The application loop's windows as its tests see them: every call recorded
// as a line ("alert <title term> | <text> | <button>", "maintenance <text> |
// <button>", "open 6", "close 6", "clear", "spinner-close", "joysticks",
// "store", "sound-clear", "tutorial-destroy", "sources-clear", "fake-window",
// "managers", "close-all", "close-all force", "move 30 1", "dialog <title> |
// <text> | <ok> | <cancel>", "cheats", "tutorial-sync", "custom-input",
// "menu-track"; a boot-screen alert reads "alert <title term> | <text> |
// <button> @<animation>"), the last alert's and the
// maintenance popup's submit actions kept so that a test can press them, and
// the back key, input gate, tutorial and open windows as the test sets them.
// Installed while it lives; main thread only.

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "client/app/loop/LoopWindows.h"

namespace Testing::App {

class LoopWindowsRecorder final : public Client::CoreLoop::ILoopWindows {
 public:
  LoopWindowsRecorder();
  ~LoopWindowsRecorder() override;
  LoopWindowsRecorder(const LoopWindowsRecorder&) = delete;
  LoopWindowsRecorder& operator=(const LoopWindowsRecorder&) = delete;

  void ShowAlert(const Client::CoreLoop::AlertRequest& alert) override;
  void ShowMaintenancePopup(const std::string& text, const std::string& button,
                            std::function<void()> onSubmit) override;
  void OpenExclusive(int32_t windowId) override;
  void Close(int32_t windowId) override;
  bool IsOpen(int32_t windowId) override { return Open.count(windowId) != 0; }
  void ClearAll() override;
  void OpenSpinnerAndClose() override;
  void ResetJoysticks() override;
  bool BackKeyDown() override;
  bool IsInputBlocked() override { return InputBlocked; }
  bool IsTutorialRunning() override { return TutorialRunning; }
  void DestroyTutorial() override;
  void OpenStorePage() override;
  void ClearSound() override;
  void ClearSoundSources() override;
  void ShowFakeWindow() override;
  bool HasWindowManager() override { return Managers; }
  void CreateManagers() override;
  void CloseAll(bool force) override;
  void MoveToPosition(int32_t windowId, int32_t position) override;
  std::vector<Client::CoreLoop::OpenWindow> OpenWindowsFromTop() override { return Stack; }
  void ShowDialog(const Client::CoreLoop::DialogRequest& dialog) override;
  void ShowLobbyCheats() override;
  void CreateAndSyncTutorial() override;
  void InitCustomInput() override;
  void PlayMenuTrack() override;

  // Presses the last alert's (or maintenance popup's) button; false when none.
  bool PressAlert();
  // The recorded lines of alerts only.
  std::vector<std::string> Alerts() const;

  std::vector<std::string> Lines;
  std::set<int32_t> Open;
  // The back key goes down in the next frame only.
  bool BackKeyPending = false;
  bool InputBlocked = false;
  bool TutorialRunning = false;
  bool Managers = false;
  // What OpenWindowsFromTop answers (set by the test).
  std::vector<Client::CoreLoop::OpenWindow> Stack;
  std::function<void()> LastSubmit;
  std::function<void()> LastDialogOk;
  // Called with each alert as it is shown (the headless run reports them).
  std::function<void(const Client::CoreLoop::AlertRequest&)> OnAlert;

 private:
  Client::CoreLoop::ILoopWindows* mPrevious = nullptr;
};

}  // namespace Testing::App
