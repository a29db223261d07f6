#include "platform/sdk/HalvoSdk.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/device/Application.h"
#include "platform/json/Json.h"
#include "platform/web/JsonPoster.h"
#include "platform/files/Files.h"

namespace Platform::Sdk {

namespace {

struct Timed {
  int32_t FramesLeft = 0;
  std::function<void()> Action;
};

struct SdkState {
  std::mutex Lock;
  HalvoSdkScript Script;
  std::vector<SdkCall> Calls;
  std::vector<Timed> Timers;
  std::string Secret;
  std::unique_ptr<Web::JsonPoster> Poster = std::make_unique<Web::JsonPoster>("HalvoPost");
};

SdkState& State() {
  // Never destroyed: the poster's thread may be busy while the process ends.
  static SdkState* state = new SdkState();
  return *state;
}

HalvoDoOnMainThread*& DispatcherSlot() {
  static HalvoDoOnMainThread* dispatcher = nullptr;
  return dispatcher;
}

std::string Bool(bool v) { return v ? "true" : "false"; }

}  // namespace

// --- HalvoSdk ---

void HalvoSdk::SetScript(HalvoSdkScript script) {
  std::lock_guard<std::mutex> lock(State().Lock);
  State().Script = script;
}

HalvoSdkScript HalvoSdk::Script() {
  std::lock_guard<std::mutex> lock(State().Lock);
  return State().Script;
}

std::vector<SdkCall> HalvoSdk::Calls() {
  std::lock_guard<std::mutex> lock(State().Lock);
  return State().Calls;
}

std::vector<SdkCall> HalvoSdk::CallsOf(std::string_view module, std::string_view operation) {
  std::lock_guard<std::mutex> lock(State().Lock);
  std::vector<SdkCall> out;
  for (const SdkCall& c : State().Calls) {
    if (c.Module == module && c.Operation == operation) out.push_back(c);
  }
  return out;
}

void HalvoSdk::ClearCalls() {
  std::lock_guard<std::mutex> lock(State().Lock);
  State().Calls.clear();
}

void HalvoSdk::SetCollectorUrl(std::string url) { State().Poster->SetUrl(std::move(url)); }

Web::JsonPoster& HalvoSdk::Poster() { return *State().Poster; }

bool HalvoSdk::SecretMatches(std::string_view secret) {
  std::lock_guard<std::mutex> lock(State().Lock);
  return !State().Secret.empty() && State().Secret == secret;
}

void HalvoSdk::SetSecret(std::string secret) {
  std::lock_guard<std::mutex> lock(State().Lock);
  State().Secret = std::move(secret);
}

void HalvoSdk::Reset() {
  HalvoDoOnMainThread::Destroy();
  {
    std::lock_guard<std::mutex> lock(State().Lock);
    State().Script = HalvoSdkScript{};
    State().Calls.clear();
    State().Timers.clear();
    State().Secret.clear();
  }
  HalvoService::getInstance() = HalvoService();
  HalvoGDPR::getInstance() = HalvoGDPR();
  HalvoUsers::getInstance() = HalvoUsers();
  HalvoAppsFlyer::getInstance() = HalvoAppsFlyer();
  HalvoTovraSupport::getInstance() = HalvoTovraSupport();
  HalvoNotificationManager::getInstance() = HalvoNotificationManager();
  HalvoAdvertising::getVideo() = HalvoVideo();
  State().Poster->SetUrl("");
}

void HalvoSdk::Record(std::string module, std::string operation, std::vector<std::string> args) {
  Json::OrderedValue json = Json::OrderedValue::object();
  json["module"] = module;
  json["op"] = operation;
  json["args"] = Json::OrderedValue::array();
  for (const std::string& a : args) json["args"].push_back(a);
  {
    std::lock_guard<std::mutex> lock(State().Lock);
    State().Calls.push_back(SdkCall{std::move(module), std::move(operation), std::move(args)});
  }
  State().Poster->Post(Json::Dump(json));
}

void HalvoSdk::AfterFrames(int32_t frames, std::function<void()> action) {
  // Created now, so that a frame of its loop comes.
  HalvoDoOnMainThread::Instance();
  std::lock_guard<std::mutex> lock(State().Lock);
  State().Timers.push_back(Timed{std::max(frames, 0), std::move(action)});
}

void HalvoSdk::OnFrame() {
  std::vector<std::function<void()>> due;
  {
    std::lock_guard<std::mutex> lock(State().Lock);
    auto& timers = State().Timers;
    for (auto it = timers.begin(); it != timers.end();) {
      if (--it->FramesLeft <= 0) {
        due.push_back(std::move(it->Action));
        it = timers.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& action : due) HalvoDoOnMainThread::Execute(std::move(action));
}

// --- HalvoDoOnMainThread ---

HalvoDoOnMainThread::HalvoDoOnMainThread() : Loop::Behaviour("HalvoDoOnMainThread") { DontDestroyOnLoad(); }

HalvoDoOnMainThread& HalvoDoOnMainThread::Instance() {
  HalvoDoOnMainThread*& slot = DispatcherSlot();
  if (slot != nullptr && slot->OwnerLoop() != &Loop::Loop()) Destroy();
  if (slot == nullptr) slot = new HalvoDoOnMainThread();
  return *slot;
}

void HalvoDoOnMainThread::Destroy() {
  HalvoDoOnMainThread*& slot = DispatcherSlot();
  delete slot;
  slot = nullptr;
}

void HalvoDoOnMainThread::Execute(std::function<void()> action) {
  if (!action) return;
  HalvoDoOnMainThread& d = Instance();
  std::lock_guard<std::mutex> lock(d.mLock);
  d.mQueue.push_back(std::move(action));
}

void HalvoDoOnMainThread::Update() {
  HalvoSdk::OnFrame();
  std::vector<std::function<void()>> actions;
  {
    std::lock_guard<std::mutex> lock(mLock);
    actions.swap(mQueue);
  }
  for (auto& action : actions) action();
}

size_t HalvoDoOnMainThread::Pending() const {
  std::lock_guard<std::mutex> lock(mLock);
  return mQueue.size();
}

// --- HalvoService ---

HalvoService& HalvoService::getInstance() {
  static HalvoService instance;
  return instance;
}

void HalvoService::init(IHalvoServerDataDelegate* delegate, const std::string& appId, const std::string& appSecret) {
  mDelegate = delegate;
  mInitialized = true;
  mRunning = true;
  HalvoSdk::SetSecret(appSecret);
  // The secret stays with the SDK: the journal and the collector see only
  // that one was given.
  HalvoSdk::Record("HalvoService", "init", {appId, appSecret.empty() ? "" : "***"});
  if (delegate != nullptr) {
    HalvoDoOnMainThread::Execute([delegate] {
      if (HalvoService::getInstance().mDelegate == delegate) delegate->loadServerDataDidFinished("{}");
    });
  }
}

void HalvoService::onStart() {
  mRunning = true;
  HalvoSdk::Record("HalvoService", "onStart", {});
}

void HalvoService::onStop() {
  mRunning = false;
  HalvoSdk::Record("HalvoService", "onStop", {});
}

void HalvoService::registerForRemoteNotifications() { HalvoSdk::Record("HalvoService", "registerForRemoteNotifications", {}); }

std::string HalvoService::getInstallReferer() {
  HalvoSdk::Record("HalvoService", "getInstallReferer", {});
  return "utm_source=(not%20set)";
}

void HalvoService::checkIntegration(const char*) { HalvoSdk::Record("HalvoService", "checkIntegration", {}); }

// --- HalvoGDPR ---

HalvoGDPR& HalvoGDPR::getInstance() {
  static HalvoGDPR instance;
  return instance;
}

void HalvoGDPR::onlyForEU(bool value) { HalvoSdk::Record("HalvoGDPR", "onlyForEU", {Bool(value)}); }
void HalvoGDPR::withAdvertising(bool value) { HalvoSdk::Record("HalvoGDPR", "withAdvertising", {Bool(value)}); }

void HalvoGDPR::SetDelegate(IHalvoGDPRDelegate* delegate) {
  mDelegate = delegate;
  HalvoSdk::Record("HalvoGDPR", "Delegate", {delegate != nullptr ? "set" : "none"});
}

void HalvoGDPR::setLocalizationLanguage(const std::string& isoCode) {
  HalvoSdk::Record("HalvoGDPR", "setLocalizationLanguage", {isoCode});
}

void HalvoGDPR::shouldShowGDPR(const std::string& appId, bool force, std::function<void(bool)> completion) {
  HalvoSdk::Record("HalvoGDPR", "shouldShowGDPR", {appId, Bool(force)});
  const bool show = HalvoSdk::Script().Consent != ConsentScript::AnswerAtOnce;
  if (completion) HalvoDoOnMainThread::Execute([completion = std::move(completion), show] { completion(show); });
}

void HalvoGDPR::showAgreementFromFile(const std::string& appId, const std::string& file) {
  HalvoSdk::Record("HalvoGDPR", "showAgreementFromFile", {appId, file});
  mPageShown = true;
  const HalvoSdkScript script = HalvoSdk::Script();
  if (script.Consent == ConsentScript::AcceptAfterFrames) {
    HalvoSdk::AfterFrames(script.Frames, [] {
      HalvoGDPR& g = HalvoGDPR::getInstance();
      g.mPageShown = false;
      if (g.mDelegate != nullptr) g.mDelegate->onUserHasAcceptedGDPR(false);
    });
  } else if (script.Consent == ConsentScript::FailAfterFrames) {
    HalvoSdk::AfterFrames(script.Frames, [] {
      HalvoGDPR& g = HalvoGDPR::getInstance();
      g.mPageShown = false;
      if (g.mDelegate != nullptr) g.mDelegate->onGDPRError();
    });
  }
}

int32_t HalvoGDPR::getCurrentCCPAUserPrefrences() {
  HalvoSdk::Record("HalvoGDPR", "getCurrentCCPAUserPrefrences", {});
  return mCcpa.value_or(HalvoSdk::Script().CcpaPreference);
}

bool HalvoGDPR::shouldShowCCPAButton() {
  HalvoSdk::Record("HalvoGDPR", "shouldShowCCPAButton", {});
  return HalvoSdk::Script().ShowCcpaButton;
}

void HalvoGDPR::setUserChangedCCPAPrefrences(bool value) {
  HalvoSdk::Record("HalvoGDPR", "setUserChangedCCPAPrefrences", {Bool(value)});
  mCcpa = value ? 1 : 0;
}

// --- HalvoDevice ---

std::string HalvoDevice::SystemLanguageToISO(std::string_view systemLanguage) {
  static const std::pair<std::string_view, std::string_view> table[] = {
      {"English", "en"},    {"German", "de"},    {"French", "fr"},     {"Spanish", "es"},   {"Italian", "it"},
      {"Russian", "ru"},    {"Portuguese", "pt"}, {"Japanese", "ja"},  {"Korean", "ko"},    {"Chinese", "zh"},
      {"ChineseSimplified", "zh"}, {"ChineseTraditional", "zh"}, {"Turkish", "tr"}, {"Polish", "pl"},
      {"Dutch", "nl"},      {"Swedish", "sv"},   {"Ukrainian", "uk"},  {"Arabic", "ar"},    {"Czech", "cs"},
  };
  for (const auto& [name, code] : table) {
    if (name == systemLanguage) return std::string(code);
  }
  return "en";
}

// --- users, tracker, metrics, attribution ---

HalvoUsers& HalvoUsers::getInstance() {
  static HalvoUsers instance;
  return instance;
}
void HalvoUsers::setUserId(const std::string& userId) {
  mUserId = userId;
  HalvoSdk::Record("HalvoUsers", "setUserId", {userId});
}

HalvoVentigo& HalvoVentigo::getInstance() {
  static HalvoVentigo instance;
  return instance;
}
void HalvoVentigo::trackRegistrationEvent() { HalvoSdk::Record("HalvoVentigo", "trackRegistrationEvent", {}); }
void HalvoVentigo::trackLoginEvent() { HalvoSdk::Record("HalvoVentigo", "trackLoginEvent", {}); }
void HalvoVentigo::flush() { HalvoSdk::Record("HalvoVentigo", "flush", {}); }

HalvoMetrics& HalvoMetrics::getInstance() {
  static HalvoMetrics instance;
  return instance;
}
void HalvoMetrics::AddMetric(int32_t metricId, int32_t value, int32_t level, int32_t objectId) {
  HalvoSdk::Record("HalvoMetrics", "AddMetric",
                   {std::to_string(metricId), std::to_string(value), std::to_string(level), std::to_string(objectId)});
}

HalvoAppsFlyer& HalvoAppsFlyer::getInstance() {
  static HalvoAppsFlyer instance;
  return instance;
}
void HalvoAppsFlyer::SetDelegate(HalvoAppsFlyerDelegate* delegate) {
  mDelegate = delegate;
  HalvoSdk::Record("HalvoAppsFlyer", "Delegate", {delegate != nullptr ? "set" : "none"});
}

// --- help desk ---

HalvoTovraSupport& HalvoTovraSupport::getInstance() {
  static HalvoTovraSupport instance;
  return instance;
}

void HalvoTovraSupport::SetDelegate(IHalvoTovraSupportDelegate* delegate) {
  mDelegate = delegate;
  HalvoSdk::Record("HalvoTovraSupport", "Delegate", {delegate != nullptr ? "set" : "none"});
}

void HalvoTovraSupport::checkTickets() {
  HalvoSdk::Record("HalvoTovraSupport", "checkTickets", {});
  HalvoSdkScript script = HalvoSdk::Script();
  if (script.TicketsError) {
    HalvoDoOnMainThread::Execute([] {
      if (auto* d = HalvoTovraSupport::getInstance().mDelegate) d->onTovraSupportTicketsError("tickets unavailable");
    });
  } else if (script.NewTickets > 0) {
    script.NewTickets = 0;
    HalvoSdk::SetScript(script);
    HalvoDoOnMainThread::Execute([] {
      if (auto* d = HalvoTovraSupport::getInstance().mDelegate) d->onTovraSupportNewTickets();
    });
  }
}

void HalvoTovraSupport::show() {
  HalvoSdk::Record("HalvoTovraSupport", "show", {});
  HalvoSdk::AfterFrames(1, [] {
    if (auto* d = HalvoTovraSupport::getInstance().mDelegate) d->onTovraSupportDialogClosed();
  });
}

// --- local notifications ---

HalvoNotificationManager& HalvoNotificationManager::getInstance() {
  static HalvoNotificationManager instance;
  return instance;
}

void HalvoNotificationManager::SetDelegate(IHalvoNotificationDelegate* delegate) {
  mDelegate = delegate;
  HalvoSdk::Record("HalvoNotificationManager", "Delegate", {delegate != nullptr ? "set" : "none"});
}

std::string HalvoNotificationManager::StoragePath() const {
  if (!mStorageFile.empty()) return mStorageFile;
  const std::optional<std::string> folder = Device::Application::PersistentDataPath();
  if (!folder) return {};
  return (std::filesystem::path(*folder) / FILE_NAME).string();
}

void HalvoNotificationManager::SetStorageFile(std::string path) {
  mStorageFile = std::move(path);
  mLoaded = false;
  mList.clear();
}

void HalvoNotificationManager::Reload() {
  mLoaded = false;
  mList.clear();
  EnsureLoaded();
}

void HalvoNotificationManager::EnsureLoaded() {
  if (mLoaded) return;
  mLoaded = true;
  mList.clear();
  const std::string path = StoragePath();
  if (path.empty()) return;
  std::ifstream in(path, std::ios::binary);
  if (!in) return;
  std::stringstream text;
  text << in.rdbuf();
  try {
    const Json::Value root = Json::ParseObject(text.str());
    const Json::Value* list = Json::ReadArray(root, "notifications");
    if (list == nullptr) return;
    for (const Json::Value& entry : *list) {
      if (!entry.is_object()) throw Json::JsonError("a notification is not an object");
      LocalNotification n;
      Json::Read(entry, "id", n.Id);
      Json::Read(entry, "title", n.Title);
      Json::Read(entry, "text", n.Text);
      Json::Read(entry, "time", n.FireTime);
      Json::Read(entry, "icon", n.Icon);
      Json::Read(entry, "largeIcon", n.LargeIcon);
      mList.push_back(std::move(n));
    }
  } catch (const std::exception&) {
    mList.clear();
    std::error_code ignored;
    std::filesystem::rename(path, path + ".bad", ignored);
  }
}

void HalvoNotificationManager::Save() {
  const std::string path = StoragePath();
  if (path.empty()) return;
  Json::OrderedValue root = Json::OrderedValue::object();
  root["notifications"] = Json::OrderedValue::array();
  for (const LocalNotification& n : mList) {
    Json::OrderedValue e = Json::OrderedValue::object();
    e["id"] = n.Id;
    e["title"] = n.Title;
    e["text"] = n.Text;
    e["time"] = n.FireTime;
    e["icon"] = n.Icon;
    e["largeIcon"] = n.LargeIcon;
    root["notifications"].push_back(std::move(e));
  }
  std::string error;
  Platform::Files::WriteFileAtomically(path, Json::Dump(root), 0600, error);
}

std::vector<HalvoNotificationManager::LocalNotification> HalvoNotificationManager::getLocalNotifications() {
  EnsureLoaded();
  HalvoSdk::Record("HalvoNotificationManager", "getLocalNotifications", {});
  return mList;
}

void HalvoNotificationManager::removeLocalNotification(int32_t id) {
  EnsureLoaded();
  HalvoSdk::Record("HalvoNotificationManager", "removeLocalNotification", {std::to_string(id)});
  const auto before = mList.size();
  mList.erase(std::remove_if(mList.begin(), mList.end(), [id](const LocalNotification& n) { return n.Id == id; }),
              mList.end());
  if (mList.size() != before) Save();
}

void HalvoNotificationManager::addLocalNotification(const LocalNotification& notification) {
  EnsureLoaded();
  HalvoSdk::Record("HalvoNotificationManager", "addLocalNotification",
                   {std::to_string(notification.Id), notification.Text, std::to_string(notification.FireTime),
                    notification.Icon, notification.LargeIcon});
  auto it = std::find_if(mList.begin(), mList.end(), [&](const LocalNotification& n) { return n.Id == notification.Id; });
  if (it != mList.end()) {
    *it = notification;
  } else {
    mList.push_back(notification);
  }
  Save();
}

// --- HalvoAdvertising ---

HalvoVideo& HalvoAdvertising::getVideo() {
  static HalvoVideo video;
  return video;
}

void HalvoVideo::ShowDelegate(IShowDelegate* delegate) {
  mDelegate = delegate;
  HalvoSdk::Record("HalvoVideo", "ShowDelegate", {delegate != nullptr ? "set" : "none"});
}

void HalvoVideo::loadContent() {
  HalvoSdk::Record("HalvoVideo", "loadContent", {});
  if (mLoaded || mShowing) return;
  std::lock_guard<std::mutex> lock(State().Lock);
  if (State().Script.Videos <= 0) return;
  --State().Script.Videos;
  mLoaded = true;
}

void HalvoVideo::showContent(const std::string& payload) {
  HalvoSdk::Record("HalvoVideo", "showContent", {payload});
  const bool watched = mLoaded && !mShowing;
  const HalvoSdkScript script = HalvoSdk::Script();
  const bool skipped = !watched || script.VideoSkipped;
  mLoaded = false;
  if (watched) mShowing = true;
  HalvoSdk::AfterFrames(watched ? std::max(script.VideoFrames, 1) : 1, [skipped, watched] {
    HalvoVideo& video = HalvoAdvertising::getVideo();
    if (watched) video.mShowing = false;
    if (video.mDelegate != nullptr) video.mDelegate->onAdvertisingFinished(skipped);
  });
}

}  // namespace Platform::Sdk
