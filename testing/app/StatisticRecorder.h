#pragma once

// The statistics fan-out as the meta tests see it: every battle-finish
// event recorded as a line "finish <battle> <mission uid> <mission name>
// <kind> <time> <exit reason> <win>", the level-ups counted, the battle,
// tutorial, metric and video funnel lines kept, the other events dropped. Installed
// while it lives; main thread only.

#include <string>
#include <vector>

#include "client/app/hooks/PlatformServices.h"

namespace Testing::App {

class StatisticRecorder final : public Client::Hooks::ICommonStatistic {
 public:
  StatisticRecorder();
  ~StatisticRecorder() override;
  StatisticRecorder(const StatisticRecorder&) = delete;
  StatisticRecorder& operator=(const StatisticRecorder&) = delete;

  void Start() override {}
  void GameLoaded() override {}
  void RegisterAccountCompleted(int64_t) override {}
  void RegisterAccountFailed() override {}
  void LoginAccountCompleted(int64_t) override {}
  void AddTolvaneTutorialStep(const std::string& step) override { TutorialSteps.push_back(step); }
  void AddMetricEvent(const std::string& metric) override { Metrics.push_back(metric); }
  void AddBattleStatisticEvent(const std::string&) override {}
  // "placement step result error", with " ?" after an ad type that is not a rewarded video.
  void AddIronSourceEvent(const std::string& placement, const std::string& step, const std::string& result,
                          const std::string& error, const std::string& adType) override {
    VideoFunnel.push_back(placement + " " + step + " " + result + " " + error + (adType == "rewarded_video" ? "" : " ?"));
  }
  // "start <battle id> <mission uid> <mission type> <heroes>".
  void AddTolvanMetricBattleStart(int64_t battleId, const Shared::Battle::Common::MissionInfo& missionInfo,
                                  Client::Battle::MetaMissionType missionType, int32_t heroesCount) override;
  // "exit <mission uid>".
  void AddTolvanMetricBattleExit(const std::string& missionId) override { Battles.push_back("exit " + missionId); }
  void AddTolvanMetricBattleFinish(int64_t battleId, const std::string& missionId, const std::string& missionName,
                                   Client::Battle::MetaMissionType missionType, int32_t timeInBattle,
                                   Client::Battle::ExitReason exitReason,
                                   const Client::Battle::PlayerFinishBattleInfo& finishInfo) override;
  void OfferWallOpened() override {}
  void WindowOpened(const std::string&, const std::string&) override {}
  void LevelUp() override { ++LevelUps; }
  void SendTelemetry(std::shared_ptr<const Telemetry::TelemetryKey>, std::shared_ptr<Telemetry::TelemetryData>) override {}
  void ConsumeTelemetryData(std::shared_ptr<Telemetry::TelemetryData>) override {}
  Client::Battle::IBattleStatistic& BattleStatistic() override { return mBattle; }

  std::vector<std::string> Finishes;
  // Account level-ups reported.
  int32_t LevelUps = 0;
  std::vector<std::string> Battles;
  // The tutorial's statistics texts and the metric events, in order.
  std::vector<std::string> TutorialSteps;
  std::vector<std::string> Metrics;
  std::vector<std::string> VideoFunnel;

 private:
  class QuietBattle final : public Client::Battle::IBattleStatistic {
   public:
    void FireFunnelEvent(const std::string&) override {}
    void BeginBattle(Shared::Battle::Common::BattleMode) override {}
  };
  QuietBattle mBattle;
  Client::Hooks::ICommonStatistic* mPrevious;
};

}  // namespace Testing::App
