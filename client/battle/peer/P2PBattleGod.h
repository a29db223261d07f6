#pragma once

// The battle of a headless peer in a relay battle: the whole trusted world
// of the battle and no client world or view. It serves the God role's peer,
// which owns the environment, God's objects and the units of players who
// left, and, with a bot, a peer that plays a player role for load and test
// runs. The peer protocol ticks it, hands it the other peers' frames and
// the relay's disconnect notices, and sends what its peer synchronizer
// broadcasts through IP2PFromBattleTransport. Everything runs on the
// protocol's thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "battle/common/descriptions/SubtractiveRandom.h"
#include "battle/common/sync/P2PSynchronizer.h"
#include "battle/common/tick/BattleTick.h"
#include "battle/common/tick/TrustedTransports.h"
#include "battle/trusted/scripts/BattleStatistics.h"
#include "battle/trusted/world/FactoryMap.h"
#include "battle/trusted/world/SyncCheck.h"
#include "battle/trusted/world/TrustedLogic.h"
#include "client/battle/peer/IP2pStrategy.h"
#include "client/battle/peer/P2PBattleInterfaces.h"
#include "battle/common/protocol/BattleDescription.h"

namespace Shared::Battle::Trusted {
class IAIResourcesHandler;
}

namespace Shared::Battle::Peer {

class P2PBattleGod final : public Common::SharedLogic, public IP2PServerBattle {
 public:
  // Receives each role's interpolation lag, in frames.
  using InterpolationLagHandler = std::function<void(int32_t)>;

  // The logic time one received frame covers.
  static constexpr DeltaTime LOGIC_PERIOD = DeltaTime(50);

  // `battleDesc` is this peer's copy (its role is this peer's) and the
  // statistics tracker is made over its topology; the pool and the logger
  // outlive the battle. `fromBattleTransport` gets every broadcast frame.
  P2PBattleGod(std::unique_ptr<Protocol::BattleDescription> battleDesc, std::unique_ptr<Common::BattleData> battleData,
               std::unique_ptr<Trusted::BattleStatisticsTracker> statisticsTracker,
               IP2PFromBattleTransport& fromBattleTransport, std::unique_ptr<IP2pStrategy> aiStrategy,
               ILogger& logger, Buffer::IMemoryBufferPool& pool, InterpolationLagHandler interpolationLagHandler);
  ~P2PBattleGod() override;
  P2PBattleGod(const P2PBattleGod&) = delete;
  P2PBattleGod& operator=(const P2PBattleGod&) = delete;

  // The logic clock's hook: the bot's step, the world's tick, the lag
  // readings.
  void OnTick(DeltaTime deltaTime) override;
  void ForceComplete() override;
  void Transfer(Common::PlayerRole playerRole, Buffer::IMemoryBufferHolder* buffer) override;
  void Disconnect(Common::PlayerRole playerRole) override;
  DeltaTime GetInterpolationLag() override;
  std::shared_ptr<Meta::BattleResult> GetResult() override;
  // One logic tick of the clock (nothing once the battle is finished or
  // destroyed).
  void Tick(DeltaTime deltaTime) override;
  bool IsFinished() const override { return SharedLogic::IsFinished(); }
  // Once; the destructor does it when nobody did.
  void Destroy() override;

  // The God peer's limit of the battle's time (none: it plays until the
  // battle's own end): once reached, God finishes the battle for every
  // peer. God tells it the other peers, so that a player's peer that takes
  // God's part when God's peer leaves ends the battle at the same time. With one player team (co-op against the mission) the team loses
  // on time; with several (PvP) the team whose units keep the most health
  // wins and the others lose on time, every team losing on a tie.
  void SetTimeLimit(std::optional<DeltaTime> limit) { mTimeLimit = limit; }
  // The results a limit reached now gives (God's peer only).
  std::vector<Common::TeamResult> ResultsOnTime();

  // The sync check: this peer's frames carry the digests of the units it
  // owns, and it checks those of the others either way. A God peer that
  // finds a divergence ends the battle for every peer with no winner.
  void SetSyncCheck(bool on);
  std::optional<std::string> SyncDivergence() const override;
  const std::optional<Trusted::SyncDivergence>& FirstDivergence() const;

  const Protocol::BattleDescription& BattleDesc() const { return *mBattleDesc; }
  Trusted::TrustedLogic& World() { return *mTrustedLogic; }
  IP2pStrategy* Bot() const { return mAiStrategy.get(); }
  Trusted::P2PSynchronizerInterpolated& Synchronizer() { return *mP2PSynchronizer; }

 private:
  // Neither in the Environment team nor in the God team.
  bool IsPlayerPeer() const;

  bool IsGodPeer() const;
  // This peer ends the battle for every peer: God's, or, once God's peer
  // left, the player's that took its part.
  bool SpeaksForGod() const;

  ILogger& mLogger;
  std::optional<DeltaTime> mTimeLimit;
  InterpolationLagHandler mInterpolationLagHandler;
  std::unique_ptr<Common::SubtractiveRandom> mRandom;
  std::unique_ptr<Trusted::FactoryMap> mFactoryMap;
  std::unique_ptr<Common::IMovement> mMovement;
  std::unique_ptr<Common::SharedData> mSharedData;
  std::unique_ptr<Protocol::BattleDescription> mBattleDesc;
  std::unique_ptr<Common::BattleData> mBattleData;
  std::unique_ptr<IP2pStrategy> mAiStrategy;
  std::unique_ptr<Trusted::BattleStatisticsTracker> mStatisticsTracker;
  std::unique_ptr<Common::TrustedTransportVoid> mTransportVoid;
  std::unique_ptr<Common::TransportInjector> mTransport;
  std::unique_ptr<Trusted::P2PSynchronizerInterpolated> mP2PSynchronizer;
  std::unique_ptr<Trusted::IAIResourcesHandler> mAiResources;
  std::unique_ptr<Trusted::TrustedLogic> mTrustedLogic;
  Common::UntrustedLogicRemote mClientSide;
  std::unique_ptr<Common::BattleMixed> mBattleLogic;
  bool mDestroyed = false;
  bool mDivergenceEnded = false;
};

}  // namespace Shared::Battle::Peer
