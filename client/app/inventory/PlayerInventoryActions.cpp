// The inventory's actions on owned items: the request forwarders by item
// kind, deconstruction and the weapon exchange (with their offline forms),
// and the arena leaderboard cache.

#include <algorithm>
#include <vector>

#include "client/app/inventory/FeatureSubServices.h"
#include "client/app/inventory/HeroItemsExtensions.h"
#include "client/app/inventory/ItemsExtensions.h"
#include "client/app/inventory/MissionsSubService.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/inventory/SubServices.h"
#include "log/Log.h"
#include "meta/missions/AsyncPvpArenaDescriptions.h"

namespace ArvMeta {

namespace {

using Kind = Shared::CommonData::ItemType;

// The grade-up methods below choose their sub-service by this list. A building kind that is absent
// from it reaches their error branch, so the request is logged and not sent; a new building kind
// has to be added here first.
bool IsBuildingKind(uint8_t kind) {
  switch (kind) {
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 14:
    case 16:
    case 21:
    case 22:
    case 23:
    case 24:
    case 26:
    case 42:
    case 43:
      return true;
    default:
      return false;
  }
}

// Gives an empty text for null, so the error lines of ExchangeWeapon can format both arguments
// while one of them is missing.
std::string Described(const Item* item) { return item != nullptr ? item->ToString() : std::string(); }

}  // namespace

// Only forwards the request; no table changes here. The sub-service getters are checked for null,
// and when the one needed is absent the call ends without a log line. The same holds for the other
// forwarders below.
void PlayerInventory::StartGradeUp(const Item& item) {
  const uint8_t kind = item.ItemDescType();
  if (kind == Kind::HeroId) {
    if (auto* heroes = ItemsService().Heroes()) heroes->StartGradeUp(item.ItemId);
  } else if (kind == Kind::WeaponId) {
    if (auto* equipments = ItemsService().Equipments()) equipments->StartGradeUp(item.ItemId);
  } else if (IsBuildingKind(kind)) {
    if (auto* buildings = ItemsService().Buildings()) buildings->StartGradeUp(item.ItemId);
  } else {
    Shared::Log::e("PlayerInventory.StartGradeUp({0}) Unexpected item.ItemDescType={1}", item.ToString(), int32_t(kind));
  }
}

// The building argument matters for weapons alone: it names where the weapon is collected. A
// building collects its own grade-up, so only its own id is sent. Heroes are not accepted here and
// end in the log.
void PlayerInventory::CollectGradeUp(const Item& item, const Inventory::BuildingItem& buildingItem) {
  const uint8_t kind = item.ItemDescType();
  if (IsBuildingKind(kind)) {
    if (auto* buildings = ItemsService().Buildings()) buildings->CollectGradeUp(item.ItemId);
  } else if (kind == Kind::WeaponId) {
    if (auto* equipments = ItemsService().Equipments()) equipments->CollectGradeUp(item.ItemId, buildingItem.ItemId);
  } else {
    Shared::Log::e("PlayerInventory.CompleteGradeUp({0}) Unexpected item.ItemDescType={1}", item.ToString(),
                   int32_t(kind));
  }
}

// Only buildings can be completed this way. The price is handed on as given, without comparing it
// to the currencies owned.
void PlayerInventory::ForceCompleteGradeUp(const Item& item, const Shared::CommonData::Yal::ValuePrice& price) {
  const uint8_t kind = item.ItemDescType();
  if (!IsBuildingKind(kind)) {
    Shared::Log::e("PlayerInventory.ForceCompleteGradeUp({0}) Unexpected item.ItemDescType={1}", item.ToString(),
                   int32_t(kind));
    return;
  }
  if (auto* buildings = ItemsService().Buildings()) buildings->ForceCompleteGradeUp(item.ItemId, price);
}

// A hero occupies a slot of a building, so both go into its request; a weapon's request carries
// only its own id and ignores them.
void PlayerInventory::StartLevelUp(const Item& item, const Inventory::BuildingItem& buildingItem, uint8_t slotIndex) {
  const uint8_t kind = item.ItemDescType();
  if (kind == Kind::WeaponId) {
    if (auto* equipments = ItemsService().Equipments()) equipments->StartLevelUp(item.ItemId);
  } else if (kind == Kind::HeroId) {
    if (auto* heroes = ItemsService().Heroes()) heroes->StartLevelUp(item.ItemId, buildingItem.ItemId, slotIndex);
  } else {
    Shared::Log::e("PlayerInventory.StartLevelUp({0}) Unexpected item.ItemDescType={1}", item.ToString(), int32_t(kind));
  }
}

void PlayerInventory::ResetHeroLevel(const Inventory::HeroItem& heroItem, const Inventory::BuildingItem& buildingItem) {
  if (auto* heroes = ItemsService().Heroes()) heroes->ResetLevels(heroItem.ItemId, buildingItem.ItemId);
}

void PlayerInventory::TryStartMining(const Inventory::BuildingItem& buildingItem, const Inventory::HeroItem& heroItem,
                                     uint8_t slotIndex) {
  if (auto* mine = ItemsService().Mine()) mine->StartMining(buildingItem.ItemId, heroItem.ItemId, slotIndex);
}

void PlayerInventory::TryStopMining(const Inventory::BuildingItem& buildingItem, ItemID heroItemId) {
  if (auto* mine = ItemsService().Mine()) mine->StopMining(buildingItem.ItemId, heroItemId);
}

void PlayerInventory::TryCollectMined(const Inventory::BuildingItem& buildingItem,
                                      std::function<void(ItemID, const ItemsDropData*)> onSuccess) {
  // The callback moves into the mine sub-service. Without that sub-service it is dropped uncalled,
  // so a caller must not rely on it to end a waiting state.
  if (auto* mine = ItemsService().Mine()) mine->CollectMined(buildingItem.ItemId, std::move(onSuccess));
}

void PlayerInventory::TryCollectTowerDailyRewards(const Inventory::BuildingItem& towerBuildingItem) {
  if (auto* tower = ItemsService().Tower()) tower->TakeDailyReward(towerBuildingItem.ItemId);
}

void PlayerInventory::TryCollectOneTimeMissionRewards(const Inventory::BuildingItem& towerBuildingItem,
                                                      int16_t missionId) {
  if (auto* tower = ItemsService().Tower()) tower->TakeOneTimeMissionReward(towerBuildingItem.ItemId, missionId);
}

// Online this only sends the id, as a list of one, and leaves the tables alone. Offline the
// deletion takes effect before the call returns, so the caller must not use the reference
// afterwards.
void PlayerInventory::Deconstruct(const Inventory::BaseEquipmentItemClient& equipmentItem) {
  if (!UseOfflineMode()) {
    if (auto* equipments = ItemsService().Equipments()) equipments->Deconstruct({equipmentItem.ItemId});
    return;
  }
  std::vector<std::unique_ptr<ItemUpdateContainer>> batch;
  // A local delete takes the same way as a server change, so the tables and the events stay in
  // step without a second removal path.
  batch.push_back(ItemUpdateContainer::Delete(equipmentItem.ItemId));
  OnItemsUpdated(batch);
}

// Null entries are skipped. Online all ids go out in one request, even when the list turns out
// empty; offline three items make three separate OnItemsUpdated calls.
void PlayerInventory::Deconstruct(const std::vector<const Inventory::BaseEquipmentItemClient*>& equipmentItems) {
  if (!UseOfflineMode()) {
    std::vector<ItemID> ids;
    ids.reserve(equipmentItems.size());
    for (const auto* item : equipmentItems) {
      if (item != nullptr) ids.push_back(item->ItemId);
    }
    if (auto* equipments = ItemsService().Equipments()) equipments->Deconstruct(ids);
    return;
  }
  // The ids first: each batch may retire the objects of the list.
  std::vector<ItemID> ids;
  for (const auto* item : equipmentItems) {
    if (item != nullptr) ids.push_back(item->ItemId);
  }
  for (ItemID id : ids) {
    std::vector<std::unique_ptr<ItemUpdateContainer>> batch;
    batch.push_back(ItemUpdateContainer::Delete(id));
    OnItemsUpdated(batch);
  }
}

// Online only the equip request goes out, and no object is touched. Offline the objects are edited
// in place as a swap: if hero A holds weapon 1 and hero B holds weapon 2, giving weapon 2 to A
// leaves A with 2 and B with 1.
void PlayerInventory::ExchangeWeapon(Inventory::HeroItem* heroItem, Inventory::WeaponItem* weaponItem) {
  if (!UseOfflineMode()) {
    if (heroItem == nullptr || weaponItem == nullptr) {
      Shared::Log::e("PlayerInventory.ExchangeWeapon(heroItem={0}, weaponItem={1}) Some parameters are null!",
                     Described(heroItem), Described(weaponItem));
      return;
    }
    if (auto* heroes = ItemsService().Heroes()) heroes->Equip(*heroItem, weaponItem->ItemId);
    return;
  }
  if (heroItem == nullptr || weaponItem == nullptr) {
    Shared::Log::e(
        "PlayerInventory.ExchangeWeapon(heroItemDescriptionId={0}, weaponDescriptionId={1}) heroItem='{2}' or "
        "weaponItem='{3}' is null!",
        heroItem != nullptr ? heroItem->ItemId.ToString() : std::string(),
        weaponItem != nullptr ? weaponItem->ItemId.ToString() : std::string(), Described(heroItem),
        Described(weaponItem));
    return;
  }
  // Looked up before any list changes, while the hero still has its old weapon. The cast is needed
  // because the helper returns a const object and its holder is rewritten below.
  auto* oldWeapon = const_cast<Inventory::WeaponItem*>(HeroItemsExtensions::GetEquippedWeaponPlayerItem(*heroItem));
  // Must be saved before the next line overwrites it: it decides both where the old weapon goes
  // and which other hero has to be changed.
  const ItemID prevHolder = weaponItem->EquippedOnHeroItemId;
  weaponItem->EquippedOnHeroItemId = heroItem->ItemId;
  auto& equipped = heroItem->Equipments;
  // If the hero already holds this weapon, old and new are one object and the previous holder is
  // the hero itself. The id is then erased and appended again, and the holder ends as it was. If
  // the new weapon had no holder, the old one takes over that empty holder and becomes free.
  if (oldWeapon != nullptr) {
    equipped.erase(std::remove(equipped.begin(), equipped.end(), oldWeapon->ItemId), equipped.end());
    oldWeapon->EquippedOnHeroItemId = prevHolder;
  }
  equipped.push_back(weaponItem->ItemId);
  Inventory::HeroItem* otherHero = nullptr;
  // The hero itself is excluded, otherwise its own list would be edited a second time as if it
  // were the other side of the swap.
  if (prevHolder.IsValid() && prevHolder != heroItem->ItemId) {
    if (auto* const* found = Heroes.TryGet(prevHolder)) otherHero = *found;
  }
  if (otherHero != nullptr) {
    auto& others = otherHero->Equipments;
    others.erase(std::remove(others.begin(), others.end(), weaponItem->ItemId), others.end());
    // A hero that had no weapon gives nothing back, so the other hero just loses his.
    if (oldWeapon != nullptr) others.push_back(oldWeapon->ItemId);
  }
  // Raised only after both weapons and both lists are final, so no handler sees a half-done swap.
  // The objects were changed in place, so each one touched needs its own call.
  RaiseItemWasUpdated(*heroItem);
  RaiseItemWasUpdated(*weaponItem);
  if (oldWeapon != nullptr) RaiseItemWasUpdated(*oldWeapon);
  if (otherHero != nullptr) RaiseItemWasUpdated(*otherHero);
}

// ---------------------------------------------------------------- the leaderboard

void PlayerInventory::RefreshAsyncPvpLeaderBoardIfNeed() {
  // The null tests come first so that the building can be read here and below. Nothing in this
  // method clears NeedUpdate; while it is set, each call asks again.
  if (!AsyncPvpLeaderBoard || AsyncPvpBuildingItem == nullptr || AsyncPvpBuildingItem->NeedUpdate) {
    RefreshAsyncPvpLeaderBoard();
    return;
  }
  const Shared::SystemTimeSpan since = Shared::DateTime::Now() - AsyncPvpLeaderBoardTime;
  const double minutes = since.TotalMinutes();
  const auto* description = AsyncPvpBuildingItem->asyncPvpItemDescription;
  const double cooldown = description != nullptr ? double(description->ClientRatingRefreshCooldownMinutes) : 0.0;
  // With a cooldown of 5, a board 5.0 minutes old is kept and one of 5.1 is asked for again.
  // Without a description the cooldown is 0, so any elapsed time is enough. A negative age means
  // the clock was set back.
  if (minutes < 0 || minutes > cooldown) RefreshAsyncPvpLeaderBoard();
}

void PlayerInventory::RefreshAsyncPvpLeaderBoard() {
  auto* arena = ItemsService().AsyncPvpArena();
  if (arena == nullptr) return;
  // The success handler holds a plain pointer to the inventory, which must therefore outlive the
  // request. The failure handler leaves the cached board and its time as they were.
  arena->GetLeaderBoard([this](const GetLeaderBoardResponse& response) { OnGetLeaderBoardResponse(response); },
                        [](NewProtocol::IRequestFail& fail) { ItemsExtensions::OnErrorResponseWithoutSpinner(&fail); });
}

void PlayerInventory::OnGetLeaderBoardResponse(const GetLeaderBoardResponse& response) {
  AsyncPvpLeaderBoardTime = Shared::DateTime::Now();
  // The board is dropped before the event, so handlers find null both in the argument and in the
  // field. With no board cached, the next check asks again whatever the cooldown.
  if (response.ReShufflingInProgress) {
    AsyncPvpLeaderBoard.reset();
    AsyncPvpLeaderBoardWasUpdated.Invoke(nullptr);
    return;
  }
  auto board = std::make_unique<GetLeaderBoardResponse>();
  board->LeagueId = response.LeagueId;
  board->ReShuffleDate = response.ReShuffleDate;
  board->Places = response.Places;
  board->ReShufflingInProgress = response.ReShufflingInProgress;
  board->EnableLeagues = response.EnableLeagues;
  // Stable, so players who share a place keep the order of the reply.
  std::stable_sort(board->Places.begin(), board->Places.end(), LeaderBoardPlaceComparer());
  // Frees the previous board: pointers passed by an earlier event are invalid from here on.
  AsyncPvpLeaderBoard = std::move(board);
  AsyncPvpLeaderBoardWasUpdated.Invoke(AsyncPvpLeaderBoard.get());
}

// Returns a copy, which stays valid when a later reply replaces the board. A caller can tell a
// miss by comparing PlayerId with the id it asked for.
GetLeaderBoardResponse::LeaderBoardPlace PlayerInventory::GetPlaceByPlayerId(int64_t playerId) const {
  if (AsyncPvpLeaderBoard) {
    for (const auto& place : AsyncPvpLeaderBoard->Places) {
      if (place.PlayerId == playerId) return place;
    }
  }
  return {};
}

}  // namespace ArvMeta
