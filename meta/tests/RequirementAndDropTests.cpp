// Requirement and drop records: wire order of the families' bases, the
// combinators, and the drop texts the logs print.

#include <gtest/gtest.h>

#include "meta/database/Drops.h"
#include "meta/database/Requirements.h"
#include "meta/items/RuneDescriptions.h"
#include "meta/tests/MetaTestSupport.h"
#include "serializer/extensions/Guid.h"

namespace MetaTest {
namespace {

TEST(RequirementWire, OwnFieldsFirstBaseBlocksLast) {
  ItemLevelPlayerRequirement level;
  level.ItemDescId = 7;
  level.Level = 3;
  level.Operation = RequirementOperation::LessThanOrEqual;
  Serializer::DataWriter expected(Factory());
  int16_t id = 7, lvl = 3;
  uint8_t op = 2;
  expected.Add(id);
  expected.Add(lvl);
  expected.Add(op);
  EXPECT_EQ(WriteFields(level), expected.ToArray());

  // Count, the counter's GUID, then the operation.
  auto accumulator = std::make_unique<HeroLevelUpCountAccumulatorRequirement>();
  accumulator->Count = 50.5;
  accumulator->Uid = Serializer::Guid(0x01020304u, 0x0506, 0x0708, {9, 10, 11, 12, 13, 14, 15, 16});
  accumulator->Operation = RequirementOperation::GreaterThanOrEqual;
  const std::vector<uint8_t> bytes = WriteFields(*accumulator);
  Serializer::DataWriter count(Factory());
  double target = 50.5;
  count.Add(target);
  const std::vector<uint8_t> head = count.ToArray();
  ASSERT_GT(bytes.size(), head.size() + 1);
  EXPECT_TRUE(std::equal(head.begin(), head.end(), bytes.begin()));
  EXPECT_EQ(bytes.back(), 1);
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
  EXPECT_TRUE(Requirement::Compare(RequirementOperation::GreaterThanOrEqual, 3, 3));
  EXPECT_FALSE(Requirement::Compare(RequirementOperation::GreaterThanOrEqual, 3, 2));
  EXPECT_TRUE(Requirement::Compare(RequirementOperation::LessThanOrEqual, 3, 2));
  EXPECT_FALSE(Requirement::Compare(RequirementOperation::Equal, 3, 2));

  RecordList<Requirement> requirements;
  requirements.push_back(std::make_unique<ItemDescItemRequirement>());
  EXPECT_FALSE(RequirementsExtensions::TryGetHeroClassDescId(requirements).has_value());
  EXPECT_THROW(RequirementsExtensions::GetHeroClassDescId(requirements), std::exception);
  auto heroClass = std::make_unique<HeroClassItemRequirement>();
  heroClass->HeroClassDescId = 4;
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
  RecordList<RuneSlotsSetDescription::RuneSlot::RuneSlotRollVariant> weightless;
  weightless.push_back(std::make_unique<RuneSlotsSetDescription::RuneSlot::RuneSlotRollVariant>(int16_t(1), 0));
  ScriptedRandom unused;
  RandomGenerator none(unused);
  EXPECT_FALSE(none.Generate(weightless).has_value());
  EXPECT_TRUE(unused.Calls.empty());
}

}  // namespace
}  // namespace MetaTest
