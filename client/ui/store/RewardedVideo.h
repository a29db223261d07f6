#pragma once

// Rewarded videos: the placements a video is for, the ad mediation service
// the client shows them through (installed by the platform layer, scripted
// by tests), and the one entry point that shows a video and, when the
// service reports the reward, asks the meta server to grant it. A reward
// reported while the client reloads is claimed once the meta connection
// is active again, at most once.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "client/app/hooks/MetaWindows.h"

namespace Client::UI {

struct RewardedVideoKeys {
  static constexpr int32_t OFFER_WALL_ID = 100;
  static constexpr int32_t COUNT = 9;
  // The key of a placement index; empty for none.
  static const char* KeyOf(int32_t index);
  // Ordinal, ignoring case; -1 and false for a string that is no key.
  static bool TryResolveId(const std::string& key, int32_t& id);
};

// What the client needs of the ad mediation service.
class IAdMediationService {
 public:
  virtual ~IAdMediationService() = default;
  // The service's application key goes in here only; it is never logged.
  virtual void Init(const std::string& appKey, const std::string& userId) = 0;
  virtual bool IsRewardedVideoAvailable() = 0;
  virtual bool IsRewardedVideoPlacementCapped(const std::string& placement) = 0;
  virtual void ShowRewardedVideo(const std::string& placement) = 0;
  virtual void ShowOfferwall(const std::string& placement) = 0;
};

class IronSourceHelper {
 public:
  static constexpr const char* OFFERWALL_PLACEMENT = "OfferWall";
  // The service; null: no videos.
  static void SetService(IAdMediationService* service, std::string appKey);
  // The service installed; null: none.
  static IAdMediationService* Service();
  static IronSourceHelper& Instance();

  void Init(const std::string& userId);
  bool IsAvailable(const std::string& placement);
  void ShowRewardVideo(const Client::Hooks::RewardedVideoContext& context, std::function<void()> onSuccess);
  bool IsAvailableOfferwall() const { return _isOfferwallAvailable; }
  void ShowOfferwall();

  // The service's events.
  void OnRewarded(const std::optional<std::string>& placement);
  void OnAvailabilityChanged(bool available) { _isAvailable = available; }
  void OnOfferwallAvailabilityChanged(bool available) { _isOfferwallAvailable = available; }
  void OnShowFailed(const std::string& error);
  void OnOfferwallClosed();
  // A reward held back while the client reloaded is claimed now when the
  // meta connection is up.
  void OnMetaActive();

  const std::string& PendingPlacement() const { return _placement; }
  int32_t Claims() const { return mClaims; }
  void Reset();

 private:
  bool Claim(const std::string& key);
  bool _isAvailable = false;
  bool _isOfferwallAvailable = false;
  std::string _placement;
  Client::Hooks::RewardedVideoContext _context;
  std::function<void()> _onSuccess;
  std::string _lastUserId;
  // A reward reported while no window manager existed.
  std::optional<std::string> mHeld;
  int32_t mClaims = 0;
};

}  // namespace Client::UI
