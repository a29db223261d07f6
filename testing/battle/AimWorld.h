/*
 * AimWorld owns its units and hands out plain pointers to them. Add lists a unit for the geometry
 * and the object selector and gives it a circle in the geometry's set. From then on position and
 * shape change through Move and Reshape, which keep that circle in step, while a unit's public
 * fields can be written directly because nothing is derived from them. Forget takes a unit out of
 * searches without freeing it. Time does not advance here, and most of the other world services
 * answer null.
 */
#pragma once

// A small aiming world for tests and benchmarks: units with what target
// selectors read of them (id, role, class, body, facing, speed, arc), and a
// world of one tick, [0, 33), with an object selector and the geometry over
// those units. As in the trusted world, every unit keeps a circle around its
// body in the geometry's set, moved with the unit, which the object selector
// searches for the nearest target.

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "battle/common/dispatches/DispatchData.h"
#include "battle/common/entities/IWorld.h"
#include "battle/common/selection/AreaSelection.h"
#include "battle/common/units/IUnit.h"

namespace Testing::Aiming {

using namespace Shared;
using namespace Shared::Battle;
using namespace Shared::Battle::Common;
using Geom2d::Rotation;
using Geom2d::Vector;

// A unit with what aiming reads: id, role, class, body, facing, speed, arc.
class AimUnit final : public IUnit {
 public:
  AimUnit(int32_t id, PlayerRole role, UnitClassValue type, Vector position, float radius = 0.5f)
      : AimUnit(id, role, type, position, Geom2d::Shape(Geom2d::CircleShape(radius))) {}
  AimUnit(int32_t id, PlayerRole role, UnitClassValue type, Vector position, Geom2d::Shape shape)
      : mId(id), mRole(role), mClass(type), mPosition(position), mShape(shape) {}

  WorldType InWorld() const override { return WorldType::Trusted; }
  EntityId Id() const override { return mId; }
  Common::EntityType EntityType() const override { return Common::EntityType::Unit; }
  Vector Position() const override { return mPosition; }
  Rotation Direction() const override { return Facing; }
  void GetPositionDirection(Vector& p, Rotation& r) const override {
    p = mPosition;
    r = Facing;
  }
  bool IsAlive() const override { return Alive; }
  PlayerRole Role() const override { return mRole; }
  UnitClassValue ClassType() const override { return mClass; }
  // Derived from the id, so unit 7 reports 107; ids above 32667 no longer fit the int16_t result.
  int16_t DescriptionId() const override { return int16_t(100 + mId.mId); }
  int16_t SkinId() const override { return 0; }
  IUnitProgress* Progress() const override { return nullptr; }
  uint8_t AnimationId() const override { return 0; }
  std::string AnimationName() const override { return {}; }
  float AnimationSpeed() const override { return 1.0f; }
  int32_t MaxHealth() const override { return 1; }
  int32_t Health() const override { return Hp; }
  int32_t Shield() const override { return 0; }
  float Speed() const override { return MoveSpeed; }
  float AttackSpeed() const override { return 1.0f; }
  UnitMovementType MovementType() const override { return UnitMovementType::Free; }
  Geom2d::Shape Shape() const override { return mShape; }
  float VisibilityRadius() const override { return 0.0f; }
  IAbilitySet* AbilitySet() const override { return Abilities; }
  IUnitParams* UnitParams() const override { return Params; }
  Shared::Battle::IActiveRunes* ActiveRunes() const override { return nullptr; }
  IUnitResources* Resources() const override { return nullptr; }
  TimeSpan CurrentIdlePeriod() const override { return IdlePeriod; }
  // The asking role is ignored: Targetable switches the unit for friend and foe alike.
  bool CanBeTargetFor(PlayerRole) const override { return Targetable; }
  bool IsControlledBy(PlayerRole role) const override { return role == mRole; }
  // CastOffset comes back exactly as set, not turned by the vector passed in or by Facing; anchors
  // other than UpperGrip get zero.
  Vector GetCastOffset(AbilityCastAnchor anchor, Vector, ShapeStateType) const override {
    return anchor == AbilityCastAnchor::UpperGrip ? CastOffset : Vector::Zero;
  }
  ShapeStateType ShapeState() const override { return ShapeStateType::Base; }
  // The arc is the half-plane x >= 0 and Facing plays no part: with FrontArcOnly set, (0, 1) is
  // inside and (-0.1, 1) is outside.
  bool IsInArc(Vector direction) const override { return !FrontArcOnly || direction.x >= 0.0f; }

  Rotation Facing = Rotation::Identity;
  float MoveSpeed = 0.0f;
  Vector CastOffset;
  bool FrontArcOnly = false;
  bool Targetable = true;
  bool Alive = true;
  int32_t Hp = 1;
  // Borrowed; none by default.
  IAbilitySet* Abilities = nullptr;
  IUnitParams* Params = nullptr;
  TimeSpan IdlePeriod;

 private:
  // Position, shape and circle must change together, so only the world may write them.
  friend class AimWorld;

  EntityId mId;
  PlayerRole mRole;
  UnitClassValue mClass;
  Vector mPosition;
  Geom2d::Shape mShape;
  // Null until AimWorld::Add and again after Forget; the world checks it before moving or resizing
  // the circle.
  ICircleObject<IUnit*>* mBody = nullptr;
};

class Units final : public IEntityEnumerator<IUnit> {
 public:
  std::span<IUnit* const> All() const override { return mAll; }
  // A linear scan that returns the first match, or null. Add does not reject a repeated id, so a
  // later unit with the same id is listed but not found here.
  IUnit* Find(EntityId id) const override {
    for (IUnit* u : mAll) {
      if (u->Id() == id) return u;
    }
    return nullptr;
  }
  std::vector<IUnit*> mAll;
};

// A world of one tick, [0, 33), with an object selector and the geometry
// over its units.
class AimWorld final : public IWorld {
 public:
  // The selector is given the geometry's own circle set, so circles made in Add are the ones it
  // searches.
  AimWorld() : mGeometry(mUnits, mNoDispatches), mSelector(mUnits, &mGeometry.GeomSelector()) {}
  // The geometry and selector are built on this object's own members, which a copy would not
  // rewire. Declaring these also suppresses the implicit moves, so a world stays where it was
  // built.
  AimWorld(const AimWorld&) = delete;
  AimWorld& operator=(const AimWorld&) = delete;
  PlayerRole WorldRole() const override { return PlayerRole::InvalidRole; }
  WorldType Type() const override { return WorldType::Trusted; }
  const BattleTopology* Topology() const override { return &mTopology; }
  ID<LogicTick> TickId() const override { return ID<LogicTick>(1); }
  TimeSpan TickSpan() const override { return TimeSpan(Time(0), Time(33)); }
  Time TickStart() const override { return Time(0); }
  Time TickEnd() const override { return Time(33); }
  // Server time stands at the tick's end while GameTime stands at its start, so the two differ by
  // 33.
  Time ServerTime() const override { return Time(33); }
  Time GameTime() const override { return Time(0); }
  const Common::Descriptions* Descriptions() const override { return nullptr; }
  const IMissionConstants* MissionConstants() const override { return Constants; }
  const IAbilitySlotUpgradeSettings* AbilitySlotUpgradeSettings() const override { return nullptr; }
  const CommonData::ItemsDescriptions* ItemsDescriptions() const override { return nullptr; }
  IDashboard* Dashboard() const override { return nullptr; }
  IUnit* FindUnit(EntityId id) const override { return mUnits.Find(id); }
  IDispatch* FindDispatch(EntityId) const override { return nullptr; }
  Common::SpawnTimes* SpawnTimes() const override { return nullptr; }
  Common::BattleScriptType BattleScriptType() const override { return Common::BattleScriptType::Basic_1x1; }
  Common::BattleMode BattleMode() const override { return Common::BattleMode::AsyncPVE; }
  IMovement* Movement() const override { return nullptr; }
  IRandomShared* Random() const override { return nullptr; }
  IStatisticsSummary* StatSummary() const override { return nullptr; }
  IDSource<ICastAttempt>* CastIdSource() const override { return CastIds; }
  // The interface asks for a mutable pointer from a const method. The cast is valid for changes
  // only while the world object itself is not declared const.
  IObjectSelector<IUnit>* BaseSelector() const override { return const_cast<ObjectSelector<IUnit>*>(&mSelector); }
  IGeometryManager* GeometryManager() const override {
    return const_cast<Common::GeometryManager<IUnit, IDispatch>*>(&mGeometry);
  }
  AimUnit* Add(int32_t id, PlayerRole role, UnitClassValue type, Vector position, float radius = 0.5f) {
    return Add(id, role, type, position, Geom2d::Shape(Geom2d::CircleShape(radius)));
  }
  AimUnit* Add(int32_t id, PlayerRole role, UnitClassValue type, Vector position, Geom2d::Shape shape) {
    // Each unit has its own allocation, so pointers returned earlier survive when this vector
    // grows.
    mOwned.push_back(std::make_unique<AimUnit>(id, role, type, position, shape));
    AimUnit* unit = mOwned.back().get();
    mUnits.mAll.push_back(unit);
    unit->mBody = mGeometry.GeomSelector().CreateObject(shape.CircumcircleRadius(), unit);
    // The circle is centred on the body, not on the unit's origin: position (2, 3) with shape
    // centre (1, 0) puts it at (3, 3).
    unit->mBody->SetPosition(position + shape.Center());
    return unit;
  }
  // The unit and its circle go to `position`.
  void Move(AimUnit* unit, Vector position) {
    unit->mPosition = position;
    if (unit->mBody != nullptr) unit->mBody->SetPosition(position + unit->mShape.Center());
  }
  // The unit takes another body; its circle follows.
  void Reshape(AimUnit* unit, Geom2d::Shape shape) {
    // Read before mShape is overwritten, to tell below whether the circle has to move as well as
    // change size.
    const Vector centre = unit->mShape.Center();
    unit->mShape = shape;
    if (unit->mBody == nullptr) return;
    unit->mBody->SetSize(shape.CircumcircleRadius());
    // A body that only grows around the same centre needs no new position.
    if (!(shape.Center() == centre)) unit->mBody->SetPosition(unit->mPosition + shape.Center());
  }
  // The unit leaves the world's list and the geometry's set.
  void Forget(AimUnit* unit) {
    // The unit stays in mOwned, so the caller's pointer remains valid until the world is
    // destroyed, but FindUnit no longer returns it.
    std::erase(mUnits.mAll, unit);
    if (unit->mBody != nullptr) unit->mBody->Destroy();
    // Cleared so that a later Move or Reshape changes only the unit, and a second Forget does
    // nothing.
    unit->mBody = nullptr;
  }
  // The geometry's set of unit circles.
  CircleObjectSortedSet<IUnit*>& Bodies() { return mGeometry.GeomSelector(); }
  // The units in the order they were added.
  std::span<IUnit* const> AllUnits() const { return mUnits.mAll; }

  // Borrowed; none by default.
  const IMissionConstants* Constants = nullptr;
  IDSource<ICastAttempt>* CastIds = nullptr;

 private:
  class NoDispatches final : public IEntityEnumerator<IDispatch> {
   public:
    std::span<IDispatch* const> All() const override { return {}; }
    IDispatch* Find(EntityId) const override { return nullptr; }
  };
  BattleTopology mTopology;
  // Declared before the geometry and selector and so destroyed after them: the circles carry unit
  // pointers, which stay valid until the set is gone.
  std::vector<std::unique_ptr<AimUnit>> mOwned;
  Units mUnits;
  NoDispatches mNoDispatches;
  // Keep this after mUnits and mNoDispatches, which its constructor receives, and before
  // mSelector, whose initializer calls into it. Members are built in declaration order, whatever
  // the initializer list says.
  Common::GeometryManager<IUnit, IDispatch> mGeometry;
  ObjectSelector<IUnit> mSelector;
};

}  // namespace Testing::Aiming
