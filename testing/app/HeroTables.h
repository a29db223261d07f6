#pragma once

// A small item database for the hero parameter sums, every number chosen so
// that the totals can be worked by hand (and are exact in single precision):
//
// parameters: 1 POWER, 2 MAX_HEALTH linked to 10 HEALTH_PERCENT, 3 ATTACK,
//   4 ABILITY, 5 ARMOR capped at 50, 7 CRIT_POWER linked to itself, 9 a
//   parameter for the order of the float sums, 12 the power bonus.
// value rows (id: parameter {values by level}):
//   100: 1 {100, 10, 10, 10}   101: 1 {0, 5, 5}      102: 2 {200, 20}
//   103: 12 {0.5}              104: 7 {1}            105: 3 {-5}
//   106: 9 {16777216}          110: 1 {30, 3, 3, 3, 3}   111: 2 {40, 4}
//   112: 5 {20, 2}             113: 1 {7}            114: 9 {1}
//   120: 1 {10, 1, 1}          121: 10 {0.25}        122: 9 {1}
//   130: 5 {40}
// table sets (tables in order, each table's alternatives):
//   40 hero grades [100] [102] [103] [104] [105] [106]   41 hero levels [101]
//   50 equipment levels [110 | 111] [112 | 113] [114]
//   60 rune grade 0 [120 | 121] [122]                    61 rune grade 1 [130]
// hero 1 (grades 40, levels 41), its grade steps 0 to 3: free; 600 s for
//   10 hard; 3600 s for 50 soft needing level 1 or more; 7200 s free; its
//   level steps 0 to 2: free; 60 s for 100 soft; 120 s for 100 soft needing
//   grade 2 or more; the currencies soft (13) and hard (51); skin 72 (POWER +25, ARMOR +1, 9 +1), weapon 201 (type 1) and gear
//   302 to 306 (types 2 to 6), all on set 50, rune 401 (grades 60, 61);
//   rarities 1 to 3 of as many stars: hero 1 has 2 stars; hero 2 (2 stars,
//   Order 1) shares its tables without prices.

#include <cstdint>
#include <memory>

#include "meta/database/ItemsDescriptions.h"
#include "meta/items/HeroDescriptions.h"

namespace Testing::App {

struct HeroTables {
  static constexpr int16_t HERO = 1;
  static constexpr int16_t SKIN = 72;
  static constexpr int16_t SOFT = 13;
  static constexpr int16_t HARD = 51;
  static constexpr int16_t WEAPON = 201;
  // Gear of type t is 300 + t, for t from 2 to 6.
  static constexpr int16_t FIRST_GEAR = 302;
  static constexpr int16_t RUNE = 401;
  static constexpr int16_t HERO_GRADES_SET = 40;
  static constexpr int16_t HERO_LEVELS_SET = 41;
  static constexpr int16_t EQUIPMENT_SET = 50;
  static constexpr int16_t RUNE_SET = 60;
  static constexpr int16_t ORDER_PARAMETER = 9;

  static std::unique_ptr<Shared::CommonData::Yal::ItemsDataContainer> Container();
  // A hero on hero 1's tables (steps without prices) of that rarity and Order.
  static std::unique_ptr<Shared::CommonData::Yal::HeroItemDescription> Hero(int16_t id, int16_t rarity, float order);
};

}  // namespace Testing::App
