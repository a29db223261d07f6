/*
 * Lets the player pick a piece of equipment with rune slots, choose runes for up to two slots and
 * send the insertions. Apart from Clear, selection changes run through the long Init, which stores
 * ids, rebuilds the lists and redraws the panel. With no equipment selected the grid shows heroes
 * with their pieces, then unworn pieces; with one selected it shows runes. Chosen runes stay local
 * to the widget until OnApplyClick sends them. GetCount and Refresh both derive the cell layout
 * from the same lists, so they must be changed together.
 */
#include "client/ui/heroes/RuneWidgets.h"
#include "client/ui/heroes/RuneWidgetsSupport.h"

namespace Client::UI {

using namespace RuneWidgetsSupport;

// ---- RuneEquipmentImproverWidget

RuneEquipmentImproverWidget::RuneEquipmentImproverWidget(ArvBaseWindow& window, LayoutBinder& layout,
                                                         const std::string& path)
    : RuneGridWidget(window, layout, path, 4) {
  equipmentFilterRow = &layout.Element(path + "/equipmentFilter");
  // A button's position is its filter value: 0 stands for all classes and i from 1 up is used as
  // hero class id i, matching the caption keys in OnWindowRetain. Reordering the buttons changes
  // what each one filters.
  for (int32_t i = 0; i < FILTERS; ++i) {
    equipmentFilterButtons.push_back(&layout.Button(path + "/equipmentFilter/filter" + std::to_string(i)));
  }
  // The group is built from the button list, so the loop above has to finish first.
  equipmentFilterGroup = std::make_unique<ArvButtonsGroup>(equipmentFilterButtons);
  equipmentFilterGroup->selectedIndexWasChanged.Add([this](int32_t index) { OnEquipmentFilterChanged(index); });
  const std::string s = path + "/selection/";
  cancelButton = &layout.Button(s + "cancel");
  // Four parameter rows here instead of the card's default six.
  equipmentInfoWidget = &window.AddWidget<ItemInfoWidget>(layout.Element(s + "card"), 4);
  runesRpgParametersLabels.push_back(RwRow(layout, s + "param0"));
  runesRpgParametersLabels.push_back(RwRow(layout, s + "param1"));
  descriptionLabel = &layout.Element(s + "description");
  rune0Button = &layout.Button(s + "slot0");
  rune1Button = &layout.Button(s + "slot1");
  fitMark0 = &layout.Element(s + "slot0/fit");
  fitMark1 = &layout.Element(s + "slot1/fit");
  runeIcon0 = &layout.Element(s + "slot0/icon");
  runeIcon1 = &layout.Element(s + "slot1/icon");
  autoSelectButton = &layout.Button(s + "autoSelect");
  autoSelectIndicator = &layout.Element(s + "autoSelect/indicator");
  applyButton = &layout.Button(s + "apply");
  noRuneTextLabel = &layout.Element(s + "noRune");
  cancelButton->onClick = [this] { OnCancelClick(); };
  rune0Button->onClick = [this] { OnRuneClick(0); };
  rune1Button->onClick = [this] { OnRuneClick(1); };
  autoSelectButton->onClick = [this] { OnAutoSelectClick(); };
  applyButton->onClick = [this] { OnApplyClick(); };
}

void RuneEquipmentImproverWidget::OnWindowRetain() {
  RuneGridWidget::OnWindowRetain();
  HelperExtension::SetText(descriptionLabel, HelperExtension::Localize("window/rune_improve_equipment_tip"));
  HelperExtension::SetText(noRuneTextLabel, HelperExtension::Localize("window/rune_select_for_insert"));
  autoSelectButton->SetCaption(HelperExtension::Localize("button/rune_auto_select"));
  applyButton->SetCaption(HelperExtension::Localize("button/rune_insert"));
  equipmentFilterButtons.front()->SetCaption(HelperExtension::Localize("window/all_equipment"));
  // Starts at 1 because button 0 has its own "all" caption, set just above.
  for (size_t i = 1; i < equipmentFilterButtons.size(); ++i) {
    equipmentFilterButtons[i]->SetCaption(HelperExtension::Localize("window/hero_class_" + std::to_string(i)));
  }
}

const BaseEquipmentItemClient* RuneEquipmentImproverWidget::SelectedEquipment() const {
  return ItemIdExtensions::TryGetEquipmentItem(_selectedEquipmentItem);
}

// Any slot other than 0 reads the second id, so callers pass just 0 or 1. A null result covers
// both an empty slot and a rune that has left the inventory.
const RuneClientItem* RuneEquipmentImproverWidget::SelectedRune(int32_t slot) const {
  return ItemIdExtensions::TryGetRuneItem(slot == 0 ? _selectedRuneItem0 : _selectedRuneItem1);
}

// Decides what a slot shows. A rune already inserted wins over any choice; otherwise the chosen
// rune is fetched again by id and kept if it still fits. Example: A is chosen for slot 1 and B is
// then inserted there, so the next call returns B and the choice of A is dropped.
const RuneClientItem* RuneEquipmentImproverWidget::RefreshSelectedRune(const BaseEquipmentItemClient* equipmentItem,
                                                                       const RuneClientItem* runeItem, int32_t slotIndex) {
  if (equipmentItem == nullptr) return nullptr;
  if (const RuneClientItem* inserted = EquipmentExtensions::TryGetInsertedRune(*equipmentItem, slotIndex)) return inserted;
  const RuneClientItem* current = runeItem != nullptr ? ItemIdExtensions::TryGetRuneItem(runeItem->ItemId) : nullptr;
  if (current != nullptr && EquipmentExtensions::IsRuneFitToSlot(*equipmentItem, current, slotIndex)) return current;
  return nullptr;
}

bool RuneEquipmentImproverWidget::HasRunesSlots(const BaseEquipmentItemClient& equipmentItem) {
  return EquipmentExtensions::GetRuneSlotsCount(equipmentItem) > 0;
}

bool RuneEquipmentImproverWidget::HasEquipmentWithRunesSlots(const HeroItem& heroItem) {
  return TryGetEquipmentItem(heroItem, 0) != nullptr;
}

// The index counts just the worn pieces that have rune slots, in equipmentTypeIdOrder, so gaps
// close up. If the first type has no slots and the next two do, index 0 gives the second type and
// index 1 the third. Null means the hero has no more such pieces.
const BaseEquipmentItemClient* RuneEquipmentImproverWidget::TryGetEquipmentItem(const HeroItem& heroItem, int32_t index) {
  int32_t k = 0;
  for (int16_t type : equipmentTypeIdOrder) {
    const BaseEquipmentItemClient* item = HeroItemsExtensions::TryGetEquippedItem(heroItem, type);
    if (item == nullptr || !HasRunesSlots(*item)) continue;
    if (k == index) return item;
    ++k;
  }
  return nullptr;
}

// The single place where the selection is stored and the view rebuilt. The item arguments are
// taken as wishes: each is looked up again by id and may be replaced or dropped, so callers can
// pass stale choices such as a rune that no longer fits.
void RuneEquipmentImproverWidget::Init(int32_t equipmentFilterClassId, int32_t runeFilterPerkId, bool resetScroll,
                                       const BaseEquipmentItemClient* equipmentItem, const RuneClientItem* runeItem0,
                                       const RuneClientItem* runeItem1) {
  HelperExtension::SetVisible(*mainGroup, true);
  // A piece that has left the inventory becomes null here, which sends the widget back to the
  // equipment list.
  const BaseEquipmentItemClient* equipment =
      equipmentItem != nullptr ? ItemIdExtensions::TryGetEquipmentItem(equipmentItem->ItemId) : nullptr;
  const RuneClientItem* rune0 = RefreshSelectedRune(equipment, runeItem0, 0);
  const RuneClientItem* rune1 = RefreshSelectedRune(equipment, runeItem1, 1);
  // One rune never takes both slots.
  if (rune0 != nullptr && rune1 == rune0 && !IsInserted(*rune0)) rune1 = nullptr;
  _equipmentFilterClassId = equipmentFilterClassId;
  _runeFilterPerkId = runeFilterPerkId;
  // The checked results are stored, not the arguments, so the ids agree with what is drawn below.
  // GetCount and Refresh choose their mode from this id.
  _selectedEquipmentItem = equipment != nullptr ? equipment->ItemId : ItemID::Invalid;
  _selectedRuneItem0 = RwIdOf(rune0);
  _selectedRuneItem1 = RwIdOf(rune1);
  // One filter row is visible at a time: classes while choosing equipment, perks while choosing
  // runes.
  HelperExtension::SetVisible(*equipmentFilterRow, equipment == nullptr);
  HelperExtension::SetVisible(*runeFilterRow, equipment != nullptr);
  // An id outside 0 to FILTERS - 1 is still stored as the filter, but the button group is left as
  // it was.
  if (equipmentFilterClassId >= 0 && equipmentFilterClassId < FILTERS) equipmentFilterGroup->Select(equipmentFilterClassId, true, false);
  if (runeFilterPerkId >= 0 && runeFilterPerkId < FILTERS) runeFilterGroup->Select(runeFilterPerkId, true, false);
  // The lists hold raw inventory pointers, so they are all emptied on each pass and refilled from
  // the current inventory. Just the current mode's lists are filled again.
  _heroesScrollItems.clear();
  _equipmentScrollItems.clear();
  _runesScrollItems.clear();
  if (equipment != nullptr) {
    HelperExtension::SetVisible(*emptyGroup, false);
    HelperExtension::SetVisible(*hasSelectionGroup, true);
    FillRunes();
    // Fitting runes, then those that could fit, then by equipment id
    // ascending, then the standard order.
    RuneItemComparer::Sort(_runesScrollItems, mRuneKeys, [equipment](const RuneClientItem& r) {
      // The rank is 0 when both tests pass, 1 when just the first does, 2 for a rune that could
      // fit but does not now, and 3 when neither passes. Lower ranks come first.
      const int32_t fits = EquipmentExtensions::IsRuneFitToItem(*equipment, &r) ? 0 : 1;
      const int32_t could = EquipmentExtensions::CanRuneFitToItem(*equipment, r) ? 0 : 1;
      return fits * 2 + could;
    });
    for (RuneItemComparer::Key& k : mRuneKeys) {
      // Within a fit class the ascending equipment id replaces the
      // standard descending one.
      k.equipmentId = k.equipmentId == INT32_MIN ? INT32_MAX : -k.equipmentId;
    }
    // The first sort filled the keys and ordered by the old ids, so the changed keys need a second
    // pass.
    RuneItemComparer::Resort(_runesScrollItems, mRuneKeys);
    equipmentInfoWidget->Init(*equipment, EquipmentExtensions::GetHeroItemWhoEquippedWith(*equipment));
    auto icon = [](UIElement& image, const RuneClientItem* rune) {
      if (rune != nullptr && rune->runeItemDescription != nullptr) {
        WindowResourceHelperExtensions::LoadSprite(image, RunesExtensions::GetSmallIcon(*rune->runeItemDescription, rune->Grade));
      } else {
        // The same two images serve one piece after another, so an empty slot has to cancel its
        // loading too, or a request for the previous rune would stay in place.
        WindowResourceHelperExtensions::CancelLoading(image);
      }
    };
    icon(*runeIcon0, rune0);
    icon(*runeIcon1, rune1);
    const RuneClientItem* inserted0 = EquipmentExtensions::TryGetInsertedRune(*equipment, 0);
    const RuneClientItem* inserted1 = EquipmentExtensions::TryGetInsertedRune(*equipment, 1);
    // Two nulls also count as unchanged: nothing inserted and nothing chosen. Since an inserted
    // rune always wins in RefreshSelectedRune, a changed slot means a chosen rune that is not
    // inserted yet. The fit marks, the parameter rows and the apply button all follow from these
    // two flags.
    const bool unchanged0 = inserted0 == rune0;
    const bool unchanged1 = inserted1 == rune1;
    const RuneClientItem* shown[2] = {rune0, rune1};
    const bool unchanged[2] = {unchanged0, unchanged1};
    for (int32_t i = 0; i < 2; ++i) {
      if (unchanged[i]) {
        // The extra rows show just what a pending rune would add; an inserted or empty slot leaves
        // its row blank.
        runesRpgParametersLabels[static_cast<size_t>(i)].Clear();
      } else {
        const RuneClientItem* r = shown[i];
        RwSetRuneRpgParameter(runesRpgParametersLabels[static_cast<size_t>(i)],
                            r != nullptr && r->runeItemDescription != nullptr ? RunesExtensions::GetPerkDescription(*r->runeItemDescription) : nullptr,
                            r);
      }
    }
    HelperExtension::SetVisible(*fitMark0, !unchanged0);
    HelperExtension::SetVisible(*fitMark1, !unchanged1);
    const int32_t slots = EquipmentExtensions::GetRuneSlotsCount(*equipment);
    // True while an existing slot is empty. With one slot and rune0 set it is false even though
    // rune1 is null, because the second slot does not count; with two slots the same state gives
    // true.
    const bool autoShown = slots >= 1 && (rune0 == nullptr || (slots >= 2 && rune1 == nullptr));
    autoSelectButton->SetVisible(autoShown);
    // Each slot's search is given the rune of the other slot as an id to leave out, so a rune
    // already chosen there does not light the indicator.
    const bool indicator = (rune0 == nullptr && EquipmentExtensions::HasRuneForSlot(*equipment, 0, RwIdOf(rune1))) ||
                           (rune1 == nullptr && EquipmentExtensions::HasRuneForSlot(*equipment, 1, RwIdOf(rune0)));
    HelperExtension::SetVisible(*autoSelectIndicator, indicator);
    applyButton->SetVisible(!unchanged0 || !unchanged1);
    // The hint to pick a rune shows when a slot is free and nothing is pending; once a rune is
    // chosen, the apply button takes over.
    HelperExtension::SetVisible(*noRuneTextLabel, unchanged0 && unchanged1 && autoShown);
  } else {
    HelperExtension::SetVisible(*emptyGroup, true);
    HelperExtension::SetVisible(*hasSelectionGroup, false);
    ArvMeta::PlayerInventory* inventory = ArvMeta::RulesInventory();
    if (inventory != nullptr) {
      for (const auto& entry : inventory->Heroes) {
        const HeroItem* hero = entry.second;
        // The sort below reads heroItemDescription without a test, so heroes lacking one must be
        // dropped here.
        if (hero == nullptr || hero->heroItemDescription == nullptr) continue;
        const auto& classes = hero->heroItemDescription->HeroClassDescIds;
        // Filter 0 lets every class through. Otherwise just the hero's first class id is compared,
        // and a hero with no classes is left out.
        if (equipmentFilterClassId != 0 && (classes.empty() || classes.front() != equipmentFilterClassId)) continue;
        if (HasEquipmentWithRunesSlots(*hero)) _heroesScrollItems.push_back(hero);
      }
      // Ordered by the description's Order, with the description Id breaking a tie so that the
      // result does not hang on the map's iteration order.
      std::stable_sort(_heroesScrollItems.begin(), _heroesScrollItems.end(), [](const HeroItem* a, const HeroItem* b) {
        const float oa = a->heroItemDescription->Order;
        const float ob = b->heroItemDescription->Order;
        if (oa != ob) return oa < ob;
        return a->heroItemDescription->Id < b->heroItemDescription->Id;
      });
      for (const auto& entry : inventory->Equipment) {
        const BaseEquipmentItemClient* item = entry.second;
        // Worn pieces are skipped because they appear in the cells of the hero who wears them;
        // listing them here would show them twice.
        if (item == nullptr || item->EquippedOnHeroItemId.IsValid() || !HasRunesSlots(*item)) continue;
        // A piece without a description has no class to compare, so it drops out as soon as a
        // class filter is set but stays under filter 0.
        if (equipmentFilterClassId != 0 &&
            (item->equipmentItemDescription == nullptr || item->equipmentItemDescription->HeroClassDescId != equipmentFilterClassId)) {
          continue;
        }
        _equipmentScrollItems.push_back(item);
      }
      std::sort(_equipmentScrollItems.begin(), _equipmentScrollItems.end(),
                [](const auto* a, const auto* b) { return EquipmentItemComparer::Compare(*a, *b) < 0; });
    }
    // Judged after the class filter, so a class with nothing to show gets the same texts as an
    // inventory with nothing to show.
    const bool none = _heroesScrollItems.empty() && _equipmentScrollItems.empty();
    HelperExtension::SetText(emptyTitleLabel, HelperExtension::Localize(none ? "window/runes_no_equipment_title"
                                                                              : "window/runes_select_equipment_title"));
    HelperExtension::SetText(emptyTextLabel, HelperExtension::Localize(none ? "window/runes_no_equipment_text"
                                                                             : "window/runes_select_equipment_text"));
  }
  // Comes last because the cells are drawn from the lists and ids set above.
  scroll->RefreshVisible(resetScroll);
}

// Short form that keeps the class filter. A given piece starts with no chosen runes, so its slots
// show just what is inserted; null keeps the current piece and choices. The rune argument is
// ignored.
void RuneEquipmentImproverWidget::Init(int32_t runeFilterPerkId, bool resetScroll, const BaseEquipmentItemClient* equipmentItem,
                                       const RuneClientItem*) {
  if (equipmentItem != nullptr) {
    Init(_equipmentFilterClassId, runeFilterPerkId, resetScroll, equipmentItem, nullptr, nullptr);
  } else {
    Init(_equipmentFilterClassId, runeFilterPerkId, resetScroll, SelectedEquipment(), SelectedRune(0), SelectedRune(1));
  }
}

void RuneEquipmentImproverWidget::OnInventoryWasUpdated(const std::vector<ArvMeta::UpdatedItem>& updatedItems) {
  for (const auto& u : updatedItems) {
    if (u.itemDescriptionType == Shared::CommonData::Yal::ItemType::RuneId || u.isEquipment) {
      // One relevant change is enough: the refill rebuilds everything, so the loop stops instead
      // of repeating it per item.
      Refill(false);
      return;
    }
  }
}

// Leaving needs a question when a selected rune passes the fit test for its own slot. With no
// equipment selected there is nothing to lose and the answer is false.
bool RuneEquipmentImproverWidget::NeedToAskBeforeExit() {
  const BaseEquipmentItemClient* equipment = SelectedEquipment();
  if (equipment == nullptr) return false;
  return EquipmentExtensions::IsRuneFitToSlot(*equipment, SelectedRune(0), 0) ||
         EquipmentExtensions::IsRuneFitToSlot(*equipment, SelectedRune(1), 1);
}

// The lists hold raw pointers and the ids hold the selection, so both are dropped together;
// keeping the equipment id would leave GetCount in rune mode with an emptied list.
void RuneEquipmentImproverWidget::Clear() {
  ClearGrid();
  _heroesScrollItems.clear();
  _equipmentScrollItems.clear();
  equipmentInfoWidget->Clear();
  for (auto& l : runesRpgParametersLabels) l.Clear();
  _equipmentFilterClassId = 0;
  _selectedEquipmentItem = ItemID::Invalid;
  _selectedRuneItem0 = ItemID::Invalid;
  _selectedRuneItem1 = ItemID::Invalid;
  WindowResourceHelperExtensions::CancelLoading(*runeIcon0);
  WindowResourceHelperExtensions::CancelLoading(*runeIcon1);
}

int32_t RuneEquipmentImproverWidget::GetCount() {
  int32_t n;
  if (SelectedEquipment() != nullptr) {
    n = static_cast<int32_t>(_runesScrollItems.size());
  } else {
    const int32_t heroes = static_cast<int32_t>(_heroesScrollItems.size());
    const int32_t free = static_cast<int32_t>(_equipmentScrollItems.size());
    // Each hero takes 8 cells, and 4 more separate heroes from unworn pieces when both exist. Two
    // heroes and three pieces give 16 + 3 + 4 = 23; with no heroes the same pieces give 3.
    n = 8 * heroes + free + (heroes > 0 && free > 0 ? 4 : 0);
  }
  return GridCount(n);
}

// Maps a flat cell index back to its content using the layout counted in GetCount. Indices beyond
// the content are drawn as empty cells, so a grid longer than the list is fine.
void RuneEquipmentImproverWidget::Refresh(RunesWindowScrollItem& item, int32_t index) {
  const BaseEquipmentItemClient* equipment = SelectedEquipment();
  if (equipment != nullptr) {
    if (index < 0 || static_cast<size_t>(index) >= _runesScrollItems.size()) {
      item.InitEmpty(true);
      return;
    }
    const RuneClientItem& rune = *_runesScrollItems[static_cast<size_t>(index)];
    // The dereference of InsertedToEquipId relies on IsInserted being tested first. A rune
    // inserted in another piece gives false here.
    const bool inserted = IsInserted(rune) && *rune.InsertedToEquipId == equipment->ItemId;
    const bool forInsertion = !inserted && IndexOfSelectedRune(rune) != -1;
    // A rune chosen but not yet applied stays enabled whatever the fit test says, so the player
    // can still open and unselect it.
    const bool disabled = !forInsertion && !EquipmentExtensions::IsRuneFitToSlot(*equipment, &rune, 0) &&
                          !EquipmentExtensions::IsRuneFitToSlot(*equipment, &rune, 1);
    item.Init(this, nullptr, nullptr, &rune, disabled, forInsertion, inserted, false, false, false, RunesExtensions::IsNew(rune),
              RunesExtensions::IsMaxLevel(rune));
    return;
  }
  const int32_t heroCells = 8 * static_cast<int32_t>(_heroesScrollItems.size());
  if (index < heroCells) {
    const HeroItem& hero = *_heroesScrollItems[static_cast<size_t>(index / 8)];
    const int32_t k = index % 8;
    if (k == 0) {
      item.InitByHeroItem(this, hero);
    } else if (k == 4) {
      item.InitEmpty(false);
    } else {
      // A hero's 8 cells are the hero, pieces 0 to 2, a blank at cell 4, then pieces 3 to 5. The
      // blank explains the two offsets: cell 3 gives piece 2 and cell 5 gives piece 3.
      const BaseEquipmentItemClient* piece = TryGetEquipmentItem(hero, k < 4 ? k - 1 : k - 2);
      if (piece != nullptr) {
        item.InitByEquipment(this, *piece, EquipmentExtensions::IsNew(*piece));
      } else {
        item.InitEmpty(true);
      }
    }
    return;
  }
  int32_t i = index - heroCells;
  // The divider and three blanks exist just when both groups do, the same condition as in
  // GetCount. With two heroes, index 16 is the divider, 17 to 19 are blank and index 20 becomes
  // the first unworn piece.
  if (heroCells > 0 && !_equipmentScrollItems.empty()) {
    if (i == 0) {
      item.InitDivider();
      return;
    }
    if (i < 4) {
      item.InitEmpty(false);
      return;
    }
    i -= 4;
  }
  if (i >= 0 && static_cast<size_t>(i) < _equipmentScrollItems.size()) {
    const BaseEquipmentItemClient& piece = *_equipmentScrollItems[static_cast<size_t>(i)];
    item.InitByEquipment(this, piece, EquipmentExtensions::IsNew(piece));
  } else {
    item.InitEmpty(true);
  }
}

// Does not select the piece: it opens the equipment popup and asks it for the edit-runes button. A
// worn piece is shown together with its wearer.
void RuneEquipmentImproverWidget::OnSelectEquipment(const BaseEquipmentItemClient& equipmentItem) {
  ArvWindowManager* m = ArvWindowManager::Instance();
  auto* popup = m != nullptr ? m->Get<EquipmentItemPopup>(WindowList::EquipmentItemPopup) : nullptr;
  if (popup == nullptr) return;
  if (const HeroItem* wearer = EquipmentExtensions::GetHeroItemWhoEquippedWith(equipmentItem)) {
    popup->InitWithHeroEquipment(*wearer, equipmentItem);
  } else {
    popup->InitWithPlayerEquipment(equipmentItem);
  }
  m->ProcessOpen(popup);
  popup->ShowEditRunesButton();
}

int32_t RuneEquipmentImproverWidget::IndexOfSelectedRune(const RuneClientItem& runeItem) const {
  if (runeItem.ItemId == _selectedRuneItem0) return 0;
  if (runeItem.ItemId == _selectedRuneItem1) return 1;
  return -1;
}

// The right button depends on the rune's state, tested in this order: inserted anywhere offers
// extraction, chosen here offers unselecting, and the rest offer insertion, enabled by the fit
// test. The inserted test must come first because an inserted rune's id is also stored as the
// slot's selection.
void RuneEquipmentImproverWidget::OnSelectRune(const RuneClientItem& runeItem) {
  RuneItemPopup* popup = Popup();
  if (popup == nullptr) return;
  popup->InitByRuneItem(runeItem);
  popup->ShowLeftImproveButton();
  if (IsInserted(runeItem)) {
    popup->ShowRightExtractButton([this](ItemID id) { AfterExtraction(id); });
  } else if (IndexOfSelectedRune(runeItem) != -1) {
    popup->ShowRightBlueButton(HelperExtension::Localize("button/rune_unselect"), true, [this](ItemID id) { ForceUnselect(id); });
  } else {
    const BaseEquipmentItemClient* equipment = SelectedEquipment();
    popup->ShowRightBlueButton(HelperExtension::Localize("button/rune_insert"),
                               equipment != nullptr && EquipmentExtensions::IsRuneFitToItem(*equipment, &runeItem),
                               [this](ItemID id) { SelectRune(id); });
  }
  OpenPopup(popup);
}

// Called back from the popup with an id, since the rune may have changed meanwhile; a missing rune
// is ignored. If no empty slot takes it, the popup is filled again with false in place of the fit
// test, and a message follows.
void RuneEquipmentImproverWidget::SelectRune(ItemID runeItemId) {
  const RuneClientItem* rune = ItemIdExtensions::TryGetRuneItem(runeItemId);
  if (rune == nullptr || TryToInsert(*rune)) return;
  if (RuneItemPopup* popup = Popup()) {
    popup->InitByRuneItem(*rune);
    popup->ShowLeftImproveButton();
    popup->ShowRightBlueButton(HelperExtension::Localize("button/rune_insert"), false, [this](ItemID id) { SelectRune(id); });
    OpenPopup(popup);
  }
  InfoPanelWindow::ShowMessage(HelperExtension::Localize("window/runes_no_suitable_slot"));
}

// Just empty slots are considered and slot 0 comes first, so a rune that fits both goes to slot 0.
// A chosen rune is not pushed out, even by one that fits better.
int32_t RuneEquipmentImproverWidget::IndexOfFirstFitSlot(const RuneClientItem& runeItem) const {
  const BaseEquipmentItemClient* equipment = SelectedEquipment();
  if (equipment == nullptr) return -1;
  if (SelectedRune(0) == nullptr && EquipmentExtensions::IsRuneFitToSlot(*equipment, &runeItem, 0)) return 0;
  if (SelectedRune(1) == nullptr && EquipmentExtensions::IsRuneFitToSlot(*equipment, &runeItem, 1)) return 1;
  return -1;
}

// Despite the name, nothing is sent: the rune becomes a pending choice in the first free slot and
// the other slot keeps its rune. False means that no slot was found.
bool RuneEquipmentImproverWidget::TryToInsert(const RuneClientItem& runeItem) {
  const int32_t slot = IndexOfFirstFitSlot(runeItem);
  if (slot < 0) return false;
  Init(_equipmentFilterClassId, _runeFilterPerkId, false, SelectedEquipment(), slot == 0 ? &runeItem : SelectedRune(0),
       slot == 1 ? &runeItem : SelectedRune(1));
  return true;
}

// Clears the matching slot and passes the other on. An inserted rune cannot be removed this way,
// because RefreshSelectedRune would put it back.
void RuneEquipmentImproverWidget::ForceUnselect(ItemID runeItemId) {
  const RuneClientItem* r0 = SelectedRune(0);
  const RuneClientItem* r1 = SelectedRune(1);
  if (RwIdOf(r0) == runeItemId) r0 = nullptr;
  if (RwIdOf(r1) == runeItemId) r1 = nullptr;
  Init(_equipmentFilterClassId, _runeFilterPerkId, false, SelectedEquipment(), r0, r1);
}

// Gives up the piece as well as its pending runes and returns to the equipment list with the
// filters kept.
void RuneEquipmentImproverWidget::ForceUnselect() {
  Init(_equipmentFilterClassId, _runeFilterPerkId, false, nullptr, nullptr, nullptr);
}

// The extracted rune may have come from the slot on screen, which is then emptied, or from another
// piece, in which case it is now free and is offered to the current one.
void RuneEquipmentImproverWidget::AfterExtraction(ItemID runeItemId) {
  const RuneClientItem* rune = ItemIdExtensions::TryGetRuneItem(runeItemId);
  if (rune == nullptr) return;
  if (runeItemId == _selectedRuneItem0) {
    Init(_equipmentFilterClassId, _runeFilterPerkId, false, SelectedEquipment(), nullptr, SelectedRune(1));
  } else if (runeItemId == _selectedRuneItem1) {
    Init(_equipmentFilterClassId, _runeFilterPerkId, false, SelectedEquipment(), SelectedRune(0), nullptr);
  } else {
    // The result is ignored: a rune that fits no free slot simply stays in the inventory.
    TryToInsert(*rune);
  }
}

// A filled slot opens its rune's popup; an empty one narrows the grid to runes of the perk that
// the slot takes.
void RuneEquipmentImproverWidget::OnRuneClick(int32_t slot) {
  const RuneClientItem* rune = SelectedRune(slot);
  const BaseEquipmentItemClient* equipment = SelectedEquipment();
  if (rune != nullptr) {
    RuneItemPopup* popup = Popup();
    if (popup == nullptr) return;
    popup->InitByRuneItem(*rune);
    popup->ShowLeftImproveButton();
    if (IsInserted(*rune)) {
      popup->ShowRightExtractButton([this](ItemID id) { AfterExtraction(id); });
    } else {
      popup->ShowRightBlueButton(HelperExtension::Localize("button/rune_unselect"), true, [this](ItemID id) { ForceUnselect(id); });
    }
    OpenPopup(popup);
    return;
  }
  if (equipment == nullptr) return;
  const auto* variant = EquipmentExtensions::TryGetCurrentRuneSlot(*equipment, slot);
  // Clicking again with that perk already filtered does nothing, which keeps the scroll position,
  // as Init is told to reset it here.
  if (variant == nullptr || variant->PerkId == _runeFilterPerkId) return;
  Init(0, variant->PerkId, true, equipment, SelectedRune(0), SelectedRune(1));
}

// Compares power, then the additional item power percent, then each rune's own main parameter, so
// the last step may compare two different parameters. A null loses to anything.
const RuneClientItem* RuneEquipmentImproverWidget::GetBetterRune(const RuneClientItem* a, const RuneClientItem* b) {
  if (a == nullptr) return b;
  if (b == nullptr) return a;
  const float pa = RunesExtensions::GetCurrentRpgParam(*a, RpgParam::POWER);
  const float pb = RunesExtensions::GetCurrentRpgParam(*b, RpgParam::POWER);
  if (pa != pb) return pa > pb ? a : b;
  const float xa = RunesExtensions::GetCurrentRpgParam(*a, RpgParam::ADDITIONAL_ITEM_POWER_PERCENT);
  const float xb = RunesExtensions::GetCurrentRpgParam(*b, RpgParam::ADDITIONAL_ITEM_POWER_PERCENT);
  if (xa != xb) return xa > xb ? a : b;
  const float ma = RunesExtensions::GetCurrentRpgParam(*a, RunesExtensions::GetMainRpgParameterDescriptionId(*a));
  const float mb = RunesExtensions::GetCurrentRpgParam(*b, RunesExtensions::GetMainRpgParameterDescriptionId(*b));
  // A full tie returns b, and GetAutoSelectedRune relies on this by passing its current best as b.
  return ma > mb ? a : b;
}

// Finds the best rune for one empty slot, or null when the slot does not exist or already holds an
// inserted rune. The excluded rune is the one picked for the other slot.
const RuneClientItem* RuneEquipmentImproverWidget::GetAutoSelectedRune(int32_t index, const RuneClientItem* excluded) const {
  const BaseEquipmentItemClient* equipment = SelectedEquipment();
  ArvMeta::PlayerInventory* inventory = ArvMeta::RulesInventory();
  if (equipment == nullptr || inventory == nullptr) return nullptr;
  if (index >= EquipmentExtensions::GetRuneSlotsCount(*equipment)) return nullptr;
  if (EquipmentExtensions::TryGetInsertedRune(*equipment, index) != nullptr) return nullptr;
  const RuneClientItem* best = nullptr;
  for (const auto& entry : inventory->Runes) {
    const RuneClientItem* rune = entry.second;
    if (rune == nullptr || rune == excluded || !EquipmentExtensions::IsRuneFitToSlot(*equipment, rune, index)) continue;
    // The first met keeps a tie: the candidate must be strictly better.
    best = best == nullptr ? rune : (GetBetterRune(rune, best) == rune ? rune : best);
  }
  return best;
}

// Picks slot 0 first and leaves that rune out for slot 1. This fills the choices only; the player
// still has to apply them. A rune chosen by hand can be replaced by a better one, while an
// inserted one stays because its slot yields null.
void RuneEquipmentImproverWidget::OnAutoSelectClick() {
  if (SelectedEquipment() == nullptr) return;
  const RuneClientItem* r0 = GetAutoSelectedRune(0, nullptr);
  const RuneClientItem* r1 = GetAutoSelectedRune(1, r0);
  const RuneClientItem* shown0 = SelectedRune(0);
  const RuneClientItem* shown1 = SelectedRune(1);
  // Null means no candidate and an equal pointer means it is already shown, so when both slots are
  // one or the other there is nothing to change.
  if ((r0 == nullptr || r0 == shown0) && (r1 == nullptr || r1 == shown1)) {
    InfoPanelWindow::ShowMessage(HelperExtension::Localize("window/no_runes_for_auto"));
    return;
  }
  if (r0 != nullptr) RunesExtensions::MarkAsOld(*r0);
  if (r1 != nullptr) RunesExtensions::MarkAsOld(*r1);
  // A slot without a candidate keeps its current rune. If r0 was shown in slot 1 and no r1 is
  // found, both arguments name the same rune and Init empties slot 1.
  Init(_equipmentFilterClassId, _runeFilterPerkId, false, SelectedEquipment(), r0 != nullptr ? r0 : shown0,
       r1 != nullptr ? r1 : shown1);
}

// Sends one insertion. The test for an inserted rune matters because OnApplyClick passes both
// slots, including those whose shown rune is already in place; without it that rune would be sent
// again.
void RuneEquipmentImproverWidget::InsertRune(int32_t index, const RuneClientItem* runeItem) {
  const BaseEquipmentItemClient* equipment = SelectedEquipment();
  if (runeItem == nullptr || equipment == nullptr) return;
  if (EquipmentExtensions::TryGetInsertedRune(*equipment, index) != nullptr) return;
  if (auto* runes = RwRunes()) runes->InsertRune(*equipment, index, *runeItem);
}

void RuneEquipmentImproverWidget::OnApplyClick() {
  if (SelectedEquipment() == nullptr) return;
  // Both runes are read before the first request: each is looked up by id.
  const RuneClientItem* r0 = SelectedRune(0);
  const RuneClientItem* r1 = SelectedRune(1);
  InsertRune(0, r0);
  InsertRune(1, r1);
}

// Asks first when a chosen rune would be lost; otherwise it returns to the equipment list at once.
void RuneEquipmentImproverWidget::OnCancelClick() {
  if (!NeedToAskBeforeExit()) {
    ForceUnselect();
    return;
  }
  RwAskToUnselectDialog([this] { ForceUnselect(); });
}

// Passing no equipment keeps the widget in the equipment list, and the perk filter goes back to 0.
void RuneEquipmentImproverWidget::OnEquipmentFilterChanged(int32_t tabIndex) { Init(tabIndex, 0, true, nullptr, nullptr, nullptr); }

// The mirror case: the piece and its chosen runes stay, while the class filter goes back to 0.
void RuneEquipmentImproverWidget::OnRunesFilterChanged(int32_t tabIndex) {
  Init(0, tabIndex, true, SelectedEquipment(), SelectedRune(0), SelectedRune(1));
}

}  // namespace Client::UI
