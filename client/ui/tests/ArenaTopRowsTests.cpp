// The arena players list worked by hand: rise, reward range, fall and
// inactive headers among the entries, loading rows without a leaderboard,
// the offset that brings the own row into view; the leaderboard place
// window's neighbours and gain; the league change tags.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/ui/events/ArenaResultViews.h"

namespace arena_top_rows_test {

using namespace Client::UI;
using ArvMeta::ArenaTopRows;
using ArvMeta::LeaderBoardPlaceRows;
using ArvMeta::TopPlayersScrollItemData;
using League = ArenaTopRows::League;
using Board = ArenaTopRows::LeaderBoard;

std::unique_ptr<League> MakeLeague(int32_t id, std::vector<int32_t> minPlaces, int32_t rise, int32_t fall) {
  auto league = std::make_unique<League>();
  league->LeagueId = id;
  for (int32_t min : minPlaces) {
    auto reward = std::make_unique<League::ReshuffleRewardDescription>();
    reward->MinPlace = min;
    league->ReshuffleRewards.push_back(std::move(reward));
  }
  league->RiseCount = rise;
  league->FallCount = fall;
  return league;
}

Board MakeBoard(int32_t entries, int32_t played, std::vector<int32_t> enabled, std::vector<int32_t> points = {}) {
  Board board;
  for (int32_t i = 0; i < entries; ++i) {
    Board::LeaderBoardPlace place;
    place.PlayerId = 100 + i + 1;
    place.Place = i + 1;
    place.Played = i < played;
    if (size_t(i) < points.size()) place.RatingPoints = points[size_t(i)];
    board.Places.push_back(place);
  }
  board.EnableLeagues = std::move(enabled);
  return board;
}

// "R" rise, "F" fall, "I" inactive, "$k" range k (from 1), "n" the entry at
// place n, "~p" a loading row at zero-based position p.
std::string Shape(const std::vector<TopPlayersScrollItemData>& rows, const League& league) {
  std::string out;
  for (const auto& row : rows) {
    if (!out.empty()) out += ' ';
    if (row.nextLeague) out += "R";
    else if (row.prevLeague) out += "F";
    else if (row.inactive) out += "I";
    else if (row.isReward) {
      for (size_t k = 0; k < league.ReshuffleRewards.size(); ++k) {
        if (league.ReshuffleRewards[k].get() == row.reward) out += "$" + std::to_string(k + 1);
      }
    } else if (row.IsPlayer()) out += std::to_string(row.playerData->Place);
    else out += "~" + std::to_string(row.place);
  }
  return out;
}

std::string Places(int32_t from, int32_t to) {
  std::string s;
  for (int32_t i = from; i <= to; ++i) s += (i > from ? " " : "") + std::to_string(i);
  return s;
}

TEST(ArenaTopRowsTest, HeadersAmongThePlayers) {
  ArenaTopRows::Leagues leagues;
  leagues.push_back(MakeLeague(1, {1, 4, 11, 21}, 3, 5));
  leagues.push_back(MakeLeague(2, {1}, 0, 0));
  const Board board = MakeBoard(30, 20, {1, 2});
  std::vector<TopPlayersScrollItemData> rows;
  const int32_t offset = ArenaTopRows::Build(rows, leagues[0].get(), &board, &leagues, 0, true);
  EXPECT_EQ(Shape(rows, *leagues[0]), "R $1 " + Places(1, 3) + " $2 " + Places(4, 10) + " $3 " + Places(11, 15) +
                                          " F " + Places(16, 20) + " $4 I " + Places(21, 30));
  EXPECT_EQ(offset, 0);  // the own player is not listed
  // The next league closed: no rise header.
  const Board closedNext = MakeBoard(30, 20, {1});
  ArenaTopRows::Build(rows, leagues[0].get(), &closedNext, &leagues, 0, true);
  EXPECT_EQ(Shape(rows, *leagues[0]).substr(0, 2), "$1");
}

TEST(ArenaTopRowsTest, TheOwnRowComesIntoViewTwoRowsBelowTheTop) {
  ArenaTopRows::Leagues leagues;
  leagues.push_back(MakeLeague(1, {1, 4, 11, 21}, 3, 5));
  const Board board = MakeBoard(30, 20, {1});
  std::vector<TopPlayersScrollItemData> rows;
  // The only league is enabled and the last: it keeps its rise count.
  // Rows: R $1 1 2 3 $2 4 5 6 7 8: entry 8 (id 108) sits at row 10.
  EXPECT_EQ(ArenaTopRows::Build(rows, leagues[0].get(), &board, &leagues, 108, true), 8);
  EXPECT_EQ(ArenaTopRows::Build(rows, leagues[0].get(), &board, &leagues, 108, false), 0);
  EXPECT_EQ(ArenaTopRows::Build(rows, leagues[0].get(), &board, &leagues, 101, true), 0);  // row 2
  // The first entry at row 1 gives a negative offset: the list keeps its start.
  const auto bare = MakeLeague(1, {}, 0, 0);
  EXPECT_EQ(ArenaTopRows::Build(rows, bare.get(), &board, &leagues, 101, true), -2);
}

TEST(ArenaTopRowsTest, LoadingRowsWithoutALeaderBoard) {
  const auto league = MakeLeague(1, {1, 4, 11, 60}, 3, 5);
  std::vector<TopPlayersScrollItemData> rows;
  ArenaTopRows::Build(rows, league.get(), nullptr, nullptr, 0, true);
  std::string expected = "$1 ~0 ~1 ~2 $2";
  for (int32_t p = 3; p < 10; ++p) expected += " ~" + std::to_string(p);
  expected += " $3";
  for (int32_t p = 10; p < 50; ++p) expected += " ~" + std::to_string(p);
  expected += " $4";  // past the loading rows: at the end
  EXPECT_EQ(Shape(rows, *league), expected);
  EXPECT_EQ(ArenaTopRows::LeagueEndTime(nullptr), 0);
  // No league: nothing.
  EXPECT_EQ(ArenaTopRows::Build(rows, nullptr, nullptr, nullptr, 0, true), 0);
  EXPECT_TRUE(rows.empty());
}

TEST(ArenaTopRowsTest, BoardsThatDoNotFitStillGiveRows) {
  const auto league = MakeLeague(1, {5, 1, 1, -3}, 2, 100);
  Board board = MakeBoard(3, 3, {1});
  board.Places[1].Place = 1;  // repeated place
  board.Places[2].Place = -4;
  std::vector<TopPlayersScrollItemData> rows;
  ArenaTopRows::Build(rows, league.get(), &board, nullptr, 102, true);
  int32_t rewards = 0, players = 0;
  for (const auto& row : rows) {
    rewards += row.isReward ? 1 : 0;
    players += row.IsPlayer() ? 1 : 0;
  }
  EXPECT_EQ(rewards, 4);  // every range shows once
  EXPECT_EQ(players, 3);
  const Board empty;
  ArenaTopRows::Build(rows, league.get(), &empty, nullptr, 0, true);
  EXPECT_EQ(Shape(rows, *league), "$1 $2 $3 $4");
}

TEST(LeaderBoardPlaceRowsTest, NeighboursAndGain) {
  struct Case {
    int32_t points;
    int32_t ownIndex;
    std::vector<int32_t> ratings;
    int64_t above, own, below, gain;
    bool promotion;
  };
  const Case cases[] = {
      {540, 2, {600, 550, 530, 500}, 2, 3, 4, 10, true},   // stays third
      {560, 2, {600, 550, 530, 500}, 1, 2, 3, 30, true},   // passes the 550 entry
      {700, 0, {600, 550, 530}, 0, 1, 2, 100, true},       // first place: nobody above
      {600, 0, {600, 550}, 0, 1, 2, 0, false},
  };
  for (const Case& c : cases) {
    Board board = MakeBoard(int32_t(c.ratings.size()), int32_t(c.ratings.size()), {}, c.ratings);
    const int64_t me = board.Places[size_t(c.ownIndex)].PlayerId;
    const LeaderBoardPlaceRows rows = LeaderBoardPlaceRows::Build(board, me, c.points);
    EXPECT_EQ(rows.above != nullptr, c.above > 0) << c.points;
    EXPECT_EQ(rows.abovePlace, c.above) << c.points;
    EXPECT_EQ(rows.ownPlace, c.own) << c.points;
    EXPECT_EQ(rows.belowPlace, c.below) << c.points;
    EXPECT_EQ(rows.gain, c.gain) << c.points;
    EXPECT_EQ(rows.hasPromotion, c.promotion) << c.points;
  }
  // The 560 case: above is the 600 entry, below the 550 one.
  Board board = MakeBoard(4, 4, {}, {600, 550, 530, 500});
  const LeaderBoardPlaceRows rows = LeaderBoardPlaceRows::Build(board, 103, 560);
  ASSERT_NE(rows.above, nullptr);
  ASSERT_NE(rows.below, nullptr);
  EXPECT_EQ(rows.above->RatingPoints, 600);
  EXPECT_EQ(rows.below->RatingPoints, 550);
  const Board empty;
  const LeaderBoardPlaceRows none = LeaderBoardPlaceRows::Build(empty, 1, 10);
  EXPECT_EQ(none.above, nullptr);
  EXPECT_EQ(none.below, nullptr);
  EXPECT_EQ(none.ownPlace, 1);
}

TEST(LeagueChangeTagTest, RiseStayFall) {
  ArenaTopRows::Leagues leagues;
  for (int32_t id : {10, 20, 30, 40}) leagues.push_back(MakeLeague(id, {}, 0, 0));
  EXPECT_EQ(LeagueChangeTag(&leagues, 30, 40), 59);
  EXPECT_EQ(LeagueChangeTag(&leagues, 30, 30), 60);
  EXPECT_EQ(LeagueChangeTag(&leagues, 30, 20), 61);
  EXPECT_EQ(LeagueChangeTag(&leagues, 99, 10), 59);  // an unknown old league counts as a rise
  EXPECT_EQ(LeagueChangeTag(nullptr, 1, 2), 60);
  EXPECT_EQ(GainText(10), "(+10)");
  EXPECT_EQ(GainText(0), "");
  EXPECT_EQ(GainText(-5), "");
}

}  // namespace arena_top_rows_test
