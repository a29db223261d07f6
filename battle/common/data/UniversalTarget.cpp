/*
 * Builds, queries, prints and serializes a target value whose kind decides which of its stored
 * fields mean something. The factories fill the fields for one kind, and the Has... predicates
 * tell from the kind what is stored or can be worked out. Serialize relies on the same predicates
 * to choose the fields it moves, so a new kind has to be entered in each predicate that applies to
 * it. The raw getters log a mismatch of kind but still return the stored field.
 */
#include "battle/common/data/UniversalTarget.h"

// The value itself; the kinds that follow an entity resolve it through the
// world's units in targets/UniversalTargetInWorld.cpp, above the units.

#include "battle/common/geometry/GeomSerializerExtensions.h"
#include "core/diag/PositionalFormat.h"
#include "log/Log.h"
#include "serializer/binary/IBinarySerializer.h"
#include "serializer/extensions/EnumTypesExtensions.h"
#include "serializer/extensions/IdTypesExtensions.h"

namespace Shared::Battle::Common {

using Geom2d::Rotation;
using Geom2d::Vector;
using Serializer::Extensions::EnumTypesExtensions;
using Serializer::Extensions::Geom2dTypesExtensions;
using Serializer::Extensions::IdTypesExtensions;

const UniversalTarget UniversalTarget::None{};

// The switch has no default, so a compiler can warn when a new kind lacks a name. A value outside
// the enumerators, such as a byte read from a stream, falls past it to "Unknown".
const char* ToString(UniversalTargetType type) {
  switch (type) {
    case UniversalTargetType::None: return "None";
    case UniversalTargetType::Position: return "Position";
    case UniversalTargetType::PositionDirection: return "PositionDirection";
    case UniversalTargetType::EntityPosition: return "EntityPosition";
    case UniversalTargetType::EntityDirection: return "EntityDirection";
    case UniversalTargetType::EntityPositionDirection: return "EntityPositionDirection";
    case UniversalTargetType::EntityDirectionOffset: return "EntityDirectionOffset";
    case UniversalTargetType::EntityOffset: return "EntityOffset";
    case UniversalTargetType::Entity: return "Entity";
  }
  return "Unknown";
}

// Fields the kind does not use get fixed neutral values here and in the other factories. IsSame
// and operator== compare them whatever the kind, so two targets made from equal arguments must not
// differ there.
UniversalTarget UniversalTarget::CreatePosition(Vector pos) {
  return UniversalTarget(UniversalTargetType::Position, EntityId::Invalid, pos, Rotation::Identity);
}
UniversalTarget UniversalTarget::CreatePositionDirection(Vector pos, Vector direction) {
  return UniversalTarget(UniversalTargetType::PositionDirection, EntityId::Invalid, pos, Rotation(direction));
}
UniversalTarget UniversalTarget::CreateEntityPositionDirection(EntityId id, Vector pos, Vector direction) {
  return UniversalTarget(UniversalTargetType::EntityPositionDirection, id, pos, Rotation(direction));
}
UniversalTarget UniversalTarget::CreateEntityPosition(EntityId id, Vector pos) {
  return UniversalTarget(UniversalTargetType::EntityPosition, id, pos, Rotation::Identity);
}
UniversalTarget UniversalTarget::CreateEntityDirection(EntityId id, Vector direction) {
  return UniversalTarget(UniversalTargetType::EntityDirection, id, Vector::Zero, Rotation(direction));
}
UniversalTarget UniversalTarget::CreateEntityDirectionOffset(EntityId id, Vector direction, float offset) {
  // Normalised once, so that the offset's length comes from the offset argument alone. Direction
  // (0, 2) with offset 3 gives n = (0, 1) and the stored vector (0, 3). A negative offset points
  // backwards while the rotation still follows n.
  const Vector n = direction.Normalized();
  return UniversalTarget(UniversalTargetType::EntityDirectionOffset, id, n * offset, Rotation(n));
}
UniversalTarget UniversalTarget::CreateEntityOffset(EntityId id, Vector offset) {
  return UniversalTarget(UniversalTargetType::EntityOffset, id, offset, Rotation::Identity);
}
UniversalTarget UniversalTarget::CreateEntity(EntityId id) {
  return UniversalTarget(UniversalTargetType::Entity, id, Vector::Zero, Rotation::Identity);
}

// Serialize writes the entity id only for the kinds listed here.
bool UniversalTarget::HasEntity() const {
  switch (mType) {
    case UniversalTargetType::EntityPosition:
    case UniversalTargetType::EntityDirection:
    case UniversalTargetType::EntityPositionDirection:
    case UniversalTargetType::EntityDirectionOffset:
    case UniversalTargetType::EntityOffset:
    case UniversalTargetType::Entity:
      return true;
    default:
      return false;
  }
}

// True for the kinds that store an absolute position. The offset kinds keep their vector in the
// same field but are left out, since it is relative to the entity; HasOffset covers them.
bool UniversalTarget::HasRawPosition() const {
  switch (mType) {
    case UniversalTargetType::Position:
    case UniversalTargetType::PositionDirection:
    case UniversalTargetType::EntityPosition:
    case UniversalTargetType::EntityPositionDirection:
      return true;
    default:
      return false;
  }
}

bool UniversalTarget::HasOffset() const {
  return mType == UniversalTargetType::EntityDirectionOffset || mType == UniversalTargetType::EntityOffset;
}

// Stored directions only. EntityOffset and Entity are absent here but present in HasDirection,
// because their direction is not part of the value.
bool UniversalTarget::HasRawDirection() const {
  switch (mType) {
    case UniversalTargetType::PositionDirection:
    case UniversalTargetType::EntityDirection:
    case UniversalTargetType::EntityPositionDirection:
    case UniversalTargetType::EntityDirectionOffset:
      return true;
    default:
      return false;
  }
}

// The upper bound rejects bytes that match no kind, for example 9, and relies on Entity staying
// the highest enumerator.
bool UniversalTarget::HasPosition() const {
  return mType != UniversalTargetType::None && mType != UniversalTargetType::EntityDirection &&
         uint8_t(mType) <= uint8_t(UniversalTargetType::Entity);
}

bool UniversalTarget::HasDirection() const {
  switch (mType) {
    case UniversalTargetType::PositionDirection:
    case UniversalTargetType::EntityDirection:
    case UniversalTargetType::EntityPositionDirection:
    case UniversalTargetType::EntityDirectionOffset:
    case UniversalTargetType::EntityOffset:
    case UniversalTargetType::Entity:
      return true;
    default:
      return false;
  }
}

void UniversalTarget::LogWrong(const char* format) const { Log::e(format, *this); }

EntityId UniversalTarget::TargetAsEntity() const {
  if (!HasEntity()) LogWrong("Wrong universal target type: {0}");
  return mTargetId;
}

// Accepts more kinds than HasRawPosition: the offset kinds give their offset, and Entity gives the
// field as it stands, which is zero straight after CreateEntity. None of these logs.
Vector UniversalTarget::RawPosition() const {
  if (mType == UniversalTargetType::None || mType == UniversalTargetType::EntityDirection ||
      uint8_t(mType) > uint8_t(UniversalTargetType::Entity)) {
    LogWrong("Wrong universal target: {0}");
  }
  return mTargetPos;
}

// EntityOffset and Entity pass without a log, though their factories store only the identity
// rotation.
Rotation UniversalTarget::RawDirection() const {
  switch (mType) {
    case UniversalTargetType::PositionDirection:
    case UniversalTargetType::EntityDirection:
    case UniversalTargetType::EntityPositionDirection:
    case UniversalTargetType::EntityDirectionOffset:
    case UniversalTargetType::EntityOffset:
    case UniversalTargetType::Entity:
      break;
    default:
      LogWrong("Wrong universal target: {0}");
  }
  return mTargetDirection;
}

Vector UniversalTarget::OffsetVector() const {
  if (!HasOffset()) LogWrong("Wrong universal target: {0}");
  return mTargetPos;
}

bool UniversalTarget::IsSame(const UniversalTarget& other) const {
  return mType == other.mType && mTargetId == other.mTargetId && mTargetPos == other.mTargetPos &&
         mTargetDirection == other.mTargetDirection;
}

std::string UniversalTarget::ToString() const {
  return FormatPositional("[Type = {0}, Id = {1}, Pos = {2}, Rot = {3}]",
                          LogArgPack<UniversalTargetType, EntityId, Vector, Rotation>(mType, mTargetId, mTargetPos,
                                                                                       mTargetDirection)
                              .Span());
}

bool UniversalTarget::Serialize(Serializer::IBinarySerializer& saver) {
  // The kind goes first because the predicates below look at mType: on reading, they must already
  // see the kind just read to pick the fields that follow. EntityOffset, for instance, moves the
  // kind, the id and the offset, but no rotation. The cache flag is not part of the stream.
  EnumTypesExtensions::AddEnumByte(saver, mType);
  if (HasEntity()) IdTypesExtensions::AddId(saver, mTargetId);
  if (HasRawPosition() || HasOffset()) Geom2dTypesExtensions::AddGeom(saver, mTargetPos);
  if (HasRawDirection()) Geom2dTypesExtensions::AddGeom(saver, mTargetDirection);
  return true;
}

}  // namespace Shared::Battle::Common
