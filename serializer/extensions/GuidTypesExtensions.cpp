#include "serializer/extensions/GuidTypesExtensions.h"

#include "serializer/binary/SerializerExceptions.h"

namespace Serializer::Extensions {

void GuidTypesExtensions::AddGuid(IBinarySerializer& serializer, Guid& v) {
  std::optional<std::vector<uint8_t>> bytes = v.ToByteArray();
  serializer.Add(bytes);
  if (!serializer.isReader()) return;
  if (!bytes) throw ArgumentNullException("b");
  v = Guid::FromBytes(*bytes);
}

}  // namespace Serializer::Extensions
