/*
 * Turns whatever describes a reward into an icon cell with a level, a count and small side icons,
 * and decides what a tap on it opens. The item and drop overloads of Init first fill a temporary
 * pooled view and pass it to the view overload, which copies it into a view the cell owns;
 * display-only drops are sorted by type and end in the simpler overloads. All drawing of icons
 * goes through InitLayout of the nested widget. What a tap does depends on three pointers the last
 * Init left behind: the inventory item, the owned view and the tooltip drop, of which the last two
 * are never set together. Views come from a pool, so each Retain needs its Release.
 */
#include "client/ui/rewards/RewardElement.h"

#include "client/ui/framework/LayoutBinder.h"
#include "client/ui/framework/WindowLayouts.h"

#include "client/app/core/CoreLoopData.h"
#include "client/app/inventory/ContainersExtensions.h"
#include "client/app/inventory/EquipmentExtensions.h"
#include "client/app/inventory/HeroItemsExtensions.h"
#include "client/app/inventory/ItemsExtensions.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/inventory/RunesExtensions.h"
#include "client/app/hooks/MetaWindows.h"
#include "client/ui/framework/AnimationPresets.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/ArvWindowResourceHelper.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/ServiceWindows.h"
#include "client/ui/framework/Tooltips.h"
#include "client/ui/framework/UIColors.h"
#include "client/ui/framework/UITemplates.h"
#include "client/ui/framework/WindowList.h"
#include "log/Log.h"
#include "meta/buildings/ContainerDescriptions.h"
#include "meta/database/Drops.h"
#include "meta/items/EquipmentDescriptions.h"
#include "meta/items/HeroDescriptions.h"
#include "meta/items/RuneDescriptions.h"

namespace Client::UI {

using ArvMeta::ItemsExtensions;
using ArvMeta::ItemWithCountNanoPoolObjectExtensions;
using Shared::CommonData::ItemType;
namespace Yal = Shared::CommonData::Yal;

namespace {

// Read anew on each call, and may be null: InitRuneSlot tests for that before any lookup.
const Yal::ItemsDescriptions* RewardsDatabase() {
  return Client::CoreLoop::CoreLoopData::CurrentItems();
}

ArvMeta::PlayerInventory* RewardsInventory() {
  return Client::CoreLoop::CoreLoopData::CurrentInventory();
}

// A description without an icon gives an empty path.
std::string IconOf(const Shared::CommonData::ItemBaseDescription& d) { return d.Icon().value_or(""); }

// Cells fade in through their canvas group: hidden when retained, in over
// the appear states, at full strength in the shown states.
AnimationPresetUI& FadePreset(bool in) {
  // Both presets are built once, on first use, and shared by all cells. The animation tracks keep
  // their addresses, so they have to be static rather than locals of the call.
  static AnimationPresetUI fadeIn = [] {
    AnimationPresetUI p;
    p.animateColor = true;
    p.colorType = AnimationPresetUI::Type::alpha;
    p.gradient = Platform::Engine::Gradient({{Platform::Render::WHITE, 0.0f}}, {{0, 0.0f}, {255, 1.0f}});
    return p;
  }();
  static AnimationPresetUI hidden = [] {
    AnimationPresetUI p;
    p.animateColor = true;
    p.colorType = AnimationPresetUI::Type::alpha;
    p.gradient = Platform::Engine::Gradient({{Platform::Render::WHITE, 0.0f}}, {{0, 0.0f}, {0, 1.0f}});
    return p;
  }();
  return in ? fadeIn : hidden;
}

}  // namespace

// ---- ItemWithLevelWidget

ItemWithLevelWidget::ItemWithLevelWidget(UIElement& parent) {
  WindowLayouts::LoadBuiltin();
  WindowLayouts::Build("ItemWithLevel", parent);
  LayoutBinder layout(parent, "ItemWithLevel");
  itemImage = &layout.Element("icon");
  usedByImage = &layout.Element("usedBy");
  levelGroup = &layout.Element("level");
  levelLabel = &layout.Element("level/value");
  // The order matters: index 0 is equipment slot 0 and index 1 is slot 1, as InitLayout fills
  // them.
  runeIconImages.push_back(&layout.Element("rune0"));
  runeIconImages.push_back(&layout.Element("rune1"));
  HelperExtension::SetVisible(*levelGroup, false);
}

// The other fill methods of the widget end here, or in Clear when a view has no description. Each
// part is set on every call, also when it has nothing to show, so a reused cell keeps no badge,
// user icon or rune from its last item. A level of 0 or less hides the badge, and a perk id below
// 1 empties that rune slot.
void ItemWithLevelWidget::InitLayout(const std::string& itemIcon, int32_t level, const std::string& usedByItemIcon,
                                     int16_t runePerkId0, int16_t runeGrade0, int16_t runePerkId1, int16_t runeGrade1) {
  WindowResourceHelperExtensions::LoadSprite(*itemImage, itemIcon);
  if (usedByItemIcon.empty()) {
    WindowResourceHelperExtensions::CancelLoading(*usedByImage);
  } else {
    WindowResourceHelperExtensions::LoadSprite(*usedByImage, usedByItemIcon);
  }
  HelperExtension::SetVisible(*levelGroup, level > 0);
  HelperExtension::SetText(levelLabel, level > 0 ? std::to_string(level) : std::string());
  if (runeIconImages.size() >= 2) {
    InitRuneSlot(*runeIconImages[0], runePerkId0, runeGrade0);
    InitRuneSlot(*runeIconImages[1], runePerkId1, runeGrade1);
  }
}

// The grade chooses where the icon comes from. With perk 12 and grade -1 it is the perk's own
// MicroIcon; with perk 12 and grade 2 it is the grade 2 micro icon of the rune that carries perk
// 12. A perk id below 1, a missing database or a failed lookup clears the slot, so no old icon
// stays behind.
void ItemWithLevelWidget::InitRuneSlot(UIElement& runeIconImage, int16_t runePerkId, int16_t runeGrade) {
  const Yal::ItemsDescriptions* db = RewardsDatabase();
  if (runePerkId < 1 || db == nullptr) {
    WindowResourceHelperExtensions::CancelLoading(runeIconImage);
    return;
  }
  if (runeGrade < 0) {
    const Yal::RunePerkDescription* perk = nullptr;
    if (!db->RunesPerks.TryGetValue(runePerkId, perk) || perk == nullptr) {
      WindowResourceHelperExtensions::CancelLoading(runeIconImage);
      return;
    }
    WindowResourceHelperExtensions::LoadSprite(runeIconImage, perk->MicroIcon);
    return;
  }
  const Yal::RuneDescription* rune = ArvMeta::RunesExtensions::GetRuneDescriptionByPerk(db->Runes, runePerkId);
  if (rune == nullptr) {
    WindowResourceHelperExtensions::CancelLoading(runeIconImage);
    return;
  }
  WindowResourceHelperExtensions::LoadSprite(runeIconImage, ArvMeta::RunesExtensions::GetMicroIcon(*rune, runeGrade));
}

// Borrows a pooled view just to read the icon and rune slots in the common form. The strings and
// numbers are copied out before the view goes back at the end, and it must not be touched after
// that.
void ItemWithLevelWidget::InitWithItem(const ArvMeta::Inventory::BaseEquipmentItemClient& equipmentItem,
                                       bool showEquippedOnHeroItem) {
  View* view = View::Retain();
  ItemWithCountNanoPoolObjectExtensions::InitByEquipmentItem(*view, equipmentItem);
  std::string usedBy;
  if (showEquippedOnHeroItem) {
    if (const auto* hero = ArvMeta::EquipmentExtensions::GetHeroItemWhoEquippedWith(equipmentItem)) {
      usedBy = ArvMeta::HeroItemsExtensions::GetHeroSmallIcon(*hero);
    }
  }
  // Both slots with two or more, slot 0 alone with one.
  const size_t slots = equipmentItem.RuneSlotsIndexes.size();
  // Slots the item lacks are not queried and count as perk 0, grade -1. An item with one slot
  // holding perk 7 at grade 2 therefore reaches InitLayout as 7, 2, 0, -1.
  const int16_t perk0 = slots >= 1 ? ItemWithCountNanoPoolObjectExtensions::TryGetPerkIdFromEquipmentSlot(*view, 0) : 0;
  const int16_t grade0 = slots >= 1 ? ItemWithCountNanoPoolObjectExtensions::TryGetRuneGradeFromEquipmentSlot(*view, 0) : -1;
  const int16_t perk1 = slots >= 2 ? ItemWithCountNanoPoolObjectExtensions::TryGetPerkIdFromEquipmentSlot(*view, 1) : 0;
  const int16_t grade1 = slots >= 2 ? ItemWithCountNanoPoolObjectExtensions::TryGetRuneGradeFromEquipmentSlot(*view, 1) : -1;
  const std::string icon = view->itemDescription != nullptr ? IconOf(*view->itemDescription) : std::string();
  InitLayout(icon, equipmentItem.Level(), usedBy, perk0, perk0 > 0 ? grade0 : int16_t(-1), perk1,
             perk1 > 0 ? grade1 : int16_t(-1));
  View::Release(view);
}

// A rune's icon depends on its grade, so it comes from RunesExtensions and not from the
// description's plain icon. The small icon is that of the equipment the rune sits in, if there is
// one; the rune slots stay empty, since 0, -1 means no rune.
void ItemWithLevelWidget::InitWithItem(const ArvMeta::Inventory::RuneClientItem& runeItem, bool showInsertedToItem) {
  std::string icon;
  if (runeItem.runeItemDescription != nullptr) {
    icon = ArvMeta::RunesExtensions::GetIcon(*runeItem.runeItemDescription, runeItem.Grade);
  }
  std::string usedBy;
  if (showInsertedToItem) {
    if (const auto* equipment = ArvMeta::RunesExtensions::TryGetEquipmentItem(runeItem)) {
      if (equipment->itemDescription != nullptr) usedBy = IconOf(*equipment->itemDescription);
    }
  }
  InitLayout(icon, runeItem.Level, usedBy, 0, -1, 0, -1);
}

void ItemWithLevelWidget::InitWithDescription(const Shared::CommonData::ItemBaseDescription& itemDescription,
                                              int32_t level,
                                              const Shared::CommonData::ItemBaseDescription* usedByItemDescription) {
  InitLayout(IconOf(itemDescription), level,
             usedByItemDescription != nullptr ? ItemsExtensions::GetSmallIconSpritePath(*usedByItemDescription) : "", 0,
             -1, 0, -1);
}

// Works from a view alone. Runes are tested first because their icon varies with the grade;
// equipment adds its two rune slots; anything else shows just icon and level. A view without a
// description clears the widget.
void ItemWithLevelWidget::InitWithItemWithCount(const View& item,
                                                const Shared::CommonData::ItemBaseDescription* usedByItemDescription) {
  const Shared::CommonData::ItemBaseDescription* d = item.itemDescription;
  if (d == nullptr) {
    Clear();
    return;
  }
  const std::string usedBy =
      usedByItemDescription != nullptr ? ItemsExtensions::GetSmallIconSpritePath(*usedByItemDescription) : "";
  if (const auto* rune = dynamic_cast<const Yal::RuneDescription*>(d)) {
    InitLayout(ArvMeta::RunesExtensions::GetIcon(*rune, item.grade), item.level, usedBy, 0, -1, 0, -1);
    return;
  }
  if (ItemsExtensions::IsEquipment(*d)) {
    InitLayout(IconOf(*d), item.level, usedBy, ItemWithCountNanoPoolObjectExtensions::TryGetPerkIdFromEquipmentSlot(item, 0),
               ItemWithCountNanoPoolObjectExtensions::TryGetRuneGradeFromEquipmentSlot(item, 0),
               ItemWithCountNanoPoolObjectExtensions::TryGetPerkIdFromEquipmentSlot(item, 1),
               ItemWithCountNanoPoolObjectExtensions::TryGetRuneGradeFromEquipmentSlot(item, 1));
    return;
  }
  InitLayout(IconOf(*d), item.level, usedBy, 0, -1, 0, -1);
}

// The level text itself is left alone: its group is hidden, and InitLayout rewrites the text
// before showing the group again.
void ItemWithLevelWidget::Clear() {
  HelperExtension::SetVisible(*levelGroup, false);
  WindowResourceHelperExtensions::CancelLoading(*itemImage);
  WindowResourceHelperExtensions::CancelLoading(*usedByImage);
  for (UIElement* rune : runeIconImages) WindowResourceHelperExtensions::CancelLoading(*rune);
}

void ItemWithLevelWidget::OnWindowRelease() {
  Clear();
  ArvWindowNestedWidget::OnWindowRelease();
}

// ---- RewardElement

RewardElement::RewardElement(UIElement& parent, const std::string& name)
    : ArvAbstractScrollItem(parent, name, SIZE), itemWithLevelWidget(RectTransform()) {
  // LoadBuiltin is not needed here, because the member widget is constructed before this body and
  // its constructor has already called it.
  WindowLayouts::Build("RewardCell", RectTransform());
  count = &LayoutBinder(RectTransform(), "RewardCell").Element("count");
  // The count runs along the cell's bottom, so the icon stands above it:
  // 100 of the 160 x 160 look, 10 below the top, 6 clear of the count.
  itemWithLevelWidget.itemImage->anchorMin = Vec2{30.0f / 160.0f, 10.0f / 160.0f};
  // The anchors are shares of the cell, not fixed sizes, so the icon scales with a stretched cell:
  // in an 80 x 80 slot it is 50 x 50.
  itemWithLevelWidget.itemImage->anchorMax = Vec2{130.0f / 160.0f, 110.0f / 160.0f};
  // A list's layout group places its rows at the cell's size; any other
  // parent is the cell's slot, which it fills (its parts are shares of it).
  if (parent.layoutGroup.kind == UIElement::LayoutGroup::Kind::None) RectTransform().SetStretch();
}

// Covers a cell destroyed while it still holds a view, without OnRelease having run.
RewardElement::~RewardElement() { ReleaseView(); }

// Optional, and a second call does nothing. The cell owns the machine through mMachine, while
// animationMachine is the plain pointer the other methods test; a cell that never gets here keeps
// it null and shows without a fade.
void RewardElement::AddAnimationStates() {
  if (mMachine) return;
  mMachine = std::make_unique<AnimationMachine>();
  animationMachine = mMachine.get();
  UIElement& cell = RectTransform();
  cell.AddCanvasGroup();
  auto state = [&](int32_t tag, float duration, bool in) {
    AnimationMachine::State s;
    s.stateTag = tag;
    s.duration = duration;
    AnimationMachine::Track track;
    track.preset = &FadePreset(in);
    AnimationMachine::Binding binding;
    binding.Set(&cell, AnimationMachine::Binding::Type::CanvasGroup);
    s.tracks.push_back(track);
    s.bindings.push_back(binding);
    mMachine->states.push_back(std::move(s));
  };
  state(Tags::Retained, 0.0f, false);
  // The rarity tags get states of their own with the same fade, so a caller can play the tag that
  // fits the reward without checking whether it exists.
  for (int32_t tag : {Tags::Appear, Tags::AppearRarity4, Tags::AppearRarity5}) state(tag, APPEAR_SECONDS, true);
  for (int32_t tag : {Tags::Shown, Tags::ShownRarity4, Tags::ShownRarity5}) state(tag, APPEAR_SECONDS, true);
}

// Clearing the pointer makes repeated calls harmless. Init, OnRelease and the destructor all call
// this, and one view must not go back to the pool twice.
void RewardElement::ReleaseView() {
  if (_itemWithCount != nullptr) View::Release(_itemWithCount);
  _itemWithCount = nullptr;
}

void RewardElement::ShowIcon(const std::string& icon, int16_t level) {
  itemWithLevelWidget.InitLayout(icon, level, std::string(), 0, -1, 0, -1);
}

// The temporary view can be released at once, because the view overload copies what it needs.
void RewardElement::Init(const Yal::DropItem& dropItem) {
  View* temp = View::Retain();
  ItemWithCountNanoPoolObjectExtensions::InitByDropItem(*temp, dropItem);
  Init(*temp);
  View::Release(temp);
}

void RewardElement::Init(const ArvMeta::Inventory::Item& targetItem, int32_t itemsCount) {
  View* temp = View::Retain();
  ItemWithCountNanoPoolObjectExtensions::InitByItem(*temp, targetItem, itemsCount);
  Init(*temp);
  View::Release(temp);
  // Has to come after the Init above, which resets _item. The item is not copied, so it must stay
  // alive until the next Init or OnRelease.
  _item = &targetItem;
}

// Two cases are handed on before the cell's own state is touched: a view carrying a display-only
// drop, and a container marked ShowContent. Such a container is drawn as the first drop of its
// condition: with drops of 500 and 5, the cell shows the 500 one and a tap describes that one.
// That drop passes through here again, so a container inside a container is resolved too. If no
// condition or drop is found, the container itself is shown.
void RewardElement::Init(const View& itemWithCount) {
  if (itemWithCount.fakeDrop != nullptr) {
    Init(*itemWithCount.fakeDrop);
    return;
  }
  const Shared::CommonData::ItemBaseDescription* d = itemWithCount.itemDescription;
  if (d != nullptr && d->ItemDescType() == ItemType::ConditionContainerId) {
    const auto* container = dynamic_cast<const Yal::ConditionContainerItemDescription*>(d);
    if (container != nullptr && container->ShowContent) {
      const Yal::ContainerCondition* condition = ArvMeta::ContainersExtensions::TryGetContainerCondition(*container);
      if (condition != nullptr && condition->DropItems && !condition->DropItems->Items.empty() &&
          condition->DropItems->Items.front() != nullptr) {
        Init(*condition->DropItems->Items.front());
        return;
      }
    }
  }
  _item = nullptr;
  // The old view goes back before the new one is copied, so the argument must not be the cell's
  // own _itemWithCount.
  ReleaseView();
  _itemWithCount = View::Retain();
  ItemWithCountNanoPoolObjectExtensions::CopyTo(itemWithCount, *_itemWithCount);
  _fakeDropTooltip = nullptr;
  itemWithLevelWidget.InitWithItemWithCount(*_itemWithCount, nullptr);
  // A count of 1 is written out, 0 or less leaves the label blank, and equipment never shows a
  // count.
  const bool showCount = _itemWithCount->count >= 1 && d != nullptr && !ItemsExtensions::IsEquipment(*d);
  HelperExtension::SetText(count, showCount ? std::to_string(_itemWithCount->count) : std::string());
}

// The type tag selects the case and the cast confirms it. An unexpected type is logged and the
// cell keeps its previous content.
void RewardElement::Init(const Yal::FakeDrop& fakeDrop) {
  using Types = Yal::FakeDrop::Types;
  switch (fakeDrop.Type()) {
    case Types::Item:
      if (const auto* item = dynamic_cast<const Yal::FakeDropItem*>(&fakeDrop)) {
        if (item->DropItem) {
          Init(*item->DropItem);
          if (item->MaxCount > 0) {
            // Written after Init, which sets the label to the plain count. A Count of 5 with a
            // MaxCount of 10 reads "5-10"; a MaxCount of 0 keeps the plain count.
            HelperExtension::SetText(count, std::to_string(item->DropItem->Count) + "-" + std::to_string(item->MaxCount));
          }
        }
      }
      return;
    case Types::Tooltip:
      if (const auto* tooltip = dynamic_cast<const Yal::Tooltips::FakeDropTooltip*>(&fakeDrop)) Init(*tooltip);
      return;
    case Types::IconWithCount:
      if (const auto* icon = dynamic_cast<const Yal::FakeDropIconWithCount*>(&fakeDrop)) Init(*icon);
      return;
    default:
      Shared::Log::e("RewardElement.Init() Unexpected fakeDrop.Type={0}", static_cast<int32_t>(fakeDrop.Type()));
      return;
  }
}

void RewardElement::Init(const Yal::Tooltips::FakeDropTooltip& fakeDropTooltip) {
  _item = nullptr;
  ReleaseView();
  // Only the address is kept for the tap, so the drop must outlive its time in the cell.
  _fakeDropTooltip = &fakeDropTooltip;
  ShowIcon(fakeDropTooltip.Icon, 0);
  HelperExtension::SetText(count, "");
}

// Leaves all three tap pointers null, so a tap opens no tooltip. The count is written as it is,
// even when it is 0.
void RewardElement::Init(const Yal::FakeDropIconWithCount& fakeDrop) {
  _item = nullptr;
  ReleaseView();
  _fakeDropTooltip = nullptr;
  ShowIcon(fakeDrop.Icon, 0);
  HelperExtension::SetText(count, std::to_string(fakeDrop.Count));
}

// For callers with no item at all: as with the icon drop, a tap finds nothing to describe. Counts
// below 1 leave the label blank, and a level above 0 shows the badge.
void RewardElement::Init(const std::string& iconPath, int32_t itemsCount, int16_t level) {
  _item = nullptr;
  ReleaseView();
  _fakeDropTooltip = nullptr;
  ShowIcon(iconPath, level);
  HelperExtension::SetText(count, itemsCount >= 1 ? std::to_string(itemsCount) : std::string());
}

void RewardElement::OnRetain() {
  ArvAbstractScrollItem::OnRetain();
  itemWithLevelWidget.OnWindowRetain();
  // With a machine, this puts the cell in its hidden state. The cell plays no other tag by itself,
  // so its owner has to play an appear or shown tag.
  if (animationMachine != nullptr) animationMachine->PlayByTag(Tags::Retained);
}

// Drops the tap pointers and returns the view, so that a recycled cell cannot open the previous
// reward. The base class is released last, the reverse of OnRetain.
void RewardElement::OnRelease() {
  _item = nullptr;
  ReleaseView();
  _fakeDropTooltip = nullptr;
  itemWithLevelWidget.OnWindowRelease();
  if (animationMachine != nullptr) animationMachine->Stop();
  ArvAbstractScrollItem::OnRelease();
}

void RewardElement::OnItemClick(PointerEventData& e) {
  if (animationMachine != nullptr) {
    const AnimationMachine::State* current = animationMachine->CurrentState();
    // A tap is ignored while a state with a nonzero tag is current. Cells without a machine skip
    // this test.
    if (current != nullptr && current->stateTag != 0) return;
  }
  ArvAbstractScrollItem::OnItemClick(e);
  // Only the inventory item overload sets _item, so equipment shown from a drop or a plain view
  // goes to the tooltip below, as does everything during the tutorial.
  if (!Client::Hooks::WindowStack().IsTutorialRunning() && _item != nullptr && _item->isEquipment) {
    ArvMeta::PlayerInventory* inventory = RewardsInventory();
    ArvMeta::Inventory::BaseEquipmentItemClient* equipment = nullptr;
    // Looked up again by id at tap time, since the item may have left the inventory after the cell
    // was filled.
    if (inventory == nullptr || !inventory->Equipment.TryGetValue(_item->ItemId, equipment) || equipment == nullptr) {
      InfoPanelWindow::ShowMessage(HelperExtension::Localize("window/equipment_already_deconstructed"));
      return;
    }
    const auto* description = dynamic_cast<const Yal::EquipmentItemDescription*>(equipment->itemDescription);
    bool metSuitable = false;
    // The first hero of a matching class who does not already wear the item opens the comparison
    // and ends the search. If the only matching hero wears it, metSuitable is true and the message
    // is "already equipped"; if no hero's class matches, it is "no suitable heroes".
    for (const auto& entry : inventory->Heroes) {
      const ArvMeta::Inventory::HeroItem* hero = entry.second;
      if (hero == nullptr || description == nullptr) continue;
      const auto* heroDescription = dynamic_cast<const Yal::HeroItemDescription*>(hero->itemDescription);
      if (heroDescription == nullptr) continue;
      bool suitable = false;
      for (int16_t cls : heroDescription->HeroClassDescIds) suitable = suitable || cls == description->HeroClassDescId;
      if (!suitable) continue;
      metSuitable = true;
      if (ArvMeta::HeroItemsExtensions::IsEquipped(*hero, equipment->ItemId)) continue;
      // The comparison window, with the hero list and no hero chosen.
      if (BaseTooltipWindow::Details().equipmentCompare) {
        View* view = View::Retain();
        ItemWithCountNanoPoolObjectExtensions::InitByEquipmentItem(*view, *equipment);
        BaseTooltipWindow::Details().equipmentCompare(*view, nullptr, nullptr);
        // The view is returned as soon as the call ends, so the handler must copy whatever it
        // wants to keep.
        View::Release(view);
      } else if (ArvWindowManager* m = ArvWindowManager::Instance()) {
        m->Open(WindowList::EquipmentCompare);
      }
      return;
    }
    InfoPanelWindow::ShowMessage(
        HelperExtension::Localize(metSuitable ? "window/already_equipped" : "window/no_suitable_heroes"));
    return;
  }
  // At most one of the two is set, so a tap opens no more than one tooltip.
  if (_itemWithCount != nullptr) BaseTooltipWindow::Show(*_itemWithCount);
  if (_fakeDropTooltip != nullptr) BaseTooltipWindow::Show(*_fakeDropTooltip);
}

}  // namespace Client::UI
