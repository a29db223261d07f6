/*
 * Turns a session id into its compact block and back, and wraps that block in the tagged messages
 * of the handshake. Building runs from the tag through the block to the optional user bytes.
 * Parsing checks the same parts in the same order and returns the remainder as a segment of the
 * input. The functions share no state, so what a call reports rests on its arguments alone.
 */
#include "net/transport/reconnectable/SessionId.h"

namespace Transport::Reconnectable {

namespace {

void AppendInt32(std::vector<uint8_t>& dst, int32_t value) {
  const uint32_t bits = static_cast<uint32_t>(value);
  // The short forms must be tried from narrowest to widest, since a small value also passes the
  // later tests. So 1 gives 42, 5 gives 4D 05 and 300 gives 4E 2C 01 (hex).
  if (value >= -1 && value <= 1) {
    dst.push_back(static_cast<uint8_t>(0x41 + value));
  } else if (value == static_cast<int8_t>(value)) {
    dst.push_back(0x4D);
    dst.push_back(static_cast<uint8_t>(bits));
  } else if (value == static_cast<int16_t>(value)) {
    dst.push_back(0x4E);
    dst.push_back(static_cast<uint8_t>(bits));
    dst.push_back(static_cast<uint8_t>(bits >> 8));
  } else {
    dst.push_back(0x4F);
    for (int shift = 0; shift < 32; shift += 8) dst.push_back(static_cast<uint8_t>(bits >> shift));
  }
}

// One Int32 element at `pos` of the segment (positions relative to it).
bool ReadInt32(const Shared::ByteArraySegment& data, int32_t& pos, int32_t& value) {
  if (pos >= data.Count()) return false;
  const uint8_t type = data[pos++];
  if ((type >> 4) != 4) return false;
  const int32_t param = type & 15;
  int32_t bytes = 0;
  // Accepts more than AppendInt32 writes: the one-byte form reads as -1 to 11 here, so 0x4C gives
  // 11.
  if (param <= 12) {
    value = param - 1;
    return true;
  }
  bytes = param == 13 ? 1 : (param == 14 ? 2 : 4);
  if (data.Count() - pos < bytes) return false;
  uint32_t bits = 0;
  for (int32_t i = 0; i < bytes; ++i) bits |= static_cast<uint32_t>(data[pos + i]) << (8 * i);
  pos += bytes;
  // The narrow casts restore the sign: 4D FE assembles to 254 and must come back as -2.
  if (bytes == 1) {
    value = static_cast<int8_t>(static_cast<uint8_t>(bits));
  } else if (bytes == 2) {
    value = static_cast<int16_t>(static_cast<uint16_t>(bits));
  } else {
    value = static_cast<int32_t>(bits);
  }
  return true;
}

bool StartsWith(const Shared::ByteArraySegment& data, std::string_view tag) {
  if (!data.IsValid() || data.Count() < static_cast<int32_t>(tag.size())) return false;
  for (size_t i = 0; i < tag.size(); ++i) {
    if (data[static_cast<int32_t>(i)] != static_cast<uint8_t>(tag[i])) return false;
  }
  return true;
}

// An absent tail and an empty one give the same bytes, so the receiver cannot tell them apart.
std::vector<uint8_t> Build(std::string_view tag, const SessionId& id, const std::optional<std::vector<uint8_t>>& tail) {
  std::vector<uint8_t> bytes(tag.begin(), tag.end());
  id.Serialize(bytes);
  if (tail) bytes.insert(bytes.end(), tail->begin(), tail->end());
  return bytes;
}

}  // namespace

std::string SessionId::ToString() const { return "[" + std::to_string(mId) + "." + std::to_string(mGeneration) + "]"; }

void SessionId::Serialize(std::vector<uint8_t>& dst) const {
  const size_t start = dst.size();
  // Holds the place of the length, known only once both elements are written. Measuring from
  // `start` keeps bytes already in `dst`, such as a tag, out of it: id 5, generation 1 gives 04 4D
  // 05 42. The block never exceeds 11 bytes, so the length fits.
  dst.push_back(0);
  AppendInt32(dst, mId);
  AppendInt32(dst, mGeneration);
  dst[start] = static_cast<uint8_t>(dst.size() - start);
}

std::vector<uint8_t> SessionId::Serialize() const {
  std::vector<uint8_t> bytes;
  Serialize(bytes);
  return bytes;
}

bool SessionId::TryDeserialize(SessionId& sessionId, const Shared::ByteArraySegment& data) {
  sessionId = Invalid();
  if (!data.IsValid() || data.Count() == 0) return false;
  int32_t pos = 1;
  int32_t index = 0;
  int32_t generation = 0;
  if (!ReadInt32(data, pos, index) || !ReadInt32(data, pos, generation)) return false;
  sessionId = SessionId(index, generation);
  return true;
}

std::vector<uint8_t> ReconnectableAck::BuildRequest(const SessionId& id,
                                                    const std::optional<std::vector<uint8_t>>& userData) {
  return Build(ReconnectableInfo::AckRequest, id, userData);
}

std::vector<uint8_t> ReconnectableAck::BuildResponse(const SessionId& id,
                                                     const std::optional<std::vector<uint8_t>>& userResponse) {
  return Build(ReconnectableInfo::AckOKResponse, id, userResponse);
}

bool ReconnectableAck::SplitBlock(const Shared::ByteArraySegment& data, std::string_view tag, bool& tagFound,
                                  SessionId& id, Shared::ByteArraySegment& rest) {
  id = SessionId::Invalid();
  rest = Shared::ByteArraySegment();
  tagFound = false;
  if (!StartsWith(data, tag)) return false;
  const Shared::ByteArraySegment tail = data.TrimLeft(static_cast<int32_t>(tag.size()));
  if (tail.Count() < 2) return false;
  // Set only once two bytes follow the tag, so ParseResponse reports a shorter message as WrongTag
  // and a later failure as IncorrectSessionId.
  tagFound = true;
  const int32_t length = tail[0];
  if (length > tail.Count()) return false;
  if (!SessionId::TryDeserialize(id, tail.Sub(0, length))) return false;
  // Skips by the stated length, not by where the elements ended, so extra bytes inside the block
  // are passed over.
  rest = tail.TrimLeft(length);
  return true;
}

bool ReconnectableAck::ParseRequest(const Shared::ByteArraySegment& ackData, SessionId& id,
                                    Shared::ByteArraySegment& userData) {
  bool tagFound = false;
  // An id with a negative index still parses here, unlike in ParseResponse, so the caller has to
  // check IsValid itself.
  return SplitBlock(ackData, ReconnectableInfo::AckRequest, tagFound, id, userData);
}

ReconnectableAck::ResponseResult ReconnectableAck::ParseResponse(const Shared::ByteArraySegment& ackResponse,
                                                                 SessionId& id,
                                                                 Shared::ByteArraySegment& userResponse) {
  bool tagFound = false;
  if (!SplitBlock(ackResponse, ReconnectableInfo::AckOKResponse, tagFound, id, userResponse)) {
    return tagFound ? ResponseResult::IncorrectSessionId : ResponseResult::WrongTag;
  }
  if (!id.IsValid()) return ResponseResult::IncorrectSessionId;
  return ResponseResult::Ok;
}

}  // namespace Transport::Reconnectable
