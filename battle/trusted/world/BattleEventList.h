#pragma once

// The world's one entry point of battle statistics: it starts the host's
// tracker and the world's summary at battle start, hands them every counted
// kill and tells every client of a hero's death.

#include "battle/trusted/entities/IServerWorld.h"

namespace Shared::Battle::Trusted::Statistics {

class IBattleEventList {
 public:
  virtual ~IBattleEventList() = default;
  virtual void StartBattle() = 0;
  virtual void AddKillEvent(IUnitImpl* killer, IUnitImpl* target) = 0;
};

class BattleEventList final : public IBattleEventList {
 public:
  explicit BattleEventList(IServerWorld& world) : mWorld(world) {}
  void StartBattle() override;
  // The tracker, then the summary; a hero's death as a KillUnit to everyone.
  void AddKillEvent(IUnitImpl* killer, IUnitImpl* target) override;

 private:
  IServerWorld& mWorld;
};

std::unique_ptr<IBattleEventList> ConstructBattleEventList(IServerWorld& world);

}  // namespace Shared::Battle::Trusted::Statistics
