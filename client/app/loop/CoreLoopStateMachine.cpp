/*
 * Runs the application loop as a state machine: frames, pauses, scene loads and the quit come in
 * from the host, connection changes come in from the meta protocol, and both end as calls on the
 * current state or as switches to another. The message or reconnect that follows a lost connection
 * is deferred through the global scheduler. The run's data lives outside the machine in
 * CoreLoopData, which has to be installed before the machine is made. The machine owns the battle
 * and ends it through a retired slot, so a battle may ask for its own end while it updates.
 */
#include "client/app/loop/CoreLoopStateMachine.h"

#include <exception>

#include "client/app/account/HttpClient.h"
#include "client/app/director/Director.h"
#include "client/app/hooks/PlatformServices.h"
#include "client/app/hooks/Texts.h"
#include "client/app/localization/LocalizationController.h"
#include "client/app/loop/ClientConstants.h"
#include "client/app/loop/LoopWindows.h"
#include "client/app/network/MetaProtocol.h"
#include "client/app/network/TransportTrust.h"
#include "client/app/resources/ResourceSystem.h"
#include "client/battle/session/BattleStateMachine.h"
#include "core/time/UnixTime.h"
#include "log/Log.h"
#include "client/app/config/YALGameConfig.h"
#include "platform/json/Json.h"
#include "platform/loop/EngineLoop.h"
#include "platform/prefs/CredentialStore.h"
#include "serializer/telemetry/TelemetryStateTime.h"

namespace Client::CoreLoop {

namespace {

using Reason = Shared::Protocol::CloseConnectionReason;
using MetaState = Meta2ClientProtocol::ClientToMetaServerProtocol::State;

// The clock for both sides of the unpause check: OnApplicationPause stamps it and
// OnMetaDisconnect2 subtracts from it. State durations use RealtimeSinceStartup instead; the two
// must not be mixed in one difference.
float GameTime() { return static_cast<float>(Platform::Loop::Loop().Time()); }

Client::Core::TickTimer& LoadTimers() { return Client::Core::Director::Instance().SimpleTimer(); }

// Built once and kept. It comes from the same timer type the host starts the app-loading timer
// with, so pause and resume act on that timer.
const std::string& AppLoadingTimer() {
  static const std::string id = Client::Core::TickTimer::GetIdentifierForType(Client::Core::TickTimer::TimerType::AppLoading);
  return id;
}
const std::string& BattleLoadingTimer() {
  static const std::string id =
      Client::Core::TickTimer::GetIdentifierForType(Client::Core::TickTimer::TimerType::BattleLoading);
  return id;
}

// There is no default case, so a compiler with switch warnings can point at a reason added later.
// The return after the switch catches a value outside the enum.
std::string_view ReasonName(Reason reason) {
  switch (reason) {
    case Reason::Unknown: return "Unknown";
    case Reason::PlayerBanned: return "PlayerBanned";
    case Reason::ConnectedFromOtherPlace: return "ConnectedFromOtherPlace";
    case Reason::KickClient: return "KickClient";
    case Reason::InactiveTimeout: return "InactiveTimeout";
    case Reason::ServerShutdown: return "ServerShutdown";
    case Reason::UnspecifiedError: return "UnspecifiedError";
    case Reason::ConnectionTimeout: return "ConnectionTimeout";
  }
  return "Unknown";
}

}  // namespace

std::string_view ToString(CoreLoopState state) {
  switch (state) {
    case CoreLoopState::LoadExtraData: return "LoadExtraData";
    case CoreLoopState::Init: return "Init";
    case CoreLoopState::Loading: return "Loading";
    case CoreLoopState::ArvLobby: return "ArvLobby";
    case CoreLoopState::MainMenu: return "MainMenu";
    case CoreLoopState::BattleLoading: return "BattleLoading";
    case CoreLoopState::Battle: return "Battle";
    case CoreLoopState::AfterBattle: return "AfterBattle";
    case CoreLoopState::Authorization: return "Authorization";
    case CoreLoopState::MetaServerConnect: return "MetaServerConnect";
    case CoreLoopState::ApplicationQuit: return "ApplicationQuit";
    case CoreLoopState::Start: return "Start";
  }
  return "Unknown";
}

float RealtimeSinceStartup() { return static_cast<float>(Platform::Loop::Loop().RealtimeSinceStartup()); }

// Exit counts from the stamp taken here, so a derived Enter that does not call this one leaves
// Exit measuring from an older value.
template <class TType>
void BaseStateWithTimer<TType>::Enter() {
  enterTime = RealtimeSinceStartup();
}

// Entered at 12.5 and left at 20.0, a state logs 7.5. The log line is written for each state that
// gets here; telemetry gets the same name and duration only when the state's flag asks for it.
template <class TType>
void BaseStateWithTimer<TType>::Exit() {
  exitTime = RealtimeSinceStartup();
  const float duration = exitTime - enterTime;
  Shared::Log::i("Exiting state <{0}> after {1}s", _stateName, duration);
  if (_sendDurationToKafka) {
    Client::Hooks::CommonStatistic().ConsumeTelemetryData(
        std::make_shared<Telemetry::Telemetries::TelemetryStateTime>(_stateName, duration));
  }
}

// The member bodies stand in this source file, so other files can link only to the instantiations
// made here. A state machine with another key type needs its own line.
template class BaseStateWithTimer<CoreLoopState>;

// Three outcomes: empty text or a JSON null gives no ban, an object gives the data, and other JSON
// such as [1] throws. DisconnectMessageFor is prepared for all three.
std::optional<MetaBanData> MetaBanData::Parse(std::string_view json) {
  if (json.empty()) return std::nullopt;
  const Platform::Json::Value root = Platform::Json::Parse(json);
  if (root.is_null()) return std::nullopt;
  if (!root.is_object()) throw Platform::Json::JsonError("the ban is not a JSON object");
  MetaBanData data;
  Platform::Json::Read(root, "Reason", data.Reason);
  Platform::Json::Read(root, "Permanent", data.Permanent);
  Platform::Json::Read(root, "UnbanTime", data.UnbanTime);
  return data;
}

// The data root keeps a callback with a bare pointer to this machine, which the destructor takes
// back. With no data root installed yet the callback is not set at all, which is why the host
// makes the root first.
CoreLoopStateMachine::CoreLoopStateMachine() {
  if (CoreLoopData* data = CoreLoopData::Current()) data->ChangeLanguage = [this] { OnLanguageChange(); };
}

// This clears whatever callback the data root holds, even one set by a newer machine, so a
// replacement machine should be made only after the old one has gone.
CoreLoopStateMachine::~CoreLoopStateMachine() {
  if (CoreLoopData* data = CoreLoopData::Current()) data->ChangeLanguage = nullptr;
  // Deferred disconnect handling and scheduled switches name this machine.
  if (Client::Core::Director::Exists()) Client::Core::Director::Instance().GlobalScheduler().UnscheduleAllByTarget(this);
  UnregisterMaintenanceHandler();
  mBattleStateMachine.reset();
  mRetiredBattleStateMachine.reset();
  mBattleContext.reset();
  mRetiredBattleContext.reset();
}

// Throws instead of giving null, so callers use the reference unchecked. The constructor and
// destructor ask Current() themselves because they must also work without a data root.
CoreLoopData& CoreLoopStateMachine::Data() const {
  CoreLoopData* data = CoreLoopData::Current();
  if (data == nullptr) throw Shared::InvalidOperationException("the core loop runs without its data root");
  return *data;
}

PlayerData& CoreLoopStateMachine::PlayerData() const {
  CoreLoopData& data = Data();
  // The type needs its full name here, since inside the class the plain name means this method. If
  // the data root's pointer is empty, a default object is made, so ask again rather than keep a
  // reference across a change of that pointer.
  if (!data.PlayerData) data.PlayerData = std::make_unique<Client::CoreLoop::PlayerData>();
  return *data.PlayerData;
}

// Gives null when there is no state or when it does not implement ICoreLoopState; callers test for
// that. It is repeated right before use, so a switch made by another route than SwitchState cannot
// leave a former state in the cached pointer.
void CoreLoopStateMachine::RefreshCurrent() { _currentCoreLoopState = dynamic_cast<ICoreLoopState*>(CurrentState()); }

void CoreLoopStateMachine::SwitchState(CoreLoopState next, bool force) {
  // Asked before the base machine sees the request, so a refused switch changes nothing in it.
  if (HasQuit(next)) return;
  Shared::FiniteStateMachine<CoreLoopState>::SwitchState(next, force);
  RefreshCurrent();
}

bool CoreLoopStateMachine::HasQuit(CoreLoopState next) const {
  // From ApplicationQuit to Loading is refused; from ApplicationQuit to itself passes on to the
  // base machine, as does any switch made before the quit.
  if (CurrentStateType() != CoreLoopState::ApplicationQuit || next == CoreLoopState::ApplicationQuit) return false;
  // The quit is the last state: what asks for another one as the client is
  // torn down (a window's result action) is told no.
  Shared::Log::w("CoreLoopStateMachine: the application has quit; no switch to {0}", std::string(ToString(next)));
  return true;
}

void CoreLoopStateMachine::Update(float time, float battleTime) {
  // By now the update in which a battle was retired has returned, so nothing of that battle is
  // still on the call stack and it can be freed. The machine goes first, then the context it used.
  mRetiredBattleStateMachine.reset();
  mRetiredBattleContext.reset();
  RefreshCurrent();
  if (_currentCoreLoopState != nullptr) _currentCoreLoopState->Update(time);
  // Tested after the state's update, which may just have set or retired a battle. While the battle
  // is frozen the host passes 0, so the machine is still called but no time passes for it.
  if (mBattleStateMachine) mBattleStateMachine->Update(battleTime);
  ILoopWindows& windows = LoopWindows();
  if (windows.BackKeyDown() && !windows.IsTutorialRunning() && !windows.IsInputBlocked()) {
    // Either update above may have switched the state; the back key belongs to the one that is
    // current now.
    RefreshCurrent();
    if (_currentCoreLoopState != nullptr) _currentCoreLoopState->HandleBackAction();
  }
}

// The second step is ignored: the battle machine gets no fixed step from here.
void CoreLoopStateMachine::FixedUpdate(float time, float) {
  RefreshCurrent();
  if (_currentCoreLoopState != nullptr) _currentCoreLoopState->FixedUpdate(time);
}

void CoreLoopStateMachine::OnLevelWasLoaded(const std::string& levelName) {
  // Stored before the event fires, so a subscriber that reads CurrentSceneName already sees the
  // new scene.
  Data().CurrentSceneName = levelName;
  if (OnLevelWasLoadedEvent) {
    // A subscriber may replace itself while it runs.
    auto handler = OnLevelWasLoadedEvent;
    handler(levelName);
  }
}

void CoreLoopStateMachine::OnApplicationPause(bool paused) {
  if (!paused) {
    // OnMetaDisconnect2 compares against this stamp: a connection lost shortly after a resume is
    // reconnected without a message.
    _lastUnpauseTime = GameTime();
    Data().ServerTime().SyncServerTime();
  }
  Client::Hooks::AnalyticsOnPause(paused);
  Client::Hooks::AdsOnPause(paused);
  // Only the Battle state is told of a pause, even if another state implements the same interface.
  if (CurrentStateType() == CoreLoopState::Battle) {
    if (auto* battle = dynamic_cast<IApplicationPauseState*>(CurrentState())) battle->OnApplicationPause(paused);
  }
  if (mSocialNetworks != nullptr) mSocialNetworks->OnApplicationPause(paused);
  if (paused) {
    Client::Hooks::MetricsService().OnApplicationPause();
  } else {
    Client::Hooks::MetricsService().OnApplicationResume();
  }
  if (paused) {
    RescheduleNotificationsIfNeeded();
    // Time in the background should not count as loading time, so both timers stop here and go on
    // at the resume.
    LoadTimers().PauseTimer(AppLoadingTimer());
    LoadTimers().PauseTimer(BattleLoadingTimer());
    if (LoopWindows().IsOpen(LoopWindowIds::BattleHud)) LoopWindows().ResetJoysticks();
  } else {
    LoadTimers().ResumeTimer(AppLoadingTimer());
    LoadTimers().ResumeTimer(BattleLoadingTimer());
  }
}

void CoreLoopStateMachine::OnApplicationQuit() {
  PlayerData().Save();
  Client::Hooks::AnalyticsOnPause(true);
  if (OnApplicationQuitEvent) OnApplicationQuitEvent();
  RescheduleNotificationsIfNeeded();
  // Last on purpose: after this switch HasQuit refuses every other state, while the event's
  // subscribers above still run with the former state current.
  SwitchState(CoreLoopState::ApplicationQuit, false);
}

// Without a resource system, or while the localization blob is not available, this returns early
// and leaves the notifications as they were.
void CoreLoopStateMachine::RescheduleNotificationsIfNeeded() {
  auto* resources = Client::Resources::ResourceSystem::Instance();
  if (resources == nullptr) return;
  if (!resources->IsBundleBallAvailable(Client::Localization::LocalizationController::GetLocalizationBlobName())) return;
  Client::Hooks::PushNotifications().ReScheduleAll();
}

// False means that no connection was tried or that Connect reported failure. Later progress
// arrives through OnMetaStateChanged. Only the first address is used, and LoginComplete stores
// exactly one, so a login has to come before this call.
bool CoreLoopStateMachine::ConnectToMetaNetwork() {
  const ServerInfo& info = PlayerData().MetaServerInfo;
  if (info.address.empty()) {
    Shared::Log::e("ConnectToMetaNetwork: no meta-server address");
    return false;
  }
  // The login answer chose the address: a plain chain would carry the
  // session key in the clear.
  std::string refused;
  if (!Client::Network::MetaAddressAllowed(info.address.front(), Client::YALGameConfig::Data(), refused)) {
    Shared::Log::e("ConnectToMetaNetwork: refused: {0}", refused);
    return false;
  }
  return Client::Network::MetaProtocol::Connect(info.address.front(), info.ServerKey,
                                                [this](MetaState state) { OnMetaStateChanged(state); });
}

void CoreLoopStateMachine::OnMetaStateChanged(MetaState state) {
  // Connected and Stopped return from this first switch because the data root logs them; without
  // the returns they would be logged twice. The other states fall through to the log line and the
  // second switch: Active, for example, is logged and then enters the player.
  switch (state) {
    case MetaState::Connected:
      // The data root logs the change as it activates its services.
      OnMetaConnect();
      return;
    case MetaState::Stopped:
      // The services leave the protocol now, while its declarations still
      // live (they go with the stopped connection); the data root logs the
      // change. The rest of the handling is deferred.
      UnregisterMaintenanceHandler();
      Data().OnMetaStateChanged(static_cast<int32_t>(MetaState::Stopped));
      // The stop carries no reason, and Unknown leads DisconnectMessageFor to its default text
      // with the reconnect button.
      OnMetaDisconnect(Reason::Unknown, "no description");
      return;
    default:
      break;
  }
  Shared::Log::i("Network state changed to '{0}'", Meta2ClientProtocol::ClientToMetaServerProtocol::StateName(state));
  switch (state) {
    case MetaState::Active: OnEnterPlayer(); break;
    case MetaState::ProtocolMismatch: OnMetaInvalidProtocol(); break;
    default: break;
  }
}

void CoreLoopStateMachine::RegisterMaintenanceHandler() {
  MetaYalProtocol* protocol = Client::Network::MetaProtocol::Protocol();
  if (protocol == nullptr) return;
  // The date is taken and nothing else is done with it.
  protocol->Notifications.StartMaintenance.SetProcessor([](std::unique_ptr<Shared::ArvMeta::StartMaintenanceRequest>) {});
  // Set only once a processor is installed. After the early return above it stays false, and
  // UnregisterMaintenanceHandler then has nothing to undo.
  mMaintenanceHandlerRegistered = true;
}

// May be called repeatedly: the stop, the deferred handling and the destructor all do, and the
// flag turns the repeats into no-ops. It is cleared even when the protocol has already gone.
void CoreLoopStateMachine::UnregisterMaintenanceHandler() {
  if (!mMaintenanceHandlerRegistered) return;
  mMaintenanceHandlerRegistered = false;
  if (MetaYalProtocol* protocol = Client::Network::MetaProtocol::Protocol()) {
    protocol->Notifications.StartMaintenance.SetProcessor(nullptr);
  }
}

void CoreLoopStateMachine::OnMetaConnect() {
  // Comes before the data root is told, so the processor is in place while the services are
  // activated.
  RegisterMaintenanceHandler();
  Data().OnMetaStateChanged(static_cast<int32_t>(MetaState::Connected));
}

void CoreLoopStateMachine::OnEnterPlayer() {
  PlayerData().OnConnect();
  Client::Hooks::PushNotifications().OnConnect();
  // Only a player waiting in MetaServerConnect is moved to the lobby. In another state the connect
  // calls above are all that happens.
  if (CurrentStateType() == CoreLoopState::MetaServerConnect) {
    LoopWindows().OpenExclusive(LoopWindowIds::LoadingWindow);
    SwitchState(CoreLoopState::ArvLobby);
  }
}

void CoreLoopStateMachine::OnMetaDisconnect(Reason reason, const std::string& desc) {
  // One deferred handling per report: each gets its own identity.
  const uint64_t serial = ++mDisconnectSerial;
  // The reason and text are copied because the caller's string may be gone when this runs. Passing
  // this as the target lets the destructor cancel it. The first two reports become
  // OnMetaDisconnect2#1 and OnMetaDisconnect2#2, so the second does not share the first one's
  // identity.
  Client::Core::Director::Instance().GlobalScheduler().Schedule(
      Client::Core::ScheduleAction::Of(this, "OnMetaDisconnect2#" + std::to_string(serial),
                                       [this, reason, desc] { OnMetaDisconnect2(reason, desc); }),
      DISCONNECT_DELAY);
}

void CoreLoopStateMachine::OnMetaDisconnect2(Reason reason, const std::string& desc) {
  if (mSocialNetworks != nullptr) mSocialNetworks->OnMetaDisconnected();
  // Here true means go on with the common response. A state without the handler interface gets
  // that response; a state whose handler returns false takes the loss on itself, and the method
  // ends without a reconnect or message.
  bool handled = true;
  if (auto* handler = dynamic_cast<IMetaNetworkDisconnectHandler*>(CurrentState())) handled = handler->OnMetaDisconnect();
  Shared::Log::e("OnMetaDisconnect: {0}({1}) | {2}", ReasonName(reason), desc, handled);
  // The meta services left the protocol when it stopped (OnMetaStateChanged).
  UnregisterMaintenanceHandler();
  LoopWindows().DestroyTutorial();
  if (!handled) return;
  if (GameTime() - _lastUnpauseTime < _unpauseAutoReconnectDelay) {
    // The stamp is used up, so one resume grants one silent reconnect. Otherwise a connection that
    // keeps failing within the delay would be retried without the player seeing a message.
    _lastUnpauseTime = LOWEST_TIME;
    Reconnect();
  } else {
    ShowDisconnectMessage(reason, desc);
  }
}

void CoreLoopStateMachine::Reconnect() {
  // After the quit a reconnect (an alert's action as the windows are torn
  // down) does nothing: the teardown owns the windows and the data.
  if (CurrentStateType() == CoreLoopState::ApplicationQuit) return;
  // Windows, lobby actions and session data are all dropped before the switch, so the new start at
  // LoadExtraData does not meet leftovers of the old session.
  CoreLoopData& data = Data();
  data.isLobbyLoadedOnce = false;
  LoopWindows().ClearAll();
  LoopWindows().DestroyTutorial();
  data.ClearLobbyStartActions();
  data.Clear();
  SwitchState(CoreLoopState::LoadExtraData, true);
}

// Text comes back localized, while ButtonTerm is still a term that ShowDisconnectMessage
// localizes. The description is read only for a ban, where it is expected to hold the ban as JSON.
DisconnectMessage CoreLoopStateMachine::DisconnectMessageFor(Reason reason, const std::string& desc) {
  switch (reason) {
    case Reason::PlayerBanned: {
      std::string text;
      try {
        const std::optional<MetaBanData> ban = MetaBanData::Parse(desc);
        if (ban) {
          text = Client::Constants::GetLocalizedAlertMessage("errors/player_banned");
          text = Client::Hooks::ReplaceArgument(std::move(text), 0, ban->Reason);
          // A permanent ban ignores UnbanTime; otherwise the Unix time is converted and shown in
          // the player's local time.
          const std::string until =
              ban->Permanent ? Client::Hooks::Localize("errors/permanent_ban")
                             : Shared::UnixTime::UnixTimeToDateTime(ban->UnbanTime).ToLocalTime().ToString("G");
          text = Client::Hooks::ReplaceArgument(std::move(text), 1, until);
        }
      } catch (const std::exception& e) {
        Shared::Log::e("{0}", e.what());
      }
      // A missing ban and one that Parse rejects both arrive here with no text, so the player
      // still gets an alert, with the general error message.
      if (text.empty()) text = Client::Hooks::Localize("errors/unexpected_error_text");
      return {text, "button/close"};
    }
    case Reason::ServerShutdown:
      return {Client::Constants::GetLocalizedAlertMessage("errors/server_disconnect_text"), "build_in/retry_button_text"};
    case Reason::ConnectedFromOtherPlace:
      return {Client::Constants::GetLocalizedAlertMessage("errors/connected_from_other_device"), "button/close"};
    default:
      return {Client::Hooks::Localize("errors/server_connection_failed_text"), "errors/reconnect"};
  }
}

void CoreLoopStateMachine::ShowDisconnectMessage(Reason reason, const std::string& desc) {
  const DisconnectMessage message = DisconnectMessageFor(reason, desc);
  LoopWindows().OpenSpinnerAndClose();
  AlertRequest alert;
  alert.TitleTerm = "errors/server_connection_failed_title";
  alert.Title = Client::Hooks::Localize(alert.TitleTerm);
  alert.Text = message.Text;
  alert.Button = Client::Hooks::Localize(message.ButtonTerm);
  // The action is the same for every reason: a button labelled as close, for a ban or a login
  // elsewhere, also ends in Reconnect.
  alert.OnSubmit = [this] { Reconnect(); };
  LoopWindows().ShowAlert(alert);
}

void CoreLoopStateMachine::OnMetaInvalidProtocol() {
  Shared::Log::w("Wrong protocol!!!");
  AlertRequest alert;
  alert.TitleTerm = "errors/old_version_title";
  alert.Title = Client::Hooks::Localize(alert.TitleTerm);
  alert.Text = Client::Hooks::Localize("errors/old_version_text");
  alert.Button = Client::Hooks::Localize("button/download");
  // No reconnect is tried with a mismatched protocol: the store page opens and the loop goes back
  // to Loading behind it.
  alert.OnSubmit = [this] {
    LoopWindows().OpenStorePage();
    SwitchState(CoreLoopState::Loading);
  };
  LoopWindows().ShowAlert(alert);
}

bool CoreLoopStateMachine::IsConnectedAndBundlesLoaded() const {
  if (!Client::Network::MetaProtocol::IsConnected()) return false;
  auto* resources = Client::Resources::ResourceSystem::Instance();
  // The null test comes first, so the bundle queries run only on a live resource system. Both the
  // full game and the localization blob must be there.
  return resources != nullptr && resources->IsBundleBallAvailable("FULLGAME") &&
         resources->IsBundleBallAvailable(Client::Localization::LocalizationController::GetLocalizationBlobName());
}

// The loading window opens before the check, so it covers both ways out. The finish info is
// copied, so the pointer need only be valid during the call; null sends the parameters with their
// default FinishInfo.
void CoreLoopStateMachine::SwitchToAfterBattle(const Client::Battle::PlayerFinishBattleInfo* finishInfo) {
  LoopWindows().OpenExclusive(LoopWindowIds::LoadingWindow);
  if (!IsConnectedAndBundlesLoaded()) {
    SwitchState(CoreLoopState::Loading);
    return;
  }
  AfterBattleParameters parameters;
  if (finishInfo != nullptr) parameters.FinishInfo = *finishInfo;
  SwitchStateWithParameters(CoreLoopState::AfterBattle, parameters);
}

void CoreLoopStateMachine::SendFirstMainMenuEnter() {
  // Reports once per machine. The flag belongs to the machine and Reconnect does not set it again,
  // so entering the menu after a reconnect sends nothing.
  if (!_firstMainMenuEnter) return;
  _firstMainMenuEnter = false;
  Client::Hooks::CommonStatistic().GameLoaded();
}

// A failed part does not stop the others, so one run can log both missing missions and missing
// heroes. On false, the parts that did load are already installed, and the caller must treat the
// data as incomplete.
bool CoreLoopStateMachine::LoadResources() {
  auto* resources = Client::Resources::ResourceSystem::Instance();
  if (resources == nullptr) return false;
  CoreLoopData& data = Data();
  bool loaded = true;
  std::unique_ptr<Shared::Battle::Common::IMissionsData> missions = resources->LoadMissionData();
  if (auto* concrete = dynamic_cast<Shared::Battle::Common::MissionsData*>(missions.get())) {
    // Ownership is released only after the cast has succeeded, and a new owner takes the object at
    // once. If the cast fails, missions still owns the object and frees it.
    missions.release();
    data.SetMissionsData(std::unique_ptr<Shared::Battle::Common::MissionsData>(concrete));
  } else {
    Shared::Log::e("LoadResources: no mission data");
    loaded = false;
  }
  data.SetItemsDescriptions(resources->LoadInventoryData());
  data.SetPriceDescriptions(resources->LoadPricesData());
  data.SetStoreDescriptions(resources->LoadStoreData());
  data.SetMailMessagesDescriptions(resources->LoadMailMessagesDescriptions());
  auto heroes = resources->LoadUnitsDescriptions(HERO_DESCRIPTIONS_PATH);
  if (!heroes) {
    Shared::Log::e("LoadResources: no hero descriptions at {0}", HERO_DESCRIPTIONS_PATH);
    loaded = false;
  }
  data.SetHeroDescriptions(std::move(heroes));
  // These four are judged by reading back what the data root now holds. The heroes were tested
  // earlier because their pointer is moved away above.
  loaded = loaded && data.ItemsDescriptions() != nullptr && data.PriceDescriptions() != nullptr &&
           data.StoreDescriptions() != nullptr && data.MailMessagesDescriptions() != nullptr;
  return loaded;
}

void CoreLoopStateMachine::SetBattleStateMachine(std::unique_ptr<Client::Battle::BattleStateMachine> machine,
                                                 std::shared_ptr<BattleContext> context) {
  // The machine goes before the context it plays.
  mBattleStateMachine.reset();
  // The old machine is destroyed at once, so this must not be called from inside a running
  // battle's update; DestroyBattleState is the way for that. A null machine simply empties the
  // slot.
  mBattleStateMachine = std::move(machine);
  mBattleContext = std::move(context);
}

void CoreLoopStateMachine::DestroyBattleState() {
  if (mBattleStateMachine == nullptr) return;
  // A machine retired earlier in this frame goes now.
  mRetiredBattleStateMachine.reset();
  // Moved rather than destroyed, because the call may come from the battle itself; the next Update
  // frees it. Assigning the context below drops an earlier retired context, whose machine has gone
  // by then.
  mRetiredBattleStateMachine = std::move(mBattleStateMachine);
  mRetiredBattleContext = std::move(mBattleContext);
}

// Frees live and retired battles immediately instead of waiting for the next frame, so it must be
// called from outside a battle's own code.
void CoreLoopStateMachine::ReleaseBattles() {
  mRetiredBattleStateMachine.reset();
  mRetiredBattleContext.reset();
  SetBattleStateMachine(nullptr);
}

// Reached through the callback the constructor gave the data root. The language is marked dirty
// before the switch, so the states that follow can see it; unlike Reconnect, the data root is not
// cleared.
void CoreLoopStateMachine::OnLanguageChange() {
  LoopWindows().ClearSound();
  LoopWindows().ClearAll();
  PlayerData().SetLanguageDirty();
  SwitchState(CoreLoopState::LoadExtraData, false);
}

void CoreLoopStateMachine::setPlayerInfo(const Client::Auth::PlayerInfo& playerInfo, bool reloadIfDifferentAcc) {
  Client::CoreLoop::PlayerData& player = PlayerData();
  bool accountChanged = false;
  // Going from a valid account with key A to key B wipes the local data. A to A does not, and
  // neither does a first login, where the info held so far is not valid.
  if (player.PlayerInfo.IsValid() && player.PlayerInfo.AccountKey != playerInfo.AccountKey) {
    // The key a switch of accounts keeps outlives the switch's own wipe.
    const std::optional<std::string> replaced =
        Platform::Prefs::CredentialStore().Read(Client::PlayerPrefsKeys::REPLACED_ACCOUNT_KEY);
    player.WipeLocalData();
    Client::YALGameConfig::DeletePlayerPrefs();
    if (replaced) Platform::Prefs::CredentialStore().Write(Client::PlayerPrefsKeys::REPLACED_ACCOUNT_KEY, *replaced);
    Client::YALGameConfig::LoadConfig({}, false);
    accountChanged = true;
  }
  // Comes after the wipe, which would otherwise take the new info with it, and runs on both paths
  // so that the new info is always saved.
  player.ChangePlayerInfo(playerInfo);
  player.Save();
  if (accountChanged && reloadIfDifferentAcc) {
    LoopWindows().ClearAll();
    Data().Clear();
    SwitchState(CoreLoopState::Loading);
  }
}

void CoreLoopStateMachine::OnPlayerInfoChanged(const Client::Auth::PlayerInfo& playerInfo, bool shouldReload) {
  setPlayerInfo(playerInfo, shouldReload);
  if (auto* listener = dynamic_cast<IPlayerInfoListener*>(CurrentState())) {
    // The state is looked up after setPlayerInfo, which may have switched to Loading. In that case
    // neither state matches and no listener is told.
    if (CurrentStateType() == CoreLoopState::Authorization || CurrentStateType() == CoreLoopState::MetaServerConnect) {
      listener->PlayerInfoChanged();
    }
  }
}

void CoreLoopStateMachine::OnRestoreFailed(int32_t errorCode, const HttpClient::IResponse* response) {
  if (CurrentStateType() != CoreLoopState::Authorization) return;
  if (auto* listener = dynamic_cast<IPlayerInfoListener*>(CurrentState())) listener->OnRestoreFailed(errorCode, response);
}

void CoreLoopStateMachine::OnBindFailed() {
  // A bind failure that arrives after the loop has left these two states is dropped silently.
  if (CurrentStateType() != CoreLoopState::MetaServerConnect && CurrentStateType() != CoreLoopState::Authorization) return;
  if (auto* listener = dynamic_cast<IPlayerInfoListener*>(CurrentState())) listener->OnBindFailed();
}

// Takes the same path as a change of account: a valid account whose key differs from that of a
// default PlayerInfo has its local data wiped. No reload follows, so the caller has to move the
// loop on.
void CoreLoopStateMachine::Logout() { setPlayerInfo(Client::Auth::PlayerInfo{}, false); }

void CoreLoopStateMachine::RegisterAccountComplete(const Client::Auth::PlayerInfo& playerInfo) {
  // The info is stored and saved before the statistics hear of the registration.
  setPlayerInfo(playerInfo, false);
  Client::Hooks::MetricsService().RegisterUser(playerInfo.PlayerID);
  Client::Hooks::CommonStatistic().RegisterAccountCompleted(playerInfo.PlayerID);
}

void CoreLoopStateMachine::RegisterAccountFailed() { Client::Hooks::CommonStatistic().RegisterAccountFailed(); }

void CoreLoopStateMachine::LoginComplete(const std::string& address, const std::string& key,
                                         Client::Auth::PlayerInfo playerInfo) {
  // The stored key replaces whatever the answer carries, so setPlayerInfo compares equal keys and
  // a login never wipes the local data.
  playerInfo.AccountKey = PlayerData().PlayerInfo.AccountKey;
  setPlayerInfo(playerInfo, false);
  ServerInfo& server = PlayerData().MetaServerInfo;
  // Replaces the whole list, so the front address ConnectToMetaNetwork takes is the one from this
  // login.
  server.address = {address};
  server.ServerKey = key;
  Client::Hooks::CommonStatistic().LoginAccountCompleted(playerInfo.PlayerID);
}

}  // namespace Client::CoreLoop
