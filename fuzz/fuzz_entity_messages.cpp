// Logic messages of the entity model from bytes: unit creation messages and
// update messages, applied to the slave units of a client world.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/EntityMessagesFuzz.h"

CLIENT_FUZZ_TARGET(entity_messages) {
  Shared::Battle::Common::Fuzz::ReadAndApplyEntityMessages(data, size);
  return 0;
}
