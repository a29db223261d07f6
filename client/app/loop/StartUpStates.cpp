/*
 * Takes the application from launch to the loading phase through three states, each of which ends
 * by switching to the next. They share the global YALGameConfig, which is loaded first without a
 * remote body and then again from the answers fetched over HTTP, so later steps must read it after
 * those loads. Request, SDK and alert callbacks carry the entry number they were made under and do
 * nothing once their state has been left or entered again. A failed fetch stays in the second
 * state and shows an alert whose button restarts the chain at the external configuration.
 */
#include "client/app/loop/StartUpStates.h"

#include <exception>

#include "battle/common/model/BattleModelIds.h"
#include "client/app/account/HttpClient.h"
#include "client/app/auth/AccountRestModels.h"
#include "client/app/director/Director.h"
#include "client/app/hooks/PlatformServices.h"
#include "client/app/hooks/Texts.h"
#include "client/app/localization/LocalizationController.h"
#include "client/app/loop/AuthorizationState.h"
#include "client/app/loop/ClientConstants.h"
#include "client/app/loop/LoopWindows.h"
#include "client/app/loop/SocialNetworks.h"
#include "client/app/network/TransportTrust.h"
#include "client/battle/world/ClientMessages.h"
#include "log/Log.h"
#include "log/setup/RegisterLogger.h"
#include "client/app/config/YALGameConfig.h"
#include "meta/models/CoopModels.h"
#include "net/transport/layers/MessageProtocol.h"
#include "platform/device/DeviceInfo.h"
#include "platform/json/Json.h"
#include "platform/loop/EngineLoop.h"

namespace Client::CoreLoop {

namespace {

const char* const LOADING_SCENE = "Loading";

// A service that was not installed counts as "no automatic run".
bool IsAutoRun() {
  const auto& isAutoRun = TheStartUpServices().IsAutoRun;
  return isAutoRun && isAutoRun();
}

bool HasReachability() {
  return Platform::Device::Device::Info().Reachability != Platform::Device::NetworkReachability::NotReachable;
}

}  // namespace

StartUpServices& TheStartUpServices() {
  static StartUpServices services;
  return services;
}

// Replaces the whole set and merges nothing: a service left empty in the new value is gone even if
// it was installed before.
void SetStartUpServices(StartUpServices services) { TheStartUpServices() = std::move(services); }

// The clear has to stay first, since after the registrations it would drop them; in front, it lets
// a repeated start-up begin from an empty factory.
void RegisterStartUpProtoModels() {
  Shared::Battle::Common::ClearProtoModelsHelper::ClearProtoModels();
  Shared::Battle::Common::RegistrateProtoModelsHelper::RegistrateProtoModels();
  Shared::Battle::Common::RegistrateProtoModelsHelperExt::RegistrateProtoModels();
  Client::Battle::Untrusted::ExtendProtoModelsHelper::ExtendProtoModels();
  Client::Battle::Untrusted::ExtendProtoModelsHelperBP::ExtendProtoModelsBP();
  Transport::Protocols::MessageProtocol::BinaryModels::Registrate();
  Shared::Meta::Common::RegistrateProtoModelsHelperExt::RegistrateProtoModels();
}

// --- Start ---

StartState::StartState(CoreLoopStateMachine* context)
    : BaseStateWithTimer<CoreLoopState>(context, "Client.CoreLoop.StartState", true) {}

// The machine is being destroyed with its states: it is not asked again.
StartState::~StartState() = default;

// Does the part of start-up that needs no SDK answer, then waits: the state moves on only when the
// metrics service calls back into ContinueEntering.
void StartState::Enter() {
  BaseStateWithTimer<CoreLoopState>::Enter();
  const uint64_t entry = ++mEntry;
  StartUpServices& services = TheStartUpServices();
  if (services.CheckDependencies) {
    services.CheckDependencies([](const std::string& status) {
      if (status != "available") {
        Shared::Log::e("Could not resolve all crash reporting dependencies: {0}", status);
        return;
      }
      // The status may arrive after Enter has returned, so the services are looked up again here
      // instead of capturing the local reference.
      if (TheStartUpServices().CreateCrashReportingApp) TheStartUpServices().CreateCrashReportingApp();
    });
  }
  // The configuration must come before the next two calls, as both the transport trust and the log
  // settings are read from it.
  Client::YALGameConfig::LoadConfig({}, false);
  Client::Network::ApplyTransportTrust(Client::YALGameConfig::Data());
  Client::Battle::RegisterLogger::init(Client::YALGameConfig::Data().ToLogSettings(), true);
  CoreLoopData& data = _context->Data();
  // Each entry replaces the player data; it has to exist before CreateStatistic and before
  // ContinueEntering, which both take it from here.
  data.PlayerData = std::make_unique<Client::CoreLoop::PlayerData>();
  if (services.CreateStatistic) services.CreateStatistic(*data.PlayerData);
  Client::Hooks::MetricsService().Init(Client::YALGameConfig::Data(), IsAutoRun(), [this, entry] {
    // Drops the answer if Start was entered again since the call or if the machine has moved to
    // another state; otherwise the set-up below would run twice or switch states from the wrong
    // place.
    if (entry != mEntry || _context->CurrentState() != this) return;
    ContinueEntering();
  });
}

void StartState::ContinueEntering() {
  StartUpServices& services = TheStartUpServices();
  if (services.CreatePushNotificationManager) services.CreatePushNotificationManager();
  Client::Hooks::HelpDesk().Init();
  // On a repeated start the context may still point at the object that the next line destroys, so
  // it is detached first. The comparison leaves a different implementation, installed by someone
  // else, alone.
  if (mSocialNetworks && _context->SocialNetworks() == static_cast<ICoreLoopSocialNetworks*>(mSocialNetworks.get())) _context->SetSocialNetworks(nullptr);
  // This state owns the object and the context gets only a raw pointer, so it must not be used
  // after this state is destroyed.
  mSocialNetworks = std::make_unique<Client::Social::SocialNetworks>(_context, &_context->PlayerData());
  _context->SetSocialNetworks(mSocialNetworks.get());
  if (services.StatisticsGateCreate) services.StatisticsGateCreate();
  Client::Localization::LocalizationController::InitLocalization();
  Client::Battle::RegisterLogger::SubscribeExceptionHooks();
  Client::Hooks::CommonStatistic().Start();
  RegisterStartUpProtoModels();
  if (services.CreateEventSystem) services.CreateEventSystem();
  // Kept last: the switch leaves this state, and the following states rely on the localization,
  // models and services set up above.
  _context->SwitchState(CoreLoopState::LoadExtraData);
}

// --- LoadExtraData ---

LoadExtraDataState::~LoadExtraDataState() { Unsubscribe(); }

// Zero means "no subscription", so this can be called repeatedly; Enter, Exit and the destructor
// all do.
void LoadExtraDataState::Unsubscribe() {
  if (mSceneLoaded != 0) Platform::Loop::Loop().RemoveSceneLoaded(mSceneLoaded);
  mSceneLoaded = 0;
}

void LoadExtraDataState::Enter() {
  BaseStateWithTimer<CoreLoopState>::Enter();
  // Raising the number makes IsCurrent false for every request and alert of an earlier entry.
  ++mEntry;
  mEntered = true;
  Unsubscribe();
  // Subscribed before the scene is requested, so that its load event cannot be missed.
  mSceneLoaded = Platform::Loop::Loop().AddSceneLoaded(
      [this](const std::string& name, Platform::Loop::LoadSceneMode) { OnSceneLoaded(name); });
  Platform::Loop::Loop().LoadScene(LOADING_SCENE, Platform::Loop::LoadSceneMode::Single);
}

// Waits for the loading scene. If another scene finishes first, for example one requested before a
// reconnect, the loading scene is requested again and the fetch does not begin until it arrives.
void LoadExtraDataState::OnSceneLoaded(const std::string& scene) {
  if (scene != LOADING_SCENE) {
    Platform::Loop::Loop().LoadScene(LOADING_SCENE, Platform::Loop::LoadSceneMode::Single);
    return;
  }
  LoopWindows().ShowFakeWindow();
  fakeLoadingWindow = true;
  LoadExternalConfig();
}

// Only top-level names are listed. A body of {"b":1,"a":2} gives "13 bytes, keys: a, b"; text that
// does not parse is reported as "(not JSON)" instead of throwing, so logging cannot stop the load.
std::string LoadExtraDataState::DescribeConfigBody(std::string_view body) {
  std::string keys;
  try {
    const Platform::Json::Value root = Platform::Json::Parse(body);
    if (root.is_object()) {
      for (auto it = root.begin(); it != root.end(); ++it) {
        if (!keys.empty()) keys += ", ";
        keys += it.key();
      }
    } else {
      keys = "(not an object)";
    }
  } catch (const std::exception&) {
    keys = "(not JSON)";
  }
  return std::to_string(body.size()) + " bytes, keys: " + keys;
}

// First link of the fetch chain and the point every retry returns to. With no address set it
// passes straight to the alternative, and if that is empty too, start-up goes on with the
// configuration already loaded.
void LoadExtraDataState::LoadExternalConfig() {
  const std::string url = Client::YALGameConfig::Data().externalConfigURL;
  if (url.empty()) {
    LoadExternalConfigAlt();
    return;
  }
  Shared::Log::i("Load external config begin ...");
  const uint64_t entry = mEntry;
  HttpClient::HttpClient::Instance().sendGET(url, std::nullopt, [this, entry](const HttpClient::IResponse& response) {
    if (IsCurrent(entry)) OnExternalConfig(response, false);
  });
}

void LoadExtraDataState::LoadExternalConfigAlt() {
  const std::string url = Client::YALGameConfig::Data().externalConfigAlternativeURL;
  if (url.empty()) {
    OnConfigLoaded();
    return;
  }
  Shared::Log::i("Load alt external config begin ...");
  const uint64_t entry = mEntry;
  HttpClient::HttpClient::Instance().sendGET(url, std::nullopt, [this, entry](const HttpClient::IResponse& response) {
    if (IsCurrent(entry)) OnExternalConfig(response, true);
  });
}

// Handles both sources; the flag selects the log texts and prevents a failed alternative from
// being tried again.
void LoadExtraDataState::OnExternalConfig(const HttpClient::IResponse& response, bool alternative) {
  Shared::Log::i(alternative ? "Load alt external config end" : "Load external config end");
  const std::string error = response.getError();
  if (error.empty()) {
    const std::string body = response.getContent();
    // The body carries keys and addresses: only its size and keys are logged.
    Shared::Log::d("External config: {0}", DescribeConfigBody(body));
    Client::YALGameConfig::LoadConfig(body, false);
    // The log settings are applied a second time because the body just loaded may have changed
    // them.
    Client::Battle::RegisterLogger::init(Client::YALGameConfig::Data().ToLogSettings(), false);
    OnConfigLoaded();
    return;
  }
  const int64_t status = response.getStatusCode();
  Shared::Log::e("HTTP Error occured, {0} - {1}", status, error);
  // Slot 0 takes the status and slot 1 the error, so status 404 with error "Not Found" on the
  // first source reads "externalCfg.load | 404-Not Found".
  const std::string reason = Client::Hooks::ReplaceArgument(
      Client::Hooks::ReplaceArgument(alternative ? "externalAltCfg.load | {0}-{1}" : "externalCfg.load | {0}-{1}", 0,
                                     std::to_string(status)),
      1, error);
  // The user sees an error only when nothing is left to try: the alternative itself failed, or
  // none is configured.
  if (alternative || Client::YALGameConfig::Data().externalConfigAlternativeURL.empty()) {
    ShowErrorOnLoadConfig(reason);
  } else {
    LoadExternalConfigAlt();
  }
}

// Chooses between normal start-up and the maintenance notice. It runs after the external
// configuration has been applied, so that body can switch maintenance on by setting
// maintenanceJsonURL.
void LoadExtraDataState::OnConfigLoaded() {
  _context->PlayerData().SetDeviceLocation({}, {}, {}, {}, 0.0f, 0.0f, {});
  const Client::YALGameConfig& config = Client::YALGameConfig::Data();
  const uint64_t entry = mEntry;
  if (config.maintenanceJsonURL.empty()) {
    // With build version 1.2 the path becomes "/clientconfig?version=1.2" on the authorization
    // server.
    const std::string url = config.authServerAddress + "/clientconfig?version=" + config.buildVersion;
    HttpClient::HttpClient::Instance().sendGET(url, std::nullopt,
                                               [this, entry, url](const HttpClient::IResponse& response) {
                                                 if (IsCurrent(entry)) OnClientConfig(response, url);
                                               });
  } else {
    HttpClient::HttpClient::Instance().sendGET(config.maintenanceJsonURL, std::nullopt,
                                               [this, entry](const HttpClient::IResponse& response) {
                                                 if (IsCurrent(entry)) OnMaintenance(response);
                                               });
  }
}

void LoadExtraDataState::OnClientConfig(const HttpClient::IResponse& response, const std::string& url) {
  const std::string error = response.getError();
  if (error.empty()) {
    const std::string body = response.getContent();
    // An empty body without an error is accepted: the configuration stays as it is and start-up
    // continues to Init.
    if (!body.empty()) {
      Shared::Log::d("Client config: {0}", DescribeConfigBody(body));
      Client::YALGameConfig::LoadConfig(body, true);
    }
    _context->SwitchState(CoreLoopState::Init);
    return;
  }
  Shared::Log::e("HTTP error - receiving clientCfg: {0}", url);
  ShowErrorOnLoadConfig(Client::Hooks::ReplaceArgument(
      Client::Hooks::ReplaceArgument("clientCfg.load | {0}-{1}", 0, std::to_string(response.getStatusCode())), 1,
      error));
}

// There is no way from here to Init. The notice holds the user until a later pass through
// LoadExternalConfig yields a configuration without a maintenance address.
void LoadExtraDataState::OnMaintenance(const HttpClient::IResponse& response) {
  Client::NetworkModels::MaintenanceData notice;
  const std::string body = response.getContent();
  if (!body.empty()) {
    try {
      notice = Client::NetworkModels::MaintenanceData::FromJson(body);
    } catch (const std::exception& e) {
      // An unreadable notice still holds start-up: it shows without text.
      Shared::Log::e("LoadExtraDataState: the maintenance notice does not read: {0}", e.what());
    }
  }
  AlertRequest alert;
  alert.Text = AuthorizationState::MaintenanceText(notice);
  alert.Button = notice.button;
  alert.BootScreen = true;
  alert.AnimationState = 2;
  const uint64_t entry = mEntry;
  // Submitting does not fetch at once but schedules the fetch with a delay of 3.0. The entry is
  // checked on submit and again when the action runs, since the state can be left in between.
  alert.OnSubmit = [this, entry] {
    if (!IsCurrent(entry)) return;
    Client::Core::Director::Instance().GlobalScheduler().Schedule(
        Client::Core::ScheduleAction::Of(this, "LoadExternalConfig",
                                         [this, entry] {
                                           if (IsCurrent(entry)) LoadExternalConfig();
                                         }),
        3.0);
  };
  LoopWindows().ShowAlert(alert);
}

void LoadExtraDataState::ShowErrorOnLoadConfig(const std::string& reason) {
  AlertRequest alert;
  alert.TitleTerm = "build_in/alert_title";
  alert.Title = Client::Hooks::Localize(alert.TitleTerm);
  // The reason is shown only when the device reports a network; without one the user gets the
  // plain no-internet text.
  alert.Text = HasReachability()
                   ? Client::Hooks::ReplaceArgument(Client::Hooks::Localize("build_in/load_unknown_bundles_error"), 0, reason)
                   : Client::Hooks::Localize("build_in/no_internet_error");
  alert.Button = Client::Hooks::Localize("build_in/retry_button_text");
  alert.BootScreen = true;
  alert.AnimationState = -1;
  const uint64_t entry = mEntry;
  alert.OnSubmit = [this, entry] {
    // Restarts from the external configuration whichever request failed, so a client configuration
    // error also fetches the earlier bodies again.
    if (IsCurrent(entry)) LoadExternalConfig();
  };
  LoopWindows().ShowAlert(alert);
}

// Undoes everything that could call back into this state: the flag silences pending requests and
// alerts, then the scene subscription and the delayed maintenance retry are removed.
void LoadExtraDataState::Exit() {
  fakeLoadingWindow = false;
  mEntered = false;
  Unsubscribe();
  if (Client::Core::Director::Exists()) Client::Core::Director::Instance().GlobalScheduler().UnscheduleAllByTarget(this);
  BaseStateWithTimer<CoreLoopState>::Exit();
}

// --- Init ---

void InitState::Enter() {
  BaseStateWithTimer<CoreLoopState>::Enter();
  Client::YALGameConfig& config = Client::YALGameConfig::Data();
  // The gate is created in Start but initialised only here, because its address and key may come
  // from the remote configuration.
  if (TheStartUpServices().StatisticsGateInitialize) {
    TheStartUpServices().StatisticsGateInitialize(config.statisticsGateURL, config.statisticsGateAPIKey);
  }
  ScreenSettings& screen = ScreenSettings::Current();
  screen.TargetFrameRate = GetTargetFps(config);
  screen.VSyncCount = 0;
  screen.SleepTimeout = ScreenSettings::SystemSetting;
  _context->SwitchState(CoreLoopState::Loading);
}

// Without current loop data the device decides too, just as in a first session, and the result
// overwrites the stored choice.
int32_t InitState::GetTargetFps(Client::YALGameConfig& config) {
  CoreLoopData* data = CoreLoopData::Current();
  if (data != nullptr && !data->IsFirstSession()) {
    return config.fps60.Value() ? Client::Constants::HIGH_FPS : Client::Constants::STANDARD_FPS;
  }
  const Platform::Device::DeviceInfo device = Platform::Device::Device::Info();
#ifndef NDEBUG
  Shared::Log::w("Device info systemMemorySize - '{0}'; graphicsShaderLevel - '{1}'", device.SystemMemorySizeMb,
                 device.GraphicsShaderLevel);
#endif
  // Both limits are exclusive: level 50 with 3001 MB gets the high rate, while level 49 or exactly
  // 3000 MB gets the standard one.
  const bool high = device.GraphicsShaderLevel > 49 && device.SystemMemorySizeMb > 3000;
  config.fps60.SetValue(high);
  return high ? Client::Constants::HIGH_FPS : Client::Constants::STANDARD_FPS;
}

}  // namespace Client::CoreLoop
