/*
 * Keeps a filtered, sorted list of the player's runes and feeds it to a scrolling grid, with a
 * shared base class and one concrete grid for the whole rune inventory. Init collects the runes
 * that pass the perk filter, sorts them and then refreshes the scroll list, whose cells are filled
 * by index from _runesScrollItems. That vector holds borrowed inventory pointers, so it is rebuilt
 * when an update touches runes and emptied when the grid is cleared. Choosing a rune fills a
 * popup, picks its buttons and opens it last.
 */
#include "client/ui/heroes/RuneWidgets.h"
#include "client/ui/heroes/RuneWidgetsSupport.h"

namespace Client::UI {

using namespace RuneWidgetsSupport;

// ---- RuneGridWidget

RuneGridWidget::RuneGridWidget(ArvBaseWindow& window, LayoutBinder& layout, const std::string& path, int32_t perRow)
    : mWindow(window),
      mPerRow(perRow),
      mPool([this] { return std::make_unique<RunesWindowScrollItem>(scroll->content(), "rune" + std::to_string(mMade++)); }),
      mProvider(this) {
  // clear() keeps a vector's capacity, so refills of up to 64 runes need no reallocation.
  _runesScrollItems.reserve(64);
  mainGroup = &layout.Element(path);
  runeFilterRow = &layout.Element(path + "/runeFilter");
  for (int32_t i = 0; i < FILTERS; ++i) runeFilterButtons.push_back(&layout.Button(path + "/runeFilter/filter" + std::to_string(i)));
  runeFilterGroup = std::make_unique<ArvButtonsGroup>(runeFilterButtons);
  runeFilterGroup->selectedIndexWasChanged.Add([this](int32_t index) { OnRunesFilterChanged(index); });
  gridGroup = &layout.Element(path + "/grid");
  // The pool's factory lambda reads scroll when it makes a cell, so no cell may be requested
  // before this assignment.
  scroll = &layout.VerticalList(path + "/grid");
  scroll->dataProvider = &mProvider;
  emptyGroup = &layout.Element(path + "/empty");
  emptyTitleLabel = &layout.Element(path + "/empty/title");
  emptyTextLabel = &layout.Element(path + "/empty/text");
  hasSelectionGroup = &layout.Element(path + "/selection");
  HelperExtension::SetVisible(*mainGroup, false);
}

RuneGridWidget::~RuneGridWidget() = default;

void RuneGridWidget::OnWindowRetain() {
  // Button 0 means no filter, and button i above 0 is captioned by perk id i. Button order and
  // perk ids must stay in step.
  runeFilterButtons.front()->SetCaption(HelperExtension::Localize("window/all_equipment"));
  for (size_t i = 1; i < runeFilterButtons.size(); ++i) {
    runeFilterButtons[i]->SetCaption(HelperExtension::Localize("rune_perk/" + std::to_string(i)));
  }
}

// Perk id 0 turns the filter off. The output is emptied first, so a missing inventory gives an
// empty list instead of stale pointers.
void RuneGridWidget::CollectRunes(int32_t runeFilterPerkId, std::vector<const RuneClientItem*>& runes) {
  runes.clear();
  ArvMeta::PlayerInventory* inventory = ArvMeta::RulesInventory();
  if (inventory == nullptr) return;
  for (const auto& entry : inventory->Runes) {
    const RuneClientItem* rune = entry.second;
    if (rune == nullptr) continue;
    if (runeFilterPerkId != 0 && RwPerkOf(*rune) != runeFilterPerkId) continue;
    runes.push_back(rune);
  }
}

void RuneGridWidget::FillRunes() { CollectRunes(_runeFilterPerkId, _runesScrollItems); }

void RuneGridWidget::ShowEmpty(bool empty, const std::string& title, const std::string& text) {
  HelperExtension::SetVisibleAndInteractable(*emptyGroup, empty, empty);
  HelperExtension::SetVisible(*hasSelectionGroup, !empty);
  if (empty) {
    HelperExtension::SetText(emptyTitleLabel, HelperExtension::Localize(title));
    HelperExtension::SetText(emptyTextLabel, HelperExtension::Localize(text));
  }
}

RuneItemPopup* RuneGridWidget::Popup() {
  ArvWindowManager* m = ArvWindowManager::Instance();
  return m != nullptr ? m->Get<RuneItemPopup>(WindowList::RuneItemPopup) : nullptr;
}

void RuneGridWidget::OpenPopup(RuneItemPopup* popup) {
  if (ArvWindowManager* m = ArvWindowManager::Instance(); m != nullptr && popup != nullptr) m->ProcessOpen(popup);
}

void RuneGridWidget::ClearGrid() {
  HelperExtension::SetVisible(*mainGroup, false);
  _runeFilterPerkId = 0;
  _runesScrollItems.clear();
  scroll->ClearCells();
}

// ---- AllRunesWidget

AllRunesWidget::AllRunesWidget(ArvBaseWindow& window, LayoutBinder& layout, const std::string& path)
    : RuneGridWidget(window, layout, path, CELLS_PER_ROW) {}

void AllRunesWidget::OnWindowRetain() {
  RuneGridWidget::OnWindowRetain();
  HelperExtension::SetText(emptyTitleLabel, HelperExtension::Localize("window/no_runes_title"));
  HelperExtension::SetText(emptyTextLabel, HelperExtension::Localize("window/no_runes_text"));
}

void AllRunesWidget::Init(int32_t runeFilterPerkId, bool resetScroll) {
  HelperExtension::SetVisible(*mainGroup, true);
  _runeFilterPerkId = runeFilterPerkId;
  // A perk id without a button leaves the highlighted button as it was, yet the list below is
  // still filtered by that id.
  if (runeFilterPerkId >= 0 && runeFilterPerkId < FILTERS) runeFilterGroup->Select(runeFilterPerkId, true, false);
  FillRunes();
  // Sorting has to come before the refresh, because cells look up their rune by position.
  RuneItemComparer::Sort(_runesScrollItems, mRuneKeys);
  scroll->RefreshVisible(resetScroll);
  const bool empty = _runesScrollItems.empty();
  HelperExtension::SetVisibleAndInteractable(*emptyGroup, empty, empty);
  HelperExtension::SetVisible(*gridGroup, !empty);
  HelperExtension::SetVisible(*hasSelectionGroup, false);
  // SecondRunesWindow::Init asks for the indicator state after this method returns, so its tab
  // mark takes the removal into account.
  RunesExtensions::RemoveIndicator();
}

// A rebuild after an update keeps the current filter and passes false for resetScroll.
void AllRunesWidget::OnInventoryWasUpdated(const std::vector<ArvMeta::UpdatedItem>& updatedItems) {
  if (RwHasRuneKind(updatedItems)) Init(_runeFilterPerkId, false);
}

void AllRunesWidget::Clear() { ClearGrid(); }

int32_t AllRunesWidget::GetCount() { return GridCount(static_cast<int32_t>(_runesScrollItems.size())); }

void AllRunesWidget::Refresh(RunesWindowScrollItem& item, int32_t index) {
  // An index past the last rune belongs to a cell without a rune, which shows just the empty
  // background.
  if (index < 0 || static_cast<size_t>(index) >= _runesScrollItems.size()) {
    item.InitEmpty(true);
    return;
  }
  const RuneClientItem& rune = *_runesScrollItems[static_cast<size_t>(index)];
  item.Init(this, nullptr, nullptr, &rune, false, false, false, false, false, false, RunesExtensions::IsNew(rune),
            RunesExtensions::IsMaxLevel(rune));
}

void AllRunesWidget::OnSelectRune(const RuneClientItem& runeItem) {
  RuneItemPopup* popup = Popup();
  if (popup == nullptr) return;
  // This call ends by hiding the popup's buttons, so it must come before the Show calls below.
  popup->InitByRuneItem(runeItem);
  if (IsInserted(runeItem)) {
    popup->ShowLeftImproveButton();
    popup->ShowRightExtractButton(nullptr);
  } else {
    popup->ShowCenterImproveButton();
  }
  OpenPopup(popup);
}

}  // namespace Client::UI
