/*
 * Turns a battle description and its data into a ready headless battle, or gives null when either
 * cannot be used. Construct checks its inputs, has CopyOf pass the description through a binary
 * write and read, and hands the copy, a statistics tracker and perhaps a bot to a P2PBattleGod.
 * The settings kept in the factory are read at each Construct, so changing one touches later
 * battles only.
 */
#include "client/battle/peer/BattleFactory.h"

#include <exception>
#include <utility>
#include <vector>

#include "client/battle/peer/P2pDuelStrategy.h"
#include "client/battle/peer/P2pWalkAndShootStrategy.h"
#include "log/ILogger.h"
#include "serializer/binary/DataReader.h"
#include "serializer/binary/DataWriter.h"
#include "serializer/factory/ModelFactory.h"

namespace Shared::Battle::Peer {

std::unique_ptr<Protocol::BattleDescription> BattleFactory::CopyOf(const Protocol::BattleDescription& battleDesc) {
  try {
    Serializer::ModelFactory factory;
    Serializer::DataWriter writer(factory);
    // Written only: the writer reads the model.
    if (!const_cast<Protocol::BattleDescription&>(battleDesc).Serialize(writer)) return nullptr;
    const std::vector<uint8_t> bytes = writer.ToArray();
    Serializer::DataReader reader(factory, nullptr);
    reader.Reader.Reset(bytes, 0, -1);
    auto copy = std::make_unique<Protocol::BattleDescription>();
    // A copy without a topology counts as failed, because Construct dereferences the copy's
    // topology without another check.
    if (!copy->Serialize(reader) || copy->Topology() == nullptr) return nullptr;
    return copy;
  } catch (const std::exception&) {
    return nullptr;
  }
}

std::unique_ptr<IP2PServerBattle> BattleFactory::Construct(const Protocol::BattleDescription& battleDesc,
                                                           std::unique_ptr<Common::BattleData> battleData,
                                                           const Common::MissionInfo& missionInfo,
                                                           IP2PFromBattleTransport& fromBattleTransport,
                                                           ILogger& logger, Buffer::IMemoryBufferPool& pool) {
  (void)missionInfo;
  if (battleDesc.Topology() == nullptr || battleData == nullptr) {
    logger.e("P2PBattleGod: the battle description has no topology or there is no battle data");
    return nullptr;
  }
  std::unique_ptr<Protocol::BattleDescription> desc = CopyOf(battleDesc);
  if (desc == nullptr) {
    logger.e("P2PBattleGod: the battle description does not copy");
    return nullptr;
  }
  // This reference, and the tracker made over it, stay valid when desc is moved below: moving the
  // unique_ptr changes the owner, not the description's address.
  const Common::BattleTopology& topology = *desc->Topology();
  auto tracker = std::make_unique<Trusted::BattleStatisticsTracker>(topology);
  const Common::PlayerRole role = desc->Role();
  std::unique_ptr<IP2pStrategy> bot;
  // With AI on, a role in God's or the environment's team still leaves bot null, and the battle
  // then runs without one.
  if (mIsWithAi && role.TeamId() != topology.Environment().TeamId() && role.TeamId() != topology.God().TeamId()) {
    if (mDuelBot) {
      bot = std::make_unique<P2pDuelStrategy>();
    } else {
      bot = std::make_unique<P2pWalkAndShootStrategy>();
    }
  }
  const bool god = role.TeamId() == topology.God().TeamId();
  auto battle = std::make_unique<P2PBattleGod>(std::move(desc), std::move(battleData), std::move(tracker),
                                               fromBattleTransport, std::move(bot), logger, pool,
                                               mInterpolationLagHandler);
  if (god) battle->SetTimeLimit(mGodTimeLimit);
  // Comes after construction because it reaches into the world that the battle's constructor
  // builds.
  battle->SetSyncCheck(mSyncCheck);
  return battle;
}

}  // namespace Shared::Battle::Peer
