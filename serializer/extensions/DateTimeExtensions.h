#pragma once

// Date-times inside models: the 100-ns ticks as a signed 64-bit integer, then
// the kind (0 unspecified, 1 UTC, 2 local) as a signed 32-bit integer.

#include "core/time/DateTime.h"
#include "serializer/binary/IBinarySerializer.h"

namespace Serializer::Extensions {

class DateTimeExtensions {
 public:
  // Reading ticks outside 0 .. 9999-12-31 raises Shared::ArgumentOutOfRangeException,
  // a kind other than 0, 1, 2 Shared::ArgumentException; the field then keeps its value.
  static void AddDateTime(IBinarySerializer& serializer, Shared::DateTime& value);

  static void WriteDateTime(IBinarySerializer& serializer, const Shared::DateTime& value);
  static Shared::DateTime ReadDateTime(IBinarySerializer& serializer);
};

}  // namespace Serializer::Extensions
