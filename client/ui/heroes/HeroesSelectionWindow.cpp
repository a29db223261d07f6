/*
 * Lets the player put owned heroes into a row of slots, and draws the cells, equipment slots and
 * hero buttons used around that. The window keeps the listed heroes, one selected hero per slot
 * and the slot records; two data sources turn these into scroll cells. A tap goes from a cell to
 * OnSelect or OnSlotClick, then to SetHeroToSlot, which changes the selection, redraws cells and
 * tells the listener. Hosts call Init, then let the window show, then call SetSlots, because
 * showing empties the slots. Heroes are raw inventory pointers, so inventory updates swap them by
 * id.
 */
#include "client/ui/heroes/HeroesSelectionWindow.h"

#include "client/ui/framework/LayoutBinder.h"

#include <algorithm>

#include "client/app/inventory/EquipmentExtensions.h"
#include "client/app/inventory/HeroItemsComparer.h"
#include "client/app/inventory/HeroItemsExtensions.h"
#include "client/app/inventory/ItemsExtensions.h"
#include "client/app/inventory/RequirementsExtensions.h"
#include "client/ui/framework/ArvWindowResourceHelper.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/UIColors.h"
#include "client/ui/framework/UITemplates.h"
#include "client/ui/heroes/CharacterSelectWindow.h"
#include "log/Log.h"
#include "meta/database/Requirements.h"
#include "meta/items/HeroDescriptions.h"

namespace Client::UI {

using ArvMeta::Inventory::HeroItem;
using ArvMeta::Inventory::HeroSlotClient;
using ArvMeta::Inventory::ItemID;

namespace {

// Gives null when there is no inventory, the id is invalid or the hero is not owned, so callers
// need one null check. It looks the hero up afresh each time and therefore returns the inventory's
// current object.
const HeroItem* HswHeroById(ItemID id) {
  ArvMeta::PlayerInventory* inventory = ArvMeta::RulesInventory();
  HeroItem* hero = nullptr;
  if (inventory == nullptr || !id.IsValid() || !inventory->Heroes.TryGetValue(id, hero)) return nullptr;
  return hero;
}

// The static vector outlives the call, so SpawnedItems can return a reference even without a hero
// list.
const std::vector<CharacterSelectItem*>& HswNoHeroCells() {
  static const std::vector<CharacterSelectItem*> none;
  return none;
}

const std::vector<TaskHeroSlot*>& HswNoSlotCells() {
  static const std::vector<TaskHeroSlot*> none;
  return none;
}

}  // namespace

// ---- TaskHeroSlot

TaskHeroSlot::TaskHeroSlot(UIElement& content, const std::string& name, bool useSmallIcon)
    : ArvAbstractScrollItem(content, name, SIZE), _useSmallIcon(useSmallIcon) {
  UIElement& cell = RectTransform();
  cell.hasImage = true;
  cell.color = UIColors::darkA;
  selectedGroup = &UITemplates::Image(cell, "selected", Vec2{0.5f, 0.5f}, SIZE, UIColors::yellow);
  selectedGroup->raycastTarget = false;
  classIconMesh = &UITemplates::Image(cell, "classIcon", Vec2{0.5f, 0.5f}, Vec2{120.0f, 120.0f}, anyClassColor);
  classIconMesh->sprite.clear();
  classIconMesh->raycastTarget = false;
  itemIconImage = &UITemplates::Image(cell, "itemIcon", Vec2{0.5f, 0.5f}, Vec2{140.0f, 140.0f}, UIColors::white);
  itemIconImage->sprite.clear();
  itemIconImage->raycastTarget = false;
  heroGroup = &cell.AddChild("hero");
  heroGroup->SetFixed(Vec2{0.5f, 0.5f}, SIZE);
  // One hero cell is made here and reused for every hero the slot shows; ShowHeroCell retains and
  // releases it.
  heroListItem = std::make_unique<CharacterSelectItem>(*heroGroup, "cell", nullptr);
  heroListItem->RectTransform().raycastTarget = false;
  HelperExtension::SetVisible(*selectedGroup, false);
  HelperExtension::SetVisible(*heroGroup, false);
}

// Defined here because the header only forward-declares CharacterSelectItem, and the unique_ptr
// needs the complete type to delete it.
TaskHeroSlot::~TaskHeroSlot() = default;

// Resolves the stored id on each call, so the result is null for an empty slot and for a hero that
// has left the inventory.
const HeroItem* TaskHeroSlot::HeroItem() const { return HswHeroById(_heroItemId); }

// Keeps the embedded cell's OnRetain and OnRelease paired through mHeroCellRetained. Showing hero
// A and then hero B retains once; passing null twice releases once.
void TaskHeroSlot::ShowHeroCell(const ArvMeta::Inventory::HeroItem* heroItem) {
  if (heroItem == nullptr) {
    if (mHeroCellRetained) {
      heroListItem->OnRelease();
      mHeroCellRetained = false;
    }
    HelperExtension::SetVisible(*heroGroup, false);
    return;
  }
  if (!mHeroCellRetained) {
    heroListItem->OnRetain();
    mHeroCellRetained = true;
  }
  // Shown, not tapped: the slot takes the taps.
  HelperExtension::SetVisibleAndInteractable(*heroGroup, true, false);
  heroListItem->Init(*heroItem, nullptr, false, false);
}

void TaskHeroSlot::Init(HeroesSelectionWindow* window, const ArvMeta::Inventory::HeroItem& heroItem) {
  _window = window;
  _heroItemId = heroItem.ItemId;
  mSlot = nullptr;
  // Cells are reused, so a load started for the previous content is cancelled before it can put an
  // old picture into this one.
  WindowResourceHelperExtensions::CancelLoading(*itemIconImage);
  WindowResourceHelperExtensions::CancelLoading(*classIconMesh);
  mClassIconPath.clear();
  ShowHeroCell(&heroItem);
}

// Picks the slot's picture in a fixed order: the hero the record names, if owned; then the first
// requirement that asks for a class or an item; then the any-class icon. With requirements {null,
// a described class}, the null is skipped and the class icon is shown.
void TaskHeroSlot::Init(HeroesSelectionWindow* window, const HeroSlotClient& item) {
  _window = window;
  _heroItemId = ItemID::Invalid;
  mSlot = &item;
  WindowResourceHelperExtensions::CancelLoading(*itemIconImage);
  WindowResourceHelperExtensions::CancelLoading(*classIconMesh);
  mClassIconPath.clear();
  ShowHeroCell(nullptr);
  auto icon = [this](const Shared::CommonData::ItemBaseDescription& d) {
    return _useSmallIcon ? ArvMeta::ItemsExtensions::GetSmallIconSpritePath(d) : d.Icon().value_or("");
  };
  // A named hero that is not owned does not end the method; the slot then shows its requirements.
  if (item.HeroId.has_value()) {
    const ArvMeta::Inventory::HeroItem* hero = HswHeroById(*item.HeroId);
    if (hero != nullptr) {
      _heroItemId = hero->ItemId;
      WindowResourceHelperExtensions::LoadSprite(*itemIconImage, _useSmallIcon ? ArvMeta::HeroItemsExtensions::GetHeroSmallIcon(*hero)
                                                                               : ArvMeta::HeroItemsExtensions::GetHeroIcon(*hero));
      itemIconImage->color = UIColors::white;
      return;
    }
  }
  const Shared::CommonData::Yal::ItemsDescriptions* db = ArvMeta::RulesDatabase();
  for (const auto& requirement : item.Requirements) {
    if (requirement == nullptr) continue;
    if (const auto* byClass = dynamic_cast<const Shared::CommonData::Yal::HeroClassItemRequirement*>(requirement.get())) {
      const Shared::CommonData::Yal::HeroClassDescription* heroClass = nullptr;
      // Without a database the lookup counts as failed, and the slot ends up with the any-class
      // icon.
      if (db != nullptr && db->HeroClasses.TryGetValue(byClass->HeroClassDescId, heroClass) && heroClass != nullptr) {
        mClassIconPath = heroClass->Icon;
        WindowResourceHelperExtensions::LoadSprite(*classIconMesh, mClassIconPath);
        classIconMesh->color = FromPacked(heroClass->Color);
        return;
      }
      Shared::Log::e("TaskHeroSlot: hero class {0} has no description", byClass->HeroClassDescId);
      // Leaves the loop for the any-class icon below; later requirements are not tried.
      break;
    }
    if (const auto* byItem = dynamic_cast<const Shared::CommonData::Yal::ItemDescItemRequirement*>(requirement.get())) {
      if (const auto* d = ArvMeta::ItemsExtensions::TryGetDescription(byItem->ItemDescId)) {
        WindowResourceHelperExtensions::LoadSprite(*itemIconImage, icon(*d));
        // Gray sets a required item apart from an owned hero's icon, which is tinted white.
        itemIconImage->color = UIColors::gray;
        return;
      }
      Shared::Log::e("TaskHeroSlot: item {0} has no description", byItem->ItemDescId);
      break;
    }
  }
  // Reached when there are no requirements, when none is of the two handled kinds, or when the one
  // found has no description.
  mClassIconPath = anyClassMeshPath;
  WindowResourceHelperExtensions::LoadSprite(*classIconMesh, mClassIconPath);
  classIconMesh->color = anyClassColor;
}

void TaskHeroSlot::SetSelected(bool isSelected) { HelperExtension::SetVisible(*selectedGroup, isSelected); }

void TaskHeroSlot::OnItemClick(PointerEventData& e) {
  if (_window != nullptr) {
    // A cell can show a hero its record names without that hero being selected. SlotIndexOf
    // filters out such taps, and they go to the base class alone.
    if (const ArvMeta::Inventory::HeroItem* hero = HeroItem(); hero != nullptr && _window->SlotIndexOf(*hero) >= 0) {
      _window->OnSlotClick(*hero);
    }
  }
  ArvAbstractScrollItem::OnItemClick(e);
}

void TaskHeroSlot::OnRelease() {
  // Gives the embedded hero cell back and drops the window, hero id and record before the base
  // class takes the cell, so a pooled cell keeps no link to its last use.
  ShowHeroCell(nullptr);
  WindowResourceHelperExtensions::CancelLoading(*itemIconImage);
  WindowResourceHelperExtensions::CancelLoading(*classIconMesh);
  mClassIconPath.clear();
  _window = nullptr;
  _heroItemId = ItemID::Invalid;
  mSlot = nullptr;
  ArvAbstractScrollItem::OnRelease();
}

// ---- HeroEquipmentSlot

HeroEquipmentSlot::HeroEquipmentSlot(ArvBaseWindow& window, LayoutBinder& layout, const std::string& path,
                                     int16_t equipmentTypeId)
    : _equipmentTypeId(equipmentTypeId) {
  (void)window;
  // The parts are found by fixed names under the path: for "a" they are "a/empty", "a/filled",
  // "a/better", "a/count" and "a/count/label". The layout has to provide them.
  button = &layout.Button(path);
  emptyGroup = &layout.Element(path + "/empty");
  WindowResourceHelperExtensions::LoadSprite(*emptyGroup, EmptySlotSprite(equipmentTypeId));
  filledGroup = &layout.Element(path + "/filled");
  itemWidget = std::make_unique<ItemWithLevelWidget>(*filledGroup);
  betterItemMarker = &layout.Element(path + "/better");
  countMarker = &layout.Element(path + "/count");
  countMarkerLabel = &layout.Element(path + "/count/label");
  HelperExtension::SetVisible(*betterItemMarker, false);
  HelperExtension::SetVisible(*countMarker, false);
}

std::string HeroEquipmentSlot::EmptySlotSprite(int16_t equipmentTypeId) {
  // The slot's outline icon: what kind of piece goes there.
  static const char* const names[] = {"", "weapon", "shoes", "hat", "bag", "shirt", "gloves"};
  // Types 1 to 6 index the table, whose entry 0 is a filler. Type 3 gives "Icons/Slots/hat"; types
  // 0 and 7 give an empty string.
  if (equipmentTypeId < 1 || equipmentTypeId > 6) return std::string();
  return std::string("Icons/Slots/") + names[equipmentTypeId];
}

void HeroEquipmentSlot::Init(const HeroItem* heroItem, int16_t equipmentItemType) {
  _equipmentTypeId = equipmentItemType;
  button->SetVisible(heroItem != nullptr);
  // Both markers are hidden first, because the code below shows at most one and the slot may have
  // shown the other for the previous hero.
  HelperExtension::SetVisible(*betterItemMarker, false);
  HelperExtension::SetVisible(*countMarker, false);
  if (heroItem == nullptr) {
    itemWidget->Clear();
    return;
  }
  const auto* worn = ArvMeta::HeroItemsExtensions::TryGetEquippedItem(*heroItem, equipmentItemType);
  HelperExtension::SetVisible(*emptyGroup, worn == nullptr);
  HelperExtension::SetVisible(*filledGroup, worn != nullptr);
  if (worn != nullptr) {
    itemWidget->InitWithItem(*worn, false);
  } else {
    itemWidget->Clear();
  }
  // A better piece wins over the count: the early return leaves the count marker hidden.
  if (ArvMeta::HeroItemsExtensions::TryFindBetter(*heroItem, equipmentItemType) != nullptr) {
    HelperExtension::SetVisible(*betterItemMarker, true);
    return;
  }
  // A hero without a description counts as 0, which keeps the marker hidden. A count of 120 is
  // written as "99".
  const int32_t count = heroItem->heroItemDescription != nullptr
                            ? ArvMeta::HeroItemsExtensions::CountAnotherEquipment(*heroItem->heroItemDescription, equipmentItemType)
                            : 0;
  HelperExtension::SetVisible(*countMarker, count > 0);
  if (count > 0) HelperExtension::SetText(countMarkerLabel, std::to_string(std::min(count, MAX_COUNT)));
}

// ---- HeroButtonsRow

HeroButtonsRow::HeroButtonsRow(ArvBaseWindow& window, UIElement& parent, Vec2 anchor) {
  UIElement& heroes = parent.AddChild("heroes");
  heroes.SetFixed(anchor, Vec2{1800.0f, 160.0f});
  // Eight buttons share the row evenly: the centres run from 0.0625 to 0.9375 in steps of 0.125.
  // In the 1800-wide row a step is 225, so the 200-wide buttons leave gaps of 25. CELLS, the step
  // and the width have to change together. The icons vector stays empty in this constructor.
  for (int32_t i = 0; i < CELLS; ++i) {
    ArvButton& b = UITemplates::Button(window, heroes, "hero" + std::to_string(i),
                                       Vec2{0.0625f + 0.125f * static_cast<float>(i), 0.5f}, UIColors::darkBlue);
    b.element().sizeDelta = Vec2{200.0f, 140.0f};
    buttons.push_back(&b);
  }
}

HeroButtonsRow::HeroButtonsRow(ArvBaseWindow& window, LayoutBinder& layout, const std::string& path) {
  (void)window;
  for (int32_t i = 0; i < CELLS; ++i) {
    const std::string button = path + "/hero" + std::to_string(i);
    buttons.push_back(&layout.Button(button));
    // The icon is pushed even when Find gives null, so that icons and buttons keep matching
    // indexes.
    UIElement* icon = buttons.back()->element().Find("icon");
    icons.push_back(icon);
  }
}

void HeroButtonsRow::OnTap(std::function<void(ItemID)> onTap) {
  for (size_t i = 0; i < buttons.size(); ++i) {
    // The handler reads mCells when the tap happens, not when it is set, so one OnTap call stays
    // right after later Refresh calls. After Clear a tap does nothing. It captures this, so the
    // row has to live as long as its buttons can be tapped.
    buttons[i]->onClick = [this, i, onTap] {
      if (i < mCells.size() && onTap) onTap(mCells[i]);
    };
  }
}

// Collects ids first and then draws, so that button i and mCells[i] stand for the same hero. When
// ten heroes pass the filter, the first eight in inventory order are listed.
void HeroButtonsRow::Refresh(const std::function<bool(const HeroItem&)>& filter,
                             const std::function<bool(const HeroItem&)>& chosen) {
  mCells.clear();
  if (ArvMeta::PlayerInventory* inventory = ArvMeta::RulesInventory()) {
    for (const auto& entry : inventory->Heroes) {
      if (entry.second == nullptr || (filter && !filter(*entry.second))) continue;
      if (mCells.size() < buttons.size()) mCells.push_back(entry.second->ItemId);
    }
  }
  for (size_t i = 0; i < buttons.size(); ++i) {
    const HeroItem* hero = i < mCells.size() ? HswHeroById(mCells[i]) : nullptr;
    buttons[i]->SetVisible(hero != nullptr);
    if (hero == nullptr) continue;
    // A hero to pick reads as a button (dark text on light blue); a chosen one is yellow.
    buttons[i]->element().color = chosen && chosen(*hero) ? UIColors::yellow : UIColors::buttonBlue;
    // A hero without a description is captioned with its id number.
    buttons[i]->SetCaption(hero->itemDescription != nullptr ? ArvMeta::ItemsExtensions::GetLocalizedName(*hero->itemDescription)
                                                            : std::to_string(hero->ItemId.mId));
    // The size check covers rows built without a layout, which have no icons.
    if (i < icons.size() && icons[i] != nullptr) {
      HelperExtension::SetSpriteWithTest(
          *icons[i], hero->itemDescription != nullptr ? ArvMeta::ItemsExtensions::GetSmallIconSpritePath(*hero->itemDescription) : "");
    }
  }
}

// ---- HeroesSelectionWindow

HeroesSelectionWindow::HeroesSelectionWindow(ArvBaseWindow& window, UIElement& heroesParent, UIElement* slotsParent) {
  // The sources use owner without a null check, so it is set before OnAwake gets hold of them.
  mHeroesSource.owner = this;
  mSlotsSource.owner = this;
  UIElement& heroes = heroesParent.AddChild("heroesList");
  heroes.SetFixed(Vec2{0.5f, 0.5f}, heroesParent.sizeDelta);
  heroesScroll = &window.AddWidget<ArvHorizontalScroll>(heroes);
  heroesScroll->content().layoutGroup.kind = UIElement::LayoutGroup::Kind::Horizontal;
  heroesScroll->content().layoutGroup.spacing = 10.0f;
  heroesScroll->movementType = ArvAbstractScroll::MovementType::Clamped;
  // The factory numbers its cells with a running counter, so each new cell gets its own name:
  // "hero0", "hero1" and so on. It captures this and reads heroesScroll at the time a cell is
  // made.
  mHeroes = &ArvAbstractScrollInitializer<CharacterSelectItem>::OnAwake(window, &mHeroesSource, *heroesScroll, [this] {
    return std::make_unique<CharacterSelectItem>(heroesScroll->content(), "hero" + std::to_string(mMadeHeroes++), nullptr);
  });
  // Without a parent, slotsScroll and mSlots stay null. The selection still works, and the methods
  // that redraw slots test slotsScroll first.
  if (slotsParent != nullptr) {
    UIElement& slots = slotsParent->AddChild("slotsList");
    slots.SetFixed(Vec2{0.5f, 0.5f}, slotsParent->sizeDelta);
    slotsScroll = &window.AddWidget<ArvHorizontalScroll>(slots);
    slotsScroll->content().layoutGroup.kind = UIElement::LayoutGroup::Kind::Horizontal;
    slotsScroll->content().layoutGroup.spacing = 10.0f;
    slotsScroll->movementType = ArvAbstractScroll::MovementType::Clamped;
    mSlots = &ArvAbstractScrollInitializer<TaskHeroSlot>::OnAwake(window, &mSlotsSource, *slotsScroll, [this] {
      return std::make_unique<TaskHeroSlot>(slotsScroll->content(), "slot" + std::to_string(mMadeSlots++));
    });
  }
}

HeroesSelectionWindow::HeroesSelectionWindow(ArvBaseWindow& window, LayoutBinder& layout, const std::string& heroesListPath,
                                             const std::string& slotsListPath) {
  mHeroesSource.owner = this;
  mSlotsSource.owner = this;
  // Here the lists already exist in the layout, so only the cell factories are attached; spacing
  // and movement type are not set.
  heroesScroll = &layout.HorizontalList(heroesListPath);
  mHeroes = &ArvAbstractScrollInitializer<CharacterSelectItem>::OnAwake(window, &mHeroesSource, *heroesScroll, [this] {
    return std::make_unique<CharacterSelectItem>(heroesScroll->content(), "hero" + std::to_string(mMadeHeroes++), nullptr);
  });
  if (!slotsListPath.empty()) {
    slotsScroll = &layout.HorizontalList(slotsListPath);
    mSlots = &ArvAbstractScrollInitializer<TaskHeroSlot>::OnAwake(window, &mSlotsSource, *slotsScroll, [this] {
      return std::make_unique<TaskHeroSlot>(slotsScroll->content(), "slot" + std::to_string(mMadeSlots++));
    });
  }
}

HeroesSelectionWindow::~HeroesSelectionWindow() {
  // Covers a window destroyed without being hidden: the subscription's callback captures this and
  // must not outlive it.
  if (mSubscribed) {
    if (ArvMeta::PlayerInventory* inventory = ArvMeta::RulesInventory()) inventory->InventoryWasUpdated.Remove(mUpdates);
  }
}

int32_t HeroesSelectionWindow::HeroesSource::GetCount() { return static_cast<int32_t>(owner->allHeroes.size()); }

void HeroesSelectionWindow::HeroesSource::Refresh(CharacterSelectItem& item, int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= owner->allHeroes.size()) {
    item.InitEmpty(owner);
    return;
  }
  const HeroItem& hero = *owner->allHeroes[static_cast<size_t>(index)];
  // The selected mark is worked out from SlotIndexOf on each draw, so a hero's cell has to be
  // refreshed after the hero enters or leaves a slot.
  item.Init(hero, owner, owner->SlotIndexOf(hero) >= 0, true);
}

int32_t HeroesSelectionWindow::SlotsSource::GetCount() { return static_cast<int32_t>(owner->selectedHeroes.size()); }

void HeroesSelectionWindow::SlotsSource::Refresh(TaskHeroSlot& item, int32_t index) {
  const size_t i = static_cast<size_t>(index);
  if (index < 0 || i >= owner->selectedHeroes.size()) return;
  // The mark goes to the first empty slot. With slots {A, none, none} that is index 1; when all
  // are filled no slot is marked.
  item.SetSelected(index == owner->GetSelectedSlotIndex());
  if (const HeroItem* hero = owner->selectedHeroes[i]) {
    item.Init(owner, *hero);
    return;
  }
  if (i < owner->heroesSlots.size() && owner->heroesSlots[i] != nullptr) {
    item.Init(owner, *owner->heroesSlots[i]);
    return;
  }
  // A slot without a record takes any hero.
  static const HeroSlotClient any;
  // The cell keeps a pointer to the record it gets, so this one is static and outlives the call.
  item.Init(owner, any);
}

// Compares ids, not pointers, because the caller may hold an older object for the same hero. Gives
// -1 when the hero is not selected.
int32_t HeroesSelectionWindow::SlotIndexOf(const HeroItem& heroItem) const {
  for (size_t i = 0; i < selectedHeroes.size(); ++i) {
    if (selectedHeroes[i] != nullptr && selectedHeroes[i]->ItemId == heroItem.ItemId) return static_cast<int32_t>(i);
  }
  return -1;
}

bool HeroesSelectionWindow::SlotAccepts(size_t slot, const HeroItem& heroItem, bool showAlert) const {
  // A slot without a record has no requirements and takes any hero.
  if (slot >= heroesSlots.size() || heroesSlots[slot] == nullptr) return true;
  return ArvMeta::RequirementsExtensions::Check(&heroesSlots[slot]->Requirements, &heroItem, showAlert);
}

void HeroesSelectionWindow::Sort() { std::sort(allHeroes.begin(), allHeroes.end(), ArvMeta::HeroItemsComparer::Instance); }

// Fills heroesSlots and selectedHeroes in step, one entry per record and null records included, so
// an index means the same slot in both. Both are complete before the lists redraw, since the cells
// read them, and the listener hears once, at the end.
void HeroesSelectionWindow::SetSlots(const std::vector<std::unique_ptr<HeroSlotClient>>& slots) {
  heroesSlots.clear();
  selectedHeroes.clear();
  for (const auto& slot : slots) {
    heroesSlots.push_back(slot.get());
    const HeroItem* hero = slot != nullptr && slot->HeroId.has_value() ? HswHeroById(*slot->HeroId) : nullptr;
    // An invalid id simply means an empty slot. Only a valid id that the inventory lacks is
    // logged, and its slot stays empty too.
    if (slot != nullptr && slot->HeroId.has_value() && slot->HeroId->IsValid() && hero == nullptr) {
      Shared::Log::e("HeroesSelectionWindow.SetSlots() hero {0} of slot {1} is not in the inventory", slot->HeroId->mId,
                     static_cast<int32_t>(slot->SlotIndex));
    }
    selectedHeroes.push_back(hero);
  }
  // The hero list itself is unchanged, so redrawing its visible cells is enough; the number of
  // slots may differ, so that list is refilled.
  heroesScroll->RefreshVisible(false);
  if (slotsScroll != nullptr) slotsScroll->RefillCells(0, true);
  if (_listener != nullptr) _listener->OnSelectionChanged();
}

void HeroesSelectionWindow::SetSlots(int32_t count) {
  // A negative count is treated as 0, which leaves the row without slots.
  heroesSlots.assign(static_cast<size_t>(std::max(count, 0)), nullptr);
  selectedHeroes.assign(heroesSlots.size(), nullptr);
  heroesScroll->RefreshVisible(false);
  if (slotsScroll != nullptr) slotsScroll->RefillCells(0, true);
  if (_listener != nullptr) _listener->OnSelectionChanged();
}

void HeroesSelectionWindow::RefreshHeroCell(const HeroItem* heroItem) {
  // Null is accepted so that SetHeroToSlot can pass the slot's former hero without checking
  // whether there was one.
  if (heroItem == nullptr) return;
  for (size_t i = 0; i < allHeroes.size(); ++i) {
    if (allHeroes[i]->ItemId == heroItem->ItemId) heroesScroll->Refresh(static_cast<int32_t>(i));
  }
}

void HeroesSelectionWindow::RefreshSlotCell(int32_t slotIndex) {
  // A negative index is ignored, so the -1 that GetSelectedSlotIndex gives for a full row can be
  // passed straight in.
  if (slotsScroll != nullptr && slotIndex >= 0) slotsScroll->Refresh(slotIndex);
}

void HeroesSelectionWindow::RefreshAll() {
  heroesScroll->RefreshVisible(false);
  if (slotsScroll != nullptr) slotsScroll->RefreshVisible(false);
}

// Puts a hero into a slot, or empties it when given null. It checks neither the slot's
// requirements nor whether the hero already sits in another slot; OnSelect does both before
// calling. An index out of range is ignored.
void HeroesSelectionWindow::SetHeroToSlot(const HeroItem* heroItem, int32_t slotIndex, bool fireEvent) {
  if (slotIndex < 0 || static_cast<size_t>(slotIndex) >= selectedHeroes.size()) return;
  const HeroItem*& slot = selectedHeroes[static_cast<size_t>(slotIndex)];
  const ItemID before = slot != nullptr ? slot->ItemId : ItemID::Invalid;
  const ItemID after = heroItem != nullptr ? heroItem->ItemId : ItemID::Invalid;
  // The same hero again, or null for an empty slot, causes no redraw and no event.
  if (before == after) return;
  // The variable slot is a reference into selectedHeroes, so the former hero is copied out before
  // the next line overwrites it.
  const HeroItem* left = slot;
  slot = heroItem;
  if (heroItem != nullptr) {
    RefreshHeroCell(heroItem);
    RefreshSlotCell(slotIndex);
    // Filling a slot can move the mark. Putting B into slot 1 of {A, none, none} makes slot 2 the
    // first empty one, so it is redrawn as well.
    RefreshSlotCell(GetSelectedSlotIndex());
  } else {
    // Emptying a slot can pull the mark back from a later one: clearing slot 0 of {A, B, none}
    // moves it from 2 to 0. All visible cells are redrawn.
    RefreshAll();
  }
  // Comes after the assignment, because the former hero's cell loses its selected mark only once
  // SlotIndexOf no longer finds the hero.
  RefreshHeroCell(left);
  if (fireEvent && _listener != nullptr) _listener->OnSelectionChanged();
}

void HeroesSelectionWindow::ClearSelectedHeroes() {
  // The listener hears once for each slot that was filled: two events for {A, none, B}. The slots
  // themselves remain.
  for (size_t i = 0; i < selectedHeroes.size(); ++i) SetHeroToSlot(nullptr, static_cast<int32_t>(i), true);
}

int32_t HeroesSelectionWindow::GetSelectedSlotIndex() const {
  for (size_t i = 0; i < selectedHeroes.size(); ++i) {
    if (selectedHeroes[i] == nullptr) return static_cast<int32_t>(i);
  }
  return -1;
}

bool HeroesSelectionWindow::IsHeroSelected(int16_t descId) const {
  // Matches the description id, not the item id, so any selected hero of that description counts.
  return std::any_of(selectedHeroes.begin(), selectedHeroes.end(),
                     [descId](const HeroItem* h) { return h != nullptr && h->HeroDescId == descId; });
}

const std::vector<CharacterSelectItem*>& HeroesSelectionWindow::SpawnedItems() const {
  return mHeroes != nullptr ? mHeroes->provider().Data() : HswNoHeroCells();
}

const std::vector<TaskHeroSlot*>& HeroesSelectionWindow::SpawnedSlots() const {
  return mSlots != nullptr ? mSlots->provider().Data() : HswNoSlotCells();
}

CharacterSelectItem* HeroesSelectionWindow::GetHeroScrollItem(const HeroItem& heroItem) const {
  // Searches just the cells the provider holds now, so null does not prove that the hero is
  // missing from allHeroes.
  for (CharacterSelectItem* cell : SpawnedItems()) {
    if (cell->heroItem != nullptr && cell->heroItem->ItemId == heroItem.ItemId) return cell;
  }
  return nullptr;
}

void HeroesSelectionWindow::PushHeroToTop(int16_t descId) {
  auto it = std::find_if(allHeroes.begin(), allHeroes.end(), [descId](const HeroItem* h) { return h->HeroDescId == descId; });
  if (it == allHeroes.end()) return;
  // Moves one hero to the front and keeps the order of the rest: {A, B, C, D} with C chosen
  // becomes {C, A, B, D}. The next Sort undoes this.
  std::rotate(allHeroes.begin(), it, it + 1);
  heroesScroll->RefillCells(0, true);
}

// Toggles the tapped hero. A selected hero leaves its slot; any other goes into the first empty
// slot whose requirements it meets. If slot 0 refuses the hero and slot 1 accepts it, it lands in
// slot 1.
void HeroesSelectionWindow::OnSelect(const HeroItem& tapped) {
  if (_listener != nullptr && !_listener->OnHeroClick(tapped)) return;
  // The cell's hero may be an object an update replaced since: go by id.
  const HeroItem* heroItem = HswHeroById(tapped.ItemId);
  if (heroItem == nullptr) return;
  if (const int32_t slot = SlotIndexOf(*heroItem); slot >= 0) {
    SetHeroToSlot(nullptr, slot, true);
    return;
  }
  // Remembered just for the alert after the loop. When every slot is filled it stays -1 and the
  // tap ends without a message.
  int32_t firstEmpty = -1;
  for (size_t i = 0; i < selectedHeroes.size(); ++i) {
    if (selectedHeroes[i] != nullptr) continue;
    if (firstEmpty < 0) firstEmpty = static_cast<int32_t>(i);
    // Alerts are off while trying slots, so a refusal by one slot shows nothing if a later slot
    // takes the hero.
    if (SlotAccepts(i, *heroItem, false)) {
      SetHeroToSlot(heroItem, static_cast<int32_t>(i), true);
      return;
    }
  }
  // Tells the player why.
  if (firstEmpty >= 0) SlotAccepts(static_cast<size_t>(firstEmpty), *heroItem, true);
}

void HeroesSelectionWindow::OnSlotClick(const HeroItem& heroItem) {
  // The listener's OnHeroClick is not asked here; it learns of the removal through
  // OnSelectionChanged.
  const int32_t slot = SlotIndexOf(heroItem);
  if (slot >= 0) SetHeroToSlot(nullptr, slot, true);
}

void HeroesSelectionWindow::OnWindowShow() {
  allHeroes.clear();
  ArvMeta::PlayerInventory* inventory = ArvMeta::RulesInventory();
  if (inventory != nullptr) {
    for (const auto& entry : inventory->Heroes) {
      // The listener's filter is applied while the list is built, so Init has to come before the
      // show for it to count. With no listener every hero is listed.
      if (entry.second != nullptr && (_listener == nullptr || _listener->HeroFilter(*entry.second))) {
        allHeroes.push_back(entry.second);
      }
    }
  }
  Sort();
  // The slots keep their number and records but lose their heroes, and no event is sent. Heroes
  // placed by a SetSlots call before the show are therefore gone.
  std::fill(selectedHeroes.begin(), selectedHeroes.end(), nullptr);
  heroesScroll->RefillCells(0, true);
  if (slotsScroll != nullptr) slotsScroll->RefillCells(0, true);
  // A second show without a hide must not subscribe again: mUpdates would be overwritten and the
  // first subscription could no longer be removed.
  if (inventory != nullptr && !mSubscribed) {
    mUpdates = inventory->InventoryWasUpdated.Add(
        [this](const std::vector<ArvMeta::UpdatedItem>& items) { OnInventoryWasUpdated(items); });
    mSubscribed = true;
  }
}

// Brings the held pointers in line with the inventory after a batch of updates. Deleted heroes
// leave the slots and the list, replaced ones are swapped in place, and new ones are added in
// sorted order.
void HeroesSelectionWindow::OnInventoryWasUpdated(const std::vector<ArvMeta::UpdatedItem>& updatedItems) {
  bool refill = false;
  for (const ArvMeta::UpdatedItem& update : updatedItems) {
    // A deletion is recognised by its old object, any other update by its new one. The cast gives
    // null for items that are not heroes, and these are skipped.
    const auto* hero = dynamic_cast<const HeroItem*>(update.isDeleting ? update.oldItem : update.newItem);
    if (hero == nullptr) continue;
    const ItemID id = update.itemId;
    auto listed = std::find_if(allHeroes.begin(), allHeroes.end(), [id](const HeroItem* h) { return h->ItemId == id; });
    if (update.isDeleting) {
      for (size_t i = 0; i < selectedHeroes.size(); ++i) {
        if (selectedHeroes[i] != nullptr && selectedHeroes[i]->ItemId == id) {
          // Dropped before the event: the listener must not meet the old object.
          selectedHeroes[i] = nullptr;
          RefreshAll();
          if (_listener != nullptr) _listener->OnSelectionChanged();
        }
      }
      if (listed != allHeroes.end()) {
        allHeroes.erase(listed);
        refill = true;
      }
      continue;
    }
    for (const HeroItem*& slot : selectedHeroes) {
      // The id is the same, so the selection has not changed for the listener and no event is
      // sent.
      if (slot != nullptr && slot->ItemId == id) slot = hero;
    }
    if (listed != allHeroes.end()) {
      *listed = hero;
      RefreshHeroCell(hero);
    } else {
      allHeroes.push_back(hero);
      Sort();
      refill = true;
    }
  }
  // Additions and deletions set one flag, so a batch of many updates refills the hero list once.
  if (refill) {
    heroesScroll->RefillCells(0, true);
  } else {
    // The slots' cells hold the replaced heroes' pictures.
    if (slotsScroll != nullptr) slotsScroll->RefreshVisible(false);
  }
}

void HeroesSelectionWindow::OnWindowHide() {
  // Unsubscribes first, so no update arrives while the window is hidden. The next show subscribes
  // again.
  if (mSubscribed) {
    if (ArvMeta::PlayerInventory* inventory = ArvMeta::RulesInventory()) inventory->InventoryWasUpdated.Remove(mUpdates);
    mSubscribed = false;
  }
  // These vectors point at inventory objects and at the host's records, which may go away while
  // the window is hidden. After the next show there are no slots until SetSlots is called.
  allHeroes.clear();
  selectedHeroes.clear();
  heroesSlots.clear();
  heroesScroll->ClearCells();
  if (slotsScroll != nullptr) slotsScroll->ClearCells();
}

// Later listener calls are guarded by null checks, so the window stays silent until Init gives it
// a listener again.
void HeroesSelectionWindow::OnWindowRelease() { _listener = nullptr; }

}  // namespace Client::UI
