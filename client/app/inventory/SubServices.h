#pragma once

// The request sub-services the inventory and the hero rules send through:
// a hero's equipment and skin, and the quest rewards the inventory collects
// by itself. Each request goes behind the waiting spinner; the changed
// items come back as item updates, never from the reply.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "client/app/inventory/ItemsService.h"
#include "meta/database/Prices.h"
#include "meta/models/ContainerModels.h"
#include "meta/models/HeroModels.h"
#include "meta/models/ItemUpdates.h"
#include "meta/models/PlayerModels.h"
#include "net/protocol/Declarations.h"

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

// Boxes: a pack's free container, containers opened, the stepped
// container, and both at once. The drop goes to the caller (the box
// screens show it their own way), the stepped container's is shown here.
class ContainersSubService final : public ItemsService::SubService {
 public:
  using DropCallback = std::function<void(const Shared::ArvMeta::ItemsDropData*)>;
  explicit ContainersSubService(ItemsService& service) : SubService(service) {}
  void CollectPack(ItemID containerBuildingId, int16_t packId, DropCallback onCompleted);
  void OpenContainers(const std::vector<Shared::ArvMeta::Items::OpenContainer>& openContainers,
                      DropCallback onCompleted);
  void OpenSteppedContainer(ItemID itemId);
  void CollectAndOpen(const std::optional<Shared::ArvMeta::Items::CollectAndOpenRequest::CollectInfo>& collectInfo,
                      const std::vector<Shared::ArvMeta::Items::OpenContainer>& containers, DropCallback onCompleted);
};

// The account: a new player name (the caller reads the status), and a
// finished tutorial stage as a one-way message without the spinner.
class AccountsSubService final : public ItemsService::SubService {
 public:
  using RenameReply = NewProtocol::IRequestSuccess<Shared::ArvMeta::RenamePlayerRequest::Response>;
  explicit AccountsSubService(ItemsService& service) : SubService(service) {}
  void Rename(const std::string& name, std::function<void(RenameReply&)> success);
  void CompleteTutorialStage(int32_t stageId);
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
