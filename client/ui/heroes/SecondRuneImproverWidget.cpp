/*
 * Lets the player pick a target rune, gather feed runes for it and send both to the rune service.
 * The first tap in the grid leads to a popup for choosing the target; after that, taps add free
 * runes to the feed. Adding, removing and cancelling end in the long Init, which cleans the feed
 * list, refills the grid and previews the new level. Applying runs from OnApplyClick through an
 * optional grade warning and a price check to FeedRune, and each stage looks the runes up again.
 * FeedSource draws the feed row directly from the widget's id list, so that list must be final
 * before the row is refreshed.
 */
#include "client/ui/heroes/RuneWidgets.h"
#include "client/ui/heroes/RuneWidgetsSupport.h"

namespace Client::UI {

using namespace RuneWidgetsSupport;

// ---- SecondRuneImproverWidget

class SecondRuneImproverWidget::FeedSource final : public IArvScrollDataSource<EquipmentScrollItem> {
 public:
  // The factory reads widget.feedScroll when it makes a cell, so the widget has to set feedScroll
  // before the first cell is requested. The counter gives the cells distinct names: feed0, feed1
  // and so on.
  explicit FeedSource(SecondRuneImproverWidget& w)
      : widget(w),
        pool([this] { return std::make_unique<EquipmentScrollItem>(widget.feedScroll->content(), "feed" + std::to_string(made++)); }),
        provider(this) {}
  SecondRuneImproverWidget& widget;
  MicroPool<EquipmentScrollItem> pool;
  ArvScrollDataProvider<EquipmentScrollItem> provider;
  int32_t made = 0;
  // Leaves at least one empty place after the chosen runes and never shows fewer than 5 cells: 0
  // to 4 runes give 5 cells, 5 runes give 6.
  int32_t GetCount() override { return std::max(static_cast<int32_t>(widget._selectedRunesItemsList.size()) + 1, 5); }
  EquipmentScrollItem* Retain() override { return pool.Retain(); }
  void Release(EquipmentScrollItem* item) override { pool.Release(item); }
  void Refresh(EquipmentScrollItem& item, int32_t index) override {
    // Two cases end in an empty cell: an index past the chosen runes, and an id whose rune is
    // gone.
    const RuneClientItem* rune = index >= 0 && static_cast<size_t>(index) < widget._selectedRunesItemsList.size()
                                     ? ItemIdExtensions::TryGetRuneItem(widget._selectedRunesItemsList[static_cast<size_t>(index)])
                                     : nullptr;
    if (rune != nullptr) {
      item.Init(&widget, *rune, false, false, false, false);
    } else {
      item.InitEmpty(false);
    }
  }
};

SecondRuneImproverWidget::SecondRuneImproverWidget(ArvBaseWindow& window, LayoutBinder& layout, const std::string& path)
    : RuneGridWidget(window, layout, path, 4) {
  // All parts of this tab sit below this prefix, so for the path "p" the cancel button is looked
  // up as "p/selection/cancel".
  const std::string s = path + "/selection/";
  cancelButton = &layout.Button(s + "cancel");
  runeInfoWidget = &window.AddWidget<ItemInfoWidget>(layout.Element(s + "card"), 2);
  newParameterValueLabel = &layout.Element(s + "newValue");
  levelTitleLabel = &layout.Element(s + "levelTitle");
  levelValueLabel = &layout.Element(s + "levelValue");
  addedLevelFill = &layout.Element(s + "bar/added");
  levelFill = &layout.Element(s + "bar/fill");
  levelProgressBar = std::make_unique<ArvProgressBarWidget>(levelFill);
  addedLevelProgressBar = std::make_unique<ArvProgressBarWidget>(addedLevelFill);
  barLabel = &layout.Element(s + "bar/label");
  feedGroup = &layout.Element(s + "feed");
  feedScroll = &layout.HorizontalList(s + "feed");
  mFeed = std::make_unique<FeedSource>(*this);
  // The scroll gets an address inside mFeed, so mFeed must not be replaced while the scroll is in
  // use.
  feedScroll->dataProvider = &mFeed->provider;
  maxLevelGroup = &layout.Element(s + "max");
  maxLevelTitleLabel = &layout.Element(s + "max/title");
  maxLevelTextLabel = &layout.Element(s + "max/text");
  cannotApplyButton = &layout.Button(s + "cannotApply");
  applyButton = &layout.Button(s + "apply");
  cancelButton->onClick = [this] { OnCancelClick(); };
  // OnWindowShow disables this button, so a tap on it arrives here and produces a hint instead of
  // doing nothing.
  cannotApplyButton->onClickDisabled = [this] { OnApplyClickDisabled(); };
  applyButton->onClick = [this] { OnApplyClick(); };
}

SecondRuneImproverWidget::~SecondRuneImproverWidget() = default;

const std::vector<EquipmentScrollItem*>& SecondRuneImproverWidget::FeedCells() const { return mFeed->provider.Data(); }

// Texts that don't depend on the selection are set here once, which leaves Init with the changing
// ones.
void SecondRuneImproverWidget::OnWindowRetain() {
  RuneGridWidget::OnWindowRetain();
  HelperExtension::SetText(levelTitleLabel, HelperExtension::Localize("upgrade/level"));
  HelperExtension::SetText(maxLevelTitleLabel, HelperExtension::Localize("window/rune_improver_max_lvl_title"));
  HelperExtension::SetText(maxLevelTextLabel, HelperExtension::Localize("window/rune_improver_max_lvl_text"));
  cannotApplyButton->SetCaption(HelperExtension::Localize("button/upgrade"));
  applyButton->SetCaption(HelperExtension::Localize("button/upgrade"));
}

void SecondRuneImproverWidget::OnWindowShow() { cannotApplyButton->SetDisable(true); }

const RuneClientItem* SecondRuneImproverWidget::Target() const { return ItemIdExtensions::TryGetRuneItem(_selectedRuneItem); }

// Keeps the order in which the runes were chosen. The pointers are meant for immediate use, and
// callers fetch them again after a dialog.
std::vector<const RuneClientItem*> SecondRuneImproverWidget::FeedRunes() const {
  std::vector<const RuneClientItem*> runes;
  for (ItemID id : _selectedRunesItemsList) {
    if (const RuneClientItem* r = ItemIdExtensions::TryGetRuneItem(id)) runes.push_back(r);
  }
  return runes;
}

// A rune is worth the FeedingExperienceCount of its current level, not the experience stored in
// it. Null entries and runes without a level description add nothing. The sum runs in 64 bits and
// is clamped at the end, so two runes of 2,000,000,000 each give 2,147,483,647 and don't wrap to a
// negative number.
int32_t SecondRuneImproverWidget::GetExp(const std::vector<const RuneClientItem*>& runesItems) {
  int64_t exp = 0;
  for (const RuneClientItem* r : runesItems) {
    if (r == nullptr) continue;
    if (const auto* level = RunesExtensions::GetCurrentLevelDescription(*r)) exp += level->FeedingExperienceCount;
  }
  return static_cast<int32_t>(std::clamp<int64_t>(exp, INT32_MIN, INT32_MAX));
}

// The order of steps matters. The target is stored before the feed is filtered, because the filter
// compares against it, and both are settled before the grid refresh, because Refresh reads them
// for each cell.
void SecondRuneImproverWidget::Init(int32_t filter, bool resetLeft, bool resetRight, const RuneClientItem* runeItem,
                                    const std::vector<ItemID>* runesItemsList) {
  HelperExtension::SetVisible(*mainGroup, true);
  // Only the id of the passed rune is used. If it no longer resolves, the tab behaves as if no
  // target had been given.
  const RuneClientItem* target = runeItem != nullptr ? ItemIdExtensions::TryGetRuneItem(runeItem->ItemId) : nullptr;
  _selectedRuneItem = RwIdOf(target);
  _runeFilterPerkId = filter;
  // There is no feed without a target. When the caller passes the member list itself, as Refill
  // does, the content is already in place and nothing is copied.
  if (runesItemsList == nullptr || target == nullptr) {
    _selectedRunesItemsList.clear();
  } else if (runesItemsList != &_selectedRunesItemsList) {
    _selectedRunesItemsList = *runesItemsList;
  }
  // Gone runes, the target itself and inserted runes are no feed.
  _selectedRunesItemsList.erase(
      std::remove_if(_selectedRunesItemsList.begin(), _selectedRunesItemsList.end(),
                     [this](ItemID id) {
                       const RuneClientItem* r = ItemIdExtensions::TryGetRuneItem(id);
                       return r == nullptr || id == _selectedRuneItem || IsInserted(*r);
                     }),
      _selectedRunesItemsList.end());
  // A filter outside 0 to 4 has no button to mark, so the group stays as it is, while the value
  // still applies to the list.
  if (filter >= 0 && filter < FILTERS) runeFilterGroup->Select(filter, true, false);
  FillRunes();
  // The key splits the runes into two groups: 0 for those that can still gain levels, 1 for those
  // at their maximum.
  RuneItemComparer::Sort(_runesScrollItems, mRuneKeys,
                         [](const RuneClientItem& r) { return RunesExtensions::IsMaxLevel(r) ? 1 : 0; });
  bool anyBelowMax = false;
  for (const RuneClientItem* r : _runesScrollItems) anyBelowMax = anyBelowMax || !RunesExtensions::IsMaxLevel(*r);
  // Done before the early return below, so the grid is also up to date when there is no target.
  scroll->RefreshVisible(resetLeft);
  HelperExtension::SetVisibleAndInteractable(*emptyGroup, target == nullptr, target == nullptr);
  HelperExtension::SetVisible(*hasSelectionGroup, target != nullptr);
  if (target == nullptr) {
    // The empty list has to be tested first, because anyBelowMax is false for it too and the
    // player would read that all runes are at their maximum.
    if (_runesScrollItems.empty()) {
      ShowEmpty(true, "window/no_runes_title", "window/no_runes_text");
    } else if (anyBelowMax) {
      ShowEmpty(true, "window/rune_select_for_levelup_title", "window/rune_select_for_levelup_text");
    } else {
      ShowEmpty(true, "window/no_runes_for_feed_title", "window/no_runes_for_feed_text");
    }
    // The selection group is hidden at this point, so its labels and bars needn't be updated.
    return;
  }
  {
    // The view is borrowed from a pool, so each Retain needs its Release; don't put a return
    // between them.
    RwView* v = RwView::Retain();
    ArvMeta::ItemWithCountNanoPoolObjectExtensions::InitByRuneItem(*v, *target);
    if (v->itemDescription != nullptr) runeInfoWidget->InitWithRuneItemDescription(*v);
    RwView::Release(v);
  }
  const auto* d = target->runeItemDescription;
  const int32_t maxLevel = d != nullptr ? RunesExtensions::GetMaxLevel(*d, target->Grade) : 0;
  const bool atMax = RunesExtensions::IsMaxLevel(*target);
  HelperExtension::Clear(newParameterValueLabel);
  if (atMax) {
    HelperExtension::SetText(levelValueLabel, std::to_string(target->Level) + "/" + std::to_string(maxLevel));
    levelProgressBar->SetProgressValue(1.0f);
    addedLevelProgressBar->SetProgressValue(1.0f);
    HelperExtension::SetText(barLabel, HelperExtension::Localize("upgrade/max"));
  } else {
    // Experience already in the target and the worth of the feed are added in 64 bits, then
    // limited to the range from 0 to INT32_MAX that GetLevelUpCount can take.
    const int64_t exp64 = static_cast<int64_t>(target->ExperienceCount) + GetExp(FeedRunes());
    const int32_t exp = static_cast<int32_t>(std::clamp<int64_t>(exp64, 0, INT32_MAX));
    int32_t gained = 0;
    int32_t remaining = 0;
    RunesExtensions::GetLevelUpCount(*target, exp, gained, remaining);
    // The bar measures progress towards the level after the gained ones. Level 3 with 2 gained
    // looks at level 6. Level 9 of 10 with 1 gained would ask for 11 and is held at 10.
    const int32_t level = std::min(target->Level + gained + 1, maxLevel);
    const auto* next = d != nullptr ? RunesExtensions::TryGetLevelDescription(*d, target->Grade, level) : nullptr;
    const int32_t price = next != nullptr ? next->LevelUpExperiencePrice : 0;
    // With no level gained, the two bars show old and new progress. For 30 stored, 20 from feed
    // and a price of 100, the level bar stands at 0.3, and if 50 remain the added bar stands at
    // 0.5. A price of 0 gives empty bars and avoids a division by zero.
    if (gained < 1) {
      HelperExtension::SetText(levelValueLabel, std::to_string(target->Level) + "/" + std::to_string(maxLevel));
      levelProgressBar->SetProgressValue(price > 0 ? static_cast<float>(target->ExperienceCount) / static_cast<float>(price) : 0.0f);
    } else {
      if (const auto* main = RunesExtensions::GetMainRpgParameterDescription(*target); main != nullptr && d != nullptr) {
        const float now = RunesExtensions::GetCurrentRpgParam(*target, main->Id);
        const float later = RunesExtensions::GetRpgParam(*d, main->Id, target->Grade, target->Level + gained, &target->RpgParamsIndexes);
        std::string text = RuneTexts::Value(main, now);
        // The gain is appended only when it is real: going from 12 to 15 adds a green +3, while an
        // unchanged value stands alone.
        if (later > now) text += " <color=#69FF46>(+" + RuneTexts::Value(main, later - now) + ")</color>";
        HelperExtension::SetText(newParameterValueLabel, text);
      }
      HelperExtension::SetText(levelValueLabel, std::to_string(target->Level) + "/" + std::to_string(maxLevel) +
                                                    " <color=#61FE5F>(+" + std::to_string(gained) + ")</color>");
      // The old experience belongs to a level that is already passed, so only the added bar shows
      // progress towards the next one.
      levelProgressBar->SetProgressValue(0.0f);
    }
    addedLevelProgressBar->SetProgressValue(price > 0 ? static_cast<float>(remaining) / static_cast<float>(price) : 0.0f);
    HelperExtension::SetText(barLabel, std::to_string(remaining) + "/" + std::to_string(price));
  }
  HelperExtension::SetVisible(*feedGroup, !atMax);
  HelperExtension::SetVisibleAndInteractable(*maxLevelGroup, atMax, atMax);
  if (atMax) {
    cannotApplyButton->SetVisible(false);
    applyButton->SetVisible(false);
    return;
  }
  // Exactly one of the two buttons is visible below the maximum level: the disabled one while the
  // feed is empty, the working one as soon as it holds a rune.
  cannotApplyButton->SetVisible(_selectedRunesItemsList.empty());
  applyButton->SetVisible(!_selectedRunesItemsList.empty());
  // After an addition the row moves so that the newest rune can be seen: with 6 runes the target
  // index is 4, just before the newest at 5. With 0 or 1 rune the index would be negative, and
  // INT32_MIN is passed in its place. An empty feed takes this path even without resetRight.
  if (_selectedRunesItemsList.empty() || resetRight) {
    const int32_t at = static_cast<int32_t>(_selectedRunesItemsList.size()) - 2;
    feedScroll->RefreshVisible(at >= 0 ? at : INT32_MIN, true);
  } else {
    feedScroll->RefreshVisible(false);
  }
}

// A given rune becomes the new target and starts with an empty feed. Without one, the present
// target and feed stay. The equipment has no role in this tab.
void SecondRuneImproverWidget::Init(int32_t runeFilterPerkId, bool resetScroll, const BaseEquipmentItemClient*,
                                    const RuneClientItem* runeItem) {
  if (runeItem != nullptr) {
    Init(runeFilterPerkId, resetScroll, true, runeItem, nullptr);
  } else {
    Init(runeFilterPerkId, resetScroll, false, Target(), &_selectedRunesItemsList);
  }
}

// Both scroll positions are kept, since the update can arrive while the player is still choosing.
// Runes that were used up drop out of the feed inside Init.
void SecondRuneImproverWidget::OnInventoryWasUpdated(const std::vector<ArvMeta::UpdatedItem>& updatedItems) {
  if (RwHasRuneKind(updatedItems)) Refill(false, false);
}

// A target alone is quickly chosen again, so only a started feed list is worth a question.
bool SecondRuneImproverWidget::NeedToAskBeforeExit() { return Target() != nullptr && !_selectedRunesItemsList.empty(); }

// Drops the selection without asking. If Init then comes with a null rune, it finds no target and
// shows the empty group.
void SecondRuneImproverWidget::Clear() {
  ClearGrid();
  runeInfoWidget->Clear();
  _selectedRuneItem = ItemID::Invalid;
  _selectedRunesItemsList.clear();
  feedScroll->ClearCells();
}

int32_t SecondRuneImproverWidget::GetCount() { return GridCount(static_cast<int32_t>(_runesScrollItems.size())); }

void SecondRuneImproverWidget::Refresh(RunesWindowScrollItem& item, int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= _runesScrollItems.size()) {
    item.InitEmpty(true);
    return;
  }
  const RuneClientItem& rune = *_runesScrollItems[static_cast<size_t>(index)];
  const bool isTarget = rune.ItemId == _selectedRuneItem;
  // Without a target, runes at their maximum are disabled because they can't be levelled. With a
  // target only the target's own cell is, since a rune at its maximum can still be feed.
  const bool disabled = _selectedRuneItem.IsValid() ? isTarget : RunesExtensions::IsMaxLevel(rune);
  const bool feed = std::find(_selectedRunesItemsList.begin(), _selectedRunesItemsList.end(), rune.ItemId) != _selectedRunesItemsList.end();
  item.Init(this, nullptr, nullptr, &rune, disabled, false, false, isTarget, feed, false, RunesExtensions::IsNew(rune),
            RunesExtensions::IsMaxLevel(rune));
}

void SecondRuneImproverWidget::OnSelectRune(const RuneClientItem& runeItem) {
  const bool chosen = runeItem.ItemId == _selectedRuneItem ||
                      std::find(_selectedRunesItemsList.begin(), _selectedRunesItemsList.end(), runeItem.ItemId) !=
                          _selectedRunesItemsList.end();
  // With a target chosen, a free rune goes into the feed at once, without a popup. The rest need
  // one: a chosen rune can be unselected, an inserted one has to be extracted first, and without a
  // target the popup offers to improve the rune.
  if (!chosen && Target() != nullptr && !IsInserted(runeItem)) {
    SelectAsFeed(runeItem.ItemId);
    return;
  }
  RuneItemPopup* popup = Popup();
  if (popup == nullptr) return;
  popup->InitByRuneItem(runeItem);
  if (chosen) {
    // The callback works with the id that the popup gives it, not with the runeItem reference,
    // which may no longer be good when the button is pressed.
    popup->ShowCenterBlueButton(HelperExtension::Localize("button/rune_unselect"), true, [this](ItemID id) { AskToUnselect(id); });
  } else if (Target() != nullptr) {
    popup->ShowCenterExtractButton([this](ItemID id) { AfterExtraction(id); });
  } else {
    popup->ShowCenterImproveButton();
  }
  OpenPopup(popup);
}

// Cells of the feed row hold only chosen runes, so unselecting is the only action to offer.
void SecondRuneImproverWidget::OnSelect(const RuneClientItem& runeItem) {
  RuneItemPopup* popup = Popup();
  if (popup == nullptr) return;
  popup->InitByRuneItem(runeItem);
  popup->ShowCenterBlueButton(HelperExtension::Localize("button/rune_unselect"), true, [this](ItemID id) { AskToUnselect(id); });
  OpenPopup(popup);
}

void SecondRuneImproverWidget::SelectAsFeed(ItemID runeItemId) {
  const RuneClientItem* target = Target();
  const RuneClientItem* rune = ItemIdExtensions::TryGetRuneItem(runeItemId);
  // Checked again here because the call can also come from a popup button, after the selection or
  // the inventory has changed.
  if (target == nullptr || rune == nullptr || runeItemId == _selectedRuneItem || IsInserted(*rune)) return;
  if (RunesExtensions::IsMaxLevel(*target)) {
    if (RuneItemPopup* popup = Popup()) {
      popup->InitByRuneItem(*rune);
      popup->ShowCenterBlueButton(HelperExtension::Localize("button/select_rune_as_feed"), true,
                                  [this](ItemID id) { SelectAsFeed(id); });
      OpenPopup(popup);
    }
    InfoPanelWindow::ShowMessage(HelperExtension::Localize("window/rune_max_level_reached"));
    return;
  }
  const int64_t exp64 = static_cast<int64_t>(target->ExperienceCount) + GetExp(FeedRunes());
  int32_t gained = 0;
  int32_t remaining = 0;
  RunesExtensions::GetLevelUpCount(*target, static_cast<int32_t>(std::clamp<int64_t>(exp64, 0, INT32_MAX)), gained, remaining);
  // The new rune itself is not counted, so the last one may overshoot the maximum. A target at
  // level 8 of 10 whose feed gains 1 level still accepts a rune; when the feed already gains 2,
  // the next one is refused.
  if (target->Level + gained < RunesExtensions::GetMaxLevel(*target)) {
    RunesExtensions::MarkAsOld(*rune);
    _selectedRunesItemsList.push_back(runeItemId);
    // The grid stays where the player is tapping, while the feed row moves to the new rune.
    Refill(false, true);
  } else {
    InfoPanelWindow::ShowMessage(HelperExtension::Localize("window/rune_max_level_reached"));
  }
}

void SecondRuneImproverWidget::AskToUnselect(ItemID runeItemId) {
  // The validity test matters when nothing is selected: an invalid id would otherwise equal the
  // stored Invalid. Dropping the target also drops the feed, so the player is asked when the feed
  // isn't empty. A single feed rune is removed without a question.
  if (runeItemId == _selectedRuneItem && runeItemId.IsValid()) {
    if (_selectedRunesItemsList.empty()) {
      ForceUnselect();
    } else {
      RwAskToUnselectDialog([this] { ForceUnselect(); });
    }
    return;
  }
  auto it = std::find(_selectedRunesItemsList.begin(), _selectedRunesItemsList.end(), runeItemId);
  // The id may have left the list while the popup was open; then there is nothing to do.
  if (it == _selectedRunesItemsList.end()) return;
  _selectedRunesItemsList.erase(it);
  Refill(false, false);
}

// The null target makes Init clear the feed too, and both lists start again from their beginning.
void SecondRuneImproverWidget::ForceUnselect() { Init(_runeFilterPerkId, true, true, nullptr, nullptr); }

void SecondRuneImproverWidget::OnCancelClick() {
  if (_selectedRuneItem.IsValid()) AskToUnselect(_selectedRuneItem);
}

// Repeats the tap after the extraction. The rune is no longer inserted, so with a target below its
// maximum it now goes into the feed. If it is gone, nothing happens.
void SecondRuneImproverWidget::AfterExtraction(ItemID runeItemId) {
  if (const RuneClientItem* rune = ItemIdExtensions::TryGetRuneItem(runeItemId)) OnSelectRune(*rune);
}

void SecondRuneImproverWidget::OnApplyClickDisabled() {
  InfoPanelWindow::ShowMessage(HelperExtension::Localize("window/rune_need_to_select"));
}

// Adds up the feeding price at each rune's current level. A rune without a level description or
// price costs nothing.
Shared::CommonData::Yal::ValuePrice SecondRuneImproverWidget::GetFeedPrice() const {
  Shared::CommonData::Yal::ValuePrice total;
  for (const RuneClientItem* r : FeedRunes()) {
    const auto* level = RunesExtensions::GetCurrentLevelDescription(*r);
    if (level != nullptr && level->FeedingPrice) {
      ArvMeta::PriceExtensions::Add(total, Shared::CommonData::Yal::ValuePrice(*level->FeedingPrice));
    }
  }
  return total;
}

void SecondRuneImproverWidget::OnApplyClick() {
  const RuneClientItem* target = Target();
  const std::vector<const RuneClientItem*> feed = FeedRunes();
  if (target == nullptr || feed.empty()) return;
  const RuneClientItem* highest = target;
  for (const RuneClientItem* r : feed) {
    // The comparison is strict, so feed of the target's own grade raises no question. For a target
    // of grade 2 and feed of grades 2, 4 and 3, highest ends at the rune of grade 4.
    if (r->Grade > highest->Grade) highest = r;
  }
  if (highest != target) {
    auto rarityName = [](const RuneClientItem& r) {
      const auto* rarity = RunesExtensions::GetRarityDescription(r);
      return rarity != nullptr ? HelperExtension::Localize(rarity->Name) : std::string();
    };
    std::string text = HelperExtension::Localize("window/rune_feed_better_text");
    // Replaces the first occurrence only, and leaves the text alone if a translation lacks the
    // placeholder.
    auto replace = [&text](const std::string& key, const std::string& value) {
      const size_t at = text.find(key);
      if (at != std::string::npos) text.replace(at, key.size(), value);
    };
    replace("{0}", rarityName(*target));
    replace("{1}", rarityName(*highest));
    BasePopupWindow::ShowDialog(HelperExtension::Localize("window/rune_feed_better_title"), text, HelperExtension::Localize("button/ok"),
                                HelperExtension::Localize("button/cancel"), [this] { FeedRuneWithPrice(); }, nullptr,
                                WindowList::DialogWindow);
    return;
  }
  FeedRuneWithPrice();
}

// FeedRune is handed over as a continuation and may run later. That is why it takes no arguments
// and fetches the target and feed itself.
void SecondRuneImproverWidget::FeedRuneWithPrice() {
  const Shared::CommonData::Yal::ValuePrice price = GetFeedPrice();
  ArvMeta::PriceExtensions::IsEnoughAsync(price, [this] { FeedRune(); });
}

void SecondRuneImproverWidget::FeedRune() {
  const RuneClientItem* target = Target();
  const std::vector<const RuneClientItem*> feed = FeedRunes();
  if (target == nullptr || feed.empty()) return;
  // The selection isn't changed here. Once the inventory update arrives, Init removes the ids of
  // runes that no longer exist, while the target stays selected.
  if (auto* runes = RwRunes()) runes->FeedRune(*target, feed);
}

// The target and feed survive a change of filter even when their perk doesn't match it, because
// the filter only limits the grid.
void SecondRuneImproverWidget::OnRunesFilterChanged(int32_t tabIndex) {
  Init(tabIndex, true, false, Target(), &_selectedRunesItemsList);
}

}  // namespace Client::UI
