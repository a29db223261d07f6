/*
 * Draws the hero screen: a list of heroes beside a panel for the chosen one, in a hero view for
 * upgrades and, when a precombat mode is set, a battle view that starts the fight. An Init call
 * stores what to show, OnShow resolves it to a hero, and ForceSelectCharacter stores the
 * selection, refreshes the panel through ProcessCharacterSelection and then redraws the list. The
 * selection is held as ids and looked up in the current inventory on use, since inventory updates
 * resort and reselect. Modes come from a registry of callbacks by name, whose story entry reads a
 * shared mission uid.
 */
#include "client/ui/heroes/CharacterSelectWindow.h"

#include <algorithm>

#include "client/ui/heroes/CharacterSelectRpgWidget.h"
#include "client/ui/heroes/CharacterSkinsWidget.h"
#include "client/ui/heroes/EquipmentCompareWindow.h"
#include "client/ui/heroes/HeroAnnouncements.h"
#include "client/ui/heroes/HeroUpgradePopup.h"
#include "client/ui/heroes/ShipsWindow.h"
#include "client/ui/heroes/UnitPreview.h"
#include "client/ui/heroes/WhereToFindWindows.h"
#include "client/ui/rewards/RewardWindows.h"
#include "client/app/inventory/PriceExtensions.h"
#include "client/app/text/StringBuilder.h"
#include "client/ui/framework/WindowList.h"
#include "core/text/Utf16.h"
#include "meta/buildings/BuildingDescriptions.h"
#include "meta/items/CurrencyDescriptions.h"

#include "client/app/core/CoreLoopData.h"
#include "client/app/inventory/HeroItemsExtensions.h"
#include "client/app/inventory/HeroRpgParametersProvider.h"
#include "client/app/inventory/IWithLevelExtensions.h"
#include "client/app/inventory/ItemsExtensions.h"
#include "client/app/inventory/BuildingExtensions.h"
#include "client/app/inventory/RequirementsExtensions.h"
#include "client/app/inventory/StoryMissionsBuildingExtensions.h"
#include "meta/missions/StoryMissionDescriptions.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/ArvWindowResourceHelper.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/ServiceWindows.h"
#include "client/ui/framework/TopPanelWindow.h"
#include "client/ui/framework/UIColors.h"
#include "client/ui/framework/LayoutBinder.h"
#include "client/ui/framework/LayoutWidgets.h"
#include "client/ui/framework/UITemplates.h"
#include "client/ui/framework/WindowLayouts.h"
#include "client/ui/framework/WindowCatalogue.h"
#include "core/Numeric.h"
#include "battle/common/descriptions/MetaRecords.h"
#include "log/Log.h"
#include "meta/database/ItemsConstants.h"
#include "meta/items/HeroDescriptions.h"

namespace Client::UI {

using ArvMeta::Inventory::HeroItem;
using ArvMeta::Inventory::ItemID;
using Shared::CommonData::Yal::HeroItemDescription;

namespace {

// A static inside the function exists from the first call on, so a mode can be registered at any
// point of start-up. Map nodes do not move, so a pointer from Find stays good while other names
// come and go, until its own name is erased.
std::map<std::string, PrecombatMode>& Modes() {
  static std::map<std::string, PrecombatMode> modes;
  return modes;
}

// Null while there is no inventory, so the callers test it before use.
ArvMeta::PlayerInventory* HeroesInventory() {
  return Client::CoreLoop::CoreLoopData::CurrentInventory();
}

// A linear search where the first match wins: with two heroes of one description, the one met
// first in the inventory stands for both. Null means the hero is not owned, which the cells and
// the panel show differently.
const HeroItem* OwnedHeroOf(int16_t heroDescId) {
  ArvMeta::PlayerInventory* inventory = HeroesInventory();
  if (inventory == nullptr) return nullptr;
  for (const auto& entry : inventory->Heroes) {
    // By the item description: a hero's unit (HeroDescId) is another id.
    if (entry.second != nullptr && entry.second->DescId == heroDescId) return entry.second;
  }
  return nullptr;
}

// Turns a kept id back into a hero, or null when the id is invalid or the hero is gone. Code that
// runs later, such as a dialog's callback, keeps the id and calls this again instead of holding
// the pointer.
const HeroItem* HeroById(ItemID id) {
  ArvMeta::PlayerInventory* inventory = HeroesInventory();
  HeroItem* hero = nullptr;
  if (inventory == nullptr || !id.IsValid() || !inventory->Heroes.TryGetValue(id, hero)) return nullptr;
  return hero;
}

// Reads the power stored in the inventory and computes nothing. A hero without a stored power
// counts as 0, so it is below any positive recommended power.
float CachedPower(const HeroItem& hero) {
  ArvMeta::PlayerInventory* inventory = HeroesInventory();
  float power = 0.0f;
  if (inventory != nullptr) inventory->HeroItemIdToPower.TryGetValue(hero.ItemId, power);
  return power;
}

// The story row reads the mission the window was last set up with.
std::string& StoryMissionUid() {
  static std::string uid;
  return uid;
}

// Needs the inventory, its story record and that record's description; with any of them absent the
// answer is null, and the story row then reports a recommended power of 0.
const Shared::CommonData::Yal::StoryMission* StoryMissionDescription(const std::string& uid) {
  ArvMeta::PlayerInventory* inventory = HeroesInventory();
  if (inventory == nullptr || inventory->StoryMissions == nullptr ||
      inventory->StoryMissions->storyMissionsBuildingItemDescription == nullptr) {
    return nullptr;
  }
  return ArvMeta::StoryMissionsBuildingExtensions::GetStoryMissionDescription(
      *inventory->StoryMissions->storyMissionsBuildingItemDescription, uid);
}

// The callbacks capture nothing and read StoryMissionUid when they are called. One registered row
// therefore serves whichever mission was set last, and changing the uid changes the name, the
// power and the mission to start all at once.
PrecombatMode StoryRow() {
  PrecombatMode row;
  row.missionInfo = [] {
    PrecombatMode::MissionInfo info;
    info.battleMode = HelperExtension::Localize("button/story_mode");
    auto* data = Client::CoreLoop::CoreLoopData::Current();
    const auto* map = data != nullptr ? data->MissionsData() : nullptr;
    const auto* mission = map != nullptr ? map->GetMission(StoryMissionUid()) : nullptr;
    // An unknown mission leaves the name empty while the mode's title still shows.
    if (mission != nullptr) info.missionName = HelperExtension::Localize(mission->DisplayName);
    return info;
  };
  row.recommendedPower = [] {
    const auto* mission = StoryMissionDescription(StoryMissionUid());
    return mission != nullptr ? static_cast<float>(mission->RequiredPower()) : 0.0f;
  };
  row.start = [](const HeroItem& hero) {
    ArvMeta::PlayerInventory* inventory = HeroesInventory();
    if (inventory == nullptr || inventory->StoryMissions == nullptr) {
      Shared::Log::e("CharacterSelectWindow: no story record to start '{0}'", StoryMissionUid());
      return;
    }
    // The mission takes a list of heroes; this screen sends the single chosen one.
    ArvMeta::StoryMissionsBuildingExtensions::TryStart(*inventory->StoryMissions, StoryMissionUid(), {&hero});
  };
  row.remembered = [](const ArvMeta::LastSelectedHeroesItemsIds& ids) { return ids.GetHeroItemIdForStory(); };
  row.remember = [](ArvMeta::LastSelectedHeroesItemsIds& ids, ItemID id) { ids.SetHeroItemIdForStory(id); };
  return row;
}

// Whole numbers, truncated: every parameter the panel shows is one.
std::string Whole(float value) { return std::to_string(Shared::Numeric::TruncToInt32(value)); }

}  // namespace

// ---- PrecombatModes

void PrecombatModes::Register(const std::string& name, PrecombatMode mode) { Modes()[name] = std::move(mode); }
void PrecombatModes::Unregister(const std::string& name) { Modes().erase(name); }
// The pointer goes into the registry itself. Registering the same name again replaces the contents
// behind it, and unregistering the name ends its life, so look it up anew rather than keep it.
const PrecombatMode* PrecombatModes::Find(const std::string& name) {
  auto it = Modes().find(name);
  return it == Modes().end() ? nullptr : &it->second;
}

// ---- CharacterSelectItem

namespace {
// The level badge shows with a level only: an empty cell or a hero not
// owned has no empty badge in its corner.
void ShowLevel(UIElement* badge, const std::string& level) {
  HelperExtension::SetText(badge, level);
  if (badge != nullptr) HelperExtension::SetVisible(*badge, !level.empty());
}
}  // namespace

// The window is kept for the cell's whole life as the receiver of clicks when no picker is bound.
// Init and InitEmpty decide per binding which of the two is used.
CharacterSelectItem::CharacterSelectItem(UIElement& parent, const std::string& name, CharacterSelectWindow* window)
    : ArvAbstractScrollItem(parent, name, Vec2{200.0f, 200.0f}), _descListner(window) {
  UIElement& cell = RectTransform();
  WindowLayouts::LoadBuiltin();
  // The elements bound below are those of this layout, so the cell has to be built before the
  // binder looks for them.
  WindowLayouts::Build("HeroCell", cell);
  LayoutBinder layout(cell, "HeroCell");
  selectedMark = &layout.Element("selected");
  heroImage = &layout.Element("icon");
  curtain = &layout.Element("curtain");
  levelLabel = &layout.Element("level");
  for (int32_t i = 0; i < UIHelpers::StarsMaxCount; ++i) stars.push_back(&layout.Element("stars/star" + std::to_string(i)));
  UIElement** marks[] = {&taskMarker, &upgradeMarker, &miningMarker, &craftingMarker};
  const char* names[] = {"task", "upgrade", "mining", "crafting"};
  // The two arrays are matched by position: a new marker needs an entry in both, at the same
  // index, and a higher bound here.
  for (size_t i = 0; i < 4; ++i) {
    *marks[i] = &layout.Element(names[i]);
    HelperExtension::SetVisible(**marks[i], false);
  }
}

// A null hero hides all four markers, which is how empty cells, heroes not owned and pickers that
// do not show busy heroes clear what an earlier binding left.
void CharacterSelectItem::ShowBusy(const HeroItem* hero) {
  HelperExtension::SetVisible(*taskMarker, hero != nullptr && hero->IsOnTask());
  HelperExtension::SetVisible(*upgradeMarker, hero != nullptr && hero->IsOnUpgrade());
  HelperExtension::SetVisible(*miningMarker, hero != nullptr && hero->IsMining());
  HelperExtension::SetVisible(*craftingMarker, hero != nullptr && hero->IsCrafting());
}

// Binds the cell for the window's own list. A null description gives a blank cell that still takes
// clicks, and a null hero gives a description not owned: curtain, no level, stars of the start
// grade.
void CharacterSelectItem::Init(const HeroItemDescription* heroDescription, const HeroItem* hero, bool selected) {
  description = heroDescription;
  heroItem = nullptr;
  // Cells are reused, so a picker left from an earlier binding must go; otherwise a click would be
  // sent to it and not to the window.
  listener = nullptr;
  isSelected = selected && heroDescription != nullptr;
  HelperExtension::SetVisible(*selectedMark, isSelected);
  if (heroDescription == nullptr) {
    // An icon still loading for the cell's former hero must not arrive on the blank cell.
    WindowResourceHelperExtensions::CancelLoading(*heroImage);
    HelperExtension::SetVisible(*curtain, false);
    ShowLevel(levelLabel, std::string());
    UIHelpers::HideStars(stars);
    ShowBusy(nullptr);
    return;
  }
  WindowResourceHelperExtensions::LoadSprite(*heroImage, ArvMeta::ItemsExtensions::GetSmallIconSpritePath(*heroDescription));
  HelperExtension::SetVisible(*curtain, hero == nullptr);
  ShowLevel(levelLabel, hero != nullptr ? std::to_string(hero->Level()) : std::string());
  const int32_t grade = hero != nullptr ? hero->Grade() : heroDescription->StartGrade();
  UIHelpers::SetStars(stars, grade, grade);
  ShowBusy(hero);
}

// Binds the cell for a picker of owned heroes. The cell keeps a pointer to the item, which must
// stay alive until the next binding or OnRelease.
void CharacterSelectItem::Init(const HeroItem& playerItem, HeroesSelectionWindow* pickerListener, bool selected,
                               bool showIsBusy) {
  listener = pickerListener;
  heroItem = &playerItem;
  description = playerItem.heroItemDescription;
  isSelected = selected;
  HelperExtension::SetVisible(*selectedMark, selected);
  WindowResourceHelperExtensions::LoadSprite(*heroImage, ArvMeta::HeroItemsExtensions::GetHeroSmallIcon(playerItem));
  HelperExtension::SetVisible(*curtain, false);
  ShowLevel(levelLabel, std::to_string(playerItem.Level()));
  UIHelpers::SetStars(stars, playerItem.Grade(), playerItem.Grade());
  // With showIsBusy off the markers are cleared rather than left alone, as the cell may have shown
  // a busy hero before.
  ShowBusy(showIsBusy ? &playerItem : nullptr);
}

// A picker's cell without a hero. It keeps the picker as listener, so a click does not fall
// through to the window; with no hero to pass on, only the base class handles it.
void CharacterSelectItem::InitEmpty(HeroesSelectionWindow* pickerListener) {
  listener = pickerListener;
  heroItem = nullptr;
  description = nullptr;
  isSelected = false;
  HelperExtension::SetVisible(*selectedMark, false);
  WindowResourceHelperExtensions::LoadSprite(*heroImage, emptySpritePath);
  HelperExtension::SetVisible(*curtain, true);
  ShowLevel(levelLabel, std::string());
  UIHelpers::HideStars(stars);
  ShowBusy(nullptr);
}

// Invalid for an empty cell and also for one bound by description, even when that hero is owned,
// since that binding does not store the hero.
ItemID CharacterSelectItem::ItemId() const { return heroItem != nullptr ? heroItem->ItemId : ItemID::Invalid; }

int16_t CharacterSelectItem::DescId() const {
  if (description != nullptr) return description->Id;
  return heroItem != nullptr ? heroItem->HeroDescId : int16_t(0);
}

// A picker takes the click before the window does. In the window's list a null description is
// passed on as well, because OnSelect answers it with a message.
void CharacterSelectItem::OnItemClick(PointerEventData& e) {
  if (listener != nullptr) {
    // The picker may redraw (and rebind this cell) before the base sees it.
    const HeroItem* hero = heroItem;
    HeroesSelectionWindow* picker = listener;
    if (hero != nullptr) picker->OnSelect(*hero);
  } else if (_descListner != nullptr) {
    _descListner->OnSelect(description);
  }
  ArvAbstractScrollItem::OnItemClick(e);
}

void CharacterSelectItem::OnRelease() {
  listener = nullptr;
  heroItem = nullptr;
  description = nullptr;
  isSelected = false;
  // The cell goes back for reuse, so a pending icon is dropped before it can show on the next hero
  // bound here.
  WindowResourceHelperExtensions::CancelLoading(*heroImage);
  ArvAbstractScrollItem::OnRelease();
}

// ---- CharacterSelectWindow

CharacterSelectWindow::CharacterSelectWindow()
    : ArvBaseWindow("CharacterSelectWindow"),
      mPool([this] { return std::make_unique<CharacterSelectItem>(scroll->content(), "hero" + std::to_string(mMade++), this); }),
      mProvider(this) {
  LayoutBinder layout(*this, "CharacterSelectWindow");
  // The pool's maker uses this pointer as the parent of new cells. It reads it only when a cell is
  // made, so the list has to be bound before the first refill, not before the pool is constructed.
  scroll = &layout.VerticalList("list");
  scroll->dataProvider = &mProvider;
  nameLabel = &layout.Element("panel/name");
  levelLabel = &layout.Element("panel/level");
  for (int32_t i = 0; i < UIHelpers::StarsMaxCount; ++i) starsImages.push_back(&layout.Element("panel/stars/star" + std::to_string(i)));
  powerLabel = &layout.Element("panel/power");
  healthLabel = &layout.Element("panel/health");
  damageLabel = &layout.Element("panel/damage");
  modeLabel = &layout.Element("panel/mode");
  missionLabel = &layout.Element("panel/mission");
  recommendedPowerLabel = &layout.Element("panel/recommended");
  levelUpButton = &layout.Button("panel/levelUp");
  gradeUpButton = &layout.Button("panel/gradeUp");
  resetLevelButton = &layout.Button("panel/resetLevel");
  resetLevelTimerLabel = &layout.Element("panel/resetLevel/timer");
  // Stays hidden until RefreshResetButton finds a time-out running.
  HelperExtension::SetVisible(*resetLevelTimerLabel, false);
  resetLevelTimer = std::make_unique<TimerLabel>(resetLevelTimerLabel);
  battleButton = &layout.Button("panel/battle");
  closeButton = &layout.Button("close");
  switchPrecombatButton = &layout.Button("panel/switch");
  // The order matters both ways: this call hands the health and damage labels bound above to their
  // rows, and it binds the two tab buttons that the tabs group below is built from.
  BuildSkinsTab(layout);
  equipmentGroup = &layout.Element("panel/equipment");
  for (int16_t type : ArvMeta::HeroItemsExtensions::HeroEquipmentSlots()) {
    equipmentSlots.push_back(
        std::make_unique<HeroEquipmentSlot>(*this, layout, "panel/equipment/slot" + std::to_string(type), type));
    // The panel widget gets a plain pointer to those slots it has a field for. The slots are held
    // by unique_ptr, so the pointers stay good while the vector grows.
    if (HeroEquipmentSlot** field = characterPanelWidget.SlotField(type)) *field = equipmentSlots.back().get();
  }
  autoEquipButton = &layout.Button("panel/autoEquip");
  autoEquipButton->onClick = [this] { OnAutoEquipClick(); };
  // The group wraps the tab buttons' clicks: their own handlers run first.
  mTabsGroup = std::make_unique<ArvButtonsGroup>(std::vector<ArvButton*>{heroTabButton, skinsTabButton});
  // The index follows the order of the buttons in the list above: 0 is the hero tab and 1 the
  // skins tab. SelectTab has already run from the button's own handler by then, and running it
  // again with the same tab changes nothing.
  mTabsGroup->selectedIndexWasChanged.Add([this](int32_t index) { SelectTab(index == 0 ? TAB_HERO : TAB_SKINS); });
  characterPanelWidget.autoEquipButton = autoEquipButton;
  characterPanelWidget.heroLevelUpButton = levelUpButton;
  characterPanelWidget.battleButton = battleButton;
  characterPanelWidget.tabsButtonsGroup = mTabsGroup.get();
  // The bar of the player's currencies.
  LayoutWidgets::TopPanel(*this, layout, "top");
  // The remembered heroes of all modes are read once here; later changes go to this copy and are
  // written back by Save.
  _lastSelectedHeroItemId = ArvMeta::LastSelectedHeroesItemsIds::Load();
}

// Covers a window destroyed while shown: the updater and the inventory would otherwise go on
// calling an object that is gone. After a normal hide mSubscribed is already false.
CharacterSelectWindow::~CharacterSelectWindow() {
  UIUpdater::Remove(this);
  if (mSubscribed) {
    if (ArvMeta::PlayerInventory* inventory = HeroesInventory()) inventory->InventoryWasUpdated.Remove(mUpdates);
  }
  _lastSelectedHeroItemId.Save();
}

// Several buttons have the same handler for the enabled and the disabled click. The handler
// therefore cannot assume its conditions hold, and tests them again to tell the player what is
// missing.
void CharacterSelectWindow::Awake() {
  ArvBaseWindow::Awake();
  levelUpButton->onClick = [this] { OnLevelUpClick(); };
  gradeUpButton->onClick = [this] { OnGradeUpClick(); };
  // Disabled (the price or a requirement short) it still says why.
  gradeUpButton->onClickDisabled = [this] { OnGradeUpClick(); };
  resetLevelButton->onClick = [this] { OnResetLevelClick(); };
  // The disabled button says why (level 1, or the time-out running).
  resetLevelButton->onClickDisabled = [this] { OnResetLevelClick(); };
  battleButton->onClick = [this] { OnBattleButtonClick(); };
  battleButton->onClickDisabled = [this] { OnBattleButtonClick(); };
  closeButton->onClick = [this] { OnCustomCloseClick(); };
  switchPrecombatButton->onClick = [this] { OnSwitchPrecombatClick(); };
  for (const auto& slot : equipmentSlots) {
    const int16_t type = slot->EquipmentTypeId();
    // The type is captured by value, because the loop's variables are gone when the click comes.
    slot->button->onClick = [this, type] { OnEquipmentSlotClick(type); };
  }
}

// A null hero is passed on as well, so that the slots drop the equipment of the hero shown before.
void CharacterSelectWindow::RefreshEquipmentSlots(const HeroItem* hero) {
  for (const auto& slot : equipmentSlots) slot->Init(hero, slot->EquipmentTypeId());
}

// An empty slot goes straight to choosing an item for it, while a filled one opens the popup of
// the worn item.
void CharacterSelectWindow::OnEquipmentSlotClick(int16_t equipmentTypeId) {
  const HeroItem* hero = SelectedHeroItem();
  if (hero == nullptr) return;
  const auto* worn = ArvMeta::HeroItemsExtensions::TryGetEquippedItem(*hero, equipmentTypeId);
  if (worn == nullptr) {
    ArvMeta::HeroItemsExtensions::TryOpenEquipWindow(*hero, equipmentTypeId, true);
    return;
  }
  ArvWindowManager* m = ArvWindowManager::Instance();
  auto* popup = m != nullptr ? m->Get<EquipmentItemPopup>(WindowList::EquipmentItemPopup) : nullptr;
  if (popup == nullptr) return;
  // The popup is filled first and opened after, so it appears with its item already set.
  popup->InitWithHeroEquipment(*hero, *worn);
  m->ProcessOpen(popup);
}

void CharacterSelectWindow::OnAutoEquipClick() {
  if (const HeroItem* hero = SelectedHeroItem()) ArvMeta::HeroItemsExtensions::AutoEquip(*hero);
}

// Stores the id and changes nothing on the screen: OnShow reads it, so the call belongs before the
// window is shown.
void CharacterSelectWindow::InitWithHero(ItemID heroItemId) { _startSelectedHeroItemId = heroItemId; }

// The mode must be registered before this call. An unknown name is logged and leaves the former
// state as it was, so the window then opens as it would have without the call.
void CharacterSelectWindow::InitWithMode(const std::string& mode) {
  if (PrecombatModes::Find(mode) == nullptr) {
    Shared::Log::e("CharacterSelectWindow: no precombat mode '{0}'", mode);
    return;
  }
  mPrecombatMode = mode;
  _isPrecombat = true;
}

// Adds the story row when nothing has registered it yet, and keeps an existing one. The uid goes
// in before the window shows, because the row's callbacks read it from there.
void CharacterSelectWindow::InitWithMissionId(const std::string& missionUid) {
  if (PrecombatModes::Find(StoryMode) == nullptr) PrecombatModes::Register(StoryMode, StoryRow());
  StoryMissionUid() = missionUid;
  InitWithMode(StoryMode);
}

// Looked up by name on each call, so a mode unregistered while the window is open turns to null
// and the screen acts as if opened outside a battle, instead of using a dead pointer.
const PrecombatMode* CharacterSelectWindow::Mode() const { return _isPrecombat ? PrecombatModes::Find(mPrecombatMode) : nullptr; }

// Without a mode or a callback this is 0, and a hero of power 0 or more then counts as strong
// enough.
float CharacterSelectWindow::RecommendedPower() const {
  const PrecombatMode* mode = Mode();
  return mode != nullptr && mode->recommendedPower ? mode->recommendedPower() : 0.0f;
}

const HeroItem* CharacterSelectWindow::SelectedHeroItem() const { return HeroById(mSelectedHeroItemId); }

// Null when nothing is selected, as the id is -1 then, and also when the selected id has left the
// list.
const HeroItemDescription* CharacterSelectWindow::SelectedHeroItemDescription() const {
  for (const HeroItemDescription* d : _heroDescriptions) {
    if (d != nullptr && d->Id == _selectedDescId) return d;
  }
  return nullptr;
}

// Rebuilds the order of the list, so indices taken earlier no longer hold. The selection is kept
// as a description id and survives this.
void CharacterSelectWindow::SortList() { ArvMeta::HeroItemDescriptionComparer::FillHeroesList(_heroDescriptions, mKeys); }

// Runs in a fixed order: subscribe, settle the view, choose a hero, build the list, select. The
// view must be settled before the selection, which draws the parts that belong to it, and the list
// must be built before the hero can be found in it.
void CharacterSelectWindow::OnShow() {
  ArvBaseWindow::OnShow();
  ArvMeta::PlayerInventory* inventory = HeroesInventory();
  if (inventory != nullptr && !mSubscribed) {
    // An update can change levels, equipment or ownership. Selecting the same description again
    // picks all that up, including a hero bought just now, which OwnedHeroOf starts to find; the
    // -1 leaves the list where the player scrolled it.
    mUpdates = inventory->InventoryWasUpdated.Add([this](const std::vector<ArvMeta::UpdatedItem>&) {
      SortList();
      ForceSelectCharacter(_selectedDescId, false, -1);
    });
    mSubscribed = true;
  }
  battleButton->SetCaption(HelperExtension::Localize("button/start"));
  levelUpButton->SetCaption(HelperExtension::Localize("button/hero_level_up"));
  autoEquipButton->SetCaption(HelperExtension::Localize("button/auto_equip"));
  switchPrecombatButton->SetCaption(HelperExtension::Localize("button/hero_upgrade"));
  gradeUpButton->SetCaption(HelperExtension::Localize("button/hero_grade_up"));
  resetLevelButton->SetCaption(HelperExtension::Localize("button/reset_hero_level"));
  const PrecombatMode* mode = Mode();
  // Before a battle the window opens on the battle view, unless a switch
  // to the hero view was asked for meanwhile.
  if (!mKeepHeroView) _isBattle = mode != nullptr;
  // The request holds for one show. Left set, it would keep the next battle from opening on the
  // battle view.
  mKeepHeroView = false;
  if (mode != nullptr && mode->missionInfo) {
    const PrecombatMode::MissionInfo info = mode->missionInfo();
    HelperExtension::SetText(modeLabel, info.battleMode);
    HelperExtension::SetText(missionLabel, info.missionName);
  } else {
    HelperExtension::Clear(modeLabel);
    HelperExtension::Clear(missionLabel);
  }
  // The start hero: given, else remembered for the mode.
  ItemID start = _startSelectedHeroItemId;
  // A valid id from InitWithHero or from the last hide wins. Otherwise a mode without a remembered
  // callback gives the invalid id, and the fallbacks below choose.
  if (!start.IsValid()) {
    start = mode != nullptr ? (mode->remembered ? mode->remembered(_lastSelectedHeroItemId) : ItemID::Invalid)
                            : _lastSelectedHeroItemId.GetHeroItemIdForNotPreCombat();
  }
  const HeroItem* chosen = HeroById(start);
  if (mode != nullptr) {
    const float recommended = RecommendedPower();
    // A missing or too weak hero gives way to the first one in inventory order that is strong
    // enough, not to the strongest. With 500 recommended, a chosen hero of 420 and an inventory of
    // 420, 300, 510 and 900, the 510 is taken. This applies to a hero given by InitWithHero too.
    if (chosen == nullptr || CachedPower(*chosen) < recommended) {
      const HeroItem* strong = nullptr;
      if (inventory != nullptr) {
        for (const auto& entry : inventory->Heroes) {
          if (entry.second != nullptr && CachedPower(*entry.second) >= recommended) {
            strong = entry.second;
            break;
          }
        }
      }
      // If nobody reaches the recommended power, the weak choice stands and the start asks the
      // player later.
      if (strong != nullptr) chosen = strong;
    }
  }
  // Reached when no hero was given or remembered, or when its id is no longer in the inventory:
  // any owned hero is better than one the player does not have.
  if (chosen == nullptr && inventory != nullptr) {
    for (const auto& entry : inventory->Heroes) {
      if (entry.second != nullptr) {
        chosen = entry.second;
        break;
      }
    }
  }
  SortList();
  // -1 stands for no hero; with an empty list it stays, and the panel is cleared.
  int16_t descId = chosen != nullptr ? chosen->DescId : int16_t(-1);
  // No owned hero: the first of the list is shown, as not owned.
  if (descId < 0 && !_heroDescriptions.empty() && _heroDescriptions.front() != nullptr) {
    descId = _heroDescriptions.front()->Id;
  }
  // Before a battle the list scrolls to the chosen hero; otherwise it opens at its top even if the
  // chosen hero is further down.
  int32_t scrollTo = 0;
  if (mode != nullptr) {
    for (size_t i = 0; i < _heroDescriptions.size(); ++i) {
      if (_heroDescriptions[i] != nullptr && _heroDescriptions[i]->Id == descId) scrollTo = static_cast<int32_t>(i);
    }
  }
  ForceSelectCharacter(descId, true, scrollTo);
}

void CharacterSelectWindow::OnHide() {
  // Kept so that showing the window again opens on the same hero, and so that OnRelease can
  // remember it. This must come before the selection is dropped.
  if (mSelectedHeroItemId.IsValid()) _startSelectedHeroItemId = mSelectedHeroItemId;
  if (mSubscribed) {
    // A hidden window must not redraw on updates; OnShow subscribes again because the flag is
    // cleared.
    if (ArvMeta::PlayerInventory* inventory = HeroesInventory()) inventory->InventoryWasUpdated.Remove(mUpdates);
    mSubscribed = false;
  }
  StopResetTimer();
  SelectTab(TAB_HERO);
  scroll->ClearCells();
  // With no selection SetBattleView does not redraw, and the choice is made anew by OnShow.
  _selectedDescId = -1;
  ArvBaseWindow::OnHide();
}

// Only the choice made outside a battle is stored here, from the id OnHide left behind. A mode's
// choice is stored through its remember callback when the player starts the fight.
void CharacterSelectWindow::OnRelease() {
  if (!_isPrecombat && _startSelectedHeroItemId.IsValid()) {
    _lastSelectedHeroItemId.SetHeroItemIdForNotPreCombat(_startSelectedHeroItemId);
  }
  // Written now too, not only when the window goes: a client killed
  // later keeps the choice.
  _lastSelectedHeroItemId.Save();
  // The window may be opened again for another purpose, so mode, view and hero return to their
  // initial state; a mode left here would turn the next opening into a precombat one.
  _isPrecombat = false;
  _isBattle = false;
  mKeepHeroView = false;
  mPrecombatMode.clear();
  _startSelectedHeroItemId = ItemID::Invalid;
  mSelectedHeroItemId = ItemID::Invalid;
  ArvBaseWindow::OnRelease();
}

// The single way to change or redraw the selection. Both ids are set first because the panel and
// the list cells read them. A negative scroll index redraws the visible cells in place, while 0 or
// more refills the list from that index.
void CharacterSelectWindow::ForceSelectCharacter(int16_t heroDescId, bool, int32_t scrollToHeroItem) {
  // Cleared first, so that a hero not owned leaves an invalid id instead of the former hero's.
  mSelectedHeroItemId = ItemID::Invalid;
  _selectedDescId = heroDescId;
  if (const HeroItem* hero = OwnedHeroOf(heroDescId)) mSelectedHeroItemId = hero->ItemId;
  ProcessCharacterSelection();
  if (scrollToHeroItem >= 0) {
    scroll->RefillCells(scrollToHeroItem, true);
  } else {
    scroll->RefreshVisible(false);
  }
}

// May be called when nothing runs. The flag keeps adding to and removing from the updater in
// pairs.
void CharacterSelectWindow::StopResetTimer() {
  if (mTimerRunning) UIUpdater::Remove(this);
  mTimerRunning = false;
  _resetLevelTimerValue = -1;
}

// Hidden without an owned hero or a purchased hero building. Otherwise level 1 gives a disabled
// button with its caption, level 5 an enabled one, and level 5 during a time-out a disabled one
// with the countdown in place of the caption.
void CharacterSelectWindow::RefreshResetButton(const HeroItem* hero) {
  // Starts from a stopped timer, since each selection comes through here and a second Add without
  // a Remove would register the window twice.
  StopResetTimer();
  ArvMeta::PlayerInventory* inventory = HeroesInventory();
  const auto* building = inventory != nullptr ? inventory->HeroBuildingItem : nullptr;
  const bool bought = building != nullptr && ArvMeta::BuildingExtensions::IsPurchased(*building, false);
  resetLevelButton->SetVisible(hero != nullptr && bought);
  HelperExtension::SetVisible(*resetLevelTimerLabel, false);
  if (hero == nullptr || !bought) return;
  const bool above1 = hero->Level() > 1;
  // At level 1 the time-out is ignored, so the button keeps its caption and no countdown runs.
  const bool timeOut = above1 && building->LevelsResetTimeOut.has_value();
  resetLevelButton->SetDisable(!above1 || timeOut);
  if (resetLevelButton->captionLabel != nullptr) HelperExtension::SetVisible(*resetLevelButton->captionLabel, !timeOut);
  if (!timeOut) return;
  _resetLevelTimerValue = *building->LevelsResetTimeOut;
  HelperExtension::SetVisible(*resetLevelTimerLabel, true);
  resetLevelTimer->Clear();
  UIUpdater::Add(this);
  mTimerRunning = true;
  // Called once by hand so that the label has its text at once and not from the next update on.
  UIUpdate();
}

// Counts down from the server's clock. Without core data or past the end it shows zero; the button
// is not enabled from here but by the next RefreshResetButton, for instance after an inventory
// update.
void CharacterSelectWindow::UIUpdate() {
  if (!mTimerRunning) return;
  auto* data = Client::CoreLoop::CoreLoopData::Current();
  Shared::SystemTimeSpan left = data != nullptr ? data->ServerTime().GetRemainingTime(_resetLevelTimerValue)
                                                : Shared::SystemTimeSpan::Zero();
  if (left < Shared::SystemTimeSpan::Zero()) left = Shared::SystemTimeSpan::Zero();
  // The label is rewritten only when its text changes.
  resetLevelTimer->SetTextWithTest(left, false);
}

// Redraws the whole panel from the two selected ids. Each part is set for the hero view first, and
// ApplyView then hides what the battle view does not show.
void CharacterSelectWindow::ProcessCharacterSelection() {
  const HeroItemDescription* d = SelectedHeroItemDescription();
  // Done before the branch, so that the slots are emptied too when there is no description.
  RefreshEquipmentSlots(d != nullptr ? SelectedHeroItem() : nullptr);
  if (d == nullptr) {
    HelperExtension::Clear(nameLabel);
    HelperExtension::Clear(levelLabel);
    HelperExtension::Clear(powerLabel);
    HelperExtension::Clear(healthLabel);
    HelperExtension::Clear(damageLabel);
    UIHelpers::HideStars(starsImages);
    // Nothing is selected, so there is nothing to fight with or to upgrade; the parts below get
    // null to clear what the former hero left.
    battleButton->SetDisable(true);
    levelUpButton->SetVisible(false);
    autoEquipButton->SetVisible(false);
    gradeUpButton->SetVisible(false);
    RefreshResetButton(nullptr);
    RefreshSkinsTab(nullptr, nullptr);
    ApplyView();
    return;
  }
  using Ids = Shared::CommonData::Yal::RpgParam;
  HelperExtension::SetText(nameLabel, ArvMeta::ItemsExtensions::GetLocalizedName(*d));
  const HeroItem* hero = SelectedHeroItem();
  // The provider is borrowed and must be given back: the code up to Release has no early return,
  // and one added there would have to release it first.
  ArvMeta::HeroRpgParametersProvider* provider = ArvMeta::HeroRpgParametersProvider::Retain();
  float power;
  int32_t level;
  int32_t grade;
  if (hero != nullptr) {
    // Server data past the tables shows what it can, said once per state.
    const bool past = static_cast<size_t>(std::max<int16_t>(hero->Grade(), 0)) >= d->Grades().size() ||
                      static_cast<size_t>(std::max<int16_t>(hero->Level(), 0)) >= d->Levels().size();
    // Grade and level are indices, so with five grades, 0 to 4, a grade of 5 is past the table.
    // Id, grade and level are packed into one number: id 7, grade 2, level 30 give 7 shifted by 32
    // bits, combined with 131072 and 30. A change of level makes a new key and is logged again;
    // only the last key is remembered.
    const int64_t key = (static_cast<int64_t>(hero->ItemId.mId) << 32) ^ (static_cast<int64_t>(hero->Grade()) << 16) ^
                        static_cast<int64_t>(hero->Level());
    if (past && key != mReportedPastTables) {
      mReportedPastTables = key;
      Shared::Log::e("CharacterSelectWindow: hero {0} (grade {1}, level {2}) is past its tables", hero->ItemId.mId,
                     hero->Grade(), hero->Level());
    }
    provider->InitWithHeroItem(*hero);
    // The stored power is shown rather than a computed one, because the test at the start of a
    // battle uses the same number.
    power = CachedPower(*hero);
    level = hero->Level();
    grade = hero->Grade();
  } else {
    // A hero not owned has no stored power, so its values are computed as it would be at its start
    // grade and level 1.
    provider->InitWithHeroItemDescription(d, d->StartGrade(), 1);
    power = ArvMeta::IHeroRpgParametersProviderExtensions::GetRpgParameter(
        *provider, Ids::POWER, ArvMeta::IHeroRpgParametersProviderExtensions::DEFAULT_DEPTH);
    level = 1;
    grade = d->StartGrade();
  }
  const float health = ArvMeta::IHeroRpgParametersProviderExtensions::GetRpgParameter(
      *provider, Ids::MAX_HEALTH, ArvMeta::IHeroRpgParametersProviderExtensions::DEFAULT_DEPTH);
  const float damage = ArvMeta::IHeroRpgParametersProviderExtensions::GetRpgParameter(
      *provider, Ids::ATTACK_DAMAGE, ArvMeta::IHeroRpgParametersProviderExtensions::DEFAULT_DEPTH);
  ArvMeta::HeroRpgParametersProvider::Release(provider);
  HelperExtension::SetText(levelLabel, HelperExtension::Localize("upgrade/level") + " " + std::to_string(level));
  UIHelpers::SetStars(starsImages, grade, UIHelpers::StarsMaxCount);
  HelperExtension::SetText(powerLabel, Whole(power));
  HelperExtension::SetText(healthLabel, Whole(health));
  HelperExtension::SetText(damageLabel, Whole(damage));
  const float recommended = RecommendedPower();
  // A recommendation below 1 would print as 0, so it is left out. The colour is chosen before the
  // digits are cut: a power of 1200.2 against 1200.8 reads 1200/1200 and is red.
  if (Mode() != nullptr && recommended >= 1.0f) {
    const char* colour = power < recommended ? UIColors::redString : UIColors::greenString;
    HelperExtension::SetText(recommendedPowerLabel, std::string("<color=") + colour + ">" + Whole(power) + "</color>/" +
                                                        Whole(recommended));
  } else {
    // Without a recommendation the power stands alone before a battle; outside one the label is
    // emptied.
    HelperExtension::SetText(recommendedPowerLabel, Mode() != nullptr ? Whole(power) : std::string());
  }
  // A hero not owned cannot fight: the disabled button says why.
  battleButton->SetDisable(hero == nullptr);
  levelUpButton->SetVisible(hero != nullptr);
  autoEquipButton->SetVisible(hero != nullptr);
  // Hidden at the top grade, where nothing is left to buy. Below it the button stays visible, and
  // when not ready it is disabled but still takes clicks to explain itself.
  gradeUpButton->SetVisible(hero != nullptr && !ArvMeta::IWithGradeExtensions::IsMaxGrade(*hero, *d));
  gradeUpButton->SetDisable(hero == nullptr || !ArvMeta::IWithGradeExtensions::IsReadyForGradeUp(*hero, false, false));
  RefreshResetButton(hero);
  // Comes after the health and damage texts, because those two rows work on the same labels and
  // add the value of the next grade.
  RefreshRpgRows(*d, hero);
  RefreshShards(*d, hero);
  RefreshSkinsTab(d, hero);
  // Must stay last: the calls above show the upgrade buttons and may start the reset timer, and
  // this one takes them away again in the battle view.
  ApplyView();
}

// The bar shows progress toward the next grade for an owned hero, and toward buying the hero
// otherwise. Both cases come down to owned and needed counts, which the last lines turn into a
// width and a text.
void CharacterSelectWindow::RefreshShards(const HeroItemDescription& heroDescription, const HeroItem* hero) {
  ArvMeta::PlayerInventory* inventory = HeroesInventory();
  int32_t owned = 0;
  int32_t need = 0;
  bool full = false;
  if (hero != nullptr) {
    // The first element of the next grade's price; none at the top grade.
    const auto grades = heroDescription.Grades();
    // Grade 2 looks at entry 3. In a table of four entries a hero of grade 3 looks at entry 4,
    // finds none, and counts as full.
    const size_t next = static_cast<size_t>(std::max<int32_t>(hero->Grade() + 1, 0));
    const Shared::CommonData::Yal::ItemLevel* entry = next < grades.size() ? grades[next] : nullptr;
    const Shared::CommonData::Yal::ItemWithCount* first =
        entry != nullptr && entry->Price && !entry->Price->Items().empty() ? entry->Price->Items().front().get() : nullptr;
    // Full means that no next entry exists. An entry without a price is another case: the need
    // stays 0, so the bar is empty and has no text.
    full = entry == nullptr;
    if (first != nullptr) {
      need = first->Count;
      owned = inventory != nullptr ? inventory->GetItemsCount(first->ItemDescId, 0) : 0;
    }
  } else if (const auto* shard = ArvMeta::ItemsExtensions::GetShardItemDescription(heroDescription)) {
    // Not owned: the shards its store price asks for.
    owned = ArvMeta::ItemsExtensions::GetShardsCount(heroDescription);
    if (const auto* store = ArvMeta::ItemsExtensions::GetStoreItem(heroDescription); store != nullptr && store->Price) {
      for (const auto& element : store->Price->Items()) {
        // The price may ask for other things too; the count that matters is the one for this
        // hero's shards.
        if (element != nullptr && element->ItemDescId == shard->Id) need = element->Count;
      }
    }
  }
  // With 30 of 40 shards the fill is 0.75, so a bar 200 wide is drawn 150 wide with the text
  // 30/40. With 55 of 40 the width stops at 200 while the text still says 55/40. Testing the need
  // first avoids dividing by zero.
  const float fill = full ? 1.0f : need > 0 ? std::min(1.0f, static_cast<float>(owned) / static_cast<float>(need)) : 0.0f;
  shardsBar->sizeDelta.x = mShardsBarWidth * fill;
  HelperExtension::SetText(shardsLabel, full || need <= 0 ? std::string()
                                                          : std::to_string(owned) + "/" + std::to_string(need));
}

void CharacterSelectWindow::OnShardsClick() {
  const HeroItemDescription* d = SelectedHeroItemDescription();
  const auto* shard = d != nullptr ? ArvMeta::ItemsExtensions::GetShardItemDescription(*d) : nullptr;
  if (shard != nullptr) ArvMeta::ItemsExtensions::TryShowWhereToFind(*shard);
}

// For a hero of grade 2 the next entry is number 3; past the end of the table null is passed, and
// the row then shows no next value.
void CharacterSelectWindow::RefreshRpgRows(const HeroItemDescription& heroDescription, const HeroItem* hero) {
  for (CharacterSelectRpgWidget* row : rpgWidgets) {
    if (hero == nullptr) {
      row->InitWithDescription(heroDescription);
      continue;
    }
    const int32_t next = hero->Grade() + 1;
    const auto grades = heroDescription.Grades();
    const Shared::CommonData::Yal::ItemLevel* entry =
        next >= 0 && static_cast<size_t>(next) < grades.size() ? grades[static_cast<size_t>(next)] : nullptr;
    row->Init(*hero, entry, next);
  }
}

// Called by index to fill a cell. An index outside the current list is ignored, and a null
// description in the list becomes a blank cell.
void CharacterSelectWindow::Refresh(CharacterSelectItem& item, int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= _heroDescriptions.size()) return;
  const HeroItemDescription* d = _heroDescriptions[static_cast<size_t>(index)];
  item.Init(d, d != nullptr ? OwnedHeroOf(d->Id) : nullptr, d != nullptr && d->Id == _selectedDescId);
}

void CharacterSelectWindow::OnSelect(const HeroItemDescription* heroDescription) {
  if (heroDescription == nullptr) {
    InfoPanelWindow::ShowMessage(HelperExtension::Localize("item/hero_comingsoon"));
    return;
  }
  // Choosing the selected hero again is ignored, which spares a full redraw of the panel and the
  // list.
  if (heroDescription->Id == _selectedDescId) return;
  ForceSelectCharacter(heroDescription->Id, true, -1);
}

// Also runs for the disabled button, where the missing hero is answered with a message. The
// mission's own requirements, if the mode has any, are tested before the power is.
void CharacterSelectWindow::OnBattleButtonClick() {
  const HeroItem* hero = SelectedHeroItem();
  if (hero == nullptr) {
    InfoPanelWindow::ShowMessage(HelperExtension::Localize("window/precombat_hero_not_purchased"));
    return;
  }
  const PrecombatMode* mode = Mode();
  if (mode == nullptr) return;
  if (mode->missionRequirements) {
    const auto* requirements = mode->missionRequirements();
    if (requirements != nullptr && !ArvMeta::RequirementsExtensions::Check(requirements, hero, true)) return;
  }
  CheckPowerAndStartBattle();
}

void CharacterSelectWindow::PushToTop(int16_t heroDescId) {
  auto it = std::find_if(_heroDescriptions.begin(), _heroDescriptions.end(),
                         [heroDescId](const HeroItemDescription* d) { return d != nullptr && d->Id == heroDescId; });
  if (it == _heroDescriptions.end()) return;
  // The hero moves to the front and those before it shift by one: A, B, C, D with C chosen becomes
  // C, A, B, D. The next SortList puts the normal order back.
  std::rotate(_heroDescriptions.begin(), it, it + 1);
  scroll->RefillCells(0, true);
}

// Asks for confirmation only when the hero's stored power is below the recommended one; otherwise
// the battle starts at once.
void CharacterSelectWindow::CheckPowerAndStartBattle() {
  const HeroItem* hero = SelectedHeroItem();
  const PrecombatMode* mode = Mode();
  if (hero == nullptr || mode == nullptr) return;
  // Remembered before the power is compared, so the choice is kept even if the player turns back
  // at the question. The file is written later, by OnRelease or the destructor.
  if (mode->remember) mode->remember(_lastSelectedHeroItemId, hero->ItemId);
  if (CachedPower(*hero) >= RecommendedPower()) {
    if (mode->start) mode->start(*hero);
    return;
  }
  // Too weak: the player may grow first, or start anyway.
  ArvWindowManager* m = ArvWindowManager::Instance();
  auto* stronger = m != nullptr ? m->OpenExclusive<WhereToBecomeStrongerWindow>(WindowList::WhereToBecomeStronger) : nullptr;
  // The answer may come after the inventory has changed or the window has been released. The
  // callback therefore holds the hero's id and the mode's name, looks both up again, and does
  // nothing if either is gone.
  const ItemID heroId = hero->ItemId;
  const std::string modeName = mPrecombatMode;
  auto start = [heroId, modeName] {
    const PrecombatMode* now = PrecombatModes::Find(modeName);
    const HeroItem* again = HeroById(heroId);
    if (now != nullptr && now->start && again != nullptr) now->start(*again);
  };
  if (stronger != nullptr) {
    stronger->Init(start);
  } else {
    // If the question cannot be opened the battle starts without it, so the player is not left
    // with a button that does nothing.
    start();
  }
}

// Brings a precombat window to its hero view, whether it is shown already or about to be.
// SetBattleView acts on the shown window, and the flag set here makes a coming OnShow keep the
// hero view.
void CharacterSelectWindow::TryToSwitchPrecombat() {
  if (!_isPrecombat) return;
  // Opened anew, the window's show comes after this: it keeps the view.
  mKeepHeroView = true;
  SetBattleView(false);
  SelectTab(TAB_HERO);
}

void CharacterSelectWindow::SetBattleView(bool isBattle) {
  // The battle view needs a mode; without one the request falls back to the hero view.
  _isBattle = isBattle && Mode() != nullptr;
  // Shown: the view's parts are drawn again (a hidden window draws when shown).
  if (IsShown() && _selectedDescId >= 0) ForceSelectCharacter(_selectedDescId, false, -1);
}

// Applies the chosen view over what ProcessCharacterSelection has set. Apart from the start and
// switch buttons, the battle view only takes parts away; the upgrade buttons return when the hero
// is selected again.
void CharacterSelectWindow::ApplyView() {
  const bool battle = _isBattle;
  const bool precombat = Mode() != nullptr;
  // The start group shows only in the battle view.
  HelperExtension::SetVisible(battleButton->element(), precombat && battle);
  // In the hero view before a battle these labels are hidden. Outside a battle they stay visible
  // but carry no text.
  for (UIElement* e : {modeLabel, missionLabel, recommendedPowerLabel}) HelperExtension::SetVisible(*e, !precombat || battle);
  switchPrecombatButton->SetVisible(precombat && battle);
  // The hero part shows exactly in the hero view.
  for (UIElement* e : {&heroTabButton->element(), &skinsTabButton->element(), shardsGroup, equipmentGroup}) {
    HelperExtension::SetVisible(*e, !battle);
  }
  // The countdown is stopped because its button is hidden, and the skins tab is left because its
  // button is hidden too and the player could not leave it otherwise.
  if (battle) {
    levelUpButton->SetVisible(false);
    autoEquipButton->SetVisible(false);
    gradeUpButton->SetVisible(false);
    resetLevelButton->SetVisible(false);
    StopResetTimer();
    if (_selectedTab != TAB_HERO) SelectTab(TAB_HERO);
  }
}

void CharacterSelectWindow::OnSwitchPrecombatClick() {
  if (Mode() == nullptr) return;
  _isBattle = !_isBattle;
  // Reselected as the user's choice: the view's parts are drawn again.
  ForceSelectCharacter(_selectedDescId, true, -1);
}

void CharacterSelectWindow::OnCustomCloseClick() {
  // In the hero view before a battle, closing goes one step back to the battle view; a second
  // close then leaves the window.
  if (Mode() == nullptr || _isBattle) {
    OnCloseClick();
    return;
  }
  OnSwitchPrecombatClick();
}

void CharacterSelectWindow::OnLevelUpClick() {
  const HeroItem* hero = SelectedHeroItem();
  const HeroItemDescription* d = SelectedHeroItemDescription();
  if (hero == nullptr || d == nullptr) return;
  const ItemID heroId = hero->ItemId;
  // The check may answer later, so the hero is kept by id and looked up again, while the
  // description is held by pointer and has to outlive the check. If hero or building is missing by
  // then, nothing is sent.
  ArvMeta::IWithLevelExtensions::CheckCanLevelUp(*hero, *d, [heroId, d] {
    // Looked up again: the inventory may have changed meanwhile.
    const HeroItem* now = HeroById(heroId);
    ArvMeta::PlayerInventory* inventory = HeroesInventory();
    if (now == nullptr || inventory == nullptr || inventory->HeroBuildingItem == nullptr) return;
    ArvMeta::IWithLevelExtensions::TryStartLevelUp(*now, *d, *inventory->HeroBuildingItem, 0);
  });
}

void CharacterSelectWindow::OnGradeUpClick() {
  if (const HeroItem* hero = SelectedHeroItem()) ArvMeta::IWithGradeExtensions::TryStartGradeUp(*hero);
}

// Adds up the hero experience paid for the levels reached. With prices of 0, 0, 100 and 250 at
// entries 0 to 3, a hero of level 3 gets 350 back; the price of entry 4 is not yet paid and is
// left out.
int32_t CharacterSelectWindow::ExperienceToReturn(const HeroItem& hero) {
  const auto* d = dynamic_cast<const HeroItemDescription*>(hero.itemDescription);
  if (d == nullptr) return 0;
  using Currency = Shared::CommonData::Yal::ItemsConstants::ItemDescriptionId::Currency;
  int64_t total = 0;
  const auto levels = d->Levels();
  // Both bounds are needed: the hero's own level is included, and a level past the table stops at
  // the table's end.
  for (size_t i = 0; i < levels.size() && i <= static_cast<size_t>(std::max<int16_t>(hero.Level(), 0)); ++i) {
    const Shared::CommonData::Yal::ItemLevel* level = levels[i];
    if (level == nullptr || !level->Price) continue;
    for (const auto& item : level->Price->Items()) {
      if (item != nullptr && item->ItemDescId == Currency::HeroExperience) total += item->Count;
    }
  }
  // Summed in 64 bits and cut to the largest 32-bit value, so a very large total does not turn
  // negative.
  return static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX));
}

namespace {

// The reset dialog (window 115): the price on its confirm button and the
// hero experience as its reward.
void ShowResetDialog(const std::string& title, const std::string& text, const Shared::CommonData::Yal::ValuePrice& price,
                     int32_t experience, std::function<void()> onSubmit) {
  ArvWindowManager* m = ArvWindowManager::Instance();
  auto* w = m != nullptr ? m->Get<DialogWithRewardAndPriceWindow>(WindowList::DialogWithRewardAndPrice) : nullptr;
  // Without the window nothing is shown and onSubmit is not called, so no reset happens
  // unconfirmed.
  if (w == nullptr) return;
  Arv::StringBuilder label;
  label.Append(Shared::Utf16::FromUtf8(text));
  w->Initialize(title, label, HelperExtension::Localize("button/buy"), price, HelperExtension::Localize("button/cancel"),
                std::move(onSubmit), nullptr);
  // The reward is added after Initialize has set up the dialog and before it opens.
  w->AddItemWithCount(Shared::CommonData::Yal::ItemsConstants::ItemDescriptionId::Currency::HeroExperience, experience);
  m->ProcessOpen(w);
}

// Runs from a dialog's confirm button, possibly long after the click on reset, so hero and
// building are looked up again and a missing one ends the reset without a request.
void SendReset(ItemID heroId) {
  const HeroItem* hero = HeroById(heroId);
  ArvMeta::PlayerInventory* inventory = HeroesInventory();
  if (hero == nullptr || inventory == nullptr || inventory->HeroBuildingItem == nullptr) return;
  inventory->ResetHeroLevel(*hero, *inventory->HeroBuildingItem);
}

}  // namespace

// Refusals come in order: level 1, a time-out, a busy hero. The first two give their own message
// here, which is also what a click on the disabled button shows.
void CharacterSelectWindow::OnResetLevelClick() {
  const HeroItem* hero = SelectedHeroItem();
  ArvMeta::PlayerInventory* inventory = HeroesInventory();
  if (hero == nullptr || inventory == nullptr || inventory->HeroBuildingItem == nullptr) return;
  if (hero->Level() <= 1) {
    InfoPanelWindow::ShowMessage(HelperExtension::Localize("window/no_hero_level_to_reset"));
    return;
  }
  if (inventory->HeroBuildingItem->LevelsResetTimeOut.has_value()) {
    InfoPanelWindow::ShowMessage(HelperExtension::Localize("window/reset_hero_deny"));
    return;
  }
  if (ArvMeta::HeroItemsExtensions::IsBusy(*hero, true)) return;
  const auto* building =
      dynamic_cast<const Shared::CommonData::Yal::HeroBuildingItemDescription*>(inventory->HeroBuildingItem->itemDescription);
  // Without a price in the building's description the reset is free.
  const Shared::CommonData::Yal::Price& price =
      building != nullptr && building->HeroLevelResetPrice ? *building->HeroLevelResetPrice : Shared::CommonData::Yal::Price::Free();
  // The callbacks run after this method has returned, so they carry the price as a value of their
  // own, together with the hero's id.
  const Shared::CommonData::Yal::ValuePrice valuePrice(price);
  const ItemID heroId = hero->ItemId;
  const int32_t toReturn = ExperienceToReturn(*hero);
  ShowResetDialog(
      HelperExtension::Localize("window/reset_hero_level_title"), HelperExtension::Localize("window/reset_hero_level_text"),
      valuePrice, toReturn, [heroId, toReturn, valuePrice] {
        ArvMeta::PriceExtensions::IsEnoughAsync(valuePrice, [heroId, toReturn, valuePrice] {
          // Experience past the currency's cap would be lost: say how much.
          using Currency = Shared::CommonData::Yal::ItemsConstants::ItemDescriptionId::Currency;
          int32_t current = 0;
          int32_t max = INT32_MAX;
          const auto* experience = dynamic_cast<const Shared::CommonData::Yal::CurrencyItemDescription*>(
              ArvMeta::ItemsExtensions::TryGetDescription(Currency::HeroExperience));
          if (experience != nullptr) ArvMeta::CurrenciesExtensions::GetCurrentCounts(*experience, current, max);
          // With 5000 to return, 8000 held and a cap of 10000, the excess is 3000 and a second
          // dialog names that loss; with 1000 to return it is negative and the reset is sent
          // directly. The sum is made in 64 bits because two large counts could overflow 32.
          // Without a currency description the cap is the largest 32-bit value, so there is no
          // excess.
          const int64_t excess = static_cast<int64_t>(toReturn) + current - max;
          if (excess < 1) {
            SendReset(heroId);
            return;
          }
          const int32_t shownExcess = static_cast<int32_t>(std::min<int64_t>(excess, INT32_MAX));
          Arv::StringBuilder text;
          text.Append(Shared::Utf16::FromUtf8(HelperExtension::Localize("window/reset_hero_levelreset_cap")));
          text.ReplaceArgument(shownExcess, 0);
          ShowResetDialog(HelperExtension::Localize("window/reset_hero_levelreset_cap_title"),
                          "<color=#EE7F8D>" + text.ToString() + "</color>", valuePrice, shownExcess,
                          [heroId] { SendReset(heroId); });
        });
      });
}

// ---- the skins tab

void CharacterSelectWindow::BuildSkinsTab(LayoutBinder& layout) {
  // The health and damage rows: their values are the panel's labels, with
  // the value after the next grade beside them.
  const std::pair<int16_t, UIElement*> rows[] = {{Shared::CommonData::Yal::RpgParam::MAX_HEALTH, healthLabel},
                                                 {Shared::CommonData::Yal::RpgParam::ATTACK_DAMAGE, damageLabel}};
  for (const auto& [id, label] : rows) {
    // The first pair belongs to the health row and the other to the damage row; a third pair would
    // need its own layout name here.
    UIElement& row = layout.Element(id == rows[0].first ? "panel/healthRow" : "panel/damageRow");
    rpgWidgets.push_back(&AddWidget<CharacterSelectRpgWidget>(row, id, label));
  }
  // The shards toward the next grade, and the way to find more.
  shardsGroup = &layout.Element("panel/shards");
  shardsBar = &layout.Element("panel/shards/bar");
  // The full width is taken from the layout now, because RefreshShards later overwrites it with
  // the filled part.
  mShardsBarWidth = shardsBar->sizeDelta.x;
  shardsLabel = &layout.Element("panel/shards/label");
  shardsButton = &layout.Button("panel/shards/button");
  shardsButton->onClick = [this] { OnShardsClick(); };
  heroTabButton = &layout.Button("panel/heroTab");
  skinsTabButton = &layout.Button("panel/skinsTab");
  skinsTabMarker = &layout.Element("panel/skinsTab/marker");
  // SelectTab needs the layout's own outline to put back on the tab that is not chosen.
  mTabBorder = heroTabButton->element().borderColor;
  // The figure stands behind the panel's texts.
  previewHolder = &layout.Element("panel/preview");
  previewFigure = &Own<PreviewUnitBehaviour>(*previewHolder);
  previewFigure->weaponAnchor = &layout.Element("panel/preview/weaponAnchor");
  skinsWidget = &AddWidget<CharacterSkinsWidget>(*this, layout, "panel/skins");
  skinsWidget->SetCharacterSelectWindow(this);
  // These handlers must be set before the constructor builds the tabs group, which wraps the
  // handlers it finds on the buttons.
  heroTabButton->onClick = [this] { SelectTab(TAB_HERO); };
  skinsTabButton->onClick = [this] { SelectTab(TAB_SKINS); };
  skinsTabButton->onClickDisabled = [this] { OnSkinsTabDisabledClick(); };
}

// Ignores unknown indices and a disabled skins tab, so callers need not test first. Choosing the
// present tab again is harmless: the outlines get the same colours and the widget's visibility is
// not touched.
void CharacterSelectWindow::SelectTab(int32_t index) {
  if (index != TAB_HERO && index != TAB_SKINS) return;
  if (index == TAB_SKINS && skinsTabButton->Disable()) return;
  _selectedTab = index;
  // The chosen tab lights up in the outline of the chosen.
  heroTabButton->element().borderColor = index == TAB_HERO ? UIColors::yellow : mTabBorder;
  skinsTabButton->element().borderColor = index == TAB_SKINS ? UIColors::yellow : mTabBorder;
  if (skinsWidget->Visible() != (index == TAB_SKINS)) skinsWidget->SetVisible(index == TAB_SKINS);
}

void CharacterSelectWindow::OnSkinsTabDisabledClick() {
  InfoPanelWindow::ShowMessage(HelperExtension::Localize("window/no_hero_skin_text"));
}

// Order matters here: SetHero fills the list of skins, the button is disabled when that list is
// empty, and a skins tab left open without skins is then closed.
void CharacterSelectWindow::RefreshSkinsTab(const HeroItemDescription* heroDescription, const HeroItem* hero) {
  // Another hero opens on its upgrade tab.
  if (skinsWidget->Visible() && heroDescription != skinsWidget->HeroDescription()) SelectTab(TAB_HERO);
  heroTabButton->SetCaption(HelperExtension::Localize("window/hero_upgrade"));
  skinsTabButton->SetCaption(HelperExtension::Localize("window/skins"));
  // The selection redraws the list after this.
  mSkinsFromSelection = true;
  // While the flag is up, a SetSkin call from the widget refreshes the figure but not the list,
  // which the running selection redraws anyway.
  skinsWidget->SetHero(heroDescription, hero);
  mSkinsFromSelection = false;
  skinsTabButton->SetDisable(skinsWidget->ScrollItemsData().empty());
  if (skinsTabButton->Disable() && _selectedTab == TAB_SKINS) SelectTab(TAB_HERO);
  HelperExtension::SetVisible(*skinsTabMarker,
                              heroDescription != nullptr && CharacterSkinsWidget::NeedsAttention(*heroDescription));
}

// Called with the skin to show. A choice made by the player redraws the visible cells too, as a
// hero's icon there may depend on it.
void CharacterSelectWindow::SetSkin(const Shared::CommonData::Yal::HeroSkinItemDescription* skinItemDescription) {
  mChosenSkin = skinItemDescription;
  RefreshPreview();
  if (!mSkinsFromSelection) scroll->RefreshVisible(false);
}

// Outside a battle the figure tries on the skin picked in the tab, worn or not. Before a battle it
// shows the one the hero really wears, in both views.
const Shared::CommonData::Yal::HeroSkinItemDescription* CharacterSelectWindow::ShownSkin() const {
  if (!_isPrecombat) return mChosenSkin;
  const HeroItem* hero = SelectedHeroItem();
  return hero != nullptr ? ArvMeta::HeroItemsExtensions::GetCurrentSkinItemDescription(*hero) : nullptr;
}

void CharacterSelectWindow::RefreshPreview() {
  const HeroItemDescription* d = SelectedHeroItemDescription();
  if (d == nullptr) {
    // The pending load is cancelled before the sprite is cleared, or the former hero's picture
    // could still arrive on the empty figure.
    WindowResourceHelperExtensions::CancelLoading(*previewHolder);
    previewHolder->sprite.clear();
    previewFigure->ClearWeapon();
    return;
  }
  WindowResourceHelperExtensions::LoadSprite(*previewHolder, ArvMeta::HeroItemsExtensions::GetHeroIcon(*d, ShownSkin()));
  // The figure holds the worn weapon, or the hero's default one.
  const HeroItem* hero = SelectedHeroItem();
  const Shared::CommonData::Yal::WeaponItemDescription* weapon =
      hero != nullptr ? ArvMeta::HeroItemsExtensions::GetEquippedOrDefaultWeaponPlayerItemDesc(*hero)
                      : ArvMeta::HeroItemsExtensions::GetDefaultWeaponItemDescription(*d);
  if (weapon != nullptr) {
    previewFigure->SetWeapon(*weapon);
  } else {
    // The weapon of the hero shown before would otherwise stay in the figure's hand.
    previewFigure->ClearWeapon();
  }
}

// ---- HeroScreens

void HeroScreens::RegisterTemplates() {
  // The story mode is registered up front; InitWithMissionId registers it only when it is not
  // there.
  PrecombatModes::Register(CharacterSelectWindow::StoryMode, StoryRow());
  HeroAnnouncements::RegisterTemplates();
  WhereToFindScreens::RegisterTemplates();
  ShipsScreens::RegisterTemplates();
  EquipmentScreens::RegisterTemplates();
  // What is registered are makers, not windows: each call of one builds a new window and hands
  // over its ownership.
  WindowTemplates::Register("HeroUpgradePopup", [] { return std::unique_ptr<ArvBaseWindow>(new HeroUpgradePopup()); });
  WindowTemplates::Register("CharacterSelectWindow",
                            [] { return std::unique_ptr<ArvBaseWindow>(new CharacterSelectWindow()); });
}

void HeroScreens::Install() {
  WhereToFindScreens::Instance().Install();
  EquipmentScreens::Install();
  HeroAnnouncements::Install();
}

// Takes the parts down in the reverse of the order in which Install set them up.
void HeroScreens::Uninstall() {
  HeroAnnouncements::Uninstall();
  EquipmentScreens::Uninstall();
  WhereToFindScreens::Instance().Uninstall();
}

}  // namespace Client::UI
