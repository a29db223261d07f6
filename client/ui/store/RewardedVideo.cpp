#include "client/ui/store/RewardedVideo.h"

#include <cctype>

#include "client/app/core/CoreLoopData.h"
#include "client/app/hooks/PlatformServices.h"
#include "client/app/inventory/FeatureSubServices.h"
#include "client/app/inventory/ItemsService.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/network/MetaProtocol.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/Popups.h"
#include "log/Log.h"
#include "log/setup/YALGameConfig.h"

namespace Client::UI {

namespace {

constexpr const char* KEYS[RewardedVideoKeys::COUNT] = {
    "chest_step",   "tower_reward",        "building_gradeup_speedup", "hero_task_speedup", "async_pvp_arena_reward",
    "collect_pack_reward", "reroll_craft_drop", "craft_speedup",       "ads_quest"};

struct Service {
  IAdMediationService* service = nullptr;
  std::string appKey;
};
Service& TheService() {
  static Service s;
  return s;
}

void Report(const std::string& placement, const char* step, const char* result, const std::string& error) {
  Client::Hooks::CommonStatistic().AddIronSourceEvent(placement, step, result, error, "rewarded_video");
}

}  // namespace

const char* RewardedVideoKeys::KeyOf(int32_t index) {
  return index >= 0 && index < COUNT ? KEYS[index] : "";
}

bool RewardedVideoKeys::TryResolveId(const std::string& key, int32_t& id) {
  for (int32_t i = 0; i < COUNT; ++i) {
    const std::string k = KEYS[i];
    if (k.size() != key.size()) continue;
    bool same = true;
    for (size_t c = 0; c < k.size() && same; ++c) {
      same = std::tolower(static_cast<unsigned char>(k[c])) == std::tolower(static_cast<unsigned char>(key[c]));
    }
    if (same) {
      id = i;
      return true;
    }
  }
  id = -1;
  return false;
}

void IronSourceHelper::SetService(IAdMediationService* service, std::string appKey) {
  TheService().service = service;
  TheService().appKey = std::move(appKey);
  Instance()._lastUserId.clear();
}

IronSourceHelper& IronSourceHelper::Instance() {
  static IronSourceHelper helper;
  return helper;
}

void IronSourceHelper::Reset() {
  _isAvailable = false;
  _isOfferwallAvailable = false;
  _placement.clear();
  _context = {};
  _onSuccess = nullptr;
  _lastUserId.clear();
  mHeld.reset();
  mClaims = 0;
}

void IronSourceHelper::Init(const std::string& userId) {
  IAdMediationService* service = TheService().service;
  if (service == nullptr || userId == _lastUserId) return;
  service->Init(TheService().appKey, userId);
  _lastUserId = userId;
}

IAdMediationService* IronSourceHelper::Service() { return TheService().service; }

bool IronSourceHelper::IsAvailable(const std::string& placement) {
  IAdMediationService* service = TheService().service;
  const bool has = service != nullptr && service->IsRewardedVideoAvailable();
  const bool capped = service != nullptr && service->IsRewardedVideoPlacementCapped(placement);
  if (has && _isAvailable && !capped) return true;
  Shared::Log::e("_isAvailable: {0}, isRewardedVideoAvailable: {1}, isRewardVideoPlacementCapped: {2}",
                 _isAvailable ? "True" : "False", has ? "True" : "False", capped ? "True" : "False");
  return false;
}

void IronSourceHelper::ShowRewardVideo(const Client::Hooks::RewardedVideoContext& context, std::function<void()> onSuccess) {
  _placement = RewardedVideoKeys::KeyOf(context.PlacementIndex);
  _context = context;
  _onSuccess = std::move(onSuccess);
  Report(_placement, "start", "success", "");
  IAdMediationService* service = TheService().service;
  if (service == nullptr) {
    OnShowFailed("no ad service");
    return;
  }
  service->ShowRewardedVideo(_placement);
}

void IronSourceHelper::ShowOfferwall() {
  if (IAdMediationService* service = TheService().service) service->ShowOfferwall(OFFERWALL_PLACEMENT);
}

void IronSourceHelper::OnRewarded(const std::optional<std::string>& placement) {
  const std::string key = placement.value_or(_placement);
  int32_t id = -1;
  if (key.empty() || !RewardedVideoKeys::TryResolveId(key, id)) return;
  if (ArvWindowManager::Instance() == nullptr || !Client::Network::MetaProtocol::IsConnected()) {
    // Reloading: the reward waits for the connection instead of being lost.
    Report(key, "reward", "error", "probability of reconnect");
    mHeld = key;
    return;
  }
  Claim(key);
}

bool IronSourceHelper::Claim(const std::string& key) {
  int32_t id = -1;
  if (!RewardedVideoKeys::TryResolveId(key, id)) return false;
  const Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
  ArvMeta::PlayerInventory* inventory = data != nullptr ? data->PlayerInventory() : nullptr;
  ArvMeta::Items::RewardedVideoSubService* video =
      inventory != nullptr ? inventory->ItemsService().RewardedVideo() : nullptr;
  if (video == nullptr) {
    mHeld = key;
    return false;
  }
  const Shared::ArvMeta::HeroTasks::HeroTaskID task =
      _context.HeroTaskId.IsValid() ? Shared::ArvMeta::HeroTasks::HeroTaskID(_context.HeroTaskId.mId)
                                    : Shared::ArvMeta::HeroTasks::HeroTaskID::Invalid;
  video->FinishedWatching(id, _context.BuildingItemId, task, _context.QuestId.value_or(std::string()));
  ++mClaims;
  mHeld.reset();
  Report(key, "reward", "success", "");
  _placement.clear();
  std::function<void()> done = std::move(_onSuccess);
  _onSuccess = nullptr;
  if (done) done();
  return true;
}

void IronSourceHelper::OnMetaActive() {
  if (!mHeld || ArvWindowManager::Instance() == nullptr || !Client::Network::MetaProtocol::IsConnected()) return;
  const std::string key = *mHeld;
  Claim(key);
}

void IronSourceHelper::OnShowFailed(const std::string& error) {
  Report(_placement, "ad_failed", "error", error);
  BasePopupWindow::ShowAlert(HelperExtension::Localize("errors/video_ads_error_title"),
                             HelperExtension::Localize("errors/video_ads_error_message"),
                             HelperExtension::Localize("button/ok"));
}

void IronSourceHelper::OnOfferwallClosed() {
  const Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
  if (ArvMeta::PlayerInventory* inventory = data != nullptr ? data->PlayerInventory() : nullptr) {
    inventory->ShowOfferWallWarning();
  }
}

}  // namespace Client::UI
