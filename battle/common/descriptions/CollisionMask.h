#pragma once

// The collision categories of movers and colliders: a map's colliders are
// stored with them, the level queries filter by them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Shared::Battle::Common {

// A collider's layer says which movers it stops; a query takes part only
// colliders whose categories hold every bit of the query's mask.
enum class CollisionMask : int32_t {
  None = 0,
  Player = 1,
  Enemies = 2,
  Projectiles = 4,
  // Blocks from every side; a collider without it is a one-sided platform.
  BothSides = 8,
};

constexpr CollisionMask operator|(CollisionMask a, CollisionMask b) {
  return CollisionMask(int32_t(a) | int32_t(b));
}
constexpr CollisionMask operator&(CollisionMask a, CollisionMask b) {
  return CollisionMask(int32_t(a) & int32_t(b));
}
constexpr bool HasAny(CollisionMask mask, CollisionMask bits) { return (int32_t(mask) & int32_t(bits)) != 0; }

// The text form: "Player, BothSides"; "None" for 0; a mask with bits of no member prints as its number.
std::string MaskToString(CollisionMask mask);
// Member names separated by commas, or a number; nothing for any other text.
std::optional<CollisionMask> ParseCollisionMask(std::string_view text);

}  // namespace Shared::Battle::Common
