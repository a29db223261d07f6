// Predicate records: logical, unit and geometric predicates. Stored forms
// are written by hand (bases' fields first, enumerations one byte, nested
// records behind presence bytes); each record written back gives the same
// bytes; a record cut anywhere, or holding a damaged nested value, fails.

#include <gtest/gtest.h>

#include "battle/common/abilitydata/PredicateRecords.h"
#include "battle/common/tests/AbilityDataSupport.h"
#include "battle/common/tests/RecordCases.h"

namespace {

using namespace AbilityDataTest;
using Testing::AbilityData::Rune;

// Trajectory 0x11, Dx 0.5, no Dy, mirrored.
void FillTrajectory(TrajectoryGeomPredicateSData& r) {
  // Dy stays unset, so every geometric case built on this helper also stores an absent rune
  // between two filled fields.
  r.TrajectoryProviderId = 0x11;
  r.Dx = Rune<FloatRuneStaticData>({0.5f});
  r.FlipMirror = true;
}
// Reads as the Int32 id 11 00 00 00; Dx as presence 01, value count plus one (02 for one value),
// 0.5f as 00 00 00 3F and 00 for no influences; 00 for the absent Dy; 01 for the mirror. That is
// 13 bytes in all.
constexpr const char* TRAJECTORY = "11 00 00 00 01 02 00 00 00 3F 00 00 01";
// An empty evolving size as a geometric record starts with.
constexpr const char* EMPTY_SIZE = "01 00 00";
// A size of an evaluator with defaults, evolving with velocity 2, floored.
void FillEvolving(std::unique_ptr<ValueEvolutionSData>& e) {
  // The argument turns EvolutionMode on. With the mode off, the stored size ends at its mode byte,
  // as in EMPTY_SIZE, and the runes set below would not be written.
  e = std::make_unique<ValueEvolutionSData>(true);
  e->Value = std::make_unique<FloatValueEvaluatorSData>();
  e->PositiveEvolution = Rune<BoolRuneStaticData>({true});
  e->Velocity = Rune<FloatRuneStaticData>({2.0f});
}
// The first 01 is the size's presence, then comes its evaluator: 01, eight FF bytes for two Int32
// of -1, and two absent fields. Next are the mode byte 01, the bool rune 01 02 01 00, the velocity
// rune with 2.0f as 00 00 00 40, and 00 for an absent last field.
constexpr const char* EVOLVING = "01 01 FF FF FF FF FF FF FF FF 00 00 01 01 02 01 00 01 02 00 00 00 40 00 00";
// Angle 90 degrees, no rotation.
constexpr const char* SECTOR = "01 02 00 00 B4 42 00 00";

// The space after each part keeps the last byte of one part from merging with the first byte of
// the next. The trailing space does no harm, because NormalHex and Parse both split on whitespace.
std::string Join(std::initializer_list<std::string> parts) {
  std::string out;
  for (const std::string& part : parts) out += part + " ";
  return out;
}

// Built once and shared by the three table tests below, so a case added here is checked for its
// stored form, its round trip and its cuts. The name is what identifies a case in a failure
// message.
const std::vector<RecordCase>& Cases() {
  static const std::vector<RecordCase> cases = {
      Case<PredicateSData>("True", [](PredicateSData&) {}, ""),
      Case<Predicate1SData>("IsHero", [](Predicate1SData& r) { r.DataSource = 2; }, "02 00 00 00"),
      Case<Predicate2SData>("Self",
                            [](Predicate2SData& r) {
                              // The two sources get different values so that writing them in the
                              // wrong order changes the bytes.
                              r.DataSource = 0;
                              r.DataSource2 = 1;
                            },
                            "00 00 00 00 01 00 00 00"),
      Case<SinglePredicateSData>("Not", [](SinglePredicateSData& r) { r.Predicate1 = AlgorithmID(119, 1); }, "77 01 00"),
      Case<DoublePredicateSData>("And",
                                 [](DoublePredicateSData& r) {
                                   // An AlgorithmID takes three bytes: the type in one, then the
                                   // number in two, low byte first. So 119 and 1 give 77 01 00,
                                   // and 130 and 0x0302 give 82 02 03.
                                   r.Predicate1 = AlgorithmID(119, 1);
                                   r.Predicate2 = AlgorithmID(130, 0x0302);
                                 },
                                 "77 01 00 82 02 03"),
      Case<TriplePredicateSData>("Triple",
                                 [](TriplePredicateSData& r) {
                                   // Predicate2 is skipped on purpose: a default id still takes
                                   // its three zero bytes and keeps Predicate3 in its place.
                                   r.Predicate1 = AlgorithmID(119, 1);
                                   r.Predicate3 = AlgorithmID(118, 5);
                                 },
                                 "77 01 00 00 00 00 76 05 00"),
      Case<RuneIsEnabledSData>("RuneIsEnabled", [](RuneIsEnabledSData& r) { r.RuneId = 7; }, "07"),
      Case<VariableIsSData>("VariableIs",
                            [](VariableIsSData& r) {
                              // The id and the value are Int32 around a one-byte operation, and -2
                              // is stored in two's complement as FE FF FF FF.
                              r.VariableId = VariableId(3);
                              r.Operation = CompareOperation::GraterOrEqual;
                              r.Value = -2;
                            },
                            "03 00 00 00 05 FE FF FF FF"),
      // DataSource, UnitProviderId, FormulaId: three Int32.
      Case<FormulaPredicateSData>("Formula",
                                  [](FormulaPredicateSData& r) {
                                    // UnitProviderId is left at its default of -1, which gives the
                                    // FF FF FF FF in the middle.
                                    r.DataSource = 4;
                                    r.FormulaId = CompiledFunctionId(9);
                                  },
                                  "04 00 00 00 FF FF FF FF 09 00 00 00"),
      Case<IsCharacterRoleSData>("IsCharacterRole",
                                 [](IsCharacterRoleSData& r) {
                                   r.DataSource = 1;
                                   r.CharacterRole = CharacterRole::Sniper;
                                 },
                                 "01 00 00 00 04"),
      Case<ShapeStateSData>("ShapeState", [](ShapeStateSData& r) { r.ShapeState = ShapeStateType::Crouch; },
                            "00 00 00 00 02"),
      Case<HasStatusSData>("HasStatus",
                           [](HasStatusSData& r) {
                             // After the sources 0 and -1 come presence 01, the name count plus
                             // one (03 for two names), the names 05 00 and 06 00, the state byte
                             // 02, and the tags 0x80000001 as 01 00 00 80. The top tag bit is set
                             // to show that all 32 bits are kept.
                             r.DataSource2 = -1;
                             r.StatusParams = std::make_unique<StatusCheckParamsData>();
                             r.StatusParams->NameIds = std::vector<uint16_t>{5, 6};
                             r.StatusParams->State = StatusState::Negative;
                             r.StatusParams->Tags = 0x80000001u;
                           },
                           "00 00 00 00 FF FF FF FF 01 03 05 00 06 00 02 01 00 00 80"),
      Case<HasStatusSData>("HasStatusWithoutFilter", [](HasStatusSData&) {}, "00 00 00 00 00 00 00 00 00"),
      Case<DistanceSData>("Distance",
                          [](DistanceSData& r) {
                            // 2.5f is 0x40200000, stored low byte first as 00 00 20 40 after the
                            // one-byte operation 02.
                            r.DataSource2 = 1;
                            r.Operation = CompareOperation::Less;
                            r.Value = 2.5f;
                          },
                          "00 00 00 00 01 00 00 00 02 00 00 20 40"),
      // The 32-bit orientation as one byte after the two sources.
      Case<MutualOrientationSData>("MutualOrientation",
                                   [](MutualOrientationSData& r) {
                                     r.DataSource2 = 1;
                                     r.Orientation = MutualOrientationType::BackToBack;
                                   },
                                   "00 00 00 00 01 00 00 00 03"),
      Case<TrueGeomPredicateSData>("TrueGeom", [](TrueGeomPredicateSData&) {}, ""),
      Case<TrajectoryGeomPredicateSData>("Trajectory", FillTrajectory, TRAJECTORY),
      Case<CircleGeomPredicateSData>("CircleEmptyRadius", FillTrajectory, Join({TRAJECTORY, EMPTY_SIZE})),
      Case<CircleGeomPredicateSData>("CircleEvolving",
                                     [](CircleGeomPredicateSData& r) {
                                       FillTrajectory(r);
                                       FillEvolving(r.Radius);
                                     },
                                     Join({TRAJECTORY, EVOLVING})),
      Case<CircleGeomPredicateSData>("CircleWithoutRadius", [](CircleGeomPredicateSData& r) { r.Radius.reset(); },
                                     "00 00 00 00 00 00 00 00"),
      Case<CircleSectorGeomPredicateSData>("CircleSector",
                                           [](CircleSectorGeomPredicateSData& r) {
                                             // Radius is not touched here, yet EMPTY_SIZE is
                                             // expected: a new circle already owns an empty size.
                                             // Only an explicit reset, as in the case above,
                                             // stores the single byte 00 instead.
                                             FillTrajectory(r);
                                             r.Angle = Rune<FloatRuneStaticData>({90.0f});
                                           },
                                           Join({TRAJECTORY, EMPTY_SIZE, SECTOR})),
      Case<TorusGeomPredicateSData>("Torus",
                                    [](TorusGeomPredicateSData& r) {
                                      // Only the inner radius evolves, so exchanging the two sizes
                                      // would change the bytes.
                                      FillTrajectory(r);
                                      FillEvolving(r.RadiusMin);
                                    },
                                    Join({TRAJECTORY, EMPTY_SIZE, EVOLVING})),
      // TrajectoryProviderId, Dx, Dy, FlipMirror, Radius, Angle, Rotation, RadiusMin.
      Case<TorusSectorGeomPredicateSData>("TorusSector",
                                          [](TorusSectorGeomPredicateSData& r) {
                                            // RadiusMin comes after the angle and the rotation
                                            // here, while the plain torus stores it straight after
                                            // Radius. The sector fields belong to the base and so
                                            // go first.
                                            FillTrajectory(r);
                                            r.Angle = Rune<FloatRuneStaticData>({90.0f});
                                            FillEvolving(r.RadiusMin);
                                          },
                                          Join({TRAJECTORY, EMPTY_SIZE, SECTOR, EVOLVING})),
      Case<RectGeomPredicateSData>("Rect",
                                   [](RectGeomPredicateSData& r) {
                                     // Height is the second of the two sizes. Filling it alone,
                                     // and leaving the first empty, pins their order; the rotation
                                     // 1.0f goes before both.
                                     FillTrajectory(r);
                                     r.Rotation = Rune<FloatRuneStaticData>({1.0f});
                                     FillEvolving(r.Height);
                                   },
                                   Join({TRAJECTORY, "01 02 00 00 80 3F 00", EMPTY_SIZE, EVOLVING})),
      Case<HollowRectGeomPredicateSData>("HollowRect",
                                         [](HollowRectGeomPredicateSData& r) {
                                           // WidthMin is the third of four sizes, after an absent
                                           // rotation. The other three are stored as empty sizes,
                                           // not as absent ones.
                                           FillTrajectory(r);
                                           FillEvolving(r.WidthMin);
                                         },
                                         Join({TRAJECTORY, "00", EMPTY_SIZE, EMPTY_SIZE, EVOLVING, EMPTY_SIZE})),
      Case<RectGeomCollisionsPredicateSData>("RectCollisions",
                                             [](RectGeomCollisionsPredicateSData& r) { FillTrajectory(r); },
                                             Join({TRAJECTORY, "00", EMPTY_SIZE, EMPTY_SIZE, "FF FF FF FF"})),
  };
  return cases;
}

// Compares the writer with the hand-written hex, so a reader and a writer that are wrong in the
// same way cannot agree their way past it.
TEST(PredicateRecordStorage, StoredForms) { CheckStoredForms(Cases()); }
// Also requires the read to end exactly at the last byte; leftover bytes would shift whatever
// record follows in a stream.
TEST(PredicateRecordStorage, WrittenBackGivesTheSameBytes) { CheckRoundTrips(Cases()); }
// Tries each length from zero up to one byte short of the whole. Cases that store no bytes, such
// as True, have no shorter form and pass without a read.
TEST(PredicateRecordStorage, ARecordCutAnywhereFailsItsRead) { CheckCuts(Cases()); }

// Looks at the fields of the read object by name, where the table tests compare only bytes.
TEST(PredicateRecordStorage, ReadFieldsLandWhereTheyBelong) {
  TorusSectorGeomPredicateSData torus;
  FillTrajectory(torus);
  torus.Angle = Rune<FloatRuneStaticData>({90.0f});
  FillEvolving(torus.RadiusMin);
  auto back = ReadBack<TorusSectorGeomPredicateSData>(RecordBytes(torus));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->TrajectoryProviderId, 0x11);
  EXPECT_TRUE(back->FlipMirror);
  EXPECT_FALSE(back->Dy);
  EXPECT_FALSE(back->Rotation);
  // All three pointers are followed below, so the test has to stop here if one is null.
  ASSERT_TRUE(back->Radius && back->RadiusMin && back->Angle);
  // The two radii differ in their mode, which tells them apart if a read puts them in each other's
  // place.
  EXPECT_FALSE(back->Radius->EvolutionMode);
  EXPECT_TRUE(back->RadiusMin->EvolutionMode);
  EXPECT_EQ(ValueOf(back->Angle, nullptr, 0), 90.0f);
  EXPECT_EQ(ValueOf(back->RadiusMin->Velocity, nullptr, 0), 2.0f);

  MutualOrientationSData orientation;
  orientation.Orientation = MutualOrientationType::BackToFace;
  auto orientationBack = ReadBack<MutualOrientationSData>(RecordBytes(orientation));
  ASSERT_TRUE(orientationBack);
  EXPECT_EQ(orientationBack->Orientation, MutualOrientationType::BackToFace);

  FormulaPredicateSData formula;
  // The default of -1 has to hold for a new record too, since the Formula case above expects it
  // without setting it.
  EXPECT_EQ(formula.UnitProviderId, -1);
  formula.FormulaId = CompiledFunctionId::Invalid;
  auto formulaBack = ReadBack<FormulaPredicateSData>(RecordBytes(formula));
  ASSERT_TRUE(formulaBack);
  EXPECT_FALSE(formulaBack->FormulaId.IsValid());
}

TEST(PredicateRecordStorage, DamagedNestedValuesFailTheirRecord) {
  // A float rune value with two influence runes and one influence value.
  const std::string unequal = "01 02 00 00 80 3F 03 01 02 00 00 00 00 00 02 00 00 A0 40";
  // The damaged rune takes the place of Dx; the two 00 bytes after it stand for Dy and the mirror,
  // so the rest of the record is well formed. Either a raised error or a null result counts as
  // failure.
  EXPECT_TRUE(ReadFails<TrajectoryGeomPredicateSData>(Parse("11 00 00 00 " + unequal + " 00 00")));
  // Here the damage sits in the angle, after an intact trajectory and size. These two checks call
  // ReadBack directly, so the failure must come back as null; an exception would fail the test.
  EXPECT_EQ(ReadBack<CircleSectorGeomPredicateSData>(Parse(Join({TRAJECTORY, EMPTY_SIZE, unequal, "00"}))),
            nullptr);
  // One level deeper: the damaged rune is inside the evaluator of the radius, so the failure has
  // to travel from rune to evaluator to size to record.
  EXPECT_EQ(ReadBack<CircleGeomPredicateSData>(
                Parse(Join({TRAJECTORY, "01 01 FF FF FF FF FF FF FF FF 00", unequal, "00"}))),
            nullptr);
  // A status filter whose name array claims more than the stream holds.
  EXPECT_TRUE(ReadFails<HasStatusSData>(Parse("00 00 00 00 00 00 00 00 01 7F 05 00")));
}

}  // namespace
