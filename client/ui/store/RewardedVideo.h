#pragma once

// Rewarded videos: the placements a video is for and the one entry point
// that shows a video and, when the video's source reports the reward, asks
// the meta server to grant it. Two sources: the publisher SDK's video
// module, used first when it has a video ready, then the ad mediation
// service (installed by the platform layer, scripted by tests). A reward
// reported while the client reloads is claimed once the meta connection
// is active again, at most once.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "client/app/hooks/MetaWindows.h"
#include "meta/models/HeroTaskModels.h"
#include "platform/ads/AdMediation.h"
#include "platform/sdk/HalvoSdk.h"

namespace Client::UI {

struct RewardedVideoKeys {
  static constexpr int32_t OFFER_WALL_ID = 100;
  static constexpr int32_t COUNT = 9;
  // The key of a placement index; empty for none.
  static const char* KeyOf(int32_t index);
  // Ordinal, ignoring case; -1 and false for a string that is no key.
  static bool TryResolveId(const std::string& key, int32_t& id);
};

using IAdMediationService = Platform::Ads::IAdMediationService;

class IronSourceHelper final : public Platform::Ads::IAdMediationListener,
                               public Platform::Sdk::HalvoVideo::IShowDelegate {
 public:
  // What a video is for; each caller fills what applies.
  struct RewardVideoContext {
    int32_t placementIndex = 0;
    Shared::ArvMeta::Items::ItemID itemId = Shared::ArvMeta::Items::ItemID::Invalid;
    Shared::ArvMeta::HeroTasks::HeroTaskID taskId = Shared::ArvMeta::HeroTasks::HeroTaskID::Invalid;
    std::optional<std::string> questId;
    static RewardVideoContext From(const Client::Hooks::RewardedVideoContext& hooks);
  };

  static constexpr const char* _offerwallPlacement = "OfferWall";
  // The ad mediation service's application key: a setting of the
  // configuration, handed to the service only.
  static const std::string& APP_KEY();
  // The service (null: no videos from it); a new one is initialised again
  // on the next Init.
  static void SetService(IAdMediationService* service);
  static IAdMediationService* Service();
  static IronSourceHelper& Instance();

  void Init(const std::string& userId);
  void OnPause(bool paused);
  bool IsAvailable(const std::string& placement);
  void ShowRewardVideo(int32_t placementIndex, Shared::ArvMeta::Items::ItemID itemId,
                       Shared::ArvMeta::HeroTasks::HeroTaskID taskId, const std::optional<std::string>& questId,
                       std::function<void()> onSuccess);
  void ShowRewardVideo(const RewardVideoContext& context, std::function<void()> onSuccess);
  void ShowRewardVideo(const Client::Hooks::RewardedVideoContext& context, std::function<void()> onSuccess);
  bool IsAvailableOfferwall() const { return _isOfferwallAvailable; }
  void ShowOfferwall();

  // The reward of a video: the placement's name, or none (the pending one).
  void RewardedVideoAdRewardedEvent(const std::optional<std::string>& placement);
  // The publisher SDK's video ended.
  void onAdvertisingFinished(bool skipped) override;

  // The ad mediation service's events.
  void OnRewardedVideoAdRewarded(const std::optional<std::string>& placement) override {
    RewardedVideoAdRewardedEvent(placement);
  }
  void OnRewardedVideoAvailabilityChanged(bool available) override { _isAvailable = available; }
  void OnRewardedVideoAdOpened() override;
  void OnRewardedVideoAdClosed() override;
  void OnRewardedVideoAdShowFailed(const std::string& error) override;
  void OnOfferwallAvailable(bool available) override { _isOfferwallAvailable = available; }
  void OnOfferwallClosed() override;

  // A reward held back while the client reloaded is claimed now when the
  // meta connection is up.
  void OnMetaActive();

  const std::string& PendingPlacement() const { return _placement; }
  // Rewards asked of the meta server since the last Reset.
  int32_t Claims() const { return mClaims; }
  // Back to the first state (tests).
  void Reset();

 private:
  bool Claim(const std::string& key);
  static void RestoreAudio();
  static void MuteAudio();

  bool _isAvailable = false;
  bool _isOfferwallAvailable = false;
  std::string _placement;
  Shared::ArvMeta::Items::ItemID _itemId = Shared::ArvMeta::Items::ItemID::Invalid;
  Shared::ArvMeta::HeroTasks::HeroTaskID _taskId = Shared::ArvMeta::HeroTasks::HeroTaskID::Invalid;
  std::optional<std::string> _questId;
  std::function<void()> _onSuccess;
  std::string _lastUserId;
  // A reward reported while no window manager existed.
  std::optional<std::string> mHeld;
  int32_t mClaims = 0;
};

}  // namespace Client::UI
