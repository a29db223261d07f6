#pragma once

// What a relay battle's peer protocol and the battle it runs see of each
// other. The protocol hands the battle the other peers' inflated frames and
// the relay's disconnect notices, ticks it, and sends what the battle's peer
// synchronizer broadcasts back through IP2PFromBattleTransport.

#include <memory>
#include <optional>
#include <string>

#include "battle/common/descriptions/BattleTopology.h"
#include "core/buffer/MemoryBuffer.h"
#include "core/time/Time.h"
#include "battle/common/protocol/BattleResults.h"

namespace Shared::Buffer {
class IMemoryBufferPool;
}
namespace Shared {
class ILogger;
}
namespace Shared::Protocol {
class BattleDescription;
}
namespace Shared::Battle::Common {
class BattleData;
class MissionInfo;
}  // namespace Shared::Battle::Common

namespace Shared::Battle::Peer {

// The protocol's side: one outgoing sync frame of this peer; takes the
// buffer's reference.
class IP2PFromBattleTransport {
 public:
  virtual ~IP2PFromBattleTransport();
  virtual void Transfer(Buffer::IMemoryBufferHolder* buffer) = 0;
};

// The battle's side.
class IP2PBattle {
 public:
  virtual ~IP2PBattle();
  // An inflated frame of another role; the battle takes its own reference.
  virtual void Transfer(Common::PlayerRole playerRole, Buffer::IMemoryBufferHolder* buffer) = 0;
  virtual void Disconnect(Common::PlayerRole playerRole) = 0;
  virtual DeltaTime GetInterpolationLag() = 0;
  virtual std::shared_ptr<Meta::BattleResult> GetResult() = 0;
  // One protocol tick in battle.
  virtual void Tick(DeltaTime deltaTime) = 0;
  virtual bool IsFinished() const = 0;
  virtual void Destroy() = 0;
};

// The battle of a headless peer.
class IP2PServerBattle : public IP2PBattle {
 public:
  ~IP2PServerBattle() override;
  // Every player team wins; the finish state says it was forced.
  virtual void ForceComplete() = 0;
  // The sync check's first divergence, as a line; none while every replay
  // held or when the battle checks nothing.
  virtual std::optional<std::string> SyncDivergence() const { return std::nullopt; }
};

class IP2PServerBattleFactory {
 public:
  virtual ~IP2PServerBattleFactory();
  virtual std::unique_ptr<IP2PServerBattle> Construct(const Protocol::BattleDescription& battleDesc,
                                                      std::unique_ptr<Common::BattleData> battleData,
                                                      const Common::MissionInfo& missionInfo,
                                                      IP2PFromBattleTransport& fromBattleTransport,
                                                      ILogger& logger, Buffer::IMemoryBufferPool& pool) = 0;
};

// A player's own peer battle and its factory live with the client's relay
// nest (client/battle/relay/).

}  // namespace Shared::Battle::Peer
