#pragma once

// The body of the cheat_lines fuzz target, shared with the test that
// replays its corpus and past crashes. The first byte's bit 0 allows cheats
// in the battle; the rest is text, one cheat command line per line, each
// sent by a player of a small trusted world (its hero, an ally, an enemy
// hero, a minion and a neutral unit, a gold charge) and applied in the
// command and cheats steps, a tick after each. The same bytes are also read
// as the cheats' parameter impact. What must never happen is a crash, a
// hang, a leak, more than one answer to a line, or an answer where cheats
// are off that is not a failure.

#include <cstddef>
#include <cstdint>

namespace Shared::Battle::Trusted::Fuzz {

// True when every check held; the fuzz target aborts on false.
bool RunCheatLines(const uint8_t* data, size_t size);

}  // namespace Shared::Battle::Trusted::Fuzz
