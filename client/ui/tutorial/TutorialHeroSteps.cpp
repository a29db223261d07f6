// The steps of the hero screens and the rooms that improve heroes: an item
// into an empty slot, the runes room and the hero training room; and the
// character panel's controls the hero steps point at.

#include <memory>
#include <string>

#include "client/app/inventory/HeroItemsExtensions.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/ui/base/PlayerBase.h"
#include "client/ui/framework/ArvButton.h"
#include "client/ui/framework/TopPanelWindow.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/heroes/CharacterSelectWindow.h"
#include "client/ui/heroes/EquipmentCompareWindow.h"
#include "client/ui/heroes/EquipmentWindow.h"
#include "client/ui/tutorial/ConfigurableTutorial.h"
#include "client/ui/tutorial/TutorialAssets.h"
#include "client/ui/tutorial/TutorialSteps.h"
#include "client/ui/tutorial/TutorialStepsShared.h"

namespace Client::UI {

using Status = TutorialRoutine::Status;

// A CharacterSelectWindow answers from its own members, and a button it has not built gives null
// with no try by path. Any other window is searched by element path.
UIElement* TutPanelControl(ArvBaseWindow& window, TutPanelButton button) {
  if (auto* heroes = dynamic_cast<CharacterSelectWindow*>(&window)) {
    const CharacterPanelWidget& panel = heroes->characterPanelWidget;
    // Whatever is neither AutoEquip nor LevelUp falls through to the battle button, here and in
    // the path version below, so a new TutPanelButton value needs a branch in both.
    ArvButton* b = button == TutPanelButton::AutoEquip ? panel.autoEquipButton
                   : button == TutPanelButton::LevelUp ? panel.heroLevelUpButton
                                                       : panel.battleButton;
    return b != nullptr ? &b->element() : nullptr;
  }
  const char* path = button == TutPanelButton::AutoEquip ? "panel/autoEquip"
                     : button == TutPanelButton::LevelUp ? "panel/levelUp"
                                                         : "panel/battle";
  return window.root().Find(path);
}

UIElement* TutPanelSlot(ArvBaseWindow& window, int16_t equipmentTypeId) {
  if (auto* heroes = dynamic_cast<CharacterSelectWindow*>(&window)) {
    HeroEquipmentSlot* slot = heroes->characterPanelWidget.SlotOf(equipmentTypeId);
    return slot != nullptr && slot->button != nullptr ? &slot->button->element() : nullptr;
  }
  // The path version knows slots 1 to 6: type 3 gives "panel/equipment/slot3", while 0 and 7 give
  // null. The real window leaves that decision to SlotOf.
  if (equipmentTypeId < 1 || equipmentTypeId > 6) return nullptr;
  return window.root().Find("panel/equipment/slot" + std::to_string(equipmentTypeId));
}

namespace {

CharacterSelectWindow* HsHeroes() {
  ArvWindowManager* m = TutManager();
  return m != nullptr ? m->SearchWindow<CharacterSelectWindow>(WindowList::CharacterSelectWindow) : nullptr;
}

// The way back out of the heroes screen: the main menu's top panel back
// button when it has one, else the heroes screen's own back button.
UIElement* HsBackButton() {
  ArvWindowManager* m = TutManager();
  if (m == nullptr) return nullptr;
  ArvBaseWindow* menu = m->SearchWindow(WindowList::MainMenuWindow);
  // The chain is tested link by link, since the menu may have no top panel and the panel no back
  // button; either case falls back to the heroes screen.
  if (menu != nullptr && menu->topPanel != nullptr && menu->topPanel->backButton != nullptr) {
    return &menu->topPanel->backButton->element();
  }
  // A heroes screen without a close button gives null here and does not go on to the search below.
  if (CharacterSelectWindow* heroes = HsHeroes()) {
    return heroes->closeButton != nullptr ? &heroes->closeButton->element() : nullptr;
  }
  // Reached when HsHeroes finds nothing; whatever window is open under that id is then searched
  // for an element named "close".
  ArvBaseWindow* other = m->SearchWindow(WindowList::CharacterSelectWindow);
  return other != nullptr ? other->root().Find("close") : nullptr;
}

// Null without an inventory or a runes building. Nothing is cached, so each call sees the
// inventory as it is at that moment.
const ArvMeta::Inventory::BuildingItem* HsRunesBuilding() {
  ArvMeta::PlayerInventory* inventory = TutInventory();
  return inventory != nullptr ? inventory->RunesBuildingItem : nullptr;
}

const ArvMeta::Inventory::BuildingItem* HsHeroBuilding() {
  ArvMeta::PlayerInventory* inventory = TutInventory();
  return inventory != nullptr ? inventory->HeroBuildingItem : nullptr;
}

}  // namespace

// ---- an item into an empty slot

UIElement* EquipItemTutorialStep::GetTransform(ArvBaseWindow& panel) const { return TutPanelSlot(panel, equipItemType); }

TutorialRoutine EquipItemTutorialStep::Execute() {
  TutorialRoutine r;
  r.Append(ReachCharacterSelect(selectedHeroDescriptionId, false));
  // Only a hero with the slot empty and the item owned is led on; a Break
  // of this block goes to the end.
  TutorialRoutine equip;
  // Three cases leave the block here: no selected hero, a slot that already holds an item, and no
  // owned item with the wanted description id.
  equip.Then([this] {
    CharacterSelectWindow* heroes = HsHeroes();
    const auto* hero = heroes != nullptr ? heroes->SelectedHeroItem() : nullptr;
    if (hero == nullptr || ArvMeta::HeroItemsExtensions::TryGetEquippedItem(*hero, equipItemType) != nullptr) {
      return Status::Break;
    }
    ArvMeta::PlayerInventory* inventory = TutInventory();
    // Reset first, so an id found in an earlier run cannot pass the IsValid test below when the
    // item is no longer owned.
    mItem = Shared::ArvMeta::Items::ItemID(Shared::ArvMeta::Items::ItemID::InvalidRaw);
    if (inventory != nullptr) {
      // Takes the first match, so with several copies of the item the step settles on one id, and
      // the popup is later searched for exactly that copy.
      for (const auto& [id, item] : inventory->Items) {
        if (item != nullptr && item->DescId == equipItemId) {
          mItem = id;
          break;
        }
      }
    }
    return mItem.IsValid() ? Status::Next : Status::Break;
  });
  equip.Append(Statistics(true));
  // Brings the panel to its first tab, so the pointer that follows does not depend on the tab the
  // player left open.
  equip.Do([] {
    CharacterSelectWindow* heroes = HsHeroes();
    if (heroes != nullptr && heroes->characterPanelWidget.tabsButtonsGroup != nullptr) {
      heroes->characterPanelWidget.tabsButtonsGroup->ForceSelect(0, true, true);
    }
  });
  // The slot is looked up when the routine gets here, but the label is put together now from
  // equipItemType: type 3 reads "slot for equipment type 3".
  equip.Append(PointAtFound(
      WindowList::CharacterSelectWindow, [this](ArvBaseWindow& w) { return GetTransform(w); },
      "slot for equipment type " + std::to_string(equipItemType), missclickOnEquipSlot));
  equip.Append(WaitForWindow(WindowList::EquipmentSelectionPopup, true));
  equip.Append(OpenWindow(WindowList::EquipmentSelectionPopup));
  // The entry depends on mItem, which is set only while the routine runs, so it is fetched here
  // and not when the routine is built.
  equip.Then([this] {
    ArvWindowManager* m = TutManager();
    auto* popup = m != nullptr ? m->SearchWindow<EquipmentSelectionPopup>(WindowList::EquipmentSelectionPopup) : nullptr;
    EquipmentScrollItem* entry = popup != nullptr ? popup->SearchItem(mItem) : nullptr;
    // Not listed for this hero: nothing to point at.
    if (entry == nullptr) return Status::Break;
    BlockingWindow(&entry->RectTransform(), missclickOnEquipItem);
    return Status::Next;
  });
  equip.Append(WaitForWindow(WindowList::EquipmentCompare, true));
  equip.Append(OpenWindow(WindowList::EquipmentCompare));
  // The button comes from the real compare window's member, or from the path "panel/exchange" when
  // the window is of another class.
  equip.Append(PointAtFound(
      WindowList::EquipmentCompare,
      [](ArvBaseWindow& w) -> UIElement* {
        if (auto* compare = dynamic_cast<EquipmentCompareWindow*>(&w)) {
          return compare->exchangeButton != nullptr ? &compare->exchangeButton->element() : nullptr;
        }
        return w.root().Find("panel/exchange");
      },
      "equip button", missclickOnEquipButton));
  // The closing of the compare window is the signal to lead the player back.
  equip.Append(WaitForWindow(WindowList::EquipmentCompare, false));
  // A missing back button fails the step with a message, whereas an unlisted item merely leaves
  // the block. The button is looked up this late because it depends on which windows are open now.
  equip.Then([this] {
    UIElement* back = HsBackButton();
    if (back == nullptr) return Fail("no way back from the heroes screen");
    BlockingWindow(back, missclickBackFromWeaponRoom);
    return Status::Next;
  });
  // The block ends once the heroes screen has closed; the pointer on the back button is removed
  // after the block.
  equip.Append(WaitForWindow(WindowList::CharacterSelectWindow, false));
  r.Append(std::move(equip));
  // Also when the item was not listed: no pointer is left over the screen.
  r.Append(CloseBlockingWindow()).Append(Statistics(false)).Append(EndStep());
  return r;
}

// Two numbers steer the step: equipItemType picks the slot, and equipItemId is compared with the
// DescId of owned items. Both are 16-bit, so a larger number refuses the asset.
bool EquipItemTutorialStep::Read(TutorialAssetReader& reader) {
  return reader.String("missclickGoToCharacterSelectWindow", missclickGoToCharacterSelectWindow) &&
         reader.Int16("selectedHeroDescriptionId", selectedHeroDescriptionId) &&
         reader.String("missclickOnSelectCharacter", missclickOnSelectCharacter) &&
         reader.String("missclickOnEquipSlot", missclickOnEquipSlot) && reader.Int16("equipItemType", equipItemType) &&
         reader.Int16("equipItemId", equipItemId) && reader.String("missclickOnEquipItem", missclickOnEquipItem) &&
         reader.String("missclickOnEquipButton", missclickOnEquipButton) &&
         reader.String("missclickBackFromWeaponRoom", missclickBackFromWeaponRoom);
}

// ---- the runes room

TutorialRoutine RuneTutorialStep::Execute() {
  TutorialRoutine r;
  r.Append(LobbyOpening(waitWindows, false));
  r.Do([] { CloseAllFullscreenWindows(); });
  // The base has to be there before its window is opened on the runes building and the camera is
  // moved.
  r.Append(WaitForBase());
  r.Append(BaseWindowOn(HsRunesBuilding, "runes building", true));
  // Moving the camera is optional: if the loader, its manager or the building is missing, the move
  // is skipped and the step goes on to the dialog.
  r.Do([] {
    PlayerBaseLoader* loader = PlayerBaseLoader::Current();
    const auto* building = HsRunesBuilding();
    if (loader != nullptr && loader->Manager() != nullptr && building != nullptr) {
      loader->Manager()->FocusCamera(building->DescId, false);
    }
  });
  r.Append(Statistics(true)).Append(WaitForDialog(introDialog));
  r.Append(PointAt(WindowList::PlayerBaseWindow, TUT_BASE_ACT, missclickEnterRoom));
  r.Append(WaitForWindow(WindowList::SecondRunesWindow, true));
  // The pointer goes away once the runes window is open, so it does not lie over the explaining
  // dialog.
  r.Append(CloseBlockingWindow()).Append(WaitForDialog(explainDialog));
  r.Append(Statistics(false)).Append(EndStep());
  return r;
}

// Both dialogs may be absent from the asset; Dialog then leaves them empty without an error.
bool RuneTutorialStep::Read(TutorialAssetReader& reader) {
  return reader.WindowIds("waitWindows", waitWindows) && reader.Dialog("introDialog", introDialog) &&
         reader.String("missclickEnterRoom", missclickEnterRoom) && reader.Dialog("explainDialog", explainDialog);
}

// ---- the hero training room

TutorialRoutine TrainingRoomTutorialStep::Execute() {
  TutorialRoutine r;
  r.Append(Statistics(false)).Append(BlockInput(false)).Append(WaitForLobby());
  // Full-screen windows are closed before the base window is opened, so none of them covers the
  // button pointed at.
  r.Do([] { CloseAllFullscreenWindows(); });
  r.Append(BaseWindowOn(HsHeroBuilding, "hero building", false));
  r.WaitRealtime(_wait);
  r.Append(Statistics(true)).Append(PointAt(WindowList::PlayerBaseWindow, TUT_BASE_ACT, missclickOnEnterHeroRoom));
  r.Append(EndStep());
  return r;
}

// Just one field of its own; skippable and sendStatistics have already been read by LoadStep.
bool TrainingRoomTutorialStep::Read(TutorialAssetReader& reader) {
  return reader.String("missclickOnEnterHeroRoom", missclickOnEnterHeroRoom);
}

}  // namespace Client::UI
