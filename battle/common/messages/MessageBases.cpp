/*
 * Serializes the one entity id each of these bases holds, with the same call for both directions;
 * EntityCreateMessage runs it before its own block.
 */
#include "battle/common/messages/MessageBases.h"

#include "serializer/binary/IBinarySerializer.h"
#include "serializer/extensions/IdTypesExtensions.h"

namespace Shared::Battle::Common {

using Serializer::Extensions::IdTypesExtensions;

bool BlueprintMessage::Serialize(Serializer::IBinarySerializer& saver) {
  IdTypesExtensions::AddId(saver, mTarget);
  return true;
}

bool EntityIdMessage::Serialize(Serializer::IBinarySerializer& saver) {
  IdTypesExtensions::AddId(saver, mId);
  return true;
}

}  // namespace Shared::Battle::Common
