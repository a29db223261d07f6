#pragma once

// The request sub-services the inventory and the hero rules send through:
// a hero's equipment and skin, and the quest rewards the inventory collects
// by itself. Each request goes behind the waiting spinner; the changed
// items come back as item updates, never from the reply.

#include <string>

#include "client/app/inventory/ItemsService.h"
#include "meta/models/HeroModels.h"

namespace ArvMeta::Items {

using Shared::ArvMeta::Items::ItemID;

class HeroesSubService final : public ItemsService::SubService {
 public:
  explicit HeroesSubService(ItemsService& service) : SubService(service) {}

  // The result code of the reply is not read.
  void Equip(const Shared::ArvMeta::Items::HeroItem& heroItem, ItemID equipmentId);
  void UnEquip(const Shared::ArvMeta::Items::HeroItem& heroItem, ItemID equipmentId);
  void EquipSkin(const Shared::ArvMeta::Items::HeroItem& heroItem, ItemID skinId);
  void UnEquipSkin(const Shared::ArvMeta::Items::HeroItem& heroItem);
};

class QuestsService final : public ItemsService::SubService {
 public:
  explicit QuestsService(ItemsService& service) : SubService(service) {}

  // Shows the reply's drop.
  void CollectRewards(ItemID questsListsItemId, const std::string& questId);
  void SkipQuest(ItemID questsListsItemId, const std::string& questId);
};

}  // namespace ArvMeta::Items
