/*
 * Builds two menu pages as lists of elements, each pairing a label, fixed or computed when called,
 * with an action run on press. Battle actions mostly become command texts that go through one
 * helper to whichever HUD the window has at that moment. Settings actions write straight to the
 * engine loop, the shared config, the screen settings or static switches, most of them followed by
 * a refresh of the window. The actions hold the window by reference, so it must outlive the lists
 * and any delayed action still waiting.
 */
#include "devtools/battletests/BattleCheats.h"

#include <cstdio>
#include <memory>

#include "client/app/core/CoreLoopData.h"
#include "client/app/director/Director.h"
#include "client/app/loop/LoopWindows.h"
#include "client/battle/session/AsyncBattleNest.h"
#include "client/ui/battle/HUDModule.h"
#include "devtools/battletests/PrecombatCheats.h"
#include "log/Log.h"
#include "client/app/config/YALGameConfig.h"
#include "platform/loop/EngineLoop.h"

namespace Devtools::BattleTests {

namespace {

using Cheats::CheatElement;
using Cheats::CheatList;
using Cheats::LobbyCheatsWindow;

CheatList BattleList() { return std::make_shared<std::vector<CheatElement>>(); }

// The text goes to the battle the menu was opened from.
void SendToBattle(LobbyCheatsWindow& w, const std::string& text) {
  // The HUD is asked for at every send, not when the page is built, so a delayed text also finds
  // the current one. Without a HUD the text is logged and dropped, not queued.
  if (Client::Battle::View::HUDModule* hud = w.HUDModule()) {
    hud->OnCheatEntered(text);
  } else {
    Shared::Log::e("Battle cheat '{0}' not sent: no battle", text);
  }
}

const char* OnOff(bool v) { return v ? "On" : "Off"; }
const char* TrueFalse(bool v) { return v ? "True" : "False"; }

// Three decimals, so the smallest step and the scales read alike: 0.75 gives "0.750". snprintf
// cuts a longer text to the buffer instead of writing past it.
std::string Fixed3(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", v);
  return text;
}

}  // namespace

// Static, so the choice outlives the window it was made in and RestoreStats can read it from a
// later one.
bool BattleCheats::_isStatsShown = false;

CheatElement BattleCheats::Get(LobbyCheatsWindow& cheatWindow) {
  // The list is built on press, so entries that depend on the battle are decided anew each time
  // the page is opened.
  return CheatElement("Battle cheats",
                      [&cheatWindow] { cheatWindow.PushNewCheats(GetElements(cheatWindow), "Battle cheats"); });
}

void BattleCheats::ShowInputField(LobbyCheatsWindow& w, const std::string& targetCheat) {
  // The submitted text is passed on as it stands; no prefix is added here.
  w.ShowInputField([&w](const std::string& text) { SendToBattle(w, text); }, targetCheat, {});
}

void BattleCheats::SwitchStats(LobbyCheatsWindow& w) {
  // The new state comes from the panel itself, not from the stored flag: a hidden panel gives true
  // and "/cmd subscribe", whatever the flag held before.
  const bool statsShown = !w.StatsPanelVisible();
  _isStatsShown = statsShown;
  SendToBattle(w, statsShown ? "/cmd subscribe" : "/cmd unsubscribe");
}

// Does nothing unless the panel was last switched on and a director exists to schedule with. The
// delayed step is a toggle, so it counts on the panel still being hidden when it runs; a visible
// one would be switched off.
void BattleCheats::RestoreStats(LobbyCheatsWindow& w) {
  if (!_isStatsShown || !Client::Core::Director::Exists()) return;
  Client::Core::Director::Instance().GlobalScheduler().Schedule(
      Client::Core::ScheduleAction::Of(&w, "RestoreStats", [&w] { SwitchStats(w); }), 1.0);
}

CheatList BattleCheats::GetElements(LobbyCheatsWindow& w) {
  CheatList list = BattleList();
  list->push_back(CheatElement("Free input", [&w] { ShowInputField(w, "/cmd "); }));
  list->push_back(CheatElement("Force win", [&w] {
    // Two texts, one second apart: the quests command goes at once, the win command from the
    // scheduler. Without a director only the first is sent.
    SendToBattle(w, "/cmd quests");
    // Leaving the battle within the second drops the second text.
    if (Client::Core::Director::Exists()) {
      Client::Core::Director::Instance().StateScheduler().Schedule(
          Client::Core::ScheduleAction::Of(&w, "ForceWin", [&w] { SendToBattle(w, "/cmd win"); }), 1.0);
    }
  }));
  list->push_back(CheatElement("Toggle Invulnerability", [&w] { SendToBattle(w, "/cmd toggle_invulnerability"); }));
  list->push_back(CheatElement("Toggle Block Cooldown", [&w] { SendToBattle(w, "/cmd toggle_block_cd"); }));
  list->push_back(CheatElement("Restart", [] {
    // The mission is read on press, so this restarts the last one recorded at that time; without
    // core loop data the press does nothing.
    Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
    if (data != nullptr) PrecombatCheats::StartMission(data->LastMissionGuid);
  }));
  // The label is a function, so it gives the state at the time it is called, not when the list was
  // built. Without core loop data it reads "False" and a press changes nothing.
  list->push_back(CheatElement(
      [] {
        Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
        return std::string("FreezeBattle(") + TrueFalse(data != nullptr && data->FreezeBattle()) + ")";
      },
      [&w] {
        if (Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current()) {
          data->SetFreezeBattle(!data->FreezeBattle());
        }
        w.Refresh();
      }));
  list->push_back(CheatElement("Show/Hide Stats", [&w] { SwitchStats(w); }));
  // Whether the entry appears is settled here, when the list is built. The press asks for the HUD
  // again instead of keeping this pointer, which may no longer be valid by then.
  Client::Battle::View::HUDModule* hud = w.HUDModule();
  if (hud != nullptr && hud->BattleMode() == Shared::Battle::Common::BattleMode::SyncPVP) {
    list->push_back(CheatElement("Respawn", [&w] {
      if (Client::Battle::View::HUDModule* now = w.HUDModule()) now->OnRespawn();
    }));
  }
  return list;
}

CheatElement BattleSettingsCheats::Get(LobbyCheatsWindow& cheatWindow) {
  return CheatElement("Battle settings",
                      [&cheatWindow] { cheatWindow.PushNewCheats(GetElements(cheatWindow), "Battle settings"); });
}

CheatList BattleSettingsCheats::GetElements(LobbyCheatsWindow& w) {
  using Client::CoreLoop::CoreLoopData;
  using Client::CoreLoop::ScreenSettings;
  CheatList list = BattleList();
  // A reference to the shared settings, captured by reference below, so the toggles change the
  // settings themselves and not a copy.
  Client::YALGameConfig& config = Client::YALGameConfig::Data();
  list->push_back(CheatElement([] { return "Time scale(" + Fixed3(Platform::Loop::Loop().TimeScale()) + ")"; },
                               [&w] { w.PushNewCheats(GetTimeScales(w), "Time scale"); }));
  list->push_back(CheatElement(
      [&config] { return std::string("Show debug interface(") + OnOff(config.showDebugInterface) + ")"; },
      [&w, &config] {
        config.showDebugInterface = !config.showDebugInterface;
        w.Refresh();
      }));
  list->push_back(CheatElement([&config] { return std::string("MultiThread async(") + OnOff(config.multiThreadAsync) + ")"; },
                               [&w, &config] {
                                 config.multiThreadAsync = !config.multiThreadAsync;
                                 w.Refresh();
                               }));
  list->push_back(CheatElement(
      [] { return "Target FPS(" + std::to_string(ScreenSettings::Current().TargetFrameRate) + ")"; },
      [&w, &config] {
        ScreenSettings& screen = ScreenSettings::Current();
        // 0 is what the VSync entry leaves behind, so it counts as "not 60" here. From 0 the
        // presses give 60, 30, 60; any other rate, such as 120, goes to 30.
        const bool to60 = screen.TargetFrameRate == 30 || screen.TargetFrameRate == 0;
        config.fps60.SetValue(to60);
        screen.TargetFrameRate = to60 ? 60 : 30;
        // Frame rate and vertical sync are kept exclusive: this entry clears the sync count, and
        // the VSync entry clears the target rate.
        screen.VSyncCount = 0;
        w.Refresh();
      }));
  list->push_back(CheatElement([] { return "VSync(" + std::to_string(ScreenSettings::Current().VSyncCount) + ")"; },
                               [&w] {
                                 ScreenSettings& screen = ScreenSettings::Current();
                                 screen.TargetFrameRate = 0;
                                 // Cycles 0, 1, 2 and back to 0; any other count also returns to
                                 // 0. The target rate stays 0 even when sync ends up off, until
                                 // the Target FPS entry sets it again.
                                 screen.VSyncCount = screen.VSyncCount == 0 ? 1 : screen.VSyncCount == 1 ? 2 : 0;
                                 w.Refresh();
                               }));
  list->push_back(CheatElement(
      [] { return "LTICK(" + std::to_string(Mixed::AsyncBattleNest::GetTickRate()) + ")"; },
      [&w] {
        // Switches between 50 and 100; a rate that is neither becomes 50 first.
        Mixed::AsyncBattleNest::SetTickRate(Mixed::AsyncBattleNest::GetTickRate() == 50 ? 100 : 50);
        w.Refresh();
      }));
  // This switch and the next are static, so unlike FreezeBattle they need no current core loop
  // data.
  list->push_back(CheatElement([] { return std::string("ShowColliders(") + TrueFalse(CoreLoopData::ShowColliders()) + ")"; },
                               [&w] {
                                 CoreLoopData::SetShowColliders(!CoreLoopData::ShowColliders());
                                 w.Refresh();
                               }));
  list->push_back(CheatElement(
      [] { return std::string("ShowCollidersPerfomance(") + TrueFalse(CoreLoopData::ShowPhisicsPerfomance()) + ")"; },
      [&w] {
        CoreLoopData::SetShowPhisicsPerfomance(!CoreLoopData::ShowPhisicsPerfomance());
        w.Refresh();
      }));
  return list;
}

CheatList BattleSettingsCheats::GetTimeScales(LobbyCheatsWindow& w) {
  CheatList list = BattleList();
  // Each scale brings its own fixed step, shorter for slower time down to 0.005, which the last
  // two share. Choosing 0.5 sets a step of 0.01, and choosing 1.0 sets 0.025, replacing whatever
  // step was in force.
  const struct {
    double scale;
    double step;
  } scales[] = {{1.0, 0.025}, {0.75, 0.02}, {0.5, 0.01}, {0.25, 0.005}, {0.1, 0.005}};
  for (const auto& s : scales) {
    // The pair is captured by value: the table is local and gone by the time an entry is pressed.
    list->push_back(CheatElement(Fixed3(s.scale), [&w, s] {
      Platform::Loop::Loop().SetTimeScale(s.scale);
      Platform::Loop::Loop().SetFixedDeltaTime(s.step);
      w.PopOldCheats();
    }));
  }
  return list;
}

}  // namespace Devtools::BattleTests
