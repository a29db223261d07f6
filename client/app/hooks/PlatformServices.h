#pragma once

// What the application core asks of the platform services (statistics, the
// publisher SDK, the help desk, local notifications, rating, analytics
// and ad pause) as interfaces the services layer fills at start-up, and the two
// things the services ask back of the core: its quit path and the consent
// back button of the window manager. Until a service is installed a silent
// one answers (nothing is sent, Ready is false).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "client/battle/session/BattleStatistic.h"
#include "client/battle/session/PlayerFinishBattleInfo.h"

namespace Shared::Battle::Common {
class MissionInfo;
}
namespace Telemetry {
class TelemetryKey;
class TelemetryData;
}  // namespace Telemetry
namespace Client {
struct YALGameConfig;
}

namespace Client::Hooks {

// The statistics fan-out (CoreLoopData.CommonStatistic).
class ICommonStatistic {
 public:
  virtual ~ICommonStatistic() = default;
  virtual void Start() = 0;
  virtual void GameLoaded() = 0;
  virtual void RegisterAccountCompleted(int64_t playerId) = 0;
  virtual void RegisterAccountFailed() = 0;
  virtual void LoginAccountCompleted(int64_t playerId) = 0;
  virtual void AddTolvaneTutorialStep(const std::string& step) = 0;
  virtual void AddMetricEvent(const std::string& metricName) = 0;
  virtual void AddBattleStatisticEvent(const std::string& funnelId) = 0;
  virtual void AddIronSourceEvent(const std::string& placement, const std::string& step, const std::string& result,
                                  const std::string& errorMessage, const std::string& adType) = 0;
  virtual void AddTolvanMetricBattleStart(int64_t battleId, const Shared::Battle::Common::MissionInfo& missionInfo,
                                          Client::Battle::MetaMissionType missionType, int32_t heroesCount) = 0;
  virtual void AddTolvanMetricBattleExit(const std::string& missionId) = 0;
  virtual void AddTolvanMetricBattleFinish(int64_t battleId, const std::string& missionId,
                                           const std::string& missionName, Client::Battle::MetaMissionType missionType,
                                           int32_t timeInBattle, Client::Battle::ExitReason exitReason,
                                           const Client::Battle::PlayerFinishBattleInfo& finishInfo) = 0;
  virtual void OfferWallOpened() = 0;
  virtual void WindowOpened(const std::string& windowName, const std::string& customData) = 0;
  virtual void LevelUp() = 0;
  virtual void SendTelemetry(std::shared_ptr<const Telemetry::TelemetryKey> key,
                             std::shared_ptr<Telemetry::TelemetryData> data) = 0;
  virtual void ConsumeTelemetryData(std::shared_ptr<Telemetry::TelemetryData> data) = 0;
  virtual Client::Battle::IBattleStatistic& BattleStatistic() = 0;
};

// The publisher SDK facade (CoreLoopData.MetricsService).
class IMetricsService {
 public:
  virtual ~IMetricsService() = default;
  virtual void Init(const Client::YALGameConfig& cfg, bool forceSkipAgreement, std::function<void()> afterInit) = 0;
  virtual bool Ready() const = 0;
  virtual void OnApplicationPause() = 0;
  virtual void OnApplicationResume() = 0;
  virtual void RegisterUser(int64_t playerId) = 0;
  virtual void LoginUser(int64_t playerId) = 0;
  virtual void AddMetric(const std::string& metricName, int32_t value, int32_t level) = 0;
  // The SDK asks for and registers the remote notification token.
  virtual void RegisterForRemoteNotifications() = 0;
};

class IHelpDesk {
 public:
  virtual ~IHelpDesk() = default;
  virtual void Init() = 0;
  virtual void Show() = 0;
};

class IPushNotifications {
 public:
  virtual ~IPushNotifications() = default;
  // The player has entered the meta server.
  virtual void OnConnect() = 0;
  // The application goes to the background.
  virtual void ReScheduleAll() = 0;
};

class IRateUs {
 public:
  virtual ~IRateUs() = default;
  virtual void ShowRateUsPopup() = 0;
  virtual bool IsRateUsSupported() = 0;
};

// The installed ones, or silent ones (main thread).
ICommonStatistic& CommonStatistic();
ICommonStatistic* SetCommonStatistic(ICommonStatistic* statistic);
IMetricsService& MetricsService();
IMetricsService* SetMetricsService(IMetricsService* service);
IHelpDesk& HelpDesk();
IHelpDesk* SetHelpDesk(IHelpDesk* helpDesk);
IPushNotifications& PushNotifications();
IPushNotifications* SetPushNotifications(IPushNotifications* push);
IRateUs& RateUs();
IRateUs* SetRateUs(IRateUs* rateUs);
// The analytics client's pause and resume (Zubrix.OnPause).
void AnalyticsOnPause(bool paused);
void SetAnalyticsPause(std::function<void(bool)> onPause);
bool HasAnalyticsPause();
// The rewarded-video sources' pause and resume (IronSourceHelper.OnPause):
// nothing until the store screens install theirs.
void AdsOnPause(bool paused);
void SetAdsPause(std::function<void(bool)> onPause);
bool HasAdsPause();

// The core loop's quit path: logs `reason` as an error and quits; until the
// core loop installs its own, the engine loop quits.
void QuitApplication(const std::string& reason);
void SetQuitPath(std::function<void(const std::string&)> quit);
bool HasQuitPath();
// ArvWindowManager.SetIsGdprBackVisible; nothing until the window layer sets it.
void SetIsGdprBackVisible(bool visible);
void SetGdprBackVisibleHandler(std::function<void(bool)> handler);
bool HasGdprBackVisibleHandler();

}  // namespace Client::Hooks
