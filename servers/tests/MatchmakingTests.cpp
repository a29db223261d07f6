// Matchmaking on the meta server's rules with the product relay on
// loopback: players queue for PvP (two) and co-op (the set number), a full
// queue forms a battle on the relay with a key per player and one for God,
// each player is told the relay's address and its own key, the relay
// admits each key as the participant the topology gives it, and the
// battle's end comes back to the match-maker. Plain relay clients stand in
// for the players' battles, each on a driver thread of its own. Every wait
// has a deadline.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "servers/game/Matchmaking.h"
#include "servers/meta/MetaService.h"
#include "servers/meta/MetaSession.h"
#include "testing/LogCapture.h"
#include "testing/net/protocol/ProtocolModelsSupport.h"
#include "testing/net/protocol/RelayTestClient.h"

namespace {

using namespace Servers::Game;
using Shared::Battle::Common::PlayerRole;
using Shared::Meta::Common::Pvp::BattleFoundRequest;
using Shared::Meta::Common::Pvp::FindBattleRequest;

struct Found {
  int64_t Player = 0;
  std::string Address;
  std::string Key;
  std::string BattleId;
};

struct Rig {
  explicit Rig(MatchmakingOptions options = {}) : relay("tcp|127.0.0.1:{port}"), matchmaker(relay, options, [this](const FormedBattle& b) { formed.push_back(b); }) {
    ProtocolTesting::EnsureProtocolModels();
    matchmaker.SetPusher([this](Servers::Meta::MetaSession& session, BattleFoundRequest& message) {
      found.push_back({session.PlayerId(), message.Address, message.BattleSecretKey, message.BattleId});
    });
    EXPECT_TRUE(relay.Start());
  }
  std::shared_ptr<Servers::Meta::MetaSession> Player(int64_t id) {
    sessions.push_back(std::make_shared<Servers::Meta::MetaSession>(service, int32_t(sessions.size() + 1), id));
    return sessions.back();
  }
  void Ask(Servers::Meta::MetaSession& session, bool coop, int16_t hero = 3) {
    FindBattleRequest request;
    request.Coop = coop;
    request.HeroItemDescId = hero;
    matchmaker.Enqueue(session, request);
  }
  // The participant the relay admits with `key`: its PrepareToBattle line.
  std::unique_ptr<ProtocolTesting::RelayTestClient> Join(const std::string& key, PlayerRole role) {
    auto client = std::make_unique<ProtocolTesting::RelayTestClient>(relay.ClientAddress(), relay.HashTable(), role, key);
    EXPECT_TRUE(client->Connect());
    EXPECT_TRUE(client->WaitLines(1));
    return client;
  }

  Servers::Meta::MetaService service;
  std::vector<std::shared_ptr<Servers::Meta::MetaSession>> sessions;
  std::vector<FormedBattle> formed;
  std::vector<Found> found;
  Servers::Relay::RelayServer relay;
  Matchmaker matchmaker;
};

TEST(MatchmakingTest, TwoPlayersForAPvpBattleMeetOnTheRelayAndItsEndComesBack) {
  Testing::LogCapture log;
  Rig rig;
  auto first = rig.Player(1001);
  auto second = rig.Player(1002);
  rig.Ask(*first, false);
  rig.Ask(*first, false);
  EXPECT_EQ(rig.matchmaker.Waiting(false), 1u) << "one place however often a player asks";
  EXPECT_TRUE(rig.found.empty());
  rig.Ask(*second, false);
  EXPECT_EQ(rig.matchmaker.Waiting(false), 0u);
  ASSERT_EQ(rig.formed.size(), 1u);
  ASSERT_EQ(rig.found.size(), 2u);
  EXPECT_EQ(rig.formed[0].Players, (std::vector<int64_t>{1001, 1002}));
  std::set<std::string> keys{rig.formed[0].GodKey};
  for (const Found& f : rig.found) {
    EXPECT_EQ(f.Address, rig.relay.ClientAddress());
    EXPECT_EQ(f.BattleId, "1");
    keys.insert(f.Key);
  }
  EXPECT_EQ(keys.size(), 3u) << "a key of its own for each";

  // A team each: the first player team 2, the second team 3.
  auto god = rig.Join(rig.formed[0].GodKey, PlayerRole(1, 0));
  auto a = rig.Join(rig.found[0].Key, PlayerRole(2, 0));
  auto b = rig.Join(rig.found[1].Key, PlayerRole(3, 0));
  EXPECT_EQ(god->Lines()[0], "PrepareToBattle [role(1;0)] 1");
  EXPECT_EQ(a->Lines()[0], "PrepareToBattle [role(2;0)] 1");
  EXPECT_EQ(b->Lines()[0], "PrepareToBattle [role(3;0)] 1");
  for (auto* c : {god.get(), a.get(), b.get()}) c->SendReady();
  for (auto* c : {god.get(), a.get(), b.get()}) ASSERT_TRUE(c->WaitLines(2));
  for (auto* c : {god.get(), a.get(), b.get()}) c->SendResult(1);
  ASSERT_TRUE(rig.relay.WaitFor([&] { return rig.matchmaker.Ended().size() == 1; }));
  EXPECT_EQ(rig.matchmaker.Ended(), (std::map<int64_t, int64_t>{{1, 1}}));
  for (const std::string& line : log.Texts()) {
    for (const std::string& key : keys) EXPECT_EQ(line.find(key), std::string::npos) << line;
  }
}

TEST(MatchmakingTest, ACoopBattleFormsWithItsSetNumberOfPlayersApartFromPvp) {
  MatchmakingOptions options;
  options.CoopPlayers = 3;
  Rig rig(options);
  auto p1 = rig.Player(1);
  auto p2 = rig.Player(2);
  auto p3 = rig.Player(3);
  auto duelist = rig.Player(4);
  rig.Ask(*p1, true);
  rig.Ask(*duelist, false);
  rig.Ask(*p2, true);
  EXPECT_TRUE(rig.formed.empty()) << "PvP and co-op queue apart";
  EXPECT_EQ(rig.matchmaker.Waiting(true), 2u);
  EXPECT_EQ(rig.matchmaker.Waiting(false), 1u);
  rig.Ask(*p3, true);
  ASSERT_EQ(rig.formed.size(), 1u);
  EXPECT_TRUE(rig.formed[0].Coop);
  ASSERT_EQ(rig.found.size(), 3u);
  // One team against the mission: team 2, in queue order.
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(rig.found[i].Player, int64_t(i + 1));
    auto client = rig.Join(rig.found[i].Key, PlayerRole(2, int32_t(i)));
    EXPECT_EQ(client->Lines()[0], "PrepareToBattle [role(2;" + std::to_string(i) + ")] 1");
  }
  EXPECT_EQ(rig.matchmaker.Waiting(false), 1u);
}

}  // namespace
