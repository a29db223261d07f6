/*
 * Checks the value types behind battle descriptions against fixed results: random draws, class
 * masks, growth, equipment and buff sums, ability records, balance coefficients and the base of
 * the item records. Numeric results are compared with constants, so a change in rounding, draw
 * order or byte width shows up as a failed comparison. Several tests write an object, compare the
 * hex or the length, and read the bytes into a second object to see what survives the trip. The
 * tests share no objects, but inside a test the order of calls often matters, because generators
 * advance with every draw and equipment is filled step by step.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "battle/common/descriptions/BalancePowerCoefficientHelper.h"
#include "battle/common/descriptions/DescriptionBase.h"
#include "battle/common/descriptions/SubtractiveRandom.h"
#include "battle/common/tests/DescriptionsSupport.h"
#include "core/storage/StorageFolder.h"
#include "core/storage/StorageValues.h"
#include "serializer/tests/SerializerTestSupport.h"
#include "testing/LogCapture.h"

using namespace DescriptionsTest;
using SerializerTest::Hex;

// ---------------------------------------------------------------------------
// The random generator: the sequences every replay depends on.

TEST(SubtractiveRandomTest, SequencesOfKnownSeeds) {
  // Each generator is drawn from in sequence, so the lists check positions as well as values: one
  // extra or missing draw shifts everything after it.
  SubtractiveRandom zero(0);
  for (int32_t v : {1559595546, 1755192844, 1649316166, 1198642031, 442452829}) EXPECT_EQ(zero.Next(), v);
  SubtractiveRandom one(1);
  for (int32_t v : {534011718, 237820880, 1002897798}) EXPECT_EQ(one.Next(), v);
  // The largest seed agrees with seed 0 for two draws and parts from it only at the third,
  // 1649316172 against 1649316166. A shorter list could not tell the two apart.
  SubtractiveRandom largest(2147483647);
  for (int32_t v : {1559595546, 1755192844, 1649316172}) EXPECT_EQ(largest.Next(), v);
  // A negative seed seeds from its magnitude (the smallest seed from 0) with
  // the array's first step 2 in place of 1: the sign is folded in, so -N
  // and N draw apart, and so do the smallest seed and the largest.
  SubtractiveRandom minusOne(-1);
  for (int32_t v : {25622002, 624066448, 548677455}) EXPECT_EQ(minusOne.Next(), v);
  SubtractiveRandom minusFive(-5);
  for (int32_t v : {218253984, 997029533, 110487630}) EXPECT_EQ(minusFive.Next(), v);
  SubtractiveRandom smallest(std::numeric_limits<int32_t>::min());
  for (int32_t v : {1051205830, 2141438412, 1195095823}) EXPECT_EQ(smallest.Next(), v);
}

// Seeds of either sign, and the ends of the range, each draw a stream of
// their own.
TEST(SubtractiveRandomTest, EverySeedOfEitherSignDrawsItsOwnStream) {
  const int32_t LOWEST = std::numeric_limits<int32_t>::min();
  const int32_t HIGHEST = std::numeric_limits<int32_t>::max();
  // The lowest value has no positive counterpart in 32 bits, so it is paired with the seeds it
  // could most easily collapse into: the highest value, 0 and -1.
  const std::vector<std::pair<int32_t, int32_t>> pairs{{5, -5}, {1, -1}, {HIGHEST, LOWEST}, {0, LOWEST}, {-1, LOWEST},
                                                       {HIGHEST, -HIGHEST}, {12345, -12345}};
  for (const auto& [a, b] : pairs) {
    SubtractiveRandom first(a);
    SubtractiveRandom second(b);
    std::vector<int32_t> drawsA, drawsB;
    for (int i = 0; i < 8; ++i) {
      drawsA.push_back(first.Next());
      drawsB.push_back(second.Next());
    }
    EXPECT_NE(drawsA, drawsB) << a << " and " << b;
    // This is the stricter check: streams may not even share a first draw, while the vectors above
    // would already differ if just one later draw did.
    EXPECT_NE(drawsA[0], drawsB[0]) << a << " and " << b << " start apart";
  }
}

// Covers how one stream of samples is turned into ranges, doubles and bytes, and how many samples
// each form uses up. Expected values belong to a position in the stream, so reordering the calls
// on one generator changes them.
TEST(SubtractiveRandomTest, RangesDoublesAndBytes) {
  SubtractiveRandom small(12345);
  for (int32_t v : {-9, -9, 5, 0, 5}) EXPECT_EQ(small.Next(-10, 10), v);
  // The same generator goes on from the five draws above, so these values also depend on how many
  // samples those draws used.
  for (int32_t v : {82, 16, 73}) EXPECT_EQ(small.Next(0, 100), v);

  // The whole 32-bit range draws two samples per value.
  SubtractiveRandom large(777);
  for (int32_t v : {1397394226, -1893417630, 22447542, 98958391}) {
    EXPECT_EQ(large.Next(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()), v);
  }
  // Eight plain draws and four full-range draws must leave two generators with the same seed at
  // the same place, so the ninth sample of each is equal.
  SubtractiveRandom twice(777);
  for (int i = 0; i < 8; ++i) twice.Next();
  SubtractiveRandom after(777);
  for (int i = 0; i < 4; ++i) after.Next(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(twice.Next(), after.Next());

  SubtractiveRandom doubles(42);
  EXPECT_DOUBLE_EQ(doubles.NextDouble(), 0.6681064659115423);
  // The bytes follow the double on the same generator, so they start at the second sample of seed
  // 42 and not at the first.
  uint8_t bytes[4] = {};
  doubles.NextBytes(bytes);
  EXPECT_EQ(Hex({bytes, bytes + 4}), "17 BA 96 AE");
  // An empty target has to be accepted; there is nothing to fill and no result to compare.
  doubles.NextBytes({});

  // The one-argument form gives values from 0 up to, but not including, the argument.
  SubtractiveRandom scaled(5);
  for (int32_t v : {338, 284, 262, 625}) EXPECT_EQ(scaled.Next(1000), v);
}

// Seed 0 draws the samples 1559595546, 1755192844, 1649316166, 1198642031,
// 442452829. A range of up to 2147483647 scales one sample: s / MBIG * MBIG
// is s again, and s / MBIG * (MBIG - 1) truncates to s - 1. A wider range
// takes two samples: the first, negated when the second is even, maps
// (r + 2147483646) / 4294967293 onto the range; for a range of 2^31 that is
// (r + 2147483646) / 2 * (1 + 3 / 4294967293): 587888100 gives 293944050 and
// 3796799812 gives 1898399907.
TEST(SubtractiveRandomTest, RangesAroundTheOneSampleBoundary) {
  // The boundary cases are written relative to these two limits. In the last two rows the distance
  // from minValue to maxValue is 2147483648 and 2147483649, which no longer fits a signed 32-bit
  // number.
  constexpr int32_t MBIG = SubtractiveRandom::MBIG;
  constexpr int32_t MIN = std::numeric_limits<int32_t>::min();
  struct Case {
    const char* name;
    int32_t minValue;
    int32_t maxValue;
    std::vector<int32_t> values;
    int32_t nextSample;  // What a plain Next() draws afterwards.
  };
  // The last column proves how many samples were used. Three one-sample draws leave the fourth
  // sample, 1198642031; two leave the third, 1649316166; two draws of two samples each leave the
  // fifth, 442452829.
  const Case cases[] = {
      {"range MBIG - 1", 0, MBIG - 1, {1559595545, 1755192843, 1649316165}, 1198642031},
      {"range MBIG", 0, MBIG, {1559595546, 1755192844, 1649316166}, 1198642031},
      {"range MBIG from the minimum", MIN, -1, {MIN + 1559595546, MIN + 1755192844}, 1649316166},
      {"range MBIG + 1", -1, MBIG, {293944049, 1898399906}, 442452829},
      {"range MBIG + 2", -2, MBIG, {293944048, 1898399906}, 442452829},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SubtractiveRandom random(0);
    // For the wide rows the first pair is 1559595546 and 1755192844. The second is even, so r is
    // -1559595546 and r + 2147483646 is 587888100. In the next pair 1198642031 is odd, so
    // 1649316166 stays positive and gives 3796799812. Adding minValue -1 to 293944050 gives the
    // expected 293944049.
    for (const int32_t v : c.values) EXPECT_EQ(random.Next(c.minValue, c.maxValue), v);
    EXPECT_EQ(random.Next(), c.nextSample);
  }
}

// A range with a single possible result still uses up one sample. Skipping the draw as a shortcut
// would shift every later value of a sequence.
TEST(SubtractiveRandomTest, DegenerateRangesStillDraw) {
  SubtractiveRandom a(9);
  SubtractiveRandom b(9);
  EXPECT_EQ(a.Next(0), 0);
  EXPECT_EQ(a.Next(5, 5), 5);
  // Two plain draws stand for the two degenerate ones above, so both generators now stand before
  // their third sample.
  b.Next();
  b.Next();
  EXPECT_EQ(a.Next(), b.Next());
  // The seed is reported as it was given, however many draws have been made.
  EXPECT_EQ(a.Seed(), 9);
  // Setting the seed does not restart the running sequence: a and b both stand before their fourth
  // sample here and still agree.
  a.SetSeed(3);
  EXPECT_EQ(a.Next(), b.Next());
  SubtractiveRandom c(0);
  SubtractiveRandom d(1);
  EXPECT_NE(c.Next(), d.Next());
}

// ---------------------------------------------------------------------------
// Classes

TEST(UnitClasses, MasksMatch) {
  // Class values are bit sets, so one unit can carry several classes. The flag of Matches chooses
  // the question: with true the whole mask has to be present, with false a shared bit is enough.
  const UnitClassValue hero(UnitClassType::Hero);
  const UnitClassValue glyph(UnitClassType::Glyph);
  const UnitClassValue deadHero = UnitClassValue(UnitClassType::Hero) | UnitClassValue(UnitClassType::Corpse);
  EXPECT_TRUE(hero.Matches(UnitClassMask::Unit, false));
  EXPECT_FALSE(glyph.Matches(UnitClassMask::Unit, false));
  EXPECT_TRUE(deadHero.Matches(UnitClassMask::DeadHero, true));
  EXPECT_FALSE(hero.Matches(UnitClassMask::DeadHero, true));
  // DeadMinion behaves here like a mask without bits: asked for the whole mask, every listed value
  // has it, Unknown included, and asked for a shared bit, none does.
  for (const UnitClassValue v : {hero, glyph, deadHero, UnitClassValue::Unknown}) {
    EXPECT_TRUE(v.Matches(UnitClassMask::DeadMinion, true));
    EXPECT_FALSE(v.Matches(UnitClassMask::DeadMinion, false));
  }
  // A byte is widened without a sign, so 255 stays 255 and does not become -1, which would set all
  // sixteen bits.
  EXPECT_EQ(int16_t(UnitClassValue(uint8_t(255)).Value()), 255);
  EXPECT_FALSE(deadHero.IsAlive());
  EXPECT_TRUE(hero.IsAlive());
  std::vector<int16_t> ids;
  // Names and ids are filled in parallel and in rising bit order: Hero is 1 and Corpse is 64.
  EXPECT_EQ(deadHero.GetNames(ids), (std::vector<std::string>{"Hero", "Corpse"}));
  EXPECT_EQ(ids, (std::vector<int16_t>{1, 64}));
  // 959 is 0x3BF, the low ten bits without 64, which is the Corpse bit.
  EXPECT_EQ(int16_t(UnitClassValue::UnitAndNotAUnitMask.Value()), 959);
  // The upper bit of the set: matching reads the shared bits as a signed
  // 16-bit number.
  const UnitClassValue top(UnitClassType(int16_t(-32768)));
  // The shared bits are -32768 as a number, so a test for more than zero fails, while a comparison
  // with the mask itself holds.
  EXPECT_FALSE(top.Matches(UnitClassType(int16_t(-32768)), false));
  EXPECT_TRUE(top.Matches(UnitClassType(int16_t(-32768)), true));
  UnitClassValue boss(UnitClassType::Boss);
  // The value goes out as two bytes, low byte first: Boss is 256, hence 00 01.
  EXPECT_EQ(Hex(Write(boss)), "00 01");
}

// ---------------------------------------------------------------------------
// Growth, equipment and buffs

TEST(GrowthParameters, EvaluateByClass) {
  // The arguments are the base, the growth per generation and the growth per unit of progress.
  // Progress 0.5 gives 10 + 0.5 * 3 = 11.5, which becomes 12; generation 3 gives 10 + 3 * 4 = 22.
  // Swapping the last two arguments still compiles but changes both results.
  const IntGrowParameter health(10, 4, 3);
  const UnitClassValue heroMinion = UnitClassValue(UnitClassType::Hero) | UnitClassValue(UnitClassType::Minion);
  const struct {
    float progress;
    int32_t generation;
    UnitClassValue type;
    int32_t expected;
  } cases[] = {{0.5f, 0, UnitClassType::Hero, 12},  {0.0f, 0, UnitClassType::Hero, 10},
               {-0.5f, 0, UnitClassType::Hero, 9},  {0.0f, 3, UnitClassType::Minion, 22},
               {0.0f, 3, UnitClassType::Neutral, 22}, {0.0f, 3, UnitClassType::Tower, 10},
               {1.0f, 3, heroMinion, 13}};
  // Progress -0.5 gives 8.5 and must become 9, so a half is not rounded to the even number.
  // Generations count for Minion and Neutral but not for Tower, and the Hero bit wins over Minion:
  // 10 + 1 * 3 = 13 with no share for generation 3.
  for (const auto& c : cases) {
    EXPECT_EQ(health.Evaluate(c.progress, c.generation, c.type), c.expected) << c.progress << " " << c.generation;
  }
  // The float form keeps fractions: 1.5 + 2 * 0.25 is 2.0 by progress and 1.5 + 2 * 0.5 is 2.5 by
  // generation. Summoned gets no generation growth and stays at 1.5.
  const FloatGrowParameter speed(1.5f, 0.5f, 0.25f);
  EXPECT_EQ(speed.Evaluate(2.0f, 0, UnitClassType::Hero), 2.0f);
  EXPECT_EQ(speed.Evaluate(0.0f, 2, UnitClassType::Summoned), 1.5f);
  EXPECT_EQ(speed.Evaluate(0.0f, 2, UnitClassType::Neutral), 2.5f);

  IntGrowParameter written(1, 2, 3);
  // The byte order differs from the constructor's: base, then progress growth 3, then generation
  // growth 2, each as four bytes.
  EXPECT_EQ(Hex(Write(written)), "01 00 00 00 03 00 00 00 02 00 00 00");
}

namespace {

// Builds an item with one level per listed power. Each level also gets one Armor buff of the same
// value, so a buff found later tells which level it came from.
std::unique_ptr<EquipmentItemData> Item(std::initializer_list<int32_t> powers) {
  auto item = std::make_unique<EquipmentItemData>();
  for (const int32_t p : powers) {
    auto level = std::make_unique<EquipmentItemLevelData>();
    level->Power = p;
    level->Data.push_back(std::make_unique<BuffData>(RpgParameter::Armor, float(p), false));
    item->LevelsData.push_back(std::move(level));
  }
  return item;
}

}  // namespace

TEST(Equipment, LevelsPowerAndBuffs) {
  auto item = Item({10, 20, 30});
  // Levels count from 1 while LevelsData counts from 0. Level 0 means no level, and it and
  // anything past the last level give null.
  EXPECT_EQ(item->GetLevelData(0), nullptr);
  EXPECT_EQ(item->GetLevelData(3)->Power, 30);
  EXPECT_EQ(item->GetLevelData(4), nullptr);
  EXPECT_EQ(item->GetPower(0, true), 0);
  // With true the powers of all levels up to the given one are added, 10 + 20 = 30, and a level
  // past the end stops at the last, 60. With false just the one level counts, so 9 finds nothing
  // and gives 0 where 2 gives 20.
  EXPECT_EQ(item->GetPower(2, true), 30);
  EXPECT_EQ(item->GetPower(9, true), 60);
  EXPECT_EQ(item->GetPower(9, false), 0);
  EXPECT_EQ(item->GetPower(2, false), 20);
  std::vector<const IBuffData*> buffs;
  item->GetBuffs(2, &buffs, true);
  ASSERT_EQ(buffs.size(), 2u);
  // The list holds pointers to the buffs inside the item, not copies, so the item must outlive it.
  EXPECT_EQ(buffs[1], item->LevelsData[1]->Data[0].get());

  EquipmentData equipment;
  std::vector<uint8_t> levels;
  // Without a power buff and items the total is 0, whatever number of runes is passed.
  EXPECT_EQ(equipment.GetPower(&levels, 5, true), 0);
  equipment.PowerBuff = std::make_unique<PowerBuffData>();
  equipment.PowerBuff->BasePower = 100;
  equipment.PowerBuff->RunesPower = {10, 20, 30};
  // The base and the first two runes give 100 + 10 + 20 = 130. Five runes are cut to the three
  // listed, 160, and a negative count adds none.
  EXPECT_EQ(equipment.GetPower(&levels, 2, true), 130);
  EXPECT_EQ(equipment.GetPower(&levels, 5, true), 160);
  EXPECT_EQ(equipment.GetPower(&levels, -1, true), 100);
  // A null level list gives 0 for the whole sum, power buff included, while an empty list still
  // counts the buff.
  EXPECT_EQ(equipment.GetPower(nullptr, 5, true), 0);
  equipment.Items.push_back(Item({1, 2}));
  equipment.Items.push_back(Item({5}));
  levels = {2, 1, 7};
  // Levels pair up with items by position: 1 + 2 for the first item, 5 for the second. The third
  // level has no item and is ignored.
  EXPECT_EQ(equipment.GetPower(&levels, 0, true), 100 + 3 + 5);
  levels = {1};
  // The opposite mismatch: the second item has no level and adds nothing, so 100 + 1 is left.
  EXPECT_EQ(equipment.GetPower(&levels, 0, false), 101);
  // The casts select the overload that takes an item index, counted from 0, and then a level,
  // counted from 1. Index 2 is past the two items and gives 0.
  EXPECT_EQ(equipment.GetPower(uint8_t(1), uint8_t(1), false), 5);
  EXPECT_EQ(equipment.GetPower(uint8_t(2), uint8_t(1), false), 0);
  EXPECT_EQ(equipment.GetItemLevelData(0, 2)->Power, 2);
  EXPECT_EQ(equipment.GetItem(-1), nullptr);
  buffs.clear();
  levels = {2, 1};
  // With false each item gives only the buffs of its current level, so the first item's level 1
  // buff is left out.
  equipment.GetBuffs(&levels, &buffs, false);
  ASSERT_EQ(buffs.size(), 2u);
  EXPECT_EQ(buffs[0]->Value(), 2.0f);
  EXPECT_EQ(buffs[1]->Value(), 5.0f);

  // Read back through the factory, ids and all.
  auto copy = std::make_unique<EquipmentData>();
  Reader reader(Write(equipment));
  ASSERT_TRUE(copy->Serialize(*reader));
  levels = {2, 1, 7};
  // The copy must have kept the buff, the runes and both items: 100 + 60 + 3 + 5 = 168, the level
  // 7 again having no item.
  EXPECT_EQ(copy->GetPower(&levels, 3, true), 168);
}

// Buffs merge when both the parameter and the progress flag agree. Here 5 and 3 become 8, while
// 0.1 with the flag set keeps its own entry.
TEST(Buffs, MergeKeepsFirstOccurrenceOrder) {
  const BuffData a(RpgParameter::AttackDamage, 5, false), b(RpgParameter::AttackDamage, 3, false),
      c(RpgParameter::AttackDamage, 0.1f, true), d(RpgParameter::Armor, 2, false);
  const IBuffData* input[] = {&a, &b, &c, &d};
  const auto merged = MergeBuffsHelper::MergeBuffs(input);
  ASSERT_EQ(merged.size(), 3u);
  EXPECT_EQ(merged[0].Parameter(), RpgParameter::AttackDamage);
  EXPECT_EQ(merged[0].Value(), 8.0f);
  EXPECT_FALSE(merged[0].IsProgressParam());
  EXPECT_EQ(merged[1].Value(), 0.1f);
  EXPECT_TRUE(merged[1].IsProgressParam());
  EXPECT_EQ(merged[2].Parameter(), RpgParameter::Armor);
  // Merging sums into new objects; the input buffs keep their values.
  EXPECT_EQ(a.Value(), 5.0f);
  EXPECT_TRUE(MergeBuffsHelper::MergeBuffs({}).empty());

  BuffData buff(RpgParameter::Tenacity, 1.5f, true);
  // One byte for the parameter, four for the float 1.5 (3FC00000, low byte first) and one for the
  // flag.
  EXPECT_EQ(Hex(Write(buff)), "0F 00 00 C0 3F 01");
}

TEST(CustomParams, ThirtyOneFloatsAndTheDerivedJumpTimes) {
  InitRPGCustomParams params;
  // Each jump time is a height divided by the matching upward speed: 3 / 6 and 2 / 4, both 0.5.
  // Crossing the pairs would give 0.75 and 0.33, so the equal results still show a mix-up.
  AgentInertionParams p;
  p.JumpCountMax = 2;
  p.JumpFirstHeight = 3;
  p.JumpHeight = 2;
  p.AirUpFirstMove.SpeedMax = 6;
  p.AirUpMove.SpeedMax = 4;
  p.AirDownMove.StopTime = 9;
  params.SetInetionParams(p);
  const auto bytes = Write(params);
  ASSERT_EQ(bytes.size(), 31u * 4);
  float last = 0;
  // StopTime must be the last of the 31 floats, at byte 120; a field added or dropped before it
  // would move it. The copy through memcpy avoids reading a float from an address that may not be
  // aligned.
  std::memcpy(&last, &bytes[30 * 4], 4);
  EXPECT_EQ(last, 9.0f);
  InitRPGCustomParams read;
  Reader reader(bytes);
  read.Serialize(*reader);
  EXPECT_FLOAT_EQ(read.InetionParams().mFirstJumpMaxTime, 0.5f);
  EXPECT_FLOAT_EQ(read.InetionParams().mOneJumpMaxTime, 0.5f);
  EXPECT_EQ(read.InetionParams().AirDownMove.StopTime, 9.0f);
}

// ---------------------------------------------------------------------------
// Ability records

TEST(AbilityRecords, WidthsDefaultsAndCounts) {
  // -1 marks an id that is not set. 0 is a real id, as the count of filled items below shows.
  AbilitySlotData fresh;
  EXPECT_EQ(fresh.SlotTypeId, -1);
  EXPECT_EQ(fresh.UpgradeSynonymId, -1);
  EXPECT_EQ(AbilitySlotItemData().AbilityId, -1);
  EXPECT_EQ(AbilityLevel().AbilityId, -1);

  AbilitySlotData slot;
  slot.SlotTypeId = 200;
  slot.UpgradeSynonymId = 200;
  // Ids 5 and 0 count as filled and -1 as empty, so three items give two that are not empty.
  for (int32_t id : {5, -1, 0}) slot.SlotItems.push_back(std::make_unique<AbilitySlotItemData>(id, "", Shared::DeltaTime(), ""));
  EXPECT_EQ(slot.SlotItemsCount(), 3);
  EXPECT_EQ(slot.NotEmptySlotItemsCount(), 2);
  const auto bytes = Write(slot);
  // The slot type id takes a single byte. 200 is written as C8 and read as a signed byte, 200 -
  // 256 = -56, so ids above 127 do not come back as they went.
  EXPECT_EQ(bytes[1], 0xC8);
  AbilitySlotData read;
  Reader reader(bytes);
  read.Serialize(*reader);
  EXPECT_EQ(read.SlotTypeId, -56);
  // The synonym field travels in full and keeps 200, but its getter narrows it to a signed byte
  // and returns -56.
  EXPECT_EQ(read.UpgradeSynonymId, 200);
  EXPECT_EQ(read.GetSlotTypeId().mId, -56);
  EXPECT_EQ(read.GetUpgradeSynonymId().mId, -56);
  EXPECT_EQ(read.NotEmptySlotItemsCount(), 2);

  AbilityLevelData level;
  level.AbilityId = 3;
  level.AbilityName = "A";
  level.StartLevel = 1;
  level.StopLevel = 2;
  // Four bytes for the id, then the text, then two bytes for each of the two levels.
  EXPECT_EQ(Hex(Write(level)), "03 00 00 00 02 41 00 01 00 02 00");
}

// The slot's overview texts: null (00) by default and as read, empty (01)
// and a text each as they went.
TEST(AbilityRecords, OverviewTextsKeepTheirNull) {
  struct Case {
    const char* name;
    std::optional<std::string> text;
    const char* bytes;
  };
  const Case cases[] = {{"null", std::nullopt, "00"}, {"empty", std::string(), "01"}, {"a text", std::string("A"), "02 41 00"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AbilitySlotData slot;
    slot.OverviewHeader = c.text;
    slot.Overview = c.text;
    // Slot type, id, cooldown, no items, the two texts, cast limit and
    // count, two delays, six flags and counts, the upgrade synonym.
    const std::string expected = std::string("00 FF 00 00 00 00 01 ") + c.bytes + " " + c.bytes +
                                 " 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 FF FF FF FF";
    const auto bytes = Write(slot);
    // The lone FF and the four at the end are the same default, -1, once in one byte and once in
    // four.
    EXPECT_EQ(Hex(bytes), expected);
    AbilitySlotData read;
    // Old texts are put in first so that a null has to overwrite them; a reader that skipped null
    // fields would leave them standing.
    read.OverviewHeader = "old";
    read.Overview = "old";
    Reader reader(bytes);
    ASSERT_TRUE(read.Serialize(*reader));
    EXPECT_EQ(read.GetOverviewHeader(), c.text);
    EXPECT_EQ(read.GetOverview(), c.text);
  }
}

TEST(AbilityRecords, CastAnchorsByState) {
  AbilityCastAnchorsSet set;
  // An empty set has no anchor to offer and answers with a zero offset, not with an error.
  EXPECT_EQ(set.GetOffset(AbilityCastAnchor::UpperGrip, ShapeStateType::Base), Geom2d::Vector(0, 0));
  const auto state = [](ShapeStateType type, Geom2d::Vector offset) {
    auto s = std::make_unique<StateCastAnchorsData>();
    s->ShapeStateType = type;
    auto anchor = std::make_unique<CastAnchorData>();
    anchor->Anchor = AbilityCastAnchor::UpperGrip;
    anchor->Offset = offset;
    s->Anchors.push_back(std::move(anchor));
    return s;
  };
  set.StateCastAnchors.push_back(state(ShapeStateType::Base, Geom2d::Vector(0.5f, 1.2f)));
  set.StateCastAnchors.push_back(state(ShapeStateType::Crouch, Geom2d::Vector(0.25f, 0.5f)));
  // Jump has no entry of its own and falls back to the Base offset, while Crouch below uses its
  // own. An anchor that Base lacks too, such as WaistGrip, gives zero.
  EXPECT_EQ(set.GetOffset(AbilityCastAnchor::UpperGrip, ShapeStateType::Jump), Geom2d::Vector(0.5f, 1.2f));
  EXPECT_EQ(set.GetOffset(AbilityCastAnchor::UpperGrip, ShapeStateType::Crouch), Geom2d::Vector(0.25f, 0.5f));
  EXPECT_EQ(set.GetOffset(AbilityCastAnchor::WaistGrip, ShapeStateType::Base), Geom2d::Vector(0, 0));
  // The overload with a direction mirrors the offset: facing left turns x from 0.5 into -0.5 and
  // leaves y alone.
  EXPECT_EQ(set.GetOffset(AbilityCastAnchor::UpperGrip, Geom2d::Vector(-1, 0), ShapeStateType::Base),
            Geom2d::Vector(-0.5f, 1.2f));
}

TEST(AbilityRecords, SlotUpgradeSettingsInTheStorageTree) {
  using Shared::Storage::StorageFolder;
  using Shared::Storage::StorageInt;
  StorageFolder root;
  auto slots = std::make_shared<StorageFolder>("SlotsLevels");
  for (int32_t v : {2, 2, 0}) slots->AddItem(std::make_shared<StorageInt>(v));
  auto ultimate = std::make_shared<StorageFolder>("UltimateAvailabilityLevels");
  // The list is unsorted on purpose, with a repeat, a zero and a negative. Reading keeps the
  // positive levels once each in rising order, {3, 5}, while SlotsLevels keeps its order, repeats
  // and zero.
  for (int32_t v : {0, 5, 3, 5, -1}) ultimate->AddItem(std::make_shared<StorageInt>(v));
  root.AddItem(slots);
  root.AddItem(ultimate);
  auto settings = AbiliTySlotUpgradeSettings::Deserialize(&root);
  EXPECT_EQ(settings.SlotsLevels, (std::vector<int32_t>{2, 2, 0}));
  EXPECT_EQ(settings.UltimateAvailabilityLevels, (std::vector<int32_t>{3, 5}));
  EXPECT_TRUE(settings.HasUpgrades());
  // A missing folder is read as settings without upgrades.
  EXPECT_FALSE(AbiliTySlotUpgradeSettings::Deserialize(nullptr).HasUpgrades());

  settings.UltimateAvailabilityLevels = {7, 3, 3};
  StorageFolder out;
  settings.Serialize(out);
  // Serialize also tidies the object it is called on: {7, 3, 3} has become {3, 7} in the settings
  // themselves, not just in the output.
  EXPECT_EQ(settings.UltimateAvailabilityLevels, (std::vector<int32_t>{3, 7}));
  auto back = AbiliTySlotUpgradeSettings::Deserialize(&out);
  EXPECT_EQ(back.UltimateAvailabilityLevels, (std::vector<int32_t>{3, 7}));
  EXPECT_EQ(back.SlotsLevels, (std::vector<int32_t>{2, 2, 0}));
  AbiliTySlotUpgradeSettings none;
  StorageFolder empty;
  none.Serialize(empty);
  // Both folders are written even when they have no values.
  EXPECT_EQ(empty.Count(), 2);
}

// ---------------------------------------------------------------------------
// Balance coefficients

TEST(BalanceCoefficients, TheTablesInFloat) {
  using H = BalancePowerCoefficientHelper;
  // This name is in no list of the helper, so the general rules apply to it.
  const std::string mission = "some-mission";
  const struct {
    MissionType type;
    MobStat stat;
    int32_t target;
    int32_t summ;
    int32_t missionPower;
    int32_t tryIndex;
    float expected;
  } cases[] = {
      {MissionType::BasePVE, MobStat::Health, 2500, 1000, 1000, 2, 0.0f},
      {MissionType::BasePVE, MobStat::Health, 2500, 1000, 1000, 1, 1.0f},
      {MissionType::BasePVE, MobStat::Health, 3500, 1300, 1000, 2, 0.9f * 1.44f - 1.0f},
      {MissionType::BasePVE, MobStat::AttackDamage, 2500, 850, 1000, 2, 9.0f},
      {MissionType::BasePVE, MobStat::Health, 2500, 970, 1000, 1, 0.5f},
      {MissionType::BasePVE, MobStat::Health, 2500, 990, 1000, 1, 0.1f},
      {MissionType::SkillModePVE, MobStat::Health, 9000, 1, 1000, 1, 1.0f},
      {MissionType(5), MobStat::AbilityPower, 9000, 1, 1000, 1, 1.0f},
      {MissionType::AsyncPVP, MobStat::Health, 3500, 1000, 1000, 2, 0.44f},
      {MissionType::SyncPVE, MobStat::Health, 3250, 1000, 1000, 2, 0.0f},
      {MissionType::BasePVE, MobStat::Health, 2500, 1000, 1000, std::numeric_limits<int32_t>::max(), 0.0f},
      {MissionType::TowerPVE, MobStat::Health, 2500, 800, 1000, 1, 5.0f},
      {MissionType::BasePVE, MobStat::Health, 2500, 0, 0, 1, 9.0f},
  };
  // Results are changes relative to 1, so 0 leaves a stat alone. A power ratio of 1.3 gives 0.9
  // and target 3500 gives 1.44: 0.9 * 1.44 - 1 = 0.296. At ratio 1 and target 2500 the first
  // attempt adds 1.0 and the second nothing. The 0 / 0 row has no usable ratio and gives 9.0, like
  // 850 / 1000.
  for (const auto& c : cases) {
    const float got = H::GetCoefficient(mission, c.target, c.summ, c.missionPower, c.type, c.stat, c.tryIndex);
    EXPECT_FLOAT_EQ(got, c.expected) << int32_t(c.type) << " " << c.summ << "/" << c.missionPower;
  }
  // An infinite ratio takes the first pair and the attempt's coefficient.
  EXPECT_FLOAT_EQ(H::GetCoefficient(mission, 2500, 5, 0, MissionType::BasePVE, MobStat::Health, 1), 0.9f + 1.0f - 1.0f);
  // A listed mission never adds the attempt coefficient.
  EXPECT_FLOAT_EQ(H::GetCoefficient("9c336fed-ca0a-4746-a158-8729f23127b1", 2500, 1000, 1000, MissionType::BasePVE,
                                    MobStat::Health, 1),
                  0.0f);
  // The start value -1 shows that the default is written even though the call returns false.
  float coefficient = -1;
  EXPECT_FALSE(H::TryGetPowerUpCoefficientForMissionName(mission, coefficient, 0.5f));
  EXPECT_EQ(coefficient, 0.5f);
  // An attempt below every listed one takes the caller's default.
  EXPECT_EQ(H::GetPowerUpCoefficientForTryOrDefault(0, 7.0f), 7.0f);
  EXPECT_EQ(H::TryCoefficients().front().FromTry, 2);
  EXPECT_EQ(H::Table().size(), 11u);
}

// ---------------------------------------------------------------------------
// The base of the meta item database's records

namespace {

// A minimal concrete item. It opens up inherited members that have no public setter, so the tests
// can fill them, and reports type 7.
class TestItem final : public Shared::CommonData::ItemBaseDescription {
 public:
  Shared::CommonData::ItemType ItemDescType2() const override { return Shared::CommonData::ItemType(7); }
  void SetTexts(std::string name, std::string description) {
    _name = std::move(name);
    _description = std::move(description);
  }
  // The item takes over ownership of the hint.
  void AddHint(std::unique_ptr<Shared::CommonData::WhereToFindItem> hint) { _whereToFind.push_back(std::move(hint)); }
};

class TestHint final : public Shared::CommonData::WhereToFindItem {
 public:
  std::string ToString() const override { return "<shop>"; }
};

}  // namespace

TEST(DescriptionBaseTest, IdsTagsAndTexts) {
  TestItem item;
  EXPECT_EQ(item.Id, -1);
  EXPECT_EQ(item.ItemDescType(), 7);
  item.Tag = "gem";
  item.SetTexts("item/gem", "item/gem_desc");
  item.SetIcon("gem.png");
  EXPECT_EQ(item.ToString(), "[[[DescriptionBase: id=-1, tag=gem]] ItemBaseDescription: name='item/gem' "
                             "description='item/gem_desc' icon=gem.png smallIcon= whereToFind=]");
  // The id's two bytes lead; with no hints the array is empty.
  const auto bytes = Write(item, Serializer::TrivialFactory::Instance());
  // The default id -1 as a signed 16-bit number is FF FF.
  EXPECT_EQ(Hex({bytes.begin(), bytes.begin() + 2}), "FF FF");
  TestItem read;
  Reader reader(bytes, Serializer::TrivialFactory::Instance());
  ASSERT_TRUE(read.Serialize(*reader));
  EXPECT_EQ(read.Name(), "item/gem");
  EXPECT_EQ(read.Icon(), "gem.png");

  std::vector<std::unique_ptr<TestItem>> items;
  // The id 4 appears twice, and the tags number the items from 1, so the lookup shows which one it
  // found. The first match wins; an unknown id or an empty list gives null.
  for (int16_t id : std::initializer_list<int16_t>{4, 9, 4}) {
    items.push_back(std::make_unique<TestItem>());
    items.back()->Id = id;
    items.back()->Tag = std::to_string(items.size());
  }
  EXPECT_EQ(Shared::CommonData::DescriptionBaseExtensions::GetByDescId(items, 4)->Tag, "1");
  EXPECT_EQ(Shared::CommonData::DescriptionBaseExtensions::GetByDescId(items, 5), nullptr);
  EXPECT_EQ(Shared::CommonData::DescriptionBaseExtensions::GetByDescId(std::vector<std::unique_ptr<TestItem>>{}, 4),
            nullptr);
  item.AddHint(std::make_unique<TestHint>());
  item.AddHint(std::make_unique<TestHint>());
  // Hints are joined in order with nothing between them.
  EXPECT_NE(item.ToString().find("whereToFind=<shop><shop>]"), std::string::npos);
}
