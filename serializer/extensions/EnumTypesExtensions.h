#pragma once

// Enumerations inside models, through the same one call that writes or
// reads: the value as an integer of the wire's width (one byte or an Int32),
// replaced on a reader by the value read. The width must hold every value of
// the enumeration's own type, which the compiler checks: an enumeration
// wider than its wire form fails to build instead of losing bits, unless the
// record says so with AddEnumNarrowed.

#include <cstdint>
#include <type_traits>

#include "serializer/binary/IBinarySerializer.h"

namespace Serializer::Extensions {

class EnumTypesExtensions {
 public:
  // As the integer type Raw.
  template <class Raw, class E>
    requires std::is_enum_v<E> && std::is_integral_v<Raw>
  static void AddEnumAs(IBinarySerializer& serializer, E& value) {
    static_assert(sizeof(Raw) >= sizeof(std::underlying_type_t<E>),
                  "the wire form is narrower than the enumeration's type");
    Raw raw = static_cast<Raw>(value);
    serializer.Add(raw);
    value = static_cast<E>(raw);
  }

  // As the integer type Raw, narrower than the enumeration's type: for a
  // record whose wire form is narrower than its type (every value of the
  // type the record uses fits Raw).
  template <class Raw, class E>
    requires std::is_enum_v<E> && std::is_integral_v<Raw>
  static void AddEnumNarrowed(IBinarySerializer& serializer, E& value) {
    static_assert(sizeof(Raw) < sizeof(std::underlying_type_t<E>), "the wire form holds the type: use AddEnumAs");
    Raw raw = static_cast<Raw>(value);
    serializer.Add(raw);
    value = static_cast<E>(raw);
  }

  // One unsigned byte.
  template <class E>
    requires std::is_enum_v<E>
  static void AddEnumByte(IBinarySerializer& serializer, E& value) {
    AddEnumAs<uint8_t>(serializer, value);
  }

  // An Int32.
  template <class E>
    requires std::is_enum_v<E>
  static void AddEnumInt(IBinarySerializer& serializer, E& value) {
    AddEnumAs<int32_t>(serializer, value);
  }
};

}  // namespace Serializer::Extensions
