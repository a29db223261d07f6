/*
 * The shared base class holds the perk filter, the rune list and the pooled grid cells, and four
 * final classes build on it. Each tab supplies the number of cells, the drawing of one cell and
 * the reaction to a tapped rune. The window drives a tab through Init, OnInventoryWasUpdated,
 * NeedToAskBeforeExit and Clear, and the tab's own buttons change its selection. Selections are
 * stored as ItemID values, with Invalid for an empty place, while the grid lists hold plain
 * pointers to inventory items. Such a pointer is good for the current refresh, whereas an id can
 * be kept for longer.
 */
#pragma once

// The four tabs of the runes window: runes into equipment slots, a rune
// levelled up by feeding it others, two runes merged into the next grade,
// and every rune. Each ends every action in one refresh that looks the
// items up again by id.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/ui/heroes/EquipmentWindow.h"
#include "meta/database/Prices.h"
#include "client/ui/heroes/ItemInfoWidget.h"
#include "client/ui/heroes/RuneScreens.h"

namespace Client::UI {

// A forward declaration is enough, because this header only passes the binder by reference.
class LayoutBinder;

// What the four tabs share: a main group, a perk filter row, a rune grid of
// `perRow` cells, an empty group with a title and a text, and the group
// shown with a selection.
class RuneGridWidget : public ArvWindowNestedWidget,
                       public IArvScrollDataSource<RunesWindowScrollItem>,
                       public IRunesWindowScrollItemListener,
                       public IRunesWindowWidget {
 public:
  // Valid tab indices run from 0 to 4. The index doubles as the perk id: OnRunesFilterChanged
  // hands it on as the filter, and 0 lets all perks through.
  static constexpr int32_t FILTERS = 5;
  // The page at `path` of the window's layout.
  RuneGridWidget(ArvBaseWindow& window, LayoutBinder& layout, const std::string& path, int32_t perRow);
  ~RuneGridWidget() override;

  UIElement* mainGroup = nullptr;
  UIElement* runeFilterRow = nullptr;
  std::vector<ArvButton*> runeFilterButtons;
  std::unique_ptr<ArvButtonsGroup> runeFilterGroup;
  UIElement* gridGroup = nullptr;
  ArvVerticalScroll* scroll = nullptr;
  UIElement* emptyGroup = nullptr;
  UIElement* emptyTitleLabel = nullptr;
  UIElement* emptyTextLabel = nullptr;
  UIElement* hasSelectionGroup = nullptr;

  // Both calls go straight to mPool, so a cell that is handed back can be lent out again without
  // being rebuilt.
  RunesWindowScrollItem* Retain() override { return mPool.Retain(); }
  void Release(RunesWindowScrollItem* item) override { mPool.Release(item); }
  // Empty by default; RuneEquipmentImproverWidget is the one tab here that overrides it.
  void OnSelectEquipment(const ArvMeta::Inventory::BaseEquipmentItemClient&) override {}
  // The cells bound now, in grid order.
  const std::vector<RunesWindowScrollItem*>& Cells() const { return mProvider.Data(); }
  // The runes of the last fill, as pointers to the player's items. Code that has to remember a
  // rune beyond an inventory change should keep its ItemId, as the tabs do for their selections.
  const std::vector<const ArvMeta::Inventory::RuneClientItem*>& RunesList() const { return _runesScrollItems; }
  int32_t RuneFilter() const { return _runeFilterPerkId; }
  void OnWindowRetain() override;
  // Every rune of the player whose perk passes the filter (0: all), in the
  // inventory's order, into `runes` (emptied first).
  static void CollectRunes(int32_t runeFilterPerkId, std::vector<const ArvMeta::Inventory::RuneClientItem*>& runes);

 protected:
  // Pure because each tab has something different to carry through the refill: AllRunesWidget just
  // reloads from the start, while SecondRuneImproverWidget passes its target and feed list along.
  virtual void OnRunesFilterChanged(int32_t tabIndex) = 0;
  // Every rune of the player whose perk passes the filter.
  void FillRunes();
  // SecondRuneImproverWidget passes keys such as "window/no_runes_title" here, not text that is
  // already localized.
  void ShowEmpty(bool empty, const std::string& title, const std::string& text);
  // The result can be null, so test it before setting up buttons on it.
  static RuneItemPopup* Popup();
  static void OpenPopup(RuneItemPopup* popup);
  // The count depends on the row width as well as on n. A tab's Refresh therefore has to accept an
  // index past the end of its list, which SecondRuneImproverWidget answers with an empty cell.
  int32_t GridCount(int32_t n) const { return GridCellCount(n, mPerRow); }
  void ClearGrid();

  ArvBaseWindow& mWindow;
  // Remembered so that a refill after a change of selection or inventory can repeat the current
  // filter.
  int32_t _runeFilterPerkId = 0;
  std::vector<const ArvMeta::Inventory::RuneClientItem*> _runesScrollItems;
  // The sort keys of the last refilter, kept so a warm one allocates nothing.
  std::vector<RuneItemComparer::Key> mRuneKeys;

 private:
  int32_t mPerRow;
  // Declared before mProvider because members are destroyed in reverse order: the provider goes
  // first, while the pool that its cells come from still exists.
  MicroPool<RunesWindowScrollItem> mPool;
  ArvScrollDataProvider<RunesWindowScrollItem> mProvider;
  int32_t mMade = 0;
};

// Works on one piece of equipment and the runes for its two places, 0 and 1, all three remembered
// by id. Besides the rune list of the base it keeps a list of heroes and one of equipment, and it
// has a second filter, by equipment class, next to the perk filter.
class RuneEquipmentImproverWidget final : public RuneGridWidget {
 public:
  // Position and id differ: entry 0 is 1, entry 1 is 3 and entry 5 is 2. Each id from 1 to 6
  // occurs once, so go through this table and don't use a position as the id.
  static constexpr int16_t equipmentTypeIdOrder[6] = {1, 3, 5, 4, 6, 2};
  RuneEquipmentImproverWidget(ArvBaseWindow& window, LayoutBinder& layout, const std::string& path);

  std::vector<ArvButton*> equipmentFilterButtons;
  std::unique_ptr<ArvButtonsGroup> equipmentFilterGroup;
  UIElement* equipmentFilterRow = nullptr;
  ArvButton* cancelButton = nullptr;
  ItemInfoWidget* equipmentInfoWidget = nullptr;
  std::vector<ItemInfoWidget::RpgParameterLabels> runesRpgParametersLabels;
  UIElement* descriptionLabel = nullptr;
  UIElement* autoSelectIndicator = nullptr;
  ArvButton* autoSelectButton = nullptr;
  ArvButton* applyButton = nullptr;
  UIElement* noRuneTextLabel = nullptr;
  ArvButton* rune0Button = nullptr;
  ArvButton* rune1Button = nullptr;
  UIElement* fitMark0 = nullptr;
  UIElement* fitMark1 = nullptr;
  UIElement* runeIcon0 = nullptr;
  UIElement* runeIcon1 = nullptr;

  // The full form carries both filters and a rune for each of the two places. The shorter override
  // below is the one that the window interface knows, with a single rune and no equipment class.
  void Init(int32_t equipmentFilterClassId, int32_t runeFilterPerkId, bool resetScroll,
            const ArvMeta::Inventory::BaseEquipmentItemClient* equipmentItem,
            const ArvMeta::Inventory::RuneClientItem* runeItem0, const ArvMeta::Inventory::RuneClientItem* runeItem1);
  void Init(int32_t runeFilterPerkId, bool resetScroll, const ArvMeta::Inventory::BaseEquipmentItemClient* equipmentItem,
            const ArvMeta::Inventory::RuneClientItem* runeItem) override;
  void OnInventoryWasUpdated(const std::vector<ArvMeta::UpdatedItem>& updatedItems) override;
  bool NeedToAskBeforeExit() override;
  void Clear() override;

  int32_t GetCount() override;
  void Refresh(RunesWindowScrollItem& item, int32_t index) override;
  void OnSelectEquipment(const ArvMeta::Inventory::BaseEquipmentItemClient& equipmentItem) override;
  void OnSelectRune(const ArvMeta::Inventory::RuneClientItem& runeItem) override;

  void OnEquipmentFilterChanged(int32_t tabIndex);
  void OnCancelClick();
  void OnRuneClick(int32_t slot);
  void OnAutoSelectClick();
  void OnApplyClick();
  void SelectRune(ArvMeta::Inventory::ItemID runeItemId);
  void ForceUnselect(ArvMeta::Inventory::ItemID runeItemId);
  void ForceUnselect();
  void AfterExtraction(ArvMeta::Inventory::ItemID runeItemId);

  static const ArvMeta::Inventory::RuneClientItem* RefreshSelectedRune(
      const ArvMeta::Inventory::BaseEquipmentItemClient* equipmentItem, const ArvMeta::Inventory::RuneClientItem* runeItem,
      int32_t slotIndex);
  static bool HasRunesSlots(const ArvMeta::Inventory::BaseEquipmentItemClient& equipmentItem);
  static bool HasEquipmentWithRunesSlots(const ArvMeta::Inventory::HeroItem& heroItem);
  static const ArvMeta::Inventory::BaseEquipmentItemClient* TryGetEquipmentItem(const ArvMeta::Inventory::HeroItem& heroItem,
                                                                                int32_t index);
  int32_t IndexOfSelectedRune(const ArvMeta::Inventory::RuneClientItem& runeItem) const;
  int32_t IndexOfFirstFitSlot(const ArvMeta::Inventory::RuneClientItem& runeItem) const;
  bool TryToInsert(const ArvMeta::Inventory::RuneClientItem& runeItem);
  static const ArvMeta::Inventory::RuneClientItem* GetBetterRune(const ArvMeta::Inventory::RuneClientItem* a,
                                                                 const ArvMeta::Inventory::RuneClientItem* b);
  const ArvMeta::Inventory::RuneClientItem* GetAutoSelectedRune(int32_t index,
                                                                const ArvMeta::Inventory::RuneClientItem* excluded) const;
  void InsertRune(int32_t index, const ArvMeta::Inventory::RuneClientItem* runeItem);

  const ArvMeta::Inventory::BaseEquipmentItemClient* SelectedEquipment() const;
  // The slot is 0 or 1; null means that there is no rune to show for it.
  const ArvMeta::Inventory::RuneClientItem* SelectedRune(int32_t slot) const;
  const std::vector<const ArvMeta::Inventory::HeroItem*>& HeroesList() const { return _heroesScrollItems; }
  const std::vector<const ArvMeta::Inventory::BaseEquipmentItemClient*>& FreeEquipmentList() const {
    return _equipmentScrollItems;
  }
  void OnWindowRetain() override;

 protected:
  void OnRunesFilterChanged(int32_t tabIndex) override;

 private:
  // The three selections are looked up before the body of Init starts, so Init can overwrite the
  // stored ids while it works from the items passed in.
  void Refill(bool resetScroll) {
    Init(_equipmentFilterClassId, _runeFilterPerkId, resetScroll, SelectedEquipment(), SelectedRune(0), SelectedRune(1));
  }
  int32_t _equipmentFilterClassId = 0;
  ArvMeta::Inventory::ItemID _selectedEquipmentItem = ArvMeta::Inventory::ItemID::Invalid;
  ArvMeta::Inventory::ItemID _selectedRuneItem0 = ArvMeta::Inventory::ItemID::Invalid;
  ArvMeta::Inventory::ItemID _selectedRuneItem1 = ArvMeta::Inventory::ItemID::Invalid;
  std::vector<const ArvMeta::Inventory::HeroItem*> _heroesScrollItems;
  std::vector<const ArvMeta::Inventory::BaseEquipmentItemClient*> _equipmentScrollItems;
  std::vector<ArvMeta::Inventory::ItemID> mEquipmentIds;
};

// Keeps one target rune and an ordered list of runes to feed to it. The second listener interface
// serves the feed row, whose cells report through OnSelect, while cells of the grid report through
// OnSelectRune.
class SecondRuneImproverWidget final : public RuneGridWidget, public IRuneScrollItemListener {
 public:
  SecondRuneImproverWidget(ArvBaseWindow& window, LayoutBinder& layout, const std::string& path);
  // Defined in the .cpp because FeedSource is incomplete here, and unique_ptr needs the full type
  // in order to delete it.
  ~SecondRuneImproverWidget() override;

  // The plain pointers are addresses of objects that the layout or the window hands out by
  // reference in the constructor. Only the unique_ptr members belong to this class.
  ArvButton* cancelButton = nullptr;
  ItemInfoWidget* runeInfoWidget = nullptr;
  UIElement* newParameterValueLabel = nullptr;
  UIElement* levelTitleLabel = nullptr;
  UIElement* levelValueLabel = nullptr;
  UIElement* levelFill = nullptr;
  UIElement* addedLevelFill = nullptr;
  std::unique_ptr<ArvProgressBarWidget> levelProgressBar;
  std::unique_ptr<ArvProgressBarWidget> addedLevelProgressBar;
  UIElement* barLabel = nullptr;
  UIElement* feedGroup = nullptr;
  ArvHorizontalScroll* feedScroll = nullptr;
  UIElement* maxLevelGroup = nullptr;
  UIElement* maxLevelTitleLabel = nullptr;
  UIElement* maxLevelTextLabel = nullptr;
  ArvButton* cannotApplyButton = nullptr;
  ArvButton* applyButton = nullptr;

  // A null runesItemsList drops the feed, and the address of the tab's own list keeps it. Without
  // a target the feed is dropped in either case. The two reset flags act separately on the grid
  // and on the feed row.
  void Init(int32_t runeFilterPerkId, bool resetLeftScroll, bool resetRightScroll,
            const ArvMeta::Inventory::RuneClientItem* runeItem,
            const std::vector<ArvMeta::Inventory::ItemID>* runesItemsList);
  static int32_t GetExp(const std::vector<const ArvMeta::Inventory::RuneClientItem*>& runesItems);
  void Init(int32_t runeFilterPerkId, bool resetScroll, const ArvMeta::Inventory::BaseEquipmentItemClient* equipmentItem,
            const ArvMeta::Inventory::RuneClientItem* runeItem) override;
  void OnInventoryWasUpdated(const std::vector<ArvMeta::UpdatedItem>& updatedItems) override;
  bool NeedToAskBeforeExit() override;
  void Clear() override;

  int32_t GetCount() override;
  void Refresh(RunesWindowScrollItem& item, int32_t index) override;
  void OnSelectRune(const ArvMeta::Inventory::RuneClientItem& runeItem) override;
  void OnSelect(const ArvMeta::Inventory::RuneClientItem& runeItem) override;

  void SelectAsFeed(ArvMeta::Inventory::ItemID runeItemId);
  void AskToUnselect(ArvMeta::Inventory::ItemID runeItemId);
  void AfterExtraction(ArvMeta::Inventory::ItemID runeItemId);
  void OnCancelClick();
  void OnApplyClickDisabled();
  void OnApplyClick();
  void FeedRuneWithPrice();
  void FeedRune();
  void ForceUnselect();
  Shared::CommonData::Yal::ValuePrice GetFeedPrice() const;

  // Looked up on each call, and null when no rune is chosen or the chosen one is gone. Even a
  // valid stored id therefore doesn't guarantee a target.
  const ArvMeta::Inventory::RuneClientItem* Target() const;
  const std::vector<ArvMeta::Inventory::ItemID>& FeedList() const { return _selectedRunesItemsList; }
  const std::vector<EquipmentScrollItem*>& FeedCells() const;
  void OnWindowRetain() override;
  void OnWindowShow() override;

 protected:
  void OnRunesFilterChanged(int32_t tabIndex) override;

 private:
  class FeedSource;
  // Can be shorter than the id list, since ids that no longer resolve are left out.
  std::vector<const ArvMeta::Inventory::RuneClientItem*> FeedRunes() const;
  // Hands Init the address of the member list itself; Init recognises that address and skips the
  // copy.
  void Refill(bool resetLeft, bool resetRight) {
    Init(_runeFilterPerkId, resetLeft, resetRight, Target(), &_selectedRunesItemsList);
  }
  ArvMeta::Inventory::ItemID _selectedRuneItem = ArvMeta::Inventory::ItemID::Invalid;
  std::vector<ArvMeta::Inventory::ItemID> _selectedRunesItemsList;
  std::unique_ptr<FeedSource> mFeed;
};

// Holds two chosen runes by id and has a view for each, plus a view of the result. The order of
// the two matters to callers, because SelectedRune and Init tell them apart as 0 and 1.
class SecondRuneMergerWidget final : public RuneGridWidget {
 public:
  // One chosen rune.
  struct RuneWidget {
    UIElement* equippedOnHeroGroup = nullptr;
    UIElement* heroIconImage = nullptr;
    UIElement* heroLabel = nullptr;
    // The one member that the struct owns. It makes RuneWidget movable but not copyable.
    std::unique_ptr<ItemWithLevelWidget> itemWidget;
    ArvButton* button = nullptr;
    void Init(const ArvMeta::Inventory::RuneClientItem* runeItem);
    void Clear();
  };
  SecondRuneMergerWidget(ArvBaseWindow& window, LayoutBinder& layout, const std::string& path);

  ArvButton* cancelButton = nullptr;
  RuneWidget runeWidget0;
  RuneWidget runeWidget1;
  ArvButton* resultInfoButton = nullptr;
  std::unique_ptr<ItemWithLevelWidget> resultItemWidget;
  UIElement* resultNameLabel = nullptr;
  UIElement* oldPerkIconMesh = nullptr;
  UIElement* oldPerkNameLabel = nullptr;
  UIElement* newPerkIconMesh = nullptr;
  UIElement* newPerkNameLabel = nullptr;
  UIElement* successChanceTitleLabel = nullptr;
  UIElement* successChanceValueLabel = nullptr;
  ArvButton* successChanceInfoButton = nullptr;
  ArvButton* mergeButton = nullptr;

  // Differs from the override below only in the type of the third argument. A call with two bare
  // nullptr arguments would be ambiguous, so at least the third needs a typed null.
  void Init(int32_t runeFilterPerkId, bool resetScroll, const ArvMeta::Inventory::RuneClientItem* runeItem0,
            const ArvMeta::Inventory::RuneClientItem* runeItem1);
  void Init(int32_t runeFilterPerkId, bool resetScroll, const ArvMeta::Inventory::BaseEquipmentItemClient* equipmentItem,
            const ArvMeta::Inventory::RuneClientItem* runeItem) override;
  void OnInventoryWasUpdated(const std::vector<ArvMeta::UpdatedItem>& updatedItems) override;
  bool NeedToAskBeforeExit() override;
  void Clear() override;

  int32_t GetCount() override;
  void Refresh(RunesWindowScrollItem& item, int32_t index) override;
  void OnSelectRune(const ArvMeta::Inventory::RuneClientItem& runeItem) override;

  void SelectRune(ArvMeta::Inventory::ItemID runeItemId);
  // Does the same as SelectRune and asks nothing of its own.
  void SelectRuneWithAccept(ArvMeta::Inventory::ItemID runeItemId) { SelectRune(runeItemId); }
  void ForceUnselect(ArvMeta::Inventory::ItemID runeItemId);
  void ForceUnselect();
  void OnCancelClick();
  void OnSuccessChanceClick();
  void OnResultRuneInfoClick();
  void OnMergeClick();
  void MergeRunes();
  void OnRuneWidgetClick(const ArvMeta::Inventory::RuneClientItem* runeItem);

  const ArvMeta::Inventory::RuneClientItem* SelectedRune(int32_t slot) const;
  void OnWindowRetain() override;

 protected:
  void OnRunesFilterChanged(int32_t tabIndex) override;

 private:
  const ArvMeta::Inventory::RuneClientItem* Reference() const;
  void FillResultView(ArvMeta::ItemWithCountNanoPoolObject& view, const ArvMeta::Inventory::RuneClientItem& reference) const;
  ArvMeta::Inventory::ItemID _selectedRuneItem0 = ArvMeta::Inventory::ItemID::Invalid;
  ArvMeta::Inventory::ItemID _selectedRuneItem1 = ArvMeta::Inventory::ItemID::Invalid;
};

// The plain tab: it has a filter but no selection, which is why it needs no ids, no cancel button
// and no question on leaving.
class AllRunesWidget final : public RuneGridWidget {
 public:
  static constexpr int32_t CELLS_PER_ROW = 7;
  AllRunesWidget(ArvBaseWindow& window, LayoutBinder& layout, const std::string& path);
  void Init(int32_t runeFilterPerkId, bool resetScroll);
  // The equipment and the rune are ignored, since there is no selection to put them in. The call
  // goes on to the overload with two arguments.
  void Init(int32_t runeFilterPerkId, bool resetScroll, const ArvMeta::Inventory::BaseEquipmentItemClient*,
            const ArvMeta::Inventory::RuneClientItem*) override {
    Init(runeFilterPerkId, resetScroll);
  }
  void OnInventoryWasUpdated(const std::vector<ArvMeta::UpdatedItem>& updatedItems) override;
  // With no selection there is nothing to lose, so the window may always leave this tab.
  bool NeedToAskBeforeExit() override { return false; }
  void Clear() override;
  int32_t GetCount() override;
  void Refresh(RunesWindowScrollItem& item, int32_t index) override;
  void OnSelectRune(const ArvMeta::Inventory::RuneClientItem& runeItem) override;
  void OnWindowRetain() override;

 protected:
  // A new filter means a new list, so the old scroll position is given up.
  void OnRunesFilterChanged(int32_t tabIndex) override { Init(tabIndex, true); }
};

}  // namespace Client::UI
