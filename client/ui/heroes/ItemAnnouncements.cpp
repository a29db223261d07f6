/*
 * Runs three announcement windows for newly arrived items: a generic card, a ship and a weapon.
 * Constructors build the elements in code, Awake wires the buttons and Init fills in the item. The
 * weapon window stays open across several weapons: Init queues ids while one is on show, and
 * OnContinue takes the next from that queue or closes. While visible it listens to inventory
 * updates, so a deleted weapon moves it on and a hero change redraws the hero row. OnRelease
 * cancels image loads and resets what was shown, because the windows return to a pool and are used
 * again.
 */
#include "client/ui/heroes/ItemAnnouncements.h"

#include <algorithm>

#include "battle/common/descriptions/MetaRecords.h"
#include "client/app/inventory/EquipmentExtensions.h"
#include "client/app/inventory/HeroItemsExtensions.h"
#include "client/app/inventory/ItemsExtensions.h"
#include "client/app/hooks/MetaWindows.h"
#include "client/ui/framework/AnimationMachine.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/ArvWindowResourceHelper.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/ServiceWindows.h"
#include "client/ui/framework/Tooltips.h"
#include "client/ui/framework/UIColors.h"
#include "client/ui/framework/UITemplates.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/heroes/EquipmentCompareWindow.h"
#include "client/ui/heroes/RuneScreens.h"
#include "meta/items/CurrencyDescriptions.h"
#include "meta/items/EquipmentDescriptions.h"

namespace Client::UI {

using ArvMeta::EquipmentExtensions;
using ArvMeta::HeroItemsExtensions;
using ArvMeta::Inventory::HeroItem;
using ArvMeta::Inventory::ItemID;
using ArvMeta::Inventory::WeaponItem;

namespace {

// Looks the id up afresh in the current inventory and narrows the result to a weapon. Returns null
// both when the piece is gone and when the id belongs to other equipment, since dynamic_cast
// passes a null pointer through as null.
const WeaponItem* IaWeaponById(ItemID id) {
  return dynamic_cast<const WeaponItem*>(ItemIdExtensions::TryGetEquipmentItem(id));
}

// Owned heroes are keyed by item id, so finding one by description takes a scan; the first match
// wins. Null means the hero is not owned or no inventory is loaded, and callers use it as their
// ownership test.
const HeroItem* IaFirstOwnedHero(int16_t heroDescId) {
  ArvMeta::PlayerInventory* inventory = ArvMeta::RulesInventory();
  if (inventory == nullptr) return nullptr;
  for (const auto& entry : inventory->Heroes) {
    if (entry.second != nullptr && entry.second->HeroDescId == heroDescId) return entry.second;
  }
  return nullptr;
}

}  // namespace

// ---- NewItemWindow

NewItemWindow::NewItemWindow() : ArvBaseWindow("NewItemWindow") {
  UIElement& panel = UITemplates::Panel(root(), Vec2{900.0f, 900.0f}, UIColors::darkBlue);
  iconImage = &UITemplates::Image(panel, "icon", Vec2{0.5f, 0.25f}, Vec2{260.0f, 260.0f}, UIColors::white);
  smallText1Label = &UITemplates::Label(panel, "small1", Vec2{0.5f, 0.5f}, Vec2{800.0f, 40.0f}, 26);
  bigText1Label = &UITemplates::Label(panel, "big1", Vec2{0.5f, 0.57f}, Vec2{800.0f, 60.0f}, 40);
  smallText2Label = &UITemplates::Label(panel, "small2", Vec2{0.5f, 0.66f}, Vec2{800.0f, 40.0f}, 26);
  bigText2Label = &UITemplates::Label(panel, "big2", Vec2{0.5f, 0.73f}, Vec2{800.0f, 60.0f}, 40);
  continueButton = &UITemplates::Button(*this, panel, "continue", Vec2{0.5f, 0.9f}, UIColors::buttonGreen);
}

void NewItemWindow::Awake() {
  ArvBaseWindow::Awake();
  continueButton->onClick = [this] { OnContinueClick(); };
}

void NewItemWindow::Init(const std::string& iconPath, const std::string& text1, const std::string& text2,
                         const std::string& text3, const std::string& text4, const std::string& buttonText,
                         std::function<void()> onClose) {
  WindowResourceHelperExtensions::LoadSprite(*iconImage, iconPath);
  HelperExtension::SetText(smallText1Label, text1);
  HelperExtension::SetText(bigText1Label, text2);
  HelperExtension::SetText(smallText2Label, text3);
  HelperExtension::SetText(bigText2Label, text4);
  // An empty caption falls back to the general continue text, so callers pass one only when the
  // button should say something else.
  continueButton->SetCaption(buttonText.empty() ? HelperExtension::Localize("button/continue") : buttonText);
  // Kept until OnRelease instead of being tied to the button, so it also runs when the window is
  // released without a click.
  _onClose = std::move(onClose);
}

void NewItemWindow::OnContinueClick() { OnCloseClick(); }

void NewItemWindow::OnRelease() {
  // The action runs once the window is back in its pool: it may open
  // another one of the same id.
  std::function<void()> onClose = std::move(_onClose);
  // A moved-from std::function is left in an unspecified state, so this reset makes sure the next
  // use of the window starts without an action.
  _onClose = nullptr;
  WindowResourceHelperExtensions::CancelLoading(*iconImage);
  ArvBaseWindow::OnRelease();
  // Works on the local copy. If the action calls Init on this same object, the new _onClose it
  // stores survives, because nothing after this point touches the field.
  if (onClose) onClose();
}

// ---- NewShipWindow

NewShipWindow::NewShipWindow() : ArvBaseWindow("NewShipWindow") {
  UIElement& panel = UITemplates::Panel(root(), Vec2{900.0f, 800.0f}, UIColors::darkBlue);
  titleLabel = &UITemplates::Label(panel, "title", Vec2{0.5f, 0.08f}, Vec2{800.0f, 60.0f}, 44);
  shipImage = &UITemplates::Image(panel, "ship", Vec2{0.5f, 0.42f}, Vec2{600.0f, 400.0f}, UIColors::white);
  shipNameLabel = &UITemplates::Label(panel, "name", Vec2{0.5f, 0.75f}, Vec2{800.0f, 60.0f}, 36);
  continueButton = &UITemplates::Button(*this, panel, "continue", Vec2{0.5f, 0.9f}, UIColors::buttonGreen);
}

void NewShipWindow::Awake() {
  ArvBaseWindow::Awake();
  continueButton->onClick = [this] { OnContinue(); };
}

// Texts that do not depend on the ship are set each time the window is taken for use; Init adds
// the name and the picture.
void NewShipWindow::OnRetain() {
  ArvBaseWindow::OnRetain();
  HelperExtension::SetText(titleLabel, HelperExtension::Localize("window/new_ship_title"));
  continueButton->SetCaption(HelperExtension::Localize("button/collect"));
}

void NewShipWindow::Init(const Shared::CommonData::Yal::ShipItemDescription& ship) {
  HelperExtension::SetText(shipNameLabel, ArvMeta::ItemsExtensions::GetLocalizedName(ship));
  // The icon is optional; a ship without one passes an empty path to the loader.
  WindowResourceHelperExtensions::LoadSprite(*shipImage, ship.Icon().value_or(""));
}

void NewShipWindow::OnContinue() {
  if (windowManager != nullptr) windowManager->Close(this, false);
}

void NewShipWindow::OnRelease() {
  ArvBaseWindow::OnRelease();
  WindowResourceHelperExtensions::CancelLoading(*shipImage);
}

// ---- NewWeaponWindow

NewWeaponWindow::NewWeaponWindow() : ArvBaseWindow("NewWeaponWindow") {
  UIElement& panel = UITemplates::Panel(root(), Vec2{1400.0f, 950.0f}, UIColors::darkBlue);
  titleLabel = &UITemplates::Label(panel, "title", Vec2{0.5f, 0.06f}, Vec2{1200.0f, 60.0f}, 44);
  UIElement& icon = panel.AddChild("item");
  icon.SetFixed(Vec2{0.2f, 0.25f}, Vec2{200.0f, 200.0f});
  itemWidget = std::make_unique<ItemWithLevelWidget>(icon);
  weaponNameLabel = &UITemplates::Label(panel, "name", Vec2{0.2f, 0.42f}, Vec2{500.0f, 50.0f}, 34);
  classInfoButton = &UITemplates::Button(*this, panel, "classInfo", Vec2{0.2f, 0.52f}, UIColors::darkA);
  classIconMesh = &UITemplates::Image(classInfoButton->element(), "icon", Vec2{0.15f, 0.5f}, Vec2{50.0f, 50.0f}, UIColors::white);
  classLabel = &UITemplates::Label(classInfoButton->element(), "label", Vec2{0.6f, 0.5f}, Vec2{200.0f, 50.0f}, 26);
  parameterInfoButton = &UITemplates::Button(*this, panel, "parameterInfo", Vec2{0.2f, 0.64f}, UIColors::darkA);
  parameterIconMesh = &UITemplates::Image(parameterInfoButton->element(), "icon", Vec2{0.1f, 0.5f}, Vec2{50.0f, 50.0f}, UIColors::white);
  parameterTextLabel = &UITemplates::Label(parameterInfoButton->element(), "text", Vec2{0.45f, 0.5f}, Vec2{150.0f, 50.0f}, 24);
  parameterValueLabel = &UITemplates::Label(parameterInfoButton->element(), "value", Vec2{0.85f, 0.5f}, Vec2{100.0f, 50.0f}, 26);
  screenshotImage = &UITemplates::Image(panel, "screenshot", Vec2{0.68f, 0.35f}, Vec2{800.0f, 450.0f}, UIColors::white);
  // The model stands before the screenshot.
  previewRoot = &panel.AddChild("preview");
  previewRoot->SetFixed(Vec2{0.68f, 0.35f}, Vec2{400.0f, 300.0f});
  // Keeps the model's area from catching pointer input meant for what lies behind it.
  previewRoot->raycastTarget = false;
  heroesLabel = &UITemplates::Label(panel, "heroesTitle", Vec2{0.68f, 0.66f}, Vec2{800.0f, 40.0f}, 28);
  UIElement& heroes = panel.AddChild("heroes");
  heroes.SetFixed(Vec2{0.68f, 0.76f}, Vec2{800.0f, 130.0f});
  for (int32_t i = 0; i < HERO_ELEMENTS; ++i) {
    HeroElement e;
    // Gives centres at 0.1, 0.3, 0.5, 0.7 and 0.9 of the row: equal steps with half a step at both
    // ends. The spacing fits HERO_ELEMENTS of 5; a sixth slot would land at 1.1, outside the row.
    const Vec2 at{0.1f + 0.2f * static_cast<float>(i), 0.5f};
    e.button = &UITemplates::Button(*this, heroes, "hero" + std::to_string(i), at, UIColors::darkA);
    e.button->element().SetFixed(at, Vec2{120.0f, 120.0f});
    e.iconImage = &UITemplates::Image(e.button->element(), "icon", Vec2{0.5f, 0.5f}, Vec2{110.0f, 110.0f}, UIColors::white);
    // The icon covers 110 of the button's 120 units, so it has to let clicks through to the button
    // beneath.
    e.iconImage->raycastTarget = false;
    e.indicator = &UITemplates::Image(e.button->element(), "better", Vec2{0.9f, 0.1f}, Vec2{30.0f, 30.0f}, UIColors::green);
    e.indicator->raycastTarget = false;
    heroesElements.push_back(e);
  }
  continueButton = &UITemplates::Button(*this, panel, "continue", Vec2{0.5f, 0.92f}, UIColors::buttonGreen);
}

// Covers destruction while the window is still subscribed. The handler captures this, so leaving
// it registered would let a later inventory event call into a dead object.
NewWeaponWindow::~NewWeaponWindow() {
  if (mSubscribed) {
    if (ArvMeta::PlayerInventory* inventory = ArvMeta::RulesInventory()) inventory->InventoryWasUpdated.Remove(mUpdates);
  }
}

void NewWeaponWindow::Awake() {
  ArvBaseWindow::Awake();
  classInfoButton->onClick = [this] { OnClassInfoClick(); };
  parameterInfoButton->onClick = [this] { OnRpgParameterInfoClick(); };
  continueButton->onClick = [this] { OnContinue(); };
  for (size_t i = 0; i < heroesElements.size(); ++i) {
    // Captures the slot index, not a hero: RefreshHeroes may put another hero into the slot, and
    // OnHeroClick resolves the index when the click happens.
    heroesElements[i].button->onClick = [this, i] { OnHeroClick(static_cast<int32_t>(i)); };
  }
}

void NewWeaponWindow::OnShow() {
  ArvBaseWindow::OnShow();
  HelperExtension::SetText(titleLabel, HelperExtension::Localize("window/new_weapon_title"));
  HelperExtension::SetText(heroesLabel, HelperExtension::Localize("window/heroes_for_equipment"));
  continueButton->SetCaption(HelperExtension::Localize("button/collect"));
  // The flag keeps a repeated OnShow from adding a second handler and losing the first one's
  // token. Without an inventory nothing is added, and a later OnShow tries again.
  if (ArvMeta::PlayerInventory* inventory = ArvMeta::RulesInventory(); inventory != nullptr && !mSubscribed) {
    mUpdates = inventory->InventoryWasUpdated.Add(
        [this](const std::vector<ArvMeta::UpdatedItem>& updated) { OnInventoryWasUpdated(updated); });
    mSubscribed = true;
  }
}

void NewWeaponWindow::OnHide() {
  if (mSubscribed) {
    if (ArvMeta::PlayerInventory* inventory = ArvMeta::RulesInventory()) inventory->InventoryWasUpdated.Remove(mUpdates);
    // Lets the next OnShow subscribe again and keeps the destructor from removing the same token
    // twice.
    mSubscribed = false;
  }
  ArvBaseWindow::OnHide();
}

void NewWeaponWindow::OnRelease() {
  _heroesItemDescriptionId.clear();
  // Lets the next Init show its weapon at once; while this is true Init does nothing but queue.
  _isShowing = false;
  mWeaponItemId = ItemID::Invalid;
  _weaponItemDescription = nullptr;
  ClearPreview();
  ArvBaseWindow::OnRelease();
  for (HeroElement& e : heroesElements) WindowResourceHelperExtensions::CancelLoading(*e.iconImage);
  WindowResourceHelperExtensions::CancelLoading(*classIconMesh);
  WindowResourceHelperExtensions::CancelLoading(*parameterIconMesh);
}

void NewWeaponWindow::Init(const WeaponItem& weaponItem) {
  // A weapon on show is not replaced by a newcomer, which waits as an id. Three Init calls in a
  // row show the first weapon and leave two queued.
  if (_isShowing) {
    _itemsQueue.push_back(weaponItem.ItemId);
    return;
  }
  _isShowing = true;
  SetWeaponItem(weaponItem);
}

void NewWeaponWindow::SetWeaponItem(const WeaponItem& weaponItem) {
  // Must precede the call below: RefreshHeroes, reached through it, looks the weapon up by this id
  // to decide which heroes get the better mark.
  mWeaponItemId = weaponItem.ItemId;
  SetWeaponItemDescription(weaponItem);
}

// Redraws the whole window for one weapon. Missing descriptions take the clearing branches,
// because the elements still hold the previous weapon's content when the queue advances.
void NewWeaponWindow::SetWeaponItemDescription(const WeaponItem& weapon) {
  _weaponItemDescription = weapon.weaponItemDescription;
  itemWidget->InitWithItem(weapon, false);
  const auto* d = weapon.equipmentItemDescription;
  HelperExtension::SetText(weaponNameLabel, d != nullptr ? ArvMeta::ItemsExtensions::GetLocalizedName(*d) : std::string());
  const auto* cls = d != nullptr ? EquipmentExtensions::GetHeroClassDescription(*d) : nullptr;
  if (cls != nullptr) {
    WindowResourceHelperExtensions::LoadMesh(*classIconMesh, cls->Icon);
    HelperExtension::SetText(classLabel, HelperExtension::Localize(cls->Name));
  } else {
    WindowResourceHelperExtensions::CancelLoading(*classIconMesh);
    HelperExtension::Clear(classLabel);
  }
  const auto* main = d != nullptr ? EquipmentExtensions::GetMainRpgParameterDescription(*d) : nullptr;
  if (main != nullptr) {
    // The value is computed from the weapon instance, while the name and icon come from the
    // parameter's description.
    HelperExtension::SetText(parameterValueLabel, RuneTexts::Value(main, EquipmentExtensions::GetRpgParam(weapon, main->Id)));
    WindowResourceHelperExtensions::LoadMesh(*parameterIconMesh, main->Icon);
    HelperExtension::SetText(parameterTextLabel, HelperExtension::Localize(main->Name));
  } else {
    HelperExtension::Clear(parameterValueLabel);
    WindowResourceHelperExtensions::CancelLoading(*parameterIconMesh);
    HelperExtension::Clear(parameterTextLabel);
  }
  // Takes down the previous weapon's model before another is created under the same previewRoot;
  // otherwise the two could stand there together.
  ClearPreview();
  if (_weaponItemDescription != nullptr) {
    // A weapon without a preview asset shows its screenshot alone.
    if (const std::optional<PreviewWeaponTemplate> source = PreviewTemplates::GetWeaponPreview(*_weaponItemDescription)) {
      mPreview = PreviewWeaponBehaviour::Create(*previewRoot, *source);
    }
    if (!_weaponItemDescription->Screenshot.empty()) {
      WindowResourceHelperExtensions::LoadSprite(*screenshotImage, _weaponItemDescription->Screenshot);
    }
  }
  RefreshHeroes();
  // Weapons reached through the queue are marked here as well, since they pass through this
  // method; those skipped by OnContinue are not.
  if (_weaponItemDescription != nullptr) ArvMeta::WeaponItemsExtensions::MarkAsShown(*_weaponItemDescription);
}

void NewWeaponWindow::ClearPreview() {
  // The pointer is emptied after Destroy, so calling this again, as OnRelease does after a weapon
  // without a preview, leaves the model part alone.
  if (mPreview) {
    mPreview->Destroy();
    mPreview.reset();
  }
  WindowResourceHelperExtensions::CancelLoading(*screenshotImage);
}

// Fills the slots from the front with heroes who can equip the weapon, in the database's order,
// and hides the rest. Entry n of _heroesItemDescriptionId belongs to slot n: with three suitable
// heroes the list holds three ids, and slots 3 and 4 are hidden.
void NewWeaponWindow::RefreshHeroes() {
  _heroesItemDescriptionId.clear();
  const auto* db = ArvMeta::RulesDatabase();
  // Null once the weapon is gone. The slots are still filled from the description, but none gets
  // the better mark.
  const WeaponItem* weapon = IaWeaponById(mWeaponItemId);
  size_t filled = 0;
  if (db != nullptr && _weaponItemDescription != nullptr) {
    for (const auto& entry : db->Heroes) {
      // Suitable heroes beyond the number of slots are left out.
      if (filled >= heroesElements.size()) break;
      const auto* hero = entry.second;
      if (hero == nullptr || !HeroItemsExtensions::CanEquip(*hero, *_weaponItemDescription, false)) continue;
      HeroElement& e = heroesElements[filled++];
      _heroesItemDescriptionId.push_back(hero->Id);
      const HeroItem* owned = IaFirstOwnedHero(hero->Id);
      // An owned hero supplies the icon from its own item; for others the description alone
      // provides it, and the tint below is the dimmed one.
      WindowResourceHelperExtensions::LoadSprite(*e.iconImage, owned != nullptr ? HeroItemsExtensions::GetHeroSmallIcon(*owned)
                                                                               : HeroItemsExtensions::GetHeroSmallIcon(*hero, nullptr));
      e.iconImage->color = owned != nullptr ? enabledHeroIconColor : disabledHeroIconColor;
      HelperExtension::SetVisible(*e.indicator,
                                  owned != nullptr && weapon != nullptr && HeroItemsExtensions::IsBetterThenCurrent(*owned, *weapon));
      e.button->SetVisible(true);
    }
  }
  for (size_t i = filled; i < heroesElements.size(); ++i) {
    WindowResourceHelperExtensions::CancelLoading(*heroesElements[i].iconImage);
    HelperExtension::SetVisible(*heroesElements[i].indicator, false);
    heroesElements[i].button->SetVisible(false);
  }
}

// Gathers hero changes into one flag, so a batch with several of them redraws the row once, after
// the loop.
void NewWeaponWindow::OnInventoryWasUpdated(const std::vector<ArvMeta::UpdatedItem>& updatedItems) {
  bool heroes = false;
  for (const auto& u : updatedItems) {
    if (u.itemDescriptionType == Shared::CommonData::Yal::ItemType::HeroId) {
      heroes = true;
    } else if (mWeaponItemId.IsValid() && u.itemId == mWeaponItemId) {
      if (u.isDeleting) {
        mWeaponItemId = ItemID::Invalid;
        // Shows the next queued weapon or closes. The return must follow at once: mWeaponItemId
        // may now name the next weapon, whose hero row has just been rebuilt.
        OnContinue();
        return;
      }
      // The entry no longer holds a weapon. The window stays up, and with the id cleared a hero
      // click reports the piece as deconstructed.
      if (dynamic_cast<const WeaponItem*>(u.newItem) == nullptr) mWeaponItemId = ItemID::Invalid;
    }
  }
  if (heroes) RefreshHeroes();
}

// Advances the queue. With ids 12, 15 and 18 waiting and 12 no longer owned, 12 is dropped, 15 is
// shown and 18 remains. The window closes when no queued id resolves.
void NewWeaponWindow::OnContinue() {
  // Weapons deconstructed while queued are skipped.
  while (!_itemsQueue.empty()) {
    const WeaponItem* next = IaWeaponById(_itemsQueue.front());
    // Removed before the null check, so an id that no longer resolves cannot stall the loop.
    _itemsQueue.pop_front();
    if (next == nullptr) continue;
    SetWeaponItem(*next);
    // The window is not closed and reopened between two weapons, so the enabled state has to be
    // replayed explicitly.
    Machine().PlayByTag(AnimationMachineStateTag::OnEnabled, 0.0f);
    return;
  }
  if (windowManager != nullptr) windowManager->Close(this, false);
}

void NewWeaponWindow::OnClassInfoClick() {
  // Uses the description, not the item id, so the tooltip still opens after the weapon itself has
  // left the inventory.
  if (_weaponItemDescription == nullptr) return;
  if (const auto* cls = EquipmentExtensions::GetHeroClassDescription(*_weaponItemDescription)) BaseTooltipWindow::Show(*cls);
}

void NewWeaponWindow::OnRpgParameterInfoClick() {
  if (_weaponItemDescription == nullptr) return;
  const auto* main = EquipmentExtensions::GetMainRpgParameterDescription(*_weaponItemDescription);
  if (main == nullptr) return;
  CommonTooltipWindow::Show(main->Icon, HelperExtension::Localize(main->Name), std::string(), -1, -1,
                            HelperExtension::Localize(main->Description));
}

void NewWeaponWindow::OnHeroClick(int32_t heroIndex) {
  if (Client::Hooks::WindowStack().IsTutorialRunning()) return;
  // Looked up on each click, as the weapon can vanish while the window is open. An id cleared by
  // OnInventoryWasUpdated also ends here, since the lookup rejects invalid ids.
  const auto* equipment = ItemIdExtensions::TryGetEquipmentItem(mWeaponItemId);
  if (equipment == nullptr) {
    InfoPanelWindow::ShowMessage(HelperExtension::Localize("window/equipment_already_deconstructed"));
    return;
  }
  // Keeps the index within the ids gathered by the latest RefreshHeroes, which can be fewer than
  // the slots.
  if (heroIndex < 0 || static_cast<size_t>(heroIndex) >= _heroesItemDescriptionId.size()) return;
  const int16_t heroDescId = _heroesItemDescriptionId[static_cast<size_t>(heroIndex)];
  if (const HeroItem* hero = IaFirstOwnedHero(heroDescId)) {
    if (HeroItemsExtensions::IsEquipped(*hero, equipment->ItemId)) {
      InfoPanelWindow::ShowMessage(HelperExtension::Localize("window/already_equipped"));
      return;
    }
    ArvWindowManager* m = ArvWindowManager::Instance();
    if (auto* w = m != nullptr ? m->Get<EquipmentCompareWindow>(WindowList::EquipmentCompare) : nullptr) {
      // The content goes in before ProcessOpen, so the comparison is filled when the window opens.
      // Without a manager or window the click has no effect.
      w->Init(*equipment, hero, true);
      m->ProcessOpen(w);
    }
    return;
  }
  // Reached when the hero is not owned: there is no equipment to compare with, so a message naming
  // the hero appears instead.
  const auto* db = ArvMeta::RulesDatabase();
  const Shared::CommonData::Yal::HeroItemDescription* description = nullptr;
  std::string name;
  if (db != nullptr && db->Heroes.TryGetValue(heroDescId, description) && description != nullptr) {
    name = ArvMeta::ItemsExtensions::GetLocalizedName(*description);
  }
  std::string text = HelperExtension::Localize("window/task_item_requirement_header");
  const size_t at = text.find("{0}");
  // Replaces the marker's three characters, first occurrence only. If the database lacks the hero,
  // the name is empty and the marker just disappears.
  if (at != std::string::npos) text.replace(at, 3, name);
  InfoPanelWindow::ShowMessage(text);
}

}  // namespace Client::UI
