#pragma once

// What the client tells the meta server about missions: the starts and
// finishes of every kind, revives and the co-operative search, and the
// small requests of the story, daily-mission and tower buildings. The
// service remembers the kind of the mission in progress (and the game
// event of an event mission) between its start reply and its result, so
// that the battle and the result reporting know how to send a result.
// Starts and most finishes go directly with the caller's failure callback;
// the others go behind the waiting spinner.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "client/app/inventory/ItemsService.h"
#include "client/battle/session/PlayerFinishBattleInfo.h"
#include "core/Event.h"
#include "meta/database/Prices.h"
#include "meta/models/AggregatorModels.h"
#include "meta/models/ArenaModels.h"
#include "meta/models/CoopModels.h"
#include "meta/models/DailyMissionModels.h"
#include "meta/models/HalloweenModels.h"
#include "meta/models/HeroModels.h"
#include "meta/models/HeroFrags.h"
#include "meta/models/ItemUpdates.h"
#include "net/protocol/Declarations.h"

namespace ArvMeta::Items {

using Shared::ArvMeta::Items::ItemID;

class MissionsSubService final : public ItemsService::SubService {
 public:
  using MissionType = Client::Battle::MetaMissionType;
  using Fail = std::function<void(NewProtocol::IRequestFail&)>;
  using DropCallback = std::function<void(const Shared::ArvMeta::ItemsDropData*)>;

  explicit MissionsSubService(ItemsService& service) : SubService(service) {}

  MissionType CurrentMissionType() const { return _type; }

  // A mission completion's reply, before its handlers run: the request's
  // declaration name, the result code's name and how many item entries the
  // reply granted.
  Shared::Event<const std::string&, const std::string&, int32_t> ResultAnswered;
  ItemID CurrentEventId() const { return _eventId; }

  // --- starts (direct) ---
  void StartStoryMission(const std::string& actUid, const std::string& missionUid, const std::vector<ItemID>& heroItemIds,
                         ItemID buildingItemId, std::function<void()> success, Fail error);
  void StartAggregatorMission(ItemID heroItemId, ItemID buildingItemId, int32_t mapPointIndex,
                              std::function<void()> success, Fail error);
  void StartDailyMission(const Serializer::Guid& chainId, ItemID heroItemId, ItemID dailyMissionBuildingItemId,
                         std::function<void(const Shared::Meta::Common::StartDailyMissionRequest::Response&)> success,
                         Fail error);
  void StartTowerMission(const std::vector<ItemID>& heroItemIds, ItemID buildingItemId, std::function<void()> success,
                         Fail error);
  void StartAsyncPVPMission(
      ItemID asyncArenaPvpBuildingId, int64_t enemyPlayerId,
      std::function<void(Shared::ArvMeta::AsyncPvpArena::BattleStatus)>
          success,
      Fail error);
  // No request: a found co-operative battle.
  void StartCoopMission(ItemID eventId);

  // --- finishes ---
  void CompleteMission(const Client::Battle::PlayerFinishBattleInfo& finishInfo, MissionType missionType,
                       int32_t duration, DropCallback success, std::function<void()> validationError, Fail error);
  void CollectAggregatorMission(
      const Client::Battle::PlayerFinishBattleInfo& finishInfo, int32_t duration,
      std::function<void(const Shared::Meta::Common::CompleteAggregatorMissionRequest::Response&)> success,
      std::function<void()> error);
  void CompleteCoopMission(bool isWin, int32_t percent, int32_t duration, const Shared::ArvMeta::HeroFragsMap& heroFrags,
                           DropCallback onSuccess, std::function<void()> error);
  void CollectAsyncPVPMission(bool isWin, const Shared::ArvMeta::HeroFragsMap& heroFrags,
                              std::function<void(const Shared::ArvMeta::ItemsDropData*, int16_t)> onFinish, Fail error);

  // --- revives and the co-operative search (spinner) ---
  void ReviveHero(std::function<void()> onSuccess, std::function<void()> onFail);
  void ReviveHeroHalloween(std::function<void()> onSuccess, std::function<void()> onFail);
  void FindCoopBattle(
      ItemID heroItemId, ItemID eventId,
      std::function<void(NewProtocol::IRequestSuccess<Shared::Meta::Common::FindCoopBattleRequest::Response>&)> onSuccess,
      std::function<void()> onFail);
  void StopCoopBattleSearching(ItemID eventId, std::function<void()> onSuccess);
  // The next map of the event's day with the hero; a day or map index the
  // event lacks is refused (logged) and nothing is sent.
  void HalloweenStartMission(const Shared::ArvMeta::Items::HeroItem& heroItem,
                             const Shared::Meta::Common::HalloweenGameEventClientItem& halloweenEventItem,
                             int32_t dayIndex);

  // The battle's kills in the form the requests carry.
  static Shared::ArvMeta::HeroFragsMap ToHeroFrags(const Client::Battle::PlayerFinishBattleInfo& finishInfo);

 private:
  MissionType _type = MissionType::None;
  ItemID _eventId = ItemID(0);
};

// The remaining requests of the story, daily-mission and tower buildings.
class StoryMissionsSubService final : public ItemsService::SubService {
 public:
  explicit StoryMissionsSubService(ItemsService& service) : SubService(service) {}
  void CollectActReward(ItemID buildingItemId, const std::string& actId, uint8_t rewardId);
};

class DailyMissionsSubService final : public ItemsService::SubService {
 public:
  explicit DailyMissionsSubService(ItemsService& service) : SubService(service) {}
  void ForceAddChain();
};

class TowerMissionsSubService final : public ItemsService::SubService {
 public:
  explicit TowerMissionsSubService(ItemsService& service) : SubService(service) {}
  void TakeDailyReward(ItemID buildingItemId);
  void TakeOneTimeMissionReward(ItemID buildingItemId, int16_t missionId);
  void ReviveHeroes(ItemID buildingItemId, const Shared::CommonData::Yal::Price& price, std::function<void()> onSuccess,
                    std::function<void()> onError);
  void ForceComplete();
};

}  // namespace ArvMeta::Items
