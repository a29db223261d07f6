// The logic records of dispatches and their action sets: stored forms
// written by hand, round trips, and records cut short.

#include <gtest/gtest.h>

#include "battle/common/abilitydata/DispatchRecords.h"
#include "battle/common/tests/AbilityDataSupport.h"
#include "battle/common/tests/RecordCases.h"

namespace {

using namespace AbilityDataTest;
using Shared::DeltaTime;
using Testing::AbilityData::Rune;

// Durations in these cases are stored as 32-bit little-endian milliseconds: Ms(500) appears in the
// expected bytes as F4 01 00 00 and Ms(1000) as E8 03 00 00.
DeltaTime Ms(int32_t ms) { return DeltaTime::FromMiliseconds(ms); }

// The head of every algorithm at its defaults: name id, kind id, five
// absent actions, no custom slots.
const std::string HEAD = "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 ";
// A T-dispatch's own fields at their defaults: trajectory 0, no resource
// actions, not material.
const std::string T_DISPATCH = "00 00 00 00 00 00 00 00 ";
// A logic T-dispatch's: no action list, no function parameters.
const std::string LOGIC = "00 00 ";
// A many-target dispatch's fields at their defaults.
const std::string MULTI_DEFAULTS = "00 00 00 00 00 00 00 00 00 80 00 00 00 00 00 ";

// Takes the base record by reference, so one function fills the base itself, the instantaneous
// kind and the skill shot. TargetsSortFunctionId is left unset on purpose of the expected bytes:
// it shows up in MULTI as 00 00 00 80, between the distance sort and the function sort type.
// Changing a value here means changing MULTI too.
void Multi(MultiTargetTDispatchSData& r) {
  r.PriorityPredicates = std::vector<AlgorithmID>{AlgorithmID(130, 1)};
  r.GeomPredicate = AlgorithmID(103, 4);
  r.MaxUnitsCount = Rune<IntRuneStaticData>({2});
  r.TargetsDistanceSort = DistanceSortType::Random;
  r.TargetsSortFunctionType = FunctionSortType::Maximum;
  r.NotIgnoreUnaffectableAndFlying = true;
  r.OnNoTargetsAction = AlgorithmID(14, 9);
}
// What Multi stores after the logic fields: the sort formula and its type
// come before NotIgnoreUnaffectableAndFlying.
const std::string MULTI =
    "02 82 01 00 67 04 00 "  // PriorityPredicates, GeomPredicate
    "01 02 02 00 00 00 00 "  // MaxUnitsCount
    "03 00 00 00 80 01 01 0E 09 00";

// One case per record type: a name, a function that fills a default record, and the bytes it must
// store. The strings follow the storage order, base fields first, and share the conventions seen
// below. A list starts with its count plus one, so 00 is an absent list, 01 a present but empty
// one and 03 a list of two. An AlgorithmID takes three bytes, kind first: AlgorithmID(25, 2) is 19
// 02 00, and an unset one is 00 00 00.
std::vector<RecordCase> DispatchCases() {
  return {
      Case<TDispatchSData>("visual T-dispatch",
                           [](TDispatchSData& r) {
                             // Fills exactly the three fields that T_DISPATCH holds at their
                             // defaults, so the case spells them out instead of using that
                             // constant: 03 00 00 00, then 19 02 00, then 01.
                             r.TrajectoryProviderId = 3;
                             r.ResourceActions = AlgorithmID(25, 2);
                             r.IsMaterial = true;
                           },
                           HEAD + "03 00 00 00 19 02 00 01"),
      Case<InstantaneousFixedTargetTDispatchSData>(
          "fixed target with function parameters",
          [](InstantaneousFixedTargetTDispatchSData& r) {
            r.ActionList = std::vector<AlgorithmID>{AlgorithmID(16, 1)};
            r.FunctionParamsData = std::make_unique<FunctionParamsContextHolderSData>();
            // The list has to exist before the push_back below can reach through it. A holder
            // whose list was never set is a different state from a holder with an empty list.
            r.FunctionParamsData->ParamsData.emplace();
            auto calculator = std::make_unique<FunctionParamCalculatorSData>();
            calculator->ParamId = 1;
            calculator->UnitProviderId = 2;
            calculator->FunctionId = CompiledFunctionId(3);
            calculator->IsConst = true;
            // The list takes over the calculator, and the local pointer is null afterwards. In the
            // expected bytes the holder's 01 is followed by 02 for a list of one, 01 for a present
            // element, the three ids as 32-bit numbers, and 01 for IsConst.
            r.FunctionParamsData->ParamsData->push_back(std::move(calculator));
            r.TargetDDataId = 5;
            r.NotIgnoreUntargetable = true;
          },
          HEAD + T_DISPATCH +
              "02 10 01 00 "                                           // ActionList
              "01 02 01 01 00 00 00 02 00 00 00 03 00 00 00 01 00 "  // FunctionParamsData
              "05 00 00 00 01"),
      Case<TargetChaseTDispatchSData>("target chase", [](auto&) {}, HEAD + T_DISPATCH + LOGIC + "00 00 00 00 00"),
      Case<InstantaneousMultiTargetTDispatchSData>("instantaneous many targets", Multi,
                                                   HEAD + T_DISPATCH + LOGIC + MULTI),
      Case<SkillShotTDispatchSData>("skill shot", Multi, HEAD + T_DISPATCH + LOGIC + MULTI),
      Case<ContiniousFixedTargetTDispatchSData>("continuous fixed target",
                                                [](ContiniousFixedTargetTDispatchSData& r) {
                                                  // The rune value is stored as a presence byte, a
                                                  // list count plus one and the value: 01 02 E8 03 00
                                                  // 00, followed by its closing 00. The fixed-target
                                                  // fields before it stay at their defaults.
                                                  r.LifeTime = Rune<DeltaTimeRuneStaticData>({Ms(1000)});
                                                },
                                                HEAD + T_DISPATCH + LOGIC + "00 00 00 00 00 " +
                                                    "00 01 02 E8 03 00 00 00 00 00 00"),
      // After the many-target fields: one bool, three rune values, two
      // reference lists and three bools.
      Case<ContiniousMultiTargetTDispatchSData>("continuous many targets",
                                                [](ContiniousMultiTargetTDispatchSData& r) {
                                                  r.LiveByTrajectory = true;
                                                  r.TickTime = Rune<DeltaTimeRuneStaticData>({Ms(500)});
                                                  // An offset of zero is still a present value and
                                                  // takes seven bytes, 01 02 00 00 00 00 00, while the
                                                  // unset rune value before TickTime takes a single
                                                  // 00.
                                                  r.TickTimeStartOffset = Rune<DeltaTimeRuneStaticData>({Ms(0)});
                                                  r.TickActionsList = std::vector<AlgorithmID>{AlgorithmID(17, 1)};
                                                  // Present but empty, so it is stored as 01. Leaving
                                                  // the field unset would store 00, and a reader has
                                                  // to be able to tell the two apart.
                                                  r.TargetLostActionsList = std::vector<AlgorithmID>{};
                                                  r.UseReEnterTargets = true;
                                                  // The last of the three closing bools. The middle
                                                  // one is left false, so the bytes 01 00 01 would
                                                  // expose a swap of it with either neighbour.
                                                  r.TickOnlyForTargets = true;
                                                },
                                                HEAD + T_DISPATCH + LOGIC + MULTI_DEFAULTS +
                                                    "01 00 01 02 F4 01 00 00 00 01 02 00 00 00 00 00 "
                                                    "02 11 01 00 01 01 00 01"),
      Case<FDispatchSData>("F-dispatch",
                           [](FDispatchSData& r) {
                             // An F-dispatch follows HEAD directly with its own fields: neither
                             // T_DISPATCH nor LOGIC belongs in its expected bytes. The target id
                             // comes first, then the predicate (119 is 77) and the list of two
                             // actions behind its 03.
                             r.TargetDData = 1;
                             r.Predicate = AlgorithmID(119, 1);
                             r.ActionList = std::vector<AlgorithmID>{AlgorithmID(13, 1), AlgorithmID(13, 2)};
                           },
                           HEAD + "01 00 00 00 77 01 00 03 0D 01 00 0D 02 00"),
      Case<TDispatchMacroactionSData>("T-dispatch action set",
                                      [](TDispatchMacroactionSData& r) {
                                        // Action sets are not algorithms and store no HEAD. The
                                        // whole record is the list, here 02 for one entry and then
                                        // 15 01 00.
                                        r.Actions = std::vector<AlgorithmID>{AlgorithmID(21, 1)};
                                      },
                                      "02 15 01 00"),
      Case<TDispatchTickMacroactionSData>("tick action set", [](auto&) {}, "00"),
      Case<FDispatchMacroactionSData>("F-dispatch action set",
                                      [](FDispatchMacroactionSData& r) { r.Actions = std::vector<AlgorithmID>{}; }, "01"),
  };
}

// The three checks run over one list, so a new dispatch record needs just an entry in
// DispatchCases to be compared with its bytes, read back and cut short.
TEST(DispatchRecordStorage, StoredFormsRoundTripsAndShortReads) {
  const std::vector<RecordCase> cases = DispatchCases();
  CheckStoredForms(cases);
  CheckRoundTrips(cases);
  CheckCuts(cases);
}

// Equal bytes alone do not show that a value landed in the right field, so this looks at the
// fields of records that were read back.
TEST(DispatchRecordStorage, ReadValuesKeepTheirMeaning) {
  InstantaneousMultiTargetTDispatchSData multi;
  Multi(multi);
  auto back = ReadBack<InstantaneousMultiTargetTDispatchSData>(RecordBytes(multi));
  ASSERT_TRUE(back);
  // One byte in the file, the 32-bit enumeration in the record.
  EXPECT_EQ(back->TargetsDistanceSortType(), DistanceSortType::Random);
  EXPECT_EQ(back->TargetsSortFunctionType, FunctionSortType::Maximum);
  // Multi never sets this id. Its stored form 00 00 00 80 has to come back as an invalid id, not
  // as a usable function number.
  EXPECT_FALSE(back->TargetsSortFunctionId.IsValid());
  EXPECT_EQ(ValueOf(back->MaxUnitsCount, nullptr, 0), 2);

  // A many-target record and its instantaneous kind store the same bytes.
  MultiTargetTDispatchSData base;
  // Filled by the same function as the instantaneous record, so a difference in bytes could come
  // from the types alone.
  Multi(base);
  EXPECT_EQ(RecordBytes(base), RecordBytes(multi));

  FDispatchSData fdispatch;
  fdispatch.ActionList = std::vector<AlgorithmID>{AlgorithmID(13, 4)};
  auto fback = ReadBack<FDispatchSData>(RecordBytes(fdispatch));
  ASSERT_TRUE(fback);
  ASSERT_TRUE(fback->ActionLists());
  EXPECT_EQ(fback->ActionLists()->at(0), AlgorithmID(13, 4));
  // The predicate was left unset, and its three zero bytes read back as an invalid id.
  EXPECT_FALSE(fback->Predicate.IsValid());
}

// The velocity is a value the record supplies without reading it from data. A default range
// dispatch writes the same bytes as a default logic T-dispatch, so giving the velocity a stored
// field would shift what follows it in existing data.
TEST(DispatchRecordStorage, RangeDispatchVelocityIsNeverStored) {
  BaseRangeTDispatchSData range;
  EXPECT_EQ(range.ProjectileVelocity(), 8.0f);
  LogicTDispatchSData logic;
  EXPECT_EQ(RecordBytes(range), RecordBytes(logic));
}

}  // namespace
