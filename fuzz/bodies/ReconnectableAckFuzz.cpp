/*
 * Reads the same bytes three ways in turn: as a bare session id block, as a client's request and
 * as a server's response. Whenever a reading succeeds, its values are built into bytes again and
 * read a second time, and both readings must agree. Every check is folded into one flag, so a
 * refused input still passes as long as it was refused properly.
 */
#include "fuzz/bodies/ReconnectableAckFuzz.h"

#include "net/transport/reconnectable/SessionId.h"

namespace Transport::Fuzz {

namespace {

using Reconnectable::ReconnectableAck;
using Reconnectable::SessionId;

// Offsets compare only within one backing array, hence the array check first. The sums are widened
// to 64 bits so that offset plus count cannot overflow. An empty part at the very end passes:
// offset 10, count 0 in a whole of 0 to 10.
bool Inside(const Shared::ByteArraySegment& part, const Shared::ByteArraySegment& whole) {
  return part.IsValid() && part.Array() == whole.Array() && part.Offset() >= whole.Offset() &&
         int64_t(part.Offset()) + part.Count() <= int64_t(whole.Offset()) + whole.Count();
}

std::optional<std::vector<uint8_t>> Bytes(const Shared::ByteArraySegment& segment) { return segment.Clone(); }

}  // namespace

bool ParseAcknowledgements(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  const Shared::ByteArraySegment input(bytes);
  bool ok = true;

  SessionId block;
  if (SessionId::TryDeserialize(block, input)) {
    SessionId again;
    std::vector<uint8_t> canonical = block.Serialize();
    ok = ok && SessionId::TryDeserialize(again, Shared::ByteArraySegment(canonical)) && again == block;
    // The block's first byte states its full length, that byte included.
    ok = ok && canonical.size() == canonical[0];
  } else {
    // A failed read must leave the invalid id behind, not a half-read one.
    ok = ok && block == SessionId::Invalid();
  }

  SessionId id;
  Shared::ByteArraySegment user;
  if (ReconnectableAck::ParseRequest(input, id, user)) {
    ok = ok && Inside(user, input);
    std::vector<uint8_t> rebuilt = ReconnectableAck::BuildRequest(id, Bytes(user));
    SessionId id2;
    Shared::ByteArraySegment user2;
    ok = ok && ReconnectableAck::ParseRequest(Shared::ByteArraySegment(rebuilt), id2, user2) && id2 == id &&
         user2.EqualByContent(user);
  }
  // The variables are reused from the request reading, so they count only after Ok.
  const ReconnectableAck::ResponseResult result = ReconnectableAck::ParseResponse(input, id, user);
  switch (result) {
    case ReconnectableAck::ResponseResult::Ok: {
      ok = ok && id.IsValid() && Inside(user, input);
      std::vector<uint8_t> rebuilt = ReconnectableAck::BuildResponse(id, Bytes(user));
      SessionId id2;
      Shared::ByteArraySegment user2;
      ok = ok && ReconnectableAck::ParseResponse(Shared::ByteArraySegment(rebuilt), id2, user2) ==
                     ReconnectableAck::ResponseResult::Ok &&
           id2 == id && user2.EqualByContent(user);
      break;
    }
    case ReconnectableAck::ResponseResult::WrongTag:
    case ReconnectableAck::ResponseResult::IncorrectSessionId:
      break;
    // Refusals are proper results; a value outside the three is not.
    default:
      ok = false;
  }
  return ok;
}

std::vector<std::vector<uint8_t>> AckSeedInputs() {
  return {
      ReconnectableAck::BuildRequest(SessionId::Invalid(), std::vector<uint8_t>{'k', 'e', 'y'}),
      ReconnectableAck::BuildRequest(SessionId(19999, 70000), std::nullopt),
      ReconnectableAck::BuildResponse(SessionId(0, 1), std::vector<uint8_t>{'o', 'k'}),
      ReconnectableAck::BuildResponse(SessionId(-200, 3), std::nullopt),
  };
}

}  // namespace Transport::Fuzz
