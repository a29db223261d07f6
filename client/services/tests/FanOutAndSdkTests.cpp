// The statistics fan-out's event table, its once-only marks and the SDK
// facade's consent paths and metric ids, on the SDK and analytics stand-ins.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "battle/common/descriptions/MissionsData.h"
#include "client/services/analytics/Zubrix.h"
#include "client/services/sdk/DeviceInfo.h"
#include "client/services/sdk/Halvo.h"
#include "client/services/statistics/Statistic.h"
#include "client/services/tests/ServicesTestRig.h"
#include "platform/analytics/NativeAnalytics.h"
#include "testing/LogCapture.h"

namespace {

using Client::Battle::ExitReason;
using Client::Battle::MetaMissionType;
using Client::Battle::PlayerFinishBattleInfo;
using Services::Statistics::Statistic;
using Services::Statistics::StatisticsGate;
using Native = Platform::Analytics::NativeAnalytics;

class RecordingMetrics final : public Client::Hooks::IMetricsService {
 public:
  void Init(const Client::YALGameConfig&, bool, std::function<void()>) override {}
  bool Ready() const override { return ready; }
  void OnApplicationPause() override {}
  void OnApplicationResume() override {}
  void RegisterUser(int64_t) override {}
  void LoginUser(int64_t id) override { logins.push_back(id); }
  void AddMetric(const std::string& name, int32_t value, int32_t level) override {
    if (ready && value == 1 && level == 1) metrics.push_back(name);
  }
  void RegisterForRemoteNotifications() override {}
  bool ready = true;
  std::vector<std::string> metrics;
  std::vector<int64_t> logins;
};

class FanOut : public ::testing::Test {
 protected:
  void SetUp() override {
    Services::Analytics::ZubrixPluginAndroid::Shutdown();
    Native::Instance().Reset();
    Client::Hooks::SetMetricsService(&metrics);
    StatisticsGate::Create();
  }
  void TearDown() override {
    Client::Hooks::SetMetricsService(nullptr);
    Client::Hooks::SetAnalyticsPause(nullptr);
    Services::Analytics::ZubrixPluginAndroid::Shutdown();
    Native::Instance().Reset();
  }
  Statistic Make(bool analytics = true) {
    Client::YALGameConfig::Data().analyticsTokenDebug = analytics ? "debug-token" : "";
    Client::YALGameConfig::Data().analyticsTokenRelease = analytics ? "release-token" : "";
    return Statistic(Services::Statistics::StatisticSources{[] { return int64_t(555); },
                                                            [this] { return level; },
                                                            [this] { return nowMs; }});
  }
  // The gate events so far as (type, data).
  std::vector<std::pair<std::string, std::string>> GateEvents(size_t expected) {
    EXPECT_TRUE(ServicesTest::WaitUntil([&] { return size_t(StatisticsGate::Instance()->Received()) >= expected; }));
    auto& queue = StatisticsGate::Instance()->Queue();
    queue.SaveRecords();
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& e : queue.OpenBatch().Events()) {
      const auto j = nlohmann::json::parse(e.Json);
      out.emplace_back(j["eventType"], j["eventData"]);
    }
    // Work items of the thread pool make the texts: their order is the
    // pool's, so a test compares them sorted.
    std::sort(out.begin(), out.end());
    return out;
  }
  std::vector<std::pair<std::string, std::string>> AnalyticsEvents(size_t expected) {
    EXPECT_TRUE(Native::Instance().WaitForCalls(expected, 30));
    EXPECT_TRUE(Services::Analytics::ZubrixPluginAndroid::WaitIdle(30));
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& c : Native::Instance().Calls()) {
      if (c.Method == "trackEvent" || c.Method == "attachProperties" || c.Method == "identify") {
        out.emplace_back(c.Method == "trackEvent" ? c.Args.at(0) : c.Method, c.Args.back());
      }
    }
    return out;
  }

  ServicesTest::Rig rig;
  RecordingMetrics metrics;
  std::optional<int32_t> level = 12;
  int64_t nowMs = 1700000000000;
};

TEST_F(FanOut, StartAndLoadGoToTheGateEveryTimeAndToTheSdkOncePerDevice) {
  Statistic s = Make();
  s.Start();
  s.Start();
  s.GameLoaded();
  s.OfferWallOpened();
  s.WindowOpened("Store", "");
  EXPECT_EQ(GateEvents(5), (std::vector<std::pair<std::string, std::string>>{
                               {"GameLoaded", "{}"},
                               {"GameStarted", "{}"},
                               {"GameStarted", "{}"},
                               {"offerwall_opened", "{}"},
                               {"window_oppened", "{\"window_name\":\"Store\",\"custom_data\":\"\"}"}}));
  EXPECT_EQ(metrics.metrics, (std::vector<std::string>{"GameStarted", "GameLoaded"}));
  EXPECT_EQ(rig.Prefs().GetInt("GameStarted", 0), 2);
  // The analytics session started with the debug build's token.
  auto setup = Native::Instance().CallsOf("setup");
  ASSERT_EQ(setup.size(), 1u);
  EXPECT_EQ(setup[0].Args[0], Statistic::IsDebugBuild() ? "debug-token" : "release-token");
}

TEST_F(FanOut, AMetricTheSdkWasNotReadyForIsNotMarked) {
  Statistic s = Make(false);
  metrics.ready = false;
  s.Start();
  EXPECT_EQ(rig.Prefs().GetInt("GameStarted", 0), 0);
  metrics.ready = true;
  s.Start();
  s.Start();
  EXPECT_EQ(metrics.metrics, (std::vector<std::string>{"GameStarted"}));
  EXPECT_EQ(rig.Prefs().GetInt("GameStarted", 0), 2);
  // Without a token analytics stays off.
  EXPECT_FALSE(s.AnalyticsOn());
  EXPECT_TRUE(Native::Instance().Calls().empty());
}

TEST_F(FanOut, LoginDaysGoOutOncePerDeviceByTheFirstLoginDate) {
  Statistic s = Make();
  s.LoginAccountCompleted(555);
  EXPECT_EQ(rig.Prefs().GetInt("firstLoginDate", 0), 1700000000);
  s.LoginAccountCompleted(555);
  nowMs += int64_t(1.5 * 86400 * 1000);
  s.LoginAccountCompleted(555);
  nowMs += int64_t(1.0 * 86400 * 1000);
  s.LoginAccountCompleted(555);
  s.LoginAccountCompleted(555);
  const auto gate = GateEvents(3);
  ASSERT_EQ(gate.size(), 3u);
  // Sorted: the names sort as the days do.
  EXPECT_EQ(gate[0].first, "LoginDay_1");
  EXPECT_EQ(gate[1].first, "LoginDay_2");
  EXPECT_EQ(gate[2].first, "LoginDay_3");
  EXPECT_EQ(metrics.metrics, (std::vector<std::string>{"LoginDay_1", "LoginDay_2", "LoginDay_3"}));
  EXPECT_EQ(metrics.logins.size(), 5u);
  EXPECT_EQ(rig.Prefs().GetInt("LoginDay_2", 0), 3);
  // The first identification on this device was a login: is_new false, once.
  const auto analytics = AnalyticsEvents(2 + 5 + 1);
  int isNew = 0;
  for (const auto& [name, json] : analytics) {
    if (name == "attachProperties") {
      EXPECT_EQ(json, "{\"is_new\":false}");
      ++isNew;
    }
  }
  EXPECT_EQ(isNew, 1);
}

TEST_F(FanOut, RegistrationAndTutorialStepsAndBattleFunnel) {
  Statistic s = Make();
  s.RegisterAccountCompleted(31);
  s.RegisterAccountCompleted(31);
  s.AddTolvaneTutorialStep("intro");
  s.AddTolvaneTutorialStep("intro");
  s.AddTolvaneTutorialStep("chest \"1\"");
  s.BattleStatistic().FireFunnelEvent("spawn");
  EXPECT_EQ(GateEvents(5), (std::vector<std::pair<std::string, std::string>>{
                               {"BattleEvent", "{\"name\":\"spawn\"}"},
                               {"Reg_Account", "{}"},
                               {"Reg_Account", "{}"},
                               {"TutorialStep", "{\"name\":\"chest \\\"1\\\"\"}"},
                               {"TutorialStep", "{\"name\":\"intro\"}"}}));
  EXPECT_EQ(metrics.metrics, (std::vector<std::string>{"Reg_Account"}));
  EXPECT_EQ(rig.Prefs().GetInt("TutorialStep_intro", 0), 1);
  const auto analytics = AnalyticsEvents(2 + 6);
  ASSERT_GE(analytics.size(), 4u);
  EXPECT_EQ(analytics[0], (std::pair<std::string, std::string>{"identify", "31"}));
  EXPECT_EQ(analytics[1], (std::pair<std::string, std::string>{"attachProperties", "{\"$serverUserCreateDate\":1700000000000}"}));
  EXPECT_EQ(analytics[2], (std::pair<std::string, std::string>{"attachProperties", "{\"is_new\":true}"}));
}

// "is_new" goes out once per device, with the flag of the first
// identification; the mark is the key's presence, whatever its value.
TEST_F(FanOut, IsNewIsAttachedOnceByTheWasIdentifiedMark) {
  struct Case {
    const char* name;
    std::optional<int32_t> preset;  // the mark before the run
    bool analytics;
    std::string calls;  // R: registration, L: login
    std::vector<std::string> isNew;
    std::optional<int32_t> mark;  // after the run
  };
  const Case cases[] = {
      {"registration", std::nullopt, true, "R", {"{\"is_new\":true}"}, 1},
      {"login", std::nullopt, true, "L", {"{\"is_new\":false}"}, 1},
      {"registration then logins", std::nullopt, true, "RLL", {"{\"is_new\":true}"}, 1},
      {"login then registration", std::nullopt, true, "LR", {"{\"is_new\":false}"}, 1},
      {"marked before", 1, true, "RL", {}, 1},
      {"marked with 0", 0, true, "R", {}, 0},
      // Nothing attached: nothing marked, so a later run with a token still
      // tells the first identification.
      {"analytics off", std::nullopt, false, "RL", {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Services::Analytics::ZubrixPluginAndroid::Shutdown();
    Native::Instance().Reset();
    rig.Prefs().DeleteAll();
    if (c.preset) rig.Prefs().SetInt(Statistic::WAS_IDENTIFIED_PREFS_KEY, *c.preset);
    {
      Statistic s = Make(c.analytics);
      for (char call : c.calls) {
        if (call == 'R') s.RegisterAccountCompleted(31);
        if (call == 'L') s.LoginAccountCompleted(31);
      }
      if (c.analytics) {
        ASSERT_TRUE(Services::Analytics::ZubrixPluginAndroid::WaitIdle(30));
      }
    }
    std::vector<std::string> isNew;
    for (const auto& call : Native::Instance().CallsOf("attachProperties")) {
      if (call.Args.back().find("\"is_new\"") != std::string::npos) isNew.push_back(call.Args.back());
    }
    EXPECT_EQ(isNew, c.isNew);
    const bool has = rig.Prefs().HasKey(Statistic::WAS_IDENTIFIED_PREFS_KEY);
    EXPECT_EQ(has, c.mark.has_value());
    if (c.mark && has) {
      EXPECT_EQ(rig.Prefs().GetInt(Statistic::WAS_IDENTIFIED_PREFS_KEY, -1), *c.mark);
    }
  }
  // After the run without a token, one with a token attaches the flag.
  Services::Analytics::ZubrixPluginAndroid::Shutdown();
  Native::Instance().Reset();
  {
    Statistic s = Make(true);
    s.LoginAccountCompleted(31);
    ASSERT_TRUE(Services::Analytics::ZubrixPluginAndroid::WaitIdle(30));
  }
  const auto attached = Native::Instance().CallsOf("attachProperties");
  ASSERT_EQ(attached.size(), 1u);
  EXPECT_EQ(attached[0].Args.back(), "{\"is_new\":false}");
  EXPECT_EQ(rig.Prefs().GetInt(Statistic::WAS_IDENTIFIED_PREFS_KEY, -1), 1);
}

TEST_F(FanOut, BattleStartAndFinishByMissionType) {
  Statistic s = Make();
  Shared::Battle::Common::MissionInfo story;
  story.Uid = Statistic::MISSION_5_UID;
  story.Name = "Act1_5";
  story.Type = Shared::Battle::Common::MissionType::BasePVE;
  s.AddTolvanMetricBattleStart(900719925474099, story, MetaMissionType::Story, 3);
  Shared::Battle::Common::MissionInfo daily;
  daily.Uid = "d-1";
  s.AddTolvanMetricBattleStart(2, daily, MetaMissionType::Daily, 1);
  PlayerFinishBattleInfo finish;
  finish.IsWin = true;
  finish.Stars = 3;
  finish.CharacterSwapCount = 4;
  finish.HeroHps = std::vector<PlayerFinishBattleInfo::HpData>{{0.5f, 1, 2}, {-1.0f, 0, 0}, {1.0f, 0, 0}};
  s.AddTolvanMetricBattleFinish(900719925474099, Statistic::MISSION_5_UID, "Act1_5", MetaMissionType::Story, 95,
                                ExitReason::BattleFinished, finish);
  s.AddTolvanMetricBattleFinish(7, "co-op", "Coop", MetaMissionType::SyncPVE, 10, ExitReason::BattleFailed,
                                PlayerFinishBattleInfo{});
  s.AddTolvanMetricBattleExit("m\\x");
  const auto gate = GateEvents(5);
  ASSERT_EQ(gate.size(), 5u);
  // Sorted by type, then data.
  EXPECT_EQ(gate[4], (std::pair<std::string, std::string>{"StartMission", "{\"missionId\":\"d-1\"}"}));
  EXPECT_EQ(gate[3], (std::pair<std::string, std::string>{"StartMission", "{\"missionId\":\"61c850d6-5099-4801-8f06-3d89bce037a6\"}"}));
  EXPECT_EQ(gate[1].second,
            "{\"missionId\":\"61c850d6-5099-4801-8f06-3d89bce037a6\",\"missionType\":1,\"stars\":3,\"time\":95,"
            "\"hps\":[0.50,1.00],\"isWin\":true,\"characterSwaps\":4}");
  EXPECT_EQ(gate[2].second, "{\"missionId\":\"co-op\",\"missionType\":5,\"stars\":0,\"time\":10,\"isWin\":false,\"characterSwaps\":0}");
  EXPECT_EQ(gate[0], (std::pair<std::string, std::string>{"ExitMission", "{\"missionId\":\"m\\\\x\"}"}));
  EXPECT_EQ(metrics.metrics, (std::vector<std::string>{"StartMission", "StartMission_5", "FinishMission", "CompleteMission_5",
                                                       "CompleteMission_3stars", "CompleteMission_5_3stars"}));
  const auto analytics = AnalyticsEvents(2 + 3);
  ASSERT_EQ(analytics.size(), 3u);
  EXPECT_EQ(analytics[0], (std::pair<std::string, std::string>{
                              "player_battle_start_pve",
                              "{\"battle_id\":900719925474099,\"mission\":\"Act1_5\",\"mission_type\":\"0\","
                              "\"act_level\":\"undefined\",\"heroes_taken\":3}"}));
  EXPECT_EQ(analytics[1].second,
            "{\"battle_id\":900719925474099,\"mission\":\"Act1_5\",\"player_result\":\"win\",\"player_stars\":3,"
            "\"end_type\":\"normal\",\"time_in_battle\":95}");
  EXPECT_EQ(analytics[2].second,
            "{\"battle_id\":7,\"mission\":\"Coop\",\"player_result\":\"lose\",\"player_stars\":0,"
            "\"end_type\":\"unknown\",\"time_in_battle\":10}");
}

TEST(FanOutRules, HpListsExitReasonsAndOnceOnlyNames) {
  auto hps = [](std::vector<float> values) {
    PlayerFinishBattleInfo info;
    std::vector<PlayerFinishBattleInfo::HpData> list;
    for (float v : values) list.push_back({v, 0, 0});
    info.HeroHps = list;
    const std::string data = Statistic::FinishMissionData("m", MetaMissionType::Story, 1, info);
    const size_t at = data.find("\"hps\":");
    return at == std::string::npos ? std::string("absent") : data.substr(at + 6, data.find(']', at) - at - 5);
  };
  EXPECT_EQ(hps({0.5f, -1.0f, 1.0f}), "[0.50,1.00]");
  EXPECT_EQ(hps({0.5f, -1.0f}), "[0.50]");
  EXPECT_EQ(hps({-0.5f, -1.0f}), "[]");
  EXPECT_EQ(hps({}), "absent");
  EXPECT_EQ(hps({0.125f, 0.333f, 0.995f}), "[0.13,0.33,1.00]");
  EXPECT_EQ(Statistic::FinishMissionData("m", MetaMissionType::Story, 1, PlayerFinishBattleInfo{}).find("hps"),
            std::string::npos);
  const std::pair<ExitReason, const char*> reasons[] = {
      {ExitReason::Manual, "leave"},          {ExitReason::BattleFinished, "normal"},
      {ExitReason::ServerFatalError, "disconnect"}, {ExitReason::ConnectTimeout, "disconnect"},
      {ExitReason::ApplicationQuit, "close_app"}, {ExitReason::UserInactive, "leave"},
      {ExitReason::Unknown, "disconnect"},    {ExitReason::BattleFailed, "unknown"}};
  for (const auto& [reason, text] : reasons) EXPECT_EQ(Statistic::ExitReasonToString(reason), text);
  using Services::Statistics::Metrics;
  EXPECT_TRUE(Metrics::IsNotRepeatingMetric("CompleteMission_6_3stars"));
  EXPECT_FALSE(Metrics::IsNotRepeatingMetric("StartMission"));
  EXPECT_FALSE(Metrics::IsNotRepeatingMetric("CompleteMission_3stars"));
  EXPECT_FALSE(Metrics::IsNotRepeatingMetric("gamestarted"));
}

TEST_F(FanOut, LevelUpAttachesTheAccountLevelAndNothingWithoutAnAccount) {
  Statistic s = Make();
  s.LevelUp();
  level.reset();
  s.LevelUp();
  const auto analytics = AnalyticsEvents(2 + 2);
  ASSERT_EQ(analytics.size(), 2u);
  EXPECT_EQ(analytics[0].second, "{\"$level\":12}");
  EXPECT_EQ(analytics[1], (std::pair<std::string, std::string>{"level_up", "{\"new_level\":12}"}));
}

// --- the SDK facade ---

class SdkFacade : public ::testing::Test {
 protected:
  ServicesTest::Rig rig;
  Client::YALGameConfig cfg;
  void SetUp() override {
    cfg.halvoAppIDAndroid = 4711;
    cfg.halvoSecretKeyAndroid = "sdk-secret";
  }
};

TEST_F(SdkFacade, ConsentPathsRunTheAfterInitActionOnceOnTheMainThreadAfterInit) {
  struct Case {
    Platform::Sdk::ConsentScript Script;
    bool Force;
    int FramesBeforeReady;  // -1: never
  };
  const Case cases[] = {
      {Platform::Sdk::ConsentScript::AnswerAtOnce, true, 1},
      {Platform::Sdk::ConsentScript::AnswerAtOnce, false, 2},
      {Platform::Sdk::ConsentScript::AcceptAfterFrames, false, 5},
      {Platform::Sdk::ConsentScript::Refused, false, -1},
  };
  for (const Case& c : cases) {
    Platform::Sdk::HalvoSdk::Reset();
    Platform::Sdk::HalvoSdk::SetScript({c.Script, 3});
    Services::Halvo::Halvo halvo;
    int calls = 0;
    bool sawService = false;
    halvo.Init(cfg, c.Force, [&] {
      ++calls;
      sawService = Platform::Sdk::HalvoService::getInstance().IsInitialized();
    });
    EXPECT_EQ(calls, 0);
    int frames = 0;
    while (!halvo.Ready() && frames < 20) {
      rig.Frames(1);
      ++frames;
    }
    if (c.FramesBeforeReady < 0) {
      EXPECT_FALSE(halvo.Ready());
      EXPECT_EQ(calls, 0);
      EXPECT_TRUE(Platform::Sdk::HalvoGDPR::getInstance().PageShown());
      continue;
    }
    EXPECT_EQ(frames, c.FramesBeforeReady) << int(c.Script);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(sawService);
    EXPECT_TRUE(Platform::Sdk::HalvoSdk::SecretMatches("sdk-secret"));
    EXPECT_EQ(Platform::Sdk::HalvoSdk::CallsOf("HalvoGDPR", "shouldShowGDPR").size(), c.Force ? 0u : 1u);
    rig.Frames(3);
    EXPECT_EQ(calls, 1);
    // A second Init after the SDK is up runs the action at once.
    int again = 0;
    halvo.Init(cfg, false, [&] { ++again; });
    EXPECT_EQ(again, 1);
  }
}

TEST_F(SdkFacade, AConsentErrorQuitsThroughTheQuitPathWithAnErrorLine) {
  Testing::LogCapture log;
  Platform::Sdk::HalvoSdk::SetScript({Platform::Sdk::ConsentScript::FailAfterFrames, 2});
  std::string quitReason;
  Client::Hooks::SetQuitPath([&](const std::string& reason) { quitReason = reason; });
  Services::Halvo::Halvo halvo;
  halvo.Init(cfg, false, [] { FAIL() << "no start after a consent error"; });
  rig.Frames(10);
  Client::Hooks::SetQuitPath(nullptr);
  EXPECT_FALSE(halvo.Ready());
  EXPECT_FALSE(quitReason.empty());
  bool errorLine = false;
  for (const auto& l : log.Lines()) errorLine = errorLine || (l.Severity == "ERROR" && l.Text == quitReason);
  EXPECT_TRUE(errorLine);
}

TEST_F(SdkFacade, MetricsUsersAndPauseOnlyOnceReadyAndTheSecretNeverLogged) {
  Testing::LogCapture log;
  Services::Halvo::Halvo halvo;
  halvo.RegisterUser(5);
  halvo.AddMetric("StartMission", 1, 1);
  halvo.OnApplicationPause();
  EXPECT_TRUE(Platform::Sdk::HalvoSdk::CallsOf("HalvoUsers", "setUserId").empty());
  EXPECT_TRUE(Platform::Sdk::HalvoSdk::CallsOf("HalvoMetrics", "AddMetric").empty());
  halvo.Init(cfg, true, nullptr);
  rig.Frames(1);
  ASSERT_TRUE(halvo.Ready());
  halvo.AddMetric("StartMission", 1, 1);
  halvo.AddMetric("offerwall_opened", 1, 1);
  halvo.LoginUser(77);
  halvo.OnApplicationPause();
  halvo.OnApplicationResume();
  const auto added = Platform::Sdk::HalvoSdk::CallsOf("HalvoMetrics", "AddMetric");
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0].Args, (std::vector<std::string>{"908", "1", "1", "0"}));
  EXPECT_EQ(Platform::Sdk::HalvoSdk::CallsOf("HalvoUsers", "setUserId")[0].Args[0], "77");
  EXPECT_EQ(Platform::Sdk::HalvoSdk::CallsOf("HalvoVentigo", "trackLoginEvent").size(), 1u);
  EXPECT_EQ(Platform::Sdk::HalvoSdk::CallsOf("HalvoService", "onStop").size(), 1u);
  EXPECT_EQ(Platform::Sdk::HalvoSdk::CallsOf("HalvoService", "onStart").size(), 1u);
  EXPECT_EQ(halvo.MetricId("CompleteMission_3stars"), 910);
  EXPECT_EQ(halvo.MetricId("GameStarted"), 894);
  bool notFound = false;
  for (const auto& t : log.Texts()) {
    notFound = notFound || t == "Halvo MetricId = offerwall_opened not found";
    EXPECT_EQ(t.find("sdk-secret"), std::string::npos);
  }
  EXPECT_TRUE(notFound);
  for (const auto& c : Platform::Sdk::HalvoSdk::Calls()) {
    for (const auto& a : c.Args) EXPECT_NE(a, "sdk-secret");
  }
}

TEST_F(SdkFacade, HelpDeskTicketsDeviceInformationAndRateUs) {
  Platform::Sdk::HalvoSdk::SetScript({Platform::Sdk::ConsentScript::AnswerAtOnce, 1, 1});
  Services::Support::TovraSupport support;
  int tickets = 0;
  support.RaiseOnNewTicket();  // no subscriber: nothing
  const auto id = support.AddOnNewTicket([&] { ++tickets; });
  support.Show();  // passed on before the SDK is up
  support.Init();
  rig.Frames(2);
  EXPECT_EQ(tickets, 1);
  support.RemoveOnNewTicket(id);
  support.RaiseOnNewTicket();
  EXPECT_EQ(tickets, 1);
  EXPECT_EQ(Platform::Sdk::HalvoSdk::CallsOf("HalvoTovraSupport", "show").size(), 1u);

  Platform::Device::DeviceInfoProxy::SetAnswers(10800, "DE");
  Services::DeviceInfo device;
  EXPECT_EQ(device.GetTimeZoneSecondsFromGMT(), 10800);
  EXPECT_EQ(device.GetCountryCode(), "DE");
  Platform::Device::DeviceInfoProxy::SetAnswers(-19800, std::nullopt);
  EXPECT_EQ(device.GetTimeZoneSecondsFromGMT(), -19800);
  Platform::Device::DeviceInfoProxy::SetAnswers(std::nullopt, std::nullopt);
  Services::RateUsDefault rate;
  EXPECT_FALSE(rate.IsRateUsSupported());
  rate.ShowRateUsPopup();
}

// The machine's own answers: the zone through the C library, the country
// through the locale.
TEST(DevicePlugin, OffsetFromTheZoneAndCountryFromTheLocale) {
  const char* oldTz = std::getenv("TZ");
  const std::string savedTz = oldTz ? oldTz : "";
  const char* oldLang = std::getenv("LC_ALL");
  const std::string savedLang = oldLang ? oldLang : "";
  const std::pair<const char*, int32_t> zones[] = {{"UTC-3", 10800}, {"XYZ+5:30", -19800}, {"UTC0", 0}};
  Platform::Device::DeviceInfoProxy proxy;
  for (const auto& [tz, seconds] : zones) {
    setenv("TZ", tz, 1);
    EXPECT_EQ(proxy.getTimeZoneSecondsFromGMT(), seconds) << tz;
    EXPECT_EQ(Platform::Device::LocalStandardOffsetSeconds(), seconds) << tz;
  }
  setenv("LC_ALL", "de_AT.UTF-8", 1);
  EXPECT_EQ(proxy.getCountryCode(), "AT");
  setenv("LC_ALL", "C", 1);
  EXPECT_EQ(proxy.getCountryCode(), "");
  if (oldTz) { setenv("TZ", savedTz.c_str(), 1); } else { unsetenv("TZ"); }
  if (oldLang) { setenv("LC_ALL", savedLang.c_str(), 1); } else { unsetenv("LC_ALL"); }
  tzset();
}

}  // namespace
