#pragma once

// The body of the ability_descriptions fuzz target, shared with the test
// that replays its corpus and past crashes. Any bytes are a localized
// ability description: parsed for its placeholders (errors logged), and
// when it is prepared, shown with a unit's values and the trusted values;
// the same text is also formatted directly with three arguments. What must
// never happen is a crash, a hang, a leak, or a prepared description with
// an argument id the placeholder table does not hold.

#include <cstddef>
#include <cstdint>

namespace Client::Battle::Untrusted::Fuzz {

// True when every check held; the fuzz target aborts on false.
bool RunAbilityDescription(const uint8_t* data, size_t size);

}  // namespace Client::Battle::Untrusted::Fuzz
