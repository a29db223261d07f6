#pragma once

// The "Async Test" page of the cheat menu and the runner behind it: every
// player hero of a preset with each of its weapons against every enemy
// hero, each combination repeated, played one battle after the other in
// the client, one CSV row per battle, the CSV uploaded to the team chat
// when the grid is done. The chosen preset and time scale live in the
// preferences ("AsyncTest." keys); a preset, mission, hero or weapon that
// cannot be played refuses the start with an alert naming it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/common/descriptions/PlayerData.h"
#include "devtools/battletests/AsyncTestSettings.h"
#include "devtools/cheats/LobbyCheatsWindow.h"

namespace Client::Battle {
class BattleStateMachine;
}
namespace Shared::Meta {
class BattleResult;
}

namespace Devtools::BattleTests {

class AsyncTestCheats {
 public:
  static constexpr int32_t PlayerId = -11;
  static constexpr int32_t EnemyId = -21;
  static constexpr const char* TIME_SCALE_PREF = "AsyncTest.TimeScale";
  static constexpr const char* PRESET_PREF = "AsyncTest.SelectedPreset";
  static constexpr const char* ALERT_TITLE = "Async Test";
  // The after-battle window of asynchronous PvP.
  static constexpr int32_t AFTER_BATTLE_WINDOW = 102;

  // The presets under "AsyncTest" of the built-in resources, by name.
  static std::vector<std::string> GetPresets();
  // The stored preset when it is still one of them, else the first; none
  // without presets.
  static std::optional<std::string> SelectedPreset();
  static void SetSelectedPreset(const std::string& name);
  // The stored scale, 1 when none or not above 0.
  static float TimeScale();
  static void SetTimeScale(float scale);
  // The text of the time scale input: a number above 0 and at most 100 is
  // stored; any other keeps the old scale and says so (log and alert).
  // False for a refused text.
  static bool SubmitTimeScale(const std::string& text);
  // A non-empty token installs a team-chat client with it; an empty one
  // removes it. The token is never logged.
  static void SetTeamChatAuthorization(const std::string& token);
  static bool HasTeamChat();

  // The page's root entry "Async Test" and its rows: "Start", "Preset
  // '{0}'", "Time scale {0}".
  static Cheats::CheatElement Get(Cheats::LobbyCheatsWindow& cheatWindow);
  static Cheats::CheatList GetElements(Cheats::LobbyCheatsWindow& cheatWindow, Cheats::CheatList oldList);
  static Cheats::CheatList GetPresetsCheatElement(Cheats::LobbyCheatsWindow& cheatWindow);

  // Loads the selected preset and plays its first battle; false, with an
  // alert and Refusal() naming the fault, when it cannot be played.
  static bool StartTest();
  static const std::string& Refusal();
  static void StartNextLevel();
  // The row of a finished battle (nothing unless a test runs), then the
  // next battle after 2 x the time scale seconds of game time.
  static void BattleFinish(Client::Battle::BattleStateMachine* battleStateMachine);
  static void BattleFinish(const Shared::Meta::BattleResult* result, const Shared::Battle::Common::PlayerDataSet* players,
                           Shared::Battle::Common::PlayerRole clientRole);
  static void SaveResults();
  static void CloseAfterBattleWindows();

  static bool TestRunning();
  static int32_t CurrentIndex();
  static const AsyncTestSettings* Settings();
  // The CSV of the running or last test.
  static const std::string& Csv();
  // Ends a running test without a row or an upload (tests, shutdown).
  static void Reset();
};

}  // namespace Devtools::BattleTests
