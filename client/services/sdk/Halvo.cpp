/*
 * Starts the publisher SDK once consent is settled and then forwards user, metric and lifecycle
 * calls to it. Init reaches InternalInit directly when the agreement is skipped, or through the
 * consent module's answer; InternalInit finishes on the main thread. mIsServiceExists is set there
 * and gates the forwarding calls, while mSelf lets late callbacks notice that the object is gone.
 */
#include "client/services/sdk/Halvo.h"

#include "client/app/localization/LocalizationController.h"
#include "log/Log.h"
#include "client/app/config/YALGameConfig.h"

namespace Services::Halvo {

using namespace Platform::Sdk;
using Shared::Log;

// mSelf holds a pointer to this object and callbacks keep only a weak reference to it. A callback
// that arrives after destruction finds the reference expired or the pointer null and returns.
Halvo::Halvo() : mSelf(std::make_shared<Halvo*>(this)) {
  static const std::pair<const char*, int32_t> table[] = {
      {"GameStarted", 894},          {"GameLoaded", 895},         {"Reg_Account", 896},
      {"LoginDay_1", 897},           {"LoginDay_2", 898},         {"LoginDay_3", 899},
      {"Tutor_1_1_Mission_Start", 900}, {"Tutor_Finish", 901},    {"StartMission_5", 902},
      {"CompleteMission_5", 903},    {"CompleteMission_5_3stars", 904}, {"StartMission_6", 905},
      {"CompleteMission_6", 906},    {"CompleteMission_6_3stars", 907}, {"StartMission", 908},
      {"FinishMission", 909},        {"CompleteMission_3stars", 910},
  };
  for (const auto& [name, id] : table) mMetrics.Add(name, id);
}

Halvo::~Halvo() {
  *mSelf = nullptr;
  if (HalvoGDPR::getInstance().Delegate() == this) HalvoGDPR::getInstance().SetDelegate(nullptr);
  if (HalvoAppsFlyer::getInstance().Delegate() == this) HalvoAppsFlyer::getInstance().SetDelegate(nullptr);
}

void Halvo::Init(const Client::YALGameConfig& cfg, bool forceSkipAgreement, std::function<void()> afterInitCallback) {
  mAppId = std::to_string(cfg.halvoAppIDAndroid);
  mAppSecret = cfg.halvoSecretKeyAndroid;
  // A repeated Init does not ask for consent again: the callback runs at once, inside this call.
  if (mIsServiceExists) {
    if (afterInitCallback) afterInitCallback();
    return;
  }
  // Stored before any consent step starts, because each later path takes the callback from this
  // member.
  mAfterInitCallback = std::move(afterInitCallback);
  HalvoGDPR& gdpr = HalvoGDPR::getInstance();
  gdpr.onlyForEU(false);
  gdpr.withAdvertising(false);
  gdpr.SetDelegate(this);
  gdpr.setLocalizationLanguage(HalvoDevice::SystemLanguageToISO(Client::Localization::LocalizationManager::DeviceLanguage()));
  if (forceSkipAgreement) {
    InternalInit();
    return;
  }
  std::weak_ptr<Halvo*> self = mSelf;
  // The answer false starts the SDK right away. With true the agreement page opens, and start-up
  // resumes only in onUserHasAcceptedGDPR.
  gdpr.shouldShowGDPR(mAppId, false, [self](bool show) {
    auto alive = self.lock();
    if (!alive || *alive == nullptr) return;
    Halvo* h = *alive;
    if (!show) {
      h->InternalInit();
      return;
    }
    HalvoGDPR::getInstance().showAgreementFromFile(h->mAppId, AGREEMENT_FILE);
  });
}

void Halvo::InternalInit() {
  const bool wasUp = mIsServiceExists;
  std::weak_ptr<Halvo*> self = mSelf;
  HalvoDoOnMainThread::Execute([self, wasUp] {
    auto alive = self.lock();
    if (!alive || *alive == nullptr) return;
    Halvo* h = *alive;
    if (wasUp) {
      h->FireAfterInitCallback();
      return;
    }
    Client::Hooks::SetIsGdprBackVisible(false);
    HalvoService::getInstance().init(h, h->mAppId, h->mAppSecret);
    HalvoAppsFlyer::getInstance().SetDelegate(h);
    // Set before the callback fires, so that calls made from inside it already see Ready() as true
    // and are forwarded.
    h->mIsServiceExists = true;
    h->FireAfterInitCallback();
  });
}

void Halvo::FireAfterInitCallback() {
  // The member is emptied before the call: the callback may store a new one through Init without
  // losing it, and a second firing finds nothing to run. The explicit null is needed because a
  // moved-from std::function has an unspecified state.
  std::function<void()> callback = std::move(mAfterInitCallback);
  mAfterInitCallback = nullptr;
  if (callback) callback();
}

void Halvo::OnApplicationResume() {
  if (mIsServiceExists) HalvoService::getInstance().onStart();
}

void Halvo::OnApplicationPause() {
  if (mIsServiceExists) HalvoService::getInstance().onStop();
}

void Halvo::RegisterUser(int64_t playerId) {
  if (!mIsServiceExists) return;
  // The user id is set before the event is tracked, and the flush comes last so that it covers
  // this event. LoginUser keeps the same order.
  HalvoUsers::getInstance().setUserId(std::to_string(playerId));
  HalvoVentigo::getInstance().trackRegistrationEvent();
  HalvoVentigo::getInstance().flush();
}

void Halvo::LoginUser(int64_t playerId) {
  if (!mIsServiceExists) return;
  HalvoUsers::getInstance().setUserId(std::to_string(playerId));
  HalvoVentigo::getInstance().trackLoginEvent();
  HalvoVentigo::getInstance().flush();
}

int32_t Halvo::MetricId(const std::string& metricName) const {
  const int32_t* id = mMetrics.TryGet(metricName);
  return id != nullptr ? *id : -1;
}

void Halvo::AddMetric(const std::string& metricName, int32_t value, int32_t level) {
  // The name is looked up before the readiness check in the other overload, so an unknown name is
  // logged even while the SDK is down.
  const int32_t* id = mMetrics.TryGet(metricName);
  if (id == nullptr) {
    Log::e("Halvo MetricId = {0} not found", metricName);
    return;
  }
  AddMetric(*id, value, level, 0);
}

void Halvo::AddMetric(int32_t metricId, int32_t value, int32_t level, int32_t objectId) {
  if (!mIsServiceExists) return;
  HalvoMetrics::getInstance().AddMetric(metricId, value, level, objectId);
}

void Halvo::RegisterForRemoteNotifications() {
  if (mIsServiceExists) HalvoService::getInstance().registerForRemoteNotifications();
}

void Halvo::loadServerDataDidFinished(const std::string&) {}

// The flag is not read: start-up continues with either value.
void Halvo::onUserHasAcceptedGDPR(bool) { InternalInit(); }

void Halvo::onGDPRError() {
  // The game cannot start without consent: quit through the core loop.
  const char* const reason = "Halvo: the consent module failed, the application quits";
  Shared::Log::e("{0}", reason);
  Client::Hooks::QuitApplication(reason);
}

void Halvo::onConversionDataSuccess(const std::map<std::string, std::string>&) {}
void Halvo::onAppOpenAttribution(const std::map<std::string, std::string>&) {}

}  // namespace Services::Halvo
