/*
 * Ends the chain of base Serialize calls with success, leaving the stream untouched.
 */
#include "battle/common/abilitydata/StaticData.h"

namespace Shared::Battle::Common {

bool StaticData::Serialize(Serializer::IBinarySerializer&) { return true; }

bool ResourceData::Serialize(Serializer::IBinarySerializer&) { return true; }

}  // namespace Shared::Battle::Common
