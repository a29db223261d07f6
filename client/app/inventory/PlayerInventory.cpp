/*
 * Keeps the player's items in step with the server and tells listeners what changed. The master
 * table Items owns the objects; the tables by kind, the description indexes and the single
 * references only point into it. A batch from the items service enters at OnItemsUpdated, which
 * stores or removes each entry, refreshes derived data and then raises the events. Objects that a
 * batch replaces or deletes wait in mRetired until the events are over, so old pointers stay
 * readable. Activate and Deactivate bracket the time in which updates arrive.
 */
#include "client/app/inventory/PlayerInventory.h"

#include "client/app/core/CoreLoopData.h"
#include "client/app/hooks/MetaScreens.h"
#include "client/app/inventory/BattleResults.h"
#include "client/app/inventory/BattleService.h"
#include "client/app/inventory/EquipmentExtensions.h"
#include "client/app/inventory/HeroItemsExtensions.h"
#include "client/app/inventory/ItemWithCountNanoPoolObject.h"
#include "client/app/inventory/RunesExtensions.h"
#include "client/app/inventory/StoryMissionsBuildingExtensions.h"
#include "client/app/network/MetaProtocol.h"
#include "client/app/network/MetaYalProtocol.h"
#include "log/Log.h"
#include "client/app/config/YALGameConfig.h"
#include "meta/database/ItemsConstants.h"
#include "platform/prefs/Preferences.h"

namespace ArvMeta {

namespace {

using Kind = Shared::CommonData::ItemType;

// These kinds share the GameEvents table. The default branches of PlaceByKind, RemoveFromTables
// and TryGetFirstItem all depend on this test, so a further event kind that is added here is
// stored, removed and found alike.
bool IsEventKind(uint8_t kind) {
  return kind == Kind::CoopGameEventId || kind == Kind::QuestGameEventId || kind == Kind::StoreGameEventId ||
         kind == Kind::HalloweenGameEventId || kind == Kind::BattlePassGameEventId;
}

// A database to resolve against when none is loaded: every lookup fails,
// so items are refused rather than left half resolved.
const ItemsDescriptions& NoDescriptions() {
  // Allocated once and not freed, so the reference stays valid even while other static objects are
  // being destroyed.
  static const ItemsDescriptions* empty = new ItemsDescriptions();
  return *empty;
}

const ItemsDescriptions& Descriptions() {
  const Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
  const ItemsDescriptions* db = data != nullptr ? data->ItemsDescriptions() : nullptr;
  return db != nullptr ? *db : NoDescriptions();
}

// An object whose class does not match its kind is left out of the table without an error; it then
// exists only in the master table.
template <class T, class K>
void PutTyped(Shared::HashDictionary<K, T*>& table, const K& key, Item& item) {
  if (T* typed = dynamic_cast<T*>(&item)) table.Set(key, typed);
}

// Unlike SetStrict, this overwrites in every case: an object of the wrong class sets the reference
// to null.
template <class T>
void SetReference(T*& reference, Item& item) {
  reference = dynamic_cast<T*>(&item);
}

// An object of the wrong class leaves the current reference as it was.
template <class T>
void SetStrict(T*& reference, Item& item) {
  if (T* typed = dynamic_cast<T*>(&item)) reference = typed;
}

// Compares object identity, not ids or descriptions. If a second object has taken over the
// reference, removing the first one leaves it in place.
template <class T>
void ClearIfSame(T*& reference, const Item& item) {
  if (reference != nullptr && static_cast<const Item*>(reference) == &item) reference = nullptr;
}

// A linear scan over the values by each item's own DescId, whatever the table is keyed by. Among
// several matches the table's iteration order decides.
template <class Table>
const Item* FirstByDescId(const Table& table, int16_t descId) {
  for (const auto& [id, item] : table) {
    if (item != nullptr && item->DescId == descId) return item;
  }
  return nullptr;
}

}  // namespace

UpdatedItem::UpdatedItem(const Item* old, const Item* fresh, bool adding, bool updating, bool deleting)
    : oldItem(old), newItem(fresh), isAdding(adding), isDeleting(deleting), isUpdating(updating) {
  // A deletion has no new object, so the copied fields come from the old one; an addition or
  // update describes the new one. If the chosen source is null, the fields keep their defaults.
  const Item* source = deleting ? old : fresh;
  if (source == nullptr) return;
  descriptionId = source->DescId;
  itemId = source->ItemId;
  itemDescriptionType = source->ItemDescType();
  isEquipment = source->isEquipment;
  isEvent = source->isEvent;
}

PlayerInventory::PlayerInventory()
    : _itemsService(std::make_unique<::ArvMeta::Items::ItemsService>()),
      _storeService(std::make_unique<::ArvMeta::Store::StoreService>()),
      _notificationService(std::make_unique<::ArvMeta::Notifications::NotificationService>()) {
  // The mine rules hand a collected drop here; by default it only closes
  // the spinner the request opened.
  MineWasCollected = [](ItemID, const ItemsDropData*) { Client::Hooks::MetaScreens().CloseSpinner(); };
  // Zero means that no warning alert is open.
  mOfferWallWarningClosed = [this] { _offerWallWarningAlert = 0; };
  // These two subscriptions are made once and are not undone by Deactivate. Their callbacks, like
  // the one above, capture this, so the inventory has to stay at one address for its whole life.
  mLifetimeSubscriptions.push_back(_notificationService->AutoLevelUp.Add(
      [this](ItemID itemId, const ItemsDropData* drop) { OnAutoLevelUp(itemId, drop); }));
  mLifetimeSubscriptions.push_back(
      _notificationService->FoundersPackNameRequired.Add([this] { OnFoundersPackNameRequired(); }));
}

// Deactivate comes first so that the services are detached while they still exist. It does not
// release the perk lists, hence the separate call.
PlayerInventory::~PlayerInventory() {
  Deactivate();
  ReleasePerkLists();
}

// The config flag alone is not enough: a live connection turns offline mode off.
bool PlayerInventory::UseOfflineMode() {
  return Client::YALGameConfig::Data().offlineMode && !Client::Network::MetaProtocol::IsConnected();
}

// Repeated calls do nothing, so the handlers are attached only once per active period. Anything
// added here needs its counterpart in Deactivate.
void PlayerInventory::Activate(MetaYalProtocol& protocol) {
  if (_activated) return;
  _itemsService->Activate(protocol);
  mItemsUpdatedSubscription =
      _itemsService->ItemsUpdated.Add([this](::ArvMeta::Items::ItemsService::UpdateList& updates) { OnItemsUpdated(updates); });
  _storeService->Activate(protocol);
  _notificationService->Activate(protocol);
  SubscribeWhileActive(true);
  _activated = true;
}

// Undoes Activate in reverse order, and does nothing when inactive. The stored items stay; Clear
// is the call that drops them.
void PlayerInventory::Deactivate() {
  if (!_activated) return;
  SubscribeWhileActive(false);
  _notificationService->Deactivate();
  _storeService->Deactivate();
  _itemsService->ItemsUpdated.Remove(mItemsUpdatedSubscription);
  mItemsUpdatedSubscription = 0;
  _itemsService->Deactivate();
  _activated = false;
}

// Drops the contents but leaves the services and their subscriptions alone, and does not itself
// raise ItemWasUpdated or InventoryWasUpdated. It must run outside a batch, because the records in
// _updatedItems point at objects that Items owns.
void PlayerInventory::Clear() {
  _shownItems.reset();
  ReleasePerkLists();
  HeroItemIdToPower.Clear();
  HeroItemIdToActiveRunePerks.Clear();
  mHeroPowerTotals.Clear();
  Heroes.Clear();
  Weapons.Clear();
  Buildings.Clear();
  Currencies.Clear();
  mCurrencyByDescId.clear();
  mHeroByDescId.clear();
  Equipment.Clear();
  ShardsByItemDescriptionId.Clear();
  ContainersByDescriptionId.Clear();
  Offers.Clear();
  SteppedContainers.Clear();
  GameEvents.Clear();
  QuestsListsByItemDescriptionId.Clear();
  HeroSkins.Clear();
  Dummies.Clear();
  Runes.Clear();
  AsyncPvpLeaderBoard.reset();
  CoreBuildingItem = nullptr;
  StoryMissions = nullptr;
  DailyMissionsItem = nullptr;
  AccountClientItem = nullptr;
  ShipItem = nullptr;
  HeroBuildingItem = nullptr;
  ContainersBuildingItem = nullptr;
  TowerBuildingItem = nullptr;
  AsyncPvpBuildingItem = nullptr;
  AsyncPvpShopBuildingItem = nullptr;
  CraftBuildingItem = nullptr;
  TaskBuildingItem = nullptr;
  RewardedVideoItem = nullptr;
  RewardedVideoSteppedContainerItem = nullptr;
  WeaponBuildingItem = nullptr;
  BlackMarketShopBuildingItem = nullptr;
  AggregatorMissionsBuildingItem = nullptr;
  RunesBuildingItem = nullptr;
  PendingGameEvents.reset();
  CompletedGameEvents.reset();
  _offerWallReward.clear();
  _isOfferWallRewardShowing = false;
  // The tables point into the master table: it goes last.
  Items.Clear();
}

// ---------------------------------------------------------------- applying

void PlayerInventory::OnItemsUpdated(std::vector<std::unique_ptr<ItemUpdateContainer>>& updates) {
  if (_updatedItems.capacity() < updates.size()) _updatedItems.reserve(updates.size());
  // Entries are applied in order, and a bad one is skipped without stopping the rest. A later
  // entry for the same id therefore works on the result of the earlier one.
  for (size_t i = 0; i < updates.size(); ++i) {
    ItemUpdateContainer* entry = updates[i].get();
    if (entry == nullptr) {
      Shared::Log::e("[Item] NULL: {0}", i);
      continue;
    }
    switch (entry->UpdateType()) {
      case ItemUpdateType::Delete: {
        // Deleting an id that is not held leaves no record and raises no error.
        std::unique_ptr<Item> removed = TryRemoveItem(entry->ItemId);
        if (!removed) break;
        _updatedItems.emplace_back(removed.get(), nullptr, false, false, true);
        // The record above holds a bare pointer. Moving the owner into mRetired does not move the
        // object, so the pointer stays good until the list is cleared at the end.
        mRetired.push_back(std::move(removed));
        break;
      }
      case ItemUpdateType::Update: {
        if (!entry->Item) {
          Shared::Log::e("PlayerInventory.OnSingleItemUpdated() Item is null!");
          break;
        }
        // The old object has to be looked up before TryAddItem, which puts the new one in its
        // slot. An update for an unknown id still stores the item: the record then has a null old
        // item but counts as an update, and the item gets no new mark.
        const std::unique_ptr<Item>* stored = Items.TryGet(entry->Item->ItemId);
        const Item* old = stored != nullptr ? stored->get() : nullptr;
        // Taken now because a successful TryAddItem moves the object out of the entry and leaves
        // entry->Item null.
        Item* fresh = entry->Item.get();
        if (!TryAddItem(entry->Item, false)) break;
        _updatedItems.emplace_back(old, fresh, false, true, false);
        break;
      }
      case ItemUpdateType::Add: {
        if (!entry->Item) break;
        Item* fresh = entry->Item.get();
        if (!TryAddItem(entry->Item, true)) break;
        // The old item is null in this record even if the id was already held and its object was
        // replaced.
        _updatedItems.emplace_back(nullptr, fresh, true, false, false);
        break;
      }
      default:
        break;
    }
  }
  // Both run before any listener is called, so what they compute is already in place when the
  // events go out.
  UpdateHeroPower(_updatedItems);
  UpdateQuestLists(_updatedItems);
  // Listeners hear about each item first and about the whole batch once afterwards. By then all
  // entries are applied, so a handler for the first record already sees the effect of the last.
  // The batch event is raised even when no entry left a record.
  for (const UpdatedItem& record : _updatedItems) ItemWasUpdated.Invoke(record.oldItem, record.newItem);
  InventoryWasUpdated.Invoke(_updatedItems);
  _updatedItems.clear();
  // From here on the old objects are gone, so a listener must not keep oldItem pointers beyond its
  // call.
  mRetired.clear();
}

// For an item changed in place: old and new are the same object, so listeners cannot find the
// difference by comparing them. It fills and clears the same _updatedItems list that
// OnItemsUpdated walks, so it must not be called while a batch is being announced.
void PlayerInventory::RaiseItemWasUpdated(const Item& item) {
  ItemWasUpdated.Invoke(&item, &item);
  _updatedItems.emplace_back(&item, &item, false, true, false);
  InventoryWasUpdated.Invoke(_updatedItems);
  _updatedItems.clear();
}

// Takes ownership only on success, when the caller's pointer becomes null; on failure the caller
// still owns the item and no table has changed. isNew controls the new marks and is passed on to
// AnnounceStored. It does not decide between insert and replace, which depends on whether the id
// is held.
bool PlayerInventory::TryAddItem(std::unique_ptr<Item>& item, bool isNew) {
  const uint8_t kind = item->ItemDescType();
  // Server data that does not fit the database never replaces what the
  // inventory holds: the entry is left out and the batch goes on.
  try {
    // Resolving comes before any table is touched, so a refused item needs no rollback. Only
    // ItemUpdateException counts as a refusal; other exceptions leave the method.
    item->OnUpdate(Descriptions());
  } catch (const Shared::ArvMeta::Items::ItemUpdateException& e) {
    Shared::Log::e("[Item] {0} skipped: {1}", item->ToString(), e.what());
    return false;
  }
  // Saved now because RemoveFromTables below sets StoryMissions to null when the story item itself
  // is replaced, and PlaceByKind still needs the old one for the merge.
  Inventory::StoryMissionsBuildingItem* previousStory = StoryMissions;
  const ItemID id = item->ItemId;
  // The reference outlives the moves below: moving a unique_ptr hands over ownership and leaves
  // the object at its address.
  Item& placed = *item;
  const Item* previous = nullptr;
  if (std::unique_ptr<Item>* stored = Items.TryGet(id)) {
    previous = stored->get();
    // The object it replaces leaves every table before the new one enters;
    // it lives on until the batch is over.
    RemoveFromTables(**stored);
    // RemoveFromTables does not touch Items, so stored still points at the slot, which is refilled
    // in place. The old object leaves by its own kind and the new one enters by its kind, so the
    // two may differ.
    mRetired.push_back(std::move(*stored));
    *stored = std::move(item);
  } else {
    Items.Set(id, std::move(item));
  }
  PlaceByKind(placed, kind, isNew, previousStory);
  AnnounceStored(placed, kind, isNew, previous);
  return true;
}

// Expects the item to be in Items already and any replaced object to be out of the tables. Kinds
// without a case here stay in the master table alone, so a kind that gains a table also needs its
// cases in RemoveFromTables and TryGetFirstItem.
void PlayerInventory::PlaceByKind(Item& item, uint8_t kind, bool isNew,
                                  Inventory::StoryMissionsBuildingItem* previousStory) {
  const ItemID id = item.ItemId;
  auto building = [&] { PutTyped(Buildings, id, item); };
  switch (kind) {
    case Kind::HeroId:
      PutTyped(Heroes, id, item);
      // Follows the insertion because the refresh scans Heroes.
      RefreshHeroIndex(item.DescId);
      break;
    case Kind::HeroShardId:
      // Keyed by the hero's description, not by the shard's own id or description. A second shard
      // item for the same hero takes over the key.
      if (auto* shard = dynamic_cast<HeroShardItem*>(&item)) ShardsByItemDescriptionId.Set(shard->HeroItemDescId, shard);
      break;
    case Kind::WeaponId:
      // Weapons live in two tables, Weapons and Equipment, and removal has to clear both.
      PutTyped(Weapons, id, item);
      [[fallthrough]];
    case Kind::EquipmentId:
      PutTyped(Equipment, id, item);
      // A weapon goes on as an equipment item: it gets the mark too.
      if (isNew) {
        if (auto* equipment = dynamic_cast<BaseEquipmentItemClient*>(&item)) EquipmentExtensions::SetAsNew(*equipment);
      }
      break;
    case Kind::WeaponShardId:
      if (auto* shard = dynamic_cast<WeaponShardItem*>(&item)) {
        ShardsByItemDescriptionId.Set(shard->WeaponItemDescId, shard);
      }
      break;
    case Kind::CurrencyId:
      PutTyped(Currencies, id, item);
      RefreshCurrencyIndex(item.DescId);
      break;
    case Kind::HeroBuildingId:
      SetReference(HeroBuildingItem, item);
      building();
      break;
    case Kind::WeaponBuildingId:
      SetReference(WeaponBuildingItem, item);
      building();
      break;
    case Kind::HeroTasksBuildingId:
      SetReference(TaskBuildingItem, item);
      building();
      break;
    case Kind::StoryMissionsBuildingId: {
      building();
      auto* story = dynamic_cast<Inventory::StoryMissionsBuildingItem*>(&item);
      if (story == nullptr) break;
      // The merge needs two different objects, and the saved pointer is still alive here: a
      // replaced story item waits in mRetired. For the very first story item there is nothing to
      // merge.
      if (previousStory != nullptr && previousStory != story) StoryMissionsBuildingExtensions::Merge(*story, *previousStory);
      StoryMissions = story;
      break;
    }
    case Kind::CoreBuildingId:
      SetReference(CoreBuildingItem, item);
      building();
      break;
    case Kind::AccountId:
      SetReference(AccountClientItem, item);
      // Has to follow the new reference, since it reads the name from AccountClientItem.
      RefreshLeaderBoardName();
      break;
    case Kind::DailyMissionBuildingId:
      SetReference(DailyMissionsItem, item);
      building();
      break;
    case Kind::ContainersBuildingId:
      SetReference(ContainersBuildingItem, item);
      building();
      break;
    case Kind::ContainerId:
      if (auto* container = dynamic_cast<ContainerItem*>(&item)) ContainersByDescriptionId.Set(item.DescId, container);
      break;
    case Kind::OfferId:
      PutTyped(Offers, id, item);
      break;
    case Kind::ShipId:
      SetStrict(ShipItem, item);
      break;
    case Kind::MineBuildingId:
      building();
      break;
    case Kind::TowerMissionsBuildingId:
      SetReference(TowerBuildingItem, item);
      building();
      break;
    case Kind::ShopBuildingId:
      // Two shops, told apart by description, get a reference of their own; every shop also goes
      // into Buildings.
      if (item.DescId == BLACK_MARKET_SHOP_DESC_ID) SetReference(BlackMarketShopBuildingItem, item);
      if (item.DescId == ASYNC_PVP_SHOP_DESC_ID) SetReference(AsyncPvpShopBuildingItem, item);
      building();
      break;
    case Kind::AsyncPvpArenaBuildingId:
      SetStrict(AsyncPvpBuildingItem, item);
      building();
      break;
    case Kind::CraftBuildingId:
      SetReference(CraftBuildingItem, item);
      building();
      break;
    case Kind::RewardedVideoId:
      SetReference(RewardedVideoItem, item);
      break;
    case Kind::SteppedContainerId:
      // One description gets the single reference, while every stepped container goes into the
      // table.
      if (item.DescId == Shared::CommonData::Yal::ItemsConstants::ItemDescriptionId::RewardedVideoSteppedContainerItem) {
        SetReference(RewardedVideoSteppedContainerItem, item);
      }
      PutTyped(SteppedContainers, id, item);
      break;
    case Kind::QuestsListId:
      if (auto* quests = dynamic_cast<QuestsListItemClient*>(&item)) QuestsListsByItemDescriptionId.Set(item.DescId, quests);
      break;
    case Kind::HeroSkinId:
      PutTyped(HeroSkins, id, item);
      if (isNew) {
        // The mark is made from the description, so a skin without one is stored unmarked.
        if (auto* skin = dynamic_cast<HeroSkinClientItem*>(&item); skin != nullptr && skin->heroSkinItemDescription) {
          HeroesSkinsExtensions::MarkAsNew(*skin->heroSkinItemDescription);
        }
      }
      break;
    case Kind::RuneId:
      PutTyped(Runes, id, item);
      if (isNew) {
        if (auto* rune = dynamic_cast<RuneClientItem*>(&item)) RunesExtensions::MarkAsNew(*rune);
      }
      break;
    case Kind::DummyId:
      PutTyped(Dummies, id, item);
      break;
    case Kind::AggregatorMissionsBuildingId:
      SetReference(AggregatorMissionsBuildingItem, item);
      building();
      break;
    case Kind::RunesBuildingId:
      SetReference(RunesBuildingItem, item);
      building();
      break;
    default:
      if (IsEventKind(kind)) PutTyped(GameEvents, id, item);
      break;
  }
}

// Copies the account's name into the player's own place on the loaded leader board. The event is
// raised only if the name really differs, and the walk ends at the first place with the player's
// id. Without a board, account or player data nothing happens.
void PlayerInventory::RefreshLeaderBoardName() {
  if (AccountClientItem == nullptr || !AsyncPvpLeaderBoard) return;
  const Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
  if (data == nullptr || !data->PlayerData) return;
  const int64_t self = data->PlayerData->PlayerID();
  for (auto& place : AsyncPvpLeaderBoard->Places) {
    if (place.PlayerId != self) continue;
    if (place.PlayerName != AccountClientItem->Name) {
      place.PlayerName = AccountClientItem->Name;
      AsyncPvpLeaderBoardWasUpdated.Invoke(AsyncPvpLeaderBoard.get());
    }
    return;
  }
}

// The caller receives ownership and must keep the object alive as long as records point at it. It
// has already left Items when the other tables are cleaned, but it still exists, so its kind and
// description can be read.
std::unique_ptr<Item> PlayerInventory::TryRemoveItem(ItemID itemId) {
  std::unique_ptr<Item> removed;
  if (!Items.Remove(itemId, removed) || !removed) return nullptr;
  RemoveFromTables(*removed);
  return removed;
}

// Tables keyed by item id simply drop the id. Those keyed by description first check that the
// entry is this very object: if shard items A and B both belong to hero 12 and B holds the key,
// removing A must leave B there.
void PlayerInventory::RemoveFromTables(const Item& old) {
  const ItemID id = old.ItemId;
  const uint8_t kind = old.ItemDescType();
  switch (kind) {
    case Kind::HeroId:
      Heroes.Remove(id);
      // After the removal the scan either finds another hero with the same description or empties
      // the index slot.
      RefreshHeroIndex(old.DescId);
      break;
    case Kind::HeroShardId:
      if (auto* shard = dynamic_cast<const HeroShardItem*>(&old)) {
        ShardItem* const* held = ShardsByItemDescriptionId.TryGet(shard->HeroItemDescId);
        if (held != nullptr && *held == shard) ShardsByItemDescriptionId.Remove(shard->HeroItemDescId);
      }
      break;
    case Kind::WeaponShardId:
      if (auto* shard = dynamic_cast<const WeaponShardItem*>(&old)) {
        ShardItem* const* held = ShardsByItemDescriptionId.TryGet(shard->WeaponItemDescId);
        if (held != nullptr && *held == shard) ShardsByItemDescriptionId.Remove(shard->WeaponItemDescId);
      }
      break;
    case Kind::WeaponId:
      Weapons.Remove(id);
      Equipment.Remove(id);
      break;
    case Kind::EquipmentId:
      Equipment.Remove(id);
      break;
    case Kind::CurrencyId:
      Currencies.Remove(id);
      RefreshCurrencyIndex(old.DescId);
      break;
    case Kind::HeroBuildingId:
      Buildings.Remove(id);
      // Cleared without comparing objects, as for the other single buildings here; this counts on
      // the inventory holding one item of such a kind.
      HeroBuildingItem = nullptr;
      break;
    case Kind::WeaponBuildingId:
      Buildings.Remove(id);
      WeaponBuildingItem = nullptr;
      break;
    case Kind::HeroTasksBuildingId:
      Buildings.Remove(id);
      TaskBuildingItem = nullptr;
      break;
    case Kind::StoryMissionsBuildingId:
      Buildings.Remove(id);
      StoryMissions = nullptr;
      break;
    case Kind::CoreBuildingId:
      Buildings.Remove(id);
      CoreBuildingItem = nullptr;
      break;
    case Kind::DailyMissionBuildingId:
      Buildings.Remove(id);
      DailyMissionsItem = nullptr;
      break;
    case Kind::ContainersBuildingId:
      Buildings.Remove(id);
      ContainersBuildingItem = nullptr;
      break;
    case Kind::TowerMissionsBuildingId:
      Buildings.Remove(id);
      TowerBuildingItem = nullptr;
      break;
    case Kind::AsyncPvpArenaBuildingId:
      Buildings.Remove(id);
      AsyncPvpBuildingItem = nullptr;
      break;
    case Kind::CraftBuildingId:
      Buildings.Remove(id);
      CraftBuildingItem = nullptr;
      break;
    case Kind::AggregatorMissionsBuildingId:
      Buildings.Remove(id);
      AggregatorMissionsBuildingItem = nullptr;
      break;
    case Kind::RunesBuildingId:
      Buildings.Remove(id);
      RunesBuildingItem = nullptr;
      break;
    case Kind::AccountId:
      AccountClientItem = nullptr;
      break;
    case Kind::ContainerId: {
      ContainerItem* const* held = ContainersByDescriptionId.TryGet(old.DescId);
      if (held != nullptr && static_cast<const Item*>(*held) == &old) ContainersByDescriptionId.Remove(old.DescId);
      break;
    }
    case Kind::OfferId:
      Offers.Remove(id);
      break;
    case Kind::ShipId:
      ClearIfSame(ShipItem, old);
      break;
    case Kind::MineBuildingId:
      Buildings.Remove(id);
      break;
    case Kind::ShopBuildingId:
      Buildings.Remove(id);
      // Matched by item id, so removing any other shop leaves both references alone.
      if (AsyncPvpShopBuildingItem != nullptr && AsyncPvpShopBuildingItem->ItemId == id) {
        AsyncPvpShopBuildingItem = nullptr;
      } else if (BlackMarketShopBuildingItem != nullptr && BlackMarketShopBuildingItem->ItemId == id) {
        BlackMarketShopBuildingItem = nullptr;
      }
      break;
    case Kind::RewardedVideoId:
      RewardedVideoItem = nullptr;
      break;
    case Kind::SteppedContainerId:
      SteppedContainers.Remove(id);
      if (RewardedVideoSteppedContainerItem != nullptr && RewardedVideoSteppedContainerItem->ItemId == id) {
        RewardedVideoSteppedContainerItem = nullptr;
      }
      break;
    case Kind::QuestsListId: {
      QuestsListItemClient* const* held = QuestsListsByItemDescriptionId.TryGet(old.DescId);
      if (held != nullptr && static_cast<const Item*>(*held) == &old) QuestsListsByItemDescriptionId.Remove(old.DescId);
      break;
    }
    case Kind::HeroSkinId:
      HeroSkins.Remove(id);
      break;
    case Kind::RuneId:
      Runes.Remove(id);
      break;
    case Kind::DummyId:
      Dummies.Remove(id);
      break;
    default:
      if (IsEventKind(kind)) GameEvents.Remove(id);
      break;
  }
}

// ---------------------------------------------------------------- lookups

const Item* PlayerInventory::TryGetFirstItem(int16_t itemDescriptionId) const {
  const ItemBaseDescription* description = nullptr;
  if (!Descriptions().Items.TryGetValue(itemDescriptionId, description) || description == nullptr) return nullptr;
  return TryGetFirstItem(*description);
}

// Kinds kept as a single reference return that item without comparing its description id; kinds
// kept in tables are searched by it. The pointer belongs to the inventory and may be null.
const Item* PlayerInventory::TryGetFirstItem(const ItemBaseDescription& itemDescription) const {
  const int16_t descId = itemDescription.Id;
  const uint8_t kind = itemDescription.ItemDescType();
  switch (kind) {
    case Kind::HeroId:
      return FirstHero(descId);
    case Kind::HeroShardId:
    case Kind::WeaponShardId:
      // The table's key is the hero's or weapon's description, so a shard's own description can
      // only be found by scanning the values.
      return FirstByDescId(ShardsByItemDescriptionId, descId);
    case Kind::WeaponId:
      return FirstByDescId(Weapons, descId);
    case Kind::CurrencyId:
    case Kind::CompoundId:
      return FirstByDescId(Currencies, descId);
    case Kind::HeroBuildingId:
      return HeroBuildingItem;
    case Kind::WeaponBuildingId:
      return WeaponBuildingItem;
    case Kind::HeroTasksBuildingId:
      return TaskBuildingItem;
    case Kind::StoryMissionsBuildingId:
      return StoryMissions;
    case Kind::CoreBuildingId:
      return CoreBuildingItem;
    case Kind::AccountId:
      return AccountClientItem;
    case Kind::DailyMissionBuildingId:
      return DailyMissionsItem;
    case Kind::ContainersBuildingId:
      return ContainersBuildingItem;
    case Kind::ShipId:
      return ShipItem;
    case Kind::TowerMissionsBuildingId:
      return TowerBuildingItem;
    case Kind::AsyncPvpArenaBuildingId:
      return AsyncPvpBuildingItem;
    case Kind::CraftBuildingId:
      return CraftBuildingItem;
    case Kind::RewardedVideoId:
      return RewardedVideoItem;
    case Kind::AggregatorMissionsBuildingId:
      return AggregatorMissionsBuildingItem;
    case Kind::RunesBuildingId:
      return RunesBuildingItem;
    case Kind::SteppedContainerId:
      return RewardedVideoSteppedContainerItem;
    case Kind::ContainerId: {
      // Containers are keyed by description, so one direct lookup replaces the scan.
      ContainerItem* const* held = ContainersByDescriptionId.TryGet(descId);
      return held != nullptr ? *held : nullptr;
    }
    case Kind::OfferId:
      return FirstByDescId(Offers, descId);
    case Kind::MineBuildingId:
    case Kind::ShopBuildingId:
      return FirstByDescId(Buildings, descId);
    case Kind::EquipmentId:
      return FirstByDescId(Equipment, descId);
    case Kind::HeroSkinId:
      return FirstByDescId(HeroSkins, descId);
    case Kind::RuneId:
      return FirstByDescId(Runes, descId);
    case Kind::DummyId:
      return FirstByDescId(Dummies, descId);
    default:
      if (IsEventKind(kind)) return FirstByDescId(GameEvents, descId);
      return nullptr;
  }
}

// Rebuilds one slot of the index from Heroes, so it must be called after each change to that
// table. Negative ids have no slot.
void PlayerInventory::RefreshHeroIndex(int16_t descId) {
  if (descId < 0) return;
  HeroItem* first = nullptr;
  for (const auto& [id, hero] : Heroes) {
    if (hero != nullptr && hero->DescId == descId) {
      first = hero;
      break;
    }
  }
  const size_t at = size_t(descId);
  if (first == nullptr) {
    if (at < mHeroByDescId.size()) mHeroByDescId[at] = nullptr;
    return;
  }
  // The vector grows only when needed: with 10 slots, id 40 resizes it to 41 and leaves slots 10
  // to 39 null. An id beyond the end therefore means the same as a null slot.
  if (at >= mHeroByDescId.size()) mHeroByDescId.resize(at + 1, nullptr);
  mHeroByDescId[at] = first;
}

void PlayerInventory::RefreshCurrencyIndex(int16_t descId) {
  if (descId < 0) return;
  CurrencyItem* first = nullptr;
  for (const auto& [id, currency] : Currencies) {
    if (currency == nullptr || currency->DescId != descId) continue;
    // Unlike the hero index, the first currency with this id settles the matter: if it has no
    // resolved description, the slot becomes null and later matches are not tried.
    if (currency->currencyItemDescription != nullptr) first = currency;
    break;
  }
  const size_t at = size_t(descId);
  if (first == nullptr) {
    if (at < mCurrencyByDescId.size()) mCurrencyByDescId[at] = nullptr;
    return;
  }
  if (at >= mCurrencyByDescId.size()) mCurrencyByDescId.resize(at + 1, nullptr);
  mCurrencyByDescId[at] = first;
}

// The default covers an unknown description, an item not held and an item without a count. An item
// that is held with a count of zero returns 0, not the default.
int32_t PlayerInventory::GetUnindexedItemsCount(int16_t descriptionId, int32_t defaultValue) const {
  const Item* item = TryGetFirstItem(descriptionId);
  if (item == nullptr) return defaultValue;
  if (const auto* counted = dynamic_cast<const Shared::CommonData::Yal::IWithCount*>(item)) return counted->Count();
  // Shards keep their count in a plain field.
  if (const auto* shard = dynamic_cast<const ShardItem*>(item)) return shard->Count;
  return defaultValue;
}

// Only hands over the makers; no service is built until one of them is called.
void RegisterInventoryServices() {
  Client::CoreLoop::CoreLoopData::ServiceMakers makers;
  makers.PlayerInventory = [] {
    Client::CoreLoop::CoreLoopData::Made<PlayerInventory> made;
    auto inventory = std::make_unique<PlayerInventory>();
    // The typed pointer is read before the move, since the local unique_ptr is null afterwards. It
    // stays valid as long as Owned keeps the object; the two makers below follow the same order.
    made.Typed = inventory.get();
    made.Owned = std::move(inventory);
    return made;
  };
  makers.BattleService = [] {
    Client::CoreLoop::CoreLoopData::Made<BattleService> made;
    auto service = std::make_unique<BattleService>();
    made.Typed = service.get();
    made.Owned = std::move(service);
    return made;
  };
  makers.BattleResults = [] {
    Client::CoreLoop::CoreLoopData::Made<PlayerData::BattleResults> made;
    auto results = std::make_unique<PlayerData::BattleResults>();
    made.Typed = results.get();
    made.Owned = std::move(results);
    return made;
  };
  Client::CoreLoop::CoreLoopData::RegisterServices(std::move(makers));
}

}  // namespace ArvMeta
