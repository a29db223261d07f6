/*
 * Turns player actions on hero tasks, mining, the shop, the arena, crafting, game events and runes
 * into requests on the meta protocol, and handles the replies. Apart from the leaderboard query, a
 * request method first checks that a protocol exists, then builds a request object and gives it to
 * RequestWithSpinner, with a success handler where the reply matters. Those handlers either open a
 * reward or rune window or pass the result to the caller's callback. The game event service also
 * listens for messages that arrive without a request: its constructor registers processors that
 * forward them to its events. Fusing runes also reads the current inventory when the reply comes
 * in.
 */
#include "client/app/inventory/FeatureSubServices.h"

#include <memory>
#include <utility>

#include "client/app/core/CoreLoopData.h"
#include "client/app/hooks/MetaWindows.h"
#include "client/app/hooks/RequestsExtensions.h"
#include "client/app/inventory/ItemWithCountExtensions.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/inventory/SubServiceReplies.h"
#include "client/app/network/MetaYalProtocol.h"
#include "log/Log.h"
#include "meta/models/BattlePassModels.h"
#include "meta/models/CraftModels.h"
#include "meta/models/EquipmentModels.h"
#include "meta/models/HeroModels.h"
#include "meta/models/MineModels.h"
#include "meta/models/QuestModels.h"
#include "meta/models/RewardedVideoModels.h"
#include "meta/models/ShopModels.h"

namespace ArvMeta::Items {

using Client::Hooks::RequestsExtensions;
namespace Common = Shared::Meta::Common;
namespace Arena = Shared::ArvMeta::AsyncPvpArena;
namespace Tasks = Shared::ArvMeta::HeroTasks;
using Shared::ArvMeta::ItemsDropData;

namespace {

// Only an alias for std::function, so a method defined with it still matches a declaration that
// spells the type out. At the call sites it also turns a lambda into the handler type for one
// particular response.
template <class TResponse>
using Success = std::function<void(NewProtocol::IRequestSuccess<TResponse>&)>;

// The reply's record, handed on when the reply read.
template <class TResponse>
Success<TResponse> WithReply(std::function<void(const TResponse&)> handle) {
  // The handler outlives the method that made it, so handle is moved into the closure instead of
  // being referenced. It is called without a test for emptiness, and an empty std::function throws
  // when called, so pass a real function here and test optional callbacks inside it.
  return [handle = std::move(handle)](NewProtocol::IRequestSuccess<TResponse>& success) {
    const TResponse* reply = success.Response();
    // A success can still carry no record. Stopping here lets the handlers take a reference and
    // read fields without a null test of their own; the request's name in the log tells which call
    // it was.
    if (reply == nullptr) {
      Shared::Log::e("Request to '{0}' answered without a reply", success.Name());
      return;
    }
    handle(*reply);
  };
}

// Requests that carry a price take ownership of it through a unique_ptr, while callers only lend
// theirs by reference, so the price is rebuilt item by item. Null entries are dropped: a price
// holding (5, 100), null and (7, 2) leads to Add(5, 100) and Add(7, 2). An empty price gives an
// empty object, not a null pointer.
std::unique_ptr<Shared::CommonData::Yal::Price> PriceCopy(const Shared::CommonData::Yal::Price& price) {
  auto copy = std::make_unique<Shared::CommonData::Yal::Price>();
  for (const auto& item : price.Items()) {
    if (item != nullptr) copy->Add(item->ItemDescId, item->Count);
  }
  return copy;
}

// Looked up afresh on each call and not cached, so a reply handler that runs later sees the
// inventory that is current at that moment. The result can be null.
const ArvMeta::PlayerInventory* Inventory() {
  return Client::CoreLoop::CoreLoopData::CurrentInventory();
}

// Null covers three cases alike: no current inventory, no entry under this id, and an entry that
// holds a null pointer. The result is borrowed, so look it up again when needed instead of keeping
// it across a request.
const Meta::Common::Yal::Rune::RuneClientItem* OwnedRune(ItemID id) {
  const ArvMeta::PlayerInventory* inventory = Inventory();
  if (inventory == nullptr) return nullptr;
  // TryGet returns a pointer to the stored pointer, hence the double indirection: the outer one
  // tells whether the key exists, the inner one is the rune.
  auto* const* found = inventory->Runes.TryGet(id);
  return found != nullptr ? *found : nullptr;
}

// The rune as it was when the fusion was asked: the reply's item updates
// may have removed it by the time the window opens.
std::shared_ptr<const Meta::Common::Yal::Rune::RuneClientItem> Snapshot(
    const Meta::Common::Yal::Rune::RuneClientItem& rune) {
  // A shared_ptr is used because the copy is captured by a lambda that ends up in a std::function,
  // which requires a copyable callable; a unique_ptr capture would not compile there.
  auto copy = std::make_shared<Meta::Common::Yal::Rune::RuneClientItem>(
      rune.ItemId, rune.DescId, rune.Level, rune.Grade, rune.ExperienceCount, rune.RpgParamsIndexes,
      rune.InsertedToEquipId);
  // The description is not among the constructor's arguments, so it has to be carried over
  // separately or the copy would lack the one set on the source rune.
  copy->runeItemDescription = rune.runeItemDescription;
  return copy;
}

}  // namespace

// ---------------------------------------------------------------- hero tasks

void HeroTaskBuildingService::StartExecutingTask(const std::vector<TaskSlot>& slotsDescription, HeroTaskID taskId,
                                                 ItemID taskBuildingId) {
  // The guard comes first because Protocol() is dereferenced below without another test. When it
  // fails, nothing is sent and the caller gets no signal, as the method returns void. The same
  // holds for the other methods that start this way.
  if (!HasProtocol(*this, "HeroTaskBuildingService.StartExecutingTask")) return;
  // The request takes a vector of owned slot objects, so each slot is copied to the heap by its
  // SlotId and HeroItemId. The caller's vector stays untouched and may be destroyed after the
  // call. An empty list is sent as an empty list.
  std::vector<std::unique_ptr<TaskSlot>> slots;
  slots.reserve(slotsDescription.size());
  for (const TaskSlot& slot : slotsDescription) slots.push_back(std::make_unique<TaskSlot>(slot.SlotId, slot.HeroItemId));
  Tasks::StartExecutingHeroTaskRequest request(std::move(slots), taskBuildingId, taskId);
  RequestsExtensions::RequestWithSpinner(Protocol()->HeroTasks.StartExecutingHeroTask, request);
}

void HeroTaskBuildingService::CollectExecutedTask(HeroTaskID taskId, ItemID taskBuildingId) {
  if (!HasProtocol(*this, "HeroTaskBuildingService.CollectExecutedTask")) return;
  Tasks::CollectRewardFromHeroTaskRequest request(taskId, taskBuildingId);
  // The response here is the drop itself, so ShowDrop can be used directly. Replies that wrap
  // their items in a field go through WithReply and pick that field out.
  RequestsExtensions::RequestWithSpinner(Protocol()->HeroTasks.CollectRewardFromHeroTask, request, ShowDrop<ItemsDropData>());
}

void HeroTaskBuildingService::ForceCompleteTask(HeroTaskID taskId, ItemID taskBuildingId,
                                                const Shared::CommonData::Yal::ValuePrice& price) {
  if (!HasProtocol(*this, "HeroTaskBuildingService.ForceCompleteTask")) return;
  Tasks::ForceCompleteHeroTaskRequest request(taskId, taskBuildingId, price);
  using Response = Tasks::ForceCompleteHeroTaskRequest::ForceCompleteHeroTaskResponse;
  RequestsExtensions::RequestWithSpinner(
      Protocol()->HeroTasks.ForceCompleteHeroTask, request, WithReply<Response>([](const Response& reply) {
        // A request that succeeds at protocol level can still be refused by its own result code.
        // The drop is read only for Ok; another code is logged as a number and no reward window
        // opens.
        if (reply.Result != Tasks::ForceCompleteHeroTaskRequest::ResultCode::Ok) {
          Shared::Log::e("WTF??? r.Result={0}", int32_t(reply.Result));
          return;
        }
        // The reply keeps ownership of the items; ShowRewards is lent a raw pointer.
        ArvMeta::ItemWithCountExtensions::ShowRewards(reply.DropItems.get(), nullptr);
      }));
}

void HeroTaskBuildingService::ForceReRoll() {
  if (!HasProtocol(*this, "HeroTaskBuildingService.ForceReRoll")) return;
  Tasks::ForceReRollHeroTasksRequest request;
  RequestsExtensions::RequestWithSpinner(Protocol()->HeroTasks.ForceReRollHeroTasks, request);
}

// ---------------------------------------------------------------- offers and the mine

void OffersSubService::FoundersPackSetName(const std::string& name) {
  if (!HasProtocol(*this, "OffersSubService.FoundersPackSetName")) return;
  Common::Offers::FoundersPackSetNameRequest request(name);
  RequestsExtensions::RequestWithSpinner(Protocol()->FoundersPackSetName, request);
}

void OffersSubService::AcceptOffer(ItemID offerItemId) {
  if (!HasProtocol(*this, "OffersSubService.AcceptOffer")) return;
  Common::Offers::OfferAcceptRequest request(offerItemId);
  RequestsExtensions::RequestWithSpinner(Protocol()->AcceptOffer, request);
}

void MineSubService::StartMining(ItemID miningBuildingId, ItemID heroItemId, uint8_t slotIndex) {
  if (!HasProtocol(*this, "MineSubService.StartMining")) return;
  Shared::ArvMeta::Mine::StartMiningRequest request(miningBuildingId, heroItemId, slotIndex);
  RequestsExtensions::RequestWithSpinner(Protocol()->StartMining, request);
}

void MineSubService::StopMining(ItemID miningBuildingId, ItemID heroItemId) {
  if (!HasProtocol(*this, "MineSubService.StopMining")) return;
  Shared::ArvMeta::Mine::StopMiningRequest request(miningBuildingId, heroItemId);
  RequestsExtensions::RequestWithSpinner(Protocol()->StopMining, request);
}

// Unlike the task rewards, nothing is shown here: the drop goes to the caller, together with the
// building id, so one callback can serve several buildings.
void MineSubService::CollectMined(ItemID miningBuildingId, CollectCallback onSuccess) {
  if (!HasProtocol(*this, "MineSubService.CollectMined")) return;
  Shared::ArvMeta::Mine::CollectMinedResourcesRequest request(miningBuildingId);
  RequestsExtensions::RequestWithSpinner(
      Protocol()->CollectMinedResources, request,
      Success<ItemsDropData>([miningBuildingId, onSuccess = std::move(onSuccess)](
                                 NewProtocol::IRequestSuccess<ItemsDropData>& success) {
        // The response is passed on untested, so onSuccess must accept a null drop. An empty
        // onSuccess is allowed and simply skipped.
        if (onSuccess) onSuccess(miningBuildingId, success.Response());
      }));
}

// ---------------------------------------------------------------- the arena and its shop

void ShopSubService::Purchase(ItemID shopBuildingItemId, int16_t slotDescId, int16_t slotItemDescId) {
  if (!HasProtocol(*this, "ShopSubService.Purchase")) return;
  Common::Shop::PurchaseItemInShopRequest request(shopBuildingItemId, slotDescId, slotItemDescId);
  RequestsExtensions::RequestWithSpinner(Protocol()->AsyncPvpArena.PurchaseItemInShop, request, ShowDrop<ItemsDropData>());
}

void ShopSubService::RerollSlots(ItemID shopBuildingItemId, const Shared::CommonData::Yal::Price& price) {
  if (!HasProtocol(*this, "ShopSubService.RerollSlots")) return;
  // The price is copied because the request must own it; the caller's object is not needed once
  // this method returns.
  Common::Shop::ForceRerollShopSlotsRequest request(shopBuildingItemId, PriceCopy(price));
  RequestsExtensions::RequestWithSpinner(Protocol()->AsyncPvpArena.ForceRerollShopSlots, request);
}

void AsyncPvpArenaSubService::ForceGenerateEnemies(ItemID asyncPvpArenaBuildingId,
                                                   const Shared::CommonData::Yal::Price& price) {
  if (!HasProtocol(*this, "AsyncPvpArenaSubService.ForceGenerateEnemies")) return;
  Arena::ForceGenerateEnemiesRequest request;
  request.AsyncPvpArenaBuildingId = asyncPvpArenaBuildingId;
  request.Price = PriceCopy(price);
  RequestsExtensions::RequestWithSpinner(Protocol()->AsyncPvpArena.AsyncPvpArenaForceGenerateEnemies, request);
}

// Calls the endpoint's Request directly, since the caller wants to hear about failures as well as
// the result. One of three paths reports an error: no protocol, a success without a record, or a
// failed request. Both callbacks may be empty.
void AsyncPvpArenaSubService::GetLeaderBoard(std::function<void(const LeaderBoard&)> onCompleted,
                                             std::function<void(NewProtocol::IRequestFail&)> onError) {
  // Tested by hand instead of with HasProtocol so that the missing protocol reaches onError. In
  // this case onError runs before the method returns, so callers must be ready for a synchronous
  // call. The fail object is a local and must not be kept by reference.
  if (Protocol() == nullptr) {
    NewProtocol::RequestFail fail("no meta protocol");
    if (onError) onError(fail);
    return;
  }
  Shared::ArvMeta::EmptyRequest request;
  Protocol()->AsyncPvpArena.GetLeaderBoard.Request(
      request,
      [onCompleted = std::move(onCompleted), onError](NewProtocol::IRequestSuccess<LeaderBoard>& success) {
        const LeaderBoard* reply = success.Response();
        // A missing record is turned into a failure, so onCompleted can take the board by
        // reference and never has to deal with null.
        if (reply == nullptr) {
          NewProtocol::RequestFail fail("no reply");
          if (onError) onError(fail);
          return;
        }
        if (onCompleted) onCompleted(*reply);
      },
      [onError](NewProtocol::IRequestFail& fail) {
        if (onError) onError(fail);
      });
}

void AsyncPvpArenaSubService::ReceiveReshuffleReward() {
  if (!HasProtocol(*this, "AsyncPvpArenaSubService.ReceiveReshuffleReward")) return;
  Shared::ArvMeta::EmptyRequest request;
  using Response = Arena::ReceiveReshuffleRewardResponse;
  RequestsExtensions::RequestWithSpinner(Protocol()->AsyncPvpArena.ReceiveReshuffleReward, request,
                                         WithReply<Response>([](const Response& reply) {
                                           ArvMeta::ItemWithCountExtensions::ShowRewards(reply.GivenItems.get(),
                                                                                         nullptr);
                                         }));
}

void AsyncPvpArenaSubService::SetSelectedHeroes(ItemID asyncPvpArenaBuildingId,
                                                const std::vector<ItemID>& selectedHeroes,
                                                std::function<void()> onCompleted) {
  if (!HasProtocol(*this, "AsyncPvpArenaSubService.SetSelectedHeroes")) return;
  Arena::SetSelectedHeroesRequest request(selectedHeroes, asyncPvpArenaBuildingId);
  RequestsExtensions::RequestWithSpinner(
      Protocol()->AsyncPvpArena.SetAsyncPvpArenaSelectedHeroes, request,
      Success<Shared::ArvMeta::EmptyResponse>(
          [onCompleted = std::move(onCompleted)](NewProtocol::IRequestSuccess<Shared::ArvMeta::EmptyResponse>&) {
            // The empty response carries nothing to pass on; its arrival alone is the signal. A
            // caller that needs to know the selection was accepted should wait for this callback,
            // not for the method's return.
            if (onCompleted) onCompleted();
          }));
}

void AsyncPvpArenaSubService::BuyTicket() {
  if (!HasProtocol(*this, "AsyncPvpArenaSubService.BuyTicket")) return;
  Shared::ArvMeta::EmptyRequest request;
  RequestsExtensions::RequestWithSpinner(Protocol()->AsyncPvpArena.BuyTicket, request);
}

void AsyncPvpArenaSubService::GetPlayerInfo(int64_t playerId,
                                            std::function<void(NewProtocol::IRequestSuccess<PlayerInfo>&)> onCompleted) {
  if (!HasProtocol(*this, "AsyncPvpArenaSubService.GetPlayerInfo")) return;
  Meta::Common::Yal::AsyncPvpArena::GetPlayerInfoRequest request;
  request.PlayerId = playerId;
  // The callback gets the whole success object, without the null test that WithReply makes, so the
  // caller has to check Response() before using it.
  RequestsExtensions::RequestWithSpinner(Protocol()->AsyncPvpArena.GetPlayerInfo, request, std::move(onCompleted));
}

// ---------------------------------------------------------------- craft and rewarded videos

void CraftSubService::Start(ItemID buildingItemId, ItemID heroItemId, int16_t orderDescId) {
  if (!HasProtocol(*this, "CraftSubService.Start")) return;
  Common::StartCraftOrderRequest request(buildingItemId, heroItemId, orderDescId);
  RequestsExtensions::RequestWithSpinner(Protocol()->Craft.StartCraftOrder, request);
}

void CraftSubService::Complete(ItemID buildingItemId, Success<ItemsDropData> onSuccess) {
  if (!HasProtocol(*this, "CraftSubService.Complete")) return;
  Common::CompleteCraftOrderRequest request(buildingItemId);
  // The caller's handler is passed on as it is, so both checking and showing the drop are left to
  // it. ForceComplete differs: it opens the reward window itself.
  RequestsExtensions::RequestWithSpinner(Protocol()->Craft.CompleteCraftOrder, request, std::move(onSuccess));
}

void CraftSubService::ForceComplete(ItemID buildingItemId, const Shared::CommonData::Yal::ValuePrice& price) {
  if (!HasProtocol(*this, "CraftSubService.ForceComplete")) return;
  Common::ForceCompleteCraftOrderRequest request(buildingItemId, price);
  using Response = Common::ForceCompleteCraftOrderRequest::Response;
  RequestsExtensions::RequestWithSpinner(Protocol()->Craft.ForceCompleteCraftOrder, request,
                                         WithReply<Response>([](const Response& reply) {
                                           ArvMeta::ItemWithCountExtensions::ShowRewards(reply.GivenItems, nullptr);
                                         }));
}

void RewardedVideoSubService::FinishedWatching(int32_t keyId, ItemID itemId, HeroTaskID taskId,
                                               const std::string& questId) {
  if (!HasProtocol(*this, "RewardedVideoSubService.FinishedWatching")) return;
  Common::FinishedWatchingRewardedVideoRequest request(keyId, itemId, taskId, questId);
  using Response = Common::FinishedWatchingRewardedVideoRequest::Response;
  RequestsExtensions::RequestWithSpinner(Protocol()->RewardedVideo.FinishedWatching, request,
                                         WithReply<Response>([](const Response& reply) {
                                           // Only item rewards have something to show here. For
                                           // another reward type the handler ends quietly, without
                                           // a window or a log line.
                                           if (reply.RewardType != Response::REWARD_TYPE_ITEMS) return;
                                           ArvMeta::ItemWithCountExtensions::ShowRewards(reply.GivenItems.get(),
                                                                                         nullptr);
                                         }));
}

// ---------------------------------------------------------------- game events

GameEventsSubService::GameEventsSubService(ItemsService& service)
    : SubService(service), mAlive(std::make_shared<bool>(true)) {
  // The protocol has to exist when the service is built. If it is null, no processor is registered
  // and this constructor does not try again later.
  MetaYalProtocol* protocol = Protocol();
  if (protocol == nullptr) return;
  protocol->GameEvents.PendingGameEventsUpdate.SetProcessor(
      [this, alive = std::weak_ptr<bool>(mAlive)](std::unique_ptr<Common::PendingGameEvents> message) {
        // The order matters: the expiry test must come first, because reading the event goes
        // through this, which would dangle once the service is destroyed. With no subscriber the
        // message is dropped, not queued, so a listener added later does not receive it.
        if (alive.expired() || !message || PendingGameEventsUpdate.Empty()) return;
        // The message is owned by this handler's parameter and lent to subscribers by reference.
        // They must copy what they need beyond the call.
        PendingGameEventsUpdate.Invoke(*message);
      });
  protocol->GameEvents.CompletedGameEventsUpdate.SetProcessor(
      [this, alive = std::weak_ptr<bool>(mAlive)](std::unique_ptr<Common::CompletedGameEvents> message) {
        if (alive.expired() || !message || CompletedGameEventsUpdate.Empty()) return;
        CompletedGameEventsUpdate.Invoke(*message);
      });
  protocol->GameEvents.CoopBattleSearchFailed.SetProcessor(
      [this, alive = std::weak_ptr<bool>(mAlive)](std::unique_ptr<Common::CoopBattleSearchFailedRequest> message) {
        if (alive.expired() || !message || CoopBattleSearchFailedRequest.Empty()) return;
        CoopBattleSearchFailedRequest.Invoke(*message);
      });
  protocol->GameEvents.CoopBattleSearchStopped.SetProcessor(
      [this, alive = std::weak_ptr<bool>(mAlive)](std::unique_ptr<Common::CoopBattleSearchStoppedRequest> message) {
        if (alive.expired() || !message || CoopBattleSearchStoppedRequest.Empty()) return;
        CoopBattleSearchStoppedRequest.Invoke(*message);
      });
}

void GameEventsSubService::CollectGameEvent(Shared::ID<Common::CompletedGameEvent> completedGameEventId,
                                            std::function<void(const ItemsDropData*)> onSuccess) {
  if (!HasProtocol(*this, "GameEventsSubService.CollectGameEvent")) return;
  Common::CollectGameEventRequest request(completedGameEventId);
  RequestsExtensions::RequestWithSpinner(
      Protocol()->GameEvents.CollectGameEvent, request,
      Success<ItemsDropData>([onSuccess = std::move(onSuccess)](NewProtocol::IRequestSuccess<ItemsDropData>& success) {
        // The drop may be null here, which is why onSuccess takes a pointer and not a reference.
        // Showing it is the caller's task, in contrast to CollectReward and
        // BattlePassCollectReward, which open the window themselves.
        if (onSuccess) onSuccess(success.Response());
      }));
}

void GameEventsSubService::CollectReward(
    const Shared::CommonData::Yal::CoopGameEventDescription::RewardDescription& rewardDescription,
    const Shared::Meta::Common::CoopGameEventClientItem& coopGameEventItem) {
  if (!HasProtocol(*this, "GameEventsSubService.CollectReward")) return;
  // The reward id travels as 16 bits, so ids need to stay within -32768 to 32767 to arrive
  // unchanged. The event is identified by its item id in the inventory, not by its description.
  Common::CollectCoopRewardsRequest request(int16_t(rewardDescription.Id), coopGameEventItem.ItemId);
  using Response = Common::CollectCoopRewardsRequest::Response;
  RequestsExtensions::RequestWithSpinner(Protocol()->GameEvents.CollectRewads, request,
                                         WithReply<Response>([](const Response& reply) {
                                           ArvMeta::ItemWithCountExtensions::ShowRewards(reply.GivenItems.get(),
                                                                                         nullptr);
                                         }));
}

void GameEventsSubService::BattlePassCollectReward(ItemID gameEventItemId, bool battlePassReward,
                                                   int32_t milestoneIndex) {
  if (!HasProtocol(*this, "GameEventsSubService.BattlePassCollectReward")) return;
  Common::BattlePass::BattlePassGameEventCollectRewardRequest request(gameEventItemId, battlePassReward,
                                                                       milestoneIndex);
  using Response = Common::BattlePass::BattlePassGameEventCollectRewardRequest::Response;
  RequestsExtensions::RequestWithSpinner(Protocol()->GameEvents.BattlePassCollectReward, request,
                                         WithReply<Response>([](const Response& reply) {
                                           // This reply names its items DropItems, whereas the
                                           // coop reply above uses GivenItems; the handling is
                                           // otherwise the same.
                                           ArvMeta::ItemWithCountExtensions::ShowRewards(reply.DropItems.get(),
                                                                                         nullptr);
                                         }));
}

// ---------------------------------------------------------------- runes

void RunesSubService::FeedRune(const RuneClientItem& runeItem, const std::vector<const RuneClientItem*>& runesItems) {
  if (!HasProtocol(*this, "RunesSubService.FeedRune")) return;
  // Only ids are sent, so the rune pointers need to be valid just during this call. Null entries
  // are skipped: runes with ids 11, null and 12 give the list 11, 12. If nothing remains, the
  // request still goes out with an empty list.
  std::vector<ItemID> feeding;
  feeding.reserve(runesItems.size());
  for (const RuneClientItem* rune : runesItems) {
    if (rune != nullptr) feeding.push_back(rune->ItemId);
  }
  Meta::Common::Yal::Rune::FeedRuneLevelFeedRequest request(runeItem.ItemId, std::move(feeding));
  RequestsExtensions::RequestWithSpinner(Protocol()->Runes.FeedRune, request);
}

// The outcome is shown from two sources: snapshots of both runes taken before the request is sent,
// and the inventory as it stands when the reply arrives. For runes 11 and 12 fused into 20, the
// success window gets the copies of 11 and 12 and the live rune 20.
void RunesSubService::FuseRunes(const RuneClientItem& oldRuneItem1, const RuneClientItem& oldRuneItem2) {
  if (!HasProtocol(*this, "RunesSubService.FuseRunes")) return;
  Meta::Common::Yal::Rune::FuseRunesRequest request(oldRuneItem1.ItemId, oldRuneItem2.ItemId);
  using Response = Meta::Common::Yal::Rune::FuseRunesRequest::Response;
  RequestsExtensions::RequestWithSpinner(
      Protocol()->Runes.FuseRunes, request,
      WithReply<Response>([old1 = Snapshot(oldRuneItem1), old2 = Snapshot(oldRuneItem2)](const Response& reply) {
        if (!reply.Success) {
          // After a failed fusion a source rune may or may not still be owned. The window gets
          // each old copy plus the current rune, and the latter is null if it is gone: if 12 was
          // lost and 11 kept, the last two arguments are rune 11 and null.
          Client::Hooks::ItemWindows().OpenRunesMergeFail(*old1, *old2, OwnedRune(old1->ItemId),
                                                          OwnedRune(old2->ItemId));
          return;
        }
        // NewRuneId is optional, so it must be tested before the dereference below. A success
        // without an id is logged and opens no window.
        if (!reply.NewRuneId) {
          Shared::Log::e("RuneMergerWidget.OnApplyClick() newRuneId has no value");
          return;
        }
        // The reply carries only the new rune's id, so the rune itself must already be in the
        // inventory at this point. This relies on the item updates being applied before the
        // handler runs; if the id is not found, the error is logged and no window opens.
        const RuneClientItem* newRune = OwnedRune(*reply.NewRuneId);
        if (newRune == nullptr) {
          Shared::Log::e("RuneMergerWidget.OnApplyClick() newRuneId={0} not found", reply.NewRuneId->ToString());
          return;
        }
        Client::Hooks::ItemWindows().OpenRunesMergeSuccess(*old1, *old2, *newRune);
      }));
}

void RunesSubService::InsertRune(const ArvMeta::Inventory::BaseEquipmentItemClient& equipmentItem,
                                 int32_t slotIndex, const RuneClientItem& runeItem) {
  if (!HasProtocol(*this, "RunesSubService.InsertRune")) return;
  // The equipment and the rune are both referred to by item id, and slotIndex is sent as given,
  // without a range check here. No success handler is passed, so this method does not report back
  // when the rune is in place.
  Meta::Common::Yal::Rune::InsertRuneRequest request(equipmentItem.ItemId, slotIndex, runeItem.ItemId);
  RequestsExtensions::RequestWithSpinner(Protocol()->Runes.InsertRune, request);
}

void RunesSubService::ExtractRune(const ArvMeta::Inventory::BaseEquipmentItemClient& equipmentItem,
                                  int32_t slotIndex, std::function<void()> callback) {
  if (!HasProtocol(*this, "RunesSubService.ExtractRune")) return;
  Meta::Common::Yal::Rune::ExtractRuneRequest request(equipmentItem.ItemId, slotIndex);
  RequestsExtensions::RequestWithSpinner(
      Protocol()->Runes.ExtractRune, request,
      Success<Shared::ArvMeta::EmptyResponse>(
          [callback = std::move(callback)](NewProtocol::IRequestSuccess<Shared::ArvMeta::EmptyResponse>&) {
            // Runs only on success, and may be empty. InsertRune offers no such callback.
            if (callback) callback();
          }));
}

}  // namespace ArvMeta::Items
