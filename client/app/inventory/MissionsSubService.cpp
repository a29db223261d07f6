/*
 * Sends the requests that start, finish, revive in and collect missions, and turns the replies
 * into callbacks and windows. Starts record the running mission's type, most of them once the
 * server has answered; the finishing methods report the battle's outcome. Each method that sends
 * first asks CanSend, and reply handlers are mostly wrapped by OnReply or OnNamedReply, which
 * unpack the reply. Some requests go out directly with a Fail callback, others through
 * RequestWithSpinner with plain callbacks. The story, daily and tower sub-services at the end
 * follow the same pattern and show rewards straight from the reply.
 */
#include "client/app/inventory/MissionsSubService.h"

#include "client/app/hooks/MetaScreens.h"
#include "client/app/hooks/MetaWindows.h"
#include "client/app/inventory/GameEventsExtensions.h"
#include "client/app/hooks/RequestsExtensions.h"
#include "client/app/hooks/Texts.h"
#include "client/app/inventory/ItemWithCountExtensions.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/network/MetaProtocol.h"
#include "client/app/network/MetaYalProtocol.h"
#include "meta/events/HalloweenEventDescriptions.h"
#include "log/Log.h"

namespace ArvMeta::Items {

using Client::Hooks::RequestsExtensions;
namespace Common = Shared::Meta::Common;
namespace Arena = Shared::ArvMeta::AsyncPvpArena;

namespace {

// Sent as ExpireTime by the story, daily, tower and async arena starts; the aggregator start sends
// 0 instead.
constexpr int32_t StartExpireTime = 1800;

// Without a protocol nothing is sent; a direct caller hears of it.
bool CanSend(const MetaYalProtocol* protocol, const char* operation, const MissionsSubService::Fail* error) {
  // False means the caller must return without touching the protocol. `error` may be null or point
  // to an empty function; methods whose failure callback takes no argument pass null and run that
  // callback themselves, if at all.
  if (protocol != nullptr) return true;
  Shared::Log::e("{0}: no meta protocol", operation);
  if (error != nullptr && *error) {
    // The callback runs before the calling method returns, and the failure object lives only for
    // that call, so a callback must not keep a reference to it.
    NewProtocol::RequestFail fail("no meta protocol");
    (*error)(fail);
  }
  return false;
}

template <class TResponse>
const TResponse* ReplyOf(NewProtocol::IRequestSuccess<TResponse>& success) {
  return success.Response();
}

// An alert whose one button runs the failure action, when it is pressed.
void ShowEventNotFound(std::function<void()> onFail) {
  Client::Hooks::DialogRequest alert;
  alert.WindowId = Client::Hooks::WindowIds::AlertWindow;
  alert.Title = Client::Hooks::Localize("window/alert_no_event_found_title");
  alert.Text = Client::Hooks::Localize("window/alert_no_event_found_text");
  alert.ConfirmCaption = Client::Hooks::Localize("button/ok");
  alert.OnConfirm = std::move(onFail);
  Client::Hooks::MetaScreens().ShowDialog(alert);
}

// Looked up in the inventory at the moment of the call. Without core loop data, an inventory or an
// arena building the result is the invalid id, so callers never dereference a missing building.
ItemID ArenaBuildingId() {
  const Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
  const ArvMeta::PlayerInventory* inventory = data != nullptr ? data->PlayerInventory() : nullptr;
  if (inventory == nullptr || inventory->AsyncPvpBuildingItem == nullptr) return ItemID::Invalid;
  return inventory->AsyncPvpBuildingItem->ItemId;
}

// Turns a handler of the bare reply into the success callback a request expects. An answer without
// a reply is logged and goes no further: the handler does not run, and neither does any failure
// callback. `handle` itself must not be empty, so the methods pass a lambda that tests the
// caller's callback inside.
template <class TResponse>
std::function<void(NewProtocol::IRequestSuccess<TResponse>&)> OnReply(std::function<void(const TResponse&)> handle) {
  return [handle = std::move(handle)](NewProtocol::IRequestSuccess<TResponse>& success) {
    const TResponse* reply = ReplyOf(success);
    if (reply == nullptr) {
      Shared::Log::e("Request to '{0}' answered without a reply", success.Name());
      return;
    }
    handle(*reply);
  };
}

// The same with the request's declaration name beside the reply.
template <class TResponse>
std::function<void(NewProtocol::IRequestSuccess<TResponse>&)> OnNamedReply(
    std::function<void(const std::string&, const TResponse&)> handle) {
  return [handle = std::move(handle)](NewProtocol::IRequestSuccess<TResponse>& success) {
    const TResponse* reply = ReplyOf(success);
    if (reply == nullptr) {
      Shared::Log::e("Request to '{0}' answered without a reply", success.Name());
      return;
    }
    handle(success.Name(), *reply);
  };
}

// The result codes the mission completions share.
std::string CompletionCodeName(uint8_t code) {
  // Takes the raw byte because the story, daily, tower and Halloween completions each have their
  // own result enum, and the callers cast to it. A code without a name comes out as its number: 7
  // gives "7".
  switch (code) {
    case 0:
      return "Ok";
    case 1:
      return "NotStarted";
    case 2:
      return "EventNotFound";
    default:
      return std::to_string(code);
  }
}

// The number of entries in the drop, whatever each one holds; a missing drop counts as 0.
int32_t GrantedEntries(const Shared::ArvMeta::ItemsDropData* drop) {
  return drop != nullptr ? int32_t(drop->Items.size()) : 0;
}

}  // namespace

// Copies the battle's frags per hero into the map the completion requests carry. With hero 5
// having {12: 3} and hero 6 having none, the result has both heroes: 5 with Data {12: 3}, 6 with
// Data unset.
Shared::ArvMeta::HeroFragsMap MissionsSubService::ToHeroFrags(const Client::Battle::PlayerFinishBattleInfo& finishInfo) {
  Shared::ArvMeta::HeroFragsMap frags;
  for (const auto& [heroDescId, data] : finishInfo.HeroFrags) {
    Shared::Battle::Common::FragsData copy;
    if (!data.Frags.empty()) {
      // Data is created only for a hero with frags, so "none" is sent as an absent map and not as
      // an empty one.
      copy.Data.emplace();
      for (const auto& [unitDescId, count] : data.Frags) copy.Data->Set(unitDescId, count);
    }
    frags.Set(heroDescId, std::move(copy));
  }
  return frags;
}

// ---------------------------------------------------------------- starts

void MissionsSubService::StartStoryMission(const std::string& actUid, const std::string& missionUid,
                                           const std::vector<ItemID>& heroItemIds, ItemID buildingItemId,
                                           std::function<void()> success, Fail error) {
  // `error` is lent by address here because it is moved into the request further down. On false it
  // has already been called.
  if (!CanSend(Protocol(), "MissionsSubService.StartStoryMission", &error)) return;
  Common::StartStoryMissionRequest request;
  request.ActUid = actUid;
  request.MissionUid = missionUid;
  request.HeroItemIds = heroItemIds;
  request.StoryMissionsBuildingItemId = buildingItemId;
  request.ExpireTime = StartExpireTime;
  Protocol()->StoryMissions.StartStoryMission.Request(
      request,
      [this, success = std::move(success)](NewProtocol::IRequestSuccess<Meta::Common::Yal::StartMissionResponse>&) {
        if (!success) return;
        // Set after the server has answered and before the callback, so code run from success
        // already finds the new type.
        _type = MissionType::Story;
        success();
      },
      std::move(error));
}

void MissionsSubService::StartAggregatorMission(ItemID heroItemId, ItemID buildingItemId, int32_t mapPointIndex,
                                                std::function<void()> success, Fail error) {
  // The connection's own declaration set, not the one of the activation.
  MetaYalProtocol* protocol = Client::Network::MetaProtocol::Protocol();
  if (!CanSend(protocol, "MissionsSubService.StartAggregatorMission", &error)) return;
  Common::StartAggregatorMissionRequest request;
  request.HeroItemId = heroItemId;
  request.BuildingItemId = buildingItemId;
  request.MapPointIndex = mapPointIndex;
  // The one start request here without StartExpireTime.
  request.ExpireTime = 0;
  // The empty response holds nothing to read, so the handler takes the success object itself;
  // OnReply would skip it if there were no reply object.
  protocol->AggregatorMissions.StartMission.Request(
      request,
      [this, success = std::move(success)](NewProtocol::IRequestSuccess<Shared::ArvMeta::EmptyResponse>&) {
        if (!success) return;
        _type = MissionType::Aggregator;
        success();
      },
      std::move(error));
}

void MissionsSubService::StartDailyMission(
    const Serializer::Guid& chainId, ItemID heroItemId, ItemID dailyMissionBuildingItemId,
    std::function<void(const Common::StartDailyMissionRequest::Response&)> success, Fail error) {
  // Success here means the server replied; the callback gets the reply itself and reads from it
  // what the start led to.
  if (!CanSend(Protocol(), "MissionsSubService.StartDailyMission", &error)) return;
  Common::StartDailyMissionRequest request(chainId, heroItemId, dailyMissionBuildingItemId, StartExpireTime);
  Protocol()->DailyMissions.StartDailyMission.Request(
      request,
      OnReply<Common::StartDailyMissionRequest::Response>(
          [this, success = std::move(success)](const Common::StartDailyMissionRequest::Response& reply) {
            // Set for any reply, and also when the caller gave no success callback.
            _type = MissionType::Daily;
            if (success) success(reply);
          }),
      std::move(error));
}

void MissionsSubService::StartTowerMission(const std::vector<ItemID>& heroItemIds, ItemID buildingItemId,
                                           std::function<void()> success, Fail error) {
  if (!CanSend(Protocol(), "MissionsSubService.StartTowerMission", &error)) return;
  Common::StartTowerMissionRequest request;
  request.BuildingItemId = buildingItemId;
  request.HeroItemIds = heroItemIds;
  request.ExpireTime = StartExpireTime;
  Protocol()->TowerMissions.StartTowerMission.Request(
      request,
      [this, success = std::move(success)](NewProtocol::IRequestSuccess<Meta::Common::Yal::StartMissionResponse>&) {
        // As with the daily start, the type is recorded even without a success callback. The
        // response is not looked at: a request that succeeds counts as a started mission.
        _type = MissionType::Tower;
        if (success) success();
      },
      std::move(error));
}

void MissionsSubService::StartAsyncPVPMission(
    ItemID asyncArenaPvpBuildingId, int64_t enemyPlayerId,
    std::function<void(Arena::BattleStatus)> success, Fail error) {
  // The callback called success gets every status the server replies with, refusals included, so
  // the caller has to compare it with BattleStatus::Success. `error` is for a request that failed
  // as such.
  if (!CanSend(Protocol(), "MissionsSubService.StartAsyncPVPMission", &error)) return;
  Arena::StartAsyncPvpArenaBattleRequest request;
  request.AsyncArenaPvpBuildingId = asyncArenaPvpBuildingId;
  request.EnemyPlayerId = enemyPlayerId;
  request.ExpireTime = StartExpireTime;
  using Response = Arena::StartAsyncPvpArenaBattleRequest::Response;
  Protocol()->AsyncPvpArena.StartAsyncPvpArenaBattle.Request(
      request, OnReply<Response>([this, success = std::move(success)](const Response& reply) {
        // A refused battle leaves the recorded type as it was, since nothing has started.
        if (reply.Status == Arena::BattleStatus::Success) _type = MissionType::AsyncPVP;
        if (success) success(reply.Status);
      }),
      std::move(error));
}

// Sends nothing, so type and event are recorded at once instead of on a reply. The search is
// FindCoopBattle's request, and the battle is finished by CompleteCoopMission, not by
// CompleteMission.
void MissionsSubService::StartCoopMission(ItemID eventId) {
  _type = MissionType::SyncPVE;
  _eventId = eventId;
}

// ---------------------------------------------------------------- finishes

void MissionsSubService::CompleteMission(const Client::Battle::PlayerFinishBattleInfo& finishInfo,
                                         MissionType missionType, int32_t, DropCallback success,
                                         std::function<void()> validationError, Fail error) {
  // Cleared first, whatever happens next: also when no protocol is there or the type is refused
  // below. The switch works on the missionType argument, which is a copy, so a caller may pass the
  // recorded type and still have the right request sent.
  _type = MissionType::None;
  _eventId = ItemID::Invalid;
  // Ok hands the drop on; a refusal goes to the validation callback.
  auto finish = [success, validationError](bool ok, const Shared::ArvMeta::ItemsDropData* drop) {
    if (ok) {
      if (success) success(drop);
    } else if (validationError) {
      validationError();
    }
  };
  // Story, daily, tower and Halloween missions are completed here, each with its own request. The
  // other types have a method of their own or were never started.
  switch (missionType) {
    case MissionType::Story: {
      if (!CanSend(Protocol(), "MissionsSubService.CompleteMission", &error)) return;
      Common::CompleteStoryMissionRequest request;
      request.IsWin = finishInfo.IsWin;
      // Stars go out as a single byte, and only the story request in this method carries them; the
      // other three send just the win flag and the frags.
      request.Stars = uint8_t(finishInfo.Stars);
      request.HeroFrags = ToHeroFrags(finishInfo);
      using Response = Common::CompleteStoryMissionRequest::Response;
      Protocol()->StoryMissions.CompleteStoryMission.Request(
          request, OnNamedReply<Response>([this, finish](const std::string& name, const Response& reply) {
            // Reported for every reply, refusals included, and before the caller's callback runs,
            // so the order is the same whatever that callback does.
            ResultAnswered(name, CompletionCodeName(uint8_t(reply.ResultCode)), GrantedEntries(reply.Reward.get()));
            // The reply keeps ownership of the reward; the pointer is meant for the duration of
            // the callback, and a caller that needs the drop later has to copy it.
            finish(reply.ResultCode == Common::CompleteStoryMissionResultCode::Ok, reply.Reward.get());
          }),
          std::move(error));
      return;
    }
    case MissionType::Daily: {
      if (!CanSend(Protocol(), "MissionsSubService.CompleteMission", &error)) return;
      Shared::ArvMeta::DailyMissions::CompleteDailyMissionRequest request;
      // A lost battle is sent as well, with Success false; the server's result code, not the win
      // flag, decides between success and validationError.
      request.Success = finishInfo.IsWin;
      request.HeroFrags = ToHeroFrags(finishInfo);
      using Response = Shared::ArvMeta::DailyMissions::CompleteDailyMissionRequest::Response;
      Protocol()->DailyMissions.CompleteDailyMission.Request(
          request, OnNamedReply<Response>([this, finish](const std::string& name, const Response& reply) {
            ResultAnswered(name, CompletionCodeName(uint8_t(reply.ResultCode)), GrantedEntries(reply.DropItems.get()));
            // Compared with this request's own Ok value, since each completion has a separate
            // result enum; the shared code names serve only the report above.
            finish(reply.ResultCode == Shared::ArvMeta::DailyMissions::CompleteDailyMissionResultCode::Ok,
                   reply.DropItems.get());
          }),
          std::move(error));
      return;
    }
    case MissionType::Tower: {
      if (!CanSend(Protocol(), "MissionsSubService.CompleteMission", &error)) return;
      Common::CompleteTowerMissionRequest request;
      request.Success = finishInfo.IsWin;
      request.HeroFrags = ToHeroFrags(finishInfo);
      using Response = Common::CompleteTowerMissionRequest::Response;
      Protocol()->TowerMissions.CompleteTowerMission.Request(
          request, OnNamedReply<Response>([this, finish](const std::string& name, const Response& reply) {
            ResultAnswered(name, CompletionCodeName(uint8_t(reply.ResultCode)), GrantedEntries(reply.Reward.get()));
            // A tower refusal, for instance NotStarted, ends in validationError even if the reply
            // holds a reward.
            finish(reply.ResultCode == Common::CompleteTowerMissionResultCode::Ok, reply.Reward.get());
          }),
          std::move(error));
      return;
    }
    case MissionType::Halloween: {
      if (!CanSend(Protocol(), "MissionsSubService.CompleteMission", &error)) return;
      Common::HalloweenCompleteMissionRequest request;
      // Only the outcome and the frags are sent: the request names neither event nor day, so
      // clearing _eventId above loses nothing it needs.
      request.Success = finishInfo.IsWin;
      request.HeroFrags = ToHeroFrags(finishInfo);
      using Response = Common::HalloweenCompleteMissionRequest::Response;
      Protocol()->GameEvents.HalloweenCompleteMission.Request(
          request, OnNamedReply<Response>([this, finish](const std::string& name, const Response& reply) {
            ResultAnswered(name, CompletionCodeName(uint8_t(reply.ResultCode)), GrantedEntries(reply.DropItems.get()));
            finish(reply.ResultCode == Common::CompleteHalloweenMissionResultCode::Ok, reply.DropItems.get());
          }),
          std::move(error));
      return;
    }
    // This type and the next two are finished elsewhere: by CollectAsyncPVPMission,
    // CompleteCoopMission and CollectAggregatorMission. Sending one of them here writes a log line
    // and runs no callback at all, so a caller waiting for an answer must not rely on one.
    case MissionType::AsyncPVP:
      Shared::Log::e("Use 'CollectAsyncPVPMission'!");
      return;
    case MissionType::SyncPVE:
      Shared::Log::e("Need command to complete");
      return;
    case MissionType::Aggregator:
      Shared::Log::e("Use 'CollectAggregatorMission'!");
      return;
    // Reached with None and any type not listed above. `error` runs at once, before
    // CompleteMission returns, with a failure object that lives only for that call.
    default: {
      NewProtocol::RequestFail fail("You trying to complete not started mission");
      if (error) error(fail);
      return;
    }
  }
}

void MissionsSubService::CollectAggregatorMission(
    const Client::Battle::PlayerFinishBattleInfo& finishInfo, int32_t duration,
    std::function<void(const Common::CompleteAggregatorMissionRequest::Response&)> success,
    std::function<void()> error) {
  // The failure callback here takes no argument and does not fit CanSend, so null is passed and
  // the callback is run by hand.
  if (!CanSend(Protocol(), "MissionsSubService.CollectAggregatorMission", nullptr)) {
    if (error) error();
    return;
  }
  Common::CompleteAggregatorMissionRequest request;
  request.IsWin = finishInfo.IsWin;
  request.Stars = uint8_t(finishInfo.Stars);
  // Only the first hero's values are sent, which fits a mission started with a single hero id.
  // Without a list, or with an empty one, the three fields keep the request's defaults.
  if (finishInfo.HeroHps && !finishInfo.HeroHps->empty()) {
    const auto& first = finishInfo.HeroHps->front();
    request.RemainingHp = first.Hps;
    request.TotalDamage = first.TotalDamage;
    request.TotalHeal = first.TotalHeal;
  }
  request.Duration = duration;
  request.HeroFrags = ToHeroFrags(finishInfo);
  using Response = Common::CompleteAggregatorMissionRequest::Response;
  // `error` is copied into the reply handler and passed once more for a failed request, so it must
  // not be moved here; `success` is needed once and is moved.
  RequestsExtensions::RequestWithSpinner(
      Protocol()->AggregatorMissions.CompleteMission, request,
      OnReply<Response>([success = std::move(success), error](const Response& reply) {
        // A refusal and a failed request end in the same callback, and the caller cannot tell them
        // apart.
        if (reply.ResultCode != Common::CompleteAggregatorMissionResultCode::Ok) {
          if (error) error();
          return;
        }
        if (success) success(reply);
      }),
      error);
}

void MissionsSubService::CompleteCoopMission(bool isWin, int32_t percent, int32_t duration,
                                             const Shared::ArvMeta::HeroFragsMap& heroFrags, DropCallback onSuccess,
                                             std::function<void()> error) {
  // Cleared before the protocol is checked, so the mission counts as over even if its result
  // cannot be sent.
  _type = MissionType::None;
  if (!CanSend(Protocol(), "MissionsSubService.CompleteCoopMission", nullptr)) {
    if (error) error();
    return;
  }
  Common::CompleteCoopBattleRequest request;
  request.Success = isWin;
  request.DamagePercent = percent;
  request.Duration = duration;
  // The frags arrive in the request's form already; ToHeroFrags does that conversion for a caller
  // holding the battle's finish info.
  request.HeroFrags = heroFrags;
  using Response = Common::CompleteCoopBattleRequest::Response;
  RequestsExtensions::RequestWithSpinner(
      Protocol()->GameEvents.CompleteCoopBattle, request,
      OnReply<Response>([onSuccess = std::move(onSuccess), error](const Response& reply) {
        // NotEnabled is treated like Ok, so a battle finished when the server no longer has it
        // enabled still ends normally for the player. The callback is not told which code came,
        // and the drop it gets may be null. Every other code runs `error`.
        if (reply.ResultCode == Common::CompleteCoopBattleResultCode::Ok ||
            reply.ResultCode == Common::CompleteCoopBattleResultCode::NotEnabled) {
          if (onSuccess) onSuccess(reply.DropItems.get());
          return;
        }
        if (error) error();
      }),
      error);
}

void MissionsSubService::CollectAsyncPVPMission(
    bool isWin, const Shared::ArvMeta::HeroFragsMap& heroFrags,
    std::function<void(const Shared::ArvMeta::ItemsDropData*, int16_t)> onFinish, Fail error) {
  // As in the co-op finish, the type is cleared before anything is sent.
  _type = MissionType::None;
  if (!CanSend(Protocol(), "MissionsSubService.CollectAsyncPVPMission", &error)) return;
  Arena::FinishAsyncPvpArenaBattleRequest request;
  // The building comes from the inventory as it is now, not from the id the battle was started
  // with; without one the invalid id is sent.
  request.AsyncPvpArenaBuilding = ArenaBuildingId();
  request.Win = isWin;
  request.HeroFrags = heroFrags;
  using Response = Arena::FinishAsyncPvpArenaBattleRequest::Response;
  Protocol()->AsyncPvpArena.FinishAsyncPvpArena.Request(
      request, OnReply<Response>([onFinish = std::move(onFinish)](const Response& reply) {
        // There is no result code to test: wins and losses both arrive here with the reward, which
        // may be null, and the rating points after the battle.
        if (onFinish) onFinish(reply.Reward.get(), reply.NewRatingRatingPoints);
      }),
      std::move(error));
}

// ---------------------------------------------------------------- revives and search

void MissionsSubService::ReviveHero(std::function<void()> onSuccess, std::function<void()> onFail) {
  // Without a protocol neither callback runs; the log line is all that happens.
  if (!CanSend(Protocol(), "MissionsSubService.ReviveHero", nullptr)) return;
  Common::ReviveHeroRequest request;
  using Response = Common::ReviveHeroRequest::Response;
  RequestsExtensions::RequestWithSpinner(Protocol()->GameEvents.ReviveHero, request,
                                         OnReply<Response>([onSuccess = std::move(onSuccess), onFail](const Response& reply) {
                                           // Two ways lead to onFail: a request that failed runs
                                           // it directly, while a refusal first shows the alert
                                           // and runs it when the button is pressed. It is
                                           // therefore copied, not moved, into the handler.
                                           if (reply.ResultCode == Response::Result::Success) {
                                             if (onSuccess) onSuccess();
                                             return;
                                           }
                                           ShowEventNotFound(onFail);
                                         }),
                                         onFail);
}

void MissionsSubService::ReviveHeroHalloween(std::function<void()> onSuccess, std::function<void()> onFail) {
  if (!CanSend(Protocol(), "MissionsSubService.ReviveHeroHalloween", nullptr)) return;
  Common::HalloweenGameEventReviveRequest request;
  using Response = Common::HalloweenGameEventReviveRequest::Response;
  RequestsExtensions::RequestWithSpinner(
      Protocol()->GameEvents.HalloweenRevive, request,
      OnReply<Response>([onSuccess = std::move(onSuccess), onFail](const Response& reply) {
        // Finer than ReviveHero, where every refusal shows the alert: here only EventNotFound
        // does, and any other code runs onFail at once without a window.
        switch (reply.ResultCode) {
          case Common::HalloweenGameEventReviveResultCode::Ok:
            if (onSuccess) onSuccess();
            return;
          case Common::HalloweenGameEventReviveResultCode::EventNotFound:
            ShowEventNotFound(onFail);
            return;
          default:
            if (onFail) onFail();
        }
      }),
      onFail);
}

void MissionsSubService::FindCoopBattle(
    ItemID heroItemId, ItemID eventId,
    std::function<void(NewProtocol::IRequestSuccess<Common::FindCoopBattleRequest::Response>&)> onSuccess,
    std::function<void()> onFail) {
  // Records nothing about the mission; StartCoopMission does that once a battle is to begin.
  if (!CanSend(Protocol(), "MissionsSubService.FindCoopBattle", nullptr)) return;
  Common::FindCoopBattleRequest request;
  request.GameEventId = eventId;
  request.HeroId = heroItemId;
  // The caller's handler is passed on as it is, without OnReply, so it receives the success object
  // and has to test Response() for null itself.
  RequestsExtensions::RequestWithSpinner(Protocol()->GameEvents.FindCoopBattle, request, std::move(onSuccess),
                                         std::move(onFail));
}

// The event id is not used, since the request has no field for it. No failure callback is given to
// the spinner request, so the caller hears only of a search that was stopped.
void MissionsSubService::StopCoopBattleSearching(ItemID, std::function<void()> onSuccess) {
  if (!CanSend(Protocol(), "MissionsSubService.StopCoopBattleSearching", nullptr)) return;
  Common::StopCoopBattleSearchingRequest request;
  RequestsExtensions::RequestWithSpinner(
      Protocol()->GameEvents.StopCoopBattleSearching, request,
      std::function<void(NewProtocol::IRequestSuccess<Shared::ArvMeta::EmptyResponse>&)>(
          [onSuccess = std::move(onSuccess)](NewProtocol::IRequestSuccess<Shared::ArvMeta::EmptyResponse>&) {
            if (onSuccess) onSuccess();
          }));
}

// Starts the next uncompleted map of an event day. Day and map are checked before anything is
// sent; a missing one is logged and the method returns. Once the server agrees, the handler
// records the mission, asks the core loop for the battle, queues the return to the event's window
// and marks the event as played. If the request fails, the character select window is closed.
void MissionsSubService::HalloweenStartMission(const Shared::ArvMeta::Items::HeroItem& heroItem,
                                               const Common::HalloweenGameEventClientItem& halloweenEventItem,
                                               int32_t dayIndex) {
  const ItemID eventId = halloweenEventItem.ItemId;
  // The server's day record and the description's map must both exist:
  // an index past either would start a mission the event does not have.
  const Common::HalloweenGameEventClientMap* day =
      dayIndex >= 0 && size_t(dayIndex) < halloweenEventItem.Maps.size() ? halloweenEventItem.Maps[size_t(dayIndex)].get()
                                                                          : nullptr;
  if (day == nullptr) {
    Shared::Log::e("MissionsSubService.HalloweenStartMission: event {0} has no day {1}", eventId.ToString(), dayIndex);
    return;
  }
  // The count of completed maps is the index of the next one, as indices begin at 0: with one map
  // done on day 2, Map(2, 1) is asked for.
  const int32_t missionIndex = day->CompletedCount;
  const auto* description = halloweenEventItem.halloweenGameEventDescription;
  // A missing description, missing typed data, missing missions and an index without a map all end
  // in the same null `map`, so the single test below covers them.
  const auto* missionsData =
      description != nullptr && description->TypedData != nullptr ? description->TypedData->Missions.get() : nullptr;
  const Shared::CommonData::Yal::HalloweenGameEventMapDescription* map =
      missionsData != nullptr ? missionsData->Map(dayIndex, missionIndex) : nullptr;
  if (map == nullptr) {
    Shared::Log::e("MissionsSubService.HalloweenStartMission: event {0} has no map {1} on day {2}", eventId.ToString(),
                   missionIndex, dayIndex);
    return;
  }
  if (!CanSend(Protocol(), "MissionsSubService.HalloweenStartMission", nullptr)) return;
  Common::HalloweenStartMissionRequest request(eventId, heroItem.ItemId, dayIndex, missionIndex);
  // The handler runs when the answer comes, and by then an item update may have replaced the hero
  // and event objects. It therefore captures these copies and none of the references.
  const ItemID heroId = heroItem.ItemId;
  const std::string missionUid = map->MissionUid;
  const int32_t missionPower = map->MissionPower;
  // Taken before sending, so the event is later marked with the time that held when the player
  // started, even if the object has a newer one by then. Without a time it is 0.
  const int32_t playedTime = halloweenEventItem.NextMapAvailableTime.value_or(0);
  RequestsExtensions::RequestWithSpinner(
      Protocol()->GameEvents.HalloweenStartMission, request,
      std::function<void(NewProtocol::IRequestSuccess<Shared::ArvMeta::EmptyResponse>&)>(
          [this, eventId, heroId, missionUid, missionPower,
           playedTime](NewProtocol::IRequestSuccess<Shared::ArvMeta::EmptyResponse>&) {
            // Recorded before the core loop is looked up, so type and event are set even if the
            // handler stops at the check below.
            _type = MissionType::Halloween;
            _eventId = eventId;
            Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
            if (data == nullptr) return;
            Client::CoreLoop::MissionStartRequest start;
            start.HeroItemIds.push_back(heroId.SerializeTo());
            start.MissionId = missionUid;
            start.MissionPower = missionPower;
            data->RequestMissionPvE(start);
            // Runs later, when the lobby starts, and so captures only the id and looks up core
            // loop, inventory and event afresh. If the event is gone by then, no window is opened.
            data->EnqueueLobbyStart([eventId] {
              const Client::CoreLoop::CoreLoopData* now = Client::CoreLoop::CoreLoopData::Current();
              const ArvMeta::PlayerInventory* inventory = now != nullptr ? now->PlayerInventory() : nullptr;
              if (inventory == nullptr || !ArvMeta::GameEventsExtensions::HasEvent(inventory->GameEvents, eventId)) return;
              Client::Hooks::EventWindows().SelectMetaEventByItemId(eventId);
            });
            // The event object may have been replaced meanwhile: mark the one held now.
            const ArvMeta::PlayerInventory* inventory = data->PlayerInventory();
            // TryGet gives a pointer to the stored pointer, so there are two cases to rule out: no
            // entry for the id, and an entry holding null.
            Shared::Meta::Common::GameEventClientItem* const* held =
                inventory != nullptr ? inventory->GameEvents.TryGet(eventId) : nullptr;
            if (held != nullptr && *held != nullptr) ArvMeta::GameEventsExtensions::MarkAsPlayed(**held, playedTime);
          }),
      [] { Client::Hooks::WindowStack().CloseWindow(Client::Hooks::MoreWindowIds::CharacterSelectWindow, false); });
}

// ---------------------------------------------------------------- buildings

void StoryMissionsSubService::CollectActReward(ItemID buildingItemId, const std::string& actId, uint8_t rewardId) {
  // There are no callbacks to tell of the outcome: a reply goes straight to ShowRewards, and
  // without a protocol the method only logs.
  if (!CanSend(Protocol(), "StoryMissionsSubService.CollectActReward", nullptr)) return;
  Common::CollectActRewardRequest request;
  request.StoryMissionsBuildingItemId = buildingItemId;
  request.ActId = actId;
  request.RewardId = rewardId;
  using Response = Common::CollectActRewardRequest::Response;
  RequestsExtensions::RequestWithSpinner(Protocol()->StoryMissions.CollectActReward, request,
                                         OnReply<Response>([](const Response& reply) {
                                           ArvMeta::ItemWithCountExtensions::ShowRewards(reply.DropItems.get(), nullptr);
                                         }));
}

void DailyMissionsSubService::ForceAddChain() {
  if (!CanSend(Protocol(), "DailyMissionsSubService.ForceAddChain", nullptr)) return;
  Shared::ArvMeta::EmptyRequest request;
  // Sent without any handler: this method does not look at the answer, so a caller cannot learn
  // from it whether a chain was added.
  RequestsExtensions::RequestWithSpinner(Protocol()->DailyMissions.ForceAddChain, request);
}

void TowerMissionsSubService::TakeDailyReward(ItemID buildingItemId) {
  if (!CanSend(Protocol(), "TowerMissionsSubService.TakeDailyReward", nullptr)) return;
  Common::TakeTowerMissionDailyRewardRequest request;
  request.BuildingItemId = buildingItemId;
  // The reply is the drop itself and not a record around it, so its address is passed on. It is
  // never null here, because OnReply has already dropped an answer without a reply.
  RequestsExtensions::RequestWithSpinner(Protocol()->TowerMissions.TakeTowerMissionDailyReward, request,
                                         OnReply<Shared::ArvMeta::ItemsDropData>([](const Shared::ArvMeta::ItemsDropData& drop) {
                                           ArvMeta::ItemWithCountExtensions::ShowRewards(&drop, nullptr);
                                         }));
}

// Works like TakeDailyReward, with the mission's id added to say which one-time reward is meant.
void TowerMissionsSubService::TakeOneTimeMissionReward(ItemID buildingItemId, int16_t missionId) {
  if (!CanSend(Protocol(), "TowerMissionsSubService.TakeOneTimeMissionReward", nullptr)) return;
  Common::TakeTowerMissionOneTimeRewardRequest request;
  request.BuildingItemId = buildingItemId;
  request.MissionId = missionId;
  RequestsExtensions::RequestWithSpinner(Protocol()->TowerMissions.TakeTowerMissionOneTimeReward, request,
                                         OnReply<Shared::ArvMeta::ItemsDropData>([](const Shared::ArvMeta::ItemsDropData& drop) {
                                           ArvMeta::ItemWithCountExtensions::ShowRewards(&drop, nullptr);
                                         }));
}

void TowerMissionsSubService::ReviveHeroes(ItemID buildingItemId, const Shared::CommonData::Yal::Price& price,
                                           std::function<void()> onSuccess, std::function<void()> onError) {
  // Without a protocol onError does not run either; it is kept for a request that was sent and
  // failed.
  if (!CanSend(Protocol(), "TowerMissionsSubService.ReviveHeroes", nullptr)) return;
  Common::ReviveHeroesTowerMissionsRequest request;
  request.BuildingItemId = buildingItemId;
  // The request owns its price, so the caller's is copied entry by entry and may go away
  // afterwards. Entries (7, 100), null and (9, 2) become two Add calls, for 7 and 9; the null is
  // skipped.
  request.Price = std::make_unique<Shared::CommonData::Yal::Price>();
  for (const auto& item : price.Items()) {
    if (item != nullptr) request.Price->Add(item->ItemDescId, item->Count);
  }
  using Response = Common::ReviveHeroesTowerMissionsRequest::Response;
  // The reply is not examined: a request that succeeds runs onSuccess, so this handler does
  // without OnReply.
  RequestsExtensions::RequestWithSpinner(Protocol()->TowerMissions.ReviveHeroesTower, request,
                                         std::function<void(NewProtocol::IRequestSuccess<Response>&)>(
                                             [onSuccess = std::move(onSuccess)](NewProtocol::IRequestSuccess<Response>&) {
                                               if (onSuccess) onSuccess();
                                             }),
                                         std::move(onError));
}

// Ends the tower mission by reporting it as lost, with the same request CompleteMission uses but
// without frags. It is sent from here directly, so the type recorded by MissionsSubService is not
// touched and no result is reported there.
void TowerMissionsSubService::ForceComplete() {
  if (!CanSend(Protocol(), "TowerMissionsSubService.ForceComplete", nullptr)) return;
  Common::CompleteTowerMissionRequest request;
  request.Success = false;
  using Response = Common::CompleteTowerMissionRequest::Response;
  RequestsExtensions::RequestWithSpinner(Protocol()->TowerMissions.CompleteTowerMission, request,
                                         OnReply<Response>([](const Response& reply) {
                                           // Any code but Ok ends quietly, with no window and no
                                           // log line; with Ok, the reward is shown although the
                                           // mission was reported as lost.
                                           if (reply.ResultCode != Common::CompleteTowerMissionResultCode::Ok) return;
                                           ArvMeta::ItemWithCountExtensions::ShowRewards(reply.Reward.get(), nullptr);
                                         }));
}

}  // namespace ArvMeta::Items
