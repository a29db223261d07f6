#pragma once

// The body of the logic_impacts fuzz target, shared with the test that
// replays its corpus and past crashes. The bytes are replicated logic
// impacts one after another as a peer sends them (model index, then the
// kind's fields); each one that reads whole must write back to the same
// bytes, is re-linked in a trusted world and admitted on its target there.
// What must never happen is a crash, a leak, a double release or a logic
// impact left out of its pool once the units have shed them.

#include <cstddef>
#include <cstdint>

namespace Shared::Battle::Trusted::Fuzz {

// True when every check held; the fuzz target aborts on false. `admitted`,
// when given, counts the logic impacts the units took.
bool RunLogicImpacts(const uint8_t* data, size_t size, int32_t* admitted = nullptr);

}  // namespace Shared::Battle::Trusted::Fuzz
