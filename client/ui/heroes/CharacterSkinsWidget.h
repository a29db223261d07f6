#pragma once

// The skins tab of the hero panel: the hero's skins in a row of cells, the
// chosen one previewed on the hero; owned skins are worn or taken off with
// the set-skin button, skins not owned are bought for their store price
// (one or two price elements) in game currency.

#include <cstdint>
#include <string>
#include <vector>

#include "client/app/inventory/InventoryTypes.h"
#include "client/ui/framework/ArvBaseWindow.h"
#include "client/ui/framework/ArvButton.h"
#include "client/ui/framework/ArvScroll.h"
#include "client/ui/framework/MicroPool.h"
#include "client/ui/framework/PriceDialogs.h"
#include "meta/items/HeroDescriptions.h"

namespace Client::UI {

class CharacterSelectWindow;
class CharacterSkinsWidget;

// One parameter change of a skin cell.
struct RpgParameterWidget {
  UIElement* group = nullptr;
  UIElement* icon = nullptr;
  UIElement* valueLabel = nullptr;
};

class LayoutBinder;

class CharacterSkinScrollItem final : public ArvAbstractScrollItem {
 public:
  static constexpr int32_t PARAMETER_WIDGETS = 3;
  CharacterSkinScrollItem(UIElement& content, const std::string& name);

  UIElement* equippedGroup = nullptr;
  UIElement* selectedGroup = nullptr;
  UIElement* notOwnedGroup = nullptr;
  UIElement* shardsGroup = nullptr;
  UIElement* shardsBar = nullptr;
  // The bar's width when full, as the layout gives it.
  float mShardsBarWidth = 200.0f;
  UIElement* shardsLabel = nullptr;
  UIElement* marker = nullptr;
  UIElement* icon = nullptr;
  UIElement* nameLabel = nullptr;
  std::vector<RpgParameterWidget> rpgParameterWidgets;

  void Init(CharacterSkinsWidget& widget, const Shared::CommonData::Yal::HeroItemDescription& heroDescription,
            const ArvMeta::Inventory::HeroItem* heroItem, const Shared::CommonData::Yal::HeroSkinItemDescription& skin,
            bool isSet, bool isSelected);
  const Shared::CommonData::Yal::HeroSkinItemDescription* Skin() const { return mSkin; }
  void OnItemClick(PointerEventData& e) override;
  void OnRelease() override;

 private:
  CharacterSkinsWidget* mWidget = nullptr;
  const Shared::CommonData::Yal::HeroSkinItemDescription* mSkin = nullptr;
};

class CharacterSkinsWidget final : public ArvWindowNestedWidget, public IArvScrollDataSource<CharacterSkinScrollItem> {
 public:
  using HeroItemDescription = Shared::CommonData::Yal::HeroItemDescription;
  using HeroSkinItemDescription = Shared::CommonData::Yal::HeroSkinItemDescription;

  // Builds the tab's views under `group` (hidden until the tab shows).
  // The skins part at `path` of the window's layout.
  CharacterSkinsWidget(ArvBaseWindow& window, LayoutBinder& layout, const std::string& path);

  UIElement* group = nullptr;
  ArvHorizontalScroll* scroll = nullptr;
  ArvButton* setSkinButton = nullptr;
  ArvButton* getShardsButton = nullptr;
  ArvButtonWithPrices* buyButton = nullptr;
  ArvButtonWithPrices* buyTwoPricesButton = nullptr;
  UIElement* buyMarker = nullptr;

  void SetHero(const HeroItemDescription* heroItemDescription, const ArvMeta::Inventory::HeroItem* heroItem);
  void SelectSkin(const HeroSkinItemDescription* skinItemDescription, bool selectedIndex);
  void SetVisible(bool value);
  bool Visible() const { return mShown; }
  const HeroItemDescription* HeroDescription() const { return _heroItemDescription; }
  const HeroSkinItemDescription* SelectedSkinItemDescription() const { return _selectedSkinItemDescription; }
  void SetCharacterSelectWindow(CharacterSelectWindow* window) { _characterSelectWindow = window; }
  const std::vector<const HeroSkinItemDescription*>& ScrollItemsData() const { return _scrollItemsData; }
  // Whether any skin of the hero wants the player's attention.
  static bool NeedsAttention(const HeroItemDescription& heroItemDescription);

  int32_t GetCount() override { return static_cast<int32_t>(_scrollItemsData.size()); }
  CharacterSkinScrollItem* Retain() override { return mPool.Retain(); }
  void Release(CharacterSkinScrollItem* item) override { mPool.Release(item); }
  void Refresh(CharacterSkinScrollItem& item, int32_t index) override;

  void OnWindowRetain() override;
  void OnWindowRelease() override;

  // A cell was tapped.
  void OnSkinClick(const HeroSkinItemDescription& skin);

 private:
  void RefreshButtons();
  void OnSetSkinClick();
  void OnBuyClick();
  void OnGetShardsClick();
  const ArvMeta::Inventory::HeroItem* Hero() const;

  std::vector<const HeroSkinItemDescription*> _scrollItemsData;
  const HeroItemDescription* _heroItemDescription = nullptr;
  // Held by id: an update replaces the inventory's objects.
  ArvMeta::Inventory::ItemID _heroItemId = ArvMeta::Inventory::ItemID::Invalid;
  const HeroSkinItemDescription* _selectedSkinItemDescription = nullptr;
  CharacterSelectWindow* _characterSelectWindow = nullptr;
  std::string _setSkinText;
  std::string _resetSkinText;
  bool mShown = false;
  int32_t mMade = 0;
  MicroPool<CharacterSkinScrollItem> mPool;
  ArvScrollDataProvider<CharacterSkinScrollItem> mProvider;
};

}  // namespace Client::UI
