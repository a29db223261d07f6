#pragma once

// The bank (window 32): shelf tabs, each listing the usable entries of one
// store shelf; an entry is bought for game currency, collected for free
// when its pack refilled, or earned by rewarded videos, and its view
// switches buttons, timer and mark with the player's items. The
// where-to-find popup (113) lists the usable entries of one shelf.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "client/app/inventory/PlayerInventory.h"
#include "client/ui/framework/ArvBaseWindow.h"
#include "client/ui/framework/ArvButton.h"
#include "client/ui/framework/ArvScroll.h"
#include "client/ui/framework/WindowLayouts.h"
#include "client/ui/framework/FrameworkWindows.h"
#include "client/ui/framework/MicroPool.h"
#include "client/ui/framework/PriceDialogs.h"
#include "client/ui/framework/UITime.h"
#include "client/ui/framework/ValueWidgets.h"
#include "core/Event.h"
#include "meta/buildings/ShelfDescriptions.h"
#include "meta/models/ItemUpdates.h"

namespace Client::UI {

// The localized texts of shelf entries, kept while their window is out of
// its pool (it is emptied when the window goes back), so that a warm list
// writes its cells without allocating.
class BankTexts {
 public:
  const std::string& Of(const std::string& term);
  void Clear() { mTexts.clear(); }

 private:
  std::map<std::string, std::string, std::less<>> mTexts;
};

// One shelf entry.
class BankItem final : public ArvAbstractScrollItem {
 public:
  static constexpr Vec2 SIZE{420.0f, 640.0f};

  // The free and video kinds: pack and stepped-container state, timer and mark.
  class MagicFreeBoxView final : public IUIUpdate {
   public:
    explicit MagicFreeBoxView(BankItem& item) : mItem(item) {}
    ~MagicFreeBoxView() override;
    void Init(BankItem& item);
    void Unbind();
    bool IsBound() const { return mBound; }
    // The action of the price and video buttons; false when it did not act.
    bool OnBuyButtonClick();
    void UpdateMagicFreeBoxContainer(const ArvMeta::Inventory::ContainersBuildingItem* building);
    void UpdateAdsShelfItem();
    void UIUpdate() override;
    int64_t NextTime() const { return _nextTime; }

   private:
    void Reset();
    void SetCountdown(bool on);
    void WriteTimer();
    void OnInventoryUpdated(const std::vector<ArvMeta::UpdatedItem>& items);
    BankItem& mItem;
    bool mBound = false;
    int64_t _nextTime = 0;
    ArvMeta::PlayerInventory* mInventory = nullptr;
    Shared::Event<const std::vector<ArvMeta::UpdatedItem>&>::Subscription mUpdates = 0;
  };

  // `texts`: the window's text cache (null: each text localized anew).
  BankItem(UIElement& content, const std::string& name, ArvBaseWindow& window, BankTexts* texts = nullptr);

  UIElement* titleLabel = nullptr;
  UIElement* bonusLabel = nullptr;
  UIElement* shieldCanvasGroup = nullptr;
  UIElement* shieldLabel = nullptr;
  UIElement* shieldIconImage = nullptr;
  UIElement* mainBackGradientImage = nullptr;
  UIElement* mainBackMesh = nullptr;
  UIElement* mainBackCircle = nullptr;
  UIElement* iconImage = nullptr;
  UIElement* itemDropImage = nullptr;
  UIElement* itemDropCount = nullptr;
  UIElement* timerCanvasGroup = nullptr;
  UIElement* timerTextLabel = nullptr;
  UIElement* timerValueLabel = nullptr;
  UIElement* indicatorCanvasGroup = nullptr;
  ArvButtonWithPrices* priceButton = nullptr;
  ArvButton* adsButton = nullptr;
  ArvButton* infoButton = nullptr;
  MagicFreeBoxView magicFreeBoxView;

  const Shared::CommonData::Yal::ShelfItemDescription* ShelfItem() const { return _shelfItemDescription; }
  void Init(const Shared::CommonData::Yal::ShelfItemDescription& shelfItem);
  void OnBuyButtonClick();
  void OnInfoButtonClick();
  void OnBoxWasOpenedWithAdditionals(const Shared::ArvMeta::ItemsDropData& drop);
  void OnRelease() override;

 private:
  const Shared::CommonData::Yal::ShelfItemDescription* _shelfItemDescription = nullptr;
  BankTexts* mTexts = nullptr;
  // The machines of the entry's layout (its buttons' looks).
  WindowLayouts::RowMachines mMachines;
};

class BankWindow final : public ArvBaseWindow, public IArvScrollDataSource<BankItem>, public ITabbedWindow {
 public:
  static constexpr int32_t TABS = 4;
  // The shelf of each tab (tab 0 has none).
  static constexpr std::array<int16_t, TABS + 1> SHELF_OF_TAB{-1, 0, 2, 5, 7};

  struct ShelfItemsComparer {
    bool operator()(const Shared::CommonData::Yal::ShelfItemDescription* a,
                    const Shared::CommonData::Yal::ShelfItemDescription* b) const;
  };

  BankWindow();
  ~BankWindow() override;

  std::unique_ptr<ArvButtonsGroup> tabsButtonsGroup;
  std::vector<ArvButton*> tabButtons;
  ArvHorizontalScroll* scroll = nullptr;
  UIElement* softIndicatorCanvasGroup = nullptr;
  UIElement* boxesIndicatorCanvasGroup = nullptr;
  ArvButton* closeButton = nullptr;

  static int32_t GetTabIndex(int32_t shelfIndex) { return shelfIndex; }
  static int32_t GetShelfIndex(int32_t tabIndex) { return tabIndex; }
  int32_t SelectedTabIndex() const { return tabsButtonsGroup->SelectedIndex(); }
  void OnTabChange(int32_t tab);
  void RefreshBoosterIndicator(int32_t tab, UIElement& indicatorCanvasGroup);
  const std::vector<const Shared::CommonData::Yal::ShelfItemDescription*>& ShelfItems() const { return _shelfItems; }
  // The list's item showing the entry; null when it is not in view.
  BankItem* FindItem(const Shared::CommonData::Yal::ShelfItemDescription& entry);

  void ForceSelectTab(int32_t tab) override;

  int32_t GetCount() override { return static_cast<int32_t>(_shelfItems.size()); }
  BankItem* Retain() override { return mPool.Retain(); }
  void Release(BankItem* item) override { mPool.Release(item); }
  void Refresh(BankItem& item, int32_t index) override;

  void Awake() override;
  void OnShow() override;
  void OnHide() override;
  void OnRelease() override;

 private:
  const Shared::CommonData::Yal::ShelfDescription* ShelfOfTab(int32_t tab) const;
  void OnInventoryUpdated(const std::vector<ArvMeta::UpdatedItem>& items);
  void Unsubscribe();

  std::vector<const Shared::CommonData::Yal::ShelfItemDescription*> _shelfItems;
  // The tab's entries with their shelf places: sorted in place, the places
  // break ties as a stable sort would, without its scratch buffer.
  std::vector<std::pair<const Shared::CommonData::Yal::ShelfItemDescription*, size_t>> mSorting;
  BankTexts mTexts;
  MicroPool<BankItem> mPool;
  ArvScrollDataProvider<BankItem> mProvider;
  int32_t mMade = 0;
  ArvMeta::PlayerInventory* mInventory = nullptr;
  Shared::Event<const std::vector<ArvMeta::UpdatedItem>&>::Subscription mUpdates = 0;
};

// The where-to-find popup (113).
class BankPopup final : public ArvBaseWindow, public IArvScrollDataSource<BankItem>, public IWhereToFindTarget {
 public:
  struct ElementData {
    const Shared::CommonData::Yal::ShelfItemDescription* shelfItemDescription = nullptr;
    bool isShelfItem = true;
  };

  BankPopup();
  ~BankPopup() override;

  UIElement* titleLabel = nullptr;
  UIElement* subtitleLabel = nullptr;
  ArvButton* closeButton = nullptr;
  ArvHorizontalScroll* scroll = nullptr;

  void InitWithWhereToFindItemOnShelf(const Shared::CommonData::Yal::WhereToFindItemOnShelf& entry);
  void RefreshElementsData();
  const std::vector<ElementData>& Elements() const { return _elementsData; }
  void ShowWhereToFindEntry(const Shared::CommonData::Yal::WhereToFindItem& entry) override;

  int32_t GetCount() override { return static_cast<int32_t>(_elementsData.size()); }
  BankItem* Retain() override { return mPool.Retain(); }
  void Release(BankItem* item) override { mPool.Release(item); }
  void Refresh(BankItem& item, int32_t index) override;

  void Awake() override;
  void OnShow() override;
  void OnHide() override;
  void OnRelease() override;

 private:
  void Unsubscribe();
  std::vector<ElementData> _elementsData;
  BankTexts mTexts;
  MicroPool<BankItem> mPool;
  ArvScrollDataProvider<BankItem> mProvider;
  int32_t mMade = 0;
  ArvMeta::PlayerInventory* mInventory = nullptr;
  Shared::Event<const std::vector<ArvMeta::UpdatedItem>&>::Subscription mUpdates = 0;
};

}  // namespace Client::UI
