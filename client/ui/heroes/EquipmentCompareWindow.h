#pragma once

// One equipment item and what can be done with it: the compare window (88)
// beside what a chosen hero wears in the same slot, with equip or exchange,
// unequip, deconstruct or buy; the info window (96) that only shows an
// item view; and the item popup (86) of an owned piece, worn or lying in
// the inventory. Callbacks keep item ids and look the items up again.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/app/inventory/InventoryTypes.h"
#include "client/app/inventory/ItemWithCountNanoPoolObject.h"
#include "client/ui/framework/ArvBaseWindow.h"
#include "client/ui/framework/ArvButton.h"
#include "client/ui/framework/PriceDialogs.h"
#include "client/ui/heroes/HeroesSelectionWindow.h"
#include "client/ui/heroes/ItemInfoWidget.h"
#include "meta/items/StoreDescriptions.h"

namespace Client::UI {

class EquipmentCompareWindow final : public ArvBaseWindow, public IHeroesSelectionWindowListener {
 public:
  using View = ArvMeta::ItemWithCountNanoPoolObject;
  EquipmentCompareWindow();
  ~EquipmentCompareWindow() override;

  UIElement* heroesGroup = nullptr;
  // The hero list with one slot: the chosen hero is the one in it.
  HeroesSelectionWindow* heroesSelectionWindow = nullptr;
  UIElement* withoutItemGroup = nullptr;
  UIElement* heroWithoutItemLabel = nullptr;
  UIElement* withItemGroup = nullptr;
  ItemInfoWidget* heroItemInfoWidget = nullptr;
  ItemInfoWidget* anotherItemInfoWidget = nullptr;
  ArvButton* deconstructButton = nullptr;
  ArvButton* removeButton = nullptr;
  ArvButton* exchangeButton = nullptr;
  ArvButtonWithPrices* buyButton = nullptr;
  std::vector<ArvButton*> closeButtons;
  Color betterParameterColor{105, 255, 70, 255};
  Color equalParameterColor{255, 255, 255, 255};
  Color worseParameterColor{255, 97, 107, 255};

  void Init(const ArvMeta::Inventory::BaseEquipmentItemClient& equipmentItem,
            const ArvMeta::Inventory::HeroItem* preselectionHeroItem, bool showHeroesList);
  void Init(const View& itemWithCount, const ArvMeta::Inventory::HeroItem* preselectionHeroItem, bool showHeroesList,
            const Shared::CommonData::Yal::Price* price, std::function<void()> onBuyClick);
  bool HeroFilter(const ArvMeta::Inventory::HeroItem& heroItem) override;
  // False when the hero is the chosen one already.
  bool OnHeroClick(const ArvMeta::Inventory::HeroItem& heroItem) override;
  void OnSelectionChanged() override;
  void RefreshAnotherItemInfo(const ArvMeta::Inventory::HeroItem* selectedHeroItem);
  void CompareParameters();
  void SetRequirement();
  void OnDeconstructClick();
  void OnRemoveClick();
  void OnExchangeClick();
  void OnBuyClick();

  const ArvMeta::Inventory::HeroItem* ChosenHero() const;

  void Awake() override;
  void OnRetain() override;
  void OnShow() override;
  void OnHide() override;
  void OnRelease() override;

 private:
  const ArvMeta::Inventory::BaseEquipmentItemClient* OwnedItem() const;
  ArvMeta::Inventory::ItemID mEquipmentItemId = ArvMeta::Inventory::ItemID::Invalid;
  View* _itemWithCount = nullptr;
  std::optional<Shared::CommonData::Yal::ValuePrice> _price;
  std::function<void()> _onBuyClick;
  ArvMeta::Inventory::ItemID mPreselectionHeroItemId = ArvMeta::Inventory::ItemID::Invalid;
  bool _showHeroesList = false;
  // The one slot handed to the hero list.
  std::vector<std::unique_ptr<ArvMeta::Inventory::HeroSlotClient>> _slots;
  std::string _exchangeText;
  std::string _equipText;
  Shared::Event<const std::vector<ArvMeta::UpdatedItem>&>::Subscription mUpdates = 0;
  bool mSubscribed = false;
};

class EquipmentInfoWindow final : public ArvBaseWindow {
 public:
  using View = ArvMeta::ItemWithCountNanoPoolObject;
  EquipmentInfoWindow();
  ~EquipmentInfoWindow() override;
  ItemInfoWidget* itemInfoWidget = nullptr;
  std::vector<ArvButton*> closeButtons;
  void Init(const View& itemWithCount);
  void Awake() override;
  void OnShow() override;
  void OnHide() override;

 private:
  View* _itemWithCount = nullptr;
};

class EquipmentItemPopup final : public ArvBaseWindow {
 public:
  static constexpr int32_t MAX_SHOWN_COUNT = 99;
  EquipmentItemPopup();
  ItemInfoWidget* itemInfoWidget = nullptr;
  ArvButton* removeButton = nullptr;
  UIElement* exchangeIndicator = nullptr;
  ArvButton* exchangeButton = nullptr;
  ArvButton* deconstructButton = nullptr;
  ArvButton* equipButton = nullptr;
  ArvButton* editRunesButton = nullptr;
  std::vector<ArvButton*> closeButtons;
  UIElement* countIndicator = nullptr;
  UIElement* countIndicatorLabel = nullptr;

  void InitWithHeroEquipment(const ArvMeta::Inventory::HeroItem& heroItem,
                             const ArvMeta::Inventory::BaseEquipmentItemClient& equipmentItem);
  void InitWithPlayerEquipment(const ArvMeta::Inventory::BaseEquipmentItemClient& equipmentItem);
  void ShowEditRunesButton();
  void OnRemoveClick();
  void OnExchangeClick();
  void OnDeconstructClick();
  void OnEquipClick();
  void OnEditRunesClick();

  void Awake() override;
  void OnRetain() override;
  void OnShow() override;
  void OnRelease() override;

 private:
  ArvMeta::Inventory::ItemID _heroItemId = ArvMeta::Inventory::ItemID::Invalid;
  ArvMeta::Inventory::ItemID mEquipmentItemId = ArvMeta::Inventory::ItemID::Invalid;
};

// The equipment and rune windows in the catalogue, the tooltip's detail
// windows and the rules' window interfaces.
struct EquipmentScreens {
  static void RegisterTemplates();
  static void Install();
  static void Uninstall();
};

}  // namespace Client::UI
