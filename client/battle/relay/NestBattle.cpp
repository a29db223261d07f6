/*
 * Finds the battle behind a nest by casting: the PvE nest is tried first, then a relay protocol,
 * either the nest itself or the one it holds. Fields that cannot be filled stay null.
 */
#include "client/battle/relay/NestBattle.h"

#include "client/battle/relay/P2PBattlePeerOnClientProtocol.h"
#include "client/battle/relay/P2PClientBattles.h"
#include "client/battle/session/AsyncBattle.h"
#include "client/battle/session/AsyncBattleNest.h"

namespace Shared::Battle::Peer {

P2PBattlePeerOnClientProtocol* RelayNestOf(IBattleNest* nest) {
  if (auto* relay = dynamic_cast<P2PBattlePeerOnClientProtocol*>(nest)) return relay;
  if (const auto* holder = dynamic_cast<const IRelayNestHolder*>(nest)) return &holder->RelayNest();
  return nullptr;
}

NestBattle BattleOf(IBattleNest* nest) {
  NestBattle battle;
  if (auto* pve = dynamic_cast<Mixed::AsyncPveBattleNest*>(nest)) {
    battle.Client = pve->ClientBattle();
    auto* wrapper = dynamic_cast<BattleWrapper*>(battle.Client);
    // The world sits two casts deep, inside the wrapper; if either cast fails, only the client
    // battle is returned.
    auto* async = wrapper != nullptr ? dynamic_cast<Mixed::AsyncBattle*>(wrapper->Battle()) : nullptr;
    if (async != nullptr) battle.World = &async->TrustedWorld();
    return battle;
  }
  P2PBattlePeerOnClientProtocol* relay = RelayNestOf(nest);
  IP2PClientBattle* peer = relay != nullptr && !relay->IsDestroyed() ? relay->ClientBattle() : nullptr;
  if (peer == nullptr) return battle;
  battle.Client = &peer->ClientBattle();
  // Only the in-process variant exposes its world here; for another peer battle World stays null.
  if (auto* own = dynamic_cast<P2PBattleAsync*>(peer)) battle.World = &own->InProcessBattle().TrustedWorld();
  return battle;
}

}  // namespace Shared::Battle::Peer
