#include "serializer/binary/IBinarySerializer.h"

#include <typeinfo>

#include "serializer/binary/SerializerExceptions.h"

namespace Serializer {

void IBinarySerializer::ThrowModelCast(const IDataStruct& made, std::type_index target) {
  throw InvalidCastException("Unable to cast object of type '" + FullNameOf(typeid(made)) + "' to type '" +
                             FullNameOf(target) + "'.");
}

}  // namespace Serializer
