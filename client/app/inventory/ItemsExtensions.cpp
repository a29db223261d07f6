/*
 * Answers questions about items for the user interface: localized names, icons, shard and store
 * lookups, the level cap for a grade, shortage dialogs, building notification marks and the
 * handling of server replies. Lookups go through RulesData() or RulesInventory() on each call and
 * keep nothing here, so while either is null they fall back to null, zero or the caller's default.
 * Windows, dialogs and the spinner are reached through Client::Hooks. The shortage and tooltip
 * paths both ask TryShowWhereToFind first and show their own window only when it returns false.
 * The reply handlers close the spinner before they show or log anything, except the one variant
 * that leaves it alone.
 */
#include "client/app/inventory/ItemsExtensions.h"

#include "client/app/core/CoreLoopData.h"
#include "client/app/inventory/RulesData.h"
#include "client/app/hooks/MetaScreens.h"
#include "client/app/hooks/MetaWindows.h"
#include "client/app/hooks/Texts.h"
#include "client/app/inventory/AggregatorItemExtensions.h"
#include "client/app/inventory/AsyncPvpLeaderBoardExtensions.h"
#include "client/app/inventory/BuildingExtensions.h"
#include "client/app/inventory/ItemWithCountExtensions.h"
#include "client/app/inventory/RunesExtensions.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/inventory/WhereToFindItemExtensions.h"
#include "log/Log.h"
#include "meta/database/ItemsConstants.h"

namespace ArvMeta {

namespace Yal = Shared::CommonData::Yal;
using ItemKind = Shared::CommonData::ItemType;
using Client::Hooks::Localize;
using Client::Hooks::ReplaceArgument;

namespace {

// Only writes to the log and shows nothing to the player. A null fail gets its own message,
// because the second one reads the name and error through the pointer.
void LogFail(const NewProtocol::IRequestFail* fail) {
  if (fail == nullptr) {
    Shared::Log::e("Request failed. r is null");
    return;
  }
  Shared::Log::e("Request to '{0}' failed with result '{1}'", fail->Name(), fail->Error());
}

}  // namespace

// Compares ItemId and not addresses, so two separate objects with the same id count as equal. Two
// nulls are equal; one null against an item is not.
bool ItemsExtensions::IsEqualOrBothNull(const Inventory::Item* a, const Inventory::Item* b) {
  if (a == nullptr || b == nullptr) return a == nullptr && b == nullptr;
  return a->ItemId == b->ItemId;
}

std::string ItemsExtensions::GetLocalizedName(const ItemBaseDescription& description) {
  return Localize(description.Name().value_or(""));
}

// Never returns an error to the caller: an unknown id comes back as its own digits, so id 37 shows
// as "37". The same happens for any id while the item database is not available, since
// TryGetDescription returns null then too.
std::string ItemsExtensions::GetLocalizedName(int16_t itemDescriptionId) {
  const ItemBaseDescription* description = TryGetDescription(itemDescriptionId);
  if (description == nullptr) {
    Shared::Log::e("Item description {0} is not in the item database", itemDescriptionId);
    return std::to_string(itemDescriptionId);
  }
  return GetLocalizedName(*description);
}

std::string ItemsExtensions::GetLocalizedDescription(const ItemBaseDescription& description) {
  return Localize(description.Description().value_or(""));
}

// Callers must tell two results apart: an empty string means the kind is known but has no name,
// nullopt means the kind is not in the table.
std::optional<std::string> ItemsExtensions::GetLocalizedTypeName(const ItemBaseDescription& description) {
  // The term naming each kind; a dummy has an empty name, other kinds none.
  struct KindTerm {
    uint8_t kind;
    const char* term;
  };
  // Searched from the top, first match wins. A kind added elsewhere gives nullopt until it has a
  // row here. Several kinds share a term on purpose of display: compounds read as currency, and
  // the three container kinds read alike.
  static constexpr KindTerm TERMS[] = {
      {ItemKind::HeroId, "item_type/hero"},
      {ItemKind::HeroShardId, "item_type/hero_shard"},
      {ItemKind::WeaponId, "item_type/weapon"},
      {ItemKind::WeaponShardId, "item_type/weapon_shard"},
      {ItemKind::CurrencyId, "item_type/currency"},
      {ItemKind::CompoundId, "item_type/currency"},
      {ItemKind::StaticContainerId, "item_type/container"},
      {ItemKind::ConditionContainerId, "item_type/container"},
      {ItemKind::ContainerId, "item_type/container"},
      {ItemKind::HeroBuildingId, "item_type/building"},
      {ItemKind::WeaponBuildingId, "item_type/building"},
      {ItemKind::HeroTasksBuildingId, "item_type/building"},
      {ItemKind::StoryMissionsBuildingId, "item_type/building"},
      {ItemKind::CoreBuildingId, "item_type/building"},
      {ItemKind::DailyMissionBuildingId, "item_type/building"},
      {ItemKind::ContainersBuildingId, "item_type/building"},
      {ItemKind::ShipId, "item_type/ship"},
      {ItemKind::EquipmentId, "item_type/equipment"},
      {ItemKind::HeroSkinId, "item_type/skin"},
      {ItemKind::DummyId, nullptr},
  };
  for (const KindTerm& entry : TERMS) {
    if (entry.kind == description.ItemDescType()) return entry.term != nullptr ? Localize(entry.term) : std::string();
  }
  return std::nullopt;
}

std::string ItemsExtensions::GetSmallIconSpritePath(const ItemBaseDescription& description) {
  // A small icon that is present but empty counts as missing, so the full icon is used. With
  // neither, the path is empty.
  const std::optional<std::string>& small = description.SmallIcon();
  if (small && !small->empty()) return *small;
  return description.Icon().value_or("");
}

// Icons and Texts are separate lists checked against their own sizes, so an index valid here may
// be out of range in TryGetText. Out of range gives nullopt here but an empty string there.
std::optional<std::string> ItemsExtensions::GetIconSpritePath(const Yal::ItemLevelUnlock& unlock, int32_t index) {
  if (index < 0 || size_t(index) >= unlock.Icons.size()) return std::nullopt;
  return unlock.Icons[size_t(index)];
}

std::string ItemsExtensions::TryGetText(const Yal::ItemLevelUnlock& unlock, int32_t index) {
  if (index < 0 || size_t(index) >= unlock.Texts.size()) return {};
  return unlock.Texts[size_t(index)];
}

int32_t ItemsExtensions::GetShardsCount(const ItemBaseDescription& description) {
  const PlayerInventory* inventory = RulesInventory();
  if (inventory == nullptr) return 0;
  // The key is the id of the item the shards belong to, not the id of the shard. TryGet returns a
  // pointer to the stored pointer, so both levels are tested before Count is read; an item without
  // shards gives 0.
  Inventory::ShardItem* const* shard = inventory->ShardsByItemDescriptionId.TryGet(description.Id);
  return shard != nullptr && *shard != nullptr ? (*shard)->Count : 0;
}

// The database counterpart of GetShardsCount, keyed the same way by the item's own id. It finds
// the shard's description even when the player owns none.
const Shared::CommonData::ItemBaseDescription* ItemsExtensions::GetShardItemDescription(
    const ItemBaseDescription& description) {
  const Yal::ItemsDescriptions* db = RulesData() != nullptr ? RulesData()->ItemsDescriptions() : nullptr;
  if (db == nullptr) return nullptr;
  const ItemBaseDescription* const* shard = db->ShardsByItemDescriptionId.TryGet(description.Id);
  return shard != nullptr ? *shard : nullptr;
}

const Yal::StoreItemDescription* ItemsExtensions::GetStoreItem(const ItemBaseDescription& description) {
  const Yal::StoreDescriptions* store = RulesData() != nullptr ? RulesData()->StoreDescriptions() : nullptr;
  if (store == nullptr) return nullptr;
  // A linear scan over the whole store, so it is costly to call for each row of a long list. The
  // first match in the container's order is returned when several offers fit.
  for (const auto& [id, storeItem] : store->StoreItems) {
    if (storeItem == nullptr || storeItem->DropItems == nullptr) continue;
    const Yal::DropItems& drop = *storeItem->DropItems;
    // Only an offer that gives exactly this one item qualifies: bundles and offers with loot
    // tables are passed over. The amount in the drop is not compared, so an offer for a stack of
    // the item matches as well.
    if (drop.Items.size() == 1 && drop.LootTables.empty() && drop.Items[0] != nullptr &&
        drop.Items[0]->ItemDescId == description.Id) {
      return storeItem;
    }
  }
  return nullptr;
}

// The index in Levels is the level. The scan stops at the first level that asks for a higher grade
// and returns the one before it. With ten levels, 0 to 9, where level 4 requires grade 2, grade 1
// gives 3; grade 2 passes that level and, with no stricter one, gives 9. The result is -1 when the
// list is empty or level 0 is already out of reach.
int32_t ItemsExtensions::GetMaxLevelByGrade(const Yal::IWithLevels& itemDescription, int32_t grade) {
  const Yal::PtrListView<Yal::ItemLevel> levels = itemDescription.Levels();
  for (size_t level = 0; level < levels.size(); ++level) {
    const Yal::ItemLevel* entry = levels[level];
    // A null entry is skipped but still takes up its index, so the numbers of the later levels do
    // not shift.
    if (entry == nullptr) continue;
    for (const auto& requirement : entry->Requirements) {
      const auto* gradeRequirement = dynamic_cast<const Yal::ItemGradeItemRequirement*>(requirement.get());
      if (gradeRequirement != nullptr && gradeRequirement->Grade > grade) return int32_t(level) - 1;
    }
  }
  return int32_t(levels.size()) - 1;
}

bool ItemsExtensions::IsEquipment(const ItemBaseDescription& description) {
  const uint8_t kind = description.ItemDescType();
  return kind == ItemKind::WeaponId || kind == ItemKind::EquipmentId;
}

bool ItemsExtensions::IsEvent(const ItemBaseDescription& description) {
  const uint8_t kind = description.ItemDescType();
  return kind == ItemKind::QuestsListId || kind == ItemKind::CoopGameEventId || kind == ItemKind::QuestGameEventId ||
         kind == ItemKind::StoreGameEventId;
}

// Null covers three cases alike: no rules data, no item database in it, and an id the database
// lacks. Callers can't tell them apart.
const Shared::CommonData::ItemBaseDescription* ItemsExtensions::TryGetDescription(int16_t itemDescriptionId) {
  const Yal::ItemsDescriptions* db = RulesData() != nullptr ? RulesData()->ItemsDescriptions() : nullptr;
  if (db == nullptr) return nullptr;
  const ItemBaseDescription* const* found = db->Items.TryGet(itemDescriptionId);
  return found != nullptr ? *found : nullptr;
}

// ---------------------------------------------------------------- not enough

void ItemsExtensions::OpenNotEnoughWindow(const ItemBaseDescription& itemDescription, int32_t currentCount,
                                          int32_t requiredCount) {
  // The hint on where to find the item goes first for every item, the two currencies below
  // included. When it shows anything, no shortage dialog opens.
  if (TryShowWhereToFind(itemDescription)) return;
  const int16_t id = itemDescription.Id;
  if (id != Yal::ItemsConstants::ItemDescriptionId::Currency::Soft &&
      id != Yal::ItemsConstants::ItemDescriptionId::Currency::Hard) {
    OpenDefaultNotEnoughWindow(itemDescription, currentCount, requiredCount);
    return;
  }
  const std::string name = GetLocalizedName(itemDescription);
  // Fills arguments 0 to 3 with the name, the amount held, the amount needed and the difference.
  // Holding 30 of 100 gives 70 as the last. The difference is not clamped, so a caller that
  // already has enough would see a negative number.
  auto fill = [&](std::string text) {
    text = ReplaceArgument(std::move(text), 0, name);
    text = ReplaceArgument(std::move(text), 1, std::to_string(currentCount));
    text = ReplaceArgument(std::move(text), 2, std::to_string(requiredCount));
    return ReplaceArgument(std::move(text), 3, std::to_string(requiredCount - currentCount));
  };
  Client::Hooks::DialogRequest dialog;
  dialog.Title = fill(Localize("window/not_enough_header"));
  dialog.Text = fill(Localize("window/not_enough_text"));
  dialog.ConfirmCaption = Localize("button/shop");
  dialog.CancelCaption = Localize("button/cancel");
  const int32_t tab = id == Yal::ItemsConstants::ItemDescriptionId::Currency::Soft ? 1 : 0;
  // The tab is captured by value because the callback can run after this function has returned and
  // its locals are gone.
  dialog.OnConfirm = [tab] { Client::Hooks::StoreWindows().OpenBank(tab); };
  Client::Hooks::MetaScreens().ShowDialog(dialog);
}

// Called directly, this skips the hint on where to find the item and goes straight to an alert
// with a single button and no way to the shop.
void ItemsExtensions::OpenDefaultNotEnoughWindow(const ItemBaseDescription& itemDescription, int32_t currentCount,
                                                 int32_t requiredCount) {
  const std::string name = GetLocalizedName(itemDescription);
  auto fill = [&](std::string text) {
    text = ReplaceArgument(std::move(text), 0, name);
    text = ReplaceArgument(std::move(text), 1, std::to_string(currentCount));
    text = ReplaceArgument(std::move(text), 2, std::to_string(requiredCount));
    return ReplaceArgument(std::move(text), 3, std::to_string(requiredCount - currentCount));
  };
  Client::Hooks::MetaScreens().ShowAlert(fill(Localize("window/not_enough_header")),
                                         fill(Localize("window/not_enough_text")), Localize("button/ok"));
}

int32_t ItemsExtensions::GetItemsCount(const ItemBaseDescription& itemDescription, int32_t defaultValue) {
  const PlayerInventory* inventory = RulesInventory();
  return inventory != nullptr ? inventory->GetItemsCount(itemDescription.Id, defaultValue) : defaultValue;
}

// Picks the rule by the kind in the description, then casts to the matching class. If kind and
// class disagree the cast gives null and the answer is false rather than a crash. A running
// tutorial suppresses the mark for every building.
bool ItemsExtensions::IsNeedToShowNotification(const Inventory::BuildingItem& item) {
  if (Client::Hooks::WindowStack().IsTutorialRunning()) return false;
  switch (item.ItemDescType()) {
    case ItemKind::HeroBuildingId: {
      const auto* building = dynamic_cast<const Inventory::HeroBuildingItem*>(&item);
      if (building == nullptr) return false;
      for (const auto& slot : building->Slots) {
        // A slot may be null, and a slot may yield no hero; both are skipped. One hero waiting for
        // its level-up to be collected is enough.
        const Inventory::HeroItem* hero = slot ? HeroBuildingExtensions::TryGetHeroItem(*slot) : nullptr;
        if (hero != nullptr && hero->IsWaitingLevelUpCollect()) return true;
      }
      return false;
    }
    case ItemKind::HeroTasksBuildingId: {
      const auto* building = dynamic_cast<const Inventory::HeroTaskBuildingClient*>(&item);
      if (building == nullptr) return false;
      if (HeroTaskBuildingExtensions::IsHasNewTasks(*building)) return true;
      for (const auto& task : building->PlayerHeroTasksClient) {
        if (task && task->PlayerHeroTaskState == Shared::ArvMeta::HeroTasks::PlayerHeroTaskState::Completed) return true;
      }
      return false;
    }
    case ItemKind::DailyMissionBuildingId: {
      const auto* building = dynamic_cast<const Inventory::DailyMissionBuildingClient*>(&item);
      return building != nullptr && DailyMissionBuildingExtensions::IsNeedToShowNotification(*building);
    }
    case ItemKind::TowerMissionsBuildingId: {
      const auto* building = dynamic_cast<const Inventory::TowerMissionsBuildingClientItem*>(&item);
      return building != nullptr && (building->DailyRewardAvailable || !building->AvailableRewardMissionIds.empty());
    }
    case ItemKind::ShopBuildingId: {
      const auto* building = dynamic_cast<const Inventory::ShopBuildingClient*>(&item);
      return building != nullptr && ShopBuildingExtensions::HasBeenRerolled(*building);
    }
    case ItemKind::AsyncPvpArenaBuildingId: {
      const auto* building = dynamic_cast<const Inventory::AsyncPvpArenaBuildingClient*>(&item);
      if (building == nullptr) return false;
      // NeedUpdate counts only while no reshuffle is running. During one, the decision falls
      // through to the indicator check below.
      if (!building->Reshuffling && building->NeedUpdate) return true;
      return AsyncPvpArenaBuildingExtensions::IsNeedToShowIndicator(*building);
    }
    case ItemKind::CraftBuildingId: {
      const auto* building = dynamic_cast<const Inventory::CraftBuildingClientItem*>(&item);
      return building != nullptr && building->CraftCompleted;
    }
    case ItemKind::AggregatorMissionsBuildingId: {
      const auto* building = dynamic_cast<const Inventory::AggregatorMissionsBuildingClientItem*>(&item);
      return building != nullptr && AggregatorItemExtensions::IsNeedToShowNotification(*building);
    }
    case ItemKind::RunesBuildingId:
      // The rune check takes no building, so the answer does not depend on the item passed in.
      return RunesExtensions::IsNeedToShowIndicator();
    default:
      return false;
  }
}

Yal::ValuePrice ItemsExtensions::GetValuePrice(Shared::SystemTimeSpan timeSpan) {
  return Yal::ForceCompletePriceCalculator::Calculate(timeSpan);
}

// ---------------------------------------------------------------- where to find

bool ItemsExtensions::TryShowWhereToFind(const ItemBaseDescription& itemDescription) {
  for (const auto& entry : itemDescription.WhereToFind()) {
    if (entry == nullptr) continue;
    // Completion alone does not hide an entry; it must also carry HideAfterComplete.
    if (entry->HideAfterComplete && WhereToFindItemExtensions::IsComplete(*entry)) continue;
    if (entry->Type() == Yal::WhereToFindItem::WhereToFindItemTypes::ComingSoon) {
      Client::Hooks::MetaScreens().ShowInfoMessage(Localize("window/feature_coming_soon"));
    } else {
      // The window gets the item, not the entry that was found, so this loop only decides whether
      // to open it.
      Client::Hooks::ItemInfoWindows().OpenWhereToFind(itemDescription);
    }
    return true;
  }
  return false;
}

void ItemsExtensions::ShowWhereToFindOrTooltip(const ItemBaseDescription& itemDescription) {
  if (!TryShowWhereToFind(itemDescription)) Client::Hooks::ItemInfoWindows().ShowTooltip(itemDescription);
}

// A drop without a description can't be checked for hints and goes straight to the tooltip. The
// tooltip receives the drop itself, not just its description.
void ItemsExtensions::ShowWhereToFindOrTooltip(const Yal::DropItem& dropItem) {
  const ItemBaseDescription* description = ItemWithCountExtensions::GetItemDescription(dropItem);
  if (description != nullptr && TryShowWhereToFind(*description)) return;
  Client::Hooks::ItemInfoWindows().ShowTooltip(dropItem);
}

// ---------------------------------------------------------------- handlers

void ItemsExtensions::OnSuccessResponse() { Client::Hooks::MetaScreens().CloseSpinner(); }

void ItemsExtensions::OnCancelResponse() { Client::Hooks::MetaScreens().CloseSpinner(); }

void ItemsExtensions::OnErrorResponse(const NewProtocol::IRequestFail* fail) {
  Client::Hooks::MetaScreens().CloseSpinner();
  LogFail(fail);
}

// Has no fail object to log, so the player gets an alert instead. The spinner is closed first, as
// in the other handlers.
void ItemsExtensions::OnNoConnection() {
  Client::Hooks::MetaScreens().CloseSpinner();
  Client::Hooks::MetaScreens().ShowAlert(Client::Hooks::Localize("errors/server_connection_failed_title"),
                                         Client::Hooks::Localize("errors/server_connection_failed_text"),
                                         Client::Hooks::Localize("button/ok"));
}

// Leaves the spinner untouched: if one was opened for the request, something else has to close it.
void ItemsExtensions::OnErrorResponseWithoutSpinner(const NewProtocol::IRequestFail* fail) { LogFail(fail); }

void ItemsExtensions::OnValidationErrorResponse() {
  Client::Hooks::MetaScreens().CloseSpinner();
  Shared::Log::e("Request failed with validation error");
}

// The drop is ignored, so rewards are not announced; OnCompleteResponseShowRewards is the variant
// that shows them.
void ItemsExtensions::OnCompleteResponse(const Inventory::ItemsDropData*) { Client::Hooks::MetaScreens().CloseSpinner(); }

void ItemsExtensions::OnCompleteResponseShowRewards(const Inventory::ItemsDropData* drop) {
  Client::Hooks::MetaScreens().CloseSpinner();
  // A reply without a drop is valid here and just closes the spinner.
  if (drop != nullptr) ItemWithCountExtensions::ShowRewards(drop, nullptr);
}

void ItemsExtensions::OnCompleteResponseShowRewardsWithGeneratedDropItems(const Inventory::ItemsDropData* drop) {
  OnCompleteResponseShowRewards(drop);
}

}  // namespace ArvMeta
