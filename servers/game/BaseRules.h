#pragma once

// The player base on the offline meta server: building grade-ups and the
// mine.
//
// A grade-up starts when the building has a next grade and the player can
// pay its price (a refusal says what is lacking); the price is taken at
// once. A grade of no time is done at once (OkCompleted); otherwise the
// building grades up until the server's clock reaches its end, waits for
// its collection then (told on the next connect or request), and its
// collection gives the new grade and the grade's drop. Paying the
// remaining time's hard-currency price finishes it at once.
//
// The mine produces a pack of its grade's size every tick of its grade
// (the pack size by the sum of the grades of the heroes in its slots),
// never holding more than the grade's limit; the count runs on the
// server's clock from the time its production started, and collecting
// gives it into the player's currency of the mine's resource. Putting a
// hero in or out of a slot, or a new grade, first banks what was produced.

#include <cstdint>

#include "servers/game/GameClock.h"
#include "servers/game/MetaGame.h"

namespace Servers::Game {

void RegisterBaseRules(RuleTable& rules, GameClock clock);

}  // namespace Servers::Game
