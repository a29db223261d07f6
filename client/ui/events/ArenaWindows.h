#pragma once

// The arena's screens: the home window (93) with the league strip and the
// players list, the enemy choice (91) and the player popup (116), the
// reward ranges (100), the league change result (94), the place after a
// battle (95) and the arena shop (92). Rows are pooled and re-bound in
// place; every window reads the inventory afresh when it shows.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/app/inventory/ArenaTopRows.h"
#include "client/app/inventory/AsyncPvpLeaderBoardExtensions.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/ui/framework/ArvBaseWindow.h"
#include "client/ui/framework/ArvButton.h"
#include "client/ui/framework/ArvScroll.h"
#include "client/ui/framework/ForwardingMetaWindows.h"
#include "client/ui/framework/MicroPool.h"
#include "client/ui/framework/UIColors.h"
#include "client/ui/framework/UITime.h"
#include "core/Event.h"

namespace Client::UI {

class ArvButtonWithPrices;

// State tags the arena's rows and windows play.
struct ArenaTags {
  static constexpr int32_t OnEnabled = 20;
  static constexpr int32_t OnDisalbed = 23;
};

// One row of the players list and the body of every enemy row.
class AsyncPvpTopScrollItem final : public ArvAbstractScrollItem {
 public:
  using Place = ArvMeta::AsyncPvpLeaderBoardExtensions::Place;
  using Reward = ArvMeta::TopPlayersScrollItemData::Reward;
  using Building = ArvMeta::AsyncPvpLeaderBoardExtensions::Building;
  static constexpr int32_t HERO_IMAGES = 5;
  static constexpr int32_t REWARD_WIDGETS = 3;

  static constexpr Color placeBackImageMyColor = FromPacked(0xFFFFFFFFu);
  static constexpr Color placeBackImageFirstColor = FromPacked(0xFFED25FFu);
  static constexpr Color placeBackImageSecondColor = FromPacked(0xA5A5A5FFu);
  static constexpr Color placeBackImageThirdColor = FromPacked(0xB4714EFFu);
  static constexpr Color placeBackImageCommonColor = FromPacked(0x46A1F2FFu);
  static constexpr Color placeBackImageFallColor = FromPacked(0x61798CFFu);
  static constexpr Color placeBackImageInactiveColor = FromPacked(0x38566DFFu);
  static constexpr Color mainBackImageCommonColor = FromPacked(0x075598FFu);
  static constexpr Color mainBackImageMyColor = FromPacked(0xDE5525FFu);
  static constexpr Color mainBackImageFallColor = FromPacked(0x38566DFFu);

  AsyncPvpTopScrollItem(UIElement& content, const std::string& name);

  struct RewardWidget {
    UIElement* canvasGroup = nullptr;
    UIElement* iconImage = nullptr;
    UIElement* countLabel = nullptr;
  };

  UIElement* nextLeagueGroup = nullptr;
  UIElement* nextLeagueLabel = nullptr;
  UIElement* nextLeagueImage = nullptr;
  UIElement* previousLeagueGroup = nullptr;
  UIElement* previousLeagueLabel = nullptr;
  UIElement* rewardGroup = nullptr;
  UIElement* rewardTextLabel = nullptr;
  UIElement* rewardPlacesLabel = nullptr;
  std::vector<RewardWidget> rewardWidgets;
  UIElement* loadingGroup = nullptr;
  UIElement* loadingBackImage = nullptr;
  UIElement* loadingPlaceBackImage = nullptr;
  UIElement* loadingPlaceLabel = nullptr;
  UIElement* dataGroup = nullptr;
  UIElement* selectedBackImage = nullptr;
  UIElement* backImage = nullptr;
  UIElement* placeBackImage = nullptr;
  UIElement* placeLabel = nullptr;
  UIElement* nameLabel = nullptr;
  UIElement* scoreLabel = nullptr;
  std::vector<UIElement*> heroesImages;
  UIElement* powerTextLabel = nullptr;
  UIElement* powerValueLabel = nullptr;
  UIElement* infoIconGraphic = nullptr;

  void InitNextLeague();
  void InitPreviousLeague();
  void InitInactivePlayers();
  void InitReward(const Reward& reward);
  void InitAsLoading(int64_t place);
  void InitWithPlayer(const Place& entry);
  void InitWithCurrentPlayer(const Building& building);
  const std::optional<int64_t>& PlayerId() const { return _playerId; }

  static void SetHeroImage(UIElement& picture, int16_t heroDescId, std::optional<int16_t> skinId);
  static float GetCurrentPlayerPower(const Place& entry);
  // The place colour of a played entry that is not the own one.
  static Color PlaceColor(int64_t place);

  void OnRetain() override;
  void OnRelease() override;
  void OnItemClick(PointerEventData& e) override;

 private:
  void ShowOnly(UIElement* group);
  void ClearHeroes();
  std::optional<int64_t> _playerId;
  std::string _nextLeagueTextLocalization;
  std::string _previousLeagueTextLocalization;
  std::string _inactivePlayersTextLocalization;
  std::string _rewardTitleLocalization;
  std::string _rewardPlacesLocalization;
};

// One icon of the league strip.
class AsyncPvpLeagueScrollItem final : public ArvAbstractScrollItem {
 public:
  using League = ArvMeta::AsyncPvpLeaderBoardExtensions::League;
  static constexpr Color enabledImageColor = FromPacked(0xFFFFFFFFu);
  static constexpr Color disabledImageColor = FromPacked(0x4C4C4CFFu);
  AsyncPvpLeagueScrollItem(UIElement& content, const std::string& name);
  UIElement* isSelectedGroup = nullptr;
  UIElement* leagueIconImage = nullptr;
  UIElement* lockImage = nullptr;
  void Init(const League& league, bool isSelected);
  void OnItemClick(PointerEventData& e) override;
  void OnRelease() override;

 private:
  const League* _leagueDescription = nullptr;
};

// An arena window's hold on the inventory's events while it shows: made
// once on the current inventory, and taken back from it only while it is
// still the current one (a replaced inventory went with its handlers).
class ArenaInventoryEvents {
 public:
  using Updates = Shared::Event<const std::vector<ArvMeta::UpdatedItem>&>;
  using BoardUpdates = Shared::Event<const ArvMeta::GetLeaderBoardResponse*>;
  ArenaInventoryEvents() = default;
  ArenaInventoryEvents(const ArenaInventoryEvents&) = delete;
  ArenaInventoryEvents& operator=(const ArenaInventoryEvents&) = delete;
  ~ArenaInventoryEvents() { Drop(); }
  // Nothing while holding or without an inventory; an empty `onBoard`
  // leaves the leaderboard's event alone.
  void Hold(ArvMeta::PlayerInventory* inventory, Updates::Handler onUpdates, BoardUpdates::Handler onBoard = {});
  void Drop();

 private:
  ArvMeta::PlayerInventory* mInventory = nullptr;
  Updates::Subscription mUpdates = 0;
  BoardUpdates::Subscription mBoardUpdates = 0;
};

class MainAsyncPvpWindow final : public ArvBaseWindow, public IUIUpdate {
 public:
  using Building = ArvMeta::AsyncPvpLeaderBoardExtensions::Building;
  using LeaderBoard = ArvMeta::AsyncPvpLeaderBoardExtensions::LeaderBoard;
  static constexpr int16_t TICKET = 261;
  static constexpr int32_t REWARD_ELEMENTS = 4;

  MainAsyncPvpWindow();
  ~MainAsyncPvpWindow() override;

  // The rearrangement alert instead of the window while the arena is being
  // rearranged (outside a tutorial).
  static void TryOpenWindow();
  void TryCloseBuyTicketDialog();
  void SetBuilding(const Building& building, bool lookAtPlayer);
  const std::vector<ArvMeta::TopPlayersScrollItemData>& Rows() const { return _topPlayersScrollItemsData; }
  // The bound rows of the players list, in display order.
  const std::vector<AsyncPvpTopScrollItem*>& PlayerCells() const;

  ArvHorizontalScroll* leaguesScroll = nullptr;
  ArvVerticalScroll* playersScroll = nullptr;
  UIElement* leagueTimerLabel = nullptr;
  ArvButton* openBlackMarketButton = nullptr;
  UIElement* blackMarketIconImage = nullptr;
  UIElement* blackMarketIndicatorGroup = nullptr;
  ArvButton* rewardInfoButton = nullptr;
  UIElement* rewardHeaderLabel = nullptr;
  UIElement* rewardDescriptionLabel = nullptr;
  UIElement* rewardNoPlaceLabel = nullptr;
  std::vector<UIElement*> rewardElements;
  ArvButton* ticketsInfoButton = nullptr;
  UIElement* ticketIconImage = nullptr;
  UIElement* ticketCurrentCountLabel = nullptr;
  UIElement* ticketMaxCountLabel = nullptr;
  UIElement* ticketTimerLabel = nullptr;
  ArvButton* startButton = nullptr;
  UIElement* startButtonIndicatorGroup = nullptr;
  ArvButton* buyButton = nullptr;
  ArvButton* closeButton = nullptr;

  void Awake() override;
  void OnRetain() override;
  void OnShow() override;
  void OnHide() override;
  void OnRelease() override;
  void UIUpdate() override;

 private:
  class LeagueSource;
  class PlayerSource;
  void RefreshTopPlayersScrollItemsData(bool lookAtPlayer);
  void RefreshReward();
  void RefreshTickets();
  void ManageButtons();
  void RefreshShopIndicator();
  void ReportUnfinishedBattle(const Building& building);
  void OnLeaderBoardUpdated();
  void OnBuyClick();

  std::vector<ArvMeta::TopPlayersScrollItemData> _topPlayersScrollItemsData;
  int32_t _leagueEndTime = 0;
  std::optional<int32_t> _nextBattleAttemptGenerateTime;
  std::string _timeBeforeLeagueEndLocalization;
  ArvBaseWindow* _buyTicketDialog = nullptr;
  std::unique_ptr<LeagueSource> mLeagues;
  std::unique_ptr<PlayerSource> mPlayers;
  // Last: dropped first, before the members its handlers use.
  ArenaInventoryEvents mEvents;
};

// An enemy row: the leaderboard row with a start button.
class AsyncPvpEnemiesScrollItem final : public ArvAbstractScrollItem {
 public:
  using Building = ArvMeta::AsyncPvpLeaderBoardExtensions::Building;
  using Enemy = ArvMeta::AsyncPvpLeaderBoardExtensions::Enemy;
  static constexpr Color placeBackImageMyColor = FromPacked(0x27E4FFFFu);
  static constexpr Color placeBackImageEnemyColor = FromPacked(0x46A1F2FFu);
  AsyncPvpEnemiesScrollItem(UIElement& content, const std::string& name);
  std::unique_ptr<AsyncPvpTopScrollItem> asyncPvpTopScrollItem;
  UIElement* backImage = nullptr;
  UIElement* myHeroesLabel = nullptr;
  std::unique_ptr<ArvButton> startBattleButton;
  void InitAsLoading(int64_t place);
  void InitWithCurrentPlayer(const Building& building);
  void InitWithEnemy(const Enemy& enemy);
  int64_t PlayerId() const { return _playerId; }
  void OnRetain() override;
  void OnRelease() override;

  // Opens the squad screen in its arena mode against the enemy; false when
  // it could not. The squad screen lies beyond this folder's reach, so the
  // screens install it.
  using SquadOpener = std::function<bool(int64_t enemyPlayerId)>;
  static SquadOpener& OpenSquad();

 private:
  void OnStartClick();
  int64_t _playerId = 0;
};

class AsyncPvpEnemiesWindow final : public ArvBaseWindow, public IUIUpdate {
 public:
  AsyncPvpEnemiesWindow();
  ~AsyncPvpEnemiesWindow() override;
  UIElement* headerLabel = nullptr;
  std::unique_ptr<AsyncPvpEnemiesScrollItem> currentPlayerScrollItem;
  ArvVerticalScroll* enemiesScroll = nullptr;
  ArvButtonWithPrices* rerollButton = nullptr;
  UIElement* rerollTimerTextLabel = nullptr;
  UIElement* rerollTimerValueLabel = nullptr;
  UIElement* resourceIconImage = nullptr;
  UIElement* currentResourceCountLabel = nullptr;
  UIElement* maxResourceCountLabel = nullptr;
  UIElement* resourceTimerLabel = nullptr;
  ArvButton* closeButton = nullptr;
  const std::vector<AsyncPvpEnemiesScrollItem*>& Rows() const;

  void Awake() override;
  void OnRetain() override;
  void OnShow() override;
  void OnHide() override;
  void OnRelease() override;
  void UIUpdate() override;

 private:
  class Source;
  void RefreshRows();
  void RefreshTickets();
  void RefreshRerollPrice();
  std::optional<int32_t> _nextBattleAttemptGenerateTime;
  std::optional<int32_t> _nextRerollTime;
  std::unique_ptr<Source> mSource;
  // Last: dropped first, before the members its handlers use.
  ArenaInventoryEvents mEvents;
};

// One hero of the player popup.
class AsyncPvpEnemyInfoHeroSlot final : public ArvWindowNestedWidget {
 public:
  using Hero = ArvMeta::AsyncPvpLeaderBoardExtensions::Hero;
  explicit AsyncPvpEnemyInfoHeroSlot(UIElement& parent, const std::string& name);
  ~AsyncPvpEnemyInfoHeroSlot() override;
  UIElement* canvasGroup = nullptr;
  UIElement* heroImage = nullptr;
  UIElement* levelLabel = nullptr;
  std::vector<UIElement*> heroStarsImage;
  UIElement* powerTextLabel = nullptr;
  UIElement* powerValueLabel = nullptr;
  UIElement* weaponImage = nullptr;
  UIElement* noWeaponGroup = nullptr;
  void InitWithEnemyHero(const Hero& hero);
  void SetVisible(bool visible);
  void ResetWeapon();
  bool HasWeapon() const { return _itemWithCount != nullptr; }
  void OnWindowRetain() override;
  void OnWindowRelease() override;

 private:
  ArvMeta::ItemWithCountNanoPoolObject* _itemWithCount = nullptr;
};

class AsyncPvpEnemyInfoPopup final : public ArvBaseWindow {
 public:
  using Enemy = ArvMeta::AsyncPvpLeaderBoardExtensions::Enemy;
  using Place = ArvMeta::AsyncPvpLeaderBoardExtensions::Place;
  using PlayerInfo = Meta::Common::Yal::AsyncPvpArena::GetPlayerInfoRequest::Response;
  static constexpr int32_t HERO_SLOTS = 3;
  AsyncPvpEnemyInfoPopup();
  UIElement* titleLabel = nullptr;
  std::vector<AsyncPvpEnemyInfoHeroSlot*> heroSlots;
  UIElement* placeBackGraphic = nullptr;
  UIElement* placeLabel = nullptr;
  UIElement* playerNameLabel = nullptr;
  UIElement* playerScoreLabel = nullptr;
  UIElement* playerPowerTextLabel = nullptr;
  UIElement* playerPowerValueLabel = nullptr;
  ArvButton* closeButton = nullptr;
  void InitWithEnemy(const Enemy& enemy, const Place& entry);
  void InitWithResponse(const PlayerInfo& info);
  void Awake() override;
  void OnRetain() override;

 private:
  void FillHeroes(const std::vector<std::unique_ptr<ArvMeta::AsyncPvpLeaderBoardExtensions::Hero>>& heroes);
};

class TowerDailyRewardsScrollItem;

// The reward ranges of the current league.
class AsyncPvpRewardsWindow final : public ArvBaseWindow {
 public:
  using League = ArvMeta::AsyncPvpLeaderBoardExtensions::League;
  AsyncPvpRewardsWindow();
  ~AsyncPvpRewardsWindow() override;
  UIElement* titleLabel = nullptr;
  UIElement* textLabel = nullptr;
  ArvVerticalScroll* scroll = nullptr;
  ArvButton* closeButton = nullptr;
  int64_t CurrentPlace() const { return _currentPlace; }
  // The range rows shown.
  const std::vector<TowerDailyRewardsScrollItem*>& Cells() const;
  void Awake() override;
  void OnShow() override;
  void OnRelease() override;

 private:
  class Source;
  const League* _currentLeagueDescription = nullptr;
  int64_t _currentPlace = 0;
  std::unique_ptr<Source> mSource;
};

// Which league ended, the old place, and whether the player rose, stayed
// or fell. Releasing it claims the rearrangement reward.
class NewLeagueWindow final : public ArvBaseWindow {
 public:
  NewLeagueWindow();
  UIElement* previousLeagueIconImage = nullptr;
  UIElement* previousLeagueTitleLabel = nullptr;
  UIElement* previousLeaguePlaceTitleLabel = nullptr;
  UIElement* previousLeaguePlaceValueLabel = nullptr;
  UIElement* currentLeagueIconImage = nullptr;
  UIElement* currentLeagueTitleLabel = nullptr;
  UIElement* currentLeagueSmallLabel = nullptr;
  UIElement* currentLeagueLargeLabel = nullptr;
  ArvButton* continueButton = nullptr;
  void Init(int32_t oldLeagueId, int32_t newLeagueId, int64_t place);
  // The state tag last played (59, 60 or 61; 0 before).
  int32_t PlayedTag() const { return mPlayedTag; }
  void Awake() override;
  void OnRetain() override;
  void OnShow() override;
  void OnRelease() override;

 private:
  int32_t _oldLeagueId = 0;
  int32_t _newLeagueId = 0;
  int64_t _place = -1;
  int32_t mPlayedTag = 0;
};

struct NewLeaderBoardPlaceWidget {
  using Place = ArvMeta::AsyncPvpLeaderBoardExtensions::Place;
  UIElement* canvasGroup = nullptr;
  UIElement* placeLabel = nullptr;
  UIElement* nameLabel = nullptr;
  UIElement* pointsLabel = nullptr;
  UIElement* deltaPointsLabel = nullptr;
  void InitWithPlace(const Place* entry, int64_t place);
  void InitWithPlaceAndPoints(const Place& entry, int64_t place, int32_t points);
};

// The player's new place among the neighbours after an arena battle.
class NewLeaderBoardPlaceWindow final : public ArvBaseWindow {
 public:
  using LeaderBoard = ArvMeta::AsyncPvpLeaderBoardExtensions::LeaderBoard;
  NewLeaderBoardPlaceWindow();
  UIElement* headerLabel = nullptr;
  NewLeaderBoardPlaceWidget placesWidgets[3];
  UIElement* hasPromotionGroup = nullptr;
  ArvButton* continueButton = nullptr;
  // The leaderboard as it was before the battle (copied; null: none).
  void Init(const LeaderBoard* leaderBoard, int32_t pointsValue);
  void Awake() override;
  void OnRetain() override;
  void OnShow() override;
  void OnHide() override;
  void OnRelease() override;

 private:
  std::unique_ptr<LeaderBoard> _asyncPvpLeaderBoardCache;
  int32_t _pointsValue = 0;
};

// The arena shop (92): one row per slot, the reroll countdown and button.
class AsyncPvpShopScrollItem final : public ArvAbstractScrollItem {
 public:
  using Shop = ArvMeta::ShopBuildingExtensions::Shop;
  using Slot = ArvMeta::ShopBuildingExtensions::Slot;
  AsyncPvpShopScrollItem(UIElement& content, const std::string& name);
  ~AsyncPvpShopScrollItem() override;
  UIElement* itemImage = nullptr;
  UIElement* itemsCountLabel = nullptr;
  std::unique_ptr<ArvButton> itemInfoButton;
  std::unique_ptr<ArvButton> buyButton;
  UIElement* priceLabel = nullptr;
  // The price's currency beside its amount on the buy button.
  UIElement* priceIconImage = nullptr;
  UIElement* remainingCountGroup = nullptr;
  UIElement* remainingCountLabel = nullptr;
  UIElement* soldOutLabel = nullptr;
  int32_t lookState = 0;
  void Init(const Shop& shop, const Slot& slot);
  void OnRetain() override;
  void OnRelease() override;
  void OnBuyClick();

 private:
  void OnInfoClick();
  ArvMeta::Inventory::ItemID _shopBuildingId = ArvMeta::Inventory::ItemID::Invalid;
  int16_t _slotDescriptionId = -1;
  int16_t _slotItemId = -1;
  const Shared::CommonData::Yal::Price* _price = nullptr;
  ArvMeta::ItemWithCountNanoPoolObject* _itemWithCount = nullptr;
};

class AsyncPvpShopWindow final : public ArvBaseWindow, public IUIUpdate {
 public:
  using Shop = ArvMeta::ShopBuildingExtensions::Shop;
  AsyncPvpShopWindow();
  ~AsyncPvpShopWindow() override;
  UIElement* rerollTimerGroup = nullptr;
  UIElement* rerollTimeHeaderLabel = nullptr;
  UIElement* rerollRemainingTimeLabel = nullptr;
  ArvButtonWithPrices* rerollButton = nullptr;
  ArvVerticalScroll* shopScroll = nullptr;
  ArvButton* closeButton = nullptr;
  void Init(const Shop& shopBuilding);
  void SetBuilding(const Shop& shopBuilding);
  const std::vector<AsyncPvpShopScrollItem*>& Rows() const;
  void Awake() override;
  void OnRetain() override;
  void OnShow() override;
  void OnHide() override;
  void OnRelease() override;
  void UIUpdate() override;

 private:
  class Source;
  const Shop* CurrentShop() const;
  ArvMeta::Inventory::ItemID _shopBuilding = ArvMeta::Inventory::ItemID::Invalid;
  int32_t _nextRerollTime = 0;
  bool mHasRerollTime = false;
  // The top bar's currency counters by currency id (the shop's two are shown).
  std::vector<std::pair<int16_t, UIElement*>> mTopCurrencies;
  std::unique_ptr<Source> mSource;
  // Last: dropped first, before the members its handlers use.
  ArenaInventoryEvents mEvents;
};

// The event and arena screens in the catalogue and in the rules' window
// interface: the place window gets the leaderboard it shows, the shop its
// building, and the arena's buy dialog closes through the arena window.
class EventScreens final : public WindowsOver<Client::Hooks::IEventWindows> {
 public:
  // Registers the windows' templates (before the built-in catalogue loads).
  static void RegisterTemplates();
  static void Install();
  static void Uninstall();
  static EventScreens& Instance();

  void OpenNewLeaderBoardPlace(const Meta::ArvMeta::AsyncPvpArena::GetLeaderBoardResponse* leaderBoard,
                               int16_t points) override;
  void FinishLeaderBoardPlaceAnimation() override { Next().FinishLeaderBoardPlaceAnimation(); }
  void CloseArenaTicketDialog() override;
  void SelectMetaEventByDescriptionId(int16_t descriptionId) override;
  void SelectMetaEventByItemId(Shared::ArvMeta::Items::ItemID itemId) override;
  void OpenSyncPveBattleResult(const Client::Hooks::SyncPveBattleResultView& view, std::function<void()> onSubmit) override;
  void OpenAggregatorScore(const std::string& name, const std::string& description, int32_t points,
                           int32_t stars) override;
  void OpenAggregatorNewSeason(int32_t seasonNumber) override;

  // The arena's main window, its shop and the aggregator's map open in
  // their own way; other windows by id as before.
  class Stack final : public ForwardingWindowStack {
   public:
    void OpenWithBuilding(int32_t windowId, const Shared::ArvMeta::Items::BuildingItem& building) override;
    void OpenExclusive(int32_t windowId) override;
  };
  Stack stack;
};

}  // namespace Client::UI
