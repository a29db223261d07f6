#pragma once

// The equipment inventory (window 87): the equipment no hero wears, by hero
// class tabs, and the free runes on a tab of their own; a deconstruct mode
// in which the player picks items (or takes the recommended ones) for the
// deconstruction popup. The selection popup (89) lists, for one hero and
// one equipment type, the unworn pieces the hero may take and marks the
// better ones. Both read the inventory again on every refresh: an update
// replaces its objects.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "client/app/inventory/InventoryTypes.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/ui/framework/ArvBaseWindow.h"
#include "client/ui/framework/ArvButton.h"
#include "client/ui/framework/ArvScroll.h"
#include "client/ui/heroes/RuneScreens.h"
#include "client/ui/rewards/RewardElement.h"
#include "core/Event.h"

namespace Client::UI {

class RunesWindowScrollItem;
class IRunesWindowScrollItemListener;

// The main order of equipment lists. Each item's key is computed once per
// sort: the power compare runs the parameter sums.
class EquipmentItemComparer {
 public:
  struct Key {
    int32_t heroItemId = 0;
    float power = 0.0f;
    int32_t stars = 0;
    float typeOrder = 0.0f;
    int16_t typeId = 0;
    int16_t classId = 0;
    int16_t level = 0;
    int16_t descId = 0;
    int32_t itemId = 0;
    const ArvMeta::Inventory::BaseEquipmentItemClient* item = nullptr;
  };
  static Key KeyOf(const ArvMeta::Inventory::BaseEquipmentItemClient& item);
  // Negative when a comes first; the item id makes it total.
  static int32_t Compare(const Key& a, const Key& b);
  static int32_t Compare(const ArvMeta::Inventory::BaseEquipmentItemClient& a,
                         const ArvMeta::Inventory::BaseEquipmentItemClient& b);
  // Sorts `items` by their keys; `keys` is kept by the caller so that a
  // warm sort allocates nothing.
  static void Sort(std::vector<const ArvMeta::Inventory::BaseEquipmentItemClient*>& items, std::vector<Key>& keys);
};

// The order of the selection popup: power descending, stars descending,
// level, description id and item id ascending.
class EquipmentSelectionItemComparer {
 public:
  static int32_t Compare(const ArvMeta::Inventory::BaseEquipmentItemClient& a,
                         const ArvMeta::Inventory::BaseEquipmentItemClient& b);
};

class IEquipmentScrollItemListener {
 public:
  virtual ~IEquipmentScrollItemListener() = default;
  virtual void OnSelect(const ArvMeta::Inventory::BaseEquipmentItemClient& equipmentItem) = 0;
};

class IRuneScrollItemListener {
 public:
  virtual ~IRuneScrollItemListener() = default;
  virtual void OnSelect(const ArvMeta::Inventory::RuneClientItem& runeItem) = 0;
};

// One cell of an equipment grid: an equipment piece or a rune, or empty.
// It keeps the item's id and finds the item again when tapped.
class EquipmentScrollItem final : public ArvAbstractScrollItem {
 public:
  static constexpr Vec2 SIZE{180.0f, 180.0f};
  EquipmentScrollItem(UIElement& parent, const std::string& name);

  UIElement* wrapper = nullptr;
  UIElement* emptyGroup = nullptr;
  UIElement* contentGroup = nullptr;
  std::unique_ptr<ItemWithLevelWidget> itemWidget;
  UIElement* selectedMark = nullptr;
  UIElement* betterMark = nullptr;
  UIElement* newMark = nullptr;
  UIElement* newItemLabel = nullptr;

  ArvMeta::Inventory::ItemID ItemID() const { return mEquipmentItemId; }
  ArvMeta::Inventory::ItemID RuneID() const { return _runeItemId; }

  void Init(bool isEmpty, IEquipmentScrollItemListener* equipmentListener, IRuneScrollItemListener* runeListener,
            const ArvMeta::Inventory::BaseEquipmentItemClient* equipmentItem,
            const ArvMeta::Inventory::RuneClientItem* runeItem, bool isSelected, bool isBetter, bool isNew,
            bool isSmall);
  void Init(IEquipmentScrollItemListener* listener, const ArvMeta::Inventory::BaseEquipmentItemClient& equipmentItem,
            bool isSelected, bool isBetter, bool isNew, bool isSmall);
  void Init(IRuneScrollItemListener* listener, const ArvMeta::Inventory::RuneClientItem& runeItem, bool isSelected,
            bool isBetter, bool isNew, bool isSmall);
  void InitEmpty(bool isSmall);
  // The marks shown now, for tests and the tutorial.
  bool IsSelected() const;
  bool IsBetter() const;

  void OnRetain() override;
  void OnRelease() override;
  void OnItemClick(PointerEventData& e) override;

 private:
  IEquipmentScrollItemListener* _listener = nullptr;
  IRuneScrollItemListener* _runeListener = nullptr;
  ArvMeta::Inventory::ItemID mEquipmentItemId = ArvMeta::Inventory::ItemID::Invalid;
  ArvMeta::Inventory::ItemID _runeItemId = ArvMeta::Inventory::ItemID::Invalid;
};

// Cells per grid: n items fill their rows and one to two empty rows close
// the grid.
inline int32_t GridCellCount(int32_t n, int32_t perRow) { return n - (n % perRow) + 2 * perRow; }

class EquipmentWindow final : public ArvBaseWindow,
                              public IEquipmentScrollItemListener,
                              public IArvScrollDataSource<EquipmentScrollItem> {
 public:
  enum Tab : int32_t { All = 0, Runes = 5 };
  static constexpr int32_t CELLS_PER_ROW = 7;
  static constexpr int32_t TABS = 6;

  EquipmentWindow();
  ~EquipmentWindow() override;

  std::vector<ArvButton*> tabButtons;
  std::unique_ptr<ArvButtonsGroup> tabsButtonsGroup;
  ArvVerticalScroll* equipmentScroll = nullptr;
  UIElement* equipmentGroup = nullptr;
  ArvVerticalScroll* runesScroll = nullptr;
  UIElement* runesGroup = nullptr;
  ArvButton* fromInventoryToDeconstructButton = nullptr;
  ArvButton* fromDeconstructToInventoryButton = nullptr;
  UIElement* deconstructBar = nullptr;
  ArvButton* cancelDeconstructButton = nullptr;
  ArvButton* recommendedDeconstructButton = nullptr;
  ArvButton* openDeconstructWindowButton = nullptr;
  UIElement* openDeconstructCountLabel = nullptr;
  UIElement* countValueLabel = nullptr;
  ArvButton* closeButton = nullptr;

  void OnTabChange(int32_t tabIndex);
  void SwitchToRuneTab();
  void SetIsDeconstructMode(bool isDeconstructMode);
  void SetIsDeconstructModeForce(bool isDeconstructMode);
  void OnRecommendedDeconstructClick();
  void ClearAndSelectRecommendedForDeconstruction();
  void OnSelectionChanged();
  void OnOpenDeconstructWindowClick();
  void OnCustomCloseClick();
  void RefreshCount();
  static void GoToInsert(ArvMeta::Inventory::ItemID runeItemId);

  void OnSelect(const ArvMeta::Inventory::BaseEquipmentItemClient& equipmentItem) override;
  void OnSelectRune(const ArvMeta::Inventory::RuneClientItem& runeItem);

  int32_t GetCount() override;
  EquipmentScrollItem* Retain() override { return mPool.Retain(); }
  void Release(EquipmentScrollItem* item) override { mPool.Release(item); }
  void Refresh(EquipmentScrollItem& item, int32_t index) override;

  bool IsDeconstructMode() const { return _isDeconstructMode; }
  int32_t CurrentTab() const { return _previouslySelectedTabIndex; }
  const std::vector<ArvMeta::Inventory::ItemID>& Picks() const { return _equipmentToDeconstruct; }
  const std::vector<const ArvMeta::Inventory::BaseEquipmentItemClient*>& EquipmentList() const {
    return _equipmentList;
  }
  const std::vector<const ArvMeta::Inventory::RuneClientItem*>& RunesList() const { return _runesList; }
  // The equipment cells bound now, in grid order.
  const std::vector<EquipmentScrollItem*>& Cells() const { return mProvider.Data(); }
  // The grid of runes (its own source: the same window).
  class RunesSource;
  std::unique_ptr<RunesSource> runesSource;

  void Awake() override;
  void OnRetain() override;
  void OnShow() override;
  void OnHide() override;
  void OnRelease() override;

 private:
  void FillLists();
  void AskToDropPicks(std::function<void()> onOk);

  std::vector<const ArvMeta::Inventory::BaseEquipmentItemClient*> _equipmentList;
  std::vector<const ArvMeta::Inventory::RuneClientItem*> _runesList;
  std::vector<EquipmentItemComparer::Key> mKeys;
  std::vector<RuneItemComparer::Key> mRuneKeys;
  static constexpr std::array<int16_t, 5> _heroClassIdFromTabIndex{-1, 1, 2, 3, 4};
  int32_t _previouslySelectedTabIndex = 0;
  bool _firstShowAfterRetain = false;
  bool _isDeconstructMode = false;
  std::vector<ArvMeta::Inventory::ItemID> _equipmentToDeconstruct;
  MicroPool<EquipmentScrollItem> mPool;
  ArvScrollDataProvider<EquipmentScrollItem> mProvider;
  int32_t mMade = 0;
  Shared::Event<const std::vector<ArvMeta::UpdatedItem>&>::Subscription mUpdates = 0;
  bool mSubscribed = false;
};

class EquipmentSelectionPopup final : public ArvBaseWindow,
                                      public IEquipmentScrollItemListener,
                                      public IArvScrollDataSource<EquipmentScrollItem> {
 public:
  EquipmentSelectionPopup();
  ~EquipmentSelectionPopup() override;

  UIElement* titleLabel = nullptr;
  UIElement* subtitleLabel = nullptr;
  ArvVerticalScroll* equipmentScroll = nullptr;
  std::vector<ArvButton*> closeButtons;

  void Init(const ArvMeta::Inventory::HeroItem& heroItem, int16_t equipmentTypeId);
  void RefreshScroll(bool allowToClose);
  EquipmentScrollItem* SearchItem(ArvMeta::Inventory::ItemID id);
  static bool IsEquipmentChanged(ArvMeta::Inventory::ItemID oldEquippedItem, const ArvMeta::Inventory::HeroItem& newHeroItem,
                                 int16_t equipmentTypeId);
  const std::vector<const ArvMeta::Inventory::BaseEquipmentItemClient*>& EquipmentList() const { return _equipmentList; }

  void OnSelect(const ArvMeta::Inventory::BaseEquipmentItemClient& equipmentItem) override;
  int32_t GetCount() override { return static_cast<int32_t>(_equipmentList.size()); }
  EquipmentScrollItem* Retain() override { return _itemsScrollPool.Retain(); }
  void Release(EquipmentScrollItem* item) override { _itemsScrollPool.Release(item); }
  void Refresh(EquipmentScrollItem& item, int32_t index) override;

  void Awake() override;
  void OnShow() override;
  void OnHide() override;
  void OnRelease() override;

 private:
  std::vector<const ArvMeta::Inventory::BaseEquipmentItemClient*> _equipmentList;
  MicroPool<EquipmentScrollItem> _itemsScrollPool;
  ArvScrollDataProvider<EquipmentScrollItem> _scrollDataProvider;
  int32_t mMade = 0;
  ArvMeta::Inventory::ItemID _heroItemId = ArvMeta::Inventory::ItemID::Invalid;
  ArvMeta::Inventory::ItemID mEquippedItemId = ArvMeta::Inventory::ItemID::Invalid;
  int16_t _equipmentTypeId = -1;
  Shared::Event<const std::vector<ArvMeta::UpdatedItem>&>::Subscription mUpdates = 0;
  bool mSubscribed = false;
};

}  // namespace Client::UI
