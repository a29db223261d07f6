/*
 * Runs the peer protocol with a factory-built battle and records how it went. Preparing only sets
 * a flag, a tick then finishes the load, ConstructBattle builds the battle, and the stop destroys
 * it. The protocol owns the battle, while mServerBattle is a second, plain pointer to it that is
 * cleared before the battle goes. The force request and the begun and ending marks are atomics, so
 * other threads may use them.
 */
#include "client/battle/peer/HeadlessPeerHost.h"

#include <utility>

#include "battle/common/descriptions/BattleTopology.h"
#include "core/Exceptions.h"
#include "log/ILogger.h"
#include "battle/common/protocol/BattleDescription.h"

namespace Shared::Battle::Peer {

HeadlessPeerHost::HeadlessPeerHost(TransportLogic transportLogic, const IDateTimeProvider& clock,
                                   std::string secretKey, IP2PBattleResourcesProvider& resources,
                                   IP2PServerBattleFactory& battleFactory, ILogger& logger,
                                   Buffer::IMemoryBufferPool& pool, DeltaTime tickLength)
    : P2PBattlePeerProtocol(std::move(transportLogic), clock, std::move(secretKey), resources, logger, pool),
      mBattleFactory(&battleFactory),
      mPool(&pool),
      mTickLength(tickLength) {
  if (tickLength <= DeltaTime::Zero()) throw ArgumentOutOfRangeException("tickLength");
}

HeadlessPeerHost::~HeadlessPeerHost() {
  // The protocol's destructor destroys the battle; the pointer goes first.
  mServerBattle = nullptr;
}

void HeadlessPeerHost::BeginPreparingToBattle() {
  // Everything is loaded already; the battle is built on the next tick,
  // once the protocol has logged what it prepares.
  mLoadPending = true;
}

void HeadlessPeerHost::BeginBattle() {
  mBegun.store(true, std::memory_order_release);
  Logger().i("Headless peer: battle {0} started", BattleDesc() != nullptr ? BattleDesc()->BattleId() : int64_t(0));
}

void HeadlessPeerHost::EndBattle(std::unique_ptr<Meta::BattleResult> result) {
  mFinalResult = std::move(result);
  // Stored after the result, with release order, so a thread that reads Finished through HowEnded
  // also sees the result.
  mEnding.store(Ending::Finished, std::memory_order_release);
}

void HeadlessPeerHost::FailBattle(const BattleRelayServer::Protocol::BattleFailedMessage& msg) {
  mFailReason = msg.Reason();
  mEnding.store(Ending::Failed, std::memory_order_release);
  Logger().w("Headless peer: the relay failed the battle ({0})", BattleRelayServer::Protocol::ToString(msg.Reason()));
}

std::unique_ptr<IP2PBattle> HeadlessPeerHost::ConstructBattle() {
  std::unique_ptr<Common::BattleData> data = CreateBattleData();
  if (BattleDesc() == nullptr || MissionInfo() == nullptr || !data) return nullptr;
  std::unique_ptr<IP2PServerBattle> battle =
      mBattleFactory->Construct(*BattleDesc(), std::move(data), *MissionInfo(), *this, Logger(), *mPool);
  // Taken before the return gives up ownership. A factory that returns null leaves it null, and
  // OnTick then skips its battle steps.
  mServerBattle = battle.get();
  return battle;
}

void HeadlessPeerHost::OnTick(DateTime now) {
  // The exchange clears the request even when there is no battle or it is finished, so a
  // ForceComplete that comes too early is dropped, not kept for later.
  if (mForceCompleteRequested.exchange(false, std::memory_order_acq_rel) && mServerBattle != nullptr &&
      !mServerBattle->IsFinished()) {
    Logger().i("Headless peer: the battle is forced to complete");
    mServerBattle->ForceComplete();
  }
  P2PBattlePeerProtocol::OnTick(now);
  if (mOnBattleTicked && mServerBattle != nullptr && CurrentState() == ProtocolState::InBattle) {
    mOnBattleTicked(*mServerBattle);
  }
  // A player's peer that replays another's objects otherwise leaves with
  // the divergence as its reason; God's battle ends itself on one.
  if (!mDivergenceTold && mServerBattle != nullptr && CurrentState() == ProtocolState::InBattle) {
    if (std::optional<std::string> divergence = mServerBattle->SyncDivergence()) {
      // Set before Fail, so a divergence is recorded and acted on once, even if the battle reports
      // it again on later ticks.
      mDivergenceTold = true;
      mDivergence = divergence;
      // A missing description or topology counts as not God, so the peer fails.
      const Protocol::BattleDescription* desc = BattleDesc();
      const bool god = desc != nullptr && desc->Topology() != nullptr &&
                       desc->Topology()->God().HasRole(desc->Role());
      if (!god) Fail("Sync check: " + *divergence);
    }
  }
  if (mLoadPending && CurrentState() == ProtocolState::Preparing) {
    mLoadPending = false;
    FinishPreparingForBattle();
  }
}

void HeadlessPeerHost::OnProtocolStopped(const NewProtocol::StopReasonPtr& reason) {
  mStoppedWith = reason;
  P2PBattlePeerProtocol::OnProtocolStopped(reason);
  // Cleared first, so ServerBattle() gives null and not a dangling pointer once the battle is
  // destroyed.
  mServerBattle = nullptr;
  DestroyBattle();
}

}  // namespace Shared::Battle::Peer
