#pragma once

// Team masks, passability bits and the safe stopping point of a move; the
// movement of maps without colliders.

#include <vector>

#include "battle/common/descriptions/Team.h"
#include "battle/common/movement/IMovement.h"

namespace Shared::Battle::Common {

class MovementUtils {
 public:
  static constexpr float EPSILON = 0.001f;

  // Player for team 1, else Enemies; plus BothSides unless one-sided platforms count.
  static CollisionMask CollisionMaskFromTeamID(Team teamID, bool oneSideIncluded);
  static CollisionMask GetCollisionMask(bool isPlayerTeam, bool oneSideIncluded);
  // Whatever the team: Projectiles, plus BothSides unless one-sided platforms count.
  static CollisionMask CollisionMaskForProjectiles(Team teamID, bool oneSideIncluded);
  static CollisionMask GetCollisionMaskFromPassability(int32_t mask);
  static int32_t GetPassabilityFromCollisionMask(CollisionMask mask);
  // The point on the move that stands EPSILON in front of the hit surface;
  // the start when the move runs along the surface or the point is off the move.
  static Geom2d::Vector CorrectHitPosition(Geom2d::Vector hitPosition, Geom2d::Vector hitNormal,
                                           Geom2d::Vector originalPos, Geom2d::Vector targetPos);
};

// The movement of a map without colliders: everything is passable.
class FakeMovement final : public IMovement {
 public:
  void ClearDiagnostics() override {}
  Geom2d::Vector LocalAvoidance(CollisionMask, Geom2d::Vector, float, Geom2d::Vector toGoPosition) override {
    return toGoPosition;
  }
  bool RaycastNoSlide(CollisionMask, Geom2d::Vector, Geom2d::Vector targetPosition, Geom2d::Vector& hitPosition,
                      Geom2d::Vector& hitNormal) override {
    hitPosition = targetPosition;
    hitNormal = Geom2d::Vector(0.0f, 0.0f);
    return false;
  }
  bool IsPointPassable(CollisionMask, Geom2d::Vector) override { return true; }
  Geom2d::Vector ClosestPassablePoint(CollisionMask, Geom2d::Vector position, float) override { return position; }
  int32_t GetAreaID(Geom2d::Vector) override { return -1; }
  std::span<const int32_t> ModifiedAreas() override { return {}; }
  void SetCollisionMaskForArea(int32_t, CollisionMask) override {}
  CollisionMask GetCollisionMaskForArea(int32_t) override { return CollisionMask::None; }
  void SetAreaCollisionMaskCallback(AreaMaskCallback) override {}

  bool IsNavmesh() const { return false; }
  int32_t ValueForArea(int32_t) const { return -1; }
  void SetAreaPassabilityMask(int32_t, int32_t, int32_t) {}
  void SetAreaPassabilityCallback(std::function<void(int32_t, int32_t, int32_t)>) {}
};

}  // namespace Shared::Battle::Common
