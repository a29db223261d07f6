#include "client/battle/peer/P2PBattleInterfaces.h"

namespace Shared::Battle::Peer {

// Out of line: one home for each interface's vtable.
IP2PFromBattleTransport::~IP2PFromBattleTransport() = default;
IP2PBattle::~IP2PBattle() = default;
IP2PServerBattle::~IP2PServerBattle() = default;
IP2PServerBattleFactory::~IP2PServerBattleFactory() = default;

}  // namespace Shared::Battle::Peer
