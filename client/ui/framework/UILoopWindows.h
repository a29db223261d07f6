#pragma once

// What the application loop asks of the windows, over the window framework:
// alerts, dialogs and the maintenance popup as the framework's popups (the
// boot loading screen's alert before the manager exists), the boot screen
// itself, the manager and the sound manager made and cleared, the window
// stack read from the top with each window's back action, the spinner, the
// input gate, the back key from the frame's input and the menu music. What
// lives in higher layers (the battle HUD's joysticks, the tutorial, the
// lobby cheats, the store page) comes through hooks those layers fill;
// unfilled, they do nothing and answer no.

#include <functional>
#include <memory>

#include "client/app/loop/LoopWindows.h"

namespace Platform::Audio {
class Mixer;
}
namespace Platform::Input {
class InputQueue;
}

namespace Client::UI {

class FakeLoadingWindow;

class UILoopWindows final : public Client::CoreLoop::ILoopWindows {
 public:
  // Over a mixer for the sound manager and the frame's input (either may
  // be null: no sound manager is made, the back key never goes down).
  UILoopWindows(Platform::Audio::Mixer* mixer, const Platform::Input::InputQueue* input);
  ~UILoopWindows() override;

  // Filled by the layers that own them.
  struct Hooks {
    std::function<void()> resetJoysticks;
    std::function<bool()> isTutorialRunning;
    std::function<void()> destroyTutorial;
    std::function<void()> createAndSyncTutorial;
    std::function<void()> showLobbyCheats;
    std::function<void()> openStorePage;
    // Called with the boot screen when it is made (to feed its progress).
    std::function<void(FakeLoadingWindow&)> bootScreenShown;
  };
  Hooks hooks;

  // The boot loading screen while it is shown, else null.
  FakeLoadingWindow* BootScreen() const { return mBootScreen.get(); }

  void ShowAlert(const Client::CoreLoop::AlertRequest& alert) override;
  void ShowMaintenancePopup(const std::string& text, const std::string& button,
                            std::function<void()> onSubmit) override;
  void OpenExclusive(int32_t windowId) override;
  void Close(int32_t windowId) override;
  bool IsOpen(int32_t windowId) override;
  void ClearAll() override;
  void OpenSpinnerAndClose() override;
  void ResetJoysticks() override;
  bool BackKeyDown() override;
  bool IsInputBlocked() override;
  bool IsTutorialRunning() override;
  void DestroyTutorial() override;
  void OpenStorePage() override;
  void ClearSound() override;
  void ClearSoundSources() override;
  void ShowFakeWindow() override;
  bool HasWindowManager() override;
  void CreateManagers() override;
  void CloseAll(bool force) override;
  void MoveToPosition(int32_t windowId, int32_t position) override;
  std::vector<Client::CoreLoop::OpenWindow> OpenWindowsFromTop() override;
  void ShowDialog(const Client::CoreLoop::DialogRequest& dialog) override;
  void ShowLobbyCheats() override;
  void CreateAndSyncTutorial() override;
  void InitCustomInput() override;
  void PlayMenuTrack() override;

 private:
  Platform::Audio::Mixer* mMixer;
  const Platform::Input::InputQueue* mInput;
  std::unique_ptr<FakeLoadingWindow> mBootScreen;
};

}  // namespace Client::UI
