#pragma once

// The craft building's screens: the hero and equipment type choice (98)
// and the order window (99) that lists the orders of the type, starts one
// for its price, follows its progress, speeds it up, collects or re-rolls
// the result. Orders a higher grade offers fill the places the current
// grade leaves empty and are shown as not available.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/app/inventory/CraftBuildingExtensions.h"
#include "client/app/inventory/InventoryTypes.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/ui/framework/ArvBaseWindow.h"
#include "client/ui/framework/ArvButton.h"
#include "client/ui/framework/PriceDialogs.h"
#include "client/ui/framework/UIColors.h"
#include "client/ui/framework/UITime.h"
#include "client/ui/framework/ValueWidgets.h"
#include "client/ui/heroes/HeroesSelectionWindow.h"
#include "core/Event.h"

namespace Client::UI {

class CraftOrderSelectionWindow;

// One order of the list (or the crafted item once the order is done).
class CraftOrderScrollItem {
 public:
  static constexpr Color selectedColor = FromPacked(0xFDFF32FFu);
  static constexpr Color deselectedColor = FromPacked(0x00000000u);

  CraftOrderScrollItem(UIElement& parent, const std::string& name, Vec2 anchor);
  void Init(const ArvMeta::CraftBuildingExtensions::Order& order, bool isSelected, bool isAvailable);
  void Init(const Shared::CommonData::Yal::DropItem* generatedDrop, bool isSelected);
  void SetWindow(CraftOrderSelectionWindow* window) { _window = window; }
  void OnClick();

  UIElement* root = nullptr;
  UIElement* selectionImage = nullptr;
  UIElement* levelLabel = nullptr;
  UIElement* noLevelImage = nullptr;
  std::vector<UIElement*> borderGraphics;
  std::vector<UIElement*> backGraphics;
  UIElement* orderImage = nullptr;
  UIElement* classIconMesh = nullptr;
  UIElement* itemGroup = nullptr;
  UIElement* itemLabel = nullptr;
  const ArvMeta::CraftBuildingExtensions::Order* Order() const { return _craftOrderDescription; }

 private:
  CraftOrderSelectionWindow* _window = nullptr;
  const ArvMeta::CraftBuildingExtensions::Order* _craftOrderDescription = nullptr;
};

class CraftHeroSelectionWindow final : public ArvBaseWindow {
 public:
  static constexpr int16_t LEVEL_RANGE_EQUIPMENT_TYPE = 1;
  struct EquipmentTypeButton {
    int16_t equipmentItemType = 0;
    ArvButton* button = nullptr;
  };

  CraftHeroSelectionWindow();
  // The listener answers of the hero row: a busy hero is refused; the
  // clicked hero leaves slot 0 or takes it. Always false: the row does not
  // toggle it itself.
  bool OnHeroClick(const ArvMeta::Inventory::HeroItem& hero);
  void OnSelectionChanged();
  bool HeroFilter(const ArvMeta::Inventory::HeroItem&) const { return true; }
  void OnOrderClick(const Shared::CommonData::Yal::EquipmentTypeDescription& equipmentType);
  ArvMeta::Inventory::ItemID SelectedHero() const { return mSlot; }
  // The hero shown in hero cell `index`; invalid for an empty cell.
  ArvMeta::Inventory::ItemID HeroCell(size_t index) const { return heroesRow->Cell(index); }

  UIElement* headerLabel = nullptr;
  UIElement* heroClassDescriptionLabel = nullptr;
  UIElement* craftDescriptionLabel = nullptr;
  UIElement* craftLevelLabel = nullptr;
  UIElement* heroClassHeaderLabel = nullptr;
  UIElement* heroClassLabel = nullptr;
  UIElement* chooseItemTypeLabel = nullptr;
  UIElement* heroClassIconMesh = nullptr;
  UIElement* emptyHeroGroup = nullptr;
  UIElement* selectedHeroGroup = nullptr;
  ArvButton* closeButton = nullptr;
  std::unique_ptr<HeroButtonsRow> heroesRow;
  std::vector<EquipmentTypeButton> equipmentTypeButtons;

  void Awake() override;
  void OnRetain() override;
  void OnShow() override;
  void OnRelease() override;

 private:
  void RefreshHeroes();
  ArvMeta::Inventory::ItemID mSlot = ArvMeta::Inventory::ItemID::Invalid;
};

class CraftOrderSelectionWindow final : public ArvBaseWindow, public IUIUpdate {
 public:
  static constexpr int32_t ORDER_CELLS = 6;
  static constexpr const char* SPEEDUP_PLACEMENT = "craft_speedup";
  static constexpr int32_t SPEEDUP_PLACEMENT_INDEX = 7;
  static constexpr int32_t REROLL_PLACEMENT_INDEX = 6;
  using Order = ArvMeta::CraftBuildingExtensions::Order;
  // The equipment type an order makes; -1 when its type is unknown.
  using EquipmentTypeOf = std::function<int16_t(const Order&)>;

  struct ResourceWidget {
    int16_t itemDescriptionId = -1;
    ArvButton* button = nullptr;
    UIElement* iconImage = nullptr;
    UIElement* countLabel = nullptr;
  };

  CraftOrderSelectionWindow();

  void Init(const Shared::CommonData::Yal::EquipmentTypeDescription& equipmentType,
            const ArvMeta::Inventory::HeroItem& hero);
  // From the order in progress and its hero.
  void Init();
  void SelectOrder(const Order* order);
  const Order* SelectedOrder() const { return _selectedCraftOrderDescription; }
  const std::vector<const Order*>& Orders() const { return _orders; }

  // Position k holds the k-th order of the equipment type from the lowest
  // grade at or above `currentGrade` that offers a k-th one.
  static std::vector<const Order*> BuildOrderList(const Shared::CommonData::Yal::CraftBuildingItemDescription& building,
                                                  int32_t currentGrade, int16_t equipmentTypeId,
                                                  const EquipmentTypeOf& equipmentTypeOf);

  std::vector<ResourceWidget> resourcesWidgets;
  UIElement* selectionGroup = nullptr;
  UIElement* headerSelectionLabel = nullptr;
  std::vector<CraftOrderScrollItem> ordersScroll;
  UIElement* requirementGroup = nullptr;
  UIElement* requirementTextLabel = nullptr;
  UIElement* requirementValueLabel = nullptr;
  ArvButton* startDisabledButton = nullptr;
  UIElement* canStartGroup = nullptr;
  UIElement* timeHeaderLabel = nullptr;
  UIElement* timeValueLabel = nullptr;
  ArvButtonWithPrices* startButton = nullptr;
  UIElement* inProcessGroup = nullptr;
  UIElement* headerProcessLabel = nullptr;
  std::unique_ptr<CraftOrderScrollItem> selectedOrdersScrollItem;
  UIElement* timerHeaderLabel = nullptr;
  UIElement* heroIconImage = nullptr;
  std::unique_ptr<TimerWidget> timerWidget;
  ArvButtonWithPrices* speedUpButton = nullptr;
  ArvButton* rewardedVideoSpeedUpButton = nullptr;
  ArvButton* collectButton = nullptr;
  UIElement* rewardedVideoGroup = nullptr;
  UIElement* rewardedVideoLabel = nullptr;
  ArvButton* rewardedVideoButton = nullptr;
  ArvButton* backButton = nullptr;
  UIElement* nameLabel = nullptr;

  void Awake() override;
  void OnRetain() override;
  void OnShow() override;
  void OnHide() override;
  void OnRelease() override;
  void UIUpdate() override;

  void OnStartClick();
  void OnCollectClick();
  void OnSpeedUpClick();
  void OnCustomCloseClick();

 private:
  void SetBuilding(const ArvMeta::Inventory::CraftBuildingClientItem& building);
  void RefreshResources();
  void RefreshList();
  void ForceStart();
  void OnStartForce();
  void OnStartDisabledClick();
  std::string RequirementText(const Order& order) const;
  const ArvMeta::Inventory::CraftBuildingClientItem* Building() const;

  std::vector<const Order*> _orders;
  std::string _heroClassMesh;
  std::string _rewardedVideoSpeedUpButtonText;
  const Shared::CommonData::Yal::EquipmentTypeDescription* _equipmentTypeDescription = nullptr;
  ArvMeta::Inventory::ItemID _heroItem = ArvMeta::Inventory::ItemID::Invalid;
  const Order* _selectedCraftOrderDescription = nullptr;
  bool mRunning = false;
  Shared::Event<const std::vector<ArvMeta::UpdatedItem>&>::Subscription mUpdates = 0;
  bool mSubscribed = false;
};

struct CraftScreens {
  static void RegisterTemplates();
};

}  // namespace Client::UI
