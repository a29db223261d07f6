// Rune-modified values: stored forms, reading at a level for a unit's
// runes, the four combinations of every value type, and the folds and
// comparisons they are built on.

#include <gtest/gtest.h>

#include <bit>
#include <limits>
#include <vector>

#include "battle/common/abilitydata/RuneValues.h"
#include "battle/common/abilitydata/ValueFolds.h"
#include "battle/common/tests/AbilityDataSupport.h"
#include "core/tests/AllocationProbe.h"
#include "core/Exceptions.h"
#include "testing/LogCapture.h"

namespace {

using namespace AbilityDataTest;
using Geom3d::Vector3;
using Testing::AbilityData::FakeRunes;
using Testing::AbilityData::Rune;
using F = RuneParameterFunction;
using Shared::DeltaTime;

DeltaTime Ms(int32_t ms) { return DeltaTime::FromMiliseconds(ms); }

// --- Stored form ----------------------------------------------------------------

TEST(RuneValueStorage, WrittenByHand) {
  // Lengths are stored plus one, so 04 opens three base values and 03 opens two rune ids, 02 and
  // 04. The function follows as an Int32 (Sum is 0), then the replace flag 01, then the values 5
  // and 7 behind a length of their own.
  auto withRunes = Rune<IntRuneStaticData>({10, 20, 30}, {{2, 5}, {4, 7}}, F::Sum, true);
  EXPECT_EQ(HexOf(*withRunes),
            "04 0A 00 00 00 14 00 00 00 1E 00 00 00 03 02 04 00 00 00 00 01 03 05 00 00 00 07 00 00 00");

  // No rune information: neither function, replace flag nor values.
  auto noRunes = Rune<FloatRuneStaticData>({1.5f});
  // An empty id list, as opposed to an absent one, shows in the last byte: 01 is length zero plus
  // one, and the reset below turns it into 00. Function and Replace are set on purpose, to show
  // that they leave no bytes behind when there are no ids.
  noRunes->RuneInfluenceIds.emplace();
  noRunes->Function = F::Max;
  noRunes->Replace = true;
  EXPECT_EQ(HexOf(*noRunes), "02 00 00 C0 3F 01");
  noRunes->RuneInfluenceIds.reset();
  EXPECT_EQ(HexOf(*noRunes), "02 00 00 C0 3F 00");

  // With no influences given the ids stay absent, so each of these forms closes with a single 00
  // after the base values.
  auto duration = Rune<DeltaTimeRuneResourceData>({Ms(1000)});
  EXPECT_EQ(HexOf(*duration), "02 E8 03 00 00 00");
  auto vector = Rune<Vector3RuneStaticData>({Vector3(1, 2, 3)});
  EXPECT_EQ(HexOf(*vector), "02 00 00 80 3F 00 00 00 40 00 00 40 40 00");
  // The length 03 covers two flags of one byte each. The last 00 is the absent id list and not a
  // third flag.
  auto flags = Rune<BoolRuneStaticData>({true, false});
  EXPECT_EQ(HexOf(*flags), "03 01 00 00");
  // A text carries its own length plus one and two bytes per character, so "ab" is 03 61 00 62 00.
  // The absent text is a lone 00, and the 00 after it is the absent id list.
  auto texts = Rune<StringRuneResourceData>({std::string("ab"), std::nullopt});
  EXPECT_EQ(HexOf(*texts), "03 03 61 00 62 00 00 00");
  // A value with nothing set stores two absent arrays, one byte each.
  IntRuneStaticData empty;
  EXPECT_EQ(HexOf(empty), "00 00");
}

// Awkward values are mixed in where the type has them: an infinite and a negative duration, an
// absent text beside an empty one, rune id 0, and a byte above 127 that would change if it were
// treated as signed.
TEST(RuneValueStorage, EveryTypeReadsBackToTheSameBytes) {
  EXPECT_TRUE(RoundTrips(*Rune<BoolRuneStaticData>({true}, {{1, false}, {2, true}}, F::Sum)));
  EXPECT_TRUE(RoundTrips(*Rune<ByteRuneResourceData>({1, 2}, {{3, 200}}, F::Mult, true)));
  EXPECT_TRUE(RoundTrips(*Rune<IntRuneStaticData>({-1}, {{0, 9}}, F::Min)));
  EXPECT_TRUE(RoundTrips(*Rune<FloatRuneResourceData>({0.25f, 8}, {{7, -1.5f}}, F::Max, true)));
  EXPECT_TRUE(RoundTrips(*Rune<StringRuneStaticData>({std::string("x"), std::nullopt}, {{1, std::string("")}})));
  EXPECT_TRUE(RoundTrips(*Rune<DeltaTimeRuneStaticData>({Ms(5), DeltaTime::Infinity()}, {{4, Ms(-3)}})));
  EXPECT_TRUE(RoundTrips(*Rune<Vector3RuneResourceData>({Vector3(1, 0, -1)}, {{2, Vector3(0, 5, 0)}}, F::Sum, true)));
}

TEST(RuneValueStorage, ReadRefreshesTheBaseCountAndKeepsNullApartFromEmpty) {
  // The input is a length of 04, the values 1, 2 and 3, and 00 for absent ids. Nothing follows the
  // ids, so Sum and a false Replace are what the record holds when neither was stored. Level 9 is
  // past the end and gives the last value, 3.
  auto read = ReadBack<IntRuneStaticData>({0x04, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 0x00});
  ASSERT_TRUE(read);
  EXPECT_EQ(read->_baseValueCount, 3);
  EXPECT_FALSE(read->RuneInfluenceIds.has_value());
  EXPECT_EQ(read->Function, F::Sum);
  EXPECT_FALSE(read->Replace);
  EXPECT_FALSE(read->RuneInfluenceValues.has_value());
  EXPECT_EQ(read->GetBaseValue(9), 3);

  // Here the base array is absent (00) and the id array is present but empty (01). Reading a base
  // value with no base array gives 0 and does not fail.
  auto noBase = ReadBack<IntRuneStaticData>({0x00, 0x01});
  ASSERT_TRUE(noBase);
  EXPECT_FALSE(noBase->BaseValues.has_value());
  EXPECT_TRUE(noBase->RuneInfluenceIds.has_value());
  EXPECT_EQ(noBase->GetBaseValue(0), 0);
}

// Ids and values are separate arrays paired by index, so the read has to reject every mismatch it
// meets: values too few, absent altogether, or too many. A rejected record comes back as a null
// pointer.
TEST(RuneValueStorage, InfluenceArraysOfUnequalLengthFailTheRead) {
  // Two rune ids, one value: the read fails instead of reading past it later.
  auto twoIdsOneValue = Rune<IntRuneStaticData>({1}, {{1, 5}, {2, 6}});
  // The arrays are bent after building because the helper takes pairs, which cannot differ in
  // length.
  twoIdsOneValue->RuneInfluenceValues->pop_back();
  EXPECT_EQ(ReadBack<IntRuneStaticData>(RecordBytes(*twoIdsOneValue)), nullptr);
  auto nullValues = Rune<FloatRuneStaticData>({1}, {{1, 5}});
  nullValues->RuneInfluenceValues.reset();
  EXPECT_EQ(ReadBack<FloatRuneStaticData>(RecordBytes(*nullValues)), nullptr);
  // Surplus values would not be read past the end, yet they fail as well: the rule is equal
  // length, not merely enough values.
  auto moreValues = Rune<ByteRuneResourceData>({1}, {{1, 5}});
  moreValues->RuneInfluenceValues->push_back(9);
  EXPECT_EQ(ReadBack<ByteRuneResourceData>(RecordBytes(*moreValues)), nullptr);
}

// --- Reading for the runes --------------------------------------------------------

TEST(RuneValueReading, TheWorkedIntExample) {
  // Level 1 picks base 20, and runes 2 and 4 contribute 5 + 7 = 12. With Replace true the base
  // takes part, giving 32; with Replace false the influences stand alone, giving 12.
  auto value = Rune<IntRuneStaticData>({10, 20, 30}, {{2, 5}, {4, 7}}, F::Sum, true);
  const FakeRunes both{2, 4};
  const FakeRunes third{3};
  const FakeRunes none;
  EXPECT_EQ(value->GetValue(&both, 1), 32);
  value->Replace = false;
  EXPECT_EQ(value->GetValue(&both, 1), 12);
  // Rune 3 has no influence here, so nothing is kept and the base is returned even though Replace
  // is false. A null rune source behaves like one with no active rune.
  EXPECT_EQ(value->GetValue(&third, 1), 20);
  EXPECT_EQ(value->GetValue(&none, 7), 30);
  EXPECT_EQ(value->GetValue(nullptr, 7), 30);
  // A level below zero is clamped to the first base value. That shows only in the next line, as
  // 10; here the base is left out and the result stays 12.
  EXPECT_EQ(value->GetValue(&both, -3), 12);
  EXPECT_EQ(value->GetValue(&none, -3), 10);
}

// A Sum is folded as the influences are read: the same floats, to the bit,
// as the evaluator's EvaluateSum over the gathered influences, in an order
// where a different order would round differently, with a -0 base and for
// every subset of four runes.
TEST(RuneValueReading, AReadSumIsTheEvaluatorsSumToTheBit) {
  // 16777216 is 2^24, where adjacent floats are 2 apart. Adding 1 twice to it rounds back to 2^24
  // each time, while 1 + 1 first would give 16777218, so a changed order shows in the result.
  const std::vector<std::pair<uint8_t, float>> influences = {{1, 16777216.0f}, {2, 1.0f}, {3, 1.0f}, {4, -0.0f}};
  for (const bool replace : {false, true}) {
    for (const float base : {-0.0f, 0.0f, 3.0f}) {
      auto value = Rune<FloatRuneStaticData>({base}, influences, F::Sum, replace);
      // Bit r of the mask stands for rune r + 1, so the 16 masks run from no rune to all four. The
      // kept values are gathered in stored order, the order the read has to match.
      for (int32_t mask = 0; mask < 16; ++mask) {
        FakeRunes runes;
        std::vector<float> kept;
        for (int32_t r = 0; r < 4; ++r) {
          if ((mask >> r) & 1) {
            runes.Enable(r + 1);
            kept.push_back(influences[size_t(r)].second);
          }
        }
        // Mask 0 passes an empty list. The read gives the base in that case, so the evaluator has
        // to do so too, whatever the replace flag says.
        const float expected = FloatRuneStaticData::Evaluator().Evaluate(base, kept, replace, F::Sum);
        const float read = value->GetValue(&runes, 0);
        // The bits are compared because == holds between -0 and +0 and would hide a sum started
        // from the wrong zero.
        EXPECT_EQ(std::bit_cast<uint32_t>(read), std::bit_cast<uint32_t>(expected))
            << "mask " << mask << " replace " << replace << " base " << base;
      }
    }
  }
}

// Reading a value is done inside every tick: no heap request for any type,
// function or number of kept influences (short texts stay in place).
TEST(RuneValueReading, ReadingAllocatesNothing) {
  {
    // Proves that the probe counts at all; otherwise the zero expected below would mean nothing.
    // Forty characters are too long for a string's in-place buffer in the common standard
    // libraries, and make_unique requests memory in any case.
    AllocationProbe::Scope live;
    auto held = std::make_unique<std::string>(40, 'x');
    ASSERT_GE(live.Count(), 1u) << "the probe sees this executable's requests";
  }
  // All eight runes are active, so every influence below is kept and the folds run over the full
  // lists.
  const FakeRunes active{1, 2, 3, 4, 5, 6, 7, 8};
  std::vector<std::pair<uint8_t, int32_t>> eight;
  for (uint8_t rune = 1; rune <= 8; ++rune) eight.emplace_back(rune, rune * 3);
  for (F function : {F::Sum, F::Mult, F::Min, F::Max}) {
    for (bool replace : {false, true}) {
      auto ints = Rune<IntRuneStaticData>({1, 2}, eight, function, replace);
      auto floats = Rune<FloatRuneStaticData>({1.5f}, {{1, 2.0f}, {2, -0.5f}}, function, replace);
      auto bytes = Rune<ByteRuneResourceData>({7}, {{3, 250}, {4, 9}}, function, replace);
      auto times = Rune<DeltaTimeRuneStaticData>({Ms(100)}, {{5, Ms(30)}, {6, DeltaTime::Infinity()}}, function,
                                                 replace);
      auto vectors = Rune<Vector3RuneStaticData>({Vector3(1, 2, 3)}, {{7, Vector3(0, 1, 0)}}, function, replace);
      auto flags = Rune<BoolRuneStaticData>({false}, {{8, true}}, function, replace);
      auto texts = Rune<StringRuneStaticData>({std::string("base")}, {{1, std::string("rune")}}, function, replace);
      // Collects every result and is printed on failure, which keeps the reads from being dropped
      // as unused.
      int64_t sink = 0;
      // Opened after the values are built, so that their own arrays are not counted. Each type is
      // then read at levels from -1 to 3, which takes in the clamping at both ends.
      AllocationProbe::Scope probe;
      for (int32_t level = -1; level < 4; ++level) {
        sink += ints->GetValue(&active, level);
        sink += int64_t(floats->GetValue(&active, level));
        sink += bytes->GetValue(&active, level);
        sink += times->GetValue(&active, level).MilliSeconds();
        sink += int64_t(vectors->GetValue(&active, level).y);
        sink += flags->GetValue(&active, level) ? 1 : 0;
        // The text comes back by way of an optional, and "base" and "rune" are short enough to be
        // held in place. A longer text here could request memory and fail the count below.
        sink += int64_t(texts->GetValue(&active, level).value_or(std::string()).size());
      }
      EXPECT_EQ(probe.Count(), 0u) << int(function) << replace << " " << sink;
    }
  }
}

// With nothing kept the function is not consulted: even the unsupported 7 gives the base. Level 1
// selects 8, and the influences of 100 and -100 would be obvious if one slipped in.
TEST(RuneValueReading, InactiveRunesGiveTheBaseWhateverTheFunction) {
  const FakeRunes none;
  for (F function : {F::Sum, F::Mult, F::Min, F::Max, F(7)}) {
    for (bool replace : {false, true}) {
      auto value = Rune<FloatRuneStaticData>({4, 8}, {{1, 100}, {2, -100}}, function, replace);
      EXPECT_EQ(value->GetValue(&none, 1), 8.0f) << int(function) << replace;
    }
  }
  // Without influences there is nothing to filter, so the read must not ask the unit about a
  // single rune, even when runes are active.
  auto noInfluences = Rune<IntRuneStaticData>({3});
  const FakeRunes all{0, 1, 2};
  EXPECT_EQ(noInfluences->GetValue(&all, 0), 3);
  EXPECT_EQ(all.Asked(), 0);
}

// A unit that keeps its answers as the interface's bits for the ids below
// `covered`; the ids past them are still asked of IsRuneEnabled.
class BitRunes final : public FakeRunes {
 public:
  // The full list goes to the base class and the covered part is repeated as bits, so both sources
  // agree on every id. An active id at or above `covered` gets no bit and has to be found through
  // the call.
  BitRunes(std::initializer_list<int32_t> active, int32_t covered) : FakeRunes(active) {
    mBits.Covered = covered;
    for (int32_t id : active) {
      if (id < covered) mBits.Set(uint8_t(id));
    }
  }
};

// The value read through the bits, wholly or in part, is the value read
// through IsRuneEnabled alone, for every type, function and replace flag;
// with every id covered nothing is asked of the call.
template <class R>
void ExpectBitsReadAlike(std::vector<typename R::ValueType> base,
                         std::vector<std::pair<uint8_t, typename R::ValueType>> influences) {
  for (F function : {F::Sum, F::Mult, F::Min, F::Max}) {
    for (bool replace : {false, true}) {
      auto value = Rune<R>(base, influences, function, replace);
      // For the active runes 1, 3, 129 and 200 these limits move the split step by step: 0 covers
      // none, 2 covers rune 1, 64 adds rune 3, 130 adds 129 and 256 covers every id a byte can
      // hold.
      for (const int32_t covered : {0, 2, 64, 130, 256}) {
        // A fresh pair for each limit starts the count of asked ids anew, so the check for 256
        // sees the reads of that limit alone.
        const FakeRunes asked{1, 3, 129, 200};
        const BitRunes bits({1, 3, 129, 200}, covered);
        // The base lists below have one or two entries, so level 2 is past the end of each and is
        // clamped.
        for (int32_t level = 0; level < 3; ++level) {
          EXPECT_EQ(value->GetValue(&bits, level), value->GetValue(&asked, level))
              << int(function) << " " << replace << " covered " << covered << " level " << level;
        }
        if (covered == 256) {
          EXPECT_EQ(bits.Asked(), 0) << int(function);
        }
      }
    }
  }
}

TEST(RuneValueReading, TheUnitsRuneBitsGiveWhatItsCallGives) {
  // Influences are kept for runes 1, 3, 129 and 200, so a Sum is 7 - 2 + 40 + 9 = 54, or 64 with
  // the base 10. Ids 0 and 255 are inactive and sit at the two ends of the id range.
  ExpectBitsReadAlike<IntRuneStaticData>({10, 20}, {{0, 5}, {1, 7}, {3, -2}, {129, 40}, {200, 9}, {255, 1000}});
  // The order of the influences is not the order of the rune ids. Floats near 2^24 make the sum
  // depend on it, so a read that walked the bits instead of the stored list could round
  // differently.
  ExpectBitsReadAlike<FloatRuneStaticData>({1.5f, -0.0f}, {{2, 0.25f}, {3, 16777216.0f}, {200, 1.0f}, {1, -3.0f}});
  ExpectBitsReadAlike<ByteRuneStaticData>({7}, {{1, 250}, {129, 9}, {4, 3}});
  ExpectBitsReadAlike<DeltaTimeRuneStaticData>({Ms(100)}, {{3, Ms(30)}, {200, Ms(1500)}, {5, DeltaTime::Infinity()}});
  ExpectBitsReadAlike<Vector3RuneStaticData>({Vector3(1, 2, 3)}, {{0, Vector3(9, 9, 9)}, {129, Vector3(0, 1, 0)}});
  // The result is the first kept influence, so an inactive one stands in front: rune 2 is skipped
  // and rune 200 gives true. The text line below does the same with runes 4 and 129.
  ExpectBitsReadAlike<BoolRuneStaticData>({false}, {{2, false}, {200, true}, {1, false}});
  ExpectBitsReadAlike<StringRuneStaticData>({std::string("base")}, {{4, std::string("no")}, {129, std::string("rune")}});
}

TEST(RuneValueReading, EachKeptInfluenceCountsAlsoForOneRuneNamedTwice) {
  // Influences are kept entry by entry and not merged by rune id: 1 + 10 + 20 = 31. The entry for
  // rune 5 is dropped.
  auto value = Rune<IntRuneStaticData>({1}, {{3, 10}, {3, 20}, {5, 100}}, F::Sum, true);
  const FakeRunes three{3};
  EXPECT_EQ(value->GetValue(&three, 0), 31);
}

TEST(RuneValueReading, ManyKeptInfluences) {
  std::vector<std::pair<uint8_t, int32_t>> influences;
  // Forty influences share twenty runes, two each, so the kept list is longer than the set of
  // active runes. Their sum is 39 * 40 / 2 = 780, which makes 1780 with the base.
  for (int i = 0; i < 40; ++i) influences.emplace_back(uint8_t(i % 20), i);
  auto value = Rune<IntRuneStaticData>({1000}, influences, F::Sum, true);
  FakeRunes runes;
  for (int i = 0; i < 20; ++i) runes.Enable(i);
  EXPECT_EQ(value->GetValue(&runes, 0), 1000 + 39 * 40 / 2);
  // The largest influence is 39, so the base of 1000 wins while it takes part. Once Replace is
  // false the answer drops to 39.
  value->Function = F::Max;
  EXPECT_EQ(value->GetValue(&runes, 0), 1000);
  value->Replace = false;
  EXPECT_EQ(value->GetValue(&runes, 0), 39);
}

// The rune must be active, since an unsupported function goes unnoticed when nothing is kept. The
// result is the default of the type (0, absent text, zero duration) and not the base, even with
// Replace true. Each read logs one line with the function's number.
TEST(RuneValueReading, UnsupportedFunctionLogsAndGivesTheDefault) {
  Testing::LogCapture log;
  const FakeRunes one{1};
  auto value = Rune<IntRuneStaticData>({10}, {{1, 5}}, F(7), true);
  EXPECT_EQ(value->GetValue(&one, 0), 0);
  auto text = Rune<StringRuneResourceData>({std::string("base")}, {{1, std::string("x")}}, F(-1));
  EXPECT_EQ(text->GetValue(&one, 0), std::nullopt);
  auto duration = Rune<DeltaTimeRuneStaticData>({Ms(10)}, {{1, Ms(5)}}, F(4));
  EXPECT_EQ(duration->GetValue(&one, 0), DeltaTime::Zero());
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{
                             "IntRuneParameterEvaluator:Function type \"7\" is not supported",
                             "StringRuneParameterEvaluator:Function type \"-1\" is not supported",
                             "DeltaTimeRuneParameterEvaluator:Function type \"4\" is not supported",
                         }));
}

// --- The combinations, type by type ------------------------------------------------

template <class R>
struct Case {
  // Printed on failure, since the rows of one table share a single expectation line.
  const char* name;
  std::vector<typename R::ValueType> base;
  std::vector<std::pair<uint8_t, typename R::ValueType>> influences;
  F function;
  // True lets the base take part in the fold; false folds the kept influences alone.
  bool replace;
  typename R::ValueType expected;
};

// Runes 1 and 2 are active, 9 is not.
template <class R>
void Check(const std::vector<Case<R>>& cases) {
  // Every row is read at level 0, so the first base value is the one that counts.
  const FakeRunes runes{1, 2};
  for (const Case<R>& c : cases) {
    auto value = Rune<R>(c.base, c.influences, c.function, c.replace);
    EXPECT_EQ(value->GetValue(&runes, 0), c.expected) << c.name;
  }
}

// Overflow wraps in 32 bits: 1 + 2147483647 gives -2147483648. The rows without the base choose
// one that would change the answer, such as 1 under a minimum of 5, so a base let in by mistake
// shows up.
TEST(RuneValueCombination, Int) {
  Check<IntRuneResourceData>({
      {"sum alone", {10}, {{1, 5}, {2, 7}, {9, 100}}, F::Sum, false, 12},
      {"sum with base", {10}, {{1, 5}, {2, 7}}, F::Sum, true, 22},
      {"sum wraps", {1}, {{1, 2147483647}}, F::Sum, true, -2147483648},
      {"mult alone", {10}, {{1, 3}, {2, -2}}, F::Mult, false, -6},
      {"mult with base", {10}, {{1, 3}, {2, -2}}, F::Mult, true, -60},
      {"min alone", {1}, {{1, 5}, {2, 7}}, F::Min, false, 5},
      {"min with base", {1}, {{1, 5}, {2, 7}}, F::Min, true, 1},
      {"max alone", {100}, {{1, 5}, {2, 7}}, F::Max, false, 7},
      {"max with base", {100}, {{1, 5}, {2, 7}}, F::Max, true, 100},
  });
}

// Results are taken modulo 256. 200 + 100 = 300 gives 44, with the base 250 it is 550 - 512 = 38,
// and 16 * 16 = 256 gives 0.
TEST(RuneValueCombination, ByteWrapsIn8Bits) {
  Check<ByteRuneStaticData>({
      {"sum alone", {10}, {{1, 200}, {2, 100}}, F::Sum, false, 44},
      {"sum with base", {250}, {{1, 200}, {2, 100}}, F::Sum, true, 38},
      {"mult alone", {1}, {{1, 16}, {2, 16}}, F::Mult, false, 0},
      {"mult with base", {3}, {{1, 100}}, F::Mult, true, 44},
      {"min with base", {2}, {{1, 200}}, F::Min, true, 2},
      {"max with base", {2}, {{1, 200}}, F::Max, true, 200},
  });
}

// The numbers are exactly representable in binary, for instance 0.5 * 3 * 4 = 6, so plain equality
// is enough.
TEST(RuneValueCombination, Float) {
  Check<FloatRuneStaticData>({
      {"sum alone", {10}, {{1, 5}}, F::Sum, false, 5},
      {"sum with base", {10}, {{1, 5}}, F::Sum, true, 15},
      {"mult with base", {0.5f}, {{1, 3}, {2, 4}}, F::Mult, true, 6},
      {"min with base", {10}, {{1, 5}}, F::Min, true, 5},
      {"min alone", {1}, {{1, 5}, {2, -2}}, F::Min, false, -2},
      {"max with base", {10}, {{1, 5}}, F::Max, true, 10},
  });
}

// Durations multiply as seconds: 0.125 * 0.5 = 0.0625 s is 62.5 ms, and a half goes to the even
// neighbour, 62, while 187.5 goes to 188. For Sum and Mult an infinite base makes the result
// infinite even when Replace is false. Min treats infinity as the largest duration, so 5 ms wins.
TEST(RuneValueCombination, DeltaTimeInfinityAndHalfEvenSeconds) {
  const DeltaTime inf = DeltaTime::Infinity();
  Check<DeltaTimeRuneResourceData>({
      {"sum with base", {Ms(1000)}, {{1, Ms(250)}, {2, Ms(5)}}, F::Sum, true, Ms(1255)},
      {"infinite influence", {Ms(1000)}, {{1, inf}}, F::Sum, true, inf},
      {"infinite influence, base left out", {Ms(1000)}, {{1, Ms(5)}, {2, inf}}, F::Sum, false, inf},
      {"infinite base, left out", {inf}, {{1, Ms(5)}}, F::Sum, false, inf},
      {"infinite base, mult", {inf}, {{1, Ms(5)}}, F::Mult, false, inf},
      {"infinite influence, mult", {Ms(2)}, {{1, inf}}, F::Mult, true, inf},
      {"mult in seconds", {Ms(0)}, {{1, Ms(2000)}, {2, Ms(1500)}}, F::Mult, false, Ms(3000)},
      {"62.5 ms rounds down to even", {Ms(0)}, {{1, Ms(125)}, {2, Ms(500)}}, F::Mult, false, Ms(62)},
      {"187.5 ms rounds up to even", {Ms(0)}, {{1, Ms(125)}, {2, Ms(1500)}}, F::Mult, false, Ms(188)},
      {"times the base", {Ms(500)}, {{1, Ms(125)}}, F::Mult, true, Ms(62)},
      {"infinite base, min", {inf}, {{1, Ms(5)}}, F::Min, true, Ms(5)},
      {"max", {Ms(7)}, {{1, Ms(5)}, {2, Ms(6)}}, F::Max, true, Ms(7)},
      {"max alone", {Ms(7)}, {{1, Ms(5)}, {2, Ms(6)}}, F::Max, false, Ms(6)},
  });
}

// Each axis is folded by itself, so a result can mix its inputs. In the minimum row x = 0 comes
// from the base while y = 1 and z = -1 come from rune 2, and the maximum (3, 2, 3) equals neither
// influence.
TEST(RuneValueCombination, Vector3ComponentWise) {
  Check<Vector3RuneStaticData>({
      {"sum with base", {Vector3(1, 1, 1)}, {{1, Vector3(1, 2, 3)}, {2, Vector3(0, 1, 0)}}, F::Sum, true,
       Vector3(2, 4, 4)},
      {"mult with base", {Vector3(2, 2, 2)}, {{1, Vector3(1, 2, 3)}}, F::Mult, true, Vector3(2, 4, 6)},
      {"min with base", {Vector3(0, 5, 0)}, {{1, Vector3(1, 2, 3)}, {2, Vector3(3, 1, -1)}}, F::Min, true,
       Vector3(0, 1, -1)},
      {"max alone", {Vector3(9, 9, 9)}, {{1, Vector3(1, 2, 3)}, {2, Vector3(3, 1, -1)}}, F::Max, false,
       Vector3(3, 2, 3)},
  });
}

// Sum picks the first kept entry in stored order, not the lowest rune id: {2, true} ahead of {1,
// false} gives true. Neither the base nor Replace changes that.
TEST(RuneValueCombination, BoolAndStringTakeTheFirstKeptInfluence) {
  Check<BoolRuneStaticData>({
      {"first kept is false", {true}, {{9, true}, {1, false}, {2, true}}, F::Sum, true, false},
      {"first kept is true", {false}, {{2, true}, {1, false}}, F::Sum, false, true},
      {"mult", {true}, {{1, true}}, F::Mult, true, false},
      {"min", {true}, {{1, true}}, F::Min, true, false},
      {"max", {true}, {{1, true}}, F::Max, true, false},
  });
  // A kept influence that is absent is returned as absent and does not fall back to the base. Mult
  // and Max give an empty text, which differs from the absent text an unsupported function gives.
  Check<StringRuneResourceData>({
      {"first kept", {std::string("base")}, {{9, std::string("no")}, {2, std::string("a")}, {1, std::string("b")}},
       F::Sum, true, std::string("a")},
      {"kept null", {std::string("base")}, {{1, std::nullopt}}, F::Sum, false, std::nullopt},
      {"mult is empty, not null", {std::string("base")}, {{1, std::string("a")}}, F::Mult, true, std::string()},
      {"max", {std::string("base")}, {{1, std::string("a")}}, F::Max, true, std::string()},
  });
}

TEST(RuneValueReading, LevelsAreClamped) {
  auto value = Rune<StringRuneStaticData>({std::string("one"), std::string("two")});
  const FakeRunes none;
  EXPECT_EQ(value->GetValue(&none, -3), "one");
  EXPECT_EQ(value->GetValue(&none, 1), "two");
  EXPECT_EQ(value->GetValue(&none, 99), "two");
  // With no base values there is no level to clamp to, and the result is the default of the type:
  // an absent text here, the zero vector below.
  StringRuneStaticData empty;
  EXPECT_EQ(empty.GetValue(&none, 0), std::nullopt);
  Vector3RuneStaticData noVector;
  EXPECT_EQ(noVector.GetValue(&none, 4), Vector3::zero());
  // SetBaseValue refreshes the count.
  value->SetBaseValue(std::vector<RuneString>{std::string("only")});
  EXPECT_EQ(value->_baseValueCount, 1);
  // Level 1 named "two" before the call. With one text left it has to be clamped to level 0, which
  // depends on the new count.
  EXPECT_EQ(value->GetValue(&none, 1), "only");
}

// --- Folds and comparisons ----------------------------------------------------------

TEST(ValueFolds, ExtremaSumsAndProducts) {
  const std::vector<int32_t> ints{3, 7, 7, -1};
  EXPECT_EQ(ArrayExtensions::Max(std::span<const int32_t>(ints)), 7);
  EXPECT_EQ(ArrayExtensions::Min(std::span<const int32_t>(ints)), -1);
  const std::vector<int32_t> overflow{2147483647, 1};
  EXPECT_EQ(ArrayExtensions::Sum(std::span<const int32_t>(overflow)), -2147483648);
  const std::vector<uint8_t> bytes{200, 100};
  EXPECT_EQ(ArrayExtensions::Sum(std::span<const uint8_t>(bytes)), 44);
  EXPECT_EQ(ArrayExtensions::Mult(std::span<const uint8_t>(bytes)), uint8_t(20000 % 256));
  const std::vector<DeltaTime> durations{Ms(2000), Ms(1500)};
  EXPECT_EQ(ArrayExtensions::Mult(std::span<const DeltaTime>(durations)), Ms(3000));
  // One infinite duration decides both product and sum, whatever its position and despite the
  // negative entry after it.
  const std::vector<DeltaTime> withInfinity{Ms(2000), DeltaTime::Infinity(), Ms(-5)};
  EXPECT_EQ(ArrayExtensions::Mult(std::span<const DeltaTime>(withInfinity)), DeltaTime::Infinity());
  EXPECT_EQ(ArrayExtensions::Sum(std::span<const DeltaTime>(withInfinity)), DeltaTime::Infinity());
  const std::vector<Vector3> vectors{Vector3(1, 5, 0), Vector3(2, 1, -1)};
  EXPECT_EQ(ArrayExtensions::Max(std::span<const Vector3>(vectors)), Vector3(2, 5, 0));
  EXPECT_EQ(ArrayExtensions::Min(std::span<const Vector3>(vectors)), Vector3(1, 1, -1));
  EXPECT_EQ(ArrayExtensions::Mult(std::span<const Vector3>(vectors)), Vector3(2, 5, 0));
}

// Sum and Mult of nothing return their neutral start, 0 or 1, without logging. Max and Min log an
// error and return a sentinel that is not neutral: an empty Max gives the largest number of the
// type and an empty Min the smallest. For durations and vectors the sentinel is zero.
TEST(ValueFolds, EmptyArraysGiveStartValuesAndSentinels) {
  Testing::LogCapture log;
  EXPECT_EQ(ArrayExtensions::Sum(std::span<const int32_t>()), 0);
  EXPECT_EQ(ArrayExtensions::Mult(std::span<const int32_t>()), 1);
  EXPECT_EQ(ArrayExtensions::Mult(std::span<const float>()), 1.0f);
  EXPECT_EQ(ArrayExtensions::Mult(std::span<const Vector3>()), Vector3::one());
  EXPECT_TRUE(log.Texts().empty());
  EXPECT_EQ(ArrayExtensions::Max(std::span<const int32_t>()), 2147483647);
  // Written as a subtraction because 2147483648 does not fit an int literal.
  EXPECT_EQ(ArrayExtensions::Min(std::span<const int32_t>()), -2147483647 - 1);
  EXPECT_EQ(ArrayExtensions::Max(std::span<const float>()), 3.4028235e38f);
  EXPECT_EQ(ArrayExtensions::Min(std::span<const float>()), -3.4028235e38f);
  EXPECT_EQ(ArrayExtensions::Max(std::span<const uint8_t>()), 255);
  EXPECT_EQ(ArrayExtensions::Min(std::span<const uint8_t>()), 0);
  EXPECT_EQ(ArrayExtensions::Min(std::span<const DeltaTime>()), DeltaTime::Zero());
  EXPECT_EQ(ArrayExtensions::Max(std::span<const Vector3>()), Vector3::zero());
  const std::vector<std::string> texts = log.Texts();
  // Eight extrema calls, eight messages in call order. This has to be an ASSERT, as the indexing
  // below would run past a shorter list. Entries 4 and 5 belong to the byte calls, whose wording
  // is not compared.
  ASSERT_EQ(texts.size(), 8u);
  EXPECT_EQ(texts[0], "List is empty, returning int.MaxValue");
  EXPECT_EQ(texts[1], "List is empty, returning int.MinValue");
  EXPECT_EQ(texts[2], "List is empty, returning float.MaxValue");
  EXPECT_EQ(texts[3], "List is empty, returning float.MinValue");
  EXPECT_EQ(texts[6], "List is empty, returning DeltaTime.Zero");
  EXPECT_EQ(texts[7], "List is empty, returning Vector3.zero");
  for (const auto& line : log.Lines()) EXPECT_EQ(line.Severity, "ERROR");
}

// A null pointer is a different case from an empty array: it raises instead of giving the start
// value, and the message names the argument. FAIL leaves the test at once if nothing was thrown.
TEST(ValueFolds, AnAbsentArrayRaises) {
  const std::vector<float>* absent = nullptr;
  try {
    ArrayExtensions::Sum(absent);
    FAIL();
  } catch (const Shared::ArgumentNullException& e) {
    EXPECT_NE(std::string(e.what()).find("'source'"), std::string::npos);
  }
  const std::vector<float> present{1, 2};
  EXPECT_EQ(ArrayExtensions::Sum(&present), 3.0f);
}

// An operation outside the known ones compares as false, even for 1 and 2. NaN is unequal to every
// number, so NotEqual gives true for it.
TEST(ValueFolds, CompareValues) {
  struct Row {
    CompareOperation op;
    float a, b;
    bool expected;
  };
  const Row rows[] = {
      {CompareOperation::Equal, 2, 2, true},       {CompareOperation::NotEqual, 2, 2, false},
      {CompareOperation::Less, 1, 2, true},        {CompareOperation::LessOrEqual, 2, 2, true},
      {CompareOperation::Grater, 2, 2, false},     {CompareOperation::GraterOrEqual, 2, 2, true},
      {CompareOperation::Less, 2, 1, false},       {CompareOperation(6), 1, 2, false},
      {CompareOperation::NotEqual, std::numeric_limits<float>::quiet_NaN(), 1, true},
  };
  for (const Row& r : rows) EXPECT_EQ(CompareValuesHelper::CompareValues(r.op, r.a, r.b), r.expected) << int(r.op);
}

}  // namespace
