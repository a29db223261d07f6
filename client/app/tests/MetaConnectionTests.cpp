// The meta connection against the meta server double over loopback TCP: the
// handshake with the session key and the protocol hash, the five states and
// their callback, one protocol tick per fixed engine step, the host object
// kept for the next connection, refused keys, another hash, a dropped
// connection, a cut frame, and no key in any log line. The double and the
// transports run threads of their own.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "client/app/network/MetaProtocol.h"
#include "testing/LogCapture.h"
#include "testing/app/MetaRig.h"
#include "testing/app/MetaServerDouble.h"

namespace {

using Client::Network::MetaProtocol;
using Client::Network::PeriodicLogicFrameDriverHost;
using State = Meta2ClientProtocol::ClientToMetaServerProtocol::State;
using Testing::App::MetaRig;
using Testing::App::MetaServerDouble;

struct StateLog {
  std::vector<State> States;
  MetaProtocol::StateCallback Callback() {
    return [this](State s) { States.push_back(s); };
  }
  bool Saw(State s) const { return std::find(States.begin(), States.end(), s) != States.end(); }
};

bool HasLine(const Testing::LogCapture& log, const std::string& part) {
  for (const std::string& line : log.Formatted()) {
    if (line.find(part) != std::string::npos) return true;
  }
  return false;
}

struct ChainCase {
  const char* Chain;
};

class MetaConnectionOverChains : public ::testing::TestWithParam<ChainCase> {};

TEST_P(MetaConnectionOverChains, AKeyTheServerIssuedConnectsAndThePlayerEnters) {
  StateLog states;
  Testing::LogCapture log;
  MetaRig rig;
  MetaServerDouble server(MetaServerDouble::Options{GetParam().Chain, false});
  ASSERT_TRUE(server.Start());
  const std::string key = server.IssueKey();
  ASSERT_TRUE(MetaProtocol::Connect(server.ClientAddress(), key, states.Callback()));
  ASSERT_NE(PeriodicLogicFrameDriverHost::Instance(), nullptr);
  EXPECT_EQ(PeriodicLogicFrameDriverHost::Instance()->Name(), "ProtocolNest");
  EXPECT_FALSE(MetaProtocol::IsConnected());
  ASSERT_TRUE(rig.PumpUntil([&] { return states.Saw(State::Connected); }));
  EXPECT_TRUE(MetaProtocol::IsConnected());
  ASSERT_NE(MetaProtocol::Protocol(), nullptr);
  ASSERT_TRUE(server.WaitConnected(0));
  ASSERT_TRUE(server.EnterPlayer(0));
  ASSERT_TRUE(rig.PumpUntil([&] { return states.Saw(State::Active); }));
  EXPECT_TRUE(MetaProtocol::IsConnected());
  EXPECT_EQ(states.States, (std::vector<State>{State::Connected, State::Active}));
  // A second enter is refused with the first warning and no callback.
  ASSERT_TRUE(server.EnterPlayer(0));
  ASSERT_TRUE(rig.PumpUntil([&] { return HasLine(log, "Invalid SetState_A(). Old value = Active, new value = Active"); }));
  EXPECT_EQ(states.States.size(), 2u);
  MetaProtocol::Shutdown();
  EXPECT_EQ(states.States.back(), State::Stopped);
  EXPECT_FALSE(MetaProtocol::IsConnected());
  EXPECT_EQ(MetaProtocol::Protocol(), nullptr);
  server.Stop();
  for (const std::string& line : log.Formatted()) {
    EXPECT_EQ(line.find(key), std::string::npos) << line;
  }
  for (const std::string& line : server.Journal()) {
    EXPECT_EQ(line.find(key), std::string::npos) << line;
  }
}

INSTANTIATE_TEST_SUITE_P(Chains, MetaConnectionOverChains,
                         ::testing::Values(ChainCase{"tcp"}, ChainCase{"zip|reconnectable|30:tcp"}));

TEST(MetaConnection, TheHandshakeDataIsTheKeysUtf8AndOneTickRunsPerFixedStep) {
  MetaRig rig;
  MetaServerDouble server;
  ASSERT_TRUE(server.Start());
  const std::string key = server.IssueKey();
  ASSERT_TRUE(MetaProtocol::Connect(server.ClientAddress(), key, {}));
  const Transport::AckBytes ack = MetaProtocol::Instance()->GetAckData();
  ASSERT_TRUE(ack.has_value());
  EXPECT_EQ(std::string(ack->begin(), ack->end()), key);
  // Without a callback the states still change.
  ASSERT_TRUE(rig.PumpUntil([] { return MetaProtocol::IsConnected(); }));
  // A paused loop runs no fixed step, so no tick: a held answer arrives only
  // once frames run again.
  server.ScriptHeld("GetServerTime");
  bool answered = false;
  Shared::ArvMeta::ServerTimeRequest request;
  MetaProtocol::Protocol()->GetServerTime.Request(
      request, [&](NewProtocol::IRequestSuccess<Shared::Protocol::ObjectValueLong>&) { answered = true; },
      [](NewProtocol::IRequestFail&) {});
  ASSERT_TRUE(rig.PumpUntil([&] { return server.HeldCount("GetServerTime") == 1; }));
  EXPECT_EQ(server.ReleaseHeld("GetServerTime"), 1u);
  rig.App().Loop().SetPaused(true);
  ASSERT_TRUE(server.Changes().WaitFor([&] {
    for (const std::string& line : server.Journal()) {
      if (line == "request GetServerTime") return true;
    }
    return false;
  }));
  for (int i = 0; i < 50; ++i) rig.App().Loop().Frame(0.02);
  EXPECT_FALSE(answered) << "no fixed step ran, so nothing was handled";
  rig.App().Loop().SetPaused(false);
  EXPECT_TRUE(rig.PumpUntil([&] { return answered; }));
}

TEST(MetaConnection, AKeyTheServerDidNotIssueIsRefused) {
  StateLog states;
  MetaRig rig;
  MetaServerDouble server;
  ASSERT_TRUE(server.Start());
  server.IssueKey();
  ASSERT_TRUE(MetaProtocol::Connect(server.ClientAddress(), "not-a-key-of-ours", states.Callback()));
  ASSERT_TRUE(rig.PumpUntil([&] { return server.RefusedConnections() >= 1; }));
  rig.Pump(20);
  EXPECT_FALSE(states.Saw(State::Connected));
  EXPECT_FALSE(MetaProtocol::IsConnected());
  EXPECT_EQ(server.SessionCount(), 0u);
}

TEST(MetaConnection, AnotherProtocolHashEndsInProtocolMismatchWithoutStopped) {
  StateLog states;
  Testing::LogCapture log;
  MetaRig rig;
  MetaServerDouble server(MetaServerDouble::Options{"tcp", true});
  ASSERT_TRUE(server.Start());
  ASSERT_TRUE(MetaProtocol::Connect(server.ClientAddress(), server.IssueKey(), states.Callback()));
  ASSERT_TRUE(rig.PumpUntil([&] { return states.Saw(State::ProtocolMismatch); }));
  EXPECT_TRUE(HasLine(log, "Wrong protocol hash. Expected '"));
  EXPECT_TRUE(HasLine(log, "Invalid SetState_B(). Old value = Constructed, new value = ProtocolMismatch"));
  EXPECT_FALSE(MetaProtocol::IsConnected());
  // The protocol then stops; the state stays final and the callback sees no Stopped.
  ASSERT_TRUE(rig.PumpUntil([&] { return HasLine(log, "Meta protocol stopped with reason"); }));
  MetaProtocol::Shutdown();
  EXPECT_EQ(states.States, (std::vector<State>{State::ProtocolMismatch}));
}

TEST(MetaConnection, ASecondConnectStopsTheFirstAndReusesTheHost) {
  StateLog first;
  StateLog second;
  Testing::LogCapture log;
  MetaRig rig;
  MetaServerDouble server;
  ASSERT_TRUE(server.Start());
  ASSERT_TRUE(MetaProtocol::Connect(server.ClientAddress(), server.IssueKey(), first.Callback()));
  ASSERT_TRUE(rig.PumpUntil([&] { return first.Saw(State::Connected); }));
  PeriodicLogicFrameDriverHost* host = PeriodicLogicFrameDriverHost::Instance();
  ASSERT_NE(host, nullptr);
  const size_t behaviours = rig.App().Loop().BehaviourCount();
  ASSERT_TRUE(MetaProtocol::Connect(server.ClientAddress(), server.IssueKey(), second.Callback()));
  // The old protocol stopped before the new one existed.
  EXPECT_EQ(first.States.back(), State::Stopped);
  EXPECT_TRUE(HasLine(log, "Disconnect by user logic"));
  EXPECT_EQ(PeriodicLogicFrameDriverHost::Instance(), host);
  EXPECT_EQ(rig.App().Loop().BehaviourCount(), behaviours);
  ASSERT_TRUE(rig.PumpUntil([&] { return second.Saw(State::Connected); }));
  EXPECT_EQ(server.SessionCount(), 2u);
  // An address no transport serves leaves no connection behind.
  EXPECT_FALSE(MetaProtocol::Connect("nosuchtransport|127.0.0.1:1", "k", {}));
  EXPECT_TRUE(second.Saw(State::Stopped));
  EXPECT_FALSE(MetaProtocol::IsConnected());
  EXPECT_EQ(MetaProtocol::Protocol(), nullptr);
  EXPECT_EQ(MetaProtocol::Instance(), nullptr);
  EXPECT_TRUE(HasLine(log, "Can't construct client from address: nosuchtransport|127.0.0.1:1"));
}

TEST(MetaConnection, ADroppedConnectionOrACloseEndsInStopped) {
  StateLog states;
  StateLog again;
  MetaRig rig;
  MetaServerDouble server;
  ASSERT_TRUE(server.Start());
  ASSERT_TRUE(MetaProtocol::Connect(server.ClientAddress(), server.IssueKey(), states.Callback()));
  ASSERT_TRUE(rig.PumpUntil([&] { return states.Saw(State::Connected); }));
  ASSERT_TRUE(server.WaitConnected(0));
  ASSERT_TRUE(server.DropConnection(0));
  ASSERT_TRUE(rig.PumpUntil([&] { return states.Saw(State::Stopped); }));
  EXPECT_FALSE(MetaProtocol::IsConnected());
  // The server closes the next one with a reason; no client code handles the
  // message, the connection ends all the same when the server lets it go.
  ASSERT_TRUE(MetaProtocol::Connect(server.ClientAddress(), server.IssueKey(), again.Callback()));
  ASSERT_TRUE(rig.PumpUntil([&] { return again.Saw(State::Connected); }));
  ASSERT_TRUE(server.WaitConnected(1));
  ASSERT_TRUE(server.CloseConnection(1, Shared::Protocol::CloseConnectionReason::ServerShutdown, "maintenance"));
  ASSERT_TRUE(server.DropConnection(1));
  ASSERT_TRUE(rig.PumpUntil([&] { return again.Saw(State::Stopped); }));
}

TEST(MetaConnection, ACutFrameStopsTheConnectionWithAClearError) {
  StateLog states;
  Testing::LogCapture log;
  MetaRig rig;
  MetaServerDouble server;
  ASSERT_TRUE(server.Start());
  ASSERT_TRUE(MetaProtocol::Connect(server.ClientAddress(), server.IssueKey(), states.Callback()));
  ASSERT_TRUE(rig.PumpUntil([&] { return states.Saw(State::Connected); }));
  ASSERT_TRUE(server.WaitConnected(0));
  // A push nobody takes is not read; one that a handler takes is.
  bool delivered = false;
  MetaProtocol::Protocol()->ItemsUpdated.SetProcessor([&](std::unique_ptr<Shared::ArvMeta::Items::ItemsUpdate>) { delivered = true; });
  ASSERT_TRUE(server.SendCutFrame(0));
  ASSERT_TRUE(rig.PumpUntil([&] { return states.Saw(State::Stopped); }));
  EXPECT_TRUE(HasLine(log, "Meta protocol stopped with reason"));
  EXPECT_FALSE(delivered);
}

}  // namespace
