#pragma once

// The expeditions' leaderboards (the round's and the season's) on the
// offline meta server.
//
// The board ranks 30 named rivals of our own (fixed points, falling from
// the top) and the player by their points of the round or the season, the
// player below rivals of equal points. Each reward range of the board's
// description takes the next places: a count range as many as it names,
// a percent range down to that share of all players; every place of a
// range is listed. The answer names the player's place, the round's or
// season's number and when it ends (a round is a day from 00:00 UTC, a
// season 28 days counted from SEASONS_START; the round's number counts the
// days of the season). A building whose data has no such board answers
// NoLeaderBoard. On connecting, the building says which boards it has.

#include <cstdint>

#include "servers/game/GameClock.h"
#include "servers/game/MetaGame.h"

namespace Servers::Game {

// Rivals on each board.
constexpr int32_t SEASON_RIVALS = 30;
constexpr int64_t SEASON_DAYS = 28;
// The offline servers' first season starts at 2026-01-01 00:00 UTC.
constexpr int64_t SEASONS_START = 1767225600;

void RegisterSeasonRules(RuleTable& rules, GameClock clock);

}  // namespace Servers::Game
