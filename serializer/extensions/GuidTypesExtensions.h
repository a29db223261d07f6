#pragma once

#include "serializer/binary/IBinarySerializer.h"
#include "serializer/extensions/Guid.h"

namespace Serializer::Extensions {

class GuidTypesExtensions {
 public:
  // One byte array of 16 (prefix 11, then the bytes of Guid::ToByteArray).
  // On the element buffer the bytes are a plain Array element over a copy
  // the buffer keeps, since they do not outlive the call.
  // Reading a null array raises Shared::ArgumentNullException, an array of another
  // length Shared::ArgumentException; the field then keeps its value.
  static void AddGuid(IBinarySerializer& serializer, Guid& v);
};

}  // namespace Serializer::Extensions
