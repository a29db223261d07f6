// Two peer worlds of one process, wired as the relay wires them: each frame
// one peer broadcasts reaches the other in order, read in its next tick.
#pragma once

#include <memory>
#include <optional>

#include "battle/common/sync/P2PSynchronizer.h"
#include "testing/trusted/TrustedWorldRig.h"

namespace Testing::Trusted {

struct PeerWorlds {
  using PlayerRole = Shared::Battle::Common::PlayerRole;

  // Both worlds from the same options, each its own host over its own peer
  // synchronizer; the wire models of units, causes, trajectories, statuses
  // and impacts are registered first.
  PeerWorlds(const RigOptions& options, PlayerRole first, PlayerRole second);
  ~PeerWorlds();
  PeerWorlds(const PeerWorlds&) = delete;
  PeerWorlds& operator=(const PeerWorlds&) = delete;

  // One tick of each, A first.
  void Tick();

  // When set, A's frames reach B as if that role had sent them (a peer
  // replaying what it may not change).
  std::optional<PlayerRole> ASeenByBAs;

  Shared::Battle::Trusted::P2PSynchronizer P2PA;
  Shared::Battle::Trusted::P2PSynchronizer P2PB;
  std::unique_ptr<TrustedWorldRig> A;
  std::unique_ptr<TrustedWorldRig> B;
};

}  // namespace Testing::Trusted
