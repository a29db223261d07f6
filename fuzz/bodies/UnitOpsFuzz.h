#pragma once

// The body of the unit_ops fuzz target, shared with the test that replays
// its corpus and past crashes. The bytes are a script of operations on three
// units of a trusted world (modifiers pushed, suppressed and removed through
// their logic sets; shields; hits and heals of any mode and size, NaN
// included; kills, revives and level changes), run twice: over test units
// with the components built beside them, then over the world's own units,
// which also die by their own paths, respawn, gain experience, polymorph
// and leave the world. What must never happen is a crash, a leak, a double
// release, or a health outside 0 to the maximum (a living unit at 1 or more).

#include <cstddef>
#include <cstdint>

namespace Shared::Battle::Trusted::Fuzz {

// True when every check held; the fuzz targets abort on false. The whole
// body is both runs; the unit_ops target makes the first, unit_ops_real the
// second (same seeds), so that each input costs one world.
bool RunUnitOps(const uint8_t* data, size_t size);
bool RunUnitOpsOnTestUnits(const uint8_t* data, size_t size);
bool RunUnitOpsOnRealUnits(const uint8_t* data, size_t size);

}  // namespace Shared::Battle::Trusted::Fuzz
