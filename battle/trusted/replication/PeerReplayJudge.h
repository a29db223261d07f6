#pragma once

// Judges what a received sync frame replays on one unit of a peer battle: a
// peer may change the unit only on behalf of a role it may act for, by the
// same rule its own world applies to its own calls (the world's
// IsModificationAllowedFor, asked for the frame's sender). So a peer cannot
// put a status or an impact on someone else's unit for a role it does not
// hold, whatever its frame claims.

#include <optional>

#include "battle/common/data/EntityIds.h"
#include "battle/common/descriptions/BattleTopology.h"
#include "battle/trusted/entities/IServerWorld.h"

namespace Shared::Battle::Trusted {

class PeerReplayJudge {
 public:
  // Admits every replay (no world to ask).
  PeerReplayJudge() = default;
  // For the unit of `unitRole` in `world`, which outlives the judge.
  PeerReplayJudge(const IServerWorld& world, PlayerRole unitRole) : mWorld(&world), mUnitRole(unitRole) {}

  bool Judges() const { return mWorld != nullptr; }
  // Whether the sender of the frame being applied may change the unit on
  // behalf of `modifier`. A replay with no known sender is refused.
  bool Admits(PlayerRole modifier) const;
  // Whether the sender of the frame being applied owns the unit.
  bool SenderOwnsUnit() const;
  // As Admits for the role of the caster's unit here; a caster this peer
  // does not know counts as the unit itself, so only a peer that may change
  // the unit for the unit's own role gets such a change through.
  bool AdmitsCaster(Common::EntityId casterId) const;
  // Whether the sender may strike the unit as `strikerId`: a striker this
  // peer knows must be one the sender may act for; one it does not know
  // (gone meanwhile, or none) passes, and names no one here.
  bool AdmitsStriker(Common::EntityId strikerId) const;

 private:
  std::optional<PlayerRole> Sender() const;

  const IServerWorld* mWorld = nullptr;
  PlayerRole mUnitRole = PlayerRole::InvalidRole;
};

}  // namespace Shared::Battle::Trusted
