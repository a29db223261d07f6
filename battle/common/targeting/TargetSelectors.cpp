/*
 * Turns player aim, given as an offset or a unit, into a UniversalTarget, and checks finished
 * targets against the selector's data. The data classes evaluate resource parameters with the
 * active runes; the logic classes read range, side and class from them. Aiming runs CheckAim, then
 * fills TargetSelectorParams, then ConstructTarget picks the fields its target type carries.
 * Checking goes the other way: the logic tests the form of the target, then the data tests its
 * distance and the unit behind it. A registry keyed by area-of-effect type holds one shared logic
 * object per kind, so a kind has to be registered before it is looked up.
 */
#include "battle/common/targeting/TargetSelectors.h"

#include <cmath>
#include <limits>
#include <typeinfo>

#include "battle/common/abilitydata/RuneParameter.h"
#include "battle/common/selection/AreaSelection.h"
#include "core/TypeName.h"

namespace Shared::Battle::Common {

using Geom2d::Vector;

namespace {
// Used both as the length below which an offset has no usable direction and as the tolerance of
// the colinearity and range tests on a dynamic offset.
constexpr float SMALL_LENGTH = 0.00001f;
}  // namespace

// --- Selector data ---------------------------------------------------------------------------------

bool TargetSelectorUIData::IsSameAs(const ITargetSelectorUIData* other) const {
  // Sameness goes by the address of the resource, so two separate resource objects with equal
  // content count as different.
  return other != nullptr && other->RawData() == mResourceData;
}

TargetSelectorGeomData::TargetSelectorGeomData(const TargetSelectorGeomResData* resourceData,
                                               const Battle::IActiveRunes* activeRunes, int32_t slotLevel)
    : mResourceData(resourceData) {
  // Without resource data nothing is evaluated, here or in UpdateSlotLevelParameters, so the
  // fields keep their initial values.
  if (mResourceData == nullptr) return;
  // Level 0 values, once.
  mSecondaryAxisSize = RuneParameter::EvaluateFloat(mResourceData->SecondaryAxisSize.get(), activeRunes, 0);
  mRadialOffset = RuneParameter::EvaluateFloat(mResourceData->RadialOffset.get(), activeRunes, 0);
  mSectorAngle = RuneParameter::EvaluateFloat(mResourceData->SectorAngle.get(), activeRunes, 0);
  // The constructor shares this step with later level changes, so both evaluate the
  // level-dependent values in the same way.
  UpdateSlotLevelParameters(activeRunes, slotLevel);
}

// Refreshes only the three values that depend on the slot level. Secondary axis, radial offset and
// sector angle stay as the constructor evaluated them, even when other runes are passed here.
void TargetSelectorGeomData::UpdateSlotLevelParameters(const Battle::IActiveRunes* activeRunes, int32_t slotLevel) {
  if (mResourceData == nullptr) return;
  mAreaOfTargetRadius = RuneParameter::EvaluateFloat(mResourceData->AreaOfTargetRadius.get(), activeRunes, slotLevel);
  mAttackRange = RuneParameter::EvaluateFloat(mResourceData->AttackRange.get(), activeRunes, slotLevel);
  mMainAxisSize = RuneParameter::EvaluateFloat(mResourceData->MainAxisSize.get(), activeRunes, slotLevel);
}

bool TargetSelectorGeomData::IsSameAs(const ITargetSelectorGeomData* other) const {
  // Floats are compared exactly: the question is whether the same resource gave the same results,
  // not whether two shapes are close. A rune or level change that moves any one of the six values
  // makes the data differ.
  return other != nullptr && other->RawData() == mResourceData && other->AreaOfTargetRadius() == mAreaOfTargetRadius &&
         other->AttackRange() == mAttackRange && other->MainAxisSize() == mMainAxisSize &&
         other->SecondaryAxisSize() == mSecondaryAxisSize && other->RadialOffset() == mRadialOffset &&
         other->SectorAngle() == mSectorAngle;
}

TargetSelectorUnitData::TargetSelectorUnitData(const TargetSelectorUnitResData* resourceData,
                                               const Battle::IActiveRunes* activeRunes, int32_t slotLevel)
    : mResourceData(resourceData) {
  if (mResourceData == nullptr) return;
  mHealthWeight = RuneParameter::EvaluateInt(mResourceData->HealthWeight.get(), activeRunes, 0);
  mRangeWeight = RuneParameter::EvaluateInt(mResourceData->RangeWeight.get(), activeRunes, 0);
  UpdateSlotLevelParameters(activeRunes, slotLevel);
}

// The weights are left out because they are evaluated at level 0 in the constructor; only the two
// ranges follow the slot level.
void TargetSelectorUnitData::UpdateSlotLevelParameters(const Battle::IActiveRunes* activeRunes, int32_t slotLevel) {
  if (mResourceData == nullptr) return;
  mAutoCastRange = RuneParameter::EvaluateFloat(mResourceData->AutoCastRange.get(), activeRunes, slotLevel);
  mAutomoveRange1 = RuneParameter::EvaluateFloat(mResourceData->AutomoveRange1.get(), activeRunes, slotLevel);
}

const std::vector<UnitClassValue>& TargetSelectorUnitData::Priorities() const {
  // The method returns a reference, so the empty list has to outlive the call; a static serves
  // every selector without resource data.
  static const std::vector<UnitClassValue> none;
  return mResourceData != nullptr ? mResourceData->Priorities : none;
}

bool TargetSelectorUnitData::IsSameAs(const ITargetSelectorUnitData* other) const {
  // Priorities need no comparison of their own: they are read straight from the resource whose
  // address is compared here.
  return other != nullptr && other->RawData() == mResourceData && other->AutoCastRange() == mAutoCastRange &&
         other->AutomoveRange1() == mAutomoveRange1 && other->HealthWeight() == mHealthWeight &&
         other->RangeWeight() == mRangeWeight;
}

// A null resource, or a resource lacking one of its three parts, is allowed: the part concerned
// receives null and handles it. The parts go on reading the resource objects after construction,
// so those must outlive this object.
TargetSelectorData::TargetSelectorData(const TargetSelectorResData* resourceData,
                                       const Battle::IActiveRunes* activeRunes, int32_t slotLevel,
                                       bool isNotIgnoreUntargetable)
    : mTargetSelectorResData(resourceData),
      mIsNotIgnoreUntargetable(isNotIgnoreUntargetable),
      mUIData(resourceData != nullptr ? resourceData->UIData.get() : nullptr),
      mGeomData(resourceData != nullptr ? resourceData->GeomData.get() : nullptr, activeRunes, slotLevel),
      mUnitData(resourceData != nullptr ? resourceData->UnitData.get() : nullptr, activeRunes, slotLevel) {}

// Both parts must be updated together with the same runes and level; otherwise the cast range and
// the auto-cast range would describe different levels.
void TargetSelectorData::UpdateSlotLevelParameters(const Battle::IActiveRunes* activeRunes, int32_t slotLevel) {
  mGeomData.UpdateSlotLevelParameters(activeRunes, slotLevel);
  mUnitData.UpdateSlotLevelParameters(activeRunes, slotLevel);
}

bool TargetSelectorData::IsSameAs(const ITargetSelectorData* other) const {
  return other != nullptr && mUIData.IsSameAs(other->UIData()) && mGeomData.IsSameAs(other->GeomData()) &&
         mUnitData.IsSameAs(other->UnitData()) && other->IsNotIgnoreUntargetable() == mIsNotIgnoreUntargetable;
}

// Runs the checks from cheap to costly and stops at the first failure: form of the target, then
// distance, then side and class of the unit. The silence flag reaches the first two only, as the
// class check writes no log. The logic is looked up afresh on each call from the area-of-effect
// type.
bool TargetSelectorData::CheckTargetValidity(const Battle::IWorldView& world, const BattleTopology* topology,
                                             const Battle::IUnit* caster, const UniversalTarget& target,
                                             Time castTime, bool silence) const {
  // A None target is refused without a log line, even when silence is false.
  if (target.Type() == UniversalTargetType::None) return false;
  std::string validationResult;
  if (!TargetSelectorLogic::Construct(this).IsTargetValid(target, validationResult)) {
    if (!silence) Log::e("{0}", validationResult);
    return false;
  }
  return CheckTargetPlacement(world, caster, target, castTime, silence) &&
         CheckTargetClass(world, topology, caster, target);
}

// Measures plain Position targets only; every other type passes here. The distance runs from the
// caster's current position, not from its cast anchor, and a missing caster fails the check.
bool TargetSelectorData::CheckTargetPlacement(const Battle::IWorldView& world, const Battle::IUnit* caster,
                                              const UniversalTarget& target, Time castTime, bool silence) const {
  if (target.Type() != UniversalTargetType::Position) return true;
  if (caster == nullptr) return false;
  const float distance = (caster->Position() - target.RawPosition()).Magnitude();
  // The caster may have moved since the cast was issued, so the limit grows by the way it can
  // cover in that time, plus one tick. With a 100 ms tick, a cast 150 ms before the tick's end and
  // a speed of 4 per second, elapsed is 250 ms and the margin 1; a range of 6 then accepts
  // distances up to 7 plus the precision.
  const DeltaTime elapsed = (world.TickEnd() - castTime) + world.TickSpan().Length();
  // A cast time far enough ahead of the tick gives zero or negative elapsed time; the margin is
  // then 0, so it cannot shrink the range.
  const float margin = elapsed > DeltaTime::Zero() ? caster->Speed() * float(elapsed.Seconds()) : 0.0f;
  const float range = mGeomData.AttackRange();
  if (distance <= margin + range + mPositionPrecision) return true;
  if (!silence) {
    Log::e("Target position is out of range: {0}, dist: {1}, prec: {2}", range, distance, margin + mPositionPrecision);
  }
  return false;
}

bool TargetSelectorData::CheckTargetClass(const Battle::IWorldView& world, const BattleTopology* topology,
                                          const Battle::IUnit* caster, const UniversalTarget& target) const {
  // Targets without an entity have no unit to judge, so they pass.
  if (!target.HasEntity()) return true;
  const Battle::IUnit* unit = world.FindUnit(target.TargetAsEntity());
  // A unit that is gone is no valid target.
  if (unit == nullptr) return false;
  return CheckTargetClass(topology, caster, unit);
}

// Side is tested first, then the class mask, and both have to agree. The side is relative to the
// caster, so the check needs both units and refuses when either is null.
bool TargetSelectorData::CheckTargetClass(const BattleTopology*, const Battle::IUnit* caster,
                                          const Battle::IUnit* target) const {
  if (caster == nullptr || target == nullptr) return false;
  switch (mUnitData.Side()) {
    case UnitSide::Ally:
      if (!BattleTopology::IsAlly(caster->Role(), target->Role())) return false;
      break;
    case UnitSide::Enemy:
      if (!BattleTopology::IsEnemy(caster->Role(), target->Role())) return false;
      break;
    case UnitSide::Self:
      // Self compares ids, not addresses, so it holds for any object that stands for the same
      // unit.
      if (target->Id() != caster->Id()) return false;
      break;
    case UnitSide::All:
      break;
  }
  return mUnitData.ClassMask().Matches(target->ClassType(), false);
}

namespace {
std::unique_ptr<ITargetSelectorData> BuildData(const TargetSelectorResData* resourceData,
                                               const Battle::IActiveRunes* activeRunes, int32_t slotLevel,
                                               bool isNotIgnoreUntargetable) {
  // The signature has to stay in step with the function pointer type that
  // TargetSelectorDataBuilder::Install takes, since callers reach this class through it.
  return std::make_unique<TargetSelectorData>(resourceData, activeRunes, slotLevel, isNotIgnoreUntargetable);
}
}  // namespace

void TargetSelectorData::InstallBuilder() { TargetSelectorDataBuilder::Install(&BuildData); }

// --- The base form -------------------------------------------------------------------------------------

std::string TargetSelectorLogic::Prefix(const ITargetSelectorData& data) {
  return Shared::FormatWith("TargetSelector-{0} error: ", data.GeomData()->AreaOfEffectType());
}

float TargetSelectorLogic::BodyDistance(const Battle::IWorld& world, Vector position, const Battle::IUnit* unit) {
  return UnitBodyDistance(world.GeometryManager(), position, unit);
}

// Splits an offset into length and direction: (3, 4) gives 5 and (0.6, 0.8). An offset shorter
// than SMALL_LENGTH gets the fixed direction (1, 0), which avoids dividing by zero; the length is
// still reported as measured, so a caller can recognise the case and choose a better direction.
void TargetSelectorLogic::SplitOffset(Vector offset, float& length, Vector& direction) {
  length = offset.Magnitude();
  direction = length < SMALL_LENGTH ? Vector(1.0f, 0.0f) : offset / length;
}

// The point that range is measured from: the unit's position moved by the offset of the selector's
// cast anchor in its current shape state. It can differ from Position(), and controlledUnit must
// not be null.
Vector TargetSelectorLogic::CastPosition(const ITargetSelectorData& data, const Battle::IUnit* controlledUnit) {
  return controlledUnit->Position() +
         controlledUnit->GetCastOffset(data.GeomData()->CastAnchor(), Vector::Zero, controlledUnit->ShapeState());
}

TargetSelectorParams TargetSelectorLogic::SetData(const ITargetSelectorData& data, const Battle::IUnit* controlledUnit,
                                                  float length, Vector direction, const Battle::IEntity* target) {
  // An aim beyond the range is pulled back along its direction instead of being refused. With
  // range 5 and an offset of (6, 8), the length is 10, the direction (0.6, 0.8) and the local
  // point (3, 4). The direction is passed on unchanged.
  const Vector local = direction * std::min(length, data.GeomData()->AttackRange());
  return TargetSelectorParams(controlledUnit->Position() + local, local, direction,
                              target != nullptr ? target->Id() : EntityId::Invalid);
}

UniversalTarget TargetSelectorLogic::AimTo(const ITargetSelectorData& data, const Battle::IWorld& world,
                                           const Battle::IUnit* controlledUnit, Vector offset,
                                           TargetSelectorParams& outSelectorParams, bool silent) const {
  // The output is reset before any test, so a refused aim leaves default parameters and not those
  // of an earlier call.
  outSelectorParams = TargetSelectorParams();
  if (controlledUnit == nullptr) return UniversalTarget::None;
  float length = 0.0f;
  Vector direction;
  SplitOffset(offset, length, direction);
  // CheckAim takes length and direction by reference and may rewrite them, so it has to run before
  // SetData uses them.
  if (!CheckAim(data, world, controlledUnit, CastPosition(data, controlledUnit), length, direction, silent)) {
    return UniversalTarget::None;
  }
  outSelectorParams = SetData(data, controlledUnit, length, direction, controlledUnit);
  return ConstructTarget(outSelectorParams, world, controlledUnit);
}

UniversalTarget TargetSelectorLogic::AimTo(const ITargetSelectorData& data, const Battle::IWorld& world,
                                           const Battle::IUnit* controlledUnit, const Battle::IUnit* targetUnit,
                                           TargetSelectorParams& outSelectorParams, bool silent) const {
  outSelectorParams = TargetSelectorParams();
  if (controlledUnit == nullptr) return UniversalTarget::None;
  const Vector castPosition = CastPosition(data, controlledUnit);
  // This check also guards the dereference of targetUnit below. An override that accepts a null
  // unit would break the lines after it.
  if (!CheckAim(data, world, controlledUnit, castPosition, targetUnit, silent)) return UniversalTarget::None;
  float length = 0.0f;
  Vector direction;
  SplitOffset(targetUnit->Position() - castPosition, length, direction);
  outSelectorParams = SetData(data, controlledUnit, length, direction, targetUnit);
  return ConstructTarget(outSelectorParams, world, controlledUnit);
}

// By default any offset is accepted, as SetData shortens it to the range anyway. Overrides can
// refuse the aim or replace length and direction.
bool TargetSelectorLogic::CheckAim(const ITargetSelectorData&, const Battle::IWorld&, const Battle::IUnit*, Vector,
                                   float&, Vector&, bool) const {
  return true;
}

bool TargetSelectorLogic::CheckAim(const ITargetSelectorData& data, const Battle::IWorld& world,
                                   const Battle::IUnit* controlledUnit, Vector castPosition,
                                   const Battle::IUnit* targetUnit, bool silent) const {
  float distance = 0.0f;
  return CheckAimUnit(data, world, controlledUnit, castPosition, targetUnit, silent, distance);
}

// Tests in the order null, range, class, and logs the first failure unless silent. It reports the
// measured distance so that a caller need not compute it again. controlledUnit must not be null,
// because the messages read its ids.
bool TargetSelectorLogic::CheckAimUnit(const ITargetSelectorData& data, const Battle::IWorld& world,
                                       const Battle::IUnit* controlledUnit, Vector castPosition,
                                       const Battle::IUnit* targetUnit, bool silent, float& distance) {
  // NaN marks a distance that was not measured. Comparisons such as distance <= range are false
  // for it, so a caller that uses it unmeasured ends in a refusal.
  distance = std::numeric_limits<float>::quiet_NaN();
  if (targetUnit == nullptr) {
    if (!silent) LogE(data, "Target is null");
    return false;
  }
  const float range = data.GeomData()->AttackRange();
  // A range of 0.001 or less switches the range test off here and leaves distance at NaN; the
  // class test below still applies.
  if (range > 0.001f) {
    distance = BodyDistance(world, castPosition, targetUnit);
    if (distance > range) {
      if (!silent) {
        LogE(data, "Cast range exceeded: {4} by limit {5} . Unit [Id={0}, descId={1}] can't be target for [Id={2}, "
                   "descId={3}]",
             targetUnit->Id().mId, targetUnit->DescriptionId(), controlledUnit->Id().mId,
             controlledUnit->DescriptionId(), distance, range);
      }
      return false;
    }
  }
  // The class check itself is silent, which is why the refusal is logged here.
  const bool valid = data.CheckTargetClass(world.Topology(), controlledUnit, targetUnit);
  if (!valid && !silent) {
    LogE(data, "Wrong target class type: {4}. Unit [Id={0}, descId={1}] can't be target for [Id={2}, descId={3}]",
         targetUnit->Id().mId, targetUnit->DescriptionId(), controlledUnit->Id().mId, controlledUnit->DescriptionId(),
         int32_t(targetUnit->ClassType().Value()));
  }
  return valid;
}

TargetSelectorProcessor TargetSelectorLogic::Construct(const ITargetSelectorData* data) {
  // data is dereferenced to find its logic, so it must not be null.
  return TargetSelectorProcessor(data, TargetSelectorConstructor::Instance().Construct(*data));
}

namespace {
// Returns true on a mismatch and only then writes the message. On a match the text is left alone,
// so the validators clear it themselves before they report success.
bool WrongType(const UniversalTarget& target, UniversalTargetType expected, const char* expectedName,
               std::string& validationResult) {
  if (target.Type() == expected) return false;
  validationResult = Shared::FormatWith("Invalid target type, {0} instead of UniversalTargetType.{1}",
                                        ToString(target.Type()), expectedName);
  return true;
}
}  // namespace

// --- Single target ---------------------------------------------------------------------------------------

const Battle::IUnit* SingleTargetSelectorLogic::FindBestTarget(const Battle::IWorld& world,
                                                               const Battle::IUnit* controlledUnit,
                                                               const ITargetSelectorData& data, float dist) {
  const IObjectSelector<Battle::IUnit>* selector = world.BaseSelector();
  if (selector == nullptr || controlledUnit == nullptr) return nullptr;
  // The predicate filters by the same side and class mask that CheckTargetClass applies, so the
  // search does not settle on a nearby unit of the wrong kind.
  const ObjectSelectors::RoleClassSideObjectSelectorPredicate predicate(&world, controlledUnit,
                                                                        data.UnitData()->ClassMask(),
                                                                        data.UnitData()->Side());
  // The search measures from the unit's position, whereas CheckAimUnit measures from the cast
  // position. The unit found here can therefore still be refused for its range.
  return selector->NearestTarget(controlledUnit->Role(), predicate, controlledUnit->Position(), dist,
                                 world.GeometryManager());
}

bool SingleTargetSelectorLogic::CheckAim(const ITargetSelectorData& data, const Battle::IWorld& world,
                                         const Battle::IUnit* controlledUnit, Vector castPosition, float&, Vector&,
                                         bool silent) const {
  const Battle::IUnit* best = FindBestTarget(world, controlledUnit, data, data.GeomData()->AttackRange());
  // Finding nobody refuses the aim without a log line, whatever the silent flag says.
  if (best == nullptr) return false;
  return CheckAim(data, world, controlledUnit, castPosition, best, silent);
}

bool SingleTargetSelectorLogic::CheckAim(const ITargetSelectorData& data, const Battle::IWorld& world,
                                         const Battle::IUnit* controlledUnit, Vector castPosition,
                                         const Battle::IUnit* targetUnit, bool silent) const {
  float distance = 0.0f;
  if (!CheckAimUnit(data, world, controlledUnit, castPosition, targetUnit, silent, distance)) return false;
  // The range test above measured the same distance, when it ran.
  const float range = data.GeomData()->AttackRange();
  // Stricter than the base form, for which a tiny range means no limit. With range 0 and a body
  // distance of 0.4, CheckAimUnit passes with NaN; the distance is then measured here, and 0.4 <=
  // 0 refuses the aim.
  if (!(range > 0.001f)) distance = BodyDistance(world, castPosition, targetUnit);
  return distance <= range;
}

UniversalTarget SingleTargetSelectorLogic::ConstructTarget(const TargetSelectorParams& selectorParams,
                                                           const Battle::IWorld&, const Battle::IUnit*) const {
  return UniversalTarget::CreateEntity(selectorParams.TargetId);
}

bool SingleTargetSelectorLogic::IsTargetValid(const ITargetSelectorData&, const UniversalTarget& target,
                                              std::string& validationResult) const {
  if (WrongType(target, UniversalTargetType::Entity, "Entity", validationResult)) return false;
  // Looks at the id alone. Whether the unit still exists is found out later, when CheckTargetClass
  // looks it up in the world.
  if (!target.TargetAsEntity().IsValid()) {
    validationResult = "Target's entity is not valid";
    return false;
  }
  validationResult.clear();
  return true;
}

// --- Direction ---------------------------------------------------------------------------------------------------

bool DirectionTargetSelectorLogic::CheckAim(const ITargetSelectorData& data, const Battle::IWorld& world,
                                            const Battle::IUnit* controlledUnit, Vector castPosition, float& length,
                                            Vector& direction, bool silent) const {
  // An offset too short to give a direction uses the way the unit faces, replacing the (1, 0) that
  // SplitOffset put in. The change reaches the caller through the reference.
  if (length < SMALL_LENGTH) direction = controlledUnit->Direction().Direction();
  return TargetSelectorLogic::CheckAim(data, world, controlledUnit, castPosition, length, direction, silent);
}

UniversalTarget DirectionTargetSelectorLogic::ConstructTarget(const TargetSelectorParams& selectorParams,
                                                              const Battle::IWorld&, const Battle::IUnit*) const {
  return UniversalTarget::CreateEntityDirection(selectorParams.TargetId, selectorParams.Direction);
}

bool DirectionTargetSelectorLogic::IsTargetValid(const ITargetSelectorData&, const UniversalTarget& target,
                                                 std::string& validationResult) const {
  if (WrongType(target, UniversalTargetType::EntityDirection, "EntityDirection", validationResult)) return false;
  validationResult.clear();
  return true;
}

// Unlike the base form, the resulting position is the cast position and not the aimed point, which
// is kept only as the local offset. The direction also has to lie within the unit's arc.
UniversalTarget DirectionTolvaneTargetSelectorLogic::AimTo(const ITargetSelectorData& data, const Battle::IWorld& world,
                                                           const Battle::IUnit* controlledUnit, Vector offset,
                                                           TargetSelectorParams& outSelectorParams, bool silent) const {
  outSelectorParams = TargetSelectorParams();
  if (controlledUnit == nullptr) return UniversalTarget::None;
  float length = 0.0f;
  Vector direction;
  SplitOffset(offset, length, direction);
  // Clamping comes before CheckAim, so a range below SMALL_LENGTH shortens every aim to almost
  // nothing and CheckAim then takes the unit's facing as direction.
  length = std::min(length, data.GeomData()->AttackRange());
  const Vector castPosition = CastPosition(data, controlledUnit);
  if (!DirectionTargetSelectorLogic::CheckAim(data, world, controlledUnit, castPosition, length, direction, silent)) {
    return UniversalTarget::None;
  }
  // Tested after CheckAim, because that call may have replaced the direction.
  if (!controlledUnit->IsInArc(direction)) return UniversalTarget::None;
  outSelectorParams = TargetSelectorParams(castPosition, direction * length, direction, controlledUnit->Id());
  return ConstructTarget(outSelectorParams, world, controlledUnit);
}

UniversalTarget DirectionTolvaneTargetSelectorLogic::AimTo(const ITargetSelectorData& data, const Battle::IWorld& world,
                                                           const Battle::IUnit* controlledUnit,
                                                           const Battle::IUnit* targetUnit,
                                                           TargetSelectorParams& outSelectorParams, bool silent) const {
  outSelectorParams = TargetSelectorParams();
  if (controlledUnit == nullptr) return UniversalTarget::None;
  const Vector castPosition = CastPosition(data, controlledUnit);
  // The qualified name calls the base version directly, without virtual dispatch. It refuses a
  // null unit, which the next lines rely on.
  if (!TargetSelectorLogic::CheckAim(data, world, controlledUnit, castPosition, targetUnit, silent)) {
    return UniversalTarget::None;
  }
  // Aims at the centre of the target's shape, which need not coincide with its position.
  const Vector aimPoint = targetUnit->Position() + targetUnit->Shape().Center();
  float length = 0.0f;
  Vector direction;
  SplitOffset(aimPoint - castPosition, length, direction);
  // The range check used the body distance, while this length runs to the shape's centre and can
  // be greater. With range 5, a body distance of 4.8 and a centre 5.5 away, the aim passes and the
  // local offset becomes 5 long.
  length = std::min(length, data.GeomData()->AttackRange());
  if (!controlledUnit->IsInArc(direction)) return UniversalTarget::None;
  outSelectorParams = TargetSelectorParams(castPosition, direction * length, direction, targetUnit->Id());
  return ConstructTarget(outSelectorParams, world, controlledUnit);
}

// --- Dynamic offset ------------------------------------------------------------------------------------------------

UniversalTarget DirectionAoeDynamicOffsetTargetSelectorLogic::ConstructTarget(
    const TargetSelectorParams& selectorParams, const Battle::IWorld&, const Battle::IUnit* controlledUnit) const {
  // SetData placed the position at most one attack range from the unit, so this distance is
  // already limited: an aim of length 10 with range 8 gives an offset of 8.
  const float offset = (selectorParams.Position - controlledUnit->Position()).Magnitude();
  return UniversalTarget::CreateEntityDirectionOffset(controlledUnit->Id(), selectorParams.Direction, offset);
}

bool DirectionAoeDynamicOffsetTargetSelectorLogic::IsTargetValid(const ITargetSelectorData& data,
                                                                 const UniversalTarget& target,
                                                                 std::string& validationResult) const {
  if (WrongType(target, UniversalTargetType::EntityDirectionOffset, "EntityDirectionOffset", validationResult)) {
    return false;
  }
  if (!target.TargetAsEntity().IsValid()) {
    validationResult = "Target is not entity";
    return false;
  }
  const Vector offset = target.OffsetVector();
  const Vector direction = target.RawDirection().Direction();
  // A zero offset has no direction to compare, so it skips both direction tests and goes on to the
  // range test.
  if (!(offset == Vector::Zero)) {
    // The cross product grows with the sideways deviation: (5, 0.001) against (1, 0) gives 0.001
    // in magnitude, above the tolerance, and is refused. Writing the test as a negated <= makes
    // NaN coordinates fail as well.
    if (!(std::fabs(Vector::Cross(offset, direction)) <= SMALL_LENGTH)) {
      validationResult = "Offset vector is non-colinear to direction vector";
      return false;
    }
    // The cross product is also 0 for opposite vectors, so the sign of the dot product decides:
    // (-5, 0) against (1, 0) gives -5 and is refused.
    if (!(Vector::Dot(offset, direction) > 0.0f)) {
      validationResult = "Offset vector is no co-directed with direction vector";
      return false;
    }
  }
  const float range = data.GeomData()->AttackRange();
  const float length = offset.Magnitude();
  // The length is worked out again from the vector and may round to slightly more than the range
  // it was clamped to; the tolerance keeps such an offset valid.
  if (!(length <= range + SMALL_LENGTH)) {
    validationResult = Shared::FormatWith("Offset is too much. Range: {0}, offset: {1}", range, length);
    return false;
  }
  validationResult.clear();
  return true;
}

// --- Positions -------------------------------------------------------------------------------------------------------

UniversalTarget CircleAoeTargetSelectorLogic::ConstructTarget(const TargetSelectorParams& selectorParams,
                                                              const Battle::IWorld&, const Battle::IUnit*) const {
  return UniversalTarget::CreatePosition(selectorParams.Position);
}

bool CircleAoeTargetSelectorLogic::IsTargetValid(const ITargetSelectorData&, const UniversalTarget& target,
                                                 std::string& validationResult) const {
  // Only the type is tested here. The distance of a Position target is left to
  // CheckTargetPlacement, which knows the caster and the cast time.
  if (WrongType(target, UniversalTargetType::Position, "Position", validationResult)) return false;
  validationResult.clear();
  return true;
}

UniversalTarget OrientedPositionTargetSelectorLogic::ConstructTarget(const TargetSelectorParams& selectorParams,
                                                                     const Battle::IWorld&,
                                                                     const Battle::IUnit*) const {
  return UniversalTarget::CreatePositionDirection(selectorParams.Position, selectorParams.Direction);
}

bool OrientedPositionTargetSelectorLogic::IsTargetValid(const ITargetSelectorData&, const UniversalTarget& target,
                                                        std::string& validationResult) const {
  if (WrongType(target, UniversalTargetType::PositionDirection, "PositionDirection", validationResult)) return false;
  validationResult.clear();
  return true;
}

// --- Registry ----------------------------------------------------------------------------------------------------------

TargetSelectorConstructor::TargetSelectorConstructor() : mDefaultSelector(std::make_shared<SingleTargetSelectorLogic>()) {
  // The same object also serves as the fallback for unknown kinds, so the two behave alike.
  mSelectorMap[AreaOfEffectType::SingleTarget] = mDefaultSelector;
  mSelectorMap[AreaOfEffectType::Direction] = std::make_shared<DirectionTargetSelectorLogic>();
  mSelectorMap[AreaOfEffectType::DirectionAOE] = std::make_shared<DirectionAoeTargetSelectorLogic>();
  mSelectorMap[AreaOfEffectType::DirectionAOEDynamicOffset] =
      std::make_shared<DirectionAoeDynamicOffsetTargetSelectorLogic>();
  mSelectorMap[AreaOfEffectType::CircleAOE] = std::make_shared<CircleAoeTargetSelectorLogic>();
  mSelectorMap[AreaOfEffectType::CircleSectorAOE] = std::make_shared<CircleSectorAoeTargetSelectorLogic>();
  mSelectorMap[AreaOfEffectType::CircleSectorAOEDynamicOffset] =
      std::make_shared<CircleSectorAoeDynamicOffsetTargetSelectorLogic>();
  mSelectorMap[AreaOfEffectType::WallAOE] = std::make_shared<WallAoeDynamicOffsetTargetSelectorLogic>();
  mSelectorMap[AreaOfEffectType::OrientedPosition] = std::make_shared<OrientedPositionTargetSelectorLogic>();
}

const std::shared_ptr<const TargetSelectorLogic>& TargetSelectorConstructor::directionSelector() {
  // Built on first use and kept, so each call hands out the same object.
  static const std::shared_ptr<const TargetSelectorLogic> selector =
      std::make_shared<DirectionTolvaneTargetSelectorLogic>();
  return selector;
}

// Never returns null. The registry keeps ownership, and since entries are neither replaced nor
// removed, the pointer stays good as long as the registry does. An unknown kind is logged on each
// lookup, then handled as a single target.
const TargetSelectorLogic* TargetSelectorConstructor::Construct(const ITargetSelectorData& data) {
  const int32_t kind = data.GeomData()->AreaOfEffectType();
  auto it = mSelectorMap.find(kind);
  if (it != mSelectorMap.end()) return it->second.get();
  Log::e("No target selector is implemented for AreaOfEffectType = {0} Using automatic", kind);
  return mDefaultSelector.get();
}

// The first registration of a kind wins. A null selector is ignored, and a different class offered
// for a taken kind is logged and dropped.
void TargetSelectorConstructor::RegisterTargetSelector(int32_t typeId,
                                                       std::shared_ptr<const TargetSelectorLogic> selector) {
  if (selector == nullptr) return;
  auto it = mSelectorMap.find(typeId);
  if (it == mSelectorMap.end()) {
    mSelectorMap.emplace(typeId, std::move(selector));
    return;
  }
  // Named objects, so that typeid reads their dynamic type without
  // evaluating an expression.
  const TargetSelectorLogic& present = *it->second;
  const TargetSelectorLogic& offered = *selector;
  // Offering the same class again is no conflict: the present object stays and nothing is logged,
  // so registration may be repeated.
  if (typeid(present) == typeid(offered)) return;
  Log::e("Target selector kind {0} is taken: {1} is not registered, {2} stays", typeId,
         Shared::TypeFullNameOf(typeid(offered)), Shared::TypeFullNameOf(typeid(present)));
}

// Has to run before a DirectionTolvane selector is used; until then Construct logs that kind as
// unknown and falls back to single target. It also installs the function that builds
// TargetSelectorData.
void TargetSelectorConstructor::RegisterAdditionalTargetSelectors() {
  Instance().RegisterTargetSelector(AreaOfEffectType::DirectionTolvane, directionSelector());
  TargetSelectorData::InstallBuilder();
}

}  // namespace Shared::Battle::Common
