#include "devtools/battletests/BattleTestPages.h"

#include <memory>

#include "client/ui/framework/WindowCatalogue.h"
#include "devtools/battletests/BattleCheats.h"
#include "devtools/battletests/DebugDashboardWindow.h"
#include "devtools/battletests/PvpCheats.h"
#include "devtools/cheats/LobbyCheatsWindow.h"

namespace Devtools::BattleTests {

void BattleTestPages::Register() {
  static const bool once = [] {
    using Cheats::CheatRoots;
    CheatRoots::Register("Battle cheats", &BattleCheats::Get);
    CheatRoots::Register("Battle settings", &BattleSettingsCheats::Get);
    CheatRoots::RegisterEntry("PvP cheats", &PvpCheats::Get);
    CheatRoots::OnBattleCheatsShown(&BattleCheats::RestoreStats);
    Client::UI::WindowTemplates::Register(
        "DebugDashboardWindow", [] { return std::unique_ptr<Client::UI::ArvBaseWindow>(new DebugDashboardWindow()); });
    return true;
  }();
  (void)once;
}

void BattleTestPages::AddTo(Client::UI::ArvWindowSettings& settings) {
  Cheats::CheatWindows::AddTo(settings);
  Register();
}

}  // namespace Devtools::BattleTests
