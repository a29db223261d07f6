/*
 * Builds and takes apart acknowledgement data as nested prefixes. Each append puts its bytes in
 * front, so prefixes come off in the reverse order: adding "A" and then "B" to "x" gives "BAx",
 * and "B" has to be checked before "A". The checking side reports a mismatch through an invalid
 * segment, which a later check passes on as invalid.
 */
#include "net/transport/AckUtils.h"

namespace Transport {

AckUtils::ByteArray AckUtils::AppendPrefix(const ByteArray& ackData, const ByteArray& prefix) {
  ByteArray out;
  out.reserve(prefix.size() + ackData.size());
  out.insert(out.end(), prefix.begin(), prefix.end());
  out.insert(out.end(), ackData.begin(), ackData.end());
  return out;
}

AckUtils::ByteArray AckUtils::AppendPrefix(const ByteArray& ackData, std::string_view prefix) {
  ByteArray out;
  out.reserve(prefix.size() + ackData.size());
  out.insert(out.end(), prefix.begin(), prefix.end());
  out.insert(out.end(), ackData.begin(), ackData.end());
  return out;
}

AckUtils::ByteArray AckUtils::AppendPrefix(const Shared::ByteArraySegment& ackData, std::string_view prefix) {
  ByteArray out(prefix.begin(), prefix.end());
  // An invalid or empty segment adds nothing, so the result is the prefix alone.
  if (ackData.IsValid() && ackData.Count() > 0) {
    const auto* begin = ackData.Array()->data() + ackData.Offset();
    out.insert(out.end(), begin, begin + ackData.Count());
  }
  return out;
}

Shared::ByteArraySegment AckUtils::CheckPrefix(const Shared::ByteArraySegment& ackData, const uint8_t* prefix,
                                               size_t length) {
  // Validity is tested before the array is touched, and the length test keeps the loop below
  // inside the segment.
  if (!ackData.IsValid() || static_cast<size_t>(ackData.Count()) < length) return Shared::ByteArraySegment();
  const uint8_t* data = ackData.Array()->data() + ackData.Offset();
  for (size_t i = 0; i < length; ++i) {
    if (data[i] != prefix[i]) return Shared::ByteArraySegment();
  }
  return ackData.TrimLeft(static_cast<int32_t>(length));
}

Shared::ByteArraySegment AckUtils::CheckPrefix(const Shared::ByteArraySegment& ackData, const ByteArray& prefix) {
  return CheckPrefix(ackData, prefix.data(), prefix.size());
}

Shared::ByteArraySegment AckUtils::CheckPrefix(const Shared::ByteArraySegment& ackData, std::string_view prefix) {
  return CheckPrefix(ackData, reinterpret_cast<const uint8_t*>(prefix.data()), prefix.size());
}

Shared::ByteArraySegment AckUtils::GetPrefix(const Shared::ByteArraySegment& ackData, int32_t length,
                                             Shared::ByteArraySegment& prefix) {
  if (!ackData.IsValid() || length < 0 || ackData.Count() < length) {
    prefix = Shared::ByteArraySegment();
    return Shared::ByteArraySegment();
  }
  // `prefix` must not be the same object as `ackData`: it is overwritten here, before the rest is
  // trimmed from `ackData`.
  prefix = Shared::ByteArraySegment(ackData.Array(), ackData.Offset(), length);
  return ackData.TrimLeft(length);
}

AckUtils::ByteArray AckUtils::AppendGuid(const ByteArray& ackData, const Serializer::Guid& guid) {
  return AppendPrefix(ackData, guid.ToByteArray());
}

Shared::ByteArraySegment AckUtils::GetGuid(const Shared::ByteArraySegment& ackData, Serializer::Guid& guid) {
  Shared::ByteArraySegment prefix;
  Shared::ByteArraySegment rest = GetPrefix(ackData, 16, prefix);
  // The prefix is what tells failure: with exactly 16 bytes the rest holds nothing, yet the GUID
  // is there.
  if (!prefix.IsValid()) {
    guid = Serializer::Guid::Empty();
    return rest;
  }
  const auto* begin = prefix.Array()->data() + prefix.Offset();
  guid = Serializer::Guid::FromBytes(std::vector<uint8_t>(begin, begin + 16));
  return rest;
}

}  // namespace Transport
