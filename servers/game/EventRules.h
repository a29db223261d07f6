#pragma once

// The game events on the offline meta server. The store events of the item
// database take turns, a week each (Monday 00:00 UTC to the next), in the
// order of their screens (the visual's Order, then the id): in week w the
// event at w modulo their number runs, and the others wait for their weeks.
// When a player connects, the running event is the one event item they
// hold (made, or its period renewed; an event item of another week is taken
// back), and the waiting ones go to them as pending events with their start
// times. An event with start requirements is not run: the offline server
// does not judge them. Buying in an event's store is the store's purchase.

#include <cstdint>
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

void RegisterEventRules(RuleTable& rules);

}  // namespace Servers::Game
