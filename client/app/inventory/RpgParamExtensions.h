#pragma once

// Parameter table sums over the loaded item database: which value
// description a table's alternative names, and the value of a table set at
// a level with the alternatives an item rolled (alternative 0 where the
// item's list is absent or short). The sums themselves are the database's
// RpgParamTableExtensions, so every reader adds the same floats in the same
// order.

#include <cstdint>
#include <vector>

#include "core/collections/HashDictionary.h"
#include "meta/items/StatisticDescriptions.h"

namespace ArvMeta {

class RpgParamExtensions {
 public:
  using RpgParamTableSetDescription = Shared::CommonData::Yal::RpgParamTableSetDescription;
  using RpgParamValueDescription = Shared::CommonData::Yal::RpgParamValueDescription;
  using RpgParamInfo = Shared::CommonData::Yal::RpgParamTable::RpgParamInfo;
  using Totals = Shared::HashDictionary<int16_t, float>;

  // Null without a database or for an id it lacks.
  static const RpgParamValueDescription* GetRpgParamValueDescription(const RpgParamInfo& rpgParamInfo);
  // The set's value of the parameter at currentLevel: each table whose chosen
  // alternative adds to it sums its levels 0 .. min(currentLevel, last).
  static float GetRpgParam(const RpgParamTableSetDescription& rpgParamTableSetDescription, int16_t rpgParamDescId,
                           int32_t currentLevel, const std::vector<int32_t>* levelRpgParamInfoIndexes);
  // The same by the set's id; 0 for a set the database lacks.
  static float GetRpgParam(int16_t rpgParamTableSetDescId, int16_t rpgParamDescId, int32_t currentLevel,
                           const std::vector<int32_t>* levelRpgParamInfoIndexes);
  // Every table's level sum added to its parameter's entry (created when
  // absent); nothing is cleared.
  static void AccumulateRpgParams(const RpgParamTableSetDescription& rpgParamTableSetDescription, Totals& result,
                                  int32_t currentLevel, const std::vector<int32_t>* levelRpgParamInfoIndexes);
  static void AccumulateDefaultRpgParams(const RpgParamTableSetDescription& rpgParamTableSetDescription, Totals& result,
                                         int32_t currentLevel);
};

}  // namespace ArvMeta
