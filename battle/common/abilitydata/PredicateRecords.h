#pragma once

// Predicate records: whether an ability may start, which units an area
// hits, whether a trigger fires. Two families: logical and unit predicates
// (base PredicateSData), whose sources are indices of the running
// algorithm's unit or universal-target providers, and geometric predicates
// (base BaseGeomPredicateSData), which test units against a shape that
// follows a trajectory. The engine's predicates evaluate them; the records
// only hold their fields.
//
// Enumerations are stored as one byte each, the 32-bit orientation too.
// A geometric record starts with an empty ValueEvolutionSData in each of
// its evolution fields.

#include <cstdint>
#include <memory>

#include "battle/common/abilitydata/RecordEnums.h"
#include "battle/common/abilitydata/RuneValues.h"
#include "battle/common/abilitydata/StaticData.h"
#include "battle/common/abilitydata/ValueFolds.h"
#include "battle/common/abilitydata/ValueRecords.h"
#include "battle/common/data/AlgorithmID.h"
#include "battle/common/descriptions/AbilityData.h"
#include "battle/common/descriptions/UnitDescriptionData.h"

namespace Shared::Battle::Common {

// --- Logical and unit predicates --------------------------------------------------------

// Kind 118: always true.
class PredicateSData : public StaticData {
 public:
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Kinds 119, 121 to 127: a test of the unit of DataSource.
class Predicate1SData : public PredicateSData {
 public:
  int32_t DataSource = 0;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Kinds 130 to 133: the unit of DataSource against the unit of DataSource2.
class Predicate2SData : public Predicate1SData {
 public:
  int32_t DataSource2 = 0;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Kind 116: Not Predicate1.
class SinglePredicateSData : public PredicateSData {
 public:
  AlgorithmID Predicate1;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Kinds 97 (And), 117 (Or).
class DoublePredicateSData : public SinglePredicateSData {
 public:
  AlgorithmID Predicate2;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// A third operand; no kind reads it.
class TriplePredicateSData final : public DoublePredicateSData {
 public:
  AlgorithmID Predicate3;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Kind 99: the rune of this index is active for the algorithm's runes.
class RuneIsEnabledSData final : public PredicateSData {
 public:
  uint8_t RuneId = 0;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Kind 100: variable VariableId (0 when unknown) <Operation> Value.
class VariableIsSData final : public PredicateSData {
 public:
  Common::VariableId VariableId;
  CompareOperation Operation = CompareOperation::Equal;
  int32_t Value = 0;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Kind 101: formula FormulaId for the unit of UnitProviderId; the inherited
// DataSource is stored but not used.
class FormulaPredicateSData final : public Predicate1SData {
 public:
  int32_t UnitProviderId = -1;
  CompiledFunctionId FormulaId;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Kind 120.
class IsCharacterRoleSData final : public Predicate1SData {
 public:
  Common::CharacterRole CharacterRole = Common::CharacterRole::Undefined;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Kind 128.
class ShapeStateSData final : public Predicate1SData {
 public:
  ShapeStateType ShapeState = ShapeStateType::Base;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Kind 129: the unit of DataSource carries a status of StatusParams; the
// unit of DataSource2, when that is not negative and holds one, is the
// required caster.
class HasStatusSData final : public Predicate2SData {
 public:
  std::unique_ptr<StatusCheckParamsData> StatusParams;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Kind 98: the distance of the two universal targets <Operation> Value.
class DistanceSData final : public Predicate2SData {
 public:
  CompareOperation Operation = CompareOperation::Equal;
  float Value = 0.0f;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

enum class MutualOrientationType : int32_t { FaceToFace = 0, FaceToBack = 1, BackToFace = 2, BackToBack = 3 };

// Kind 115: how the two universal targets face each other.
class MutualOrientationSData final : public Predicate2SData {
 public:
  MutualOrientationType Orientation = MutualOrientationType::FaceToFace;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// --- Geometric predicates -----------------------------------------------------------------

class BaseGeomPredicateSData : public StaticData {
 public:
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Kind 114: every unit passes.
class TrueGeomPredicateSData final : public BaseGeomPredicateSData {
 public:
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The shape's origin is the current position of the trajectory of
// TrajectoryProviderId, its direction the trajectory's tangent; (Dx, Dy)
// offsets it in that frame; FlipMirror mirrors offset and rotations while
// the direction points to negative x.
class TrajectoryGeomPredicateSData : public BaseGeomPredicateSData {
 public:
  int32_t TrajectoryProviderId = 0;
  std::unique_ptr<FloatRuneStaticData> Dx;
  std::unique_ptr<FloatRuneStaticData> Dy;
  bool FlipMirror = false;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Kinds 102 (evolving), 103.
class CircleGeomPredicateSData : public TrajectoryGeomPredicateSData {
 public:
  std::unique_ptr<ValueEvolutionSData> Radius = std::make_unique<ValueEvolutionSData>();

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Kinds 104, 105: the sector's angle and the turn of its axis from the
// trajectory direction.
class CircleSectorGeomPredicateSData : public CircleGeomPredicateSData {
 public:
  std::unique_ptr<FloatRuneStaticData> Angle;
  std::unique_ptr<FloatRuneStaticData> Rotation;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Kinds 112, 113: a ring; RadiusMin is the inner radius.
class TorusGeomPredicateSData final : public CircleGeomPredicateSData {
 public:
  std::unique_ptr<ValueEvolutionSData> RadiusMin = std::make_unique<ValueEvolutionSData>();

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Kinds 159, 160.
class TorusSectorGeomPredicateSData final : public CircleSectorGeomPredicateSData {
 public:
  std::unique_ptr<ValueEvolutionSData> RadiusMin = std::make_unique<ValueEvolutionSData>();

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Kinds 110, 111.
class RectGeomPredicateSData : public TrajectoryGeomPredicateSData {
 public:
  std::unique_ptr<FloatRuneStaticData> Rotation;
  std::unique_ptr<ValueEvolutionSData> Width = std::make_unique<ValueEvolutionSData>();
  std::unique_ptr<ValueEvolutionSData> Height = std::make_unique<ValueEvolutionSData>();

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Kinds 106, 107: the inner rectangle is excluded.
class HollowRectGeomPredicateSData final : public RectGeomPredicateSData {
 public:
  std::unique_ptr<ValueEvolutionSData> WidthMin = std::make_unique<ValueEvolutionSData>();
  std::unique_ptr<ValueEvolutionSData> HeightMin = std::make_unique<ValueEvolutionSData>();

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Kinds 108, 109: the rectangle is cut at the first level collision along
// its length; ManagedTrajectoryProviderId (negative: none) names a
// trajectory the test may re-place.
class RectGeomCollisionsPredicateSData final : public RectGeomPredicateSData {
 public:
  int32_t ManagedTrajectoryProviderId = -1;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The type ids of the predicate records, named by the predicate the engine
// builds of each.
enum class PredicateKind : int32_t {
  And = 97,
  Distance = 98,
  RuneIsEnabled = 99,
  VariableIs = 100,
  FormulaPredicate = 101,
  EvolutionCircleGeomPredicate = 102,
  CircleGeomPredicate = 103,
  EvolutionCircleSectorGeomPredicate = 104,
  CircleSectorGeomPredicate = 105,
  EvolutionHollowRectGeomPredicate = 106,
  HollowRectGeomPredicate = 107,
  EvolutionRectGeomCollisionsPredicate = 108,
  RectGeomCollisionsPredicate = 109,
  EvolutionRectGeomPredicate = 110,
  RectGeomPredicate = 111,
  EvolutionTorusGeomPredicate = 112,
  TorusGeomPredicate = 113,
  TrueGeomPredicate = 114,
  MutualOrientation = 115,
  Not = 116,
  Or = 117,
  True = 118,
  IsAlive = 119,
  IsCharacterRole = 120,
  IsHero = 121,
  IsMinion = 122,
  IsNeutral = 123,
  IsSpawn = 124,
  IsSummoned = 125,
  IsTower = 126,
  IsUntargetable = 127,
  ShapeState = 128,
  HasStatus = 129,
  IsAlly = 130,
  IsEnemy = 131,
  IsSpawnedBy = 132,
  Self = 133,
  EvolutionTorusSectorGeomPredicate = 159,
  TorusSectorGeomPredicate = 160,
};
constexpr int32_t KindId(PredicateKind kind) { return int32_t(kind); }

}  // namespace Shared::Battle::Common
