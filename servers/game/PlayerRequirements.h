#pragma once

// The server's own judgement of the design data's requirement lists
// against a player's kept state: what the client checks before it asks
// (a grade step's requirements, an expedition's roll and start
// requirements, an event's), the server checks again before it acts, so
// that a client out of step (or a changed one) is refused with the reason
// instead of being given what the data withholds.
//
// The kinds the client judges are judged here the same way: the item
// kinds against the item a rule names (a hero's class, an item's
// description, grade or level), the player kinds against the state (an
// item held, active, at a grade, level or stage, a count held, the
// heroes' highest level, a story mission won with stars, the player's id,
// and the And, Or and Not combinators); AlwaysFalse is never met. Counter
// kinds and the kinds this server keeps no record of (offers, platforms,
// battle passes, crafting, tasks, videos) are not met, with a reason that
// says so: a content that names them is refused, never waved through.

#include <string>

#include "meta/database/Requirements.h"
#include "servers/game/MetaGame.h"

namespace Servers::Game {

// Why `requirement` is not met by the player and `item` (null for a list
// judged without one); empty when it is met. A null requirement is not met.
std::string Unmet(const RuleContext& context, const Shared::CommonData::Yal::Requirement* requirement, const Item* item);
// The first unmet requirement's reason, in list order; empty when every one is met.
std::string Unmet(const RuleContext& context,
                  const Shared::CommonData::Yal::RecordList<Shared::CommonData::Yal::Requirement>& requirements,
                  const Item* item);
std::string Unmet(const RuleContext& context,
                  const Shared::CommonData::Yal::RecordList<Shared::CommonData::Yal::PlayerRequirement>& requirements,
                  const Item* item);

}  // namespace Servers::Game
