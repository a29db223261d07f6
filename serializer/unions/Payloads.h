#pragma once

// Primitive values wrapped as value records, so that a tagged union can hold
// them as members: each is one element of its own type on the wire.

#include <cstdint>

#include "serializer/binary/IBinarySerializer.h"

namespace Shared::Union {

namespace Detail {
template <class TSelf, class TValue>
struct Payload {
  TValue mValue{};

  constexpr Payload() = default;
  constexpr explicit Payload(TValue value) : mValue(value) {}

  constexpr TValue Value() const { return mValue; }
  constexpr void SetValue(TValue value) { mValue = value; }

  bool Serialize(Serializer::IBinarySerializer& dst) {
    dst.Add(mValue);
    return true;
  }

  friend constexpr bool operator==(const TSelf& l, const TSelf& r) { return l.mValue == r.mValue; }
};
}  // namespace Detail

struct Bool : Detail::Payload<Bool, bool> {
  using Payload::Payload;
};
struct Byte : Detail::Payload<Byte, uint8_t> {
  using Payload::Payload;
};
struct Short : Detail::Payload<Short, int16_t> {
  using Payload::Payload;
};
struct Int : Detail::Payload<Int, int32_t> {
  using Payload::Payload;
};
struct Float : Detail::Payload<Float, float> {
  using Payload::Payload;
};
struct Double : Detail::Payload<Double, double> {
  using Payload::Payload;
};

}  // namespace Shared::Union
