#pragma once

// The first three application states. Start brings up the configuration,
// the log set-up, the player data, the statistics, the publisher SDK and the
// protocol models; LoadExtraData shows the boot loading screen and fetches
// the remote configuration (or its alternative), then the client
// configuration or the maintenance notice; Init applies the device settings.
// LoadExtraData is also where every reconnect and language change restarts.
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "client/app/loop/CoreLoopStateMachine.h"

namespace HttpClient {
class IResponse;
}
namespace Client {
struct YALGameConfig;
}

namespace Client::Social {
class SocialNetworks;
}

namespace Client::CoreLoop {

// What the start-up asks of the layers above the application core; each
// one missing is skipped.
struct StartUpServices {
  // The crash-reporting SDK's dependency check: calls back (possibly later)
  // with its status, "available" when it may be used.
  std::function<void(std::function<void(const std::string& status)>)> CheckDependencies;
  // Makes the crash-reporting SDK's default application object.
  std::function<void()> CreateCrashReportingApp;
  // Makes the statistics for the player data and installs them as the
  // common statistic.
  std::function<void(Client::CoreLoop::PlayerData&)> CreateStatistic;
  // Makes the push notification manager and installs it.
  std::function<void()> CreatePushNotificationManager;
  // StatisticsGate.Create and StatisticsGate.Initialize(url, apiKey).
  std::function<void()> StatisticsGateCreate;
  std::function<void(const std::string&, const std::string&)> StatisticsGateInitialize;
  // Instantiates the input event system object.
  std::function<void()> CreateEventSystem;
  // An automatic performance test run is active.
  std::function<bool()> IsAutoRun;
  // IronSourceHelper.Init: the ad services for a player id in decimal text
  // (the lobby calls it on every entry).
  std::function<void(const std::string&)> InitAds;
};
StartUpServices& TheStartUpServices();
void SetStartUpServices(StartUpServices services);

// The protocol models into the model factory: cleared, the battle models
// and their extension, the client battle messages, the transport's binary
// models, the meta common models.
void RegisterStartUpProtoModels();

class StartState final : public BaseStateWithTimer<CoreLoopState> {
 public:
  explicit StartState(CoreLoopStateMachine* context);
  ~StartState() override;

  void Enter() override;
  // The publisher SDK has initialised.
  void ContinueEntering();

 private:
  std::unique_ptr<Client::Social::SocialNetworks> mSocialNetworks;
  // Counts the entries, so that a late SDK answer of an earlier one is dropped.
  uint64_t mEntry = 0;
};

class LoadExtraDataState final : public BaseStateWithTimer<CoreLoopState> {
 public:
  explicit LoadExtraDataState(CoreLoopStateMachine* context)
      : BaseStateWithTimer<CoreLoopState>(context, "Client.CoreLoop.LoadExtraDataState", true) {}
  ~LoadExtraDataState() override;

  void Enter() override;
  void Exit() override;

  void OnSceneLoaded(const std::string& scene);
  void LoadExternalConfig();
  void LoadExternalConfigAlt();
  void OnConfigLoaded();
  void ShowErrorOnLoadConfig(const std::string& reason);

  bool HasFakeLoadingWindow() const { return fakeLoadingWindow; }
  // The log line of a configuration body: its size and the keys it sets, in
  // name order (never its values, which carry keys and addresses).
  static std::string DescribeConfigBody(std::string_view body);

 private:
  // True while this entry is current: answers of an earlier entry are dropped.
  bool IsCurrent(uint64_t entry) const { return entry == mEntry && mEntered; }
  void OnExternalConfig(const HttpClient::IResponse& response, bool alternative);
  void OnClientConfig(const HttpClient::IResponse& response, const std::string& url);
  void OnMaintenance(const HttpClient::IResponse& response);
  void Unsubscribe();

  // The boot loading screen shows.
  bool fakeLoadingWindow = false;
  uint64_t mSceneLoaded = 0;
  uint64_t mEntry = 0;
  bool mEntered = false;
};

class InitState final : public BaseStateWithTimer<CoreLoopState> {
 public:
  explicit InitState(CoreLoopStateMachine* context)
      : BaseStateWithTimer<CoreLoopState>(context, "Client.CoreLoop.InitState", true) {}

  void Enter() override;
  // 60 or 30: the stored choice after the first run; on the first run the
  // device decides (shader level above 49 and more than 3000 MB) and the
  // choice is stored.
  static int32_t GetTargetFps(Client::YALGameConfig& config);
};

}  // namespace Client::CoreLoop
