#include "battle/trusted/world/TrustedSyncModels.h"

#include <mutex>

#include "battle/common/model/BattleModelIds.h"
#include "battle/trusted/algorithms/Causes.h"
#include "battle/trusted/algorithms/MutableTrajectories.h"
#include "battle/trusted/entities/StatusInfo.h"
#include "battle/trusted/entities/UnitDataConstructors.h"
#include "battle/trusted/impacts/ImpactKinds.h"

namespace Shared::Battle::Trusted {

void RegisterTrustedSyncModels() {
  // Worlds built at once on several threads fill each row once, without a
  // "registered already" error between the check and the fill.
  static std::mutex lock;
  std::lock_guard<std::mutex> guard(lock);
  RegisterUnitDataConstructorModels();
  Common::RegisterCommonSyncModels();
  RegisterCauseModels();
  RegisterImpactModels();
  RegisterStatusInfoModels();
  TrajectoryWire::RegisterSyncModels();
}

}  // namespace Shared::Battle::Trusted
