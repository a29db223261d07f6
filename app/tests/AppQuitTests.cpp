// The player quits the whole client from each state of the application,
// with the windows a player meets open at that moment (the connection
// alert with its reconnect action, a dialog, the waiting spinner, a window
// mid-fade, a text prompt) and the meta connection up, failing (its server
// gone) or lost (the session cut). Each run ends with exit 0; under the
// sanitizers a window that finishes its close after the window manager, or
// a callback into anything already torn down, aborts the test. The
// battle's end: quitting with the after-battle window open while the
// battle session goes, and closing that window while the session runs.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/AppRun.h"
#include "app/AppServices.h"
#include "client/app/core/CoreLoopData.h"
#include "client/app/loop/ArvLobbyState.h"
#include "client/app/loop/CoreLoopHost.h"
#include "client/app/loop/CoreLoopStateMachine.h"
#include "client/app/loop/LoopWindows.h"
#include "client/battle/session/BattleStateMachine.h"
#include "client/ui/battle/AfterBattleWindows.h"
#include "client/ui/framework/ArvBaseWindow.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/Popups.h"
#include "client/ui/framework/WaitingSpinnerWindow.h"
#include "client/ui/framework/WindowList.h"
#include "net/transport/StopReason.h"
#include "servers/meta/MetaService.h"
#include "servers/meta/MetaSession.h"
#include "testing/LogCapture.h"

namespace {

using Client::CoreLoop::CoreLoopState;
using Client::UI::ArvWindowManager;
using Client::UI::WindowList;

enum class Meta { Up, Failing, Lost };

// The cut reaches the client over loopback: the server's session ends on
// its own thread and the client's transport hears of it on another, so the
// alert is awaited in real time; a count of headless frames bounds nothing
// (optimised, a lobby frame takes microseconds).
constexpr std::chrono::seconds ALERT_WITHIN{10};

// The windows opened, one after another, just before the quit.
enum Kind : unsigned {
  ALERT = 1,
  DIALOG = 2,
  SPINNER = 4,
  FADING = 8,
  PROMPT = 16,
  EVERY_KIND = 31,
};

// The battle's end: none, the quit with the after-battle window open (the
// session goes first), or that window closed while the session runs.
enum class End { None, QuitWithTheWindowOpen, CloseTheWindow };

struct Quit {
  const char* name;
  CoreLoopState state;
  Meta meta;
  unsigned kinds;
  End end = End::None;
};

// The decided battle's view, its continue still set: the after-battle
// window opens with it, as the client's battle view opens it.
Client::Battle::IBattleView* DecidedBattle(Client::CoreLoop::CoreLoopStateMachine& machine) {
  Client::Battle::BattleStateMachine* battle = machine.BattleStateMachine();
  if (battle == nullptr || battle->CurrentStateType() != Client::Battle::BattleStateType::BattleFinished) return nullptr;
  Client::Battle::IBattleView* view = battle->View();
  return view != nullptr && view->OnContinueAfterBattleResults ? view : nullptr;
}

Client::UI::ArvBaseWindow* OpenAfterBattle(Client::Battle::IBattleView& view) {
  using Client::Battle::View::AfterBattleWindow;
  ArvWindowManager* m = ArvWindowManager::Instance();
  auto* w = m != nullptr ? m->Get<AfterBattleWindow>(WindowList::AfterBattleWindow) : nullptr;
  if (w == nullptr) return nullptr;
  w->Initialize(nullptr, Shared::Battle::Common::MissionType::BasePVE, Shared::Battle::Common::PlayerResultType::Win,
                view.OnContinueAfterBattleResults);
  m->ProcessOpen(w);
  return w;
}

// The run's meta server: gone, or the client's session cut.
void BreakMeta(Servers::OfflineServers& servers, Meta meta) {
  Servers::Meta::MetaService* service = servers.MetaService();
  if (service == nullptr || meta == Meta::Up) return;
  if (meta == Meta::Failing) {
    service->Stop();
    return;
  }
  for (size_t i = 0; i < service->SessionCount(); ++i) {
    if (auto session = service->SessionAt(i)) session->Stop(Transport::StopReasons::TextFail::Make("test", "session cut"));
  }
}

bool IsOpen(int32_t id) {
  ArvWindowManager* m = ArvWindowManager::Instance();
  return m != nullptr && m->IsOpened(id);
}

// What a player may have open as the client quits; each result action the
// windows' release would run reconnects, as the connection alert's does.
// False when the window meant to fade is not fading.
bool OpenWindows(unsigned kinds, Client::CoreLoop::CoreLoopStateMachine* machine) {
  const auto reconnect = [machine] { machine->Reconnect(); };
  if (kinds & ALERT) {
    Client::CoreLoop::AlertRequest alert;
    alert.TitleTerm = "errors/server_connection_failed_title";
    alert.Title = "errors/server_connection_failed_title";
    alert.Text = "errors/server_connection_failed_text";
    alert.Button = "errors/reconnect";
    alert.OnSubmit = reconnect;
    Client::CoreLoop::LoopWindows().ShowAlert(alert);
  }
  if (kinds & DIALOG) {
    Client::CoreLoop::DialogRequest dialog;
    dialog.Text = "window/exit";
    dialog.OkButton = "button/ok";
    dialog.CancelButton = "button/cancel";
    dialog.OnOk = reconnect;
    Client::CoreLoop::LoopWindows().ShowDialog(dialog);
  }
  if (kinds & SPINNER) Client::UI::WaitingSpinnerWindow::OpenSpinner();
  if (kinds & PROMPT) {
    Client::UI::BasePopupWindow::ShowInputDialog("title", "text", "button/ok", "button/cancel", "name",
                                                 [reconnect](const std::string&) { reconnect(); }, reconnect, 12);
  }
  ArvWindowManager* m = ArvWindowManager::Instance();
  if ((kinds & FADING) && m != nullptr) {
    // The tooltip shrinks out on its hide state: closed, it fades for a while.
    Client::UI::ArvBaseWindow* tooltip = m->Open(WindowList::Tooltip);
    if (tooltip == nullptr) return false;
    m->Close(tooltip, false);
    const Client::UI::AnimationMachine::State* s =
        tooltip->animationMachine ? tooltip->animationMachine->CurrentState() : nullptr;
    return tooltip->isClosing() && !m->IsOpened(WindowList::Tooltip) && s != nullptr &&
           s->stateTag == Client::UI::AnimationMachineStateTag::OnHide;
  }
  return true;
}

class AppQuits : public ::testing::TestWithParam<Quit> {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(ClientApp::RegisterModels()); }
};

// The state is reached (and, with a broken connection in the lobby, the
// client's disconnect alert is up): the windows open and the player quits.
TEST_P(AppQuits, EndCleanlyWithWindowsOpen) {
  const Quit& quit = GetParam();
  ClientApp::AppOptions options;
  options.BuildFolder = std::filesystem::path(CLIENT_CONTENT_DIR).parent_path();
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  options.Output = out;
  options.TimeLimitSeconds = 30;
  options.FramesAtOnce = true;
  Testing::LogCapture log;
  Servers::OfflineServers* servers = nullptr;
  const bool early = quit.state == CoreLoopState::Start || quit.state == CoreLoopState::Loading ||
                     quit.state == CoreLoopState::Authorization;
  options.AtServers = [&](Servers::OfflineServers& s) {
    servers = &s;
    // Before the meta connection is made, a failing one is a server gone.
    if (early && quit.meta == Meta::Failing) BreakMeta(s, quit.meta);
  };
  Client::CoreLoop::CoreLoopStateMachine* machine = nullptr;
  bool reached = false;
  bool broken = false;
  std::chrono::steady_clock::time_point brokenAt;
  int waited = 0;
  bool alertLate = false;
  bool quitOpen = false;
  bool faded = false;
  bool closed = false;
  options.QuitAt = [&](CoreLoopState state) {
    if (machine == nullptr) machine = &Client::CoreLoop::CoreLoopHost::Instance()->Machine();
    if (quit.end != End::None) {
      if (closed || reached) return false;
      Client::Battle::IBattleView* view = DecidedBattle(*machine);
      if (view == nullptr) return false;
      reached = true;
      faded = quitOpen = true;
      Client::UI::ArvBaseWindow* window = OpenAfterBattle(*view);
      if (window == nullptr) {
        ADD_FAILURE() << "no after-battle window";
        return true;
      }
      if (quit.end == End::QuitWithTheWindowOpen) return true;
      // Closed by its button: the session leaves the battle, the run goes
      // on to the lobby, where the player quits.
      window->OnCloseClick();
      closed = true;
      return false;
    }
    if (!reached) {
      if (quit.state != CoreLoopState::Start && state != quit.state) return false;
      if (state == CoreLoopState::ArvLobby) {
        auto* lobby = dynamic_cast<Client::CoreLoop::ArvLobbyState*>(machine->GetState(CoreLoopState::ArvLobby));
        if (lobby == nullptr || !lobby->IsInitialised()) return false;
      }
      reached = true;
    }
    if (!broken) {
      broken = true;
      brokenAt = std::chrono::steady_clock::now();
      if (!early || quit.meta == Meta::Lost) BreakMeta(*servers, quit.meta);
    }
    // The lobby shows the lost connection's alert; after the battle (which
    // a connection broken before leaves for the loading) the player moves
    // on before one would come: the quit finds the connection breaking.
    const bool alerts = quit.meta != Meta::Up && state == CoreLoopState::ArvLobby;
    if (alerts && !IsOpen(WindowList::AlertWindow)) {
      ++waited;
      if (std::chrono::steady_clock::now() - brokenAt < ALERT_WITHIN) return false;
      alertLate = true;
    }
    faded = OpenWindows(quit.kinds, machine);
    quitOpen = IsOpen(WindowList::AlertWindow) || (quit.kinds & ALERT) == 0 || ArvWindowManager::Instance() == nullptr;
    return true;
  };
  const int code = ClientApp::RunApp(options);
  std::string printed;
  std::rewind(out);
  for (int c = std::fgetc(out); c != EOF; c = std::fgetc(out)) printed.push_back(static_cast<char>(c));
  std::fclose(out);
  EXPECT_EQ(code, 0) << printed;
  EXPECT_TRUE(reached) << printed;
  EXPECT_TRUE(quitOpen) << printed;
  EXPECT_TRUE(faded) << printed;
  EXPECT_FALSE(alertLate) << "no disconnect alert within " << ALERT_WITHIN.count() << " s (" << waited << " frames)\n"
                          << printed;
  if (quit.end == End::CloseTheWindow) {
    // The closed window's continue left the battle: the run went on to the lobby.
    EXPECT_NE(printed.find("state AfterBattle -> ArvLobby\n"), std::string::npos) << printed;
  }
  // Nothing of the cleared managers is left for a later frame.
  EXPECT_EQ(ArvWindowManager::Instance(), nullptr);
  EXPECT_EQ(ArvWindowManager::RetiredCount(), 0u);
  for (const std::string& line : log.Formatted()) {
    if (line.find("unscheduled") != std::string::npos || line.find("has quit") != std::string::npos) ADD_FAILURE() << line;
    if (line.rfind("ERROR", 0) == 0 || line.rfind("WARN", 0) == 0) std::fprintf(stderr, "LOGGED %s\n", line.c_str());
  }
}

constexpr CoreLoopState START = CoreLoopState::Start;
constexpr CoreLoopState LOADING = CoreLoopState::Loading;
constexpr CoreLoopState AUTHORIZATION = CoreLoopState::Authorization;
constexpr CoreLoopState LOBBY = CoreLoopState::ArvLobby;
constexpr CoreLoopState BATTLE_LOADING = CoreLoopState::BattleLoading;
constexpr CoreLoopState BATTLE = CoreLoopState::Battle;
constexpr CoreLoopState AFTER_BATTLE = CoreLoopState::AfterBattle;

INSTANTIATE_TEST_SUITE_P(
    States, AppQuits,
    ::testing::Values(Quit{"StartUp", START, Meta::Up, EVERY_KIND},
                      Quit{"StartUpMetaFailing", START, Meta::Failing, EVERY_KIND},
                      Quit{"Loading", LOADING, Meta::Up, EVERY_KIND},
                      Quit{"LoadingMetaFailing", LOADING, Meta::Failing, EVERY_KIND},
                      Quit{"Authorization", AUTHORIZATION, Meta::Up, EVERY_KIND},
                      Quit{"AuthorizationMetaFailing", AUTHORIZATION, Meta::Failing, EVERY_KIND},
                      Quit{"Lobby", LOBBY, Meta::Up, EVERY_KIND},
                      Quit{"LobbyMetaFailing", LOBBY, Meta::Failing, EVERY_KIND},
                      Quit{"LobbyMetaLost", LOBBY, Meta::Lost, EVERY_KIND},
                      Quit{"LobbyMetaFailingAlertOnly", LOBBY, Meta::Failing, 0},
                      Quit{"LobbyMetaLostDialog", LOBBY, Meta::Lost, DIALOG},
                      Quit{"LobbyMetaLostSpinner", LOBBY, Meta::Lost, SPINNER},
                      Quit{"LobbyMetaLostFading", LOBBY, Meta::Lost, FADING},
                      Quit{"LobbyMetaLostPrompt", LOBBY, Meta::Lost, PROMPT},
                      Quit{"BattleLoading", BATTLE_LOADING, Meta::Up, EVERY_KIND},
                      Quit{"BattleLoadingMetaFailing", BATTLE_LOADING, Meta::Failing, EVERY_KIND},
                      Quit{"BattleLoadingMetaLost", BATTLE_LOADING, Meta::Lost, EVERY_KIND},
                      Quit{"Battle", BATTLE, Meta::Up, EVERY_KIND},
                      Quit{"BattleMetaFailing", BATTLE, Meta::Failing, EVERY_KIND},
                      Quit{"BattleMetaLost", BATTLE, Meta::Lost, EVERY_KIND},
                      Quit{"AfterBattle", AFTER_BATTLE, Meta::Up, EVERY_KIND},
                      Quit{"AfterBattleMetaFailing", AFTER_BATTLE, Meta::Failing, EVERY_KIND},
                      Quit{"AfterBattleMetaLost", AFTER_BATTLE, Meta::Lost, EVERY_KIND},
                      Quit{"TheSessionGoesUnderTheAfterBattleWindow", BATTLE, Meta::Up, 0, End::QuitWithTheWindowOpen},
                      Quit{"TheAfterBattleWindowClosesWhileTheSessionRuns", BATTLE, Meta::Up, 0, End::CloseTheWindow}),
    [](const ::testing::TestParamInfo<Quit>& p) { return std::string(p.param.name); });

}  // namespace
