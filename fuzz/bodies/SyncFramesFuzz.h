#pragma once

// The body of the sync frames fuzz target, shared with the test that
// replays its corpus and past crashes. The input is a run of peer frames,
// each a sender byte (0 or 1: the two other peers), a 16-bit little-endian
// length and that many bytes of an element buffer's byte form. Each frame
// that decodes goes to the peer synchronizer of a peer world with two
// wrapped units, which releases and applies what it can. Bad frames may be
// refused at any point; what must never happen is a crash, a leak, a frame
// released twice or a read out of bounds.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Shared::Battle::Common::Fuzz {

// The number of frames applied without an error. Never raises.
int32_t ApplySyncFrames(const uint8_t* data, size_t size);

// Valid inputs: the announcements and calls of the two other peers.
std::vector<std::vector<uint8_t>> SyncFramesSeeds();

}  // namespace Shared::Battle::Common::Fuzz
