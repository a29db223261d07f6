#pragma once

// The body of the items_db fuzz target, shared with the test that replays
// its corpus and past crashes: any bytes loaded as "ItemsDb" with every meta
// record type registered. Bad input may be refused (a false load with a
// logged reason); what must never happen is a crash, a hang, a half-built
// database after a failed load, or a loaded one whose maps disagree with
// its item list or that does not load again from its own written form.

#include <cstddef>
#include <cstdint>

namespace Shared::CommonData::Yal::Fuzz {

// True when every check held; the fuzz target aborts on false.
bool RunItemsDb(const uint8_t* data, size_t size);

}  // namespace Shared::CommonData::Yal::Fuzz
