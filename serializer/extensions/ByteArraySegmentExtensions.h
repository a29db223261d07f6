#pragma once

// A byte-array segment inside a model travels as a byte array of its bytes
// (null for an invalid segment). A segment does not own its bytes, so reading
// takes the model's own storage vector: the bytes read land there and the
// segment is set over the whole of it.

#include <vector>

#include "core/bytes/ByteArraySegment.h"
#include "serializer/binary/IBinarySerializer.h"

namespace Serializer::Extensions {

class ByteArraySegmentExtensions {
 public:
  // Writing sends the segment's bytes as one raw block of its array (no
  // copy). Reading a null array (what an invalid segment is written as)
  // raises Shared::NullReferenceException, leaving field and storage as they were.
  static void AddByteArraySegment(IBinarySerializer& serializer, Shared::ByteArraySegment& value,
                                  std::vector<uint8_t>& storage);
};

}  // namespace Serializer::Extensions
