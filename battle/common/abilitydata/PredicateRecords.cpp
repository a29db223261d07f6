/*
 * Passes predicate records to a binary serializer field by field and registers their classes by
 * data table and type id. Each Serialize calls its base first, so a record runs from the base's
 * fields to the most derived class's, and the order of the calls is the stored layout. One family
 * of records tests data sources or combines other predicates; the other describes shapes placed by
 * a trajectory. The returned flag joins the answers of the base and of the nested records.
 */
#include "battle/common/abilitydata/PredicateRecords.h"

#include "battle/common/abilitydata/StaticDataTypes.h"
#include "battle/common/data/IDDataExtensions.h"
#include "serializer/extensions/EnumTypesExtensions.h"
#include "serializer/extensions/IdTypesExtensions.h"

namespace Shared::Battle::Common {

using Serializer::IBinarySerializer;
using Serializer::Extensions::EnumTypesExtensions;
using Serializer::Extensions::IDDataExtentions;
using Serializer::Extensions::IdTypesExtensions;
using StorageForms::AddNested;

// Adds no field of its own; the True kind is registered with this class and stores nothing beyond
// the StaticData part.
bool PredicateSData::Serialize(IBinarySerializer& dst) { return StaticData::Serialize(dst); }

bool Predicate1SData::Serialize(IBinarySerializer& dst) {
  bool ok = PredicateSData::Serialize(dst);
  // Comes before whatever a derived record adds: DistanceSData, for example, gives DataSource,
  // DataSource2, Operation, Value.
  dst.Add(DataSource);
  return ok;
}

bool Predicate2SData::Serialize(IBinarySerializer& dst) {
  bool ok = Predicate1SData::Serialize(dst);
  dst.Add(DataSource2);
  return ok;
}

bool SinglePredicateSData::Serialize(IBinarySerializer& dst) {
  bool ok = PredicateSData::Serialize(dst);
  IDDataExtentions::AddAlgorithm(dst, Predicate1);
  return ok;
}

bool DoublePredicateSData::Serialize(IBinarySerializer& dst) {
  // The first operand is the single form's, so And and Or hold Predicate1 then Predicate2, while
  // Not holds Predicate1 alone.
  bool ok = SinglePredicateSData::Serialize(dst);
  IDDataExtentions::AddAlgorithm(dst, Predicate2);
  return ok;
}

bool TriplePredicateSData::Serialize(IBinarySerializer& dst) {
  bool ok = DoublePredicateSData::Serialize(dst);
  IDDataExtentions::AddAlgorithm(dst, Predicate3);
  return ok;
}

bool RuneIsEnabledSData::Serialize(IBinarySerializer& dst) {
  bool ok = PredicateSData::Serialize(dst);
  dst.Add(RuneId);
  return ok;
}

bool VariableIsSData::Serialize(IBinarySerializer& dst) {
  bool ok = PredicateSData::Serialize(dst);
  IdTypesExtensions::AddId(dst, VariableId);
  // The operation sits between the variable and the value it is compared with; DistanceSData also
  // puts Operation before Value.
  EnumTypesExtensions::AddEnumByte(dst, Operation);
  dst.Add(Value);
  return ok;
}

bool FormulaPredicateSData::Serialize(IBinarySerializer& dst) {
  bool ok = Predicate1SData::Serialize(dst);
  // A provider besides the inherited DataSource, which has already been passed by the base call.
  dst.Add(UnitProviderId);
  IdTypesExtensions::AddId(dst, FormulaId);
  return ok;
}

bool IsCharacterRoleSData::Serialize(IBinarySerializer& dst) {
  bool ok = Predicate1SData::Serialize(dst);
  EnumTypesExtensions::AddEnumByte(dst, CharacterRole);
  return ok;
}

bool ShapeStateSData::Serialize(IBinarySerializer& dst) {
  bool ok = Predicate1SData::Serialize(dst);
  EnumTypesExtensions::AddEnumByte(dst, ShapeState);
  return ok;
}

bool HasStatusSData::Serialize(IBinarySerializer& dst) {
  bool ok = Predicate2SData::Serialize(dst);
  // The &= runs AddNested even when ok is already false, so a failed base does not drop the field
  // from the layout; a short-circuiting && would.
  ok &= AddNested(dst, StatusParams);
  return ok;
}

bool DistanceSData::Serialize(IBinarySerializer& dst) {
  bool ok = Predicate2SData::Serialize(dst);
  EnumTypesExtensions::AddEnumByte(dst, Operation);
  dst.Add(Value);
  return ok;
}

bool MutualOrientationSData::Serialize(IBinarySerializer& dst) {
  bool ok = Predicate2SData::Serialize(dst);
  // The stored width is named here explicitly, where the other enums of these records go through
  // AddEnumByte.
  EnumTypesExtensions::AddEnumNarrowed<uint8_t>(dst, Orientation);
  return ok;
}

bool BaseGeomPredicateSData::Serialize(IBinarySerializer& dst) { return StaticData::Serialize(dst); }

bool TrueGeomPredicateSData::Serialize(IBinarySerializer& dst) { return BaseGeomPredicateSData::Serialize(dst); }

// The common head of the circle, torus and rectangle records: a field added or moved here shifts
// the layout of all of them.
bool TrajectoryGeomPredicateSData::Serialize(IBinarySerializer& dst) {
  bool ok = BaseGeomPredicateSData::Serialize(dst);
  dst.Add(TrajectoryProviderId);
  ok &= AddNested(dst, Dx);
  ok &= AddNested(dst, Dy);
  dst.Add(FlipMirror);
  return ok;
}

bool CircleGeomPredicateSData::Serialize(IBinarySerializer& dst) {
  bool ok = TrajectoryGeomPredicateSData::Serialize(dst);
  ok &= AddNested(dst, Radius);
  return ok;
}

bool CircleSectorGeomPredicateSData::Serialize(IBinarySerializer& dst) {
  bool ok = CircleGeomPredicateSData::Serialize(dst);
  // A sector is a circle with two more values, so Radius stays ahead of Angle and Rotation.
  ok &= AddNested(dst, Angle);
  ok &= AddNested(dst, Rotation);
  return ok;
}

bool TorusGeomPredicateSData::Serialize(IBinarySerializer& dst) {
  bool ok = CircleGeomPredicateSData::Serialize(dst);
  // Follows Radius directly, as the base is the plain circle.
  ok &= AddNested(dst, RadiusMin);
  return ok;
}

bool TorusSectorGeomPredicateSData::Serialize(IBinarySerializer& dst) {
  // Built on the circle sector, not on the torus, so the shape values run Radius, Angle, Rotation,
  // RadiusMin. The torus has RadiusMin second, so the two layouts part right after Radius.
  bool ok = CircleSectorGeomPredicateSData::Serialize(dst);
  ok &= AddNested(dst, RadiusMin);
  return ok;
}

bool RectGeomPredicateSData::Serialize(IBinarySerializer& dst) {
  bool ok = TrajectoryGeomPredicateSData::Serialize(dst);
  // Rotation leads the rectangle's own values, whereas in a circle sector it comes last.
  ok &= AddNested(dst, Rotation);
  ok &= AddNested(dst, Width);
  ok &= AddNested(dst, Height);
  return ok;
}

bool HollowRectGeomPredicateSData::Serialize(IBinarySerializer& dst) {
  bool ok = RectGeomPredicateSData::Serialize(dst);
  // The inner sizes follow the complete rectangle, in the same order of width before height.
  ok &= AddNested(dst, WidthMin);
  ok &= AddNested(dst, HeightMin);
  return ok;
}

bool RectGeomCollisionsPredicateSData::Serialize(IBinarySerializer& dst) {
  bool ok = RectGeomPredicateSData::Serialize(dst);
  // A second trajectory provider, separate from the TrajectoryProviderId at the head of the
  // record, and stored after all the shape values.
  dst.Add(ManagedTrajectoryProviderId);
  return ok;
}

// The record kinds of this family: class, data table, type ids.
void RegisterPredicateStaticDataTypes(StaticDataTypes& table) {
  using K = PredicateKind;
  // Kinds with the same fields share one class and one table: And and Or both use 86, so the type
  // id, not the class, tells them apart. The table numbers follow neither the order of these lines
  // nor the class hierarchy, and no two classes here share one.
  table.Add<DoublePredicateSData>(86, {KindId(K::And), KindId(K::Or)});
  table.Add<DistanceSData>(85, {KindId(K::Distance)});
  table.Add<RuneIsEnabledSData>(103, {KindId(K::RuneIsEnabled)});
  table.Add<VariableIsSData>(107, {KindId(K::VariableIs)});
  table.Add<FormulaPredicateSData>(87, {KindId(K::FormulaPredicate)});
  // The Evolution kind and the plain kind of a shape use the same record, so a change to its
  // fields reaches both.
  table.Add<CircleGeomPredicateSData>(89, {KindId(K::EvolutionCircleGeomPredicate), KindId(K::CircleGeomPredicate)});
  table.Add<CircleSectorGeomPredicateSData>(90, {KindId(K::EvolutionCircleSectorGeomPredicate),
                                                 KindId(K::CircleSectorGeomPredicate)});
  table.Add<HollowRectGeomPredicateSData>(91, {KindId(K::EvolutionHollowRectGeomPredicate),
                                               KindId(K::HollowRectGeomPredicate)});
  table.Add<RectGeomCollisionsPredicateSData>(92, {KindId(K::EvolutionRectGeomCollisionsPredicate),
                                                   KindId(K::RectGeomCollisionsPredicate)});
  table.Add<RectGeomPredicateSData>(93, {KindId(K::EvolutionRectGeomPredicate), KindId(K::RectGeomPredicate)});
  table.Add<TorusGeomPredicateSData>(94, {KindId(K::EvolutionTorusGeomPredicate), KindId(K::TorusGeomPredicate)});
  table.Add<TrueGeomPredicateSData>(96, {KindId(K::TrueGeomPredicate)});
  table.Add<MutualOrientationSData>(99, {KindId(K::MutualOrientation)});
  table.Add<SinglePredicateSData>(105, {KindId(K::Not)});
  table.Add<PredicateSData>(102, {KindId(K::True)});
  // Eight kinds that need nothing but one data source. A kind with a further field has its own
  // class, as IsCharacterRole and ShapeState do.
  table.Add<Predicate1SData>(100, {KindId(K::IsAlive), KindId(K::IsHero), KindId(K::IsMinion), KindId(K::IsNeutral),
                                   KindId(K::IsSpawn), KindId(K::IsSummoned), KindId(K::IsTower),
                                   KindId(K::IsUntargetable)});
  table.Add<IsCharacterRoleSData>(98, {KindId(K::IsCharacterRole)});
  table.Add<ShapeStateSData>(104, {KindId(K::ShapeState)});
  table.Add<HasStatusSData>(97, {KindId(K::HasStatus)});
  // Kinds that relate two data sources and store nothing more; HasStatus, Distance and
  // MutualOrientation extend the same class with their own fields.
  table.Add<Predicate2SData>(101, {KindId(K::IsAlly), KindId(K::IsEnemy), KindId(K::IsSpawnedBy), KindId(K::Self)});
  table.Add<TorusSectorGeomPredicateSData>(127, {KindId(K::EvolutionTorusSectorGeomPredicate),
                                                 KindId(K::TorusSectorGeomPredicate)});
}

}  // namespace Shared::Battle::Common
