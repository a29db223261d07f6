#pragma once

// Acknowledgement data is built by prefixing: each layer of a chain, on the
// way down, puts its prefix in front of the data of the layer above; on the
// way up each layer checks and strips its own. There are no lengths or
// separators: a prefix is known only by its exact bytes.

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/bytes/ByteArraySegment.h"
#include "serializer/extensions/Guid.h"

namespace Transport {

class AckUtils {
 public:
  using ByteArray = std::vector<uint8_t>;

  // The UTF-8 bytes of the text.
  static ByteArray AckString(std::string_view ack) { return ByteArray(ack.begin(), ack.end()); }
  // A new array: the prefix followed by all of ackData.
  static ByteArray AppendPrefix(const ByteArray& ackData, const ByteArray& prefix);
  static ByteArray AppendPrefix(const ByteArray& ackData, std::string_view prefix);
  static ByteArray AppendPrefix(const Shared::ByteArraySegment& ackData, std::string_view prefix);
  // The data without the prefix, or an invalid segment when it does not
  // begin with it (or is invalid itself).
  static Shared::ByteArraySegment CheckPrefix(const Shared::ByteArraySegment& ackData, const ByteArray& prefix);
  static Shared::ByteArraySegment CheckPrefix(const Shared::ByteArraySegment& ackData, std::string_view prefix);
  // The first `length` bytes into `prefix` and the rest as the result; both
  // invalid when the data is invalid or shorter.
  static Shared::ByteArraySegment GetPrefix(const Shared::ByteArraySegment& ackData, int32_t length,
                                            Shared::ByteArraySegment& prefix);
  // The GUID's 16 bytes in their mixed-endian order in front.
  static ByteArray AppendGuid(const ByteArray& ackData, const Serializer::Guid& guid);
  // The GUID read from the first 16 bytes (all zeros when there are fewer)
  // and the rest.
  static Shared::ByteArraySegment GetGuid(const Shared::ByteArraySegment& ackData, Serializer::Guid& guid);

 private:
  static Shared::ByteArraySegment CheckPrefix(const Shared::ByteArraySegment& ackData, const uint8_t* prefix,
                                              size_t length);
};

}  // namespace Transport
