#pragma once

// The bot of a headless peer's player role in a duel: it hits the nearest
// enemy unit, heroes included, when it is within the reach of the slot it
// would cast; otherwise it walks at full speed toward the nearest enemy
// hero (the nearest enemy when no hero lives) until that one is in reach,
// and asks once for a respawn each time its hero dies. It aims and picks
// its slot as the walk-and-shoot bot does.

#include <cstdint>
#include <set>

#include "client/battle/peer/IP2pStrategy.h"

namespace Shared::Battle::Peer {

class P2pDuelStrategy final : public IP2pStrategy {
 public:
  // Squared reach of a slot whose selector has no attack range (9 units).
  static constexpr float DEFAULT_REACH2 = 81.0f;

  Trusted::IUnitImpl* ControlledUnit() const override { return mControlledUnit; }
  void SetControlledUnit(Trusted::IUnitImpl* unit) override { mControlledUnit = unit; }
  void ProcessStep(Trusted::IServerWorld& world, Trusted::CommandWriter& commandSet) override;
  int32_t GetUnitsCount() const override { return int32_t(mUniqueUnits.size()); }

  bool IsWaitRespawn() const { return mIsWaitRespawn; }

 private:
  Trusted::IUnitImpl* mControlledUnit = nullptr;
  bool mIsWaitRespawn = false;
  std::set<Common::EntityId> mUniqueUnits;
};

}  // namespace Shared::Battle::Peer
