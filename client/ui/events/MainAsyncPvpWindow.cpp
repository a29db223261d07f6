// The arena's home window: the league strip, the players' list, the
// reward and ticket side, and the inventory events it follows.

#include "client/ui/events/ArenaShared.h"

#include <cstdint>

#include "client/ui/framework/LayoutBinder.h"

namespace Client::UI {

using namespace ArenaParts;

// ---- ArenaInventoryEvents

void ArenaInventoryEvents::Hold(ArvMeta::PlayerInventory* inventory, Updates::Handler onUpdates,
                                BoardUpdates::Handler onBoard) {
  // One subscription at a time: a second call before Drop is ignored and its handlers are
  // discarded. With a null inventory nothing is held, and a later Drop returns at once.
  if (inventory == nullptr || mInventory != nullptr) return;
  mInventory = inventory;
  mUpdates = inventory->InventoryWasUpdated.Add(std::move(onUpdates));
  // The board handler is optional. Without it mBoardUpdates stays 0, as Drop leaves it, and Drop
  // reads 0 as nothing to remove.
  if (onBoard) mBoardUpdates = inventory->AsyncPvpLeaderBoardWasUpdated.Add(std::move(onBoard));
}

void ArenaInventoryEvents::Drop() {
  if (mInventory == nullptr) return;
  // The held pointer is compared before it is used. If the player's inventory has been replaced
  // since Hold, the old one may be gone, so its events are not touched and the handles are just
  // forgotten.
  if (ArenaInventory() == mInventory) {
    mInventory->InventoryWasUpdated.Remove(mUpdates);
    if (mBoardUpdates != 0) mInventory->AsyncPvpLeaderBoardWasUpdated.Remove(mBoardUpdates);
  }
  mInventory = nullptr;
  mUpdates = 0;
  mBoardUpdates = 0;
}

// ---- MainAsyncPvpWindow

class MainAsyncPvpWindow::LeagueSource final : public IArvScrollDataSource<AsyncPvpLeagueScrollItem> {
 public:
  // The factory names cells league0, league1 and so on from mMade. That field is initialised after
  // mPool, so no cell may be made until construction is finished. The factory also reads
  // leaguesScroll when it runs, not here, which lets the window create this source before the
  // scroll is bound.
  explicit LeagueSource(MainAsyncPvpWindow& w)
      : mWindow(w),
        mPool([this] {
          return std::make_unique<AsyncPvpLeagueScrollItem>(mWindow.leaguesScroll->content(),
                                                            "league" + std::to_string(mMade++));
        }),
        mProvider(this) {}
  int32_t GetCount() override {
    // Looked up afresh at each call, so the strip follows the current inventory; with no league
    // list it is empty.
    const auto* leagues = ArenaLeagues(ArenaBuilding());
    return leagues != nullptr ? int32_t(leagues->size()) : 0;
  }
  AsyncPvpLeagueScrollItem* Retain() override { return mPool.Retain(); }
  void Release(AsyncPvpLeagueScrollItem* item) override { mPool.Release(item); }
  void Refresh(AsyncPvpLeagueScrollItem& item, int32_t index) override {
    const ArenaRules::Building* arena = ArenaBuilding();
    const auto* leagues = ArenaLeagues(arena);
    // The index may come from an earlier count, and the list is fetched again here, so it is
    // checked once more. A cell that fails the check keeps what it showed.
    if (leagues == nullptr || index < 0 || size_t(index) >= leagues->size()) return;
    const ArenaRules::League& league = *(*leagues)[size_t(index)];
    item.Init(league, league.LeagueId == arena->LeagueId);
  }
  ArvScrollDataProvider<AsyncPvpLeagueScrollItem>& Provider() { return mProvider; }

 private:
  MainAsyncPvpWindow& mWindow;
  MicroPool<AsyncPvpLeagueScrollItem> mPool;
  // Must stay below mPool: members are destroyed in reverse order, so the provider goes before the
  // pool that its cells come from.
  ArvScrollDataProvider<AsyncPvpLeagueScrollItem> mProvider;
  int32_t mMade = 0;
};

class MainAsyncPvpWindow::PlayerSource final : public IArvScrollDataSource<AsyncPvpTopScrollItem> {
 public:
  explicit PlayerSource(MainAsyncPvpWindow& w)
      : mWindow(w),
        mPool([this] {
          return std::make_unique<AsyncPvpTopScrollItem>(mWindow.playersScroll->content(),
                                                         "row" + std::to_string(mMade++));
        }),
        mProvider(this) {}
  int32_t GetCount() override { return int32_t(mWindow._topPlayersScrollItemsData.size()); }
  AsyncPvpTopScrollItem* Retain() override { return mPool.Retain(); }
  void Release(AsyncPvpTopScrollItem* item) override { mPool.Release(item); }
  // Turns a row into one of the cell's looks; the first matching test wins, so the marker rows
  // come before rewards and players. A reward row whose reward is null falls through to the player
  // tests: with no playerData either, it is shown as loading with its place.
  void Refresh(AsyncPvpTopScrollItem& item, int32_t index) override {
    const auto& rows = mWindow._topPlayersScrollItemsData;
    if (index < 0 || size_t(index) >= rows.size()) return;
    const TopPlayersScrollItemData& row = rows[size_t(index)];
    if (row.nextLeague) {
      item.InitNextLeague();
    } else if (row.prevLeague) {
      item.InitPreviousLeague();
    } else if (row.inactive) {
      item.InitInactivePlayers();
    } else if (row.isReward && row.reward != nullptr) {
      item.InitReward(*row.reward);
    } else if (row.playerData == nullptr) {
      // The place is known before the player's record is, so the row can already stand at its
      // position in the list.
      item.InitAsLoading(row.place);
    } else {
      item.InitWithPlayer(*row.playerData);
    }
  }
  ArvScrollDataProvider<AsyncPvpTopScrollItem>& Provider() { return mProvider; }

 private:
  MainAsyncPvpWindow& mWindow;
  MicroPool<AsyncPvpTopScrollItem> mPool;
  ArvScrollDataProvider<AsyncPvpTopScrollItem> mProvider;
  int32_t mMade = 0;
};

// Binds the fields to layout elements by path. The two sources are created first because the
// scrolls take their providers; the sources keep a reference to this window and are owned by it.
MainAsyncPvpWindow::MainAsyncPvpWindow() : ArvBaseWindow("MainAsyncPvpWindow") {
  LayoutBinder layout(*this, "MainAsyncPvpWindow");
  mLeagues = std::make_unique<LeagueSource>(*this);
  mPlayers = std::make_unique<PlayerSource>(*this);
  leaguesScroll = &layout.HorizontalList("leagues");
  leaguesScroll->dataProvider = &mLeagues->Provider();
  playersScroll = &layout.VerticalList("players");
  playersScroll->dataProvider = &mPlayers->Provider();
  leagueTimerLabel = &layout.Element("leagueTimer");
  openBlackMarketButton = &layout.Button("side/shop");
  blackMarketIconImage = &layout.Element("side/shop/icon");
  blackMarketIndicatorGroup = &layout.Element("side/shop/indicator");
  rewardInfoButton = &layout.Button("side/reward/info");
  rewardHeaderLabel = &layout.Element("side/reward/header");
  rewardDescriptionLabel = &layout.Element("side/reward/description");
  rewardNoPlaceLabel = &layout.Element("side/reward/noPlace");
  // Paths run from element0 to element(REWARD_ELEMENTS - 1), so the layout must hold that many
  // cells. RefreshReward fills them in this order.
  for (int32_t i = 0; i < REWARD_ELEMENTS; ++i) rewardElements.push_back(&layout.Element("side/reward/element" + std::to_string(i)));
  ticketsInfoButton = &layout.Button("side/tickets/info");
  ticketIconImage = &layout.Element("side/tickets/icon");
  ticketCurrentCountLabel = &layout.Element("side/tickets/count");
  ticketMaxCountLabel = &layout.Element("side/tickets/max");
  ticketTimerLabel = &layout.Element("side/tickets/timer");
  startButton = &layout.Button("side/start");
  startButtonIndicatorGroup = &layout.Element("side/start/indicator");
  buyButton = &layout.Button("side/buy");
  closeButton = &layout.Button("close");
}

const std::vector<AsyncPvpTopScrollItem*>& MainAsyncPvpWindow::PlayerCells() const { return mPlayers->Provider().Data(); }

// OnHide already removes the window from the updater; this covers a window destroyed without being
// hidden, which would otherwise leave a dangling pointer there.
MainAsyncPvpWindow::~MainAsyncPvpWindow() { UIUpdater::Remove(this); }

// A reshuffling arena shows a notice instead of the window, except while a tutorial is running,
// which still gets the window. A missing arena does not block opening either; OnShow copes with a
// null building.
void MainAsyncPvpWindow::TryOpenWindow() {
  const ArenaRules::Building* arena = ArenaBuilding();
  if (arena != nullptr && arena->Reshuffling && !Client::Hooks::WindowStack().IsTutorialRunning()) {
    ArvMeta::AsyncPvpArenaBuildingExtensions::ShowNotAvailableDueToRearrange();
    return;
  }
  ArvWindowManager* m = ArvWindowManager::Instance();
  if (m != nullptr) m->Open<MainAsyncPvpWindow>(WindowList::MainAsyncPvp);
}

void MainAsyncPvpWindow::TryCloseBuyTicketDialog() {
  ArvWindowManager* m = ArvWindowManager::Instance();
  // The dialog is closed only if it is still active, since the player may have dismissed it
  // already. The pointer is cleared either way, so a second call does nothing.
  if (_buyTicketDialog != nullptr && m != nullptr && _buyTicketDialog->root().activeSelf) m->Close(_buyTicketDialog, false);
  _buyTicketDialog = nullptr;
}

void MainAsyncPvpWindow::Awake() {
  ArvBaseWindow::Awake();
  closeButton->onClick = [this] { OnCloseClick(); };
  // Handlers that need nothing from the window capture nothing and look up the inventory or window
  // manager when clicked, so they see the current ones.
  openBlackMarketButton->onClick = [] {
    ArvMeta::PlayerInventory* inventory = ArenaInventory();
    if (inventory != nullptr && inventory->AsyncPvpShopBuildingItem != nullptr) {
      ArvMeta::BuildingExtensions::OpenBuildingWindow(*inventory->AsyncPvpShopBuildingItem, true);
    }
  };
  ticketsInfoButton->onClick = [] {
    if (const auto* d = ArenaDescription(TICKET)) ArvMeta::ItemsExtensions::ShowWhereToFindOrTooltip(*d);
  };
  rewardInfoButton->onClick = [] {
    if (ArvWindowManager* m = ArvWindowManager::Instance()) m->Open<AsyncPvpRewardsWindow>(WindowList::AsyncPvpRewards);
  };
  startButton->onClick = [] {
    if (ArvWindowManager* m = ArvWindowManager::Instance()) m->Open<AsyncPvpEnemiesWindow>(WindowList::AsyncPvpEnemies);
  };
  buyButton->onClick = [this] { OnBuyClick(); };
}

void MainAsyncPvpWindow::OnRetain() {
  ArvBaseWindow::OnRetain();
  openBlackMarketButton->SetCaption(ArenaLocalized("button/pvp_black_market"));
  startButton->SetCaption(ArenaLocalized("button/start"));
  HelperExtension::SetText(rewardDescriptionLabel, ArenaLocalized("window/async_pvp_reward_description"));
  HelperExtension::SetText(rewardNoPlaceLabel, ArenaLocalized("window/async_pvp_reward_no_place"));
  buyButton->SetCaption(ArenaLocalized("window/pvp_buy_button"));
  // Kept as a member because UIUpdate puts it in front of the countdown at each refresh and need
  // not look it up again.
  _timeBeforeLeagueEndLocalization = ArenaLocalized("window/time_before_league_end");
  if (const auto* d = ArenaDescription(TICKET)) {
    WindowResourceHelperExtensions::LoadSprite(*ticketIconImage, ArvMeta::ItemsExtensions::GetSmallIconSpritePath(*d));
  }
}

// Collects the result of a battle that was still marked as in progress when the window was shown,
// then presents its rewards. Does nothing if there is no inventory or missions service.
void MainAsyncPvpWindow::ReportUnfinishedBattle(const Building& building) {
  ArvMeta::PlayerInventory* inventory = ArenaInventory();
  auto* missions = inventory != nullptr ? inventory->ItemsService().Missions() : nullptr;
  if (missions == nullptr) return;
  // The id is copied because the answer comes later: the callback then depends on neither the
  // building reference nor this window, which may be closed by that time.
  const ItemID arenaId = building.ItemId;
  Client::Hooks::MetaScreens().OpenSpinner();
  missions->CollectAsyncPVPMission(
      false, Shared::ArvMeta::HeroFragsMap{},
      [arenaId](const Shared::ArvMeta::ItemsDropData* drop, int16_t) {
        // Runs before the null test, so a successful answer without a drop is still acknowledged.
        ArvMeta::ItemsExtensions::OnSuccessResponse();
        if (drop == nullptr) return;
        const auto* extra = drop->AdditionalDropItems.get();
        // Additional items are offered in a popup of their own, opened before the ordinary rewards
        // are shown. The ordinary rewards follow whether or not there was such an offer.
        if (extra != nullptr && extra->DropItems && !extra->DropItems->empty()) {
          Client::Hooks::RewardedVideoContext context;
          context.PlacementIndex = 4;
          context.BuildingItemId = arenaId;
          Client::Hooks::RewardWindows().OpenRewardedVideoRewardsPopup(
              "window/tower_rewarded_video_increase_reward_header", "window/tower_rewarded_video_increase_reward_text",
              *extra->DropItems, context);
        }
        ArvMeta::ItemWithCountExtensions::ShowRewards(drop, {});
      },
      [](NewProtocol::IRequestFail& fail) { ArvMeta::ItemsExtensions::OnErrorResponse(&fail); });
}

void MainAsyncPvpWindow::OnShow() {
  ArvBaseWindow::OnShow();
  ArvMeta::PlayerInventory* inventory = ArenaInventory();
  const Building* arena = ArenaBuilding();
  if (arena != nullptr && arena->BattleInProgress) ReportUnfinishedBattle(*arena);
  leaguesScroll->movementType = ArvAbstractScroll::MovementType::Clamped;
  // Subscribing comes before the leaderboard request further down, so that an answer to it finds
  // the handler in place.
  mEvents.Hold(
      inventory,
      [this](const std::vector<ArvMeta::UpdatedItem>& items) {
        for (const auto& item : items) {
          if (item.itemDescriptionType == 24) {
            if (const Building* a = ArenaBuilding()) SetBuilding(*a, false);
          } else if (item.descriptionId == TICKET) {
            RefreshTickets();
            ManageButtons();
          } else if (item.itemDescriptionType == 23) {
            RefreshShopIndicator();
          }
        }
      },
      [this](const ArvMeta::GetLeaderBoardResponse*) { OnLeaderBoardUpdated(); });
  UIUpdater::Add(this);
  // Fetched again rather than reusing the pointer from the top, so the building bound here is the
  // current one after the calls in between.
  arena = ArenaBuilding();
  if (arena != nullptr) SetBuilding(*arena, true);
  if (inventory != nullptr) inventory->RefreshAsyncPvpLeaderBoardIfNeed();
  // These three do not depend on SetBuilding, which returns early during a reshuffle and is
  // skipped without an arena, so tickets, buttons and the shop mark are set in those cases too.
  RefreshTickets();
  ManageButtons();
  RefreshShopIndicator();
}

// Undoes OnShow: after these two calls neither the updater nor the inventory events reach the
// hidden window. Both handlers capture this, so Drop must not be left out.
void MainAsyncPvpWindow::OnHide() {
  UIUpdater::Remove(this);
  mEvents.Drop();
  ArvBaseWindow::OnHide();
}

// Returns the window to a state fit for reuse. The sprite load is cancelled so that a late result
// does not land on a released window, and the rows are emptied together with the cells that showed
// them.
void MainAsyncPvpWindow::OnRelease() {
  _buyTicketDialog = nullptr;
  WindowResourceHelperExtensions::CancelLoading(*ticketIconImage);
  _topPlayersScrollItemsData.clear();
  playersScroll->ClearCells();
  leaguesScroll->ClearCells();
  ArvBaseWindow::OnRelease();
}

void MainAsyncPvpWindow::SetBuilding(const Building& building, bool lookAtPlayer) {
  // While players are being reshuffled, the timers, rows and reward keep their last values.
  if (building.Reshuffling) return;
  _nextBattleAttemptGenerateTime = building.NextBattleAttemptGenerateTime;
  // Called directly so the ticket timer is right at once, without waiting for the updater. The
  // league's end time is read later, in RefreshTopPlayersScrollItemsData, and appears with the
  // next update.
  UIUpdate();
  RefreshTopPlayersScrollItemsData(lookAtPlayer);
  RefreshReward();
  leaguesScroll->RefreshVisible(false);
  // RefreshVisible rebinds existing cells, so on first showing, when there are none, the strip has
  // to be filled from the start.
  if (mLeagues->Provider().Data().empty()) leaguesScroll->RefillCells(0, false);
}

void MainAsyncPvpWindow::UIUpdate() {
  // A value below 1 means that no end time is known. The label is then cleared once, and the
  // emptiness test avoids setting the same text again at each update.
  if (_leagueEndTime < 1) {
    if (!leagueTimerLabel->text.empty()) HelperExtension::SetText(leagueTimerLabel, "");
  } else {
    // The prefix opens a white colour tag and the suffix closes it, so the countdown between them
    // is white while the caption keeps its own colour.
    ArenaCountdown(leagueTimerLabel, "<color=#6fe2ff>" + _timeBeforeLeagueEndLocalization + "</color> <color=#ffffff>",
                   "</color>", _leagueEndTime);
  }
  // An empty optional means no ticket is being generated, so its timer is blank; otherwise the
  // time left follows "+1: ".
  if (!_nextBattleAttemptGenerateTime) {
    if (!ticketTimerLabel->text.empty()) HelperExtension::SetText(ticketTimerLabel, "");
  } else {
    ArenaCountdown(ticketTimerLabel, "+1: ", "", *_nextBattleAttemptGenerateTime);
  }
}

// Rebuilds the rows and then moves or rebinds the list. The rows must be built first, because
// PlayerSource reads them while cells are being bound.
void MainAsyncPvpWindow::RefreshTopPlayersScrollItemsData(bool lookAtPlayer) {
  const Building* arena = ArenaBuilding();
  const ArenaRules::League* league = arena != nullptr ? arena->currentLeagueDescription : nullptr;
  const ArenaRules::LeaderBoard* board = ArenaBoard();
  const int32_t offset =
      ArenaTopRows::Build(_topPlayersScrollItemsData, league, board, ArenaLeagues(arena), ArenaOwnId(), lookAtPlayer);
  // Without a league the row data has been rebuilt, but the end time and the scroll are left as
  // they were.
  if (league == nullptr) return;
  _leagueEndTime = ArenaTopRows::LeagueEndTime(board);
  if (offset >= 0) {
    // The offset is the row to start from: with 12 the list is refilled from row 12.
    playersScroll->RefillCells(offset, true);
  } else {
    // A negative offset keeps the list's start; its rows are bound anew.
    playersScroll->RefreshVisible(false);
    if (mPlayers->Provider().Data().empty()) playersScroll->RefillCells(0, false);
  }
}

// Shows the reward range that the player's current place falls in. The index k stays -1 if the
// board, the league, the player's own record or a matching range is missing, and the header and
// cells are then cleared.
void MainAsyncPvpWindow::RefreshReward() {
  const ArenaRules::LeaderBoard* board = ArenaBoard();
  const ArenaRules::League* league = ArenaCurrentLeague();
  ArenaRules::Place own;
  int32_t k = -1;
  if (board != nullptr && league != nullptr && ArenaRules::TryGetCurrentPlayerRecord(board, own)) {
    k = ArenaRules::GetRewardIndexByPlace(*league, own.Place);
  }
  if (k < 0) {
    HelperExtension::SetText(rewardHeaderLabel, "");
    for (UIElement* e : rewardElements) HelperExtension::SetVisible(*e, false);
    return;
  }
  HelperExtension::SetVisible(*rewardNoPlaceLabel, !own.Played);
  // league needs no null test here: k can be 0 or more only if the branch that checked it was
  // taken.
  const auto& range = *league->ReshuffleRewards[size_t(k)];
  std::string header = ArenaLocalized("window/async_pvp_reward_for_place");
  // The caption takes the range's first place, the player's own and the range's last. For a range
  // from 4 to 10 and a player at 7, {0} becomes 4, {1} becomes 7 and {2} becomes 10. A player who
  // has not fought yet gets a question mark for all three.
  if (own.Played) {
    header = ArenaReplace(std::move(header), 0, std::to_string(range.MinPlace));
    header = ArenaReplace(std::move(header), 1, std::to_string(own.Place));
    header = ArenaReplace(std::move(header), 2, std::to_string(ArenaRules::GetMaxPlaceByRewardIndex(*league, k)));
  } else {
    for (int32_t i = 0; i < 3; ++i) header = ArenaReplace(std::move(header), i, "?");
  }
  HelperExtension::SetText(rewardHeaderLabel, header);
  // Counts filled cells, not items, so a hidden item leaves no gap: if the second of three items
  // is hidden, the first and third take cells 0 and 1. Items beyond the last cell are not shown.
  size_t used = 0;
  if (own.Played && range.Items != nullptr) {
    for (const auto& item : range.Items->Items) {
      if (used >= rewardElements.size()) break;
      const auto* d = ArenaDescription(item->ItemDescId);
      // An item without a description is not skipped; it still takes a cell and shows its count.
      if (d != nullptr && d->HideInRewardPreview()) continue;
      UIElement& cell = *rewardElements[used++];
      HelperExtension::SetVisible(cell, true);
      if (d != nullptr) {
        WindowResourceHelperExtensions::LoadSprite(cell, ArvMeta::ItemsExtensions::GetSmallIconSpritePath(*d));
      }
      HelperExtension::SetText(cell.Find("count"), std::to_string(item->Count));
    }
  }
  // Hides the cells left from a longer reward. For a player who has not fought, used is still 0,
  // so the whole row is hidden.
  for (size_t i = used; i < rewardElements.size(); ++i) HelperExtension::SetVisible(*rewardElements[i], false);
}

void MainAsyncPvpWindow::RefreshTickets() {
  int32_t max = 0;
  // Also writes the maximum into max. With 3 tickets out of 5 the labels read "3" and "/5".
  const int32_t count = ArenaTicketCount(max);
  HelperExtension::SetText(ticketCurrentCountLabel, std::to_string(count));
  // A currency without a cap (no maximum, or the largest count) shows none.
  const bool capped = max > 0 && max < INT32_MAX;
  HelperExtension::SetVisible(*ticketMaxCountLabel, capped);
  if (capped) HelperExtension::SetText(ticketMaxCountLabel, "/" + std::to_string(max));
}

// Exactly one of the start and buy buttons is visible, depending on whether the battle price can
// be paid. A missing arena or price counts as not payable and shows the buy button.
void MainAsyncPvpWindow::ManageButtons() {
  const Building* arena = ArenaBuilding();
  const Yal::Price* price =
      arena != nullptr && arena->asyncPvpItemDescription != nullptr ? arena->asyncPvpItemDescription->BattlePrice : nullptr;
  const bool canFight = price != nullptr && ArvMeta::PriceExtensions::IsEnoughSync(ArvMeta::PriceExtensions::ToValue(*price), false);
  HelperExtension::SetVisible(startButton->element(), canFight);
  HelperExtension::SetVisible(buyButton->element(), !canFight);
  // The mark goes with the start button, so it is hidden whenever the player cannot fight.
  HelperExtension::SetVisible(*startButtonIndicatorGroup,
                              canFight && arena != nullptr && ArvMeta::AsyncPvpArenaBuildingExtensions::IsNeedToShowIndicator(*arena));
}

void MainAsyncPvpWindow::RefreshShopIndicator() {
  ArvMeta::PlayerInventory* inventory = ArenaInventory();
  const bool marked = inventory != nullptr && inventory->AsyncPvpShopBuildingItem != nullptr &&
                      ArvMeta::ShopBuildingExtensions::HasBeenRerolled(*inventory->AsyncPvpShopBuildingItem);
  HelperExtension::SetVisible(*blackMarketIndicatorGroup, marked);
}

// Runs when new leaderboard data arrives: it presents a league change if there is one to show,
// then rebinds everything that depends on the board.
void MainAsyncPvpWindow::OnLeaderBoardUpdated() {
  Building* arena = ArenaInventory() != nullptr ? ArenaInventory()->AsyncPvpBuildingItem : nullptr;
  if (arena != nullptr && ArenaRules::HasLeagueReward(*arena)) {
    // Set on the building itself before the window opens, so the record of having shown this
    // result does not depend on how that window is closed.
    arena->shuffleInfoWasViewed = true;
    const auto& info = *arena->ShuffleInfo;
    ArvWindowManager* m = ArvWindowManager::Instance();
    auto* window = m != nullptr ? m->Get<NewLeagueWindow>(WindowList::NewLeague) : nullptr;
    if (window != nullptr) {
      // Init comes before ProcessOpen so the window has its leagues and place when it appears. A
      // place of -1 tells it that the player fought no battle in the old league.
      window->Init(info.OldLeagueId, info.NewLeagueId, info.BattlePlayed ? info.OldPlace : -1);
      m->ProcessOpen(window);
    }
  }
  // The player's league may have changed, so the strip is rebound to move the current mark, and
  // the list is asked to look at the player again.
  leaguesScroll->RefreshVisible(false);
  RefreshTopPlayersScrollItemsData(true);
  RefreshReward();
}

void MainAsyncPvpWindow::OnBuyClick() {
  const Building* arena = ArenaBuilding();
  if (arena == nullptr || arena->BuyTicketPrice == nullptr) return;
  // Copied by value: the dialog shows this price and the confirmation checks the same one, even if
  // the building's price changes while the dialog is open.
  const Yal::ValuePrice price = ArvMeta::PriceExtensions::ToValue(*arena->BuyTicketPrice);
  Client::Hooks::DialogRequest dialog;
  dialog.Title = ArenaLocalized("window/async_buy_popup_title");
  dialog.Text = ArenaLocalized("window/async_buy_popup_label");
  dialog.ConfirmCaption = ArenaLocalized("window/async_buy_popup_buy_button");
  dialog.CancelCaption = ArenaLocalized("button/cancel");
  // Captures the price but not the window, so confirming does not depend on the window still being
  // there. The purchase is sent from the callback of the price check, and the service is looked up
  // at that moment.
  dialog.OnConfirm = [price] {
    ArvMeta::PriceExtensions::IsEnoughAsync(price, [] {
      ArvMeta::PlayerInventory* inventory = ArenaInventory();
      auto* service = inventory != nullptr ? inventory->ItemsService().AsyncPvpArena() : nullptr;
      if (service != nullptr) service->BuyTicket();
    });
  };
  Client::Hooks::DialogWindows().ShowDialogWithPrice(dialog, price);
  ArvWindowManager* m = ArvWindowManager::Instance();
  // Must follow ShowDialogWithPrice, since the dialog is found by searching for its window. The
  // pointer is kept so that TryCloseBuyTicketDialog can close it.
  _buyTicketDialog = m != nullptr ? m->SearchWindow(WindowList::DialogWithPriceWindow) : nullptr;
}

}  // namespace Client::UI
