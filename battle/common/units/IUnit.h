/*
 * Declares pure interfaces only, so it holds no state and the rules lie with the classes that
 * implement them. Outside callers go through IUnit, which hands out sub-objects such as the
 * ability set as plain pointers. A component works from the other side: it gets an IUnitData as
 * its owner and crosses to the outside view through UntrustedUnit or UntrustedOwner. IBaseUnitImpl
 * is separate from both and leads to the single components.
 */
#pragma once

// A unit as the battle logic, abilities, targeting and the view see it
// (IUnit), as its components see their owner (IUnitData), and the access to
// its components (IBaseUnitImpl).

#include <cstdint>
#include <string>

#include "battle/common/descriptions/AbilityData.h"
#include "battle/common/descriptions/BattleTopology.h"
#include "battle/common/descriptions/UnitClass.h"
#include "battle/common/entities/IEntityModel.h"
#include "battle/common/geometry/UnitShape.h"
#include "core/time/Time.h"

namespace Shared::Battle {

class IUnitParams;
class IUnitProgress;
class IUnitResources;
// Only declared here: AbilitySetComponents.h, which defines it, includes this header, so including
// that one back would form a cycle.
class IAbilitySet;
class IActiveRunes;

enum class UnitMovementType : uint8_t { Free = 0, Constraint = 1 };

// The virtual base lets a class that also takes other interfaces built virtually on IEntity share
// one IEntity part, so converting it to IEntity stays unambiguous.
class IUnit : public virtual IEntity {
 public:
  virtual bool IsAlive() const = 0;
  virtual Common::PlayerRole Role() const = 0;
  virtual Common::UnitClassValue ClassType() const = 0;
  virtual int16_t DescriptionId() const = 0;
  virtual int16_t SkinId() const = 0;
  virtual IUnitProgress* Progress() const = 0;
  virtual uint8_t AnimationId() const = 0;
  virtual std::string AnimationName() const = 0;
  virtual float AnimationSpeed() const = 0;
  virtual int32_t MaxHealth() const = 0;
  virtual int32_t Health() const = 0;
  virtual int32_t Shield() const = 0;
  virtual float Speed() const = 0;
  virtual float AttackSpeed() const = 0;
  virtual UnitMovementType MovementType() const = 0;
  virtual Geom2d::Shape Shape() const = 0;
  virtual float VisibilityRadius() const = 0;
  virtual IAbilitySet* AbilitySet() const = 0;
  virtual IUnitParams* UnitParams() const = 0;
  virtual IActiveRunes* ActiveRunes() const = 0;
  virtual IUnitResources* Resources() const = 0;
  virtual TimeSpan CurrentIdlePeriod() const = 0;
  virtual bool CanBeTargetFor(Common::PlayerRole role) const = 0;
  virtual bool IsControlledBy(Common::PlayerRole role) const = 0;
  // The shape state is an argument, not read from ShapeState(), so a caller can ask for the offset
  // of a state the unit is not in.
  virtual Geom2d::Vector GetCastOffset(Common::AbilityCastAnchor castAnchor, Geom2d::Vector direction,
                                       Common::ShapeStateType shapeState) const = 0;
  virtual Common::ShapeStateType ShapeState() const = 0;
  virtual bool IsInArc(Geom2d::Vector directionToTarget) const = 0;
};

}  // namespace Shared::Battle

namespace Shared::Battle::Common {

class IPositionComponent;
class IRuneSetComponent;

// What a unit's components see of their owner.
class IUnitData : public virtual IEntityData {
 public:
  virtual PlayerRole Role() const = 0;
  virtual UnitClassValue ClassType() const = 0;
  virtual int16_t DescriptionId() const = 0;
  Battle::IEntity* UntrustedOwner() const override = 0;
  // IUnitData does not derive from IUnit, so this is how a component reaches health, speed and the
  // like.
  virtual Battle::IUnit* UntrustedUnit() const = 0;
  // The inertial state component's start facing, in degrees.
  virtual float StartDirection() const = 0;
  virtual bool IsFlipLocked() const = 0;
};

class IBaseUnitImpl {
 public:
  virtual ~IBaseUnitImpl() = default;
  virtual IPositionComponent* PositionComponent() const = 0;
  virtual IUnitClassTypeComponent* ClassTypeComponent() const = 0;
  virtual IUnitModelComponent* ModelComponent() const = 0;
  virtual IUnitShapeComponent* ShapeComponent() const = 0;
  virtual IUnitParamSetComponent* UnitParametersComponent() const = 0;
  virtual IUnitHealthComponent* HealthComponent() const = 0;
  virtual IUnitSpeedComponent* SpeedComponent() const = 0;
  // IAbilitySetComponent derives from IAbilitySet, so this pointer converts to the type that
  // IUnit::AbilitySet returns.
  virtual IAbilitySetComponent* AbilitiesComponent() const = 0;
  virtual IVisualObjectSetComponent* VisualObjectsComponent() const = 0;
  virtual IRuneSetComponent* RunesComponent() const = 0;
  virtual IUnitControlComponent* ControlComponent() const = 0;
  virtual IUnitResourcesComponent* ResourcesComponent() const = 0;
  // Read access only: the setters, which send events, are on UnitSelectedActiveSlotComponent
  // itself.
  virtual IUnitSelectedActiveSlotComponent* SelectedActiveSlot() const = 0;
};

}  // namespace Shared::Battle::Common
