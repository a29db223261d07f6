#include "devtools/battletests/BattleTestPages.h"

#include <memory>

#include "client/app/loop/BattleStates.h"
#include "client/ui/framework/WindowCatalogue.h"
#include "devtools/battletests/AsyncTestCheats.h"
#include "devtools/battletests/BalanceRoomCheats.h"
#include "devtools/battletests/BattleCheats.h"
#include "devtools/battletests/DebugDashboardWindow.h"
#include "devtools/battletests/PerformanceMonitoring.h"
#include "devtools/battletests/PrecombatCheats.h"
#include "devtools/battletests/PvpCheats.h"
#include "devtools/battletests/TransportTestSuite.h"
#include "devtools/cheats/LobbyCheatsWindow.h"

namespace Devtools::BattleTests {

void BattleTestPages::Register() {
  static const bool once = [] {
    using Cheats::CheatRoots;
    CheatRoots::Register("Battle cheats", &BattleCheats::Get);
    CheatRoots::Register("Precombat", &PrecombatCheats::Get);
    CheatRoots::Register("Battle settings", &BattleSettingsCheats::Get);
    CheatRoots::Register("Transport testing suite", &TransportTestSuiteCheats::Get);
    CheatRoots::Register("Balance Room", &BalanceRoomCheats::Get);
    // Every battle's end reaches the balance room, which acts while a test runs.
    Client::CoreLoop::BalanceRoomCheats::SetBattleFinishHandler(&BalanceRoomCheats::BattleFinish);
    CheatRoots::Register("Async Test", &AsyncTestCheats::Get);
    CheatRoots::Register("Performance monitoring", &PerformanceMonitoringCheats::Get);
    CheatRoots::RegisterEntry("PvP cheats", &PvpCheats::Get);
    CheatRoots::OnBattleCheatsShown(&BattleCheats::RestoreStats);
    return true;
  }();
  (void)once;
  // Templates live with the window manager's registry, which a new manager
  // may start afresh: these go in on every call.
  Client::UI::WindowTemplates::Register(
      "DebugDashboardWindow", [] { return std::unique_ptr<Client::UI::ArvBaseWindow>(new DebugDashboardWindow()); });
}

void BattleTestPages::AddTo(Client::UI::ArvWindowSettings& settings) {
  // Before the catalogue: its entries take their templates as they load.
  Register();
  Cheats::CheatWindows::AddTo(settings);
}

}  // namespace Devtools::BattleTests
