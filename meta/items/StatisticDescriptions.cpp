/*
 * Lays out statistic records for the serializer and sums statistic values over table sets. For
 * each table, a roll index picks an entry, the entry's id finds a value description, and ValueAt
 * adds up its levels. GetValue and Accumulate share EntryOf for the first two steps, so both treat
 * missing data alike.
 */
#include "meta/items/StatisticDescriptions.h"

#include <algorithm>

namespace Shared::CommonData::Yal {

bool RpgParamDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(Icon);
  dst.Add(Name);
  dst.Add(Description);
  dst.Add(MaxValue);
  dst.Add(ShowAsPercentage);
  AddNullable(dst, AdditionalRpgParameter);
  return DescriptionBase::Serialize(dst);
}

// Entries are increases, not totals: with {10, 2, 3}, level 1 gives 10 + 2 = 12, and level 9 is
// held at the last entry and gives 15.
float RpgParamValueDescription::ValueAt(int32_t level) const {
  if (valuesByLevels.empty() || level < 0) return 0;
  // The empty check above must come first, since size() - 1 would wrap around on an empty list.
  const size_t last = std::min(size_t(level), valuesByLevels.size() - 1);
  float sum = 0;
  for (size_t k = 0; k <= last; ++k) sum += valuesByLevels[k];
  return sum;
}

bool RpgParamValueDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(rpgParamDescId);
  dst.Add(valuesByLevels);
  return DescriptionBase::Serialize(dst);
}

bool RpgParamTable::RpgParamInfo::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(RpgParamValueDescId);
  dst.Add(mWeight);
  return true;
}

bool RpgParamTable::Serialize(Serializer::IBinarySerializer& dst) { return dst.Add(rpgParams); }

bool RpgParamTableSetDescription::Serialize(Serializer::IBinarySerializer& dst) {
  if (!dst.Add(rpgParamTables)) return false;
  return DescriptionBase::Serialize(dst);
}

namespace {

// Position i of rollIndices belongs to table i of the set. Null or short indices select entry 0,
// while a negative or too large index yields null instead of being clamped.
const RpgParamValueDescription* EntryOf(const RpgParamTable* table, const RpgParamValues& values, size_t i,
                                        const std::vector<int32_t>* rollIndices) {
  if (!table) return nullptr;
  const int32_t index = rollIndices && i < rollIndices->size() ? (*rollIndices)[i] : 0;
  if (index < 0 || size_t(index) >= table->rpgParams.size()) return nullptr;
  const RpgParamTable::RpgParamInfo* info = table->rpgParams[size_t(index)].get();
  if (!info) return nullptr;
  const RpgParamValueDescription* const* value = values.TryGet(info->RpgParamValueDescId);
  return value ? *value : nullptr;
}

}  // namespace

// Several tables may value the same statistic, and their amounts add up. If two tables give 12 and
// 5 at this level, the result is 17.
float RpgParamTableExtensions::GetValue(const RpgParamTableSetDescription& set, const RpgParamValues& values,
                                        int16_t rpgParamDescId, int32_t level,
                                        const std::vector<int32_t>* rollIndices) {
  float sum = 0;
  for (size_t i = 0; i < set.rpgParamTables.size(); ++i) {
    const RpgParamValueDescription* value = EntryOf(set.rpgParamTables[i].get(), values, i, rollIndices);
    if (value && value->rpgParamDescId == rpgParamDescId) sum += value->ValueAt(level);
  }
  return sum;
}

// Adds to what totals already holds and does not clear it, so results from several sets can be
// gathered in one dictionary. Pass an empty one for the totals of a single set.
void RpgParamTableExtensions::Accumulate(const RpgParamTableSetDescription& set, const RpgParamValues& values,
                                         int32_t level, const std::vector<int32_t>* rollIndices,
                                         HashDictionary<int16_t, float>& totals) {
  for (size_t i = 0; i < set.rpgParamTables.size(); ++i) {
    const RpgParamValueDescription* value = EntryOf(set.rpgParamTables[i].get(), values, i, rollIndices);
    if (value) totals[value->rpgParamDescId] += value->ValueAt(level);
  }
}

}  // namespace Shared::CommonData::Yal
