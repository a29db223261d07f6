// The loading state over the packaged sample (local archives, or archives
// to download from a loopback host): its waiting stages, the download
// question, the download error alerts, the managers; the lobby: its scene,
// its windows in order, the soft-launch notice, the back key walk and the
// asynchronous battle start it hands to the battle contexts. The loopback
// bundles host runs a thread of its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "battle/common/descriptions/BalancePowerCoefficientHelper.h"
#include "client/app/core/CoreLoopData.h"
#include "client/app/director/Director.h"
#include "client/app/hooks/PlatformServices.h"
#include "client/app/hooks/Texts.h"
#include "client/app/inventory/HeroItemsExtensions.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/localization/LocalizationController.h"
#include "client/app/loop/ArvLobbyState.h"
#include "client/app/loop/CoreLoopHost.h"
#include "client/app/loop/LoadingState.h"
#include "client/app/loop/StartUpStates.h"
#include "client/app/resources/ResourceSystem.h"
#include "client/app/config/YALGameConfig.h"
#include "platform/resources/BuiltInResources.h"
#include "testing/LogCapture.h"
#include "testing/app/AppRig.h"
#include "testing/app/AssetHostDouble.h"
#include "testing/app/LoopStates.h"
#include "testing/app/LoopWindowsRecorder.h"
#include "testing/app/MetaRig.h"

namespace {

using Client::CoreLoop::CoreLoopState;
using Client::CoreLoop::CoreLoopStateMachine;
using Client::CoreLoop::LoadingState;
using Stage = Client::CoreLoop::LoadingState::LoadingStage;

// Stands in for the metrics service while it lives. IsReady decides whether the loading state may
// leave AwaitingStatistics, and Registrations counts the lobby's requests for remote
// notifications.
class SdkProbe final : public Client::Hooks::IMetricsService {
 public:
  // The setter returns the service it replaces, which the destructor puts back. Nested probes must
  // therefore go in the reverse order of their creation, or an older one would be restored too
  // late.
  SdkProbe() : mPrevious(Client::Hooks::SetMetricsService(this)) {}
  ~SdkProbe() override { Client::Hooks::SetMetricsService(mPrevious); }
  void Init(const Client::YALGameConfig&, bool, std::function<void()>) override {}
  bool Ready() const override { return IsReady; }
  void OnApplicationPause() override {}
  void OnApplicationResume() override {}
  void RegisterUser(int64_t) override {}
  void LoginUser(int64_t) override {}
  void AddMetric(const std::string&, int32_t, int32_t) override {}
  void RegisterForRemoteNotifications() override { ++Registrations; }
  bool IsReady = true;
  int32_t Registrations = 0;

 private:
  // Declared after IsReady and Registrations, so both already hold their values when the
  // constructor makes this object visible through the hook.
  Client::Hooks::IMetricsService* mPrevious;
};

// The sign-in networks, ready when told.
class NetworksProbe final : public Client::CoreLoop::ICoreLoopSocialNetworks {
 public:
  // Counted so that the tests can show that the networks are started once, and not before the
  // statistics stage is over.
  void Init() override { ++Inits; }
  bool Ready() const override { return IsReady; }
  void OnApplicationPause(bool) override {}
  void OnMetaDisconnected() override {}
  std::string VendorName() const override { return "Google Play"; }
  bool IsGameCenterAvailable() const override { return false; }
  bool IsGameCenterReady() const override { return true; }
  bool IsVendorSocialNetworkAuthenticated() const override { return false; }
  bool IsVendorSocialNetworkReady() const override { return true; }
  std::string VendorSocialNetworkID() const override { return {}; }
  std::string PlayerInfoSocialNetworkID(const Client::Auth::PlayerInfo&) const override { return {}; }
  bool CheckSocialVendorAccount() const override { return true; }
  void RestoreAccount() override {}
  void BindVendorSocialNetwork(bool, bool) override {}
  // Set to false, this holds the loading state in AwaitingSocialNetworks, its last wait before
  // Authorization.
  bool IsReady = true;
  int32_t Inits = 0;
};

using Landing = Testing::App::LandingLoopState;

// A battle context as the battle states would take one.
struct ContextProbe {
  std::string Name;
  std::string ToString() const { return "ContextProbe(" + Name + ")"; }
};

// Writes the name of the context it was handed into the journal when entered. The line
// "BattleLoading replay" can appear only if SetParameters ran before Enter; entered without
// parameters, it writes an empty name.
class BattleLoadingProbe final : public Client::CoreLoop::CoreLoopBaseState,
                                 public Shared::IParametrizedState<ContextProbe> {
 public:
  BattleLoadingProbe(CoreLoopStateMachine* machine, std::vector<std::string>* journal)
      : Client::CoreLoop::CoreLoopBaseState(machine), mJournal(journal) {}
  void SetParameters(const ContextProbe& context) override { mName = context.Name; }
  void Enter() override { mJournal->push_back("BattleLoading " + mName); }

 private:
  std::vector<std::string>* mJournal;
  std::string mName;
};

// The host with the real Loading and lobby states and landing probes for
// the rest; the meta rig's data root (with the inventory); every term as
// "<term> {0}".
struct LoopRig {
  // Members are destroyed in reverse order, so the meta rig, declared first, outlives the
  // recorder, the probes and the host that work on top of it.
  Testing::App::MetaRig meta;
  Testing::App::LoopWindowsRecorder windows;
  Testing::LogCapture log;
  SdkProbe sdk;
  NetworksProbe networks;
  // Shared by the landing probes and the battle loading probe, which append a line when they are
  // entered. The order of the lines is the order of the states.
  std::vector<std::string> landed;
  std::unique_ptr<Client::CoreLoop::CoreLoopHost> host;

  LoopRig() {
    // The {0} left in each term shows whether a text was formatted: a filled one reads
    // "<build_in/download_message> 0", an unfilled one keeps its {0}.
    Client::Hooks::SetLocalizer([](std::string_view term) { return "<" + std::string(term) + "> {0}"; });
    // Both scenes must be known to the loop before a state or a test loads them by name.
    meta.App().Loop().AddBuildScene("Loading");
    meta.App().Loop().AddBuildScene("startup");
    host = std::make_unique<Client::CoreLoop::CoreLoopHost>();
    std::vector<Client::CoreLoop::StateRegistration> rows;
    rows.push_back({CoreLoopState::BattleLoading,
                    [this](CoreLoopStateMachine& m) -> std::unique_ptr<Shared::IState<CoreLoopState>> {
                      return std::make_unique<BattleLoadingProbe>(&m, &landed);
                    }});
    // These states are not under test, so each gets a landing probe that records its name.
    for (CoreLoopState key : {CoreLoopState::Start, CoreLoopState::Authorization}) {
      // key is captured by value, because the factory is kept in rows and used after the loop
      // variable is gone.
      rows.push_back({key, [this, key](CoreLoopStateMachine& m) -> std::unique_ptr<Shared::IState<CoreLoopState>> {
                        return std::make_unique<Landing>(&m, &landed, std::string(Client::CoreLoop::ToString(key)));
                      }});
    }
    rows.push_back({CoreLoopState::Loading, [](CoreLoopStateMachine& m) -> std::unique_ptr<Shared::IState<CoreLoopState>> {
                      return std::make_unique<LoadingState>(&m);
                    }});
    rows.push_back({CoreLoopState::ArvLobby, [](CoreLoopStateMachine& m) -> std::unique_ptr<Shared::IState<CoreLoopState>> {
                      return std::make_unique<Client::CoreLoop::ArvLobbyState>(&m);
                    }});
    host->Init(rows);
    // The networks have to be set before the first switch to Loading, which starts them and waits
    // for them.
    host->Machine().SetSocialNetworks(&networks);
    // Drops what start-up may have written, so that landed holds only the states a test itself
    // leads to.
    landed.clear();
  }
  // The host goes first, while the probes and the journal its states point to are still alive. The
  // resource root and the localizer are process-wide and would otherwise carry over into the next
  // test.
  ~LoopRig() {
    host.reset();
    Platform::Resources::BuiltInResources::SetRoot(std::nullopt);
    Client::Hooks::SetLocalizer({});
  }
  CoreLoopStateMachine& Machine() { return host->Machine(); }
  // The machine keeps its state objects across switches, so a test can still question this state
  // after another one has become current.
  LoadingState& Loading() { return *dynamic_cast<LoadingState*>(Machine().GetState(CoreLoopState::Loading)); }
  Client::CoreLoop::ArvLobbyState& Lobby() {
    return *dynamic_cast<Client::CoreLoop::ArvLobbyState*>(Machine().GetState(CoreLoopState::ArvLobby));
  }
  // The sample's languages are English and German; the start state would
  // have picked the language.
  void InstallLocalSample() {
    UseEnglish();
    meta.App().InstallPackaged(Tools::Packager::Package(Testing::App::SamplePackageInput(true)));
  }
  // Steps the application until the condition holds or the limit of 30 is reached in steps of 0.1.
  // A false result means that the condition never came, which is why callers assert on it.
  bool Until(const std::function<bool()>& done) { return meta.App().RunUntil(done, 30, 0.1); }
  // The language file, the root it is found under and the chosen language must all be in place
  // before InitLocalization, so that call comes last.
  void UseEnglish() {
    meta.App().Dir().WriteText("builtin/I2LanguagesCore.json", R"({"language":"English","code":"en","terms":{}})");
    Platform::Resources::BuiltInResources::SetRoot(meta.App().Dir() / "builtin");
    Client::YALGameConfig::Data().currentLanguage.SetValue("English");
    Client::Localization::LocalizationController::InitLocalization();
  }
};

TEST(LoadingStateTests, WaitsForTheSdkThenLoadsTheBallsAndHandsOverToAuthorization) {
  LoopRig r;
  r.InstallLocalSample();
  // Must be set before the switch: with a ready service the first stage could pass before the test
  // looks at it.
  r.sdk.IsReady = false;
  r.Machine().SwitchState(CoreLoopState::Loading);
  EXPECT_EQ(r.Loading().Stage(), Stage::AwaitingStatistics);
  EXPECT_EQ(r.windows.Lines, (std::vector<std::string>{"sources-clear", "fake-window"}));
  r.meta.App().Run(0.5);
  EXPECT_EQ(r.Loading().Stage(), Stage::AwaitingStatistics);
  // The networks are not started while the statistics stage is still waiting.
  EXPECT_EQ(r.networks.Inits, 0);
  r.sdk.IsReady = true;
  ASSERT_TRUE(r.Until([&] { return !r.landed.empty(); }));
  EXPECT_EQ(r.landed, (std::vector<std::string>{"Authorization"}));
  EXPECT_EQ(r.networks.Inits, 1);
  EXPECT_EQ(r.windows.Lines.back(), "managers");
  EXPECT_TRUE(r.windows.Alerts().empty());
  auto* resources = Client::Resources::ResourceSystem::Instance();
  EXPECT_TRUE(resources->IsBundleBallAvailable("FULLGAME"));
  bool durationLine = false;
  // Only the start of the line is compared, since the measured time after it differs from run to
  // run.
  for (const auto& line : r.log.Texts()) durationLine |= line.rfind("LoadingState duration: ", 0) == 0;
  EXPECT_TRUE(durationLine);
}

TEST(LoadingStateTests, WaitsForTheSocialNetworksAfterTheBalls) {
  LoopRig r;
  r.InstallLocalSample();
  // Everything else is ready, so the state runs through the statistics and the balls and can be
  // held only by the networks.
  r.networks.IsReady = false;
  r.Machine().SwitchState(CoreLoopState::Loading);
  ASSERT_TRUE(r.Until([&] { return r.Loading().Stage() == Stage::AwaitingSocialNetworks; }));
  r.meta.App().Run(0.5);
  EXPECT_TRUE(r.landed.empty());
  r.networks.IsReady = true;
  // One short run is enough once the networks report ready, because nothing else is left to wait
  // for.
  r.meta.App().Run(0.1);
  EXPECT_EQ(r.landed, (std::vector<std::string>{"Authorization"}));
}

TEST(LoadingStateTests, ArchivesToDownloadAreAskedForFirst) {
  LoopRig r;
  Testing::App::AssetHostDouble bundles;
  // With false the archives are not installed locally but come back in package.Server, which the
  // loopback host then serves under the same paths with a leading slash.
  const auto package = Tools::Packager::Package(Testing::App::SamplePackageInput(false));
  for (const auto& [path, bytes] : package.Server) bundles.Put("/" + path, bytes);
  r.meta.App().InstallPackaged(package);
  r.UseEnglish();
  // The address has to be known before the state is entered, as the downloads start from there.
  Client::YALGameConfig::Data().bundlesURL = bundles.BaseUrl();
  r.Machine().SwitchState(CoreLoopState::Loading);
  ASSERT_TRUE(r.Until([&] { return !r.windows.Alerts().empty(); }));
  // The size in megabytes, rounded to two places: the sample's archives are
  // far below 5 kB.
  EXPECT_EQ(r.windows.Alerts(), (std::vector<std::string>{"alert build_in/download_title | <build_in/download_message> 0 | "
                                                          "<build_in/ok_button> {0} @-1"}));
  EXPECT_EQ(r.Loading().Stage(), Stage::AwaitingBundles);
  // Without an answer nothing moves on: the state stays where it is until the alert's button is
  // pressed.
  r.meta.App().Run(0.5);
  EXPECT_TRUE(r.landed.empty());
  ASSERT_TRUE(r.windows.PressAlert());
  ASSERT_TRUE(r.Until([&] { return !r.landed.empty(); }));
  EXPECT_EQ(r.landed, (std::vector<std::string>{"Authorization"}));
  // The config is process-wide and the host ends with this test, so its address must not stay
  // behind for the next one.
  Client::YALGameConfig::Data().bundlesURL.clear();
}

// A language whose localization ball the content lacks: the load fails at
// once with the download error alert, which tries again; the state waits.
TEST(LoadingStateTests, ABallTheContentLacksAlertsAndTheButtonTriesAgain) {
  LoopRig r;
  // The sample is installed directly, because InstallLocalSample would also select English, and
  // then the localization ball would be found.
  r.meta.App().InstallPackaged(Tools::Packager::Package(Testing::App::SamplePackageInput(true)));
  r.meta.App().Dir().WriteText("builtin/I2LanguagesCore.json", R"({"language":"Klingon","code":"tlh","terms":{}})");
  Platform::Resources::BuiltInResources::SetRoot(r.meta.App().Dir() / "builtin");
  Client::YALGameConfig::Data().currentLanguage.SetValue("Klingon");
  Client::Localization::LocalizationController::InitLocalization();
  // The ball's name is built from the language code: "tlh" gives LOCALIZATION_TLH. The sample
  // holds only English and German, so this name has no match in the content.
  ASSERT_EQ(Client::Localization::LocalizationController::GetLocalizationBlobName(), "LOCALIZATION_TLH");
  r.Machine().SwitchState(CoreLoopState::Loading);
  ASSERT_TRUE(r.Until([&] { return !r.windows.Alerts().empty(); }));
  const std::string alert =
      "alert build_in/download_error_title | <build_in/download_error_message> {0} | "
      "<build_in/download_error_button_title> {0} @-1";
  EXPECT_EQ(r.windows.Alerts(), (std::vector<std::string>{alert}));
  EXPECT_EQ(r.Loading().Stage(), Stage::AwaitingBundles);
  EXPECT_TRUE(r.landed.empty());
  ASSERT_TRUE(r.windows.PressAlert());
  // A second, equal alert proves that the button really started another attempt, which failed on
  // the same ball, and that the state neither gave up nor moved on.
  ASSERT_TRUE(r.Until([&] { return r.windows.Alerts().size() == 2; }));
  EXPECT_TRUE(r.landed.empty());
  // The current language sits in the process-wide config, so English is put back for the tests
  // that follow.
  r.UseEnglish();
}

TEST(LoadingStateTests, EveryFifthDownloadErrorSinceTheLastConfirmationAlerts) {
  LoopRig r;
  r.InstallLocalSample();
  // Holds the state in its first stage, before it loads anything, so the errors counted below are
  // only those the test reports itself.
  r.sdk.IsReady = false;
  r.Machine().SwitchState(CoreLoopState::Loading);
  auto& loading = r.Loading();
  for (int i = 0; i < 4; ++i) loading.OnResourceSystemDownloadError();
  EXPECT_TRUE(r.windows.Alerts().empty());
  loading.OnResourceSystemDownloadError();
  const std::string alert =
      "alert build_in/download_error_title | <build_in/download_error_message> {0} | "
      "<build_in/download_error_button_title> {0} @-1";
  EXPECT_EQ(r.windows.Alerts(), (std::vector<std::string>{alert}));
  // Unconfirmed: more errors are only counted.
  for (int i = 0; i < 6; ++i) loading.OnResourceSystemDownloadError();
  // 5 + 6 makes 11 errors. The count has passed 10, the next multiple of five, yet no second alert
  // is stacked on the one still open.
  EXPECT_EQ(r.windows.Alerts().size(), 1u);
  ASSERT_TRUE(r.windows.PressAlert());
  // Confirming sets the count back to 0, so the next alert needs five new errors: four stay silent
  // and the fifth shows it.
  EXPECT_EQ(loading.CurrentAttempts(), 0);
  for (int i = 0; i < 4; ++i) loading.OnResourceSystemDownloadError();
  EXPECT_EQ(r.windows.Alerts().size(), 1u);
  loading.OnResourceSystemDownloadError();
  EXPECT_EQ(r.windows.Alerts().size(), 2u);
  // The resource system's own reports reach the state while it is current.
  r.Machine().SwitchState(CoreLoopState::Authorization);
  EXPECT_EQ(loading.CurrentAttempts(), 0);
  // The state is no longer current, so this report must not reach it. A handler left on the event
  // after the switch would raise the count to 1.
  Client::Resources::ResourceSystem::Instance()->onDownloadError().Invoke();
  EXPECT_EQ(loading.CurrentAttempts(), 0);
}

TEST(LoadingStateTests, ReEntryWithTheWindowManagerShowsTheLoadingWindowAndReloadIsOnlyAskedForOnce) {
  LoopRig r;
  r.InstallLocalSample();
  // With a window manager the state closes all windows and opens window 6; without one it shows
  // the fake window, as in the first test.
  r.windows.Managers = true;
  r.sdk.IsReady = false;
  // Compared with the plain entry further down, this one also writes "sound-clear" and "clear",
  // which belong to a full reload.
  r.Machine().SwitchStateWithParameters(CoreLoopState::Loading, Client::CoreLoop::LoadingParameters{true});
  EXPECT_TRUE(r.Loading().Parameters().ReloadResourceSystem);
  EXPECT_EQ(r.windows.Lines,
            (std::vector<std::string>{"sources-clear", "sound-clear", "clear", "close-all", "open 6"}));
  r.Machine().SwitchState(CoreLoopState::Authorization);
  r.windows.Lines.clear();
  r.Machine().SwitchState(CoreLoopState::Loading);
  // The parameters hold for one entry only. If they stuck, every later visit to Loading would
  // reload the resource system again.
  EXPECT_FALSE(r.Loading().Parameters().ReloadResourceSystem);
  EXPECT_EQ(r.windows.Lines, (std::vector<std::string>{"sources-clear", "close-all", "open 6"}));
}

TEST(LoadingStateTests, OtherScenesAreReportedAndChangeNothing) {
  LoopRig r;
  r.InstallLocalSample();
  // Keeps the state waiting, so any change of stage or any window line could come only from the
  // scene loaded below.
  r.sdk.IsReady = false;
  r.Machine().SwitchState(CoreLoopState::Loading);
  r.windows.Lines.clear();
  // This is not the scene the state expects. It logs the name and stays in its stage, without
  // touching the windows.
  r.meta.App().Loop().LoadScene("startup", Platform::Loop::LoadSceneMode::Single);
  EXPECT_TRUE(r.windows.Lines.empty());
  EXPECT_EQ(r.Loading().Stage(), Stage::AwaitingStatistics);
  bool reported = false;
  for (const auto& line : r.log.Texts()) reported |= line == "Something strange happened startup";
  EXPECT_TRUE(reported);
}

// --- the lobby ---

TEST(LobbyStateTests, EntryOnTheStartupSceneInitialisesAtOnceInOrder) {
  LoopRig r;
  std::vector<std::string> ads;
  Client::CoreLoop::StartUpServices services;
  services.InitAds = [&](const std::string& player) { ads.push_back(player); };
  // The services must be set before the lobby is entered, because InitAds is called during the
  // entry with the player id as text: 4321 becomes "4321".
  Client::CoreLoop::SetStartUpServices(services);
  r.meta.Data().PlayerData->PlayerInfo.PlayerID = 4321;
  int ran = 0;
  r.meta.Data().EnqueueLobbyStart([&] { ++ran; });
  // The lobby compares this name with the scene it needs. As it matches, no scene is loaded and
  // the whole initialisation runs inside SwitchState.
  r.meta.Data().CurrentSceneName = "startup";
  // Starts as true so that the entry can be seen to turn it off; leaving for the battle turns it
  // on again.
  r.meta.Inventory().silent = true;
  r.Machine().SwitchState(CoreLoopState::ArvLobby);
  EXPECT_TRUE(r.Lobby().IsInitialised());
  // Windows 47 and 30 are opened and moved to places 0 and 1 before window 6, the loading window,
  // is closed, so the screen is not left bare in between.
  EXPECT_EQ(r.windows.Lines, (std::vector<std::string>{"open 47", "move 47 0", "open 30", "move 30 1", "close 6"}));
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(ads, (std::vector<std::string>{"4321"}));
  // The lambda refers to the local ads list, so the process-wide services must be emptied before
  // the test ends.
  Client::CoreLoop::SetStartUpServices({});
  EXPECT_FALSE(r.meta.Inventory().silent);
  EXPECT_TRUE(r.meta.Data().isLobbyLoadedOnce);
  // Offline (no meta connection): no tutorial sync; remote notifications register.
  EXPECT_EQ(r.sdk.Registrations, 1);
  // The menu music starts about one second after the entry: after 0.9 there is no new line, and
  // after 1.1 "menu-track" has come.
  r.meta.App().Run(0.9, 0.1);
  EXPECT_EQ(r.windows.Lines.back(), "close 6");
  r.meta.App().Run(0.2, 0.1);
  EXPECT_EQ(r.windows.Lines.back(), "menu-track");
  r.Machine().SwitchState(CoreLoopState::BattleLoading);
  EXPECT_TRUE(r.meta.Inventory().silent);
}

TEST(LobbyStateTests, LeavingBeforeTheMenuMusicUnschedulesIt) {
  LoopRig r;
  r.meta.Data().CurrentSceneName = "startup";
  r.Machine().SwitchState(CoreLoopState::ArvLobby);
  r.Machine().SwitchState(CoreLoopState::BattleLoading);
  // Runs well past the one-second delay, so a start that was still scheduled would have fired and
  // left its line.
  r.meta.App().Run(2.0, 0.1);
  for (const auto& line : r.windows.Lines) EXPECT_NE(line, "menu-track");
}

TEST(LobbyStateTests, OtherwiseItLoadsTheStartupSceneAndWaitsForIt) {
  LoopRig r;
  r.InstallLocalSample();
  // The lobby asks the resource system for its scene, so that system must be ready before the
  // switch.
  Client::Resources::ResourceSystem::Initialize(std::nullopt, false);
  ASSERT_TRUE(r.Until([] { return Client::Resources::ResourceSystem::Instance()->IsReady(); }));
  // A name other than "startup" forces the lobby to load the scene instead of initialising
  // straight away.
  r.meta.Data().CurrentSceneName = "Loading";
  r.Machine().SwitchState(CoreLoopState::ArvLobby);
  // The resource system loads "startup" at once.
  EXPECT_TRUE(r.Lobby().IsInitialised());
  EXPECT_EQ(r.meta.Data().CurrentSceneName, "startup");
  // Another scene later is no lobby entry.
  ASSERT_TRUE(r.Machine().GetState(CoreLoopState::ArvLobby) == r.Machine().CurrentState());
  r.windows.Lines.clear();
  // Even a second load of "startup" must not run the initialisation again, or the lobby's windows
  // would be opened twice.
  r.meta.App().Loop().LoadScene("Loading", Platform::Loop::LoadSceneMode::Single);
  r.meta.App().Loop().LoadScene("startup", Platform::Loop::LoadSceneMode::Single);
  EXPECT_TRUE(r.windows.Lines.empty());
}

TEST(LobbyStateTests, SoftLaunchNoticeBlocksTheRestUntilConfirmedThenInitRunsOnce) {
  LoopRig r;
  int ran = 0;
  r.meta.Data().EnqueueLobbyStart([&] { ++ran; });
  r.meta.Data().CurrentSceneName = "startup";
  // With this flag the entry shows the notice and stops: no window is opened and the queued action
  // does not run until the button is pressed.
  r.meta.Inventory().ShowSoftLaunchRewardInfoPopup = true;
  r.Machine().SwitchState(CoreLoopState::ArvLobby);
  EXPECT_FALSE(r.Lobby().IsInitialised());
  EXPECT_EQ(r.windows.Lines,
            (std::vector<std::string>{"alert window/soft_launch_reward_info_popup_title | "
                                      "<window/soft_launch_reward_info_popup_text> {0} | <button/continue> {0}"}));
  EXPECT_EQ(ran, 0);
  ASSERT_TRUE(r.windows.PressAlert());
  // The rest of the initialisation runs inside the button's handler, so no further step of the
  // loop is needed.
  EXPECT_TRUE(r.Lobby().IsInitialised());
  EXPECT_EQ(ran, 1);
  // Exactly one "open 30" shows that the notice delays the initialisation without repeating it.
  EXPECT_EQ(std::count(r.windows.Lines.begin(), r.windows.Lines.end(), "open 30"), 1);
  // The notice leaves a 1 under its key in the player prefs, which outlasts the session's own
  // flag.
  EXPECT_EQ(r.meta.App().Prefs().GetInt(ArvMeta::PlayerInventory::SoftLaunchRewardPlayerPrefsKey, 0), 1);
}

TEST(LobbyStateTests, BackKeyWalksTheWindowsFromTheTop) {
  using Client::CoreLoop::BackAction;
  using Client::CoreLoop::OpenWindow;
  struct Row {
    const char* name;
    bool manager;
    // The first entry is the top window. The walk passes over Skip, closes a window marked Close
    // and ends there, and asks whether to leave at Exit. A stack of nothing but Skip does nothing.
    std::vector<OpenWindow> stack;
    std::vector<std::string> lines;
  } rows[] = {
      {"no window manager", false, {{30, BackAction::Exit}}, {}},
      {"only skip windows", true, {{47, BackAction::Skip}, {30, BackAction::Skip}}, {}},
      {"top window closes", true, {{12, BackAction::Close}, {30, BackAction::Exit}}, {"close 12"}},
      {"exit under skip", true, {{47, BackAction::Skip}, {30, BackAction::Exit}},
       {"dialog  | <window/exit> {0} | <button/ok> {0} | <button/cancel> {0}"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row gets a rig of its own, since a used key press or an open dialog would change the
    // next row's result.
    LoopRig r;
    r.meta.Data().CurrentSceneName = "startup";
    r.Machine().SwitchState(CoreLoopState::ArvLobby);
    // Clears what the entry wrote. The manager and the stack are set only afterwards, so the entry
    // itself is the same for all rows.
    r.windows.Lines.clear();
    r.windows.Managers = row.manager;
    r.windows.Stack = row.stack;
    r.windows.BackKeyPending = true;
    r.meta.App().Run(0.1, 0.1);
    EXPECT_EQ(r.windows.Lines, row.lines);
  }
  // The exit dialog's OK quits the application.
  LoopRig r;
  r.meta.Data().CurrentSceneName = "startup";
  r.Machine().SwitchState(CoreLoopState::ArvLobby);
  std::vector<std::string> quits;
  // Catches the quit request in a list, so that pressing OK does not end the test process.
  Client::Hooks::SetQuitPath([&](const std::string& reason) { quits.push_back(reason); });
  r.windows.Managers = true;
  r.windows.Stack = {{30, BackAction::Exit}};
  r.windows.BackKeyPending = true;
  r.meta.App().Run(0.1, 0.1);
  // Calling an empty std::function throws, so the test has to stop here if no dialog was shown.
  ASSERT_TRUE(r.windows.LastDialogOk);
  // Started just before OK is pressed, so the lines searched below are those of the quit alone.
  Testing::LogCapture log;
  r.windows.LastDialogOk();
  EXPECT_EQ(quits.size(), 1u);
  // The player's own choice is no error: the log says why it quit, at info.
  bool said = false;
  for (const auto& line : log.Lines()) {
    EXPECT_NE(line.Level, Shared::Log::Severity::ERROR) << line.Text;
    said |= line.Level == Shared::Log::Severity::INFO && line.Text.find("the player left from the lobby") != std::string::npos;
  }
  EXPECT_TRUE(said);
  // The quit path refers to the local list and has to be removed before that list goes out of
  // scope.
  Client::Hooks::SetQuitPath({});
}

// The battle contexts as the lobby sees them: the heroes a mission plays
// and the starts they are handed.
class ContextsProbe final : public Client::CoreLoop::ILobbyBattleContexts {
 public:
  // Installs itself and keeps the previous contexts for the destructor, in the same way as
  // SdkProbe.
  ContextsProbe() : mPrevious(Client::CoreLoop::SetLobbyBattleContexts(this)) {}
  ~ContextsProbe() override { Client::CoreLoop::SetLobbyBattleContexts(mPrevious); }
  std::unique_ptr<Shared::Battle::Common::PlayerHero> GetHeroForMission(int16_t heroId, int16_t skinId,
                                                                       const std::string&) override {
    return std::make_unique<Shared::Battle::Common::PlayerHero>(heroId, skinId, -1, std::nullopt, std::nullopt, nullptr,
                                                                nullptr, -1.0f);
  }
  void StartAsyncBattle(CoreLoopStateMachine&, Client::CoreLoop::AsyncBattleStart start) override {
    // The start is moved in and kept, so a test can look at its topology and players after the
    // lobby's call has returned.
    Starts.push_back(std::move(start));
  }
  std::vector<Client::CoreLoop::AsyncBattleStart> Starts;

 private:
  Client::CoreLoop::ILobbyBattleContexts* mPrevious;
};

TEST(LobbyStateTests, AsyncBattleStartCountsTheTriesAndSetsTheMobStrengthAndTheTwoSides) {
  LoopRig r;
  ContextsProbe contexts;
  Shared::Battle::Common::MissionInfo mission;
  mission.Name = "story_1";
  mission.Uid = "mission.story.1";
  mission.Type = Shared::Battle::Common::MissionType::BasePVE;
  // Builds a fresh list on each call, because the heroes are held by unique pointers and are
  // handed over to the start.
  auto heroes = [](int16_t id) {
    Client::CoreLoop::ArvLobbyState::PlayerHeroes list;
    list.push_back(std::make_unique<Shared::Battle::Common::PlayerHero>(id, 0, 1, std::nullopt, std::nullopt, nullptr,
                                                                        nullptr, 1.0f));
    return list;
  };
  Meta::Common::Yal::ExtraMobInfo mob;
  mob.DescId = 77;
  mob.SkinDescId = 3;
  mob.TemplateStrategyId = 9001;
  const std::vector<Meta::Common::Yal::ExtraMobInfo> mobs{mob};
  // Two rounds of the same mission show that the try count grows and that the extra mob of the
  // first round does not linger in the second.
  for (int32_t attempt = 1; attempt <= 2; ++attempt) {
    // 20 and 35 stand where a mission start passes the largest hero power and the sum of the
    // powers. 42 and -21 are the client ids of the two sides.
    r.Lobby().StartAsyncBattle(mission, 20, 35, 40, 42, "Me", -21, "Them", heroes(5), heroes(6),
                               attempt == 1 ? &mobs : nullptr);
    ASSERT_EQ(contexts.Starts.size(), static_cast<size_t>(attempt));
    // The key is built from the mission's Name, not its Uid: "story_1" gives
    // "try_mission_story_1".
    EXPECT_EQ(r.meta.App().Prefs().GetInt("try_mission_story_1", 0), attempt);
    const auto& start = contexts.Starts.back();
    EXPECT_EQ(start.PlayerId, 42);
    // The start points at the caller's mission and holds no copy, so the mission has to live as
    // long as the start is used.
    EXPECT_EQ(start.MissionInfo, &mission);
    using Helper = Shared::Battle::Common::BalancePowerCoefficientHelper;
    using Stat = Shared::Battle::Common::MobStat;
    // The try is counted before the strength is worked out, so the first battle uses attempt 1,
    // not 0. Health, attack damage and ability power each take their own coefficient.
    EXPECT_EQ(start.TargetTopology->GetMobHpCoef(),
              Helper::GetCoefficient(mission.Uid, 20, 35, 40, mission.Type, Stat::Health, attempt));
    EXPECT_EQ(start.TargetTopology->GetMobAdCoef(),
              Helper::GetCoefficient(mission.Uid, 20, 35, 40, mission.Type, Stat::AttackDamage, attempt));
    EXPECT_EQ(start.TargetTopology->GetMobApCoef(),
              Helper::GetCoefficient(mission.Uid, 20, 35, 40, mission.Type, Stat::AbilityPower, attempt));
    const auto ally = start.TargetTopology->FindPlayer(Shared::Battle::Common::ClientId(42));
    const auto enemy = start.TargetTopology->FindPlayer(Shared::Battle::Common::ClientId(-21));
    ASSERT_NE(start.PlayersSet->GetPlayerRoleHeroes(ally), nullptr);
    EXPECT_EQ(start.PlayersSet->GetPlayerRoleHeroes(ally)->Name().value_or(""), "Me");
    // A story mission's topology has no place for an enemy player: its
    // heroes are not filed under the invalid role.
    ASSERT_FALSE(enemy.IsValid());
    EXPECT_EQ(start.PlayersSet->GetPlayerRoleHeroes(enemy), nullptr);
    // Without extra mobs both event fields are 0, which marks a battle that has no event unit.
    EXPECT_EQ(start.TargetTopology->EventUnitId, attempt == 1 ? 77 : 0);
    EXPECT_EQ(start.TargetTopology->EventStrategyTemplateId, attempt == 1 ? 9001 : 0);
  }
}

TEST(LobbyStateTests, StartWithAContextSwitchesToBattleLoadingWithIt) {
  LoopRig r;
  r.meta.Data().CurrentSceneName = "startup";
  r.Machine().SwitchState(CoreLoopState::ArvLobby);
  // The context's type must match the one the BattleLoading state takes as its parameter, and it
  // is handed over before that state is entered.
  r.Lobby().TryStartWithContext(ContextProbe{"replay"});
  EXPECT_EQ(r.landed, (std::vector<std::string>{"BattleLoading replay"}));
  EXPECT_EQ(r.Machine().CurrentStateType(), CoreLoopState::BattleLoading);
}

// The sample inventory's heroes into a mission of a one-mission database:
// each hero's items, health share and the powers the mob strength is made of
// (the largest and the sum of the truncated powers).
TEST(LobbyStateTests, MissionStartBuildsTheHeroesAndTheirPowersFromTheInventory) {
  LoopRig r;
  // The sample tables must be loaded before the inventory is filled, because its heroes refer to
  // them.
  ASSERT_TRUE(r.meta.LoadSample());
  r.meta.Inventory().CreateFakeData();
  ContextsProbe contexts;
  namespace Common = Shared::Battle::Common;
  auto container = std::make_unique<Common::MissionsDataContainer>();
  auto difficulty = std::make_unique<Common::MissionsDifficultyInfo>();
  difficulty->Level = Common::DifficultyLevel::Easy;
  auto chapter = std::make_unique<Common::ChapterInfo>();
  chapter->Uid = "chapter.1";
  auto missionInfo = std::make_unique<Common::MissionInfo>();
  missionInfo->Uid = "mission.1";
  missionInfo->Name = "first";
  chapter->MissionsInfo.push_back(std::move(missionInfo));
  difficulty->ChaptersInfoList.push_back(std::move(chapter));
  container->Difficulties.push_back(std::move(difficulty));
  auto missions = std::make_unique<Common::MissionsData>();
  // Prepares the container for look-ups by Uid; the assertion below makes sure that the mission is
  // found before the lobby depends on it.
  missions->InitInternal(std::move(container));
  ASSERT_NE(missions->GetMission("mission.1"), nullptr);
  r.meta.Data().SetMissionsData(std::move(missions));

  // The ids follow the inventory's own order, and the health shares below are matched to them by
  // index.
  std::vector<Shared::ArvMeta::Items::ItemID> ids;
  int32_t expectedMax = 0;
  int32_t expectedSum = 0;
  for (const auto& [id, hero] : r.meta.Inventory().Heroes) {
    ids.push_back(id);
    Shared::HashDictionary<int16_t, float> params;
    ArvMeta::HeroItemsExtensions::AccumulateRpgParams(*hero, params);
    float power = 0;
    if (params.TryGetValue(1, power)) {
      // Each power is cut to a whole number before it is added: 10.9 and 10.9 give a sum of 20,
      // not 21. A hero without parameter 1 adds nothing.
      expectedMax = std::max(expectedMax, static_cast<int32_t>(power));
      expectedSum += static_cast<int32_t>(power);
    }
  }
  ASSERT_GE(ids.size(), 2u);
  // The two figures must differ, or a start that mixed up the largest power and the sum would pass
  // unnoticed.
  EXPECT_GT(expectedSum, expectedMax) << "the sample heroes carry powers";
  // One share for two or more heroes: the first starts with half its health, and those past the
  // end of the list get the full 1.0.
  const std::vector<float> hps{0.5f};
  r.Lobby().StartMissionPvE(&ids, &hps, {}, "Boss", "mission.1", 300, nullptr);
  ASSERT_EQ(contexts.Starts.size(), 1u);
  const auto& start = contexts.Starts[0];
  EXPECT_EQ(start.MissionInfo->Uid, "mission.1");
  const auto* allies = start.PlayersSet->GetPlayerRoleHeroes(
      start.TargetTopology->FindPlayer(Common::ClientId(r.meta.Data().PlayerData->PlayerID())));
  ASSERT_NE(allies, nullptr);
  ASSERT_EQ(allies->Heroes().size(), ids.size());
  // The heroes must come out in the order of ids, as each is compared with the inventory item at
  // the same index.
  for (size_t i = 0; i < ids.size(); ++i) {
    const auto& hero = *allies->Heroes()[i];
    ArvMeta::Inventory::HeroItem* item = nullptr;
    ASSERT_TRUE(r.meta.Inventory().Heroes.TryGetValue(ids[i], item));
    EXPECT_EQ(hero.HeroId(), item->HeroDescId) << "the hero's unit, not its item description";
    ASSERT_NE(hero.PlayerItems, nullptr);
    EXPECT_EQ(hero.PlayerItems->Hero->ItemId, item->DescId);
    EXPECT_EQ(hero.PlayerItems->Special->ItemId, Common::PlayerItem::DEFAULT_SPECIAL_ITEM);
    EXPECT_EQ(hero.HealthCoeff(), i == 0 ? 0.5f : 1.0f);
  }
  using Helper = Common::BalancePowerCoefficientHelper;
  // The expected value uses the figures summed up by hand above, the 300 passed to the start, and
  // attempt 1, as the mission has not been tried before.
  EXPECT_EQ(start.TargetTopology->GetMobHpCoef(),
            Helper::GetCoefficient("mission.1", expectedMax, expectedSum, 300, Common::MissionType::BasePVE,
                                   Common::MobStat::Health, 1));
  // Again the key uses the Name, "first", and not the Uid "mission.1" by which the mission was
  // looked up.
  EXPECT_EQ(r.meta.App().Prefs().GetInt("try_mission_first", 0), 1);
}

TEST(LobbyStateTests, MissionStartWithoutHeroesOrAnUnknownMissionIsRefused) {
  LoopRig r;
  ContextsProbe contexts;
  const std::vector<Shared::ArvMeta::Items::ItemID> none;
  const std::vector<Shared::ArvMeta::Items::ItemID> one{Shared::ArvMeta::Items::ItemID(5)};
  // The three calls pass a null list, an empty list and a list of one id, each with a mission id
  // that cannot be found. No battle may start from any of them.
  r.Lobby().StartMissionPvE(nullptr, nullptr, {}, "E", "mission.none", 10, nullptr);
  r.Lobby().StartMissionPvE(&none, nullptr, {}, "E", "mission.none", 10, nullptr);
  r.Lobby().StartMissionPvE(&one, nullptr, {}, "E", "mission.none", 10, nullptr);
  EXPECT_TRUE(contexts.Starts.empty());
  std::vector<std::string> errors;
  for (const auto& line : r.log.Texts()) {
    // Keeps only the lines this method wrote, so other log output cannot upset the exact
    // comparison. A null list is reported as x0, just like an empty one.
    if (line.rfind("ArvLobbyState.StartMissionPvE(", 0) == 0) errors.push_back(line);
  }
  EXPECT_EQ(errors, (std::vector<std::string>{
                        "ArvLobbyState.StartMissionPvE(targetMissionId=mission.none, heroItemIds x0) missionInfo=null",
                        "ArvLobbyState.StartMissionPvE(targetMissionId=mission.none, heroItemIds x0) missionInfo=null",
                        "ArvLobbyState.StartMissionPvE(targetMissionId=mission.none, heroItemIds x1) missionInfo=null"}));
}

}  // namespace
