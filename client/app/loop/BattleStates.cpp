/*
 * Takes one battle through three states of the application loop. Loading brings up a scene, makes
 * the battle machine from the given context and waits for its start event. The battle state takes
 * over that machine, answers its exit event and has the result reported, and the last state
 * returns to the lobby or continues the tower. The loop's state machine owns the battle machine,
 * so the state that ends a battle must detach its callbacks before destroying it. Windows, clock
 * and handlers are process-wide slots that can be left empty.
 */
#include "client/app/loop/BattleStates.h"

#include <exception>
#include <utility>
#include <vector>

#include "client/app/core/CoreLoopData.h"
#include "client/app/director/Director.h"
#include "client/app/hooks/PlatformServices.h"
#include "client/app/hooks/Texts.h"
#include "client/app/inventory/BattleResults.h"
#include "client/app/loop/LoopWindows.h"
#include "client/app/network/MetaProtocol.h"
#include "client/app/resources/ResourceSystem.h"
#include "client/battle/session/BattleStateMachine.h"
#include "core/time/DateTimeProviders.h"
#include "log/Log.h"
#include "client/app/config/YALGameConfig.h"

namespace Client::CoreLoop {

using Client::Battle::ExitReason;
using Client::Battle::PlayerFinishBattleInfo;

namespace {

// Stands in when no windows are installed, so the states can call them without testing for null.
class SilentBattleStateWindows final : public IBattleStateWindows {
 public:
  void CloseAll(bool) override {}
  void SetLoadingProgress(float) override {}
  void SetLoadingCustomMessageProgress(const std::string&, float) override {}
  void HideCountdown() override {}
  void ClearIngameTowerWindow() override {}
  void OpenSettingsWindow() override {}
  // False tells HandleBackAction that nothing was closed, so it goes on to its next choice.
  bool CloseTopFullScreenWindow() override { return false; }
  void ClearCustomInput() override {}
  void SetNeverSleep(bool) override {}
};

// Returns a reference to the pointer itself, so that reading and installing work on the same slot.
IBattleStateWindows*& InstalledWindows() {
  static IBattleStateWindows* installed = nullptr;
  return installed;
}

// An empty std::function tests false, so without a handler the matching BattleFinish call does
// nothing.
std::function<void(int32_t)>& BalanceRoomHandler() {
  static std::function<void(int32_t)> handler;
  return handler;
}
std::function<void(Client::Battle::BattleStateMachine*)>& AsyncTestHandler() {
  static std::function<void(Client::Battle::BattleStateMachine*)> handler;
  return handler;
}
AfterBattleState::TowerContinue& TowerHandler() {
  static AfterBattleState::TowerContinue handler;
  return handler;
}
const Shared::IDateTimeProvider*& Clock() {
  static const Shared::IDateTimeProvider* clock = nullptr;
  return clock;
}

// Both the battle's deadline and the check against it take their time from here, so an installed
// clock governs both. Without one the system's UTC time is used.
Shared::DateTime UtcNow() { return Clock() != nullptr ? Clock()->Now() : Shared::DateTime::UtcNow(); }

const std::string& BattleLoadingTimer() {
  static const std::string id =
      Client::Core::TickTimer::GetIdentifierForType(Client::Core::TickTimer::TimerType::BattleLoading);
  return id;
}

// Scenes load asynchronously: the scene notification then comes in a later
// frame, never inside the state's own Enter.
std::shared_ptr<Platform::Loop::AsyncOperation> LoadScene(const std::string& name) {
  // A missing resource system and a load that could not begin both come back as null. Callers take
  // null to mean that no scene notification will follow.
  if (!Client::Resources::ResourceSystem::Exists()) return nullptr;
  Client::Resources::ResourceSystem* resources = Client::Resources::ResourceSystem::Instance();
  return resources != nullptr ? resources->LoadLevelAsync(name, false) : nullptr;
}

// The title is kept both as its term and as localized text. The submit action is run later, so
// what it captures must still be valid when the player closes the alert.
AlertRequest Alert(const std::string& titleTerm, const std::string& textTerm, std::function<void()> onSubmit) {
  AlertRequest alert;
  alert.TitleTerm = titleTerm;
  alert.Title = Client::Hooks::Localize(titleTerm);
  alert.Text = Client::Hooks::Localize(textTerm);
  alert.Button = Client::Hooks::Localize("button/close");
  alert.OnSubmit = std::move(onSubmit);
  return alert;
}

// The battle's pointer is only borrowed during its exit callback. Alerts and reports finish later
// and need a copy; null becomes an empty optional.
std::optional<PlayerFinishBattleInfo> CopyOf(const PlayerFinishBattleInfo* info) {
  return info != nullptr ? std::optional<PlayerFinishBattleInfo>(*info) : std::nullopt;
}

}  // namespace

// The installed object is not owned and must be replaced or cleared before it is destroyed. The
// silent one is static, so the returned reference stays valid either way.
IBattleStateWindows& BattleStateWindows() {
  static SilentBattleStateWindows silent;
  IBattleStateWindows* windows = InstalledWindows();
  return windows != nullptr ? *windows : silent;
}

// Null brings the silent windows back. The returned pointer lets a caller restore the earlier
// windows.
IBattleStateWindows* SetBattleStateWindows(IBattleStateWindows* windows) {
  IBattleStateWindows* previous = InstalledWindows();
  InstalledWindows() = windows;
  return previous;
}

void BalanceRoomCheats::BattleFinish(int32_t playTime) {
  if (BalanceRoomHandler()) BalanceRoomHandler()(playTime);
}
void BalanceRoomCheats::SetBattleFinishHandler(std::function<void(int32_t)> handler) {
  BalanceRoomHandler() = std::move(handler);
}
// A handler must accept a null machine, because BattleState passes on whatever it finds when it
// exits.
void AsyncTestCheats::BattleFinish(Client::Battle::BattleStateMachine* battleStateMachine) {
  if (AsyncTestHandler()) AsyncTestHandler()(battleStateMachine);
}
void AsyncTestCheats::SetBattleFinishHandler(std::function<void(Client::Battle::BattleStateMachine*)> handler) {
  AsyncTestHandler() = std::move(handler);
}

// The clock is borrowed and must live as long as it is installed; null goes back to the system
// time.
void SetBattleStateClock(const Shared::IDateTimeProvider* clock) { Clock() = clock; }

// --- BattleLoadingState ------------------------------------------------------------------

void BattleLoadingState::Enter() {
  BaseStateWithTimer<CoreLoopState>::Enter();
  // Exit puts the stage back to Init, so another value means the last visit was not closed. It is
  // only logged, and loading goes on.
  if (stage != Stage::Init) Shared::Log::e("Wrong battle loading state stage! {0}", int32_t(stage));
  if (Client::YALGameConfig::Data().useJoystickInput.Value()) BattleStateWindows().ClearCustomInput();
  BattleStateWindows().CloseAll(true);
  LoopWindows().OpenExclusive(LoopWindowIds::LoadingWindow);
  _loadingWindow = true;
  // Set before the scene is requested, so its notification always finds a handler.
  _context->OnLevelWasLoadedEvent = [this](const std::string& levelName) { OnLevelWasLoaded(levelName); };
  // Enter only notes a failure and Update acts on it, so the state is never switched from within
  // its own Enter.
  mSceneFailed = false;
  if (_stateContext == nullptr) {
    Shared::Log::e("BattleLoadingState: no battle context, back to the lobby");
    mSceneFailed = true;
  } else if (LoadScene(SCENE) == nullptr) {
    // Nothing would ever report the scene: the way back is the only way on.
    Shared::Log::e("BattleLoadingState: the scene '{0}' does not load, back to the lobby", SCENE);
    mSceneFailed = true;
  }
  // OnLevelWasLoaded accepts the scene only in this stage. Setting it after the request relies on
  // the notification coming in a later frame.
  stage = Stage::LoadBattleLoadingScene;
  // The screen stays awake through the battle as well; AfterBattleState allows sleep again.
  BattleStateWindows().SetNeverSleep(true);
}

void BattleLoadingState::OnLevelWasLoaded(const std::string& levelName) {
  // A partial match is enough, so a name with a path around the scene's name counts. Other scenes
  // are ignored silently.
  if (levelName.find(SCENE) == std::string::npos) return;
  // The stage moves on once the scene is handled, so a repeated notification ends here and does
  // not make a second battle.
  if (stage != Stage::LoadBattleLoadingScene) {
    Shared::Log::e("Wrong stage {0}", int32_t(stage));
    return;
  }
  std::unique_ptr<Client::Battle::BattleStateMachine> machine;
  try {
    machine = std::make_unique<Client::Battle::BattleStateMachine>(*_stateContext, SessionServicesOrDefaults());
  } catch (const std::exception& e) {
    // Nothing else would ever end this state: the way back is the only way on.
    Shared::Log::e("BattleLoadingState: the battle could not be made: {0}", std::string(e.what()));
    // Moving the stage on here too means a repeated notification will not try again while the way
    // back is pending.
    stage = Stage::BattleLoadingSceneLoaded;
    mSceneFailed = true;
    return;
  }
  // The callbacks are in place before the machine is handed over. An exit at this point has no
  // result worth passing on, so only its reason is used.
  machine->OnStartBattle = [this] { onStartBattle(); };
  machine->OnExit = [this](ExitReason reason, const Common::MissionInfo*, const PlayerFinishBattleInfo*) {
    onBattleExit(reason);
  };
  // Ownership passes to the loop's state machine. The context goes with it, because the battle
  // machine was made from a reference to that object.
  _context->SetBattleStateMachine(std::move(machine), _stateContext);
  stage = Stage::BattleLoadingSceneLoaded;
}

void BattleLoadingState::Update(float) {
  // Cleared before the switch, so the way back is taken once.
  if (mSceneFailed) {
    mSceneFailed = false;
    AfterBattleCheck();
    return;
  }
  Client::Battle::BattleStateMachine* machine = _context->BattleStateMachine();
  if (machine == nullptr || !_loadingWindow) return;
  const Client::Battle::ILoadBattleInfo* loading = machine->LoadBattleInfo();
  if (loading == nullptr) return;
  const float progress = loading->Progress();
  // At 0.4 the bar is updated on each frame. The first frame at 1.0 shows the waiting text
  // instead, and the flag keeps later frames from setting it again.
  if (progress < 1.0f) {
    BattleStateWindows().SetLoadingProgress(progress);
  } else if (!_isWaitSet) {
    _isWaitSet = true;
    BattleStateWindows().SetLoadingCustomMessageProgress("window/waiting_other_player", progress);
  }
}

void BattleLoadingState::onStartBattle() {
  if (Client::Core::Director::Exists()) Client::Core::Director::Instance().SimpleTimer().StopTimer(BattleLoadingTimer());
  // Relay and replay battles are reported with -1. An asynchronous one sends its own id, which is
  // UNKNOWN_BATTLE_ID unless someone set it.
  int64_t battleId = -1;
  const auto* async = dynamic_cast<const AsyncBattleContext*>(_stateContext.get());
  if (async != nullptr) {
    battleId = async->battleId;
    if (Client::YALGameConfig::Data().developersBuild) {
      if (async->targetTopology != nullptr) Shared::Log::d("{0}", async->targetTopology->ToString());
      if (async->playersSet != nullptr) Shared::Log::d("{0}", async->playersSet->ToString());
    }
  }
  Client::Battle::BattleStateMachine* machine = _context->BattleStateMachine();
  // The metric needs both a connection and a known mission. Without an inventory the mission kind
  // is sent as None, and the hero count stays 0 for battles that are not asynchronous.
  if (Client::Network::MetaProtocol::IsConnected() && machine != nullptr && machine->MissionInfo() != nullptr) {
    int32_t heroes = 0;
    if (async != nullptr && async->playersSet != nullptr) heroes = int32_t(async->playersSet->GetHeroes().size());
    MetaMissionTypeSource missions;
    Client::Hooks::CommonStatistic().AddTolvanMetricBattleStart(
        battleId, *machine->MissionInfo(), missions.CurrentMissionType().value_or(Client::Battle::MetaMissionType::None),
        heroes);
  }
  // Must come before the switch: Exit reads this stage to tell a battle that goes on from one it
  // has to destroy.
  stage = Stage::StartBattle;
  // Held here: the switch forgets this state's context before Battle has it.
  BattleContextPtr context = _stateContext;
  _context->SwitchStateWithParameters(CoreLoopState::Battle, context);
}

void BattleLoadingState::onBattleExit(ExitReason exitReason) {
  Shared::Log::i("BattleLoadingState: the battle ended before its start: {0}", Client::Battle::ToString(exitReason));
  // A lost connection to the meta server outranks the battle's own reason, since the lobby cannot
  // be used until the application has loaded again.
  if (!Client::Network::MetaProtocol::IsConnected()) {
    _context->SwitchState(CoreLoopState::Loading);
    return;
  }
  // These two go straight back. The other reasons show a connection alert first and move on when
  // it is closed.
  if (exitReason == ExitReason::Manual || exitReason == ExitReason::BattleFailed) {
    AfterBattleCheck();
    return;
  }
  // The alert closes later, so it holds the loop's state machine and uses nothing of this state.
  CoreLoopStateMachine* machine = _context;
  LoopWindows().ShowAlert(Alert("errors/battleserver_connection_failed_title", "errors/battleserver_connection_failed_text",
                                [machine] { machine->SwitchToAfterBattle(nullptr); }));
}

// Null means there is no result, so the next state finds no tower to continue and goes to the
// lobby.
void BattleLoadingState::AfterBattleCheck() { _context->SwitchToAfterBattle(nullptr); }

void BattleLoadingState::Exit() {
  // The handler captures this state; a scene reported after the exit must not reach it.
  _context->OnLevelWasLoadedEvent = nullptr;
  if (Client::Battle::BattleStateMachine* machine = _context->BattleStateMachine()) {
    // Detached before any Destroy, so that an exit raised while the battle is taken down cannot
    // start another switch.
    machine->OnExit = nullptr;
    machine->OnStartBattle = nullptr;
    // A battle that never started is not the Battle state's to end.
    if (stage != Stage::StartBattle) {
      machine->Destroy();
      _context->DestroyBattleState();
    }
  }
  // The state object is used again for the next battle, so everything Enter and Update test goes
  // back to its first value.
  stage = Stage::Init;
  _stateContext.reset();
  _loadingWindow = false;
  _isWaitSet = false;
  mSceneFailed = false;
  BaseStateWithTimer<CoreLoopState>::Exit();
}

// --- BattleState -------------------------------------------------------------------------

void BattleState::Enter() {
  Client::Battle::BattleStateMachine* machine = _context->BattleStateMachine();
  // Returns before anything is subscribed. Exit copes with that: it tests the machine for null,
  // and mQuitSubscribed is still false.
  if (machine == nullptr) {
    Shared::Log::e("BattleState: entered without a battle");
    return;
  }
  const std::string missionUid = machine->MissionInfo() != nullptr ? machine->MissionInfo()->Uid : std::string();
  _context->Data().LastMissionGuid = missionUid;
  // Recording is optional. The recorder gets a way to end the battle, which counts as a manual
  // exit; without a context the player id is 0.
  if (Client::Battle::BattleReplayManager* replays = InstalledBattleServices().Replays) {
    const int64_t playerId = _stateContext != nullptr ? _stateContext->PlayerID().mId : 0;
    replays->StartBattle(missionUid, playerId, machine->PlayerHeroSet(), machine->Topology(),
                         [this] { Disconnect(ExitReason::Manual); });
  }
  machine->OnExit = [this](ExitReason reason, const Common::MissionInfo* missionInfo,
                           const PlayerFinishBattleInfo* finishInfo) { onBattleExit(reason, missionInfo, finishInfo); };
  _context->OnApplicationQuitEvent = [this] { _context_OnApplicationQuitEvent(); };
  mQuitSubscribed = true;
  _expiryTime = UtcNow().AddSeconds(EXPIRY_SECONDS);
}

// Asks the battle machine to end and does not switch the loop itself; that is left to the handling
// of the exit event.
void BattleState::Disconnect(ExitReason reason) {
  if (Client::Battle::BattleStateMachine* machine = _context->BattleStateMachine()) machine->Disconnect(reason);
}

void BattleState::OnApplicationPause(bool paused) {
  if (!paused) {
    if (_expiryTime < UtcNow()) {
      Shared::Log::i("BattleState: the battle stayed in the background too long and is left");
      Disconnect(ExitReason::Manual);
    }
    return;
  }
  IBattleStateWindows& windows = BattleStateWindows();
  ILoopWindows& loop = LoopWindows();
  // On the way into the background, short-lived windows are cleared so that the player does not
  // come back to them.
  windows.HideCountdown();
  if (loop.IsOpen(IBattleStateWindows::IngameTowerWindow)) windows.ClearIngameTowerWindow();
  // The battle may already be showing its result. The settings are then not opened, even though
  // the battle's HUD can still be open underneath.
  const bool afterBattle = loop.IsOpen(IBattleStateWindows::AfterBattleWindow) ||
                           loop.IsOpen(IBattleStateWindows::AfterBattleAsyncPvpWindow) ||
                           loop.IsOpen(IBattleStateWindows::AfterBattleTowerWindow);
  if (!afterBattle && loop.IsOpen(IBattleStateWindows::BattleHud)) windows.OpenSettingsWindow();
}

void BattleState::_context_OnApplicationQuitEvent() { Disconnect(ExitReason::ApplicationQuit); }

// A manual exit is reported but marked as not to be saved, while a finished battle is reported in
// full. Connection failures wait for the player to close an alert, and the reasons left over only
// reach the log line at the end.
void BattleState::onBattleExit(ExitReason exitReason, const Common::MissionInfo* missionInfo,
                               const PlayerFinishBattleInfo* finishInfo) {
  switch (exitReason) {
    case ExitReason::Manual: {
      const std::string uid = missionInfo != nullptr ? missionInfo->Uid : std::string();
      Client::Hooks::CommonStatistic().AddTolvanMetricBattleExit(uid);
      ProcessEndBattle(NamesOf(missionInfo), finishInfo, exitReason, true);
      return;
    }
    case ExitReason::BattleFinished:
      ProcessEndBattle(NamesOf(missionInfo), finishInfo, exitReason, false);
      return;
    case ExitReason::ServerFatalError:
    case ExitReason::ConnectTimeout:
    case ExitReason::Unknown: {
      Shared::Log::e("BattleState: the battle's connection failed: {0}", Client::Battle::ToString(exitReason));
      // Taken now, because the finish info is only borrowed and the alert closes in some later
      // frame.
      std::optional<PlayerFinishBattleInfo> info = CopyOf(finishInfo);
      const bool relay = _stateContext != nullptr && _stateContext->BattleMode() == Common::BattleMode::SyncPVP;
      // The mission as texts: the nest that held it is gone when the alert closes.
      MissionNames names = NamesOf(missionInfo);
      LoopWindows().ShowAlert(Alert("errors/server_connection_failed_title", "errors/server_connection_failed_text",
                                    [this, relay, names, info, exitReason] {
                                      // The battle can be left in another way while the alert is
                                      // open; closing it then must not switch again.
                                      if (_context->CurrentStateType() != CoreLoopState::Battle) return;
                                      // After a relay failure the application loads again and no
                                      // result is processed. A battle computed here still goes
                                      // through the normal end with whatever result it had.
                                      if (relay) {
                                        _context->SwitchState(CoreLoopState::Loading);
                                      } else {
                                        ProcessEndBattle(names, info ? &*info : nullptr, exitReason, false);
                                      }
                                    }));
      return;
    }
    case ExitReason::ApplicationQuit:
    case ExitReason::UserInactive:
    case ExitReason::BattleFailed:
      break;
  }
  Shared::Log::e("Battle finished with reason: {0}", Client::Battle::ToString(exitReason));
}

BattleState::MissionNames BattleState::NamesOf(const Common::MissionInfo* missionInfo) const {
  // The battle may end without naming its mission, and the context can then supply it. A relay
  // context knows none, so both names stay empty.
  if (missionInfo == nullptr && _stateContext != nullptr) missionInfo = _stateContext->Mission();
  if (missionInfo == nullptr) return {};
  return {missionInfo->Uid, missionInfo->Name};
}

void BattleState::ProcessEndBattle(const MissionNames& mission, const PlayerFinishBattleInfo* finishInfo,
                                   ExitReason exitReason, bool doNotSaveResult) {
  bool isTutorial = false;
  int64_t battleId = -1;
  // Relay and replay contexts fail this cast and keep false and -1.
  if (const auto* async = dynamic_cast<const AsyncBattleContext*>(_stateContext.get())) {
    isTutorial = async->isTutorial;
    battleId = async->battleId;
  }
  CoreLoopStateMachine* machine = _context;
  // Both conditions are needed: in offline mode with a live connection the result is still
  // reported.
  if (Client::YALGameConfig::Data().offlineMode && !Client::Network::MetaProtocol::IsConnected()) {
    Shared::Log::i("Skip sending battle result because of offline mode");
    machine->SwitchToAfterBattle(nullptr);
    return;
  }
  const std::string& uid = mission.Uid;
  const std::string& name = mission.Name;
  Client::Battle::BattleStateMachine* battle = machine->BattleStateMachine();
  // -1 marks a play time that is unknown because the battle machine is gone.
  const int32_t playTime = battle != nullptr ? battle->PlayTime : -1;
  std::optional<PlayerFinishBattleInfo> info = CopyOf(finishInfo);
  ArvMeta::PlayerData::BattleResults* results = machine->Data().BattleResults();
  // Nothing can be reported without the service, but the player must still get out of the battle,
  // so the switch is made at once.
  if (results == nullptr) {
    Shared::Log::e("ProcessEndBattle: no battle results service, the result of mission '{0}' is not reported", uid);
    machine->SwitchToAfterBattle(finishInfo);
    return;
  }
  // The report may end long after this call. It therefore holds the loop's state machine and its
  // own copy of the result, and nothing of this state.
  auto onFinish = [machine, info] {
    // A report that ends after the battle was left some other way changes nothing.
    if (machine->CurrentStateType() != CoreLoopState::Battle) {
      Shared::Log::w("ProcessEndBattle: the result's report ended outside the battle state");
      return;
    }
    machine->SwitchToAfterBattle(info ? &*info : nullptr);
  };
  // The service takes a value, so a missing result is sent as a default one. The callback keeps
  // the difference and passes null to the next state.
  results->ProcessResult(battleId, info.value_or(PlayerFinishBattleInfo{}), uid, name, playTime, std::move(onFinish),
                         exitReason, doNotSaveResult, isTutorial);
}

void BattleState::HandleBackAction() {
  // One press does one thing: it closes the top window if there is one, and opens the settings
  // only when nothing was closed.
  if (BattleStateWindows().CloseTopFullScreenWindow()) return;
  if (LoopWindows().IsOpen(IBattleStateWindows::BattleHud)) BattleStateWindows().OpenSettingsWindow();
}

void BattleState::Exit() {
  Client::Battle::BattleStateMachine* machine = _context->BattleStateMachine();
  // The play time and the machine are handed out first, because the handlers need a battle that
  // has not been destroyed yet.
  BalanceRoomCheats::BattleFinish(machine != nullptr ? machine->PlayTime : -1);
  AsyncTestCheats::BattleFinish(machine);
  if (machine != nullptr) {
    // Detached first, so that taking the battle down cannot report a second end.
    machine->OnExit = nullptr;
    machine->Destroy();
    _context->DestroyBattleState();
  }
  // Only a handler set by this state is removed; after an Enter that returned early, the slot is
  // left alone.
  if (mQuitSubscribed) _context->OnApplicationQuitEvent = nullptr;
  mQuitSubscribed = false;
  if (Client::Battle::BattleReplayManager* replays = InstalledBattleServices().Replays) replays->FinishBattle();
  // Released after the battle machine, which was made from a reference to this context.
  _stateContext.reset();
}

// --- AfterBattleState --------------------------------------------------------------------

void AfterBattleState::SetTowerContinue(TowerContinue tryContinue) { TowerHandler() = std::move(tryContinue); }

void AfterBattleState::Enter() {
  BaseStateWithTimer<CoreLoopState>::Enter();
  BattleStateWindows().SetNeverSleep(false);
  // Set before the load is requested, so the scene's notification has a handler.
  _context->OnLevelWasLoadedEvent = [this](const std::string& levelName) { OnLevelWasLoaded(levelName); };
  mSceneFailed = false;
  // A failed load is again left for Update to act on. It leads to the lobby without looking at the
  // result, so the tower is not continued.
  if (LoadScene(SCENE) == nullptr) {
    Shared::Log::e("AfterBattleState: the scene '{0}' does not load, straight to the lobby", SCENE);
    mSceneFailed = true;
  }
}

void AfterBattleState::Update(float) {
  // Update has work only after a failed load; otherwise the scene's notification moves the loop
  // on.
  if (!mSceneFailed) return;
  mSceneFailed = false;
  _context->SwitchState(CoreLoopState::ArvLobby);
}

void AfterBattleState::OnLevelWasLoaded(const std::string& levelName) {
  // The whole name must match here, unlike in the loading state. Any other scene is logged, and
  // the state goes on waiting for its own.
  if (levelName != SCENE) {
    Shared::Log::e("Something strange happened {0}", levelName);
    return;
  }
  const PlayerFinishBattleInfo* info = _playerFinishBattleInfo ? &*_playerFinishBattleInfo : nullptr;
  // The tests run from left to right, so the handler is called only for a won tower battle with
  // both hero ids and hit points. When it returns true it has taken over the way on; a win without
  // HeroHps goes to the lobby.
  if (info != nullptr && info->MissionType == Client::Battle::MetaMissionType::Tower && info->IsWin &&
      info->HeroDescIds && info->HeroHps && TowerHandler() && TowerHandler()(*info)) {
    return;
  }
  _context->SwitchState(CoreLoopState::ArvLobby);
}

void AfterBattleState::Exit() {
  _context->OnLevelWasLoadedEvent = nullptr;
  BattleStateWindows().SetNeverSleep(false);
  // Forgotten here, so that a battle ending without a result cannot pick up the one before it and
  // continue its tower.
  _playerFinishBattleInfo.reset();
  mSceneFailed = false;
  BaseStateWithTimer<CoreLoopState>::Exit();
}

}  // namespace Client::CoreLoop
