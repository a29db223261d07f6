#pragma once

// The request sub-services the inventory and the hero rules send through:
// a hero's equipment and skin, and the quest rewards the inventory collects
// by itself. Each request goes behind the waiting spinner; the changed
// items come back as item updates, never from the reply.

#include <cstdint>
#include <string>
#include <vector>

#include "client/app/inventory/ItemsService.h"
#include "meta/database/Prices.h"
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
  // The grade-up rule: Ok and OkCompleted show the items given; another
  // code is logged and shows nothing.
  void StartGradeUp(ItemID heroItemId);
  void StartLevelUp(ItemID heroItemId, ItemID buildingItemId, uint8_t slotIndex);
  // Shows the reply's drop.
  void ResetLevels(ItemID heroItemId, ItemID buildingItemId);
};

// Equipment (weapons included): grades, levels and deconstruction.
class EquipmentsSubService final : public ItemsService::SubService {
 public:
  explicit EquipmentsSubService(ItemsService& service) : SubService(service) {}
  void StartGradeUp(ItemID weaponItemId);
  void CollectGradeUp(ItemID weaponItemId, ItemID buildingItemId);
  void StartLevelUp(ItemID weaponItemId);
  void Deconstruct(const std::vector<ItemID>& itemIds);
};

class BuildingsSubService final : public ItemsService::SubService {
 public:
  explicit BuildingsSubService(ItemsService& service) : SubService(service) {}
  void StartGradeUp(ItemID buildingItemId);
  void CollectGradeUp(ItemID buildingItemId);
  void ForceCompleteGradeUp(ItemID buildingItemId, const Shared::CommonData::Yal::ValuePrice& price);
};

class QuestsService final : public ItemsService::SubService {
 public:
  explicit QuestsService(ItemsService& service) : SubService(service) {}

  // Shows the reply's drop.
  void CollectRewards(ItemID questsListsItemId, const std::string& questId);
  void SkipQuest(ItemID questsListsItemId, const std::string& questId);
};

}  // namespace ArvMeta::Items
