// Matched battles on the product relay over real loopback sockets, under
// faults: each player's bot peer reaches the relay through a datagram
// forwarder of its own (loss, duplicates and held datagrams at seeded
// rates, or a cut), God's peer in the servers directly. Every battle is
// played to its end (God forces it once frames flow) and every peer must
// end with the same result, each having got exactly the frames the relay
// forwarded to it. The faults: 5 % and 20 % loss, a link cut for 3 s, a
// peer that quits, the relay restarted, garbage and another battle's
// frames on the relay's socket, an unknown key and another protocol.
// No sleeps: waits are bounded and wake at the relay's changes.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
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
#include "battle/common/protocol/BattleResults.h"
#include "servers/game/GodPeers.h"
#include "servers/game/Matchmaking.h"
#include "servers/meta/MetaService.h"
#include "servers/meta/MetaSession.h"
#include "testing/Deadline.h"
#include "testing/LogCapture.h"
#include "testing/LossyDatagramLink.h"
#include "testing/net/UdpRelay.h"
#include "testing/net/protocol/ProtocolModelsSupport.h"
#include "testing/net/protocol/ProtocolTestServer.h"
#include "testing/net/protocol/RelayTestClient.h"
#include "testing/net/protocol/TestProtocols.h"

namespace {

namespace Peer = Shared::Battle::Peer;
using Shared::Battle::Common::PlayerRole;
using Ending = Peer::HeadlessPeerHost::Ending;

const PlayerRole kGodRole(1, 0), kLeftRole(2, 0), kRightRole(3, 0);
constexpr auto FAULT_BOUND = std::chrono::seconds(30);

// One player's datagram path to the relay, pumped on a thread of its own
// that waits on the sockets (a bounded poll), never on a timer.
class FaultLink {
 public:
  FaultLink(int32_t relayPort, Testing::UdpRelaySettings settings) : mRelay(relayPort, settings) {
    mPump = std::thread([this] {
      while (!mStop.load()) {
        mRelay.WaitReadable(1);
        std::lock_guard<std::mutex> guard(mLock);
        mRelay.Pump();
      }
    });
  }
  ~FaultLink() {
    mStop.store(true);
    mPump.join();
  }
  std::string Address() const { return "rudp3|127.0.0.1:" + std::to_string(mRelay.LocalPort()) + "/30"; }
  void SetCut(bool cut) {
    std::lock_guard<std::mutex> guard(mLock);
    mRelay.SetCut(cut);
  }
  Testing::UdpRelay::Counters Count() {
    std::lock_guard<std::mutex> guard(mLock);
    return mRelay.Count();
  }

 private:
  Testing::UdpRelay mRelay;
  std::mutex mLock;
  std::atomic<bool> mStop{false};
  std::thread mPump;
};

// A player's side played by a bot: the server battle factory's peer. The
// driver's period sets how fast the battle runs (each tick is 50 ms of it).
struct FaultBot {
  FaultBot(const std::string& address, const std::string& key, int32_t periodMs)
      : Files(CLIENT_CONTENT_DIR),
        Host(Peer::TransportLogic(address), Shared::UtcNowDateTimeProvider::Instance(), key, Files, Battles,
             Shared::Log::StaticLogger(), *Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance()),
        Driver(Shared::DeltaTime(periodMs)) {
    Host.Stopped.Add([this] { HasStopped.store(true); });
  }
  ~FaultBot() { Driver.Stop(); }
  // The protocol's logic has stopped (its stop reason is kept by then).
  std::atomic<bool> HasStopped{false};
  bool Start() { return Driver.Start(&Host.RunLogic(), nullptr); }
  Peer::FolderP2PBattleResources Files;
  Peer::BattleFactory Battles{true, nullptr};
  Peer::HeadlessPeerHost Host;
  Shared::PeriodicLogicThreadedDriver Driver;
};

std::unique_ptr<Shared::Protocol::BattleDescription> StrangerDescription(PlayerRole role) {
  return std::make_unique<Shared::Protocol::BattleDescription>(
      std::make_unique<Shared::Battle::Common::BattleTopology>(), role, Shared::Battle::Common::ClientId(5), "mission",
      Shared::Battle::Common::BattleScriptType::Basic_1x1, Shared::Battle::Common::MatchMakerBasketType::Common,
      std::make_unique<Shared::Battle::Common::PlayerDataSet>(), 99, Shared::Protocol::ResourcesList::Empty(), true);
}

// What was logged at WARN and above and about stops, printed when the test
// failed.
struct FaultLinesOnFailure {
  Testing::LogCapture Log;
  ~FaultLinesOnFailure() {
    if (!::testing::Test::HasFailure()) return;
    for (const auto& line : Log.Formatted()) {
      if (line.rfind("ERROR", 0) == 0 || line.rfind("WARN", 0) == 0 || line.find("top") != std::string::npos) {
        std::printf("%s\n", line.c_str());
      }
    }
  }
};

// The peer's protocol has stopped (refused, or its connection lost for good).
bool ProtocolStopped(FaultBot& bot) { return bot.HasStopped.load(); }

// What a result says, for comparing peers' results.
std::string ResultSummary(const Shared::Meta::BattleResult* result) {
  if (result == nullptr) return "none";
  std::string text = "battle " + std::to_string(result->BattleId()) + " winner " +
                     std::to_string(int32_t(result->WinnerTeamId())) + " finish " +
                     std::to_string(int32_t(result->FinishState()));
  if (result->PlayerResults()) {
    for (const auto& player : *result->PlayerResults()) {
      text += "; player " + std::to_string(player->PlayerId()) + " team " + std::to_string(player->TeamId()) +
              " outcome " + std::to_string(int32_t(player->ResultType()));
    }
  }
  return text;
}

// A PvP battle formed by the match-maker on the relay, God's peer in the
// servers, and the two players' bot peers, each over its own link (or
// straight to the relay without one).
class FaultBattle {
 public:
  explicit FaultBattle(std::string relayTemplate = "rudp3|127.0.0.1:{port}/30", int32_t godPeriodMs = 5,
                       std::optional<Shared::DeltaTime> timeLimit = std::nullopt)
      : mRelay(std::move(relayTemplate)), mGods(CLIENT_CONTENT_DIR, timeLimit, Shared::DeltaTime(godPeriodMs)) {
    ProtocolTesting::EnsureProtocolModels();
  }
  ~FaultBattle() {
    // Peers first, while their links still forward; links before the relay.
    Bots.clear();
    Links.clear();
  }

  Servers::Relay::RelayServer& Relay() { return mRelay; }
  Servers::Game::GodPeers& Gods() { return mGods; }

  // Forms the battle; false when the relay or the match-maker does not.
  bool Form() {
    if (!mRelay.Start()) return false;
    Servers::Game::MatchmakingOptions options;
    options.Heroes = {{101, 0, 10}, {102, 0, 10}};
    mMatchmaker = std::make_unique<Servers::Game::Matchmaker>(
        mRelay, options, [this](const Servers::Game::FormedBattle& b) {
          mBattle = b.RelayBattle;
          mGodJoined = mGods.Join(b);
        });
    mMatchmaker->SetPusher([this](Servers::Meta::MetaSession&, Shared::Meta::Common::Pvp::BattleFoundRequest& found) {
      Keys.push_back(found.BattleSecretKey);
      Address = found.Address;
    });
    mFirst = std::make_shared<Servers::Meta::MetaSession>(mService, 1, 501);
    mSecond = std::make_shared<Servers::Meta::MetaSession>(mService, 2, 502);
    Shared::Meta::Common::Pvp::FindBattleRequest request;
    mMatchmaker->Enqueue(*mFirst, request);
    mMatchmaker->Enqueue(*mSecond, request);
    return Keys.size() == 2 && mGodJoined;
  }

  // The players' peers, player i over a link with settings[i] (none: direct).
  bool StartPlayers(const std::vector<std::optional<Testing::UdpRelaySettings>>& settings, int32_t periodMs = 5) {
    for (size_t i = 0; i < Keys.size(); ++i) {
      std::string address = Address;
      if (i < settings.size() && settings[i]) {
        Links.push_back(std::make_unique<FaultLink>(mRelay.Port(), *settings[i]));
        address = Links.back()->Address();
      } else {
        Links.push_back(nullptr);
      }
      Bots.push_back(std::make_unique<FaultBot>(address, Keys[i], periodMs));
      if (!Bots.back()->Start()) return false;
    }
    return true;
  }

  Servers::Relay::RelayServer::PeerFigures Figures(PlayerRole role) { return mRelay.Figures(mBattle, role); }

  // Both players' battles have begun and every side's frames flow.
  bool WaitFlowing(int32_t frames = 20) {
    return mRelay.WaitFor(
        [&] {
          for (auto& bot : Bots) {
            if (bot && !bot->Host.HasBattleBegun()) return false;
          }
          return Figures(kGodRole).FramesIn > frames && Figures(kLeftRole).FramesIn > frames &&
                 Figures(kRightRole).FramesIn > frames;
        },
        FAULT_BOUND);
  }

  // God ends the battle; every peer still there finishes through the relay.
  bool FinishByGod(const std::vector<size_t>& players = {0, 1}) {
    const bool forced = mGods.ForceComplete();
    return forced && mRelay.WaitFor(
                         [&] {
                           for (size_t i : players) {
                             if (Bots[i]->Host.HowEnded() != Ending::Finished) return false;
                           }
                           return true;
                         },
                         FAULT_BOUND);
  }

  // Each player's peer as it stands, for a failure's message.
  std::string Describe() {
    std::string text;
    const PlayerRole roles[] = {kLeftRole, kRightRole};
    for (size_t i = 0; i < Bots.size(); ++i) {
      FaultBot& bot = *Bots[i];
      const auto figures = Figures(roles[i]);
      text += roles[i].ToString() + ": ended " + std::to_string(int32_t(bot.Host.HowEnded())) + ", running " +
              std::to_string(bot.Host.IsRunning()) + ", sent " + std::to_string(bot.Host.FramesSent()) +
              ", received " + std::to_string(bot.Host.FramesReceived()) + "; relay in " +
              std::to_string(figures.FramesIn) + " to it " + std::to_string(figures.FramesTo) + " connected " +
              std::to_string(figures.Connected) + " results " + std::to_string(figures.Results) + "\n";
    }
    return text;
  }

  // Up to the battle's end each remaining peer got exactly the frames the
  // relay sent it, and the relay got exactly those it sent (nothing lost,
  // nothing twice): the counts at the two end messages of each stream.
  void ExpectFramesAccountedFor(const std::vector<size_t>& players = {0, 1}) {
    const PlayerRole roles[] = {kLeftRole, kRightRole};
    for (size_t i : players) {
      FaultBot& bot = *Bots[i];
      const auto figures = Figures(roles[i]);
      EXPECT_GT(figures.FramesToAtEnd, 0) << roles[i].ToString();
      EXPECT_EQ(bot.Host.FramesReceivedAtEnd(), figures.FramesToAtEnd) << roles[i].ToString() << " received";
      EXPECT_GT(figures.FramesInAtResult, 0) << roles[i].ToString();
      EXPECT_EQ(bot.Host.FramesSentAtResult(), figures.FramesInAtResult) << roles[i].ToString() << " sent";
    }
  }

  // God's own result and each remaining player's, and the relay's final
  // result on each, are one and the same.
  void ExpectOneResult(const std::vector<size_t>& players = {0, 1}) {
    const PlayerRole roles[] = {kLeftRole, kRightRole};
    const std::string god = ResultSummary(Figures(kGodRole).Result.get());
    EXPECT_NE(god, "none");
    for (size_t i : players) {
      EXPECT_EQ(ResultSummary(Figures(roles[i]).Result.get()), god) << roles[i].ToString() << "'s own result";
      EXPECT_EQ(ResultSummary(Bots[i]->Host.FinalResult()), god) << roles[i].ToString() << "'s final result";
    }
  }

  std::vector<std::string> Keys;
  std::string Address;
  std::vector<std::unique_ptr<FaultLink>> Links;
  std::vector<std::unique_ptr<FaultBot>> Bots;

 private:
  Servers::Relay::RelayServer mRelay;
  Servers::Game::GodPeers mGods;
  std::unique_ptr<Servers::Game::Matchmaker> mMatchmaker;
  Servers::Meta::MetaService mService;
  std::shared_ptr<Servers::Meta::MetaSession> mFirst;
  std::shared_ptr<Servers::Meta::MetaSession> mSecond;
  bool mGodJoined = false;
  Servers::Relay::BattleId mBattle = 0;
};

class RelayLoss : public ::testing::TestWithParam<double> {};

TEST_P(RelayLoss, EveryPeerReachesTheSameResultOverLossyLinks) {
  Testing::Deadline deadline("a battle over lossy links");
  FaultBattle battle;
  ASSERT_TRUE(battle.Form());
  Testing::UdpRelaySettings settings;
  settings.Drop = GetParam();
  settings.Duplicate = GetParam() / 4;
  settings.MaxHold = 2;
  settings.Seed = 7;
  Testing::UdpRelaySettings other = settings;
  other.Seed = 8;
  ASSERT_TRUE(battle.StartPlayers({settings, other}));
  ASSERT_TRUE(battle.WaitFlowing(60));
  ASSERT_TRUE(battle.FinishByGod()) << battle.Describe();
  battle.ExpectOneResult();
  battle.ExpectFramesAccountedFor();
  for (auto& link : battle.Links) {
    EXPECT_GT(link->Count().Dropped, 0) << "the link lost nothing";
  }
}

INSTANTIATE_TEST_SUITE_P(Rates, RelayLoss, ::testing::Values(0.05, 0.20));

// Waits until `until` by the steady clock, woken at the relay's changes
// (God's frames keep it changing); false when it overran the bound.
bool WaitUntilTime(Servers::Relay::RelayServer& relay, std::chrono::steady_clock::time_point until) {
  return relay.WaitFor([&] { return std::chrono::steady_clock::now() >= until; }, FAULT_BOUND);
}

// A player's link cut both ways for 3 s mid-battle: its reliable datagram
// session resumes, it gets every frame it missed once, and the battle ends
// with one result. (Every peer ticks at 20 ms here: the frames a peer
// missed arrive at once when the link is back, and at 5 ms ticks 3 s of
// God's frames alone would be more than a peer's intake holds between two
// of its ticks.)
TEST(RelayFaults, APeerCutForThreeSecondsCatchesUpWithNothingLostOrRepeated) {
  Testing::Deadline deadline("a battle with a link cut for 3 s");
  FaultLinesOnFailure lines;
  FaultBattle battle("rudp3|127.0.0.1:{port}/30", 20);
  ASSERT_TRUE(battle.Form());
  ASSERT_TRUE(battle.StartPlayers({Testing::UdpRelaySettings{}, std::nullopt}, 20));
  ASSERT_TRUE(battle.WaitFlowing());
  const int32_t before = battle.Figures(kLeftRole).FramesIn;
  battle.Links[0]->SetCut(true);
  ASSERT_TRUE(WaitUntilTime(battle.Relay(), std::chrono::steady_clock::now() + std::chrono::seconds(3)));
  const int32_t during = battle.Figures(kLeftRole).FramesIn;
  EXPECT_LE(during - before, 2) << "frames got through the cut";
  battle.Links[0]->SetCut(false);
  EXPECT_GT(battle.Links[0]->Count().Cut, 0);
  // Back: what it sent during the cut arrives, and more after it.
  ASSERT_TRUE(battle.Relay().WaitFor([&] { return battle.Figures(kLeftRole).FramesIn > during + 60; }, FAULT_BOUND));
  EXPECT_TRUE(battle.Figures(kLeftRole).Connected);
  ASSERT_TRUE(battle.FinishByGod()) << battle.Describe();
  battle.ExpectOneResult();
  battle.ExpectFramesAccountedFor();
}

// A player that quits mid-battle: the relay tells the others, and the
// battle goes on to its result for God and the one who stayed.
TEST(RelayFaults, APeerThatQuitsLeavesTheBattleToGoOnToItsResult) {
  Testing::Deadline deadline("a battle a peer quits");
  FaultBattle battle;
  ASSERT_TRUE(battle.Form());
  ASSERT_TRUE(battle.StartPlayers({std::nullopt, std::nullopt}));
  ASSERT_TRUE(battle.WaitFlowing());
  battle.Bots[1]->Host.ExternalStop();
  ASSERT_TRUE(battle.Relay().WaitFor([&] { return !battle.Figures(kRightRole).Connected; }, FAULT_BOUND));
  // God and the left player play on.
  const int32_t god = battle.Figures(kGodRole).FramesIn;
  const int32_t left = battle.Figures(kLeftRole).FramesIn;
  ASSERT_TRUE(battle.Relay().WaitFor(
      [&] { return battle.Figures(kGodRole).FramesIn > god + 20 && battle.Figures(kLeftRole).FramesIn > left + 20; }, FAULT_BOUND));
  ASSERT_TRUE(battle.FinishByGod({0})) << battle.Describe();
  battle.ExpectOneResult({0});
  battle.ExpectFramesAccountedFor({0});
  EXPECT_EQ(battle.Bots[1]->Host.HowEnded(), Ending::None);
}

// God's peer quits mid-battle: the relay tells the players, the first
// player's peer takes God's part (the environment's units, the battle's
// time limit God told it) and ends the battle at that limit with one
// result for both players.
TEST(RelayFaults, GodsPeerThatQuitsPassesItsPartToAPlayerAndTheBattleGoesOnToItsResult) {
  Testing::Deadline deadline("a battle God's peer quits");
  FaultLinesOnFailure lines;
  FaultBattle battle("rudp3|127.0.0.1:{port}/30", 5, Shared::DeltaTime(10000));
  ASSERT_TRUE(battle.Form());
  ASSERT_TRUE(battle.StartPlayers({std::nullopt, std::nullopt}));
  ASSERT_TRUE(battle.WaitFlowing());
  ASSERT_TRUE(battle.Gods().Leave());
  ASSERT_TRUE(battle.Relay().WaitFor([&] { return !battle.Figures(kGodRole).Connected; }, FAULT_BOUND));
  ASSERT_TRUE(battle.Relay().WaitFor(
      [&] { return battle.Bots[0]->Host.HowEnded() != Ending::None && battle.Bots[1]->Host.HowEnded() != Ending::None; },
      FAULT_BOUND))
      << battle.Describe();
  for (size_t i = 0; i < 2; ++i) EXPECT_EQ(battle.Bots[i]->Host.HowEnded(), Ending::Finished) << i;
  const std::string left = ResultSummary(battle.Figures(kLeftRole).Result.get());
  EXPECT_NE(left, "none");
  EXPECT_EQ(ResultSummary(battle.Figures(kRightRole).Result.get()), left) << "each player's own result";
  for (size_t i = 0; i < 2; ++i) EXPECT_EQ(ResultSummary(battle.Bots[i]->Host.FinalResult()), left) << i;
  const auto logged = [&](const std::string& text) {
    for (const std::string& line : lines.Log.Texts()) {
      if (line == text) return true;
    }
    return false;
  };
  EXPECT_TRUE(logged("P2PBattleGod: God's peer left; [role(2;0)] takes the environment's and God's part (this peer)"));
  EXPECT_TRUE(logged("P2PBattleGod: God's peer left; [role(2;0)] takes the environment's and God's part"))
      << "as the other player heard it";
  EXPECT_TRUE(logged("P2PBattleGod: the battle's time limit of 10000 ms is reached"));
  battle.ExpectFramesAccountedFor();
}

// The relay stops mid-battle and starts again on its port: no peer hangs;
// each ends with a stop reason of its transport within the bound.
TEST(RelayFaults, ARelayRestartedMidBattleEndsEveryPeerWithAStopReason) {
  Testing::Deadline deadline("a battle whose relay restarts");
  FaultLinesOnFailure lines;
  FaultBattle battle("rudp3|127.0.0.1:{port}/2");
  ASSERT_TRUE(battle.Form());
  ASSERT_TRUE(battle.StartPlayers({std::nullopt, std::nullopt}));
  ASSERT_TRUE(battle.WaitFlowing());
  const int32_t port = battle.Relay().Port();
  battle.Relay().Stop();
  ASSERT_TRUE(battle.Relay().Start(port));
  EXPECT_EQ(battle.Relay().Port(), port);
  ASSERT_TRUE(battle.Relay().WaitFor(
      [&] {
        for (auto& bot : battle.Bots) {
          if (!ProtocolStopped(*bot)) return false;
        }
        return true;
      },
      FAULT_BOUND));
  for (auto& bot : battle.Bots) {
    bot->Driver.Stop();
    ASSERT_NE(bot->Host.StoppedWith(), nullptr);
    EXPECT_NE(bot->Host.StoppedWith()->Type(), "Void");
    EXPECT_NE(bot->Host.HowEnded(), Ending::Finished);
  }
}

// Garbage datagrams on the relay's port and a participant of another
// battle sending frames, mid-battle: dropped, each kind logged once, and
// the battle plays to its one result with every frame accounted for.
TEST(RelayFaults, GarbageAndAnotherBattlesFramesLeaveTheBattleUnharmed) {
  Testing::Deadline deadline("a battle with garbage on the relay's socket");
  FaultLinesOnFailure lines;
  Testing::LogCapture& log = lines.Log;
  FaultBattle battle;
  ASSERT_TRUE(battle.Form());
  // Another battle on the same relay, one of whose participants sends
  // frames under the first battle's roles.
  std::vector<Servers::Relay::RelayParticipant> others;
  others.push_back({"other-battle-a", StrangerDescription(kLeftRole)});
  others.push_back({"other-battle-b", StrangerDescription(kRightRole)});
  const auto otherBattle = battle.Relay().AddBattle(std::move(others));
  ASSERT_TRUE(otherBattle);
  ASSERT_TRUE(battle.StartPlayers({std::nullopt, std::nullopt}));
  ASSERT_TRUE(battle.WaitFlowing());
  ProtocolTesting::RelayTestClient stranger(battle.Address, battle.Relay().HashTable(), kLeftRole, "other-battle-a");
  ASSERT_TRUE(stranger.Connect());
  ASSERT_TRUE(stranger.WaitLines(1));
  for (int32_t i = 0; i < 10; ++i) ASSERT_TRUE(stranger.SendFrame({i}));

  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(battle.Relay().Port()));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  Testing::SeededRandom noise(3);
  for (int i = 0; i < 50; ++i) {
    std::vector<uint8_t> bytes(1 + noise.NextBelow(600));
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(noise.Next());
    ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
  }
  ::close(fd);

  ASSERT_TRUE(battle.FinishByGod()) << battle.Describe();
  battle.ExpectOneResult();
  battle.ExpectFramesAccountedFor();
  size_t garbageLines = 0;
  for (const auto& line : log.Formatted()) {
    if (line.find("Dropped a datagram that is no rudp3 packet from 127.0.0.1:") != std::string::npos) {
      EXPECT_EQ(line.rfind("WARN", 0), 0u) << line;
      ++garbageLines;
    }
  }
  EXPECT_EQ(garbageLines, 1u) << "fifty datagrams of garbage, one line";
  // The stranger's frames reached its own battle's books only.
  EXPECT_EQ(battle.Relay().Figures(*otherBattle, kLeftRole).FramesIn, 10);
}

// A key the relay does not know and a relay of another protocol reach the
// peer as two stop reasons of their own, at WARN and at ERROR.
TEST(RelayFaults, AnUnknownKeyAndAnotherProtocolAreToldApart) {
  Testing::Deadline deadline("refused handshakes");
  ProtocolTesting::EnsureProtocolModels();
  Servers::Relay::RelayServer relay("tcp|127.0.0.1:{port}");
  ASSERT_TRUE(relay.Start());
  const auto otherTable = ProtocolTesting::HashTableOf<ProtocolTesting::OtherTestProtocol>();
  ProtocolTesting::ProtocolTestServer other("tcp|127.0.0.1:{port}");
  // Another protocol's hashes over the relay's declarations (their
  // request needs its answer on a server).
  other.Serve<BattleRelayServer::Protocol::BattleYalProtocol>(
      otherTable.get(), [](BattleRelayServer::Protocol::BattleYalProtocol& p, auto&) {
        p.Ping.SetProcessor([](auto request) { request->Response(&Shared::ArvMeta::EmptyResponse::Instance()); });
      });
  ASSERT_TRUE(other.Start());
  struct Case {
    const char* name;
    std::string address;
    std::string type;
    std::string line;
  };
  const Case cases[] = {
      {"an unknown key", relay.ClientAddress(), "UnknownSessionKey",
       "WARN The relay knows no battle of this session key: the battle is over or was never made"},
      {"another protocol", other.ClientAddress(), "ProtocolMismatch",
       "ERROR The relay speaks another version of the battle protocol: this client cannot play there"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FaultLinesOnFailure lines;
    Testing::LogCapture& log = lines.Log;
    FaultBot bot(c.address, "no-such-key", 5);
    ASSERT_TRUE(bot.Start());
    ASSERT_TRUE(relay.WaitFor([&] { return ProtocolStopped(bot); }, FAULT_BOUND));
    bot.Driver.Stop();
    ASSERT_NE(bot.Host.StoppedWith(), nullptr);
    EXPECT_EQ(bot.Host.StoppedWith()->Type(), c.type) << bot.Host.StoppedWith()->ToString();
    EXPECT_EQ(bot.Host.StoppedWith()->Source(), "relay");
    size_t seen = 0;
    for (const auto& line : log.Formatted()) {
      if (line == c.line) ++seen;
      EXPECT_EQ(line.find("no-such-key"), std::string::npos) << line;
    }
    EXPECT_EQ(seen, 1u);
  }
}

}  // namespace
