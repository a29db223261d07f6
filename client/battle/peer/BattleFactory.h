#pragma once

// Builds the battle of a headless peer for the peer protocol: with AI, a
// peer of a player role gets a bot (the walk-and-shoot bot unless told
// otherwise); the environment's and God's peers never do.

#include <memory>
#include <optional>

#include "client/battle/peer/P2PBattleGod.h"
#include "client/battle/peer/P2PBattleInterfaces.h"

namespace Shared::Battle::Peer {

class BattleFactory final : public IP2PServerBattleFactory {
 public:
  BattleFactory(bool isWithAi, P2PBattleGod::InterpolationLagHandler interpolationLagHandler)
      : mIsWithAi(isWithAi), mInterpolationLagHandler(std::move(interpolationLagHandler)) {}

  // The battle keeps a copy of the description. The mission is not used:
  // the battle data carries what the battle needs of it. Null, with an
  // error line, for a description without a topology or battle data.
  std::unique_ptr<IP2PServerBattle> Construct(const Protocol::BattleDescription& battleDesc,
                                              std::unique_ptr<Common::BattleData> battleData,
                                              const Common::MissionInfo& missionInfo,
                                              IP2PFromBattleTransport& fromBattleTransport, ILogger& logger,
                                              Buffer::IMemoryBufferPool& pool) override;

  // The time limit the God role's battles play under (none: their own end).
  void SetGodTimeLimit(std::optional<DeltaTime> limit) { mGodTimeLimit = limit; }
  // The battles' frames carry the sync check's digests.
  void SetSyncCheck(bool on) { mSyncCheck = on; }

  // A player role's peer plays with the duel bot instead.
  void SetDuelBot(bool on) { mDuelBot = on; }

  // A copy of the description through its own wire form (null when it does
  // not copy).
  static std::unique_ptr<Protocol::BattleDescription> CopyOf(const Protocol::BattleDescription& battleDesc);

 private:
  bool mIsWithAi;
  P2PBattleGod::InterpolationLagHandler mInterpolationLagHandler;
  std::optional<DeltaTime> mGodTimeLimit;
  bool mSyncCheck = false;
  bool mDuelBot = false;
};

}  // namespace Shared::Battle::Peer
