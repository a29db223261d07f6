/*
 * Builds the lobby's windows from their layouts and runs them while they are shown. Constructors
 * look up the elements, Awake wires the taps, OnShow fills texts and marks, and OnHide or
 * OnRelease gives back subscriptions, image loads and stage. The main menu pulls its state from
 * the player's inventory and the installed hooks, once in full on show and then piece by piece as
 * the inventory's events arrive. The dialogs are simpler: a question whose answer picks the second
 * page, a list of pooled rows, and a choice between two accounts that runs one callback.
 */
#include "client/ui/framework/LobbyWindows.h"

#include "client/app/core/CoreLoopData.h"
#include "client/app/hooks/MetaWindows.h"
#include "client/app/hooks/PlatformServices.h"
#include "client/app/inventory/BuildingExtensions.h"
#include "client/app/inventory/GameEventsIndicators.h"
#include "client/app/inventory/ItemsExtensions.h"
#include "client/app/localization/LocalizationController.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/ArvWindowResourceHelper.h"
#include "client/ui/framework/FrameworkWindows.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/LayoutBinder.h"
#include "client/ui/framework/LayoutWidgets.h"
#include "client/ui/framework/ServiceWindows.h"
#include "client/ui/framework/UIColors.h"
#include "client/ui/framework/UITemplates.h"
#include "client/ui/framework/WaitingSpinnerWindow.h"
#include "client/ui/framework/WindowCatalogue.h"
#include "client/ui/framework/WindowLayouts.h"
#include "client/ui/framework/WindowList.h"
#include "client/app/hooks/Texts.h"
#include "client/app/config/YALGameConfig.h"
#include "meta/models/BuildingModels.h"
#include "meta/models/EquipmentModels.h"

namespace Client::UI {

using Shared::CommonData::ItemType;

namespace {

// Asked anew at each use, so a tap handler wired once in Awake works on the inventory of the
// moment. Null means there is no player data yet, and the callers check for it.
ArvMeta::PlayerInventory* LobbyInventory() {
  return Client::CoreLoop::CoreLoopData::CurrentInventory();
}

// Without a window manager the call does nothing; a manager that gives back no window leaves a
// line in the log with the id and its name.
void OpenWindowById(int32_t id) {
  if (ArvWindowManager* m = ArvWindowManager::Instance()) {
    if (m->Open(id) == nullptr) Shared::Log::e("Window {0} ({1}) cannot be opened", id, std::string(WindowList::NameOf(id)));
  }
}

void ShowNoEventsAlert() {
  BasePopupWindow::ShowAlert(HelperExtension::Localize("window/meta_events_no_events_title"),
                             HelperExtension::Localize("window/meta_events_no_events_text"),
                             HelperExtension::Localize("button/ok"));
}

}  // namespace

// ---- MainMenuWindow

MainMenuWindow::Hooks& MainMenuWindow::Installed() {
  // One set of hooks serves every menu instance. It is built on first use, so screens can install
  // their hooks before any menu exists.
  static Hooks hooks;
  return hooks;
}

MainMenuWindow::MainMenuWindow() : ArvBaseWindow("MainMenuWindow") {
  LayoutBinder layout(*this, "MainMenuWindow");
  // Finds the button at a path and, when asked, its mark one level below: "bar/heroes" gives
  // "bar/heroes/indicator". The mark starts hidden so that nothing shows before the first refresh
  // has looked at the state.
  auto button = [&](const char* path, UIElement** indicator) {
    ArvButton& b = layout.Button(path);
    if (indicator != nullptr) {
      *indicator = &layout.Element(std::string(path) + "/indicator");
      HelperExtension::SetVisible(**indicator, false);
    }
    return &b;
  };
  heroesButton = button("bar/heroes", &heroesIndicatorCanvasGroup);
  weaponsButton = button("bar/weapons", &weaponsIndicatorCanvasGroup);
  // The count is an element apart from the weapons mark and is switched on by RefreshWeapons once
  // there is something to count.
  equipmentCountIndicatorCanvasGroup = &layout.Element("bar/weapons/count");
  equipmentCountIndicatorLabel = &layout.Element("bar/weapons/count/value");
  HelperExtension::SetVisible(*equipmentCountIndicatorCanvasGroup, false);
  storeButton = button("bar/store", &storeIndicatorCanvasGroup);
  missionMapButton = button("bar/missionMap", &missionIndicator);
  questsButton = button("bar/quests", &questsIndicatorCanvasGroup);
  arenaButton = button("bar/arena", &arenaIndicatorCanvasGroup);
  eventsButton = button("bar/events", &eventsIndicatorCanvasGroup);
  mailButton = button("bar/mail", &mailIndicatorCanvasGroup);
  blackMarketButton = button("bar/blackMarket", &blackMarketIndicatorCanvasGroup);
  offerWallButton = button("side/offerWall", nullptr);
  offerWallIconImage = &layout.Element("side/offerWall/icon");
  // The account's level and name and the player's currencies.
  LayoutWidgets::TopPanel(*this, layout, "top");
  // The mission marker: one state when something waits, one when not.
  for (int32_t tag : {MISSION_READY_STATE, MISSION_IDLE_STATE}) {
    AnimationMachine::State s;
    s.stateTag = tag;
    // Zero length, since there is nothing to play out: RefreshMission just compares and switches
    // tags.
    s.duration = 0.0f;
    mMissionMachine.states.push_back(std::move(s));
  }
}

// Covers a menu destroyed without having been hidden. The handlers left with the inventory hold
// this window's pointer and must not outlive it.
MainMenuWindow::~MainMenuWindow() { Unsubscribe(); }

// None of the handlers below captures the window. They ask for the inventory and the hooks at tap
// time, so a hook installed or a building gained after Awake still counts.
void MainMenuWindow::Awake() {
  ArvBaseWindow::Awake();
  heroesButton->onClick = [] { OpenWindowById(WindowList::CharacterSelectWindow); };
  weaponsButton->onClick = [] { OpenWindowById(WindowList::EquipmentWindow); };
  storeButton->onClick = [] { Client::Hooks::StoreWindows().OpenBank(1); };
  missionMapButton->onClick = [] { OpenWindowById(WindowList::GlobalMapWindow); };
  eventsButton->onClick = [] {
    const auto& canOpen = Installed().canOpenMetaEvents;
    // With no hook installed, or when it answers no, the tap goes on to the inventory's completed
    // event instead; without an inventory it does nothing.
    if (canOpen && canOpen()) {
      Client::Hooks::WindowStack().OpenExclusive(WindowList::MetaEvents);
      return;
    }
    if (ArvMeta::PlayerInventory* inventory = LobbyInventory()) inventory->TryToShowCompleteEvent();
  };
  // RefreshEvents disables the button when the inventory holds no event of any sort, and the tap
  // then explains why.
  eventsButton->onClickDisabled = [] { ShowNoEventsAlert(); };
  blackMarketButton->onClick = [] {
    ArvMeta::PlayerInventory* inventory = LobbyInventory();
    if (inventory != nullptr && inventory->BlackMarketShopBuildingItem != nullptr) {
      Client::Hooks::WindowStack().OpenWithBuilding(WindowList::AsyncPvpShop, *inventory->BlackMarketShopBuildingItem);
    }
  };
  blackMarketButton->onClickDisabled = [] {
    // Stays 0 when the inventory, the building or its description is missing, so the message is
    // shown in that case too.
    int32_t level = 0;
    ArvMeta::PlayerInventory* inventory = LobbyInventory();
    if (inventory != nullptr && inventory->BlackMarketShopBuildingItem != nullptr &&
        inventory->BlackMarketShopBuildingItem->buildingItemDescription != nullptr) {
      level = inventory->BlackMarketShopBuildingItem->buildingItemDescription->StartGrade();
    }
    // Each replacement works on the text the one before gave back: argument 0 becomes the level,
    // then 1 and 2 both become 255. A start grade of 7 fills the three places with 7, 255 and 255.
    std::string text = Client::Hooks::ReplaceArgument(HelperExtension::Localize("window/unlock_at_level"), 0, std::to_string(level));
    text = Client::Hooks::ReplaceArgument(Client::Hooks::ReplaceArgument(text, 1, "255"), 2, "255");
    InfoPanelWindow::ShowMessage(text);
  };
  mailButton->onClick = [] { OpenWindowById(WindowList::MailWindow); };
  // The daily missions and the arena are buildings of the base; the menu
  // reaches them in one tap as their buildings' panels do.
  questsButton->onClick = [] {
    ArvMeta::PlayerInventory* inventory = LobbyInventory();
    if (inventory != nullptr && inventory->DailyMissionsItem != nullptr) {
      ArvMeta::BuildingExtensions::OpenBuildingWindow(*inventory->DailyMissionsItem, false);
      return;
    }
    // Reached when the inventory has no such building item; the window is then opened by its id,
    // without a building.
    OpenWindowById(WindowList::DailyMissionsWindow);
  };
  arenaButton->onClick = [] {
    ArvMeta::PlayerInventory* inventory = LobbyInventory();
    if (inventory != nullptr && inventory->AsyncPvpBuildingItem != nullptr) {
      ArvMeta::BuildingExtensions::OpenBuildingWindow(*inventory->AsyncPvpBuildingItem, false);
      return;
    }
    OpenWindowById(WindowList::MainAsyncPvp);
  };
  offerWallButton->onClick = [] {
    const Hooks& h = Installed();
    // Both hooks have to be installed and the first must answer yes; any other case ends in the
    // alert below.
    if (h.isOfferwallAvailable && h.isOfferwallAvailable() && h.showOfferwall) {
      WaitingSpinnerWindow::OpenSpinnerAndClose();
      // Counted after the check, so taps that only lead to the alert are not counted as openings.
      Client::Hooks::CommonStatistic().OfferWallOpened();
      h.showOfferwall();
      return;
    }
    BasePopupWindow::ShowAlert(HelperExtension::Localize("window/offerwall_not_available_title"),
                               HelperExtension::Localize("window/offerwall_not_available_text"),
                               HelperExtension::Localize("button/ok"));
  };
}

void MainMenuWindow::RefreshHeroes() {
  ++refreshes.heroes;
  const auto& h = Installed().heroesIndicator;
  // A hook that is not installed counts as nothing waiting and leaves the mark hidden.
  HelperExtension::SetVisible(*heroesIndicatorCanvasGroup, h && h());
}

// Counts the equipment that no hero wears, skipping empty entries. With 5 free pieces the label
// reads "5", with 120 it reads "99". With none the whole count is hidden and the label keeps its
// old text, which nobody sees.
void MainMenuWindow::RefreshWeapons() {
  ++refreshes.weapons;
  int32_t n = 0;
  if (const ArvMeta::PlayerInventory* inventory = LobbyInventory()) {
    for (const auto& e : inventory->Equipment) {
      if (e.second != nullptr && !e.second->EquippedOnHeroItemId.IsValid()) ++n;
    }
  }
  HelperExtension::SetVisible(*equipmentCountIndicatorCanvasGroup, n > 0);
  if (n > 0) HelperExtension::SetText(equipmentCountIndicatorLabel, std::to_string(n < MAX_EQUIPMENT_COUNT ? n : MAX_EQUIPMENT_COUNT));
}

void MainMenuWindow::RefreshStore() {
  ++refreshes.store;
  const auto& s = Installed().storeIndicator;
  // The tutorial is asked first, so while it runs the mark stays off and the hook is not called at
  // all.
  const bool show = !Client::Hooks::WindowStack().IsTutorialRunning() && s && s();
  HelperExtension::SetVisible(*storeIndicatorCanvasGroup, show);
}

void MainMenuWindow::RefreshMission() {
  ++refreshes.mission;
  bool ready = false;
  if (const ArvMeta::PlayerInventory* inventory = LobbyInventory()) {
    if (inventory->DailyMissionsItem != nullptr) {
      ready = ArvMeta::DailyMissionBuildingExtensions::IsDailyMissionReady(*inventory->DailyMissionsItem);
    }
  }
  const int32_t tag = ready ? MISSION_READY_STATE : MISSION_IDLE_STATE;
  const AnimationMachine::State* current = mMissionMachine.CurrentState();
  // Plays the state only when it differs from the current one. Refreshes come with many inventory
  // updates, and playing the same tag each time would start the state over.
  if (current == nullptr || current->stateTag != tag) mMissionMachine.PlayByTag(tag, 0.0f);
  HelperExtension::SetVisible(*missionIndicator, ready);
}

// Decides two things apart. The button is live when there is any event, be it listed, pending or
// completed. The mark looks only at completed and listed ones, so a pending event alone enables
// the button without lighting the mark.
void MainMenuWindow::RefreshEvents() {
  ++refreshes.events;
  const ArvMeta::PlayerInventory* inventory = LobbyInventory();
  const bool completed = inventory != nullptr && inventory->CompletedGameEvents != nullptr;
  const bool any = inventory != nullptr && (inventory->GameEvents.Count() > 0 || inventory->PendingGameEvents != nullptr || completed);
  eventsButton->SetEnable(any);
  // The mark: a reward to collect, or an event that wants a look today.
  const bool mark = completed || (inventory != nullptr && ArvMeta::GameEventsMarks::IsNeedToShowNotification(inventory->GameEvents));
  HelperExtension::SetVisible(*eventsIndicatorCanvasGroup, mark);
}

void MainMenuWindow::RefreshBlackMarket() {
  ++refreshes.blackMarket;
  const ArvMeta::PlayerInventory* inventory = LobbyInventory();
  const auto* building = inventory != nullptr ? inventory->BlackMarketShopBuildingItem : nullptr;
  // A building that is missing or not yet purchased disables the button, which sends its taps to
  // the message with the unlock level.
  const bool enabled = building != nullptr && ArvMeta::BuildingExtensions::IsPurchased(*building, false);
  blackMarketButton->SetEnable(enabled);
  HelperExtension::SetVisible(*blackMarketIndicatorCanvasGroup, false);
}

void MainMenuWindow::RefreshMail() {
  ++refreshes.mail;
  const auto& m = Installed().mailIndicator;
  HelperExtension::SetVisible(*mailIndicatorCanvasGroup, m && m());
}

// Sorts a batch of changes into flags first and refreshes afterwards, so each indicator is
// refreshed at most once per batch. Two hero shards and one currency change, for example, give one
// refresh each of heroes, weapons and store.
void MainMenuWindow::OnInventoryWasUpdated(const std::vector<ArvMeta::UpdatedItem>& updatedItems) {
  if (updatedItems.empty()) return;
  bool weapons = false, heroes = false, store = false, mission = false, events = false, blackMarket = false;
  for (const ArvMeta::UpdatedItem& u : updatedItems) {
    // A removed item has no new state, so its old one tells the kind. With neither, the kind is 0
    // and no item is touched.
    const ArvMeta::Inventory::Item* item = u.newItem != nullptr ? u.newItem : u.oldItem;
    const uint8_t kind = item != nullptr ? item->ItemDescType() : uint8_t(0);
    switch (kind) {
      case ItemType::HeroId:
      case ItemType::CoreBuildingId:
      case ItemType::DailyMissionBuildingId:
        mission = true;
        break;
      case ItemType::HeroShardId:
        heroes = true;
        break;
      case ItemType::CurrencyId:
        weapons = true;
        store = true;
        break;
      case ItemType::ContainersBuildingId:
        store = true;
        break;
      default:
        // Weapons are tested here and not in a case of their own, so that the description and
        // event checks below still apply to them. The kinds with a case above leave the switch
        // without those checks.
        if (kind == ItemType::WeaponId) weapons = true;
        if (u.descriptionId == BLACK_MARKET_ID) {
          blackMarket = true;
        } else if (u.isEvent) {
          events = true;
        }
        break;
    }
  }
  if (weapons) RefreshWeapons();
  if (heroes) RefreshHeroes();
  if (store) RefreshStore();
  if (mission) RefreshMission();
  if (events) RefreshEvents();
  if (blackMarket) RefreshBlackMarket();
}

void MainMenuWindow::OnShow() {
  ArvBaseWindow::OnShow();
  // Cleared before the first full pass, so that pass is counted: each counter stands at 1 after
  // it, and later updates add to that.
  refreshes = Refreshes{};
  // Drops what an earlier show may have left, or a second show without a hide between would make
  // each event refresh twice.
  Unsubscribe();
  if (ArvMeta::PlayerInventory* inventory = LobbyInventory()) {
    auto id = inventory->InventoryWasUpdated.Add(
        [this](const std::vector<ArvMeta::UpdatedItem>& items) { OnInventoryWasUpdated(items); });
    auto completed = inventory->CompletedGameEventsWasUpdated.Add([this] { RefreshEvents(); });
    auto pending = inventory->PendingGameEventsWasUpdated.Add([this] { RefreshEvents(); });
    // Captures the inventory and not the window, as the reward is shown by the inventory itself.
    auto offerWall = inventory->OfferWallRewardWasUpdated.Add([inventory] { inventory->TryShowOfferWallReward(); });
    // Keeps the inventory that was subscribed to, so removal goes to the same one even if
    // LobbyInventory gives another by then. That inventory has to live until Unsubscribe has run.
    mUnsubscribe.push_back([inventory, id, completed, pending, offerWall] {
      inventory->InventoryWasUpdated.Remove(id);
      inventory->CompletedGameEventsWasUpdated.Remove(completed);
      inventory->PendingGameEventsWasUpdated.Remove(pending);
      inventory->OfferWallRewardWasUpdated.Remove(offerWall);
    });
  }
  if (const auto& subscribe = Installed().subscribeMail) mUnsubscribe.push_back(subscribe([this] { RefreshMail(); }));
  // Everything is refreshed here because changes made while the menu was hidden reached no
  // handler.
  RefreshHeroes();
  RefreshWeapons();
  RefreshStore();
  RefreshMission();
  RefreshEvents();
  RefreshBlackMarket();
  RefreshMail();
  // The button appears only when something can show the offer wall. Whether it is available right
  // now is asked later, at the tap.
  const bool offerWall = static_cast<bool>(Installed().showOfferwall);
  offerWallButton->SetVisible(offerWall);
  if (offerWall) {
    WindowResourceHelperExtensions::LoadSprite(*offerWallIconImage, Client::YALGameConfig::Data().enableAltOfferWallIcon
                                                                        ? alternativeOfferWallIconSprite
                                                                        : defaultOfferWallIconSprite);
  }
  // A reward that came before the subscription above raises no event here, so it is tried once by
  // hand, after the menu is filled.
  if (ArvMeta::PlayerInventory* inventory = LobbyInventory()) inventory->TryShowOfferWallReward();
}

// Called from OnShow, OnHide and the destructor. The list is emptied at the end, so a repeated
// call does nothing. Entries may be empty, since the mail hook decides what it gives back.
void MainMenuWindow::Unsubscribe() {
  for (auto& u : mUnsubscribe) {
    if (u) u();
  }
  mUnsubscribe.clear();
}

void MainMenuWindow::OnHide() {
  // Goes first, so that no event refreshes the menu while the rest of it is being hidden.
  Unsubscribe();
  mMissionMachine.Stop();
  ArvBaseWindow::OnHide();
}

void MainMenuWindow::OnRelease() {
  // The icon load begun in OnShow may still be under way; it is cancelled while the image element
  // is still in use by this window.
  WindowResourceHelperExtensions::CancelLoading(*offerWallIconImage);
  ArvBaseWindow::OnRelease();
}

// ---- RateUsWindow

RateUsWindow::RateUsWindow() : ArvBaseWindow("RateUsWindow") {
  LayoutBinder layout(*this, "RateUsWindow");
  label = &layout.Element("panel/label");
  subLabel = &layout.Element("panel/subLabel");
  submitButton = &layout.Button("panel/submit");
  cancelButton = &layout.Button("panel/cancel");
}

void RateUsWindow::Awake() {
  ArvBaseWindow::Awake();
  submitButton->onClick = [this] { OnSubmit(); };
  cancelButton->onClick = [this] { OnCancel(); };
}

void RateUsWindow::Apply() {
  struct Texts {
    const char* submit;
    const char* cancel;
    const char* label;
    const char* sub;
    int32_t tag;
  };
  // One row per stage, in the order of the Stage values, because the stage is used directly as the
  // index. A new stage needs its row at the same position. The last column is the animation tag:
  // Support has the value 2, takes the third row and plays tag 3.
  static const Texts texts[] = {
      {"window/rate_us_yes_button", "window/rate_us_no_button", "window/rate_us_like_game", "", 1},
      {"window/rate_us_rate_button", "window/rate_us_later_button", "window/rate_us_thanks", "window/rate_us_thanks_sub", 2},
      {"window/rate_us_support_button", "window/rate_us_later_button", "window/rate_us_help", "window/rate_us_help_sub", 3},
  };
  const Texts& t = texts[int32_t(_currentStage)];
  submitButton->SetCaption(HelperExtension::Localize(t.submit));
  cancelButton->SetCaption(HelperExtension::Localize(t.cancel));
  HelperExtension::SetText(label, HelperExtension::Localize(t.label));
  // An empty key clears the second line and is not sent to the localization.
  HelperExtension::SetText(subLabel, *t.sub != '\0' ? HelperExtension::Localize(t.sub) : std::string());
  animationTag = t.tag;
  // The animation is optional: without a machine, or without a state for this tag, the texts
  // change alone and animationTag still tells the stage.
  if (animationMachine != nullptr && animationMachine->HasState(t.tag)) animationMachine->PlayByTag(t.tag, 0.0f);
}

void RateUsWindow::OnShow() {
  ArvBaseWindow::OnShow();
  // Draws whatever stage is current. A window hidden and shown again without a release goes on
  // where it was.
  Apply();
}

// A yes to the first question only turns the page to Rate. On the second page a submit records the
// step, opens the rating popup or the help desk, and closes this window.
void RateUsWindow::OnSubmit() {
  switch (_currentStage) {
    case Stage::Start:
      _currentStage = Stage::Rate;
      Apply();
      break;
    case Stage::Rate:
      Client::Hooks::CommonStatistic().AddTolvaneTutorialStep("RATE_US_WINDOW_RATE_SUBMIT");
      Client::Hooks::RateUs().ShowRateUsPopup();
      OnCloseClick();
      break;
    case Stage::Support:
      Client::Hooks::CommonStatistic().AddTolvaneTutorialStep("RATE_US_WINDOW_SUPPORT_SUBMIT");
      Client::Hooks::HelpDesk().Show();
      OnCloseClick();
      break;
  }
}

void RateUsWindow::OnCancel() {
  switch (_currentStage) {
    case Stage::Start:
      // A no to the first question does not close the window but leads to the offer of support.
      // Only a cancel on the second page closes it.
      _currentStage = Stage::Support;
      Apply();
      break;
    case Stage::Rate:
      Client::Hooks::CommonStatistic().AddTolvaneTutorialStep("RATE_US_WINDOW_RATE_CANCEL");
      OnCloseClick();
      break;
    case Stage::Support:
      Client::Hooks::CommonStatistic().AddTolvaneTutorialStep("RATE_US_WINDOW_SUPPORT_CANCEL");
      OnCloseClick();
      break;
  }
}

void RateUsWindow::OnRelease() {
  // The next use of the window starts again from the first question.
  _currentStage = Stage::Start;
  ArvBaseWindow::OnRelease();
}

// ---- LanguagesWindow

LanguageItem::LanguageItem(UIElement& content, const std::string& name)
    : ArvAbstractScrollItem(content, name, Vec2{800.0f, 110.0f}) {
  UIElement& cell = RectTransform();
  // Fills the cell with the row the window's layout holds for this list. It has to come before the
  // lookups below, whose paths are relative to the cell.
  WindowLayouts::BuildRow("LanguagesWindow", "panel/list", cell);
  LayoutBinder layout(cell, "LanguagesWindow");
  label = &layout.Element("label");
  UIElement& box = layout.Element("check");
  checkbox = std::make_unique<ArvCheckbox>(box);
  // The whole row takes the tap; the tick shows only on the chosen
  // language.
  checkbox->checkMark = &box;
  box.raycastTarget = false;
}

LanguageItem::~LanguageItem() = default;

// Rows are reused for other languages while scrolling, so the language, its name and the tick are
// all set anew each time.
void LanguageItem::Init(const std::string& language, bool isSelected) {
  _language = language;
  HelperExtension::SetText(label, Client::Localization::LocalizationController::GetLocalizeLanguageName(language));
  checkbox->SetValue(isSelected);
}

void LanguageItem::OnItemClick(PointerEventData& e) {
  ArvAbstractScrollItem::OnItemClick(e);
  // A row that was released holds no language, and a tap on it changes nothing. The tick is not
  // touched here; Refresh sets it from the current language.
  if (!_language.empty()) Client::Localization::LocalizationController::SetCurrentLanguage(_language);
}

void LanguageItem::OnRelease() {
  _language.clear();
  ArvAbstractScrollItem::OnRelease();
}

// The pool's factory reads scroll when it runs, not when it is created, so no row may be asked for
// before the body below has set scroll. The counter gives each new row a name of its own:
// "language0", "language1" and so on.
LanguagesWindow::LanguagesWindow()
    : BasePopupWindow("LanguagesWindow"),
      _scrollItemsPool([this] { return std::make_unique<LanguageItem>(scroll->content(), "language" + std::to_string(mMade++)); }),
      _scrollDataProvider(this) {
  LayoutBinder layout(*this, "LanguagesWindow");
  titleLabel = &layout.Element("panel/title");
  scroll = &layout.VerticalList("panel/list");
  scroll->dataProvider = &_scrollDataProvider;
  closeButton = &layout.Button("panel/close");
}

void LanguagesWindow::Awake() {
  BasePopupWindow::Awake();
  closeButton->onClick = [this] { OnCloseClick(); };
  // Read once. Rows find their language by position in this list, so it stays the same while they
  // are in use.
  _languages = Client::Localization::LocalizationController::GetAllLanguages();
}

void LanguagesWindow::Refresh(LanguageItem& item, int32_t index) {
  // An index outside the list leaves the row as it is. With three languages, 0 to 2 are filled and
  // 3 is ignored.
  if (index < 0 || size_t(index) >= _languages.size()) return;
  const std::string& language = _languages[size_t(index)];
  item.Init(language, language == Client::Localization::LocalizationController::CurrentLanguage());
}

void LanguagesWindow::OnShow() {
  BasePopupWindow::OnShow();
  HelperExtension::SetText(titleLabel, HelperExtension::Localize("window/language_selection_title"));
  closeButton->SetCaption(HelperExtension::Localize("button/close"));
  scroll->RefillCells(0, true);
}

void LanguagesWindow::OnLanguageChanged() {
  // A hidden list needs no redraw, because OnShow refills it anyway.
  if (scroll != nullptr && IsShown()) scroll->RefillCells(0, false);
}

void LanguagesWindow::OnHide() {
  BasePopupWindow::OnHide();
}

// ---- AccountSelectionWindow

AccountSelectionWindow::AccountSelectionWindow() : BasePopupWindow("AccountSelectionWindow") {
  LayoutBinder layout(*this, "AccountSelectionWindow");
  headerLabel = &layout.Element("panel/header");
  textLabel = &layout.Element("panel/text");
  // Both cards have the same inner layout, so one helper fills either from its path:
  // "panel/current" gives "panel/current/hard/value" for the amount.
  auto bind = [&](const std::string& card, PlayerLayout& l) {
    l.headerLabel = &layout.Element(card + "/header");
    l.playerNameLabel = &layout.Element(card + "/name");
    l.levelLabel = &layout.Element(card + "/level");
    l.hardCurrencyImage = &layout.Element(card + "/hard/icon");
    l.hardCurrencyLabel = &layout.Element(card + "/hard/value");
  };
  bind("panel/current", currentPlayer);
  bind("panel/another", anotherPlayer);
  chooseCurrentButton = &layout.Button("panel/chooseCurrent");
  chooseAnotherButton = &layout.Button("panel/chooseAnother");
}

void AccountSelectionWindow::Awake() {
  BasePopupWindow::Awake();
  chooseCurrentButton->onClick = [this] { Choose(true); };
  chooseAnotherButton->onClick = [this] { Choose(false); };
}

AccountSelectionWindow* AccountSelectionWindow::Show(const std::string& currentPlayerName, int32_t currentPlayerLevel,
                                                     int32_t currentPlayerHardAmount, const std::string& anotherPlayerName,
                                                     int32_t anotherPlayerLevel, int32_t anotherPlayerHardAmount,
                                                     std::function<void()> chooseCurrentCallback,
                                                     std::function<void()> chooseAnotherCallback) {
  ArvWindowManager* m = ArvWindowManager::Instance();
  auto* w = m != nullptr ? m->Open<AccountSelectionWindow>(WindowList::AccountSelection) : nullptr;
  // The callbacks are dropped uncalled when the window cannot be opened. A caller that waits for a
  // choice has to look at the null result.
  if (w == nullptr) {
    Shared::Log::e("Window {0} ({1}) cannot be opened", WindowList::AccountSelection,
                   std::string(WindowList::NameOf(WindowList::AccountSelection)));
    return nullptr;
  }
  w->Init(currentPlayerName, currentPlayerLevel, currentPlayerHardAmount, anotherPlayerName, anotherPlayerLevel,
          anotherPlayerHardAmount, std::move(chooseCurrentCallback), std::move(chooseAnotherCallback));
  return w;
}

void AccountSelectionWindow::Init(const std::string& currentPlayerName, int32_t currentPlayerLevel,
                                  int32_t currentPlayerHardAmount, const std::string& anotherPlayerName,
                                  int32_t anotherPlayerLevel, int32_t anotherPlayerHardAmount,
                                  std::function<void()> chooseCurrentCallback, std::function<void()> chooseAnotherCallback) {
  _chooseCurrentCallback = std::move(chooseCurrentCallback);
  _chooseAnotherCallback = std::move(chooseAnotherCallback);
  auto fill = [this](PlayerLayout& l, const std::string& name, int32_t level, int32_t hard) {
    HelperExtension::SetText(l.playerNameLabel, name);
    // The level text is a pattern made in OnShow, so OnShow has to run before Init. For level 12
    // its "{0}" becomes "12".
    HelperExtension::SetText(l.levelLabel, Client::Hooks::ReplaceArgument(_levelLocalizedText, 0, std::to_string(level)));
    HelperExtension::SetIntApproximately(l.hardCurrencyLabel, hard);
  };
  fill(currentPlayer, currentPlayerName, currentPlayerLevel, currentPlayerHardAmount);
  fill(anotherPlayer, anotherPlayerName, anotherPlayerLevel, anotherPlayerHardAmount);
}

void AccountSelectionWindow::OnShow() {
  BasePopupWindow::OnShow();
  // Without this description both icons are left alone, and the texts below are set all the same.
  if (const auto* hard = ArvMeta::ItemsExtensions::TryGetDescription(51)) {
    const std::string icon = ArvMeta::ItemsExtensions::GetSmallIconSpritePath(*hard);
    WindowResourceHelperExtensions::LoadSprite(*currentPlayer.hardCurrencyImage, icon);
    WindowResourceHelperExtensions::LoadSprite(*anotherPlayer.hardCurrencyImage, icon);
  }
  HelperExtension::SetText(headerLabel, HelperExtension::Localize("login/merging/header"));
  HelperExtension::SetText(textLabel, HelperExtension::Localize("login/merging/text"));
  HelperExtension::SetText(currentPlayer.headerLabel, HelperExtension::Localize("login/merging/current_player"));
  HelperExtension::SetText(anotherPlayer.headerLabel, HelperExtension::Localize("login/merging/another_player"));
  chooseCurrentButton->SetCaption(HelperExtension::Localize("login/merging/choose_current"));
  chooseAnotherButton->SetCaption(HelperExtension::Localize("login/merging/choose_another"));
  // The localized word has no place for the number, so one is added for Init to fill.
  _levelLocalizedText = HelperExtension::Localize("upgrade/level") + " {0}";
}

void AccountSelectionWindow::Choose(bool current) {
  // A second tap while the window closes is ignored, so two quick taps cannot make two choices.
  if (isClosing()) return;
  // Moved into a local first, because closing may run OnHide, which clears both members. The
  // members are then set to null, as a moved-from function has no defined content.
  std::function<void()> callback = current ? std::move(_chooseCurrentCallback) : std::move(_chooseAnotherCallback);
  _chooseCurrentCallback = nullptr;
  _chooseAnotherCallback = nullptr;
  OnCloseClick();
  // Runs after the close was asked for and touches no member, so it does not depend on the window
  // any more.
  if (callback) callback();
}

void AccountSelectionWindow::OnHide() {
  WindowResourceHelperExtensions::CancelLoading(*currentPlayer.hardCurrencyImage);
  WindowResourceHelperExtensions::CancelLoading(*anotherPlayer.hardCurrencyImage);
  // Hiding without a choice calls neither callback. Clearing them also frees whatever they
  // captured.
  _chooseCurrentCallback = nullptr;
  _chooseAnotherCallback = nullptr;
  BasePopupWindow::OnHide();
}

// ---- LobbyWindows

void LobbyWindows::RegisterTemplates() {
  // Each factory makes a new window and hands over its ownership. The name is the same one the
  // window's constructor passes to its base class.
  WindowTemplates::Register("MainMenuWindow", [] { return std::unique_ptr<ArvBaseWindow>(new MainMenuWindow()); });
  WindowTemplates::Register("RateUsWindow", [] { return std::unique_ptr<ArvBaseWindow>(new RateUsWindow()); });
  WindowTemplates::Register("LanguagesWindow", [] { return std::unique_ptr<ArvBaseWindow>(new LanguagesWindow()); });
  WindowTemplates::Register("AccountSelectionWindow",
                            [] { return std::unique_ptr<ArvBaseWindow>(new AccountSelectionWindow()); });
}

}  // namespace Client::UI
