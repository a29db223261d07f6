/*
 * Three windows present an equipment item: one sets it against what a chosen hero wears, one shows
 * a single card, and one offers actions for an owned piece. The caller's Init call stores the item
 * first, OnShow draws from that state, and the click handlers act on it and close the window.
 * Owned items are held by id and looked up again on use, because updates replace the inventory's
 * objects; an item not owned lives in a pooled view that its window must give back. The popup's
 * equip button leads into the comparison, which redraws through OnSelectionChanged.
 */
#include "client/ui/heroes/EquipmentCompareWindow.h"

#include "client/ui/framework/LayoutBinder.h"
#include "client/ui/framework/LayoutWidgets.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "battle/common/descriptions/MetaRecords.h"
#include "client/app/inventory/BuildingExtensions.h"
#include "client/app/inventory/EquipmentExtensions.h"
#include "client/app/inventory/HeroItemsExtensions.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/ArvWindowResourceHelper.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/PriceDialogs.h"
#include "client/ui/framework/ServiceWindows.h"
#include "client/ui/framework/UIColors.h"
#include "client/ui/framework/UITemplates.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/heroes/EquipmentDeconstructPopup.h"
#include "client/ui/heroes/RuneScreens.h"

namespace Client::UI {

using ArvMeta::EquipmentExtensions;
using ArvMeta::HeroItemsExtensions;
using ArvMeta::ItemWithCountNanoPoolObjectExtensions;
using ArvMeta::Inventory::BaseEquipmentItemClient;
using ArvMeta::Inventory::HeroItem;
using ArvMeta::Inventory::ItemID;
using Shared::CommonData::Yal::RpgParam;

namespace {

// One match is enough, since a hero can list several classes. A hero without a description matches
// none.
bool EcwHasClass(const HeroItem& hero, int16_t classId) {
  if (hero.heroItemDescription == nullptr) return false;
  const auto& ids = hero.heroItemDescription->HeroClassDescIds;
  return std::find(ids.begin(), ids.end(), classId) != ids.end();
}

// The cast gives null for a null description as well as for one that is not equipment, so both end
// as 0 and callers need no test of their own.
int16_t EcwClassOf(const Shared::CommonData::ItemBaseDescription* d) {
  const auto* e = dynamic_cast<const Shared::CommonData::Yal::EquipmentItemDescription*>(d);
  return e != nullptr ? e->HeroClassDescId : int16_t(0);
}

int16_t EcwTypeOf(const Shared::CommonData::ItemBaseDescription* d) {
  const auto* e = dynamic_cast<const Shared::CommonData::Yal::EquipmentItemDescription*>(d);
  return e != nullptr ? e->EquipmentTypeDescId : int16_t(0);
}

// The card of six parameter rows in the holder the window's layout places.
ItemInfoWidget& EcwCard(ArvBaseWindow& window, LayoutBinder& layout, const std::string& path) {
  return window.AddWidget<ItemInfoWidget>(layout.Element(path), 6);
}

}  // namespace

// ---- EquipmentCompareWindow

EquipmentCompareWindow::EquipmentCompareWindow() : ArvBaseWindow("EquipmentCompareWindow") {
  LayoutBinder layout(*this, "EquipmentCompareWindow");
  heroesGroup = &layout.Element("panel/heroes");
  heroesSelectionWindow = &AddWidget<HeroesSelectionWindow>(*this, layout, "panel/heroes/heroesList", "");
  // A single slot means one chosen hero at a time, which is why this window uses slot index 0
  // throughout.
  _slots.push_back(std::make_unique<ArvMeta::Inventory::HeroSlotClient>());
  withItemGroup = &layout.Element("panel/worn");
  heroItemInfoWidget = &EcwCard(*this, layout, "panel/worn/card");
  withoutItemGroup = &layout.Element("panel/none");
  heroWithoutItemLabel = &layout.Element("panel/none/label");
  anotherItemInfoWidget = &EcwCard(*this, layout, "panel/compared");
  deconstructButton = &layout.Button("panel/deconstruct");
  removeButton = &layout.Button("panel/remove");
  exchangeButton = &layout.Button("panel/exchange");
  buyButton = &LayoutWidgets::PriceButton(*this, layout, "panel/buy");
  closeButtons.push_back(&layout.Button("panel/close"));
}

// Covers a window destroyed without the usual OnHide and OnRelease. Those clear the flag and the
// pointer, so nothing is removed or given back twice. The update handler captures this and must
// not outlive the window.
EquipmentCompareWindow::~EquipmentCompareWindow() {
  if (_itemWithCount != nullptr) View::Release(_itemWithCount);
  if (mSubscribed) {
    if (ArvMeta::PlayerInventory* inventory = ArvMeta::RulesInventory()) inventory->InventoryWasUpdated.Remove(mUpdates);
  }
}

void EquipmentCompareWindow::Awake() {
  ArvBaseWindow::Awake();
  deconstructButton->onClick = [this] { OnDeconstructClick(); };
  removeButton->onClick = [this] { OnRemoveClick(); };
  exchangeButton->onClick = [this] { OnExchangeClick(); };
  buyButton->onClick = [this] { OnBuyClick(); };
  for (ArvButton* b : closeButtons) b->onClick = [this] { OnCloseClick(); };
}

void EquipmentCompareWindow::OnRetain() {
  ArvBaseWindow::OnRetain();
  // The list forgets its host when the window is released.
  heroesSelectionWindow->Init(this);
  HelperExtension::SetText(heroWithoutItemLabel, HelperExtension::Localize("window/hero_no_item"));
  deconstructButton->SetCaption(HelperExtension::Localize("button/deconstruct_weapon"));
  removeButton->SetCaption(HelperExtension::Localize("button/unequip"));
  buyButton->SetCaption(HelperExtension::Localize("button/buy"));
  // Both captions are kept because the one exchange button switches between them as the chosen
  // hero changes.
  _exchangeText = HelperExtension::Localize("button/exchange_weapon");
  _equipText = HelperExtension::Localize("button/equip_item");
}

// Entry for an item the player owns. The temporary view only carries the item into the other Init,
// which fills a view of its own from it, so it can go back to the pool right after.
void EquipmentCompareWindow::Init(const BaseEquipmentItemClient& equipmentItem, const HeroItem* preselectionHeroItem,
                                  bool showHeroesList) {
  View* v = View::Retain();
  ItemWithCountNanoPoolObjectExtensions::InitByEquipmentItem(*v, equipmentItem);
  Init(*v, preselectionHeroItem, showHeroesList, nullptr, nullptr);
  View::Release(v);
  // Has to follow the inner Init, which resets the id to Invalid. Set earlier it would be lost,
  // and the item would be treated as not owned, without the exchange, remove and deconstruct
  // buttons.
  mEquipmentItemId = equipmentItem.ItemId;
}

// Entry for an item described only by a view, such as one on sale. The caller keeps its own view;
// this window fills a separate one and owns it until OnRelease or the next Init.
void EquipmentCompareWindow::Init(const View& itemWithCount, const HeroItem* preselectionHeroItem, bool showHeroesList,
                                  const Shared::CommonData::Yal::Price* price, std::function<void()> onBuyClick) {
  // An invalid id is what marks the item as not owned for the filter, the buttons and the value
  // comparison.
  mEquipmentItemId = ItemID::Invalid;
  if (_itemWithCount != nullptr) View::Release(_itemWithCount);
  _itemWithCount = View::Retain();
  ItemWithCountNanoPoolObjectExtensions::CopyTo(itemWithCount, *_itemWithCount);
  _onBuyClick = std::move(onBuyClick);
  mPreselectionHeroItemId = preselectionHeroItem != nullptr ? preselectionHeroItem->ItemId : ItemID::Invalid;
  _showHeroesList = showHeroesList;
  if (price != nullptr) {
    _price = Shared::CommonData::Yal::ValuePrice(*price);
  } else {
    _price.reset();
  }
}

// Null has two meanings: the item was never owned, or it was and is now gone. Code that must tell
// them apart also tests whether mEquipmentItemId is valid.
const BaseEquipmentItemClient* EquipmentCompareWindow::OwnedItem() const {
  return mEquipmentItemId.IsValid() ? ItemIdExtensions::TryGetEquipmentItem(mEquipmentItemId) : nullptr;
}

// The list's pointer serves only for its id; the hero itself is looked up afresh, so one that has
// left the inventory comes back as null.
const HeroItem* EquipmentCompareWindow::ChosenHero() const {
  const auto& chosen = heroesSelectionWindow->SelectedHeroes();
  return chosen.empty() || chosen.front() == nullptr ? nullptr : ItemIdExtensions::TryGetHeroItem(chosen.front()->ItemId);
}

// Lists heroes of the item's class, leaving out one that already wears this very item. An item not
// owned has no wearer, so then class alone decides.
bool EquipmentCompareWindow::HeroFilter(const HeroItem& heroItem) {
  if (_itemWithCount == nullptr || !EcwHasClass(heroItem, EcwClassOf(_itemWithCount->itemDescription))) return false;
  // A preselected hero that wears the item (the worn piece is looked at)
  // is still listed.
  if (heroItem.ItemId == mPreselectionHeroItemId) return true;
  return !mEquipmentItemId.IsValid() || !HeroItemsExtensions::IsEquipped(heroItem, mEquipmentItemId);
}

// False leaves the selection as it is, which is the answer when the tapped hero is already the
// chosen one.
bool EquipmentCompareWindow::OnHeroClick(const HeroItem& heroItem) {
  const HeroItem* chosen = ChosenHero();
  if (chosen != nullptr && heroItem.ItemId == chosen->ItemId) return false;
  // The list then puts the tapped hero into the emptied slot.
  if (chosen != nullptr) heroesSelectionWindow->SetHeroToSlot(nullptr, 0, false);
  return true;
}

void EquipmentCompareWindow::OnShow() {
  ArvBaseWindow::OnShow();
  // The flag keeps a repeated OnShow from adding a second handler, whose predecessor could no
  // longer be removed because mUpdates holds one handle.
  if (ArvMeta::PlayerInventory* inventory = ArvMeta::RulesInventory(); inventory != nullptr && !mSubscribed) {
    mUpdates = inventory->InventoryWasUpdated.Add([this](const std::vector<ArvMeta::UpdatedItem>&) {
      // An owned item that is gone closes the window; else all is drawn
      // again from the new objects.
      if (mEquipmentItemId.IsValid() && OwnedItem() == nullptr) {
        OnCloseClick();
        return;
      }
      // A found owned item implies a view: Init sets both and OnRelease clears both. The view is
      // refilled because class, type and description are read from it and not from the item.
      if (const BaseEquipmentItemClient* item = OwnedItem()) {
        ItemWithCountNanoPoolObjectExtensions::InitByEquipmentItem(*_itemWithCount, *item);
      }
      // A chosen hero that is gone gives its place to the first listed.
      const auto& listed = heroesSelectionWindow->AllHeroes();
      // The check comes before drawing so that a vanished hero is replaced first. With nobody
      // listed, the code falls through and draws the state without a hero.
      if (ChosenHero() == nullptr && !listed.empty()) {
        heroesSelectionWindow->SetHeroToSlot(listed.front(), 0, true);
        return;
      }
      OnSelectionChanged();
    });
    mSubscribed = true;
  }
  HelperExtension::SetVisible(*heroesGroup, _showHeroesList);
  // The slot outlives a single showing, so the last choice is cleared before the list takes the
  // slots.
  _slots.front()->HeroId.reset();
  heroesSelectionWindow->SetSlots(_slots);
  const auto& listed = heroesSelectionWindow->AllHeroes();
  // Index of the hero to start with. If the preselected hero is third in the list, this becomes 2;
  // if it is not listed or none was given, it stays 0, the first hero. An empty list fails the
  // later range test even at 0.
  size_t position = 0;
  if (mPreselectionHeroItemId.IsValid()) {
    auto it = std::find_if(listed.begin(), listed.end(),
                           [this](const HeroItem* h) { return h->ItemId == mPreselectionHeroItemId; });
    position = it != listed.end() ? static_cast<size_t>(it - listed.begin()) : 0;
  }
  // Being owned depends on the id alone, while the remove and deconstruct buttons need the item
  // itself. Those two exclude each other: a worn piece can be taken off, and only an unworn one
  // can be deconstructed from here.
  const bool owned = mEquipmentItemId.IsValid();
  const BaseEquipmentItemClient* item = OwnedItem();
  exchangeButton->SetVisible(owned);
  removeButton->SetVisible(item != nullptr && item->EquippedOnHeroItemId.IsValid());
  deconstructButton->SetVisible(item != nullptr && !item->EquippedOnHeroItemId.IsValid());
  // With no hero to put in the slot, the window still has to be drawn, so the redraw is called
  // directly.
  if (position < listed.size()) {
    heroesSelectionWindow->SetHeroToSlot(listed[position], 0, true);
  } else {
    OnSelectionChanged();
  }
  // Buying is offered only for an item that is not owned and came with a price; the other Init
  // passes none, so owned items never show this button.
  buyButton->SetVisible(!owned && _price.has_value());
  if (!owned && _price.has_value()) {
    ShowButtonPrice(*buyButton, *_price);
  }
}

// A hidden window takes no updates. The item and hero ids stay until OnRelease, so showing again
// can subscribe and draw anew.
void EquipmentCompareWindow::OnHide() {
  if (mSubscribed) {
    if (ArvMeta::PlayerInventory* inventory = ArvMeta::RulesInventory()) inventory->InventoryWasUpdated.Remove(mUpdates);
    mSubscribed = false;
  }
  ArvBaseWindow::OnHide();
}

void EquipmentCompareWindow::OnRelease() {
  mEquipmentItemId = ItemID::Invalid;
  if (_itemWithCount != nullptr) View::Release(_itemWithCount);
  _itemWithCount = nullptr;
  _price.reset();
  _onBuyClick = nullptr;
  mPreselectionHeroItemId = ItemID::Invalid;
  ArvBaseWindow::OnRelease();
}

// Redraws both sides for the current hero. The compared card is filled first; colouring and
// clearing the requirement come last because they change labels on that same card.
void EquipmentCompareWindow::OnSelectionChanged() {
  const HeroItem* hero = ChosenHero();
  if (hero == nullptr || _itemWithCount == nullptr) {
    // Without a hero there is neither a worn piece nor an empty place to show, so both groups are
    // hidden and the compared card stands alone.
    HelperExtension::SetVisible(*withItemGroup, false);
    HelperExtension::SetVisible(*withoutItemGroup, false);
    RefreshAnotherItemInfo(nullptr);
    CompareParameters();
    SetRequirement();
    return;
  }
  RefreshAnotherItemInfo(hero);
  // The worn piece is looked up by the item's equipment type, so a weapon, for example, is set
  // against the hero's weapon. Finding one also decides whether the button reads as an exchange or
  // a plain equip.
  const BaseEquipmentItemClient* worn = HeroItemsExtensions::TryGetEquippedItem(*hero, EcwTypeOf(_itemWithCount->itemDescription));
  if (worn != nullptr) {
    heroItemInfoWidget->Init(*worn, hero);
    HelperExtension::SetVisible(*withItemGroup, true);
    HelperExtension::SetVisible(*withoutItemGroup, false);
    exchangeButton->SetCaption(_exchangeText);
  } else {
    HelperExtension::SetVisible(*withItemGroup, false);
    HelperExtension::SetVisible(*withoutItemGroup, true);
    exchangeButton->SetCaption(_equipText);
  }
  CompareParameters();
  SetRequirement();
}

// Prefers the owned object and falls back to the view for an item not owned. With neither, the
// card keeps what it showed.
void EquipmentCompareWindow::RefreshAnotherItemInfo(const HeroItem* selectedHeroItem) {
  if (const BaseEquipmentItemClient* item = OwnedItem()) {
    anotherItemInfoWidget->Init(*item, selectedHeroItem);
  } else if (_itemWithCount != nullptr && _itemWithCount->itemDescription != nullptr) {
    anotherItemInfoWidget->Init(*_itemWithCount, selectedHeroItem);
  }
}

void EquipmentCompareWindow::CompareParameters() {
  // Only the main value takes the verdict's colour. The other rows are reset to the neutral one,
  // which also wipes colours left from an earlier item.
  auto paint = [this](const Color& main) {
    anotherItemInfoWidget->mainPrgParameterValueLabel->textColor = main;
    for (auto& row : anotherItemInfoWidget->rpgParametersLabels) {
      if (row.valueLabel != nullptr) row.valueLabel->textColor = equalParameterColor;
    }
  };
  const HeroItem* hero = ChosenHero();
  const auto* description =
      _itemWithCount != nullptr
          ? dynamic_cast<const Shared::CommonData::Yal::EquipmentItemDescription*>(_itemWithCount->itemDescription)
          : nullptr;
  const BaseEquipmentItemClient* worn =
      hero != nullptr && description != nullptr ? HeroItemsExtensions::TryGetEquippedItem(*hero, description->EquipmentTypeDescId)
                                                : nullptr;
  const auto* main = description != nullptr ? EquipmentExtensions::GetMainRpgParameterDescription(*description) : nullptr;
  // Nothing to compare: no hero, an empty place, an item that is not equipment, or no main
  // parameter. Past this point the description and the view are both known to exist, since a worn
  // piece is searched for only when they do.
  if (worn == nullptr || main == nullptr) {
    paint(equalParameterColor);
    return;
  }
  const float wornValue = EquipmentExtensions::GetRpgParam(*worn, main->Id);
  const BaseEquipmentItemClient* item = OwnedItem();
  // An owned item has its own value; for one not owned it is worked out from the description with
  // the level and parameter indices held in the view.
  const float value = item != nullptr ? EquipmentExtensions::GetRpgParam(*item, main->Id)
                                      : EquipmentExtensions::GetRpgParam(*description, main->Id, _itemWithCount->level,
                                                                         _itemWithCount->levelRpgParametersIndices);
  // Worn 120 against compared 150 paints better, 150 against 120 worse. FLT_TRUE_MIN is the
  // smallest positive float, so the middle test passes only for a difference of exactly zero, as
  // when the chosen hero wears this very item.
  if (wornValue < value) {
    paint(betterParameterColor);
  } else if (std::fabs(wornValue - value) < FLT_TRUE_MIN) {
    paint(equalParameterColor);
  } else {
    paint(worseParameterColor);
  }
}

void EquipmentCompareWindow::SetRequirement() {
  HelperExtension::Clear(anotherItemInfoWidget->requirementTitleLabel);
  HelperExtension::Clear(anotherItemInfoWidget->requirementTextLabel);
}

// The popup gets the item before this window closes, while the looked-up object is still at hand.
// If the item is gone, the click does nothing and the window stays.
void EquipmentCompareWindow::OnDeconstructClick() {
  const BaseEquipmentItemClient* item = OwnedItem();
  ArvWindowManager* m = ArvWindowManager::Instance();
  if (item == nullptr || m == nullptr) return;
  if (auto* popup = m->OpenExclusive<DeconstructWeaponPopup>(WindowList::DeconsctructWeaponPopup)) popup->Init(*item);
  OnCloseClick();
}

void EquipmentCompareWindow::OnRemoveClick() {
  const BaseEquipmentItemClient* item = OwnedItem();
  if (item == nullptr || !item->EquippedOnHeroItemId.IsValid()) return;
  // The wearer comes from the item and not from the list, so the piece is taken off its real owner
  // even when another hero is selected.
  if (const HeroItem* wearer = ItemIdExtensions::TryGetHeroItem(item->EquippedOnHeroItemId)) {
    HeroItemsExtensions::UnEquip(*wearer, *item);
  }
  OnCloseClick();
}

void EquipmentCompareWindow::OnExchangeClick() {
  const BaseEquipmentItemClient* item = OwnedItem();
  const HeroItem* hero = ChosenHero();
  if (item == nullptr || hero == nullptr) return;
  // A refused equip leaves the window open, so the player can choose another hero.
  if (HeroItemsExtensions::TryEquip(*hero, *item)) OnCloseClick();
}

void EquipmentCompareWindow::OnBuyClick() {
  // The action may open windows of its own: this one goes first.
  std::function<void()> buy = std::move(_onBuyClick);
  // A moved-from std::function has no specified content, so it is emptied explicitly; a second tap
  // then finds no action. The local copy survives whatever closing does to the window's fields.
  _onBuyClick = nullptr;
  OnCloseClick();
  if (buy) buy();
}

// ---- EquipmentInfoWindow

EquipmentInfoWindow::EquipmentInfoWindow() : ArvBaseWindow("EquipmentInfoWindow") {
  LayoutBinder layout(*this, "EquipmentInfoWindow");
  itemInfoWidget = &EcwCard(*this, layout, "panel/card");
  closeButtons.push_back(&layout.Button("panel/close"));
}

// Gives back a view that was set by Init but never reached OnHide.
EquipmentInfoWindow::~EquipmentInfoWindow() {
  if (_itemWithCount != nullptr) View::Release(_itemWithCount);
}

void EquipmentInfoWindow::Awake() {
  ArvBaseWindow::Awake();
  for (ArvButton* b : closeButtons) b->onClick = [this] { OnCloseClick(); };
}

// Keeps a view of its own, so the caller may release the one passed in. An earlier view goes back
// to the pool first.
void EquipmentInfoWindow::Init(const View& itemWithCount) {
  if (_itemWithCount != nullptr) View::Release(_itemWithCount);
  _itemWithCount = View::Retain();
  ItemWithCountNanoPoolObjectExtensions::CopyTo(itemWithCount, *_itemWithCount);
}

void EquipmentInfoWindow::OnShow() {
  ArvBaseWindow::OnShow();
  if (_itemWithCount != nullptr && _itemWithCount->itemDescription != nullptr) itemInfoWidget->Init(*_itemWithCount, nullptr);
}

// The view goes back on hiding, not on release as in the comparison window, so Init is needed
// before each showing; without it OnShow leaves the card untouched.
void EquipmentInfoWindow::OnHide() {
  if (_itemWithCount != nullptr) View::Release(_itemWithCount);
  _itemWithCount = nullptr;
  ArvBaseWindow::OnHide();
}

// ---- EquipmentItemPopup

EquipmentItemPopup::EquipmentItemPopup() : ArvBaseWindow("EquipmentItemPopup") {
  LayoutBinder layout(*this, "EquipmentItemPopup");
  itemInfoWidget = &EcwCard(*this, layout, "panel/card");
  removeButton = &layout.Button("panel/remove");
  exchangeButton = &layout.Button("panel/exchange");
  exchangeIndicator = &layout.Element("panel/exchange/better");
  countIndicator = &layout.Element("panel/exchange/count");
  countIndicatorLabel = &layout.Element("panel/exchange/count/label");
  deconstructButton = &layout.Button("panel/deconstruct");
  equipButton = &layout.Button("panel/equip");
  editRunesButton = &layout.Button("panel/editRunes");
  closeButtons.push_back(&layout.Button("panel/close"));
}

void EquipmentItemPopup::Awake() {
  ArvBaseWindow::Awake();
  removeButton->onClick = [this] { OnRemoveClick(); };
  exchangeButton->onClick = [this] { OnExchangeClick(); };
  deconstructButton->onClick = [this] { OnDeconstructClick(); };
  equipButton->onClick = [this] { OnEquipClick(); };
  editRunesButton->onClick = [this] { OnEditRunesClick(); };
  for (ArvButton* b : closeButtons) b->onClick = [this] { OnCloseClick(); };
}

void EquipmentItemPopup::OnRetain() {
  ArvBaseWindow::OnRetain();
  removeButton->SetCaption(HelperExtension::Localize("button/unequip"));
  exchangeButton->SetCaption(HelperExtension::Localize("button/exchange_weapon"));
  deconstructButton->SetCaption(HelperExtension::Localize("button/deconstruct_weapon"));
  equipButton->SetCaption(HelperExtension::Localize("button/equip_item"));
}

// Opens the popup for a piece seen on a hero. The stored hero id is what later brings up the
// remove and exchange buttons.
void EquipmentItemPopup::InitWithHeroEquipment(const HeroItem& heroItem, const BaseEquipmentItemClient& equipmentItem) {
  _heroItemId = heroItem.ItemId;
  mEquipmentItemId = equipmentItem.ItemId;
}

// Clearing the hero id matters: a leftover one would turn a piece from the bag into a worn one and
// show the wrong buttons.
void EquipmentItemPopup::InitWithPlayerEquipment(const BaseEquipmentItemClient& equipmentItem) {
  _heroItemId = ItemID::Invalid;
  mEquipmentItemId = equipmentItem.ItemId;
}

void EquipmentItemPopup::OnShow() {
  ArvBaseWindow::OnShow();
  const BaseEquipmentItemClient* item = ItemIdExtensions::TryGetEquipmentItem(mEquipmentItemId);
  const HeroItem* hero = ItemIdExtensions::TryGetHeroItem(_heroItemId);
  if (item == nullptr) {
    itemInfoWidget->Clear();
  } else {
    itemInfoWidget->Init(*item, hero);
  }
  HelperExtension::SetVisible(*exchangeIndicator, false);
  HelperExtension::SetVisible(*countIndicator, false);
  if (hero != nullptr && item != nullptr && item->equipmentItemDescription != nullptr) {
    const int16_t type = item->equipmentItemDescription->EquipmentTypeDescId;
    // A better piece takes precedence over the number of alternatives, so at most one of the two
    // indicators is lit; both were hidden just before.
    if (HeroItemsExtensions::TryFindBetter(*hero, type) != nullptr) {
      HelperExtension::SetVisible(*exchangeIndicator, true);
    } else if (hero->heroItemDescription != nullptr) {
      const int32_t count = HeroItemsExtensions::CountAnotherEquipment(*hero->heroItemDescription, type);
      if (count > 0) {
        HelperExtension::SetVisible(*countIndicator, true);
        // Larger counts are cut to MAX_SHOWN_COUNT, while zero leaves the indicator hidden.
        HelperExtension::SetText(countIndicatorLabel, std::to_string(std::min(count, MAX_SHOWN_COUNT)));
      }
    }
  }
  // Decided by the hero found, not by the id, so a hero that no longer exists gives the buttons of
  // an unworn piece.
  const bool withHero = hero != nullptr;
  removeButton->SetVisible(withHero);
  exchangeButton->SetVisible(withHero);
  deconstructButton->SetVisible(!withHero);
  equipButton->SetVisible(!withHero);
  editRunesButton->SetVisible(false);
}

void EquipmentItemPopup::OnRelease() {
  _heroItemId = ItemID::Invalid;
  mEquipmentItemId = ItemID::Invalid;
  ArvBaseWindow::OnRelease();
}

// Swaps the usual actions for rune editing. It must be called after OnShow, which hides this
// button and brings the others back.
void EquipmentItemPopup::ShowEditRunesButton() {
  removeButton->SetVisible(false);
  exchangeButton->SetVisible(false);
  deconstructButton->SetVisible(false);
  equipButton->SetVisible(false);
  editRunesButton->SetVisible(true);
  editRunesButton->SetCaption(HelperExtension::Localize("button/rune_edit"));
}

void EquipmentItemPopup::OnRemoveClick() {
  const BaseEquipmentItemClient* item = ItemIdExtensions::TryGetEquipmentItem(mEquipmentItemId);
  const HeroItem* hero = ItemIdExtensions::TryGetHeroItem(_heroItemId);
  if (item != nullptr && hero != nullptr) HeroItemsExtensions::UnEquip(*hero, *item);
  OnCloseClick();
}

// The popup closes only if the equip window did open; otherwise it stays with the piece still
// shown.
void EquipmentItemPopup::OnExchangeClick() {
  const BaseEquipmentItemClient* item = ItemIdExtensions::TryGetEquipmentItem(mEquipmentItemId);
  const HeroItem* hero = ItemIdExtensions::TryGetHeroItem(_heroItemId);
  if (item == nullptr || hero == nullptr || item->equipmentItemDescription == nullptr) return;
  if (HeroItemsExtensions::TryOpenEquipWindow(*hero, item->equipmentItemDescription->EquipmentTypeDescId, false)) {
    OnCloseClick();
  }
}

// Closes in any case, even when the item is gone and no popup could be opened.
void EquipmentItemPopup::OnDeconstructClick() {
  const BaseEquipmentItemClient* item = ItemIdExtensions::TryGetEquipmentItem(mEquipmentItemId);
  ArvWindowManager* m = ArvWindowManager::Instance();
  if (item != nullptr && m != nullptr) {
    if (auto* popup = m->OpenExclusive<DeconstructWeaponPopup>(WindowList::DeconsctructWeaponPopup)) popup->Init(*item);
  }
  OnCloseClick();
}

void EquipmentItemPopup::OnEquipClick() {
  const BaseEquipmentItemClient* item = ItemIdExtensions::TryGetEquipmentItem(mEquipmentItemId);
  ArvMeta::PlayerInventory* inventory = ArvMeta::RulesInventory();
  ArvWindowManager* m = ArvWindowManager::Instance();
  if (item == nullptr || inventory == nullptr || m == nullptr || item->equipmentItemDescription == nullptr) return;
  // The loop only asks whether some hero could take the item, by the same class and wearer tests
  // as the comparison's HeroFilter. If the first hero has the wrong class, the second wears it and
  // the third fits, the third ends the search.
  for (const auto& entry : inventory->Heroes) {
    const HeroItem* hero = entry.second;
    if (hero == nullptr || !EcwHasClass(*hero, item->equipmentItemDescription->HeroClassDescId) ||
        HeroItemsExtensions::IsEquipped(*hero, item->ItemId)) {
      continue;
    }
    if (auto* w = m->Get<EquipmentCompareWindow>(WindowList::EquipmentCompare)) {
      // Init comes before ProcessOpen because OnShow draws from what it stores. No hero is
      // preselected, so the comparison starts with the first one listed.
      w->Init(*item, nullptr, true);
      m->ProcessOpen(w);
    }
    m->Close(this, false);
    return;
  }
  // Reached only when no hero fits; the popup stays open behind the message.
  InfoPanelWindow::ShowMessage(HelperExtension::Localize("window/no_suitable_heroes"));
}

void EquipmentItemPopup::OnEditRunesClick() {
  ArvMeta::PlayerInventory* inventory = ArvMeta::RulesInventory();
  ArvWindowManager* m = ArvWindowManager::Instance();
  if (inventory == nullptr || m == nullptr) return;
  // Rune editing needs the runes building to exist and be purchased; until then the click has no
  // effect and the popup stays.
  if (inventory->RunesBuildingItem == nullptr ||
      !ArvMeta::BuildingExtensions::IsPurchased(*inventory->RunesBuildingItem, true)) {
    return;
  }
  const BaseEquipmentItemClient* item = ItemIdExtensions::TryGetEquipmentItem(mEquipmentItemId);
  if (auto* open = m->SearchWindow<SecondRunesWindow>(WindowList::SecondRunesWindow)) {
    // The id is captured instead of the item pointer, because the action may run later, when an
    // update could have replaced the object. The popup itself is not captured, since it closes
    // right below.
    const ItemID id = mEquipmentItemId;
    open->TestAndGo([open, id] {
      open->Init(SecondRunesWindow::Tab::EquipmentImprover, open->CurrentRuneFilter(), true,
                 ItemIdExtensions::TryGetEquipmentItem(id), nullptr);
    });
  } else if (auto* w = m->Get<SecondRunesWindow>(WindowList::SecondRunesWindow)) {
    // A window not yet open is given its tab and item first, so that they are in place when it
    // opens.
    w->SetPreselectedItems(SecondRunesWindow::Tab::EquipmentImprover, 0, item, nullptr);
    m->ProcessOpen(w);
  }
  OnCloseClick();
}

}  // namespace Client::UI
