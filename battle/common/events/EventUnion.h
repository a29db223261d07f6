#pragma once

// The change event of one replicated component: a pooled tagged union of
// the 39 payload kinds. Each tag has its own case class with its own
// per-thread pool, holding the payload in Value. On the wire an event is
// its tag byte and the payload, nothing more.
//
// An event has exactly one owner at a time and is released once by its
// last owner (Release() returns it to the pool of the thread that took it).

#include <cstdint>
#include <string>

#include "battle/common/events/AbilitySlotEvents.h"
#include "battle/common/events/ComponentEvents.h"
#include "core/pools/Collectable.h"
#include "core/pools/ObjectPool.h"
#include "serializer/unions/Unions.h"

namespace Serializer {
class IBinarySerializer;
}

namespace Shared::Battle::Common {

namespace EventUnionDetail {
using namespace ComponentEvents;
using Shared::Union::Bool;
using Shared::Union::Byte;
using Shared::Union::Bytes71;
using Shared::Union::Float;
using Shared::Union::Int;
using Shared::Union::Short;
}  // namespace EventUnionDetail

// X(tag, name, payload type), in tag order.
#define BATTLE_EVENT_UNION_TAGS(X)                                                   \
  X(1, UnitPosition, UnitPositionChangeEvent)                                        \
  X(2, UnmovableUnitPosition, UnmovableUnitPositionChangeEvent)                      \
  X(3, DispatchPosition, DispatchPositionChangeEvent)                                \
  X(4, VisualObjectStatus, StatusObjectEvent)                                        \
  X(5, VisualObjectStatusUpdate, StatusUpdateEvent)                                  \
  X(6, VisualObjectFx, FxObjectEvent)                                                \
  X(7, VisualObjectMaterial, MaterialObjectEvent)                                    \
  X(8, VisualObjectCamera, CameraObjectEvent)                                        \
  X(9, VisualObjectButtonsLock, ButtonsLockObjectEvent)                              \
  X(10, VisualObjectToRemove, VisualObjectIdEvent)                                   \
  X(11, UnitResource, UnitResourceChangeEvent)                                       \
  X(12, AbilitySlotConstruct, AbilitySlotConstructEvent)                             \
  X(13, AbilitySlotItemConstruct, AbilitySlotItemConstructEvent)                     \
  X(14, AbilitySlotState, AbilitySlotStateEvent)                                     \
  X(15, AbilitySlotRemove, AbilitySlotRemoveEvent)                                   \
  X(16, AbilitySlotSynonim, AbilitySlotSynonimEvent)                                 \
  X(17, UnitType, Short)                                                             \
  X(18, DispatchProgress, Float)                                                     \
  X(19, EntityCore, Bool)                                                            \
  X(20, UnitSpeed, Float)                                                            \
  X(21, UnitAttackSpeed, Float)                                                      \
  X(22, UnitHealth, UnitHealthEvent)                                                 \
  X(23, DispatchOriginFrom, DispatchOriginChangeEvent)                               \
  X(24, DispatchOriginTo, DispatchOriginChangeEvent)                                 \
  X(25, UnitControl, Byte)                                                           \
  X(26, UnitModel, UnitModelChangeEvent)                                             \
  X(27, UnitShape, UnitShapeChangeEvent)                                             \
  X(28, UnitParamSet, UnitParamSetChangeEvents)                                      \
  X(29, UnitGeneration, Short)                                                       \
  X(30, UnitLevel, Int)                                                              \
  X(31, AggroUpdate, UnitAggroChange)                                                \
  X(32, AggroNewVisibleUnits, UnitAggroIdList)                                       \
  X(33, AggroNewPossibleTargets, UnitAggroIdList)                                    \
  X(34, BattleItemsTmp, Bytes71)                                                     \
  X(35, UnitInternalStateTmp, Bytes71)                                               \
  X(36, UnitSelectedActiveSlot, UnitSelectedActiveSlotEvent)                         \
  X(37, UnitAnimationStateCore, UnitAnimationStateChangeEvent)                       \
  X(38, UnitAnimationStateTmpIdleAnimation, UnitAnimationStateTmpIdleAnimationEvent) \
  X(39, UnitAnimationStateCustomAnimation, UnitAnimationStateCustomAnimationEvent)

template <uint8_t Tag, class TPayload>
class EventUnionCase;

class EventUnion : public Shared::Collectable {
 public:
  static constexpr uint8_t MAX_TAG = 39;

  enum class EventUnionType : uint8_t {
    Unknown = 0,
#define BATTLE_EVENT_UNION_ENUM(tag, name, payload) name = tag,
    BATTLE_EVENT_UNION_TAGS(BATTLE_EVENT_UNION_ENUM)
#undef BATTLE_EVENT_UNION_ENUM
  };

#define BATTLE_EVENT_UNION_CASE(tag, name, payload) \
  using C_##name = EventUnionCase<tag, EventUnionDetail::payload>;
  BATTLE_EVENT_UNION_TAGS(BATTLE_EVENT_UNION_CASE)
#undef BATTLE_EVENT_UNION_CASE

  EventUnionType Type() const { return mType; }

  // The payload of the event's own tag; any other tag raises
  // Shared::InvalidOperationException.
#define BATTLE_EVENT_UNION_GETTER(tag, name, payload) \
  const EventUnionDetail::payload& name() const;      \
  EventUnionDetail::payload& name();
  BATTLE_EVENT_UNION_TAGS(BATTLE_EVENT_UNION_GETTER)
#undef BATTLE_EVENT_UNION_GETTER

  // A case object of the tag from the calling thread's pool, holding a copy
  // of the payload. The caller owns it.
#define BATTLE_EVENT_UNION_CONSTRUCT(tag, name, payload) \
  static EventUnion* Construct##name(const EventUnionDetail::payload& value);
  BATTLE_EVENT_UNION_TAGS(BATTLE_EVENT_UNION_CONSTRUCT)
#undef BATTLE_EVENT_UNION_CONSTRUCT

  // The tag byte, then the payload.
  void WriteTo(Serializer::IBinarySerializer& dst);
  // One event from the calling thread's pools, owned by the caller; none
  // for tag 0 or a tag above 39 (the rest of the input is then left unread).
  static EventUnion* ReadFrom(Serializer::IBinarySerializer& src);

  // The tag's name ("UnitHealth"), or its number.
  static std::string TagName(EventUnionType type);
  // "{tag}:'{payload text}'" where the payload has a text form.
  std::string ToString() const;

  // The payloads of two events of the same tag compare equal.
  bool SameAs(const EventUnion& other) const;

 protected:
  explicit EventUnion(EventUnionType type) : mType(type) {}
  // A pooled case object keeps its payload until it is constructed again.
  void Collect() override {}
  virtual void SerializePayload(Serializer::IBinarySerializer& dst) = 0;
  virtual bool PayloadEquals(const EventUnion& other) const = 0;

 private:
  [[noreturn]] static void ThrowWrongTag();
  template <uint8_t, class>
  friend class EventUnionCase;

  const EventUnionType mType;
};

template <uint8_t Tag, class TPayload>
class EventUnionCase final : public EventUnion {
 public:
  static constexpr EventUnionType TYPE = EventUnionType(Tag);

  TPayload Value{};

  EventUnionCase() : EventUnion(TYPE) {}

  static EventUnionCase* Construct(const TPayload& value) {
    EventUnionCase* evt = Shared::ObjectPool<EventUnionCase>::Allocate();
    evt->Value = value;
    return evt;
  }
  static EventUnionCase* Construct() { return Shared::ObjectPool<EventUnionCase>::Allocate(); }

 protected:
  void SerializePayload(Serializer::IBinarySerializer& dst) override { Value.Serialize(dst); }
  bool PayloadEquals(const EventUnion& other) const override {
    return other.Type() == TYPE && static_cast<const EventUnionCase&>(other).Value == Value;
  }
};

#define BATTLE_EVENT_UNION_GETTER_DEF(tag, name, payload)                                       \
  inline const EventUnionDetail::payload& EventUnion::name() const {                            \
    if (mType != EventUnionType::name) ThrowWrongTag();                                         \
    return static_cast<const C_##name*>(this)->Value;                                           \
  }                                                                                             \
  inline EventUnionDetail::payload& EventUnion::name() {                                        \
    if (mType != EventUnionType::name) ThrowWrongTag();                                         \
    return static_cast<C_##name*>(this)->Value;                                                 \
  }                                                                                             \
  inline EventUnion* EventUnion::Construct##name(const EventUnionDetail::payload& value) {      \
    return C_##name::Construct(value);                                                          \
  }
BATTLE_EVENT_UNION_TAGS(BATTLE_EVENT_UNION_GETTER_DEF)
#undef BATTLE_EVENT_UNION_GETTER_DEF

// Owns one event and releases it when it goes (where an event would be
// released in a finally).
class EventUnionHolder {
 public:
  EventUnionHolder() = default;
  explicit EventUnionHolder(EventUnion* evt) : mEvent(evt) {}
  EventUnionHolder(const EventUnionHolder&) = delete;
  EventUnionHolder& operator=(const EventUnionHolder&) = delete;
  ~EventUnionHolder() { Shared::Collectable::Free(mEvent); }
  EventUnion* Get() const { return mEvent; }
  EventUnion* operator->() const { return mEvent; }
  // Hands the event on.
  EventUnion* Detach() {
    EventUnion* evt = mEvent;
    mEvent = nullptr;
    return evt;
  }

 private:
  EventUnion* mEvent = nullptr;
};

}  // namespace Shared::Battle::Common
