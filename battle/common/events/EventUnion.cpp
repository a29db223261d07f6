/*
 * Moves change events through a binary serializer and renders them as text. One tag list generates
 * both the read switch and the name switch. Writing and reading share SerializePayload, and the
 * serializer passed in decides the direction, so tag and payload must keep the same order in
 * WriteTo and ReadFrom.
 */
#include "battle/common/events/EventUnion.h"

#include "core/Exceptions.h"
#include "serializer/binary/IBinarySerializer.h"

namespace Shared::Battle::Common {

// The typed getters call this before their static_cast, which would otherwise treat the object as
// the wrong case class.
void EventUnion::ThrowWrongTag() { throw InvalidOperationException(); }

void EventUnion::WriteTo(Serializer::IBinarySerializer& dst) {
  uint8_t tag = uint8_t(mType);
  dst.Add(tag);
  SerializePayload(dst);
}

EventUnion* EventUnion::ReadFrom(Serializer::IBinarySerializer& src) {
  uint8_t tag = 0;
  src.Add(tag);
  EventUnion* evt = nullptr;
  switch (tag) {
// A read fills a new payload: what a reused case held (text words past
// the new length, which the wire does not carry) must not stay.
#define BATTLE_EVENT_UNION_READ(t, name, payload) \
  case t: {                                       \
    C_##name* c = C_##name::Construct();          \
    c->Value = EventUnionDetail::payload{};       \
    evt = c;                                      \
    break;                                        \
  }
    BATTLE_EVENT_UNION_TAGS(BATTLE_EVENT_UNION_READ)
#undef BATTLE_EVENT_UNION_READ
    default:
      return nullptr;
  }
  // If reading the payload throws, the holder's destructor still releases the event; Detach then
  // passes ownership to the caller.
  EventUnionHolder holder(evt);
  evt->SerializePayload(src);
  return holder.Detach();
}

std::string EventUnion::TagName(EventUnionType type) {
  switch (type) {
    case EventUnionType::Unknown:
      return "Unknown";
#define BATTLE_EVENT_UNION_NAME(t, name, payload) \
  case EventUnionType::name:                      \
    return #name;
      BATTLE_EVENT_UNION_TAGS(BATTLE_EVENT_UNION_NAME)
#undef BATTLE_EVENT_UNION_NAME
  }
  // Reached by values outside the enum: tag 40 gives "40".
  return std::to_string(unsigned(type));
}

std::string EventUnion::ToString() const {
  std::string text;
  switch (mType) {
    case EventUnionType::UnitPosition:
      text = UnitPosition().ToString();
      break;
    case EventUnionType::DispatchPosition:
      text = DispatchPosition().ToString();
      break;
    // Other kinds keep the text empty, as in "UnitHealth:''".
    default:
      break;
  }
  return TagName(mType) + ":'" + text + "'";
}

bool EventUnion::SameAs(const EventUnion& other) const { return PayloadEquals(other); }

}  // namespace Shared::Battle::Common
