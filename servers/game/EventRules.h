#pragma once

// The game events on the offline meta server. The store events of the item
// database take turns, a week each (Monday 00:00 UTC to the next), in the
// order of their screens (the visual's Order, then the id): in week w the
// event at w modulo their number runs, and the others wait for their weeks.
// When a player connects, the running event is the one event item they
// hold (made, or its period renewed; an event item of another week is taken
// back), and the waiting ones go to them as pending events with their start
// times. An event's requirements are the player's to meet: a player who
// does not meet the running event's holds no event item. Buying in an
// event's store is the store's purchase; a store item that only an event
// sells (on no shelf of the store) is sold only to a player who holds that
// event running and meets its requirements (`StoreEventRefusal`).

#include <cstdint>
#include <string>
#include <vector>

#include "servers/game/MetaGame.h"

namespace Servers::Game {

inline constexpr int32_t EVENT_WEEK_SECONDS = 7 * 24 * 3600;

// One event's turn: its item description id and period in Unix seconds.
struct EventTurn {
  int16_t DescId = 0;
  int32_t StartTime = 0;
  int32_t EndTime = 0;
};

// The running event first (none when the database has no event to run),
// then the waiting ones by start time, at the moment `nowSeconds`.
std::vector<EventTurn> EventTurns(const Shared::CommonData::Yal::ItemsDescriptions& items, int64_t nowSeconds);

// Why the player may not buy store item `storeItemId` now: it is sold by
// store events alone and none of them runs for the player. Empty when it
// may be bought (it is on a shelf, or an event selling it runs for the
// player); `shelved` says whether the store's shelves hold it.
std::string StoreEventRefusal(RuleContext& context, int16_t storeItemId, bool shelved);

void RegisterEventRules(RuleTable& rules);

}  // namespace Servers::Game
