// A matched battle played for real on loopback: two players queue for PvP
// on the match-maker, the battle forms on the product relay with God's
// peer started in the servers (over the sample content), and two bot
// peers join with the keys the players were pushed. All three load the
// mission, begin the battle and stream their frames through the relay.
// Every wait has a deadline.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/common/descriptions/AiTemplates.h"
#include "battle/common/descriptions/Descriptions.h"
#include "battle/common/descriptions/MapData.h"
#include "battle/common/descriptions/MissionsData.h"
#include "client/battle/peer/BattleFactory.h"
#include "client/battle/peer/HeadlessPeerHost.h"
#include "client/battle/peer/P2PBattleResources.h"
#include "client/battle/peer/P2PProtocolRunners.h"
#include "core/buffer/MemoryBufferPools.h"
#include "core/logic/PeriodicLogicThreadedDriver.h"
#include "core/time/DateTimeProviders.h"
#include "log/Log.h"
#include "servers/game/GodPeers.h"
#include "servers/game/Matchmaking.h"
#include "servers/meta/MetaService.h"
#include "servers/meta/MetaSession.h"
#include "testing/net/protocol/ProtocolModelsSupport.h"

namespace {

namespace Peer = Shared::Battle::Peer;
using Shared::Battle::Common::PlayerRole;

// A player's side played by a bot: the server battle factory's peer.
struct BotPeer {
  BotPeer(const std::string& address, const std::string& key)
      : Files(CLIENT_CONTENT_DIR),
        Host(Peer::TransportLogic(address), Shared::UtcNowDateTimeProvider::Instance(), key, Files, Battles,
             Shared::Log::StaticLogger(), *Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance()),
        Driver(Shared::DeltaTime(5)) {}
  ~BotPeer() { Driver.Stop(); }
  Peer::FolderP2PBattleResources Files;
  Peer::BattleFactory Battles{true, nullptr};
  Peer::HeadlessPeerHost Host;
  Shared::PeriodicLogicThreadedDriver Driver;
};

TEST(MatchedBattle, APvpBattleFormsAndPlaysOnTheRelayWithGodInTheServers) {
  ProtocolTesting::EnsureProtocolModels();
  Servers::Relay::RelayServer relay("tcp|127.0.0.1:{port}");
  ASSERT_TRUE(relay.Start());
  Servers::Game::GodPeers gods(CLIENT_CONTENT_DIR);
  Servers::Game::MatchmakingOptions options;
  // The sample content's Warden and Ranger.
  options.Heroes = {{101, 0, 10}, {102, 0, 10}};
  Servers::Relay::BattleId relayBattle = 0;
  Servers::Game::Matchmaker matchmaker(relay, options, [&](const Servers::Game::FormedBattle& b) {
    relayBattle = b.RelayBattle;
    EXPECT_TRUE(gods.Join(b));
  });
  std::vector<std::string> keys;
  std::string address;
  matchmaker.SetPusher([&](Servers::Meta::MetaSession&, Shared::Meta::Common::Pvp::BattleFoundRequest& found) {
    keys.push_back(found.BattleSecretKey);
    address = found.Address;
  });
  Servers::Meta::MetaService service;
  auto first = std::make_shared<Servers::Meta::MetaSession>(service, 1, 501);
  auto second = std::make_shared<Servers::Meta::MetaSession>(service, 2, 502);
  Shared::Meta::Common::Pvp::FindBattleRequest request;
  matchmaker.Enqueue(*first, request);
  matchmaker.Enqueue(*second, request);
  ASSERT_EQ(keys.size(), 2u);
  ASSERT_EQ(gods.Count(), 1u);

  BotPeer a(address, keys[0]);
  BotPeer b(address, keys[1]);
  ASSERT_TRUE(a.Driver.Start(&a.Host.RunLogic(), nullptr));
  ASSERT_TRUE(b.Driver.Start(&b.Host.RunLogic(), nullptr));
  const PlayerRole god(1, 0), left(2, 0), right(3, 0);
  ASSERT_TRUE(relay.WaitFor(
      [&] {
        return a.Host.HasBattleBegun() && b.Host.HasBattleBegun() && relay.Figures(relayBattle, god).FramesIn > 10 &&
               relay.Figures(relayBattle, left).FramesIn > 10 && relay.Figures(relayBattle, right).FramesIn > 10;
      },
      std::chrono::seconds(30)))
      << "begun " << a.Host.HasBattleBegun() << b.Host.HasBattleBegun() << ", frames " << relay.Figures(relayBattle, god).FramesIn
      << " " << relay.Figures(relayBattle, left).FramesIn << " " << relay.Figures(relayBattle, right).FramesIn;
  // Each frame reaches both others.
  EXPECT_GT(relay.Figures(relayBattle, left).FramesOut, relay.Figures(relayBattle, left).FramesIn);
}

}  // namespace
