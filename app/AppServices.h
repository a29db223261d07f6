#pragma once

// Everything a run of the whole client installs process-wide, in four
// groups installed in order and taken back in reverse: the platform (the
// frame loop, preferences, the credential store in the data folder, the
// application's folders, the built-in configuration written for the run's
// servers), the services (the publisher SDK facade, statistics with their
// gate, analytics and SDK calls to the collector, local notifications, the
// help desk, device information, rating, ads, movement prediction and the
// player's input path, the quit path, the exception screen), the windows
// (the window framework with the screens, the tutorial, the cheat menu in
// a developers build, the loop's and the battle states' window bridges)
// and the battles (the lobby's battle starter, the battle views, relay
// nests, frame statistics, the developers' replay tools).
//
// RegistrationSlots() lists every registration slot of the client as it
// stands: each with its real implementation installed, or silent because
// the platform has none (with the reason).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/app/loop/LoopWindows.h"
#include "client/battle/session/BattleSessionServices.h"
#include "platform/loop/EngineLoop.h"

class BattleInput;

namespace Client::CoreLoop {
class CoreLoopStateMachine;
}
namespace Client::UI {
class FakeLoadingWindow;
class UILoopWindows;
}

namespace ClientApp {

struct AppOptions;
struct ServersConnection;

// One registration slot of the running client.
struct RegistrationSlot {
  std::string Name;
  bool Installed = false;
  // Why it is silent on this platform; empty for a slot the platform fills.
  std::string PlatformHasNone;
};

// Every slot of the client, in the order the run installs them.
std::vector<RegistrationSlot> RegistrationSlots();

// The loop's windows of the run: the client's own, with every alert told
// to the run as it is shown and the last one's button pressed on the
// screen that shows it.
class AppLoopWindows final : public Client::CoreLoop::ILoopWindows {
 public:
  using Alert = Client::CoreLoop::AlertRequest;
  explicit AppLoopWindows(Client::UI::UILoopWindows& windows);
  ~AppLoopWindows() override;
  AppLoopWindows(const AppLoopWindows&) = delete;
  AppLoopWindows& operator=(const AppLoopWindows&) = delete;

  std::function<void(const Alert&)> OnAlert;

  // Presses the last alert's button; false when none is waiting.
  bool PressAlert();
  bool AlertWaiting() const { return mAlertWaiting; }
  // The open windows by their catalogue names, bottom first.
  static std::string OpenWindowNames();
  // The loading screen drawn before the window manager is made; null once gone.
  Client::UI::FakeLoadingWindow* BootScreen() const;

  void ShowAlert(const Alert& alert) override;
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
  void Remember(const std::function<void()>& submit, bool onBootScreen);

  Client::UI::UILoopWindows& mWindows;
  Client::CoreLoop::ILoopWindows* mPrevious = nullptr;
  std::function<void()> mSubmit;
  bool mOnBootScreen = false;
  bool mAlertWaiting = false;
};

class AppServices {
 public:
  struct Paths {
    std::filesystem::path Data;
    std::filesystem::path BuiltIn;
    std::filesystem::path Packaged;
    // A folder removed at the run's end keeps its keys in its own file,
    // never in the desktop's keyring.
    bool Temporary = true;
  };

  // The servers (this process's or another's) outlive the services.
  AppServices(const AppOptions& options, Paths paths, const ServersConnection& servers);
  ~AppServices();
  AppServices(const AppServices&) = delete;
  AppServices& operator=(const AppServices&) = delete;

  void InstallPlatform();
  void InstallServices();
  // The windows; `onAlert` hears of every alert shown.
  void InstallWindows(std::function<void(const Client::CoreLoop::AlertRequest&)> onAlert);
  // The battles of the core loop's machine, seen through `views`, their
  // templates warmed up in `templates` while they load (none: not ahead).
  void InstallBattles(Client::CoreLoop::CoreLoopStateMachine& machine, Client::Battle::IBattleViewFactory& views,
                      Client::Battle::ITemplateCache* templates = nullptr);
  // Each frame: what waits for the loop's data (the developers' replay tools).
  void AfterFrame(Client::CoreLoop::CoreLoopStateMachine& machine);

  // The reverse, group by group: the windows before the core loop goes,
  // the rest after it.
  void RemoveWindows();
  void RemoveBattles();
  void RemoveServicesAndPlatform();

  Platform::Loop::EngineLoop& Loop();
  // The client's input store (its battles' controls and human input).
  BattleInput& PlayerInput();
  AppLoopWindows& Windows();

 private:
  struct State;
  std::unique_ptr<State> mState;
};

}  // namespace ClientApp
