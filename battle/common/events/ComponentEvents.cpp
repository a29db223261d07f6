/*
 * Moves the component payloads between memory and a binary stream, with one sequence of calls for
 * reading and writing. Plain records are a run of fields whose call order is the format. The unit
 * parameter set and the selected slot pack bits into one word and unpack it again on both sides,
 * so a writer ends with the same values as its reader. The animation setters store a value if it
 * differs and report whether anything changed.
 */
#include "battle/common/events/ComponentEvents.h"

#include "core/Exceptions.h"
#include "core/diag/PositionalFormat.h"
#include "battle/common/geometry/GeomSerializerExtensions.h"
#include "serializer/binary/IBinarySerializer.h"
#include "serializer/extensions/EnumTypesExtensions.h"
#include "serializer/extensions/IdTypesExtensions.h"
#include "serializer/extensions/TimeExtensions.h"

namespace Shared::Battle::Common {

const char* ToString(MoveCollisionType type) {
  switch (type) {
    case MoveCollisionType::WithCollisions: return "WithCollisions";
    case MoveCollisionType::IgnoreCollisions: return "IgnoreCollisions";
    case MoveCollisionType::Teleport: return "Teleport";
  }
  // Reached by a value outside the three enumerators. The switch has no default label, so a
  // compiler can warn when a new enumerator lacks its case.
  return "Unknown";
}

}  // namespace Shared::Battle::Common

namespace Shared::Battle::Common::ComponentEvents {

using Serializer::IBinarySerializer;
using Serializer::Extensions::EnumTypesExtensions;
using Serializer::Extensions::Geom2dTypesExtensions;
using Serializer::Extensions::IDDataExtentions;
using Serializer::Extensions::IdSByteTypesExtensions;
using Serializer::Extensions::IdTypesExtensions;
using Serializer::Extensions::TimeExtensions;

bool UnitPositionChangeEvent::Serialize(IBinarySerializer& dst) {
  Geom2dTypesExtensions::AddGeom(dst, Position);
  Geom2dTypesExtensions::AddGeom(dst, Direction);
  dst.Add(ExternalMovePercentage);
  dst.Add(DropOldPosition);
  EnumTypesExtensions::AddEnumByte(dst, MoveCollisionType);
  return true;
}

std::string UnitPositionChangeEvent::ToString() const {
  // The placeholders are indexes into the pack, and the pack's types must follow the order of its
  // arguments: the drop flag comes first here although it is fourth on the wire.
  return FormatPositional("drop:{0}; pos:{1}; dir:{2}; ext:{3}; type:{4}",
                          LogArgPack<bool, Geom2d::Vector, Geom2d::Rotation, float, Common::MoveCollisionType>(
                              DropOldPosition, Position, Direction, ExternalMovePercentage, MoveCollisionType)
                              .Span());
}

bool UnmovableUnitPositionChangeEvent::Serialize(IBinarySerializer& dst) {
  Geom2dTypesExtensions::AddGeom(dst, Position);
  Geom2dTypesExtensions::AddGeom(dst, Direction);
  return true;
}

bool DispatchPositionChangeEvent::Serialize(IBinarySerializer& dst) {
  dst.Add(IsParametric);
  Geom2dTypesExtensions::AddGeom(dst, Delta);
  Geom2dTypesExtensions::AddGeom(dst, Direction);
  return true;
}

std::string DispatchPositionChangeEvent::ToString() const {
  return FormatPositional(
      "IsParametric={0}; Delta={1}; Direction={2}",
      LogArgPack<bool, Geom2d::Vector, Geom2d::Rotation>(IsParametric, Delta, Direction).Span());
}

bool BaseVisualObjectEvent::Serialize(IBinarySerializer& dst) {
  // These four fields open the payload of each record that holds a Base, so a change here shifts
  // the bytes of them all.
  IdTypesExtensions::AddId(dst, Id);
  IdTypesExtensions::AddId(dst, CasterId);
  IdTypesExtensions::AddId(dst, OwnerId);
  IDDataExtentions::AddResource(dst, ResourceId);
  return true;
}

bool StatusObjectEvent::Serialize(IBinarySerializer& dst) {
  // The base goes first. Its result can be dropped because it returns true on its single path.
  Base.Serialize(dst);
  TimeExtensions::AddTime(dst, TimeToLive);
  dst.Add(Count);
  dst.Add(MaxCount);
  return true;
}

bool StatusUpdateEvent::Serialize(IBinarySerializer& dst) {
  IdTypesExtensions::AddId(dst, Id);
  TimeExtensions::AddTime(dst, TimeToLive);
  // No MaxCount follows, unlike in StatusObjectEvent, so neither layout can be read as the other.
  dst.Add(Count);
  return true;
}

bool FxObjectEvent::Serialize(IBinarySerializer& dst) {
  Base.Serialize(dst);
  Geom2dTypesExtensions::AddGeom(dst, DirectionToCaster);
  return true;
}

bool VisualObjectIdEvent::Serialize(IBinarySerializer& dst) {
  IdTypesExtensions::AddId(dst, Id);
  return true;
}

bool UnitResourceChangeEvent::Serialize(IBinarySerializer& dst) {
  EnumTypesExtensions::AddEnumByte(dst, ResourceType);
  dst.Add(Quantity);
  return true;
}

bool UnitHealthEvent::Serialize(IBinarySerializer& dst) {
  dst.Add(Health);
  dst.Add(MaxHealth);
  dst.Add(Shield);
  return true;
}

bool UnitModelChangeEvent::Serialize(IBinarySerializer& dst) {
  dst.Add(VisibilityRadius);
  dst.Add(Description);
  dst.Add(SkinId);
  return true;
}

bool UnitShapeChangeEvent::Serialize(IBinarySerializer& dst) {
  EnumTypesExtensions::AddEnumByte(dst, ShapeState);
  return true;
}

bool UnitParamSetChangeEvents::Serialize(IBinarySerializer& dst) {
  // Bits 0-12, a mask of 8191. Bit 13 of the word isn't flag 13 but the marker for the extra byte,
  // and bits 14-15 hold the cast type.
  constexpr uint32_t LOW_MASK = (1u << 13) - 1u;
  int16_t word = 0;
  if (!dst.isReader()) {
    uint32_t w = Flags & LOW_MASK;
    // Example: Flags 16384 (bit 14) with Channeling has no low bits, sets the marker 8192 and then
    // adds 2 << 14 = 32768, giving 40960, which is -24576 as int16_t.
    if ((Flags >> 13) != 0) w |= 1u << 13;
    w |= (uint32_t(CastingType) & 3u) << 14;
    word = int16_t(uint16_t(w));
  }
  dst.Field("Flags");
  dst.Add(word);
  // Through uint16_t first, so that a negative word doesn't spread its sign into bits 16-31.
  const uint32_t w = uint16_t(word);
  // From here on a writer decodes its own word too, so both sides decide from the same Flags and
  // CastingType which times follow.
  CastingType = AbilityCastType((w >> 14) & 3u);
  if ((w & (1u << 13)) != 0) {
    // For a writer this holds flag bits 13-20; for a reader it is a leftover that Add replaces. In
    // the example it is 2, and 2 << 13 restores 16384.
    uint8_t high = uint8_t(Flags >> 13);
    dst.Add(high);
    Flags = (uint32_t(high) << 13) | (w & LOW_MASK);
  } else {
    // Without the marker the upper flags are zero, which also clears those a reused record still
    // had.
    Flags = w & LOW_MASK;
  }
  const auto time = [&dst](bool present, Time& t, const char* name) {
    if (present) {
      dst.Field(name);
      TimeExtensions::AddTime(dst, t);
    } else if (dst.isReader()) {
      // A time that wasn't sent becomes zero for the reader, so a reused record keeps no old
      // deadline.
      t = Time::Zero();
    }
  };
  // The shift binds tighter than &, so this tests one bit. The order of these five calls is part
  // of the format.
  time((Flags >> IN_THE_SKY_BIT & 1u) != 0, InTheSkyTillTime, "InTheSkyTillTime");
  // Casting has no flag bit of its own here: a type other than None announces the time.
  time(CastingType != AbilityCastType::None, CastingTillTime, "CastingTillTime");
  time((Flags >> NO_SELF_MOVE_BIT & 1u) != 0, SelfMoveReadiness, "SelfMoveReadiness");
  time((Flags >> NO_CAST_BIT & 1u) != 0, NoCastTillTime, "NoCastTillTime");
  time((Flags >> NO_ATTACK_BIT & 1u) != 0, NoAttackTillTime, "NoAttackTillTime");
  return true;
}

bool UnitAggroChange::Serialize(IBinarySerializer& dst) {
  IdTypesExtensions::AddId(dst, CurrentTarget);
  dst.Add(Radius);
  dst.Add(ClearVisibleUnits);
  dst.Add(ClearPossibleTargets);
  return true;
}

bool UnitAggroIdList::Serialize(IBinarySerializer& dst) {
  if (dst.isReader()) {
    uint8_t count = 0;
    dst.Add(count);
    // Checked before Units is touched, so a refused count leaves the list as it was, though the
    // count byte has been consumed. A count of 6 passes.
    if (count > Shared::Union::Array6<EntityId>::Capacity()) {
      throw InvalidDataException("An aggro id group holds at most 6 ids, not " + std::to_string(count));
    }
    Units.SetLength(count);
    for (int32_t i = 0; i < count; ++i) Units.SetItem(i, IdTypesExtensions::ReadId<IEntity>(dst));
    return true;
  }
  const int32_t length = Units.Length();
  // A negative length is written as an empty list.
  uint8_t count = uint8_t(length < 0 ? 0 : length);
  dst.Add(count);
  for (int32_t i = 0; i < count; ++i) IdTypesExtensions::WriteId(dst, Units.Item(i));
  return true;
}

bool UnitSelectedActiveSlotEvent::Serialize(IBinarySerializer& dst) {
  int32_t packed = 0;
  if (!dst.isReader()) {
    // The casts to uint8_t keep the sign bits of a negative id out of the higher fields. Slot 2,
    // stored slot 1 and weapon 5 give 2 + 16 + 1280 = 1298.
    packed = int32_t((uint32_t(uint8_t(SlotTypeId.mId)) & 0xFu) | ((uint32_t(uint8_t(StoredSlotTypeId.mId)) & 0xFu) << 4) |
                     ((uint32_t(SelectedWeaponId) & 0xFFu) << 8));
  }
  dst.Add(packed);
  const uint32_t p = uint32_t(packed);
  // Unpacking runs for a writer as well. Slot ids 0-15 and weapon ids 0-255 come back unchanged.
  SlotTypeId = AbilitySlotId(int8_t(p & 0xFu));
  StoredSlotTypeId = AbilitySlotId(int8_t((p >> 4) & 0xFu));
  SelectedWeaponId = int32_t((p >> 8) & 0xFFu);
  return true;
}

bool UnitAnimationStateChangeEvent::SetAnimState(AnimState state, uint8_t animation, float speed,
                                                 Time strongAnimStartTime) {
  bool changed = SetState(state);
  // Joined with |= because || would stop at the first change and skip the remaining setters.
  changed |= SetAnimation(animation);
  changed |= SetSpeed(speed);
  changed |= SetStrongAnimationStartTime(strongAnimStartTime);
  return changed;
}

// Leaves the speed and the strong animation's start time at their former values.
bool UnitAnimationStateChangeEvent::SetAnimState(AnimState state, uint8_t animation) {
  bool changed = SetState(state);
  changed |= SetAnimation(animation);
  return changed;
}

bool UnitAnimationStateChangeEvent::SetRunOrIdle(bool isRun, float speed) {
  // Running goes with animation 2 and idling with 1. The zero time drops an earlier strong
  // animation start.
  return isRun ? SetAnimState(AnimState::Run, 2, speed, Time::Zero())
               : SetAnimState(AnimState::Idle, 1, speed, Time::Zero());
}

// Differs from ClearState() in the animation id alone, 1 against 0. Both leave the death animation
// and the move flags as they are.
bool UnitAnimationStateChangeEvent::SetIdle() { return SetAnimState(AnimState::Idle, 1, 1.0f, Time::Zero()); }
bool UnitAnimationStateChangeEvent::ClearState() { return SetAnimState(AnimState::Idle, 0, 1.0f, Time::Zero()); }

bool UnitAnimationStateChangeEvent::SetState(AnimState state) {
  if (mState == state) return false;
  mState = state;
  return true;
}
bool UnitAnimationStateChangeEvent::SetAnimation(uint8_t animation) {
  if (mAnimationId == animation) return false;
  mAnimationId = animation;
  return true;
}
bool UnitAnimationStateChangeEvent::SetDeathAnimation(uint8_t animation) {
  if (mDeathAnimationId == animation) return false;
  mDeathAnimationId = animation;
  return true;
}
bool UnitAnimationStateChangeEvent::SetMoveFlags(uint8_t flags) {
  if (mMoveFlags == flags) return false;
  mMoveFlags = flags;
  return true;
}
bool UnitAnimationStateChangeEvent::SetSpeed(float speed) {
  // An exact comparison: the smallest difference counts as a change, and NaN, being unequal to
  // itself, counts every time.
  if (mSpeed == speed) return false;
  mSpeed = speed;
  return true;
}
bool UnitAnimationStateChangeEvent::SetStrongAnimationStartTime(Time time) {
  if (mStrongAnimationStartTime == time) return false;
  mStrongAnimationStartTime = time;
  return true;
}

bool UnitAnimationStateChangeEvent::Serialize(IBinarySerializer& dst) {
  // The full state goes out whichever setter reported a change; there are no presence flags.
  dst.Add(mSpeed);
  TimeExtensions::AddTime(dst, mStrongAnimationStartTime);
  dst.Add(mAnimationId);
  dst.Add(mDeathAnimationId);
  dst.Add(mMoveFlags);
  EnumTypesExtensions::AddEnumByte(dst, mState);
  return true;
}

bool UnitAnimationStateTmpIdleAnimationEvent::Serialize(IBinarySerializer& dst) {
  dst.Add(mIsTmpIdleAnimationSet);
  dst.Add(mIsNeedTmpIdleAnimationSet);
  // The result comes from the name, not from a constant true as in the payloads without one.
  return TmpIdleAnimationName.Serialize(dst);
}

bool UnitAnimationStateCustomAnimationEvent::Serialize(IBinarySerializer& dst) {
  dst.Add(mIsNeedCustomAnimation);
  dst.Add(mIsCustomAnimationLoop);
  return CustomAnimationName.Serialize(dst);
}

Shared::Union::StringStruct<Shared::Union::Bytes23> ShortName(const std::optional<std::string>& text) {
  if (!text) return {};
  const std::string& name = *text;
  constexpr size_t CAPACITY = size_t(Shared::Union::Bytes23::Capacity());
  // Exactly 23 bytes still fit uncut.
  if (name.size() <= CAPACITY) return Shared::Union::StringStruct<Shared::Union::Bytes23>(std::string_view(name));
  // name[23] exists, as the text is longer than 23 bytes. With 22 ASCII bytes and then a
  // three-byte character, byte 23 is a continuation and byte 22 the lead, so the cut falls at 22
  // and the character goes as a whole. A text of 24 ASCII bytes is cut at 23.
  size_t cut = CAPACITY;
  // Back to the start of a character: continuation bytes are 10xxxxxx.
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0u) == 0x80u) --cut;
  // The result is empty if bytes 1 to 23 are all continuation bytes, since the search then ends at
  // 0.
  return Shared::Union::StringStruct<Shared::Union::Bytes23>(std::string_view(name.data(), cut));
}

}  // namespace Shared::Battle::Common::ComponentEvents
