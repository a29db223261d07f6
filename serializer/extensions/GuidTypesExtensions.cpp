#include "serializer/extensions/GuidTypesExtensions.h"

#include "core/Exceptions.h"

namespace Serializer::Extensions {

void GuidTypesExtensions::AddGuid(IBinarySerializer& serializer, Guid& v) {
  std::optional<std::vector<uint8_t>> bytes = v.ToByteArray();
  if (!serializer.isReader()) {
    // The bytes are a temporary: they go out as a block that the back end
    // copies (the element buffer keeps no pointer to it).
    serializer.AddRawBlock(RawBlock::Copy(bytes->data(), int32_t(bytes->size())));
    return;
  }
  serializer.Add(bytes);
  if (!bytes) throw Shared::ArgumentNullException("b");
  v = Guid::FromBytes(*bytes);
}

}  // namespace Serializer::Extensions
