#pragma once

// The body of the world_blocks fuzz target, shared with the test that
// replays its corpus and past crashes. The bytes are two players' command
// blocks for a small trusted world (each player with a hero it steers, a
// unit of the environment beside them): chunks of a header byte (bit 0 the
// player, bit 1 a tick after the chunk), a length byte and that many bytes
// read as one block through the battle model factory. A block that reads
// goes over the pipe; every command in it is applied or refused. What must
// never happen is a crash, a hang, a leak, or a unit whose position is not
// a finite number.

#include <cstddef>
#include <cstdint>

namespace Shared::Battle::Trusted::Fuzz {

// True when every check held; the fuzz target aborts on false.
bool RunWorldBlocks(const uint8_t* data, size_t size);

}  // namespace Shared::Battle::Trusted::Fuzz
