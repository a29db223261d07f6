#include "battle/common/abilitydata/PredicateRecords.h"

#include "battle/common/abilitydata/StaticDataTypes.h"
#include "battle/common/data/IDDataExtentions.h"
#include "serializer/extensions/EnumTypesExtensions.h"
#include "serializer/extensions/IdTypesExtensions.h"

namespace Shared::Battle::Common {

using Serializer::IBinarySerializer;
using Serializer::Extensions::EnumTypesExtensions;
using Serializer::Extensions::IDDataExtentions;
using Serializer::Extensions::IdTypesExtensions;
using StorageForms::AddNested;

bool PredicateSData::Serialize(IBinarySerializer& dst) { return StaticData::Serialize(dst); }

bool Predicate1SData::Serialize(IBinarySerializer& dst) {
  bool ok = PredicateSData::Serialize(dst);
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
  EnumTypesExtensions::AddEnumByte(dst, Operation);
  dst.Add(Value);
  return ok;
}

bool FormulaPredicateSData::Serialize(IBinarySerializer& dst) {
  bool ok = Predicate1SData::Serialize(dst);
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
  EnumTypesExtensions::AddEnumNarrowed<uint8_t>(dst, Orientation);
  return ok;
}

bool BaseGeomPredicateSData::Serialize(IBinarySerializer& dst) { return StaticData::Serialize(dst); }

bool TrueGeomPredicateSData::Serialize(IBinarySerializer& dst) { return BaseGeomPredicateSData::Serialize(dst); }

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
  ok &= AddNested(dst, Angle);
  ok &= AddNested(dst, Rotation);
  return ok;
}

bool TorusGeomPredicateSData::Serialize(IBinarySerializer& dst) {
  bool ok = CircleGeomPredicateSData::Serialize(dst);
  ok &= AddNested(dst, RadiusMin);
  return ok;
}

bool TorusSectorGeomPredicateSData::Serialize(IBinarySerializer& dst) {
  bool ok = CircleSectorGeomPredicateSData::Serialize(dst);
  ok &= AddNested(dst, RadiusMin);
  return ok;
}

bool RectGeomPredicateSData::Serialize(IBinarySerializer& dst) {
  bool ok = TrajectoryGeomPredicateSData::Serialize(dst);
  ok &= AddNested(dst, Rotation);
  ok &= AddNested(dst, Width);
  ok &= AddNested(dst, Height);
  return ok;
}

bool HollowRectGeomPredicateSData::Serialize(IBinarySerializer& dst) {
  bool ok = RectGeomPredicateSData::Serialize(dst);
  ok &= AddNested(dst, WidthMin);
  ok &= AddNested(dst, HeightMin);
  return ok;
}

bool RectGeomCollisionsPredicateSData::Serialize(IBinarySerializer& dst) {
  bool ok = RectGeomPredicateSData::Serialize(dst);
  dst.Add(ManagedTrajectoryProviderId);
  return ok;
}

// The record kinds of this family: class, data table, type ids.
void RegisterPredicateStaticDataTypes(StaticDataTypes& table) {
  table.Add<DoublePredicateSData>(86, {97, 117});
  table.Add<DistanceSData>(85, {98});
  table.Add<RuneIsEnabledSData>(103, {99});
  table.Add<VariableIsSData>(107, {100});
  table.Add<FormulaPredicateSData>(87, {101});
  table.Add<CircleGeomPredicateSData>(89, {102, 103});
  table.Add<CircleSectorGeomPredicateSData>(90, {104, 105});
  table.Add<HollowRectGeomPredicateSData>(91, {106, 107});
  table.Add<RectGeomCollisionsPredicateSData>(92, {108, 109});
  table.Add<RectGeomPredicateSData>(93, {110, 111});
  table.Add<TorusGeomPredicateSData>(94, {112, 113});
  table.Add<TrueGeomPredicateSData>(96, {114});
  table.Add<MutualOrientationSData>(99, {115});
  table.Add<SinglePredicateSData>(105, {116});
  table.Add<PredicateSData>(102, {118});
  table.Add<Predicate1SData>(100, {119, 121, 122, 123, 124, 125, 126, 127});
  table.Add<IsCharacterRoleSData>(98, {120});
  table.Add<ShapeStateSData>(104, {128});
  table.Add<HasStatusSData>(97, {129});
  table.Add<Predicate2SData>(101, {130, 131, 132, 133});
  table.Add<TorusSectorGeomPredicateSData>(127, {159, 160});
}

}  // namespace Shared::Battle::Common
