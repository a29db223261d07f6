// Localized ability description texts parsed for their placeholders and
// shown with a unit's values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/AbilityDescriptionsFuzz.h"

CLIENT_FUZZ_TARGET(ability_descriptions) {
  if (!Client::Battle::Untrusted::Fuzz::RunAbilityDescription(data, size)) std::abort();
  return 0;
}
