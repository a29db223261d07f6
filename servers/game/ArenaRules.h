#pragma once

// The arena's leaderboard on the offline meta server.
//
// The player's league is the arena building's; a building in no league of
// its description (a new player's, or one kept by
// an earlier version) is placed in the first one, and the
// change goes to the player with the reply. The board holds the league's
// rivals, named and ranked by their points from the top down, each with the
// player's own heroes as its team, and the player below them, not yet
// placed until a fight is played. The same state gives the same board.

#include "meta/models/ArenaModels.h"
#include "servers/game/MetaGame.h"

namespace Servers::Game {

// Rivals on every board.
constexpr int32_t ARENA_RIVALS = 24;

void RegisterArenaRules(RuleTable& rules);
// A building in no league of its description goes into the first; whether
// it moved.
bool PlaceInFirstLeague(const Shared::CommonData::Yal::ItemsDescriptions& items,
                        Shared::ArvMeta::AsyncPvpArena::AsyncPvpArenaBuildingClient& arena);

}  // namespace Servers::Game
