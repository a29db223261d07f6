// The start-up states: Start brings up the services and moves on once the
// publisher SDK has initialised; LoadExtraData runs the configuration chain
// over a loopback host (remote, alternative, client configuration or the
// maintenance notice) with its retry alerts and reasons, and never logs a
// configuration body; Init picks the frame rate. The loopback host runs a
// thread of its own.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/app/account/HttpClient.h"
#include "client/app/core/CoreLoopData.h"
#include "client/app/director/Director.h"
#include "client/app/hooks/PlatformServices.h"
#include "client/app/hooks/Texts.h"
#include "client/app/loop/CoreLoopHost.h"
#include "client/app/loop/StartUpStates.h"
#include "log/setup/RegisterLogger.h"
#include "client/app/config/YALGameConfig.h"
#include "platform/device/DeviceInfo.h"
#include "platform/resources/BuiltInResources.h"
#include "testing/LogCapture.h"
#include "testing/SigningKey.h"
#include "testing/app/AppRig.h"
#include "testing/app/AssetHostDouble.h"
#include "testing/app/LoopStates.h"
#include "testing/app/LoopWindowsRecorder.h"

namespace {

using Client::CoreLoop::CoreLoopState;
using Client::CoreLoop::CoreLoopStateMachine;
using Testing::App::AssetHostDouble;

// The publisher SDK: ready when told, its init callback kept for the test.
class MetricsProbe final : public Client::Hooks::IMetricsService {
 public:
  // SetMetricsService hands back the service it replaces. The probe keeps that pointer without
  // owning it and puts it back in the destructor, so an earlier installation survives the test.
  MetricsProbe() : mPrevious(Client::Hooks::SetMetricsService(this)) {}
  ~MetricsProbe() override { Client::Hooks::SetMetricsService(mPrevious); }
  // Only records the call. The callback is stored and not run, so the test decides when the SDK
  // has initialised by calling AfterInit itself. Inits holds the skip flag of each call and so
  // also counts the calls.
  void Init(const Client::YALGameConfig&, bool skip, std::function<void()> afterInit) override {
    Inits.push_back(skip);
    AfterInit = std::move(afterInit);
  }
  bool Ready() const override { return IsReady; }
  void OnApplicationPause() override {}
  void OnApplicationResume() override {}
  void RegisterUser(int64_t) override {}
  void LoginUser(int64_t) override {}
  void AddMetric(const std::string&, int32_t, int32_t) override {}
  void RegisterForRemoteNotifications() override { ++RemoteNotifications; }

  std::vector<bool> Inits;
  std::function<void()> AfterInit;
  bool IsReady = false;
  int32_t RemoteNotifications = 0;

 private:
  Client::Hooks::IMetricsService* mPrevious;
};

using Landing = Testing::App::LandingLoopState;

// The host with the real start-up states, a landing probe for every other
// state, a built-in configuration naming the loopback host, terms shown as
// "<term>" with a "{0}" for the alerts' arguments.
struct StartUpRig {
  // Members are built in this order and destroyed in reverse, so app outlives the rest. The data
  // member stands before previous, whose initialiser makes it the current loop data.
  Testing::App::AppRig app;
  Testing::App::LoopWindowsRecorder windows;
  AssetHostDouble host;
  Testing::LogCapture log;
  MetricsProbe metrics;
  Client::CoreLoop::CoreLoopData data;
  Client::CoreLoop::CoreLoopData* previous = Client::CoreLoop::CoreLoopData::SetCurrent(&data);
  // Names of the states whose landing probe was entered, in order. Every landing probe writes to
  // this one list, so tests clear it before the step they want to observe.
  std::vector<std::string> landed;
  std::unique_ptr<Client::CoreLoop::CoreLoopHost> loopHost;

  // `configFields` joins the built-in configuration, "$HOST" standing for
  // the loopback host's address.
  explicit StartUpRig(std::string configFields, bool realStart = false) {
    // Each pass searches from the beginning again, and 5 is the length of the marker. The loop
    // ends because the address put in doesn't contain the marker itself.
    for (size_t at = configFields.find("$HOST"); at != std::string::npos; at = configFields.find("$HOST")) {
      configFields.replace(at, 5, host.BaseUrl());
    }
    // The "{0}" shows whether a text was given an argument. An alert text with a reason has it
    // replaced, while the button's text, which gets none, still reads
    // "<build_in/retry_button_text> {0}".
    Client::Hooks::SetLocalizer([](std::string_view term) { return "<" + std::string(term) + "> {0}"; });
    const std::filesystem::path builtIn = app.Dir() / "builtin";
    std::filesystem::create_directories(builtIn / "YALConfig");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the configuration is read below. configFields follows a complete member and therefore
    // has to begin with a comma. The build version written here is the one that comes back in the
    // request "/clientconfig?version=1.2.3".
    std::ofstream(builtIn / "YALConfig" / "config.json")
        << R"({"authServerAddress":")" << host.BaseUrl() << R"(","buildVersion":"1.2.3")" << configFields << "}";
    Platform::Resources::BuiltInResources::SetRoot(builtIn.string());
    // Root first, then forget the text, then load: a built-in text kept from an earlier root would
    // otherwise be used in place of the file just written. The destructor repeats the same three
    // steps to get back to the default.
    Client::YALGameConfig::ForgetBuiltInText();
    Client::YALGameConfig::LoadConfig({}, false);
    app.Loop().AddBuildScene("Loading");
    app.Loop().AddBuildScene("startup");
    loopHost = std::make_unique<Client::CoreLoop::CoreLoopHost>();
    std::vector<Client::CoreLoop::StateRegistration> rows;
    // Builds the registration of a probe state. The key is captured by value because the factory
    // runs long after this lambda has returned; the rig is captured by pointer and has to stay
    // where it is while the loop host lives.
    auto land = [this](CoreLoopState key) {
      return Client::CoreLoop::StateRegistration{
          key, [this, key](CoreLoopStateMachine& m) -> std::unique_ptr<Shared::IState<CoreLoopState>> {
            return std::make_unique<Landing>(&m, &landed, std::string(Client::CoreLoop::ToString(key)));
          }};
    };
    // With a probe in place of the real Start nothing moves on by itself, so the tests enter
    // LoadExtraData or Init with SwitchState once their host answers are set up.
    if (realStart) {
      rows.push_back({CoreLoopState::Start, [](CoreLoopStateMachine& m) -> std::unique_ptr<Shared::IState<CoreLoopState>> {
                        return std::make_unique<Client::CoreLoop::StartState>(&m);
                      }});
    } else {
      rows.push_back(land(CoreLoopState::Start));
    }
    rows.push_back({CoreLoopState::LoadExtraData,
                    [](CoreLoopStateMachine& m) -> std::unique_ptr<Shared::IState<CoreLoopState>> {
                      return std::make_unique<Client::CoreLoop::LoadExtraDataState>(&m);
                    }});
    rows.push_back({CoreLoopState::Init, [](CoreLoopStateMachine& m) -> std::unique_ptr<Shared::IState<CoreLoopState>> {
                      return std::make_unique<Client::CoreLoop::InitState>(&m);
                    }});
    rows.push_back(land(CoreLoopState::Loading));
    loopHost->Init(rows);
    // Init has already entered Start, and its probe would have left an entry. Clearing it means
    // that landed holds only what the test itself causes.
    landed.clear();
  }
  // The loop host goes first, while the configuration, the localizer and the loop data its states
  // work with are still in place. Everything after it undoes process-wide settings, so that the
  // next test doesn't start with this rig's host address, texts or device. The loop data is also
  // unhooked here, before the data member is destroyed.
  ~StartUpRig() {
    loopHost.reset();
    // The start state sets up the log from the configuration.
    Client::Battle::RegisterLogger::Clear();
    HttpClient::HttpClient::DestroyInstances();
    Client::CoreLoop::CoreLoopData::SetCurrent(previous);
    Client::Hooks::SetLocalizer({});
    Platform::Resources::BuiltInResources::SetRoot(std::nullopt);
    Client::YALGameConfig::ForgetBuiltInText();
    Client::YALGameConfig::LoadConfig({}, false);
    Platform::Device::Device::SetInfo(std::nullopt);
  }
  CoreLoopStateMachine& Machine() { return loopHost->Machine(); }
  // Runs the loop in steps of 0.1 until the condition holds, with a limit of 30. The answers come
  // from the host's own thread, so tests wait for a visible effect and not for a fixed number of
  // steps.
  bool Until(const std::function<bool()>& done) { return app.RunUntil(done, 30, 0.1); }
  // The journal as "path?query", or the path alone when there is no query, in the order of the
  // requests. Comparing the whole list also catches a request too many.
  std::vector<std::string> Paths() const {
    std::vector<std::string> out;
    for (const auto& r : host.Journal()) out.push_back(r.Path + (r.Query.empty() ? "" : "?" + r.Query));
    return out;
  }
};

// The rig has already entered the real Start state when its constructor returns. The player data
// exists from then on, while the social networks and the change of state wait for the SDK's
// callback.
TEST(StartUpStatesTests, StartWaitsForThePublisherSdkThenBringsUpTheServicesAndMovesOn) {
  StartUpRig r("", true);
  EXPECT_EQ(r.Machine().CurrentStateType(), CoreLoopState::Start);
  ASSERT_EQ(r.metrics.Inits, (std::vector<bool>{false}));
  ASSERT_NE(r.data.PlayerData, nullptr);
  EXPECT_EQ(r.Machine().SocialNetworks(), nullptr);
  // Time alone must not move the state on: after a full run without the callback it is still
  // Start.
  r.app.Run(1.0);
  EXPECT_EQ(r.Machine().CurrentStateType(), CoreLoopState::Start);
  // The checks follow without running the loop, so the services and the switch to LoadExtraData
  // have to happen inside the callback.
  r.metrics.AfterInit();
  EXPECT_NE(r.Machine().SocialNetworks(), nullptr);
  EXPECT_EQ(r.Machine().CurrentStateType(), CoreLoopState::LoadExtraData);
  // A second init answer (the SDK calls back twice) changes nothing.
  r.landed.clear();
  r.metrics.AfterInit();
  EXPECT_EQ(r.Machine().CurrentStateType(), CoreLoopState::LoadExtraData);
}

// One row per configuration set-up: the requests in order, the state the
// chain ends in (Init after the client configuration) or the alert.
TEST(StartUpStatesTests, ConfigurationChainFollowsItsUrlsAndEveryFailureEndsInTheRetryAlert) {
  const std::string ext = "/ext.json", alt = "/alt.json", client = "/clientconfig?version=1.2.3";
  // Each optional field brings its own leading comma, because the rig appends the result behind
  // the last built-in member.
  auto fields = [](bool withExt, bool withAlt) {
    std::string f;
    if (withExt) f += R"(,"externalConfigURL":"$HOST/ext.json")";
    if (withAlt) f += R"(,"externalConfigAlternativeURL":"$HOST/alt.json")";
    return f;
  };
  // The columns are the row's name, whether the remote and the alternative address are configured,
  // the host's answers, the expected requests and the expected alert. An empty alert marks a row
  // that has to get through to Loading.
  const std::vector<std::tuple<const char*, bool, bool, std::function<void(AssetHostDouble&)>, std::vector<std::string>,
                               std::string>>
      rows = {
          {"no remote configuration", false, false, [](AssetHostDouble& h) { h.Put("/clientconfig", "{}"); },
           {client}, ""},
          {"remote then client", true, false,
           [](AssetHostDouble& h) {
             h.Put("/ext.json", R"({"buildVersion":"1.2.3"})");
             h.Put("/clientconfig", "");
           },
           {ext, client}, ""},
          {"remote fails, alternative answers", true, true,
           [](AssetHostDouble& h) {
             // A failing remote configuration is no error as long as an alternative is configured
             // and answers: the requests are /ext.json, /alt.json and then the client
             // configuration, with no alert.
             h.SetScript("/ext.json", {AssetHostDouble::Fault::Status, 500, -1});
             h.Put("/alt.json", "{}");
             h.Put("/clientconfig", "{}");
           },
           {ext, alt, client}, ""},
          {"remote fails without alternative", true, false,
           [](AssetHostDouble& h) { h.SetScript("/ext.json", {AssetHostDouble::Fault::Status, 500, -1}); },
           {ext},
           "alert build_in/alert_title | <build_in/load_unknown_bundles_error> externalCfg.load | 500-HTTP/1.1 500 | "
           "<build_in/retry_button_text> {0} @-1"},
          {"alternative fails", true, true,
           [](AssetHostDouble& h) {
             // Both addresses fail with different codes to show which one is reported. The alert
             // names the last step tried, externalAltCfg.load with 404, and not the 500 that came
             // before it.
             h.SetScript("/ext.json", {AssetHostDouble::Fault::Status, 500, -1});
             h.SetScript("/alt.json", {AssetHostDouble::Fault::Status, 404, -1});
           },
           {ext, alt},
           "alert build_in/alert_title | <build_in/load_unknown_bundles_error> externalAltCfg.load | 404-HTTP/1.1 404 | "
           "<build_in/retry_button_text> {0} @-1"},
          {"client configuration fails", false, false,
           [](AssetHostDouble& h) { h.SetScript("/clientconfig", {AssetHostDouble::Fault::Status, 502, -1}); },
           {client},
           "alert build_in/alert_title | <build_in/load_unknown_bundles_error> clientCfg.load | 502-HTTP/1.1 502 | "
           "<build_in/retry_button_text> {0} @-1"},
      };
  for (const auto& [name, withExt, withAlt, serve, requests, alert] : rows) {
    SCOPED_TRACE(name);
    StartUpRig r(fields(withExt, withAlt));
    // The answers have to be in place before the switch below, because entering the state starts
    // the chain. Building the rig sends nothing to the host, as Start is only a probe here.
    serve(r.host);
    r.Machine().SwitchState(CoreLoopState::LoadExtraData);
    // The boot window is there as soon as the state is entered, before the loop has run and an
    // answer could have been handled.
    EXPECT_EQ(r.windows.Lines.front(), "fake-window");
    if (alert.empty()) {
      ASSERT_TRUE(r.Until([&] { return !r.landed.empty(); }));
      EXPECT_EQ(r.landed, (std::vector<std::string>{"Loading"}));  // Init passed straight on
      EXPECT_TRUE(r.windows.Alerts().empty());
    } else {
      // A failed chain stays in LoadExtraData behind exactly one alert; moving on would leave the
      // player with a configuration that was not loaded.
      ASSERT_TRUE(r.Until([&] { return !r.windows.Alerts().empty(); }));
      EXPECT_EQ(r.windows.Alerts(), (std::vector<std::string>{alert}));
      EXPECT_EQ(r.Machine().CurrentStateType(), CoreLoopState::LoadExtraData);
    }
    EXPECT_EQ(r.Paths(), requests);
  }
}

TEST(StartUpStatesTests, WithoutNetworkTheRetryAlertSaysSoInsteadOfTheReason) {
  StartUpRig r("");
  // Starts from the current device description and changes only the reachability. The rig's
  // destructor takes the override away again.
  Platform::Device::DeviceInfo device = Platform::Device::Device::Info();
  device.Reachability = Platform::Device::NetworkReachability::NotReachable;
  Platform::Device::Device::SetInfo(device);
  // The loopback host still answers, with 503, so there is a reason that could be shown. The
  // expected text leaves it out: it is the no-internet term, and its "{0}" stays because no
  // argument is given.
  r.host.SetScript("/clientconfig", {AssetHostDouble::Fault::Status, 503, -1});
  r.Machine().SwitchState(CoreLoopState::LoadExtraData);
  ASSERT_TRUE(r.Until([&] { return !r.windows.Alerts().empty(); }));
  EXPECT_EQ(r.windows.Alerts(), (std::vector<std::string>{"alert build_in/alert_title | <build_in/no_internet_error> {0} | "
                                                         "<build_in/retry_button_text> {0} @-1"}));
}

TEST(StartUpStatesTests, RetryRestartsAtTheRemoteConfigurationAndTheBodyIsNeverLogged) {
  // The first field ends in a comma because the public key member follows it. With that key in the
  // built-in configuration, the remote and the client configuration are both served signed.
  StartUpRig r(R"(,"externalConfigURL":"$HOST/ext.json",)" + Testing::TestPublicKeyMember());
  // The remote configuration carries a secret key; the first client
  // configuration answer fails once.
  const std::string body =
      Testing::Signed(R"({"statisticsGateAPIKey":"gate-secret-123","bundlesURL":"http://127.0.0.1:9/b"})");
  r.host.Put("/ext.json", body);
  // The last number limits the fault to one request. The first client configuration request gets
  // 500, and the one after the retry gets the body put below.
  r.host.SetScript("/clientconfig", {AssetHostDouble::Fault::Status, 500, 1});
  r.host.Put("/clientconfig", Testing::Signed(R"({"developersBuild":true})"));
  r.Machine().SwitchState(CoreLoopState::LoadExtraData);
  ASSERT_TRUE(r.Until([&] { return !r.windows.Alerts().empty(); }));
  // The button starts the chain over and doesn't repeat only the failed step. That gives four
  // requests: remote, client (500), remote again, client (answered).
  ASSERT_TRUE(r.windows.PressAlert());
  ASSERT_TRUE(r.Until([&] { return !r.landed.empty(); }));
  EXPECT_EQ(r.Paths(), (std::vector<std::string>{"/ext.json", "/clientconfig?version=1.2.3", "/ext.json",
                                                 "/clientconfig?version=1.2.3"}));
  // Shows that the value did arrive and was applied. Without this, the log checks below would also
  // pass if the remote configuration had been dropped.
  EXPECT_EQ(Client::YALGameConfig::Data().statisticsGateAPIKey, "gate-secret-123");
  // Only the built-in configuration makes a developers' build.
  EXPECT_FALSE(Client::YALGameConfig::Data().developersBuild);
  // Set when one log line matches the full description. It guards the loop below, which would pass
  // without a single check if nothing had been logged.
  bool described = false;
  for (const auto& line : r.log.Texts()) {
    EXPECT_EQ(line.find("gate-secret-123"), std::string::npos) << line;
    EXPECT_EQ(line.find("127.0.0.1:9"), std::string::npos) << line;
    // The size is that of the signed body as served, and the keys are those of its outer object,
    // payload and signature. Neither the names nor the values inside the payload appear.
    described |= line == "External config: " + std::to_string(body.size()) + " bytes, keys: payload, signature";
  }
  EXPECT_TRUE(described);
}

// The description is what may go into the log in place of a body, so it has to work for a broken
// one too. In the first case the text has 15 characters, which gives the size, and only the names
// a and b are listed, without the values 1 and x.
TEST(StartUpStatesTests, ConfigBodyDescriptionNamesSizeAndKeysOnly) {
  using Client::CoreLoop::LoadExtraDataState;
  // Keys in name order.
  EXPECT_EQ(LoadExtraDataState::DescribeConfigBody(R"({"b":1,"a":"x"})"), "15 bytes, keys: a, b");
  // Valid JSON without keys is told apart from text that doesn't parse, such as the cut object
  // below. The size is given in both cases.
  EXPECT_EQ(LoadExtraDataState::DescribeConfigBody("[1]"), "3 bytes, keys: (not an object)");
  EXPECT_EQ(LoadExtraDataState::DescribeConfigBody("{\"cut"), "5 bytes, keys: (not JSON)");
  EXPECT_EQ(LoadExtraDataState::DescribeConfigBody(""), "0 bytes, keys: (not JSON)");
}

TEST(StartUpStatesTests, MaintenanceNoticeHoldsStartUpAndItsButtonRunsTheChainAgainAfterThreeSeconds) {
  StartUpRig r(R"(,"maintenanceJsonURL":"$HOST/maintenance")");
  // The button and message of this notice appear in the alert, its title doesn't: the expected
  // line has nothing where the title stands.
  r.host.Put("/maintenance", R"({"title":"t","message":"Back soon","button":"OK!","tillTime":0})");
  r.Machine().SwitchState(CoreLoopState::LoadExtraData);
  ASSERT_TRUE(r.Until([&] { return !r.windows.Alerts().empty(); }));
  EXPECT_EQ(r.windows.Alerts(), (std::vector<std::string>{"alert  | Back soon | OK! @2"}));
  ASSERT_TRUE(r.windows.PressAlert());
  // Stops just short of the three seconds, when the host must still have seen one request. The
  // recorder keeps the first alert, so waiting for a total of two waits for the second round,
  // which has asked for the notice again.
  r.app.Run(2.9, 0.1);
  EXPECT_EQ(r.host.Count("/maintenance"), 1);
  ASSERT_TRUE(r.Until([&] { return r.windows.Alerts().size() == 2; }));
  EXPECT_EQ(r.host.Count("/maintenance"), 2);
  EXPECT_TRUE(r.landed.empty());
}

TEST(StartUpStatesTests, UnreadableMaintenanceNoticeStillHoldsStartUpWithAnEmptyNotice) {
  StartUpRig r(R"(,"maintenanceJsonURL":"$HOST/maintenance")");
  // The string in this body is never closed, so it doesn't parse. The alert comes all the same,
  // with blank texts: a notice that was served but can't be read is not taken as permission to go
  // on.
  r.host.Put("/maintenance", R"({"message":"cut)");
  r.Machine().SwitchState(CoreLoopState::LoadExtraData);
  ASSERT_TRUE(r.Until([&] { return !r.windows.Alerts().empty(); }));
  EXPECT_EQ(r.windows.Alerts(), (std::vector<std::string>{"alert  |  |  @2"}));
  EXPECT_EQ(r.Machine().CurrentStateType(), CoreLoopState::LoadExtraData);
}

TEST(StartUpStatesTests, OtherSceneIsAnsweredWithTheLoadingSceneAgain) {
  StartUpRig r("");
  r.host.Put("/clientconfig", "{}");
  r.Machine().SwitchState(CoreLoopState::LoadExtraData);
  // Drops the window line from entering the state, so that the single line expected below can only
  // come from the scene change.
  r.windows.Lines.clear();
  // No loop run follows, so the answer to the foreign scene has to come within this call. Only
  // Loading is left afterwards.
  r.app.Loop().LoadScene("startup", Platform::Loop::LoadSceneMode::Single);
  // "startup" is answered by "Loading", which shows the boot screen again.
  EXPECT_EQ(r.windows.Lines, (std::vector<std::string>{"fake-window"}));
  EXPECT_EQ(r.app.Loop().LoadedScenes(), (std::vector<std::string>{"Loading"}));
}

TEST(StartUpStatesTests, LateAnswerOfAnEarlierEntryIsDropped) {
  StartUpRig r("");
  // A stalled answer is held by the host until ReleaseStalls, which lets the test leave the state
  // while the request is open.
  r.host.SetScript("/clientconfig", {AssetHostDouble::Fault::Stall, 200, 1});
  r.host.Put("/clientconfig", "{}");
  r.Machine().SwitchState(CoreLoopState::LoadExtraData);
  // Waits until the host has seen the request. Leaving earlier might mean that there is no open
  // answer to drop.
  ASSERT_TRUE(r.Until([&] { return r.host.Count("/clientconfig") == 1; }));
  // The state is left (a reconnect elsewhere) before the answer comes.
  r.Machine().SwitchState(CoreLoopState::Loading);
  // The switch to Loading has just been recorded by its probe. If the late answer were still acted
  // on, the chain would run through Init and add Loading a second time, or show an alert.
  r.landed.clear();
  r.host.ReleaseStalls();
  r.app.Run(1.0);
  EXPECT_TRUE(r.landed.empty());
  EXPECT_TRUE(r.windows.Alerts().empty());
}

// On the first run the device decides and the stored choice is overwritten: 4096 MB with shader
// level 50 gives 60 and stores true, while level 45 gives 30 and turns a stored true into false.
// Later the stored choice decides whatever the device: 512 MB at level 10 with true gives 60.
TEST(StartUpStatesTests, TargetFpsFollowsTheStoredChoiceOrTheFirstRunsDevice) {
  struct Row {
    bool firstRun;
    int32_t memory;
    int32_t shader;
    bool stored;
    int32_t fps;
    bool storedAfter;
  } rows[] = {
      {true, 4096, 50, false, 60, true},  {true, 4096, 45, true, 30, false}, {true, 3000, 60, false, 30, false},
      {false, 512, 10, true, 60, true},   {false, 8192, 90, false, 30, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.memory) + "/" + std::to_string(row.shader));
    Testing::App::AppRig app;
    Client::CoreLoop::CoreLoopData data;
    Client::CoreLoop::CoreLoopData* previous = Client::CoreLoop::CoreLoopData::SetCurrent(&data);
    // A first run is one without this key. The rig is created anew for each row, so the key set
    // for one row isn't there for the next.
    if (!row.firstRun) {
      app.Prefs().SetInt("FIRST_SESSION_KEY", 2);
    }
    Platform::Device::DeviceInfo device;
    device.SystemMemorySizeMb = row.memory;
    device.GraphicsShaderLevel = row.shader;
    Platform::Device::Device::SetInfo(device);
    Client::YALGameConfig config;
    config.fps60.SetValue(row.stored);
    EXPECT_EQ(Client::CoreLoop::InitState::GetTargetFps(config), row.fps);
    EXPECT_EQ(config.fps60.Value(), row.storedAfter);
    // The device description and the loop data are process-wide, and data is a local of this pass.
    // Both are put back before it goes out of scope.
    Platform::Device::Device::SetInfo(std::nullopt);
    Client::CoreLoop::CoreLoopData::SetCurrent(previous);
  }
}

TEST(StartUpStatesTests, InitSetsTheScreenAndGoesOnToLoading) {
  StartUpRig r("");
  // The screen settings are shared by the whole process. Resetting them makes sure that the values
  // checked below were set by this entry into Init.
  Client::CoreLoop::ScreenSettings::Current() = {};
  r.Machine().SwitchState(CoreLoopState::Init);
  EXPECT_EQ(r.landed, (std::vector<std::string>{"Loading"}));
  const auto& screen = Client::CoreLoop::ScreenSettings::Current();
  // This test sets neither a device nor a stored choice, so either rate is accepted; the row test
  // above pins which one is chosen when.
  EXPECT_TRUE(screen.TargetFrameRate == 30 || screen.TargetFrameRate == 60);
  EXPECT_EQ(screen.VSyncCount, 0);
  EXPECT_EQ(screen.SleepTimeout, Client::CoreLoop::ScreenSettings::SystemSetting);
}

}  // namespace
