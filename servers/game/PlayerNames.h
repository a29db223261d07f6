#pragma once

// A new player's name on the offline servers: the account service knows
// none, so the game gives one of its own, made from the player's id (two
// words and a number), the same for the same player on every run. An
// account still named by the starter inventory's placeholder is given its
// name when the player connects.

#include <cstdint>
#include <string>

#include "servers/game/MetaGame.h"

namespace Servers::Game {

std::string PlayerNameFor(int64_t playerId);
// Names the account item of the state when it has no name of its own yet;
// the item named, or null.
Item* NameThePlayer(PlayerState& state);

void RegisterPlayerNameRules(RuleTable& rules);

}  // namespace Servers::Game
