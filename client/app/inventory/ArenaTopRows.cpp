/*
 * Flattens a league and its leaderboard into display rows, and works out the neighbours around a
 * player's new score. The list builder makes a single pass over the entries and slips headers in
 * before the entry they belong to, taking its limits from the leaderboard rules. Positions counted
 * here start at 0, while the Place of an entry is compared with limits that start at 1. The rows
 * borrow pointers from the league and the leaderboard, so both must outlive them.
 */
#include "client/app/inventory/ArenaTopRows.h"

#include <algorithm>

namespace ArvMeta {

namespace {
using ArenaRules = ArvMeta::AsyncPvpLeaderBoardExtensions;
using TopRow = TopPlayersScrollItemData;

TopRow ArenaRewardRow(const TopRow::Reward* reward) {
  TopRow row;
  row.isReward = true;
  row.reward = reward;
  return row;
}

}  // namespace

int32_t ArenaTopRows::Build(std::vector<TopRow>& rows, const League* league, const LeaderBoard* leaderBoard,
                            const Leagues* leagues, int64_t ownPlayerId, bool lookAtPlayer) {
  rows.clear();
  if (league == nullptr) return 0;
  const auto& ranges = league->ReshuffleRewards;
  const size_t n = ranges.size();
  const size_t entries = leaderBoard != nullptr ? leaderBoard->Places.size() : size_t(LoadingRowsCount);
  rows.reserve(n + entries + 3);
  // One forward pass: before each entry row go the reward ranges that start
  // at its position (all that are left before the first player who has not
  // fought), then the fall header, then the inactive header.
  if (ArenaRules::GetRiseCount(*league, leaderBoard, leagues) > 0) {
    TopRow header;
    header.nextLeague = true;
    rows.push_back(header);
  }
  const bool hasFall = league->FallCount > 0;
  // The first falling place, counted from 1, which is why it is compared with the entry's Place
  // and not with row.place.
  const int32_t fallFrom = hasFall ? ArenaRules::GetMinPlaceForFalling(*league, leaderBoard) : 0;
  size_t r = 0;
  // The zero-based position where the next unplaced range starts; it moves on together with r.
  int32_t m = n > 0 ? ArenaRules::GetMinPlaceByRewardIndex(*league, 0) : 0;
  bool fallPlaced = !hasFall;
  bool inactivePlaced = false;
  int32_t ownRow = -1;
  for (size_t i = 0; i < entries; ++i) {
    TopRow row;
    row.place = int32_t(std::min<size_t>(i, INT32_MAX));
    row.playerData = leaderBoard != nullptr ? &leaderBoard->Places[i] : nullptr;
    const bool unplayed = row.playerData != nullptr && !row.playerData->Played;
    if (unplayed) {
      // Puts out all ranges still left, so that none lands among players who have not fought; the
      // loop below then finds r equal to n.
      for (; r < n; ++r) rows.push_back(ArenaRewardRow(ranges[r].get()));
    }
    // A loop, since several ranges may start at one position. Ranges with MinPlace 1 and 4 go
    // before positions 0 and 3.
    while (r < n && row.place == m) {
      rows.push_back(ArenaRewardRow(ranges[r].get()));
      if (++r < n) m = ArenaRules::GetMinPlaceByRewardIndex(*league, int32_t(r));
    }
    if (row.playerData != nullptr) {
      // The first unplayed entry also triggers the header, so the fall header still comes before
      // the inactive one when no played entry matched.
      if (!fallPlaced && (row.playerData->Place == fallFrom || unplayed)) {
        TopRow header;
        header.prevLeague = true;
        rows.push_back(header);
        fallPlaced = true;
      }
      if (!inactivePlaced && unplayed) {
        TopRow header;
        header.inactive = true;
        rows.push_back(header);
        inactivePlaced = true;
      }
      // Taken after the headers and before the push, so it is the index the player's own row is
      // about to get.
      if (ownRow < 0 && row.playerData->PlayerId == ownPlayerId) ownRow = int32_t(rows.size());
    }
    rows.push_back(row);
  }
  for (; r < n; ++r) rows.push_back(ArenaRewardRow(ranges[r].get()));
  if (!lookAtPlayer || ownRow < 0) return 0;
  return ownRow - 2;
}

LeaderBoardPlaceRows LeaderBoardPlaceRows::Build(const ArenaRules::LeaderBoard& leaderBoard, int64_t ownPlayerId,
                                                  int32_t pointsValue) {
  LeaderBoardPlaceRows out;
  const auto& places = leaderBoard.Places;
  size_t index = places.size();
  // Finds where the new score belongs, relying on entries sorted by falling points. The strict
  // comparison leaves players with equal points above. With 120 points against 150, 110 and the
  // player's old 100, it stops at index 1: 150 is above, 110 below, and the three places are 1, 2
  // and 3.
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
  // Starts at the found index itself, because that entry is the one being passed, unless it is the
  // player's own and gets skipped.
  for (size_t i = index; i < places.size(); ++i) {
    if (places[i].PlayerId != ownPlayerId) {
      out.below = &places[i];
      break;
    }
  }
  (void)ArenaRules::TryGetRecordByPlayerId(&leaderBoard, ownPlayerId, out.own);
  const int64_t p = out.above != nullptr ? out.above->Place : 0;
  const int64_t a = out.own.Place < p ? p - 1 : p;
  out.abovePlace = a;
  out.ownPlace = a + 1;
  out.belowPlace = a + 2;
  out.gain = int64_t(pointsValue) - out.own.RatingPoints;
  out.hasPromotion = out.own.RatingPoints < pointsValue;
  return out;
}

}  // namespace ArvMeta
