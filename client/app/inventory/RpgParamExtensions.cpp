/*
 * Looks up parameter tables in the loaded item database and hands the arithmetic to the database's
 * own table rule. The database is fetched anew on each call, and its absence means there is
 * nothing to add: null, 0 or an untouched result. The overload taking a set id puts one lookup
 * before the same calculation, and the default accumulation is the general one without an item's
 * rolled alternatives.
 */
#include "client/app/inventory/RpgParamExtensions.h"

#include "client/app/inventory/EquipmentExtensions.h"
#include "meta/database/ItemsDescriptions.h"

namespace ArvMeta {

namespace Yal = Shared::CommonData::Yal;

const RpgParamExtensions::RpgParamValueDescription* RpgParamExtensions::GetRpgParamValueDescription(
    const RpgParamInfo& rpgParamInfo) {
  const Yal::ItemsDescriptions* db = RulesDatabase();
  if (db == nullptr) return nullptr;
  // TryGet yields a pointer to the stored pointer, so a missing id and an entry holding null both
  // come back as null.
  const RpgParamValueDescription* const* value = db->RpgParamValueDescriptions.TryGet(rpgParamInfo.RpgParamValueDescId);
  return value != nullptr ? *value : nullptr;
}

float RpgParamExtensions::GetRpgParam(const RpgParamTableSetDescription& rpgParamTableSetDescription,
                                      int16_t rpgParamDescId, int32_t currentLevel,
                                      const std::vector<int32_t>* levelRpgParamInfoIndexes) {
  const Yal::ItemsDescriptions* db = RulesDatabase();
  if (db == nullptr) return 0;
  return Yal::RpgParamTableExtensions::GetValue(rpgParamTableSetDescription, db->RpgParamValueDescriptions,
                                                rpgParamDescId, currentLevel, levelRpgParamInfoIndexes);
}

float RpgParamExtensions::GetRpgParam(int16_t rpgParamTableSetDescId, int16_t rpgParamDescId, int32_t currentLevel,
                                      const std::vector<int32_t>* levelRpgParamInfoIndexes) {
  const Yal::ItemsDescriptions* db = RulesDatabase();
  if (db == nullptr) return 0;
  const RpgParamTableSetDescription* const* set = db->RpgParamTableSetDescriptions.TryGet(rpgParamTableSetDescId);
  // Both the slot and the pointer in it are tested, because the set is dereferenced right after.
  if (set == nullptr || *set == nullptr) return 0;
  return Yal::RpgParamTableExtensions::GetValue(**set, db->RpgParamValueDescriptions, rpgParamDescId, currentLevel,
                                                levelRpgParamInfoIndexes);
}

// Totals build up across calls: a set worth 10 followed by one worth 5 for the same parameter
// leaves 15. A caller who wants one set alone must pass an empty result.
void RpgParamExtensions::AccumulateRpgParams(const RpgParamTableSetDescription& rpgParamTableSetDescription,
                                             Totals& result, int32_t currentLevel,
                                             const std::vector<int32_t>* levelRpgParamInfoIndexes) {
  const Yal::ItemsDescriptions* db = RulesDatabase();
  if (db == nullptr) return;
  Yal::RpgParamTableExtensions::Accumulate(rpgParamTableSetDescription, db->RpgParamValueDescriptions, currentLevel,
                                           levelRpgParamInfoIndexes, result);
}

void RpgParamExtensions::AccumulateDefaultRpgParams(const RpgParamTableSetDescription& rpgParamTableSetDescription,
                                                    Totals& result, int32_t currentLevel) {
  // Without a list of rolls, each table uses its alternative 0.
  AccumulateRpgParams(rpgParamTableSetDescription, result, currentLevel, nullptr);
}

}  // namespace ArvMeta
