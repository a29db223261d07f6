/*
 * Looks up a hero's statistics in the database tables and supplies the parts that Combine adds up.
 * Value wraps the hero in a HeroSources, which Combine queries source by source; those queries
 * come back to TableValue, LinkedParameter and Crop. Missing data mostly answers 0, so it drops
 * out of the sum. HeroSources keeps only pointers, so the hero and the statistics object must
 * outlive it.
 */
#include "meta/items/HeroStatistics.h"

#include "meta/database/ItemsDescriptions.h"

namespace Shared::CommonData::Yal {

float HeroStatistics::TableValue(int16_t tableSetId, int16_t rpgParamDescId, int32_t level,
                                 const std::vector<int32_t>* rollIndices) const {
  const RpgParamTableSetDescription* const* set = mDb->RpgParamTableSetDescriptions.TryGet(tableSetId);
  // TryGet yields a pointer to a stored pointer, so both the entry and what it holds are tested
  // before use.
  if (!set || !*set) return 0;
  return RpgParamTableExtensions::GetValue(**set, mDb->RpgParamValueDescriptions, rpgParamDescId, level, rollIndices);
}

float HeroStatistics::BaseValue(const Hero& hero, int16_t rpgParamDescId) const {
  if (!hero.Description) return 0;
  return TableValue(hero.Description->GradesRpgParamTableDescId, rpgParamDescId, hero.Grade, nullptr) +
         TableValue(hero.Description->LevelsRpgParamTableDescId, rpgParamDescId, hero.Level, nullptr);
}

int16_t HeroStatistics::LinkedParameter(int16_t rpgParamDescId) const {
  const RpgParamDescription* const* description = mDb->RpgParameters.TryGet(rpgParamDescId);
  // The -1 tells CombineTotals to skip the multiplication. With a link whose total is 0.2, a sum
  // of 100 becomes 100 x 1.2 = 120.
  return description && *description && (*description)->AdditionalRpgParameter ? *(*description)->AdditionalRpgParameter
                                                                                 : int16_t(-1);
}

float HeroStatistics::Crop(int16_t rpgParamDescId, float value) const {
  const RpgParamDescription* const* description = mDb->RpgParameters.TryGet(rpgParamDescId);
  return description && *description ? (*description)->CropValue(value) : value;
}

float HeroStatistics::Value(const Hero& hero, int16_t rpgParamDescId, int32_t budget) const {
  return Combine(HeroSources(*this, hero), rpgParamDescId, budget);
}

// ---------------------------------------------------------------- a record's sources

const HeroStatistics::Equipment* HeroStatistics::HeroSources::Piece(int32_t equipmentIndex) const {
  if (equipmentIndex < 0 || size_t(equipmentIndex) >= mHero->Equipments.size()) return nullptr;
  return &mHero->Equipments[size_t(equipmentIndex)];
}

float HeroStatistics::HeroSources::GetSkinRpgParameter(int16_t id) const {
  return mHero->Skin ? mHero->Skin->GetRpgParamChange(id) : 0.0f;
}

float HeroStatistics::HeroSources::GetEquipmentRpgParameter(int16_t id, int32_t equipmentIndex) const {
  const Equipment* piece = Piece(equipmentIndex);
  // A piece without a description adds nothing itself, yet its runes still count: the rune methods
  // below never look at the piece's description.
  if (!piece || !piece->Description) return 0;
  return mStatistics->TableValue(piece->Description->LevelsRpgParamTableDescId, id, piece->Level,
                                 &piece->LevelRpgParamInfoIndexes);
}

int32_t HeroStatistics::HeroSources::GetRunesCount(int32_t equipmentIndex) const {
  const Equipment* piece = Piece(equipmentIndex);
  return piece ? int32_t(piece->Runes.size()) : 0;
}

float HeroStatistics::HeroSources::GetRuneRpgParameter(int16_t id, int32_t equipmentIndex, int32_t runeIndex) const {
  const Equipment* piece = Piece(equipmentIndex);
  if (!piece || runeIndex < 0 || size_t(runeIndex) >= piece->Runes.size()) return 0;
  const Rune& rune = piece->Runes[size_t(runeIndex)];
  // The rune's grade picks the table set and its level is then looked up within it; a rune with no
  // description or no such grade adds 0.
  const RuneGradeDescription* grade = rune.Description ? rune.Description->GetGrade(rune.Grade) : nullptr;
  if (!grade) return 0;
  return mStatistics->TableValue(grade->RarityRpgParamTableDescId, id, rune.Level, &rune.RpgParamsIndexes);
}

}  // namespace Shared::CommonData::Yal
