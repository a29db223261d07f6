// The logic records of dynamic-data sources: stored forms written by hand,
// round trips, and records cut short.

#include <gtest/gtest.h>

#include "battle/common/abilitydata/DynamicDataRecords.h"
#include "battle/common/tests/AbilityDataSupport.h"
#include "battle/common/tests/RecordCases.h"

namespace {

using namespace AbilityDataTest;
using Shared::DeltaTime;
using Testing::AbilityData::Rune;

// Records store a time as this same count of milliseconds, four bytes with the low byte first: 900
// is 0x384 and stands as 84 03 00 00 in the table below.
DeltaTime Ms(int32_t ms) { return DeltaTime::FromMiliseconds(ms); }

// A value evaluator holding only a rune value: no unit provider (-1), no
// formula (-1), Set.
std::unique_ptr<FloatValueEvaluatorSData> FloatEval(float value) {
  auto eval = std::make_unique<FloatValueEvaluatorSData>();
  // Only Value is set here. The two ids and the operation stay as the constructor leaves them, and
  // EVAL spells out exactly those defaults, so a changed default shows up as a mismatch in the
  // cases built on it.
  eval->Value = Rune<FloatRuneStaticData>({value});
  return eval;
}
std::unique_ptr<DeltaTimeValueEvaluatorSData> TimeEval(int32_t ms) {
  auto eval = std::make_unique<DeltaTimeValueEvaluatorSData>();
  eval->Value = Rune<DeltaTimeRuneStaticData>({Ms(ms)});
  return eval;
}
// What those evaluators store before their one base value, and after it.
const std::string EVAL = "01 FF FF FF FF FF FF FF FF 00 01 02 ";
// The pieces carry their own spaces so that they can be joined around a value without running two
// bytes together.
const std::string EVAL_END = " 00 ";

// Positions at their defaults: provider 0, not fixed, no life provider.
const std::string POSITION = "00 00 00 00 00 00 FF FF FF FF ";
// Two four-byte providers, then four one-byte flags, then the life provider of -1. The move to
// target case shows the same sixteen bytes with values in them: providers 1 and 2, the first and
// fourth flags set.
const std::string TWO_POSITIONS = "00 00 00 00 00 00 00 00 00 00 00 00 FF FF FF FF ";

// Fills a record through a reference to the type that the normal and translated line cases also
// convert to, so one function serves three cases. Fields it leaves alone are stored at their
// defaults.
void Constructor(TrajectoryConstructorDDataSourceSData& r) {
  r.TrajectoryProviderId = 2;
  r.LifeByParent = true;
  r.Angle = FloatEval(0.5f);
  r.IsBarier = true;
}
// This must stay below the pieces it joins, because strings at namespace scope in one file are
// built in order of definition. After the position come provider 2, LifeByParent as 01 and the
// angle, 0.5f being 0x3F000000 with its low byte first.
const std::string CONSTRUCTOR = POSITION + "02 00 00 00 01 " + EVAL + "00 00 00 3F" + EVAL_END + "00 00 00 00 01 00";

std::vector<RecordCase> SourceCases() {
  // Each entry gives a name, a function that sets fields, and the bytes expected for the result.
  // Setting few fields keeps the rest of the row a check of the defaults.
  return {
      // Nothing stored before the first field.
      Case<PointTrajectoryDDataSourceSData>("point",
                                            [](PointTrajectoryDDataSourceSData& r) {
                                              r.ProviderId = 1;
                                              r.FixedPosition = true;
                                            },
                                            "01 00 00 00 01 00 FF FF FF FF 00"),
      // StartOffset first, LifeTime fourth.
      Case<MoveToTargetTrajectoryDDataSourceSData>("move to target",
                                                   [](MoveToTargetTrajectoryDDataSourceSData& r) {
                                                     r.StartProviderId = 1;
                                                     r.EndProviderId = 2;
                                                     r.FixedStartPosition = true;
                                                     r.ForgetUnitEnd = true;
                                                     r.StartOffset = TimeEval(100);
                                                     r.LifeTime = TimeEval(900);
                                                     r.UseLifeTime = true;
                                                   },
                                                   "01 00 00 00 02 00 00 00 01 00 00 01 FF FF FF FF " + EVAL +
                                                       "64 00 00 00" + EVAL_END + "00 00 " + EVAL + "84 03 00 00" +
                                                       EVAL_END + "00 01 00"),
      Case<ParabolicTrajectoryDDataSourceSData>("parabolic",
                                                [](ParabolicTrajectoryDDataSourceSData& r) {
                                                  // SpeedLimit is a bare rune, not an evaluator, so
                                                  // its bytes are 01 02, the value and 00, without the
                                                  // ten bytes of presence, ids and operation that open
                                                  // EVAL. 3.0f is 0x40400000, stored as 00 00 40 40.
                                                  r.SpeedLimit = Rune<FloatRuneStaticData>({3.0f});
                                                  r.AdjustPower = true;
                                                  r.NoAdjustPowerLimit = true;
                                                  r.Mode = CollisionMode::NoCollisions;
                                                  r.IsUnit = true;
                                                },
                                                TWO_POSITIONS + "00 00 00 00 00 01 02 00 00 40 40 00 01 00 01 00 FF 01"),
      Case<TwoPointsTrajectoryDDataSourceSData>("two points",
                                                [](TwoPointsTrajectoryDDataSourceSData& r) {
                                                  r.EaseCurveType = EaseCurve::End;
                                                  r.Velocity = FloatEval(2.5f);
                                                  // After the evaluator come three zero bytes and then
                                                  // this float: 0.25f is 0x3E800000, so the row ends
                                                  // in 00 00 80 3E and the 01 of IsRelativeTrimEnd.
                                                  r.TrimEnd = 0.25f;
                                                  r.IsRelativeTrimEnd = true;
                                                },
                                                TWO_POSITIONS + "02 " + EVAL + "00 00 20 40" + EVAL_END +
                                                    "00 00 00 00 00 80 3E 01"),
      Case<ParametricTrajectoryDDataSourceSData>(
          "parametric",
          [](ParametricTrajectoryDDataSourceSData& r) {
            r.SelfOrientation = true;
            r.IsPolarCoordSystem = true;
            r.First_Param = FloatEval(1.0f);
            // An empty holder differs from none at all: this is what puts the 01 next to the last
            // byte of the row.
            r.FunctionParamsData = std::make_unique<FunctionParamsContextHolderSData>();
          },
          POSITION + "00 00 01 00 01 " + EVAL + "00 00 80 3F" + EVAL_END + "00 00 01 00"),
      Case<TrajectoryConstructorDDataSourceSData>("constructed line", Constructor, CONSTRUCTOR),
      // The two kinds of constructed line store exactly the same.
      Case<TrajectoryNormalDDataSourceSData>("normal line", Constructor, CONSTRUCTOR),
      Case<TranslatedTrajectoryDDataSourceSData>("translated line", Constructor, CONSTRUCTOR),
      Case<UniversalTargetConstructorDDataSourceSData>("universal target constructor",
                                                       [](UniversalTargetConstructorDDataSourceSData& r) {
                                                         r.UniversalTargetProviderId = 1;
                                                         r.TrajectoryProviderId = -1;
                                                         r.Offset = FloatEval(1.0f);
                                                         // Other cases leave both ids at -1, where swapping
                                                         // them would go unnoticed. With 2 and 5 the row
                                                         // fixes the order: presence, provider, formula, then
                                                         // the operation, Add being 01.
                                                         r.Offset->UnitProviderId = 2;
                                                         r.Offset->FunctionId = CompiledFunctionId(5);
                                                         r.Offset->Operation = VariableModifyOperation::Add;
                                                         r.ProjectToGround = true;
                                                         r.TryHoldUnit = true;
                                                       },
                                                       "01 00 00 00 FF FF FF FF 00 "
                                                       "01 02 00 00 00 05 00 00 00 01 01 02 00 00 80 3F 00 "  // Offset
                                                       "01 00 00 01"),
      Case<UniversalTargetDDataSourceSData>("universal target of a unit",
                                            [](UniversalTargetDDataSourceSData& r) { r.UnitProviderDDataId = 3; },
                                            "03 00 00 00"),
      Case<SpawnOwnerDDataSourceSData>("spawn owner",
                                       [](SpawnOwnerDDataSourceSData& r) { r.UnitProviderDDataId = -1; }, "FF FF FF FF"),
      Case<TimeFromSourceDDataSourceSData>("time from a source",
                                           [](TimeFromSourceDDataSourceSData& r) {
                                             r.ProviderId = 4;
                                             r.SourceTimeParam = LifeTimeParam::TimeToStart;
                                           },
                                           "04 00 00 00 04 00"),
      Case<TimeByFormulaDDataSourceSData>("time by formula",
                                          [](TimeByFormulaDDataSourceSData& r) { r.DeltaTime = TimeEval(50); },
                                          EVAL + "32 00 00 00" + EVAL_END),
  };
}

TEST(DynamicDataRecordStorage, StoredFormsRoundTripsAndShortReads) {
  const std::vector<RecordCase> cases = SourceCases();
  CheckStoredForms(cases);
  CheckRoundTrips(cases);
  CheckCuts(cases);
}

TEST(DynamicDataRecordStorage, ReadValuesKeepTheirMeaning) {
  ParabolicTrajectoryDDataSourceSData parabolic;
  parabolic.Mode = CollisionMode::NoCollisions;
  std::vector<uint8_t> bytes = RecordBytes(parabolic);
  // IsUnit is the last byte and Mode the one before it. NoCollisions is stored as FF, so the read
  // has to turn that byte back into the same enumerator.
  ASSERT_EQ(bytes[bytes.size() - 2], 0xFF);
  auto back = ReadBack<ParabolicTrajectoryDDataSourceSData>(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Mode, CollisionMode::NoCollisions);
  // Neither was set above: the id has to come back as its default of -1 and the missing evaluator
  // as null, not as an empty object.
  EXPECT_EQ(back->LifetimeProviderId, -1);
  EXPECT_FALSE(back->LifeTime);

  UniversalTargetConstructorDDataSourceSData target;
  target.ProjectDistance = FloatEval(4.0f);
  auto targetBack = ReadBack<UniversalTargetConstructorDDataSourceSData>(RecordBytes(target));
  ASSERT_TRUE(targetBack);
  ASSERT_TRUE(targetBack->ProjectDistance);
  // FloatEval left this id at -1, which has to survive as no formula. 4.0f is exact in binary, so
  // plain equality is fine for the value after it.
  EXPECT_EQ(targetBack->ProjectDistance->FunctionId, CompiledFunctionId(-1));
  EXPECT_EQ(ValueOf(targetBack->ProjectDistance->Value, nullptr, 0), 4.0f);
  EXPECT_EQ(targetBack->TrajectoryProviderId, -1);
}

}  // namespace
