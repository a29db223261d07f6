#pragma once

// The bot a headless peer plays its player role with: one decision per
// tick, made of the commands a player would send.

#include <cstdint>

#include "battle/trusted/entities/IServerWorld.h"
#include "battle/trusted/entities/TrustedEntities.h"

namespace Shared::Battle::Peer {

class IP2pStrategy {
 public:
  virtual ~IP2pStrategy() = default;
  // The hero the bot plays; none until its host sets it. Not owned.
  virtual Trusted::IUnitImpl* ControlledUnit() const = 0;
  virtual void SetControlledUnit(Trusted::IUnitImpl* unit) = 0;
  // Pushes this tick's commands of the hero into `commandSet`.
  virtual void ProcessStep(Trusted::IServerWorld& world, Trusted::CommandWriter& commandSet) = 0;
  // The distinct enemies the bot has aimed at.
  virtual int32_t GetUnitsCount() const = 0;
};

}  // namespace Shared::Battle::Peer
