#include "battle/trusted/world/TrustedSyncModels.h"

#include <mutex>

#include "battle/common/model/BattleModelIds.h"
#include "battle/common/sync/P2PSynchronizer.h"
#include "battle/trusted/ai/AiConfiguration.h"
#include "battle/trusted/algorithms/Causes.h"
#include "battle/trusted/algorithms/MutableTrajectories.h"
#include "battle/trusted/entities/StatusInfo.h"
#include "battle/trusted/entities/UnitDataConstructors.h"
#include "battle/trusted/events/BattleEvents.h"
#include "battle/trusted/impacts/ImpactKinds.h"
#include "serializer/factory/ModelFactory.h"
#include "serializer/factory/TypedModelConstructorWithPool.h"

namespace Shared::Battle::Trusted {

namespace {

void FillRow(int32_t index, std::unique_ptr<Serializer::IModelConstructor> constructor) {
  if (P2PSyncModels::IsRegistered(index)) return;
  P2PSyncModels::Register(index, P2PSyncModels::Names[index], std::move(constructor));
}

// The rows whose models live in folders that fill no rows of their own: a
// spawned bot's configuration and the battle events peers hand each other.
void RegisterWorldRows() {
  FillRow(6, std::make_unique<Serializer::TypedModelConstructor<Ai::AiConfiguration>>());
  FillRow(62, std::make_unique<Serializer::TypedModelConstructorWithPool<Events::ChangeHPEvent>>());
  FillRow(63, std::make_unique<Serializer::TypedModelConstructorWithPool<Events::KillingEvent>>());
  FillRow(64, std::make_unique<Serializer::TypedModelConstructorWithPool<Events::LethalDamageEvent>>());
}

}  // namespace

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
  RegisterWorldRows();
}

}  // namespace Shared::Battle::Trusted
