#pragma once

// Messages of the unacknowledged transports: an id and a counted byte array.

#include <cstdint>
#include <functional>
#include <string>

#include "core/bytes/ByteArraySegment.h"

namespace Transport {

struct MessageId {
  uint32_t Id = 0;

  static constexpr MessageId Void() { return MessageId{0}; }

  bool operator==(const MessageId&) const = default;
  int32_t GetHashCode() const { return static_cast<int32_t>(Id); }
  std::string ToString() const { return std::to_string(Id); }
};

// Hands out 1, 2, ... and after 4294967295 comes 0 again. One thread only.
class MessageIdSource {
 public:
  MessageId GenNext() {
    mLastId.Id += 1u;
    return mLastId;
  }

 private:
  MessageId mLastId{};
};

// A plain value: copying adds no reference. Whoever holds a message owns one
// reference of Data and gives it up with Release.
struct Message {
  MessageId Id{};
  Shared::IMultiRefByteArray* Data = nullptr;

  // Drops the reference of Data and clears it: a second call does nothing.
  void Release() {
    if (Shared::IMultiRefByteArray* data = Data) {
      Data = nullptr;
      data->Release();
    }
  }
  // The same id with one more reference of Data.
  Message Acquire() const {
    if (Data != nullptr) Data->AddRef();
    return Message{Id, Data};
  }
};

}  // namespace Transport

template <>
struct std::hash<Transport::MessageId> {
  size_t operator()(const Transport::MessageId& id) const noexcept { return id.Id; }
};
