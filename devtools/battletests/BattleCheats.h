#pragma once

// Two pages of the cheat menu that act on battles: "Battle cheats" (only in
// the menu opened from a running battle) hands command texts to the battle
// through its HUD, restarts it with the pre-battle set-up, freezes battle
// time, switches the statistics panel and respawns the hero in synchronous
// PvP; "Battle settings" (lobby and battle) changes run-time settings: the
// engine time scale, the debug interface, threading of asynchronous
// battles, frame rate and vertical sync, the asynchronous logic tick and
// the collider views.

#include <string>

#include "devtools/cheats/LobbyCheatsWindow.h"

namespace Devtools::BattleTests {

class BattleCheats {
 public:
  static Cheats::CheatElement Get(Cheats::LobbyCheatsWindow& cheatWindow);
  static Cheats::CheatList GetElements(Cheats::LobbyCheatsWindow& cheatWindow);
  // The text input with `targetCheat`; the submitted text goes to the HUD.
  static void ShowInputField(Cheats::LobbyCheatsWindow& cheatWindow, const std::string& targetCheat);
  // The statistics panel on when hidden ("/cmd subscribe"), off when shown
  // ("/cmd unsubscribe"); the choice is kept for the next battle.
  static void SwitchStats(Cheats::LobbyCheatsWindow& cheatWindow);
  // A panel that was on comes back a second after the in-battle menu shows.
  static void RestoreStats(Cheats::LobbyCheatsWindow& cheatWindow);
  static bool IsStatsShown() { return _isStatsShown; }

 private:
  static bool _isStatsShown;
};

class BattleSettingsCheats {
 public:
  static Cheats::CheatElement Get(Cheats::LobbyCheatsWindow& cheatWindow);
  static Cheats::CheatList GetElements(Cheats::LobbyCheatsWindow& cheatWindow);
  static Cheats::CheatList GetTimeScales(Cheats::LobbyCheatsWindow& cheatWindow);
};

}  // namespace Devtools::BattleTests
