#pragma once

// The boxes: the containers building's pack states, the pack descriptions
// of its current stage, the owned containers of a pack, how many to open
// at once, the store items that sell a pack, and what a condition
// container can give.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "client/app/inventory/InventoryTypes.h"
#include "meta/buildings/ContainerDescriptions.h"
#include "meta/buildings/ShelfDescriptions.h"
#include "meta/items/StoreDescriptions.h"

namespace ArvMeta {

class ContainersExtensions {
 public:
  using Pack = Shared::CommonData::Yal::ContainersPackDescription;
  using PackClient = Shared::ArvMeta::Items::ContainerPackClient;
  using OpenContainer = Shared::ArvMeta::Items::OpenContainer;

  static bool FreeReadyToCollect(const PackClient& containerPackClient);
  static const PackClient* GetContainersPackClient(const Inventory::ContainersBuildingItem& building, const Pack& pack);
  static const PackClient* GetContainersPackClient(const Inventory::ContainersBuildingItem& building, int16_t packId);
  // Only a free shelf item names a pack.
  static const PackClient* GetContainersPackClient(const Inventory::ContainersBuildingItem& building,
                                                   const Shared::CommonData::Yal::ShelfItemDescription& shelfItem);
  static const Pack* GetContainersPackDescription(const Inventory::ContainersBuildingItem& building,
                                                  const Shared::CommonData::Yal::ShelfItemDescription& shelfItem);
  static const Pack* TryGetContainersPackDescription(const Inventory::ContainersBuildingItem& building,
                                                     const PackClient& containerPackClient);
  static const Pack* TryGetContainersPackDescription(const Inventory::ContainersBuildingItem& building, int32_t packId);
  // Owned containers of the pack, plus one for a free container waiting.
  static int32_t CountContainers(const Pack& pack);
  static const Inventory::ContainerItem* GetOneContainer(const Pack& pack);
  // Owned stacks in pack order up to `maxContainersCount` in all; none
  // when nothing is owned.
  static std::optional<std::vector<OpenContainer>> TryGetOpenContainers(const Pack& pack, int32_t maxContainersCount);
  static std::string GetLocalizedName(const Pack& pack);
  static const Shared::CommonData::Yal::StoreItemDescription* GetOneStoreItemDescription(const Pack& pack);
  static const Shared::CommonData::Yal::StoreItemDescription* GetManyStoreItemDescription(const Pack& pack);
  static void TryShowWhereToFind(const Pack& pack);
  static const Shared::CommonData::Yal::ContainerCondition* TryGetContainerCondition(
      const Shared::CommonData::Yal::ConditionContainerItemDescription& description);
  static bool TryToShowContent(const Shared::CommonData::Yal::ConditionContainerItemDescription& description);
  static bool ShowBuyTenLabel(const Pack* pack);
  static bool IsRewardedVideo(const Pack* pack);
};

}  // namespace ArvMeta
