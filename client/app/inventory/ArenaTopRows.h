#pragma once

// The rows of the arena's players list and of the leaderboard place window,
// as data: the players list with its rise, reward range, fall and inactive
// headers (loading rows while no leaderboard is held), and the neighbours
// the place window shows after a battle.

#include <cstdint>
#include <string>
#include <vector>

#include "client/app/inventory/AsyncPvpLeaderBoardExtensions.h"

namespace ArvMeta {

// One row of the arena players list.
struct TopPlayersScrollItemData {
  using Place = ArvMeta::AsyncPvpLeaderBoardExtensions::Place;
  using Reward = ArvMeta::AsyncPvpLeaderBoardExtensions::League::ReshuffleRewardDescription;

  bool nextLeague = false;
  bool prevLeague = false;
  bool inactive = false;
  bool isReward = false;
  // The entry's zero-based position (player and loading rows).
  int32_t place = 0;
  // The entry of a player row; it points into the leaderboard, which the
  // list is rebuilt from whenever a new one arrives.
  const Place* playerData = nullptr;
  const Reward* reward = nullptr;

  bool IsHeader() const { return nextLeague || prevLeague || inactive || isReward; }
  bool IsPlayer() const { return !IsHeader() && playerData != nullptr; }
  bool IsLoading() const { return !IsHeader() && playerData == nullptr; }
};

struct ArenaTopRows {
  using League = ArvMeta::AsyncPvpLeaderBoardExtensions::League;
  using LeaderBoard = ArvMeta::AsyncPvpLeaderBoardExtensions::LeaderBoard;
  using Leagues = Shared::CommonData::Yal::RecordList<League>;
  static constexpr int32_t LoadingRowsCount = 50;

  // Rebuilds `rows` for the league (none: the list is emptied); returns the
  // offset the list re-binds with: two rows above the own row, 0 without
  // one or without lookAtPlayer (negative keeps the list's start).
  static int32_t Build(std::vector<TopPlayersScrollItemData>& rows, const League* league, const LeaderBoard* leaderBoard,
                       const Leagues* leagues, int64_t ownPlayerId, bool lookAtPlayer);
  // The end of the league period the timer counts to: 0 without a board.
  static int32_t LeagueEndTime(const LeaderBoard* leaderBoard) {
    return leaderBoard != nullptr ? leaderBoard->ReShuffleDate : 0;
  }
};

// The three rows of the leaderboard place window.
struct LeaderBoardPlaceRows {
  using Place = ArvMeta::AsyncPvpLeaderBoardExtensions::Place;
  const Place* above = nullptr;
  int64_t abovePlace = 0;
  Place own;
  int64_t ownPlace = 0;
  // "(+{0})" text of the gain; empty when nothing was gained.
  int64_t gain = 0;
  const Place* below = nullptr;
  int64_t belowPlace = 0;
  bool hasPromotion = false;

  static LeaderBoardPlaceRows Build(const ArvMeta::AsyncPvpLeaderBoardExtensions::LeaderBoard& leaderBoard,
                                    int64_t ownPlayerId, int32_t pointsValue);
};

}  // namespace ArvMeta
