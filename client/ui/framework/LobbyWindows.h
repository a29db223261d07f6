/*
 * Declares the lobby's windows, the row of the language list and the call that registers their
 * templates. The element and button pointers in the windows are found by the constructors and are
 * not owned by the members that hold them. The menu reads the state outside it through hooks and
 * inventory events. The language window is the data source of its own list, which asks it for a
 * count and for rows to fill. The account window is meant to be opened through its static Show,
 * since the names and callbacks come only with Init.
 */
#pragma once

// The lobby's own windows: the main menu (30) with its buttons and the
// indicators that tell where something waits, the rate-us window (119),
// the language selection (36) and the account selection (51). The screens
// above the framework put their indicators and entries into the main menu
// through its hooks.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/app/inventory/PlayerInventory.h"
#include "client/ui/framework/ArvBaseWindow.h"
#include "client/ui/framework/ArvButton.h"
#include "client/ui/framework/ArvScroll.h"
#include "client/ui/framework/MicroPool.h"
#include "client/ui/framework/Popups.h"
#include "core/Event.h"

namespace Client::UI {

// Each Refresh method reads the state itself and sets its own mark, so it can be called at any
// time after construction and in any order. Handlers are subscribed from OnShow to OnHide.
class MainMenuWindow final : public ArvBaseWindow {
 public:
  // The black market shop building's description id.
  static constexpr int16_t BLACK_MARKET_ID = 422;
  // The highest number the count label shows: 99 free pieces and 150 both read "99".
  static constexpr int32_t MAX_EQUIPMENT_COUNT = 99;
  // The tags only need to differ from each other; RefreshMission picks one of the two.
  static constexpr int32_t MISSION_READY_STATE = 20;
  static constexpr int32_t MISSION_IDLE_STATE = 23;

  // What the screens above the framework tell the main menu.
  struct Hooks {
    // Any hook may stay empty. An empty indicator hook leaves its mark off, and the hooks are
    // called again at each refresh, so they should answer quickly.
    std::function<bool()> storeIndicator;
    std::function<bool()> mailIndicator;
    std::function<bool()> heroesIndicator;
    // Subscribes to mail changes; gives back the unsubscription.
    std::function<std::function<void()>(std::function<void()>)> subscribeMail;
    std::function<bool()> isOfferwallAvailable;
    // Also decides whether the offer wall button is visible, which is settled each time the menu
    // is shown.
    std::function<void()> showOfferwall;
    // The events screen can open (has events to show).
    std::function<bool()> canOpenMetaEvents;
  };
  static Hooks& Installed();

  MainMenuWindow();
  ~MainMenuWindow() override;

  UIElement* heroesIndicatorCanvasGroup = nullptr;
  ArvButton* heroesButton = nullptr;
  UIElement* weaponsIndicatorCanvasGroup = nullptr;
  UIElement* equipmentCountIndicatorCanvasGroup = nullptr;
  UIElement* equipmentCountIndicatorLabel = nullptr;
  ArvButton* weaponsButton = nullptr;
  UIElement* storeIndicatorCanvasGroup = nullptr;
  ArvButton* storeButton = nullptr;
  UIElement* missionIndicator = nullptr;
  ArvButton* missionMapButton = nullptr;
  UIElement* eventsIndicatorCanvasGroup = nullptr;
  ArvButton* eventsButton = nullptr;
  UIElement* blackMarketIndicatorCanvasGroup = nullptr;
  ArvButton* blackMarketButton = nullptr;
  ArvButton* offerWallButton = nullptr;
  UIElement* offerWallIconImage = nullptr;
  // OnShow takes one of these two by the game config's enableAltOfferWallIcon, so a changed path
  // works from the next show.
  std::string defaultOfferWallIconSprite = "UI/offerwall";
  std::string alternativeOfferWallIconSprite = "UI/offerwall_alt";
  UIElement* mailIndicatorCanvasGroup = nullptr;
  ArvButton* mailButton = nullptr;
  // Refreshes of each indicator since shown (what an update concerned).
  struct Refreshes {
    int32_t heroes = 0, weapons = 0, store = 0, mission = 0, events = 0, blackMarket = 0, mail = 0;
  } refreshes;

  void RefreshHeroes();
  void RefreshWeapons();
  void RefreshStore();
  void RefreshMission();
  void RefreshEvents();
  void RefreshBlackMarket();
  void RefreshMail();
  // Takes one batch of changes and refreshes only the indicators it concerns; an empty batch does
  // nothing.
  void OnInventoryWasUpdated(const std::vector<ArvMeta::UpdatedItem>& updatedItems);

  void Awake() override;
  void OnShow() override;
  void OnHide() override;
  void OnRelease() override;

 private:
  void Unsubscribe();
  // Each entry undoes the subscriptions of one source: one for the inventory's four events, one
  // for the mail hook.
  std::vector<std::function<void()>> mUnsubscribe;
  AnimationMachine mMissionMachine;
};

// Asks whether the player likes the game, then offers rating after a yes or support after a no.
// The stage outlives a hide and is reset on release.
class RateUsWindow final : public ArvBaseWindow {
 public:
  enum class Stage : int32_t { Start = 0, Rate = 1, Support = 2 };
  RateUsWindow();
  ArvButton* submitButton = nullptr;
  ArvButton* cancelButton = nullptr;
  UIElement* label = nullptr;
  UIElement* subLabel = nullptr;
  Stage CurrentStage() const { return _currentStage; }
  // Follows the stage, one above its value: 1 for Start, 2 for Rate, 3 for Support.
  int32_t animationTag = 1;
  void OnSubmit();
  void OnCancel();
  void Awake() override;
  void OnShow() override;
  void OnRelease() override;

 private:
  void Apply();
  Stage _currentStage = Stage::Start;
};

// One row of the language list, reused through the pool. Init gives it a language, and a tap makes
// that language the current one.
class LanguageItem final : public ArvAbstractScrollItem {
 public:
  LanguageItem(UIElement& content, const std::string& name);
  ~LanguageItem() override;
  UIElement* label = nullptr;
  std::unique_ptr<ArvCheckbox> checkbox;
  void Init(const std::string& language, bool isSelected);
  void OnItemClick(PointerEventData& e) override;
  void OnRelease() override;

 private:
  // Empty while the row is released, which also makes a tap do nothing.
  std::string _language;
};

class LanguagesWindow final : public BasePopupWindow, public IArvScrollDataSource<LanguageItem> {
 public:
  LanguagesWindow();
  UIElement* titleLabel = nullptr;
  ArvButton* closeButton = nullptr;
  ArvVerticalScroll* scroll = nullptr;
  const std::vector<std::string>& Languages() const { return _languages; }

  int32_t GetCount() override { return int32_t(_languages.size()); }
  // Rows are lent to the list by the pool and come back through Release, so the list must not
  // delete them.
  LanguageItem* Retain() override { return _scrollItemsPool.Retain(); }
  void Release(LanguageItem* item) override { _scrollItemsPool.Release(item); }
  void Refresh(LanguageItem& item, int32_t index) override;

  void Awake() override;
  void OnShow() override;
  void OnHide() override;
  // The choice shows at once: the names in the new language, its tick.
  void OnLanguageChanged() override;

 private:
  std::vector<std::string> _languages;
  MicroPool<LanguageItem> _scrollItemsPool;
  ArvScrollDataProvider<LanguageItem> _scrollDataProvider;
  // Counts the rows ever created, not those in use, so a reused row keeps its name.
  int32_t mMade = 0;
};

// Lets the player pick one of two accounts. Closing the window in another way drops both callbacks
// uncalled.
class AccountSelectionWindow final : public BasePopupWindow {
 public:
  struct PlayerLayout {
    UIElement* headerLabel = nullptr;
    UIElement* playerNameLabel = nullptr;
    UIElement* levelLabel = nullptr;
    UIElement* hardCurrencyImage = nullptr;
    UIElement* hardCurrencyLabel = nullptr;
  };
  AccountSelectionWindow();
  UIElement* headerLabel = nullptr;
  UIElement* textLabel = nullptr;
  PlayerLayout currentPlayer;
  PlayerLayout anotherPlayer;
  ArvButton* chooseCurrentButton = nullptr;
  ArvButton* chooseAnotherButton = nullptr;

  // Opens the window and fills it. Gives back null, with a log line, when it cannot be opened.
  static AccountSelectionWindow* Show(const std::string& currentPlayerName, int32_t currentPlayerLevel,
                                      int32_t currentPlayerHardAmount, const std::string& anotherPlayerName,
                                      int32_t anotherPlayerLevel, int32_t anotherPlayerHardAmount,
                                      std::function<void()> chooseCurrentCallback,
                                      std::function<void()> chooseAnotherCallback);
  // Has to follow OnShow, which prepares the level text used here.
  void Init(const std::string& currentPlayerName, int32_t currentPlayerLevel, int32_t currentPlayerHardAmount,
            const std::string& anotherPlayerName, int32_t anotherPlayerLevel, int32_t anotherPlayerHardAmount,
            std::function<void()> chooseCurrentCallback, std::function<void()> chooseAnotherCallback);
  void Awake() override;
  void OnShow() override;
  void OnHide() override;

 private:
  void Choose(bool current);
  // The localized level word followed by " {0}"; empty until the first show.
  std::string _levelLocalizedText;
  // At most one of the two is run, and both are cleared by a choice or a hide.
  std::function<void()> _chooseCurrentCallback;
  std::function<void()> _chooseAnotherCallback;
};

struct LobbyWindows {
  // Registers the lobby windows' templates (before the catalogue loads).
  static void RegisterTemplates();
};

}  // namespace Client::UI
