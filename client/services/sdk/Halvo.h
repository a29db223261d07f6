#pragma once

// The publisher services SDK facade: the SDK's start-up behind the user's
// consent (the after-init action runs once, on the main thread, only after
// the SDK's service is up), pause and resume, the user id on registration
// and login through the install tracker, and the game's metrics under the
// SDK's numeric ids. Before the SDK is up every call is dropped.

#include <cstdint>
#include <functional>
#include <string>

#include "client/app/hooks/PlatformServices.h"
#include "core/collections/HashDictionary.h"
#include "platform/sdk/HalvoSdk.h"

namespace Services::Halvo {

class Halvo final : public Platform::Sdk::IHalvoServerDataDelegate,
                    public Platform::Sdk::HalvoGDPR::IHalvoGDPRDelegate,
                    public Platform::Sdk::HalvoAppsFlyerDelegate,
                    public Client::Hooks::IMetricsService {
 public:
  // The consent page of the SDK, shipped with the application.
  static constexpr const char* AGREEMENT_FILE = "halvogdpr.html";

  Halvo();
  ~Halvo() override;
  Halvo(const Halvo&) = delete;
  Halvo& operator=(const Halvo&) = delete;

  void Init(const Client::YALGameConfig& cfg, bool forceSkipAgreement, std::function<void()> afterInitCallback) override;
  bool Ready() const override { return mIsServiceExists; }
  void OnApplicationResume() override;
  void OnApplicationPause() override;
  void RegisterUser(int64_t playerId) override;
  void LoginUser(int64_t playerId) override;
  // Unknown names: the error "Halvo MetricId = {0} not found".
  void AddMetric(const std::string& metricName, int32_t value, int32_t level) override;
  void RegisterForRemoteNotifications() override;
  // The SDK metric id of a name, or -1.
  int32_t MetricId(const std::string& metricName) const;

  // --- the SDK's delegates ---
  void loadServerDataDidFinished(const std::string& json) override;
  void onUserHasAcceptedGDPR(bool withAdvertising) override;
  void onGDPRError() override;
  void onConversionDataSuccess(const std::map<std::string, std::string>& data) override;
  void onAppOpenAttribution(const std::map<std::string, std::string>& data) override;

 private:
  void AddMetric(int32_t metricId, int32_t value, int32_t level, int32_t objectId);
  void InternalInit();
  void FireAfterInitCallback();

  std::string mAppId;
  std::string mAppSecret;
  std::function<void()> mAfterInitCallback;
  Shared::HashDictionary<std::string, int32_t> mMetrics;
  bool mIsServiceExists = false;
  // Dispatched steps check that the facade still lives.
  std::shared_ptr<Halvo*> mSelf;
};

}  // namespace Services::Halvo
