/*
 * Plays every battle of a preset in sequence and collects the results in one process-wide state.
 * StartTest checks the preset before it touches that state, then StartNextLevel turns the current
 * index into a hero, a weapon and an enemy, builds the battle context and passes it to the lobby's
 * start callback. The end of the battle returns through the handler that StartTest installs;
 * BattleFinish adds a row, raises the index and schedules StartNextLevel again. The test ends when
 * the index no longer maps to a combination. Settings and CSV stay readable after that, until the
 * next start or Reset.
 */
#include "devtools/battletests/AsyncTestCheats.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <pugixml.hpp>

#include "battle/common/descriptions/BalancePowerCoefficientHelper.h"
#include "battle/common/descriptions/BattleTopology.h"
#include "client/app/core/CoreLoopData.h"
#include "client/app/director/Director.h"
#include "client/app/loop/BattleContexts.h"
#include "client/app/loop/BattleStates.h"
#include "client/app/utils/DeveloperReports.h"
#include "client/battle/session/BattleStateMachine.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/Popups.h"
#include "core/NumberText.h"
#include "core/time/DateTime.h"
#include "devtools/battletests/AsyncTestCsv.h"
#include "log/Log.h"
#include "battle/common/protocol/BattleResults.h"
#include "platform/loop/EngineLoop.h"
#include "platform/prefs/Preferences.h"
#include "platform/resources/BuiltInResources.h"

namespace Devtools::BattleTests {

namespace {

namespace Common = Shared::Battle::Common;
using Cheats::CheatElement;
using Cheats::CheatList;
using Cheats::LobbyCheatsWindow;

// One instance serves the whole process. TestRunning decides whether the end of a battle counts.
// TeamChat belongs to the session rather than to a test: neither StartTest nor Reset touches it.
struct RunnerState {
  bool TestRunning = false;
  int32_t CurrentIndex = 0;
  std::unique_ptr<AsyncTestSettings> Settings;
  std::string Csv;
  std::string Refusal;
  std::unique_ptr<Client::Utils::TeamChatClient> TeamChat;
};

// Built on first use and kept at one address until exit, which the scheduled actions rely on
// because they use that address as their target.
RunnerState& AsyncState() {
  static RunnerState state;
  return state;
}

Platform::Prefs::IPreferences& AsyncPrefs() { return Platform::Prefs::Preferences(); }

// Built anew for each schedule and unschedule call. Two lambdas cannot be compared, so the target
// and the name are what the calls have in common; keep both the same everywhere.
Client::Core::ScheduleAction AsyncCloseAction() {
  return Client::Core::ScheduleAction::Of(&AsyncState(), "CloseAfterBattleWindows",
                                          [] { AsyncTestCheats::CloseAfterBattleWindows(); });
}

Client::Core::ScheduleAction AsyncNextLevelAction() {
  return Client::Core::ScheduleAction::Of(&AsyncState(), "StartNextLevel", [] { AsyncTestCheats::StartNextLevel(); });
}

// Null while there is no director. Most callers then skip the scheduling; BattleFinish starts the
// next battle directly instead.
Client::Core::Scheduler* AsyncGlobalScheduler() {
  return Client::Core::Director::Exists() ? &Client::Core::Director::Instance().GlobalScheduler() : nullptr;
}

// The preset's text from the built-in resources; none when it is missing.
std::optional<std::string> AsyncPresetText(const std::string& name) {
  return Platform::Resources::BuiltInResources::LoadText(std::string(AsyncTestSettings::FOLDER) + "/" + name);
}

// The root element's name alone decides. A file that does not parse is left out of the preset list
// without a message.
bool AsyncIsPresetFile(const std::filesystem::path& file) {
  pugi::xml_document document;
  if (!document.load_file(file.c_str())) return false;
  return std::string_view(document.document_element().name()) == "AsyncTestSettings";
}

// Null without core loop data; both PlayFault and StartNextLevel treat that like a missing
// mission.
const Common::IMissionsData* AsyncMissions() {
  const Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
  return data != nullptr ? data->MissionsData() : nullptr;
}

// Leaves TestRunning and the rest of the state alone, so refusing a second start does not disturb
// the test that is running.
void AsyncRefuse(const std::string& fault) {
  AsyncState().Refusal = fault;
  Shared::Log::e("Async Test refused: {0}", fault);
  Client::UI::BasePopupWindow::ShowAlert(AsyncTestCheats::ALERT_TITLE, fault, "OK");
}

// The epoch takes the Kind of the given time, so no zone conversion happens: a local time of 03:00
// on 1 January 1970 gives 10800 in any zone. A tick is 100 ns, hence the division by 10,000,000.
int64_t AsyncUnixSeconds(const Shared::DateTime& time) {
  const Shared::DateTime epoch(1970, 1, 1, 0, 0, 0, 0, time.Kind());
  return (time.Ticks() - epoch.Ticks()) / 10000000;
}

std::string AsyncHeroName(const AsyncTestSettings& settings, bool enemy, int32_t index) {
  const auto& heroes = enemy ? settings.enemyHeroes : settings.playerHeroes;
  return index >= 0 && size_t(index) < heroes.size() ? heroes[size_t(index)].name : std::string();
}

}  // namespace

std::vector<std::string> AsyncTestCheats::GetPresets() {
  std::vector<std::string> names;
  const std::optional<std::string> root = Platform::Resources::BuiltInResources::Root();
  if (!root) return names;
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::path(*root) / AsyncTestSettings::FOLDER;
  // The error_code overloads keep a missing or unreadable folder from throwing; the loop just ends
  // and the names found so far are returned.
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::filesystem::path& file = it->path();
    // The cheap tests come first, so that only real .xml files are parsed. The comparison is
    // case-sensitive: "A.XML" is skipped.
    if (file.extension() != ".xml" || !it->is_regular_file(error)) continue;
    // The folder also holds the balance room's lists.
    if (AsyncIsPresetFile(file)) names.push_back(file.stem().string());
  }
  // Directory order is unspecified. Sorting keeps the menu stable and also fixes which preset
  // SelectedPreset falls back to.
  std::sort(names.begin(), names.end());
  return names;
}

// Reads the folder again on each call. The fallback is not written to the preferences, so a stored
// choice applies again once its file is back.
std::optional<std::string> AsyncTestCheats::SelectedPreset() {
  const std::vector<std::string> presets = GetPresets();
  const std::string stored = AsyncPrefs().GetString(PRESET_PREF, "");
  if (std::find(presets.begin(), presets.end(), stored) != presets.end()) return stored;
  if (presets.empty()) return std::nullopt;
  return presets.front();
}

void AsyncTestCheats::SetSelectedPreset(const std::string& name) { AsyncPrefs().SetString(PRESET_PREF, name); }

// The upper bound is checked as well: a stored 250 reads as 1, and so does NaN, for which both
// comparisons are false. SetTimeScale stores whatever it gets, so the range is enforced here, on
// reading.
float AsyncTestCheats::TimeScale() {
  const float stored = AsyncPrefs().GetFloat(TIME_SCALE_PREF, 1.0f);
  return stored > 0.0f && stored <= 100.0f ? stored : 1.0f;
}

void AsyncTestCheats::SetTimeScale(float scale) { AsyncPrefs().SetFloat(TIME_SCALE_PREF, scale); }

bool AsyncTestCheats::SubmitTimeScale(const std::string& text) {
  float scale = 0.0f;
  std::string error;
  // The current scale is passed for the error text, which names the value that stays. Returning
  // before SetTimeScale is what leaves the preference as it was.
  if (!ParseTimeScale(text, TimeScale(), scale, error)) {
    Shared::Log::e("{0}", error);
    Client::UI::BasePopupWindow::ShowAlert(ALERT_TITLE, error, "OK");
    return false;
  }
  SetTimeScale(scale);
  return true;
}

void AsyncTestCheats::SetTeamChatAuthorization(const std::string& token) {
  AsyncState().TeamChat = token.empty() ? nullptr : std::make_unique<Client::Utils::TeamChatClient>(token);
}

bool AsyncTestCheats::HasTeamChat() { return AsyncState().TeamChat != nullptr; }

CheatElement AsyncTestCheats::Get(LobbyCheatsWindow& cheatWindow) {
  // The window is captured by reference here and in the rows below, so it must outlive the
  // elements made for it.
  return CheatElement("Async Test", [&cheatWindow] {
    cheatWindow.PushNewCheats(GetElements(cheatWindow, nullptr), "Async Test");
  });
}

CheatList AsyncTestCheats::GetElements(LobbyCheatsWindow& cheatWindow, CheatList oldList) {
  // A list passed in is emptied and refilled in place, so whoever shares it sees the new rows;
  // null gives a fresh list.
  CheatList list = oldList != nullptr ? oldList : std::make_shared<std::vector<CheatElement>>();
  list->clear();
  list->push_back(CheatElement("Start", [] { StartTest(); }));
  // The label is a function, not a fixed string, so it gives the current preset each time it is
  // called, also after another one was picked.
  list->push_back(CheatElement([] { return "Preset '" + SelectedPreset().value_or("") + "'"; },
                               [&cheatWindow] {
                                 cheatWindow.PushNewCheats(GetPresetsCheatElement(cheatWindow), "Presets");
                               }));
  list->push_back(CheatElement([] { return "Time scale " + Shared::Numeric::ToGeneral(TimeScale()); },
                               [&cheatWindow] {
                                 cheatWindow.ShowInputField(
                                     [&cheatWindow](const std::string& text) {
                                       // The result can be ignored: a refused text has already
                                       // raised its alert, and the refresh shows whichever scale
                                       // now holds.
                                       SubmitTimeScale(text);
                                       cheatWindow.Refresh();
                                     },
                                     Shared::Numeric::ToGeneral(TimeScale()), nullptr);
                               }));
  return list;
}

CheatList AsyncTestCheats::GetPresetsCheatElement(LobbyCheatsWindow& cheatWindow) {
  auto list = std::make_shared<std::vector<CheatElement>>();
  for (const std::string& name : GetPresets()) {
    // The name is captured by value because the list from GetPresets is gone when the loop ends,
    // long before the row is clicked.
    list->push_back(CheatElement(name, [&cheatWindow, name] {
      SetSelectedPreset(name);
      cheatWindow.PopOldCheats();
    }));
  }
  return list;
}

// All checks run before anything but the refusal text changes, so a refused start leaves the last
// test's settings, index and CSV readable.
bool AsyncTestCheats::StartTest() {
  RunnerState& state = AsyncState();
  if (state.TestRunning) {
    AsyncRefuse("a test is running (battle " + std::to_string(state.CurrentIndex) + ")");
    return false;
  }
  const std::optional<std::string> preset = SelectedPreset();
  if (!preset) {
    AsyncRefuse(std::string("no preset under '") + AsyncTestSettings::FOLDER + "'");
    return false;
  }
  const std::optional<std::string> text = AsyncPresetText(*preset);
  if (!text) {
    AsyncRefuse("no preset '" + *preset + "'");
    return false;
  }
  std::string error;
  std::optional<AsyncTestSettings> settings = ReadAsyncTestPreset(*text, *preset, error);
  if (!settings) {
    AsyncRefuse("the preset '" + *preset + "' does not read: " + error);
    return false;
  }
  const std::string fault = settings->PlayFault(AsyncMissions());
  if (!fault.empty()) {
    AsyncRefuse(fault);
    return false;
  }
  const Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
  // The start callback may be empty even when the data exists, so both are tested.
  if (data == nullptr || !data->TryStartLevelWithContext) {
    AsyncRefuse("no battle start outside the lobby");
    return false;
  }
  // The state must be complete before StartNextLevel, which returns at once unless TestRunning and
  // Settings are set. The CSV restarts with its header so that rows can simply be appended, and
  // the handler goes in before the first battle so that its end is not missed.
  state.Refusal.clear();
  state.Csv = AsyncTestCsv::Header();
  state.CurrentIndex = 0;
  state.TestRunning = true;
  state.Settings = std::make_unique<AsyncTestSettings>(std::move(*settings));
  Client::CoreLoop::AsyncTestCheats::SetBattleFinishHandler(
      [](Client::Battle::BattleStateMachine* machine) { BattleFinish(machine); });
  StartNextLevel();
  return true;
}

const std::string& AsyncTestCheats::Refusal() { return AsyncState().Refusal; }

// One step of the test: starts the battle at CurrentIndex or, past the last combination, finishes
// the test.
void AsyncTestCheats::StartNextLevel() {
  RunnerState& state = AsyncState();
  // A scheduled call that arrives after the test has ended does nothing.
  if (!state.TestRunning || state.Settings == nullptr) return;
  const AsyncTestSettings& settings = *state.Settings;
  int32_t hero = -1, weapon = -1, enemy = -1;
  // False means that all combinations are done. The game speed goes back to 1 and the handler is
  // removed before the upload, so later battles run normally and write no rows. CurrentIndex then
  // equals the number of rows written.
  if (!settings.GetIndices(state.CurrentIndex, hero, weapon, enemy)) {
    Platform::Loop::Loop().SetTimeScale(1.0);
    state.TestRunning = false;
    Client::CoreLoop::AsyncTestCheats::SetBattleFinishHandler(nullptr);
    if (Client::Core::Scheduler* scheduler = AsyncGlobalScheduler()) scheduler->Unschedule(AsyncCloseAction(), false);
    SaveResults();
    return;
  }
  // Read from the preferences for each battle, so a scale changed during a test applies from the
  // next battle on.
  Platform::Loop::Loop().SetTimeScale(TimeScale());
  const std::string& uid = settings.MissionToPlay();
  const Common::IMissionsData* missions = AsyncMissions();
  const Common::MissionInfo* mission = missions != nullptr ? missions->GetMission(uid) : nullptr;
  const Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
  std::unique_ptr<Common::PlayerHero> playerHero = settings.GetPlayerHero(hero, weapon, uid);
  if (mission == nullptr || playerHero == nullptr || data == nullptr || !data->TryStartLevelWithContext) {
    // Checked before the start; gone since (a data root replaced).
    Shared::Log::e("Async Test: battle {0} cannot start; the test ends", state.CurrentIndex);
    // Without a battle no BattleFinish will follow, so the flag has to fall here; left true, it
    // would make StartTest refuse every later start. The rows so far stay in Csv().
    state.TestRunning = false;
    Client::CoreLoop::AsyncTestCheats::SetBattleFinishHandler(nullptr);
    return;
  }
  const Common::ClientId player(PlayerId);
  std::unique_ptr<Common::BattleTopology> topology =
      Common::BattleTopologyExt::AsyncTopology(player, settings.missionType, 1, false);
  // Dereferences the mission, so it has to stay below the null check above. The three calls differ
  // only in the stat.
  const auto coefficient = [&](Common::MobStat stat) {
    return Common::BalancePowerCoefficientHelper::GetCoefficient(mission->Uid, settings.heroPower, settings.heroPower,
                                                                 settings.missionPower, settings.missionType, stat,
                                                                 INT32_MAX);
  };
  topology->SetMobHpCoef(coefficient(Common::MobStat::Health));
  topology->SetMobAdCoef(coefficient(Common::MobStat::AttackDamage));
  topology->SetMobApCoef(coefficient(Common::MobStat::AbilityPower));
  auto players = std::make_unique<Common::PlayerDataSet>();
  std::vector<std::unique_ptr<Common::PlayerHero>> mine;
  mine.push_back(std::move(playerHero));
  players->Add(topology->FindPlayer(player), Common::PlayerData::CreatePlayerData(std::move(mine), ""));
  // Null when the enemy index is outside the preset's enemy list, for instance -1; the battle is
  // then played without an enemy hero.
  if (std::unique_ptr<Common::PlayerHero> enemyHero = settings.GetEnemyHero(enemy, uid)) {
    const Common::PlayerRole enemyRole = topology->FindPlayer(Common::ClientId(EnemyId));
    // A topology without an enemy player has no place for the enemy hero.
    if (enemyRole != Common::PlayerRole::InvalidRole && enemyRole != topology->FindPlayer(player)) {
      std::vector<std::unique_ptr<Common::PlayerHero>> theirs;
      theirs.push_back(std::move(enemyHero));
      players->Add(enemyRole, Common::PlayerData::CreatePlayerData(std::move(theirs), ""));
    }
  }
  auto context = std::make_shared<Client::CoreLoop::AsyncBattleContext>(Common::BattleMode::AsyncPVE, player);
  // Nothing has started yet, so the test is ended here for the same reason as above: no finished
  // battle would come to move it on.
  if (!context->SetMissionInfo(mission)) {
    Shared::Log::e("Async Test: the mission '{0}' does not load; the test ends", uid);
    state.TestRunning = false;
    Client::CoreLoop::AsyncTestCheats::SetBattleFinishHandler(nullptr);
    return;
  }
  // The topology is moved only now because the FindPlayer calls above still need it; after this
  // line the local pointer is null.
  context->targetTopology = std::move(topology);
  context->playersSet = std::move(players);
  data->TryStartLevelWithContext(context);
  if (Client::Core::Scheduler* scheduler = AsyncGlobalScheduler()) {
    // Removing the earlier action first keeps one closing action for the whole test instead of one
    // more per battle. The delay grows with the time scale: at scale 5 it is 10 seconds of game
    // time, about 2 real seconds.
    scheduler->Unschedule(AsyncCloseAction(), false);
    scheduler->ScheduleUpdate(AsyncCloseAction(), 2.0 * Platform::Loop::Loop().TimeScale());
  }
}

// A null machine still counts as a finished battle: it gives a row without a result and the test
// goes on.
void AsyncTestCheats::BattleFinish(Client::Battle::BattleStateMachine* battleStateMachine) {
  if (!AsyncState().TestRunning) return;
  if (battleStateMachine == nullptr) {
    BattleFinish(nullptr, nullptr, Common::PlayerRole::InvalidRole);
    return;
  }
  BattleFinish(battleStateMachine->BattleResult(), battleStateMachine->PlayerHeroSet(),
               battleStateMachine->ClientRole());
}

// Fills the row from three sources: the index says who fought, the result who won and for how
// long, the player set how much health was left. Where a source is missing, its columns keep their
// defaults (0, "False" or empty).
void AsyncTestCheats::BattleFinish(const Shared::Meta::BattleResult* result, const Common::PlayerDataSet* players,
                                   Common::PlayerRole clientRole) {
  RunnerState& state = AsyncState();
  if (!state.TestRunning || state.Settings == nullptr) return;
  const AsyncTestSettings& settings = *state.Settings;
  AsyncTestRow row;
  row.time = Shared::DateTime::Now();
  row.preset = settings.name;
  int32_t hero = -1, weapon = -1, enemy = -1;
  // The same mapping as in StartNextLevel, read before the index moves on, so the row names the
  // combination just played. The hero index is used unchecked: true from GetIndices has to mean a
  // valid player hero.
  if (settings.GetIndices(state.CurrentIndex, hero, weapon, enemy)) {
    const AsyncTestHeroSettings& mine = settings.playerHeroes[size_t(hero)];
    row.heroId1 = mine.heroItemId;
    row.heroName1 = mine.name;
    if (weapon >= 0 && size_t(weapon) < mine.weaponsList.weaponsItemIds.size()) {
      row.weapon1 = mine.weaponsList.weaponsItemIds[size_t(weapon)].itemId;
    }
    if (enemy >= 0 && size_t(enemy) < settings.enemyHeroes.size()) {
      const AsyncTestHeroSettings& theirs = settings.enemyHeroes[size_t(enemy)];
      row.heroId2 = theirs.heroItemId;
      row.heroName2 = AsyncHeroName(settings, true, enemy);
      // The first weapon, because GetEnemyHero equips the enemy with weapon 0.
      if (!theirs.weaponsList.weaponsItemIds.empty()) row.weapon2 = theirs.weaponsList.weaponsItemIds.front().itemId;
    }
  }
  if (result != nullptr) {
    const std::vector<const Shared::Meta::BattlePlayerResult*> mine = result->PlayerResultsByID(PlayerId);
    // No result for the player's id counts as not won, the same as a loss.
    row.playerWin = !mine.empty() && mine.front() != nullptr && mine.front()->ResultType() == Common::PlayerResultType::Win;
    // Divided by 1000 for the column: 93500 becomes 93.5.
    row.duration = float(result->Duration()) / 1000.0f;
  }
  if (players != nullptr) {
    for (const auto& [role, data] : players->PlayerHeroes()) {
      if (data == nullptr || data->Heroes().empty() || data->Heroes().front() == nullptr) continue;
      const float hp = data->Heroes().front()->HealthCoeffAtBattleEnd();
      // Only the first hero of each role is read. The client's own role fills hp_1 and any other
      // role hp_2, so with several other roles the last one visited stays.
      if (role == clientRole) {
        row.hp1 = hp;
      } else {
        row.hp2 = hp;
      }
    }
  }
  row.mission = settings.missionUid;
  row.missionType = settings.missionType;
  row.missionPower = settings.missionPower;
  row.heroPower = settings.heroPower;
  state.Csv += AsyncTestCsv::Row(row);
  // Raised only after the row is added, and before the next start is arranged, since
  // StartNextLevel reads it.
  ++state.CurrentIndex;
  const double delay = 2.0 * Platform::Loop::Loop().TimeScale();
  if (Client::Core::Scheduler* scheduler = AsyncGlobalScheduler()) {
    // With a scheduler the next battle starts from a later update, not from inside the finish
    // handler of this one; without one it starts in this same call.
    scheduler->Schedule(AsyncNextLevelAction(), delay);
  } else {
    StartNextLevel();
  }
}

void AsyncTestCheats::SaveResults() {
  RunnerState& state = AsyncState();
  if (state.TeamChat == nullptr) {
    Shared::Log::w("Async Test: no team chat; the results stay in memory");
    return;
  }
  // The current local time names the file, so the name counts local seconds, not UTC ones.
  state.TeamChat->PostFile(AsyncTestCsv::UploadFileOf(state.Csv, AsyncUnixSeconds(Shared::DateTime::Now())));
}

// Runs as a scheduled action at moments unrelated to the window, so it has to cope with no window
// manager and with a window that is not open.
void AsyncTestCheats::CloseAfterBattleWindows() {
  Client::UI::ArvWindowManager* windows = Client::UI::ArvWindowManager::Instance();
  if (windows != nullptr && windows->IsOpened(AFTER_BATTLE_WINDOW)) windows->Close(AFTER_BATTLE_WINDOW, false);
}

bool AsyncTestCheats::TestRunning() { return AsyncState().TestRunning; }
int32_t AsyncTestCheats::CurrentIndex() { return AsyncState().CurrentIndex; }
// Null before the first test and after Reset. The next successful StartTest or a Reset destroys
// the object, so do not keep the pointer.
const AsyncTestSettings* AsyncTestCheats::Settings() { return AsyncState().Settings.get(); }
const std::string& AsyncTestCheats::Csv() { return AsyncState().Csv; }

void AsyncTestCheats::Reset() {
  RunnerState& state = AsyncState();
  // Both actions are removed first, so that neither runs for a test that is already cleared.
  if (Client::Core::Scheduler* scheduler = AsyncGlobalScheduler()) {
    scheduler->Unschedule(AsyncCloseAction(), false);
    scheduler->Unschedule(AsyncNextLevelAction(), false);
  }
  // Only a running test still has its handler installed; each way a test ends removes it together
  // with the flag.
  if (state.TestRunning) Client::CoreLoop::AsyncTestCheats::SetBattleFinishHandler(nullptr);
  state.TestRunning = false;
  state.CurrentIndex = 0;
  state.Settings.reset();
  state.Csv.clear();
  state.Refusal.clear();
}

}  // namespace Devtools::BattleTests
