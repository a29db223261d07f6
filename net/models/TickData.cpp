/*
 * Serializes the battle and connection models, and builds and splits the raw frame. Each Serialize
 * runs in both directions: the same calls fill the fields from a reader or send them to a writer,
 * so their order is the wire layout. The frame type bypasses the serializer and handles its bytes
 * directly.
 */
#include "net/models/TickData.h"

#include "core/text/Utf16.h"
#include "core/time/DateTimeProviders.h"
#include "serializer/binary/IBinarySerializer.h"
#include "serializer/extensions/EnumTypesExtensions.h"
#include "serializer/extensions/IdTypesExtensions.h"
#include "serializer/extensions/TimeExtensions.h"

namespace Shared::Protocol {

using Serializer::IBinarySerializer;

bool TrustedLogicTickData::Serialize(IBinarySerializer& dst) {
  dst.Add(mProtocolVersion);
  Serializer::Extensions::IdTypesExtensions::AddId(dst, mTickId);
  Serializer::Extensions::TimeExtensions::AddTime(dst, mServerTime);
  Serializer::Extensions::TimeExtensions::AddTime(dst, mGameTime);
  // The result is held until the end because the instant still follows the messages on the wire.
  const bool ok = dst.Add(mMessages);
  if (dst.isReader()) {
    int64_t ticks = 0;
    dst.Add(ticks);
    mSerializingTime = DateTime(ticks);
  } else {
    mSerializingTime = HighResDateTime::UtcNow();
    int64_t ticks = mSerializingTime.Ticks();
    dst.Add(ticks);
  }
  return ok;
}

bool MessageWrapper::Serialize(IBinarySerializer& dst) {
  Serializer::Extensions::EnumTypesExtensions::AddEnumByte(dst, mType);
  return dst.Add(mData);
}

bool BattleLoadingProgress::Serialize(IBinarySerializer& dst) {
  mRole.Serialize(dst);
  dst.Add(mProgress);
  return true;
}

bool BattleOverallLoadingProgress::BattleProgressPair::Serialize(IBinarySerializer& dst) {
  Role.Serialize(dst);
  dst.Add(Progress);
  return true;
}

bool BattleOverallLoadingProgress::Serialize(IBinarySerializer& dst) { return dst.Add(ProgressPairs); }

bool SystemMessage::Serialize(IBinarySerializer& dst) {
  dst.Add(sender);
  Serializer::Extensions::EnumTypesExtensions::AddEnumByte(dst, type);
  return dst.Add(data);
}

std::unique_ptr<CloseConnection> CloseConnection::create(CloseConnectionReason reason,
                                                         std::optional<std::string> desc) {
  auto close = std::make_unique<CloseConnection>();
  close->_reason = reason;
  close->desc = std::move(desc);
  return close;
}

bool CloseConnection::Serialize(IBinarySerializer& dst) {
  Serializer::Extensions::EnumTypesExtensions::AddEnumByte(dst, _reason);
  dst.Add(desc);
  return true;
}

namespace {

// Testing single UTF-16 units is enough, because every code point listed here fits in one unit and
// none is a surrogate.
bool IsWhiteSpace(char32_t c) {
  return c == U' ' || (c >= U'\t' && c <= U'\r') || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

// Two indexes close in on the text and only measure it; command itself keeps its white space. Two
// spaces, "abc" and one space give begin 2, end 5, length 3. Length counts UTF-16 units, so an
// emoji outside the basic plane takes two.
bool CheatData::validate() const {
  if (!command) return false;
  const std::u16string text = Utf16::FromUtf8(*command);
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsWhiteSpace(text[begin])) ++begin;
  while (end > begin && IsWhiteSpace(text[end - 1])) --end;
  const size_t length = end - begin;
  return length >= 1 && length <= size_t(MAX_LENGTH);
}

bool CheatData::Serialize(IBinarySerializer& dst) {
  dst.Add(command);
  return true;
}

ClientServerMessage ClientServerMessage::create(Type type, std::optional<std::vector<uint8_t>> payload) {
  ClientServerMessage message;
  message.mType = type;
  std::vector<uint8_t> frame;
  frame.reserve(1 + (payload ? payload->size() : 0));
  frame.push_back(uint8_t(type));
  if (payload) frame.insert(frame.end(), payload->begin(), payload->end());
  // Moved only after the copy into the frame, which would otherwise lose the payload bytes.
  message.mPayload = std::move(payload);
  message.mData = std::move(frame);
  return message;
}

ClientServerMessage ClientServerMessage::FromBytes(const ByteArraySegment& dataBytes) {
  ClientServerMessage message;
  // An invalid segment leaves the data null, while a valid empty one gives present but empty data;
  // both keep type Unknown.
  if (!dataBytes.IsValid()) return message;
  const int32_t count = dataBytes.Count();
  const uint8_t* bytes = dataBytes.Array()->data() + dataBytes.Offset();
  if (count >= 1) message.mType = Type(bytes[0]);
  // Bytes 2, 5, 6 give DataMessage with payload 5, 6. A lone type byte leaves the payload null, so
  // an empty payload given to create reads back as null.
  if (count >= 2) message.mPayload.emplace(bytes + 1, bytes + count);
  message.mData.emplace(bytes, bytes + count);
  return message;
}

}  // namespace Shared::Protocol
