#pragma once

// The body of the entity messages fuzz target, shared with the test that
// replays its corpus and past crashes. The input is a run of logic messages
// as the client's protocol reader meets them (each its 16-bit model id and
// body, read through the battle model factory): unit creation messages
// build slave units of a client world, whose full state is read in; update
// messages are applied to them. Bad input may be refused at any point; what
// must never happen is a crash, a leak, an event released twice, a read out
// of bounds, or a unit left half-built.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Shared::Battle::Common::Fuzz {

// True when the input was read to its end with every message read and
// applied; false when something was refused. Never raises; aborts when the
// input leaves an event or message out of its pool or gives one back twice.
bool ReadAndApplyEntityMessages(const uint8_t* data, size_t size);

// Valid inputs: units created and then updated, for the seed corpus.
std::vector<std::vector<uint8_t>> EntityMessagesSeeds();

}  // namespace Shared::Battle::Common::Fuzz
