/*
 * Runs rewarded videos from the request to the claimed reward, over two ad sources: the Halvo
 * video when it has content, else the mediation service. ShowRewardVideo stores the placement,
 * item, task, quest and callback in the single helper, and the reward events later read them back,
 * so one request is tracked at a time. A finished video leads to Claim, which tells the player's
 * inventory and then runs the callback. A reward that can't be delivered yet is held by its key
 * until OnMetaActive tries again.
 */
#include "client/ui/store/RewardedVideo.h"

#include <cctype>

#include "client/app/core/CoreLoopData.h"
#include "client/app/hooks/PlatformServices.h"
#include "client/app/inventory/FeatureSubServices.h"
#include "client/app/inventory/ItemsService.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/network/MetaProtocol.h"
#include "client/ui/framework/ArvSound.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/Popups.h"
#include "log/Log.h"
#include "client/app/config/YALGameConfig.h"

namespace Client::UI {

namespace {

// A key's position is its id: KeyOf reads it forwards, TryResolveId backwards, and Claim passes it
// to FinishedWatching. Reordering the list changes those ids.
constexpr const char* KEYS[RewardedVideoKeys::COUNT] = {
    "chest_step",   "tower_reward",        "building_gradeup_speedup", "hero_task_speedup", "async_pvp_arena_reward",
    "collect_pack_reward", "reroll_craft_drop", "craft_speedup",       "ads_quest"};

// Returns a reference to the pointer itself, so SetService can replace the service through it. It
// is null until one is set.
IAdMediationService*& TheService() {
  static IAdMediationService* service = nullptr;
  return service;
}

void Report(const std::string& placement, const char* step, const char* result, const std::string& error) {
  Client::Hooks::CommonStatistic().AddIronSourceEvent(placement, step, result, error, "rewarded_video");
}

}  // namespace

const char* RewardedVideoKeys::KeyOf(int32_t index) {
  return index >= 0 && index < COUNT ? KEYS[index] : "";
}

// Compares without regard to ASCII case, lengths first, so "Ads_Quest" resolves to 8. With no
// match, id becomes -1 and the result is false.
bool RewardedVideoKeys::TryResolveId(const std::string& key, int32_t& id) {
  for (int32_t i = 0; i < COUNT; ++i) {
    const std::string k = KEYS[i];
    if (k.size() != key.size()) continue;
    bool same = true;
    for (size_t c = 0; c < k.size() && same; ++c) {
      // The cast to unsigned char is needed because tolower is undefined for negative char values
      // other than EOF.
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

IronSourceHelper::RewardVideoContext IronSourceHelper::RewardVideoContext::From(
    const Client::Hooks::RewardedVideoContext& hooks) {
  RewardVideoContext c;
  c.placementIndex = hooks.PlacementIndex;
  c.itemId = hooks.BuildingItemId;
  c.taskId = hooks.HeroTaskId.IsValid() ? Shared::ArvMeta::HeroTasks::HeroTaskID(hooks.HeroTaskId.mId)
                                        : Shared::ArvMeta::HeroTasks::HeroTaskID::Invalid;
  c.questId = hooks.QuestId;
  return c;
}

const std::string& IronSourceHelper::APP_KEY() { return Client::YALGameConfig::Data().adMediationAppKey; }

void IronSourceHelper::SetService(IAdMediationService* service) {
  IAdMediationService*& slot = TheService();
  // The outgoing service is told to forget this listener, but only if it is really being replaced;
  // setting the same one again keeps its listener.
  if (slot != nullptr && slot != service) slot->SetListener(nullptr);
  slot = service;
  // The new service knows no user yet.
  Instance()._lastUserId.clear();
}

IAdMediationService* IronSourceHelper::Service() { return TheService(); }

IronSourceHelper& IronSourceHelper::Instance() {
  static IronSourceHelper helper;
  return helper;
}

void IronSourceHelper::Reset() {
  _isAvailable = false;
  _isOfferwallAvailable = false;
  _placement.clear();
  _itemId = Shared::ArvMeta::Items::ItemID::Invalid;
  _taskId = Shared::ArvMeta::HeroTasks::HeroTaskID::Invalid;
  _questId.reset();
  _onSuccess = nullptr;
  _lastUserId.clear();
  mHeld.reset();
  mClaims = 0;
  Platform::Sdk::HalvoVideo& video = Platform::Sdk::HalvoAdvertising::getVideo();
  // The delegate is removed only while it is still this helper, so one installed by someone else
  // survives.
  if (video.Delegate() == this) video.ShowDelegate(nullptr);
}

void IronSourceHelper::Init(const std::string& userId) {
  IAdMediationService* service = TheService();
  // The service is set up once per user id. SetService and Reset clear the stored id, which makes
  // the next Init with a non-empty id do the setup again.
  if (service != nullptr && userId != _lastUserId) {
    service->SetClientSideCallbacks(false);
    service->SetUserId(userId);
    service->Init(APP_KEY(), {Platform::Ads::AdUnit::RewardedVideo, Platform::Ads::AdUnit::Offerwall});
    service->ShouldTrackNetworkState(true);
    const std::map<std::string, std::string> parameters{{"targetServer", Client::YALGameConfig::Data().serverName}};
    service->SetRewardedVideoServerParameters(parameters);
    service->SetOfferwallCustomParams(parameters);
    _lastUserId = userId;
  }
  // Attached on every call, even for an unchanged user, since the listener and the delegate can
  // have been removed in the meantime.
  if (service != nullptr) service->SetListener(this);
  Platform::Sdk::HalvoVideo& video = Platform::Sdk::HalvoAdvertising::getVideo();
  video.ShowDelegate(this);
  video.loadContent();
}

void IronSourceHelper::OnPause(bool paused) {
  if (IAdMediationService* service = TheService()) service->OnApplicationPause(paused);
  // Coming back from a pause asks for content again, so a video can be ready for the next request.
  if (!paused) Platform::Sdk::HalvoAdvertising::getVideo().loadContent();
}

// True only if the service reports a video, the helper's own flag is set and the placement isn't
// capped. Otherwise the three values are logged, which shows the condition that failed.
bool IronSourceHelper::IsAvailable(const std::string& placement) {
  IAdMediationService* service = TheService();
  const bool capped = service != nullptr && service->IsRewardedVideoPlacementCapped(placement);
  const bool has = service != nullptr && service->IsRewardedVideoAvailable();
  if (has && _isAvailable && !capped) return true;
  Shared::Log::e("_isAvailable: {0}, isRewardedVideoAvailable: {1}, isRewardVideoPlacementCapped: {2}",
                 _isAvailable ? "True" : "False", has ? "True" : "False", capped ? "True" : "False");
  return false;
}

void IronSourceHelper::MuteAudio() {
  if (ArvSound* sound = ArvSound::Instance()) sound->OnSwitchAudio(false);
}

void IronSourceHelper::RestoreAudio() {
  // Goes back to the player's own setting instead of simply switching sound on, so a player who
  // had muted the game stays muted.
  if (ArvSound* sound = ArvSound::Instance()) sound->OnSwitchAudio(Client::YALGameConfig::Data().audioEnabled.Value());
}

void IronSourceHelper::ShowRewardVideo(int32_t placementIndex, Shared::ArvMeta::Items::ItemID itemId,
                                       Shared::ArvMeta::HeroTasks::HeroTaskID taskId,
                                       const std::optional<std::string>& questId, std::function<void()> onSuccess) {
  // The context is stored before either source is started, because the reward event brings back at
  // most a placement name. An index out of range gives an empty placement, which the reward event
  // ignores.
  _placement = RewardedVideoKeys::KeyOf(placementIndex);
  _onSuccess = std::move(onSuccess);
  _taskId = taskId;
  _itemId = itemId;
  _questId = questId;
  Platform::Sdk::HalvoVideo& video = Platform::Sdk::HalvoAdvertising::getVideo();
  // The Halvo video is tried first. This path mutes here and is unmuted in onAdvertisingFinished,
  // while the service's path does both in its opened and closed events.
  if (video.canShowContent()) {
    MuteAudio();
    video.showContent(_placement);
    return;
  }
  Report(_placement, "start", "success", "");
  IAdMediationService* service = TheService();
  if (service == nullptr) {
    // A missing service takes the same route as a failed show, so the player gets the error alert
    // instead of silence.
    OnRewardedVideoAdShowFailed("no ad service");
    return;
  }
  service->ShowRewardedVideo(_placement);
}

void IronSourceHelper::ShowRewardVideo(const RewardVideoContext& context, std::function<void()> onSuccess) {
  ShowRewardVideo(context.placementIndex, context.itemId, context.taskId, context.questId, std::move(onSuccess));
}

void IronSourceHelper::ShowRewardVideo(const Client::Hooks::RewardedVideoContext& context,
                                       std::function<void()> onSuccess) {
  ShowRewardVideo(RewardVideoContext::From(context), std::move(onSuccess));
}

void IronSourceHelper::ShowOfferwall() {
  if (IAdMediationService* service = TheService()) service->ShowOfferwall(_offerwallPlacement);
}

void IronSourceHelper::onAdvertisingFinished(bool skipped) {
  // Sound comes back whether or not the video was skipped; only one watched to the end earns the
  // reward.
  RestoreAudio();
  if (!skipped) RewardedVideoAdRewardedEvent(std::nullopt);
}

void IronSourceHelper::RewardedVideoAdRewardedEvent(const std::optional<std::string>& placement) {
  // Without a placement from the source, as with Halvo videos, the one stored by ShowRewardVideo
  // is used. Empty or unknown keys are dropped.
  const std::string key = placement.value_or(_placement);
  int32_t id = -1;
  if (key.empty() || !RewardedVideoKeys::TryResolveId(key, id)) return;
  if (ArvWindowManager::Instance() == nullptr || !Client::Network::MetaProtocol::IsConnected()) {
    // Reloading: the reward waits for the connection instead of being lost.
    Report(key, "reward", "error", "probability of reconnect");
    // There is one slot, so a later held reward replaces an earlier one. The item, task, quest and
    // callback stay in their fields for the delayed claim.
    mHeld = key;
    return;
  }
  Claim(key);
}

// Returns true only once the reward has been passed to the inventory. If the player's data or its
// video service isn't there, the key is held for a later attempt.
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
  video->FinishedWatching(id, _itemId, _taskId, _questId.value_or(std::string()));
  ++mClaims;
  mHeld.reset();
  Report(key, "reward", "success", "");
  _placement.clear();
  // The callback is moved out and the field emptied before the call, so a callback that starts
  // another video can store its own without it being wiped afterwards. The explicit null is needed
  // because a moved-from std::function has an unspecified state.
  std::function<void()> done = std::move(_onSuccess);
  _onSuccess = nullptr;
  if (done) done();
  Platform::Sdk::HalvoAdvertising::getVideo().loadContent();
  return true;
}

void IronSourceHelper::OnMetaActive() {
  if (!mHeld || ArvWindowManager::Instance() == nullptr || !Client::Network::MetaProtocol::IsConnected()) return;
  // Must be a copy: Claim resets mHeld and still uses its key afterwards, so a reference into
  // mHeld would dangle.
  const std::string key = *mHeld;
  Claim(key);
}

void IronSourceHelper::OnRewardedVideoAdOpened() {
  Report(_placement, "ad_opened", "success", "");
  MuteAudio();
}

void IronSourceHelper::OnRewardedVideoAdClosed() {
  Report(_placement, "ad_closed", "success", "");
  RestoreAudio();
}

// Reached from the service's failure event and directly from ShowRewardVideo when there is no
// service. The error text goes to the statistics only; the player sees a general localized
// message.
void IronSourceHelper::OnRewardedVideoAdShowFailed(const std::string& error) {
  Report(_placement, "ad_failed", "error", error);
  BasePopupWindow::ShowAlert(HelperExtension::Localize("errors/video_ads_error_title"),
                             HelperExtension::Localize("errors/video_ads_error_message"),
                             HelperExtension::Localize("button/ok"));
}

void IronSourceHelper::OnOfferwallClosed() {
  const Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
  // Without current data or an inventory, closing the offerwall does nothing.
  if (ArvMeta::PlayerInventory* inventory = data != nullptr ? data->PlayerInventory() : nullptr) {
    inventory->ShowOfferWallWarning();
  }
}

}  // namespace Client::UI
