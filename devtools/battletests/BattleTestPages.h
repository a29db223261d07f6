#pragma once

// The battle tools' place in the cheat menu: their root rows, the PvP page
// inside "Meta cheats", the statistics switch restored as the battle menu
// opens, and the debug dashboard's window template. The menu itself knows
// none of them; it keeps the tables these fill.

#include "client/ui/framework/ArvWindowSettings.h"

namespace Devtools::BattleTests {

class BattleTestPages {
 public:
  // Fills the menu's tables (once) and the dashboard's template.
  static void Register();
  // The cheat menu's windows into `settings` with the battle tools' pages.
  static void AddTo(Client::UI::ArvWindowSettings& settings);
};

}  // namespace Devtools::BattleTests
