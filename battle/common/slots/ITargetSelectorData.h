#pragma once

// What an ability's target selector data offer its slot, its ability data
// and the checks of a received target. The data and the selector forms
// live with the units they aim at; the ability data below them build their
// selector data through the builder that the targeting code installs.

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/common/abilitydata/ResourceData.h"
#include "battle/common/data/UniversalTarget.h"
#include "battle/common/descriptions/AbilityData.h"
#include "battle/common/descriptions/BattleTopology.h"
#include "battle/common/descriptions/UnitClass.h"
#include "core/time/Time.h"

namespace Shared::Battle {
class IUnit;
class IWorldView;
class IActiveRunes;
}  // namespace Shared::Battle

namespace Shared::Battle::Common {

class ITargetSelectorUIData {
 public:
  virtual ~ITargetSelectorUIData() = default;
  virtual uint16_t AreaOfTargetTemplateId() const = 0;
  virtual uint16_t SelectorTemplateId() const = 0;
  virtual bool UseMiniJoystick() const = 0;
  virtual const TargetSelectorUIResData* RawData() const = 0;
  virtual bool IsSameAs(const ITargetSelectorUIData* other) const = 0;
};

class ITargetSelectorGeomData {
 public:
  virtual ~ITargetSelectorGeomData() = default;
  virtual int32_t AreaOfEffectType() const = 0;
  virtual float AreaOfTargetRadius() const = 0;
  virtual float AttackRange() const = 0;
  virtual float MainAxisSize() const = 0;
  virtual float SecondaryAxisSize() const = 0;
  virtual float RadialOffset() const = 0;
  virtual float SectorAngle() const = 0;
  virtual bool WallRotateBy90() const = 0;
  virtual AbilityCastAnchor CastAnchor() const = 0;
  virtual const TargetSelectorGeomResData* RawData() const = 0;
  virtual bool IsSameAs(const ITargetSelectorGeomData* other) const = 0;
};

class ITargetSelectorUnitData {
 public:
  virtual ~ITargetSelectorUnitData() = default;
  virtual UnitClassValue ClassMask() const = 0;
  virtual UnitSide Side() const = 0;
  virtual const std::vector<UnitClassValue>& Priorities() const = 0;
  virtual bool Targetable() const = 0;
  virtual float AutoCastRange() const = 0;
  virtual float AutomoveRange1() const = 0;
  virtual float AutomoveRange2() const = 0;
  virtual int32_t HealthWeight() const = 0;
  virtual int32_t RangeWeight() const = 0;
  virtual const TargetSelectorUnitResData* RawData() const = 0;
  virtual bool IsSameAs(const ITargetSelectorUnitData* other) const = 0;
};

class ITargetSelectorData {
 public:
  virtual ~ITargetSelectorData() = default;
  virtual const ITargetSelectorUIData* UIData() const = 0;
  virtual const ITargetSelectorGeomData* GeomData() const = 0;
  virtual const ITargetSelectorUnitData* UnitData() const = 0;
  virtual bool IsNotIgnoreUntargetable() const = 0;
  virtual bool CheckTargetValidity(const Battle::IWorldView& world, const BattleTopology* topology,
                                   const Battle::IUnit* caster, const UniversalTarget& target, Time castTime,
                                   bool silence) const = 0;
  virtual bool CheckTargetPlacement(const Battle::IWorldView& world, const Battle::IUnit* caster,
                                    const UniversalTarget& target, Time castTime, bool silence) const = 0;
  virtual bool CheckTargetClass(const Battle::IWorldView& world, const BattleTopology* topology,
                                const Battle::IUnit* caster, const UniversalTarget& target) const = 0;
  virtual bool CheckTargetClass(const BattleTopology* topology, const Battle::IUnit* caster,
                                const Battle::IUnit* target) const = 0;
  virtual const TargetSelectorResData* RawData() const = 0;
  virtual bool IsSameAs(const ITargetSelectorData* other) const = 0;
  // Re-evaluates the values that follow the slot level.
  virtual void UpdateSlotLevelParameters(const Battle::IActiveRunes* activeRunes, int32_t slotLevel) = 0;
};

// Builds the selector data of an ability; installed once at start-up by the
// targeting code. Without a builder an ability has no selector data.
class TargetSelectorDataBuilder {
 public:
  using Builder = std::unique_ptr<ITargetSelectorData> (*)(const TargetSelectorResData* resourceData,
                                                           const Battle::IActiveRunes* activeRunes,
                                                           int32_t slotLevel, bool isNotIgnoreUntargetable);
  static void Install(Builder builder);
  static std::unique_ptr<ITargetSelectorData> Build(const TargetSelectorResData* resourceData,
                                                    const Battle::IActiveRunes* activeRunes, int32_t slotLevel,
                                                    bool isNotIgnoreUntargetable);
};

}  // namespace Shared::Battle::Common
