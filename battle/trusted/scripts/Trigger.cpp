/*
 * Gives a trigger a fresh id when it is made, logs messages under its runtime class name and
 * copies a team's roles into a plain vector.
 */
#include "battle/trusted/scripts/Trigger.h"

#include "core/TypeName.h"
#include "log/Log.h"

namespace Shared::Battle::Trusted {

Trigger::Trigger(ITrustedWorldController& world)
    : mWorld(world), mId(world.ServerWorld().TriggerIdSource().GenNewId()) {}

void Trigger::TriggerInfo(const std::string& info, bool error) const {
  const std::string name = Shared::TypeNameOf(typeid(*this));
  if (error) {
    Log::e("{0}. Trigger: {1}, Id: {2}", info, name, mId.mId);
  } else {
    Log::w("{0}. Trigger: {1}, Id: {2}", info, name, mId.mId);
  }
}

// The enumerable is released before returning, so callers own their copy and have nothing to
// release.
std::vector<PlayerRole> Trigger::RolesOf(const Common::BattleTeam& team) {
  std::vector<PlayerRole> roles;
  Common::RoleEnumerable* all = team.AllRoles();
  roles.reserve(size_t(all->Count()));
  for (int32_t i = 0; i < all->Count(); ++i) roles.push_back((*all)[i]);
  all->Release();
  return roles;
}

}  // namespace Shared::Battle::Trusted
