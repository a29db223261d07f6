#pragma once

// The body of the spawn_records fuzz target, shared with the test that
// replays its corpus and past crashes. The first byte picks the record (even:
// the static unit recipe, odd: the dynamic one); the rest are its bytes as a
// peer sends them in a replicated creation or revival. A record that reads
// whole must write back as many bytes, in a form that reads and writes back
// exactly; the static recipe's unit record is built and released. What must never happen is a crash, a hang or a leak.

#include <cstddef>
#include <cstdint>

namespace Shared::Battle::Trusted::Fuzz {

// True when every check held; the fuzz target aborts on false. `whole`,
// when given, says whether the record read whole.
bool RunSpawnRecords(const uint8_t* data, size_t size, bool* whole = nullptr);

}  // namespace Shared::Battle::Trusted::Fuzz
