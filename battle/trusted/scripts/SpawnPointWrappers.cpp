/*
 * Decides whether a spawn point's world control works alone or behind the recording wrapper, which
 * then takes ownership of it.
 */
#include "battle/trusted/scripts/SpawnPointWrappers.h"

#include "battle/trusted/scripts/WorldControlForSpawnPoint.h"

namespace Shared::Battle::Trusted {

std::unique_ptr<IWorldControlForSpawnPointExt> MakeSpawnPointWorldControl(IServerWorld& world,
                                                                          const std::string& contextName) {
  auto control = std::make_unique<WorldControlForSpawnPointExt>(world);
  IServerWorld::SpawnPointsContext* points = world.ContextForSpawnPoints();
  // Both a synchronizer and a spawn point context are needed for recording; lacking either, the
  // caller gets the plain control, already usable.
  if (world.Synchronizer() == nullptr || points == nullptr) return control;
  auto* context = points->NewSubContext(LogicSynchronizer::IDKey<IUnitSpawner>(ID<IUnitSpawner>(control->Id())),
                                        contextName);
  return std::make_unique<OwningWorldControlWrapper>(context, std::move(control));
}

}  // namespace Shared::Battle::Trusted
