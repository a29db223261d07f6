/*
 * Runs the player's inventory window, which has equipment and rune grids and a mode for picking
 * pieces to deconstruct, and the popup that offers spare pieces for one hero slot. Both rebuild
 * plain lists of pointers from the rules inventory, sort them and let pooled scroll cells draw
 * them through Refresh. An inventory update rebuilds those lists, so anything kept for longer,
 * such as picks, a hero or a cell's content, is held as an ItemID and looked up again.
 * Subscriptions to updates last from OnShow to OnHide, with the destructors as a fallback.
 */
#include "client/ui/heroes/EquipmentWindow.h"

#include "client/ui/framework/LayoutBinder.h"
#include "client/ui/framework/LayoutWidgets.h"
#include "client/ui/framework/WindowLayouts.h"

#include <algorithm>

#include "battle/common/descriptions/MetaRecords.h"
#include "client/app/inventory/BuildingExtensions.h"
#include "client/app/inventory/EquipmentExtensions.h"
#include "client/app/inventory/HeroItemsExtensions.h"
#include "client/app/inventory/RpgParameters.h"
#include "client/app/inventory/RunesExtensions.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/Popups.h"
#include "client/ui/framework/ServiceWindows.h"
#include "client/ui/framework/UIColors.h"
#include "client/ui/framework/UITemplates.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/heroes/EquipmentCompareWindow.h"
#include "client/ui/heroes/EquipmentDeconstructPopup.h"
#include "client/ui/heroes/RuneScreens.h"
#include "log/Log.h"

namespace Client::UI {

using ArvMeta::EquipmentExtensions;
using ArvMeta::Inventory::BaseEquipmentItemClient;
using ArvMeta::Inventory::HeroItem;
using ArvMeta::Inventory::ItemID;
using ArvMeta::Inventory::RuneClientItem;
using Shared::CommonData::Yal::RpgParam;

namespace {

// Rarities never recommended for deconstruction.
constexpr int16_t EwRARITY_EPIC = 4;
constexpr int16_t EwRARITY_LEGENDARY = 5;
constexpr int16_t EwRARITY_UNIQUE = 6;

// Three-way comparison built on operator< alone: 3 against 5 gives -1, 5 against 3 gives 1, equal
// values give 0. Callers swap the arguments to get descending order.
template <class A, class B>
int32_t EwEquipCmp(const A& a, const B& b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

// A piece without a description reports class 0, so callers can compare classes without checking
// for null first. EwTypeOf follows the same rule.
int16_t EwClassOf(const BaseEquipmentItemClient& item) {
  return item.equipmentItemDescription != nullptr ? item.equipmentItemDescription->HeroClassDescId : int16_t(0);
}

int16_t EwTypeOf(const BaseEquipmentItemClient& item) {
  return item.equipmentItemDescription != nullptr ? item.equipmentItemDescription->EquipmentTypeDescId : int16_t(0);
}

bool EwWorn(const BaseEquipmentItemClient& item) { return item.EquippedOnHeroItemId.IsValid(); }

// A hero can belong to several classes, so the whole list is searched; a hero without a
// description matches no class.
bool EwHeroHasClass(const HeroItem& hero, int16_t classId) {
  if (hero.heroItemDescription == nullptr) return false;
  const auto& ids = hero.heroItemDescription->HeroClassDescIds;
  return std::find(ids.begin(), ids.end(), classId) != ids.end();
}

// Checks class membership alone, unlike the CanEquip calls elsewhere in this code. It decides only
// which window a tapped piece opens, and with no inventory the answer is no.
bool EwAnyHeroCanWear(const BaseEquipmentItemClient& item) {
  ArvMeta::PlayerInventory* inventory = ArvMeta::RulesInventory();
  if (inventory == nullptr) return false;
  for (const auto& entry : inventory->Heroes) {
    if (entry.second != nullptr && EwHeroHasClass(*entry.second, EwClassOf(item))) return true;
  }
  return false;
}

const std::string EwDROP_PICKS_TITLE = "window/confirm_cancel_deconstruct_selection_title";
const std::string EwDROP_PICKS_TEXT = "window/confirm_cancel_deconstruct_selection_text";

}  // namespace

// ---- comparers

EquipmentItemComparer::Key EquipmentItemComparer::KeyOf(const BaseEquipmentItemClient& item) {
  // Gathers all that Compare reads, so that Sort does the costly power sum and database lookups
  // once per piece. With 200 pieces that is 200 calls, where building keys inside the comparison
  // would take two for each comparison made.
  Key k;
  k.heroItemId = item.EquippedOnHeroItemId.SerializeTo();
  // The same sum as EquipmentExtensions::GetRpgParam, on one set kept for
  // the thread: its entry's lists keep their room, so a warm refresh of a
  // long list allocates nothing.
  // The entry is pointed at this item's description before the refill, so
  // that nothing reads a description of an earlier database.
  thread_local ArvMeta::RpgParameters::Set set;
  // The first call on a thread finds no entry and adds one. Later calls reuse that entry and cut
  // the set to exactly one, since the total must cover this piece alone.
  if (set.Equipments.empty()) {
    ArvMeta::RpgParameters::AddEquipmentItem(set, item, item.Level());
  } else {
    set.Equipments.resize(1);
    set.Equipments.front().Description = item.equipmentItemDescription;
    ArvMeta::RpgParameters::ReplaceEquipment(set, EwTypeOf(item), item);
  }
  k.power = ArvMeta::RpgParameters::Total(set, RpgParam::POWER);
  // Looked up quietly: a type or rarity the data lacks sorts as 0 stars and
  // Order 0, and the card says so when the piece is shown.
  if (const auto* db = ArvMeta::RulesDatabase(); db != nullptr && item.equipmentItemDescription != nullptr) {
    const Shared::CommonData::Yal::EquipmentRarityDescription* rarity = nullptr;
    if (db->EquipmentRarities.TryGetValue(item.equipmentItemDescription->EquipmentRarityDescId, rarity) && rarity != nullptr) {
      k.stars = rarity->StarsCount;
    }
    const Shared::CommonData::Yal::EquipmentTypeDescription* type = nullptr;
    if (db->EquipmentTypes.TryGetValue(item.equipmentItemDescription->EquipmentTypeDescId, type) && type != nullptr) {
      k.typeOrder = type->Order;
    }
  }
  k.typeId = EwTypeOf(item);
  k.classId = EwClassOf(item);
  k.level = item.Level();
  k.descId = item.DescId;
  k.itemId = item.ItemId.SerializeTo();
  return k;
}

// Hero id, power and stars are compared with the arguments swapped, so larger values come first;
// everything after them ascends. With power 120 in a and 100 in b, the call compares 100 with 120,
// returns -1 and puts a first. The item id comes last so that two pieces alike in all else still
// have a fixed order, which matters because std::sort does not keep the order of equal elements.
int32_t EquipmentItemComparer::Compare(const Key& a, const Key& b) {
  if (int32_t c = EwEquipCmp(b.heroItemId, a.heroItemId)) return c;
  if (int32_t c = EwEquipCmp(b.power, a.power)) return c;
  if (int32_t c = EwEquipCmp(b.stars, a.stars)) return c;
  if (int32_t c = EwEquipCmp(a.typeOrder, b.typeOrder)) return c;
  if (int32_t c = EwEquipCmp(a.typeId, b.typeId)) return c;
  if (int32_t c = EwEquipCmp(a.classId, b.classId)) return c;
  if (int32_t c = EwEquipCmp(a.level, b.level)) return c;
  if (int32_t c = EwEquipCmp(a.descId, b.descId)) return c;
  return EwEquipCmp(a.itemId, b.itemId);
}

// For a single comparison only, because it builds two full keys on each call; lists should go
// through Sort.
int32_t EquipmentItemComparer::Compare(const BaseEquipmentItemClient& a, const BaseEquipmentItemClient& b) {
  return Compare(KeyOf(a), KeyOf(b));
}

// Orders the pointers in place. The caller passes keys as a scratch buffer and keeps it between
// calls, so its capacity is reused. Each pointer in items must be non-null, since it is
// dereferenced at once.
void EquipmentItemComparer::Sort(std::vector<const BaseEquipmentItemClient*>& items, std::vector<Key>& keys) {
  keys.clear();
  for (const BaseEquipmentItemClient* item : items) {
    keys.push_back(KeyOf(*item));
    keys.back().item = item;
  }
  std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return Compare(a, b) < 0; });
  // There is one key per item, so writing back by index replaces each slot exactly once.
  for (size_t i = 0; i < keys.size(); ++i) items[i] = keys[i].item;
}

// Order for the selection popup: strongest first, then more stars, then lower level, with the ids
// as tie-breakers. Hero, type and class are left out because the popup's list already holds only
// unworn pieces of one type and class. Power is summed again on each comparison, which suits short
// lists.
int32_t EquipmentSelectionItemComparer::Compare(const BaseEquipmentItemClient& a, const BaseEquipmentItemClient& b) {
  if (int32_t c = EwEquipCmp(EquipmentExtensions::GetRpgParam(b, RpgParam::POWER), EquipmentExtensions::GetRpgParam(a, RpgParam::POWER))) {
    return c;
  }
  if (int32_t c = EwEquipCmp(EquipmentExtensions::GetStars(b), EquipmentExtensions::GetStars(a))) return c;
  if (int32_t c = EwEquipCmp(a.Level(), b.Level())) return c;
  if (int32_t c = EwEquipCmp(a.DescId, b.DescId)) return c;
  return EwEquipCmp(a.ItemId.SerializeTo(), b.ItemId.SerializeTo());
}

// ---- EquipmentScrollItem

EquipmentScrollItem::EquipmentScrollItem(UIElement& parent, const std::string& name)
    : ArvAbstractScrollItem(parent, name, SIZE) {
  // The layout has to be loaded and built into the cell before the binder can look up its elements
  // by path. The pointers taken here are then used for the life of the cell.
  UIElement& cell = RectTransform();
  WindowLayouts::LoadBuiltin();
  WindowLayouts::Build("EquipmentCell", cell);
  LayoutBinder layout(cell, "EquipmentCell");
  wrapper = &layout.Element("wrapper");
  emptyGroup = &layout.Element("wrapper/empty");
  contentGroup = &layout.Element("wrapper/content");
  selectedMark = &layout.Element("wrapper/content/selected");
  itemWidget = std::make_unique<ItemWithLevelWidget>(layout.Element("wrapper/content/item"));
  betterMark = &layout.Element("wrapper/content/better");
  newMark = &layout.Element("wrapper/content/new");
  newItemLabel = &layout.Element("wrapper/content/new/label");
  // The marks over the item's icon.
  selectedMark->SetAsLastSibling();
  betterMark->SetAsLastSibling();
  newMark->SetAsLastSibling();
}

void EquipmentScrollItem::Init(bool isEmpty, IEquipmentScrollItemListener* equipmentListener,
                               IRuneScrollItemListener* runeListener, const BaseEquipmentItemClient* equipmentItem,
                               const RuneClientItem* runeItem, bool isSelected, bool isBetter, bool isNew, bool isSmall) {
  // Common path behind the typed Init overloads and InitEmpty. Cells are pooled, so each mark,
  // listener and id is set on each call, even to false or null; anything skipped would show
  // through from the cell's previous item.
  HelperExtension::SetVisible(*emptyGroup, isEmpty);
  HelperExtension::SetVisible(*contentGroup, !isEmpty);
  _listener = equipmentListener;
  _runeListener = runeListener;
  // Only ids are stored, not the item pointers, because an inventory update may replace the
  // objects while the cell is still on screen.
  mEquipmentItemId = equipmentItem != nullptr ? equipmentItem->ItemId : ItemID::Invalid;
  _runeItemId = runeItem != nullptr ? runeItem->ItemId : ItemID::Invalid;
  // With neither an item nor a rune the widget is left as it was, which is why InitEmpty clears it
  // beforehand.
  if (equipmentItem != nullptr) {
    itemWidget->InitWithItem(*equipmentItem, true);
  } else if (runeItem != nullptr) {
    itemWidget->InitWithItem(*runeItem, true);
  }
  HelperExtension::SetVisible(*selectedMark, isSelected);
  HelperExtension::SetVisible(*betterMark, isBetter);
  HelperExtension::SetVisible(*newMark, isNew);
  // The wrapper is scaled, not the cell itself, so the grid spacing stays the same when pieces
  // shrink to 0.9 in deconstruct mode.
  const float scale = isSmall ? 0.9f : 1.0f;
  wrapper->localScale = Vec2{scale, scale};
}

void EquipmentScrollItem::Init(IEquipmentScrollItemListener* listener, const BaseEquipmentItemClient& equipmentItem,
                               bool isSelected, bool isBetter, bool isNew, bool isSmall) {
  Init(false, listener, nullptr, &equipmentItem, nullptr, isSelected, isBetter, isNew, isSmall);
}

void EquipmentScrollItem::Init(IRuneScrollItemListener* listener, const RuneClientItem& runeItem, bool isSelected,
                               bool isBetter, bool isNew, bool isSmall) {
  Init(false, nullptr, listener, nullptr, &runeItem, isSelected, isBetter, isNew, isSmall);
}

void EquipmentScrollItem::InitEmpty(bool isSmall) {
  // Init does not touch the widget when it gets no item, so the old icon has to be removed here.
  itemWidget->Clear();
  Init(true, nullptr, nullptr, nullptr, nullptr, false, false, false, isSmall);
}

bool EquipmentScrollItem::IsSelected() const { return HelperExtension::IsVisible(*selectedMark); }
bool EquipmentScrollItem::IsBetter() const { return HelperExtension::IsVisible(*betterMark); }

void EquipmentScrollItem::OnRetain() {
  ArvAbstractScrollItem::OnRetain();
  HelperExtension::SetText(newItemLabel, HelperExtension::Localize("window/new_equipment"));
}

void EquipmentScrollItem::OnRelease() {
  // A pooled cell must not keep listeners or ids, or a late click could reach a window that no
  // longer uses it.
  _listener = nullptr;
  _runeListener = nullptr;
  mEquipmentItemId = ItemID::Invalid;
  _runeItemId = ItemID::Invalid;
  itemWidget->Clear();
  ArvAbstractScrollItem::OnRelease();
}

void EquipmentScrollItem::OnItemClick(PointerEventData& e) {
  ArvAbstractScrollItem::OnItemClick(e);
  // The item is looked up again: the cell may have been bound before an
  // update replaced it.
  if (_listener != nullptr && mEquipmentItemId.IsValid()) {
    if (const BaseEquipmentItemClient* item = ItemIdExtensions::TryGetEquipmentItem(mEquipmentItemId)) {
      _listener->OnSelect(*item);
    }
  } else if (_runeListener != nullptr && _runeItemId.IsValid()) {
    if (const RuneClientItem* rune = ItemIdExtensions::TryGetRuneItem(_runeItemId)) _runeListener->OnSelect(*rune);
  }
}

// ---- EquipmentWindow

class EquipmentWindow::RunesSource final : public IArvScrollDataSource<RunesWindowScrollItem>,
                                           public IRunesWindowScrollItemListener {
 public:
  // Feeds the rune grid from the window's own _runesList and passes rune clicks back to the
  // window. The pool's factory reads runesScroll and made when it is called, so no cell may be
  // retained before the window's constructor has bound the list.
  explicit RunesSource(EquipmentWindow& w)
      : window(w),
        pool([this] {
          return std::make_unique<RunesWindowScrollItem>(window.runesScroll->content(), "rune" + std::to_string(made++));
        }),
        provider(this) {}
  EquipmentWindow& window;
  MicroPool<RunesWindowScrollItem> pool;
  ArvScrollDataProvider<RunesWindowScrollItem> provider;
  int32_t made = 0;

  int32_t GetCount() override {
    // Both grids exist at the same time, and each reports 0 cells while the other's tab is open.
    // EquipmentWindow::GetCount is the counterpart.
    if (window._previouslySelectedTabIndex != Tab::Runes) return 0;
    return GridCellCount(static_cast<int32_t>(window._runesList.size()), CELLS_PER_ROW);
  }
  RunesWindowScrollItem* Retain() override { return pool.Retain(); }
  void Release(RunesWindowScrollItem* item) override { pool.Release(item); }
  void Refresh(RunesWindowScrollItem& item, int32_t index) override {
    // The cell count can be larger than the number of runes, so indexes past the end are normal
    // and give empty cells. With 7 runes, index 6 is the last real one and index 7 is drawn empty.
    if (index >= 0 && static_cast<size_t>(index) < window._runesList.size()) {
      const RuneClientItem& rune = *window._runesList[static_cast<size_t>(index)];
      item.Init(this, nullptr, nullptr, &rune, false, false, false, false, false, false, ArvMeta::RunesExtensions::IsNew(rune),
                ArvMeta::RunesExtensions::IsMaxLevel(rune));
    } else {
      item.InitEmpty(true);
    }
  }
  void OnSelectEquipment(const BaseEquipmentItemClient&) override {}
  void OnSelectRune(const RuneClientItem& runeItem) override { window.OnSelectRune(runeItem); }
};

EquipmentWindow::EquipmentWindow()
    : ArvBaseWindow("EquipmentWindow"),
      mPool([this] {
        return std::make_unique<EquipmentScrollItem>(equipmentScroll->content(), "item" + std::to_string(mMade++));
      }),
      mProvider(this) {
  // The pool and provider are constructed before this body runs, while equipmentScroll is bound
  // only inside it. That works because the factory reads the pointer when a cell is made, so the
  // list must be bound before the first cell is asked for.
  LayoutBinder layout(*this, "EquipmentWindow");
  for (int32_t i = 0; i < TABS; ++i) tabButtons.push_back(&layout.Button("tabs/tab" + std::to_string(i)));
  tabsButtonsGroup = std::make_unique<ArvButtonsGroup>(tabButtons);
  equipmentGroup = &layout.Element("equipment");
  equipmentScroll = &layout.VerticalList("equipment");
  equipmentScroll->dataProvider = &mProvider;
  runesGroup = &layout.Element("runes");
  runesScroll = &layout.VerticalList("runes");
  runesSource = std::make_unique<RunesSource>(*this);
  runesScroll->dataProvider = &runesSource->provider;
  countValueLabel = &layout.Element("side/count");
  fromInventoryToDeconstructButton = &layout.Button("side/toDeconstruct");
  fromDeconstructToInventoryButton = &layout.Button("side/toInventory");
  deconstructBar = &layout.Element("side/deconstruct");
  cancelDeconstructButton = &layout.Button("side/deconstruct/cancel");
  recommendedDeconstructButton = &layout.Button("side/deconstruct/recommended");
  openDeconstructWindowButton = &layout.Button("side/deconstruct/open");
  openDeconstructCountLabel = &layout.Element("side/deconstruct/picks");
  closeButton = &layout.Button("close");
  LayoutWidgets::TopPanel(*this, layout, "top");
}

EquipmentWindow::~EquipmentWindow() {
  // Covers a window destroyed while still shown. The handler captures this, so leaving it
  // registered would let the next inventory update call into a dead object.
  if (mSubscribed) {
    if (ArvMeta::PlayerInventory* inventory = ArvMeta::RulesInventory()) inventory->InventoryWasUpdated.Remove(mUpdates);
  }
}

void EquipmentWindow::Awake() {
  ArvBaseWindow::Awake();
  tabsButtonsGroup->selectedIndexWasChanged.Add([this](int32_t index) { OnTabChange(index); });
  fromInventoryToDeconstructButton->onClick = [this] { SetIsDeconstructMode(true); };
  fromDeconstructToInventoryButton->onClick = [this] { SetIsDeconstructMode(false); };
  cancelDeconstructButton->onClick = [this] { SetIsDeconstructMode(false); };
  recommendedDeconstructButton->onClick = [this] { OnRecommendedDeconstructClick(); };
  openDeconstructWindowButton->onClick = [this] { OnOpenDeconstructWindowClick(); };
  // The button is disabled while nothing is picked; a tap then explains why instead of doing
  // nothing.
  openDeconstructWindowButton->onClickDisabled = [] {
    InfoPanelWindow::ShowMessage(HelperExtension::Localize("window/no_selected_equipment_for_deconstruction"));
  };
  closeButton->onClick = [this] { OnCustomCloseClick(); };
}

void EquipmentWindow::OnRetain() {
  ArvBaseWindow::OnRetain();
  // Makes the first OnTabChange after a retain pass reset to the scroll lists even though the tab
  // is unchanged. OnShow clears it again.
  _firstShowAfterRetain = true;
  // The order must match the tab indexes, with all equipment first, the class tabs next and runes
  // last, because each caption goes to the button of the same index.
  static const char* const captions[TABS] = {"window/all_equipment", "window/hero_class_1", "window/hero_class_2",
                                             "window/hero_class_3", "window/hero_class_4", "button/runes"};
  for (int32_t i = 0; i < TABS; ++i) tabButtons[static_cast<size_t>(i)]->SetCaption(HelperExtension::Localize(captions[i]));
  fromInventoryToDeconstructButton->SetCaption(HelperExtension::Localize("button/deconstruct_weapon"));
  fromDeconstructToInventoryButton->SetCaption(HelperExtension::Localize("button/inventory"));
  cancelDeconstructButton->SetCaption(HelperExtension::Localize("button/cancel"));
  recommendedDeconstructButton->SetCaption(HelperExtension::Localize("button/recommended"));
  openDeconstructWindowButton->SetCaption(HelperExtension::Localize("button/deconstruct_weapon"));
}

void EquipmentWindow::OnShow() {
  ArvBaseWindow::OnShow();
  // The flag prevents a second subscription if OnShow runs again without OnHide. It stays false
  // when there is no inventory, so a later show can still subscribe.
  if (ArvMeta::PlayerInventory* inventory = ArvMeta::RulesInventory(); inventory != nullptr && !mSubscribed) {
    mUpdates = inventory->InventoryWasUpdated.Add([this](const std::vector<ArvMeta::UpdatedItem>&) {
      // Picks of items that are gone are dropped; the lists are read again.
      auto gone = [](ItemID id) { return ItemIdExtensions::TryGetEquipmentItem(id) == nullptr; };
      _equipmentToDeconstruct.erase(std::remove_if(_equipmentToDeconstruct.begin(), _equipmentToDeconstruct.end(), gone),
                                    _equipmentToDeconstruct.end());
      // The lists hold raw pointers into the inventory, so they are rebuilt before any refresh,
      // which makes the cells dereference them.
      FillLists();
      equipmentScroll->RefreshVisible(false);
      runesScroll->RefreshVisible(false);
      OnSelectionChanged();
      RefreshCount();
    });
    mSubscribed = true;
  }
  // Forcing the current mode updates the bar and buttons to match it, but also empties the picks,
  // so a window that is shown again starts with none.
  SetIsDeconstructModeForce(_isDeconstructMode);
  tabsButtonsGroup->Select(_previouslySelectedTabIndex, true, false);
  // Called directly because the tab has usually not changed, yet its page still has to be shown
  // and its list filled.
  OnTabChange(_previouslySelectedTabIndex);
  _firstShowAfterRetain = false;
  RefreshCount();
}

void EquipmentWindow::OnHide() {
  if (mSubscribed) {
    if (ArvMeta::PlayerInventory* inventory = ArvMeta::RulesInventory()) inventory->InventoryWasUpdated.Remove(mUpdates);
    mSubscribed = false;
  }
  equipmentScroll->ClearCells();
  runesScroll->ClearCells();
  ArvBaseWindow::OnHide();
}

void EquipmentWindow::OnRelease() {
  // The tab index is not reset here, so this window object opens on the same tab the next time it
  // is shown.
  _isDeconstructMode = false;
  _equipmentToDeconstruct.clear();
  _equipmentList.clear();
  _runesList.clear();
  ArvBaseWindow::OnRelease();
}

// Rebuilds the list of the open tab and leaves the other one empty. The pointers belong to the
// inventory and are good only until it changes. Without an inventory both lists stay empty.
void EquipmentWindow::FillLists() {
  _equipmentList.clear();
  _runesList.clear();
  ArvMeta::PlayerInventory* inventory = ArvMeta::RulesInventory();
  if (inventory == nullptr) return;
  const int32_t tab = _previouslySelectedTabIndex;
  if (tab == Tab::Runes) {
    for (const auto& entry : inventory->Runes) {
      const RuneClientItem* rune = entry.second;
      // Runes already set in a piece of equipment are left out. An id that is present but invalid
      // counts as not inserted.
      if (rune != nullptr && !(rune->InsertedToEquipId.has_value() && rune->InsertedToEquipId->IsValid())) {
        _runesList.push_back(rune);
      }
    }
    RuneItemComparer::Sort(_runesList, mRuneKeys);
    return;
  }
  for (const auto& entry : inventory->Equipment) {
    const BaseEquipmentItemClient* item = entry.second;
    // Worn pieces never enter the list, so they can be neither tapped here nor recommended for
    // deconstruction.
    if (item == nullptr || EwWorn(*item)) continue;
    // The tab doubles as an index into the class table, which is why OnTabChange refuses values
    // outside 0 to TABS - 1 before storing them.
    if (tab != Tab::All && EwClassOf(*item) != _heroClassIdFromTabIndex[static_cast<size_t>(tab)]) continue;
    _equipmentList.push_back(item);
  }
  EquipmentItemComparer::Sort(_equipmentList, mKeys);
}

// Shared confirmation for each action that would lose the current picks. The picks stay untouched
// until the player presses OK, and cancelling runs nothing. The callbacks passed in capture the
// window, so it must still exist when OK is pressed.
void EquipmentWindow::AskToDropPicks(std::function<void()> onOk) {
  BasePopupWindow::ShowDialog(HelperExtension::Localize(EwDROP_PICKS_TITLE), HelperExtension::Localize(EwDROP_PICKS_TEXT),
                              HelperExtension::Localize("button/ok"), HelperExtension::Localize("button/cancel"),
                              std::move(onOk), nullptr, WindowList::DialogWindow);
}

void EquipmentWindow::OnTabChange(int32_t tabIndex) {
  if (tabIndex < 0 || tabIndex >= TABS) {
    Shared::Log::e("EquipmentWindow: no tab {0}", tabIndex);
    return;
  }
  // Runes cannot be deconstructed, so entering their tab ends the mode. Switching between
  // equipment tabs does not, and picks made on one tab are kept on the next.
  if (tabIndex == Tab::Runes && _isDeconstructMode && _previouslySelectedTabIndex != Tab::Runes) {
    if (!_equipmentToDeconstruct.empty()) {
      // The button group has already moved to the rune tab, so it is set back while the question
      // is open. If the player cancels, buttons and page still agree.
      tabsButtonsGroup->Select(_previouslySelectedTabIndex, true, false);
      AskToDropPicks([this] { SwitchToRuneTab(); });
      return;
    }
    SetIsDeconstructModeForce(false);
  }
  // Compared before the index is overwritten on the next line, or a tab change could no longer be
  // detected.
  const bool reset = _firstShowAfterRetain || tabIndex != _previouslySelectedTabIndex;
  _previouslySelectedTabIndex = tabIndex;
  const bool runes = tabIndex == Tab::Runes;
  HelperExtension::SetVisible(*equipmentGroup, !runes);
  HelperExtension::SetVisible(*runesGroup, runes);
  fromInventoryToDeconstructButton->SetVisible(!runes && !_isDeconstructMode);
  fromDeconstructToInventoryButton->SetVisible(!runes && _isDeconstructMode);
  // Must follow the index update, because FillLists and both GetCount methods read the stored tab.
  // The two lists are then refreshed together: one gains its cells and the other drops to 0.
  FillLists();
  equipmentScroll->RefreshVisible(reset);
  runesScroll->RefreshVisible(reset);
}

void EquipmentWindow::SwitchToRuneTab() {
  // The mode has to end first. OnTabChange would otherwise find the picks still there and ask the
  // same question again.
  SetIsDeconstructModeForce(false);
  tabsButtonsGroup->Select(Tab::Runes, true, false);
  OnTabChange(Tab::Runes);
}

void EquipmentWindow::SetIsDeconstructMode(bool isDeconstructMode) {
  if (_isDeconstructMode == isDeconstructMode) return;
  // Entering the mode never asks, as there is nothing to lose yet. Leaving asks only when
  // something is picked, so the question below is reached only on the way out.
  if (!_isDeconstructMode || _equipmentToDeconstruct.empty()) {
    SetIsDeconstructModeForce(isDeconstructMode);
    return;
  }
  AskToDropPicks([this] { SetIsDeconstructModeForce(false); });
}

// Changes the mode without asking and drops the picks in either direction. Callers that must
// protect picks go through SetIsDeconstructMode or AskToDropPicks.
void EquipmentWindow::SetIsDeconstructModeForce(bool isDeconstructMode) {
  _isDeconstructMode = isDeconstructMode;
  HelperExtension::SetVisibleAndInteractable(*deconstructBar, isDeconstructMode, isDeconstructMode);
  const bool runes = _previouslySelectedTabIndex == Tab::Runes;
  fromInventoryToDeconstructButton->SetVisible(!runes && !isDeconstructMode);
  fromDeconstructToInventoryButton->SetVisible(!runes && isDeconstructMode);
  _equipmentToDeconstruct.clear();
  OnSelectionChanged();
}

void EquipmentWindow::OnRecommendedDeconstructClick() {
  // Recommendations replace the player's picks and are not added to them. After OK the picks are
  // cleared and this method runs again, and the empty list then takes it past this check.
  if (!_equipmentToDeconstruct.empty()) {
    AskToDropPicks([this] { ClearAndSelectRecommendedForDeconstruction(); });
    return;
  }
  ArvMeta::PlayerInventory* inventory = ArvMeta::RulesInventory();
  if (inventory == nullptr) return;
  // Only the open tab's list is searched, so on a class tab the recommendation covers that class
  // alone.
  for (const BaseEquipmentItemClient* item : _equipmentList) {
    if (item->equipmentItemDescription == nullptr) continue;
    const int16_t rarity = item->equipmentItemDescription->EquipmentRarityDescId;
    if (rarity == EwRARITY_EPIC || rarity == EwRARITY_LEGENDARY || rarity == EwRARITY_UNIQUE) continue;
    bool counted = false;
    bool useful = false;
    // A piece is picked when at least one hero can equip it and each such hero already wears
    // something at least as good. If two heroes can use a sword and the first has a better one but
    // the second has an empty slot, it counts as useful and is kept.
    for (const auto& entry : inventory->Heroes) {
      const HeroItem* hero = entry.second;
      if (hero == nullptr || hero->heroItemDescription == nullptr) continue;
      if (!ArvMeta::HeroItemsExtensions::CanEquip(*hero->heroItemDescription, *item->equipmentItemDescription, false)) {
        continue;
      }
      counted = true;
      const BaseEquipmentItemClient* worn = ArvMeta::HeroItemsExtensions::TryGetEquippedItem(*hero, EwTypeOf(*item));
      if (worn == nullptr || EquipmentExtensions::IsBetterThen(*item, *worn)) {
        useful = true;
        break;
      }
    }
    // The counted flag keeps pieces that no current hero can equip out of the recommendation;
    // without it they would look useless and be picked.
    if (counted && !useful) _equipmentToDeconstruct.push_back(item->ItemId);
  }
  OnSelectionChanged();
}

void EquipmentWindow::ClearAndSelectRecommendedForDeconstruction() {
  // Clearing first is what stops OnRecommendedDeconstructClick from opening the dialog again.
  _equipmentToDeconstruct.clear();
  OnRecommendedDeconstructClick();
}

// Call this after any change to the picks. Cells work out their selected mark in Refresh, so they
// must be redrawn, and the counter and open button depend on the number of picks.
void EquipmentWindow::OnSelectionChanged() {
  equipmentScroll->RefreshVisible(false);
  const int32_t count = static_cast<int32_t>(_equipmentToDeconstruct.size());
  HelperExtension::SetText(openDeconstructCountLabel, std::to_string(count));
  openDeconstructWindowButton->SetEnable(count > 0);
}

void EquipmentWindow::OnOpenDeconstructWindowClick() {
  ArvWindowManager* m = ArvWindowManager::Instance();
  if (m == nullptr) return;
  auto* popup = m->OpenExclusive<DeconstructWeaponPopup>(WindowList::DeconsctructWeaponPopup);
  // The picks are kept after this call. Pieces that are then deconstructed leave the list through
  // the update handler, which drops ids no longer found in the inventory.
  if (popup != nullptr) popup->Init(_equipmentToDeconstruct);
}

void EquipmentWindow::OnCustomCloseClick() {
  // Closing would lose the picks, so it asks first, but only when there are some.
  if (!_isDeconstructMode || _equipmentToDeconstruct.empty()) {
    OnCloseClick();
    return;
  }
  AskToDropPicks([this] { OnCloseClick(); });
}

void EquipmentWindow::RefreshCount() {
  ArvMeta::PlayerInventory* inventory = ArvMeta::RulesInventory();
  if (inventory == nullptr) return;
  const int32_t current = inventory->InventoryCurrentCount();
  const int32_t max = inventory->InventoryMaxCount();
  HelperExtension::SetText(countValueLabel, std::to_string(current) + "/" + std::to_string(max));
  // Light red over the maximum.
  countValueLabel->textColor = current > max ? Color{255, 155, 155, 255} : UIColors::white;
}

// Opens the rune window on the equipment improver tab, preselected by the rune's perk. It does
// nothing unless the runes building is purchased and the rune still exists.
void EquipmentWindow::GoToInsert(ItemID runeItemId) {
  ArvMeta::PlayerInventory* inventory = ArvMeta::RulesInventory();
  if (inventory == nullptr) return;
  if (inventory->RunesBuildingItem == nullptr ||
      !ArvMeta::BuildingExtensions::IsPurchased(*inventory->RunesBuildingItem, true)) {
    return;
  }
  const RuneClientItem* rune = ItemIdExtensions::TryGetRuneItem(runeItemId);
  if (rune == nullptr) return;
  ArvWindowManager* m = ArvWindowManager::Instance();
  if (m == nullptr) return;
  // The rune window may already be open underneath, so it is closed before being given its new
  // preselection and opened again.
  m->Close(WindowList::SecondRunesWindow, true);
  auto* w = m->Get<SecondRunesWindow>(WindowList::SecondRunesWindow);
  if (w == nullptr) return;
  const int16_t perk = rune->runeItemDescription != nullptr ? rune->runeItemDescription->perkId : int16_t(0);
  w->SetPreselectedItems(SecondRunesWindow::Tab::EquipmentImprover, perk, nullptr, nullptr);
  m->ProcessOpen(w);
}

void EquipmentWindow::OnSelect(const BaseEquipmentItemClient& equipmentItem) {
  if (_isDeconstructMode) {
    // A tap toggles the piece: the first adds its id and the next removes it. That also keeps each
    // id in the list at most once, so the counter stays right.
    auto it = std::find(_equipmentToDeconstruct.begin(), _equipmentToDeconstruct.end(), equipmentItem.ItemId);
    if (it != _equipmentToDeconstruct.end()) {
      _equipmentToDeconstruct.erase(it);
    } else {
      _equipmentToDeconstruct.push_back(equipmentItem.ItemId);
    }
    OnSelectionChanged();
    return;
  }
  ArvWindowManager* m = ArvWindowManager::Instance();
  if (m == nullptr) return;
  // Comparing makes sense only if some hero has the piece's class. Otherwise the plain item popup
  // opens, together with a message that no hero suits it.
  if (EwAnyHeroCanWear(equipmentItem)) {
    if (auto* w = m->Get<EquipmentCompareWindow>(WindowList::EquipmentCompare)) {
      w->Init(equipmentItem, nullptr, true);
      m->ProcessOpen(w);
    }
    return;
  }
  if (auto* w = m->Get<EquipmentItemPopup>(WindowList::EquipmentItemPopup)) {
    w->InitWithPlayerEquipment(equipmentItem);
    m->ProcessOpen(w);
  }
  InfoPanelWindow::ShowMessage(HelperExtension::Localize("window/no_suitable_heroes"));
}

void EquipmentWindow::OnSelectRune(const RuneClientItem& runeItem) {
  ArvWindowManager* m = ArvWindowManager::Instance();
  auto* popup = m != nullptr ? m->Get<RuneItemPopup>(WindowList::RuneItemPopup) : nullptr;
  if (popup == nullptr) return;
  popup->InitByRuneItem(runeItem);
  popup->ShowLeftImproveButton();
  // An inserted rune gets an extract button and a free one gets insert. The insert callback
  // captures nothing and passes on only the id, so GoToInsert looks the rune up again when the
  // button is pressed.
  if (runeItem.InsertedToEquipId.has_value() && runeItem.InsertedToEquipId->IsValid()) {
    popup->ShowRightExtractButton(nullptr);
  } else {
    popup->ShowRightBlueButton(HelperExtension::Localize("button/rune_insert"), true,
                               [](ItemID id) { GoToInsert(id); });
  }
  m->ProcessOpen(popup);
}

int32_t EquipmentWindow::GetCount() {
  if (_previouslySelectedTabIndex == Tab::Runes) return 0;
  return GridCellCount(static_cast<int32_t>(_equipmentList.size()), CELLS_PER_ROW);
}

void EquipmentWindow::Refresh(EquipmentScrollItem& item, int32_t index) {
  if (index >= 0 && static_cast<size_t>(index) < _equipmentList.size()) {
    const BaseEquipmentItemClient& e = *_equipmentList[static_cast<size_t>(index)];
    // Picks are compared by id, so a selection survives the rebuilding and re-sorting of the list.
    const bool selected =
        std::find(_equipmentToDeconstruct.begin(), _equipmentToDeconstruct.end(), e.ItemId) != _equipmentToDeconstruct.end();
    // The better mark is not used here, since no particular hero is being compared. Pieces are
    // drawn small for as long as deconstruct mode is on.
    item.Init(this, e, selected, false, EquipmentExtensions::IsNew(e), _isDeconstructMode);
  } else {
    item.InitEmpty(_isDeconstructMode);
  }
}

// ---- EquipmentSelectionPopup

EquipmentSelectionPopup::EquipmentSelectionPopup()
    : ArvBaseWindow("EquipmentSelectionPopup"),
      _itemsScrollPool([this] {
        return std::make_unique<EquipmentScrollItem>(equipmentScroll->content(), "item" + std::to_string(mMade++));
      }),
      _scrollDataProvider(this) {
  LayoutBinder layout(*this, "EquipmentSelectionPopup");
  titleLabel = &layout.Element("panel/title");
  subtitleLabel = &layout.Element("panel/subtitle");
  equipmentScroll = &layout.VerticalList("panel/list");
  equipmentScroll->dataProvider = &_scrollDataProvider;
  closeButtons.push_back(&layout.Button("panel/close"));
}

EquipmentSelectionPopup::~EquipmentSelectionPopup() {
  if (mSubscribed) {
    if (ArvMeta::PlayerInventory* inventory = ArvMeta::RulesInventory()) inventory->InventoryWasUpdated.Remove(mUpdates);
  }
}

void EquipmentSelectionPopup::Awake() {
  ArvBaseWindow::Awake();
  for (ArvButton* b : closeButtons) b->onClick = [this] { OnCloseClick(); };
}

// Must be called before the popup is shown, because OnShow builds its list from the hero and type
// stored here. The worn piece's id is remembered so that a later update can reveal a change.
void EquipmentSelectionPopup::Init(const HeroItem& heroItem, int16_t equipmentTypeId) {
  _heroItemId = heroItem.ItemId;
  _equipmentTypeId = equipmentTypeId;
  const BaseEquipmentItemClient* worn = ArvMeta::HeroItemsExtensions::TryGetEquippedItem(heroItem, equipmentTypeId);
  mEquippedItemId = worn != nullptr ? worn->ItemId : ItemID::Invalid;
}

void EquipmentSelectionPopup::OnShow() {
  ArvBaseWindow::OnShow();
  HelperExtension::SetText(titleLabel, HelperExtension::Localize("window/select_equipment_title"));
  HelperExtension::SetText(subtitleLabel, HelperExtension::Localize("window/select_equipment_text"));
  if (ArvMeta::PlayerInventory* inventory = ArvMeta::RulesInventory(); inventory != nullptr && !mSubscribed) {
    mUpdates = inventory->InventoryWasUpdated.Add([this](const std::vector<ArvMeta::UpdatedItem>&) {
      // The hero took another piece of the type: the choice is made.
      const HeroItem* hero = ItemIdExtensions::TryGetHeroItem(_heroItemId);
      // Also closes when the hero is gone. Any other update rebuilds the list, which may itself
      // close the popup if nothing is left to choose.
      if (hero == nullptr || IsEquipmentChanged(mEquippedItemId, *hero, _equipmentTypeId)) {
        OnCloseClick();
        return;
      }
      RefreshScroll(true);
    });
    mSubscribed = true;
  }
  RefreshScroll(true);
}

void EquipmentSelectionPopup::OnHide() {
  if (mSubscribed) {
    if (ArvMeta::PlayerInventory* inventory = ArvMeta::RulesInventory()) inventory->InventoryWasUpdated.Remove(mUpdates);
    mSubscribed = false;
  }
  equipmentScroll->ClearCells();
  ArvBaseWindow::OnHide();
}

void EquipmentSelectionPopup::OnRelease() {
  _heroItemId = ItemID::Invalid;
  mEquippedItemId = ItemID::Invalid;
  // Pieces without a description report type 0, so -1 is used to keep the cleared state from
  // matching them.
  _equipmentTypeId = -1;
  _equipmentList.clear();
  ArvBaseWindow::OnRelease();
}

// Lists the unworn pieces of the wanted type for the hero's first class; further classes are not
// considered. A missing inventory, hero or class gives an empty list, handled like having no
// suitable pieces.
void EquipmentSelectionPopup::RefreshScroll(bool allowToClose) {
  _equipmentList.clear();
  ArvMeta::PlayerInventory* inventory = ArvMeta::RulesInventory();
  const HeroItem* hero = ItemIdExtensions::TryGetHeroItem(_heroItemId);
  if (inventory != nullptr && hero != nullptr && hero->heroItemDescription != nullptr &&
      !hero->heroItemDescription->HeroClassDescIds.empty()) {
    const int16_t classId = hero->heroItemDescription->HeroClassDescIds.front();
    for (const auto& entry : inventory->Equipment) {
      const BaseEquipmentItemClient* item = entry.second;
      if (item != nullptr && !EwWorn(*item) && EwClassOf(*item) == classId && EwTypeOf(*item) == _equipmentTypeId) {
        _equipmentList.push_back(item);
      }
    }
  }
  if (_equipmentList.empty()) {
    // An empty popup offers no choice, so it closes itself when the caller allows that. The return
    // leaves the cells as they were.
    if (allowToClose) OnCloseClick();
    return;
  }
  std::sort(_equipmentList.begin(), _equipmentList.end(), [](const auto* a, const auto* b) {
    return EquipmentSelectionItemComparer::Compare(*a, *b) < 0;
  });
  equipmentScroll->RefreshVisible(false);
}

void EquipmentSelectionPopup::Refresh(EquipmentScrollItem& item, int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= _equipmentList.size()) {
    item.InitEmpty(false);
    return;
  }
  const BaseEquipmentItemClient& e = *_equipmentList[static_cast<size_t>(index)];
  const HeroItem* hero = ItemIdExtensions::TryGetHeroItem(_heroItemId);
  bool isBetter = false;
  // The mark needs a hero who can actually equip the piece. An empty slot makes any such piece
  // better; otherwise its power must be strictly higher, so 120 over a worn 100 is marked and 100
  // over 100 is not.
  if (hero != nullptr && ArvMeta::HeroItemsExtensions::CanEquip(*hero, e, false)) {
    const BaseEquipmentItemClient* worn = ArvMeta::HeroItemsExtensions::TryGetEquippedItem(*hero, _equipmentTypeId);
    isBetter = worn == nullptr ||
               EquipmentExtensions::GetRpgParam(*worn, RpgParam::POWER) < EquipmentExtensions::GetRpgParam(e, RpgParam::POWER);
  }
  item.Init(this, e, false, isBetter, EquipmentExtensions::IsNew(e), false);
}

void EquipmentSelectionPopup::OnSelect(const BaseEquipmentItemClient& equipmentItem) {
  ArvWindowManager* m = ArvWindowManager::Instance();
  // The hero is looked up by id at the moment of the tap, as the object seen when the popup opened
  // may have been replaced since.
  const HeroItem* hero = ItemIdExtensions::TryGetHeroItem(_heroItemId);
  auto* w = m != nullptr ? m->Get<EquipmentCompareWindow>(WindowList::EquipmentCompare) : nullptr;
  if (w == nullptr) return;
  w->Init(equipmentItem, hero, false);
  m->ProcessOpen(w);
}

EquipmentScrollItem* EquipmentSelectionPopup::SearchItem(ItemID id) {
  // Searches the provider's cells, not the list, so null means that no cell shows the piece at
  // present, not that the piece is missing.
  for (EquipmentScrollItem* cell : _scrollDataProvider.Data()) {
    if (cell != nullptr && cell->ItemID() == id) return cell;
  }
  return nullptr;
}

bool EquipmentSelectionPopup::IsEquipmentChanged(ItemID oldEquippedItem, const HeroItem& newHeroItem,
                                                 int16_t equipmentTypeId) {
  const BaseEquipmentItemClient* now = ArvMeta::HeroItemsExtensions::TryGetEquippedItem(newHeroItem, equipmentTypeId);
  // If a piece was worn, both an empty slot and a different id count as a change. If the slot was
  // empty, anything now in it does. Empty before and after is no change.
  if (oldEquippedItem.IsValid()) return now == nullptr || now->ItemId != oldEquippedItem;
  return now != nullptr;
}

}  // namespace Client::UI
