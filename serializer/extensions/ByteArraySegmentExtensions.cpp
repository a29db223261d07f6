/*
 * Writes a segment as a block of its array, and reads it back into caller-owned storage that the
 * segment then covers.
 */
#include "serializer/extensions/ByteArraySegmentExtensions.h"

#include <optional>

#include "core/Exceptions.h"

namespace Serializer::Extensions {

void ByteArraySegmentExtensions::AddByteArraySegment(IBinarySerializer& serializer, Shared::ByteArraySegment& value,
                                                     std::vector<uint8_t>& storage) {
  if (serializer.isReader()) {
    std::optional<std::vector<uint8_t>> bytes;
    serializer.Add(bytes);
    if (!bytes) throw Shared::NullReferenceException("A null byte array cannot be read as a byte array segment");
    // Storage is filled before the segment is set over it; changing or destroying that vector
    // later affects the segment too.
    storage = std::move(*bytes);
    value = Shared::ByteArraySegment(storage);
    return;
  }
  if (!value.IsValid()) {
    // An empty optional is what goes out as the null array.
    std::optional<std::vector<uint8_t>> none;
    serializer.Add(none);
    return;
  }
  serializer.AddRawBlock(RawBlock::Of(*value.Array(), value.Offset(), value.Count()));
}

}  // namespace Serializer::Extensions
