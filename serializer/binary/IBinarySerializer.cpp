/*
 * Raises the cast error ReadReference needs when the model created from a prefix is not of the
 * field's declared type.
 */
#include "serializer/binary/IBinarySerializer.h"

#include <typeinfo>

#include "core/Exceptions.h"

namespace Serializer {

void IBinarySerializer::ThrowModelCast(const IDataStruct& made, std::type_index target) {
  throw Shared::InvalidCastException("Unable to cast object of type '" + FullNameOf(typeid(made)) + "' to type '" +
                             FullNameOf(target) + "'.");
}

}  // namespace Serializer
