/*
 * Turns a league and its leaderboard into the flat row list of the arena's player list, and works
 * out the three neighbouring rows shown after a battle. The list is built in passes: players or
 * loading rows first, then reward rows, then the header rows, and last the scroll offset. Each
 * pass searches the rows as the former one left them, so their order matters. Rows keep raw
 * pointers into the league and the board and must be rebuilt when either is replaced.
 */
#include "client/ui/events/ArenaTopRows.h"

#include <algorithm>

namespace Client::UI {

namespace {
using Rules = ArvMeta::AsyncPvpLeaderBoardExtensions;
using TopRow = TopPlayersScrollItemData;

TopRow RewardRow(const TopRow::Reward* reward) {
  TopRow row;
  row.isReward = true;
  row.reward = reward;
  return row;
}

bool Unplayed(const TopRow& row) { return row.IsPlayer() && !row.playerData->Played; }
}  // namespace

int32_t ArenaTopRows::Build(std::vector<TopRow>& rows, const League* league, const LeaderBoard* leaderBoard,
                            const Leagues* leagues, int64_t ownPlayerId, bool lookAtPlayer) {
  rows.clear();
  if (league == nullptr) return 0;
  const auto& ranges = league->ReshuffleRewards;
  const size_t n = ranges.size();
  if (leaderBoard != nullptr) {
    // Room for the rows, one row per reward range and up to three headers, so the later inserts do
    // not reallocate.
    rows.reserve(n + leaderBoard->Places.size() + 3);
    for (size_t i = 0; i < leaderBoard->Places.size(); ++i) {
      TopRow row;
      row.place = int32_t(std::min<size_t>(i, INT32_MAX));
      row.playerData = &leaderBoard->Places[i];
      rows.push_back(row);
    }
  } else {
    rows.reserve(n + LoadingRowsCount + 3);
    for (int32_t i = 0; i < LoadingRowsCount; ++i) {
      TopRow row;
      row.place = i;
      rows.push_back(row);
    }
  }
  if (n > 0) {
    // `r` is the next range to place and `m` its first place. With minimums 0 and 3, the first
    // reward goes in at index 0, players 0 to 2 move to indexes 1 to 3, and the second reward
    // lands at index 4, before the player with place 3. An insert pushes the matched player to i +
    // 1, where it is tested against the new `m`.
    size_t r = 0;
    int32_t m = Rules::GetMinPlaceByRewardIndex(*league, 0);
    bool done = false;
    for (size_t i = 0; i < rows.size() && !done; ++i) {
      if (Unplayed(rows[i])) {
        // Every range still ahead goes before the first player who has not fought.
        for (size_t k = r; k < n; ++k) rows.insert(rows.begin() + std::ptrdiff_t(i + (k - r)), RewardRow(ranges[k].get()));
        r = n;
        done = true;
      } else if (!rows[i].IsHeader() && rows[i].place == m) {
        rows.insert(rows.begin() + std::ptrdiff_t(i), RewardRow(ranges[r].get()));
        ++r;
        if (r == n) {
          done = true;
        } else {
          m = Rules::GetMinPlaceByRewardIndex(*league, int32_t(r));
        }
      }
    }
    // Ranges that begin beyond the last row still get a row, at the end of the list.
    for (; r < n; ++r) rows.push_back(RewardRow(ranges[r].get()));
  }
  if (Rules::GetRiseCount(*league, leaderBoard, leagues) > 0) {
    TopRow row;
    row.nextLeague = true;
    rows.insert(rows.begin(), row);
  }
  if (league->FallCount > 0) {
    const int32_t f = Rules::GetMinPlaceForFalling(*league, leaderBoard);
    auto it = std::find_if(rows.begin(), rows.end(), [f](const TopRow& row) {
      return row.IsPlayer() && (row.playerData->Place == f || !row.playerData->Played);
    });
    if (it != rows.end()) {
      TopRow header;
      header.prevLeague = true;
      rows.insert(it, header);
    }
  }
  // Runs after the fall header: when both belong before the same player, this one ends up between
  // the fall header and that player.
  auto firstUnplayed = std::find_if(rows.begin(), rows.end(), Unplayed);
  if (firstUnplayed != rows.end()) {
    TopRow header;
    header.inactive = true;
    rows.insert(firstUnplayed, header);
  }
  if (!lookAtPlayer) return 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    // Leaves two rows visible above the own one: index 12 gives 10. Index 0 or 1 gives a negative
    // offset, which callers must expect.
    if (rows[i].IsPlayer() && rows[i].playerData->PlayerId == ownPlayerId) return int32_t(i) - 2;
  }
  return 0;
}

LeaderBoardPlaceRows LeaderBoardPlaceRows::Build(const Rules::LeaderBoard& leaderBoard, int64_t ownPlayerId,
                                                  int32_t pointsValue) {
  LeaderBoardPlaceRows out;
  const auto& places = leaderBoard.Places;
  size_t index = places.size();
  // Stops at the own record or at the first one with fewer points than the new total. With A 50, B
  // 40 and own 30, a new total of 45 stops at B, so A is above, B is below and the gain is 15.
  for (size_t i = 0; i < places.size(); ++i) {
    if (places[i].PlayerId == ownPlayerId || places[i].RatingPoints < pointsValue) {
      index = i;
      break;
    }
  }
  for (size_t i = index; i-- > 0;) {
    if (places[i].PlayerId != ownPlayerId) {
      out.above = &places[i];
      break;
    }
  }
  for (size_t i = index; i < places.size(); ++i) {
    if (places[i].PlayerId != ownPlayerId) {
      out.below = &places[i];
      break;
    }
  }
  (void)Rules::TryGetRecordByPlayerId(&leaderBoard, ownPlayerId, out.own);
  const int64_t p = out.above != nullptr ? out.above->Place : 0;
  const int64_t a = out.own.Place < p ? p - 1 : p;
  out.abovePlace = a;
  out.ownPlace = a + 1;
  out.belowPlace = a + 2;
  out.gain = int64_t(pointsValue) - out.own.RatingPoints;
  out.hasPromotion = out.own.RatingPoints < pointsValue;
  return out;
}

int32_t LeagueChangeTag(const ArenaTopRows::Leagues* leagues, int32_t oldLeagueId, int32_t newLeagueId) {
  auto indexOf = [leagues](int32_t id) {
    if (leagues == nullptr) return -1;
    for (size_t i = 0; i < leagues->size(); ++i) {
      if ((*leagues)[i] != nullptr && (*leagues)[i]->LeagueId == id) return int32_t(i);
    }
    return -1;
  };
  const int32_t oldIndex = indexOf(oldLeagueId);
  const int32_t newIndex = indexOf(newLeagueId);
  if (newIndex == oldIndex) return AnimationMachineStateTag::Stayed;
  return newIndex > oldIndex ? AnimationMachineStateTag::Increased : AnimationMachineStateTag::Decreased;
}

}  // namespace Client::UI
