#pragma once

// The statistics fan-out: the one object the client calls when something
// worth counting happens. Each call goes to up to three sinks: the
// statistics gate (a named event with a small JSON text), the publisher
// SDK's metrics (by name, mapped to the SDK's ids by the facade) and the
// analytics client (identity, user properties and events). Some events go
// out at most once per device; the marks live in the preferences under the
// event's name (bit 1: the gate event went out, bit 2: the SDK took the
// metric). Main thread.
//
// The analytics project token is a configuration setting (one for debug
// builds, one for release builds); without one, analytics stays off.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "client/app/hooks/PlatformServices.h"
#include "client/services/analytics/ZubrixSerializer.h"
#include "client/services/statistics/StatisticsSender.h"

namespace Services::Statistics {

class Metrics {
 public:
  static constexpr const char* Metric_GameStarted = "GameStarted";
  static constexpr const char* Metric_GameLoaded = "GameLoaded";
  static constexpr const char* Metric_RegAccount = "Reg_Account";
  static constexpr const char* Metric_OfferWall_Opened = "offerwall_opened";
  static constexpr const char* Metric_Window_Oppened = "window_oppened";
  static constexpr const char* Metric_LoginDay_1 = "LoginDay_1";
  static constexpr const char* Metric_LoginDay_2 = "LoginDay_2";
  static constexpr const char* Metric_LoginDay_3 = "LoginDay_3";
  static constexpr const char* Metric_MissionStart = "StartMission";
  static constexpr const char* Metric_MissionFinish = "FinishMission";
  static constexpr const char* Metric_MissionExit = "ExitMission";
  static constexpr const char* Tutor_Finish = "Tutor_Finish";
  static constexpr const char* Tutor_1_1_Mission_Start = "Tutor_1_1_Mission_Start";
  static constexpr const char* Metric_CompleteMission_3stars = "CompleteMission_3stars";
  static constexpr const char* StartMission_5 = "StartMission_5";
  static constexpr const char* CompleteMission_5 = "CompleteMission_5";
  static constexpr const char* CompleteMission_5_3stars = "CompleteMission_5_3stars";
  static constexpr const char* StartMission_6 = "StartMission_6";
  static constexpr const char* CompleteMission_6 = "CompleteMission_6";
  static constexpr const char* CompleteMission_6_3stars = "CompleteMission_6_3stars";

  static bool IsNotRepeatingMetric(std::string_view name);
};

class Statistic;

class BaseStatisticImpl {
 public:
  explicit BaseStatisticImpl(Statistic& statistic) : mStatistic(&statistic) {}
  virtual ~BaseStatisticImpl() = default;

 protected:
  Statistic* mStatistic;
};

class BattleStatistic final : public BaseStatisticImpl, public Client::Battle::IBattleStatistic {
 public:
  using BaseStatisticImpl::BaseStatisticImpl;
  void BeginBattle(Shared::Battle::Common::BattleMode) override {}
  void FireFunnelEvent(const std::string& funnelId) override;
};

// What the fan-out reads of the player data and the inventory.
struct StatisticSources {
  // The current player id.
  std::function<int64_t()> PlayerId;
  // The account item's level; none without an account item.
  std::function<std::optional<int32_t>()> AccountLevel;
  // Now, in milliseconds since 1970 (UTC); the system clock when empty.
  std::function<int64_t()> UnixNowMilliseconds;
};

class Statistic final : public Client::Hooks::ICommonStatistic {
 public:
  static constexpr int64_t STATISTIC_GATE_EVENT_VERSION = 201806221640;
  static constexpr const char* FIRST_LOGIN_DATE_PREFS_KEY = "firstLoginDate";
  static constexpr const char* BATTLE_EVENT = "BattleEvent";
  static constexpr const char* TUTURIAL_STEP_EVENT = "TutorialStep";
  static constexpr const char* WAS_IDENTIFIED_PREFS_KEY = "statistic.was_identified";
  static constexpr const char* MISSION_5_UID = "61c850d6-5099-4801-8f06-3d89bce037a6";
  static constexpr const char* MISSION_6_UID = "e849dd59-5e6e-4f45-b1c7-e3d7e257454a";

  // Sets analytics up (when the configuration has a token for this build)
  // and starts its session.
  explicit Statistic(StatisticSources sources);

  void Start() override;
  void GameLoaded() override;
  void RegisterAccountCompleted(int64_t playerId) override;
  void RegisterAccountFailed() override {}
  void LoginAccountCompleted(int64_t playerId) override;
  void AddTolvaneTutorialStep(const std::string& step) override;
  void AddMetricEvent(const std::string& metricName) override { AddMetric(metricName); }
  void AddBattleStatisticEvent(const std::string& funnelId) override;
  void AddIronSourceEvent(const std::string& placement, const std::string& step, const std::string& result,
                          const std::string& errorMessage, const std::string& adType) override;
  void AddTolvanMetricBattleStart(int64_t battleId, const Shared::Battle::Common::MissionInfo& missionInfo,
                                  Client::Battle::MetaMissionType missionType, int32_t heroesCount) override;
  void AddTolvanMetricBattleExit(const std::string& missionId) override;
  void AddTolvanMetricBattleFinish(int64_t battleId, const std::string& missionId, const std::string& missionName,
                                   Client::Battle::MetaMissionType missionType, int32_t timeInBattle,
                                   Client::Battle::ExitReason exitReason,
                                   const Client::Battle::PlayerFinishBattleInfo& finishInfo) override;
  void OfferWallOpened() override;
  void WindowOpened(const std::string& windowName, const std::string& customData) override;
  void LevelUp() override;
  void SendTelemetry(std::shared_ptr<const Telemetry::TelemetryKey> key,
                     std::shared_ptr<Telemetry::TelemetryData> data) override;
  void ConsumeTelemetryData(std::shared_ptr<Telemetry::TelemetryData> data) override;
  Client::Battle::IBattleStatistic& BattleStatistic() override { return mBattleStatistic; }
  Statistic& CommonStatistic() { return *this; }

  static std::string ExitReasonToString(Client::Battle::ExitReason exitReason);
  // The FinishMission data text.
  static std::string FinishMissionData(const std::string& missionId, Client::Battle::MetaMissionType missionType,
                                       int32_t timeInBattle, const Client::Battle::PlayerFinishBattleInfo& finishInfo);
  // A value with exactly two decimals, halves rounded away from zero.
  static std::string TwoDecimals(float value);
  bool AnalyticsOn() const { return mAnalyticsOn; }
  // The token this build uses, empty when analytics stays off.
  static std::string AnalyticsToken();
  static bool IsDebugBuild();

 private:
  void AddStatisticGateEvent(const std::string& eventName, std::string data, bool onceOnly,
                             const std::optional<std::string>& keySuffix);
  void AddMetric(const std::string& metricName);
  void SendRegAccount(bool status);
  void SetIsNewOnce(bool isNew);
  void SendLoginDay(const char* name);
  int64_t NowMilliseconds() const;
  void TrackEvent(const std::string& name, const Analytics::Properties& properties);
  void AttachProperties(const Analytics::Properties& properties);

  StatisticsSender mStatisticsSender;
  StatisticSources mPlayerInfoProvider;
  Services::Statistics::BattleStatistic mBattleStatistic;
  bool mAnalyticsOn = false;
};

}  // namespace Services::Statistics
