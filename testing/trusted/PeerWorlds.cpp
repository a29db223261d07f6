/*
 * Wires two worlds crosswise: a frame that one synchronizer broadcasts is handed straight to the
 * other's OnReceived, tagged with the sender's role and one tick's duration. Construction
 * registers the models, links the synchronizers and then builds the worlds on them; destruction
 * runs the other way.
 */
#include "testing/trusted/PeerWorlds.h"

#include "battle/common/model/BattleModelIds.h"
#include "battle/trusted/algorithms/Causes.h"
#include "battle/trusted/algorithms/MutableTrajectories.h"
#include "battle/trusted/entities/StatusInfo.h"
#include "battle/trusted/impacts/ImpactKinds.h"
#include "testing/battle/SyncRig.h"

namespace Testing::Trusted {

namespace {

RigOptions PeerOptions(RigOptions options, Shared::Battle::Common::PlayerRole role,
                       Shared::Battle::Trusted::IP2PSynchronizer* p2p) {
  // The options arrive by value, so setting host and p2p here leaves the caller's copy untouched
  // for the second world.
  options.host = role;
  options.p2p = p2p;
  return options;
}

}  // namespace

PeerWorlds::PeerWorlds(const RigOptions& options, PlayerRole first, PlayerRole second)
    : P2PA(first, Testing::SyncTestPool()), P2PB(second, Testing::SyncTestPool()) {
  Shared::Battle::Common::RegisterCommonSyncModels();
  Shared::Battle::Trusted::RegisterCauseModels();
  Shared::Battle::Trusted::TrajectoryWire::RegisterSyncModels();
  Shared::Battle::Trusted::RegisterStatusInfoModels();
  Shared::Battle::Trusted::RegisterImpactKinds();
  // ASeenByBAs is read for each frame, not captured, so a test can set or clear it between ticks;
  // unset, the role is `first`.
  P2PA.Broadcasted.Add([this, first](Shared::Buffer::IMemoryBufferHolder* frame) {
    P2PB.OnReceived(ASeenByBAs.value_or(first), frame, Shared::DeltaTime(TrustedWorldRig::TICK_MS));
  });
  P2PB.Broadcasted.Add([this, second](Shared::Buffer::IMemoryBufferHolder* frame) {
    P2PA.OnReceived(second, frame, Shared::DeltaTime(TrustedWorldRig::TICK_MS));
  });
  // Both handlers are already attached here, so a frame sent during a world's construction has a
  // receiver.
  A = std::make_unique<TrustedWorldRig>(PeerOptions(options, first, &P2PA));
  B = std::make_unique<TrustedWorldRig>(PeerOptions(options, second, &P2PB));
}

PeerWorlds::~PeerWorlds() {
  // The worlds go before the synchronizers they send through.
  A.reset();
  B.reset();
  P2PA.Destroy();
  P2PB.Destroy();
}

void PeerWorlds::Tick() {
  A->Tick();
  B->Tick();
}

}  // namespace Testing::Trusted
