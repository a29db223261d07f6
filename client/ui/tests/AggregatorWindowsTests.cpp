// The aggregator's screens against the meta-server double: the leaderboard
// tabs with rows worked by hand (headers, gaps, the player placed into the
// server's sample), the pinned own row, the reward of the player's range, a
// refused answer, and no request without leaderboards; the missions window's
// choice of map point and its power steps; the power colour bands; the
// reward ranges and the score window's star state.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/app/inventory/AggregatorItemExtensions.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/ui/events/AggregatorWindows.h"
#include "client/ui/events/RewardProgressBarPopup.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/tests/EventScreensHost.h"
#include "meta/database/Requirements.h"
#include "meta/models/AggregatorModels.h"
#include "meta/models/BattlePassModels.h"
#include "meta/models/CurrencyModels.h"
#include "meta/models/ItemUpdates.h"
#include "client/app/inventory/AggregatorMissionQuestExtensions.h"
#include "client/app/hooks/Texts.h"
#include "client/app/text/StringBuilder.h"
#include "platform/prefs/Preferences.h"
#include "testing/LogCapture.h"
#include "testing/app/LeaderBoardAnswers.h"
#include "testing/app/MetaRig.h"
#include "testing/app/MetaServerDouble.h"
#include "testing/meta/MetaKinds.h"
#include "testing/ui/CellsInSlots.h"
#include "testing/ui/UiRig.h"

namespace aggregator_windows_test {

using namespace Client::UI;
using ArvMeta::Inventory::ItemID;
namespace Common = Shared::Meta::Common;
namespace Yal = Shared::CommonData::Yal;
using Rules = ArvMeta::AggregatorItemExtensions;
using Board = Yal::AggregatorMissionsLeaderBoardDescription;
using Response = Rules::Response;
using Row = ArvMeta::AggregatorLeaderBoardScrollItemData;
using Shared::ArvMeta::Items::ItemUpdateContainer;

// The scripted rows use the small ids 1 to 7, so a row that carries 777 can only be the player's
// own. Both Start methods write this id into PlayerInfo.
constexpr int64_t ME = 777;
// The item id of the building in both fixtures. It differs from 951 and 960, the ids of the
// currency stacks that are pushed to the inventory.
constexpr int32_t BUILDING = 950;

// One scripted leaderboard entry. Rows are written as positional braces, so the field order
// matters: {6, "Fay", 15, 300} is place 15 with 300 points, and swapping the last two numbers
// would still compile.
struct E {
  int64_t id;
  const char* name;
  int32_t place, points;
};

// Builds a new response on each call and hands its ownership to the caller, so a script lambda can
// answer several requests with it. The outer vector holds one list of entries per reward range:
// {{}} is one range without entries, {} is no range at all. A place of 0 stands for a player
// without a rank.
std::unique_ptr<Response> Answer(std::vector<std::vector<E>> ranges, int32_t place, int32_t genNumber,
                                 Common::AggregatorMissionsGetLeaderBoardResultCode code =
                                     Common::AggregatorMissionsGetLeaderBoardResultCode::Ok) {
  std::unique_ptr<Response> response = Testing::App::LeaderBoardAnswer(ranges, place);
  response->ResultCode = code;
  response->GenNumber = genNumber;
  // With a reset time of zero the leaderboard window has nothing to count down to and its timer
  // label reads "-".
  response->ResetTime = 0;
  return response;
}

// R picks the kind of range, and with it the texts: a CountRange of 1 to 3 reads "1-3" under
// "places", a PercentRange of 10 to 50 reads "10-50%" under "percent". The result is held through
// the base type, as Board::Ranges needs.
template <class R>
std::unique_ptr<Board::Range> MakeRange(int32_t start, int32_t finish) {
  auto r = std::make_unique<R>();
  r->Visual = std::make_unique<Board::Range::VisualDescription>();
  r->Visual->StartValue = start;
  r->Visual->FinishValue = finish;
  // The reward object exists but lists no items. The counts of real rewards are checked on the
  // sample content instead.
  r->Reward = std::make_unique<Yal::DropItems>();
  return r;
}

// "H<range>" header, "-" gap, "name@place" a player row.
std::vector<std::string> Shape(const std::vector<Row*>& rows, const Board& board) {
  // Turns the rows into short strings so that a whole board can be compared in one expectation,
  // and a mismatch prints both lists. The board passed in must be the one the rows were built
  // from, as headers are named by their index in it.
  std::vector<std::string> out;
  for (const Row* row : rows) {
    if (row->IsGap()) {
      out.push_back("-");
    } else if (row->IsHeader()) {
      out.push_back("H" + std::to_string(Rules::IndexOfRange(board, row->rangeSettings)));
    } else {
      // Gaps and headers are sorted out first, because the entry is dereferenced here without a
      // check. A row that is neither must hold an entry.
      out.push_back(row->leaderBoardEntry->PlayerName + "@" + std::to_string(row->place));
    }
  }
  return out;
}

// A building made by hand and linked by raw pointers: the inventory points to building, building
// to description, description to data. All three are members, so a test can change them freely
// after Start, but it has to do so before it opens the window that reads them.
struct Fixture : EventScreensTest::EventScreensHost {
  Yal::AggregatorMissionsBuildingDataDescription data;
  Yal::AggregatorMissionsBuildingItemDescription description;
  Common::AggregatorMissionsBuildingClientItem building;

  // The order matters. Windows are closed while the building they show still exists, then the
  // inventory lets go of it, since the members of this struct are destroyed before the base that
  // holds the inventory.
  ~Fixture() {
    // The ui is missing when Start returned false before it reached OpenScreens, and the
    // destructor runs in that case too.
    if (ui) ui->Manager().CloseAll(true);
    meta.Inventory().AggregatorMissionsBuildingItem = nullptr;
    Rules::Forget();
  }

  // Stops with false at the first step that fails, so tests wrap it in ASSERT_TRUE. The database
  // comes before the connection, and the screens open last, when player, preferences and building
  // are in place.
  bool Start() {
    // Start and the destructor both call this, as the rules are static and what they remember
    // would otherwise pass from one test to the next.
    Rules::Forget();
    if (!meta.UseDatabase(MetaTesting::KindsContainer()) || !server.Start()) return false;
    if (!meta.ConnectTo(server)) return false;
    meta.Data().PlayerData->PlayerInfo.PlayerID = ME;
    // Preferences are not part of the fixture. With the key deleted, a later GetInt with the
    // default -1 gives -1 unless a window of this very test has stored a range index.
    Platform::Prefs::Preferences().DeleteKey(Rules::NewRoundRangeIndicatorPlayerPrefsKey);
    // Links by hand what comes from the database by DescId in SampleSeason.
    description.Data = &data;
    building.ItemId = ItemID(BUILDING);
    building.aggregatorMissionsBuildingDescription = &description;
    meta.Inventory().AggregatorMissionsBuildingItem = &building;
    Testing::Ui::UiRig::Options o;
    // The placeholders are not in reading order: {0} and {2} are the bounds of the range and {1}
    // is the player's place. Bounds 10 and 50 with place 20 give "10%-50%: 20".
    o.terms = {{"aggregator/reward_for_range_percent", "{0}%-{2}%: {1}"},
               {"aggregator/reward_for_range_count", "{0}-{2}: {1}"},
               {"aggregator/top_percent_range", "top {0}-{1}%"},
               {"aggregator/top_count_range", "top {0}-{1}"},
               {"aggregator/no_rating_text", "no rating"},
               {"aggregator/your_place", "place {0}"},
               {"aggregator/no_place", "no place"},
               {"aggregator/range_count", "places"},
               {"aggregator/range_percent", "percent"}};
    OpenScreens(o);
    return true;
  }

  // Gives the daily board two ranges, index 0 for places 1-3 and index 1 for the 10-50 percent
  // band, and the season board a single one. Call it before the leaderboard window is opened.
  void Boards() {
    data.DailyLeaderBoard = std::make_unique<Board>();
    data.DailyLeaderBoard->Ranges.push_back(MakeRange<Board::CountRange>(1, 3));
    data.DailyLeaderBoard->Ranges.push_back(MakeRange<Board::PercentRange>(10, 50));
    data.SeasonLeaderBoard = std::make_unique<Board>();
    data.SeasonLeaderBoard->Ranges.push_back(MakeRange<Board::CountRange>(1, 100));
    // These flags, not the presence of the descriptions above, decide whether the window sends a
    // request. A test can clear them afterwards and keep the ranges.
    building.HasDailyLeaderBoard = true;
    building.HasSeasonLeaderBoard = true;
    // The two sums differ so that a score label tells which one it was filled from: 200 belongs to
    // the daily tab, 50 to the season tab.
    building.GenerationPointsSum = 200;
    building.SeasonPointsSum = 50;
  }

  // Looks the window up anew on each call, so a wait condition can use it while the window is
  // still being opened.
  AggregatorLeaderBoardWindow* Board131() {
    return ui->Manager().SearchWindow<AggregatorLeaderBoardWindow>(WindowList::AggregatorLeaderBoard);
  }
  bool Opened(int32_t id) const { return ui->Manager().IsOpened(id); }
};

// Walks one window through both tabs and into its reward window. The order is part of the test:
// the two answers are fetched on opening, and the later tab changes have to work from those
// answers without a further request.
TEST(AggregatorLeaderBoard, BothTabsShowTheSampleWithThePlayerPlacedIntoIt) {
  Fixture f;
  ASSERT_TRUE(f.Start());
  f.Boards();
  int32_t asked = 0;
  f.server.ScriptAnswer<Response>("AggregatorMissions.GetLeaderBoard", [&asked] {
    // Daily first, then the season.
    if (asked++ == 0) {
      // Daily answer: two ranges, the player at place 20, round number 14. The player's own id is
      // not among the entries, so the window has to put the player in by place.
      return Answer({{{1, "Ann", 1, 900}, {2, "Bob", 2, 800}, {3, "Cid", 3, 700}},
                     {{4, "Dan", 10, 500}, {5, "Eve", 11, 400}, {6, "Fay", 15, 300}, {7, "Gus", 30, 100}}},
                    20, 14);
    }
    // Season answer: one range without entries, no rank for the player, season number 3.
    return Answer({{}}, 0, 3);
  });
  f.ui->Manager().Open(WindowList::AggregatorLeaderBoard);
  // The request count is tested first, so the window is looked up and dereferenced only after it
  // has sent both requests.
  ASSERT_TRUE(f.Pump([&] { return f.server.RequestsNaming("GetLeaderBoard") == 2 && !f.Board131()->Rows().empty(); }));
  AggregatorLeaderBoardWindow* w = f.Board131();
  ASSERT_NE(w, nullptr);
  // Place 20 falls between Fay (15) and Gus (30): Fay's entry becomes the
  // player's; the percent range keeps its first, own and last rows, with a
  // gap wherever places do not follow each other.
  EXPECT_EQ(Shape(w->Rows(), *f.data.DailyLeaderBoard),
            (std::vector<std::string>{"H0", "Ann@1", "Bob@2", "Cid@3", "H1", "Dan@10", "-", "Fay@20", "-", "Gus@30"}));
  // Eve at place 11 is dropped from the percent range although 11 follows 10, while the count
  // range keeps its three rows. That leaves ten rows, with the player's own at index 7.
  ASSERT_NE(w->CurrentPlayerRow(), nullptr);
  EXPECT_EQ(w->CurrentPlayerRow()->place, 20);
  // The points are the player's GenerationPointsSum of 200, not the 300 of the entry whose slot
  // was taken.
  EXPECT_EQ(w->CurrentPlayerRow()->leaderBoardEntry->Points, 200);
  EXPECT_EQ(w->rewardHeaderLabel->text, "10%-50%: 20");
  EXPECT_FALSE(HelperExtension::IsVisible(*w->rewardNoPlaceLabel));
  // Each number comes from the GenNumber of its own answer, 14 from the daily one and 3 from the
  // season one. Both are filled while the daily tab is showing.
  EXPECT_EQ(w->roundIndexLabel->text, "14");
  EXPECT_EQ(w->seasonValueLabels[0]->text, "3");
  EXPECT_TRUE(HelperExtension::IsVisible(*w->roundGroup));
  EXPECT_FALSE(HelperExtension::IsVisible(*w->seasonGroup));
  EXPECT_EQ(w->timerLabel->text, "-");
  // The range index is stored for the next showing.
  EXPECT_EQ(Platform::Prefs::Preferences().GetInt(Rules::NewRoundRangeIndicatorPlayerPrefsKey, -1), 1);
  // The list draws the player's own row in the own colours, another's by
  // its place; the pinned row uses the place colours.
  ASSERT_FALSE(w->Cells().empty());
  // Refresh can bind a cell to any row, so one cell serves for all the checks below. Row indices
  // count headers and gaps: 0 is H0, 2 is Bob, 4 is H1, 6 is the first gap, 7 is the player, 9 is
  // Gus.
  AggregatorLeaderBoardScrollItem& cell = *w->Cells().back();
  w->Refresh(cell, 7);
  EXPECT_EQ(cell.placeLabel->text, "20");
  EXPECT_EQ(cell.backImage->color, AggregatorLeaderBoardScrollItem::mainBackImageMyColor);
  EXPECT_EQ(cell.placeBackGraphic->color, AggregatorLeaderBoardScrollItem::placeBackImageMyColor);
  // The same cell has just shown the player's row, so this also proves that the own colours are
  // replaced when a cell is used again.
  w->Refresh(cell, 2);
  EXPECT_EQ(cell.playerNameLabel->text, "Bob");
  EXPECT_EQ(cell.placeBackGraphic->color, AggregatorLeaderBoardScrollItem::placeBackImageSecondColor);
  EXPECT_EQ(cell.backImage->color, AggregatorLeaderBoardScrollItem::mainBackImageCommonColor);
  // Index 6 is the gap between places 10 and 20. The player group must be hidden again, as the
  // cell showed Bob a moment ago.
  w->Refresh(cell, 6);
  EXPECT_TRUE(HelperExtension::IsVisible(*cell.gapGroup));
  EXPECT_FALSE(HelperExtension::IsVisible(*cell.playerGroup));
  // The pointer is kept for the season checks further down: changing the tab refills this same
  // item.
  const AggregatorLeaderBoardScrollItem* pinned = w->currentPlayerLeaderBoardScrollItem;
  EXPECT_EQ(pinned->placeLabel->text, "20");
  EXPECT_EQ(pinned->scoreLabel->text, "200");
  EXPECT_EQ(pinned->placeBackGraphic->color, AggregatorLeaderBoardScrollItem::placeBackImageCommonColor);
  EXPECT_EQ(pinned->backImage->color, AggregatorLeaderBoardScrollItem::mainBackImageCommonColor);
  // A range header reads its bounds.
  bool sawHeader = false;
  // Which cell holds the header of the second range is not fixed, so all of them are searched. The
  // visibility test comes first, because a cell that now shows a player or a gap may still carry
  // an old header text in its hidden group.
  for (const AggregatorLeaderBoardScrollItem* shown : w->Cells()) {
    if (HelperExtension::IsVisible(*shown->rangeGroup) && shown->rewardPlacesLabel->text == "top 10-50%") sawHeader = true;
  }
  EXPECT_TRUE(sawHeader);

  // Lets the spinner's time on screen run out before the next tap.
  f.ui->Run(2.5f);
  // The season tab: no request; the unranked player joins the empty range
  // at place 1 with the season's points, and the pinned row turns gold.
  ASSERT_TRUE(f.ui->Tap("AggregatorLeaderBoardWindow/tabs/season"));
  f.ui->Run(0.1f);
  // Still the two requests from the opening, so the season rows come from the stored second
  // answer.
  EXPECT_EQ(f.server.RequestsNaming("GetLeaderBoard"), 2u);
  EXPECT_EQ(w->SelectedTab(), 1);
  // The header of the single season range and the player's own row. The answer itself held no
  // entry.
  ASSERT_EQ(w->Rows().size(), 2u);
  EXPECT_TRUE(w->Rows()[0]->IsHeader());
  ASSERT_NE(w->Rows()[1]->leaderBoardEntry, nullptr);
  EXPECT_EQ(w->Rows()[1]->leaderBoardEntry->PlayerId, ME);
  EXPECT_EQ(w->Rows()[1]->place, 1);
  // SeasonPointsSum. The daily 200 here would mean that the tab change did not switch the player's
  // score.
  EXPECT_EQ(w->Rows()[1]->leaderBoardEntry->Points, 50);
  EXPECT_EQ(pinned->placeLabel->text, "1");
  EXPECT_EQ(pinned->scoreLabel->text, "50");
  EXPECT_EQ(pinned->placeBackGraphic->color, AggregatorLeaderBoardScrollItem::placeBackImageFirstColor);
  // A count range uses the format without percent signs: bounds 1 and 100, place 1.
  EXPECT_EQ(w->rewardHeaderLabel->text, "1-100: 1");
  // The range's reward cells fill their 160-unit slots of the side panel
  // (Events.xml), never past them.
  EXPECT_EQ(Testing::Ui::CellsOutsideTheirSlots(w->root()), std::vector<std::string>{});
  const UIElement* slot = f.ui->Find("AggregatorLeaderBoardWindow/side/reward/element0");
  const UIElement* sideCell = f.ui->Find("AggregatorLeaderBoardWindow/side/reward/element0/cell");
  ASSERT_NE(slot, nullptr);
  ASSERT_NE(sideCell, nullptr);
  // Equal width and height also rule out a cell that is smaller than its slot, which would not
  // stick out of it.
  EXPECT_FLOAT_EQ(sideCell->WorldRect().w, slot->WorldRect().w);
  EXPECT_FLOAT_EQ(sideCell->WorldRect().h, slot->WorldRect().h);
  EXPECT_TRUE(HelperExtension::IsVisible(*w->seasonGroup));
  // The season never touches the daily mark.
  EXPECT_EQ(Platform::Prefs::Preferences().GetInt(Rules::NewRoundRangeIndicatorPlayerPrefsKey, -1), 1);

  // Back on the daily tab the reward window lists both ranges and marks the
  // player's percent range.
  f.ui->Run(0.5f);
  // Back on the first tab, as the reward window is to show the ranges of the daily board. The
  // season board has only one range and could not give the two cells expected below.
  ASSERT_TRUE(f.ui->Tap("AggregatorLeaderBoardWindow/tabs/round"));
  f.ui->Run(0.5f);
  EXPECT_EQ(w->SelectedTab(), 0);
  ASSERT_TRUE(f.ui->Tap("AggregatorLeaderBoardWindow/side/reward/info"));
  f.ui->Run(0.2f);
  ASSERT_TRUE(f.Opened(WindowList::AggregatorReward));
  auto* rewards = f.ui->Manager().SearchWindow<AggregatorRewardWindow>(WindowList::AggregatorReward);
  // Place 20 lies in the range at index 1, the 10-50 percent band. The complete mark below must
  // therefore be on the second cell and not on the first.
  EXPECT_EQ(rewards->CurrentPlayerRangeIndex(), 1);
  ASSERT_EQ(rewards->Cells().size(), 2u);
  EXPECT_EQ(rewards->Cells()[0]->indexLabel->text, "1-3");
  EXPECT_EQ(rewards->Cells()[0]->checkpointLabel->text, "places");
  EXPECT_FALSE(HelperExtension::IsVisible(*rewards->Cells()[0]->completeGroup));
  EXPECT_EQ(rewards->Cells()[1]->indexLabel->text, "10-50%");
  EXPECT_EQ(rewards->Cells()[1]->checkpointLabel->text, "percent");
  EXPECT_TRUE(HelperExtension::IsVisible(*rewards->Cells()[1]->completeGroup));
  // The helper returns a list of what is wrong. Comparing it with an empty list, rather than
  // testing a flag, makes a failure print the entries.
  EXPECT_EQ(Testing::Ui::CellsOutsideTheirSlots(rewards->root()), std::vector<std::string>{});
  // Its close is the layouts' red one with its cross (an empty grey square
  // before), 20 in from the panel's corner.
  const UIElement* close = f.ui->Find("AggregatorRewardWindow/panel/close");
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(Testing::Ui::NotTheSharedClose(*close, Vec2{20.0f, 20.0f}), std::vector<std::string>{});
}

// The window asks for both boards. When the daily one is refused it must still send the season
// request, show an empty daily tab and raise an alert whose button closes the leaderboard as well.
TEST(AggregatorLeaderBoard, ARefusedDailyAnswerStillAsksForTheSeasonAndItsAlertClosesTheWindow) {
  Fixture f;
  ASSERT_TRUE(f.Start());
  f.Boards();
  int32_t asked = 0;
  f.server.ScriptAnswer<Response>("AggregatorMissions.GetLeaderBoard", [&asked] {
    // The refused answer carries no ranges, place 0 and round number 0. The label checked below
    // must read "-" and not "0".
    if (asked++ == 0) return Answer({}, 0, 0, Common::AggregatorMissionsGetLeaderBoardResultCode::NoLeaderBoard);
    // The season answer is a good one, so an empty daily tab cannot be put down to both requests
    // having failed.
    return Answer({{{1, "Ann", 1, 900}}}, 1, 2);
  });
  f.ui->Manager().Open(WindowList::AggregatorLeaderBoard);
  ASSERT_TRUE(f.Pump([&] { return f.server.RequestsNaming("GetLeaderBoard") == 2 && f.Opened(WindowList::AlertWindow); }));
  AggregatorLeaderBoardWindow* w = f.Board131();
  ASSERT_NE(w, nullptr);
  // The alert alone does not show that the label has been filled, so the test waits for the "-"
  // before it looks at the rest.
  ASSERT_TRUE(f.Pump([&] { return w->roundIndexLabel->text == "-"; }));
  // The spinner stays its second on screen.
  f.ui->Run(1.2f);
  EXPECT_TRUE(w->Rows().empty());
  EXPECT_TRUE(HelperExtension::IsVisible(*w->leaderBoardScrollEmptyLabel));
  EXPECT_EQ(w->leaderBoardScrollEmptyLabel->text, "no rating");
  EXPECT_EQ(w->roundIndexLabel->text, "-");
  // Nothing placed: the header says so and the own row shows "-".
  EXPECT_EQ(w->rewardHeaderLabel->text, "no place");
  EXPECT_TRUE(HelperExtension::IsVisible(*w->rewardNoPlaceLabel));
  EXPECT_EQ(w->ShownRewards(), 0);
  EXPECT_EQ(w->currentPlayerLeaderBoardScrollItem->placeLabel->text, "-");
  // Start deleted the key, so -1 means that the refused answer stored no range index.
  EXPECT_EQ(Platform::Prefs::Preferences().GetInt(Rules::NewRoundRangeIndicatorPlayerPrefsKey, -1), -1);
  ASSERT_TRUE(f.ui->Tap("AlertWindow/panel/submit"));
  f.ui->Run(0.5f);
  EXPECT_FALSE(f.Opened(WindowList::AggregatorLeaderBoard));
}

TEST(AggregatorLeaderBoard, WithoutLeaderBoardsNothingIsAskedAndBothTabsExplain) {
  Fixture f;
  ASSERT_TRUE(f.Start());
  f.Boards();
  // Cleared after Boards, so the range descriptions are still there and nothing but the flags
  // holds the requests back.
  f.building.HasDailyLeaderBoard = false;
  f.building.HasSeasonLeaderBoard = false;
  f.ui->Manager().Open(WindowList::AggregatorLeaderBoard);
  f.ui->Run(0.2f);
  // Gives a request that was sent late the chance to arrive, as the count of zero below would
  // otherwise prove little.
  f.meta.Pump(5);
  EXPECT_EQ(f.server.RequestsNaming("GetLeaderBoard"), 0u);
  EXPECT_FALSE(f.Opened(WindowList::AlertWindow));
  AggregatorLeaderBoardWindow* w = f.Board131();
  // The season tab comes first because the window opens on the daily one. Tapping "round" second
  // makes it a real change of tab.
  for (const char* tab : {"season", "round"}) {
    ASSERT_TRUE(f.ui->Tap(std::string("AggregatorLeaderBoardWindow/tabs/") + tab));
    f.ui->Run(0.1f);
    EXPECT_TRUE(HelperExtension::IsVisible(*w->leaderBoardScrollEmptyLabel)) << tab;
    EXPECT_EQ(w->leaderBoardScrollEmptyLabel->text, "no rating") << tab;
    EXPECT_TRUE(w->Cells().empty()) << tab;
  }
}

// ---- missions window

struct MissionsFixture : Fixture {
  // Points: 'o' open, 'x' locked; stars per point.
  void Points(const std::string& kinds, const std::vector<int32_t>& stars) {
    // Fills the description and the player's state side by side, so index i means the same point
    // in data.MapPoints and in building.MapPoints. It appends to both lists, so call it once per
    // fixture and before the window opens.
    for (size_t i = 0; i < kinds.size(); ++i) {
      auto pd = std::make_unique<Yal::AggregatorMissionsMapPointDescription>();
      // A requirement that always fails locks the point. A point without requirements is open.
      if (kinds[i] == 'x') pd->Requirements.push_back(std::make_unique<Yal::AlwaysFalsePlayerRequirement>());
      // The pool holds one mission without any quest of its own, so the window has no quest slot
      // to light up whatever MissionQuests says.
      pd->MissionPool.push_back(std::make_unique<Yal::AggregatorMissionsMissionDescription>());
      // An empty first reward. A point without stars then has no reward to show, and the window
      // falls back to its best score.
      pd->FirstCompleteReward = std::make_unique<Yal::DropItems>();
      data.MapPoints.push_back(std::move(pd));
      auto p = std::make_unique<Common::AggregatorMissionsMapPointClient>();
      p->Index = int32_t(i);
      // A different best score per point, 40, 41, 42 and so on, so the label tells which point it
      // belongs to.
      p->Points = 40 + int32_t(i);
      for (int32_t s = 0; s < 3; ++s) {
        auto q = std::make_unique<Common::AggregatorMissionsQuestClient>();
        // The first stars[i] of the three quests are completed: with {1, 3, 2}, point 0 gets true,
        // false, false. The size test comes first, so points beyond the end of the list, or all of
        // them for an empty list, have no star.
        q->Completed = i < stars.size() && s < stars[i];
        p->MissionQuests.push_back(std::move(q));
      }
      building.MapPoints.push_back(std::move(p));
    }
  }
  // Runs the ui for a moment before the lookup so that the window is built. The result can be
  // null, which callers check.
  AggregatorMissionsWindow* Open() {
    ui->Manager().Open(WindowList::AggregatorMissions);
    ui->Run(0.2f);
    return ui->Manager().SearchWindow<AggregatorMissionsWindow>(WindowList::AggregatorMissions);
  }
};

// The wanted index is first brought into the range of the points, then replaced by the first open
// point if it is locked. For "xoo" and -3 it becomes 0, which is locked, so 1 is selected. For
// "oxo" and 1 the answer is 0, the first open point counted from the start.
TEST(AggregatorMissions, TheWantedPointIsClampedAndALockedOneGivesWayToTheFirstOpen) {
  struct Case {
    const char* name;
    std::string kinds;
    int32_t wanted;
    bool selection;
    // Without an open point the index still reads 0, so it has a meaning only together with
    // HasSelection.
    int32_t selected;
  };
  const Case cases[] = {
      {"an open wanted point", "ooo", 1, true, 1},
      {"a locked wanted point", "oxo", 1, true, 0},
      {"beyond the last pointer", "ooo", 9, true, 2},
      {"below the first", "xoo", -3, true, 1},
      {"none open", "xxx", 1, false, 0},
  };
  for (const Case& c : cases) {
    // A new fixture per case, because Points appends to the lists.
    MissionsFixture f;
    ASSERT_TRUE(f.Start()) << c.name;
    f.Points(c.kinds, {});
    AggregatorMissionsWindow* w = f.Open();
    ASSERT_NE(w, nullptr) << c.name;
    // The window is already open with a choice of its own. Init replaces that choice, which is
    // what the case examines.
    w->Init(c.wanted);
    EXPECT_EQ(w->HasSelection(), c.selection) << c.name;
    EXPECT_EQ(w->SelectedMapPointIndex(), c.selected) << c.name;
    EXPECT_EQ(HelperExtension::IsVisible(*w->missionGroup), c.selection) << c.name;
    for (size_t i = 0; i < w->missionPointerWidgets.size(); ++i) {
      const AggregatorMissionPointer& p = *w->missionPointerWidgets[i];
      // The layout has more pointers than a case has points. The spare ones must be hidden, and
      // the loop has to move on before kinds[i] is read past its end.
      if (i >= c.kinds.size()) {
        EXPECT_FALSE(HelperExtension::IsVisible(*p.element)) << c.name << " pointer " << i;
        continue;
      }
      EXPECT_TRUE(HelperExtension::IsVisible(*p.element)) << c.name;
      const int32_t look = c.kinds[i] == 'x'                        ? AggregatorTags::Locked
                           : c.selection && int32_t(i) == c.selected ? AggregatorTags::Selected
                                                                     : AggregatorTags::Deselected;
      EXPECT_EQ(p.buttonState, look) << c.name << " pointer " << i;
      EXPECT_EQ(HelperExtension::IsVisible(*p.lockedGroup), c.kinds[i] == 'x') << c.name;
    }
  }
}

// Follows the number of started points through the window: it sets the current power step, the
// order and darkening of the step entries, and the marked entry of the popup.
TEST(AggregatorMissions, PointerStarsPowerStepsAndTheBestScore) {
  MissionsFixture f;
  ASSERT_TRUE(f.Start());
  // Three of six points started: the current step is 3.
  f.Points("oooooo", {1, 3, 2, 0, 0, 0});
  // One power per step, in rising order. The step index runs from 0 to 5, so step 4 has the value
  // 500.
  f.building.MaxMissionPowers = {100, 200, 300, 400, 500, 600};
  AggregatorMissionsWindow* w = f.Open();
  ASSERT_NE(w, nullptr);
  // Stars of point 1: all three filled; point 0: one.
  const auto& p1 = *w->missionPointerWidgets[1];
  for (UIElement* star : p1.starsImages) EXPECT_EQ(star->color, AggregatorMissionPointer::filledStarColor);
  const auto& p0 = *w->missionPointerWidgets[0];
  // Stars fill from the first image on: with one completed quest, image 0 is filled and image 1 is
  // empty.
  EXPECT_EQ(p0.starsImages[0]->color, AggregatorMissionPointer::filledStarColor);
  EXPECT_EQ(p0.starsImages[1]->color, AggregatorMissionPointer::emptyStarColor);
  // Point 0 is started: its best score shows instead of a first reward.
  EXPECT_TRUE(HelperExtension::IsVisible(*w->missionPointsGroup));
  EXPECT_FALSE(HelperExtension::IsVisible(*w->missionRewardGroup));
  // Point 0 was given a best score of 40 + 0.
  EXPECT_EQ(w->missionPointsValueLabel->text, "40");
  // Quest stars: point 0 has one completed quest of three slots, but the
  // mission has no quest slots, so every star is clear.
  for (const auto& q : w->questsWidgets) EXPECT_EQ(q.starImage->color.a, 0);
  // The entries run from the last step down; relativeIndex = step - 3.
  ASSERT_EQ(w->PowerEntries().size(), 6u);
  // The first entry is step 5, so 5 - 3 = 2, and the last is step 0, so 0 - 3 = -3. The current
  // step, with 0, therefore sits at entry 2.
  std::vector<int32_t> relative;
  for (const auto* e : w->PowerEntries()) relative.push_back(e->RelativeIndex());
  EXPECT_EQ(relative, (std::vector<int32_t>{2, 1, 0, -1, -2, -3}));
  EXPECT_TRUE(HelperExtension::IsVisible(*w->PowerEntries()[2]->backgroundGroup));
  EXPECT_FALSE(HelperExtension::IsVisible(*w->PowerEntries()[1]->backgroundGroup));
  // Steps above the current one are darkened.
  EXPECT_EQ(w->PowerEntries()[0]->colorBodyGraphic->color,
            AggregatorPowerPopup::GetPowerColor(5, 6, true, AggregatorMissionsWindow::segmentA,
                                                AggregatorMissionsWindow::segmentB, AggregatorMissionsWindow::segmentC));
  // Entry 2 is step 3, which lies in the middle band of steps 2 and 3. The current step keeps its
  // plain colour.
  EXPECT_EQ(w->PowerEntries()[2]->colorBodyGraphic->color, AggregatorMissionsWindow::segmentB);
  // A click on a locked-free other pointer selects it; on the selected one nothing.
  ASSERT_TRUE(f.ui->Tap("AggregatorMissionsWindow/map/point3"));
  f.ui->Run(0.5f);
  EXPECT_EQ(w->SelectedMapPointIndex(), 3);
  // Point 3 has no star but no fixed first reward either: the best score shows.
  EXPECT_TRUE(HelperExtension::IsVisible(*w->missionPointsGroup));
  // The popup marks the current step with the values.
  ASSERT_TRUE(f.ui->Tap("AggregatorMissionsWindow/bottom/maxPower"));
  f.ui->Run(0.3f);
  auto* popup = f.ui->Manager().SearchWindow<AggregatorPowerPopup>(WindowList::AggregatorMaxPowerPopup);
  ASSERT_TRUE(f.Opened(WindowList::AggregatorMaxPowerPopup));
  // The popup lists the steps upwards from 0, the reverse of the window: entry 3 is the current
  // step here, where the window has it at entry 2.
  ASSERT_EQ(popup->Entries().size(), 6u);
  EXPECT_EQ(popup->Entries()[0]->state, AggregatorTags::Before);
  EXPECT_EQ(popup->Entries()[3]->state, AggregatorTags::Selected);
  EXPECT_EQ(popup->Entries()[5]->state, AggregatorTags::After);
  EXPECT_EQ(popup->Entries()[4]->valueLabel->text, "500");
  const UIElement* close = f.ui->Find("AggregatorPowerPopup/panel/close");
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(Testing::Ui::NotTheSharedClose(*close, Vec2{20.0f, 20.0f}), std::vector<std::string>{});
}

// Three started points out of three make the current step 3, one past the last index 2. The two
// screens treat this differently: the window leaves it as it is, the popup holds it at the last
// step.
TEST(AggregatorMissions, EveryStepPassedMarksNoneInTheWindowAndTheLastInThePopup) {
  MissionsFixture f;
  ASSERT_TRUE(f.Start());
  f.Points("ooo", {1, 1, 1});
  f.building.MaxMissionPowers = {100, 200, 300};
  AggregatorMissionsWindow* w = f.Open();
  ASSERT_NE(w, nullptr);
  // The relative indices are -1, -2 and -3, so no entry counts as the current one.
  for (const auto* e : w->PowerEntries()) EXPECT_NE(e->RelativeIndex(), 0);
  ASSERT_TRUE(f.ui->Tap("AggregatorMissionsWindow/bottom/maxPower"));
  f.ui->Run(0.3f);
  auto* popup = f.ui->Manager().SearchWindow<AggregatorPowerPopup>(WindowList::AggregatorMaxPowerPopup);
  ASSERT_EQ(popup->Entries().size(), 3u);
  // The mark stays on the last entry, index 2, so the popup still has one selected step when all
  // are passed.
  EXPECT_EQ(popup->Entries()[2]->state, AggregatorTags::Selected);
  EXPECT_EQ(popup->Entries()[0]->state, AggregatorTags::Before);
}

TEST(AggregatorPowerColor, BandsOfSixStepsAndTheDarkenedForm) {
  const Color a = AggregatorMissionsWindow::segmentA;
  const Color b = AggregatorMissionsWindow::segmentB;
  const Color c = AggregatorMissionsWindow::segmentC;
  // Six steps over three bands give two steps to each colour.
  const Color expected[] = {a, a, b, b, c, c};
  for (int32_t s = 0; s < 6; ++s) {
    EXPECT_EQ(AggregatorPowerPopup::GetPowerColor(s, 6, false, a, b, c), expected[s]) << s;
  }
  // 0x68EF56 blended 0.4 towards black: 0x68*0.6 = 62.4, 0xEF*0.6 = 143.4, 0x56*0.6 = 51.6.
  const Color dark = AggregatorPowerPopup::GetPowerColor(0, 6, true, a, b, c);
  EXPECT_EQ(dark.r, 62);
  EXPECT_EQ(dark.g, 143);
  // 51.6 becomes 52 while 62.4 became 62, so the channels are rounded to the nearest whole number
  // and not cut off. The alpha below is not blended and stays at 255.
  EXPECT_EQ(dark.b, 52);
  EXPECT_EQ(dark.a, 255);
}

TEST(AggregatorScore, TheStarsPickTheStateAndZeroPlaysNone) {
  Fixture f;
  ASSERT_TRUE(f.Start());
  // Indexed by the number of stars. The 0 in front means that no state is played at all, which is
  // not the same as the default state of one star.
  const int32_t expected[] = {0, AggregatorTags::Default, AggregatorTags::Custom2, AggregatorTags::Custom3};
  for (int32_t stars = 0; stars <= 3; ++stars) {
    // Opens the window through the hook for event windows rather than through the window manager,
    // so the path from the arguments to the labels is covered as well.
    Client::Hooks::EventWindows().OpenAggregatorScore("Name", "Desc", 1234, stars);
    f.ui->Run(0.1f);
    auto* w = f.ui->Manager().SearchWindow<AggregatorScoreWindow>(WindowList::AggregatorScoreWindow);
    ASSERT_TRUE(f.Opened(WindowList::AggregatorScoreWindow)) << stars;
    EXPECT_EQ(w->starsState, expected[stars]) << stars;
    EXPECT_EQ(w->displayLabel->text, "Name");
    EXPECT_EQ(w->resultScoreInfoButton->captionLabel->text, "1234");
    ASSERT_TRUE(f.ui->Tap("AggregatorScoreWindow/close"));
    // The closing has to finish here, as the next round checks that its own call opened the window
    // again.
    f.ui->Run(0.3f);
    EXPECT_FALSE(f.Opened(WindowList::AggregatorScoreWindow)) << stars;
  }
}

TEST(AggregatorChests, EachChestPlaysItsStateAndOnlyTheReadyOneIsAskedFor) {
  MissionsFixture f;
  ASSERT_TRUE(f.Start());
  // Four completed quests over two points.
  f.Points("oo", {3, 1});
  // The reward bar has two halves: the description holds the thresholds and requirements, the
  // building holds what was collected. They are matched by index.
  f.data.RewardBar = std::make_unique<Yal::RewardBarComponentDescription>();
  f.building.RewardBar = std::make_unique<Common::RewardBarClientComponent>();
  struct Point {
    int32_t minStars;
    bool locked, collected;
    int32_t state;
  };
  using Tags = RewardProgressBarScrollItem::Tags;
  // The thresholds are not in rising order. The cells are expected in the order of this list, and
  // the bar is measured against the highest value, 8. With four completed quests, a threshold of 4
  // counts as reached.
  const Point points[] = {
      {2, false, true, Tags::AlreadyCollected},   // reached and taken
      {4, false, false, Tags::ReadyToCollect},    // exactly reached
      {3, true, false, Tags::CannotBeCollected},  // reached but its requirement fails
      {8, false, false, Tags::Default},           // not reached yet
  };
  for (const Point& p : points) {
    auto d = std::make_unique<Yal::RewardBarComponentPointDescription>();
    d->MinStars = p.minStars;
    if (p.locked) d->Requirements.push_back(std::make_unique<Yal::AlwaysFalsePlayerRequirement>());
    d->Drop = std::make_unique<Yal::DropItems>();
    // The description of a point and its collected flag are appended in the same pass, which keeps
    // the two lists equally long and in step.
    f.data.RewardBar->Points.push_back(std::move(d));
    auto r = std::make_unique<Common::RewardBarClientReward>();
    r->IsCollected = p.collected;
    f.building.RewardBar->Rewards.push_back(std::move(r));
  }
  f.ui->Manager().Open(WindowList::RewardProgressBarPopup);
  f.ui->Run(0.3f);
  auto* w = f.ui->Manager().SearchWindow<RewardProgressBarPopup>(WindowList::RewardProgressBarPopup);
  ASSERT_NE(w, nullptr);
  const UIElement* close = f.ui->Find("RewardProgressBarPopup/panel/close");
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(Testing::Ui::NotTheSharedClose(*close, Vec2{20.0f, 20.0f}), std::vector<std::string>{});
  // Four quests against the highest threshold, 8.
  EXPECT_EQ(w->progressBarLabel->text, "4/8");
  EXPECT_FLOAT_EQ(w->progressBar->Progress(), 0.5f);
  ASSERT_EQ(w->Cells().size(), 4u);
  // The loop reads points[i] for cell i, which is why the number of cells is asserted first.
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(w->Cells()[i]->state, points[i].state) << i;
    EXPECT_EQ(w->Cells()[i]->resourceCountLabel->text, std::to_string(points[i].minStars)) << i;
  }
  // The collected chest only tells so; the ready one asks the server.
  ASSERT_TRUE(f.ui->Tap(w->Cells()[0]->RectTransform().Path()));
  f.ui->Run(0.2f);
  EXPECT_TRUE(f.Opened(WindowList::InfoPanelWindow));
  // Still zero after the first tap. The wait below then expects exactly one request, which must
  // come from the tap on the ready chest.
  EXPECT_EQ(f.server.RequestsNaming("CollectReward"), 0u);
  f.ui->Run(2.5f);
  ASSERT_TRUE(f.ui->Tap(w->Cells()[1]->RectTransform().Path()));
  ASSERT_TRUE(f.Pump([&] { return f.server.RequestsNaming("RewardBar.CollectReward") == 1; }));
}

TEST(AggregatorQuestText, EachKindReadsItsTermAndAnObjectiveOutOfRangeLogs) {
  Testing::App::MetaRig rig;
  // Terms without a text of their own come back in brackets, so a lookup that was not expected
  // shows up in the compared string. The localizer is a global hook and is reset at the end of the
  // test.
  Client::Hooks::SetLocalizer([](std::string_view term) -> std::string {
    if (term == "mission_quest/complete_with_hero_grade") return "grade {0}+";
    if (term == "goal/a") return "Reach the gate";
    return "[" + std::string(term) + "]";
  });
  // The mission has a single objective, so index 0 is the only valid one. The cases ask for 0, for
  // 3, and for 0 without any mission data.
  Shared::Battle::Common::MissionInfo info;
  info.Uid = "m1";
  info.MissionObjectiveDescriptions = {"goal/a"};
  Yal::CompleteByHeroWithGradeMissionQuest grade;
  grade.Grade = 4;
  Yal::CoreMissionQuest core;
  core.MissionObjectiveIndex = 0;
  Yal::CoreMissionQuest missing;
  missing.MissionObjectiveIndex = 3;
  Yal::CompleteByHeroMissionQuest unknownHero;
  // The database has no hero with this id. The text stays empty, and no log line is demanded for
  // it.
  unknownHero.HeroItemDescId = 30000;
  struct Case {
    const char* name;
    const Yal::MissionQuest* quest;
    const Shared::Battle::Common::MissionInfo* info;
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"grade", &grade, &info, "grade 4+", ""},
      {"core objective", &core, &info, "Reach the gate", ""},
      {"core objective beyond the list", &missing, &info, "",
       "AggregatorItemExtensions.GetTextForCoreMissionQuest(quest.Index=3, missionUid=m1) Unexpected quest index! "
       "MissionObjectiveDescriptions count=1"},
      {"core objective without mission data", &core, nullptr, "",
       "AggregatorItemExtensions.GetTextForCoreMissionQuest(quest.Index=0, missionUid=) Unexpected quest index! "
       "MissionObjectiveDescriptions count=0"},
      {"a hero the database lacks", &unknownHero, &info, "", ""},
  };
  for (const Case& c : cases) {
    // Made anew per case, so a line logged by an earlier case cannot satisfy a later one.
    Testing::LogCapture log;
    // The builder is borrowed from a pool and given back after its text was read. The check in
    // between does not leave the loop when it fails, so the release is reached.
    Arv::StringBuilder* b = Arv::StringBuildersPool::Retain();
    ArvMeta::AggregatorMissionQuestExtensions::GetTextForMissionQuest(*c.quest, *b, c.info);
    EXPECT_EQ(b->ToString(), c.text) << c.name;
    Arv::StringBuildersPool::Release(b);
    // Starts out true when the case names no error, so such a case puts no condition on the log.
    // Otherwise one line must equal the expected text in full.
    bool logged = c.error.empty();
    for (const auto& line : log.Texts()) logged = logged || line == c.error;
    EXPECT_TRUE(logged) << c.name;
  }
  Client::Hooks::SetLocalizer({});
}

TEST(AggregatorPass, NoMilestoneReachedKeepsTheScrollAndPinsTheNextMajorOne) {
  struct Case {
    const char* name;
    int32_t major;  // -1: none
    int32_t pinned;
  };
  // With a major milestone ahead the pinned cell shows that one, index 1. Without one it falls
  // back to the last of the three, index 2.
  const Case cases[] = {{"a major milestone ahead", 1, 1}, {"no major milestone", -1, 2}};
  for (const Case& c : cases) {
    Fixture f;
    ASSERT_TRUE(f.Start()) << c.name;
    f.data.BattlePass = std::make_unique<Yal::BattlePassComponentDescription>();
    f.data.BattlePass->Visual = std::make_unique<Yal::BattlePassComponentDescription::VisualDescription>();
    // The status label shows this title and not the paid one, since the building's pass component
    // is left at its defaults.
    f.data.BattlePass->Visual->FreePassTitle = "pass/free";
    f.data.BattlePass->Visual->PaidPassTitle = "pass/paid";
    for (int32_t i = 0; i < 3; ++i) {
      auto m = std::make_unique<Yal::BattlePassComponentDescription::MilestoneDescription>();
      // The thresholds are 10, 20 and 30 stars.
      m->StarsCount = 10 * (i + 1);
      // For a case without a major milestone c.major is -1, which no index equals, so the flag
      // stays false on all three.
      m->IsMajor = i == c.major;
      m->Reward = std::make_unique<Yal::DropItems>();
      f.data.BattlePass->Milestones.push_back(std::move(m));
    }
    // A fresh component with nothing collected, and no stars are pushed to the inventory. That is
    // what makes the progress read "0/10".
    f.building.BattlePass = std::make_unique<Common::BattlePassClientComponent>();
    f.ui->Manager().Open(WindowList::AggregatorBattlePass);
    f.ui->Run(0.3f);
    auto* w = f.ui->Manager().SearchWindow<AggregatorBattlePassWindow>(WindowList::AggregatorBattlePass);
    ASSERT_NE(w, nullptr) << c.name;
    // -1 is what the window reports when it has not been scrolled.
    EXPECT_EQ(w->ScrolledTo(), -1) << c.name;
    EXPECT_EQ(w->currentBattlePassMilestoneIndexLabel->text, "0") << c.name;
    EXPECT_EQ(w->battlePassProgressBarLabel->text, "0/10") << c.name;
    EXPECT_FLOAT_EQ(w->battlePassFill, 0.0f) << c.name;
    EXPECT_TRUE(HelperExtension::IsVisible(w->buyBattlePassButton->element())) << c.name;
    EXPECT_EQ(w->buyBattlePassButton->captionLabel->text, HelperExtension::Localize("button/aggregator_pass_buy"));
    EXPECT_EQ(w->battlePassStatusLabel->text, HelperExtension::Localize("pass/free")) << c.name;
    EXPECT_EQ(w->pinnedScrollItem->MilestoneIndex(), c.pinned) << c.name;
    // The pinned cell shows neither half-bar nor the major mark.
    EXPECT_FALSE(HelperExtension::IsVisible(*w->pinnedScrollItem->stageLeftProgressGroup)) << c.name;
    EXPECT_FALSE(HelperExtension::IsVisible(*w->pinnedScrollItem->stageRightProgressGroup)) << c.name;
    EXPECT_FALSE(HelperExtension::IsVisible(*w->pinnedScrollItem->majorGroup)) << c.name;
    // The list: one cell per milestone, the first without its left half-bar.
    ASSERT_EQ(w->Cells().size(), 3u) << c.name;
    EXPECT_EQ(w->Cells()[0]->MilestoneIndex(), 0);
    EXPECT_FALSE(HelperExtension::IsVisible(*w->Cells()[0]->stageLeftProgressGroup)) << c.name;
    EXPECT_TRUE(HelperExtension::IsVisible(*w->Cells()[1]->stageLeftProgressGroup)) << c.name;
    EXPECT_TRUE(HelperExtension::IsVisible(*w->Cells()[0]->stageRightProgressGroup)) << c.name;
    // The half-bars join neighbouring cells, so the first cell has none on its left and the last
    // has none on its right.
    EXPECT_FALSE(HelperExtension::IsVisible(*w->Cells()[2]->stageRightProgressGroup)) << c.name;
    // The guard is needed before the cast: -1 turned into size_t would index far past the end.
    if (c.major >= 0) {
      EXPECT_TRUE(HelperExtension::IsVisible(*w->Cells()[size_t(c.major)]->majorGroup)) << c.name;
    }
  }
}

// Gives the window answers that break the usual form: wrong order, repeated, zero or negative
// places, too many ranges or none. It does not fix the exact rows but checks rules that must hold
// for any answer.
TEST(AggregatorLeaderBoard, AnswersThatDoNotFitStillGiveRows) {
  struct Case {
    const char* name;
    std::vector<std::vector<E>> ranges;
    int32_t place;
  };
  const Case cases[] = {
      {"unsorted places", {{{1, "A", 3, 10}, {2, "B", 1, 30}, {3, "C", 2, 20}}, {}}, 2},
      {"repeated places", {{{1, "A", 1, 30}, {2, "B", 1, 30}, {3, "C", 1, 30}}, {}}, 1},
      {"place zero and negative", {{{1, "A", 0, 30}, {2, "B", -4, 20}}, {{3, "C", -1, 5}}}, -7},
      {"more ranges than the description", {{{1, "A", 1, 30}}, {{2, "B", 5, 20}}, {{3, "C", 9, 10}}, {{4, "D", 12, 1}}}, 0},
      {"no ranges at all", {}, 4},
      {"ranges without entries", {{}, {}}, 0},
  };
  // The description has two daily ranges and one season range, and both requests get the same
  // answer. A case with two ranges therefore fits the daily board and is too long for the season
  // one.
  for (const Case& c : cases) {
    Fixture f;
    ASSERT_TRUE(f.Start()) << c.name;
    f.Boards();
    // The script keeps its own copies and builds a response from them for each request.
    const auto ranges = c.ranges;
    const int32_t place = c.place;
    int32_t asked = 0;
    f.server.ScriptAnswer<Response>("AggregatorMissions.GetLeaderBoard", [&asked, ranges, place] {
      ++asked;
      // The request count doubles as the round number. The daily board is asked first and gets 1,
      // so a round label of "1" shows that the daily answer has been taken in.
      return Answer(ranges, place, asked);
    });
    f.ui->Manager().Open(WindowList::AggregatorLeaderBoard);
    ASSERT_TRUE(f.Pump([&] { return f.server.RequestsNaming("GetLeaderBoard") == 2 && f.Board131()->roundIndexLabel->text == "1"; }))
        << c.name;
    f.ui->Run(0.2f);
    AggregatorLeaderBoardWindow* w = f.Board131();
    // Every row is a header, a gap or an entry the answer holds, and the
    // player is listed at most once.
    int32_t own = 0;
    for (const Row* row : w->Rows()) {
      // Headers and gaps need not hold an entry, so the pointer is tested before the id is read.
      if (row->leaderBoardEntry != nullptr && row->leaderBoardEntry->PlayerId == ME) ++own;
      if (row->IsHeader()) {
        EXPECT_GE(Rules::IndexOfRange(*f.data.DailyLeaderBoard, row->rangeSettings), 0) << c.name;
      }
    }
    // None is allowed as well, since some cases give the player no place. What must not happen is
    // a second own row beside the one put in.
    EXPECT_LE(own, 1) << c.name;
    EXPECT_FALSE(w->currentPlayerLeaderBoardScrollItem->placeLabel->text.empty()) << c.name;
  }
}

// The walk skips milestones that are collected or have no real reward. With nothing collected it
// stops at 1 and scrolls to 0. With 1 collected, or with only a fake drop there, it stops at 0,
// and the cell before that is -1.
TEST(AggregatorPass, TheResetScrollStopsAtTheHighestReachedMilestoneWithAFixedRewardLeft) {
  struct Case {
    const char* name;
    // Indices of milestones, not star counts: {1} means that the milestone at 20 stars has been
    // taken.
    std::vector<int32_t> collected;
    bool secondHasOnlyAFakeDrop;
    int32_t scrolledTo;
  };
  // 25 stars reach milestones 0 (10) and 1 (20); the walk looks from 1 down
  // and the list is brought to the cell before the one it stops at.
  const Case cases[] = {
      {"the highest reached one is open", {}, false, 0},
      {"the highest is taken, the first is open", {1}, false, -1},
      {"a fake drop alone does not stop the walk", {}, true, -1},
  };
  for (const Case& c : cases) {
    Fixture f;
    ASSERT_TRUE(f.Start()) << c.name;
    std::vector<std::unique_ptr<ItemUpdateContainer>> first;
    first.push_back(ItemUpdateContainer::Add(
        std::make_unique<Shared::ArvMeta::Items::CurrencyItem>(ItemID(960), int16_t(6), 25, int16_t(50))));
    // The stars come in as an inventory update from the server, so the test has to wait until the
    // count is 25 before it opens the window.
    ASSERT_TRUE(f.server.PushItems(0, std::move(first), 1)) << c.name;
    ASSERT_TRUE(f.meta.PumpUntil([&] { return f.meta.Inventory().GetItemsCount(6, 0) == 25; })) << c.name;
    f.data.BattlePass = std::make_unique<Yal::BattlePassComponentDescription>();
    // Ties the progress of the pass to the pushed currency: the stars are the 25 held items with
    // this description id.
    f.data.BattlePass->StarItemDescId = 6;
    for (int32_t i = 0; i < 3; ++i) {
      auto m = std::make_unique<Yal::BattlePassComponentDescription::MilestoneDescription>();
      m->StarsCount = 10 * (i + 1);
      m->Reward = std::make_unique<Yal::DropItems>();
      // For this milestone the fixed reward stays an empty list and only FakeDrop gets an item,
      // which is the difference the third case is about.
      if (i == 1 && c.secondHasOnlyAFakeDrop) {
        auto fake = std::make_unique<Yal::FakeDropItem>();
        fake->DropItem = std::make_unique<Yal::DropItem>(int16_t(6), 1);
        m->FakeDrop.push_back(std::move(fake));
      } else {
        m->Reward->Items.push_back(std::make_unique<Yal::DropItem>(int16_t(6), 1));
      }
      f.data.BattlePass->Milestones.push_back(std::move(m));
    }
    f.building.BattlePass = std::make_unique<Common::BattlePassClientComponent>();
    f.building.BattlePass->CollectedRewards = c.collected;
    f.ui->Manager().Open(WindowList::AggregatorBattlePass);
    f.ui->Run(0.3f);
    auto* w = f.ui->Manager().SearchWindow<AggregatorBattlePassWindow>(WindowList::AggregatorBattlePass);
    ASSERT_NE(w, nullptr) << c.name;
    EXPECT_EQ(w->ScrolledTo(), c.scrolledTo) << c.name;
    // Two milestones reached, five of the ten stars to the third.
    EXPECT_EQ(w->currentBattlePassMilestoneIndexLabel->text, "2") << c.name;
    // 25 stars less the 20 of the second milestone leave 5, out of the 30 - 20 = 10 that lead to
    // the third.
    EXPECT_EQ(w->battlePassProgressBarLabel->text, "5/10") << c.name;
    EXPECT_FLOAT_EQ(w->battlePassFill, 0.5f) << c.name;
    // No major milestone: the pinned cell is the last.
    EXPECT_EQ(w->pinnedScrollItem->MilestoneIndex(), 2) << c.name;
  }
}

TEST(AggregatorMissions, BackFromAPointsBattleTheWindowShowsThatPoint) {
  MissionsFixture f;
  ASSERT_TRUE(f.Start());
  f.Points("ooo", {});
  // Empties the queue first, so the single action awaited below must come from the mission start.
  f.meta.Data().ClearLobbyStartActions();
  // Starts the mission of the point at index 2. Once the start has gone through, an action waits
  // for the return to the lobby, and that action is what brings the player back to the point.
  Rules::TryStartMission(f.building, 2, ItemID(5));
  ASSERT_TRUE(f.Pump([&] { return f.meta.Data().LobbyStartActionsCount() == 1; }));
  EXPECT_EQ(f.server.RequestsNaming("StartMission"), 1u);
  // Plays the return to the lobby. The test never opens the missions window itself, so finding it
  // afterwards proves that the queued action did.
  f.meta.Data().ProcessLobbyStartActions();
  f.ui->Run(0.3f);
  auto* w = f.ui->Manager().SearchWindow<AggregatorMissionsWindow>(WindowList::AggregatorMissions);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->SelectedMapPointIndex(), 2);
  EXPECT_TRUE(w->missionPointerWidgets[2]->IsSelected());
  // The point is taken once: a later plain opening keeps the window's own choice.
  EXPECT_FALSE(Rules::TakeReturnMapPoint().has_value());
}

// ---- the sample season of content/

// The expeditions building of the sample content (520, data "season"):
// three map points with first rewards 200 soft, 20 dust and 10 hard, a
// battle pass at 10, 20 and 40 stars, a daily leaderboard of places 1-3
// (100 hard, 5000 soft) and the 10-50 percent band (1000 soft), and a season
// board of places 1-100. The player holds 15 stars (item 48).
struct SampleSeason : EventScreensTest::EventScreensHost {
  // Unlike Fixture, this one sends the building through the server as an item update, so its
  // description is found in the sample database by DescId. It returns false at the first step that
  // fails.
  bool Start() {
    Rules::Forget();
    if (!meta.LoadSample() || !server.Start() || !meta.ConnectTo(server)) return false;
    meta.Data().PlayerData->PlayerInfo.PlayerID = ME;
    Platform::Prefs::Preferences().DeleteKey(Rules::NewRoundRangeIndicatorPlayerPrefsKey);
    auto building = std::make_unique<Common::AggregatorMissionsBuildingClientItem>();
    building->ItemId = ItemID(BUILDING);
    building->DescId = 520;
    building->SetGrade(1);
    for (int32_t i = 0; i < 3; ++i) {
      auto point = std::make_unique<Common::AggregatorMissionsMapPointClient>();
      point->Index = i;
      // Gives 150.9, 301.8 and 452.7. The large fractions tell cutting off from rounding: the
      // label must read "150" and not "151".
      point->RequiredPower = 150.9f * float(i + 1);
      building->MapPoints.push_back(std::move(point));
    }
    building->MaxMissionPowers = {300, 600, 900};
    building->BattlePass = std::make_unique<Shared::Meta::Common::BattlePassClientComponent>();
    building->HasDailyLeaderBoard = true;
    building->HasSeasonLeaderBoard = true;
    building->GenerationPointsSum = 200;
    building->SeasonPointsSum = 50;
    std::vector<std::unique_ptr<ItemUpdateContainer>> items;
    // The container takes over the building, so the local pointer is empty from here on. Tests
    // reach the building through the inventory.
    items.push_back(ItemUpdateContainer::Add(std::move(building)));
    items.push_back(ItemUpdateContainer::Add(
        std::make_unique<Shared::ArvMeta::Items::CurrencyItem>(ItemID(951), int16_t(48), 15, int16_t(1))));
    if (!server.PushItems(0, std::move(items), 1)) return false;
    // The push arrives over the connection, so Start waits until the inventory holds the building
    // before it opens the screens.
    if (!meta.PumpUntil([&] { return meta.Inventory().AggregatorMissionsBuildingItem != nullptr; })) return false;
    Testing::Ui::UiRig::Options o;
    o.terms = {{"aggregator/reward_for_range_percent", "{0}%-{2}%: {1}"},
               {"aggregator/reward_for_range_count", "{0}-{2}: {1}"},
               {"aggregator/range_count", "places"},
               {"aggregator/range_percent", "percent"}};
    OpenScreens(o);
    return true;
  }
  // Windows close before the rules forget their state. There is no inventory pointer to clear
  // here, as the building is not a member of this struct.
  ~SampleSeason() {
    if (ui) ui->Manager().CloseAll(true);
    Rules::Forget();
  }
};

// One session over the sample content: the map points and their rewards, the pass progress, then
// the leaderboard and its reward window. The later parts depend on the earlier ones, as the
// missions window sends a leaderboard request of its own.
TEST(AggregatorSampleWalk, TheSeasonsMapPassAndLeaderBoardsRunOnTheSampleContent) {
  SampleSeason f;
  ASSERT_TRUE(f.Start());
  const Common::AggregatorMissionsBuildingClientItem* held = f.meta.Inventory().AggregatorMissionsBuildingItem;
  // The leaderboard part below follows both pointers without a check, so a missing sample
  // description stops the test here.
  ASSERT_NE(held->aggregatorMissionsBuildingDescription, nullptr);
  ASSERT_NE(held->aggregatorMissionsBuildingDescription->Data, nullptr);

  // The missions window: the sample's three points on the map, the rest of
  // the pointers hidden.
  f.ui->Manager().Open(WindowList::AggregatorMissions);
  f.ui->Run(0.3f);
  auto* w = f.ui->Manager().SearchWindow<AggregatorMissionsWindow>(WindowList::AggregatorMissions);
  ASSERT_NE(w, nullptr);
  for (size_t i = 0; i < w->missionPointerWidgets.size(); ++i) {
    EXPECT_EQ(HelperExtension::IsVisible(*w->missionPointerWidgets[i]->element), i < 3) << "pointer " << i;
  }
  // Each point shows its own first reward and its required power cut to a
  // whole number (150.9, 301.8, 452.7).
  struct Point {
    int32_t index;
    const char* reward;
    const char* power;
  };
  // The third point opens only once the marsh is won, which this player has
  // not: asking for it selects the first open point.
  for (const Point& p : {Point{0, "200", "150"}, Point{1, "20", "301"}, Point{2, "200", "150"}}) {
    SCOPED_TRACE(p.index);
    // Selects the point on the window that is already open, so the reward and power labels have to
    // be refilled on each pass.
    w->Init(p.index);
    f.ui->Run(0.1f);
    ASSERT_TRUE(w->HasSelection());
    EXPECT_EQ(w->SelectedMapPointIndex(), p.index == 2 ? 0 : p.index);
    EXPECT_TRUE(HelperExtension::IsVisible(*w->missionRewardGroup));
    // One entry per point, though the window is used again for each. Rewards of the point shown
    // before must not pile up.
    ASSERT_EQ(w->RewardEntries().size(), 1u);
    EXPECT_EQ(w->RewardEntries()[0]->count->text, p.reward);
    EXPECT_EQ(w->recommendedPowerLabel->text, p.power);
  }
  // 15 stars: the first milestone (10) reached, 5 of the 10 to the second.
  EXPECT_EQ(w->currentBattlePassMilestoneIndexLabel->text, "1");
  EXPECT_EQ(w->battlePassProgressBarLabel->text, "5/10");
  EXPECT_FLOAT_EQ(w->battlePassFill, 0.5f);
  // Three power steps, from the last one down.
  EXPECT_EQ(w->PowerEntries().size(), 3u);

  // The leaderboard over the sample's ranges: place 20 falls into the
  // percent band between Fay (15) and Gus (30). The missions window asked
  // once already, for its new-range mark; its answer is in before the
  // board's answers are scripted, or the script would answer it instead.
  ASSERT_TRUE(f.Pump([&] {
    const MetaYalProtocol* protocol = Client::Network::MetaProtocol::Protocol();
    return f.server.RequestsNaming("GetLeaderBoard") == 1 && protocol != nullptr &&
           protocol->AggregatorMissions.GetLeaderBoard.PendingCount() == 0;
  }));
  // The request of the missions window is already counted, so the leaderboard is awaited as two
  // more than this number.
  const size_t before = f.server.RequestsNaming("GetLeaderBoard");
  int32_t asked = 0;
  f.server.ScriptAnswer<Response>("AggregatorMissions.GetLeaderBoard", [&asked] {
    if (asked++ == 0) {
      return Answer({{{1, "Ann", 1, 900}, {2, "Bob", 2, 800}, {3, "Cid", 3, 700}},
                     {{4, "Dan", 10, 500}, {5, "Eve", 11, 400}, {6, "Fay", 15, 300}, {7, "Gus", 30, 100}}},
                    20, 14);
    }
    return Answer({{}}, 0, 3);
  });
  f.ui->Manager().Open(WindowList::AggregatorLeaderBoard);
  // The window does not have to exist when the lambda is made. It is looked up on each call, and
  // in the wait only after both new requests have been counted.
  auto board = [&] {
    return f.ui->Manager().SearchWindow<AggregatorLeaderBoardWindow>(WindowList::AggregatorLeaderBoard);
  };
  ASSERT_TRUE(f.Pump([&] { return f.server.RequestsNaming("GetLeaderBoard") == before + 2 && !board()->Rows().empty(); }));
  // The ranges come from the sample database this time, so H0 and H1 in the expected rows also
  // confirm their order there.
  const Board& daily = *held->aggregatorMissionsBuildingDescription->Data->DailyLeaderBoard;
  EXPECT_EQ(Shape(board()->Rows(), daily),
            (std::vector<std::string>{"H0", "Ann@1", "Bob@2", "Cid@3", "H1", "Dan@10", "-", "Fay@20", "-", "Gus@30"}));
  EXPECT_EQ(board()->rewardHeaderLabel->text, "10%-50%: 20");

  // Its reward window lists the sample's two daily ranges with their
  // rewards, the player's percent band marked (once the spinner's second
  // on screen is over).
  f.ui->Run(1.5f);
  ASSERT_TRUE(f.ui->Tap("AggregatorLeaderBoardWindow/side/reward/info"));
  f.ui->Run(0.2f);
  auto* rewards = f.ui->Manager().SearchWindow<AggregatorRewardWindow>(WindowList::AggregatorReward);
  ASSERT_NE(rewards, nullptr);
  struct RangeRow {
    const char* caption;
    const char* index;
    std::vector<std::string> counts;
    bool own;
  };
  // The player's place of 20 marks the percent band, so the own flag belongs to the second row.
  // The counts are listed in the order of the drops.
  const RangeRow rows[] = {{"places", "1-3", {"100", "5000"}, false}, {"percent", "10-50%", {"1000"}, true}};
  ASSERT_EQ(rewards->Cells().size(), std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].index);
    const TowerDailyRewardsScrollItem& cell = *rewards->Cells()[i];
    EXPECT_EQ(cell.checkpointLabel->text, rows[i].caption);
    EXPECT_EQ(cell.indexLabel->text, rows[i].index);
    // Asserted before the loop, which indexes rewardElements by the expected counts.
    ASSERT_EQ(cell.ShownRewards(), int32_t(rows[i].counts.size()));
    for (size_t k = 0; k < rows[i].counts.size(); ++k) EXPECT_EQ(cell.rewardElements[k]->count->text, rows[i].counts[k]);
    EXPECT_EQ(HelperExtension::IsVisible(*cell.completeGroup), rows[i].own);
  }
}

// ---- the shared reward row in its tower form

// A floor's daily reward over the sample items: the floor number with three
// digits, the mark and the current colours on the floor just below the one
// to play, the opened ones below it, the closed ones above; every reward in
// order until the four elements run out, the rest released.
TEST(TowerRewardRow, FloorNumberMarkColoursAndRewards) {
  // The row is built directly on a bare element, without a window. The rigs are declared first and
  // so outlive the row and its parent.
  Testing::App::MetaRig meta;
  ASSERT_TRUE(meta.LoadSample());
  Testing::Ui::UiRig::Options o;
  o.terms = {{"window/checkpoint", "checkpoint"}};
  Testing::Ui::UiRig ui(o);
  UIElement content("content");
  TowerDailyRewardsScrollItem row(content, "row");
  using Cell = TowerDailyRewardsScrollItem;
  auto Drops = [](const std::vector<std::pair<int16_t, int32_t>>& items) {
    auto drops = std::make_unique<Yal::DropItems>();
    for (auto [id, count] : items) drops->Items.push_back(std::make_unique<Yal::DropItem>(id, count));
    return drops;
  };
  // Five drops for four elements: the counts 1 to 4 are shown and the fifth is left out.
  const auto five = Drops({{13, 1}, {51, 2}, {57, 3}, {48, 4}, {106, 5}});
  const auto one = Drops({{57, 30}});
  struct Case {
    const char* what;
    // Counted from zero while the label counts from one, in three digits: stage 0 reads "001", 9
    // reads "010" and 99 reads "100".
    int32_t stage;
    // The distance from the floor just passed: 0 gives the mark and the current colours, a
    // negative value the opened colours, a positive one the closed colours.
    int32_t relative;
    // Not owned. The drop lists above outlive the loop, and null stands for a floor without
    // rewards.
    const Yal::DropItems* rewards;
    const char* number;
    bool mark;
    Color back;
    Color text;
    std::vector<std::string> counts;
  };
  const Case cases[] = {
      {"the first floor, the one just passed", 0, 0, five.get(), "001", true, Cell::checkpointCurrentBackColor,
       Cell::checkpointCurrentTextColor, {"1", "2", "3", "4"}},
      {"floor 10, below", 9, -3, one.get(), "010", false, Cell::checkpointOpenedBackColor, Cell::checkpointOpenedTextColor,
       {"30"}},
      {"floor 100, above", 99, 2, five.get(), "100", false, Cell::checkpointClosedBackColor,
       Cell::checkpointClosedTextColor, {"1", "2", "3", "4"}},
      {"floor 5 without rewards", 4, 1, nullptr, "005", false, Cell::checkpointClosedBackColor,
       Cell::checkpointClosedTextColor, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The same row serves all four cases, going from four rewards to one, back to four and then to
    // none. Each call must therefore let go of elements the former case filled and this one does
    // not need.
    row.InitFromTower(c.stage, c.rewards, c.relative);
    EXPECT_EQ(row.checkpointLabel->text, "checkpoint");
    EXPECT_EQ(row.indexLabel->text, c.number);
    EXPECT_EQ(HelperExtension::IsVisible(*row.completeGroup), c.mark);
    EXPECT_EQ(row.checkpointBackGraphic->color, c.back);
    EXPECT_EQ(row.checkpointLabel->textColor, c.text);
    ASSERT_EQ(row.ShownRewards(), int32_t(c.counts.size()));
    for (size_t k = 0; k < c.counts.size(); ++k) EXPECT_EQ(row.rewardElements[k]->count->text, c.counts[k]);
  }
  row.OnRelease();
  EXPECT_EQ(row.ShownRewards(), 0);
}

}  // namespace aggregator_windows_test
