#pragma once

// How a trusted unit moves. The position component is the one writer of
// the unit's position: it spends the tick's time budget and writes the
// shared position. Above it one movement component turns requests into
// positions: the free movement (straight lines under the speed cap, walls,
// external forces) or the side-view inertial movement (run, jump, fall,
// crouch). The proxy every unit holds picks one of them from the unit's
// inertion parameters.

#include <cstdint>
#include <memory>

#include "battle/common/descriptions/AgentInertiaParams.h"
#include "battle/common/descriptions/CollisionMask.h"
#include "battle/common/entities/Components.h"
#include "battle/common/movement/UnitInertialState.h"
#include "battle/common/units/UnitData.h"
#include "battle/trusted/entities/TrustedEntities.h"
#include "battle/trusted/units/TrustedUnitSmallComponents.h"

namespace Shared::Battle::Trusted {

// The position itself when a unit of `role`'s team may stand there, else
// the closest such point within the radius (the position without a map).
Geom2d::Vector NearbyPassablePosition(const IServerWorld* world, Common::PlayerRole role, Geom2d::Vector position,
                                      float seekRadius);

class TrustedUnitPositionComponent final
    : public Common::ComponentWrapper<Common::IUnitPositionComponent, Common::IUnitData>,
      public ITrustedUnitPosition {
 public:
  TrustedUnitPositionComponent() = default;
  static TrustedUnitPositionComponent* Construct(Common::UnitData* owner, TrustedEntityTimeComponent* timeComponent,
                                                 Common::IUnitPositionComponent* entityPosition,
                                                 Common::IUnitModelComponent* modelComponent,
                                                 Common::ICollisionBodyComponent* collisionBody, IServerWorld* world);
  void Init(Common::UnitData* owner, TrustedEntityTimeComponent* timeComponent,
            Common::IUnitPositionComponent* entityPosition, Common::IUnitModelComponent* modelComponent,
            Common::ICollisionBodyComponent* collisionBody, IServerWorld* world);

  // Moved by itself during this tick or the one before.
  bool IsSelfMoving() const override;
  // What is left of the tick; zero once it is spent.
  DeltaTime CurIdleTime() const;
  // An absolute move by a client command; no collision test.
  void TrustedSelfMove(DeltaTime duration, Geom2d::Vector position, Geom2d::Rotation rotation) override;
  // selfMove and forceMove are added; their lengths give the external share.
  void MoveToDirection(DeltaTime duration, Geom2d::Vector selfMove, Geom2d::Vector forceMove,
                       Geom2d::Rotation rotation);
  void RotateToDirection(Geom2d::Rotation rotation);
  // All or nothing: false (nothing spent) when the point is not passable.
  bool TeleportToPosition(DeltaTime duration, Geom2d::Vector position, Geom2d::Rotation rotation);
  // Stops in front of a wall; true when nothing was hit.
  bool Move(DeltaTime duration, Geom2d::Vector position, Geom2d::Rotation rotation);
  // Passes through walls; true when the end point is passable.
  bool MoveIgnoreCollisions(DeltaTime duration, Geom2d::Vector position, Geom2d::Rotation rotation);

  Geom2d::Vector Position() const;
  Geom2d::Rotation Direction() const;
  Time LastSelfMovingTime() const { return mLastSelfMovingTime; }
  void DeInit() override;

 private:
  Common::CollisionMask TeamMask() const;
  void Write(Geom2d::Vector position, Geom2d::Rotation rotation, float externalShare,
             Common::MoveCollisionType collisionType);

  TrustedEntityTimeComponent* mTimeComponent = nullptr;
  Common::IUnitModelComponent* mUnitModel = nullptr;
  Common::ICollisionBodyComponent* mCollisionBody = nullptr;
  IServerWorld* mWorld = nullptr;
  Common::UnitData* mUnitData = nullptr;
  Time mLastSelfMovingTime;
};

class ITrustedUnitMoveComponent {
 public:
  virtual ~ITrustedUnitMoveComponent() = default;
  virtual void InitRpgParams(const Common::IInitRPGParams* rpgParams) = 0;
  virtual Battle::UnitMovementType MovementType() const = 0;
  // The idle move at the end of a tick.
  virtual bool Move(DeltaTime duration) = 0;
  virtual bool Move(DeltaTime duration, Geom2d::Vector delta, Geom2d::Rotation direction, bool isTryJump,
                    bool isTryCrouch) = 0;
  virtual bool Rotate(Geom2d::Rotation direction) = 0;
  virtual bool ForcedMove(DeltaTime duration, Geom2d::Vector delta, UnitMoveType moveType, bool dontRotate) = 0;
  virtual bool IsRaycastHit() const = 0;
  virtual Geom2d::Vector RaycastNormal() const = 0;
  // De-initialises and goes back to the pool.
  virtual void ReleaseMove() = 0;
};

// What both kinds share: the unit, its position and speed, and forced moves.
class TrustedUnitMoveBase : public Common::BaseComponent<Common::IUnitData>, public ITrustedUnitMoveComponent {
 public:
  // Squared lengths at or below this count as no move.
  static constexpr float MIN_SQR_MOVE = 9.9999994e-11f;

  bool Rotate(Geom2d::Rotation direction) override;
  bool ForcedMove(DeltaTime duration, Geom2d::Vector delta, UnitMoveType moveType, bool dontRotate) override;
  void DeInit() override;

 protected:
  void InitBase(IServerWorld* world, ITrustedUnitSpeed* speed, Common::UnitData* unit,
                TrustedUnitPositionComponent* position);
  bool CanSelfRotate() const;
  // Logs "Try move unit without time" when the tick is spent.
  bool HasTimeForIdleMove(DeltaTime duration) const;

  IServerWorld* mWorld = nullptr;
  ITrustedUnitSpeed* mTrustedSpeedData = nullptr;
  Common::UnitData* mTrustedUnitImpl = nullptr;
  TrustedUnitPositionComponent* mTrustedUnitPosition = nullptr;
};

// Straight moves capped by the speed, stopped by walls, pushed by forces.
class TrustedUnitMoveRezeComponent final : public TrustedUnitMoveBase {
 public:
  TrustedUnitMoveRezeComponent() = default;
  static TrustedUnitMoveRezeComponent* Construct(IServerWorld* world, ITrustedUnitSpeed* speed,
                                                 Common::UnitData* unit, TrustedUnitPositionComponent* position);

  void InitRpgParams(const Common::IInitRPGParams*) override {}
  Battle::UnitMovementType MovementType() const override { return Battle::UnitMovementType::Free; }
  bool Move(DeltaTime duration) override;
  bool Move(DeltaTime duration, Geom2d::Vector delta, Geom2d::Rotation direction, bool isTryJump,
            bool isTryCrouch) override;
  bool IsRaycastHit() const override { return isRaycastHit; }
  Geom2d::Vector RaycastNormal() const override { return hitNormal; }
  void ReleaseMove() override { Release(); }
  void DeInit() override;

 private:
  bool MoveInner(DeltaTime duration, Geom2d::Vector delta, Geom2d::Rotation direction);

  bool isRaycastHit = false;
  Geom2d::Vector hitNormal;
};

// Side-view running, jumping, falling and crouching through the shared
// inertial solver; external forces do not apply.
class TrustedUnitMoveTolvaneComponent final : public TrustedUnitMoveBase {
 public:
  TrustedUnitMoveTolvaneComponent() = default;
  static TrustedUnitMoveTolvaneComponent* Construct(IServerWorld* world, ITrustedUnitSpeed* speed,
                                                    Common::UnitData* unit, TrustedUnitPositionComponent* position,
                                                    Common::IUnitInertialStateComponent* inertialState);
  // A default set of inertion parameters.
  static Common::AgentInertionParams CreateParams();

  // A new solver over the unit and the world.
  void InitRpgParams(const Common::IInitRPGParams* rpgParams) override;
  Battle::UnitMovementType MovementType() const override { return Battle::UnitMovementType::Constraint; }
  bool Move(DeltaTime duration) override;
  bool Move(DeltaTime duration, Geom2d::Vector delta, Geom2d::Rotation direction, bool isTryJump,
            bool isTryCrouch) override;
  bool IsRaycastHit() const override { return false; }
  Geom2d::Vector RaycastNormal() const override { return Geom2d::Vector::Zero; }
  void ReleaseMove() override { Release(); }
  bool HasLogic() const { return mInertialLogic != nullptr; }
  void DeInit() override;

 private:
  void MoveInner(DeltaTime duration, Geom2d::Vector delta, Geom2d::Rotation rotation, bool isTryJump,
                 bool isTryCrouch);

  Common::IUnitInertialStateComponent* mInertialStateComponent = nullptr;
  Common::UnitInertialState mInertialStateTemp;
  std::unique_ptr<Common::InertialLogic> mInertialLogic;
  uint8_t mOldMoveValue = 0;
  Common::ShapeStateType mOldShapeStateType = Common::ShapeStateType::Base;
};

// Owns the unit's movement and switches it between free and inertial at
// every (re)initialisation of the RPG parameters.
class TrustedUnitMoveProxyComponent final : public Common::BaseComponent<Common::IUnitData>,
                                            public ITrustedUnitMoveComponent {
 public:
  TrustedUnitMoveProxyComponent() = default;
  static TrustedUnitMoveProxyComponent* Construct(IServerWorld* world, ITrustedUnitSpeed* speed,
                                                  Common::UnitData* unit, TrustedUnitPositionComponent* position,
                                                  Common::IUnitInertialStateComponent* inertialState);
  void Init(IServerWorld* world, ITrustedUnitSpeed* speed, Common::UnitData* unit,
            TrustedUnitPositionComponent* position, Common::IUnitInertialStateComponent* inertialState);

  void InitRpgParams(const Common::IInitRPGParams* rpgParams) override;
  Battle::UnitMovementType MovementType() const override;
  bool Move(DeltaTime duration) override;
  bool Move(DeltaTime duration, Geom2d::Vector delta, Geom2d::Rotation direction, bool isTryJump,
            bool isTryCrouch) override;
  bool Rotate(Geom2d::Rotation direction) override;
  bool ForcedMove(DeltaTime duration, Geom2d::Vector delta, UnitMoveType moveType, bool dontRotate) override;
  bool IsRaycastHit() const override;
  Geom2d::Vector RaycastNormal() const override;
  void ReleaseMove() override { Release(); }

  bool IsInertial() const { return mIsInertial; }
  ITrustedUnitMoveComponent* Target() const { return mTargetMoveComponent; }
  void DeInit() override;

 private:
  void ReleaseTarget();

  IServerWorld* mWorld = nullptr;
  ITrustedUnitSpeed* mTrustedSpeedData = nullptr;
  Common::IUnitInertialStateComponent* mInertialStateComponent = nullptr;
  Common::UnitData* mTrustedUnitImpl = nullptr;
  TrustedUnitPositionComponent* mTrustedUnitPosition = nullptr;
  ITrustedUnitMoveComponent* mTargetMoveComponent = nullptr;
  bool mIsInertial = false;
};

// Every unit's movement starts as a proxy.
class TrustedUnitMoveComponentConstructor {
 public:
  static TrustedUnitMoveProxyComponent* Construct(IServerWorld* world, ITrustedUnitSpeed* speed,
                                                  Common::UnitData* unit, TrustedUnitPositionComponent* position,
                                                  Common::IUnitInertialStateComponent* inertialState) {
    return TrustedUnitMoveProxyComponent::Construct(world, speed, unit, position, inertialState);
  }
};

}  // namespace Shared::Battle::Trusted
