/*
 * Turns a list of item ids into two scroll lists, the pieces themselves and a merged preview of
 * their drops and runes, and sends the deconstruct request on confirm. Init stores the ids, and
 * Rebind resolves them against the inventory and rebuilds both lists, again on showing and after
 * each inventory update while shown. The nested data sources read those lists whenever a scroll
 * asks for a cell. Preview entries are pooled views owned by the list, so each one has to be
 * released when the list is emptied. Hiding drops the ids too, so Init is needed again for each
 * showing.
 */
#include "client/ui/heroes/EquipmentDeconstructPopup.h"

#include <algorithm>

#include "client/app/inventory/EquipmentExtensions.h"
#include "client/app/inventory/ItemsExtensions.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/Tooltips.h"
#include "client/ui/framework/UIColors.h"
#include "client/ui/framework/UITemplates.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/heroes/ItemInfoWidget.h"
#include "meta/database/Drops.h"
#include "meta/items/EquipmentDescriptions.h"

namespace Client::UI {

using ArvMeta::EquipmentExtensions;
using ArvMeta::ItemWithCountNanoPoolObjectExtensions;
using ArvMeta::Inventory::BaseEquipmentItemClient;
using ArvMeta::Inventory::ItemID;
using ArvMeta::Inventory::RuneClientItem;
using Shared::CommonData::Yal::DropItem;
using Shared::CommonData::Yal::EquipmentItemLevel;
using Shared::CommonData::Yal::ItemLevel;
using Shared::CommonData::Yal::PtrListView;

// Feeds the reward scroll from the popup's preview list. It holds no copy, so its count follows
// the list as soon as Rebind changes it.
class DeconstructWeaponPopup::Rewards final : public IArvScrollDataSource<RewardElement> {
 public:
  // Cells are built inside the scroll's content element, so the popup must have created
  // rewardsScroll before a cell is made. The running counter gives each new cell its own name:
  // reward0, reward1 and so on.
  explicit Rewards(DeconstructWeaponPopup& w)
      : popup(w),
        pool([this] { return std::make_unique<RewardElement>(popup.rewardsScroll->content(), "reward" + std::to_string(made++)); }),
        provider(this) {}
  DeconstructWeaponPopup& popup;
  MicroPool<RewardElement> pool;
  ArvScrollDataProvider<RewardElement> provider;
  int32_t made = 0;
  int32_t GetCount() override { return static_cast<int32_t>(popup._scrollItemsList.size()); }
  RewardElement* Retain() override { return pool.Retain(); }
  void Release(RewardElement* item) override { pool.Release(item); }
  void Refresh(RewardElement& item, int32_t index) override {
    // An index past the list, possible if the list has shrunk, leaves the cell unchanged instead
    // of reading out of bounds.
    if (index >= 0 && static_cast<size_t>(index) < popup._scrollItemsList.size()) {
      item.Init(*popup._scrollItemsList[static_cast<size_t>(index)]);
    }
  }
};

// Does for the pieces what Rewards does for the preview, with the popup also acting as the
// listener of each filled cell.
class DeconstructWeaponPopup::Pieces final : public IArvScrollDataSource<EquipmentScrollItem> {
 public:
  explicit Pieces(DeconstructWeaponPopup& w)
      : popup(w),
        pool([this] {
          return std::make_unique<EquipmentScrollItem>(popup.equipmentScroll->content(), "item" + std::to_string(made++));
        }),
        provider(this) {}
  DeconstructWeaponPopup& popup;
  MicroPool<EquipmentScrollItem> pool;
  ArvScrollDataProvider<EquipmentScrollItem> provider;
  int32_t made = 0;
  int32_t GetCount() override { return static_cast<int32_t>(popup._equipmentScrollItemsList.size()); }
  EquipmentScrollItem* Retain() override { return pool.Retain(); }
  void Release(EquipmentScrollItem* item) override { pool.Release(item); }
  void Refresh(EquipmentScrollItem& item, int32_t index) override {
    // Unlike the reward cells, a piece cell without an entry is actively reset to empty.
    if (index < 0 || static_cast<size_t>(index) >= popup._equipmentScrollItemsList.size()) {
      item.InitEmpty(false);
      return;
    }
    const BaseEquipmentItemClient& e = *popup._equipmentScrollItemsList[static_cast<size_t>(index)];
    // Passing the popup as listener is what routes a cell's selection to OnSelect.
    item.Init(false, &popup, nullptr, &e, nullptr, false, false, EquipmentExtensions::IsNew(e), false);
  }
};

DeconstructWeaponPopup::DeconstructWeaponPopup() : ArvBaseWindow("DeconstructWeaponPopup") {
  // Eight is only a starting capacity; both lists grow past it when more pieces or drops come in.
  _equipmentScrollItemsList.reserve(8);
  _scrollItemsList.reserve(8);
  UIElement& panel = UITemplates::Panel(root(), Vec2{1300.0f, 800.0f}, UIColors::darkBlue);
  headerLabel = &UITemplates::Label(panel, "header", Vec2{0.5f, 0.06f}, Vec2{1100.0f, 60.0f}, 40);
  // The scroll pointer is taken by reference, so each call fills the member it is given,
  // equipmentScroll or rewardsScroll.
  auto row = [&](const std::string& name, float y, ArvHorizontalScroll*& scroll) {
    UIElement& list = panel.AddChild(name);
    list.SetFixed(Vec2{0.5f, y}, Vec2{1200.0f, 180.0f});
    list.hasImage = true;
    list.color = UIColors::darkA;
    scroll = &AddWidget<ArvHorizontalScroll>(list);
    scroll->content().layoutGroup.kind = UIElement::LayoutGroup::Kind::Horizontal;
    scroll->content().layoutGroup.spacing = 10.0f;
    scroll->movementType = ArvAbstractScroll::MovementType::Clamped;
  };
  row("items", 0.27f, equipmentScroll);
  rewardsHeaderLabel = &UITemplates::Label(panel, "rewardsHeader", Vec2{0.5f, 0.47f}, Vec2{1100.0f, 50.0f}, 32);
  row("rewards", 0.65f, rewardsScroll);
  cancelButton = &UITemplates::Button(*this, panel, "cancel", Vec2{0.3f, 0.9f}, UIColors::gray);
  confirmButton = &UITemplates::Button(*this, panel, "confirm", Vec2{0.7f, 0.9f}, UIColors::buttonGreen);
  // The data sources come after both rows because their cells are created in the scrolls' content.
  mRewards = std::make_unique<Rewards>(*this);
  mPieces = std::make_unique<Pieces>(*this);
  // The scrolls get plain pointers to providers that live inside mRewards and mPieces, so those
  // objects must stay in place while the scrolls may ask for data.
  rewardsScroll->dataProvider = &mRewards->provider;
  equipmentScroll->dataProvider = &mPieces->provider;
  UITemplates::AddPopupStates(*this, panel);
}

DeconstructWeaponPopup::~DeconstructWeaponPopup() {
  // Covers a popup destroyed without being hidden first: the handler captures this and must not
  // outlive it.
  if (mSubscribed) {
    if (ArvMeta::PlayerInventory* inventory = ArvMeta::RulesInventory()) inventory->InventoryWasUpdated.Remove(mUpdates);
  }
  ClearScrollItemsList();
}

void DeconstructWeaponPopup::Awake() {
  ArvBaseWindow::Awake();
  cancelButton->onClick = [] { OnCancelClick(); };
  confirmButton->onClick = [this] { OnConfirmClick(); };
}

void DeconstructWeaponPopup::OnShow() {
  ArvBaseWindow::OnShow();
  HelperExtension::SetText(headerLabel, HelperExtension::Localize("window/disassemble_weapon_title"));
  HelperExtension::SetText(rewardsHeaderLabel, HelperExtension::Localize("window/disassemble_weapon_text"));
  cancelButton->SetCaption(HelperExtension::Localize("button/close"));
  confirmButton->SetCaption(HelperExtension::Localize("button/ok"));
  // The flag keeps a repeated OnShow from adding a second handler, of which only the last could be
  // removed, since mUpdates holds one subscription.
  if (ArvMeta::PlayerInventory* inventory = ArvMeta::RulesInventory(); inventory != nullptr && !mSubscribed) {
    // Pieces taken meanwhile leave the list and the preview.
    mUpdates = inventory->InventoryWasUpdated.Add([this](const std::vector<ArvMeta::UpdatedItem>&) { Rebind(); });
    mSubscribed = true;
  }
  // Runs after subscribing, so changes to the inventory between Init and this point are picked up
  // as well.
  Rebind();
}

void DeconstructWeaponPopup::OnHide() {
  if (mSubscribed) {
    if (ArvMeta::PlayerInventory* inventory = ArvMeta::RulesInventory()) inventory->InventoryWasUpdated.Remove(mUpdates);
    mSubscribed = false;
  }
  // The cells go before the lists they were filled from are released and emptied.
  equipmentScroll->ClearCells();
  rewardsScroll->ClearCells();
  ClearScrollItemsList();
  _equipmentScrollItemsList.clear();
  mEquipmentItemIds.clear();
  ArvBaseWindow::OnHide();
}

// Gives back the one Retain behind each entry, then empties the list so that no released view can
// be reached through it.
void DeconstructWeaponPopup::ClearScrollItemsList() {
  for (View* v : _scrollItemsList) View::Release(v);
  _scrollItemsList.clear();
}

// Merges by description id over the whole list, which also joins drops from different pieces. With
// 5 of an id already listed, a drop of 3 more raises that entry to 8 and adds none.
void DeconstructWeaponPopup::AppendDeconstructDropItem(const DropItem& item, std::vector<View*>& resultDropItems) {
  for (View* v : resultDropItems) {
    if (v->itemDescription != nullptr && v->itemDescription->Id == item.ItemDescId) {
      v->count += item.Count;
      return;
    }
  }
  // The new view now belongs to the result list; whoever owns that list has to release it.
  View* v = View::Retain();
  ItemWithCountNanoPoolObjectExtensions::InitByDropItem(*v, item);
  resultDropItems.push_back(v);
}

// Adds the drops of every step from 0 up to and including currentLevel, not just those of the
// current step. An empty table or a negative level adds nothing.
void DeconstructWeaponPopup::AppendDeconstructDropItems(PtrListView<ItemLevel> levels, int32_t currentLevel,
                                                        std::vector<View*>& resultDropItems) {
  if (levels.empty() || currentLevel < 0) return;
  // Clamps to the last entry of the table. With 5 entries, level 2 reads steps 0, 1 and 2, while
  // level 9 stops at step 4.
  const size_t last = std::min(static_cast<size_t>(currentLevel), levels.size() - 1);
  for (size_t step = 0; step <= last; ++step) {
    // Entries of another level type make the cast yield null and are skipped, as are levels
    // without drops.
    const auto* level = dynamic_cast<const EquipmentItemLevel*>(levels[step]);
    if (level == nullptr || !level->DeconstructDropItems) continue;
    for (const auto& drop : level->DeconstructDropItems->Items) {
      if (drop == nullptr) continue;
      const auto* description = ArvMeta::ItemsExtensions::TryGetDescription(drop->ItemDescId);
      // A description the database lacks is no preview either.
      if (description == nullptr || description->HideInRewardPreview()) continue;
      AppendDeconstructDropItem(*drop, resultDropItems);
    }
  }
}

// Appends without looking for an equal entry, so two runes of the same description inserted in a
// piece show as two entries.
void DeconstructWeaponPopup::AppendDeconstructRuneItem(const RuneClientItem& runeItem, std::vector<View*>& resultDropItems) {
  View* v = View::Retain();
  ItemWithCountNanoPoolObjectExtensions::InitByRuneItem(*v, runeItem);
  resultDropItems.push_back(v);
}

void DeconstructWeaponPopup::AppendPreview(const BaseEquipmentItemClient& item, std::vector<View*>& resultDropItems) {
  const auto* d = item.equipmentItemDescription;
  if (d == nullptr) return;
  // Levels and grades go through the same merge, so a drop found in both tables ends up as one
  // entry with the summed count.
  AppendDeconstructDropItems(d->Levels(), item.Level(), resultDropItems);
  AppendDeconstructDropItems(d->Grades(), item.Grade(), resultDropItems);
  const int32_t slots = EquipmentExtensions::GetRuneSlotsCount(item);
  for (int32_t slot = 0; slot < slots; ++slot) {
    // Empty slots return null and leave no gap in the preview.
    if (const RuneClientItem* rune = EquipmentExtensions::TryGetInsertedRune(item, slot)) {
      AppendDeconstructRuneItem(*rune, resultDropItems);
    }
  }
}

// The stable sort keeps entries with equal ids, such as two identical runes, in the order they
// were appended. A view without a description counts as -1 and comes ahead of ids from 0 up.
void DeconstructWeaponPopup::SortPreview(std::vector<View*>& resultDropItems) {
  std::stable_sort(resultDropItems.begin(), resultDropItems.end(), [](const View* a, const View* b) {
    auto id = [](const View* v) { return v->itemDescription != nullptr ? int32_t(v->itemDescription->Id) : -1; };
    return id(a) < id(b);
  });
}

void DeconstructWeaponPopup::Init(const BaseEquipmentItemClient& equipmentItem) {
  Init(std::vector<ItemID>{equipmentItem.ItemId});
}

// Keeps ids instead of item pointers, because Rebind must be able to find out later which pieces
// still exist.
void DeconstructWeaponPopup::Init(const std::vector<ItemID>& equipmentItemIds) {
  mEquipmentItemIds = equipmentItemIds;
  Rebind();
}

// Rebuilds everything from the ids. Both lists are emptied first, otherwise the drops would be
// added on top of the previous counts.
void DeconstructWeaponPopup::Rebind() {
  ClearScrollItemsList();
  _equipmentScrollItemsList.clear();
  for (ItemID id : mEquipmentItemIds) {
    const BaseEquipmentItemClient* item = ItemIdExtensions::TryGetEquipmentItem(id);
    // A piece no longer owned drops out of both lists, but its id stays in mEquipmentItemIds.
    if (item == nullptr) continue;
    _equipmentScrollItemsList.push_back(item);
    AppendPreview(*item, _scrollItemsList);
  }
  std::sort(_equipmentScrollItemsList.begin(), _equipmentScrollItemsList.end(),
            [](const auto* a, const auto* b) { return EquipmentItemComparer::Compare(*a, *b) < 0; });
  SortPreview(_scrollItemsList);
  // A hidden popup only gets its lists updated; the scrolls are left alone.
  if (IsShown()) {
    equipmentScroll->RefreshVisible(true);
    rewardsScroll->RefreshVisible(true);
  }
}

void DeconstructWeaponPopup::OnSelect(const BaseEquipmentItemClient& equipmentItem) {
  // The view is borrowed from the pool for this one call and never enters the preview list, so it
  // is released here.
  View* v = View::Retain();
  ItemWithCountNanoPoolObjectExtensions::InitByEquipmentItem(*v, equipmentItem);
  BaseTooltipWindow::Show(*v);
  View::Release(v);
}

void DeconstructWeaponPopup::OnConfirmClick() {
  // The pieces are looked up again: an update may have taken some.
  std::vector<const BaseEquipmentItemClient*> items;
  for (ItemID id : mEquipmentItemIds) {
    if (const BaseEquipmentItemClient* item = ItemIdExtensions::TryGetEquipmentItem(id)) items.push_back(item);
  }
  // Uses the same comparer as Rebind, so the request names the pieces in the order of the list on
  // screen.
  std::sort(items.begin(), items.end(), [](const auto* a, const auto* b) { return EquipmentItemComparer::Compare(*a, *b) < 0; });
  ArvMeta::PlayerInventory* inventory = ArvMeta::RulesInventory();
  // With no piece left or no inventory, neither the effect window nor a request is started, yet
  // the popup still closes below.
  if (!items.empty() && inventory != nullptr) {
    if (ArvWindowManager* m = ArvWindowManager::Instance()) m->OpenExclusive<ArvBaseWindow>(WindowList::DeconstructEffect);
    // A single piece goes through the overload for one item, two or more through the one taking a
    // list.
    if (items.size() == 1) {
      inventory->Deconstruct(*items.front());
    } else {
      inventory->Deconstruct(items);
    }
  }
  OnCancelClick();
}

// Static because it needs only the window manager; confirming also ends here.
void DeconstructWeaponPopup::OnCancelClick() {
  if (ArvWindowManager* m = ArvWindowManager::Instance()) m->Close(WindowList::DeconsctructWeaponPopup, false);
}

}  // namespace Client::UI
