#pragma once

// The number of one logical delivery of the reliable and reconnectable
// layers: 16 bits on a circle. Numbering starts after 0 and skips 0 and
// 65535 when it wraps, so ids this system hands out run 1 .. 65534.

#include <cstdint>
#include <functional>
#include <string>

#include "serializer/binary/IBinarySerializer.h"

namespace Transport {
namespace Abstractions {

struct DeliveryId {
  static constexpr uint16_t mRange = 65535;
  static constexpr uint16_t mHalfRange = 32767;

  uint16_t mId = 0;

  constexpr DeliveryId() = default;
  constexpr explicit DeliveryId(uint16_t id) : mId(id) {}

  static constexpr DeliveryId Zero() { return DeliveryId(0); }

  constexpr uint16_t Id() const { return mId; }
  // (id + 1) mod 65535, with 0 replaced by 1.
  constexpr DeliveryId Next() const {
    const uint32_t next = (static_cast<uint32_t>(mId) + 1u) % mRange;
    return DeliveryId(static_cast<uint16_t>(next == 0 ? 1u : next));
  }

  // Order on the circle: meaningful among ids within half the range of
  // each other, which is all the layers ever compare.
  constexpr int32_t CompareTo(const DeliveryId& other) const {
    const uint16_t a = mId;
    const uint16_t b = other.mId;
    if (a == b) return 0;
    if (a < b) return b - a <= mHalfRange ? -1 : 1;
    return a - b <= mHalfRange ? 1 : -1;
  }

  constexpr bool operator==(const DeliveryId&) const = default;
  int32_t GetHashCode() const { return mId; }
  std::string ToString() const { return std::to_string(mId); }

  bool Serialize(Serializer::IBinarySerializer& serializer) {
    serializer.Add(mId);
    return true;
  }
};

}  // namespace Abstractions

using Abstractions::DeliveryId;

}  // namespace Transport

template <>
struct std::hash<Transport::Abstractions::DeliveryId> {
  size_t operator()(const Transport::Abstractions::DeliveryId& id) const noexcept { return id.mId; }
};
