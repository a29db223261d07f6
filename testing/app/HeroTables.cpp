/*
 * Fills an in-memory item database that hero parameter tests can check by hand. Records refer to
 * each other by number only: items name table sets, sets name value rows, and rows name
 * parameters. Nothing here checks those links, so an id has to be changed at both ends, and in the
 * header's table too. The small helpers each append one record, and Container calls them from
 * parameters up to items and hands the whole to the caller.
 */
#include "testing/app/HeroTables.h"

#include <utility>
#include <vector>

#include "meta/items/CurrencyDescriptions.h"
#include "meta/items/EquipmentDescriptions.h"
#include "meta/items/HeroDescriptions.h"
#include "meta/items/RuneDescriptions.h"
#include "meta/items/StatisticDescriptions.h"

namespace Testing::App {

namespace {

namespace Yal = Shared::CommonData::Yal;

// `linked` may name another parameter (2 names 10) or the parameter itself (7). Only parameter 5
// gets a maximum other than 0.
void Parameter(Yal::ItemsDataContainer& c, int16_t id, std::optional<int16_t> linked, float maxValue) {
  auto p = std::make_unique<Yal::RpgParamDescription>();
  p->Id = id;
  p->AdditionalRpgParameter = linked;
  p->MaxValue = maxValue;
  c.RpgParams.push_back(std::move(p));
}

void Row(Yal::ItemsDataContainer& c, int16_t id, int16_t parameter, std::vector<float> values) {
  auto v = std::make_unique<Yal::RpgParamValueDescription>();
  v->Id = id;
  v->rpgParamDescId = parameter;
  v->valuesByLevels = std::move(values);
  c.RpgParamValue.push_back(std::move(v));
}

// The outer list gives the tables in order, the inner one the alternatives of a table: {{110,
// 111}, {112, 113}, {114}} makes three tables with two, two and one entries. Each alternative gets
// the same second argument, 1.
void Set(Yal::ItemsDataContainer& c, int16_t id, const std::vector<std::vector<int16_t>>& tables) {
  auto set = std::make_unique<Yal::RpgParamTableSetDescription>();
  set->Id = id;
  for (const std::vector<int16_t>& alternatives : tables) {
    auto table = std::make_unique<Yal::RpgParamTable>();
    for (int16_t row : alternatives) table->rpgParams.push_back(std::make_unique<Yal::RpgParamTable::RpgParamInfo>(row, 1));
    set->rpgParamTables.push_back(std::move(table));
  }
  c.RpgParamTableSet.push_back(std::move(set));
}

// Appends default records; only their number matters to the caller.
template <class T>
void Steps(Yal::RecordList<T>& list, int32_t count) {
  for (int32_t i = 0; i < count; ++i) list.push_back(std::make_unique<T>());
}

// Currency 0 leaves the price unset and ignores `count`, so Step(7200, 0, 0) takes two hours and
// costs nothing.
std::unique_ptr<Yal::ItemLevel> Step(int32_t seconds, int16_t currency, int32_t count,
                                    std::unique_ptr<Yal::Requirement> requirement = nullptr) {
  auto step = std::make_unique<Yal::ItemLevel>();
  step->Time = Shared::SystemTimeSpan::FromSeconds(seconds);
  if (currency != 0) {
    step->Price = std::make_unique<Yal::Price>();
    step->Price->Add(currency, count);
  }
  if (requirement) step->Requirements.push_back(std::move(requirement));
  return step;
}

}  // namespace

std::unique_ptr<Yal::HeroItemDescription> HeroTables::Hero(int16_t id, int16_t rarity, float order) {
  auto hero = std::make_unique<Yal::HeroItemDescription>();
  hero->Id = id;
  hero->HeroRarityDescId = rarity;
  hero->Order = order;
  hero->GradesRpgParamTableDescId = HERO_GRADES_SET;
  hero->LevelsRpgParamTableDescId = HERO_LEVELS_SET;
  // Four grades and three levels, as hero 1 has, to fit the four values of row 100 and the three
  // of row 101.
  for (int32_t i = 0; i < 4; ++i) hero->mGrades.push_back(std::make_unique<Yal::ItemLevel>());
  for (int32_t i = 0; i < 3; ++i) hero->mLevels.push_back(std::make_unique<Yal::ItemLevel>());
  return hero;
}

std::unique_ptr<Yal::ItemsDataContainer> HeroTables::Container() {
  auto c = std::make_unique<Yal::ItemsDataContainer>();
  Parameter(*c, 1, std::nullopt, 0);
  Parameter(*c, 2, int16_t(10), 0);
  Parameter(*c, 3, std::nullopt, 0);
  Parameter(*c, 4, std::nullopt, 0);
  // Low enough to be passed with the first values alone: 20 from row 112 and 40 from row 130 make
  // 60, above 50.
  Parameter(*c, 5, std::nullopt, 50);
  Parameter(*c, 7, int16_t(7), 0);
  Parameter(*c, 9, std::nullopt, 0);
  Parameter(*c, 10, std::nullopt, 0);
  Parameter(*c, 12, std::nullopt, 0);

  // Rows differ in length on purpose of the table: 100 has a value for each of the hero's four
  // grades, 102 only two and 103 a single one.
  Row(*c, 100, 1, {100, 10, 10, 10});
  Row(*c, 101, 1, {0, 5, 5});
  Row(*c, 102, 2, {200, 20});
  Row(*c, 103, 12, {0.5f});
  Row(*c, 104, 7, {1});
  Row(*c, 105, 3, {-5});
  // This is 2^24, where single precision stops holding every whole number. Adding 1 twice, one at
  // a time, leaves 16777216, while adding 1 + 1 = 2 at once gives 16777218, so the total shows the
  // order of the sums. The ones come from rows 114 and 122 and from the skin.
  Row(*c, 106, 9, {16777216.0f});
  Row(*c, 110, 1, {30, 3, 3, 3, 3});
  Row(*c, 111, 2, {40, 4});
  Row(*c, 112, 5, {20, 2});
  Row(*c, 113, 1, {7});
  Row(*c, 114, 9, {1});
  Row(*c, 120, 1, {10, 1, 1});
  Row(*c, 121, 10, {0.25f});
  Row(*c, 122, 9, {1});
  Row(*c, 130, 5, {40});

  // Six tables of one alternative each, so the hero's own rows leave no choice; the equipment set
  // and the first rune set do.
  Set(*c, HERO_GRADES_SET, {{100}, {102}, {103}, {104}, {105}, {106}});
  Set(*c, HERO_LEVELS_SET, {{101}});
  Set(*c, EQUIPMENT_SET, {{110, 111}, {112, 113}, {114}});
  Set(*c, RUNE_SET, {{120, 121}, {122}});
  Set(*c, 61, {{130}});

  // Id and star count are the same number, so a HeroRarityDescId of 2 means two stars.
  for (uint8_t stars = 1; stars <= 3; ++stars) {
    auto rarity = std::make_unique<Yal::HeroRarityDescription>();
    rarity->Id = stars;
    rarity->StarsCount = stars;
    c->HeroRarities.push_back(std::move(rarity));
  }

  auto hero = std::make_unique<Yal::HeroItemDescription>();
  hero->Id = HERO;
  hero->HeroRarityDescId = 2;
  hero->GradesRpgParamTableDescId = HERO_GRADES_SET;
  hero->LevelsRpgParamTableDescId = HERO_LEVELS_SET;
  hero->mGrades.push_back(Step(0, 0, 0));
  hero->mGrades.push_back(Step(600, HARD, 10));
  // Grade step 2 asks for level 1, and level step 2 below asks for grade 2. The two ladders
  // interlock, so neither can be climbed to its end alone.
  auto levelOne = std::make_unique<Yal::ItemLevelItemRequirement>();
  levelOne->Operation = Yal::RequirementOperation::GreaterThanOrEqual;
  levelOne->Level = 1;
  hero->mGrades.push_back(Step(3600, SOFT, 50, std::move(levelOne)));
  hero->mGrades.push_back(Step(7200, 0, 0));
  hero->mLevels.push_back(Step(0, 0, 0));
  hero->mLevels.push_back(Step(60, SOFT, 100));
  auto gradeTwo = std::make_unique<Yal::ItemGradeItemRequirement>();
  gradeTwo->Operation = Yal::RequirementOperation::GreaterThanOrEqual;
  gradeTwo->Grade = 2;
  hero->mLevels.push_back(Step(120, SOFT, 100, std::move(gradeTwo)));
  c->Items.push_back(std::move(hero));
  c->Items.push_back(Hero(2, 2, 1.0f));

  for (int16_t id : {SOFT, HARD}) {
    auto currency = std::make_unique<Yal::CurrencyItemDescription>();
    currency->Id = id;
    c->Items.push_back(std::move(currency));
  }

  auto skin = std::make_unique<Yal::HeroSkinItemDescription>();
  skin->Id = SKIN;
  // These changes sit on the skin itself and pass through no table set or row.
  skin->RpgParamsChange.push_back(std::make_unique<Yal::RpgParam>(int16_t(1), 25.0f));
  skin->RpgParamsChange.push_back(std::make_unique<Yal::RpgParam>(int16_t(5), 1.0f));
  skin->RpgParamsChange.push_back(std::make_unique<Yal::RpgParam>(int16_t(9), 1.0f));
  c->Items.push_back(std::move(skin));

  auto weapon = std::make_unique<Yal::WeaponItemDescription>();
  weapon->Id = WEAPON;
  weapon->EquipmentTypeDescId = 1;
  weapon->LevelsRpgParamTableDescId = EQUIPMENT_SET;
  // Eleven levels are steps 0 to 10, more than the five values of row 110, so high levels lie past
  // the end of every equipment row.
  Steps(weapon->mLevels, 11);
  Steps(weapon->mGrades, 2);
  c->Items.push_back(std::move(weapon));
  for (int16_t type = 2; type <= 6; ++type) {
    auto gear = std::make_unique<Yal::EquipmentItemDescription>();
    // Keeps to the header's 300 + type, which makes FIRST_GEAR the item of type 2. The cast is
    // needed because the sum is an int.
    gear->Id = int16_t(300 + type);
    gear->EquipmentTypeDescId = type;
    gear->LevelsRpgParamTableDescId = EQUIPMENT_SET;
    Steps(gear->mLevels, 11);
    Steps(gear->mGrades, 2);
    c->Items.push_back(std::move(gear));
  }

  auto rune = std::make_unique<Yal::RuneDescription>();
  rune->Id = RUNE;
  // The position in `grades` is the rune's grade, so set 60 must come before 61.
  for (int16_t set : {RUNE_SET, int16_t(61)}) {
    auto grade = std::make_unique<Yal::RuneGradeDescription>();
    grade->RarityRpgParamTableDescId = set;
    rune->grades.push_back(std::move(grade));
  }
  c->Items.push_back(std::move(rune));
  return c;
}

}  // namespace Testing::App
