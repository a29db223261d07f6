/*
 * Answers questions about box packs by joining the pack descriptions and the building's pack
 * states, matched by pack id, with the player's owned containers, matched by description id. The
 * counting and opening methods walk a pack's grouped containers in order and look each one up
 * through OwnedContainer. No state is kept here: inventory and rules data are read again on each
 * lookup, and something missing comes back as null, zero, false or an empty optional. Returned
 * pointers are borrowed from the building, the inventory or the descriptions, so callers must not
 * delete them or keep them past their owners.
 */
#include "client/app/inventory/ContainersExtensions.h"

#include "client/app/core/CoreLoopData.h"
#include "client/app/inventory/RulesData.h"
#include "client/app/hooks/MetaWindows.h"
#include "client/app/hooks/Texts.h"
#include "client/app/inventory/ItemsExtensions.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/inventory/RequirementsExtensions.h"

namespace ArvMeta {

namespace Yal = Shared::CommonData::Yal;

namespace {

// Both constants are pack ids that ShowBuyTenLabel and IsRewardedVideo compare with Pack::Id, so
// they have to agree with the ids in the pack descriptions.
constexpr int16_t PremiumBox = 1;
constexpr int16_t RewardedVideoBoxVisual = 3;

const Inventory::ContainerItem* OwnedContainer(int16_t containerDescId) {
  const PlayerInventory* inventory = RulesInventory();
  if (inventory == nullptr) return nullptr;
  // TryGet gives the address of the stored pointer, so a missing entry and an entry holding null
  // are two different cases; both end as null for the caller.
  Inventory::ContainerItem* const* item = inventory->ContainersByDescriptionId.TryGet(containerDescId);
  return item != nullptr ? *item : nullptr;
}

// Zero covers an empty stack, a container the player does not have and an inventory that is not
// there yet; callers cannot tell these apart.
int32_t OwnedContainerCount(int16_t containerDescId) {
  const Inventory::ContainerItem* item = OwnedContainer(containerDescId);
  return item != nullptr ? item->Count() : 0;
}

// An absent id is a normal case, a pack without that kind of store item, and gives null just as an
// unknown id does.
const Yal::StoreItemDescription* PackStoreItem(std::optional<int16_t> id) {
  const Yal::StoreDescriptions* store = RulesData() != nullptr ? RulesData()->StoreDescriptions() : nullptr;
  if (!id || store == nullptr) return nullptr;
  const Yal::StoreItemDescription* const* item = store->StoreItems.TryGet(*id);
  return item != nullptr ? *item : nullptr;
}

}  // namespace

bool ContainersExtensions::FreeReadyToCollect(const PackClient& containerPackClient) {
  return containerPackClient.State == PackClient::PackState::WaitingForCollect;
}

const ContainersExtensions::PackClient* ContainersExtensions::GetContainersPackClient(
    const Inventory::ContainersBuildingItem& building, const Pack& pack) {
  return GetContainersPackClient(building, pack.Id);
}

// Null entries are skipped and the first state with this pack id wins. A building without the
// state list gives null too.
const ContainersExtensions::PackClient* ContainersExtensions::GetContainersPackClient(
    const Inventory::ContainersBuildingItem& building, int16_t packId) {
  if (!building.ContainerPackClients) return nullptr;
  for (const auto& client : *building.ContainerPackClients) {
    if (client != nullptr && client->PackId == packId) return client.get();
  }
  return nullptr;
}

// Both the class and the Type() tag must say free before the pack id is read; the pointer form of
// dynamic_cast gives null for another class instead of throwing.
const ContainersExtensions::PackClient* ContainersExtensions::GetContainersPackClient(
    const Inventory::ContainersBuildingItem& building, const Yal::ShelfItemDescription& shelfItem) {
  const auto* free = dynamic_cast<const Yal::FreeShelfItemDescription*>(&shelfItem);
  if (free == nullptr || shelfItem.Type() != Yal::ShelfItemDescription::Types::Free) return nullptr;
  return GetContainersPackClient(building, free->FreeContainerPackId);
}

// Applies the same test for a free item as the pack state lookup, but searches the descriptions.
// The two searches are independent, so a shelf item may have one result without the other and each
// needs its own null check.
const ContainersExtensions::Pack* ContainersExtensions::GetContainersPackDescription(
    const Inventory::ContainersBuildingItem& building, const Yal::ShelfItemDescription& shelfItem) {
  const auto* free = dynamic_cast<const Yal::FreeShelfItemDescription*>(&shelfItem);
  if (free == nullptr || shelfItem.Type() != Yal::ShelfItemDescription::Types::Free) return nullptr;
  return TryGetContainersPackDescription(building, free->FreeContainerPackId);
}

const ContainersExtensions::Pack* ContainersExtensions::TryGetContainersPackDescription(
    const Inventory::ContainersBuildingItem& building, const PackClient& containerPackClient) {
  return TryGetContainersPackDescription(building, containerPackClient.PackId);
}

// Only the packs of the current stage are searched. An id that belongs to another stage gives
// null, even while a pack state still carries it.
const ContainersExtensions::Pack* ContainersExtensions::TryGetContainersPackDescription(
    const Inventory::ContainersBuildingItem& building, int32_t packId) {
  if (building.currentStage == nullptr) return nullptr;
  for (const auto& pack : building.currentStage->ContainerPacks) {
    if (pack != nullptr && pack->Id == packId) return pack.get();
  }
  return nullptr;
}

// With stacks of 2 and 3 and a free container waiting, the result is 6. The waiting one is not an
// owned stack, so this count can be one higher than what TryGetOpenContainers is able to hand out.
int32_t ContainersExtensions::CountContainers(const Pack& pack) {
  int32_t count = 0;
  for (int16_t id : pack.GroupedContainers()) count += OwnedContainerCount(id);
  const PlayerInventory* inventory = RulesInventory();
  if (inventory != nullptr && inventory->ContainersBuildingItem != nullptr) {
    const PackClient* client = GetContainersPackClient(*inventory->ContainersBuildingItem, pack.Id);
    if (client != nullptr && FreeReadyToCollect(*client)) ++count;
  }
  return count;
}

// Group order decides which stack is returned; stacks with a count of zero are passed over.
const Inventory::ContainerItem* ContainersExtensions::GetOneContainer(const Pack& pack) {
  for (int16_t id : pack.GroupedContainers()) {
    const Inventory::ContainerItem* item = OwnedContainer(id);
    if (item != nullptr && item->Count() > 0) return item;
  }
  return nullptr;
}

// With a maximum of 10 and stacks of 4, 0 and 9, the result is 4 of the first and 6 of the third.
// A maximum of zero or less takes nothing and gives nullopt, so a returned list is never empty.
std::optional<std::vector<ContainersExtensions::OpenContainer>> ContainersExtensions::TryGetOpenContainers(
    const Pack& pack, int32_t maxContainersCount) {
  if (pack.GroupedContainers().empty()) return std::nullopt;
  std::vector<OpenContainer> open;
  // The sum is 64 bits wide because sum + count is computed before the cut, and a large stack on
  // top of a large maximum could overflow 32 bits there.
  int64_t sum = 0;
  for (int16_t id : pack.GroupedContainers()) {
    if (sum >= maxContainersCount) break;
    const Inventory::ContainerItem* item = OwnedContainer(id);
    if (item == nullptr || item->Count() <= 0) continue;
    int32_t count = item->Count();
    // The last stack taken is cut so that the total is exactly the maximum.
    if (sum + count > maxContainersCount) count = int32_t(maxContainersCount - sum);
    sum += count;
    open.emplace_back(item->ItemId, count);
  }
  if (open.empty()) return std::nullopt;
  return open;
}

std::string ContainersExtensions::GetLocalizedName(const Pack& pack) { return Client::Hooks::Localize(pack.Name()); }

const Yal::StoreItemDescription* ContainersExtensions::GetOneStoreItemDescription(const Pack& pack) {
  return PackStoreItem(pack.OneStoreItem());
}

const Yal::StoreItemDescription* ContainersExtensions::GetManyStoreItemDescription(const Pack& pack) {
  return PackStoreItem(pack.ManyStoreItem());
}

// The first grouped container stands for the whole pack. With no group, no database or no
// description for it, nothing is shown and the caller is not told.
void ContainersExtensions::TryShowWhereToFind(const Pack& pack) {
  if (pack.GroupedContainers().empty()) return;
  const Yal::ItemsDescriptions* db = RulesData() != nullptr ? RulesData()->ItemsDescriptions() : nullptr;
  if (db == nullptr) return;
  const Yal::BaseContainerItemDescription* const* description = db->Containers.TryGet(pack.GroupedContainers().front());
  if (description != nullptr && *description != nullptr) ItemsExtensions::ShowWhereToFindOrTooltip(**description);
}

// Conditions are tried in list order and the first whose requirements pass wins, so their order in
// the data matters. ShowContent switched off hides the content before any condition is checked.
const Yal::ContainerCondition* ContainersExtensions::TryGetContainerCondition(
    const Yal::ConditionContainerItemDescription& description) {
  if (!description.ShowContent) return nullptr;
  for (const auto& condition : description.Conditions) {
    if (condition != nullptr && RequirementsExtensions::Check(&condition->Requirements, nullptr, false)) {
      return condition.get();
    }
  }
  return nullptr;
}

// The result tells whether something was opened, so on false the caller can still react in its own
// way.
bool ContainersExtensions::TryToShowContent(const Yal::ConditionContainerItemDescription& description) {
  const Yal::ContainerCondition* condition = TryGetContainerCondition(description);
  if (condition == nullptr || condition->DropItems == nullptr) return false;
  const auto& items = condition->DropItems->Items;
  if (items.empty()) return false;
  // A single item gets its own where-to-find window or tooltip; two or more go together into the
  // rewards popup under the container's name and description.
  if (items.size() == 1) {
    if (items[0] == nullptr) return false;
    ItemsExtensions::ShowWhereToFindOrTooltip(*items[0]);
    return true;
  }
  Client::Hooks::RewardWindows().OpenRewardsPopup(ItemsExtensions::GetLocalizedName(description),
                                                ItemsExtensions::GetLocalizedDescription(description),
                                                *condition->DropItems);
  return true;
}

bool ContainersExtensions::ShowBuyTenLabel(const Pack* pack) { return pack != nullptr && pack->Id == PremiumBox; }

bool ContainersExtensions::IsRewardedVideo(const Pack* pack) {
  return pack != nullptr && pack->Id == RewardedVideoBoxVisual;
}

}  // namespace ArvMeta
