/*
 * Turns teams and passability bits into collision masks and finds the stopping point of a blocked
 * move, without keeping any state. BothSides in a mask means one-sided platforms are ignored.
 */
#include "battle/common/movement/MovementUtils.h"

#include "core/Numeric.h"

namespace Shared::Battle::Common {

CollisionMask MovementUtils::CollisionMaskFromTeamID(Team teamID, bool oneSideIncluded) {
  return GetCollisionMask(teamID == Team::Blue1, oneSideIncluded);
}

CollisionMask MovementUtils::GetCollisionMask(bool isPlayerTeam, bool oneSideIncluded) {
  const CollisionMask side = isPlayerTeam ? CollisionMask::Player : CollisionMask::Enemies;
  return oneSideIncluded ? side : side | CollisionMask::BothSides;
}

CollisionMask MovementUtils::CollisionMaskForProjectiles(Team, bool oneSideIncluded) {
  return oneSideIncluded ? CollisionMask::Projectiles : CollisionMask::Projectiles | CollisionMask::BothSides;
}

// The bits block: 2 takes Player out and 1 takes Enemies out, so 0 gives all three flags and 3
// leaves BothSides alone.
CollisionMask MovementUtils::GetCollisionMaskFromPassability(int32_t mask) {
  CollisionMask result = CollisionMask::BothSides;
  if ((mask & 2) == 0) result = result | CollisionMask::Player;
  if ((mask & 1) == 0) result = result | CollisionMask::Enemies;
  return result;
}

int32_t MovementUtils::GetPassabilityFromCollisionMask(CollisionMask mask) {
  if (!HasAny(mask, CollisionMask::BothSides)) return 0xFFE0;
  const bool player = HasAny(mask, CollisionMask::Player);
  const bool enemies = HasAny(mask, CollisionMask::Enemies);
  if (player && enemies) return 0xFFFF;
  if (player) return 0xFFFE;
  return 0xFFFC;
}

Geom2d::Vector MovementUtils::CorrectHitPosition(Geom2d::Vector hitPosition, Geom2d::Vector hitNormal,
                                                 Geom2d::Vector originalPos, Geom2d::Vector targetPos) {
  const Geom2d::Vector d = targetPos - originalPos;
  const float den = Geom2d::Vector::Dot(hitNormal, d);
  // Also covers a move of zero length and the zero normal that RaycastNoSlide reports on a miss.
  if (den == 0.0f) return originalPos;
  // k counts move lengths from the target, -1 being the start. Moving (0,0) to (10,0) with a hit
  // at (6,0), normal (-1,0): k = 4.001 / -10, giving x = 5.999.
  const float k = (Geom2d::Vector::Dot(hitPosition - targetPos, hitNormal) + EPSILON) / den;
  if (k < -1.0f || k > 1.0f) return originalPos;
  return targetPos + d * k;
}

}  // namespace Shared::Battle::Common
