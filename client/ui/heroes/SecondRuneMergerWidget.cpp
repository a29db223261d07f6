/*
 * Lets the player put two runes from a grid into two slots and fuse them, showing a preview of the
 * result, its perk and the success chance. The selection is stored as two item ids, and
 * SelectedRune looks the rune up again on each use, so code here must expect null. Selection
 * clicks, filter changes and inventory updates all end in the four-argument Init, which validates
 * both runes, rebuilds and sorts the grid, then redraws the panel. A merge runs from OnMergeClick
 * through an optional price check to MergeRunes, and the outcome reaches this widget through
 * OnInventoryWasUpdated.
 */
#include "client/ui/heroes/RuneWidgets.h"
#include "client/ui/heroes/RuneWidgetsSupport.h"

namespace Client::UI {

using namespace RuneWidgetsSupport;

// ---- SecondRuneMergerWidget

void SecondRuneMergerWidget::RuneWidget::Init(const RuneClientItem* runeItem) {
  // Null is a normal argument: one slot may be empty while the other is filled, and the empty one
  // is then blanked here.
  if (runeItem == nullptr) {
    Clear();
    return;
  }
  const HeroItem* hero = RunesExtensions::GetHeroItemWhoEquippedWith(*runeItem);
  HelperExtension::SetVisible(*equippedOnHeroGroup, hero != nullptr);
  if (hero != nullptr) {
    WindowResourceHelperExtensions::LoadSprite(*heroIconImage, HeroItemsExtensions::GetHeroIcon(*hero));
  } else {
    // The slot is reused for different runes, so an icon load started for a previously shown hero
    // is dropped when the new rune has no hero.
    WindowResourceHelperExtensions::CancelLoading(*heroIconImage);
  }
  itemWidget->InitWithItem(*runeItem, false);
}

void SecondRuneMergerWidget::RuneWidget::Clear() {
  HelperExtension::SetVisible(*equippedOnHeroGroup, false);
  WindowResourceHelperExtensions::CancelLoading(*heroIconImage);
  itemWidget->Clear();
}

// Elements are bound by path below path + "/selection/"; the item view of the first slot, for
// example, comes from path + "/selection/rune0/item". Renaming a layout node therefore means
// changing the matching string here.
SecondRuneMergerWidget::SecondRuneMergerWidget(ArvBaseWindow& window, LayoutBinder& layout, const std::string& path)
    : RuneGridWidget(window, layout, path, 4) {
  const std::string s = path + "/selection/";
  cancelButton = &layout.Button(s + "cancel");
  // Both slots must have the same child nodes (item, equipped, equipped/hero, equipped/label), as
  // one lambda binds them both.
  auto runeWidget = [&](RuneWidget& w, const std::string& name) {
    w.button = &layout.Button(s + name);
    w.itemWidget = std::make_unique<ItemWithLevelWidget>(layout.Element(s + name + "/item"));
    w.equippedOnHeroGroup = &layout.Element(s + name + "/equipped");
    w.heroIconImage = &layout.Element(s + name + "/equipped/hero");
    w.heroLabel = &layout.Element(s + name + "/equipped/label");
  };
  runeWidget(runeWidget0, "rune0");
  runeWidget(runeWidget1, "rune1");
  resultInfoButton = &layout.Button(s + "result");
  resultItemWidget = std::make_unique<ItemWithLevelWidget>(layout.Element(s + "result/item"));
  resultNameLabel = &layout.Element(s + "resultName");
  oldPerkIconMesh = &layout.Element(s + "oldPerkIcon");
  oldPerkNameLabel = &layout.Element(s + "oldPerk");
  newPerkIconMesh = &layout.Element(s + "newPerkIcon");
  newPerkNameLabel = &layout.Element(s + "newPerk");
  successChanceTitleLabel = &layout.Element(s + "chanceTitle");
  successChanceValueLabel = &layout.Element(s + "chance");
  successChanceInfoButton = &layout.Button(s + "chanceInfo");
  mergeButton = &layout.Button(s + "mergeButton");
  cancelButton->onClick = [this] { OnCancelClick(); };
  resultInfoButton->onClick = [this] { OnResultRuneInfoClick(); };
  successChanceInfoButton->onClick = [this] { OnSuccessChanceClick(); };
  mergeButton->onClick = [this] { OnMergeClick(); };
  // A click on the disabled button runs the same handler, so a player with fewer than two runes
  // selected gets the message from OnMergeClick instead of no reaction.
  mergeButton->onClickDisabled = [this] { OnMergeClick(); };
  // SelectedRune runs at click time, not when the handler is set, so the popup gets the rune that
  // is in the slot at that moment, or null for an empty slot.
  runeWidget0.button->onClick = [this] { OnRuneWidgetClick(SelectedRune(0)); };
  runeWidget1.button->onClick = [this] { OnRuneWidgetClick(SelectedRune(1)); };
}

void SecondRuneMergerWidget::OnWindowRetain() {
  RuneGridWidget::OnWindowRetain();
  HelperExtension::SetText(runeWidget0.heroLabel, HelperExtension::Localize("window/equipped"));
  HelperExtension::SetText(runeWidget1.heroLabel, HelperExtension::Localize("window/equipped"));
  HelperExtension::SetText(successChanceTitleLabel, HelperExtension::Localize("window/runes_merge_chance"));
  mergeButton->SetCaption(HelperExtension::Localize("button/rune_merge"));
}

// Any slot number other than 0 reads the second slot. The pointer is for immediate use; across
// callbacks keep the id and look the rune up again.
const RuneClientItem* SecondRuneMergerWidget::SelectedRune(int32_t slot) const {
  return ItemIdExtensions::TryGetRuneItem(slot == 0 ? _selectedRuneItem0 : _selectedRuneItem1);
}

// The reference is the rune in the first slot, or else the one in the second, and null when both
// are empty. Grid sorting, disabling of cells and the result preview all measure against it.
const RuneClientItem* SecondRuneMergerWidget::Reference() const {
  const RuneClientItem* r0 = SelectedRune(0);
  return r0 != nullptr ? r0 : SelectedRune(1);
}

// The preview is the reference rune one grade higher, capped at the maximum: with a maximum of 5,
// grade 3 gives 4 and grade 5 stays 5. Without a description the maximum is unknown, so the grade
// is left unchanged.
void SecondRuneMergerWidget::FillResultView(ArvMeta::ItemWithCountNanoPoolObject& view, const RuneClientItem& reference) const {
  const auto* d = reference.runeItemDescription;
  const int32_t grade = d != nullptr ? std::min<int32_t>(reference.Grade + 1, RunesExtensions::GetMaxGrade(*d)) : reference.Grade;
  ArvMeta::ItemWithCountNanoPoolObjectExtensions::InitByRuneItemDescription(view, d, static_cast<int16_t>(grade), int16_t(1),
                                                                           &reference.RpgParamsIndexes);
  view.count = 0;
}

// Central update for any change of selection or filter. Null leaves a slot empty, while a non-null
// rune must still be alive on entry because its ItemId is read for the new lookup.
void SecondRuneMergerWidget::Init(int32_t filter, bool resetScroll, const RuneClientItem* runeItem0,
                                  const RuneClientItem* runeItem1) {
  HelperExtension::SetVisible(*mainGroup, true);
  // Looks the rune up again by id and drops it if it is gone or can no longer merge, so the
  // selection corrects itself when a fusion or another change alters the inventory.
  auto current = [](const RuneClientItem* r) -> const RuneClientItem* {
    const RuneClientItem* now = r != nullptr ? ItemIdExtensions::TryGetRuneItem(r->ItemId) : nullptr;
    return now != nullptr && RunesExtensions::CanMerge(*now, false) ? now : nullptr;
  };
  const RuneClientItem* r0 = current(runeItem0);
  const RuneClientItem* r1 = current(runeItem1);
  // One rune cannot fill both slots, so a duplicate keeps the first slot and empties the second.
  if (r1 == r0) r1 = nullptr;
  _runeFilterPerkId = filter;
  // The ids must be stored before Reference() is called below, since it reads these fields and not
  // r0 and r1.
  _selectedRuneItem0 = RwIdOf(r0);
  _selectedRuneItem1 = RwIdOf(r1);
  if (filter >= 0 && filter < FILTERS) runeFilterGroup->Select(filter, true, false);
  FillRunes();
  bool anyCanMerge = false;
  for (const RuneClientItem* r : _runesScrollItems) anyCanMerge = anyCanMerge || RunesExtensions::CanMerge(*r, false);
  const RuneClientItem* reference = Reference();
  // The key runs from 0 to 3, with the rune's own ability to merge weighing more than its match
  // with the reference: 0 for mergeable and matching, 1 for mergeable but not matching, 2 for
  // matching alone, 3 for neither. With no reference each rune counts as matching, which leaves 0
  // and 2.
  RuneItemComparer::Sort(_runesScrollItems, mRuneKeys, [reference](const RuneClientItem& r) {
    const int32_t merges = RunesExtensions::CanMerge(r, false) ? 0 : 1;
    const int32_t with = reference == nullptr || RunesExtensions::CanMergeWith(r, *reference, false) ? 0 : 1;
    return merges * 2 + with;
  });
  // Has to follow the sort, because Refresh finds a cell's rune by its index in _runesScrollItems.
  scroll->RefreshVisible(resetScroll);
  // True also when runes are listed but none is selected. The branches below pick the text for the
  // first reason that applies: no runes, none able to merge, or none chosen yet; with a selection
  // in a filled grid they pass false.
  const bool empty = _runesScrollItems.empty() || reference == nullptr;
  if (_runesScrollItems.empty()) {
    ShowEmpty(empty, "window/no_runes_title", "window/no_runes_text");
  } else if (!anyCanMerge) {
    ShowEmpty(empty, "window/no_runes_for_merge_title", "window/no_runes_for_merge_text");
  } else {
    ShowEmpty(empty, "window/select_runes_for_merge_title", "window/select_runes_for_merge_text");
  }
  // The stored ids stay as they are, so a selected rune is still selected if the list is empty
  // only under the current filter.
  if (empty) {
    runeWidget0.Clear();
    runeWidget1.Clear();
    resultItemWidget->Clear();
    WindowResourceHelperExtensions::CancelLoading(*oldPerkIconMesh);
    WindowResourceHelperExtensions::CancelLoading(*newPerkIconMesh);
    return;
  }
  runeWidget0.Init(r0);
  runeWidget1.Init(r1);
  const auto* d = reference->runeItemDescription;
  RwView* v = RwView::Retain();
  FillResultView(*v, *reference);
  if (v->itemDescription != nullptr) resultItemWidget->InitWithItemWithCount(*v, nullptr);
  // The grade is copied out before Release, since the view is pooled and must not be read once it
  // has been given back.
  const int32_t resultGrade = v->grade;
  RwView::Release(v);
  HelperExtension::SetText(resultNameLabel, d != nullptr ? ArvMeta::ItemsExtensions::GetLocalizedName(*d) : std::string());
  const auto* perk = d != nullptr ? RunesExtensions::GetPerkDescription(*d) : nullptr;
  // Colour of the rarity at the given grade, or white when the description or the rarity is
  // missing.
  auto tint = [d](int32_t grade) {
    const auto* rarity = d != nullptr ? RunesExtensions::GetRarityDescription(*d, grade) : nullptr;
    return rarity != nullptr ? FromPacked(rarity->Color) : UIColors::white;
  };
  // Fusing keeps the perk, so both sides get the same icon and name and differ only in the tint
  // set below. At maximum grade the tints match too, because the result grade is capped.
  if (perk != nullptr) {
    WindowResourceHelperExtensions::LoadMesh(*oldPerkIconMesh, perk->Icon);
    WindowResourceHelperExtensions::LoadMesh(*newPerkIconMesh, perk->Icon);
    HelperExtension::SetText(oldPerkNameLabel, HelperExtension::Localize(perk->Name));
    HelperExtension::SetText(newPerkNameLabel, HelperExtension::Localize(perk->Name));
  }
  oldPerkIconMesh->color = tint(reference->Grade);
  oldPerkNameLabel->textColor = tint(reference->Grade);
  newPerkIconMesh->color = tint(resultGrade);
  newPerkNameLabel->textColor = tint(resultGrade);
  // The chance belongs to the grade being fused, not to the result grade, and falls back to "0%"
  // when that grade has no description.
  const auto* grade = RunesExtensions::GetCurrentGradeDescription(*reference);
  HelperExtension::SetText(successChanceValueLabel,
                           grade != nullptr ? RuneTexts::MergeChance(grade->SuccessFuseWeight, grade->FailFuseWeight) : "0%");
  mergeButton->SetEnable(r0 != nullptr && r1 != nullptr);
}

// A given rune replaces the whole selection and lands in the first slot; null keeps the current
// selection and validates it again. The equipment argument is ignored.
void SecondRuneMergerWidget::Init(int32_t runeFilterPerkId, bool resetScroll, const BaseEquipmentItemClient*,
                                  const RuneClientItem* runeItem) {
  if (runeItem != nullptr) {
    Init(runeFilterPerkId, resetScroll, runeItem, nullptr);
  } else {
    Init(runeFilterPerkId, resetScroll, SelectedRune(0), SelectedRune(1));
  }
}

// Updates without runes are skipped. Otherwise the current selection goes through Init again,
// which empties the slots of consumed runes.
void SecondRuneMergerWidget::OnInventoryWasUpdated(const std::vector<ArvMeta::UpdatedItem>& updatedItems) {
  if (RwHasRuneKind(updatedItems)) Init(_runeFilterPerkId, false, SelectedRune(0), SelectedRune(1));
}

// A single selected rune does not call for a question; only a complete pair does.
bool SecondRuneMergerWidget::NeedToAskBeforeExit() { return SelectedRune(0) != nullptr && SelectedRune(1) != nullptr; }

// Empties the widget without rebuilding the grid, unlike ForceUnselect, which goes through Init.
// The filter is kept.
void SecondRuneMergerWidget::Clear() {
  ClearGrid();
  _selectedRuneItem0 = ItemID::Invalid;
  _selectedRuneItem1 = ItemID::Invalid;
  runeWidget0.Clear();
  runeWidget1.Clear();
  resultItemWidget->Clear();
  WindowResourceHelperExtensions::CancelLoading(*oldPerkIconMesh);
  WindowResourceHelperExtensions::CancelLoading(*newPerkIconMesh);
}

int32_t SecondRuneMergerWidget::GetCount() { return GridCount(static_cast<int32_t>(_runesScrollItems.size())); }

void SecondRuneMergerWidget::Refresh(RunesWindowScrollItem& item, int32_t index) {
  // An index past the end of the rune list yields an empty cell instead of a read outside the
  // vector.
  if (index < 0 || static_cast<size_t>(index) >= _runesScrollItems.size()) {
    item.InitEmpty(true);
    return;
  }
  const RuneClientItem& rune = *_runesScrollItems[static_cast<size_t>(index)];
  const bool selected = rune.ItemId == _selectedRuneItem0 || rune.ItemId == _selectedRuneItem1;
  const RuneClientItem* reference = Reference();
  // A selected rune is not disabled even if it fails the merge checks. For the others, the
  // reference matters once one exists: with rune A selected, a mergeable rune B is still disabled
  // if it cannot merge with A.
  const bool disabled = !selected && (!RunesExtensions::CanMerge(rune, false) ||
                                      (reference != nullptr && !RunesExtensions::CanMergeWith(rune, *reference, false)));
  item.Init(this, nullptr, nullptr, &rune, disabled, false, false, false, false, selected, RunesExtensions::IsNew(rune),
            RunesExtensions::IsMaxLevel(rune));
}

// The popup's buttons depend on the rune's state, tested in this order: selected offers unselect,
// inserted offers extract plus improve or merge, and a loose rune offers improve below the maximum
// level and merge at it. Callbacks take an id, so the rune is looked up again when a button is
// pressed.
void SecondRuneMergerWidget::OnSelectRune(const RuneClientItem& runeItem) {
  RuneItemPopup* popup = Popup();
  if (popup == nullptr) return;
  popup->InitByRuneItem(runeItem);
  const bool atMax = RunesExtensions::IsMaxLevel(runeItem);
  if (runeItem.ItemId == _selectedRuneItem0 || runeItem.ItemId == _selectedRuneItem1) {
    popup->ShowCenterBlueButton(HelperExtension::Localize("button/rune_unselect"), true, [this](ItemID id) { ForceUnselect(id); });
  } else if (IsInserted(runeItem)) {
    if (atMax) {
      popup->ShowLeftBlueButton(HelperExtension::Localize("button/rune_merge"), true, [this](ItemID id) { SelectRuneWithAccept(id); });
    } else {
      popup->ShowLeftImproveButton();
    }
    popup->ShowRightExtractButton([this](ItemID id) { SelectRune(id); });
  } else if (!atMax) {
    popup->ShowCenterImproveButton();
  } else {
    popup->ShowCenterBlueButton(HelperExtension::Localize("button/rune_merge"), true, [this](ItemID id) { SelectRuneWithAccept(id); });
  }
  OpenPopup(popup);
}

// Puts the rune into a free slot without moving the one already chosen. With both slots filled it
// shows a message and changes nothing.
void SecondRuneMergerWidget::SelectRune(ItemID runeItemId) {
  const RuneClientItem* rune = ItemIdExtensions::TryGetRuneItem(runeItemId);
  if (rune == nullptr || !RunesExtensions::CanMerge(*rune, true)) return;
  const RuneClientItem* r0 = SelectedRune(0);
  const RuneClientItem* r1 = SelectedRune(1);
  if (r0 != nullptr && r1 != nullptr) {
    InfoPanelWindow::ShowMessage(HelperExtension::Localize("window/rune_merge_or_cancel_at_first"));
    return;
  }
  // Comparing pointers works as all three come from the same lookup by id. A rune that is already
  // selected is ignored.
  if (rune == r0 || rune == r1) return;
  if (r0 != nullptr) {
    if (RunesExtensions::CanMergeWith(*rune, *r0, true)) Init(_runeFilterPerkId, false, r0, rune);
    return;
  }
  if (r1 != nullptr) {
    if (RunesExtensions::CanMergeWith(*rune, *r1, true)) Init(_runeFilterPerkId, false, rune, r1);
    return;
  }
  Init(_runeFilterPerkId, false, rune, nullptr);
}

void SecondRuneMergerWidget::ForceUnselect(ItemID runeItemId) {
  if (ItemIdExtensions::TryGetRuneItem(runeItemId) == nullptr) return;
  if (runeItemId == _selectedRuneItem0) {
    // The second rune stays in its slot and becomes the reference. A bare nullptr as third
    // argument would fit both Init overloads and fail to compile, hence the named constant.
    Init(_runeFilterPerkId, false, RwkNoRune, SelectedRune(1));
  } else if (runeItemId == _selectedRuneItem1) {
    Init(_runeFilterPerkId, false, SelectedRune(0), nullptr);
  }
}

void SecondRuneMergerWidget::ForceUnselect() { Init(_runeFilterPerkId, false, RwkNoRune, RwkNoRune); }

void SecondRuneMergerWidget::OnCancelClick() {
  if (!NeedToAskBeforeExit()) {
    ForceUnselect();
    return;
  }
  RwAskToUnselectDialog([this] { ForceUnselect(); });
}

void SecondRuneMergerWidget::OnSuccessChanceClick() {
  const auto* db = ArvMeta::RulesDatabase();
  const Shared::CommonData::Yal::Tooltips::TooltipDescription* tooltip = nullptr;
  if (db == nullptr || !db->Tooltips.TryGetValue(int16_t(18), tooltip) || tooltip == nullptr) return;
  CommonTooltipWindow::Show(tooltip->icon, std::string(), HelperExtension::Localize(tooltip->header),
                            HelperExtension::Localize(tooltip->subtitle), -1, -1, HelperExtension::Localize(tooltip->text));
}

// Uses the same FillResultView as the panel, so popup and panel agree on the grade. The view is
// released after the popup has been filled from it.
void SecondRuneMergerWidget::OnResultRuneInfoClick() {
  const RuneClientItem* reference = Reference();
  if (reference == nullptr) return;
  RuneItemPopup* popup = Popup();
  if (popup == nullptr) return;
  RwView* v = RwView::Retain();
  FillResultView(*v, *reference);
  OpenPopup(popup);
  popup->InitByItemWithCount(*v);
  RwView::Release(v);
}

void SecondRuneMergerWidget::OnMergeClick() {
  const RuneClientItem* r0 = SelectedRune(0);
  const RuneClientItem* r1 = SelectedRune(1);
  if (r0 == nullptr || r1 == nullptr) {
    InfoPanelWindow::ShowMessage(HelperExtension::Localize("window/rune_select_two_for_merge"));
    return;
  }
  // The price is that of the second rune's current grade. Without a price the merge starts at
  // once.
  const auto* grade = RunesExtensions::GetCurrentGradeDescription(*r1);
  if (grade == nullptr || !grade->FusePrice) {
    MergeRunes();
    return;
  }
  // The answer may come later, so the callback captures no rune pointers and MergeRunes reads the
  // selection afresh.
  ArvMeta::PriceExtensions::IsEnoughAsync(*grade->FusePrice, [this] { MergeRunes(); });
}

// The selection may have changed during the price check, so both slots are tested again. They are
// not emptied here; that happens in Init after the inventory update.
void SecondRuneMergerWidget::MergeRunes() {
  const RuneClientItem* r0 = SelectedRune(0);
  const RuneClientItem* r1 = SelectedRune(1);
  if (r0 == nullptr || r1 == nullptr) return;
  if (auto* runes = RwRunes()) runes->FuseRunes(*r0, *r1);
}

void SecondRuneMergerWidget::OnRuneWidgetClick(const RuneClientItem* runeItem) {
  if (runeItem == nullptr) return;
  RuneItemPopup* popup = Popup();
  if (popup == nullptr) return;
  popup->InitByRuneItem(*runeItem);
  popup->ShowCenterBlueButton(HelperExtension::Localize("button/rune_unselect"), true, [this](ItemID id) { ForceUnselect(id); });
  OpenPopup(popup);
}

// A new filter starts the list from the top but keeps the selected runes.
void SecondRuneMergerWidget::OnRunesFilterChanged(int32_t tabIndex) { Init(tabIndex, true, SelectedRune(0), SelectedRune(1)); }

}  // namespace Client::UI
