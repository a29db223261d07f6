// Requirement and drop records: wire order of the families' bases, the
// combinators, and the drop texts the logs print.

#include <gtest/gtest.h>

#include "meta/database/Drops.h"
#include "meta/database/Requirements.h"
#include "meta/items/RuneDescriptions.h"
#include "meta/tests/MetaTestSupport.h"
#include "serializer/extensions/Guid.h"

using namespace MetaTest;

namespace {

// Checks literal bytes as well as a round trip, since a round trip alone would still pass if
// writing and reading changed their order together.
TEST(RequirementWire, OwnFieldsFirstBaseBlocksLast) {
  ItemLevelPlayerRequirement level;
  level.ItemDescId = 7;
  level.Level = 3;
  level.Operation = RequirementOperation::LessThanOrEqual;
  // Item 7, level 3, operation LessThanOrEqual (2).
  EXPECT_EQ(Hex(WriteFields(level)), Fields({"07 00", "03 00", "02"}));

  // Count, the counter's GUID, then the operation.
  auto accumulator = std::make_unique<HeroLevelUpCountAccumulatorRequirement>();
  accumulator->Count = 50.5;
  accumulator->Uid = Serializer::Guid(0x01020304u, 0x0506, 0x0708, {9, 10, 11, 12, 13, 14, 15, 16});
  accumulator->Operation = RequirementOperation::GreaterThanOrEqual;
  // 50.5 as a double; the GUID as 16 bytes (first field 32-bit, next two
  // 16-bit, little-endian; the last eight in order); GreaterThanOrEqual (1).
  EXPECT_EQ(Hex(WriteFields(*accumulator)),
            Fields({"00 00 00 00 00 40 49 40", "11 04 03 02 01 06 05 08 07 09 0A 0B 0C 0D 0E 0F 10", "01"}));
  // Comes after the byte check because release leaves accumulator empty. Going through the base
  // pointer means the record has to come back as the right derived type, which the cast then
  // proves.
  std::unique_ptr<Requirement> asBase(accumulator.release());
  auto back = RoundTrip(std::move(asBase));
  auto* typed = dynamic_cast<HeroLevelUpCountAccumulatorRequirement*>(back.get());
  ASSERT_NE(typed, nullptr);
  EXPECT_EQ(typed->Count, 50.5);
  EXPECT_EQ(typed->Uid, Serializer::Guid(0x01020304u, 0x0506, 0x0708, {9, 10, 11, 12, 13, 14, 15, 16}));
  EXPECT_EQ(typed->Operation, RequirementOperation::GreaterThanOrEqual);
  EXPECT_EQ(typed->Type(), Requirement::RequirementType::HeroLevelUpCountAccumulatorRequirement);
}

TEST(RequirementRules, CombinatorsAndComparisons) {
  // Builds a new list per call, because the entries are held by unique_ptr and each combinator
  // takes its list over. Operation serves only as a flag here: LessThanOrEqual stands for false.
  auto make = [](bool a, bool b) {
    RecordList<PlayerRequirement> list;
    auto first = std::make_unique<ItemExistsPlayerRequirement>();
    first->Operation = a ? RequirementOperation::Equal : RequirementOperation::LessThanOrEqual;
    auto second = std::make_unique<ItemExistsPlayerRequirement>();
    second->Operation = b ? RequirementOperation::Equal : RequirementOperation::LessThanOrEqual;
    list.push_back(std::move(first));
    list.push_back(std::move(second));
    return list;
  };
  // The check says true for Equal entries.
  const auto check = [](const PlayerRequirement& r) { return r.Operation == RequirementOperation::Equal; };
  struct Case {
    bool a, b, all, any, none;
  };
  // The mixed case tells the combinators apart: for true and false, And gives false, Or gives true
  // and Not gives false. Not therefore means that no entry holds, rather than that some entry
  // fails.
  for (const Case& c : {Case{true, true, true, true, false}, Case{true, false, false, true, false},
                        Case{false, false, false, false, true}}) {
    AndPlayerRequirement andR;
    andR.Requirements = make(c.a, c.b);
    OrPlayerRequirement orR;
    orR.Requirements = make(c.a, c.b);
    NotPlayerRequirement notR;
    notR.Requirements = make(c.a, c.b);
    EXPECT_EQ(andR.Combine(check), c.all);
    EXPECT_EQ(orR.Combine(check), c.any);
    EXPECT_EQ(notR.Combine(check), c.none);
  }
  // The second argument is the bound and the third the value tested against it: GreaterThanOrEqual
  // with 3 and 2 asks whether 2 >= 3, which is false.
  EXPECT_TRUE(Requirement::Compare(RequirementOperation::GreaterThanOrEqual, 3, 3));
  EXPECT_FALSE(Requirement::Compare(RequirementOperation::GreaterThanOrEqual, 3, 2));
  EXPECT_TRUE(Requirement::Compare(RequirementOperation::LessThanOrEqual, 3, 2));
  EXPECT_FALSE(Requirement::Compare(RequirementOperation::Equal, 3, 2));

  RecordList<Requirement> requirements;
  // With no hero class entry in the list, the Try form returns no value and the Get form throws.
  requirements.push_back(std::make_unique<ItemDescItemRequirement>());
  EXPECT_FALSE(RequirementsExtensions::TryGetHeroClassDescId(requirements).has_value());
  EXPECT_THROW(RequirementsExtensions::GetHeroClassDescId(requirements), std::exception);
  auto heroClass = std::make_unique<HeroClassItemRequirement>();
  heroClass->HeroClassDescId = 4;
  // Added second, so the lookup has to pass over an entry of another type to find 4.
  requirements.push_back(std::move(heroClass));
  EXPECT_EQ(RequirementsExtensions::GetHeroClassDescId(requirements), 4);
}

TEST(DropTexts, ParametersAndItems) {
  RecordList<DropItem> items;
  auto rune = std::make_unique<DropItem>(int16_t(74), 1);
  auto runeParams = std::make_unique<DropRuneItemParams>();
  runeParams->Grade = 1;
  runeParams->Level = 2;
  runeParams->RpgParamIndexes = {1, 2};
  rune->ItemParams.push_back(std::move(runeParams));
  auto grade = std::make_unique<DropItemWithGradeRpgParams>();
  grade->RpgParamInfoIndexes = {0, 3};
  rune->ItemParams.push_back(std::move(grade));
  auto container = std::make_unique<DropContainerParams>();
  container->AutoOpen = true;
  rune->ItemParams.push_back(std::move(container));
  items.push_back(std::move(rune));
  items.push_back(std::make_unique<DropItem>(int16_t(13), 50));
  // Parameters print in the order they were added, each kind with its own label. The second item
  // has none, so its text ends at Count with no empty Params part.
  EXPECT_EQ(DropItemExtensions::AsString(&items),
            "DescId=74 Count=1 Params=[Rune={Grade=1, Level=2, RpgParams=[1,2]}, GradeRpgParams=[0,3], AutoOpen=True], "
            "DescId=13 Count=50");
  EXPECT_EQ(DropItemExtensions::AsString(nullptr), "");

  RecordList<ItemWithCount> pairs;
  pairs.push_back(std::make_unique<ItemWithCount>(1, 2));
  pairs.push_back(std::make_unique<ItemWithCount>(3, 4));
  EXPECT_EQ(ItemWithCountExtensions::AsString(pairs), "[ItemDescId: 1, Count: 2], [ItemDescId: 3, Count: 4]");
  EXPECT_EQ(ItemWithCountExtensions::AsString(nullptr), "");
}

TEST(DropRules, WeightedPick) {
  // Weights 2, 0 and 3 add up to 5. Draws 0 and 1 belong to the first entry, none to the second
  // and 2 to 4 to the third, so the scripted 2 is the lowest draw that must skip the weightless
  // entry and land on index 2.
  RecordList<RuneSlotsSetDescription::RuneSlot::RuneSlotRollVariant> variants;
  variants.push_back(std::make_unique<RuneSlotsSetDescription::RuneSlot::RuneSlotRollVariant>(int16_t(1), 2));
  variants.push_back(std::make_unique<RuneSlotsSetDescription::RuneSlot::RuneSlotRollVariant>(int16_t(2), 0));
  variants.push_back(std::make_unique<RuneSlotsSetDescription::RuneSlot::RuneSlotRollVariant>(int16_t(3), 3));
  ScriptedRandom random({2});
  RandomGenerator generator(random);
  auto picked = generator.Generate(variants);
  ASSERT_TRUE(picked.has_value());
  EXPECT_EQ(picked->Index, 2);
  EXPECT_EQ(picked->GeneratedVariant->PerkId, 3);
  EXPECT_EQ(random.Calls, (std::vector<std::pair<int32_t, int32_t>>{{0, 5}}));
  // A total weight of zero yields no pick, and the random must not be asked at all.
  RecordList<RuneSlotsSetDescription::RuneSlot::RuneSlotRollVariant> weightless;
  weightless.push_back(std::make_unique<RuneSlotsSetDescription::RuneSlot::RuneSlotRollVariant>(int16_t(1), 0));
  ScriptedRandom unused;
  RandomGenerator none(unused);
  EXPECT_FALSE(none.Generate(weightless).has_value());
  EXPECT_TRUE(unused.Calls.empty());
}

// A random that walks 0, 1, 2, ... and wraps at each call's own bound, so
// `total` calls of Next(total) draw every value of the range once.
class WalkingRandom final : public IRandom {
 public:
  // The step carries over between calls, so full coverage relies on one draw per pick with an
  // unchanged bound. A bound of zero or less returns 0 without a step, which also avoids a modulo
  // by zero.
  int32_t Next(int32_t maxValue) override {
    Bounds.push_back(maxValue);
    return maxValue > 0 ? mStep++ % maxValue : 0;
  }
  // The loot entries below have equal count limits of 1, so any request for a range fails the
  // test.
  int32_t Next(int32_t minValue, int32_t) override {
    ADD_FAILURE() << "no count range to draw";
    return minValue;
  }
  std::vector<int32_t> Bounds;

 private:
  int32_t mStep = 0;
};

// Over every value of the range each entry is picked as often as it weighs,
// the last one included; entries that weigh nothing never.
TEST(DropRules, EveryWeightIsPickedInProportionOverTheWholeRange) {
  // The tables put a zero weight in the middle and in front. For 0, 2, 5, 1 the total is 8: draws
  // 0 and 1 pick index 1, draws 2 to 6 index 2, and draw 7 index 3.
  const std::vector<std::vector<int16_t>> tables = {{1}, {3, 1}, {1, 0, 4}, {0, 2, 5, 1}, {7, 7}};
  for (const std::vector<int16_t>& weights : tables) {
    int32_t total = 0;
    LootTable loot;
    RecordList<RuneSlotsSetDescription::RuneSlot::RuneSlotRollVariant> variants;
    for (size_t i = 0; i < weights.size(); ++i) {
      total += weights[i];
      loot.Items.push_back(std::make_unique<LootItem>(int16_t(100 + i), weights[i], 1, 1));
      variants.push_back(
          std::make_unique<RuneSlotsSetDescription::RuneSlot::RuneSlotRollVariant>(int16_t(200 + i), weights[i]));
    }
    SCOPED_TRACE("total " + std::to_string(total));
    // Each picker needs its own walk. Sharing one would interleave the steps: with a total of 4,
    // the loot side would see only 0, 2, 0, 2 and miss half the range.
    WalkingRandom lootRandom;
    WalkingRandom variantRandom;
    RandomGenerator generator(variantRandom);
    std::vector<int32_t> lootPicks(weights.size(), 0);
    std::vector<int32_t> variantPicks(weights.size(), 0);
    for (int32_t draw = 0; draw < total; ++draw) {
      const auto item = LootTableExtensions::GenerateItem(loot, lootRandom);
      ASSERT_NE(item, nullptr);
      EXPECT_EQ(item->Count, 1);
      ++lootPicks[size_t(item->ItemDescId - 100)];
      const auto picked = generator.Generate(variants);
      ASSERT_TRUE(picked.has_value());
      EXPECT_EQ(picked->GeneratedVariant->PerkId, 200 + picked->Index);
      ++variantPicks[size_t(picked->Index)];
    }
    const std::vector<int32_t> expected(weights.begin(), weights.end());
    EXPECT_EQ(lootPicks, expected);
    EXPECT_EQ(variantPicks, expected);
    // Proves one draw per pick, bounded by the full weight: for 3, 1 that is four calls with 4.
    EXPECT_EQ(lootRandom.Bounds, std::vector<int32_t>(size_t(total), total));
    EXPECT_EQ(variantRandom.Bounds, std::vector<int32_t>(size_t(total), total));
  }
}

}  // namespace
