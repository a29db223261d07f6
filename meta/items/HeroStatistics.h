#pragma once

// A hero's statistic from its tables, skin, worn equipment and the runes in
// it: the readers' rule over the item database. Combine is the one rule that
// adds a hero's sources up; every reader (this record's Value, the client's
// parameter providers) goes through it, so they all add the same floats in
// the same order.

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

  // The total of a parameter over `sources`, which answer each source's
  // value: GetHeroRpgParameter (the hero's own part H), GetSkinRpgParameter,
  // GetEquipmentCount, GetEquipmentRpgParameter(p, i), GetRunesCount(i),
  // GetRuneRpgParameter(p, i, r), GetAdditionalRpgParameter (the linked
  // parameter, -1 for none) and CropValue. H plus the skin plus each piece
  // followed by its runes, in single precision and in that order; times
  // (1 + the linked total at budget - 1); POWER also gains H times the
  // ADDITIONAL_ITEM_POWER_PERCENT total; then the cap. A budget of 0 gives 0,
  // which ends cycles of links.
  template <class Sources>
  static float Combine(const Sources& sources, int16_t rpgParamDescId, int32_t budget);

  // The same rule over sums kept per parameter: `totals` answers Sum(p)
  // (H plus the skin plus each piece and its runes, added in Combine's
  // order), Own(p) (H), Linked(p) and Crop(p, value). Combine is this over
  // sums taken from its sources on the spot, so both give the same floats.
  template <class Totals>
  static float CombineTotals(const Totals& totals, int16_t rpgParamDescId, int32_t budget);

  // The sources of a Hero record over the database.
  class HeroSources {
   public:
    HeroSources(const HeroStatistics& statistics, const Hero& hero) : mStatistics(&statistics), mHero(&hero) {}
    float GetHeroRpgParameter(int16_t id) const { return mStatistics->BaseValue(*mHero, id); }
    float GetSkinRpgParameter(int16_t id) const;
    int32_t GetEquipmentCount() const { return int32_t(mHero->Equipments.size()); }
    float GetEquipmentRpgParameter(int16_t id, int32_t equipmentIndex) const;
    int32_t GetRunesCount(int32_t equipmentIndex) const;
    float GetRuneRpgParameter(int16_t id, int32_t equipmentIndex, int32_t runeIndex) const;
    int16_t GetAdditionalRpgParameter(int16_t id) const { return mStatistics->LinkedParameter(id); }
    float CropValue(int16_t id, float value) const { return mStatistics->Crop(id, value); }

   private:
    const Equipment* Piece(int32_t equipmentIndex) const;
    const HeroStatistics* mStatistics;
    const Hero* mHero;
  };

  // The hero's own value of p: grade table set at its grade plus level
  // table set at its level (default roll indices). A missing set adds 0.
  float BaseValue(const Hero& hero, int16_t rpgParamDescId) const;
  // The whole value of p with the recursion budget (Combine over the
  // record's sources); a budget of 0 gives 0.
  float Value(const Hero& hero, int16_t rpgParamDescId, int32_t budget = RECURSION_BUDGET) const;
  // Value of p from a table set id at a level with roll indices; 0 for a
  // missing set.
  float TableValue(int16_t tableSetId, int16_t rpgParamDescId, int32_t level,
                   const std::vector<int32_t>* rollIndices) const;
  // The parameter's linked multiplier parameter, -1 for none or an id the
  // database lacks.
  int16_t LinkedParameter(int16_t rpgParamDescId) const;
  // The parameter description's cap; the value itself for an unknown id.
  float Crop(int16_t rpgParamDescId, float value) const;

 private:
  const ItemsDescriptions* mDb;
};

template <class Totals>
float HeroStatistics::CombineTotals(const Totals& totals, int16_t rpgParamDescId, int32_t budget) {
  if (budget <= 0) return 0;
  float total = totals.Sum(rpgParamDescId);
  const int16_t linked = totals.Linked(rpgParamDescId);
  if (linked != -1) total *= 1.0f + CombineTotals(totals, linked, budget - 1);
  // Only the hero's own grade and level part earns the power bonus.
  if (rpgParamDescId == RpgParam::POWER) {
    total += totals.Own(rpgParamDescId) * CombineTotals(totals, RpgParam::ADDITIONAL_ITEM_POWER_PERCENT, budget - 1);
  }
  return totals.Crop(rpgParamDescId, total);
}

namespace HeroStatisticsDetail {

// Sums taken from a set of sources when asked.
template <class Sources>
struct SourceTotals {
  const Sources& sources;
  float Own(int16_t p) const { return sources.GetHeroRpgParameter(p); }
  float Sum(int16_t p) const {
    float total = sources.GetHeroRpgParameter(p) + sources.GetSkinRpgParameter(p);
    const int32_t equipmentCount = sources.GetEquipmentCount();
    for (int32_t equipmentIndex = 0; equipmentIndex < equipmentCount; ++equipmentIndex) {
      total += sources.GetEquipmentRpgParameter(p, equipmentIndex);
      const int32_t runesCount = sources.GetRunesCount(equipmentIndex);
      for (int32_t runeIndex = 0; runeIndex < runesCount; ++runeIndex) {
        total += sources.GetRuneRpgParameter(p, equipmentIndex, runeIndex);
      }
    }
    return total;
  }
  int16_t Linked(int16_t p) const { return sources.GetAdditionalRpgParameter(p); }
  float Crop(int16_t p, float value) const { return sources.CropValue(p, value); }
};

}  // namespace HeroStatisticsDetail

template <class Sources>
float HeroStatistics::Combine(const Sources& sources, int16_t rpgParamDescId, int32_t budget) {
  return CombineTotals(HeroStatisticsDetail::SourceTotals<Sources>{sources}, rpgParamDescId, budget);
}

}  // namespace Shared::CommonData::Yal
