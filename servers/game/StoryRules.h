#pragma once

// The story campaign and the tutorial on the offline meta server.
//
// A story mission starts when the player owns the heroes it is started
// with and the mission is one of the campaign's; the start is kept until
// the mission's completion, which without a start is refused (NotStarted).
// A won completion gives the mission's drop for the stars reached (the
// first completion's, later the repeat drop), adds the currencies to the
// player's, and keeps the best stars on the story building; a lost one
// only ends the start. Tutorial stages reported done are kept once each, and put on the
// account item, where the client reads them.

#include "servers/game/MetaGame.h"

namespace Servers::Game {

void RegisterStoryRules(RuleTable& rules);
void RegisterTutorialRules(RuleTable& rules);

}  // namespace Servers::Game
