/*
 * Drives the player base panel from a stored item id: each button refresh looks the building up in
 * the inventory again, decides whether its button applies and records that in a flag, and
 * RefreshPanel hides the row when all four flags are off. Refreshes come from a selection, from
 * the inventory's update event and from the UI tick, which holds back while a state animation
 * plays. The same mPlaying flag makes the build, action and video handlers ignore clicks until
 * OnStateFinished clears it. OnShow subscribes, Hide and OnHide undo that, and the selection
 * outlives a hide until OnRelease drops it.
 */
#include "client/ui/base/PlayerBaseWindow.h"

#include "client/app/core/CoreLoopData.h"
#include "client/app/hooks/MetaScreens.h"
#include "client/app/hooks/Texts.h"
#include "client/app/inventory/BuildingExtensions.h"
#include "client/app/inventory/IWithLevelExtensions.h"
#include "client/app/inventory/ItemsExtensions.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/inventory/PriceExtensions.h"
#include "client/app/text/StringBuilder.h"
#include "client/ui/base/BuildingUpgradeWindow.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/LayoutBinder.h"
#include "client/ui/framework/LayoutWidgets.h"
#include "client/ui/framework/ServiceWindows.h"
#include "client/ui/framework/UIColors.h"
#include "client/ui/framework/UITemplates.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/store/RewardedVideo.h"
#include "meta/models/BuildingModels.h"
#include "meta/models/EquipmentModels.h"
#include "meta/models/HeroModels.h"

namespace Client::UI {

using ArvMeta::BuildingExtensions;
using ArvMeta::ItemsExtensions;
using ArvMeta::IWithGradeExtensions;
using ArvMeta::IWithLevelExtensions;
using ArvMeta::Inventory::BuildingItem;
using ArvMeta::Inventory::Item;
using ArvMeta::Inventory::ItemID;
using Shared::CommonData::Yal::IWithGrades;
using Shared::CommonData::Yal::IWithLevels;

namespace {

// May be null, so callers test it before use.
ArvMeta::PlayerInventory *PbwInventory() {
  return Client::CoreLoop::CoreLoopData::CurrentInventory();
}

// Null both for an item without a description and for a description that has no grades, since
// dynamic_cast of a null pointer gives null. Callers need only the one test.
const IWithGrades *PbwGradesOf(const Item &item) {
  return dynamic_cast<const IWithGrades *>(item.itemDescription);
}
const IWithLevels *PbwLevelsOf(const Item &item) {
  return dynamic_cast<const IWithLevels *>(item.itemDescription);
}

// A building named "Forge" at grade 3 gives "Forge 3".
std::string PbwNameWithGrade(const BuildingItem &building) {
  const auto *d = building.itemDescription;
  const std::string name =
      d != nullptr ? ItemsExtensions::GetLocalizedName(*d) : std::string();
  return name + " " + std::to_string(building.Grade());
}

// The hard-currency price that finishes the item's running grade-up or
// level-up now; false when it runs neither.
bool PbwUpgradePrice(const Item &item, bool grade,
                  Shared::CommonData::Yal::ValuePrice &price) {
  // Only the types are tested here, not whether an upgrade is running: callers check IsGradingUp
  // or IsLevelingUp first. price is written only when the result is true.
  if (grade) {
    // Two objects are needed: the item itself carries its own grade state, its description the
    // grade table. The level branch below pairs them the same way.
    const auto *g =
        dynamic_cast<const Shared::CommonData::Yal::IWithGrade *>(&item);
    const IWithGrades *grades = PbwGradesOf(item);
    if (g == nullptr || grades == nullptr)
      return false;
    price = ItemsExtensions::GetValuePrice(
        IWithGradeExtensions::GetGradeUpRemainingTime(*g, *grades));
    return true;
  }
  const auto *l =
      dynamic_cast<const Shared::CommonData::Yal::IWithLevel *>(&item);
  const IWithLevels *levels = PbwLevelsOf(item);
  if (l == nullptr || levels == nullptr)
    return false;
  price = ItemsExtensions::GetValuePrice(
      IWithLevelExtensions::GetLevelUpRemainingTime(*l, *levels));
  return true;
}

// The shown building and its grade table when a button may be pressed
// now; null without either.
const BuildingItem *PbwPressedBuilding(const PlayerBaseWindow &window,
                                       const IWithGrades *&grades) {
  // Returning here leaves grades as the caller set it, so callers start it at null and look at the
  // returned building first.
  if (!window.CanClickButton())
    return nullptr;
  const BuildingItem *building = window.SelectedItem();
  grades = building != nullptr ? PbwGradesOf(*building) : nullptr;
  return grades != nullptr ? building : nullptr;
}

// Either image may be null and is then skipped.
void PbwSetColours(PlayerBaseWindow::ButtonWrapper &b, Color back, Color icon) {
  if (b.backImage != nullptr)
    b.backImage->color = back;
  if (b.iconImage != nullptr)
    b.iconImage->color = icon;
}

} // namespace

// Changes only the element's visibility. The place in the row follows at the next LayoutButtons,
// which reads IsVisible, so a caller has to end with RefreshPanel.
void PlayerBaseWindow::ButtonWrapper::SetVisible(bool visible) {
  if (button != nullptr)
    HelperExtension::SetVisible(button->element(), visible);
}

// A wrapper with no button bound counts as hidden.
bool PlayerBaseWindow::ButtonWrapper::IsVisible() const {
  return button != nullptr && HelperExtension::IsVisible(button->element());
}

PlayerBaseWindow::PlayerBaseWindow() : ArvBaseWindow("PlayerBaseWindow") {
  LayoutBinder layout(*this, "PlayerBaseWindow");
  headerLabel = &layout.Element("panel/header");
  buttonsPanel = &layout.Element("panel/buttons");
  // Fills one wrapper from a name: "video" gives the path "panel/buttons/video", with the icon at
  // "panel/buttons/video/icon". The back image is the button's own element, so tinting it colours
  // the whole back. Awake uses the buttons without a null test and relies on this having run.
  auto bind = [&](ButtonWrapper &b, const std::string &name) {
    const std::string path = "panel/buttons/" + name;
    b.button = &LayoutWidgets::PriceButton(*this, layout, path);
    b.backImage = &b.button->element();
    b.iconImage = &layout.Element(path + "/icon");
    b.indicatorGroup = &layout.Element(path + "/indicator");
  };
  bind(rewardedVideoButton, "video");
  bind(buildButton, "build");
  bind(actButton, "act");
  bind(processButton, "process");
}

void PlayerBaseWindow::Awake() {
  ArvBaseWindow::Awake();
  // Without this handler mPlaying would stay true after the first Play, and both the clicks and
  // the tick's refresh would stay blocked.
  mFinish = Machine().OnStateFinished.Add(
      [this](int32_t tag) { OnStateFinished(tag); });
  rewardedVideoButton.button->onClick = [this] { OnRewardedVideoClick(); };
  buildButton.button->onClick = [this] { OnBuildClick(); };
  // A disabled button still answers a tap through its own handler, which lets the panel explain
  // why the action is not open.
  buildButton.button->onClickDisabled = [this] { OnBuildDisabledClick(); };
  actButton.button->onClick = [this] { OnActClick(); };
  actButton.button->onClickDisabled = [this] { OnActDisabledClick(); };
  processButton.button->onClick = [] {};
}

void PlayerBaseWindow::OnShow() {
  ArvBaseWindow::OnShow();
  // The mRegistered and mSubscribed flags keep a repeated OnShow from registering twice. Each is
  // set only once its manager or inventory exists, so a later show can still make up for a missing
  // one.
  if (windowManager != nullptr && !mRegistered) {
    windowManager->RegisterReciever(this);
    mRegistered = true;
  }
  if (ArvMeta::PlayerInventory *inventory = PbwInventory();
      inventory != nullptr && !mSubscribed) {
    mUpdates = inventory->ItemWasUpdated.Add(
        [this](const Item *oldItem, const Item *newItem) {
          OnItemWasUpdated(oldItem, newItem);
        });
    mSubscribed = true;
  }
  // The captions must be loaded before OnSelectCell below, which fills the buttons from them.
  _rewardedVideoText = HelperExtension::Localize("button/speed_up");
  _buildText = HelperExtension::Localize("button/build");
  _upgradeText = HelperExtension::Localize("button/upgrade");
  _completeText = HelperExtension::Localize("button/complete");
  _speedUpText = HelperExtension::Localize("button/speed_up");
  // A starting value only: UpdateCellUI replaces it with a stricter one that also depends on the
  // building.
  _isRewardedVideoSpeedUpAvailable =
      IronSourceHelper::Instance().IsAvailable(SPEEDUP_PLACEMENT);
  // Shown again over a building remembered from before the cover.
  if (_selectedItem.IsValid()) {
    // The id is copied and the selection cleared first, so that OnSelectCell finds no current
    // building and fills the panel at once. With the old id left in place it would play the
    // deselect state and then swap the building for itself.
    const ItemID id = _selectedItem;
    _selectedItem = ItemID::Invalid;
    OnSelectCell(id);
  }
}

void PlayerBaseWindow::Hide(bool close, bool force) {
  if (mRegistered && windowManager != nullptr)
    windowManager->UnregisterReciever(this);
  // Cleared even when there is no window manager, so the next OnShow registers again.
  mRegistered = false;
  ArvBaseWindow::Hide(close, force);
}

void PlayerBaseWindow::OnHide() {
  // Stops the tick but keeps _selectedItem, which OnShow uses to bring the same building back.
  UIUpdater::Remove(this);
  ArvBaseWindow::OnHide();
  if (mSubscribed) {
    if (ArvMeta::PlayerInventory *inventory = PbwInventory())
      inventory->ItemWasUpdated.Remove(mUpdates);
    // Cleared even if the inventory is gone by now, so the next OnShow subscribes to the current
    // one.
    mSubscribed = false;
  }
}

// Clears the selection as well, unlike OnHide. mPlaying is reset because a state cut short here
// might never report its end, which would leave the buttons dead at the next use.
void PlayerBaseWindow::OnRelease() {
  UIUpdater::Remove(this);
  _selectedItem = ItemID::Invalid;
  _nextSelectedItem = ItemID::Invalid;
  mPlaying = false;
  ArvBaseWindow::OnRelease();
}

void PlayerBaseWindow::OnWindowAdd() {
  if (windowManager == nullptr)
    return;
  // Index 0 is the bottom place. Zero needs no move and a negative index is left alone; otherwise
  // the window trades places with the one at 0.
  const int32_t at = windowManager->GetWindowIndex(this);
  if (at > 0)
    windowManager->SwapIndex(at, 0);
}

// Null for a missing inventory, an invalid id or an id not among the buildings, so one null test
// covers them all. Use the pointer at once and keep the id instead, as an update replaces the
// object.
const BuildingItem *PlayerBaseWindow::Fresh(ItemID id) const {
  ArvMeta::PlayerInventory *inventory = PbwInventory();
  BuildingItem *building = nullptr;
  if (inventory == nullptr || !id.IsValid() ||
      !inventory->Buildings.TryGetValue(id, building))
    return nullptr;
  return building;
}

void PlayerBaseWindow::Play(int32_t tag) {
  // Set before the state starts: if the machine reported the end from inside PlayByTag, setting
  // the flag afterwards would leave it true for good.
  mPlaying = true;
  Machine().PlayByTag(tag);
}

void PlayerBaseWindow::OnStateFinished(int32_t tag) {
  // Only the three states that Play starts in this class release the buttons; the end of any other
  // state is ignored.
  if (tag != AnimationMachineStateTag::OnSelect &&
      tag != AnimationMachineStateTag::OnDeselect &&
      tag != AnimationMachineStateTag::OnDisalbed)
    return;
  // Must come before the swap below, whose Play sets the flag again for the select state.
  mPlaying = false;
  if (tag == AnimationMachineStateTag::OnDeselect &&
      _nextSelectedItem.IsValid()) {
    // The pending id is moved and cleared before Play, so a later deselect does not bring the same
    // building back by itself.
    _selectedItem = _nextSelectedItem;
    _nextSelectedItem = ItemID::Invalid;
    UpdateCellUI();
    Play(AnimationMachineStateTag::OnSelect);
  }
}

// With A shown and B chosen, _nextSelectedItem becomes B and the deselect state plays while A's
// content stays. OnStateFinished then makes B the selection, fills the panel and plays the select
// state. Choosing C before that end just replaces B as the pending id. With nothing shown, B is
// filled in at once.
void PlayerBaseWindow::OnSelectCell(ItemID itemId) {
  const BuildingItem *next = Fresh(itemId);
  _nextSelectedItem = next != nullptr ? itemId : ItemID::Invalid;
  if (Fresh(_selectedItem) != nullptr) {
    Play(AnimationMachineStateTag::OnDeselect);
  } else {
    if (next != nullptr) {
      _selectedItem = itemId;
      _nextSelectedItem = ItemID::Invalid;
      UpdateCellUI();
    }
    Play(AnimationMachineStateTag::OnSelect);
  }
  UIUpdater::Add(this);
}

// Both ids are cleared before the state plays, so its end swaps nothing in. The buttons are not
// redrawn, and the last content stays on the panel while it leaves.
void PlayerBaseWindow::OnDeselectCell() {
  UIUpdater::Remove(this);
  _selectedItem = ItemID::Invalid;
  _nextSelectedItem = ItemID::Invalid;
  Play(AnimationMachineStateTag::OnDisalbed);
}

void PlayerBaseWindow::UIUpdate() {
  // Waiting for the animation keeps the content still while the panel moves. Remaining times and
  // prices change with the clock, which is why they are redone on each tick.
  if (mPlaying || Fresh(_selectedItem) == nullptr)
    return;
  // The action button is left out here; it changes only through UpdateCellUI, on a selection or an
  // update of the shown building.
  RefreshRewardedVideoButton();
  RefreshBuildButton();
  RefreshProcessButton();
  RefreshPanel();
}

void PlayerBaseWindow::UpdateCellUI() {
  const BuildingItem *building = Fresh(_selectedItem);
  if (building == nullptr)
    return;
  // Must be set before RefreshRewardedVideoButton, which reads it. Keeping the answer spares the
  // tick from asking the ad service each time.
  _isRewardedVideoSpeedUpAvailable =
      building->IsGradingUp() && building->CanSpeedup &&
      IronSourceHelper::Instance().IsAvailable(SPEEDUP_PLACEMENT);
  HelperExtension::SetText(headerLabel, PbwNameWithGrade(*building));
  RefreshRewardedVideoButton();
  RefreshBuildButton();
  RefreshActButton();
  RefreshProcessButton();
  RefreshPanel();
}

// Reads the flags left by the button refreshes, so it has to run after them.
void PlayerBaseWindow::RefreshPanel() {
  HelperExtension::SetVisible(
      *buttonsPanel, isRewardedVideoButtonVisible || isBuildButtonVisible ||
                         isActButtonVisible || isProcessButtonVisible);
  LayoutButtons();
}

void PlayerBaseWindow::LayoutButtons() {
  // Hidden buttons keep no place: the row, as wide as its visible buttons,
  // stays centred under the header.
  for (ButtonWrapper *b : {&rewardedVideoButton, &buildButton, &actButton,
                           &processButton}) {
    if (b->button != nullptr)
      b->button->element().ignoreLayout = !b->IsVisible();
  }
  buttonsPanel->RebuildLayout();
}

void PlayerBaseWindow::RefreshRewardedVideoButton() {
  const BuildingItem *building = Fresh(_selectedItem);
  Shared::SystemTimeSpan time;
  if (building != nullptr)
    time = BuildingExtensions::GetRewardedVideoSpeedUpTime(*building);
  // The time is tested too: a running grade-up that a video would shorten by nothing gets no
  // button.
  isRewardedVideoButtonVisible =
      building != nullptr && building->IsGradingUp() &&
      _isRewardedVideoSpeedUpAvailable && time.Ticks() > 0;
  rewardedVideoButton.SetVisible(isRewardedVideoButtonVisible);
  if (!isRewardedVideoButtonVisible)
    return;
  Arv::StringBuilder text;
  text.Append("-");
  Arv::StringBuilderExtensions::Append(text, time, false);
  // The price widget is borrowed to show the time taken off, with a minus in front. Its currency
  // image is hidden because the text is not an amount of money.
  if (!rewardedVideoButton.button->priceWidgets.empty()) {
    ArvButtonWithPrices::PriceWidget &w =
        rewardedVideoButton.button->priceWidgets[0];
    w.SetPriceVisible(true);
    if (w.currencyImage != nullptr)
      HelperExtension::SetVisible(*w.currencyImage, false);
    HelperExtension::SetText(w.priceLabel, text.ToString());
  }
  rewardedVideoButton.button->SetCaption(_rewardedVideoText);
  HelperExtension::SetVisible(*rewardedVideoButton.indicatorGroup, false);
}

void PlayerBaseWindow::RefreshBuildButton() {
  const BuildingItem *building = Fresh(_selectedItem);
  const IWithGrades *grades =
      building != nullptr ? PbwGradesOf(*building) : nullptr;
  // The flag and the element are switched together on each way out, since RefreshPanel reads the
  // flag and LayoutButtons the element.
  if (building == nullptr || grades == nullptr) {
    isBuildButtonVisible = false;
    buildButton.SetVisible(false);
    return;
  }
  ArvButtonWithPrices &b = *buildButton.button;
  bool green = true;
  bool priced = true;
  // The cases run from running grade-up, to finished but not collected, to a further grade being
  // left; at the top grade the button goes away. OnBuildClick has to act on the same states, or
  // the caption would promise something else.
  if (building->IsGradingUp()) {
    b.SetCaption(_speedUpText);
    b.SetValuePrice(
        ItemsExtensions::GetValuePrice(
            IWithGradeExtensions::GetGradeUpRemainingTime(*building, *grades)),
        false);
  } else if (building->IsWaitingGradeUpCollect()) {
    b.SetCaption(_completeText);
    priced = false;
  } else if (!IWithGradeExtensions::IsMaxGrade(*building, *grades)) {
    // A first purchase reads "build" on green, a later grade "upgrade" on blue, unless the
    // indicator below turns it green.
    const bool purchased = BuildingExtensions::IsPurchased(*building, false);
    b.SetCaption(purchased ? _upgradeText : _buildText);
    green = !purchased;
    // No next grade data, or data without a price, is shown as free.
    const auto *next =
        IWithGradeExtensions::GetNextGradeData(*building, *grades);
    const Shared::CommonData::Yal::Price &price =
        next != nullptr && next->Price ? *next->Price
                                       : Shared::CommonData::Yal::Price::Free();
    b.SetValuePrice(Shared::CommonData::Yal::ValuePrice(price), false);
  } else {
    isBuildButtonVisible = false;
    buildButton.SetVisible(false);
    return;
  }
  // The finished case sets no price, so its widgets are hidden here; otherwise the speed-up price
  // of a moment ago would stay on the button.
  for (auto &w : b.priceWidgets)
    w.SetPriceVisible(priced);
  const bool indicator =
      building->IsWaitingGradeUpCollect() ||
      IWithGradeExtensions::IsReadyForGradeUp(*building, false, false);
  HelperExtension::SetVisible(*buildButton.indicatorGroup, indicator);
  // A purchased building starts out blue; once IsReadyForGradeUp holds, it gets the mark and turns
  // green.
  if (indicator)
    green = true;
  PbwSetColours(
      buildButton,
      green ? UIColors::baseButtonBackGreen : UIColors::baseButtonBackBlue,
      green ? UIColors::baseButtonIconGreen : UIColors::baseButtonIconBlue);
  b.SetEnable(true);
  isBuildButtonVisible = true;
  buildButton.SetVisible(true);
}

void PlayerBaseWindow::RefreshActButton() {
  const BuildingItem *building = Fresh(_selectedItem);
  if (building == nullptr)
    return;
  ArvButtonWithPrices &b = *actButton.button;
  const auto *d = building->buildingItemDescription;
  b.SetCaption(d != nullptr ? HelperExtension::Localize(d->ButtonText)
                            : std::string());
  // This button never carries a price.
  for (auto &w : b.priceWidgets)
    w.SetPriceVisible(false);
  PbwSetColours(actButton, UIColors::baseButtonBackBlue,
             UIColors::baseButtonIconBlue);
  if (building->itemDescription != nullptr &&
      building->itemDescription->Icon()) {
    HelperExtension::SetSpriteWithTest(*actButton.iconImage,
                                       *building->itemDescription->Icon());
  }
  // Before the purchase the button stays visible but disabled, and a tap goes to
  // OnActDisabledClick, which names the building to be bought.
  b.SetEnable(BuildingExtensions::IsPurchased(*building, false));
  HelperExtension::SetVisible(
      *actButton.indicatorGroup,
      ItemsExtensions::IsNeedToShowNotification(*building));
  isActButtonVisible = true;
  actButton.SetVisible(true);
}

void PlayerBaseWindow::RefreshProcessButton() {
  const BuildingItem *building = Fresh(_selectedItem);
  ArvMeta::PlayerInventory *inventory = PbwInventory();
  bool visible = false;
  bool priced = false;
  // Filled only where priced becomes true, and read only then.
  Shared::CommonData::Yal::ValuePrice price;
  if (building != nullptr && inventory != nullptr &&
      building->IsWorkInProgress()) {
    if (building->ItemDescType() ==
        Shared::CommonData::ItemType::HeroBuildingId) {
      const auto *heroBuilding =
          dynamic_cast<const ArvMeta::Inventory::HeroBuildingItem *>(building);
      const ArvMeta::Inventory::HeroItem *hero = nullptr;
      if (heroBuilding != nullptr &&
          ArvMeta::HeroBuildingExtensions::TryGetHeroItem(*heroBuilding,
                                                          hero) &&
          hero != nullptr) {
        // The first match wins, grade before level. A running upgrade shows its price with the
        // speed-up caption, or hides the button if no price can be worked out. One waiting to be
        // collected shows the complete caption without a price.
        if (hero->IsGradingUp()) {
          visible = priced = PbwUpgradePrice(*hero, true, price);
        } else if (hero->IsWaitingGradeUpCollect()) {
          visible = true;
        } else if (hero->IsLevelingUp()) {
          visible = priced = PbwUpgradePrice(*hero, false, price);
        } else if (hero->IsWaitingLevelUpCollect()) {
          visible = true;
        }
      }
    } else if (building->ItemDescType() ==
               Shared::CommonData::ItemType::WeaponBuildingId) {
      const auto *weaponBuilding =
          dynamic_cast<const ArvMeta::Inventory::WeaponBuildingItem *>(
              building);
      ArvMeta::Inventory::WeaponItem *weapon = nullptr;
      // The optional id is tested before it is read, and an id no longer among the weapons leaves
      // the button hidden.
      if (weaponBuilding != nullptr && weaponBuilding->UpgradingItemId &&
          inventory->Weapons.TryGetValue(*weaponBuilding->UpgradingItemId,
                                         weapon) &&
          weapon != nullptr) {
        if (weapon->IsGradingUp()) {
          visible = priced = PbwUpgradePrice(*weapon, true, price);
        } else if (weapon->IsLevelingUp()) {
          visible = priced = PbwUpgradePrice(*weapon, false, price);
        }
      }
    }
  }
  isProcessButtonVisible = visible;
  processButton.SetVisible(visible);
  if (!visible)
    return;
  ArvButtonWithPrices &b = *processButton.button;
  b.SetCaption(priced ? _speedUpText : _completeText);
  if (priced)
    b.SetValuePrice(price, false);
  for (auto &w : b.priceWidgets)
    w.SetPriceVisible(priced);
  PbwSetColours(processButton, UIColors::baseButtonBackGreen,
             UIColors::baseButtonIconGreen);
  HelperExtension::SetVisible(*processButton.indicatorGroup, false);
}

// The shown building's own update redraws everything. Another item's update redoes only the build
// button and the row.
void PlayerBaseWindow::OnItemWasUpdated(const Item *, const Item *newItem) {
  if (newItem == nullptr)
    return;
  const bool isBuilding =
      dynamic_cast<const BuildingItem *>(newItem) != nullptr;
  if (_selectedItem.IsValid()) {
    if (newItem->ItemId == _selectedItem && isBuilding) {
      UpdateCellUI();
    } else if (newItem->ItemId != _selectedItem) {
      RefreshBuildButton();
      RefreshPanel();
    }
  }
  // A pending id whose item turns out not to be a building is dropped, so the end of the deselect
  // state does not try to show it.
  if (_nextSelectedItem.IsValid() && newItem->ItemId == _nextSelectedItem &&
      !isBuilding) {
    _nextSelectedItem = ItemID::Invalid;
  }
}

// Also callable from outside the window, so it makes its own checks for a playing state and a
// missing building.
void PlayerBaseWindow::OnActClick() {
  if (!CanClickButton())
    return;
  const BuildingItem *building = Fresh(_selectedItem);
  if (building == nullptr)
    return;
  // Weapon buildings get a message here instead of a window.
  if (building->ItemDescType() ==
      Shared::CommonData::ItemType::WeaponBuildingId) {
    Client::Hooks::MetaScreens().ShowInfoMessage(
        HelperExtension::Localize("window/feature_coming_soon"));
    return;
  }
  BuildingExtensions::OpenBuildingWindow(*building, false);
}

void PlayerBaseWindow::OnActDisabledClick() {
  if (!CanClickButton())
    return;
  const BuildingItem *building = Fresh(_selectedItem);
  if (building == nullptr)
    return;
  const std::string name =
      building->itemDescription != nullptr
          ? ItemsExtensions::GetLocalizedName(*building->itemDescription)
          : "";
  Client::Hooks::MetaScreens().ShowInfoMessage(Client::Hooks::ReplaceArgument(
      HelperExtension::Localize("tutorial/miss_buy_room"), 0, name));
}

void PlayerBaseWindow::OpenUpgradeWindow(const BuildingItem &building) {
  if (windowManager == nullptr)
    return;
  // The window may fail to open; Init runs only on one that did.
  if (auto *upgrade = windowManager->OpenExclusive<BuildingUpgradeWindow>(
          WindowList::BuildingUpgrade)) {
    upgrade->Init(building);
  }
}

// Follows the captions of RefreshBuildButton: collect a finished grade-up, pay to end a running
// one, otherwise open the upgrade window.
void PlayerBaseWindow::OnBuildClick() {
  const IWithGrades *grades = nullptr;
  const BuildingItem *building = PbwPressedBuilding(*this, grades);
  if (building == nullptr)
    return;
  if (building->IsWaitingGradeUpCollect()) {
    IWithGradeExtensions::TryCollectGradeUp(*building, *building);
    return;
  }
  if (building->State == Shared::ArvMeta::Items::BuildingItemState::GradingUp) {
    const auto price = ItemsExtensions::GetValuePrice(
        IWithGradeExtensions::GetGradeUpRemainingTime(*building, *grades));
    const ItemID id = building->ItemId;
    // The answer may come later, so the callback keeps the id, not the pointer, and looks the
    // building up again. If the grade-up has ended by itself in the meantime, IsGradingUp is false
    // and nothing is completed.
    ArvMeta::PriceExtensions::IsEnoughAsync(price, [this, id] {
      const BuildingItem *now = Fresh(id);
      const IWithGrades *g = now != nullptr ? PbwGradesOf(*now) : nullptr;
      if (g != nullptr && now->IsGradingUp())
        IWithGradeExtensions::ForceCompleteGradeUp(*now, *g);
    });
    return;
  }
  OpenUpgradeWindow(*building);
}

void PlayerBaseWindow::OnBuildDisabledClick() {
  const IWithGrades *grades = nullptr;
  const BuildingItem *building = PbwPressedBuilding(*this, grades);
  if (building == nullptr)
    return;
  if (!IWithGradeExtensions::IsMaxGrade(*building, *grades)) {
    OpenUpgradeWindow(*building);
    return;
  }
  const auto *d = building->itemDescription;
  const std::string name =
      d != nullptr ? ItemsExtensions::GetLocalizedName(*d) : std::string();
  // The type name is optional and falls back to an empty text.
  const std::string type =
      d != nullptr ? ItemsExtensions::GetLocalizedTypeName(*d).value_or("")
                   : std::string();
  // Puts the name into argument 0 and then the type into argument 1, for the header and the text
  // alike.
  auto fill = [&](const char *key) {
    return Client::Hooks::ReplaceArgument(
        Client::Hooks::ReplaceArgument(HelperExtension::Localize(key), 0, name),
        1, type);
  };
  Client::Hooks::MetaScreens().ShowAlert(
      fill("window/max_grade_header"), fill("window/max_grade_text"),
      HelperExtension::Localize("button/ok"));
}

void PlayerBaseWindow::OnRewardedVideoClick() {
  if (!CanClickButton())
    return;
  const BuildingItem *building = Fresh(_selectedItem);
  if (building == nullptr)
    return;
  Client::Hooks::RewardedVideoContext context;
  context.PlacementIndex = SPEEDUP_PLACEMENT_INDEX;
  // The building travels as an id, which stays usable if the inventory replaces the object while
  // the video plays.
  context.BuildingItemId = building->ItemId;
  IronSourceHelper::Instance().ShowRewardVideo(context, {});
}

} // namespace Client::UI
