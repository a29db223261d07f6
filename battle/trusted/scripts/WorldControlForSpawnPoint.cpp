/*
 * Gives a spawn point its access to the world: units are named by entity id and looked up again in
 * the unit repository on each call, so no unit pointer is kept between calls and a unit that has
 * gone is an ordinary case. The calls that change the battle first pass through one replay check,
 * which compares the role whose message is being applied with the God role. Construction turns
 * recipes into data and hands them to the repository, while hero reports go to the client entry
 * found by the unit's role. The only state held is the world reference and the spawner id.
 */
#include "battle/trusted/scripts/WorldControlForSpawnPoint.h"

#include "battle/common/descriptions/SubtractiveRandom.h"
#include "battle/common/sync/Synchronizer.h"
#include "battle/trusted/algorithms/Causes.h"
#include "battle/trusted/entities/TrustedRepositories.h"
#include "battle/trusted/world/ClientDB.h"
#include "log/Log.h"

namespace Shared::Battle::Trusted {

WorldControlForSpawnPointExt::WorldControlForSpawnPointExt(IServerWorld& world)
    : mWorld(world), mId(world.UnitSpawnerSource().GenNewId()) {}

// Without a synchronizer, or with no role being applied, the call is local and passes. While a
// role is being applied it must equal the topology's first God role; with no topology there is
// nothing to compare with, so the call is dropped. The name passed in serves only the log line.
bool WorldControlForSpawnPointExt::IsReplayAllowed(const char* call) const {
  LogicSynchronizer::Synchronizer<LogicSynchronizer::ByteKey>* sync = mWorld.Synchronizer();
  if (sync == nullptr || !sync->ApplyingRole()) return true;
  const PlayerRole sender = *sync->ApplyingRole();
  const Common::BattleTopology* topology = mWorld.Topology();
  if (topology != nullptr && sender == topology->God().FirstRole()) return true;
  Log::e("{0} of spawn point {1} replayed from {2} is dropped", call, mId, sender.ToString());
  return false;
}

IUnitImpl* WorldControlForSpawnPointExt::FindUnit(EntityId id) { return mWorld.UnitRepository().Find(id); }

IUnitImpl* WorldControlForSpawnPointExt::Construct(EntityId id, const UnitStaticDataConstructor& staticCtor,
                                                   const UnitDynamicDataConstructor& dynamicCtor,
                                                   ID<Common::SpawnPointData> spawnerId, DeltaTime lifeTime,
                                                   uint8_t timeoutDeathAnim) {
  if (!IsReplayAllowed("Construct")) return nullptr;
  ISpawnPoint* spawner = mWorld.FindSpawner(spawnerId);
  // Logged but not fatal: construction goes on and the repository receives a null spawner.
  if (spawner == nullptr) Log::e("Spawner is null!!!!");
  // The dynamic data comes first because it can fail; returning here means no static data has been
  // made yet.
  Common::UnitDataDynamic* dynamicData = dynamicCtor.Construct(mWorld);
  if (dynamicData == nullptr) return nullptr;
  Common::UnitDataStatic* staticData = staticCtor.Construct();
  // The entity's own id serves as both causes of the sync info, and the static data's role decides
  // whether this world owns the object.
  CausePtr cause = EntityIDCause::Construct(id, mWorld);
  const UnitP2pSyncInfo info(false, cause, cause, mWorld.IsObjectOwner(staticData->Role()));
  return mWorld.UnitRepository().Construct(info, id, staticData, dynamicData, spawner, nullptr, lifeTime,
                                           timeoutDeathAnim);
}

// This form takes finished data and an explicit spawner and owner, and makes no replay check of
// its own.
IUnitImpl* WorldControlForSpawnPointExt::Construct(EntityId id, Common::UnitDataStatic* staticData,
                                                   Common::IUnitDataProviderDynamic* dynamicData,
                                                   ISpawnPoint* spawner, ISpawnOwner* owner, DeltaTime lifeTime,
                                                   uint8_t timeoutDeathAnim) {
  CausePtr cause = EntityIDCause::Construct(id, mWorld);
  const UnitP2pSyncInfo info(false, cause, cause, mWorld.IsObjectOwner(staticData->Role()));
  return mWorld.UnitRepository().Construct(info, id, staticData, dynamicData, spawner, owner, lifeTime,
                                           timeoutDeathAnim);
}

Geom2d::Vector WorldControlForSpawnPointExt::GetUnitPosition(EntityId id) {
  IUnitImpl* unit = FindUnit(id);
  if (unit == nullptr) {
    Log::e("Something wrong with spawner logic");
    return Geom2d::Vector();
  }
  return unit->Position();
}

void WorldControlForSpawnPointExt::DynamicInit(EntityId id, const UnitDynamicDataConstructor& dynamicCtor) {
  if (!IsReplayAllowed("DynamicInit")) return;
  IUnitImpl* unit = FindUnit(id);
  if (unit == nullptr) return;
  Common::UnitDataDynamic* data = dynamicCtor.Construct(mWorld);
  if (data == nullptr) return;
  unit->OnConstructInit(data);
  data->Release();
}

void WorldControlForSpawnPointExt::MarkForDestroy(EntityId id) {
  if (IUnitImpl* unit = FindUnit(id)) unit->MarkForDestroy();
}

float WorldControlForSpawnPointExt::UnitHealthCoef(EntityId id, int32_t& totalDamage, int32_t& totalHeal) {
  // Both totals are cleared before the lookup, so a caller reads 0 and 0 with the 0.0 result when
  // the unit or its defense is missing.
  totalDamage = 0;
  totalHeal = 0;
  IUnitImpl* unit = FindUnit(id);
  ITrustedUnitDefense* defense = unit != nullptr ? unit->TrustedUnitDefense() : nullptr;
  if (defense == nullptr) {
    Log::e("Something wrong with spawner logic");
    return 0.0f;
  }
  totalDamage = defense->TotalDamage();
  totalHeal = defense->TotalHeal();
  return defense->HealthCoeff();
}

void WorldControlForSpawnPointExt::SetStrategy(EntityId id, Common::StrategyType strategyType,
                                               int32_t strategyTemplateId) {
  if (!IsReplayAllowed("SetStrategy")) return;
  IUnitImpl* unit = FindUnit(id);
  if (unit == nullptr) return;
  // The unit's role is passed only to fit the longer form, which ignores it; the null
  // configuration means none is given.
  SetStrategy(id, strategyType, strategyTemplateId, nullptr, unit->Role());
}

void WorldControlForSpawnPointExt::SetStrategy(EntityId id, Common::StrategyType strategyType,
                                               int32_t strategyTemplateId,
                                               const std::shared_ptr<const Common::AiConfiguration>& aiConfig,
                                               PlayerRole) {
  if (!IsReplayAllowed("SetStrategy")) return;
  // The world takes the owner as a unit and does not read it: the unit
  // stands for its own role.
  IUnitImpl* unit = FindUnit(id);
  if (unit == nullptr) return;
  mWorld.SetStrategy(strategyType, strategyTemplateId, aiConfig.get(), unit, unit);
}

Common::IRandomShared& WorldControlForSpawnPointExt::Random() { return *mWorld.Random(); }

void WorldControlForSpawnPointExt::SetInvulnerable(EntityId id) {
  IUnitImpl* unit = FindUnit(id);
  if (unit == nullptr) {
    Log::e("Something wrong with spawner logic");
    return;
  }
  unit->MarkInvulnerable(true);
}

void WorldControlForSpawnPointExt::RemoveInvulnerabilityForAll(ID<Common::SpawnPointData> idData) {
  // Matches by the map record's data id, not by this control's spawner id; units without a spawner
  // are skipped.
  for (IUnitImpl* unit : mWorld.UnitRepository().All()) {
    ISpawnPoint* spawner = unit->Spawner();
    if (spawner != nullptr && spawner->IdData() == idData) unit->MarkInvulnerable(false);
  }
}

void WorldControlForSpawnPointExt::Kill() {
  if (!IsReplayAllowed("Kill")) return;
  // The spawner is looked up by its id at the time of the call, so a kill after it has gone does
  // nothing.
  if (ISpawnPoint* spawner = mWorld.FindSpawnerById(mId)) spawner->ReadyToDie();
}

void WorldControlForSpawnPointExt::InformAboutCreate(EntityId id, bool respawn) {
  if (!IsReplayAllowed("InformAboutCreate")) return;
  IUnitImpl* unit = FindUnit(id);
  if (unit == nullptr) return;
  const ClientDB::IClientInfo* client = mWorld.ClientDB().Find(unit->Role());
  if (client == nullptr) return;
  // Registration comes before the revive report. A new hero gets both calls, a respawned one only
  // the second.
  if (!respawn) client->ControllableHeroes().Registrate(unit);
  client->ControllableHeroes().InformAboutRevive(unit);
}

void WorldControlForSpawnPointExt::InformAboutDeath(IUnitImpl* unit) {
  if (unit == nullptr) return;
  const ClientDB::IClientInfo* client = mWorld.ClientDB().Find(unit->Role());
  if (client != nullptr) client->ControllableHeroes().InformAboutDeath(unit);
}

}  // namespace Shared::Battle::Trusted
