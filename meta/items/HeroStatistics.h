#pragma once

// A hero's statistic from its tables, skin, worn equipment and the runes in
// it: the readers' rule over the item database.

#include <cstdint>
#include <vector>

#include "meta/items/EquipmentDescriptions.h"
#include "meta/items/HeroDescriptions.h"
#include "meta/items/RuneDescriptions.h"

namespace Shared::CommonData::Yal {

class ItemsDescriptions;

class HeroStatistics {
 public:
  static constexpr int32_t RECURSION_BUDGET = 10;

  struct Rune {
    const RuneDescription* Description = nullptr;
    int32_t Grade = 0;
    int32_t Level = 0;
    std::vector<int32_t> RpgParamsIndexes;
  };
  struct Equipment {
    const EquipmentItemDescription* Description = nullptr;
    int32_t Level = 0;
    std::vector<int32_t> LevelRpgParamInfoIndexes;
    std::vector<Rune> Runes;
  };
  struct Hero {
    const HeroItemDescription* Description = nullptr;
    int32_t Grade = 0;
    int32_t Level = 0;
    const HeroSkinItemDescription* Skin = nullptr;
    std::vector<Equipment> Equipments;
  };

  explicit HeroStatistics(const ItemsDescriptions& db) : mDb(&db) {}

  // The hero's own value of p: grade table set at its grade plus level
  // table set at its level (default roll indices). A missing set adds 0.
  float BaseValue(const Hero& hero, int16_t rpgParamDescId) const;
  // The whole value of p with the recursion budget; a budget of 0 gives 0.
  float Value(const Hero& hero, int16_t rpgParamDescId, int32_t budget = RECURSION_BUDGET) const;
  // Value of p from a table set id at a level with roll indices; 0 for a
  // missing set.
  float TableValue(int16_t tableSetId, int16_t rpgParamDescId, int32_t level,
                   const std::vector<int32_t>* rollIndices) const;

 private:
  const ItemsDescriptions* mDb;
};

}  // namespace Shared::CommonData::Yal
