/*
 * Defines the event classes and the narrow interfaces through which listeners read them. Three
 * families share the pooling base: events with a target and an affector, logic events that add
 * ability and status to these, and script events that have neither. An event is built by
 * Construct, raised on the manager, read by listeners and finally reset by Collect for reuse.
 * Hence each field has two places that must agree, its initializer and its class's Collect. Logic
 * events raise themselves through Rise; the other classes have no such method and must be handed
 * to the manager by the code that built them.
 */
#pragma once

// The typed events of a battle tick: a unit was created, took damage, was
// killed, an ability was cast, a player connected or voted, a waypoint was
// reached. Every event is pooled: Construct takes one from the calling
// thread's pool and Release gives it back with every field reset. The
// health-change, kill and lethal-damage events cross to peers, so they
// serialize themselves; the others stay on the peer that raised them.

#include <cstdint>
#include <memory>
#include <string>

#include "battle/common/abilitydata/StatusRecords.h"
#include "battle/common/data/AlgorithmID.h"
#include "battle/common/data/EntityIds.h"
#include "battle/common/descriptions/AbilityData.h"
#include "battle/common/descriptions/BattleTopology.h"
#include "battle/common/geometry/Vector.h"
#include "battle/common/sync/ICause.h"
#include "core/ids/ID.h"
#include "core/pools/Collectable.h"
#include "core/pools/ObjectPool.h"
#include "core/refcount/RefCounting.h"
#include "core/time/Time.h"
#include "serializer/binary/IDataStruct.h"

namespace Shared::Battle::Trusted {

class IEventManager;
// A forward declaration is enough, since this header only passes the manager by reference.
class EventManager;

using StatusFlags = Common::StatusFlags;
class Algorithm;

// How a status stacks: the maximum (0: it does not stack), the current
// count and the four stacking rules.
class IStatusStackableState {
 public:
  virtual ~IStatusStackableState() = default;
  // Held in a byte, so a stack cannot exceed 255.
  virtual uint8_t MaxStackCount() const = 0;
  virtual uint8_t CurStackCount() const = 0;
  virtual bool IsStackable() const = 0;
  virtual bool IsStackRefreshLifeTime() const = 0;
  virtual bool IsStackRemoveBy1() const = 0;
  virtual bool IsStackUniqueStatus() const = 0;
  virtual bool IsStackAlwaysChanged() const = 0;
  virtual bool IsStackFull() const = 0;
  virtual bool IsStackEmpty() const = 0;
};

// A status's description as events carry it: counted by references, and a
// model of the serializer so that it can cross to peers. The statuses of
// the impacts engine implement it.
class IStatusInfo : public virtual Shared::IMultiRef, public Serializer::IDataStruct {
 public:
  // Typed by Algorithm, so it is a different type from the ID<IStatusControl> under which a unit's
  // logic set files its statuses.
  virtual ID<Algorithm> StatusId() const = 0;
  virtual Common::AlgorithmID AlgorithmId() const = 0;
  virtual int32_t SharedStatusId() const = 0;
  virtual uint16_t NameId() const = 0;
  virtual DeltaTime LifeTime() const = 0;
  virtual IStatusStackableState* StackableState() const = 0;
  // At least one bit of the mask is set in the flag word.
  virtual bool HasTags(uint32_t flags) const = 0;
  virtual bool HasTag(StatusFlags flag) const = 0;
};

namespace Events {

using Common::AbilitySlotId;
using Common::AbilitySlotType;
using Common::EntityId;
using Common::PlayerRole;
using CausePtr = std::shared_ptr<const Common::ICause>;

// Tells the concrete class of an event known only as IEvent. The values are explicit and not
// contiguous, jumping from 15 to 55, so a table indexed by them cannot be sized by counting the
// entries.
enum class TEventType : int32_t {
  Creation = 0,
  ChangeHP = 1,
  Killing = 2,
  LethalDamage = 3,
  CastAbility = 4,
  ApplyStatus = 5,
  LevelUp = 6,
  PveDialogEnded = 7,
  PveHighlightEnded = 8,
  PveBattleHelpWindowClosed = 9,
  Ping = 10,
  Surrender = 11,
  Connection = 12,
  AbilitySlotActivate = 13,
  PveWindowState = 14,
  ActiveHeroChange = 15,
  WpReached = 55,
};

using ChangeHPType = Common::ChangeHPType;
using ChangeHPMode = Common::ChangeHPMode;

// The one interface shared by all the events here, including the script events that have no entity
// ids.
class IEvent {
 public:
  virtual ~IEvent() = default;
  virtual TEventType EventType() const = 0;
};

// Separate from IEvent and unrelated to it by inheritance: code holding an IEvent needs a cross
// cast to reach the ids, and for script events that cast finds nothing.
class IBaseEvent {
 public:
  virtual ~IBaseEvent() = default;
  virtual EntityId TargetId() const = 0;
  virtual EntityId AffectorId() const = 0;
  // May be null, so callers must test it; the event keeps ownership.
  virtual const Common::ICause* GetEventCause() const = 0;
  virtual bool IsWorldOwnerInitiated() const = 0;
};

// Common ground of the events about entities. A derived class that adds a field has to reset it in
// Collect and, if the event is to cross to peers, add it to Serialize as well.
class BaseEvent : public Shared::Collectable, public IBaseEvent, public IEvent, public Serializer::IDataStruct {
 public:
  EntityId TargetId() const override { return mTargetId; }
  EntityId AffectorId() const override { return mAffectorId; }
  const Common::ICause* GetEventCause() const override { return nullptr; }
  // A fixed answer that only KillingEvent replaces with a stored flag.
  bool IsWorldOwnerInitiated() const override { return true; }
  // Target id, then affector id.
  bool Serialize(Serializer::IBinarySerializer& dst) override;

 protected:
  BaseEvent() = default;
  // Runs last in the chain of overrides. Factories that set no ids depend on it, since it keeps
  // those of the previous use from showing through.
  void Collect() override {
    mTargetId = EntityId::Invalid;
    mAffectorId = EntityId::Invalid;
  }
  // Takes two ids of the same type, target first. Factories about a single entity pass it twice,
  // so target and affector are then equal.
  void SetIds(EntityId targetId, EntityId affectorId) {
    mTargetId = targetId;
    mAffectorId = affectorId;
  }

  EntityId mTargetId = EntityId::Invalid;
  EntityId mAffectorId = EntityId::Invalid;
};

// Lets a listener read the ability side of an event without knowing its concrete class.
class ILogicEvent {
 public:
  virtual ~ILogicEvent() = default;
  virtual AbilitySlotType SlotType() const = 0;
  virtual AbilitySlotId SlotTypeId() const = 0;
  virtual int32_t AbilityId() const = 0;
  // Null when no status is involved. The pointer is lent without a new reference and must not be
  // used once the event is collected, because the event then releases or deletes the status.
  virtual IStatusInfo* Status() const = 0;
};

// An event that stems from an ability. It holds one reference on its status.
class LogicEvent : public BaseEvent, public ILogicEvent {
 public:
  AbilitySlotType SlotType() const override { return mSlotType; }
  AbilitySlotId SlotTypeId() const override { return mSlotTypeId; }
  int32_t AbilityId() const override { return mAbilityId; }
  IStatusInfo* Status() const override { return mStatus; }
  // Raises the event on the bus as its own class; the bus takes it over.
  virtual void Rise(EventManager& eventManager) = 0;
  // The base fields, ability id, status (a model, none allowed), slot type
  // as a 32-bit integer, slot id as one signed byte.
  bool Serialize(Serializer::IBinarySerializer& dst) override;

 protected:
  // Protected, as the class serves only as a base; the concrete classes below remain constructible
  // for the pool.
  LogicEvent() = default;
  void Collect() override;
  void SetLogic(EntityId targetId, EntityId affectorId, AbilitySlotType slotType, AbilitySlotId slotTypeId,
                int32_t abilityId, IStatusInfo* status);

  // -1 means no ability, and is also what Collect restores.
  int32_t mAbilityId = -1;
  IStatusInfo* mStatus = nullptr;
  // A status read from a peer that no pool made: deleted, not released.
  bool mStatusIsPlain = false;
  AbilitySlotType mSlotType = AbilitySlotType::Invalid;
  AbilitySlotId mSlotTypeId = AbilitySlotId::Invalid;
};

// Inherits Serialize unchanged, so the binary form would hold the two ids and not the generation.
class CreationEvent final : public BaseEvent {
 public:
  static CreationEvent* Construct(EntityId targetId, EntityId affectorId, int16_t generation);
  TEventType EventType() const override { return TEventType::Creation; }
  int16_t Generation = 0;

 protected:
  void Collect() override {
    Generation = 0;
    BaseEvent::Collect();
  }
};

// Its fields are private and set only by Construct, Serialize and Collect, so listeners sharing
// one event cannot alter it through the accessors.
class ChangeHPEvent final : public LogicEvent {
 public:
  static ChangeHPEvent* Construct(EntityId targetId, EntityId affectorId, AbilitySlotType slotType,
                                  AbilitySlotId slotTypeId, int32_t abilityId, IStatusInfo* status, int32_t changeHP,
                                  ChangeHPType changeType, ChangeHPMode changeMode, bool isDamage, bool isCritical,
                                  bool absorbByShield);
  TEventType EventType() const override { return TEventType::ChangeHP; }
  void Rise(EventManager& eventManager) override;
  bool Serialize(Serializer::IBinarySerializer& dst) override;

  int32_t ChangeHP() const { return mChangeHP; }
  bool IsDamage() const { return mIsDamage; }
  bool IsAbsorbByShield() const { return mIsAbsorbByShield; }
  bool IsCritical() const { return mIsCritical; }
  ChangeHPType ChangeType() const { return mChangeType; }
  // Together with the type and the flags this qualifies the amount. Both enums fall back to None
  // in a recycled event.
  ChangeHPMode ChangeMode() const { return mChangeMode; }

 protected:
  void Collect() override;

 private:
  int32_t mChangeHP = 0;
  bool mIsDamage = false;
  bool mIsAbsorbByShield = false;
  bool mIsCritical = false;
  ChangeHPType mChangeType = ChangeHPType::None;
  ChangeHPMode mChangeMode = ChangeHPMode::None;
};

// Has two factories: Construct for a kill with its full ability context, and ConstructFake for one
// that carries only ids and a cause. Listeners tell them apart by IsFake.
class KillingEvent final : public LogicEvent {
 public:
  static KillingEvent* Construct(EntityId targetId, EntityId affectorId, AbilitySlotType slotType,
                                 AbilitySlotId slotTypeId, int32_t abilityId, IStatusInfo* status,
                                 bool isWorldOwnerInitiated, CausePtr cause);
  static KillingEvent* ConstructFake(EntityId targetId, EntityId affectorId, CausePtr cause);
  TEventType EventType() const override { return TEventType::Killing; }
  // Lends the raw pointer, good while the event holds the cause. Code that needs it longer should
  // copy the shared pointer from Cause instead.
  const Common::ICause* GetEventCause() const override { return mCause.get(); }
  const CausePtr& Cause() const { return mCause; }
  // True only where the event was built with the flag set; the same event read from a peer answers
  // false.
  bool IsWorldOwnerInitiated() const override { return mIsWorldOwnerInitiated; }
  bool IsFake() const { return mIsFake; }
  void Rise(EventManager& eventManager) override;
  // The logic fields, the fake flag, the cause (a model, none allowed); the
  // owner flag stays behind and reads as false.
  bool Serialize(Serializer::IBinarySerializer& dst) override;

 protected:
  void Collect() override;

 private:
  bool mIsFake = false;
  // Points to a const cause because it may be shared with other holders. May be null.
  CausePtr mCause;
  bool mIsWorldOwnerInitiated = false;
};

// Adds no data, so it takes both Collect and Serialize from LogicEvent; only the type value and
// the raised class set it apart.
class LethalDamageEvent final : public LogicEvent {
 public:
  static LethalDamageEvent* Construct(EntityId targetId, EntityId affectorId, AbilitySlotType slotType,
                                      AbilitySlotId slotTypeId, int32_t abilityId, IStatusInfo* status);
  TEventType EventType() const override { return TEventType::LethalDamage; }
  void Rise(EventManager& eventManager) override;
};

// Never carries a status, and its target is the caster itself.
class CastAbilityEvent final : public LogicEvent {
 public:
  static CastAbilityEvent* Construct(EntityId affectorId, AbilitySlotType slotType, AbilitySlotId slotTypeId,
                                     int32_t abilityId);
  TEventType EventType() const override { return TEventType::CastAbility; }
  void Rise(EventManager& eventManager) override;
};

// The status may be null as far as this class is concerned, so the queries below test for it.
class ApplyStatusEvent final : public LogicEvent {
 public:
  static ApplyStatusEvent* Construct(EntityId targetId, EntityId affectorId, AbilitySlotType slotType,
                                     AbilitySlotId slotTypeId, int32_t abilityId, IStatusInfo* status);
  TEventType EventType() const override { return TEventType::ApplyStatus; }
  void Rise(EventManager& eventManager) override;
  // Asks the live status rather than a stored copy, so the answer is meaningful only until the
  // event is collected. Without a status it is false.
  bool IsNoAggro() const { return mStatus != nullptr && mStatus->HasTag(StatusFlags::NoAggro); }
  // An alias at present: a status counts as a service status exactly when it has the NoAggro tag.
  bool IsServiceStatus() const { return IsNoAggro(); }
};

// Built like CastAbilityEvent, with one entity as target and affector and no status, but reported
// under its own type so that listeners can treat the two apart.
class AbilitySlotActivateEvent final : public LogicEvent {
 public:
  static AbilitySlotActivateEvent* Construct(EntityId affectorId, AbilitySlotType slotType, AbilitySlotId slotTypeId,
                                             int32_t abilityId);
  TEventType EventType() const override { return TEventType::AbilitySlotActivate; }
  void Rise(EventManager& eventManager) override;
};

// Target and affector are both the entity that levelled up.
class LevelUpEvent final : public BaseEvent {
 public:
  static LevelUpEvent* Construct(EntityId affectorId, int32_t level);
  TEventType EventType() const override { return TEventType::LevelUp; }
  // Reads 0 in a recycled event until Construct stores the new level.
  int32_t Level = 0;

 protected:
  void Collect() override {
    Level = 0;
    BaseEvent::Collect();
  }
};

class PingEvent final : public BaseEvent {
 public:
  static PingEvent* Construct(EntityId affectorId, Geom2d::Vector point);
  TEventType EventType() const override { return TEventType::Ping; }
  Geom2d::Vector Point = Geom2d::Vector::Zero;

 protected:
  void Collect() override {
    Point = Geom2d::Vector::Zero;
    BaseEvent::Collect();
  }
};

// Identified by role alone; TargetId and AffectorId answer Invalid.
class SurrenderVotingEvent final : public BaseEvent {
 public:
  static SurrenderVotingEvent* Construct(PlayerRole role, bool vote);
  TEventType EventType() const override { return TEventType::Surrender; }
  bool Vote = false;
  PlayerRole Role = PlayerRole::InvalidRole;

 protected:
  void Collect() override {
    Vote = false;
    Role = PlayerRole::InvalidRole;
    BaseEvent::Collect();
  }
};

// Concerns a player rather than a unit, so only the role is filled and the entity ids stay
// invalid. One class covers both directions: true for connected, false for lost.
class PlayerConnectionEvent final : public BaseEvent {
 public:
  static PlayerConnectionEvent* Construct(PlayerRole role, bool connected);
  TEventType EventType() const override { return TEventType::Connection; }
  bool Connected = false;
  PlayerRole Role = PlayerRole::InvalidRole;

 protected:
  void Collect() override {
    Connected = false;
    Role = PlayerRole::InvalidRole;
    BaseEvent::Collect();
  }
};

// Needs no Collect of its own, since the ids are its only content. The affector id given to
// Construct is stored as target too.
class ActiveHeroChangeEvent final : public BaseEvent {
 public:
  static ActiveHeroChangeEvent* Construct(EntityId affectorId);
  TEventType EventType() const override { return TEventType::ActiveHeroChange; }
};

class WpReachedEvent final : public BaseEvent {
 public:
  static WpReachedEvent* Construct(EntityId targetId, int32_t wpIndex);
  TEventType EventType() const override { return TEventType::WpReached; }
  // Starts at -1 rather than 0, because 0 could be mistaken for a real waypoint index.
  int32_t WpIndex = -1;

 protected:
  void Collect() override {
    WpIndex = -1;
    BaseEvent::Collect();
  }
};

// The events of the PvE script's windows, dialogs and highlights.
class PveTextEvent : public Shared::Collectable, public IEvent {
 public:
  // Returns a reference into the pooled event, so a listener that keeps the text must copy it
  // before the event is collected.
  const std::string& Text() const { return mText; }

 protected:
  // There is no further base part to reset: this family has no entity ids and does not go through
  // BaseEvent.
  void Collect() override { mText.clear(); }
  std::string mText;
};

// Shares its storage with the two classes after it; the concrete type alone says what kind of id
// the text is.
class PveDialogEndedEvent final : public PveTextEvent {
 public:
  static PveDialogEndedEvent* Construct(std::string dialogId);
  TEventType EventType() const override { return TEventType::PveDialogEnded; }
  // A method despite its field-like name, returning the same string as Text.
  const std::string& mDialogId() const { return mText; }
};

class PveHighlightEndedEvent final : public PveTextEvent {
 public:
  static PveHighlightEndedEvent* Construct(std::string highlightId);
  TEventType EventType() const override { return TEventType::PveHighlightEnded; }
  const std::string& mHighlightId() const { return mText; }
};

class PveBattleHelpWindowHiddenEvent final : public PveTextEvent {
 public:
  static PveBattleHelpWindowHiddenEvent* Construct(std::string windowId);
  // The type value says Closed where the class says Hidden; both stand for this one event.
  TEventType EventType() const override { return TEventType::PveBattleHelpWindowClosed; }
  const std::string& mWindowId() const { return mText; }
};

// Stands apart from the text events because it is keyed by a number and covers opening and closing
// in one class through the flag. Its fields are public and can be changed by whoever holds the
// event.
class PveWindowStateEvent final : public Shared::Collectable, public IEvent {
 public:
  static PveWindowStateEvent* Construct(int32_t windowID, bool isOpen, int32_t param);
  TEventType EventType() const override { return TEventType::PveWindowState; }
  int32_t mWindowID = 0;
  bool mIsOpen = false;
  int32_t mParam = 0;

 protected:
  // Resets to 0, false and 0, the same values as the initializers, so a recycled event equals a
  // new one.
  void Collect() override {
    mWindowID = 0;
    mIsOpen = false;
    mParam = 0;
  }
};

}  // namespace Events
}  // namespace Shared::Battle::Trusted
