#pragma once

// Stand-in for the publisher's services SDK: the modules the client calls
// (service, consent, device, users, install tracker, metrics, attribution,
// main-thread dispatcher, help desk, local notifications, video
// advertising), each reached
// through its one instance, headless. What the SDK would do on its servers
// is recorded: every call goes into a journal (module, operation, texts
// passed) and is posted as JSON {"module":...,"op":...,"args":[...]} to the
// collector URL when one is set. The application secret is never recorded
// or posted; SecretMatches tells a test what init was given.
//
// A script says how the SDK answers: the consent query (answered at once
// without a page, the page accepted after some frames, refused, or a
// consent error after some frames) and the help desk's ticket check. The
// SDK's callbacks reach the client on the main thread through
// HalvoDoOnMainThread, which runs its queue once per frame of the engine
// loop it lives on.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/loop/EngineLoop.h"

namespace Platform::Web {
class JsonPoster;
}

namespace Platform::Sdk {

struct SdkCall {
  std::string Module;
  std::string Operation;
  std::vector<std::string> Args;
};

enum class ConsentScript : uint8_t {
  // shouldShowGDPR answers false: no page.
  AnswerAtOnce,
  // The page is shown and accepted after Frames frames.
  AcceptAfterFrames,
  // The page is shown and never accepted.
  Refused,
  // The page is shown and the consent module fails after Frames frames.
  FailAfterFrames,
};

struct HalvoSdkScript {
  ConsentScript Consent = ConsentScript::AnswerAtOnce;
  int32_t Frames = 1;
  // Answered tickets the next checkTickets finds (each check reports once).
  int32_t NewTickets = 0;
  // checkTickets reports a tickets error instead.
  bool TicketsError = false;
  // What getCurrentCCPAUserPrefrences answers first and shouldShowCCPAButton.
  int32_t CcpaPreference = 0;
  bool ShowCcpaButton = false;
  // Videos the advertising module's loads find: each load that finds one
  // makes the video ready, showing it uses it up.
  int32_t Videos = 0;
  // A shown video is skipped instead of watched to its end.
  bool VideoSkipped = false;
  // Frames a shown video plays before its end is reported.
  int32_t VideoFrames = 2;
};

class HalvoSdk {
 public:
  static void SetScript(HalvoSdkScript script);
  static HalvoSdkScript Script();
  static std::vector<SdkCall> Calls();
  static std::vector<SdkCall> CallsOf(std::string_view module, std::string_view operation);
  static void ClearCalls();
  static void SetCollectorUrl(std::string url);
  static Web::JsonPoster& Poster();
  // Whether HalvoService.init was given `secret`.
  static bool SecretMatches(std::string_view secret);
  // Every module back to its first state, the dispatcher removed (tests).
  static void Reset();

  // --- used by the modules ---
  static void Record(std::string module, std::string operation, std::vector<std::string> args);
  // Runs `action` after `frames` frames of the dispatcher's loop.
  static void AfterFrames(int32_t frames, std::function<void()> action);
  static void OnFrame();
  static void SetSecret(std::string secret);
};

// Runs queued actions on the main thread, all of them once per frame, in
// the order they came; Execute may be called from any thread.
class HalvoDoOnMainThread final : public Loop::Behaviour {
 public:
  // The dispatcher on the current loop (made on first use; a new one when
  // the loop changed).
  static HalvoDoOnMainThread& Instance();
  static void Execute(std::function<void()> action);
  static void Destroy();

  void Update() override;
  size_t Pending() const;

 private:
  HalvoDoOnMainThread();
  mutable std::mutex mLock;
  std::vector<std::function<void()>> mQueue;
};

class IHalvoServerDataDelegate {
 public:
  virtual ~IHalvoServerDataDelegate() = default;
  virtual void loadServerDataDidFinished(const std::string& json) = 0;
};

class HalvoService {
 public:
  static HalvoService& getInstance();
  void init(IHalvoServerDataDelegate* delegate, const std::string& appId, const std::string& appSecret);
  void onStart();
  void onStop();
  void registerForRemoteNotifications();
  std::string getInstallReferer();
  void checkIntegration(const char* unused);
  bool IsInitialized() const { return mInitialized; }
  // Started (onStart) minus stopped (onStop) since init.
  bool IsRunning() const { return mRunning; }

 private:
  friend class HalvoSdk;
  IHalvoServerDataDelegate* mDelegate = nullptr;
  bool mInitialized = false;
  bool mRunning = false;
};

class HalvoGDPR {
 public:
  class IHalvoGDPRDelegate {
   public:
    virtual ~IHalvoGDPRDelegate() = default;
    virtual void onUserHasAcceptedGDPR(bool withAdvertising) = 0;
    virtual void onGDPRError() = 0;
  };
  static HalvoGDPR& getInstance();
  void onlyForEU(bool value);
  void withAdvertising(bool value);
  void SetDelegate(IHalvoGDPRDelegate* delegate);
  IHalvoGDPRDelegate* Delegate() const { return mDelegate; }
  void setLocalizationLanguage(const std::string& isoCode);
  // The completion runs once, on the main thread at a later frame.
  void shouldShowGDPR(const std::string& appId, bool force, std::function<void(bool)> completion);
  void showAgreementFromFile(const std::string& appId, const std::string& file);
  int32_t getCurrentCCPAUserPrefrences();
  bool shouldShowCCPAButton();
  void setUserChangedCCPAPrefrences(bool value);
  // The consent page is showing.
  bool PageShown() const { return mPageShown; }

 private:
  friend class HalvoSdk;
  IHalvoGDPRDelegate* mDelegate = nullptr;
  bool mPageShown = false;
  std::optional<int32_t> mCcpa;
};

// The engine's system language by its English name ("English", "German"...).
class HalvoDevice {
 public:
  // The ISO 639-1 code; "en" for a name it does not know.
  static std::string SystemLanguageToISO(std::string_view systemLanguage);
};

class HalvoUsers {
 public:
  static HalvoUsers& getInstance();
  void setUserId(const std::string& userId);
  const std::string& UserId() const { return mUserId; }

 private:
  friend class HalvoSdk;
  std::string mUserId;
};

class HalvoVentigo {
 public:
  static HalvoVentigo& getInstance();
  void trackRegistrationEvent();
  void trackLoginEvent();
  void flush();
};

class HalvoMetrics {
 public:
  static HalvoMetrics& getInstance();
  void AddMetric(int32_t metricId, int32_t value, int32_t level, int32_t objectId);
};

class HalvoAppsFlyerDelegate {
 public:
  virtual ~HalvoAppsFlyerDelegate() = default;
  virtual void onConversionDataSuccess(const std::map<std::string, std::string>& data) = 0;
  virtual void onAppOpenAttribution(const std::map<std::string, std::string>& data) = 0;
};

class HalvoAppsFlyer {
 public:
  static HalvoAppsFlyer& getInstance();
  void SetDelegate(HalvoAppsFlyerDelegate* delegate);
  HalvoAppsFlyerDelegate* Delegate() const { return mDelegate; }

 private:
  friend class HalvoSdk;
  HalvoAppsFlyerDelegate* mDelegate = nullptr;
};

class HalvoTovraSupport {
 public:
  class IHalvoTovraSupportDelegate {
   public:
    virtual ~IHalvoTovraSupportDelegate() = default;
    virtual void onTovraSupportNewTickets() = 0;
    virtual void onTovraSupportDialogClosed() = 0;
    virtual void onTovraSupportError(const std::string& error) = 0;
    virtual void onTovraSupportTicketsError(const std::string& error) = 0;
  };
  static HalvoTovraSupport& getInstance();
  void SetDelegate(IHalvoTovraSupportDelegate* delegate);
  IHalvoTovraSupportDelegate* Delegate() const { return mDelegate; }
  // Answers through the delegate on the main thread at a later frame.
  void checkTickets();
  // Opens the help-desk screen; it reports its closing a frame later.
  void show();

 private:
  friend class HalvoSdk;
  IHalvoTovraSupportDelegate* mDelegate = nullptr;
};

class HalvoNotificationManager {
 public:
  struct LocalNotification {
    int32_t Id = 0;
    std::string Title;
    std::string Text;
    // Unix seconds.
    int64_t FireTime = 0;
    std::string Icon;
    std::string LargeIcon;
    bool operator==(const LocalNotification&) const = default;
  };
  class IHalvoNotificationDelegate {
   public:
    virtual ~IHalvoNotificationDelegate() = default;
    virtual void onReceiveNotification(const LocalNotification& notification) = 0;
    virtual void onClickNotification(const LocalNotification& notification) = 0;
    virtual void onNotificationsStatus(bool enabled) = 0;
    virtual void onNotificationsSettings(const std::string& settings) = 0;
  };

  // The notifications are kept in "halvo_notifications.json" of the
  // persistent data folder (in memory only without one), written again on
  // every change; a file that does not read is set aside and the list
  // starts empty.
  static constexpr const char* FILE_NAME = "halvo_notifications.json";

  static HalvoNotificationManager& getInstance();
  void SetDelegate(IHalvoNotificationDelegate* delegate);
  IHalvoNotificationDelegate* Delegate() const { return mDelegate; }
  std::vector<LocalNotification> getLocalNotifications();
  void removeLocalNotification(int32_t id);
  // A notification with the id of a scheduled one replaces it.
  void addLocalNotification(const LocalNotification& notification);

  // Another storage file (tests); empty: the data folder's.
  void SetStorageFile(std::string path);
  // Reads the file again (a new run).
  void Reload();

 private:
  friend class HalvoSdk;
  void EnsureLoaded();
  void Save();
  std::string StoragePath() const;

  IHalvoNotificationDelegate* mDelegate = nullptr;
  std::vector<LocalNotification> mList;
  bool mLoaded = false;
  std::string mStorageFile;
};

// The video of the advertising module: loaded, then shown full-screen; its
// end (watched or skipped) reaches the show delegate on the main thread.
class HalvoVideo {
 public:
  class IShowDelegate {
   public:
    virtual ~IShowDelegate() = default;
    virtual void onAdvertisingFinished(bool skipped) = 0;
  };
  void ShowDelegate(IShowDelegate* delegate);
  IShowDelegate* Delegate() const { return mDelegate; }
  void loadContent();
  bool canShowContent() const { return mLoaded && !mShowing; }
  // A video that is not loaded ends at once as skipped.
  void showContent(const std::string& payload);
  bool IsShowing() const { return mShowing; }

 private:
  friend class HalvoSdk;
  IShowDelegate* mDelegate = nullptr;
  bool mLoaded = false;
  bool mShowing = false;
};

class HalvoAdvertising {
 public:
  static HalvoVideo& getVideo();
};

}  // namespace Platform::Sdk
