#include "client/ui/framework/LobbyWindows.h"

#include "client/app/core/CoreLoopData.h"
#include "client/app/hooks/MetaWindows.h"
#include "client/app/hooks/PlatformServices.h"
#include "client/app/inventory/BuildingExtensions.h"
#include "client/app/inventory/ItemsExtensions.h"
#include "client/app/localization/LocalizationController.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/ArvWindowResourceHelper.h"
#include "client/ui/framework/FrameworkWindows.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/ServiceWindows.h"
#include "client/ui/framework/UIColors.h"
#include "client/ui/framework/UITemplates.h"
#include "client/ui/framework/WaitingSpinnerWindow.h"
#include "client/ui/framework/WindowCatalogue.h"
#include "client/ui/framework/WindowList.h"
#include "client/app/hooks/Texts.h"
#include "log/setup/YALGameConfig.h"
#include "meta/models/BuildingModels.h"
#include "meta/models/EquipmentModels.h"

namespace Client::UI {

using Shared::CommonData::ItemType;

namespace {

ArvMeta::PlayerInventory* LobbyInventory() {
  const Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
  return data != nullptr ? data->PlayerInventory() : nullptr;
}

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
  static Hooks hooks;
  return hooks;
}

MainMenuWindow::MainMenuWindow() : ArvBaseWindow("MainMenuWindow") {
  UIElement& bar = root().AddChild("bar");
  bar.anchorMin = Vec2{0.0f, 1.0f};
  bar.anchorMax = Vec2{1.0f, 1.0f};
  bar.pivot = Vec2{0.5f, 1.0f};
  bar.sizeDelta = Vec2{0.0f, 140.0f};
  bar.hasImage = true;
  bar.color = UIColors::darkB;
  int32_t slot = 0;
  auto button = [&](const char* name, UIElement** indicator) {
    ArvButton& b = UITemplates::Button(*this, bar, name, Vec2{0.07f + 0.107f * float(slot++), 0.5f}, UIColors::buttonGreen);
    b.element().sizeDelta = Vec2{190.0f, 110.0f};
    if (indicator != nullptr) {
      *indicator = &UITemplates::Image(b.element(), "indicator", Vec2{0.9f, 0.1f}, Vec2{36.0f, 36.0f}, UIColors::yellow);
      (*indicator)->raycastTarget = false;
      HelperExtension::SetVisible(**indicator, false);
    }
    return &b;
  };
  heroesButton = button("heroes", &heroesIndicatorCanvasGroup);
  weaponsButton = button("weapons", &weaponsIndicatorCanvasGroup);
  equipmentCountIndicatorCanvasGroup =
      &UITemplates::Image(weaponsButton->element(), "count", Vec2{0.1f, 0.1f}, Vec2{60.0f, 40.0f}, UIColors::yellow);
  equipmentCountIndicatorCanvasGroup->raycastTarget = false;
  equipmentCountIndicatorLabel = &UITemplates::Label(*equipmentCountIndicatorCanvasGroup, "value", Vec2{0.5f, 0.5f},
                                                     Vec2{60.0f, 40.0f}, 24);
  equipmentCountIndicatorLabel->raycastTarget = false;
  HelperExtension::SetVisible(*equipmentCountIndicatorCanvasGroup, false);
  storeButton = button("store", &storeIndicatorCanvasGroup);
  missionMapButton = button("missionMap", &missionIndicator);
  eventsButton = button("events", &eventsIndicatorCanvasGroup);
  blackMarketButton = button("blackMarket", &blackMarketIndicatorCanvasGroup);
  mailButton = button("mail", &mailIndicatorCanvasGroup);
  offerWallButton = button("offerWall", nullptr);
  offerWallIconImage = &UITemplates::Image(offerWallButton->element(), "icon", Vec2{0.5f, 0.5f}, Vec2{80.0f, 80.0f},
                                           UIColors::white);
  offerWallIconImage->raycastTarget = false;
  // The mission marker: one state when something waits, one when not.
  for (int32_t tag : {MISSION_READY_STATE, MISSION_IDLE_STATE}) {
    AnimationMachine::State s;
    s.stateTag = tag;
    s.duration = 0.0f;
    mMissionMachine.states.push_back(std::move(s));
  }
}

MainMenuWindow::~MainMenuWindow() { Unsubscribe(); }

void MainMenuWindow::Awake() {
  ArvBaseWindow::Awake();
  heroesButton->onClick = [] { OpenWindowById(WindowList::CharacterSelectWindow); };
  weaponsButton->onClick = [] { OpenWindowById(WindowList::EquipmentWindow); };
  storeButton->onClick = [] { Client::Hooks::MetaWindows().OpenBank(1); };
  missionMapButton->onClick = [] { OpenWindowById(WindowList::GlobalMapWindow); };
  eventsButton->onClick = [] {
    const auto& canOpen = Installed().canOpenMetaEvents;
    if (canOpen && canOpen()) {
      Client::Hooks::MetaWindows().OpenExclusive(WindowList::MetaEvents);
      return;
    }
    if (ArvMeta::PlayerInventory* inventory = LobbyInventory()) inventory->TryToShowCompleteEvent();
  };
  eventsButton->onClickDisabled = [] { ShowNoEventsAlert(); };
  blackMarketButton->onClick = [] {
    ArvMeta::PlayerInventory* inventory = LobbyInventory();
    if (inventory != nullptr && inventory->BlackMarketShopBuildingItem != nullptr) {
      Client::Hooks::MetaWindows().OpenWithBuilding(WindowList::AsyncPvpShop, *inventory->BlackMarketShopBuildingItem);
    }
  };
  blackMarketButton->onClickDisabled = [] {
    int32_t level = 0;
    ArvMeta::PlayerInventory* inventory = LobbyInventory();
    if (inventory != nullptr && inventory->BlackMarketShopBuildingItem != nullptr &&
        inventory->BlackMarketShopBuildingItem->buildingItemDescription != nullptr) {
      level = inventory->BlackMarketShopBuildingItem->buildingItemDescription->StartGrade();
    }
    std::string text = Client::Hooks::ReplaceArgument(HelperExtension::Localize("window/unlock_at_level"), 0, std::to_string(level));
    text = Client::Hooks::ReplaceArgument(Client::Hooks::ReplaceArgument(text, 1, "255"), 2, "255");
    InfoPanelWindow::ShowMessage(text);
  };
  mailButton->onClick = [] { OpenWindowById(WindowList::MailWindow); };
  offerWallButton->onClick = [] {
    const Hooks& h = Installed();
    if (h.isOfferwallAvailable && h.isOfferwallAvailable() && h.showOfferwall) {
      WaitingSpinnerWindow::OpenSpinnerAndClose();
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
  HelperExtension::SetVisible(*heroesIndicatorCanvasGroup, h && h());
}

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
  const bool show = !Client::Hooks::MetaWindows().IsTutorialRunning() && s && s();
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
  if (current == nullptr || current->stateTag != tag) mMissionMachine.PlayByTag(tag, 0.0f);
  HelperExtension::SetVisible(*missionIndicator, ready);
}

void MainMenuWindow::RefreshEvents() {
  ++refreshes.events;
  const ArvMeta::PlayerInventory* inventory = LobbyInventory();
  const bool completed = inventory != nullptr && inventory->CompletedGameEvents != nullptr;
  const bool any = inventory != nullptr && (inventory->GameEvents.Count() > 0 || inventory->PendingGameEvents != nullptr || completed);
  eventsButton->SetEnable(any);
  HelperExtension::SetVisible(*eventsIndicatorCanvasGroup, completed);
}

void MainMenuWindow::RefreshBlackMarket() {
  ++refreshes.blackMarket;
  const ArvMeta::PlayerInventory* inventory = LobbyInventory();
  const auto* building = inventory != nullptr ? inventory->BlackMarketShopBuildingItem : nullptr;
  const bool enabled = building != nullptr && ArvMeta::BuildingExtensions::IsPurchased(*building, false);
  blackMarketButton->SetEnable(enabled);
  HelperExtension::SetVisible(*blackMarketIndicatorCanvasGroup, false);
}

void MainMenuWindow::RefreshMail() {
  ++refreshes.mail;
  const auto& m = Installed().mailIndicator;
  HelperExtension::SetVisible(*mailIndicatorCanvasGroup, m && m());
}

void MainMenuWindow::OnInventoryWasUpdated(const std::vector<ArvMeta::UpdatedItem>& updatedItems) {
  if (updatedItems.empty()) return;
  bool weapons = false, heroes = false, store = false, mission = false, events = false, blackMarket = false;
  for (const ArvMeta::UpdatedItem& u : updatedItems) {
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
  refreshes = Refreshes{};
  storeButton->SetCaption(HelperExtension::Localize("button/store"));
  missionMapButton->SetCaption(HelperExtension::Localize("button/mission_map"));
  eventsButton->SetCaption(HelperExtension::Localize("button/meta_events"));
  blackMarketButton->SetCaption(HelperExtension::Localize("button/black_market"));
  Unsubscribe();
  if (ArvMeta::PlayerInventory* inventory = LobbyInventory()) {
    auto id = inventory->InventoryWasUpdated.Add(
        [this](const std::vector<ArvMeta::UpdatedItem>& items) { OnInventoryWasUpdated(items); });
    auto completed = inventory->CompletedGameEventsWasUpdated.Add([this] { RefreshEvents(); });
    auto pending = inventory->PendingGameEventsWasUpdated.Add([this] { RefreshEvents(); });
    auto offerWall = inventory->OfferWallRewardWasUpdated.Add([inventory] { inventory->TryShowOfferWallReward(); });
    mUnsubscribe.push_back([inventory, id, completed, pending, offerWall] {
      inventory->InventoryWasUpdated.Remove(id);
      inventory->CompletedGameEventsWasUpdated.Remove(completed);
      inventory->PendingGameEventsWasUpdated.Remove(pending);
      inventory->OfferWallRewardWasUpdated.Remove(offerWall);
    });
  }
  if (const auto& subscribe = Installed().subscribeMail) mUnsubscribe.push_back(subscribe([this] { RefreshMail(); }));
  RefreshHeroes();
  RefreshWeapons();
  RefreshStore();
  RefreshMission();
  RefreshEvents();
  RefreshBlackMarket();
  RefreshMail();
  const bool offerWall = static_cast<bool>(Installed().showOfferwall);
  offerWallButton->SetVisible(offerWall);
  if (offerWall) {
    WindowResourceHelperExtensions::LoadSprite(*offerWallIconImage, Client::YALGameConfig::Data().enableAltOfferWallIcon
                                                                        ? alternativeOfferWallIconSprite
                                                                        : defaultOfferWallIconSprite);
  }
  if (ArvMeta::PlayerInventory* inventory = LobbyInventory()) inventory->TryShowOfferWallReward();
}

void MainMenuWindow::Unsubscribe() {
  for (auto& u : mUnsubscribe) {
    if (u) u();
  }
  mUnsubscribe.clear();
}

void MainMenuWindow::OnHide() {
  Unsubscribe();
  mMissionMachine.Stop();
  ArvBaseWindow::OnHide();
}

void MainMenuWindow::OnRelease() {
  WindowResourceHelperExtensions::CancelLoading(*offerWallIconImage);
  ArvBaseWindow::OnRelease();
}

// ---- RateUsWindow

RateUsWindow::RateUsWindow() : ArvBaseWindow("RateUsWindow") {
  UIElement& panel = UITemplates::Panel(root(), Vec2{900.0f, 520.0f}, UIColors::darkBlue);
  label = &UITemplates::Label(panel, "label", Vec2{0.5f, 0.2f}, Vec2{800.0f, 80.0f}, 36);
  subLabel = &UITemplates::Label(panel, "subLabel", Vec2{0.5f, 0.45f}, Vec2{800.0f, 120.0f}, 26);
  submitButton = &UITemplates::Button(*this, panel, "submit", Vec2{0.7f, 0.82f}, UIColors::buttonGreen);
  cancelButton = &UITemplates::Button(*this, panel, "cancel", Vec2{0.3f, 0.82f}, UIColors::white);
  UITemplates::AddPopupStates(*this, panel);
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
  static const Texts texts[] = {
      {"window/rate_us_yes_button", "window/rate_us_no_button", "window/rate_us_like_game", "", 1},
      {"window/rate_us_rate_button", "window/rate_us_later_button", "window/rate_us_thanks", "window/rate_us_thanks_sub", 2},
      {"window/rate_us_support_button", "window/rate_us_later_button", "window/rate_us_help", "window/rate_us_help_sub", 3},
  };
  const Texts& t = texts[int32_t(_currentStage)];
  submitButton->SetCaption(HelperExtension::Localize(t.submit));
  cancelButton->SetCaption(HelperExtension::Localize(t.cancel));
  HelperExtension::SetText(label, HelperExtension::Localize(t.label));
  HelperExtension::SetText(subLabel, *t.sub != '\0' ? HelperExtension::Localize(t.sub) : std::string());
  animationTag = t.tag;
  if (animationMachine != nullptr && animationMachine->HasState(t.tag)) animationMachine->PlayByTag(t.tag, 0.0f);
}

void RateUsWindow::OnShow() {
  ArvBaseWindow::OnShow();
  Apply();
}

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
  _currentStage = Stage::Start;
  ArvBaseWindow::OnRelease();
}

// ---- LanguagesWindow

LanguageItem::LanguageItem(UIElement& content, const std::string& name)
    : ArvAbstractScrollItem(content, name, Vec2{600.0f, 90.0f}) {
  UIElement& cell = RectTransform();
  cell.hasImage = true;
  cell.color = UIColors::darkA;
  label = &UITemplates::Label(cell, "label", Vec2{0.4f, 0.5f}, Vec2{450.0f, 70.0f}, 30);
  label->raycastTarget = false;
  UIElement& box = UITemplates::Image(cell, "check", Vec2{0.9f, 0.5f}, Vec2{60.0f, 60.0f}, UIColors::white);
  box.raycastTarget = false;
  checkbox = std::make_unique<ArvCheckbox>(box);
  // The tick shows only on the chosen language.
  checkbox->checkMark = &box;
  box.raycastTarget = false;
}

LanguageItem::~LanguageItem() = default;

void LanguageItem::Init(const std::string& language, bool isSelected) {
  _language = language;
  HelperExtension::SetText(label, Client::Localization::LocalizationController::GetLocalizeLanguageName(language));
  checkbox->SetValue(isSelected);
}

void LanguageItem::OnItemClick(PointerEventData& e) {
  ArvAbstractScrollItem::OnItemClick(e);
  if (!_language.empty()) Client::Localization::LocalizationController::SetCurrentLanguage(_language);
}

void LanguageItem::OnRelease() {
  _language.clear();
  ArvAbstractScrollItem::OnRelease();
}

LanguagesWindow::LanguagesWindow()
    : BasePopupWindow("LanguagesWindow"),
      _scrollItemsPool([this] { return std::make_unique<LanguageItem>(scroll->content(), "language" + std::to_string(mMade++)); }),
      _scrollDataProvider(this) {
  UIElement& panel = UITemplates::Panel(root(), Vec2{800.0f, 800.0f}, UIColors::darkBlue);
  titleLabel = &UITemplates::Label(panel, "title", Vec2{0.5f, 0.08f}, Vec2{700.0f, 60.0f}, 36);
  UIElement& list = panel.AddChild("list");
  list.SetFixed(Vec2{0.5f, 0.55f}, Vec2{700.0f, 620.0f});
  list.hasImage = true;
  list.color = Platform::Render::Color{0, 0, 0, 0};
  scroll = &AddWidget<ArvVerticalScroll>(list);
  scroll->content().layoutGroup.kind = UIElement::LayoutGroup::Kind::Vertical;
  scroll->content().layoutGroup.spacing = 8.0f;
  scroll->movementType = ArvAbstractScroll::MovementType::Clamped;
  scroll->dataProvider = &_scrollDataProvider;
  closeButton = &UITemplates::Button(*this, panel, "close", Vec2{0.5f, 0.93f}, UIColors::white);
  closeButton->element().sizeDelta = Vec2{260.0f, 80.0f};
  UITemplates::AddPopupStates(*this, panel);
}

void LanguagesWindow::Awake() {
  BasePopupWindow::Awake();
  closeButton->onClick = [this] { OnCloseClick(); };
  _languages = Client::Localization::LocalizationController::GetAllLanguages();
}

void LanguagesWindow::Refresh(LanguageItem& item, int32_t index) {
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
  if (scroll != nullptr && IsShown()) scroll->RefillCells(0, false);
}

void LanguagesWindow::OnHide() {
  BasePopupWindow::OnHide();
  ArvWindowResourceHelper::UnloadUnusedWithGC();
}

// ---- AccountSelectionWindow

AccountSelectionWindow::AccountSelectionWindow() : BasePopupWindow("AccountSelectionWindow") {
  UIElement& panel = UITemplates::Panel(root(), Vec2{1200.0f, 760.0f}, UIColors::darkBlue);
  headerLabel = &UITemplates::Label(panel, "header", Vec2{0.5f, 0.08f}, Vec2{1100.0f, 60.0f}, 36);
  textLabel = &UITemplates::Label(panel, "text", Vec2{0.5f, 0.18f}, Vec2{1100.0f, 80.0f}, 26);
  auto layout = [&](const char* name, float x, PlayerLayout& l) {
    UIElement& box = panel.AddChild(name);
    box.SetFixed(Vec2{x, 0.5f}, Vec2{500.0f, 340.0f});
    box.hasImage = true;
    box.color = UIColors::darkA;
    l.headerLabel = &UITemplates::Label(box, "header", Vec2{0.5f, 0.12f}, Vec2{460.0f, 50.0f}, 28);
    l.playerNameLabel = &UITemplates::Label(box, "name", Vec2{0.5f, 0.35f}, Vec2{460.0f, 50.0f}, 30);
    l.levelLabel = &UITemplates::Label(box, "level", Vec2{0.5f, 0.55f}, Vec2{460.0f, 50.0f}, 26);
    l.hardCurrencyImage = &UITemplates::Image(box, "hardIcon", Vec2{0.3f, 0.8f}, Vec2{50.0f, 50.0f}, UIColors::white);
    l.hardCurrencyLabel = &UITemplates::Label(box, "hard", Vec2{0.6f, 0.8f}, Vec2{200.0f, 50.0f}, 26);
  };
  layout("current", 0.27f, currentPlayer);
  layout("another", 0.73f, anotherPlayer);
  chooseCurrentButton = &UITemplates::Button(*this, panel, "chooseCurrent", Vec2{0.27f, 0.88f}, UIColors::buttonGreen);
  chooseAnotherButton = &UITemplates::Button(*this, panel, "chooseAnother", Vec2{0.73f, 0.88f}, UIColors::buttonGreen);
  UITemplates::AddPopupStates(*this, panel);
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
    HelperExtension::SetText(l.levelLabel, Client::Hooks::ReplaceArgument(_levelLocalizedText, 0, std::to_string(level)));
    HelperExtension::SetIntApproximately(l.hardCurrencyLabel, hard);
  };
  fill(currentPlayer, currentPlayerName, currentPlayerLevel, currentPlayerHardAmount);
  fill(anotherPlayer, anotherPlayerName, anotherPlayerLevel, anotherPlayerHardAmount);
}

void AccountSelectionWindow::OnShow() {
  BasePopupWindow::OnShow();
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
  _levelLocalizedText = HelperExtension::Localize("upgrade/level") + " {0}";
}

void AccountSelectionWindow::Choose(bool current) {
  if (isClosing()) return;
  std::function<void()> callback = current ? std::move(_chooseCurrentCallback) : std::move(_chooseAnotherCallback);
  _chooseCurrentCallback = nullptr;
  _chooseAnotherCallback = nullptr;
  OnCloseClick();
  if (callback) callback();
}

void AccountSelectionWindow::OnHide() {
  WindowResourceHelperExtensions::CancelLoading(*currentPlayer.hardCurrencyImage);
  WindowResourceHelperExtensions::CancelLoading(*anotherPlayer.hardCurrencyImage);
  _chooseCurrentCallback = nullptr;
  _chooseAnotherCallback = nullptr;
  BasePopupWindow::OnHide();
  ArvWindowResourceHelper::UnloadUnusedWithGC();
}

// ---- LobbyWindows

void LobbyWindows::RegisterTemplates() {
  WindowTemplates::Register("MainMenuWindow", [] { return std::unique_ptr<ArvBaseWindow>(new MainMenuWindow()); });
  WindowTemplates::Register("RateUsWindow", [] { return std::unique_ptr<ArvBaseWindow>(new RateUsWindow()); });
  WindowTemplates::Register("LanguagesWindow", [] { return std::unique_ptr<ArvBaseWindow>(new LanguagesWindow()); });
  WindowTemplates::Register("AccountSelectionWindow",
                            [] { return std::unique_ptr<ArvBaseWindow>(new AccountSelectionWindow()); });
}

}  // namespace Client::UI
