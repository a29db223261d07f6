#pragma once

// A hero's growth and gear on the offline meta server.
//
// A hero's level-up and grade-up, and an equipment piece's, take the next
// step of the item's level or grade table at once: the step's price is
// taken from the player's currencies and shards, its drop is given, and the
// answer says the step is done (OkCompleted), so that the screens show the
// new level without a timer to wait out. The top step, a busy hero, a hero
// building or seat the player lacks and a price the player cannot pay are
// refused with a text, and nothing changes.
//
// Equipment is put on a hero of its class (another class is answered
// ClassNotMatch, a busy hero IsBusy); the piece the hero wore in that body
// slot comes off, and a piece another hero wore leaves that hero. Taking a
// piece off frees it; a piece no hero wears breaks down for its level
// step's deconstruction drop, its runes coming out loose. A skin of the
// hero's own is put on and taken off the same way.
//
// A rune goes into an empty slot of a piece whose slot perk is the rune's,
// when it sits in no other piece; taking it out costs its grade's extract
// price. Feeding runes to a rune consumes them for their levels' feeding
// experience at the sum of their feeding prices and raises the rune's level
// by its level list. Fusing two runes of one perk and grade, both at their
// highest level and not both inserted, costs the grade's fuse price and,
// by the grade's success and failure weights, makes one rune of the next
// grade (in the slot of the inserted one, if any) or takes the grade's
// failure experience from both.

#include "servers/game/MetaGame.h"

namespace Servers::Game {

void RegisterHeroRules(RuleTable& rules);

}  // namespace Servers::Game
