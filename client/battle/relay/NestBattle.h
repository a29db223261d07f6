#pragma once

// What a battle's view reads of the battle any nest plays, PvE or relay:
// the client battle (the client world the view shows), null before it is
// built and once the nest is destroyed; and the trusted world the nest
// runs on the calling thread beside it, null when there is none there (a
// local battle server's runs on its logic thread). A relay battle's is the
// player's own peer battle, where the other peers' units are replayed from
// their frames.

namespace Shared::Battle {
class IBattleNest;
class IClientBattle;
}  // namespace Shared::Battle
namespace Shared::Battle::Trusted {
class TrustedLogic;
}

namespace Shared::Battle::Peer {

class P2PBattlePeerOnClientProtocol;

// A nest that plays its relay battle through a peer protocol it holds
// (one that owns the protocol's factory beside it): the nest to read.
class IRelayNestHolder {
 public:
  virtual ~IRelayNestHolder() = default;
  virtual P2PBattlePeerOnClientProtocol& RelayNest() const = 0;
};

struct NestBattle {
  IClientBattle* Client = nullptr;
  Trusted::TrustedLogic* World = nullptr;
};

NestBattle BattleOf(IBattleNest* nest);

// The peer protocol of a nest that plays a relay battle (itself, or the
// one it holds); null for any other nest.
P2PBattlePeerOnClientProtocol* RelayNestOf(IBattleNest* nest);

}  // namespace Shared::Battle::Peer
