#include "client/app/hooks/PlatformServices.h"

#include "log/Log.h"
#include "platform/loop/EngineLoop.h"

namespace Client::Hooks {

namespace {

class SilentBattleStatistic final : public Client::Battle::IBattleStatistic {
 public:
  void FireFunnelEvent(const std::string&) override {}
  void BeginBattle(Shared::Battle::Common::BattleMode) override {}
};

class SilentStatistic final : public ICommonStatistic {
 public:
  void Start() override {}
  void GameLoaded() override {}
  void RegisterAccountCompleted(int64_t) override {}
  void RegisterAccountFailed() override {}
  void LoginAccountCompleted(int64_t) override {}
  void AddTolvaneTutorialStep(const std::string&) override {}
  void AddMetricEvent(const std::string&) override {}
  void AddBattleStatisticEvent(const std::string&) override {}
  void AddIronSourceEvent(const std::string&, const std::string&, const std::string&, const std::string&,
                          const std::string&) override {}
  void AddTolvanMetricBattleStart(int64_t, const Shared::Battle::Common::MissionInfo&, Client::Battle::MetaMissionType,
                                  int32_t) override {}
  void AddTolvanMetricBattleExit(const std::string&) override {}
  void AddTolvanMetricBattleFinish(int64_t, const std::string&, const std::string&, Client::Battle::MetaMissionType,
                                   int32_t, Client::Battle::ExitReason,
                                   const Client::Battle::PlayerFinishBattleInfo&) override {}
  void OfferWallOpened() override {}
  void WindowOpened(const std::string&, const std::string&) override {}
  void LevelUp() override {}
  void SendTelemetry(std::shared_ptr<const Telemetry::TelemetryKey>, std::shared_ptr<Telemetry::TelemetryData>) override {}
  void ConsumeTelemetryData(std::shared_ptr<Telemetry::TelemetryData>) override {}
  Client::Battle::IBattleStatistic& BattleStatistic() override { return mBattle; }

 private:
  SilentBattleStatistic mBattle;
};

class SilentMetrics final : public IMetricsService {
 public:
  void Init(const Client::YALGameConfig&, bool, std::function<void()>) override {}
  bool Ready() const override { return false; }
  void OnApplicationPause() override {}
  void OnApplicationResume() override {}
  void RegisterUser(int64_t) override {}
  void LoginUser(int64_t) override {}
  void AddMetric(const std::string&, int32_t, int32_t) override {}
  void RegisterForRemoteNotifications() override {}
};

class SilentHelpDesk final : public IHelpDesk {
 public:
  void Init() override {}
  void Show() override {}
};

class SilentPush final : public IPushNotifications {
 public:
  void OnConnect() override {}
  void ReScheduleAll() override {}
};

class SilentRateUs final : public IRateUs {
 public:
  void ShowRateUsPopup() override {}
  bool IsRateUsSupported() override { return false; }
};

struct InstalledServices {
  SilentStatistic statistic;
  SilentMetrics metrics;
  SilentHelpDesk helpDesk;
  SilentPush push;
  SilentRateUs rateUs;
  ICommonStatistic* Statistic = nullptr;
  IMetricsService* Metrics = nullptr;
  IHelpDesk* HelpDesk = nullptr;
  IPushNotifications* Push = nullptr;
  IRateUs* RateUs = nullptr;
  // Empty means not installed. Unlike the pointers above, these own whatever they capture, and
  // keep it until replaced.
  std::function<void(bool)> AnalyticsPause;
  std::function<void(bool)> AdsPause;
  std::function<void(const std::string&)> Quit;
  std::function<void(bool)> GdprBack;
};

InstalledServices& TheInstalled() {
  static InstalledServices* installed = new InstalledServices();
  return *installed;
}

// Returning the old pointer lets a caller restore it later. From an empty slot, installing A
// returns null, then installing B returns A; passing A back returns B and leaves A active.
// Ownership does not move.
template <class T>
T* Swap(T*& slot, T* next) {
  T* previous = slot;
  slot = next;
  return previous;
}

}  // namespace

// The reference is to the service active at this moment. One kept across a later
// SetCommonStatistic still points to the earlier service, so fetch it anew for each use.
ICommonStatistic& CommonStatistic() {
  InstalledServices& i = TheInstalled();
  return i.Statistic != nullptr ? *i.Statistic : i.statistic;
}
ICommonStatistic* SetCommonStatistic(ICommonStatistic* statistic) { return Swap(TheInstalled().Statistic, statistic); }

IMetricsService& MetricsService() {
  InstalledServices& i = TheInstalled();
  return i.Metrics != nullptr ? *i.Metrics : i.metrics;
}
IMetricsService* SetMetricsService(IMetricsService* service) { return Swap(TheInstalled().Metrics, service); }

IHelpDesk& HelpDesk() {
  InstalledServices& i = TheInstalled();
  return i.HelpDesk != nullptr ? *i.HelpDesk : i.helpDesk;
}
IHelpDesk* SetHelpDesk(IHelpDesk* helpDesk) { return Swap(TheInstalled().HelpDesk, helpDesk); }

IPushNotifications& PushNotifications() {
  InstalledServices& i = TheInstalled();
  return i.Push != nullptr ? *i.Push : i.push;
}
IPushNotifications* SetPushNotifications(IPushNotifications* push) { return Swap(TheInstalled().Push, push); }

IRateUs& RateUs() {
  InstalledServices& i = TheInstalled();
  return i.RateUs != nullptr ? *i.RateUs : i.rateUs;
}
IRateUs* SetRateUs(IRateUs* rateUs) { return Swap(TheInstalled().RateUs, rateUs); }

// The test is needed because calling an empty std::function throws std::bad_function_call.
void AnalyticsOnPause(bool paused) {
  if (TheInstalled().AnalyticsPause) TheInstalled().AnalyticsPause(paused);
}
// The earlier callback is discarded, not returned, so it cannot be restored from here; an empty
// function uninstalls.
void SetAnalyticsPause(std::function<void(bool)> onPause) { TheInstalled().AnalyticsPause = std::move(onPause); }
bool HasAnalyticsPause() { return static_cast<bool>(TheInstalled().AnalyticsPause); }

void AdsOnPause(bool paused) {
  if (TheInstalled().AdsPause) TheInstalled().AdsPause(paused);
}
void SetAdsPause(std::function<void(bool)> onPause) { TheInstalled().AdsPause = std::move(onPause); }
bool HasAdsPause() { return static_cast<bool>(TheInstalled().AdsPause); }

void QuitApplication(const std::string& reason) {
  // Most quits are the player's own; a caller that quits on a failure logs
  // the failure itself.
  Shared::Log::i("quit: {0}", reason);
  // An installed path replaces the engine loop's quit instead of running before it, so it has to
  // end the application itself.
  if (TheInstalled().Quit) {
    TheInstalled().Quit(reason);
  } else {
    Platform::Loop::Loop().Quit();
  }
}
void SetQuitPath(std::function<void(const std::string&)> quit) { TheInstalled().Quit = std::move(quit); }
bool HasQuitPath() { return static_cast<bool>(TheInstalled().Quit); }

// A value sent before a handler is installed is not remembered or replayed, so the handler sees
// only later changes.
void SetIsGdprBackVisible(bool visible) {
  if (TheInstalled().GdprBack) TheInstalled().GdprBack(visible);
}
void SetGdprBackVisibleHandler(std::function<void(bool)> handler) { TheInstalled().GdprBack = std::move(handler); }
bool HasGdprBackVisibleHandler() { return static_cast<bool>(TheInstalled().GdprBack); }

}  // namespace Client::Hooks
