#pragma once

// The base of battle-wide triggers: a rule the world's trigger set ticks
// once per logic tick, under an id from the world's trigger id source.
// Triggers are made with new and handed to the world, whose set releases
// them (which deletes them) when they die or when the set is released.

#include <cstdint>
#include <string>
#include <vector>

#include "battle/trusted/world/WorldContracts.h"
#include "core/ids/ID.h"

namespace Shared::Battle::Trusted {

class Trigger : public ITrigger {
 public:
  int32_t Id() const override { return mId.mId; }
  bool IsDead() const override { return mIsDead; }
  void Cancel() override { mIsDead = true; }
  void Release() override { delete this; }
  // "{info}. Trigger: {class}, Id: {id}".
  void TriggerInfo(const std::string& info, bool error) const override;

 protected:
  explicit Trigger(ITrustedWorldController& world);

  IServerWorld& World() const { return mWorld.ServerWorld(); }
  // The player roles of the team, in the team's order.
  static std::vector<PlayerRole> RolesOf(const Common::BattleTeam& team);

  ITrustedWorldController& mWorld;
  ID<ITrigger> mId;
  bool mIsDead = false;
};

}  // namespace Shared::Battle::Trusted
