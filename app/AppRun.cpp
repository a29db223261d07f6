#include "app/AppRun.h"

#include "app/ReplayTools.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "client/app/account/HttpClient.h"
#include "client/app/core/CoreLoopData.h"
#include "client/app/director/Director.h"
#include "client/app/hooks/PlatformServices.h"
#include "client/app/inventory/MissionsSubService.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/auth/AccountRestModels.h"
#include "client/app/hooks/Texts.h"
#include "client/app/localization/LocalizationController.h"
#include "client/app/loop/ApplicationQuitState.h"
#include "client/app/loop/ArvLobbyState.h"
#include "battle/common/model/BattleModelIds.h"
#include "client/app/loop/BattleContexts.h"
#include "client/battle/session/BattleStateMachine.h"
#include "testing/battle/SessionRig.h"
#include "client/app/loop/CoreLoopHost.h"
#include "client/app/loop/StartUpStates.h"
#include "client/app/network/MetaProtocol.h"
#include "client/app/resources/FileCaches.h"
#include "client/app/resources/ResourceSystem.h"
#include "client/services/sdk/Halvo.h"
#include "client/services/statistics/Statistic.h"
#include "client/services/statistics/StatisticsGate.h"
#include "log/Log.h"
#include "log/setup/PersistentDataPath.h"
#include "log/setup/RegisterLogger.h"
#include "log/setup/YALGameConfig.h"
#include "meta/database/MetaRecordRegistration.h"
#include "meta/models/CoopModels.h"
#include "net/models/NetModels.h"
#include "net/transport/layers/MessageProtocol.h"
#include "platform/device/Application.h"
#include "platform/json/Json.h"
#include "platform/loop/EngineLoop.h"
#include "platform/prefs/CredentialStore.h"
#include "platform/prefs/Preferences.h"
#include "platform/resources/BuiltInResources.h"
#include "platform/ads/AdMediation.h"
#include "platform/sdk/HalvoSdk.h"
#include "testing/app/AccountServiceDouble.h"
#include "testing/app/AssetHostDouble.h"
#include "testing/app/MetaServerDouble.h"
#include "client/ui/screens/ClientScreens.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/ArvWindowResourceHelper.h"
#include "client/ui/framework/CustomEventSystem.h"
#include "client/ui/framework/FrameworkWindows.h"
#include "client/ui/framework/LoadingWindows.h"
#include "client/ui/framework/UILoopWindows.h"
#include "client/ui/framework/UITime.h"
#include "client/ui/store/RewardedVideo.h"
#include "client/ui/tutorial/ConfigurableTutorial.h"
#include "client/ui/tutorial/TutorialWindows.h"
#include "devtools/battletests/BattleTestPages.h"
#include "devtools/cheats/LobbyCheatsWindow.h"

namespace ClientApp {

namespace {

namespace fs = std::filesystem;
using Client::CoreLoop::CoreLoopState;

constexpr int EXIT_DONE = 0;
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_BAD_CONTENT = 3;
constexpr const char* BUILD_VERSION = "1.0.0";
// The demo's own ad mediation key; only the configuration hands it on.
constexpr const char* DEMO_AD_APP_KEY = "demo-ad-key-5f3e9c";

// The run's lines: stdout unless the options send them elsewhere.
std::FILE*& LinesOut() {
  static std::FILE* out = stdout;
  return out;
}

void Line(const std::string& text) {
  std::fputs((text + "\n").c_str(), LinesOut());
  std::fflush(LinesOut());
}

bool WriteText(const fs::path& path, const std::string& text) {
  std::error_code error;
  fs::create_directories(path.parent_path(), error);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out);
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<uint8_t> ReadBytes(const fs::path& path) {
  const std::string text = ReadText(path);
  return std::vector<uint8_t>(text.begin(), text.end());
}

// A fresh folder under the system's temporary folder.
std::optional<fs::path> MakeTempFolder() {
  std::string pattern = (fs::temp_directory_path() / "client-app-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return std::nullopt;
  return fs::path(pattern);
}

// The account service double keeps its accounts in the data folder between
// runs, as the real service would keep them: in a credential store of its
// own (owner-only file), apart from the client's.
const char* const ACCOUNTS_FOLDER = "account-service-double";
const char* const ACCOUNTS_ENTRY = "accounts";

void LoadAccounts(Testing::App::AccountServiceDouble& service, const fs::path& folder) {
  Platform::Prefs::FileCredentialStore store(folder.string());
  const std::optional<std::string> text = store.Read(ACCOUNTS_ENTRY);
  if (!text) return;
  try {
    const Platform::Json::Value root = Platform::Json::Parse(*text);
    for (const auto& entry : root.at("accounts")) {
      Testing::App::AccountServiceDouble::Account account;
      account.PlayerId = entry.at("playerId").get<int64_t>();
      account.AccountKey = entry.at("accountKey").get<std::string>();
      for (const auto& [platform, id] : entry.at("socialIds").items()) account.SocialIds[platform] = id.get<std::string>();
      service.RestoreAccount(account);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "client: the account double's store does not read (%s); it starts empty\n", e.what());
  }
}

void SaveAccounts(const Testing::App::AccountServiceDouble& service, const fs::path& folder) {
  Platform::Json::Value accounts = Platform::Json::Value::array();
  for (const auto& account : service.Accounts()) {
    accounts.push_back({{"playerId", account.PlayerId},
                        {"accountKey", account.AccountKey},
                        {"socialIds", account.SocialIds}});
  }
  Platform::Prefs::FileCredentialStore store(folder.string());
  if (!store.Write(ACCOUNTS_ENTRY, Platform::Json::Value{{"accounts", accounts}}.dump())) {
    std::fprintf(stderr, "client: the account double's store was not written: %s\n", store.LastError().c_str());
  }
}

// The first mission of the first chapter of the first block, with its
// chapter (the act the start request names); empty without one.
struct StoryStart {
  std::string ActUid;
  std::string MissionUid;
};

StoryStart FirstStoryMission(const Client::CoreLoop::CoreLoopData& data) {
  const auto* missions = data.MissionsData();
  const auto* blocks = missions != nullptr ? missions->DifficultiesList() : nullptr;
  if (blocks == nullptr) return {};
  for (const auto& block : *blocks) {
    if (block == nullptr) continue;
    for (const auto& chapter : block->ChaptersInfoList) {
      if (chapter != nullptr && !chapter->MissionsInfo.empty() && chapter->MissionsInfo.front() != nullptr) {
        return StoryStart{chapter->Uid, chapter->MissionsInfo.front()->Uid};
      }
    }
  }
  return {};
}

// The client's windows for the loop, with what the scripted player needs:
// every alert reported as it is shown, and the last one's button pressed on
// the screen that shows it.
class RunWindows final : public Client::CoreLoop::ILoopWindows {
 public:
  using Alert = Client::CoreLoop::AlertRequest;
  explicit RunWindows(Client::UI::UILoopWindows& windows) : mWindows(windows) {
    mPrevious = Client::CoreLoop::SetLoopWindows(this);
  }
  ~RunWindows() override { Client::CoreLoop::SetLoopWindows(mPrevious); }
  RunWindows(const RunWindows&) = delete;
  RunWindows& operator=(const RunWindows&) = delete;

  std::function<void(const Alert&)> OnAlert;

  // Presses the last alert's button; false when none is waiting.
  bool PressAlert() {
    if (!mAlertWaiting) return false;
    mAlertWaiting = false;
    if (Client::UI::FakeLoadingWindow* boot = mWindows.BootScreen(); boot != nullptr && mOnBootScreen) {
      boot->OnAlertButtonClick();
      return true;
    }
    // The popup's own button: its action, then the popup goes.
    std::function<void()> submit = std::move(mSubmit);
    mSubmit = nullptr;
    if (submit) submit();
    mWindows.Close(Client::CoreLoop::LoopWindowIds::AlertWindow);
    return true;
  }
  bool AlertWaiting() const { return mAlertWaiting; }

  void ShowAlert(const Alert& alert) override {
    Remember(alert.OnSubmit, alert.BootScreen || !mWindows.HasWindowManager());
    mWindows.ShowAlert(alert);
    if (OnAlert) OnAlert(alert);
  }
  void ShowMaintenancePopup(const std::string& text, const std::string& button,
                            std::function<void()> onSubmit) override {
    Remember(onSubmit, !mWindows.HasWindowManager());
    mWindows.ShowMaintenancePopup(text, button, std::move(onSubmit));
    if (OnAlert) {
      Alert alert;
      alert.TitleTerm = "maintenance";
      alert.Text = text;
      alert.Button = button;
      OnAlert(alert);
    }
  }
  void OpenExclusive(int32_t windowId) override { mWindows.OpenExclusive(windowId); }
  void Close(int32_t windowId) override { mWindows.Close(windowId); }
  bool IsOpen(int32_t windowId) override { return mWindows.IsOpen(windowId); }
  void ClearAll() override { mWindows.ClearAll(); }
  void OpenSpinnerAndClose() override { mWindows.OpenSpinnerAndClose(); }
  void ResetJoysticks() override { mWindows.ResetJoysticks(); }
  bool BackKeyDown() override { return mWindows.BackKeyDown(); }
  bool IsInputBlocked() override { return mWindows.IsInputBlocked(); }
  bool IsTutorialRunning() override { return mWindows.IsTutorialRunning(); }
  void DestroyTutorial() override { mWindows.DestroyTutorial(); }
  void OpenStorePage() override { mWindows.OpenStorePage(); }
  void ClearSound() override { mWindows.ClearSound(); }
  void ClearSoundSources() override { mWindows.ClearSoundSources(); }
  void ShowFakeWindow() override { mWindows.ShowFakeWindow(); }
  bool HasWindowManager() override { return mWindows.HasWindowManager(); }
  void CreateManagers() override { mWindows.CreateManagers(); }
  void CloseAll(bool force) override { mWindows.CloseAll(force); }
  void MoveToPosition(int32_t windowId, int32_t position) override { mWindows.MoveToPosition(windowId, position); }
  std::vector<Client::CoreLoop::OpenWindow> OpenWindowsFromTop() override { return mWindows.OpenWindowsFromTop(); }
  void ShowDialog(const Client::CoreLoop::DialogRequest& dialog) override { mWindows.ShowDialog(dialog); }
  void ShowLobbyCheats() override { mWindows.ShowLobbyCheats(); }
  void CreateAndSyncTutorial() override { mWindows.CreateAndSyncTutorial(); }
  void InitCustomInput() override { mWindows.InitCustomInput(); }
  void PlayMenuTrack() override { mWindows.PlayMenuTrack(); }

 private:
  void Remember(const std::function<void()>& submit, bool onBootScreen) {
    mSubmit = submit;
    mOnBootScreen = onBootScreen;
    mAlertWaiting = true;
  }
  Client::UI::UILoopWindows& mWindows;
  Client::CoreLoop::ILoopWindows* mPrevious = nullptr;
  std::function<void()> mSubmit;
  bool mOnBootScreen = false;
  bool mAlertWaiting = false;
};

// The open windows by their catalogue names, bottom first.
std::string OpenWindowNames() {
  std::string names;
  Client::UI::ArvWindowManager* m = Client::UI::ArvWindowManager::Instance();
  if (m == nullptr) return names;
  for (Client::UI::ArvBaseWindow* w : m->OpenedWindows()) {
    if (w == nullptr || w->settings == nullptr) continue;
    if (!names.empty()) names += ' ';
    names += w->settings->name;
  }
  return names;
}

// Everything a run installs process-wide, restored in reverse order.
struct Installed {
  Platform::Loop::EngineLoop* PreviousLoop = nullptr;
  Platform::Prefs::IPreferences* PreviousPrefs = nullptr;
  Platform::Prefs::ICredentialStore* PreviousCredentials = nullptr;
  Platform::Device::ApplicationInfo PreviousInfo;
};

}  // namespace

bool RegisterModels() {
  // Data-file records of the layers above the battle descriptions join the
  // process-wide list before anything reads a data file.
  const bool registered = Shared::CommonData::Yal::RegisterMetaRecords();
  // The protocol models: the network stack's rows of the battle model
  // table, the table into the model factory, then the older protocol's
  // Message; and their printed names.
  Shared::Protocol::RegisterNetModelNames();
  Shared::Protocol::RegisterNetBattleModels();
  Shared::Battle::Common::RegistrateProtoModelsHelper::RegistrateProtoModels();
  Shared::Battle::Common::RegistrateProtoModelsHelperExt::RegistrateProtoModels();
  Transport::Protocols::MessageProtocol::BinaryModels::Registrate();
  // The co-op battle models of the meta layer come last, under their fixed ids.
  Shared::Meta::Common::RegistrateProtoModelsHelperExt::RegistrateProtoModels();
  return registered;
}

int RunApp(const AppOptions& options) {
  const auto started = std::chrono::steady_clock::now();
  LinesOut() = options.Output != nullptr ? options.Output : stdout;
  const fs::path packaged = options.BuildFolder / "packaged";
  const fs::path server = options.BuildFolder / "bundles-server";
  std::error_code error;
  if (!fs::is_directory(packaged / "ResourcesBuild", error) || !fs::is_directory(server, error)) {
    std::fprintf(stderr, "client: no packaged content under '%s' (build the content_package target)\n",
                 options.BuildFolder.string().c_str());
    return EXIT_BAD_CONTENT;
  }

  // The data folder: kept when named, else fresh and removed at the end.
  fs::path data;
  std::optional<fs::path> temporary;
  if (options.DataDir) {
    data = fs::absolute(*options.DataDir, error);
    fs::create_directories(data, error);
    if (error) {
      std::fprintf(stderr, "client: the data folder '%s' cannot be made: %s\n", options.DataDir->c_str(),
                   error.message().c_str());
      return EXIT_FAILED;
    }
  } else {
    temporary = MakeTempFolder();
    if (!temporary) {
      std::fprintf(stderr, "client: no temporary data folder could be made\n");
      return EXIT_FAILED;
    }
    data = *temporary;
  }

  // --- the doubles on loopback ---
  Testing::App::AssetHostDouble assets;
  std::unique_ptr<Testing::App::AccountServiceDouble> account;
  std::unique_ptr<Testing::App::MetaServerDouble> meta;
  for (const auto& entry : fs::recursive_directory_iterator(server, error)) {
    if (!entry.is_regular_file()) continue;
    assets.Put("/" + fs::relative(entry.path(), server).generic_string(), ReadBytes(entry.path()));
  }
  // The remote configuration carries the ad mediation service's application
  // key, as a published one would: the client reads it from there only.
  assets.Put("/config/remote.json",
             R"({"buildVersion":")" + std::string(BUILD_VERSION) + R"(","adMediationAppKey":")" + DEMO_AD_APP_KEY + R"("})",
             "application/json");
  std::string authServer = assets.BaseUrl();
  if (options.Offline) {
    // Only this host runs: the client configuration is here, the account
    // service's calls are refused as an unreachable server's would be, with
    // the error object of the service's refusals (the client reads one from
    // every refusal before it goes on offline).
    assets.Put("/clientconfig", "{}", "application/json");
    Client::NetworkModels::ErrorResponseData refusal;
    refusal.errorText = "the account service is out of reach";
    for (const char* path : {"/create", "/login", "/getorcreate/googleplay", "/getorcreate/gamecenter",
                             "/bind/googleplay", "/bind/gamecenter"}) {
      assets.SetScript(path, {Testing::App::AssetHostDouble::Fault::Status, 400, -1}, refusal.ToJson());
    }
  } else {
    meta = std::make_unique<Testing::App::MetaServerDouble>();
    if (options.ScriptMeta) options.ScriptMeta(*meta);
    if (!meta->Start()) {
      std::fprintf(stderr, "client: the meta server double did not start\n");
      return EXIT_FAILED;
    }
    account = std::make_unique<Testing::App::AccountServiceDouble>();
    Testing::App::MetaServerDouble* metaServer = meta.get();
    account->SetMeta(meta->ClientAddress(), [metaServer] { return metaServer->IssueKey(); });
    account->SetClientConfig("{}");
    LoadAccounts(*account, data / ACCOUNTS_FOLDER);
    authServer = account->BaseUrl();
  }

  // --- the platform: loop, scenes, data folder, preferences, built-ins ---
  Installed installed;
  Platform::Loop::EngineLoop loop;
  installed.PreviousLoop = Platform::Loop::SetLoop(&loop);
  for (const char* scene : {"Boot", "Loading", "startup", "BattleLoading"}) loop.AddBuildScene(scene);
  Platform::Prefs::JsonFilePreferences prefs((data / "prefs.json").string());
  Platform::Prefs::FileCredentialStore credentials(data.string());
  installed.PreviousPrefs = Platform::Prefs::SetPreferences(&prefs);
  installed.PreviousCredentials = Platform::Prefs::SetCredentialStore(&credentials);
  installed.PreviousInfo = Platform::Device::Application::Info();
  Platform::Device::ApplicationInfo info = installed.PreviousInfo;
  info.PersistentDataPath = data.string();
  info.StreamingAssetsPath = packaged.string();
  Platform::Device::Application::SetInfo(info);
  Client::PersistentDataPath::SetPersistentDataPath(data.string());
  Client::Resources::ResourceFilesCache::InitWithRoot((data / "ArchivesCache").string());
  const fs::path builtIn = data / "builtin";
  WriteText(builtIn / "YALConfig" / "config.json",
            R"({"authServerAddress":")" + authServer + R"(","bundlesURL":")" + assets.BaseUrl() +
                R"(","externalConfigURL":")" + assets.BaseUrl() + R"(/config/remote.json","buildVersion":")" +
                BUILD_VERSION + R"(","offlineMode":)" + (options.Offline ? "true" : "false") +
                R"(,"developersBuild":)" + (options.DevelopersBuild ? "true" : "false") + "}");
  // The built-in language list; the texts come with the bundles.
  WriteText(builtIn / "I2LanguagesCore.json", R"({"language":"English","code":"en","terms":{}})");
  Platform::Resources::BuiltInResources::SetRoot(builtIn.string());
  Client::YALGameConfig::ForgetBuiltInText();
  if (!Client::YALGameConfig::Data().currentLanguage.Value().size()) {
    Client::YALGameConfig::Data().currentLanguage.SetValue("English");
  }
  Client::Core::Director::DestroyInstance();
  Client::Core::Director::Instance();

  // --- the services above the application core ---
  ArvMeta::RegisterInventoryServices();
  // The ad mediation service: the scripted one of the platform layer, with
  // a video always loaded that ends rewarded; it runs on the loop's frames.
  Platform::Ads::FakeAdMediation ads;
  Client::UI::IronSourceHelper::Instance().Reset();
  Client::UI::IronSourceHelper::SetService(&ads);
  Platform::Sdk::HalvoSdk::Reset();
  Platform::Sdk::HalvoSdkScript sdkScript;
  // The consent page shows and the player accepts it two frames later.
  sdkScript.Consent = Platform::Sdk::ConsentScript::AcceptAfterFrames;
  sdkScript.Frames = 2;
  Platform::Sdk::HalvoSdk::SetScript(sdkScript);
  Services::Halvo::Halvo halvo;
  Client::Hooks::IMetricsService* previousMetrics = Client::Hooks::SetMetricsService(&halvo);
  // The windows' texts: the loaded language sources (the built-in one, then
  // the bundles' once they load).
  Client::Localization::LocalizationController::InstallTexts();
  std::unique_ptr<Services::Statistics::Statistic> statistic;
  Client::Hooks::ICommonStatistic* previousStatistic = nullptr;
  bool statisticInstalled = false;
  Client::CoreLoop::StartUpServices services;
  services.CreateStatistic = [&](Client::CoreLoop::PlayerData& player) {
    Services::Statistics::StatisticSources sources;
    sources.PlayerId = [&player] { return player.PlayerID(); };
    statistic = std::make_unique<Services::Statistics::Statistic>(std::move(sources));
    Client::Hooks::ICommonStatistic* before = Client::Hooks::SetCommonStatistic(statistic.get());
    if (!statisticInstalled) previousStatistic = before;
    statisticInstalled = true;
  };
  services.StatisticsGateCreate = [] { Services::Statistics::StatisticsGate::Create(); };
  services.StatisticsGateInitialize = [](const std::string& url, const std::string& key) {
    Services::Statistics::StatisticsGate::Initialize(url, key);
  };
  Client::CoreLoop::SetStartUpServices(services);
  Client::CoreLoop::ApplicationQuitState::SetStatisticsGateClear([] { Services::Statistics::StatisticsGate::Clear(); });

  // --- the windows: the client's own over the window framework; every
  // alert is reported; the download question is answered ---
  Client::UI::UITime::Reset();
  Client::UI::ArvWindowManager::ResetClickLock();
  Client::UI::CustomEventSystem::Destroy();
  // The framework's windows with the meta screens' and the tutorial's, and
  // the cheat menu only where the built-in configuration allows it.
  const bool developers = options.DevelopersBuild;
  Client::UI::ArvWindowManager::SetCatalogueLoader([developers](const std::string&) {
    auto settings = std::make_unique<Client::UI::ArvWindowSettings>();
    Client::UI::TutorialWindows::AddTo(*settings);
    if (developers) Devtools::BattleTests::BattleTestPages::AddTo(*settings);
    Client::UI::ClientScreens::AddTo(*settings);
    return settings;
  });
  auto uiResources = std::make_unique<Client::UI::ArvWindowResourceHelper>();
  Client::UI::UILoopWindows clientWindows(nullptr, nullptr);
  Client::UI::ConfigurableTutorial::InstallHooks(clientWindows);
  if (developers) Devtools::Cheats::CheatWindows::InstallHooks(clientWindows);
  if (!options.TutorialFolder.empty()) {
    Client::UI::ConfigurableTutorial::SetAssetSource(
        Client::UI::ConfigurableTutorial::FolderSource(options.TutorialFolder.string()));
  }
  RunWindows windows(clientWindows);
  bool screensInstalled = false;
  bool failed = false;
  // An alert the scripted player answers with its button.
  bool downloadAsked = false;
  // The battle result's reply (online): one line, and the run goes on only
  // when the meta server took it.
  int32_t resultsAnswered = 0;
  // Set once the run is over: what the states show while the tear-down
  // stops them is no step of the run.
  bool over = false;
  windows.OnAlert = [&](const Client::CoreLoop::AlertRequest& alert) {
    if (over) return;
    // The download question and a developers build's custom settings at
    // the first authorization: the player takes what is offered.
    if (alert.TitleTerm == "build_in/download_title") {
      downloadAsked = true;
      return;
    }
    if (alert.TitleTerm == "Select custom settings") {
      Line("custom settings: " + alert.Button);
      downloadAsked = true;
      return;
    }
    Line("alert: " + alert.TitleTerm);
    failed = true;
  };

  // --- the loop ---
  Client::CoreLoop::CoreLoopHost* host = Client::CoreLoop::CoreLoopHost::CreateCoreLoop("Assets/Scenes/Boot.unity");
  int exitCode = EXIT_FAILED;
  // The lobby's starts become battle contexts on the loop's machine.
  std::unique_ptr<Client::CoreLoop::BattleStarter> battleStarter;
  // Headless battle views: a decided battle waits for its view to go on.
  Testing::Session::HeadlessViewFactory battleViews;
  Client::CoreLoop::BattleServices previousBattleServices;
  bool battleServicesInstalled = false;
  Client::CoreLoop::ILobbyBattleContexts* previousContexts = nullptr;
  // A developers build's replay tools, for the performance page and the battles.
  std::unique_ptr<AppReplayTools> replayTools;
  if (host == nullptr) {
    std::fprintf(stderr, "client: the core loop was not made\n");
  } else {
    // The screens bind to the loop's data: installed once it exists.
    Client::UI::ClientScreens::Install();
    screensInstalled = true;
    Client::CoreLoop::CoreLoopStateMachine& machine = host->Machine();
    battleStarter = std::make_unique<Client::CoreLoop::BattleStarter>(machine);
    previousContexts = Client::CoreLoop::SetLobbyBattleContexts(battleStarter.get());
    Client::CoreLoop::BattleServices battleServices = Client::CoreLoop::InstalledBattleServices();
    battleServices.Session.Views = &battleViews;
    previousBattleServices = Client::CoreLoop::SetBattleServices(battleServices);
    battleServicesInstalled = true;
    // Plain switches announce themselves before the new state enters (a
    // state may switch on again while it enters); switches with parameters
    // only once entered.
    CoreLoopState shown = machine.CurrentStateType();
    std::vector<CoreLoopState> announced;
    bool lobbyReported = false;
    bool battleStarted = false;
    bool metaReported = false;
    std::string battleMission;
    const Testing::Session::HeadlessBattleView* continuedView = nullptr;
    bool quitting = false;
    auto report = [&](CoreLoopState next) {
      if (next == CoreLoopState::ArvLobby && !metaReported && Client::Network::MetaProtocol::IsConnected()) {
        metaReported = true;
        Line("meta: Active");
      }
      Line("state " + std::string(Client::CoreLoop::ToString(shown)) + " -> " +
           std::string(Client::CoreLoop::ToString(next)));
      shown = next;
      if (next == CoreLoopState::MetaServerConnect) {
        Line("login: player " + std::to_string(machine.PlayerData().PlayerID()));
      }
    };
    // The run's handlers read this block's locals: they go when it ends.
    const auto willChange = machine.StateWillChange.Add([&](CoreLoopState, CoreLoopState next) {
      report(next);
      announced.push_back(next);
    });
    const auto changed = machine.StateChanged.Add([&](CoreLoopState next) {
      for (auto it = announced.begin(); it != announced.end(); ++it) {
        if (*it == next) {
          announced.erase(it);
          return;
        }
      }
      report(next);
    });
    bool entered = false;
    // The windows' clock follows the loop's real time, frame by frame.
    double uiClock = loop.RealtimeSinceStartup();
    auto uiFrame = [&loop, &uiClock] {
      const double now = loop.RealtimeSinceStartup();
      Client::UI::UITime::Frame(static_cast<float>(now - uiClock));
      uiClock = now;
    };
    Platform::Loop::RealtimeFrameDriver driver(loop, 60);
    const auto deadline = started + std::chrono::duration<double>(options.TimeLimitSeconds);
    while (!failed) {
      if (std::chrono::steady_clock::now() > deadline) {
        std::fprintf(stderr, "client: the lobby was not reached within %g s (state %s)\n", options.TimeLimitSeconds,
                     std::string(Client::CoreLoop::ToString(machine.CurrentStateType())).c_str());
        break;
      }
      // A battle plays headless as fast as it goes; the rest of the loop in real time.
      const CoreLoopState now = machine.CurrentStateType();
      if (now == CoreLoopState::Battle || now == CoreLoopState::BattleLoading) {
        loop.Frame(1.0 / 60.0);
      } else {
        driver.Step();
      }
      uiFrame();
      // The tools index the recordings by mission: made once the missions are loaded.
      if (developers && !replayTools && machine.Data().MissionsData() != nullptr) {
        ReplayToolsSetup setup;
        setup.Naming.Missions = machine.Data().MissionsData();
        setup.DataFolder = data;
        setup.BuiltInFolder = builtIn;
        setup.Scheduler = &Client::Core::Director::Instance().GlobalScheduler();
        setup.RealTime = [&loop] { return loop.RealtimeSinceStartup(); };
        setup.DevelopersBuild = true;
        replayTools = std::make_unique<AppReplayTools>(std::move(setup));
        Client::CoreLoop::BattleServices withReplays = Client::CoreLoop::InstalledBattleServices();
        withReplays.Replays = &replayTools->Manager();
        Client::CoreLoop::SetBattleServices(withReplays);
      }
      if (downloadAsked && windows.AlertWaiting()) {
        downloadAsked = false;
        windows.PressAlert();
      }
      // The meta server hands out the sample inventory and lets the player
      // in once the session is up.
      if (meta && !entered && meta->SessionCount() > 0 && meta->WaitConnected(0)) {
        if (const auto* items = machine.Data().ItemsDescriptions()) {
          std::vector<std::unique_ptr<Shared::ArvMeta::Items::ItemUpdateContainer>> entries;
          for (auto& item : ArvMeta::PlayerInventory::BuildSampleItems(*items)) {
            entries.push_back(Shared::ArvMeta::Items::ItemUpdateContainer::Update(std::move(item)));
          }
          if (!meta->PushItems(0, std::move(entries), 1)) std::fprintf(stderr, "client: the sample items were not sent\n");
        }
        entered = meta->EnterPlayer(0);
      }
      if (!lobbyReported && machine.CurrentStateType() == CoreLoopState::ArvLobby) {
        auto* lobby = dynamic_cast<Client::CoreLoop::ArvLobbyState*>(machine.GetState(CoreLoopState::ArvLobby));
        if (lobby != nullptr && lobby->IsInitialised()) {
          lobbyReported = true;
          const ArvMeta::PlayerInventory* inventory = machine.Data().PlayerInventory();
          const std::string items = std::to_string(inventory != nullptr ? inventory->Items.Count() : 0);
          if (!battleStarted) {
            Line("lobby: " + items + " items");
            Line("windows: " + OpenWindowNames());
            if (options.AtLobby && !options.AtLobby([&loop, &uiFrame] {
                  loop.Frame(1.0 / 60.0);
                  uiFrame();
                })) {
              quitting = true;
              loop.Quit();
            } else {
              // The scripted player starts the first story mission with the
              // heroes it owns: online the meta server first records the start.
              battleStarted = true;
              const StoryStart story = FirstStoryMission(machine.Data());
              battleMission = story.MissionUid;
              std::vector<Shared::ArvMeta::Items::ItemID> heroes;
              if (inventory != nullptr) {
                for (const auto& [id, hero] : inventory->Heroes) heroes.push_back(id);
              }
              std::sort(heroes.begin(), heroes.end(),
                        [](const auto& a, const auto& b) { return a.mId < b.mId; });
              if (heroes.size() > 3) heroes.resize(3);
              lobbyReported = false;
              ArvMeta::PlayerInventory* owned = machine.Data().PlayerInventory();
              ArvMeta::Items::MissionsSubService* missions = owned != nullptr ? owned->ItemsService().Missions() : nullptr;
              if (missions != nullptr) {
                missions->ResultAnswered.Add([&](const std::string& name, const std::string& code, int32_t granted) {
                  if (over) return;
                  Line("result sent: " + name + " " + code + ", " + std::to_string(granted) + " items");
                  ++resultsAnswered;
                  if (code != "Ok") failed = true;
                });
              }
              auto play = [&machine, lobby, heroes, mission = battleMission, &failed, &over] {
                if (over) return;
                std::vector<Shared::ArvMeta::Items::ItemID> team = heroes;
                lobby->StartMissionPvE(&team, nullptr, {}, "", mission, 0, nullptr);
                if (machine.CurrentStateType() != CoreLoopState::BattleLoading) {
                  std::fprintf(stderr, "client: the mission '%s' did not start\n", mission.c_str());
                  failed = true;
                }
              };
              if (options.Offline) {
                play();
              } else if (missions == nullptr || owned->StoryMissions == nullptr) {
                std::fprintf(stderr, "client: no missions service or story building to start '%s'\n",
                             battleMission.c_str());
                failed = true;
              } else {
                missions->StartStoryMission(story.ActUid, battleMission, heroes, owned->StoryMissions->ItemId, play,
                                            [&failed, &over](NewProtocol::IRequestFail& fail) {
                                              if (over) return;
                                              std::fprintf(stderr, "client: the mission start failed: %s\n",
                                                           fail.Error().c_str());
                                              failed = true;
                                            });
              }
            }
          } else {
            // The result's answer may come after the lobby is back: wait for
            // it (the run's time limit ends a wait for an answer never sent).
            if (!options.Offline && resultsAnswered == 0) {
              lobbyReported = false;
            } else if (!options.Offline && resultsAnswered != 1) {
              std::fprintf(stderr, "client: back in the lobby with %d battle results answered, not 1\n",
                           resultsAnswered);
              break;
            } else {
              Line("lobby: back, " + items + " items");
              // The scripted player leaves from the lobby.
              quitting = true;
              loop.Quit();
            }
          }
        }
      }
      // The finished battle's view goes on to the after-battle state.
      if (Client::Battle::BattleStateMachine* battle = machine.BattleStateMachine()) {
        auto* view = dynamic_cast<Testing::Session::HeadlessBattleView*>(battle->View());
        if (view != nullptr && view != continuedView &&
            view->Finished != Shared::Battle::Common::PlayerResultType::Unknown) {
          continuedView = view;
          Line("battle: " + battleMission + " " +
               (view->Finished == Shared::Battle::Common::PlayerResultType::Win ? "win" : "loss"));
          view->Continue();
        }
      }
      if (quitting) {
        exitCode = machine.CurrentStateType() == CoreLoopState::ApplicationQuit ? EXIT_DONE : EXIT_FAILED;
        break;
      }
    }
    machine.StateWillChange.Remove(willChange);
    machine.StateChanged.Remove(changed);
  }
  over = true;
  std::fprintf(stderr, "client: %d archive downloads\n", [&] {
    int32_t n = 0;
    for (const auto& request : assets.Journal()) n += request.Path.size() > 4 && request.Path.ends_with(".zip") ? 1 : 0;
    return n;
  }());
  if (failed) exitCode = EXIT_FAILED;

  // --- tear-down, the reverse of the set-up ---
  // The meta connection stops while the loop's states that listen to it
  // still live (a run that failed or ran out of time ends with it up).
  Client::Network::MetaProtocol::Shutdown();
  // The tutorial and the windows listen to the loop's data: they go first.
  Client::UI::ConfigurableTutorial::TryToDestroyTutorial();
  Client::UI::ArvWindowManager::Clear();
  Client::UI::CustomEventSystem::Destroy();
  if (screensInstalled) Client::UI::ClientScreens::Uninstall();
  Client::UI::IronSourceHelper::SetService(nullptr);
  Client::UI::IronSourceHelper::Instance().Reset();
  Client::UI::UIMetaWindows::Instance().tutorialRunning = nullptr;
  Client::UI::ConfigurableTutorial::SetAssetSource({});
  Client::UI::ArvWindowManager::SetCatalogueLoader({});
  Client::CoreLoop::CoreLoopHost::Destroy();
  if (battleStarter) Client::CoreLoop::SetLobbyBattleContexts(previousContexts);
  if (battleServicesInstalled) Client::CoreLoop::SetBattleServices(previousBattleServices);
  battleStarter.reset();
  // After the battles' services let go of them, before the scheduler goes.
  replayTools.reset();
  uiResources.reset();
  Client::UI::UITime::Reset();
  Client::Resources::ResourceSystem::Shutdown();
  HttpClient::HttpClient::DestroyInstances();
  Services::Statistics::StatisticsGate::Destroy();
  Client::Core::Director::DestroyInstance();
  Client::CoreLoop::SetStartUpServices({});
  Client::CoreLoop::ApplicationQuitState::SetStatisticsGateClear({});
  if (statisticInstalled) Client::Hooks::SetCommonStatistic(previousStatistic);
  statistic.reset();
  Client::Hooks::SetMetricsService(previousMetrics);
  Client::Localization::LocalizationController::UninstallTexts();
  Client::Battle::RegisterLogger::Clear();
  Platform::Resources::BuiltInResources::SetRoot(std::nullopt);
  Client::YALGameConfig::ForgetBuiltInText();
  Client::PersistentDataPath::Reset();
  Client::Resources::ResourceFilesCache::Init();
  Platform::Device::Application::SetInfo(installed.PreviousInfo);
  Platform::Prefs::SetCredentialStore(installed.PreviousCredentials);
  Platform::Prefs::SetPreferences(installed.PreviousPrefs);
  Platform::Loop::SetLoop(installed.PreviousLoop);
  if (meta) meta->Stop();
  if (account && !temporary) SaveAccounts(*account, data / ACCOUNTS_FOLDER);
  if (exitCode == EXIT_DONE) {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    char text[64];
    std::snprintf(text, sizeof text, "done: %.2f s", seconds);
    Line(text);
  }
  if (temporary) fs::remove_all(*temporary, error);
  return exitCode;
}

}  // namespace ClientApp
