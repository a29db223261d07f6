// The arena's screens against the meta-server double, with the sample arena
// (league 1: rise 3, fall 3, at least 10 players, reward ranges from places
// 1, 4 and 7; league 2 above it) and the sample arena shop (a dust slot at
// 200 soft, three per reroll, and a blade slot without a limit). The rows
// and texts below are worked out by hand from those numbers.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "client/app/core/CoreLoopData.h"
#include "client/app/hooks/MetaWindows.h"
#include "client/app/inventory/AsyncPvpLeaderBoardExtensions.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/network/MetaProtocol.h"
#include "client/ui/base/CampaignWindows.h"
#include "client/ui/events/AggregatorWindows.h"
#include "client/ui/events/ArenaWindows.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/tests/EventScreensHost.h"
#include "client/ui/tests/MetaWalkNames.h"
#include "meta/models/ArenaModels.h"
#include "meta/models/ItemUpdates.h"
#include "meta/models/ShopModels.h"
#include "platform/prefs/Preferences.h"
#include "testing/LogCapture.h"
#include "testing/app/MetaRig.h"
#include "testing/app/MetaServerDouble.h"
#include "testing/ui/CellsInSlots.h"
#include "testing/ui/UiRig.h"

namespace arena_windows_test {

using namespace MetaWalkNames;
using Arena = Shared::ArvMeta::AsyncPvpArena::AsyncPvpArenaBuildingClient;
using Board = Meta::ArvMeta::AsyncPvpArena::GetLeaderBoardResponse;
using Shop = Shared::Meta::Common::Shop::ShopBuildingClient;
using Slot = Shared::Meta::Common::Shop::ShopBuildingSlotClient;

// Lies outside the ids 101 to 112 that the board gives its other players, so the own row can't be
// mistaken for one of them.
constexpr int64_t ME = 9000;
// MakeArena and MakeShop put these ids on each item they build, so a later update reaches the
// building that Start added.
constexpr int32_t ARENA = 700;
constexpr int32_t SHOP = 701;

using EventScreensTest::UnixNow;

// Builds the whole arena item for a league, with enemies given as pairs of player id and place.
// The league change test adds its shuffle info itself.
std::unique_ptr<Arena> MakeArena(int32_t league, std::vector<std::pair<int64_t, int64_t>> enemies) {
  auto arena = std::make_unique<Arena>();
  arena->ItemId = ItemID(ARENA);
  arena->DescId = 148;
  arena->SetGrade(1);
  arena->LeagueId = league;
  // The list is optional; creating it first means that a call without enemies sends an empty list,
  // not an absent one.
  arena->Enemies.emplace();
  for (auto [player, place] : enemies) {
    Arena::Enemy e;
    e.PlayerId = player;
    e.Place = place;
    // The points follow the place, so a row's text shows which enemy it was bound to: place 3
    // gives 13.
    e.PointsForWin = int32_t(10 + place);
    // Differs on purpose from the board's powers, which are multiples of 100, so a test can tell
    // whether a label was filled from the enemy or from the board entry (321 against 300 for
    // player 103).
    e.TotalPower = 321.0f;
    arena->Enemies->push_back(std::move(e));
  }
  // Both times lie ahead of the clock, so the ticket and enemy timers have something to count
  // down.
  arena->NextBattleAttemptGenerateTime = UnixNow() + 600;
  arena->NextEnemiesGenerateTime = UnixNow() + 1200;
  arena->ReRollPrice = std::make_unique<Shared::CommonData::Yal::Price>();
  arena->ReRollPrice->Add(13, 50);
  arena->BuyTicketPrice = std::make_unique<Shared::CommonData::Yal::Price>();
  arena->BuyTicketPrice->Add(51, 20);
  return arena;
}

// Builds one shop slot selling a single drop. A remaining count of 0 makes the row show as sold
// out.
std::unique_ptr<Slot> MakeSlot(int16_t slot, int16_t item, int16_t dropId, int32_t count, int32_t remaining) {
  auto s = std::make_unique<Slot>();
  s->SlotDescId = slot;
  s->SlotItemId = item;
  s->RemainingCount = remaining;
  s->DropItems = std::make_unique<Shared::CommonData::Yal::GeneratedDropItems>();
  s->DropItems->DropItems.emplace();
  s->DropItems->DropItems->push_back(std::make_unique<Shared::CommonData::Yal::DropItem>(dropId, count));
  return s;
}

// Builds the complete shop, since an update carries the whole item and not a difference. Tests
// vary the dust left and the reroll time; without a time the window shows no reroll timer.
std::unique_ptr<Shop> MakeShop(int32_t dustLeft, std::optional<int32_t> rerollAt) {
  auto shop = std::make_unique<Shop>();
  shop->ItemId = ItemID(SHOP);
  shop->DescId = 147;
  shop->SetGrade(1);
  shop->NextRerollTime = rerollAt;
  // Slot order is row order in the window: the shop test takes row 0 for the dust and row 1 for
  // the blade.
  shop->Slots.push_back(MakeSlot(1, 11, 57, 30, dustLeft));
  shop->Slots.push_back(MakeSlot(2, 21, 201, 1, 0));
  shop->ReRollPrice = std::make_unique<Shared::CommonData::Yal::Price>();
  shop->ReRollPrice->Add(13, 100);
  return shop;
}

// 12 players, the first 8 have fought; the own player is fifth.
std::unique_ptr<Board> MakeBoard() {
  auto board = std::make_unique<Board>();
  board->LeagueId = 1;
  board->ReShuffleDate = UnixNow() + 86400;
  // League 2 has to be open for league 1's list to begin with a rise header.
  board->EnableLeagues = {1, 2};
  for (int32_t i = 0; i < 12; ++i) {
    Board::LeaderBoardPlace p;
    p.Place = i + 1;
    // Ids are 100 plus the place, so 103 is third and 107 seventh, matching the two enemies Start
    // gives the arena. The fifth place is the own player.
    p.PlayerId = i == 4 ? ME : 100 + i + 1;
    p.PlayerName = i == 4 ? "me" : "p" + std::to_string(i + 1);
    // Neighbours lie ten points apart: the third has 980, the fourth 970 and the own player 960.
    // The place window test counts on these steps.
    p.RatingPoints = 1000 - 10 * i;
    // Places 1 to 8 have played; 9 to 12 have not and end up below the inactive header.
    p.Played = i < 8;
    p.Power = 100 * (i + 1);
    board->Places.push_back(p);
  }
  return board;
}

// Counts over the server's whole life, not since the last call. A test expects a total of 1 for a
// request it causes once, or compares with a count taken earlier.
size_t Sent(const MetaServerDouble& server, const std::string& part) {
  return server.RequestsNaming(part);
}


// Brings up the server double, the connected client and the screens. Start has to succeed before
// anything else is used, which is why each test asserts it first.
struct Fixture : EventScreensTest::EventScreensHost {
  // The order matters: answers are scripted before the client connects, the own id and the stored
  // shop mark are set before items arrive, and the screens open last, on a filled inventory. False
  // means that some step failed and the test can't go on.
  bool Start(bool withBoard) {
    if (!meta.LoadSample() || !server.Start()) return false;
    if (withBoard) {
      server.ScriptAnswer<Board>("AsyncPvpArena.GetLeaderBoard", [] { return MakeBoard(); });
    } else {
      // Leaves the client without a board, so the main window stays on its loading rows.
      server.ScriptNone("AsyncPvpArena.GetLeaderBoard");
    }
    if (!meta.ConnectTo(server)) return false;
    // Has to equal the id of the board's fifth entry; otherwise no row would count as the own one,
    // and the own place and its reward could not be found.
    meta.Data().PlayerData->PlayerInfo.PlayerID = ME;
    // What the player has already viewed in the shop outlives a test, both in the preferences and
    // in memory. Both are dropped here, or an earlier test could leave the shop's indicator off.
    Platform::Prefs::Preferences().DeleteKey(ArvMeta::ShopBuildingExtensions::INDICATOR_DATA_PLAYER_PREFS_KEY);
    ArvMeta::ShopBuildingExtensions::Forget();
    Entries first;
    // Enough of currency 13 for what the tests spend: 50 for new enemies, 200 for the dust and 100
    // for a shop reroll.
    first.push_back(ItemUpdateContainer::Add(
        std::make_unique<Shared::ArvMeta::Items::CurrencyItem>(ItemID(600), int16_t(13), 5000, int16_t(1))));
    // The three tickets that the main and enemies windows show as "3".
    first.push_back(ItemUpdateContainer::Add(
        std::make_unique<Shared::ArvMeta::Items::CurrencyItem>(ItemID(601), int16_t(261), 3, int16_t(1))));
    first.push_back(ItemUpdateContainer::Add(MakeArena(1, {{103, 3}, {107, 7}})));
    first.push_back(ItemUpdateContainer::Add(MakeShop(2, UnixNow() + 3600)));
    // The last argument rises with each push: this is 1, and tests that push again go on with 2, 3
    // and 4.
    if (!server.PushItems(0, std::move(first), 1)) return false;
    // The push returns before the client has taken the items in. The windows need both buildings,
    // so wait until they are in the inventory.
    if (!meta.PumpUntil([&] { return meta.Inventory().AsyncPvpBuildingItem != nullptr &&
                                     meta.Inventory().AsyncPvpShopBuildingItem != nullptr; })) {
      return false;
    }
    UiRig::Options o;
    // Short patterns make the order of the arguments visible. The own reward's header gets first
    // place, own place, last place, so "{0}-{2}: {1}" turns 4, 5, 6 into "4-6: 5".
    o.terms = {{"window/async_pvp_reward_for_place", "{0}-{2}: {1}"},
               {"window/count", "{0} left"},
               {"window/async_pvp_points_for_win", "+{0}"},
               {"window/async_pvp_top_reward_places", "{0}-{1}"},
               {"window/async_pvp_better_league", "up to {0}"},
               {"league/2", "Silver"},
               {"window/async_pvp_leaderboard_place", "places"}};
    OpenScreens(o);
    return true;
  }
  // The enemies window, opened from the arena's start once the board is
  // in; null when it does not open.
  AsyncPvpEnemiesWindow* OpenEnemies() {
    MainAsyncPvpWindow::TryOpenWindow();
    // The board is fetched through the server, and the enemy rows take their names from it, so
    // going on too early would give rows without them.
    if (!Pump([&] { return meta.Inventory().AsyncPvpLeaderBoard != nullptr; })) return nullptr;
    if (!ui->Tap("MainAsyncPvpWindow/side/start")) return nullptr;
    // Lets the window finish opening before it is looked up.
    ui->Run(0.3f);
    return ui->Manager().SearchWindow<AsyncPvpEnemiesWindow>(WindowList::AsyncPvpEnemies);
  }
};

// "R" rise, "F" fall, "I" inactive, "$k" range k, a number the entry's
// place, "~p" a loading row at position p.
std::string Shape(const std::vector<ArvMeta::TopPlayersScrollItemData>& rows,
                  const ArvMeta::AsyncPvpLeaderBoardExtensions::League& league) {
  std::string out;
  for (const auto& row : rows) {
    if (!out.empty()) out += ' ';
    // The header flags are asked before IsPlayer, and whatever matches none of them is a loading
    // row.
    if (row.nextLeague) {
      out += "R";
    } else if (row.prevLeague) {
      out += "F";
    } else if (row.inactive) {
      out += "I";
    } else if (row.isReward) {
      for (size_t k = 0; k < league.ReshuffleRewards.size(); ++k) {
        // Compares addresses, not contents: a row has to point at the league's own reward object.
        // A copy would print nothing and leave a gap in the string.
        if (league.ReshuffleRewards[k].get() == row.reward) out += "$" + std::to_string(k + 1);
      }
    } else if (row.IsPlayer()) {
      out += std::to_string(row.playerData->Place);
    } else {
      out += "~" + std::to_string(row.place);
    }
  }
  return out;
}

TEST(ArenaWindows, TheMainWindowListsTheLeagueWithItsHeadersAndTheOwnReward) {
  Fixture f;
  ASSERT_TRUE(f.Start(true));
  MainAsyncPvpWindow::TryOpenWindow();
  auto* w = f.ui->Manager().SearchWindow<MainAsyncPvpWindow>(WindowList::MainAsyncPvp);
  ASSERT_NE(w, nullptr);
  // The board's list has 18 rows: twelve entries, three reward headers and the rise, fall and
  // inactive ones. Loading rows alone would pass the size check, so the board is asked for as
  // well.
  ASSERT_TRUE(f.Pump([&] { return f.meta.Inventory().AsyncPvpLeaderBoard != nullptr && !w->PlayerCells().empty() &&
                                  w->Rows().size() > 17; }));
  const auto* league = f.meta.Inventory().AsyncPvpBuildingItem->currentLeagueDescription;
  ASSERT_NE(league, nullptr);
  // Played 8 of 12: the fall zone starts at max(min(13, 9) - 3, 4) = 6; the
  // next league is open, so the rise header leads.
  EXPECT_EQ(Shape(w->Rows(), *league), "R $1 1 2 3 $2 4 5 F 6 $3 7 8 I 9 10 11 12");
  // Fifth place, in range 2 (places 4 to 6).
  EXPECT_EQ(f.ui->Text("MainAsyncPvpWindow/side/reward/header"), "4-6: 5");
  // Range 2 gives a single reward of 50, so the first element is filled and the second stays
  // hidden.
  EXPECT_TRUE(f.ui->Visible("MainAsyncPvpWindow/side/reward/element0"));
  EXPECT_EQ(f.ui->Text("MainAsyncPvpWindow/side/reward/element0/count"), "50");
  EXPECT_FALSE(f.ui->Visible("MainAsyncPvpWindow/side/reward/element1"));
  EXPECT_FALSE(f.ui->Visible("MainAsyncPvpWindow/side/reward/noPlace"));
  // Three tickets, one a fight: the start button, not the buy button.
  EXPECT_EQ(f.ui->Text("MainAsyncPvpWindow/side/tickets/count"), "3");
  EXPECT_TRUE(f.ui->Visible("MainAsyncPvpWindow/side/start"));
  EXPECT_FALSE(f.ui->Visible("MainAsyncPvpWindow/side/buy"));
  // Only the start is compared, because the rest is a countdown that depends on the clock.
  EXPECT_EQ(f.ui->Text("MainAsyncPvpWindow/side/tickets/timer").rfind("+1: ", 0), 0u);
  EXPECT_NE(f.ui->Text("MainAsyncPvpWindow/leagueTimer").find("<color=#6fe2ff>"), std::string::npos);
  // The shop has a reroll time it was never viewed at: marked.
  EXPECT_TRUE(f.ui->Visible("MainAsyncPvpWindow/side/shop/indicator"));

  // The bound rows: reward range 3 ends at max(10 players, 8 played).
  bool sawOwn = false;
  // The checks in the loop run only for cells that match. Without these flags the test would pass
  // even if the own row or the third range had no cell at all.
  bool sawRange3 = false;
  for (AsyncPvpTopScrollItem* cell : w->PlayerCells()) {
    if (HelperExtension::IsVisible(*cell->rewardGroup) && cell->rewardPlacesLabel->text == "7-10") sawRange3 = true;
    // Header and loading rows have no player id, so the optional is tested before it is read.
    if (cell->PlayerId() && *cell->PlayerId() == ME) {
      sawOwn = true;
      EXPECT_TRUE(HelperExtension::IsVisible(*cell->selectedBackImage));
      EXPECT_EQ(cell->placeLabel->text, "5");
      EXPECT_EQ(cell->backImage->color, AsyncPvpTopScrollItem::mainBackImageMyColor);
    }
    if (cell->PlayerId() && *cell->PlayerId() == 106) {
      // Sixth and played: inside the fall zone.
      EXPECT_EQ(cell->placeBackImage->color, AsyncPvpTopScrollItem::placeBackImageFallColor);
      EXPECT_EQ(cell->backImage->color, AsyncPvpTopScrollItem::mainBackImageFallColor);
    }
    // Third place colours only the badge behind the number; the row keeps the common colour, as it
    // is neither the own one nor in the fall zone.
    if (cell->PlayerId() && *cell->PlayerId() == 103) {
      EXPECT_EQ(cell->placeBackImage->color, AsyncPvpTopScrollItem::placeBackImageThirdColor);
      EXPECT_EQ(cell->backImage->color, AsyncPvpTopScrollItem::mainBackImageCommonColor);
      // A proposed enemy shows the enemy's power.
      EXPECT_EQ(cell->powerValueLabel->text, "321");
    }
  }
  EXPECT_TRUE(sawOwn);
  EXPECT_TRUE(sawRange3);

  // Tapping another player who is no proposed enemy asks the server once.
  AsyncPvpTopScrollItem* other = nullptr;
  for (AsyncPvpTopScrollItem* cell : w->PlayerCells()) {
    const auto& id = cell->PlayerId();
    // Takes the first cell with a player who is neither the own one nor one of the two proposed
    // enemies, because those are handled without this request.
    if (other == nullptr && id && *id != ME && *id != 103 && *id != 107) other = cell;
  }
  ASSERT_NE(other, nullptr);
  PointerEventData tap;
  other->OnItemClick(tap);
  ASSERT_TRUE(f.Pump([&] { return Sent(f.server, "GetPlayerInfo") == 1; }));
  // Waited for and not expected at once, since this tap goes through the server.
  ASSERT_TRUE(f.Pump([&] { return f.ui->Manager().IsOpened(WindowList::AsyncPvpEnemyInfoPopup); }));
}

TEST(ArenaWindows, WithoutALeaderboardFiftyLoadingRowsCarryTheRanges) {
  Fixture f;
  ASSERT_TRUE(f.Start(false));
  MainAsyncPvpWindow::TryOpenWindow();
  auto* w = f.ui->Manager().SearchWindow<MainAsyncPvpWindow>(WindowList::MainAsyncPvp);
  ASSERT_NE(w, nullptr);
  f.ui->Run(0.2f);
  const auto* league = f.meta.Inventory().AsyncPvpBuildingItem->currentLeagueDescription;
  ASSERT_NE(league, nullptr);
  std::string expected = "$1 ~0 ~1 ~2 $2 ~3 ~4 ~5 $3";
  // Positions count from 0 while ranges begin at places 1, 4 and 7, so the headers stand before
  // positions 0, 3 and 6. Positions 6 to 49 complete the fifty rows.
  for (int32_t i = 6; i < 50; ++i) expected += " ~" + std::to_string(i);
  EXPECT_EQ(Shape(w->Rows(), *league), expected);
  ASSERT_FALSE(w->PlayerCells().empty());
  EXPECT_TRUE(HelperExtension::IsVisible(*w->PlayerCells()[1]->loadingGroup));
  // Cell 0 is the first range's header. Cell 1 is position 0 and shows no number; cell 2 is
  // position 1 and shows "1".
  EXPECT_EQ(w->PlayerCells()[1]->loadingPlaceLabel->text, "");
  EXPECT_EQ(w->PlayerCells()[2]->loadingPlaceLabel->text, "1");
  // The own place and the reshuffle date both come from the board, so without one these texts stay
  // empty.
  EXPECT_EQ(f.ui->Text("MainAsyncPvpWindow/side/reward/header"), "");
  EXPECT_EQ(f.ui->Text("MainAsyncPvpWindow/leagueTimer"), "");
}

TEST(ArenaWindows, TheShopBuysRerollsAndClosingClearsTheMark) {
  Fixture f;
  ASSERT_TRUE(f.Start(true));
  MainAsyncPvpWindow::TryOpenWindow();
  f.ui->Run(0.2f);
  // Without the mark being on here, its absence at the end would prove nothing.
  ASSERT_TRUE(f.ui->Visible("MainAsyncPvpWindow/side/shop/indicator"));
  ASSERT_TRUE(f.ui->Tap("MainAsyncPvpWindow/side/shop"));
  f.ui->Run(0.3f);
  auto* shop = f.ui->Manager().SearchWindow<AsyncPvpShopWindow>(WindowList::AsyncPvpShop);
  ASSERT_NE(shop, nullptr);
  ASSERT_EQ(shop->Rows().size(), 2u);
  // These references serve only up to the first shop update. After it the test goes through Rows()
  // again, since an update may rebuild the rows.
  AsyncPvpShopScrollItem& dust = *shop->Rows()[0];
  AsyncPvpShopScrollItem& blade = *shop->Rows()[1];
  EXPECT_EQ(dust.lookState, ArenaTags::OnEnabled);
  EXPECT_EQ(dust.remainingCountLabel->text, "2 left");
  EXPECT_EQ(dust.itemsCountLabel->text, "30");
  EXPECT_FALSE(HelperExtension::IsVisible(*dust.soldOutLabel));
  // The content's dust candidate costs 200 coins (13:200): the amount on
  // the button beside the coin's icon, never the price record's debug text.
  EXPECT_EQ(dust.priceLabel->text, "200");
  // The price is an icon and a number, so both have to be there.
  EXPECT_TRUE(HelperExtension::IsVisible(*dust.priceIconImage));
  // Sold out: disabled, no remaining count, item and price still shown.
  EXPECT_EQ(blade.lookState, ArenaTags::OnDisalbed);
  EXPECT_FALSE(HelperExtension::IsVisible(*blade.remainingCountGroup));
  EXPECT_TRUE(HelperExtension::IsVisible(*blade.soldOutLabel));
  EXPECT_FALSE(blade.priceLabel->text.empty());
  EXPECT_TRUE(f.ui->Visible("AsyncPvpShopWindow/rerollTimer"));

  dust.OnBuyClick();
  ASSERT_TRUE(f.Pump([&] { return Sent(f.server, "PurchaseItemInShop") == 1; }));
  // The server's answer: one dust pack left, no reroll time any more.
  Entries bought;
  // The test sends the purchase's outcome itself: one pack fewer and no reroll time, which hides
  // the timer as well.
  bought.push_back(ItemUpdateContainer::Update(MakeShop(1, std::nullopt)));
  ASSERT_TRUE(f.server.PushItems(0, std::move(bought), 2));
  // The row count is checked before the index, in case the list is empty for a moment while it is
  // refilled.
  ASSERT_TRUE(f.Pump([&] { return !shop->Rows().empty() && shop->Rows()[0]->remainingCountLabel->text == "1 left"; }));
  EXPECT_FALSE(f.ui->Visible("AsyncPvpShopWindow/rerollTimer"));
  // The spinner has to be gone before the tap, as it could keep the tap from reaching the reroll
  // button.
  ASSERT_TRUE(f.Pump([&] { return f.ui->Manager().IsOpened(WindowList::AsyncPvpShop) &&
                                  !f.ui->Manager().IsOpened(WindowList::WaitingSpinnerWindow); }));
  ASSERT_TRUE(f.ui->Tap("AsyncPvpShopWindow/reroll"));
  ASSERT_TRUE(f.Pump([&] { return Sent(f.server, "ForceRerollShopSlots") == 1; }));
  // A later reroll time arrives, then the shop closes: the mark goes off.
  Entries rerolled;
  rerolled.push_back(ItemUpdateContainer::Update(MakeShop(3, UnixNow() + 7200)));
  ASSERT_TRUE(f.server.PushItems(0, std::move(rerolled), 3));
  ASSERT_TRUE(f.Pump([&] { return f.ui->Visible("AsyncPvpShopWindow/rerollTimer"); }));
  ASSERT_TRUE(f.Pump([&] { return !f.ui->Manager().IsOpened(WindowList::WaitingSpinnerWindow); }));
  EXPECT_TRUE(f.ui->Visible("AsyncPvpShopWindow/reroll"));
  // A shop that names no reroll price shows no reroll button.
  Entries unpriced;
  unpriced.push_back(ItemUpdateContainer::Update(MakeShop(3, UnixNow() + 7200)));
  // The container holds the item by its base type, so the cast is needed to reach the price. It is
  // sound because MakeShop built the item just above.
  static_cast<Shop*>(unpriced.back()->Item.get())->ReRollPrice.reset();
  ASSERT_TRUE(f.server.PushItems(0, std::move(unpriced), 4));
  ASSERT_TRUE(f.Pump([&] { return !f.ui->Visible("AsyncPvpShopWindow/reroll"); }));
  f.ui->Manager().Close(WindowList::AsyncPvpShop, true);
  ASSERT_TRUE(f.Pump([&] { return !f.ui->Manager().IsOpened(WindowList::AsyncPvpShop); }));
  f.ui->Run(0.2f);
  // The reroll time now differs from the one at opening, so this also shows that closing the shop,
  // and not just opening it, counts as having seen it.
  EXPECT_FALSE(f.ui->Visible("MainAsyncPvpWindow/side/shop/indicator"));
}

TEST(ArenaWindows, EnemiesRowsAndThePopupOfAProposedEnemy) {
  Fixture f;
  ASSERT_TRUE(f.Start(true));
  AsyncPvpEnemiesWindow* enemies = f.OpenEnemies();
  ASSERT_NE(enemies, nullptr);
  ASSERT_EQ(enemies->Rows().size(), 2u);
  AsyncPvpEnemiesScrollItem& first = *enemies->Rows()[0];
  EXPECT_EQ(first.PlayerId(), 103);
  EXPECT_EQ(first.asyncPvpTopScrollItem->placeLabel->text, "3");
  EXPECT_EQ(first.asyncPvpTopScrollItem->nameLabel->text, "p3");
  // 10 + 3 for the third place: the score column shows the points for a win here, not the rating
  // of 980.
  EXPECT_EQ(first.asyncPvpTopScrollItem->scoreLabel->text, "+13");
  EXPECT_TRUE(HelperExtension::IsVisible(first.startBattleButton->element()));
  // The own player has a separate item beside the list, with the same layout but no start button.
  EXPECT_EQ(enemies->currentPlayerScrollItem->asyncPvpTopScrollItem->placeLabel->text, "5");
  EXPECT_FALSE(HelperExtension::IsVisible(enemies->currentPlayerScrollItem->startBattleButton->element()));
  EXPECT_EQ(f.ui->Text("AsyncPvpEnemiesWindow/side/tickets"), "3");
  EXPECT_EQ(f.ui->Text("AsyncPvpEnemiesWindow/side/ticketTimer").rfind("+1: ", 0), 0u);
  EXPECT_FALSE(f.ui->Text("AsyncPvpEnemiesWindow/side/rerollTimer").empty());

  // A proposed enemy with a leaderboard entry opens the popup at once.
  const size_t asked = Sent(f.server, "GetPlayerInfo");
  PointerEventData e;
  first.asyncPvpTopScrollItem->OnItemClick(e);
  f.ui->Run(0.2f);
  auto* popup = f.ui->Manager().SearchWindow<AsyncPvpEnemyInfoPopup>(WindowList::AsyncPvpEnemyInfoPopup);
  ASSERT_NE(popup, nullptr);
  // The count is unchanged, so the arena's enemy and the board's entry were enough to fill the
  // popup.
  EXPECT_EQ(Sent(f.server, "GetPlayerInfo"), asked);
  EXPECT_EQ(popup->placeLabel->text, "3");
  EXPECT_EQ(popup->placeBackGraphic->color, AsyncPvpTopScrollItem::placeBackImageThirdColor);
  EXPECT_EQ(popup->playerNameLabel->text, "p3");
  EXPECT_EQ(popup->playerPowerValueLabel->text, "321");
  // No heroes sent for this enemy: every slot hidden.
  for (auto* slot : popup->heroSlots) EXPECT_FALSE(HelperExtension::IsVisible(*slot->canvasGroup));
  // Closed first, so that it does not cover the reroll button tapped next.
  f.ui->Manager().Close(WindowList::AsyncPvpEnemyInfoPopup, true);

  ASSERT_TRUE(f.ui->Tap("AsyncPvpEnemiesWindow/side/reroll"));
  ASSERT_TRUE(f.Pump([&] { return Sent(f.server, "ForceGenerateEnemies") == 1; }));
}

// The rewards window lists league 1's three ranges as reward rows: places
// 1-3 (100 hard, 5000 soft), 4-6 (50 hard) and 7-10 (1000 soft; the last
// range ends at the league's ten players, more than the eight who played),
// the player's place 5 marking the second.
TEST(ArenaWindows, TheRewardsWindowShowsEachRangeAndMarksTheOwnPlace) {
  Fixture f;
  ASSERT_TRUE(f.Start(true));
  MainAsyncPvpWindow::TryOpenWindow();
  ASSERT_TRUE(f.Pump([&] { return f.meta.Inventory().AsyncPvpLeaderBoard != nullptr; }));
  // Opened through the manager, so the test depends on no button of the main window.
  f.ui->Manager().Open(WindowList::AsyncPvpRewards);
  f.ui->Run(0.3f);
  auto* w = f.ui->Manager().SearchWindow<AsyncPvpRewardsWindow>(WindowList::AsyncPvpRewards);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->CurrentPlace(), 5);
  // One expected row: the range text, the number of rewards shown, their counts in order, and
  // whether it holds the own place.
  struct Row {
    const char* places;
    int32_t rewards;
    std::vector<std::string> counts;
    bool own;
  };
  const Row rows[] = {
      {"1-3", 2, {"100", "5000"}, false},
      {"4-6", 1, {"50"}, true},
      {"7-10", 1, {"1000"}, false},
  };
  // An assert and not an expectation, because the loop indexes the cells by these rows.
  ASSERT_EQ(w->Cells().size(), std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].places);
    const TowerDailyRewardsScrollItem& cell = *w->Cells()[i];
    // The cell is the tower's daily reward row put to use here: its checkpoint label carries the
    // word from the terms and its index label the range.
    EXPECT_EQ(cell.checkpointLabel->text, "places");
    EXPECT_EQ(cell.indexLabel->text, rows[i].places);
    EXPECT_EQ(cell.ShownRewards(), rows[i].rewards);
    for (size_t k = 0; k < rows[i].counts.size(); ++k) {
      EXPECT_EQ(cell.rewardElements[k]->count->text, rows[i].counts[k]);
    }
    // The group that marks completion in the cell serves as the mark of the own range, so exactly
    // the row with place 5 shows it.
    EXPECT_EQ(HelperExtension::IsVisible(*cell.completeGroup), rows[i].own);
    // Alpha 0 hides the graphic behind the checkpoint label, leaving only the text.
    EXPECT_EQ(cell.checkpointBackGraphic->color.a, 0);
    EXPECT_EQ(cell.checkpointLabel->textColor, TowerDailyRewardsScrollItem::checkpointClosedBackColor);
  }
}

// The arena's windows laid out by their code close through the layouts'
// one close button (an empty grey square before): the rewards' and the
// enemy popup's 20 units in from their panel's corner, the enemies'
// screen's 28 in from the right and 12 down, as the lobby's screens; a tap
// closes each.
TEST(ArenaWindows, TheirWindowsCloseThroughTheSharedCloseButton) {
  Fixture f;
  ASSERT_TRUE(f.Start(true));
  MainAsyncPvpWindow::TryOpenWindow();
  ASSERT_TRUE(f.Pump([&] { return f.meta.Inventory().AsyncPvpLeaderBoard != nullptr; }));
  f.ui->Manager().Open(WindowList::AsyncPvpRewards);
  f.ui->Run(0.3f);
  const UIElement* close = f.ui->Find("AsyncPvpRewardsWindow/panel/close");
  ASSERT_NE(close, nullptr);
  // The helper returns what differs from the shared button. Comparing with an empty list makes a
  // failure print those differences.
  EXPECT_EQ(Testing::Ui::NotTheSharedClose(*close, Vec2{20.0f, 20.0f}), std::vector<std::string>{});
  ASSERT_TRUE(f.ui->Tap("AsyncPvpRewardsWindow/panel/close"));
  // Gives the window time to finish closing before it is asked for.
  f.ui->Run(0.5f);
  EXPECT_FALSE(f.ui->Manager().IsOpened(WindowList::AsyncPvpRewards));

  // The rewards window has to be gone by now, because OpenEnemies taps the start button in the
  // main window.
  AsyncPvpEnemiesWindow* enemies = f.OpenEnemies();
  ASSERT_NE(enemies, nullptr);
  close = f.ui->Find("AsyncPvpEnemiesWindow/close");
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(Testing::Ui::NotTheSharedClose(*close, Vec2{28.0f, 12.0f}), std::vector<std::string>{});
  PointerEventData e;
  enemies->Rows()[0]->asyncPvpTopScrollItem->OnItemClick(e);
  f.ui->Run(0.3f);
  ASSERT_TRUE(f.ui->Manager().IsOpened(WindowList::AsyncPvpEnemyInfoPopup));
  close = f.ui->Find("AsyncPvpEnemyInfoPopup/panel/close");
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(Testing::Ui::NotTheSharedClose(*close, Vec2{20.0f, 20.0f}), std::vector<std::string>{});
  // The popup goes before the enemies window, as it was opened over it.
  ASSERT_TRUE(f.ui->Tap("AsyncPvpEnemyInfoPopup/panel/close"));
  f.ui->Run(0.5f);
  EXPECT_FALSE(f.ui->Manager().IsOpened(WindowList::AsyncPvpEnemyInfoPopup));
  ASSERT_TRUE(f.ui->Tap("AsyncPvpEnemiesWindow/close"));
  f.ui->Run(0.5f);
  EXPECT_FALSE(f.ui->Manager().IsOpened(WindowList::AsyncPvpEnemies));
}

// An enemy's start, its ticket at hand, opens the squad screen in the arena
// mode against that enemy; a second enemy's start retargets it.
TEST(ArenaWindows, AnEnemysStartOpensTheSquadScreenAgainstThatEnemy) {
  Fixture f;
  ASSERT_TRUE(f.Start(true));
  AsyncPvpEnemiesWindow* enemies = f.OpenEnemies();
  ASSERT_NE(enemies, nullptr);
  ASSERT_EQ(enemies->Rows().size(), 2u);
  // Two passes with different enemies: had the screen kept the first one's id, the second pass
  // would fail on 107.
  for (size_t row : {size_t(0), size_t(1)}) {
    SCOPED_TRACE(row);
    AsyncPvpEnemiesScrollItem& enemy = *enemies->Rows()[row];
    // Rows keep the order in which Start listed the enemies, 103 then 107.
    const int64_t expected = row == 0 ? 103 : 107;
    ASSERT_EQ(enemy.PlayerId(), expected);
    enemy.startBattleButton->onClick();
    f.ui->Run(0.3f);
    auto* squad = f.ui->Manager().SearchWindow<TowerMissionStartWindow>(WindowList::TowerMissionStart);
    ASSERT_NE(squad, nullptr);
    EXPECT_EQ(squad->Mode(), TowerMissionStartWindow::WindowMode::AsyncPvp);
    EXPECT_EQ(squad->AsyncPvpEnemyPlayerId(), expected);
    // The screen is closed between the passes, and checked to be, so the second pass can't find
    // the first one's window still open.
    f.ui->Manager().Close(WindowList::TowerMissionStart, true);
    f.ui->Run(0.5f);
    EXPECT_FALSE(f.ui->Manager().IsOpened(WindowList::TowerMissionStart));
  }
}

// Without the screens' squad opener the start logs and opens nothing.
TEST(ArenaWindows, AnEnemysStartWithoutTheSquadScreenOpensNothing) {
  Fixture f;
  ASSERT_TRUE(f.Start(true));
  AsyncPvpEnemiesWindow* enemies = f.OpenEnemies();
  ASSERT_NE(enemies, nullptr);
  ASSERT_FALSE(enemies->Rows().empty());
  // OpenSquad returns a reference to one opener shared by all enemy rows, so it is kept here and
  // put back for the tests that follow.
  const AsyncPvpEnemiesScrollItem::SquadOpener installed = AsyncPvpEnemiesScrollItem::OpenSquad();
  AsyncPvpEnemiesScrollItem::OpenSquad() = nullptr;
  // Capturing has to begin before the click that logs.
  Testing::LogCapture log;
  enemies->Rows()[0]->startBattleButton->onClick();
  f.ui->Run(0.3f);
  // Put back straight after the click, ahead of the checks, so that no later exit from the test
  // can leave the opener empty.
  AsyncPvpEnemiesScrollItem::OpenSquad() = installed;
  EXPECT_FALSE(f.ui->Manager().IsOpened(WindowList::TowerMissionStart));
  bool logged = false;
  // The whole line is compared; 103 is the id of the first row's enemy.
  for (const std::string& line : log.Texts()) logged = logged || line == "AsyncPvpEnemies: no squad screen for enemy 103";
  EXPECT_TRUE(logged);
}

TEST(ArenaWindows, ThePlaceWindowShowsTheNeighboursAndClosingOpensTheArena) {
  Fixture f;
  ASSERT_TRUE(f.Start(true));
  ASSERT_TRUE(f.Pump([&] {
    // No arena window is open to fetch the board, so the test asks for it itself, on each turn
    // until it is there.
    f.meta.Inventory().RefreshAsyncPvpLeaderBoardIfNeed();
    return f.meta.Inventory().AsyncPvpLeaderBoard != nullptr;
  }));
  // 975 points for the fifth (960) pass the fourth (970), not the third (980).
  Client::Hooks::EventWindows().OpenNewLeaderBoardPlace(f.meta.Inventory().AsyncPvpLeaderBoard.get(), 975);
  f.ui->Run(0.2f);
  auto* w = f.ui->Manager().SearchWindow<NewLeaderBoardPlaceWindow>(WindowList::NewLeaderBoardPlace);
  ASSERT_NE(w, nullptr);
  // The three widgets are the player above, the own player and the player below, in that order.
  EXPECT_EQ(w->placesWidgets[0].placeLabel->text, "3");
  EXPECT_EQ(w->placesWidgets[0].nameLabel->text, "p3");
  EXPECT_EQ(w->placesWidgets[1].placeLabel->text, "4");
  EXPECT_EQ(w->placesWidgets[1].nameLabel->text, "me");
  // The gain over the points still on the board: 975 - 960 = 15.
  EXPECT_EQ(w->placesWidgets[1].deltaPointsLabel->text, "(+15)");
  // The fourth player is shown one place lower than the board says, since the own player has just
  // passed.
  EXPECT_EQ(w->placesWidgets[2].placeLabel->text, "5");
  EXPECT_EQ(w->placesWidgets[2].nameLabel->text, "p4");
  EXPECT_TRUE(f.ui->Visible("NewLeaderBoardPlaceWindow/promotion"));
  ASSERT_TRUE(f.ui->Tap("NewLeaderBoardPlaceWindow/continue"));
  // The main window was never opened in this test, so only the continue button can have brought it
  // up.
  ASSERT_TRUE(f.Pump([&] { return f.ui->Manager().IsOpened(WindowList::MainAsyncPvp); }));
}

TEST(ArenaWindows, ALeagueChangeOpensTheResultAndClosingClaimsTheReward) {
  Fixture f;
  ASSERT_TRUE(f.Start(true));
  MainAsyncPvpWindow::TryOpenWindow();
  ASSERT_TRUE(f.Pump([&] { return f.meta.Inventory().AsyncPvpLeaderBoard != nullptr; }));
  // The same arena item, now in league 2 and with no enemies.
  auto moved = MakeArena(2, {});
  // The 4 returns below as the place held in the previous league.
  moved->ShuffleInfo = Arena::ShuffleInfoModel(2, 1, 4, true);
  Entries update;
  update.push_back(ItemUpdateContainer::Update(std::move(moved)));
  ASSERT_TRUE(f.server.PushItems(0, std::move(update), 2));
  // The arena from Start has no shuffle info, so its presence shows that the update is in. The
  // board is refreshed only after that, and the result window is expected to follow from the
  // refresh.
  ASSERT_TRUE(f.Pump([&] { return f.meta.Inventory().AsyncPvpBuildingItem->ShuffleInfo.has_value(); }));
  f.meta.Inventory().RefreshAsyncPvpLeaderBoard();
  ASSERT_TRUE(f.Pump([&] { return f.ui->Manager().IsOpened(WindowList::NewLeague); }));
  auto* w = f.ui->Manager().SearchWindow<NewLeagueWindow>(WindowList::NewLeague);
  ASSERT_NE(w, nullptr);
  // 59 is the tag that LeagueChangeTag gives for a rise, here from league 1 to league 2.
  EXPECT_EQ(w->PlayedTag(), 59);
  EXPECT_EQ(w->previousLeaguePlaceValueLabel->text, "4");
  // The pattern "up to {0}" filled with the name of league 2 from the terms, so both the choice of
  // text and the league are checked.
  EXPECT_EQ(w->currentLeagueLargeLabel->text, "up to Silver");
  // Already set while the window is open, before the continue button claims the reward.
  EXPECT_TRUE(f.meta.Inventory().AsyncPvpBuildingItem->shuffleInfoWasViewed);
  ASSERT_TRUE(f.ui->Tap("NewLeagueWindow/continue"));
  // Exactly one claim goes out, and only the tap above leads to it.
  ASSERT_TRUE(f.Pump([&] { return Sent(f.server, "ReceiveReshuffleReward") == 1; }));
}

}  // namespace arena_windows_test
