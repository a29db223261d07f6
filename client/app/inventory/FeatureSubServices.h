#pragma once

// The request sub-services of the base's features: hero tasks, the
// founder's pack name, the mine, the arena shop and the arena itself, craft
// orders, rewarded videos, game events with their rewards, and runes. Each
// request goes behind the waiting spinner (the leaderboard alone goes
// without); the changed items come back as item updates, the reply carries
// at most a drop, which is shown or handed to the caller. The game-event
// service also passes four server messages on as events.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/app/inventory/InventoryTypes.h"
#include "client/app/inventory/ItemsService.h"
#include "core/Event.h"
#include "meta/database/Prices.h"
#include "meta/events/CoopEventDescriptions.h"
#include "meta/models/ArenaModels.h"
#include "meta/models/CoopModels.h"
#include "meta/models/GameEventModels.h"
#include "meta/models/HeroTaskModels.h"
#include "meta/models/ItemUpdates.h"
#include "meta/models/RuneModels.h"
#include "net/protocol/Declarations.h"

namespace ArvMeta::Items {

using Shared::ArvMeta::Items::ItemID;
using Shared::ArvMeta::HeroTasks::HeroTaskID;

class HeroTaskBuildingService final : public ItemsService::SubService {
 public:
  using TaskSlot = Shared::ArvMeta::HeroTasks::StartExecutingHeroTaskRequest::TaskSlot;
  explicit HeroTaskBuildingService(ItemsService& service) : SubService(service) {}
  void StartExecutingTask(const std::vector<TaskSlot>& slotsDescription, HeroTaskID taskId, ItemID taskBuildingId);
  // Shows the drop.
  void CollectExecutedTask(HeroTaskID taskId, ItemID taskBuildingId);
  // Ok shows the drop; another code is logged.
  void ForceCompleteTask(HeroTaskID taskId, ItemID taskBuildingId, const Shared::CommonData::Yal::ValuePrice& price);
  void ForceReRoll();
};

class OffersSubService final : public ItemsService::SubService {
 public:
  explicit OffersSubService(ItemsService& service) : SubService(service) {}
  void FoundersPackSetName(const std::string& name);
  // Accepts (buys) the offer; the server's item update then shows it accepted.
  void AcceptOffer(ItemID offerItemId);
};

class MineSubService final : public ItemsService::SubService {
 public:
  using CollectCallback = std::function<void(ItemID, const Shared::ArvMeta::ItemsDropData*)>;
  explicit MineSubService(ItemsService& service) : SubService(service) {}
  void StartMining(ItemID miningBuildingId, ItemID heroItemId, uint8_t slotIndex);
  void StopMining(ItemID miningBuildingId, ItemID heroItemId);
  void CollectMined(ItemID miningBuildingId, CollectCallback onSuccess);
};

// The arena shop.
class ShopSubService final : public ItemsService::SubService {
 public:
  explicit ShopSubService(ItemsService& service) : SubService(service) {}
  // Shows the drop.
  void Purchase(ItemID shopBuildingItemId, int16_t slotDescId, int16_t slotItemDescId);
  void RerollSlots(ItemID shopBuildingItemId, const Shared::CommonData::Yal::Price& price);
};

class AsyncPvpArenaSubService final : public ItemsService::SubService {
 public:
  using LeaderBoard = Meta::ArvMeta::AsyncPvpArena::GetLeaderBoardResponse;
  using PlayerInfo = Meta::Common::Yal::AsyncPvpArena::GetPlayerInfoRequest::Response;
  explicit AsyncPvpArenaSubService(ItemsService& service) : SubService(service) {}
  void ForceGenerateEnemies(ItemID asyncPvpArenaBuildingId, const Shared::CommonData::Yal::Price& price);
  // No spinner; a failure (also with no connection) goes to onError.
  void GetLeaderBoard(std::function<void(const LeaderBoard&)> onCompleted,
                      std::function<void(NewProtocol::IRequestFail&)> onError);
  // Shows the given items.
  void ReceiveReshuffleReward();
  void SetSelectedHeroes(ItemID asyncPvpArenaBuildingId, const std::vector<ItemID>& selectedHeroes,
                         std::function<void()> onCompleted);
  void BuyTicket();
  void GetPlayerInfo(int64_t playerId, std::function<void(NewProtocol::IRequestSuccess<PlayerInfo>&)> onCompleted);
};

class CraftSubService final : public ItemsService::SubService {
 public:
  explicit CraftSubService(ItemsService& service) : SubService(service) {}
  void Start(ItemID buildingItemId, ItemID heroItemId, int16_t orderDescId);
  void Complete(ItemID buildingItemId,
                std::function<void(NewProtocol::IRequestSuccess<Shared::ArvMeta::ItemsDropData>&)> onSuccess);
  // Shows the given items.
  void ForceComplete(ItemID buildingItemId, const Shared::CommonData::Yal::ValuePrice& price);
};

class RewardedVideoSubService final : public ItemsService::SubService {
 public:
  explicit RewardedVideoSubService(ItemsService& service) : SubService(service) {}
  // An items reply shows its drop; an empty one (or another kind) nothing.
  void FinishedWatching(int32_t keyId, ItemID itemId, HeroTaskID taskId, const std::string& questId);
};

class GameEventsSubService final : public ItemsService::SubService {
 public:
  // Registers the four server messages on the protocol of this activation.
  explicit GameEventsSubService(ItemsService& service);

  void CollectGameEvent(Shared::ID<Shared::Meta::Common::CompletedGameEvent> completedGameEventId,
                        std::function<void(const Shared::ArvMeta::ItemsDropData*)> onSuccess);
  // Shows the given items.
  void CollectReward(const Shared::CommonData::Yal::CoopGameEventDescription::RewardDescription& rewardDescription,
                     const Shared::Meta::Common::CoopGameEventClientItem& coopGameEventItem);
  // Shows the drop.
  void BattlePassCollectReward(ItemID gameEventItemId, bool battlePassReward, int32_t milestoneIndex);

  // Raised with the message when anyone listens.
  Shared::Event<const Shared::Meta::Common::PendingGameEvents&> PendingGameEventsUpdate;
  Shared::Event<const Shared::Meta::Common::CompletedGameEvents&> CompletedGameEventsUpdate;
  Shared::Event<const Shared::Meta::Common::CoopBattleSearchFailedRequest&> CoopBattleSearchFailedRequest;
  Shared::Event<const Shared::Meta::Common::CoopBattleSearchStoppedRequest&> CoopBattleSearchStoppedRequest;

 private:
  // The protocol may outlive this activation's sub-service: its handlers
  // find this expired.
  std::shared_ptr<bool> mAlive;
};

class RunesSubService final : public ItemsService::SubService {
 public:
  using RuneClientItem = Meta::Common::Yal::Rune::RuneClientItem;
  explicit RunesSubService(ItemsService& service) : SubService(service) {}
  void FeedRune(const RuneClientItem& runeItem, const std::vector<const RuneClientItem*>& runesItems);
  // The merge window: the new rune on success, the runes as they are now
  // on failure. The two runes must outlive the reply.
  void FuseRunes(const RuneClientItem& oldRuneItem1, const RuneClientItem& oldRuneItem2);
  void InsertRune(const ArvMeta::Inventory::BaseEquipmentItemClient& equipmentItem, int32_t slotIndex,
                  const RuneClientItem& runeItem);
  void ExtractRune(const ArvMeta::Inventory::BaseEquipmentItemClient& equipmentItem, int32_t slotIndex,
                   std::function<void()> callback = {});
};

}  // namespace ArvMeta::Items
