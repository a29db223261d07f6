#pragma once

// The body of the scenario fuzz target, shared with the test that replays
// its corpus and past crashes. The bytes are a mission's trigger folders as
// storage XML (alone, or as "Triggers" beside the quests' "Quests"); each
// folder becomes a trigger of the map's mission, armed, each
// quest counts them, and the PvE battle script runs them for 50 ticks
// with tagged units, kills, statuses and waypoints happening and a client
// that answers dialogs and highlights, reports windows and switches the
// trigger report. Bad data may be refused at any stage
// (malformed XML, a logged line, a trigger or action left out); what must
// never happen is a crash, a hang or a leak.

#include <cstddef>
#include <cstdint>

namespace Shared::Battle::Trusted::Fuzz {

// True when every check held; the fuzz target aborts on false.
bool RunScenario(const uint8_t* data, size_t size);

}  // namespace Shared::Battle::Trusted::Fuzz
