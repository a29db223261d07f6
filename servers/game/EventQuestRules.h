#pragma once

// The quest events on the offline meta server. Every quest event of the
// item database (a quest event data record naming a quest list whose
// quests it describes) runs week after week, for the players who meet its
// requirements (for another, its item is inactive and its quests are
// neither counted nor collected: such a request is refused with the reason),
// Monday 00:00 UTC to the next. A player who enters holds the event's item
// for this week and its quest list: one quest per quest description, each
// with its counters at zero, the list's reset date the week's end. A new
// week gives the quests afresh.
//
// The counters count what the player does while the event runs: a hero's
// level-up (HeroLevelUpCount; a quest with a counter of another kind is left
// out with a warning). A quest whose
// every counter reached its target is completed; its reward (the quest's
// drop) is collected once, after which it stays collected. A quest with a
// force-complete price is completed for that price.

#include <cstdint>

#include "servers/game/GameClock.h"
#include "servers/game/MetaGame.h"

namespace Servers::Game {

void RegisterEventQuestRules(RuleTable& rules, GameClock clock);

}  // namespace Servers::Game
