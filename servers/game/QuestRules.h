#pragma once

// The daily quests on the offline meta server: the daily missions
// building's chains of the day.
//
// A day starts at the building's reset hour (UTC) and lasts its stage's
// list period (a day when the stage names none). When a day has started
// since the list was rolled (on connecting, or on a daily request), the
// stage's chains are rolled anew by their roll weights, as many as the
// stage offers, each at its first mission; both of the building's dates
// name the next day's start. A chain's mission is started with an owned
// hero (a chain of an earlier list answers ChainIsOld); its won completion
// gives the mission's drop once, counts the chain on, and the chain whose
// last mission is won is collected. A collected chain's slot takes a new
// chain for the building's force-add price. The start is kept in the
// player's state until the completion; a completion without one gives
// nothing (NotStarted).

#include <cstdint>

#include "servers/game/GameClock.h"
#include "servers/game/MetaGame.h"

namespace Servers::Game {

void RegisterQuestRules(RuleTable& rules, GameClock clock);

// The start of the day after the one `now` lies in, for a day of
// `periodSeconds` (a day when 0 or less) starting at `resetHour` UTC.
int64_t NextDailyReset(int64_t now, int32_t resetHour, int64_t periodSeconds);

}  // namespace Servers::Game
