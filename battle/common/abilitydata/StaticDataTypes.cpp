/*
 * Builds the table of record kinds once, in a function static whose initialisation is thread-safe,
 * and checks rows on their way in. The registration functions call Add, which passes one row per
 * type id to Set.
 */
#include "battle/common/abilitydata/StaticDataTypes.h"

namespace Shared::Battle::Common {

const StaticDataTypes& StaticDataTypes::Instance() {
  static const StaticDataTypes table = [] {
    StaticDataTypes rows;
    // One line per record family.
    RegisterRuneStaticDataTypes(rows);
    RegisterPredicateStaticDataTypes(rows);
    RegisterValueStaticDataTypes(rows);
    RegisterAbilityStaticDataTypes(rows);
    RegisterAlgorithmStaticDataTypes(rows);
    RegisterDispatchStaticDataTypes(rows);
    RegisterStatusStaticDataTypes(rows);
    RegisterSlotOperationStaticDataTypes(rows);
    RegisterDynamicDataStaticDataTypes(rows);
    return rows;
  }();
  return table;
}

int32_t StaticDataTypes::Count() const {
  int32_t count = 0;
  for (const StaticDataType& row : mRows) count += row.Read ? 1 : 0;
  return count;
}

void StaticDataTypes::Set(int32_t typeId, StaticDataType row) {
  if (typeId < MIN_TYPE_ID || typeId > MAX_TYPE_ID) {
    Log::e("Static data type {0} of {1} is outside {2} to {3}", typeId, *row.ClassName, MIN_TYPE_ID, MAX_TYPE_ID);
    return;
  }
  StaticDataType& at = mRows[size_t(typeId)];
  // A non-null Read marks a taken row, so the first registration stays and a later one is only
  // logged; Find and Count rely on the same mark.
  if (at.Read) {
    Log::e("Static data type {0} of {1} is {2}'s already", typeId, *row.ClassName, *at.ClassName);
    return;
  }
  at = row;
}

}  // namespace Shared::Battle::Common
