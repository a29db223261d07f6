/*
 * Keeps a pooled spawn point's identity and enable gate, resets them between uses, and gathers the
 * named routes of spawn groups.
 */
#include "battle/trusted/entities/SpawnPoints.h"

namespace Shared::Battle::Trusted {

void SpawnPoint::Init(Type spawnPointType, ID<Common::SpawnPointData> idData, PlayerRole role, std::string name,
                      int32_t id, Geom2d::Vector position) {
  mSpawnPointType = spawnPointType;
  mIDData = idData;
  mRole = role;
  mName = std::move(name);
  mId = id;
  mPosition = position;
  // Set directly: the OnEnabled hook does not run for a fresh point.
  mEnabled = true;
  mIsDead = false;
}

void SpawnPoint::SetEnable(bool enable) {
  if (enable == mEnabled) return;
  // The base hooks return false, so a kind that overrides neither stays enabled.
  if (enable ? OnEnabled() : OnDisabled()) mEnabled = enable;
}

void SpawnPoint::Tick() {
  if (mEnabled) OnTick();
}

void SpawnPoint::Collect() {
  mSpawnPointType = Type::UNUSED;
  mIDData = ID<Common::SpawnPointData>::Invalid;
  mRole = PlayerRole::InvalidRole;
  mName.clear();
  mId = ID<IUnitSpawner>::Invalid.mId;
  mPosition = Geom2d::Vector();
  mEnabled = true;
  mIsDead = false;
}

void SpawnGroups::FillWayPoints(const std::string& name, const std::vector<Geom2d::Vector>* wpList,
                                std::optional<ISpawnPointExt::GroupWayPoints>& wayPoints) {
  // Leaves wayPoints untouched, so it stays unset while no group has had a route.
  if (wpList == nullptr || wpList->empty()) return;
  if (!wayPoints) wayPoints.emplace();
  wayPoints->emplace_back(name, *wpList);
}

}  // namespace Shared::Battle::Trusted
