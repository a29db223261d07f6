/*
 * Puts one ability's resource record behind UI, geometry and unit views, and pairs that data with
 * a stateless form that knows how to aim and check. TargetSelectorData holds the three views by
 * value and refreshes their slot-level numbers when the runes or the level change. A
 * TargetSelectorProcessor joins the data to a form and forwards each call to the form with the
 * data as first argument. The forms keep nothing between calls, so what an aim produces travels in
 * the returned UniversalTarget and in TargetSelectorParams. The processor and the data hold plain
 * pointers, so the record, the data and the form must outlive them.
 */
#pragma once

// Target selectors: how a cast gets its target and how a received target is
// checked. The selector data of an ability (its resource record evaluated
// with the caster's runes at the slot level) and the ten selector forms,
// chosen by the data's area-of-effect kind through each thread's registry.
// Both battle sides run the same code: aiming turns a stick offset or a
// chosen unit into a universal target, the trusted side checks the target
// a cast command carries.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "battle/common/abilitydata/ResourceData.h"
#include "battle/common/data/UniversalTarget.h"
#include "battle/common/entities/IWorld.h"
#include "battle/common/geometry/Vector.h"
#include "battle/common/slots/ITargetSelectorData.h"
#include "battle/common/units/IUnit.h"
#include "core/diag/PositionalFormat.h"
#include "core/threading/ThreadSingleton.h"
#include "log/Log.h"

namespace Shared::Battle::Common {

// The selector kinds.
struct AreaOfEffectType {
  // Plain int32_t constants, so the kind read from a record and the registry's map keys compare
  // with them without a cast.
  static constexpr int32_t SingleTarget = 0;
  static constexpr int32_t Direction = 1;
  static constexpr int32_t DirectionAOE = 2;
  static constexpr int32_t DirectionAOEDynamicOffset = 3;
  static constexpr int32_t CircleAOE = 4;
  static constexpr int32_t CircleSectorAOE = 5;
  static constexpr int32_t CircleSectorAOEDynamicOffset = 6;
  // The values jump from 8 to 30, so a kind cannot be used as an index into a dense table.
  static constexpr int32_t WallAOE = 7;
  static constexpr int32_t OrientedPosition = 8;
  static constexpr int32_t DirectionTolvane = 30;
};

// --- Selector data -----------------------------------------------------------------------

class TargetSelectorUIData final : public ITargetSelectorUIData {
 public:
  // Keeps the pointer without owning the record. Null is accepted: the getters then answer 0 or
  // false, and RawData() answers null.
  explicit TargetSelectorUIData(const TargetSelectorUIResData* resourceData) : mResourceData(resourceData) {}
  uint16_t AreaOfTargetTemplateId() const override { return mResourceData ? mResourceData->AreaOfTargetTemplateId : 0; }
  uint16_t SelectorTemplateId() const override { return mResourceData ? mResourceData->SelectorTemplateId : 0; }
  bool UseMiniJoystick() const override { return mResourceData && mResourceData->UseMiniJoystick; }
  const TargetSelectorUIResData* RawData() const override { return mResourceData; }
  bool IsSameAs(const ITargetSelectorUIData* other) const override;

 private:
  const TargetSelectorUIResData* mResourceData;
};

// The six float sizes are members filled in from the runes and the slot level, while the kind, the
// wall flag and the cast anchor are read from the record on each call. A change of runes or level
// therefore shows in the floats only after UpdateSlotLevelParameters.
class TargetSelectorGeomData final : public ITargetSelectorGeomData {
 public:
  // The runes are used for the evaluation only; no member keeps them, so they need not outlive
  // this object.
  TargetSelectorGeomData(const TargetSelectorGeomResData* resourceData, const Battle::IActiveRunes* activeRunes,
                         int32_t slotLevel);
  // A missing record answers 0, which equals AreaOfEffectType::SingleTarget, so it cannot be told
  // from a real single-target record here. RawData() tells them apart.
  int32_t AreaOfEffectType() const override { return mResourceData ? mResourceData->AreaOfEffectType : 0; }
  float AreaOfTargetRadius() const override { return mAreaOfTargetRadius; }
  float AttackRange() const override { return mAttackRange; }
  float MainAxisSize() const override { return mMainAxisSize; }
  float SecondaryAxisSize() const override { return mSecondaryAxisSize; }
  float RadialOffset() const override { return mRadialOffset; }
  float SectorAngle() const override { return mSectorAngle; }
  bool WallRotateBy90() const override { return mResourceData && mResourceData->WallRotateBy90; }
  AbilityCastAnchor CastAnchor() const override {
    return mResourceData ? mResourceData->CastAnchor : AbilityCastAnchor::None;
  }
  const TargetSelectorGeomResData* RawData() const override { return mResourceData; }
  bool IsSameAs(const ITargetSelectorGeomData* other) const override;
  // Not const, while TargetSelectorData::GeomData() hands out a const pointer, so a refresh has to
  // go through the owning TargetSelectorData.
  void UpdateSlotLevelParameters(const Battle::IActiveRunes* activeRunes, int32_t slotLevel);

 private:
  const TargetSelectorGeomResData* mResourceData;
  float mAreaOfTargetRadius = 0.0f;
  float mAttackRange = 0.0f;
  float mMainAxisSize = 0.0f;
  float mSecondaryAxisSize = 0.0f;
  float mRadialOffset = 0.0f;
  float mSectorAngle = 0.0f;
};

// As in the geometry view, some values are stored and some read through. The auto-cast range, the
// first automove range and both weights are members that follow the slot level; the mask, side,
// priorities and second automove range belong to the record.
class TargetSelectorUnitData final : public ITargetSelectorUnitData {
 public:
  TargetSelectorUnitData(const TargetSelectorUnitResData* resourceData, const Battle::IActiveRunes* activeRunes,
                         int32_t slotLevel);
  UnitClassValue ClassMask() const override { return mResourceData ? mResourceData->ClassMask : UnitClassValue(); }
  // The fallback for a missing record is a real side, not a "none" value, so code that must notice
  // a missing record has to look at RawData().
  UnitSide Side() const override { return mResourceData ? mResourceData->Side : UnitSide::Ally; }
  // Returned by reference, so the answer for a null record must also be a vector that outlives the
  // call; a temporary would dangle.
  const std::vector<UnitClassValue>& Priorities() const override;
  // A missing record counts as not targetable.
  bool Targetable() const override { return mResourceData && mResourceData->Targetable(); }
  float AutoCastRange() const override { return mAutoCastRange; }
  float AutomoveRange1() const override { return mAutomoveRange1; }
  // Read straight from the record, so unlike AutomoveRange1 it does not change with runes or slot
  // level.
  float AutomoveRange2() const override { return mResourceData ? mResourceData->AutomoveRange2 : 0.0f; }
  int32_t HealthWeight() const override { return mHealthWeight; }
  int32_t RangeWeight() const override { return mRangeWeight; }
  const TargetSelectorUnitResData* RawData() const override { return mResourceData; }
  bool IsSameAs(const ITargetSelectorUnitData* other) const override;
  void UpdateSlotLevelParameters(const Battle::IActiveRunes* activeRunes, int32_t slotLevel);

 private:
  const TargetSelectorUnitResData* mResourceData;
  float mAutoCastRange = 0.0f;
  float mAutomoveRange1 = 0.0f;
  int32_t mHealthWeight = 0;
  int32_t mRangeWeight = 0;
};

// One object answers for the whole record. The views are members, so the pointers it gives out are
// valid only while it lives, and a copy has views at other addresses.
class TargetSelectorData final : public ITargetSelectorData {
 public:
  // The margin on top of the attack range for position targets.
  static constexpr float mPositionPrecision = 0.02f;

  TargetSelectorData(const TargetSelectorResData* resourceData, const Battle::IActiveRunes* activeRunes,
                     int32_t slotLevel, bool isNotIgnoreUntargetable);

  // This and the next two getters return the address of a member and so are never null. A missing
  // record shows up inside the view, as its default values.
  const ITargetSelectorUIData* UIData() const override { return &mUIData; }
  const ITargetSelectorGeomData* GeomData() const override { return &mGeomData; }
  const ITargetSelectorUnitData* UnitData() const override { return &mUnitData; }
  bool IsNotIgnoreUntargetable() const override { return mIsNotIgnoreUntargetable; }
  // Takes both the topology, which the class check needs, and the cast time, which the placement
  // check needs.
  bool CheckTargetValidity(const Battle::IWorldView& world, const BattleTopology* topology, const Battle::IUnit* caster,
                           const UniversalTarget& target, Time castTime, bool silence) const override;
  bool CheckTargetPlacement(const Battle::IWorldView& world, const Battle::IUnit* caster, const UniversalTarget& target,
                            Time castTime, bool silence) const override;
  // A target whose unit is gone fails.
  bool CheckTargetClass(const Battle::IWorldView& world, const BattleTopology* topology, const Battle::IUnit* caster,
                        const UniversalTarget& target) const override;
  // For a caller that already has the unit: no world is passed, because there is no id left to
  // look up.
  bool CheckTargetClass(const BattleTopology* topology, const Battle::IUnit* caster,
                        const Battle::IUnit* target) const override;
  const TargetSelectorResData* RawData() const override { return mTargetSelectorResData; }
  bool IsSameAs(const ITargetSelectorData* other) const override;
  // Call this whenever the runes or the slot level change, or the getters keep giving the old
  // sizes, ranges and weights. The UI view has no evaluated values, so only the geometry and unit
  // views have anything to refresh.
  void UpdateSlotLevelParameters(const Battle::IActiveRunes* activeRunes, int32_t slotLevel) override;

  // Makes ability data build their selector data with this class.
  static void InstallBuilder();

 private:
  // Members are initialised in the order of declaration, whatever order an initialiser list uses.
  // Keep the record pointer above the views if their initialisation reads it.
  const TargetSelectorResData* mTargetSelectorResData;
  bool mIsNotIgnoreUntargetable;
  TargetSelectorUIData mUIData;
  TargetSelectorGeomData mGeomData;
  TargetSelectorUnitData mUnitData;
};

// --- Selector forms -------------------------------------------------------------------------------

struct TargetSelectorParams {
  TargetSelectorParams() = default;
  // Three vectors of one type stand side by side, so swapping the position and the local position
  // still compiles. Check the order at each call.
  TargetSelectorParams(Geom2d::Vector position, Geom2d::Vector localPosition, Geom2d::Vector direction,
                       EntityId targetId)
      : Position(position), LocalPosition(localPosition), Direction(direction), TargetId(targetId) {}
  Geom2d::Vector Position;
  Geom2d::Vector LocalPosition;
  Geom2d::Vector Direction;
  // Set explicitly, so that default-constructed parameters, as passed in for AimTo to fill, carry
  // a defined id.
  EntityId TargetId{0};
};

// Construct below returns this class by value. A declaration is enough to declare such a function;
// the full class must be known where it is defined or called.
class TargetSelectorProcessor;

// A selector form; stateless, shared by every ability of its thread.
class TargetSelectorLogic {
 public:
  virtual ~TargetSelectorLogic() = default;

  // SingleTargetSelectorLogic is the one form here that answers false.
  virtual bool AllowTargetAsPosition() const { return true; }
  // The overload for a stick offset; the next one starts from a chosen unit. Both return the
  // target and also hand back the parameters through outSelectorParams.
  virtual UniversalTarget AimTo(const ITargetSelectorData& data, const Battle::IWorld& world,
                                const Battle::IUnit* controlledUnit, Geom2d::Vector offset,
                                TargetSelectorParams& outSelectorParams, bool silent) const;
  virtual UniversalTarget AimTo(const ITargetSelectorData& data, const Battle::IWorld& world,
                                const Battle::IUnit* controlledUnit, const Battle::IUnit* targetUnit,
                                TargetSelectorParams& outSelectorParams, bool silent) const;
  // Gets neither a world nor a caster, so it can judge only the target's own content against the
  // data. Whether the unit exists or is in range needs the checks that take a world. This and
  // ConstructTarget are the two methods a new form must supply.
  virtual bool IsTargetValid(const ITargetSelectorData& data, const UniversalTarget& target,
                             std::string& validationResult) const = 0;
  // The length and direction are passed by non-const reference, so a form may change them. Use the
  // values as they stand after the call, not the ones passed in.
  virtual bool CheckAim(const ITargetSelectorData& data, const Battle::IWorld& world,
                        const Battle::IUnit* controlledUnit, Geom2d::Vector castPosition, float& length,
                        Geom2d::Vector& direction, bool silent) const;
  // The unit overload has no output but its result; there is no length or direction to hand back.
  virtual bool CheckAim(const ITargetSelectorData& data, const Battle::IWorld& world,
                        const Battle::IUnit* controlledUnit, Geom2d::Vector castPosition,
                        const Battle::IUnit* targetUnit, bool silent) const;
  virtual UniversalTarget ConstructTarget(const TargetSelectorParams& selectorParams, const Battle::IWorld& world,
                                          const Battle::IUnit* controlledUnit) const = 0;

  static Geom2d::Vector CastPosition(const ITargetSelectorData& data, const Battle::IUnit* controlledUnit);
  static TargetSelectorParams SetData(const ITargetSelectorData& data, const Battle::IUnit* controlledUnit,
                                      float length, Geom2d::Vector direction, const Battle::IEntity* target);
  // Yields the length and direction as two separate outputs, the same pair that the offset
  // overload of CheckAim takes.
  static void SplitOffset(Geom2d::Vector offset, float& length, Geom2d::Vector& direction);
  // The result is two plain pointers, to the data and to a form of the calling thread's registry.
  // Use it on that thread and while the data lives.
  static TargetSelectorProcessor Construct(const ITargetSelectorData* data);

  // "TargetSelector-{kind} error: " and the message.
  template <class... A>
  static void LogE(const ITargetSelectorData& data, std::string_view format, const A&... args) {
    // The finished message goes in as argument {1} and not as part of the format, so braces inside
    // it are not taken for placeholders. Both strings are built before Log::e is entered, so a
    // call in a hot path costs the formatting whatever the log level.
    Log::e("{0}{1}", Prefix(data), Shared::FormatWith(format, args...));
  }
  template <class... A>
  static void LogW(const ITargetSelectorData& data, std::string_view format, const A&... args) {
    Log::w("{0}{1}", Prefix(data), Shared::FormatWith(format, args...));
  }

 protected:
  // From the point to the unit's body, through the world's geometry.
  static float BodyDistance(const Battle::IWorld& world, Geom2d::Vector position, const Battle::IUnit* unit);
  // The unit check of CheckAim; `distance` gets the body distance from the
  // cast position when the range test measured it, NaN when it did not.
  static bool CheckAimUnit(const ITargetSelectorData& data, const Battle::IWorld& world,
                           const Battle::IUnit* controlledUnit, Geom2d::Vector castPosition,
                           const Battle::IUnit* targetUnit, bool silent, float& distance);
  static std::string Prefix(const ITargetSelectorData& data);
};

// The form whose target has to be a unit. It overrides both CheckAim overloads, since an offset
// alone does not name a unit, and FindBestTarget offers the search by distance.
class SingleTargetSelectorLogic final : public TargetSelectorLogic {
 public:
  bool AllowTargetAsPosition() const override { return false; }
  bool IsTargetValid(const ITargetSelectorData& data, const UniversalTarget& target,
                     std::string& validationResult) const override;
  bool CheckAim(const ITargetSelectorData& data, const Battle::IWorld& world, const Battle::IUnit* controlledUnit,
                Geom2d::Vector castPosition, float& length, Geom2d::Vector& direction, bool silent) const override;
  bool CheckAim(const ITargetSelectorData& data, const Battle::IWorld& world, const Battle::IUnit* controlledUnit,
                Geom2d::Vector castPosition, const Battle::IUnit* targetUnit, bool silent) const override;
  UniversalTarget ConstructTarget(const TargetSelectorParams& selectorParams, const Battle::IWorld& world,
                                  const Battle::IUnit* controlledUnit) const override;
  // The nearest candidate whose body is 0 to `dist` from the caster; the
  // first met wins a tie.
  static const Battle::IUnit* FindBestTarget(const Battle::IWorld& world, const Battle::IUnit* controlledUnit,
                                             const ITargetSelectorData& data, float dist);
};

// Not final, because the three forms below derive from it and share its validity check and target
// construction.
class DirectionTargetSelectorLogic : public TargetSelectorLogic {
 public:
  bool IsTargetValid(const ITargetSelectorData& data, const UniversalTarget& target,
                     std::string& validationResult) const override;
  // Overriding one overload hides the other one by name. The using declaration below brings the
  // unit overload back, so it can still be called on this type; calls through the base class would
  // work without it.
  bool CheckAim(const ITargetSelectorData& data, const Battle::IWorld& world, const Battle::IUnit* controlledUnit,
                Geom2d::Vector castPosition, float& length, Geom2d::Vector& direction, bool silent) const override;
  using TargetSelectorLogic::CheckAim;
  UniversalTarget ConstructTarget(const TargetSelectorParams& selectorParams, const Battle::IWorld& world,
                                  const Battle::IUnit* controlledUnit) const override;
};

// Adds no behaviour, nor does the next class. The separate types still count: registering a kind
// twice is judged by the class of the form, so two kinds that behave alike stay distinguishable.
class DirectionAoeTargetSelectorLogic final : public DirectionTargetSelectorLogic {};
class CircleSectorAoeTargetSelectorLogic final : public DirectionTargetSelectorLogic {};

// The side view's direction: aims from the cast point within the caster's arc.
class DirectionTolvaneTargetSelectorLogic final : public DirectionTargetSelectorLogic {
 public:
  // Only the aiming differs from the plain direction form. The result is still checked by the
  // inherited IsTargetValid, so what is built here must satisfy that check.
  UniversalTarget AimTo(const ITargetSelectorData& data, const Battle::IWorld& world,
                        const Battle::IUnit* controlledUnit, Geom2d::Vector offset,
                        TargetSelectorParams& outSelectorParams, bool silent) const override;
  // Both overloads are overridden together; with only one, the other would be hidden on this type.
  UniversalTarget AimTo(const ITargetSelectorData& data, const Battle::IWorld& world,
                        const Battle::IUnit* controlledUnit, const Battle::IUnit* targetUnit,
                        TargetSelectorParams& outSelectorParams, bool silent) const override;
};

// Keeps the base class's AimTo and CheckAim and supplies just the two required methods, which the
// two forms after it inherit unchanged.
class DirectionAoeDynamicOffsetTargetSelectorLogic : public TargetSelectorLogic {
 public:
  bool IsTargetValid(const ITargetSelectorData& data, const UniversalTarget& target,
                     std::string& validationResult) const override;
  UniversalTarget ConstructTarget(const TargetSelectorParams& selectorParams, const Battle::IWorld& world,
                                  const Battle::IUnit* controlledUnit) const override;
};

class CircleSectorAoeDynamicOffsetTargetSelectorLogic final : public DirectionAoeDynamicOffsetTargetSelectorLogic {};
class WallAoeDynamicOffsetTargetSelectorLogic final : public DirectionAoeDynamicOffsetTargetSelectorLogic {};

// Aiming comes wholly from the base class, so a change to the default AimTo or CheckAim reaches
// this form too.
class CircleAoeTargetSelectorLogic final : public TargetSelectorLogic {
 public:
  bool IsTargetValid(const ITargetSelectorData& data, const UniversalTarget& target,
                     std::string& validationResult) const override;
  UniversalTarget ConstructTarget(const TargetSelectorParams& selectorParams, const Battle::IWorld& world,
                                  const Battle::IUnit* controlledUnit) const override;
};

// Overrides the same two methods as the circle form, so the two differ only in which targets they
// accept and what target they build.
class OrientedPositionTargetSelectorLogic final : public TargetSelectorLogic {
 public:
  bool IsTargetValid(const ITargetSelectorData& data, const UniversalTarget& target,
                     std::string& validationResult) const override;
  UniversalTarget ConstructTarget(const TargetSelectorParams& selectorParams, const Battle::IWorld& world,
                                  const Battle::IUnit* controlledUnit) const override;
};

// Selector data with its form.
class TargetSelectorProcessor {
 public:
  // Neither pointer is checked or owned, and the calls below dereference them, so both must be
  // non-null and outlive this object. A copy shares the same data and form.
  TargetSelectorProcessor(const ITargetSelectorData* data, const TargetSelectorLogic* logic)
      : mTargetSelectorResData(data), mTargetSelectorLogic(logic) {}

  bool AllowTargetAsPosition() const { return mTargetSelectorLogic->AllowTargetAsPosition(); }
  bool IsTargetValid(const UniversalTarget& target, std::string& validationResult) const {
    return mTargetSelectorLogic->IsTargetValid(*mTargetSelectorResData, target, validationResult);
  }
  // The type of the third argument picks the overload here, at compile time; the form's own
  // override is then picked by the virtual call.
  UniversalTarget AimTo(const Battle::IWorld& world, const Battle::IUnit* controlledUnit, Geom2d::Vector offset,
                        TargetSelectorParams& outSelectorParams, bool silent) const {
    return mTargetSelectorLogic->AimTo(*mTargetSelectorResData, world, controlledUnit, offset, outSelectorParams,
                                       silent);
  }
  UniversalTarget AimTo(const Battle::IWorld& world, const Battle::IUnit* controlledUnit,
                        const Battle::IUnit* targetUnit, TargetSelectorParams& outSelectorParams, bool silent) const {
    return mTargetSelectorLogic->AimTo(*mTargetSelectorResData, world, controlledUnit, targetUnit, outSelectorParams,
                                       silent);
  }
  // Gives access to what is not forwarded here, such as CheckAim; the caller must then pass the
  // data itself.
  const TargetSelectorLogic* Logic() const { return mTargetSelectorLogic; }

 private:
  const ITargetSelectorData* mTargetSelectorResData;
  const TargetSelectorLogic* mTargetSelectorLogic;
};

// Each thread's registry of selector forms by kind: kinds 0 to 8 from the
// start, 30 once RegisterAdditionalTargetSelectors ran on the thread.
class TargetSelectorConstructor final : public Shared::ThreadSingleton<TargetSelectorConstructor> {
 public:
  TargetSelectorConstructor();
  // The qualifier is needed: a bare Instance() would find this function and call itself without
  // end.
  static TargetSelectorConstructor& Instance() { return ThreadSingleton<TargetSelectorConstructor>::Instance(); }

  // The form of the data's kind; an unknown kind logs and gets single target.
  const TargetSelectorLogic* Construct(const ITargetSelectorData& data);
  // The same kind again: ignored for a form of the same class, logged and
  // ignored for another class.
  void RegisterTargetSelector(int32_t typeId, std::shared_ptr<const TargetSelectorLogic> selector);
  // Kind 30 in the calling thread's registry; also makes ability data build
  // their selector data (both battle sides call it at start-up).
  static void RegisterAdditionalTargetSelectors();

 private:
  // Returns a reference, so the pointer it refers to must outlive the call.
  static const std::shared_ptr<const TargetSelectorLogic>& directionSelector();

  // The forms are shared and const, so one object can stand under several kinds, and nobody can
  // alter it through the registry.
  std::map<int32_t, std::shared_ptr<const TargetSelectorLogic>> mSelectorMap;
  // Kept outside the map, so the fallback for an unknown kind does not depend on a map entry.
  std::shared_ptr<const TargetSelectorLogic> mDefaultSelector;
};

}  // namespace Shared::Battle::Common
