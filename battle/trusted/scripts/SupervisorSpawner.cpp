/*
 * Builds two pooled spawn points: one that creates a single unit through its world control, and a
 * decoy that carries only an identity. The spawner's Construct stores the description and control,
 * its first OnTick spends them on one spawn attempt, and listeners hear of the unit through the
 * spawned event. Collect clears what Construct set, so a reused object starts empty.
 */
#include "battle/trusted/scripts/SupervisorSpawner.h"

#include "core/pools/ObjectPool.h"

namespace Shared::Battle::Trusted {

SupervisorSpawner* SupervisorSpawner::Construct(std::unique_ptr<IWorldControlForSpawnPointExt> worldCtl,
                                                const Common::UnitDescription* unitDescription) {
  SupervisorSpawner* spawner = ObjectPool<SupervisorSpawner>::Allocate();
  IServerWorld& world = worldCtl->ServerWorld();
  // Init reads the control's id, so it must run before the control is moved into the spawner. The
  // world reference outlives that move, which hands over the pointer and not the object.
  spawner->Init(Type::Common, ID<Common::SpawnPointData>::Invalid, world.Topology()->God().FirstRole(),
                SupervisorSpawnerName, worldCtl->Id(), Geom2d::Vector());
  spawner->mFirstTick = true;
  spawner->mUnitDescription = unitDescription;
  spawner->mWorld = &world;
  spawner->mWorldCtl = std::move(worldCtl);
  spawner->mRestrictions.SetGodRestrictionsInfinity();
  return spawner;
}

void SupervisorSpawner::OnTick() {
  if (!mFirstTick) return;
  // Cleared before anything can fail: a missing description or a null unit ends the attempt for
  // good, and later ticks do not retry.
  mFirstTick = false;
  if (mUnitDescription == nullptr) return;
  const int16_t descriptionId = mUnitDescription->DescriptionId();
  IServerWorld& world = mWorldCtl->ServerWorld();
  UnitStaticDataConstructor staticCtor;
  staticCtor.Init(world.Topology()->God().FirstRole(), mUnitDescription->ClassType(), descriptionId, 0);
  UnitDynamicDataConstructor dynamicCtor(descriptionId);
  dynamicCtor.Init(&mRestrictions, Geom2d::Vector(), Geom2d::Rotation::Identity, SupervisorSpawnerName,
                   SupervisorSpawnerName, mUnitDescription->Name(), 0, false);
  const EntityId id(world.EntityIdSource().GenNewId());
  IUnitImpl* unit = mWorldCtl->Construct(id, staticCtor, dynamicCtor, IdData(), DeltaTime::Infinity(), 0);
  if (unit == nullptr) return;
  // The strategy is set before the event is raised, so listeners receive a unit that already has
  // its NOP strategy call behind it.
  mWorldCtl->SetStrategy(id, Common::StrategyType::NOP, 0, nullptr, unit->Role());
  mUnitSpawned.Invoke(this, unit);
}

void SupervisorSpawner::PushCorpse(EntityId unitId) { mWorldCtl->MarkForDestroy(unitId); }

void SupervisorSpawner::Collect() {
  SpawnPoint::Collect();
  mFirstTick = false;
  mUnitDescription = nullptr;
  mWorld = nullptr;
  mWorldCtl.reset();
  mRestrictions.Clear();
  // Drops the subscriptions too; otherwise listeners of this use would be called for the next
  // one's unit.
  mUnitSpawned.Clear();
}

DecoySpawnPoint* DecoySpawnPoint::Construct(const Common::SpawnPointData& data,
                                            const IWorldControlForSpawnPoint& worldCtl,
                                            const Common::BattleTopology& topology) {
  const Common::BattleTeam& team = Common::TeamExt::FindTeam(topology, data.Team);
  return Construct(data.SpawnPointType, data.Id(), team.FirstRole(), data.Name(), worldCtl.Id(), data.MapPosition());
}

DecoySpawnPoint* DecoySpawnPoint::Construct(const Common::SpawnPointData& data,
                                            std::unique_ptr<IWorldControlForSpawnPointExt> worldCtl,
                                            const Common::BattleTopology& topology) {
  // The identity is taken from the control first, since the move on the next line leaves worldCtl
  // null.
  DecoySpawnPoint* decoy = Construct(data, *worldCtl, topology);
  decoy->mWorldCtl = std::move(worldCtl);
  return decoy;
}

DecoySpawnPoint* DecoySpawnPoint::Construct(Type spawnPointType, ID<Common::SpawnPointData> idData, PlayerRole role,
                                            std::string name, int32_t id, Geom2d::Vector position) {
  DecoySpawnPoint* decoy = ObjectPool<DecoySpawnPoint>::Allocate();
  // No control is attached here, so WorldCtl() stays null until the owning overload or
  // KeepWorldControl supplies one.
  decoy->Init(spawnPointType, idData, role, std::move(name), id, position);
  return decoy;
}

}  // namespace Shared::Battle::Trusted
