#include "battle/trusted/world/TrustedSyncModels.h"

#include <memory>
#include <mutex>

#include "battle/common/model/BattleModelIds.h"
#include "battle/common/sync/P2PSynchronizer.h"
#include "battle/trusted/ai/AiConfiguration.h"
#include "battle/trusted/algorithms/Causes.h"
#include "battle/trusted/algorithms/MutableTrajectories.h"
#include "battle/trusted/entities/StatusInfo.h"
#include "battle/trusted/entities/UnitDataConstructors.h"
#include "battle/trusted/impacts/ImpactKinds.h"
#include "serializer/factory/ModelFactory.h"

namespace Shared::Battle::Trusted {

void RegisterTrustedSyncModels() {
  // Worlds built at once on several threads fill each row once, without a
  // "registered already" error between the check and the fill.
  static std::mutex lock;
  std::lock_guard<std::mutex> guard(lock);
  RegisterUnitDataConstructorModels();
  // The configuration a spawn point's strategy call carries.
  if (!P2PSyncModels::IsRegistered(6)) {
    P2PSyncModels::Register(6, P2PSyncModels::Names[6], std::make_unique<Serializer::TypedModelConstructor<Ai::AiConfiguration>>());
  }
  Common::RegisterCommonSyncModels();
  RegisterCauseModels();
  RegisterImpactModels();
  RegisterStatusInfoModels();
  TrajectoryWire::RegisterSyncModels();
}

}  // namespace Shared::Battle::Trusted
