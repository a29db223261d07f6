/*
 * Builds the parts a client run needs (engine loop, preferences, services, windows, battles), puts
 * them in the client's global slots, and takes them out again at the end. Objects are owned by one
 * State, while the rest of the client reaches them through raw pointers and callbacks in the
 * slots, so teardown empties or restores a slot before it destroys what the slot pointed to. The
 * destructor undoes the work windows first, then battles, then services and platform.
 * AppLoopWindows sits between the loop and its real windows, passing calls through but noting
 * alerts so that a run can press their button by code. RegistrationSlots reports which slots are
 * filled at the moment it is called.
 */
#include "app/AppServices.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#include "app/AppFrontEnd.h"
#include "app/AppRun.h"
#include "app/ReplayTools.h"
#include "client/app/account/HttpClient.h"
#include "client/app/core/CoreLoopData.h"
#include "client/app/core/PlayerData.h"
#include "client/app/director/Director.h"
#include "client/app/hooks/MetaScreens.h"
#include "client/app/hooks/MetaWindows.h"
#include "client/app/hooks/PlatformServices.h"
#include "client/app/hooks/Texts.h"
#include "client/app/inventory/OffersExtensions.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/localization/LocalizationController.h"
#include "client/app/loop/ApplicationQuitState.h"
#include "client/app/loop/ArvLobbyState.h"
#include "client/app/loop/BattleContexts.h"
#include "client/app/loop/BattleStates.h"
#include "client/app/loop/CameraControl.h"
#include "client/app/loop/CoreLoopStateMachine.h"
#include "client/app/loop/RelayBattleNests.h"
#include "client/app/loop/StartUpStates.h"
#include "client/app/network/MetaProtocol.h"
#include "client/app/resources/FileCaches.h"
#include "client/app/resources/ResourceSystem.h"
#include "client/app/utils/DeveloperReports.h"
#include "client/battle/world/ClientEntities.h"
#include "client/battle/world/HumanInput.h"
#include "client/battle/world/MovementPrediction.h"
#include "client/battle/world/UserStrategy.h"
#include "client/services/analytics/Zubrix.h"
#include "client/ui/battle/BattleWindowCatalogue.h"
#include "client/ui/battle/HudWindows.h"
#include "client/ui/battle/IngameSettingsWindow.h"
#include "client/services/notifications/InventoryPushSources.h"
#include "client/services/notifications/LocalPush.h"
#include "client/services/sdk/DeviceInfo.h"
#include "client/services/sdk/Halvo.h"
#include "client/services/statistics/Statistic.h"
#include "client/services/statistics/StatisticsSender.h"
#include "client/services/statistics/StatisticsGate.h"
#include "client/ui/battle/BattleStateWindowsBridge.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/ArvWindowResourceHelper.h"
#include "client/ui/framework/CustomEventSystem.h"
#include "client/ui/framework/FrameworkWindows.h"
#include "client/ui/framework/LoadingWindows.h"
#include "client/ui/framework/UILoopWindows.h"
#include "client/ui/framework/UITime.h"
#include "client/ui/screens/ClientScreens.h"
#include "client/ui/store/RewardedVideo.h"
#include "client/ui/framework/WindowLayouts.h"
#include "client/ui/tutorial/ConfigurableTutorial.h"
#include "client/ui/tutorial/TutorialWindows.h"
#include "devtools/battletests/BattleTestPages.h"
#include "devtools/cheats/LobbyCheatsWindow.h"
#include "log/Log.h"
#include "log/setup/ExceptionScreen.h"
#include "log/setup/PersistentDataPath.h"
#include "log/setup/RegisterLogger.h"
#include "client/app/config/YALGameConfig.h"
#include "platform/ads/AdMediation.h"
#include "platform/analytics/NativeAnalytics.h"
#include "platform/device/Application.h"
#include "platform/files/Files.h"
#include "platform/prefs/CredentialStore.h"
#include "platform/prefs/Preferences.h"
#include "platform/resources/BuiltInResources.h"
#include "platform/sdk/HalvoSdk.h"
#include "platform/threading/ThreadPool.h"
#include "app/ServersConnection.h"

namespace ClientApp {

namespace fs = std::filesystem;
using Client::CoreLoop::CoreLoopState;

namespace {

// Private as the rest of the data folder: the built-in configuration is what
// the client trusts.
bool WriteServicesText(const fs::path& path, const std::string& text) {
  // The reason for a failed write stays in this local; the caller learns just true or false. A
  // folder that can't be made ends the work before the file is touched.
  std::string error;
  // Mode 0600 is octal: the owner may read and write, group and others get nothing. The atomic
  // write means a reader finds either the old text or the whole new one, never half a file.
  return Platform::Files::MakePrivateFolders(path.parent_path().string()) &&
         Platform::Files::WriteFileAtomically(path.string(), std::string_view(text), 0600, error);
}

// Whether a pointer slot holds something: taken out and put back.
template <class T>
bool Filled(T* (*set)(T*)) {
  // The setters return what they replace, which is the one way used here to look into a slot. With
  // P installed, set(nullptr) hands back P, set(P) restores it and the answer is true. Between the
  // two calls the slot is empty, so this must not run while another thread may be using the slot.
  T* held = set(nullptr);
  set(held);
  // Compared after the restore, on the pointer alone: the object is never called or dereferenced
  // here.
  return held != nullptr;
}

}  // namespace

// --- the registration slots ------------------------------------------------------------------

std::vector<RegistrationSlot> RegistrationSlots() {
  namespace Hooks = Client::Hooks;
  namespace CL = Client::CoreLoop;
  // Both service sets are read as they stand now. Slots filled later in the run, such as the
  // replays AfterFrame adds, show as empty in a list made earlier, so the moment of the call
  // matters.
  const CL::BattleServices& battles = CL::InstalledBattleServices();
  const CL::StartUpServices& startUp = CL::TheStartUpServices();
  // Picks the note for the two replay slots: a player build gets a reason why they are empty, a
  // developers build gets an empty note.
  const bool developers = Client::YALGameConfig::Data().developersBuild;
  // Each entry is a name, whether the slot is filled, and a text that explains an empty slot where
  // one is expected. An entry with {} has no such excuse. A new slot in the client needs its own
  // line here, since nothing finds slots by itself.
  std::vector<RegistrationSlot> slots = {
      {"platform: frame loop", Filled(&Platform::Loop::SetLoop), {}},
      {"platform: preferences", Filled(&Platform::Prefs::SetPreferences), {}},
      {"platform: credential store", Filled(&Platform::Prefs::SetCredentialStore), {}},
      {"services: publisher SDK facade", Filled(&Hooks::SetMetricsService), {}},
      {"services: statistics fan-out", Filled(&Hooks::SetCommonStatistic), {}},
      {"services: help desk", Filled(&Hooks::SetHelpDesk), {}},
      {"services: local notifications", Filled(&Hooks::SetPushNotifications), {}},
      {"services: store rating", Filled(&Hooks::SetRateUs), {}},
      {"services: analytics pause", Hooks::HasAnalyticsPause(), {}},
      {"services: ads pause", Hooks::HasAdsPause(), {}},
      {"services: ad mediation", Client::UI::IronSourceHelper::Service() != nullptr, {}},
      {"services: quit path", Hooks::HasQuitPath(), {}},
      {"services: consent back button", Hooks::HasGdprBackVisibleHandler(), {}},
      {"services: texts", Hooks::HasLocalizer(), {}},
      {"services: client info and device information", CL::PlayerData::HasClientInfoSources(), {}},
      {"services: exception screen", Client::ExceptionScreen::HasShowHandler(), {}},
      {"start-up: statistics", static_cast<bool>(startUp.CreateStatistic), {}},
      {"start-up: local notifications", static_cast<bool>(startUp.CreatePushNotificationManager), {}},
      {"start-up: statistics gate", startUp.StatisticsGateCreate && startUp.StatisticsGateInitialize, {}},
      {"start-up: input event system", static_cast<bool>(startUp.CreateEventSystem), {}},
      {"start-up: ads for the player", static_cast<bool>(startUp.InitAds), {}},
      {"start-up: crash reporting", static_cast<bool>(startUp.CheckDependencies),
       "no crash-reporting SDK on this platform; a crash stays with the system's own report"},
      {"start-up: performance run", static_cast<bool>(startUp.IsAutoRun),
       developers ? "" : "a player build has no performance runs (the developers' replay tools)"},
      {"quit: statistics gate", CL::ApplicationQuitState::HasStatisticsGateClear(), {}},
      {"windows: meta screens", Filled(&Hooks::SetMetaScreens), {}},
      {"windows: meta windows", Hooks::MetaWindowsInstalled(), {}},
      {"windows: loop windows", Filled(&CL::SetLoopWindows), {}},
      {"windows: battle state windows", Filled(&CL::SetBattleStateWindows), {}},
      {"windows: camera sound listener", Client::CameraControl2::HasSoundListener(),
       "a headless front end plays no sound; the windowed one hears the battle through its own mixer"},
      {"battles: lobby battle contexts", Filled(&CL::SetLobbyBattleContexts), {}},
      {"battles: battle views", battles.Session.Views != nullptr, {}},
      {"battles: relay nests", battles.SyncNests != nullptr, {}},
      {"battles: frame statistics", battles.Nests.FrameStats != nullptr, {}},
      {"battles: input replays", battles.Replays != nullptr,
       developers ? "" : "a player build records no input replays (the developers' replay tools)"},
      {"battles: movement prediction", Client::Battle::Untrusted::UnitImplYal::HasPredictionFactory(), {}},
      {"battles: the player's input",
       Client::Battle::Untrusted::EntityDomainImpl::UserStrategyComponentYal::HasHumanInputFactory(), {}},
  };
  // The pointers held in the service sets were only compared with null, so the list carries names
  // and flags and keeps nothing of the run alive.
  return slots;
}

// --- the loop's windows ----------------------------------------------------------------------

AppLoopWindows::AppLoopWindows(Client::UI::UILoopWindows& windows) : mWindows(windows) {
  // The slot's earlier holder is kept so that the destructor can put it back; wrappers must
  // therefore be destroyed in the reverse order of their making.
  mPrevious = Client::CoreLoop::SetLoopWindows(this);
}

// Needs no access to mWindows, but the wrapped windows must still outlive this object, because any
// call that comes through the slot before this point is passed on to them.
AppLoopWindows::~AppLoopWindows() { Client::CoreLoop::SetLoopWindows(mPrevious); }

// Presses the button of the last alert as a player would. Returns false when no alert waits, so a
// caller may try it on every frame.
bool AppLoopWindows::PressAlert() {
  if (!mAlertWaiting) return false;
  // Cleared before any action runs: an action that raises a new alert sets the flag again through
  // Remember, and clearing it afterwards would lose that alert.
  mAlertWaiting = false;
  // An alert on the boot screen is pressed through the screen's own handler, not through mSubmit.
  // If the alert was meant for the boot screen but that screen is gone, the popup path below runs
  // instead.
  if (Client::UI::FakeLoadingWindow* boot = mWindows.BootScreen(); boot != nullptr && mOnBootScreen) {
    boot->OnAlertButtonClick();
    return true;
  }
  // The popup's own button: its action, then the popup goes.
  std::function<void()> submit = std::move(mSubmit);
  // A moved-from std::function has an unspecified value, so the member is emptied explicitly. The
  // local copy keeps the callable alive while it runs, even if the action leads to Remember and
  // overwrites mSubmit.
  mSubmit = nullptr;
  // An alert may come without an action; calling an empty std::function would throw
  // std::bad_function_call.
  if (submit) submit();
  mWindows.Close(Client::CoreLoop::LoopWindowIds::AlertWindow);
  return true;
}

// Gives null when no boot screen stands, so callers check before use, as PressAlert does.
Client::UI::FakeLoadingWindow* AppLoopWindows::BootScreen() const { return mWindows.BootScreen(); }

// The names in the order the manager lists its opened windows, one space between them and none at
// the ends: windows A and B give "A B", the same form as ScreenStep::Windows. Without a manager
// the result is empty, just as with no open windows.
std::string AppLoopWindows::OpenWindowNames() {
  std::string names;
  Client::UI::ArvWindowManager* m = Client::UI::ArvWindowManager::Instance();
  if (m == nullptr) return names;
  for (Client::UI::ArvBaseWindow* w : m->OpenedWindows()) {
    // Entries with no window or no settings have no name to give. Skipping them before the
    // separator is added keeps double spaces out of the result.
    if (w == nullptr || w->settings == nullptr) continue;
    if (!names.empty()) names += ' ';
    names += w->settings->name;
  }
  return names;
}

// One alert is remembered at a time: a second one replaces the action and the place of the first,
// and PressAlert then answers the newer.
void AppLoopWindows::Remember(const std::function<void()>& submit, bool onBootScreen) {
  mSubmit = submit;
  mOnBootScreen = onBootScreen;
  mAlertWaiting = true;
}

void AppLoopWindows::ShowAlert(const Alert& alert) {
  // The alert is noted before it is shown and OnAlert is called last, so a hook may call
  // PressAlert at once and find both the state and the window ready. Without a window manager
  // there is nothing to hold a popup, so the alert counts as one on the boot screen even if it did
  // not ask for that.
  Remember(alert.OnSubmit, alert.BootScreen || !mWindows.HasWindowManager());
  mWindows.ShowAlert(alert);
  if (OnAlert) OnAlert(alert);
}

void AppLoopWindows::ShowMaintenancePopup(const std::string& text, const std::string& button,
                                          std::function<void()> onSubmit) {
  // Must come before the next line: Remember copies the callback, and the call after it moves the
  // callback away. In the other order PressAlert could be left with an empty action.
  Remember(onSubmit, !mWindows.HasWindowManager());
  mWindows.ShowMaintenancePopup(text, button, std::move(onSubmit));
  // This Alert is made just for the hook, so that it hears of maintenance in the same form as of
  // other alerts. OnSubmit stays unset in it; the action is reached through PressAlert.
  if (OnAlert) {
    Alert alert;
    alert.TitleTerm = "maintenance";
    alert.Text = text;
    alert.Button = button;
    OnAlert(alert);
  }
}

// From here on the calls go to the real windows unchanged. Only the two alert calls above add
// something, so a new method of the interface normally needs just a forwarding line here.
void AppLoopWindows::OpenExclusive(int32_t windowId) { mWindows.OpenExclusive(windowId); }
void AppLoopWindows::Close(int32_t windowId) { mWindows.Close(windowId); }
bool AppLoopWindows::IsOpen(int32_t windowId) { return mWindows.IsOpen(windowId); }
void AppLoopWindows::ClearAll() { mWindows.ClearAll(); }
void AppLoopWindows::OpenSpinnerAndClose() { mWindows.OpenSpinnerAndClose(); }
void AppLoopWindows::ResetJoysticks() { mWindows.ResetJoysticks(); }
bool AppLoopWindows::BackKeyDown() { return mWindows.BackKeyDown(); }
bool AppLoopWindows::IsInputBlocked() { return mWindows.IsInputBlocked(); }
bool AppLoopWindows::IsTutorialRunning() { return mWindows.IsTutorialRunning(); }
void AppLoopWindows::DestroyTutorial() { mWindows.DestroyTutorial(); }
void AppLoopWindows::OpenStorePage() { mWindows.OpenStorePage(); }
void AppLoopWindows::ClearSound() { mWindows.ClearSound(); }
void AppLoopWindows::ClearSoundSources() { mWindows.ClearSoundSources(); }
void AppLoopWindows::ShowFakeWindow() { mWindows.ShowFakeWindow(); }
bool AppLoopWindows::HasWindowManager() { return mWindows.HasWindowManager(); }
void AppLoopWindows::CreateManagers() { mWindows.CreateManagers(); }
void AppLoopWindows::CloseAll(bool force) { mWindows.CloseAll(force); }
void AppLoopWindows::MoveToPosition(int32_t windowId, int32_t position) { mWindows.MoveToPosition(windowId, position); }
std::vector<Client::CoreLoop::OpenWindow> AppLoopWindows::OpenWindowsFromTop() { return mWindows.OpenWindowsFromTop(); }
void AppLoopWindows::ShowDialog(const Client::CoreLoop::DialogRequest& dialog) { mWindows.ShowDialog(dialog); }
void AppLoopWindows::ShowLobbyCheats() { mWindows.ShowLobbyCheats(); }
void AppLoopWindows::CreateAndSyncTutorial() { mWindows.CreateAndSyncTutorial(); }
void AppLoopWindows::InitCustomInput() { mWindows.InitCustomInput(); }
void AppLoopWindows::PlayMenuTrack() { mWindows.PlayMenuTrack(); }

// --- the run's services ----------------------------------------------------------------------

struct AppServices::State {
  // Paths are moved in and owned, but the options and the servers are held by reference: the
  // caller's objects must live until AppServices is gone, since later steps such as AfterFrame
  // still read them.
  State(const AppOptions& options, Paths paths, const ServersConnection& servers)
      : Options(options), Folders(std::move(paths)), Offline(servers) {}

  const AppOptions& Options;
  Paths Folders;
  const ServersConnection& Offline;

  // The platform.
  std::unique_ptr<Platform::Loop::EngineLoop> Loop;
  // The Previous members hold what a slot contained before this run. Teardown writes them back, so
  // a run leaves an outer or earlier setup as it found it.
  Platform::Loop::EngineLoop* PreviousLoop = nullptr;
  std::unique_ptr<Platform::Prefs::JsonFilePreferences> Prefs;
  Platform::Prefs::IPreferences* PreviousPrefs = nullptr;
  std::unique_ptr<Platform::Prefs::ICredentialStore> Credentials;
  Platform::Prefs::ICredentialStore* PreviousCredentials = nullptr;
  Platform::Device::ApplicationInfo PreviousInfo;
  // The Installed flags tell teardown which groups were set up. Each is cleared as its group is
  // undone, which makes a second removal harmless and lets a run that stopped early be taken down.
  bool PlatformInstalled = false;

  // The services.
  std::unique_ptr<Platform::Ads::FakeAdMediation> Ads;
  std::unique_ptr<Services::Halvo::Halvo> Halvo;
  Client::Hooks::IMetricsService* PreviousMetrics = nullptr;
  std::unique_ptr<Services::Statistics::Statistic> Statistic;
  Client::Hooks::ICommonStatistic* PreviousStatistic = nullptr;
  // Set by the start-up factory, not by InstallServices, so it stays false in a run that ends
  // before the loop creates the statistic.
  bool StatisticInstalled = false;
  // The statistics records' work items (telemetry written at the quit
  // among them): joined before the gate goes, never running at the exit.
  std::unique_ptr<Platform::Threading::ThreadPool> StatisticsPool;
  std::unique_ptr<Services::Support::TovraSupport> HelpDesk;
  Client::Hooks::IHelpDesk* PreviousHelpDesk = nullptr;
  Services::Notifications::InventoryPushSources PushSources;
  std::unique_ptr<Services::Notifications::PushNotificationManager> Push;
  Client::Hooks::IPushNotifications* PreviousPush = nullptr;
  bool PushInstalled = false;
  Services::RateUsDefault RateUs;
  Client::Hooks::IRateUs* PreviousRateUs = nullptr;
  std::unique_ptr<Services::DeviceInfo> Device;
  // The upload address in force before the run. Empty means it was not replaced, or was empty, and
  // teardown then leaves the current one alone.
  std::string PreviousUploadUrl;
  bool ServicesInstalled = false;

  // The windows.
  std::unique_ptr<Client::UI::ArvWindowResourceHelper> UiResources;
  // Declared before Windows, which refers to it: members are destroyed in reverse order, so the
  // wrapper goes first here too.
  std::unique_ptr<Client::UI::UILoopWindows> ClientWindows;
  std::unique_ptr<AppLoopWindows> Windows;
  std::unique_ptr<Client::Battle::View::BattleStateWindowsBridge> BattleWindows;
  bool ScreensInstalled = false;
  bool WindowsInstalled = false;

  // The client's one input store: its battles' controls write it, the
  // human input of their client worlds reads it.
  BattleInput PlayerInput;
  // The battles.
  std::unique_ptr<Client::CoreLoop::BattleStarter> Starter;
  Client::CoreLoop::ILobbyBattleContexts* PreviousContexts = nullptr;
  std::unique_ptr<Client::Utils::FrameStats> FrameStats;
  std::unique_ptr<Client::CoreLoop::RelayBattleNests> RelayNests;
  // A whole set kept by value, pointers and all. Restoring it takes out at once what
  // InstallBattles and AfterFrame put in.
  Client::CoreLoop::BattleServices PreviousBattleServices;
  bool BattlesInstalled = false;
  std::unique_ptr<AppReplayTools> ReplayTools;
};

// Installs nothing: the global slots stay untouched until the Install methods are called.
AppServices::AppServices(const AppOptions& options, Paths paths, const ServersConnection& servers)
    : mState(std::make_unique<State>(options, std::move(paths), servers)) {}

// Works after any number of the Install steps, because each removal checks its own flags and
// resetting an empty unique_ptr does nothing.
AppServices::~AppServices() {
  RemoveWindows();
  RemoveBattles();
  RemoveServicesAndPlatform();
}

BattleInput& AppServices::PlayerInput() { return mState->PlayerInput; }

// Valid from InstallPlatform until RemoveServicesAndPlatform; outside that span the pointer is
// null and must not be dereferenced.
Platform::Loop::EngineLoop& AppServices::Loop() { return *mState->Loop; }
// Valid once InstallWindows has run. It still works during RemoveWindows and RemoveBattles, since
// the wrapper is destroyed after them.
AppLoopWindows& AppServices::Windows() { return *mState->Windows; }

// The loop, the folders of the data folder, preferences and the account
// key's store there, and the built-in configuration for this run's servers.
void AppServices::InstallPlatform() {
  State& s = *mState;
  s.Loop = std::make_unique<Platform::Loop::EngineLoop>();
  s.PreviousLoop = Platform::Loop::SetLoop(s.Loop.get());
  for (const char* scene : {"Boot", "Loading", "startup", "BattleLoading"}) s.Loop->AddBuildScene(scene);
  s.Prefs = std::make_unique<Platform::Prefs::JsonFilePreferences>((s.Folders.Data / "prefs.json").string());
  // A kept data folder's keys go to the desktop's keyring where one answers,
  // under the folder's own id (each data folder is one player of the offline
  // servers kept beside it); else, and for a temporary folder, to its file.
  if (s.Folders.Temporary) {
    // The file store is named directly for a temporary folder, so a keyring that outlives the
    // folder is never given its keys.
    s.Credentials = std::make_unique<Platform::Prefs::FileCredentialStore>(s.Folders.Data.string());
  } else {
    s.Credentials = Platform::Prefs::OpenCredentialStore(s.Folders.Data.string());
  }
  s.PreviousPrefs = Platform::Prefs::SetPreferences(s.Prefs.get());
  // The offers' viewed marks are those of this run's preferences.
  ArvMeta::OffersExtensions::Forget();
  s.PreviousCredentials = Platform::Prefs::SetCredentialStore(s.Credentials.get());
  // The new information starts as a copy of the old, and just the two paths change; the other
  // fields keep their values, and teardown puts the saved copy back.
  s.PreviousInfo = Platform::Device::Application::Info();
  Platform::Device::ApplicationInfo info = s.PreviousInfo;
  info.PersistentDataPath = s.Folders.Data.string();
  info.StreamingAssetsPath = s.Folders.Packaged.string();
  Platform::Device::Application::SetInfo(info);
  Client::PersistentDataPath::SetPersistentDataPath(s.Folders.Data.string());
  Client::Resources::ResourceFilesCache::InitWithRoot((s.Folders.Data / "ArchivesCache").string());
  // Written before the built-in root is pointed at the folder and before the configuration is read
  // below, so that reading finds this run's servers and not an earlier file.
  WriteServicesText(s.Folders.BuiltIn / "YALConfig" / "config.json", s.Offline.ClientConfigJson(s.Options.DevelopersBuild));
  // The built-in texts: what the start-up shows before the bundles (the
  // download question, its errors) speaks English from the compiled
  // content's table; the other texts come with the bundles.
  std::string core = R"({"language":"English","code":"en","terms":{}})";
  // The table replaces the minimal one only if it opens and is not empty. A missing or empty
  // en.json leaves a valid source with no terms, so there is still a file to load.
  if (std::ifstream table(s.Options.BuildFolder / "content" / "Localization" / "en.json", std::ios::binary); table) {
    std::string text((std::istreambuf_iterator<char>(table)), std::istreambuf_iterator<char>());
    if (!text.empty()) core = std::move(text);
  }
  WriteServicesText(s.Folders.BuiltIn / "I2LanguagesCore.json", core);
  Platform::Resources::BuiltInResources::SetRoot(s.Folders.BuiltIn.string());
  // A configuration text kept from an earlier root has to go after the root changes and before
  // Data() is asked below, or that call could answer from the earlier run.
  Client::YALGameConfig::ForgetBuiltInText();
  // Fills a gap only: a language that is already set stays as it is.
  if (Client::YALGameConfig::Data().currentLanguage.Value().empty()) {
    Client::YALGameConfig::Data().currentLanguage.SetValue("English");
  }
  // An instance left from before is dropped so that the run starts on a new one. AfterFrame later
  // gives this instance's scheduler to the replay tools.
  Client::Core::Director::DestroyInstance();
  Client::Core::Director::Instance();
  s.PlatformInstalled = true;
}

void AppServices::InstallServices() {
  State& s = *mState;
  ArvMeta::RegisterInventoryServices();
  // The ad mediation service of this platform: the scripted one, with a
  // video always loaded that ends rewarded; it runs on the loop's frames.
  s.Ads = std::make_unique<Platform::Ads::FakeAdMediation>();
  Client::UI::IronSourceHelper::Instance().Reset();
  Client::UI::IronSourceHelper::SetService(s.Ads.get());
  // The publisher SDK of this platform, its calls to the collector: the
  // consent page shows and the player accepts it two frames later.
  Platform::Sdk::HalvoSdk::Reset();
  Platform::Sdk::HalvoSdkScript sdkScript;
  sdkScript.Consent = Platform::Sdk::ConsentScript::AcceptAfterFrames;
  sdkScript.Frames = 2;
  Platform::Sdk::HalvoSdk::SetScript(sdkScript);
  // With collector C the three addresses become C/sdk, C/analytics and C/files.upload. With an
  // empty one none of them is touched here, and PreviousUploadUrl stays empty to tell teardown so.
  if (const std::string& collector = s.Offline.CollectorUrl; !collector.empty()) {
    Platform::Sdk::HalvoSdk::SetCollectorUrl(collector + "/sdk");
    Platform::Analytics::NativeAnalytics::Instance().SetCollectorUrl(collector + "/analytics");
    s.PreviousUploadUrl = Client::Utils::TeamChatClient::UPLOAD_FILE_URL();
    Client::Utils::TeamChatClient::SetUploadFileUrl(collector + "/files.upload");
  }
  s.Halvo = std::make_unique<Services::Halvo::Halvo>();
  s.PreviousMetrics = Client::Hooks::SetMetricsService(s.Halvo.get());
  s.HelpDesk = std::make_unique<Services::Support::TovraSupport>();
  s.PreviousHelpDesk = Client::Hooks::SetHelpDesk(s.HelpDesk.get());
  // This object is a plain member of State, not a unique_ptr, so its address holds as long as
  // State does; teardown restores the slot before that ends.
  s.PreviousRateUs = Client::Hooks::SetRateUs(&s.RateUs);
  // The windows' texts: the loaded language sources (the built-in one, then
  // the bundles' once they load).
  Client::Localization::LocalizationController::InstallTexts();
  // What the client tells the meta server of itself and where the device is.
  s.Device = std::make_unique<Services::DeviceInfo>();
  // The callbacks below capture the raw pointer. Teardown therefore clears the sources before it
  // resets Device.
  Services::DeviceInfo* device = s.Device.get();
  Client::CoreLoop::PlayerData::ClientInfoSources sources;
  sources.LanguageCode = [] { return Client::Localization::LocalizationManager::CurrentLanguageCode(); };
  sources.ClientVersion = [] { return Client::YALGameConfig::Data().buildVersion; };
  sources.DeviceCountryCode = [device] { return device->GetCountryCode(); };
  sources.DeviceTimeZoneSeconds = [device] { return device->GetTimeZoneSecondsFromGMT(); };
  Client::CoreLoop::PlayerData::SetClientInfoSources(std::move(sources));
  // A developers build's exception screen, headless: the text on stderr.
  Client::ExceptionScreen::SetShowHandler(
      [](const std::string& text) { std::fprintf(stderr, "client: exception: %s\n", text.c_str()); });
  Client::ExceptionScreen::SetDeveloperBuild(s.Options.DevelopersBuild);
  Client::ExceptionScreen::Rearm();

  Client::CoreLoop::StartUpServices startUp;
  // Runs later, when the loop calls it. It captures the State and, inside, the player by
  // reference, so both must outlive the statistic or at least its last question for the player's
  // id.
  startUp.CreateStatistic = [&s](Client::CoreLoop::PlayerData& player) {
    Services::Statistics::StatisticSources statisticSources;
    statisticSources.PlayerId = [&player] { return player.PlayerID(); };
    s.Statistic = std::make_unique<Services::Statistics::Statistic>(std::move(statisticSources));
    Client::Hooks::ICommonStatistic* before = Client::Hooks::SetCommonStatistic(s.Statistic.get());
    // The factory may run again in one run. The first call gets the holder from before the run and
    // saves it; a second call gets this run's first Statistic, already destroyed by the assignment
    // above. Saving that one would make teardown restore a dangling pointer.
    if (!s.StatisticInstalled) s.PreviousStatistic = before;
    s.StatisticInstalled = true;
  };
  startUp.CreatePushNotificationManager = [&s] {
    s.Push = std::make_unique<Services::Notifications::PushNotificationManager>(&s.PushSources);
    Client::Hooks::IPushNotifications* before = Client::Hooks::SetPushNotifications(s.Push.get());
    // Same rule as for the statistic: only the first call sees the holder from before the run.
    if (!s.PushInstalled) s.PreviousPush = before;
    s.PushInstalled = true;
  };
  // Created once and handed to the sender as a raw pointer, so teardown takes it from the sender
  // before destroying it.
  if (s.StatisticsPool == nullptr) {
    s.StatisticsPool = std::make_unique<Platform::Threading::ThreadPool>(2, "Statistics");
    Services::Statistics::StatisticsSender::SetThreadPool(s.StatisticsPool.get());
  }
  startUp.StatisticsGateCreate = [] { Services::Statistics::StatisticsGate::Create(); };
  startUp.StatisticsGateInitialize = [](const std::string& url, const std::string& key) {
    Services::Statistics::StatisticsGate::Initialize(url, key);
  };
  startUp.CreateEventSystem = [] {
    if (Client::UI::CustomEventSystem::Instance() == nullptr) Client::UI::CustomEventSystem::Create();
  };
  // Replaces the whole set, so a field not filled above is empty from here on. IsAutoRun is one of
  // these: AfterFrame adds it to the installed set once the replay tools exist.
  Client::CoreLoop::SetStartUpServices(startUp);
  Client::CoreLoop::ApplicationQuitState::SetStatisticsGateClear([] { Services::Statistics::StatisticsGate::Clear(); });
  // The player's hero: the input path, predicted with its correction
  // wherever the trusted world runs apart from the client world.
  Client::Battle::Untrusted::HumanInput::InstallAsHumanInput();
  Client::Battle::Untrusted::PredictionComponentYal::InstallAsPrediction(
      Client::Battle::Untrusted::PredictionKind::WithCorrection);
  s.ServicesInstalled = true;
}

// The framework's windows with the meta screens' and the tutorial's, and
// the cheat menu only where the built-in configuration allows it.
void AppServices::InstallWindows(std::function<void(const Client::CoreLoop::AlertRequest&)> onAlert) {
  // Click lock, UI time and event system are global and may carry state from an earlier run, so
  // they are cleared before the new windows are built.
  State& s = *mState;
  Client::UI::UITime::Reset();
  Client::UI::ArvWindowManager::ResetClickLock();
  Client::UI::CustomEventSystem::Destroy();
  const bool developers = s.Options.DevelopersBuild;
  // The loader is called later, after this function may have returned; that is why it captures the
  // developers flag by value and not a reference to a local.
  Client::UI::ArvWindowManager::SetCatalogueLoader([developers](const std::string&) {
    auto settings = std::make_unique<Client::UI::ArvWindowSettings>();
    Client::UI::TutorialWindows::AddTo(*settings);
    if (developers) Devtools::BattleTests::BattleTestPages::AddTo(*settings);
    Client::UI::ClientScreens::AddTo(*settings);
    // The battle's HUD and windows, for the battles seen through the client's view.
    Client::Battle::View::HudWindows::AddTo(*settings);
    Client::Battle::View::BattleWindowCatalogue::AddTo(*settings);
    // A layout naming a window id this catalogue lacks is told by its file
    // and name; its window still opens by name.
    Client::UI::WindowLayouts::LoadBuiltin();
    Client::UI::WindowLayouts::References references;
    // A plain pointer suffices because settings still owns the catalogue while CheckReferences
    // runs, and the local References is gone when the loader returns.
    const Client::UI::ArvWindowSettings* catalogue = settings.get();
    references.hasWindow = [catalogue](int32_t id, std::string_view) {
      return std::any_of(catalogue->data.begin(), catalogue->data.end(), [id](const auto& e) { return e.id == id; });
    };
    Client::UI::WindowLayouts::CheckReferences(references);
    return settings;
  });
  s.UiResources = std::make_unique<Client::UI::ArvWindowResourceHelper>();
  // A front end with a screen brings the keys the loop reads (the back key).
  s.ClientWindows = std::make_unique<Client::UI::UILoopWindows>(
      nullptr, s.Options.Screen != nullptr ? s.Options.Screen->Input() : nullptr);
  // The hooks are set on the real windows, not on the wrapper, so they also work for calls that do
  // not pass through AppLoopWindows.
  Client::UI::ConfigurableTutorial::InstallHooks(*s.ClientWindows);
  if (developers) Devtools::Cheats::CheatWindows::InstallHooks(*s.ClientWindows);
  // With no folder given the tutorial keeps its default source. RemoveWindows clears the source in
  // both cases.
  if (!s.Options.TutorialFolder.empty()) {
    Client::UI::ConfigurableTutorial::SetAssetSource(
        Client::UI::ConfigurableTutorial::FolderSource(s.Options.TutorialFolder.string()));
  }
  // The constructor already places the wrapper in the loop's slot, so the alert hook follows at
  // once; an alert before that line would be remembered but not reported.
  s.Windows = std::make_unique<AppLoopWindows>(*s.ClientWindows);
  s.Windows->OnAlert = std::move(onAlert);
  s.BattleWindows = std::make_unique<Client::Battle::View::BattleStateWindowsBridge>();
  Client::UI::UILoopWindows* windows = s.ClientWindows.get();
  // Holds a raw pointer to the windows, which RemoveWindows takes out before they are destroyed.
  // With no boot screen the request is dropped.
  Client::Hooks::SetGdprBackVisibleHandler([windows](bool visible) {
    if (Client::UI::FakeLoadingWindow* boot = windows->BootScreen()) boot->SetIsGdprBackVisible(visible);
  });
  s.WindowsInstalled = true;
}

void AppServices::InstallBattles(Client::CoreLoop::CoreLoopStateMachine& machine,
                                 Client::Battle::IBattleViewFactory& views, Client::Battle::ITemplateCache* templates) {
  // The machine and the view factory, and the template cache if given, are kept by address in
  // slots and callbacks. They must stay alive until RemoveWindows and RemoveBattles have run.
  State& s = *mState;
  // The screens bind to the loop's data: installed once it exists.
  Client::UI::ClientScreens::Install();
  s.ScreensInstalled = true;
  s.Starter = std::make_unique<Client::CoreLoop::BattleStarter>(machine);
  s.PreviousContexts = Client::CoreLoop::SetLobbyBattleContexts(s.Starter.get());
  s.FrameStats = std::make_unique<Client::Utils::FrameStats>();
  Client::CoreLoop::RelayBattleNests::Services relay;
  relay.FrameStats = s.FrameStats.get();
  relay.PlayerInput = &s.PlayerInput;
  s.RelayNests = std::make_unique<Client::CoreLoop::RelayBattleNests>(relay);
  // Starts from the installed set and changes just these fields, so that services registered
  // elsewhere survive. The setter returns the old set, which is kept for RemoveBattles.
  Client::CoreLoop::BattleServices services = Client::CoreLoop::InstalledBattleServices();
  services.Session.Views = &views;
  services.Session.Templates = templates;
  services.Nests.FrameStats = s.FrameStats.get();
  // The same input store and frame statistics go to the relay nests above and to the ordinary
  // nests here. With two separate stores, controls written to one would not reach a battle that
  // reads the other.
  services.Nests.PlayerInput = &s.PlayerInput;
  services.SyncNests = s.RelayNests.get();
  s.PreviousBattleServices = Client::CoreLoop::SetBattleServices(services);
  s.BattlesInstalled = true;
  // The settings window holds the battle behind it (the loop gives the
  // battle no time while the data says so).
  Client::Battle::View::IngameSettingsWindow::AppServices().freezeBattle = [](bool frozen) {
    // The window can ask for a freeze when no loop data exists; the request then has no effect.
    if (Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current()) data->SetFreezeBattle(frozen);
  };
  // The loop's own quit: the machine leaves for ApplicationQuit and the
  // engine loop stops (the run sees it and ends).
  Client::CoreLoop::CoreLoopStateMachine* quitting = &machine;
  Client::Hooks::SetQuitPath([quitting](const std::string&) {
    // A second quit, or one from within ApplicationQuit, must not enter the state again. The
    // engine loop is told to stop in either case.
    if (quitting->CurrentStateType() != CoreLoopState::ApplicationQuit) {
      quitting->SwitchState(CoreLoopState::ApplicationQuit);
    }
    Platform::Loop::Loop().Quit();
  });
}

void AppServices::AfterFrame(Client::CoreLoop::CoreLoopStateMachine& machine) {
  // Meant to be called after each frame: it returns at once until its conditions hold, does its
  // work on one frame, and from then on returns because ReplayTools is set.
  State& s = *mState;
  // The tools index the recordings by mission: made once the missions are loaded.
  if (!s.Options.DevelopersBuild || s.ReplayTools || machine.Data().MissionsData() == nullptr) return;
  ReplayToolsSetup setup;
  setup.Naming.Missions = machine.Data().MissionsData();
  setup.DataFolder = s.Folders.Data;
  setup.BuiltInFolder = s.Folders.BuiltIn;
  // The scheduler belongs to the Director, which teardown destroys in its last step; RemoveBattles
  // has already reset the tools by then.
  setup.Scheduler = &Client::Core::Director::Instance().GlobalScheduler();
  Platform::Loop::EngineLoop* loop = s.Loop.get();
  setup.RealTime = [loop] { return loop->RealtimeSinceStartup(); };
  setup.DevelopersBuild = true;
  setup.Input = &s.PlayerInput;
  s.ReplayTools = std::make_unique<AppReplayTools>(std::move(setup));
  // Only Replays is added to the installed set. The set returned by the setter is not stored:
  // PreviousBattleServices must remain the one from before InstallBattles, or teardown would
  // restore this run's own pointers.
  Client::CoreLoop::BattleServices withReplays = Client::CoreLoop::InstalledBattleServices();
  withReplays.Replays = &s.ReplayTools->Manager();
  Client::CoreLoop::SetBattleServices(withReplays);
  AppReplayTools* tools = s.ReplayTools.get();
  // Written straight into the installed start-up services. The pointer it captures ends with
  // ReplayTools, so RemoveBattles clears this callback first.
  Client::CoreLoop::TheStartUpServices().IsAutoRun = [tools] { return tools->Runner().IsAutoRun(); };
}

// The tutorial and the windows listen to the loop's data: they go first,
// while it lives.
void AppServices::RemoveWindows() {
  State& s = *mState;
  if (!s.WindowsInstalled) return;
  // Cleared before the work starts, so a removal reached again from one of the calls below returns
  // at once.
  s.WindowsInstalled = false;
  // The meta connection stops while the loop's states that listen to it
  // still live (a run that failed or ran out of time ends with it up).
  Client::Network::MetaProtocol::Shutdown();
  Client::UI::ConfigurableTutorial::TryToDestroyTutorial();
  Client::UI::ArvWindowManager::Clear();
  Client::UI::CustomEventSystem::Destroy();
  if (s.ScreensInstalled) Client::UI::ClientScreens::Uninstall();
  s.ScreensInstalled = false;
  // Only the pointer goes here; the mediation object itself lives on in State until the services
  // are removed.
  Client::UI::IronSourceHelper::SetService(nullptr);
  Client::UI::IronSourceHelper::Instance().Reset();
  Client::UI::UIWindowStack::Instance().tutorialRunning = nullptr;
  Client::UI::ConfigurableTutorial::SetAssetSource({});
  Client::UI::ArvWindowManager::SetCatalogueLoader({});
  Client::Hooks::SetGdprBackVisibleHandler(nullptr);
  // The quit path was set by InstallBattles but is cleared here, as it holds a pointer to the
  // state machine and must not be reachable once that is gone.
  Client::Hooks::SetQuitPath(nullptr);
  // Just the battle windows' bridge goes now. The loop's windows stay until the last step, so
  // battles being taken down still find a holder in that slot.
  s.BattleWindows.reset();
}

void AppServices::RemoveBattles() {
  State& s = *mState;
  if (!s.BattlesInstalled) return;
  s.BattlesInstalled = false;
  Client::Battle::View::IngameSettingsWindow::AppServices().freezeBattle = nullptr;
  // Slots are restored first and objects destroyed after, so nothing can reach the starter, the
  // nests or the tools through a slot while they are being destroyed.
  Client::CoreLoop::SetLobbyBattleContexts(s.PreviousContexts);
  Client::CoreLoop::SetBattleServices(s.PreviousBattleServices);
  Client::CoreLoop::TheStartUpServices().IsAutoRun = nullptr;
  s.Starter.reset();
  s.RelayNests.reset();
  // After the battles' services let go of them, before the scheduler goes.
  s.ReplayTools.reset();
  // Last of the group, because the relay nests were given its raw pointer.
  s.FrameStats.reset();
}

void AppServices::RemoveServicesAndPlatform() {
  State& s = *mState;
  // The wrapper goes before ClientWindows, to which it holds a reference; its destructor also
  // gives the loop's slot back to the earlier holder.
  s.Windows.reset();
  s.UiResources.reset();
  s.ClientWindows.reset();
  Client::UI::UITime::Reset();
  if (s.ServicesInstalled) {
    s.ServicesInstalled = false;
    Client::Battle::Untrusted::UnitImplYal::SetPredictionFactory(nullptr);
    Client::Battle::Untrusted::PredictionComponentYal::SetKind(Client::Battle::Untrusted::PredictionKind::Trusted);
    Client::Battle::Untrusted::EntityDomainImpl::UserStrategyComponentYal::SetHumanInputFactory(nullptr);
    Client::Resources::ResourceSystem::Shutdown();
    HttpClient::HttpClient::DestroyInstances();
    // What is queued still reaches the gate, which then saves it.
    Services::Statistics::StatisticsSender::SetThreadPool(nullptr);
    s.StatisticsPool.reset();
    Services::Statistics::StatisticsGate::Destroy();
    Client::Core::Director::DestroyInstance();
    // The start-up factories capture State by reference. They are removed before Push and
    // Statistic are reset, so none of them can create a new one during teardown.
    Client::CoreLoop::SetStartUpServices({});
    Client::CoreLoop::ApplicationQuitState::SetStatisticsGateClear({});
    // Restored only if the factory ran. Otherwise PreviousPush is still null, and writing it would
    // wipe out a holder that this run never replaced.
    if (s.PushInstalled) Client::Hooks::SetPushNotifications(s.PreviousPush);
    s.PushInstalled = false;
    s.Push.reset();
    if (s.StatisticInstalled) Client::Hooks::SetCommonStatistic(s.PreviousStatistic);
    s.StatisticInstalled = false;
    s.Statistic.reset();
    // The analytics library's worker goes with the run that started it.
    Services::Analytics::ZubrixPluginAndroid::Shutdown();
    Client::Hooks::SetAnalyticsPause(nullptr);
    Client::Hooks::SetRateUs(s.PreviousRateUs);
    Client::Hooks::SetHelpDesk(s.PreviousHelpDesk);
    s.HelpDesk.reset();
    Client::Hooks::SetMetricsService(s.PreviousMetrics);
    s.Halvo.reset();
    Client::Localization::LocalizationController::UninstallTexts();
    Client::CoreLoop::PlayerData::SetClientInfoSources({});
    s.Device.reset();
    Client::ExceptionScreen::SetShowHandler({});
    Platform::Sdk::HalvoSdk::SetCollectorUrl({});
    Platform::Analytics::NativeAnalytics::Instance().SetCollectorUrl({});
    // Not empty means the address was replaced for a collector, and the saved one goes back.
    if (!s.PreviousUploadUrl.empty()) Client::Utils::TeamChatClient::SetUploadFileUrl(s.PreviousUploadUrl);
    s.Ads.reset();
  }
  if (s.PlatformInstalled) {
    s.PlatformInstalled = false;
    Client::Battle::RegisterLogger::Clear();
    // No value takes the root away altogether, which is different from an empty path. The
    // configuration text read under it is forgotten next.
    Platform::Resources::BuiltInResources::SetRoot(std::nullopt);
    Client::YALGameConfig::ForgetBuiltInText();
    Client::PersistentDataPath::Reset();
    Client::Resources::ResourceFilesCache::Init();
    Platform::Device::Application::SetInfo(s.PreviousInfo);
    Platform::Prefs::SetCredentialStore(s.PreviousCredentials);
    Platform::Prefs::SetPreferences(s.PreviousPrefs);
    // Forgotten after the earlier preferences are back, so marks read from this run's file are not
    // taken for theirs.
    ArvMeta::OffersExtensions::Forget();
    Platform::Loop::SetLoop(s.PreviousLoop);
    s.Credentials.reset();
    s.Prefs.reset();
    // The slots no longer point at these three, and the loop goes last: services and tools that
    // used its frames or clock have already been destroyed.
    s.Loop.reset();
  }
}

}  // namespace ClientApp
