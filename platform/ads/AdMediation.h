#pragma once

// The ad mediation service rewarded videos and the offerwall are shown
// through: what the client asks of it and the events it reports back, and
// the scripted service that stands in for it here (what it has to show,
// which placements are capped, how a shown video ends). The fake answers
// on the main thread: its events wait in a queue that the engine loop's
// frames deliver, as a real service's callbacks would arrive. Its journal
// holds every call with its texts; the application key is recorded as
// "***" only, and KeyMatches tells a test what Init was given.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/loop/EngineLoop.h"

namespace Platform::Ads {

enum class AdUnit : uint8_t { RewardedVideo = 0, Offerwall = 1 };

// The service's events, on the main thread.
class IAdMediationListener {
 public:
  virtual ~IAdMediationListener() = default;
  // The placement's name; none when the service gives no placement information.
  virtual void OnRewardedVideoAdRewarded(const std::optional<std::string>& placement) = 0;
  virtual void OnRewardedVideoAvailabilityChanged(bool available) = 0;
  virtual void OnRewardedVideoAdOpened() = 0;
  virtual void OnRewardedVideoAdClosed() = 0;
  virtual void OnRewardedVideoAdShowFailed(const std::string& error) = 0;
  virtual void OnOfferwallAvailable(bool available) = 0;
  virtual void OnOfferwallClosed() = 0;
};

class IAdMediationService {
 public:
  virtual ~IAdMediationService() = default;
  // Where the events go (one listener; null: none).
  virtual void SetListener(IAdMediationListener* listener) = 0;
  virtual void SetClientSideCallbacks(bool enabled) = 0;
  virtual void SetUserId(const std::string& userId) = 0;
  // The application key goes in here only; it is never logged.
  virtual void Init(const std::string& appKey, const std::vector<AdUnit>& units) = 0;
  virtual void ShouldTrackNetworkState(bool track) = 0;
  virtual void SetRewardedVideoServerParameters(const std::map<std::string, std::string>& parameters) = 0;
  virtual void SetOfferwallCustomParams(const std::map<std::string, std::string>& parameters) = 0;
  virtual void OnApplicationPause(bool paused) = 0;
  virtual bool IsRewardedVideoAvailable() = 0;
  virtual bool IsRewardedVideoPlacementCapped(const std::string& placement) = 0;
  virtual void ShowRewardedVideo(const std::string& placement) = 0;
  virtual void ShowOfferwall(const std::string& placement) = 0;
};

// How a video the fake shows ends.
enum class AdShowOutcome : uint8_t {
  // Opened, the reward for its placement, closed.
  Rewarded,
  // The same, but the reward event carries no placement information.
  RewardedWithoutPlacement,
  // Opened and closed before the end: no reward.
  Closed,
  // The show fails with the script's error.
  Failed,
};

struct AdMediationScript {
  // A video is loaded: what IsRewardedVideoAvailable answers and the
  // availability the service reports after Init.
  bool HasVideo = true;
  std::vector<std::string> Capped;
  AdShowOutcome Outcome = AdShowOutcome::Rewarded;
  std::string Error = "no fill";
  // Frames a video or the offerwall stays on screen (at least 1).
  int32_t Frames = 2;
  bool HasOfferwall = false;
};

struct AdCall {
  std::string Operation;
  std::vector<std::string> Args;
  bool operator==(const AdCall&) const = default;
};

class FakeAdMediation : public IAdMediationService, public Loop::Behaviour {
 public:
  explicit FakeAdMediation(AdMediationScript script = {});
  ~FakeAdMediation() override;

  void SetScript(AdMediationScript script) { mScript = std::move(script); }
  const AdMediationScript& Script() const { return mScript; }
  const std::vector<AdCall>& Calls() const { return mCalls; }
  std::vector<AdCall> CallsOf(std::string_view operation) const;
  void ClearCalls() { mCalls.clear(); }
  // Whether Init was given `key`.
  bool KeyMatches(std::string_view key) const { return !mKey.empty() && mKey == key; }
  const std::string& UserId() const { return mUserId; }
  bool Paused() const { return mPaused; }
  // The service changes its mind: an availability event follows.
  void ReportAvailability(bool available);
  // A reward event as the service would send it, e.g. for a video that
  // finished while the client was away.
  void ReportReward(std::optional<std::string> placement);
  // Frames until every queued event has gone out.
  size_t Pending() const { return mQueue.size(); }
  // Delivers the events that are due now (one frame of the loop).
  void Update() override;

  void SetListener(IAdMediationListener* listener) override { mListener = listener; }
  void SetClientSideCallbacks(bool enabled) override;
  void SetUserId(const std::string& userId) override;
  void Init(const std::string& appKey, const std::vector<AdUnit>& units) override;
  void ShouldTrackNetworkState(bool track) override;
  void SetRewardedVideoServerParameters(const std::map<std::string, std::string>& parameters) override;
  void SetOfferwallCustomParams(const std::map<std::string, std::string>& parameters) override;
  void OnApplicationPause(bool paused) override;
  bool IsRewardedVideoAvailable() override;
  bool IsRewardedVideoPlacementCapped(const std::string& placement) override;
  void ShowRewardedVideo(const std::string& placement) override;
  void ShowOfferwall(const std::string& placement) override;

 private:
  struct Due {
    int32_t FramesLeft = 0;
    std::function<void(IAdMediationListener&)> Event;
    // The video on screen ends with this event.
    bool EndsShow = false;
  };
  void Record(std::string operation, std::vector<std::string> args);
  void After(int32_t frames, std::function<void(IAdMediationListener&)> event, bool endsShow = false);

  AdMediationScript mScript;
  IAdMediationListener* mListener = nullptr;
  std::vector<AdCall> mCalls;
  std::vector<Due> mQueue;
  std::string mKey;
  std::string mUserId;
  bool mPaused = false;
  bool mShowing = false;
};

}  // namespace Platform::Ads
