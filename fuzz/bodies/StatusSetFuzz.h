#pragma once

// The body of the status_set fuzz target, shared with the test that
// replays its corpus and past crashes. The bytes are sync frames of one
// peer one after another, each as a sending role byte (0 the unit's owner,
// 1 another peer), a 16-bit little-endian length and the frame's bytes:
// what a peer sends a unit's status set and its statuses (adds with their
// descriptions, removals, cancels, stack changes, signals). They are
// applied on another peer's copy of the unit, whose status set builds and
// drops decoys. What must never happen is a crash, a leak, a double
// release, a description left out of its pool once the set is destroyed,
// or a description that does not write back as it read.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Shared::Battle::Trusted::Fuzz {

// True when every check held; the fuzz target aborts on false. `decoys`,
// when given, counts the decoys the set built.
bool RunStatusSet(const uint8_t* data, size_t size, int32_t* decoys = nullptr);

// Inputs recorded from a real owner: statuses added, prolonged, cancelled,
// signalled and removed.
std::vector<std::vector<uint8_t>> StatusSetSeeds();

}  // namespace Shared::Battle::Trusted::Fuzz
