/*
 * Joins a unit's numeric id, description id and tag into one bracketed string; a null unit is
 * accepted.
 */
#include "battle/trusted/units/UnitImplInfoStr.h"

namespace Shared::Battle::Trusted {

std::string UnitImplInfoStrHelper::UnitImplInfoStr(const IUnitImpl* unit) {
  if (unit == nullptr) return "NULL";
  return "[Id = " + std::to_string(unit->Id().mId) + ", DescId = " + std::to_string(int32_t(unit->DescriptionId())) +
         ", Tag = " + unit->Tag() + "]";
}

}  // namespace Shared::Battle::Trusted
