#pragma once

// The body of the ability_data fuzz target, shared with the test that
// replays its corpus and past crashes. The bytes are loaded as
// "algorithms.bytes" into the calling thread's static data factory and as
// "resources.bytes" into its resource factory; every record that the file
// lists is built and every rune value read. Bad input may be refused at
// any stage (a file that does not open, a record that fails alone, a
// logged line); what must never happen is a crash, a hang, a cache that
// answers two objects for one id, or a record that does not write back
// what it reads.

#include <cstddef>
#include <cstdint>

namespace Shared::Battle::Trusted::Fuzz {

// True when every check held; the fuzz target aborts on false.
bool RunAbilityData(const uint8_t* data, size_t size);

}  // namespace Shared::Battle::Trusted::Fuzz
