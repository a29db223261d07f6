#include "client/ui/heroes/RuneWidgets.h"

#include "client/ui/framework/LayoutBinder.h"

#include <algorithm>

#include "battle/common/descriptions/MetaRecords.h"
#include "client/app/inventory/EquipmentExtensions.h"
#include "client/app/inventory/FeatureSubServices.h"
#include "client/app/inventory/HeroItemsComparer.h"
#include "client/app/inventory/HeroItemsExtensions.h"
#include "client/app/inventory/ItemsExtensions.h"
#include "client/app/inventory/ItemsService.h"
#include "client/app/inventory/PriceExtensions.h"
#include "client/app/inventory/RunesExtensions.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/ArvWindowResourceHelper.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/Popups.h"
#include "client/ui/framework/ServiceWindows.h"
#include "client/ui/framework/Tooltips.h"
#include "client/ui/framework/UIColors.h"
#include "client/ui/framework/UITemplates.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/heroes/EquipmentCompareWindow.h"
#include "meta/items/ConfigDescriptions.h"

namespace Client::UI {

using ArvMeta::EquipmentExtensions;
using ArvMeta::HeroItemsExtensions;
using ArvMeta::RunesExtensions;
using ArvMeta::Inventory::BaseEquipmentItemClient;
using ArvMeta::Inventory::HeroItem;
using ArvMeta::Inventory::ItemID;
using ArvMeta::Inventory::RuneClientItem;
using Shared::CommonData::Yal::RpgParam;
using RwView = ArvMeta::ItemWithCountNanoPoolObject;

namespace {

constexpr const RuneClientItem* RwkNoRune = nullptr;

ItemID RwIdOf(const RuneClientItem* rune) { return rune != nullptr ? rune->ItemId : ItemID::Invalid; }

int16_t RwPerkOf(const RuneClientItem& rune) { return rune.runeItemDescription != nullptr ? rune.runeItemDescription->perkId : int16_t(0); }

bool RwHasRuneKind(const std::vector<ArvMeta::UpdatedItem>& updated) {
  for (const auto& u : updated) {
    if (u.itemDescriptionType == Shared::CommonData::Yal::ItemType::RuneId) return true;
  }
  return false;
}

ArvMeta::Items::RunesSubService* RwRunes() {
  ArvMeta::PlayerInventory* inventory = ArvMeta::RulesInventory();
  return inventory != nullptr ? inventory->ItemsService().Runes() : nullptr;
}

void RwAskToUnselectDialog(std::function<void()> onOk) {
  BasePopupWindow::ShowDialog(HelperExtension::Localize("window/rune_will_be_unselected_title"),
                              HelperExtension::Localize("window/rune_will_be_unselected_text"),
                              HelperExtension::Localize("button/ok"), HelperExtension::Localize("button/cancel"),
                              std::move(onOk), nullptr, WindowList::DialogWindow);
}

// The rune's main parameter and value on a parameter row; cleared without
// a perk or rune.
void RwSetRuneRpgParameter(ItemInfoWidget::RpgParameterLabels& labels,
                         const Shared::CommonData::Yal::RunePerkDescription* perk, const RuneClientItem* rune) {
  if (perk == nullptr || rune == nullptr || rune->runeItemDescription == nullptr) {
    labels.Clear();
    return;
  }
  const auto* main = RunesExtensions::GetMainRpgParameterDescription(*rune);
  if (main == nullptr) {
    labels.Clear();
    return;
  }
  const float value = RunesExtensions::GetRpgParam(*rune->runeItemDescription, main->Id, rune->Grade, rune->Level,
                                                   &rune->RpgParamsIndexes);
  labels.SetRpgParameter(main, value, RunesExtensions::GetMicroIcon(*rune->runeItemDescription, rune->Grade));
}

ItemInfoWidget::RpgParameterLabels RwRow(LayoutBinder& layout, const std::string& row) {
  ItemInfoWidget::RpgParameterLabels r;
  r.textLabel = &layout.Element(row + "/text");
  r.iconImage = &layout.Element(row + "/icon");
  r.valueLabel = &layout.Element(row + "/value");
  return r;
}

}  // namespace

// ---- RuneGridWidget

RuneGridWidget::RuneGridWidget(ArvBaseWindow& window, LayoutBinder& layout, const std::string& path, int32_t perRow)
    : mWindow(window),
      mPerRow(perRow),
      mPool([this] { return std::make_unique<RunesWindowScrollItem>(scroll->content(), "rune" + std::to_string(mMade++)); }),
      mProvider(this) {
  _runesScrollItems.reserve(64);
  mainGroup = &layout.Element(path);
  runeFilterRow = &layout.Element(path + "/runeFilter");
  for (int32_t i = 0; i < FILTERS; ++i) runeFilterButtons.push_back(&layout.Button(path + "/runeFilter/filter" + std::to_string(i)));
  runeFilterGroup = std::make_unique<ArvButtonsGroup>(runeFilterButtons);
  runeFilterGroup->selectedIndexWasChanged.Add([this](int32_t index) { OnRunesFilterChanged(index); });
  gridGroup = &layout.Element(path + "/grid");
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
  runeFilterButtons.front()->SetCaption(HelperExtension::Localize("window/all_equipment"));
  for (size_t i = 1; i < runeFilterButtons.size(); ++i) {
    runeFilterButtons[i]->SetCaption(HelperExtension::Localize("rune_perk/" + std::to_string(i)));
  }
}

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

// ---- RuneEquipmentImproverWidget

RuneEquipmentImproverWidget::RuneEquipmentImproverWidget(ArvBaseWindow& window, LayoutBinder& layout,
                                                         const std::string& path)
    : RuneGridWidget(window, layout, path, 4) {
  equipmentFilterRow = &layout.Element(path + "/equipmentFilter");
  for (int32_t i = 0; i < FILTERS; ++i) {
    equipmentFilterButtons.push_back(&layout.Button(path + "/equipmentFilter/filter" + std::to_string(i)));
  }
  equipmentFilterGroup = std::make_unique<ArvButtonsGroup>(equipmentFilterButtons);
  equipmentFilterGroup->selectedIndexWasChanged.Add([this](int32_t index) { OnEquipmentFilterChanged(index); });
  const std::string s = path + "/selection/";
  cancelButton = &layout.Button(s + "cancel");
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
  for (size_t i = 1; i < equipmentFilterButtons.size(); ++i) {
    equipmentFilterButtons[i]->SetCaption(HelperExtension::Localize("window/hero_class_" + std::to_string(i)));
  }
}

const BaseEquipmentItemClient* RuneEquipmentImproverWidget::SelectedEquipment() const {
  return ItemIdExtensions::TryGetEquipmentItem(_selectedEquipmentItem);
}

const RuneClientItem* RuneEquipmentImproverWidget::SelectedRune(int32_t slot) const {
  return ItemIdExtensions::TryGetRuneItem(slot == 0 ? _selectedRuneItem0 : _selectedRuneItem1);
}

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

void RuneEquipmentImproverWidget::Init(int32_t equipmentFilterClassId, int32_t runeFilterPerkId, bool resetScroll,
                                       const BaseEquipmentItemClient* equipmentItem, const RuneClientItem* runeItem0,
                                       const RuneClientItem* runeItem1) {
  HelperExtension::SetVisible(*mainGroup, true);
  const BaseEquipmentItemClient* equipment =
      equipmentItem != nullptr ? ItemIdExtensions::TryGetEquipmentItem(equipmentItem->ItemId) : nullptr;
  const RuneClientItem* rune0 = RefreshSelectedRune(equipment, runeItem0, 0);
  const RuneClientItem* rune1 = RefreshSelectedRune(equipment, runeItem1, 1);
  // One rune never takes both slots.
  if (rune0 != nullptr && rune1 == rune0 && !IsInserted(*rune0)) rune1 = nullptr;
  _equipmentFilterClassId = equipmentFilterClassId;
  _runeFilterPerkId = runeFilterPerkId;
  _selectedEquipmentItem = equipment != nullptr ? equipment->ItemId : ItemID::Invalid;
  _selectedRuneItem0 = RwIdOf(rune0);
  _selectedRuneItem1 = RwIdOf(rune1);
  HelperExtension::SetVisible(*equipmentFilterRow, equipment == nullptr);
  HelperExtension::SetVisible(*runeFilterRow, equipment != nullptr);
  if (equipmentFilterClassId >= 0 && equipmentFilterClassId < FILTERS) equipmentFilterGroup->Select(equipmentFilterClassId, true, false);
  if (runeFilterPerkId >= 0 && runeFilterPerkId < FILTERS) runeFilterGroup->Select(runeFilterPerkId, true, false);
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
      const int32_t fits = EquipmentExtensions::IsRuneFitToItem(*equipment, &r) ? 0 : 1;
      const int32_t could = EquipmentExtensions::CanRuneFitToItem(*equipment, r) ? 0 : 1;
      return fits * 2 + could;
    });
    for (RuneItemComparer::Key& k : mRuneKeys) {
      // Within a fit class the ascending equipment id replaces the
      // standard descending one.
      k.equipmentId = k.equipmentId == INT32_MIN ? INT32_MAX : -k.equipmentId;
    }
    RuneItemComparer::Resort(_runesScrollItems, mRuneKeys);
    equipmentInfoWidget->Init(*equipment, EquipmentExtensions::GetHeroItemWhoEquippedWith(*equipment));
    auto icon = [](UIElement& image, const RuneClientItem* rune) {
      if (rune != nullptr && rune->runeItemDescription != nullptr) {
        WindowResourceHelperExtensions::LoadSprite(image, RunesExtensions::GetSmallIcon(*rune->runeItemDescription, rune->Grade));
      } else {
        WindowResourceHelperExtensions::CancelLoading(image);
      }
    };
    icon(*runeIcon0, rune0);
    icon(*runeIcon1, rune1);
    const RuneClientItem* inserted0 = EquipmentExtensions::TryGetInsertedRune(*equipment, 0);
    const RuneClientItem* inserted1 = EquipmentExtensions::TryGetInsertedRune(*equipment, 1);
    const bool unchanged0 = inserted0 == rune0;
    const bool unchanged1 = inserted1 == rune1;
    const RuneClientItem* shown[2] = {rune0, rune1};
    const bool unchanged[2] = {unchanged0, unchanged1};
    for (int32_t i = 0; i < 2; ++i) {
      if (unchanged[i]) {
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
    const bool autoShown = slots >= 1 && (rune0 == nullptr || (slots >= 2 && rune1 == nullptr));
    autoSelectButton->SetVisible(autoShown);
    const bool indicator = (rune0 == nullptr && EquipmentExtensions::HasRuneForSlot(*equipment, 0, RwIdOf(rune1))) ||
                           (rune1 == nullptr && EquipmentExtensions::HasRuneForSlot(*equipment, 1, RwIdOf(rune0)));
    HelperExtension::SetVisible(*autoSelectIndicator, indicator);
    applyButton->SetVisible(!unchanged0 || !unchanged1);
    HelperExtension::SetVisible(*noRuneTextLabel, unchanged0 && unchanged1 && autoShown);
  } else {
    HelperExtension::SetVisible(*emptyGroup, true);
    HelperExtension::SetVisible(*hasSelectionGroup, false);
    ArvMeta::PlayerInventory* inventory = ArvMeta::RulesInventory();
    if (inventory != nullptr) {
      for (const auto& entry : inventory->Heroes) {
        const HeroItem* hero = entry.second;
        if (hero == nullptr || hero->heroItemDescription == nullptr) continue;
        const auto& classes = hero->heroItemDescription->HeroClassDescIds;
        if (equipmentFilterClassId != 0 && (classes.empty() || classes.front() != equipmentFilterClassId)) continue;
        if (HasEquipmentWithRunesSlots(*hero)) _heroesScrollItems.push_back(hero);
      }
      std::stable_sort(_heroesScrollItems.begin(), _heroesScrollItems.end(), [](const HeroItem* a, const HeroItem* b) {
        const float oa = a->heroItemDescription->Order;
        const float ob = b->heroItemDescription->Order;
        if (oa != ob) return oa < ob;
        return a->heroItemDescription->Id < b->heroItemDescription->Id;
      });
      for (const auto& entry : inventory->Equipment) {
        const BaseEquipmentItemClient* item = entry.second;
        if (item == nullptr || item->EquippedOnHeroItemId.IsValid() || !HasRunesSlots(*item)) continue;
        if (equipmentFilterClassId != 0 &&
            (item->equipmentItemDescription == nullptr || item->equipmentItemDescription->HeroClassDescId != equipmentFilterClassId)) {
          continue;
        }
        _equipmentScrollItems.push_back(item);
      }
      std::sort(_equipmentScrollItems.begin(), _equipmentScrollItems.end(),
                [](const auto* a, const auto* b) { return EquipmentItemComparer::Compare(*a, *b) < 0; });
    }
    const bool none = _heroesScrollItems.empty() && _equipmentScrollItems.empty();
    HelperExtension::SetText(emptyTitleLabel, HelperExtension::Localize(none ? "window/runes_no_equipment_title"
                                                                              : "window/runes_select_equipment_title"));
    HelperExtension::SetText(emptyTextLabel, HelperExtension::Localize(none ? "window/runes_no_equipment_text"
                                                                             : "window/runes_select_equipment_text"));
  }
  scroll->RefreshVisible(resetScroll);
}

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
      Refill(false);
      return;
    }
  }
}

bool RuneEquipmentImproverWidget::NeedToAskBeforeExit() {
  const BaseEquipmentItemClient* equipment = SelectedEquipment();
  if (equipment == nullptr) return false;
  return EquipmentExtensions::IsRuneFitToSlot(*equipment, SelectedRune(0), 0) ||
         EquipmentExtensions::IsRuneFitToSlot(*equipment, SelectedRune(1), 1);
}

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
    n = 8 * heroes + free + (heroes > 0 && free > 0 ? 4 : 0);
  }
  return GridCount(n);
}

void RuneEquipmentImproverWidget::Refresh(RunesWindowScrollItem& item, int32_t index) {
  const BaseEquipmentItemClient* equipment = SelectedEquipment();
  if (equipment != nullptr) {
    if (index < 0 || static_cast<size_t>(index) >= _runesScrollItems.size()) {
      item.InitEmpty(true);
      return;
    }
    const RuneClientItem& rune = *_runesScrollItems[static_cast<size_t>(index)];
    const bool inserted = IsInserted(rune) && *rune.InsertedToEquipId == equipment->ItemId;
    const bool forInsertion = !inserted && IndexOfSelectedRune(rune) != -1;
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

int32_t RuneEquipmentImproverWidget::IndexOfFirstFitSlot(const RuneClientItem& runeItem) const {
  const BaseEquipmentItemClient* equipment = SelectedEquipment();
  if (equipment == nullptr) return -1;
  if (SelectedRune(0) == nullptr && EquipmentExtensions::IsRuneFitToSlot(*equipment, &runeItem, 0)) return 0;
  if (SelectedRune(1) == nullptr && EquipmentExtensions::IsRuneFitToSlot(*equipment, &runeItem, 1)) return 1;
  return -1;
}

bool RuneEquipmentImproverWidget::TryToInsert(const RuneClientItem& runeItem) {
  const int32_t slot = IndexOfFirstFitSlot(runeItem);
  if (slot < 0) return false;
  Init(_equipmentFilterClassId, _runeFilterPerkId, false, SelectedEquipment(), slot == 0 ? &runeItem : SelectedRune(0),
       slot == 1 ? &runeItem : SelectedRune(1));
  return true;
}

void RuneEquipmentImproverWidget::ForceUnselect(ItemID runeItemId) {
  const RuneClientItem* r0 = SelectedRune(0);
  const RuneClientItem* r1 = SelectedRune(1);
  if (RwIdOf(r0) == runeItemId) r0 = nullptr;
  if (RwIdOf(r1) == runeItemId) r1 = nullptr;
  Init(_equipmentFilterClassId, _runeFilterPerkId, false, SelectedEquipment(), r0, r1);
}

void RuneEquipmentImproverWidget::ForceUnselect() {
  Init(_equipmentFilterClassId, _runeFilterPerkId, false, nullptr, nullptr, nullptr);
}

void RuneEquipmentImproverWidget::AfterExtraction(ItemID runeItemId) {
  const RuneClientItem* rune = ItemIdExtensions::TryGetRuneItem(runeItemId);
  if (rune == nullptr) return;
  if (runeItemId == _selectedRuneItem0) {
    Init(_equipmentFilterClassId, _runeFilterPerkId, false, SelectedEquipment(), nullptr, SelectedRune(1));
  } else if (runeItemId == _selectedRuneItem1) {
    Init(_equipmentFilterClassId, _runeFilterPerkId, false, SelectedEquipment(), SelectedRune(0), nullptr);
  } else {
    TryToInsert(*rune);
  }
}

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
  if (variant == nullptr || variant->PerkId == _runeFilterPerkId) return;
  Init(0, variant->PerkId, true, equipment, SelectedRune(0), SelectedRune(1));
}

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
  return ma > mb ? a : b;
}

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

void RuneEquipmentImproverWidget::OnAutoSelectClick() {
  if (SelectedEquipment() == nullptr) return;
  const RuneClientItem* r0 = GetAutoSelectedRune(0, nullptr);
  const RuneClientItem* r1 = GetAutoSelectedRune(1, r0);
  const RuneClientItem* shown0 = SelectedRune(0);
  const RuneClientItem* shown1 = SelectedRune(1);
  if ((r0 == nullptr || r0 == shown0) && (r1 == nullptr || r1 == shown1)) {
    InfoPanelWindow::ShowMessage(HelperExtension::Localize("window/no_runes_for_auto"));
    return;
  }
  if (r0 != nullptr) RunesExtensions::MarkAsOld(*r0);
  if (r1 != nullptr) RunesExtensions::MarkAsOld(*r1);
  Init(_equipmentFilterClassId, _runeFilterPerkId, false, SelectedEquipment(), r0 != nullptr ? r0 : shown0,
       r1 != nullptr ? r1 : shown1);
}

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

void RuneEquipmentImproverWidget::OnCancelClick() {
  if (!NeedToAskBeforeExit()) {
    ForceUnselect();
    return;
  }
  RwAskToUnselectDialog([this] { ForceUnselect(); });
}

void RuneEquipmentImproverWidget::OnEquipmentFilterChanged(int32_t tabIndex) { Init(tabIndex, 0, true, nullptr, nullptr, nullptr); }

void RuneEquipmentImproverWidget::OnRunesFilterChanged(int32_t tabIndex) {
  Init(0, tabIndex, true, SelectedEquipment(), SelectedRune(0), SelectedRune(1));
}

// ---- SecondRuneImproverWidget

class SecondRuneImproverWidget::FeedSource final : public IArvScrollDataSource<EquipmentScrollItem> {
 public:
  explicit FeedSource(SecondRuneImproverWidget& w)
      : widget(w),
        pool([this] { return std::make_unique<EquipmentScrollItem>(widget.feedScroll->content(), "feed" + std::to_string(made++)); }),
        provider(this) {}
  SecondRuneImproverWidget& widget;
  MicroPool<EquipmentScrollItem> pool;
  ArvScrollDataProvider<EquipmentScrollItem> provider;
  int32_t made = 0;
  int32_t GetCount() override { return std::max(static_cast<int32_t>(widget._selectedRunesItemsList.size()) + 1, 5); }
  EquipmentScrollItem* Retain() override { return pool.Retain(); }
  void Release(EquipmentScrollItem* item) override { pool.Release(item); }
  void Refresh(EquipmentScrollItem& item, int32_t index) override {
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
  feedScroll->dataProvider = &mFeed->provider;
  maxLevelGroup = &layout.Element(s + "max");
  maxLevelTitleLabel = &layout.Element(s + "max/title");
  maxLevelTextLabel = &layout.Element(s + "max/text");
  cannotApplyButton = &layout.Button(s + "cannotApply");
  applyButton = &layout.Button(s + "apply");
  cancelButton->onClick = [this] { OnCancelClick(); };
  cannotApplyButton->onClickDisabled = [this] { OnApplyClickDisabled(); };
  applyButton->onClick = [this] { OnApplyClick(); };
}

SecondRuneImproverWidget::~SecondRuneImproverWidget() = default;

const std::vector<EquipmentScrollItem*>& SecondRuneImproverWidget::FeedCells() const { return mFeed->provider.Data(); }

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

std::vector<const RuneClientItem*> SecondRuneImproverWidget::FeedRunes() const {
  std::vector<const RuneClientItem*> runes;
  for (ItemID id : _selectedRunesItemsList) {
    if (const RuneClientItem* r = ItemIdExtensions::TryGetRuneItem(id)) runes.push_back(r);
  }
  return runes;
}

int32_t SecondRuneImproverWidget::GetExp(const std::vector<const RuneClientItem*>& runesItems) {
  int64_t exp = 0;
  for (const RuneClientItem* r : runesItems) {
    if (r == nullptr) continue;
    if (const auto* level = RunesExtensions::GetCurrentLevelDescription(*r)) exp += level->FeedingExperienceCount;
  }
  return static_cast<int32_t>(std::clamp<int64_t>(exp, INT32_MIN, INT32_MAX));
}

void SecondRuneImproverWidget::Init(int32_t filter, bool resetLeft, bool resetRight, const RuneClientItem* runeItem,
                                    const std::vector<ItemID>* runesItemsList) {
  HelperExtension::SetVisible(*mainGroup, true);
  const RuneClientItem* target = runeItem != nullptr ? ItemIdExtensions::TryGetRuneItem(runeItem->ItemId) : nullptr;
  _selectedRuneItem = RwIdOf(target);
  _runeFilterPerkId = filter;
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
  if (filter >= 0 && filter < FILTERS) runeFilterGroup->Select(filter, true, false);
  FillRunes();
  RuneItemComparer::Sort(_runesScrollItems, mRuneKeys,
                         [](const RuneClientItem& r) { return RunesExtensions::IsMaxLevel(r) ? 1 : 0; });
  bool anyBelowMax = false;
  for (const RuneClientItem* r : _runesScrollItems) anyBelowMax = anyBelowMax || !RunesExtensions::IsMaxLevel(*r);
  scroll->RefreshVisible(resetLeft);
  HelperExtension::SetVisibleAndInteractable(*emptyGroup, target == nullptr, target == nullptr);
  HelperExtension::SetVisible(*hasSelectionGroup, target != nullptr);
  if (target == nullptr) {
    if (_runesScrollItems.empty()) {
      ShowEmpty(true, "window/no_runes_title", "window/no_runes_text");
    } else if (anyBelowMax) {
      ShowEmpty(true, "window/rune_select_for_levelup_title", "window/rune_select_for_levelup_text");
    } else {
      ShowEmpty(true, "window/no_runes_for_feed_title", "window/no_runes_for_feed_text");
    }
    return;
  }
  {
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
    const int64_t exp64 = static_cast<int64_t>(target->ExperienceCount) + GetExp(FeedRunes());
    const int32_t exp = static_cast<int32_t>(std::clamp<int64_t>(exp64, 0, INT32_MAX));
    int32_t gained = 0;
    int32_t remaining = 0;
    RunesExtensions::GetLevelUpCount(*target, exp, gained, remaining);
    const int32_t level = std::min(target->Level + gained + 1, maxLevel);
    const auto* next = d != nullptr ? RunesExtensions::TryGetLevelDescription(*d, target->Grade, level) : nullptr;
    const int32_t price = next != nullptr ? next->LevelUpExperiencePrice : 0;
    if (gained < 1) {
      HelperExtension::SetText(levelValueLabel, std::to_string(target->Level) + "/" + std::to_string(maxLevel));
      levelProgressBar->SetProgressValue(price > 0 ? static_cast<float>(target->ExperienceCount) / static_cast<float>(price) : 0.0f);
    } else {
      if (const auto* main = RunesExtensions::GetMainRpgParameterDescription(*target); main != nullptr && d != nullptr) {
        const float now = RunesExtensions::GetCurrentRpgParam(*target, main->Id);
        const float later = RunesExtensions::GetRpgParam(*d, main->Id, target->Grade, target->Level + gained, &target->RpgParamsIndexes);
        std::string text = RuneTexts::Value(main, now);
        if (later > now) text += " <color=#69FF46>(+" + RuneTexts::Value(main, later - now) + ")</color>";
        HelperExtension::SetText(newParameterValueLabel, text);
      }
      HelperExtension::SetText(levelValueLabel, std::to_string(target->Level) + "/" + std::to_string(maxLevel) +
                                                    " <color=#61FE5F>(+" + std::to_string(gained) + ")</color>");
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
  cannotApplyButton->SetVisible(_selectedRunesItemsList.empty());
  applyButton->SetVisible(!_selectedRunesItemsList.empty());
  if (_selectedRunesItemsList.empty() || resetRight) {
    const int32_t at = static_cast<int32_t>(_selectedRunesItemsList.size()) - 2;
    feedScroll->RefreshVisible(at >= 0 ? at : INT32_MIN, true);
  } else {
    feedScroll->RefreshVisible(false);
  }
}

void SecondRuneImproverWidget::Init(int32_t runeFilterPerkId, bool resetScroll, const BaseEquipmentItemClient*,
                                    const RuneClientItem* runeItem) {
  if (runeItem != nullptr) {
    Init(runeFilterPerkId, resetScroll, true, runeItem, nullptr);
  } else {
    Init(runeFilterPerkId, resetScroll, false, Target(), &_selectedRunesItemsList);
  }
}

void SecondRuneImproverWidget::OnInventoryWasUpdated(const std::vector<ArvMeta::UpdatedItem>& updatedItems) {
  if (RwHasRuneKind(updatedItems)) Refill(false, false);
}

bool SecondRuneImproverWidget::NeedToAskBeforeExit() { return Target() != nullptr && !_selectedRunesItemsList.empty(); }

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
  const bool disabled = _selectedRuneItem.IsValid() ? isTarget : RunesExtensions::IsMaxLevel(rune);
  const bool feed = std::find(_selectedRunesItemsList.begin(), _selectedRunesItemsList.end(), rune.ItemId) != _selectedRunesItemsList.end();
  item.Init(this, nullptr, nullptr, &rune, disabled, false, false, isTarget, feed, false, RunesExtensions::IsNew(rune),
            RunesExtensions::IsMaxLevel(rune));
}

void SecondRuneImproverWidget::OnSelectRune(const RuneClientItem& runeItem) {
  const bool chosen = runeItem.ItemId == _selectedRuneItem ||
                      std::find(_selectedRunesItemsList.begin(), _selectedRunesItemsList.end(), runeItem.ItemId) !=
                          _selectedRunesItemsList.end();
  if (!chosen && Target() != nullptr && !IsInserted(runeItem)) {
    SelectAsFeed(runeItem.ItemId);
    return;
  }
  RuneItemPopup* popup = Popup();
  if (popup == nullptr) return;
  popup->InitByRuneItem(runeItem);
  if (chosen) {
    popup->ShowCenterBlueButton(HelperExtension::Localize("button/rune_unselect"), true, [this](ItemID id) { AskToUnselect(id); });
  } else if (Target() != nullptr) {
    popup->ShowCenterExtractButton([this](ItemID id) { AfterExtraction(id); });
  } else {
    popup->ShowCenterImproveButton();
  }
  OpenPopup(popup);
}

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
  if (target->Level + gained < RunesExtensions::GetMaxLevel(*target)) {
    RunesExtensions::MarkAsOld(*rune);
    _selectedRunesItemsList.push_back(runeItemId);
    Refill(false, true);
  } else {
    InfoPanelWindow::ShowMessage(HelperExtension::Localize("window/rune_max_level_reached"));
  }
}

void SecondRuneImproverWidget::AskToUnselect(ItemID runeItemId) {
  if (runeItemId == _selectedRuneItem && runeItemId.IsValid()) {
    if (_selectedRunesItemsList.empty()) {
      ForceUnselect();
    } else {
      RwAskToUnselectDialog([this] { ForceUnselect(); });
    }
    return;
  }
  auto it = std::find(_selectedRunesItemsList.begin(), _selectedRunesItemsList.end(), runeItemId);
  if (it == _selectedRunesItemsList.end()) return;
  _selectedRunesItemsList.erase(it);
  Refill(false, false);
}

void SecondRuneImproverWidget::ForceUnselect() { Init(_runeFilterPerkId, true, true, nullptr, nullptr); }

void SecondRuneImproverWidget::OnCancelClick() {
  if (_selectedRuneItem.IsValid()) AskToUnselect(_selectedRuneItem);
}

void SecondRuneImproverWidget::AfterExtraction(ItemID runeItemId) {
  if (const RuneClientItem* rune = ItemIdExtensions::TryGetRuneItem(runeItemId)) OnSelectRune(*rune);
}

void SecondRuneImproverWidget::OnApplyClickDisabled() {
  InfoPanelWindow::ShowMessage(HelperExtension::Localize("window/rune_need_to_select"));
}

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
    if (r->Grade > highest->Grade) highest = r;
  }
  if (highest != target) {
    auto rarityName = [](const RuneClientItem& r) {
      const auto* rarity = RunesExtensions::GetRarityDescription(r);
      return rarity != nullptr ? HelperExtension::Localize(rarity->Name) : std::string();
    };
    std::string text = HelperExtension::Localize("window/rune_feed_better_text");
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

void SecondRuneImproverWidget::FeedRuneWithPrice() {
  const Shared::CommonData::Yal::ValuePrice price = GetFeedPrice();
  ArvMeta::PriceExtensions::IsEnoughAsync(price, [this] { FeedRune(); });
}

void SecondRuneImproverWidget::FeedRune() {
  const RuneClientItem* target = Target();
  const std::vector<const RuneClientItem*> feed = FeedRunes();
  if (target == nullptr || feed.empty()) return;
  if (auto* runes = RwRunes()) runes->FeedRune(*target, feed);
}

void SecondRuneImproverWidget::OnRunesFilterChanged(int32_t tabIndex) {
  Init(tabIndex, true, false, Target(), &_selectedRunesItemsList);
}

// ---- SecondRuneMergerWidget

void SecondRuneMergerWidget::RuneWidget::Init(const RuneClientItem* runeItem) {
  if (runeItem == nullptr) {
    Clear();
    return;
  }
  const HeroItem* hero = RunesExtensions::GetHeroItemWhoEquippedWith(*runeItem);
  HelperExtension::SetVisible(*equippedOnHeroGroup, hero != nullptr);
  if (hero != nullptr) {
    WindowResourceHelperExtensions::LoadSprite(*heroIconImage, HeroItemsExtensions::GetHeroIcon(*hero));
  } else {
    WindowResourceHelperExtensions::CancelLoading(*heroIconImage);
  }
  itemWidget->InitWithItem(*runeItem, false);
}

void SecondRuneMergerWidget::RuneWidget::Clear() {
  HelperExtension::SetVisible(*equippedOnHeroGroup, false);
  WindowResourceHelperExtensions::CancelLoading(*heroIconImage);
  itemWidget->Clear();
}

SecondRuneMergerWidget::SecondRuneMergerWidget(ArvBaseWindow& window, LayoutBinder& layout, const std::string& path)
    : RuneGridWidget(window, layout, path, 4) {
  const std::string s = path + "/selection/";
  cancelButton = &layout.Button(s + "cancel");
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
  mergeButton->onClickDisabled = [this] { OnMergeClick(); };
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

const RuneClientItem* SecondRuneMergerWidget::SelectedRune(int32_t slot) const {
  return ItemIdExtensions::TryGetRuneItem(slot == 0 ? _selectedRuneItem0 : _selectedRuneItem1);
}

const RuneClientItem* SecondRuneMergerWidget::Reference() const {
  const RuneClientItem* r0 = SelectedRune(0);
  return r0 != nullptr ? r0 : SelectedRune(1);
}

void SecondRuneMergerWidget::FillResultView(ArvMeta::ItemWithCountNanoPoolObject& view, const RuneClientItem& reference) const {
  const auto* d = reference.runeItemDescription;
  const int32_t grade = d != nullptr ? std::min<int32_t>(reference.Grade + 1, RunesExtensions::GetMaxGrade(*d)) : reference.Grade;
  ArvMeta::ItemWithCountNanoPoolObjectExtensions::InitByRuneItemDescription(view, d, static_cast<int16_t>(grade), int16_t(1),
                                                                           &reference.RpgParamsIndexes);
  view.count = 0;
}

void SecondRuneMergerWidget::Init(int32_t filter, bool resetScroll, const RuneClientItem* runeItem0,
                                  const RuneClientItem* runeItem1) {
  HelperExtension::SetVisible(*mainGroup, true);
  auto current = [](const RuneClientItem* r) -> const RuneClientItem* {
    const RuneClientItem* now = r != nullptr ? ItemIdExtensions::TryGetRuneItem(r->ItemId) : nullptr;
    return now != nullptr && RunesExtensions::CanMerge(*now, false) ? now : nullptr;
  };
  const RuneClientItem* r0 = current(runeItem0);
  const RuneClientItem* r1 = current(runeItem1);
  if (r1 == r0) r1 = nullptr;
  _runeFilterPerkId = filter;
  _selectedRuneItem0 = RwIdOf(r0);
  _selectedRuneItem1 = RwIdOf(r1);
  if (filter >= 0 && filter < FILTERS) runeFilterGroup->Select(filter, true, false);
  FillRunes();
  bool anyCanMerge = false;
  for (const RuneClientItem* r : _runesScrollItems) anyCanMerge = anyCanMerge || RunesExtensions::CanMerge(*r, false);
  const RuneClientItem* reference = Reference();
  RuneItemComparer::Sort(_runesScrollItems, mRuneKeys, [reference](const RuneClientItem& r) {
    const int32_t merges = RunesExtensions::CanMerge(r, false) ? 0 : 1;
    const int32_t with = reference == nullptr || RunesExtensions::CanMergeWith(r, *reference, false) ? 0 : 1;
    return merges * 2 + with;
  });
  scroll->RefreshVisible(resetScroll);
  const bool empty = _runesScrollItems.empty() || reference == nullptr;
  if (_runesScrollItems.empty()) {
    ShowEmpty(empty, "window/no_runes_title", "window/no_runes_text");
  } else if (!anyCanMerge) {
    ShowEmpty(empty, "window/no_runes_for_merge_title", "window/no_runes_for_merge_text");
  } else {
    ShowEmpty(empty, "window/select_runes_for_merge_title", "window/select_runes_for_merge_text");
  }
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
  const int32_t resultGrade = v->grade;
  RwView::Release(v);
  HelperExtension::SetText(resultNameLabel, d != nullptr ? ArvMeta::ItemsExtensions::GetLocalizedName(*d) : std::string());
  const auto* perk = d != nullptr ? RunesExtensions::GetPerkDescription(*d) : nullptr;
  auto tint = [d](int32_t grade) {
    const auto* rarity = d != nullptr ? RunesExtensions::GetRarityDescription(*d, grade) : nullptr;
    return rarity != nullptr ? FromPacked(rarity->Color) : UIColors::white;
  };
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
  const auto* grade = RunesExtensions::GetCurrentGradeDescription(*reference);
  HelperExtension::SetText(successChanceValueLabel,
                           grade != nullptr ? RuneTexts::MergeChance(grade->SuccessFuseWeight, grade->FailFuseWeight) : "0%");
  mergeButton->SetEnable(r0 != nullptr && r1 != nullptr);
}

void SecondRuneMergerWidget::Init(int32_t runeFilterPerkId, bool resetScroll, const BaseEquipmentItemClient*,
                                  const RuneClientItem* runeItem) {
  if (runeItem != nullptr) {
    Init(runeFilterPerkId, resetScroll, runeItem, nullptr);
  } else {
    Init(runeFilterPerkId, resetScroll, SelectedRune(0), SelectedRune(1));
  }
}

void SecondRuneMergerWidget::OnInventoryWasUpdated(const std::vector<ArvMeta::UpdatedItem>& updatedItems) {
  if (RwHasRuneKind(updatedItems)) Init(_runeFilterPerkId, false, SelectedRune(0), SelectedRune(1));
}

bool SecondRuneMergerWidget::NeedToAskBeforeExit() { return SelectedRune(0) != nullptr && SelectedRune(1) != nullptr; }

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
  if (index < 0 || static_cast<size_t>(index) >= _runesScrollItems.size()) {
    item.InitEmpty(true);
    return;
  }
  const RuneClientItem& rune = *_runesScrollItems[static_cast<size_t>(index)];
  const bool selected = rune.ItemId == _selectedRuneItem0 || rune.ItemId == _selectedRuneItem1;
  const RuneClientItem* reference = Reference();
  const bool disabled = !selected && (!RunesExtensions::CanMerge(rune, false) ||
                                      (reference != nullptr && !RunesExtensions::CanMergeWith(rune, *reference, false)));
  item.Init(this, nullptr, nullptr, &rune, disabled, false, false, false, false, selected, RunesExtensions::IsNew(rune),
            RunesExtensions::IsMaxLevel(rune));
}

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

void SecondRuneMergerWidget::SelectRune(ItemID runeItemId) {
  const RuneClientItem* rune = ItemIdExtensions::TryGetRuneItem(runeItemId);
  if (rune == nullptr || !RunesExtensions::CanMerge(*rune, true)) return;
  const RuneClientItem* r0 = SelectedRune(0);
  const RuneClientItem* r1 = SelectedRune(1);
  if (r0 != nullptr && r1 != nullptr) {
    InfoPanelWindow::ShowMessage(HelperExtension::Localize("window/rune_merge_or_cancel_at_first"));
    return;
  }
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
  const auto* grade = RunesExtensions::GetCurrentGradeDescription(*r1);
  if (grade == nullptr || !grade->FusePrice) {
    MergeRunes();
    return;
  }
  ArvMeta::PriceExtensions::IsEnoughAsync(*grade->FusePrice, [this] { MergeRunes(); });
}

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

void SecondRuneMergerWidget::OnRunesFilterChanged(int32_t tabIndex) { Init(tabIndex, true, SelectedRune(0), SelectedRune(1)); }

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
  if (runeFilterPerkId >= 0 && runeFilterPerkId < FILTERS) runeFilterGroup->Select(runeFilterPerkId, true, false);
  FillRunes();
  RuneItemComparer::Sort(_runesScrollItems, mRuneKeys);
  scroll->RefreshVisible(resetScroll);
  const bool empty = _runesScrollItems.empty();
  HelperExtension::SetVisibleAndInteractable(*emptyGroup, empty, empty);
  HelperExtension::SetVisible(*gridGroup, !empty);
  HelperExtension::SetVisible(*hasSelectionGroup, false);
  RunesExtensions::RemoveIndicator();
}

void AllRunesWidget::OnInventoryWasUpdated(const std::vector<ArvMeta::UpdatedItem>& updatedItems) {
  if (RwHasRuneKind(updatedItems)) Init(_runeFilterPerkId, false);
}

void AllRunesWidget::Clear() { ClearGrid(); }

int32_t AllRunesWidget::GetCount() { return GridCount(static_cast<int32_t>(_runesScrollItems.size())); }

void AllRunesWidget::Refresh(RunesWindowScrollItem& item, int32_t index) {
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
