/*
 * Defines the records that carry changed state of units, dispatches and visual objects, with
 * memberwise equality. A sender fills a record and writes it with Serialize; a receiver runs the
 * same method on its own record to get the values back. Payloads of added visual objects share one
 * head by composition: it is a member named Base, not a base class, and comes first in their
 * bytes. The payloads carry no tag of their own kind, so a reader must already know which type to
 * read.
 */
#pragma once

// The payloads of the component change events: small value records, each
// written and read by one symmetric Serialize. The five ability-slot
// payloads live in AbilitySlotEvents.h.

#include <cstdint>
#include <optional>
#include <string>

#include "battle/common/data/ResourceID.h"
#include "battle/common/data/EntityIds.h"
#include "battle/common/descriptions/AbilityData.h"
#include "battle/common/geometry/Vector.h"
#include "battle/common/data/UniversalTarget.h"
#include "battle/common/data/UnitResourcesType.h"
#include "core/time/Time.h"
#include "serializer/unions/Unions.h"

namespace Serializer {
// A declaration is enough, since the inline bodies here pass the reference on without calling the
// serializer.
class IBinarySerializer;
}

namespace Shared::Battle::Common {

// The numbers are what travels, so existing ones must stay as they are. A new value needs a case
// in ToString too.
enum class MoveCollisionType : uint8_t { WithCollisions = 0, IgnoreCollisions = 1, Teleport = 2 };
// Packed into two bits by UnitParamSetChangeEvents, which leaves room for a single further value,
// 3.
enum class AbilityCastType : uint8_t { None = 0, SimpleCasting = 1, Channeling = 2 };
// _COUNT is the number of states, not a state, and has to grow with a new one.
enum class AnimState : uint8_t { Idle = 0, TmpCustomIdle = 1, Run = 2, WeakAnim = 3, StrongAnim = 4, CustomAnim = 5, _COUNT = 6 };

// Returns a string literal, so the caller has nothing to free.
const char* ToString(MoveCollisionType type);

}  // namespace Shared::Battle::Common

namespace Shared::Battle::Common::ComponentEvents {

struct UnitPositionChangeEvent {
  Geom2d::Vector Position;
  Geom2d::Rotation Direction;
  float ExternalMovePercentage = 0.0f;
  bool DropOldPosition = false;
  // The member bears the name of its type, hence the Common:: in front of the type here and in the
  // log text's argument pack.
  Common::MoveCollisionType MoveCollisionType = Common::MoveCollisionType::WithCollisions;

  bool Serialize(Serializer::IBinarySerializer& dst);
  // "drop:{0}; pos:{1}; dir:{2}; ext:{3}; type:{4}"
  std::string ToString() const;
  bool operator==(const UnitPositionChangeEvent&) const = default;
};

// Position and direction alone, without move percentage, drop flag or collision type. Its bytes
// have the same form as the start of UnitPositionChangeEvent's.
struct UnmovableUnitPositionChangeEvent {
  Geom2d::Vector Position;
  Geom2d::Rotation Direction;

  bool Serialize(Serializer::IBinarySerializer& dst);
  bool operator==(const UnmovableUnitPositionChangeEvent&) const = default;
};

// Sends a Delta where the unit events send a Position, with IsParametric ahead of it on the wire.
struct DispatchPositionChangeEvent {
  bool IsParametric = false;
  Geom2d::Vector Delta;
  Geom2d::Rotation Direction;

  bool Serialize(Serializer::IBinarySerializer& dst);
  // "IsParametric={0}; Delta={1}; Direction={2}"
  std::string ToString() const;
  bool operator==(const DispatchPositionChangeEvent&) const = default;
};

// The common head of the payloads of an added visual object.
struct BaseVisualObjectEvent {
  // Invalid until filled in; Serialize passes the ids on without checking them.
  VisualObjectId Id = VisualObjectId::Invalid;
  EntityId CasterId = EntityId::Invalid;
  EntityId OwnerId = EntityId::Invalid;
  // Compact (IDDataExtentions).
  ResourceID ResourceId;

  bool Serialize(Serializer::IBinarySerializer& dst);
  bool operator==(const BaseVisualObjectEvent&) const = default;
};

// The full form of a status, with the common head and MaxCount. StatusUpdateEvent carries just the
// id, time and count.
struct StatusObjectEvent {
  BaseVisualObjectEvent Base;
  Time TimeToLive;
  uint8_t Count = 0;
  uint8_t MaxCount = 0;

  bool Serialize(Serializer::IBinarySerializer& dst);
  bool operator==(const StatusObjectEvent&) const = default;
};

// Has neither MaxCount nor caster, owner and resource, so a receiver must get those elsewhere, for
// instance from a StatusObjectEvent with the same id.
struct StatusUpdateEvent {
  VisualObjectId Id = VisualObjectId::Invalid;
  Time TimeToLive;
  uint8_t Count = 0;

  bool Serialize(Serializer::IBinarySerializer& dst);
  bool operator==(const StatusUpdateEvent&) const = default;
};

struct FxObjectEvent {
  BaseVisualObjectEvent Base;
  Geom2d::Rotation DirectionToCaster;

  bool Serialize(Serializer::IBinarySerializer& dst);
  bool operator==(const FxObjectEvent&) const = default;
};

// Adds nothing to the head, and neither do the next two payloads. Their bytes have the same form,
// so the separate types are what tells the kinds apart in code.
struct MaterialObjectEvent {
  BaseVisualObjectEvent Base;
  bool Serialize(Serializer::IBinarySerializer& dst) { return Base.Serialize(dst); }
  bool operator==(const MaterialObjectEvent&) const = default;
};

struct CameraObjectEvent {
  BaseVisualObjectEvent Base;
  bool Serialize(Serializer::IBinarySerializer& dst) { return Base.Serialize(dst); }
  bool operator==(const CameraObjectEvent&) const = default;
};

struct ButtonsLockObjectEvent {
  BaseVisualObjectEvent Base;
  bool Serialize(Serializer::IBinarySerializer& dst) { return Base.Serialize(dst); }
  bool operator==(const ButtonsLockObjectEvent&) const = default;
};

// Names a visual object by its id alone, for events that need no further data about it.
struct VisualObjectIdEvent {
  VisualObjectId Id = VisualObjectId::Invalid;

  bool Serialize(Serializer::IBinarySerializer& dst);
  bool operator==(const VisualObjectIdEvent&) const = default;
};

struct UnitResourceChangeEvent {
  UnitResourcesType ResourceType = UnitResourcesType::Unknown;
  // Signed, and passed on as given, without a range check.
  int32_t Quantity = 0;

  bool Serialize(Serializer::IBinarySerializer& dst);
  bool operator==(const UnitResourceChangeEvent&) const = default;
};

// The three numbers are sent as given; keeping Health within MaxHealth is up to the code that
// fills them.
struct UnitHealthEvent {
  int32_t Health = 0;
  int32_t MaxHealth = 0;
  int32_t Shield = 0;

  bool Serialize(Serializer::IBinarySerializer& dst);
  bool operator==(const UnitHealthEvent&) const = default;
};

struct DispatchOriginChangeEvent {
  UniversalTarget Origin;

  // Both the format and the returned result are those of UniversalTarget.
  bool Serialize(Serializer::IBinarySerializer& dst) { return Origin.Serialize(dst); }
  bool operator==(const DispatchOriginChangeEvent&) const = default;
};

struct UnitModelChangeEvent {
  float VisibilityRadius = 0.0f;
  // A 16-bit number, not a text or a pointer; like SkinId, it has to fit that width before it gets
  // here.
  int16_t Description = 0;
  int16_t SkinId = 0;

  bool Serialize(Serializer::IBinarySerializer& dst);
  bool operator==(const UnitModelChangeEvent&) const = default;
};

struct UnitShapeChangeEvent {
  ShapeStateType ShapeState = ShapeStateType::Base;

  bool Serialize(Serializer::IBinarySerializer& dst);
  bool operator==(const UnitShapeChangeEvent&) const = default;
};

// The unit parameter set in its compact form: a 16-bit word of the low 13
// flags, an "upper flags follow" bit and the cast type, the upper flags
// byte when announced, then only the times whose flag or cast type is set.
struct UnitParamSetChangeEvents {
  // Bits 0-12 travel in the word and bits 13-20 in the extra byte, so the format carries 21 flags.
  uint32_t Flags = 0;
  // Sent when IN_THE_SKY_BIT is set in Flags; otherwise the receiver gets zero. To pass on one of
  // these times, set its bit (for CastingTillTime, a CastingType other than None) as well as the
  // field.
  Time InTheSkyTillTime;
  Time CastingTillTime;
  Time SelfMoveReadiness;
  Time NoCastTillTime;
  Time NoAttackTillTime;
  AbilityCastType CastingType = AbilityCastType::None;

  // Bit positions, not masks: NO_CAST_BIT stands for 1 << 2 = 4 in Flags.
  static constexpr uint8_t NO_SELF_MOVE_BIT = 0;
  static constexpr uint8_t NO_CAST_BIT = 2;
  static constexpr uint8_t NO_ATTACK_BIT = 3;
  // Lies above bit 12, so setting it adds the upper flags byte to the message.
  static constexpr uint8_t IN_THE_SKY_BIT = 14;

  // Not const for a writer either: Flags and CastingType are set again from the packed word.
  bool Serialize(Serializer::IBinarySerializer& dst);
  bool operator==(const UnitParamSetChangeEvents&) const = default;
};

struct UnitAggroChange {
  EntityId CurrentTarget = EntityId::Invalid;
  float Radius = 0.0f;
  bool ClearVisibleUnits = false;
  bool ClearPossibleTargets = false;

  bool Serialize(Serializer::IBinarySerializer& dst);
  bool operator==(const UnitAggroChange&) const = default;
};

// At most six ids: the count byte, then the ids. A count above six in the
// input raises Shared::InvalidDataException.
struct UnitAggroIdList {
  // Its length becomes the count byte, and items beyond the length aren't sent.
  Shared::Union::Array6<EntityId> Units;

  bool Serialize(Serializer::IBinarySerializer& dst);
  bool operator==(const UnitAggroIdList&) const = default;
};

// One signed 32-bit value: bits 0-3 the slot type id, 4-7 the stored slot
// type id, 8-15 the weapon id.
struct UnitSelectedActiveSlotEvent {
  // Four bits on the wire, so ids must lie in 0-15; the same goes for the stored one.
  AbilitySlotId SlotTypeId{0};
  AbilitySlotId StoredSlotTypeId{0};
  // Eight bits on the wire: 0-255 in spite of the wider type.
  int32_t SelectedWeaponId = 0;

  bool Serialize(Serializer::IBinarySerializer& dst);
  bool operator==(const UnitSelectedActiveSlotEvent&) const = default;
};

// The core of the animation state: 12 bytes.
struct UnitAnimationStateChangeEvent {
  // 1.0 is also the speed that SetIdle() and ClearState() restore.
  float mSpeed = 1.0f;
  Time mStrongAnimationStartTime;
  uint8_t mAnimationId = 0;
  // Among the setters, SetDeathAnimation() alone changes it, so going idle or clearing the state
  // keeps it.
  uint8_t mDeathAnimationId = 0;
  // Independent of the state in the same way: it changes through SetMoveFlags().
  uint8_t mMoveFlags = 0;
  AnimState mState = AnimState::Idle;

  float Speed() const { return mSpeed; }
  Time StrongAnimationStartTime() const { return mStrongAnimationStartTime; }
  uint8_t AnimationId() const { return mAnimationId; }
  uint8_t DeathAnimationId() const { return mDeathAnimationId; }
  uint8_t MoveFlags() const { return mMoveFlags; }
  AnimState State() const { return mState; }

  // Each stores only values that differ; true when anything changed.
  bool SetAnimState(AnimState state, uint8_t animation, float speed, Time strongAnimStartTime);
  bool SetAnimState(AnimState state, uint8_t animation);
  // Called twice in a row with the same arguments and an ordinary speed, it returns false the
  // second time, so a caller can use the result to decide whether there is a change to send.
  bool SetRunOrIdle(bool isRun, float speed);
  bool SetIdle();
  bool ClearState();
  bool SetState(AnimState state);
  bool SetAnimation(uint8_t animation);
  bool SetDeathAnimation(uint8_t animation);
  bool SetMoveFlags(uint8_t flags);
  bool SetSpeed(float speed);
  bool SetStrongAnimationStartTime(Time time);

  bool Serialize(Serializer::IBinarySerializer& dst);
  bool operator==(const UnitAnimationStateChangeEvent&) const = default;
};

struct UnitAnimationStateTmpIdleAnimationEvent {
  Shared::Union::StringStruct<Shared::Union::Bytes23> TmpIdleAnimationName;
  // A byte used as a bool: any non-zero value reads as true, while the setter stores 0 or 1.
  // Equality compares the byte itself, so 2 and 1 differ though both read as true.
  uint8_t mIsTmpIdleAnimationSet = 0;
  // Separate from the byte above: setting either leaves the other and the name unchanged.
  uint8_t mIsNeedTmpIdleAnimationSet = 0;

  bool IsTmpIdleAnimationSet() const { return mIsTmpIdleAnimationSet != 0; }
  void SetIsTmpIdleAnimationSet(bool v) { mIsTmpIdleAnimationSet = v ? 1 : 0; }
  bool IsNeedTmpIdleAnimationSet() const { return mIsNeedTmpIdleAnimationSet != 0; }
  void SetIsNeedTmpIdleAnimationSet(bool v) { mIsNeedTmpIdleAnimationSet = v ? 1 : 0; }

  // The two bytes, then the name.
  bool Serialize(Serializer::IBinarySerializer& dst);
  bool operator==(const UnitAnimationStateTmpIdleAnimationEvent&) const = default;
};

// Built like the temporary idle record, with a loop flag beside the need flag. The name holds up
// to 23 bytes, so a longer text goes through ShortName() first.
struct UnitAnimationStateCustomAnimationEvent {
  Shared::Union::StringStruct<Shared::Union::Bytes23> CustomAnimationName;
  uint8_t mIsNeedCustomAnimation = 0;
  uint8_t mIsCustomAnimationLoop = 0;

  bool IsNeedCustomAnimation() const { return mIsNeedCustomAnimation != 0; }
  void SetIsNeedCustomAnimation(bool v) { mIsNeedCustomAnimation = v ? 1 : 0; }
  bool IsCustomAnimationLoop() const { return mIsCustomAnimationLoop != 0; }
  void SetIsCustomAnimationLoop(bool v) { mIsCustomAnimationLoop = v ? 1 : 0; }

  // The two bytes, then the name.
  bool Serialize(Serializer::IBinarySerializer& dst);
  bool operator==(const UnitAnimationStateCustomAnimationEvent&) const = default;
};

// A text cut to the 23 bytes an event name holds, at a character boundary;
// none stays none.
Shared::Union::StringStruct<Shared::Union::Bytes23> ShortName(const std::optional<std::string>& name);

}  // namespace Shared::Battle::Common::ComponentEvents
