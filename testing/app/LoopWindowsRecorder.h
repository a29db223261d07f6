#pragma once

// The application loop's windows as its tests see them: every call recorded
// as a line ("alert <title term> | <text> | <button>", "maintenance <text> |
// <button>", "open 6", "close 6", "clear", "spinner-close", "joysticks",
// "store", "sound-clear", "tutorial-destroy"), the last alert's and the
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
  std::function<void()> LastSubmit;
  // Called with each alert as it is shown (the headless run reports them).
  std::function<void(const Client::CoreLoop::AlertRequest&)> OnAlert;

 private:
  Client::CoreLoop::ILoopWindows* mPrevious = nullptr;
};

}  // namespace Testing::App
