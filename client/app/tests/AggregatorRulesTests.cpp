// The aggregator's rules worked by hand: the leaderboard rows the list
// shows for a server sample (headers, gaps, percent ranges cut to their
// first, own and last rows, the player moved to the place the points earn),
// the player added to the sample, the new-range mark, the star bar and
// power steps, the regeneration mark and the required power.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/app/inventory/AggregatorItemExtensions.h"
#include "platform/prefs/Preferences.h"
#include "testing/app/LeaderBoardAnswers.h"
#include "testing/app/MetaRig.h"

namespace {

namespace Yal = Shared::CommonData::Yal;
namespace Common = Shared::Meta::Common;
using ArvMeta::AggregatorItemExtensions;
using Row = ArvMeta::AggregatorLeaderBoardScrollItemData;
using Board = Yal::AggregatorMissionsLeaderBoardDescription;

// The own player's id, which the expected row shapes spell out as "777@place".
constexpr int64_t ME = 777;

// Calls Forget before and after a test so that nothing AggregatorItemExtensions remembers passes
// from one test to the next, and makes ME the current player. The board starts without ranges.
struct Fixture {
  Testing::App::MetaRig rig;
  Board board;
  Fixture() {
    AggregatorItemExtensions::Forget();
    rig.Data().PlayerData->PlayerInfo.PlayerID = ME;
  }
  ~Fixture() { AggregatorItemExtensions::Forget(); }
  // 'c' a count range, 'p' a percent range.
  void Ranges(const std::string& kinds) {
    for (char k : kinds) {
      if (k == 'c') board.Ranges.push_back(std::make_unique<Board::CountRange>());
      if (k == 'p') board.Ranges.push_back(std::make_unique<Board::PercentRange>());
    }
  }
};

// One sampled entry in the order id, place, points: {2, 5, 8} is player 2 at place 5 with 8
// points.
struct E {
  int64_t id;
  int32_t place, points;
};

// Each inner vector becomes one range of the answer, in order; `place` is the player's own place,
// and the tests use zero or a negative number for a player without one.
std::unique_ptr<AggregatorItemExtensions::Response> Answer(std::vector<std::vector<E>> ranges, int32_t place = 0) {
  return Testing::App::LeaderBoardAnswer(ranges, place);
}

// "H0" header of range 0, "-" gap, "id@place" a player row.
std::vector<std::string> Shape(const std::vector<Row*>& rows, const Board& board) {
  std::vector<std::string> out;
  for (const Row* row : rows) {
    // Gaps and headers are sorted out first, so the entry is read only for player rows.
    if (row->IsGap()) {
      out.push_back("-");
    } else if (row->IsHeader()) {
      out.push_back("H" + std::to_string(AggregatorItemExtensions::IndexOfRange(board, row->rangeSettings)));
    } else {
      out.push_back(std::to_string(row->leaderBoardEntry->PlayerId) + "@" + std::to_string(row->place));
    }
  }
  return out;
}

using Shapes = std::vector<std::string>;

TEST(AggregatorLeaderBoardTest, RowsOfTheSample) {
  struct Case {
    const char* name;
    std::string ranges;
    std::vector<std::vector<E>> answer;
    int32_t myPoints;
    Shapes rows;
    int32_t myRange;  // -2: no own row
  };
  // Gaps follow jumps in place within a range: 1 then 5 gives "-", while 2@2 before "H1" gives
  // none although the next place is 10. A percent range also drops consecutive rows, so 10, 11,
  // 12, 13, 20 shrinks to 10, gap, 20. In the moving case 60 points lie between 90 and 50, so the
  // player takes place 2 and the rows with 50 and 40 points shift to places 3 and 4.
  const Case cases[] = {
      {"count range, consecutive places", "c", {{{1, 1, 90}, {2, 2, 80}, {3, 3, 70}}}, 0,
       {"H0", "1@1", "2@2", "3@3"}, -2},
      {"count range sampled at 1 and 5", "c", {{{1, 1, 90}, {5, 5, 50}}}, 0, {"H0", "1@1", "-", "5@5"}, -2},
      {"percent range without the player", "p", {{{1, 10, 90}, {2, 11, 80}, {3, 12, 70}, {4, 13, 60}, {5, 20, 50}}}, 0,
       {"H0", "1@10", "-", "5@20"}, -2},
      {"percent range with the player in the middle", "p",
       {{{1, 10, 90}, {2, 11, 80}, {ME, 15, 70}, {4, 16, 60}, {5, 20, 50}}}, 70,
       {"H0", "1@10", "-", "777@15", "-", "5@20"}, 0},
      {"an empty range gets no header", "cc", {{{1, 1, 90}}, {}}, 0, {"H0", "1@1"}, -2},
      {"the player moves up to the first lower row", "c", {{{1, 1, 90}, {2, 2, 50}, {3, 3, 40}, {ME, 4, 10}}}, 60,
       {"H0", "1@1", "777@2", "2@3", "3@4"}, 0},
      {"two ranges, the player in the second", "cp",
       {{{1, 1, 90}, {2, 2, 80}}, {{3, 10, 30}, {ME, 30, 20}, {5, 40, 10}}}, 20,
       {"H0", "1@1", "2@2", "H1", "3@10", "-", "777@30", "-", "5@40"}, 1},
      {"no ranges", "", {}, 0, {}, -2},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.Ranges(c.ranges);
    auto answer = Answer(c.answer);
    std::vector<Row*> rows;
    // The returned row carries a reference of its own, apart from those held by `rows`. Both have
    // to be given back, or the retained count checked at the end of each case stays above zero.
    Row* own = AggregatorItemExtensions::FillPlayersTop(answer.get(), rows, c.myPoints, f.board);
    EXPECT_EQ(Shape(rows, f.board), c.rows) << c.name;
    if (c.myRange == -2) {
      EXPECT_EQ(own, nullptr) << c.name;
    } else {
      ASSERT_NE(own, nullptr) << c.name;
      EXPECT_EQ(AggregatorItemExtensions::IndexOfRange(f.board, own->rangeSettings), c.myRange) << c.name;
      // The row shows the points passed in, not those of the sample: in the moving case the answer
      // says 10 and the row must say 60.
      EXPECT_EQ(own->leaderBoardEntry->Points, c.myPoints) << c.name;
      own->Release();
    }
    AggregatorItemExtensions::ReleaseRows(rows);
    EXPECT_EQ(Row::RetainedCount(), 0) << c.name;
  }
}

// AddCurrentPlayerEntry edits the answer in place and so has to run before FillPlayersTop builds
// rows from it. Each block takes another relation between the player's place and the sampled
// entries.
TEST(AggregatorLeaderBoardTest, ThePlayerJoinsTheSample) {
  {
    // No place yet and empty ranges: one row in the first range at place 1.
    Fixture f;
    f.Ranges("cc");
    auto answer = Answer({{}, {}}, 0);
    AggregatorItemExtensions::AddCurrentPlayerEntry(answer.get());
    std::vector<Row*> rows;
    Row* own = AggregatorItemExtensions::FillPlayersTop(answer.get(), rows, 42, f.board);
    EXPECT_EQ(Shape(rows, f.board), (Shapes{"H0", "777@1"}));
    ASSERT_NE(own, nullptr);
    // The added entry gets its points from the argument of FillPlayersTop, here 42.
    EXPECT_EQ(own->leaderBoardEntry->Points, 42);
    own->Release();
    AggregatorItemExtensions::ReleaseRows(rows);
  }
  {
    // No place: the last entry of the last range with entries is the player.
    Fixture f;
    f.Ranges("cc");
    auto answer = Answer({{{1, 1, 9}}, {{2, 5, 8}, {3, 9, 7}}}, -4);
    // With place -4 the search goes to the last range, whose final entry, player 3 at place 9, is
    // overwritten by the player.
    AggregatorItemExtensions::AddCurrentPlayerEntry(answer.get());
    EXPECT_EQ(answer->Ranges[1]->Entries[1]->PlayerId, ME);
  }
  {
    // Ranked between two sampled entries: the entry above takes the player.
    Fixture f;
    auto answer = Answer({{{1, 1, 9}, {2, 5, 8}, {3, 9, 7}}}, 7);
    // Place 7 falls between the sampled 5 and 9, so the entry at 5 becomes the player and its
    // place is rewritten to 7. The sample keeps its size.
    AggregatorItemExtensions::AddCurrentPlayerEntry(answer.get());
    EXPECT_EQ(answer->Ranges[0]->Entries[1]->PlayerId, ME);
    EXPECT_EQ(answer->Ranges[0]->Entries[1]->Place, 7);
    // Already in the sample, or before a range's first entry: unchanged.
    auto listed = Answer({{{1, 1, 9}, {ME, 5, 8}}}, 5);
    AggregatorItemExtensions::AddCurrentPlayerEntry(listed.get());
    EXPECT_EQ(listed->Ranges[0]->Entries[0]->PlayerId, 1);
    // Place 2 comes before the first sampled place 3, so there is no entry above it to take over.
    auto first = Answer({{{1, 3, 9}}}, 2);
    AggregatorItemExtensions::AddCurrentPlayerEntry(first.get());
    EXPECT_EQ(first->Ranges[0]->Entries[0]->PlayerId, 1);
    // A null answer must be accepted; the check is simply that the call returns.
    AggregatorItemExtensions::AddCurrentPlayerEntry(nullptr);
  }
}

// Checks that malformed samples still produce rows and that their references balance. The exact
// rows are left open, so a change in how such input is ordered does not break this test.
TEST(AggregatorLeaderBoardTest, SamplesThatDoNotFitGiveRows) {
  Fixture f;
  f.Ranges("p");
  // More answer ranges than described, repeated and negative places, the
  // player twice, huge points.
  auto answer = Answer({{{ME, 0, 5}, {ME, -3, 1}, {2, -3, INT32_MAX}, {3, INT32_MAX, INT32_MIN}},
                        {{4, 2, 1}, {5, 1, 1}},
                        {}});
  // Null ranges and null entries are added by hand, because the E values given to Answer can't
  // express them.
  answer->Ranges.push_back(nullptr);
  answer->Ranges[1]->Entries.push_back(nullptr);
  std::vector<Row*> rows;
  Row* own = AggregatorItemExtensions::FillPlayersTop(answer.get(), rows, INT32_MAX, f.board);
  EXPECT_FALSE(rows.empty());
  // Whether an own row comes back for this sample is left open, but one that does must be released
  // before the count is checked.
  if (own != nullptr) own->Release();
  AggregatorItemExtensions::ReleaseRows(rows);
  EXPECT_EQ(Row::RetainedCount(), 0);
  EXPECT_EQ(AggregatorItemExtensions::FillPlayersTop(nullptr, rows, 0, f.board), nullptr);
}

// The mark compares a range with the one stored in the preferences under "NewRoundRangeIndicator".
// Only the daily board reads or writes that key; the steps build on each other, so their order
// matters.
TEST(AggregatorLeaderBoardTest, NewRangeMarkIsDailyOnly) {
  Fixture f;
  Common::AggregatorMissionsBuildingClientItem item;
  using T = AggregatorItemExtensions::LeaderBoardType;
  auto& prefs = Platform::Prefs::Preferences();
  EXPECT_TRUE(AggregatorItemExtensions::IsRangeChanged(item, 0, T::Daily));  // nothing stored
  // A negative index means no range, so there is no mark even though nothing is stored yet.
  EXPECT_FALSE(AggregatorItemExtensions::IsRangeChanged(item, -1, T::Daily));
  AggregatorItemExtensions::SetCurrentRange(item, 2, T::Daily);
  // The fallback -9 is no range used here, so reading it back means that the key is absent.
  EXPECT_EQ(prefs.GetInt("NewRoundRangeIndicator", -9), 2);
  EXPECT_FALSE(AggregatorItemExtensions::IsRangeChanged(item, 2, T::Daily));
  // A difference in either direction marks: 1 is lower than the stored 2 and still counts as
  // changed.
  EXPECT_TRUE(AggregatorItemExtensions::IsRangeChanged(item, 1, T::Daily));
  AggregatorItemExtensions::SetCurrentRange(item, 5, T::Season);
  EXPECT_FALSE(AggregatorItemExtensions::IsRangeChanged(item, 5, T::Season));
  EXPECT_EQ(prefs.GetInt("NewRoundRangeIndicator", -9), 2);
  AggregatorItemExtensions::ResetCurrentRange(item, T::Season);
  // Resetting the season board must leave the daily value 2 alone.
  EXPECT_EQ(prefs.GetInt("NewRoundRangeIndicator", -9), 2);
  AggregatorItemExtensions::ResetCurrentRange(item, T::Daily);
  EXPECT_EQ(prefs.GetInt("NewRoundRangeIndicator", -9), -9);
  // The daily key has just been removed, which would mark a daily range, so the false comes from
  // the board type alone.
  EXPECT_FALSE(AggregatorItemExtensions::IsRangeChanged(item, 1, T(9)));
}

TEST(AggregatorLeaderBoardTest, TheBackgroundCheckCachesItsRangeForAMinute) {
  Fixture f;
  f.Ranges("cc");
  auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  // The lambda captures `now` by reference, so advancing the variable moves the clock without
  // waiting.
  AggregatorItemExtensions::SetClock([&] { return now; });
  Yal::AggregatorMissionsBuildingDataDescription data;
  data.DailyLeaderBoard = std::make_unique<Board>();
  data.DailyLeaderBoard->Ranges.push_back(std::make_unique<Board::CountRange>());
  data.DailyLeaderBoard->Ranges.push_back(std::make_unique<Board::CountRange>());
  Yal::AggregatorMissionsBuildingItemDescription description;
  // The description and the item hold plain addresses of the objects above them, which therefore
  // have to outlive the item.
  description.Data = &data;
  Common::AggregatorMissionsBuildingClientItem item;
  item.aggregatorMissionsBuildingDescription = &description;
  item.GenerationPointsSum = 5;
  int32_t shown = 0;
  // The player stands in the second range, so the check finds index 1.
  auto answer = Answer({{{1, 1, 90}}, {{ME, 8, 5}}}, 8);
  AggregatorItemExtensions::OnDailyLeaderBoardChecked(item, *answer, [&] { ++shown; });
  EXPECT_EQ(shown, 1);  // range 1, nothing stored
  // Rows the check builds to find the range must be released before it returns.
  EXPECT_EQ(Row::RetainedCount(), 0);
  // Within the minute: the cached range, no request (no protocol here either).
  now += std::chrono::seconds(59);
  AggregatorItemExtensions::IsNeedToShowNewRangeIndicator(item, [&] { ++shown; });
  EXPECT_EQ(shown, 2);
  // Storing range 1 makes it equal to the cached one, so the next call leaves the counter at 2.
  AggregatorItemExtensions::SetCurrentRange(item, 1, AggregatorItemExtensions::LeaderBoardType::Daily);
  AggregatorItemExtensions::IsNeedToShowNewRangeIndicator(item, [&] { ++shown; });
  EXPECT_EQ(shown, 2);
  // A failed answer changes nothing.
  auto failed = Answer({{{ME, 1, 5}}, {}}, 1);
  failed->ResultCode = Common::AggregatorMissionsGetLeaderBoardResultCode::NoLeaderBoard;
  AggregatorItemExtensions::OnDailyLeaderBoardChecked(item, *failed, [&] { ++shown; });
  EXPECT_EQ(shown, 2);
}

// ---------------------------------------------------------------- building

struct Building {
  // `description` points at `data` and `item` points at `description`, so a Building has to stay
  // where it was constructed: after a move the pointers would still lead to the old object.
  Yal::AggregatorMissionsBuildingDataDescription data;
  Yal::AggregatorMissionsBuildingItemDescription description;
  Common::AggregatorMissionsBuildingClientItem item;
  // Each inner vector is one map point and each bool the completed flag of one quest; `barStars`
  // gives the MinStars of the reward bar's points.
  Building(std::vector<std::vector<bool>> quests, std::vector<int32_t> barStars) {
    description.Data = &data;
    item.aggregatorMissionsBuildingDescription = &description;
    data.RewardBar = std::make_unique<Yal::RewardBarComponentDescription>();
    for (int32_t stars : barStars) {
      auto point = std::make_unique<Yal::RewardBarComponentPointDescription>();
      point->MinStars = stars;
      data.RewardBar->Points.push_back(std::move(point));
    }
    for (size_t i = 0; i < quests.size(); ++i) {
      auto point = std::make_unique<Common::AggregatorMissionsMapPointClient>();
      point->Index = int32_t(i);
      for (bool done : quests[i]) {
        auto quest = std::make_unique<Common::AggregatorMissionsQuestClient>();
        quest->Completed = done;
        point->MissionQuests.push_back(std::move(quest));
      }
      item.MapPoints.push_back(std::move(point));
    }
  }
};

TEST(AggregatorRulesTest, StarsBarAndPowerSteps) {
  Testing::App::MetaRig rig;
  struct Case {
    std::vector<std::vector<bool>> quests;
    // `previous` is a star count but `next` is an index into the bar. With 5 stars, previous is 5
    // and next is 2, the point at 9. With 10 stars next stays at the last index 2, and previous is
    // 5, the point before it.
    int32_t total, started, previous, next;
  };
  // Bar points at 2, 5, 9 stars.
  const Case cases[] = {
      {{{false}, {true}}, 1, 1, 0, 0},                         // below the first point
      {{{true, true}, {false}}, 2, 1, 2, 1},                   // at the first: next is the second
      {{{true, true, true}, {true, true}}, 5, 2, 5, 2},
      {{{true, true, true}, {true, true, true}, {true, true, true, true}}, 10, 3, 5, 2},  // beyond the last
  };
  for (const Case& c : cases) {
    Building b(c.quests, {2, 5, 9});
    // Starting at -1 shows up an output the function failed to write, since no expected value is
    // negative.
    int32_t previous = -1, current = -1, next = -1;
    AggregatorItemExtensions::GetRewardForStarsProgress(b.item, previous, current, next);
    EXPECT_EQ(current, c.total);
    EXPECT_EQ(previous, c.previous) << c.total;
    EXPECT_EQ(next, c.next) << c.total;
    EXPECT_EQ(AggregatorItemExtensions::GetCompletedMapPointsCount(b.item), c.started);
  }
  // Two of three map points are done, and the two stars reach both bar points. The power index
  // follows the done points but is capped by the number of steps: one step gives 1, three steps
  // give 2.
  Building b({{true}, {true}, {false}}, {1, 2});
  int32_t index = -1, count = -1;
  AggregatorItemExtensions::GetPowerProgress(b.item, index, count);
  EXPECT_EQ(count, 0);  // no power steps sent
  EXPECT_EQ(index, 0);
  b.item.MaxMissionPowers = {100.f};
  AggregatorItemExtensions::GetPowerProgress(b.item, index, count);
  EXPECT_EQ(index, 1);  // never past the step count
  b.item.MaxMissionPowers = {100.f, 200.f, 300.f};
  AggregatorItemExtensions::GetPowerProgress(b.item, index, count);
  EXPECT_EQ(index, 2);
  // The star bar: ready at MinStars, a point without a client entry counts
  // as not collected, a collected one is not ready, out of range never.
  EXPECT_TRUE(AggregatorItemExtensions::IsRewardForStarsReadyToCollect(b.item, 0, false));
  EXPECT_TRUE(AggregatorItemExtensions::IsRewardForStarsReadyToCollect(b.item, 1, false));
  // Only bar point 0 gets a client entry, marked as collected. Point 1 still has none, which is
  // why HasReadyToCollectRewardForStars stays true.
  b.item.RewardBar = std::make_unique<Common::RewardBarClientComponent>();
  b.item.RewardBar->Rewards.push_back(std::make_unique<Common::RewardBarClientReward>());
  b.item.RewardBar->Rewards[0]->IsCollected = true;
  EXPECT_FALSE(AggregatorItemExtensions::IsRewardForStarsReadyToCollect(b.item, 0, false));
  EXPECT_TRUE(AggregatorItemExtensions::HasReadyToCollectRewardForStars(b.item));
  EXPECT_FALSE(AggregatorItemExtensions::IsRewardForStarsReadyToCollect(b.item, 2, false));
  EXPECT_FALSE(AggregatorItemExtensions::IsRewardForStarsReadyToCollect(b.item, -1, false));
  // Out of range, locked is false just as ready is, so neither can be worked out by negating the
  // other.
  EXPECT_FALSE(AggregatorItemExtensions::IsRewardForStarsLocked(b.item, 7, false));
  ASSERT_NE(AggregatorItemExtensions::GetMaxRewardForStars(b.description), nullptr);
  EXPECT_EQ(AggregatorItemExtensions::GetMaxRewardForStars(b.description)->MinStars, 2);
}

TEST(AggregatorRulesTest, RegenerationMarkAndPower) {
  Testing::App::MetaRig rig;
  // There is no Fixture here, so the test clears the remembered state itself at both ends.
  AggregatorItemExtensions::Forget();
  Building b({{false}}, {});
  b.item.ItemId = ArvMeta::ItemID(31);
  b.item.NextGenerateTime = 5000;
  EXPECT_TRUE(AggregatorItemExtensions::HasBeenRerolled(b.item));  // never shown
  // Stores the current NextGenerateTime, 5000, under the item's id; HasBeenRerolled then compares
  // the item with that record.
  AggregatorItemExtensions::MarkAsViewed(b.item);
  EXPECT_FALSE(AggregatorItemExtensions::HasBeenRerolled(b.item));
  b.item.NextGenerateTime = 4000;  // any other value marks
  EXPECT_TRUE(AggregatorItemExtensions::HasBeenRerolled(b.item));
  // Pins the stored text exactly, including field names and order. The value is still 5000 because
  // asking HasBeenRerolled after the change to 4000 doesn't write.
  EXPECT_EQ(Platform::Prefs::Preferences().GetString("AGGREGATOR_INDICATOR_DATA", ""),
            R"({"records":[{"id":31,"value":5000}]})");
  b.item.MapPoints[0]->RequiredPower = 1234.9f;
  EXPECT_EQ(AggregatorItemExtensions::GetRequiredPower(b.item, 0), 1234);
  // Conversion cuts toward zero: -7.8 gives -7, where rounding down would give -8.
  b.item.MapPoints[0]->RequiredPower = -7.8f;
  EXPECT_EQ(AggregatorItemExtensions::GetRequiredPower(b.item, 0), -7);
  // 1e20 doesn't fit an int32_t, and C++ leaves a bare cast of it undefined, so INT32_MIN is a
  // result the function has to guarantee.
  b.item.MapPoints[0]->RequiredPower = 1e20f;
  EXPECT_EQ(AggregatorItemExtensions::GetRequiredPower(b.item, 0), INT32_MIN);
  // The building has only map point 0, so index 3 must give 0 instead of reading past the list.
  EXPECT_EQ(AggregatorItemExtensions::GetRequiredPower(b.item, 3), 0);
  EXPECT_EQ(AggregatorItemExtensions::GetMissionQuestsCount(b.item, 0), 0);
  EXPECT_EQ(AggregatorItemExtensions::TryGetMissionQuest(b.item, 0, 0), nullptr);
  AggregatorItemExtensions::Forget();
}

}  // namespace
