#pragma once

// A bot that does not think: it walks its hero to the right, stops to face
// and hit the nearest enemy within 9 units with the first castable of
// active slots 0, 3 and 4, waits for allied heroes more than 12 units
// behind, turns back while an enemy is behind it, and asks once for a
// respawn each time its hero dies.

#include <cstdint>
#include <set>

#include "battle/common/slots/AbilitySlot.h"
#include "battle/common/data/UniversalTarget.h"
#include "client/battle/peer/IP2pStrategy.h"

namespace Shared::Battle::Peer {

class P2pWalkAndShootStrategy final : public IP2pStrategy {
 public:
  // Squared distance below which an enemy is attacked (9 units).
  static constexpr float ATTACK_DISTANCE2 = 81.0f;
  // How far an allied hero may fall behind before the bot waits.
  static constexpr float WAIT_DISTANCE = 12.0f;
  // The share of the hero's speed one walking step asks for.
  static constexpr float STEP_FACTOR = 0.2f;

  Trusted::IUnitImpl* ControlledUnit() const override { return mControlledUnit; }
  void SetControlledUnit(Trusted::IUnitImpl* unit) override { mControlledUnit = unit; }
  void ProcessStep(Trusted::IServerWorld& world, Trusted::CommandWriter& commandSet) override;
  int32_t GetUnitsCount() const override { return int32_t(mUniqueUnits.size()); }

  // The aim of the slot's target selector at `targetUnit`: the offset to it
  // when the selector takes a position, the unit itself otherwise; none
  // without a selector.
  Common::UniversalTarget BuildTarget(const Battle::IUnit& targetUnit, const Common::IAbilitySlotInfo& slotInfo,
                                      Trusted::IServerWorld& world) const;

  bool IsWaitRespawn() const { return mIsWaitRespawn; }

 private:
  Trusted::IUnitImpl* mControlledUnit = nullptr;
  bool mIsWaitRespawn = false;
  std::set<Common::EntityId> mUniqueUnits;
};

}  // namespace Shared::Battle::Peer
