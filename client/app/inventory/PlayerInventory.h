#pragma once

// The client's mirror of every meta item the player owns: one master table
// by item id, the typed tables and single references per kind beside it,
// and the only place where the server's item changes are applied. It owns
// the items service, the store service and the notification service and
// follows the meta connection with them.
//
// The tables hold the objects the server models deliver; an update
// replaces an object, it never changes the old one. Every object of a
// typed table or reference is the one in Items under its id. Objects that
// a batch replaces or removes live until the batch's events are over.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/app/core/CoreLoopData.h"
#include "client/app/inventory/HeroPowerTotals.h"
#include "client/app/inventory/InventoryTypes.h"
#include "client/app/inventory/ItemsService.h"
#include "client/app/inventory/NotificationService.h"
#include "client/app/inventory/StoreService.h"
#include "core/Event.h"
#include "core/collections/HashDictionary.h"
#include "core/time/DateTime.h"

class MetaYalProtocol;

namespace ArvMeta {

// The pooled item view (its pool gives the perk entries).
class ItemWithCountNanoPoolObject;

using namespace ArvMeta::Inventory;

// One change applied to the inventory.
struct UpdatedItem {
  const Item* oldItem = nullptr;
  const Item* newItem = nullptr;
  int16_t descriptionId = 0;
  ItemID itemId;
  uint8_t itemDescriptionType = 0;
  bool isEquipment = false;
  bool isEvent = false;
  bool isAdding = false;
  bool isDeleting = false;
  bool isUpdating = false;

  // The source is the old item for a delete, the new one otherwise.
  UpdatedItem(const Item* old, const Item* fresh, bool adding, bool updating, bool deleting);
};

class PlayerInventory final : public Client::CoreLoop::IDataRootService {
 public:
  template <class T>
  using ById = Shared::HashDictionary<ItemID, T*>;
  template <class T>
  using ByDescId = Shared::HashDictionary<int16_t, T*>;

  static constexpr const char* SHOWN_ITEMS_KEY = "ShownItems";
  static constexpr const char* SoftLaunchRewardPlayerPrefsKey = "SoftLaunchRewardPlayerPrefsKey";
  static constexpr int32_t SoftLaunchRewardInfoPopupDidNotSeen = 0;
  static constexpr int32_t SoftLaunchRewardInfoPopupAlreadySeen = 1;
  // The shop buildings with a reference of their own.
  static constexpr int16_t BLACK_MARKET_SHOP_DESC_ID = 422;
  static constexpr int16_t ASYNC_PVP_SHOP_DESC_ID = 147;

  // The record of weapon descriptions already presented.
  struct ShownItems {
    std::optional<std::vector<int16_t>> weapons;
  };

  PlayerInventory();
  ~PlayerInventory() override;
  PlayerInventory(const PlayerInventory&) = delete;
  PlayerInventory& operator=(const PlayerInventory&) = delete;

  // --- events ---
  // One changed item (old, new); once per applied record.
  Shared::Event<const Item*, const Item*> ItemWasUpdated;
  // The batch; the list is the inventory's own and valid only during the call.
  Shared::Event<const std::vector<UpdatedItem>&> InventoryWasUpdated;
  Shared::Event<> OfferWallRewardWasUpdated;
  Shared::Event<> PendingGameEventsWasUpdated;
  Shared::Event<> CompletedGameEventsWasUpdated;
  Shared::Event<const GetLeaderBoardResponse*> AsyncPvpLeaderBoardWasUpdated;
  // Invoked by the mine rules; starts with the handler that closes the spinner.
  std::function<void(ItemID, const ItemsDropData*)> MineWasCollected;

  // Announcements of new items wait while set (until the lobby starts).
  bool silent = true;

  // --- services ---
  ::ArvMeta::Items::ItemsService& ItemsService() { return *_itemsService; }
  ::ArvMeta::Store::StoreService& StoreService() { return *_storeService; }
  ::ArvMeta::Notifications::NotificationService& NotificationService() { return *_notificationService; }
  // The developer switch is on and the meta protocol is not connected.
  static bool UseOfflineMode();
  void Activate(MetaYalProtocol& protocol) override;
  void Deactivate() override;
  bool IsActive() const { return _activated; }
  // Forgets every item and the cached state; raises nothing.
  void Clear() override;

  // --- applying changes ---
  // Applies a joined batch in order and raises the events. The entries'
  // items are taken over.
  void OnItemsUpdated(std::vector<std::unique_ptr<ItemUpdateContainer>>& updates);
  // An in-place change of one owned item that did not come as an update.
  void RaiseItemWasUpdated(const Item& item);

  // --- lookups ---
  const Item* TryGetFirstItem(int16_t itemDescriptionId) const;
  const Item* TryGetFirstItem(const ItemBaseDescription& itemDescription) const;
  // The count of TryGetFirstItem's item when it has one, else defaultValue.
  // Currencies are what list rows count most: inline, through the index by
  // description id, with no look-up and no cast.
  // The first owned hero of the description (TryGetFirstItem's), through
  // the index by description id: requirement rows ask it per row.
  [[gnu::always_inline]] const HeroItem* FirstHero(int16_t descriptionId) const {
    return descriptionId >= 0 && size_t(descriptionId) < mHeroByDescId.size() ? mHeroByDescId[size_t(descriptionId)]
                                                                               : nullptr;
  }
  [[gnu::always_inline]] int32_t GetItemsCount(int16_t descriptionId, int32_t defaultValue) const {
    if (descriptionId >= 0 && size_t(descriptionId) < mCurrencyByDescId.size()) {
      if (const CurrencyItem* currency = mCurrencyByDescId[size_t(descriptionId)]) return currency->Count();
    }
    return GetUnindexedItemsCount(descriptionId, defaultValue);
  }

  // --- actions on owned items (the request sub-service by the item's kind) ---
  void StartGradeUp(const Item& item);
  void CollectGradeUp(const Item& item, const Inventory::BuildingItem& buildingItem);
  void ForceCompleteGradeUp(const Item& item, const Shared::CommonData::Yal::ValuePrice& price);
  void StartLevelUp(const Item& item, const Inventory::BuildingItem& buildingItem, uint8_t slotIndex);
  void ResetHeroLevel(const Inventory::HeroItem& heroItem, const Inventory::BuildingItem& buildingItem);
  void TryStartMining(const Inventory::BuildingItem& buildingItem, const Inventory::HeroItem& heroItem, uint8_t slotIndex);
  void TryStopMining(const Inventory::BuildingItem& buildingItem, ItemID heroItemId);
  void TryCollectMined(const Inventory::BuildingItem& buildingItem,
                       std::function<void(ItemID, const ItemsDropData*)> onSuccess);
  void TryCollectTowerDailyRewards(const Inventory::BuildingItem& towerBuildingItem);
  void TryCollectOneTimeMissionRewards(const Inventory::BuildingItem& towerBuildingItem, int16_t missionId);
  // Offline: the items leave the tables, one local batch each.
  void Deconstruct(const Inventory::BaseEquipmentItemClient& equipmentItem);
  void Deconstruct(const std::vector<const Inventory::BaseEquipmentItemClient*>& equipmentItems);
  // Offline: the hero takes the weapon, its last holder the hero's old one.
  void ExchangeWeapon(Inventory::HeroItem* heroItem, Inventory::WeaponItem* weaponItem);

  // --- the arena leaderboard ---
  // Asks for the leaderboard when there is none, the arena asks for it, the
  // device clock went back or the cooldown is over. A cached board without
  // an arena building counts as stale.
  void RefreshAsyncPvpLeaderBoardIfNeed();
  void RefreshAsyncPvpLeaderBoard();
  void OnGetLeaderBoardResponse(const GetLeaderBoardResponse& response);
  // The first place of the player; an all-zero place when there is none.
  GetLeaderBoardResponse::LeaderBoardPlace GetPlaceByPlayerId(int64_t playerId) const;
  // Ascending place.
  struct LeaderBoardPlaceComparer {
    int32_t Compare(const GetLeaderBoardResponse::LeaderBoardPlace& a,
                    const GetLeaderBoardResponse::LeaderBoardPlace& b) const {
      return a.Place < b.Place ? -1 : (a.Place > b.Place ? 1 : 0);
    }
    bool operator()(const GetLeaderBoardResponse::LeaderBoardPlace& a,
                    const GetLeaderBoardResponse::LeaderBoardPlace& b) const {
      return Compare(a, b) < 0;
    }
  };
  // Device-local time of the last reply.
  Shared::DateTime AsyncPvpLeaderBoardTime;

  // --- derived state ---
  int32_t InventoryMaxCount() const;
  int32_t InventoryCurrentCount() const;
  int32_t InventoryFreeSlotsCount() const;
  bool CanAddItemToInventory(int32_t count, bool showAlertIfNot) const;
  static void ShowInventoryIsFullAlert();
  bool IsNeedToShowNewItem(const Shared::CommonData::Yal::WeaponItemDescription& weaponItem);
  void MarkAsShown(const Shared::CommonData::Yal::WeaponItemDescription& weaponItem);

  // --- reactions to the server's notifications ---
  // The lobby shows its soft-launch notice while this is true.
  bool GetShowSoftLaunchRewardInfoPopup() const { return ShowSoftLaunchRewardInfoPopup; }
  void MarkSoftLaunchRewardInfoPopupAsSeen();
  // The oldest offer-wall reward unless one is showing; the next follows
  // when its window finishes.
  void TryShowOfferWallReward();
  // The offer wall closed: the warning alert, unless a reward shows.
  void ShowOfferWallWarning();
  // The completed event of the smallest id, once at a time.
  void TryToShowCompleteEvent();
  void ShowChestsCollectedIfNeeded();
  void ShowAggregatorNewSeasonIfNeed();
  size_t OfferWallRewardsWaiting() const { return _offerWallReward.size(); }
  bool IsOfferWallRewardShowing() const { return _isOfferWallRewardShowing; }
  bool ShowSoftLaunchRewardInfoPopup = false;

  // --- the offline sample ---
  void CreateFakeData();
  // The sample's items for a database (what CreateFakeData files), for a
  // server double that hands the sample out.
  static std::vector<std::unique_ptr<Item>> BuildSampleItems(const ItemsDescriptions& db);

  // --- tables (the master table owns the objects) ---
  Shared::HashDictionary<ItemID, std::unique_ptr<Item>> Items;
  ById<HeroItem> Heroes;
  ById<WeaponItem> Weapons;
  ById<BuildingItem> Buildings;
  ById<CurrencyItem> Currencies;
  ById<BaseEquipmentItemClient> Equipment;
  ByDescId<ShardItem> ShardsByItemDescriptionId;
  ByDescId<ContainerItem> ContainersByDescriptionId;
  ById<OfferClientItem> Offers;
  ById<SteppedContainerClientItem> SteppedContainers;
  ById<GameEventClientItem> GameEvents;
  ByDescId<QuestsListItemClient> QuestsListsByItemDescriptionId;
  ById<HeroSkinClientItem> HeroSkins;
  ById<DummyClientItem> Dummies;
  ById<RuneClientItem> Runes;
  Shared::HashDictionary<ItemID, float> HeroItemIdToPower;
  Shared::HashDictionary<ItemID, std::vector<ItemWithCountNanoPoolObject*>> HeroItemIdToActiveRunePerks;

  Inventory::CoreBuildingItem* CoreBuildingItem = nullptr;
  Inventory::StoryMissionsBuildingItem* StoryMissions = nullptr;
  Inventory::DailyMissionBuildingClient* DailyMissionsItem = nullptr;
  Inventory::AccountClientItem* AccountClientItem = nullptr;
  Inventory::ShipClientItem* ShipItem = nullptr;
  Inventory::HeroBuildingItem* HeroBuildingItem = nullptr;
  Inventory::ContainersBuildingItem* ContainersBuildingItem = nullptr;
  Inventory::TowerMissionsBuildingClientItem* TowerBuildingItem = nullptr;
  Inventory::AsyncPvpArenaBuildingClient* AsyncPvpBuildingItem = nullptr;
  Inventory::ShopBuildingClient* AsyncPvpShopBuildingItem = nullptr;
  Inventory::CraftBuildingClientItem* CraftBuildingItem = nullptr;
  Inventory::HeroTaskBuildingClient* TaskBuildingItem = nullptr;
  Inventory::RewardedVideoClientItem* RewardedVideoItem = nullptr;
  Inventory::SteppedContainerClientItem* RewardedVideoSteppedContainerItem = nullptr;
  Inventory::WeaponBuildingItem* WeaponBuildingItem = nullptr;
  Inventory::ShopBuildingClient* BlackMarketShopBuildingItem = nullptr;
  Inventory::AggregatorMissionsBuildingClientItem* AggregatorMissionsBuildingItem = nullptr;
  Inventory::RunesBuildingClientItem* RunesBuildingItem = nullptr;
  std::unique_ptr<Inventory::PendingGameEvents> PendingGameEvents;
  std::unique_ptr<Inventory::CompletedGameEvents> CompletedGameEvents;
  std::unique_ptr<GetLeaderBoardResponse> AsyncPvpLeaderBoard;

  // The power and active perks of every hero, brought up to date at the end
  // of a batch that carries a hero or a rune: heroes whose items changed
  // (in this batch or since the last refresh) take them anew, the others
  // keep theirs.
  void UpdateHeroPower(const std::vector<UpdatedItem>& updatedItems);

 private:
  // Puts the item in and files it by kind; false (logged) when its
  // description references do not resolve: the entry is skipped.
  bool TryAddItem(std::unique_ptr<Item>& item, bool isNew);
  // Takes the item of the id out of every table; null when none is owned.
  std::unique_ptr<Item> TryRemoveItem(ItemID itemId);
  void RemoveFromTables(const Item& old);
  void PlaceByKind(Item& item, uint8_t kind, bool isNew, ::ArvMeta::Inventory::StoryMissionsBuildingItem* previousStory);
  // The presentation of a stored item of an announced kind; `previous` is
  // the object stored under its id before (alive until the batch ends).
  void AnnounceStored(const Item& item, uint8_t kind, bool isNew, const Item* previous);
  // Now outside silent updates, else at the next lobby start.
  void Announce(std::function<void()> action);
  // The same, but a silent update outside a battle or the lobby drops it.
  void AnnounceInLobbyOrBattle(std::function<void()> action);
  static void ShowRedDiamond(int16_t itemDescriptionId);
  // The handlers of the notifications and the game-event lists.
  void SubscribeWhileActive(bool on);
  void OnAutoLevelUp(ItemID itemId, const ItemsDropData* dropData);
  void OnFoundersPackNameRequired();
  void OnSoftLaunchRewardDidntReceived();
  void OnSoftLaunchReward(const ItemsDropData* dropData);
  void OnOfferWallRewards(const ItemsDropData* dropData);
  void OnAggregatorMissionsSeasonEnd(int32_t seasonNumber);
  void OnAggregatorMissionsChestsCollected(const ItemsDropData* data);
  void OnPendingGameEventsUpdated(const Inventory::PendingGameEvents& pendingGameEvents);
  void OnCompletedGameEventsUpdated(const Inventory::CompletedGameEvents& completedGameEvents);
  void ShowOfferWallReward();
  bool ShowCompleteEventPopup();
  void TryToCompleteEvent();
  void OnCompleteEvent(const ItemsDropData* reward);
  static void TryShowNewBattlePass(int16_t dummyItemDescriptionId);
  void RefreshLeaderBoardName();
  // The first currency stack of the description in Currencies, kept for
  // the count look-ups of list rows; none when that stack has no currency
  // description (the look-up then goes the long way).
  void RefreshCurrencyIndex(int16_t descId);
  // The first hero of the description in Heroes, in the table's order.
  void RefreshHeroIndex(int16_t descId);
  void UpdateQuestLists(const std::vector<UpdatedItem>& updatedItems);
  static void IsRunePerkAcquired(const RuneClientItem* runeItem, const std::vector<ItemWithCountNanoPoolObject*>& list);
  static void TryAddRunePerk(const RuneClientItem* runeItem, std::vector<ItemWithCountNanoPoolObject*>& list);
  void ReleasePerkLists();
  ShownItems& GetShownItems();
  void SaveShownItems();

  std::unique_ptr<::ArvMeta::Items::ItemsService> _itemsService;
  std::unique_ptr<::ArvMeta::Store::StoreService> _storeService;
  std::unique_ptr<::ArvMeta::Notifications::NotificationService> _notificationService;
  std::vector<UpdatedItem> _updatedItems;
  // By description id (ids below zero are never indexed); null: not indexed.
  std::vector<CurrencyItem*> mCurrencyByDescId;
  std::vector<HeroItem*> mHeroByDescId;
  int32_t GetUnindexedItemsCount(int16_t descriptionId, int32_t defaultValue) const;
  // Objects a batch replaced or removed, kept until its events are over.
  std::vector<std::unique_ptr<Item>> mRetired;
  // Each hero's parameter sums behind HeroItemIdToPower.
  HeroPowerTotals mHeroPowerTotals;
  bool _activated = false;
  std::optional<ShownItems> _shownItems;
  std::deque<std::vector<Shared::ArvMeta::ItemIdWithCount>> _offerWallReward;
  bool _isOfferWallRewardShowing = false;
  // The open warning alert's handle, 0 for none; its button forgets it.
  int32_t _offerWallWarningAlert = 0;
  std::function<void()> mOfferWallWarningClosed;
  bool _isShowingCompleteEventPopup = false;
  // Missed aggregator chests not yet shown (a copy of the notified drop),
  // and the season whose start is not yet announced (0: none).
  std::unique_ptr<ItemsDropData> _data;
  int32_t _seasonNumber = 0;
  std::vector<Shared::Event<>::Subscription> mLifetimeSubscriptions;
  std::vector<std::function<void()>> mActiveUnsubscribes;
  Shared::Event<::ArvMeta::Items::ItemsService::UpdateList&>::Subscription mItemsUpdatedSubscription = 0;
};

// Registers the inventory's construction with the data root: every data
// root made afterwards owns one.
void RegisterInventoryServices();

}  // namespace ArvMeta
