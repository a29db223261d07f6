#include "meta/items/HeroStatistics.h"

#include "meta/database/ItemsDescriptions.h"

namespace Shared::CommonData::Yal {

float HeroStatistics::TableValue(int16_t tableSetId, int16_t rpgParamDescId, int32_t level,
                                 const std::vector<int32_t>* rollIndices) const {
  const RpgParamTableSetDescription* const* set = mDb->RpgParamTableSetDescriptions.TryGet(tableSetId);
  if (!set || !*set) return 0;
  return RpgParamTableExtensions::GetValue(**set, mDb->RpgParamValueDescriptions, rpgParamDescId, level, rollIndices);
}

float HeroStatistics::BaseValue(const Hero& hero, int16_t rpgParamDescId) const {
  if (!hero.Description) return 0;
  return TableValue(hero.Description->GradesRpgParamTableDescId, rpgParamDescId, hero.Grade, nullptr) +
         TableValue(hero.Description->LevelsRpgParamTableDescId, rpgParamDescId, hero.Level, nullptr);
}

float HeroStatistics::Value(const Hero& hero, int16_t rpgParamDescId, int32_t budget) const {
  if (budget <= 0) return 0;
  const float h = BaseValue(hero, rpgParamDescId);
  float a = h;
  if (hero.Skin) a += hero.Skin->GetRpgParamChange(rpgParamDescId);
  for (const Equipment& equipment : hero.Equipments) {
    if (equipment.Description) {
      a += TableValue(equipment.Description->LevelsRpgParamTableDescId, rpgParamDescId, equipment.Level,
                      &equipment.LevelRpgParamInfoIndexes);
    }
    for (const Rune& rune : equipment.Runes) {
      if (!rune.Description) continue;
      const RuneGradeDescription* grade = rune.Description->GetGrade(rune.Grade);
      if (!grade) continue;
      a += TableValue(grade->RarityRpgParamTableDescId, rpgParamDescId, rune.Level, &rune.RpgParamsIndexes);
    }
  }
  const RpgParamDescription* const* description = mDb->RpgParameters.TryGet(rpgParamDescId);
  if (description && *description && (*description)->AdditionalRpgParameter) {
    a *= 1.0f + Value(hero, *(*description)->AdditionalRpgParameter, budget - 1);
  }
  if (rpgParamDescId == RpgParam::POWER) a += h * Value(hero, RpgParam::ADDITIONAL_ITEM_POWER_PERCENT, budget - 1);
  return description && *description ? (*description)->CropValue(a) : a;
}

}  // namespace Shared::CommonData::Yal
