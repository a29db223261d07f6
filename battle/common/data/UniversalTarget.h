#pragma once

// What a cast or an effect is aimed at: nothing, a point, a point with a
// direction, an entity, or an entity with a position, a direction or an
// offset. A small value, copied freely; the entity kinds resolve their
// position and direction through the world, because the entity moves.

#include <cstdint>
#include <string>

#include "battle/common/data/EntityIds.h"
#include "battle/common/geometry/Vector.h"

namespace Serializer {
class IBinarySerializer;
}

namespace Shared::Battle::Common {

enum class UniversalTargetType : uint8_t {
  None = 0,
  Position = 1,
  PositionDirection = 2,
  EntityPosition = 3,
  EntityDirection = 4,
  EntityPositionDirection = 5,
  EntityDirectionOffset = 6,
  EntityOffset = 7,
  Entity = 8,
};

// "EntityOffset", or the number for a value of no member.
const char* ToString(UniversalTargetType type);

class UniversalTarget {
 public:
  // Every field zero: kind None, entity id 0 (not the invalid id).
  static const UniversalTarget None;

  UniversalTarget() = default;

  static UniversalTarget CreatePosition(Geom2d::Vector pos);
  static UniversalTarget CreatePositionDirection(Geom2d::Vector pos, Geom2d::Vector direction);
  static UniversalTarget CreateEntityPositionDirection(EntityId id, Geom2d::Vector pos, Geom2d::Vector direction);
  static UniversalTarget CreateEntityPosition(EntityId id, Geom2d::Vector pos);
  static UniversalTarget CreateEntityDirection(EntityId id, Geom2d::Vector direction);
  // Offset along the normalised direction.
  static UniversalTarget CreateEntityDirectionOffset(EntityId id, Geom2d::Vector direction, float offset);
  static UniversalTarget CreateEntityOffset(EntityId id, Geom2d::Vector offset);
  static UniversalTarget CreateEntity(EntityId id);

  UniversalTargetType Type() const { return mType; }
  bool IsValid() const { return mType != UniversalTargetType::None; }
  bool HasEntity() const;
  bool HasRawPosition() const;
  bool HasOffset() const;
  bool HasRawDirection() const;
  bool HasPosition() const;
  bool HasDirection() const;
  bool HasCachedPosition() const { return mHasCachedPosition; }

  // The stored id; a kind without an entity logs "Wrong universal target
  // type: {0}" and still answers it.
  EntityId TargetAsEntity() const;
  // The stored position; None, EntityDirection and unknown kinds log "Wrong
  // universal target: {0}".
  Geom2d::Vector RawPosition() const;
  // The stored rotation; kinds other than 2, 4, 5, 6, 7, 8 log.
  Geom2d::Rotation RawDirection() const;
  // The stored vector; kinds other than 6 and 7 log.
  Geom2d::Vector OffsetVector() const;

  // The position by kind, the entity kinds through the world's units; an
  // Entity target remembers the last position it saw (in this value).
  // Defined with the world's units (targets/UniversalTargetInWorld.cpp).
  Geom2d::Vector Position(const Battle::IWorldView& world);
  Geom2d::Rotation Direction(const Battle::IWorldView& world) const;

  // Kinds, ids, positions and rotations equal; the cache flag is not compared.
  bool IsSame(const UniversalTarget& other) const;

  // "[Type = {0}, Id = {1}, Pos = {2}, Rot = {3}]"
  std::string ToString() const;

  // The kind byte, then what the kind holds: the entity id, the position
  // (or offset), the angle. 1 to 17 bytes.
  bool Serialize(Serializer::IBinarySerializer& saver);

  // Byte-exact comparison of every field, the cache included (tests and
  // replicated-state checks).
  bool operator==(const UniversalTarget&) const = default;

 private:
  UniversalTarget(UniversalTargetType type, EntityId id, Geom2d::Vector pos, Geom2d::Rotation direction)
      : mType(type), mTargetId(id), mTargetPos(pos), mTargetDirection(direction) {}
  void LogWrong(const char* format) const;

  UniversalTargetType mType = UniversalTargetType::None;
  EntityId mTargetId{0};
  Geom2d::Vector mTargetPos;
  Geom2d::Rotation mTargetDirection;
  bool mHasCachedPosition = false;
};

}  // namespace Shared::Battle::Common
