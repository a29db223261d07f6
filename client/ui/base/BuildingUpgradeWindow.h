#pragma once

// What a building's next grade brings and costs (window 54, laid out in
// content/ui/screens/Base.xml), and the start of its grade-up: the
// building's picture, the unlock, the first unmet requirement that has a
// text, the time, the price on the build or upgrade button.

#include <optional>
#include <string>

#include "client/app/inventory/InventoryTypes.h"
#include "client/ui/framework/ArvBaseWindow.h"
#include "client/ui/framework/ArvButton.h"
#include "client/ui/framework/PriceDialogs.h"
#include "meta/items/ItemLevels.h"

namespace Client::UI {

class BuildingUpgradeWindow final : public ArvBaseWindow {
 public:
  BuildingUpgradeWindow();

  void Init(const ArvMeta::Inventory::BuildingItem& buildingItem);
  // The text of the first requirement of the grade, in order, that is not
  // met and has a text; none when there is none.
  static std::optional<std::string> GetFirstRequirementText(const ArvMeta::Inventory::Item& item,
                                                            const Shared::CommonData::Yal::ItemLevel& levelData);

  UIElement* iconImage = nullptr;
  UIElement* nameLabel = nullptr;
  UIElement* textLabel = nullptr;
  UIElement* unlocksGroup = nullptr;
  UIElement* unlocksTitleLabel = nullptr;
  UIElement* unlocksTextLabel = nullptr;
  UIElement* requirementsGroup = nullptr;
  UIElement* requirementsTitleLabel = nullptr;
  UIElement* requirementsTextLabel = nullptr;
  UIElement* timeGroup = nullptr;
  UIElement* timeLabel = nullptr;
  UIElement* indicatorGroup = nullptr;
  ArvButtonWithPrices* upgradeButton = nullptr;
  ArvButton* closeButton = nullptr;

  void Awake() override;
  void OnShow() override;
  void OnRelease() override;

 private:
  void OnUpgradeClick();
  const ArvMeta::Inventory::BuildingItem* Building() const;
  std::string _buildText;
  std::string _upgradeText;
  ArvMeta::Inventory::ItemID mBuildingId = ArvMeta::Inventory::ItemID::Invalid;
};

}  // namespace Client::UI
