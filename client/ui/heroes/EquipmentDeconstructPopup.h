#pragma once

// The deconstruction popup (window 42): the equipment pieces to break down
// and the client's estimate of what comes back (the drops of every level
// and grade step reached, added up per description, and the inserted runes
// one each, sorted by description id). Confirming sends one request for
// every listed piece that is still owned; the server's drop is what the
// rewards window shows afterwards.

#include <cstdint>
#include <vector>

#include "client/app/inventory/InventoryTypes.h"
#include "client/app/inventory/ItemWithCountNanoPoolObject.h"
#include "client/app/inventory/PlayerInventory.h"
#include "core/Event.h"
#include "client/ui/framework/ArvBaseWindow.h"
#include "client/ui/framework/ArvButton.h"
#include "client/ui/framework/ArvScroll.h"
#include "client/ui/heroes/EquipmentWindow.h"
#include "client/ui/rewards/RewardElement.h"
#include "meta/items/ItemLevels.h"

namespace Client::UI {

class DeconstructWeaponPopup final : public ArvBaseWindow, public IEquipmentScrollItemListener {
 public:
  using View = ArvMeta::ItemWithCountNanoPoolObject;
  DeconstructWeaponPopup();
  ~DeconstructWeaponPopup() override;

  UIElement* headerLabel = nullptr;
  ArvHorizontalScroll* equipmentScroll = nullptr;
  UIElement* rewardsHeaderLabel = nullptr;
  ArvHorizontalScroll* rewardsScroll = nullptr;
  ArvButton* cancelButton = nullptr;
  ArvButton* confirmButton = nullptr;

  void Init(const ArvMeta::Inventory::BaseEquipmentItemClient& equipmentItem);
  void Init(const std::vector<ArvMeta::Inventory::ItemID>& equipmentItemIds);
  static void AppendDeconstructDropItems(Shared::CommonData::Yal::PtrListView<Shared::CommonData::Yal::ItemLevel> levels,
                                         int32_t currentLevel, std::vector<View*>& resultDropItems);
  static void AppendDeconstructDropItem(const Shared::CommonData::Yal::DropItem& item, std::vector<View*>& resultDropItems);
  static void AppendDeconstructRuneItem(const ArvMeta::Inventory::RuneClientItem& runeItem,
                                        std::vector<View*>& resultDropItems);
  // The preview of one piece appended to `resultDropItems` (not sorted).
  static void AppendPreview(const ArvMeta::Inventory::BaseEquipmentItemClient& equipmentItem,
                            std::vector<View*>& resultDropItems);
  static void SortPreview(std::vector<View*>& resultDropItems);
  void ClearScrollItemsList();
  void OnSelect(const ArvMeta::Inventory::BaseEquipmentItemClient& equipmentItem) override;
  void OnConfirmClick();
  static void OnCancelClick();

  const std::vector<View*>& Preview() const { return _scrollItemsList; }
  const std::vector<ArvMeta::Inventory::ItemID>& Items() const { return mEquipmentItemIds; }

  void Awake() override;
  void OnShow() override;
  void OnHide() override;

 private:
  class Rewards;
  class Pieces;
  void Rebind();
  std::vector<ArvMeta::Inventory::ItemID> mEquipmentItemIds;
  std::vector<const ArvMeta::Inventory::BaseEquipmentItemClient*> _equipmentScrollItemsList;
  std::vector<View*> _scrollItemsList;
  std::unique_ptr<Rewards> mRewards;
  std::unique_ptr<Pieces> mPieces;
  Shared::Event<const std::vector<ArvMeta::UpdatedItem>&>::Subscription mUpdates = 0;
  bool mSubscribed = false;
};

}  // namespace Client::UI
