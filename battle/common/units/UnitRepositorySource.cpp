/*
 * Builds a unit through the injected constructor and registers it, refusing a known id before
 * anything is built and dropping the local reference once the unit is added.
 */
#include "battle/common/units/UnitRepositorySource.h"

#include "core/diag/Diagnostics.h"

namespace Shared::Battle::Common {

void UnitRepositorySource::Construct(EntityId id, const IUnitDataProviderStatic& data, const Battle::IWorld& world) {
  if (FindDataObject(id) != nullptr) {
    DBG::Diagnostics::Assert(false, "UnitData {0} allredy exist", id);
    return;
  }
  UnitData* unit = mUnitDataConstructor.Construct(id, data, world);
  if (unit == nullptr) return;
  Add(unit);
  unit->Release();
}

}  // namespace Shared::Battle::Common
