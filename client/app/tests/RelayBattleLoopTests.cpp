// A relay battle the meta server's match-maker finds, played through the
// application loop with the application's own relay nests: the battle
// service's battle-found message becomes a sync battle context on the
// loop's machine (the key only in it), the relay nest factory makes the
// player's peer protocol to the relay double with that key, the battle
// loads and runs beside the God peer (in process, and on the local battle
// server when the configuration asks for it), and once God ends it the
// loop leaves the battle. The key shows in no log line.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "battle/trusted/content/FolderResourcesProvider.h"
#include "client/app/inventory/BattleService.h"
#include "client/app/loop/RelayBattleNests.h"
#include "client/battle/peer/BattleFactory.h"
#include "client/battle/peer/HeadlessPeerHost.h"
#include "client/battle/peer/P2PBattleResources.h"
#include "client/battle/relay/NestBattle.h"
#include "client/battle/relay/P2PClientBattles.h"
#include "client/battle/session/BattleStateMachine.h"
#include "client/battle/world/ClientMessages.h"
#include "core/buffer/MemoryBufferPools.h"
#include "core/logic/PeriodicLogicManualDriver.h"
#include "core/time/DateTimeProviders.h"
#include "log/Loggers.h"
#include "client/app/config/YALGameConfig.h"
#include "meta/models/ArenaModels.h"
#include "battle/common/protocol/BattleDescription.h"
#include "testing/LogCapture.h"
#include "testing/TempFolder.h"
#include "testing/app/BattleLoopRig.h"
#include "net/transport/layers/TlsLayer.h"
#include "testing/net/RecordingTcpProxy.h"
#include "testing/net/protocol/RelayDouble.h"
#include "testing/net/protocol/TestProtocols.h"
#include "testing/trusted/ContentFolder.h"

namespace {

namespace BC = Shared::Battle::Common;
namespace CL = Client::CoreLoop;
namespace Peer = Shared::Battle::Peer;
using CoreLoopState = CL::CoreLoopState;

const BC::PlayerRole GOD(1, 0);
const BC::PlayerRole PLAYER(2, 0);
constexpr const char* GOD_KEY = "god-key-3f1e";
constexpr const char* PLAYER_KEY = "player-key-9c4d2a";

// The small content folder as a battle of one player beside God.
std::unique_ptr<Shared::Protocol::BattleDescription> DescriptionFor(BC::PlayerRole role) {
  auto topology = std::make_unique<BC::BattleTopology>(true, true, std::vector<std::vector<BC::ClientId>>{{BC::ClientId(11)}});
  const BC::ClientId client = role == GOD ? BC::ClientId::Invalid : topology->FindPlayer(role);
  auto players = std::make_unique<BC::PlayerDataSet>();
  std::vector<std::unique_ptr<BC::PlayerHero>> heroes;
  heroes.push_back(std::make_unique<BC::PlayerHero>(Testing::Trusted::ContentFolder::WARDEN, int16_t(0), int16_t(1),
                                                    std::nullopt, std::nullopt, nullptr, nullptr, 1.0f));
  players->Add(PLAYER, BC::PlayerData::CreatePlayerData(std::move(heroes), "player"));
  return std::make_unique<Shared::Protocol::BattleDescription>(
      std::move(topology), role, client, Testing::Trusted::ContentFolder::MISSION_UID, BC::BattleScriptType::Basic_1x1,
      BC::MatchMakerBasketType::Common, std::move(players), 77, nullptr, true);
}

class RelayBattleLoop : public ::testing::TestWithParam<bool> {};

TEST_P(RelayBattleLoop, AFoundRelayBattleIsPlayedThroughTheLoopsBattleStates) {
  const bool onLocalServer = GetParam();
  Client::Battle::Untrusted::ExtendProtoModelsHelper::ExtendProtoModels();
  Client::Battle::Untrusted::ExtendProtoModelsHelperBP::ExtendProtoModelsBP();
  Testing::App::BattleLoopRig rig;
  ASSERT_TRUE(rig.Loaded() && rig.StartResources(true));
  Client::YALGameConfig::Data().multiThreadAsync = onLocalServer;
  // The test's relay is plain tcp, which only such a configuration takes.
  Client::YALGameConfig::Data().allowPlainMetaConnection = true;
  Testing::LogCapture log;

  Testing::TempFolder content("relay-loop");
  Testing::Trusted::ContentFolder folder;
  folder.Map.mSpawnPoints->clear();
  folder.Write(content.Root());
  std::vector<ProtocolTesting::RelayParticipant> participants;
  participants.push_back({GOD_KEY, DescriptionFor(GOD)});
  participants.push_back({PLAYER_KEY, DescriptionFor(PLAYER)});
  ProtocolTesting::RelayDouble relay("tcp|127.0.0.1:{port}", std::move(participants));
  ASSERT_TRUE(relay.Start());

  // God, headless, on a manual driver this test ticks with the loop's frames.
  Shared::Battle::Peer::FolderP2PBattleResources godFiles(content.Root());
  Peer::BattleFactory godBattles(true, nullptr);
  Shared::ThreadSafeDateTime godClock(Shared::DateTime(2026, 1, 1));
  Shared::StaticLogger logger;
  Peer::HeadlessPeerHost god(Peer::TransportLogic(relay.ClientAddress()), godClock, GOD_KEY, godFiles, godBattles,
                             logger, *Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance());
  Shared::PeriodicLogicManualDriver godDriver{Shared::DeltaTime::Zero()};
  ASSERT_TRUE(godDriver.Start(&god.RunLogic(), nullptr));

  // The application's relay nests over the content folder's files.
  Shared::Battle::Peer::FolderP2PBattleResources playerFiles(content.Root());
  CL::RelayBattleNests::Services services;
  services.Resources = &playerFiles;
  services.Seed = 5;
  CL::RelayBattleNests nests(services);
  rig.SetSyncNests(&nests);

  const auto frame = [&] {
    godClock.SetTime(godClock.Now().AddTicks(50 * Shared::SystemTimeSpan::TicksPerMillisecond));
    godDriver.Tick();
    rig.Meta().App().Loop().Frame(0.05);
    std::this_thread::yield();
  };
  const auto framesUntil = [&](const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (!done() && std::chrono::steady_clock::now() < deadline) frame();
    return done();
  };

  // The match-maker's message, as the meta server sends it.
  ArvMeta::BattleService* battles = rig.Meta().Data().BattleService();
  ASSERT_NE(battles, nullptr);
  Shared::Meta::Common::Pvp::BattleFoundRequest found;
  found.Address = relay.ClientAddress();
  found.BattleSecretKey = PLAYER_KEY;
  // The player is in the middle of a tutorial step: the step goes, or it
  // would open its lobby windows over the battle.
  rig.Windows().TutorialRunning = true;
  battles->OnBattleFound(found);
  EXPECT_EQ(rig.Machine().CurrentStateType(), CoreLoopState::BattleLoading);
  EXPECT_EQ(std::count(rig.Windows().Lines.begin(), rig.Windows().Lines.end(), "tutorial-destroy"), 1);
  ASSERT_TRUE(framesUntil([&] { return rig.Machine().CurrentStateType() == CoreLoopState::Battle; }))
      << "state " << CL::ToString(rig.Machine().CurrentStateType());
  EXPECT_EQ(nests.Made(), 1);
  ASSERT_TRUE(framesUntil([&] { return relay.FramesFrom(PLAYER) > 5; })) << "the player's frames reach the relay";
  // What the battle's view reads through the application's own nest: the
  // client battle the player's peer battle runs, and its trusted world
  // where that runs on the loop's thread.
  {
    Client::Battle::BattleStateMachine* battle = rig.Machine().BattleStateMachine();
    ASSERT_NE(battle, nullptr);
    const Peer::NestBattle shown = Peer::BattleOf(battle->Nest());
    ASSERT_NE(shown.Client, nullptr);
    EXPECT_EQ(shown.Client->UserRole(), PLAYER);
    if (onLocalServer) {
      EXPECT_NE(dynamic_cast<Peer::P2PBattleAsyncServer*>(shown.Client), nullptr);
      EXPECT_EQ(shown.World, nullptr);
    } else {
      auto* own = dynamic_cast<Peer::P2PBattleAsync*>(shown.Client);
      ASSERT_NE(own, nullptr);
      EXPECT_EQ(shown.World, &own->InProcessBattle().TrustedWorld());
    }
  }
  god.ForceComplete();
  // The finish reaches the player's battle; the player leaves the
  // after-battle window and the loop goes on.
  ASSERT_TRUE(framesUntil([&] {
    Client::Battle::BattleStateMachine* battle = rig.Machine().BattleStateMachine();
    if (battle != nullptr && battle->CurrentStateType() == Client::Battle::BattleStateType::BattleFinished &&
        rig.Views().Last != nullptr) {
      rig.Views().Last->Continue();
    }
    const CoreLoopState state = rig.Machine().CurrentStateType();
    return state != CoreLoopState::Battle && state != CoreLoopState::BattleLoading;
  })) << "the battle machine is in "
      << (rig.Machine().BattleStateMachine() != nullptr
              ? std::string(Client::Battle::ToString(rig.Machine().BattleStateMachine()->CurrentStateType()))
              : std::string("none"))
      << ", results " << relay.ResultsFrom(PLAYER) << ", god " << int(god.HowEnded()) << "\n"
      << ::testing::PrintToString(relay.Journal());
  EXPECT_EQ(relay.ResultsFrom(PLAYER), 1) << "the player's battle sent its result";
  EXPECT_EQ(god.HowEnded(), Peer::HeadlessPeerHost::Ending::Finished);
  EXPECT_NE(std::find(rig.Switches.begin(), rig.Switches.end(), "Battle"), rig.Switches.end());
  for (const auto& line : log.Formatted()) EXPECT_EQ(line.find(PLAYER_KEY), std::string::npos) << line;

  godDriver.StopAndTick();
  Client::YALGameConfig::Data().multiThreadAsync = false;
  Client::YALGameConfig::Data().allowPlainMetaConnection = false;
}

INSTANTIATE_TEST_SUITE_P(Battles, RelayBattleLoop, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           return p.param ? std::string("OnTheLocalServer") : std::string("InProcess");
                         });

// A found battle that cannot be played: the loop leaves the battle for the
// lobby, a line gives the reason the connection stopped with (the relay
// refuses an unknown key and another protocol's hash alike, in the
// handshake), and the key shows nowhere.
TEST(RelayBattleLoopBadInput, AFoundBattleThatCannotBePlayedGoesBackToTheLobbyWithItsReason) {
  Client::Battle::Untrusted::ExtendProtoModelsHelper::ExtendProtoModels();
  Client::Battle::Untrusted::ExtendProtoModelsHelperBP::ExtendProtoModelsBP();
  Testing::App::BattleLoopRig rig;
  ASSERT_TRUE(rig.Loaded() && rig.StartResources(true));
  Testing::TempFolder content("relay-bad");
  Testing::Trusted::ContentFolder folder;
  folder.Write(content.Root());
  Shared::Battle::Peer::FolderP2PBattleResources playerFiles(content.Root());
  CL::RelayBattleNests::Services services;
  services.Resources = &playerFiles;
  services.Seed = 5;
  CL::RelayBattleNests nests(services);
  rig.SetSyncNests(&nests);

  // A relay that knows only God's key; one that speaks another protocol;
  // a port nobody listens on (a listener bound and closed again).
  std::vector<ProtocolTesting::RelayParticipant> participants;
  participants.push_back({GOD_KEY, DescriptionFor(GOD)});
  ProtocolTesting::RelayDouble relay("tcp|127.0.0.1:{port}", std::move(participants));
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
  // A tls relay of a certificate the client does not trust, behind a
  // forwarder that keeps what crossed.
  std::string made;
  const auto pair = Transport::Transports::Tls::TlsServerIdentity::MakeSelfSigned({"localhost"}, {"127.0.0.1"}, 1);
  const auto stranger =
      Transport::Transports::Tls::TlsServerIdentity::FromPem(pair.CertificatePem, pair.PrivateKeyPem, made);
  ASSERT_NE(stranger, nullptr) << made;
  ProtocolTesting::ProtocolTestServer impostor("tls|tcp|127.0.0.1:{port}", true, stranger);
  impostor.Serve<BattleRelayServer::Protocol::BattleYalProtocol>(
      relay.HashTable(), [](BattleRelayServer::Protocol::BattleYalProtocol& p, auto&) {
        p.Ping.SetProcessor([](auto request) { request->Response(&Shared::ArvMeta::EmptyResponse::Instance()); });
      });
  ASSERT_TRUE(impostor.Start());
  Testing::RecordingTcpProxy impostorWire(impostor.Port());
  int32_t closedPort = 0;
  {
    Platform::Net::TcpListener probe("127.0.0.1", 0);
    probe.Start(1);
    closedPort = probe.LocalPort();
    probe.Stop();
  }
  struct Case {
    const char* name;
    std::string address;
    std::string says;  // in the lines
    bool plainAllowed = true;
  };
  const std::string stopped = "Stopped ClientProtocol[BattleYalProtocol] underlying transport with reason ";
  const Case cases[] = {
      {"an address that does not parse", "no transport here", "no relay nest for 'no transport here'"},
      {"a refused connection", "tcp|127.0.0.1:" + std::to_string(closedPort), stopped + "'{\"Source\": \"tcp\""},
      {"a key the relay does not know", relay.ClientAddress(),
       "WARN The relay knows no battle of this session key: the battle is over or was never made"},
      {"another protocol's hash", other.ClientAddress(),
       "ERROR The relay speaks another version of the battle protocol: this client cannot play there"},
      // The key would go in the clear: no connection is made at all.
      {"a plain relay the built-in configuration does not allow", relay.ClientAddress(),
       "the built-in configuration allows no plain connection", false},
      // Its handshake fails before the key is sent.
      {"a tls relay of a certificate the client does not trust",
       "tls|tcp|127.0.0.1:" + std::to_string(impostorWire.Port()), "certificate does not verify", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Client::YALGameConfig::Data().allowPlainMetaConnection = c.plainAllowed;
    Testing::LogCapture log;
    ArvMeta::BattleService* battles = rig.Meta().Data().BattleService();
    ASSERT_NE(battles, nullptr);
    Shared::Meta::Common::Pvp::BattleFoundRequest found;
    found.Address = c.address;
    found.BattleSecretKey = PLAYER_KEY;
    battles->OnBattleFound(found);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      rig.Meta().App().Loop().Frame(0.05);
      std::this_thread::yield();
      const CoreLoopState state = rig.Machine().CurrentStateType();
      if (state != CoreLoopState::Battle && state != CoreLoopState::BattleLoading) break;
    }
    EXPECT_NE(rig.Machine().CurrentStateType(), CoreLoopState::Battle);
    EXPECT_NE(rig.Machine().CurrentStateType(), CoreLoopState::BattleLoading);
    std::string errors;
    for (const auto& line : log.Formatted()) {
      EXPECT_EQ(line.find(PLAYER_KEY), std::string::npos) << line;
      errors += line + "\n";
    }
    EXPECT_NE(errors.find(c.says), std::string::npos) << errors;
  }
  Client::YALGameConfig::Data().allowPlainMetaConnection = false;
  EXPECT_GE(impostorWire.Connections(), 1);
  EXPECT_EQ(impostorWire.Seen().find(PLAYER_KEY), std::string::npos);
}

}  // namespace
