#pragma once

// The body of the trajectories fuzz target, shared with the test that
// replays its corpus and past crashes: the bytes are one nested trajectory
// as a peer sends it (the sync model table's prefix, then its body). Bad
// input must fail the read (or raise the reader's exception) and never
// crash, hang or leak. A trajectory read whole writes back the bytes it
// came from, up to the values the reader normalises (a true boolean as 1,
// an angle wrapped into its range), and that form reads and writes back
// unchanged; it is then placed on a small trusted world over a test level
// (InitPostDeserialize) and read through 20 ticks.

#include <cstddef>
#include <cstdint>

namespace Shared::Battle::Trusted::Fuzz {

// True when every check held; the fuzz target aborts on false.
bool RunTrajectories(const uint8_t* data, size_t size);

}  // namespace Shared::Battle::Trusted::Fuzz
