/*
 * Drives the client and server base transports through their life cycles with no network behind
 * them: the fakes begin or start at once, and the test delivers each connection result or failure
 * itself. A client goes through Init with a handler, then Start, then a finished connection, and
 * ends in a stop. Each client stop is observed from two sides, the owner's callback (StopLog) and
 * the handler (ClientRecorder), and the tests compare order, reason and count. Misuse such as a
 * second Start invalidates the transport for good, so new cases build new objects.
 */
#include <gtest/gtest.h>

#include <memory>

#include "net/tests/TransportTestSupport.h"
#include "net/transport/TransportBase.h"
#include "testing/LogCapture.h"

using namespace NetTesting;
using Transport::Transports::Core::AckRawClient;
using Transport::Transports::Core::AckRawServer;

namespace {

// A client whose connection the test finishes by hand.
class FakeClient final : public AckRawClient {
 public:
  FakeClient() : AckRawClient("fake") {}
  int32_t MessageMaxByteSize() const override { return 10; }
  // What BeginConnect() answers. With true the client stays in Connecting until the test calls
  // ConnectionFinished(), ConnectionFailed() or a stop; with false Start() itself fails.
  bool mBegin = true;
  int mDestroyed = 0;
  StopReasonPtr mDestroyReason;
  using AckRawClient::ConnectionFailed;
  using AckRawClient::ConnectionFinished;
  using AckRawClient::Disconnected;
  void FailNow() { Fail(StopReasons::TextFail::Make("fake", "broken")); }

 protected:
  bool BeginConnect() override { return mBegin; }
  void OnReadyToConnect() override {}
  // Counts the calls as well as keeping the reason, so that a test can tell a single teardown from
  // none or a repeated one.
  void DestroyTransport(const StopReasonPtr& reason) override {
    ++mDestroyed;
    mDestroyReason = reason;
  }
};

// The log is declared first, so it exists before the client is built and outlasts it.
struct Fixture {
  Testing::LogCapture log;
  FakeClient client;
  ClientRecorder handler;
  StopLog stops;
  // Set before any Init(), which already logs its failures; Start() below passes a null logger.
  Fixture() { client.SetLog(&Shared::Log::StaticLogger()); }
  bool Start() { return client.Start(stops.Callback(), nullptr); }
};

}  // namespace

// Stopping a client that never started succeeds quietly, with no callback. Once it has failed,
// Stop, Init and Start all refuse, and since nothing was running, DestroyTransport() is not
// called.
TEST(AckRawClientTests, StopBeforeStartAndOnAnInvalidTransport) {
  auto fHolder = std::make_unique<Fixture>();
  [[maybe_unused]] auto& f = *fHolder;
  EXPECT_TRUE(f.client.Stop(nullptr));
  EXPECT_EQ(f.stops.Count(), 0u);
  f.client.FailNow();
  EXPECT_FALSE(f.client.IsValid());
  EXPECT_FALSE(f.client.Stop(nullptr));
  EXPECT_FALSE(f.client.Init(&f.handler));
  EXPECT_FALSE(f.Start());
  EXPECT_EQ(f.client.mDestroyed, 0);
  EXPECT_TRUE(f.handler.Events().empty());
}

// The second Start() does more than return false: it fails the transport, which stops the attempt
// already under way. The owner gets the TextFail itself, not wrapped in another reason.
TEST(AckRawClientTests, StartTwiceFailsAndStopsWithTheTextFail) {
  auto fHolder = std::make_unique<Fixture>();
  [[maybe_unused]] auto& f = *fHolder;
  ASSERT_TRUE(f.client.Init(&f.handler));
  ASSERT_TRUE(f.Start());
  EXPECT_FALSE(f.Start());
  EXPECT_FALSE(f.client.IsValid());
  ASSERT_EQ(f.stops.Count(), 1u);
  auto* fail = dynamic_cast<const StopReasons::TextFail*>(f.stops.mReasons[0].get());
  ASSERT_NE(fail, nullptr);
  EXPECT_EQ(fail->Text(), "Started more than once");
  EXPECT_EQ(fail->Source(), "fake");
  EXPECT_EQ(f.handler.Events(), (std::vector<std::string>{"stopped"}));  // connecting: no disconnect
  const auto lines = f.log.Formatted();
  ASSERT_FALSE(lines.empty());
  // The error has to be the first captured line, so Init() and the successful Start() must not put
  // one before it.
  EXPECT_NE(lines[0].find("ERROR [Start()]: "), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("Started more than once"), std::string::npos);
}

// A late Init() is fatal to the running client too. The state reads Connecting because
// BeginConnect() returned true and nobody has finished the connection.
TEST(AckRawClientTests, InitAfterStartNamesTheStateAndTheFlag) {
  auto fHolder = std::make_unique<Fixture>();
  [[maybe_unused]] auto& f = *fHolder;
  ASSERT_TRUE(f.client.Init(&f.handler));
  ASSERT_TRUE(f.Start());
  EXPECT_FALSE(f.client.Init(&f.handler));
  ASSERT_EQ(f.stops.Count(), 1u);
  auto* fail = dynamic_cast<const StopReasons::TextFail*>(f.stops.mReasons[0].get());
  ASSERT_NE(fail, nullptr);
  EXPECT_EQ(fail->Text(), "Wrong transport state (state=Connecting, started=True)");
}

TEST(AckRawClientTests, StopReasonsAndHandlerEventsByState) {
  struct Case {
    const char* name;
    bool connect;
    int stopKind;  // 0 Stop(reason), 1 Stop(), 2 Fail
    // "disconnected" is expected only where "connected" came first; a client stopped while
    // connecting reports just "stopped".
    std::vector<std::string> events;
    // Stop(reason) arrives as Induced around the given cause, Disconnected() as Unknown, and
    // Fail() as its own TextFail. The first row, for example, connects, stops with "bye" and
    // expects Induced.
    std::string reportedType;
  } cases[] = {
      {"connected, induced", true, 0, {"connected", "disconnected", "stopped"}, "Induced"},
      {"connected, unknown", true, 1, {"connected", "disconnected", "stopped"}, "Unknown"},
      {"connected, fail", true, 2, {"connected", "disconnected", "stopped"}, "TextFail"},
      {"connecting, induced", false, 0, {"stopped"}, "Induced"},
      {"connecting, unknown", false, 1, {"stopped"}, "Unknown"},
  };
  for (const Case& c : cases) {
    auto fHolder = std::make_unique<Fixture>();
    [[maybe_unused]] auto& f = *fHolder;
    ASSERT_TRUE(f.client.Init(&f.handler));
    ASSERT_TRUE(f.Start()) << c.name;
    // Without this step the client is still Connecting when the stop comes.
    if (c.connect) {
      std::vector<uint8_t> response = Bytes("ok");
      f.client.ConnectionFinished(nullptr, ByteArraySegment(response));
      EXPECT_EQ(f.handler.mAckResponse, "ok");
    }
    const auto cause = MakeReason<StopReasons::UserIntention>("client-protocol", "bye");
    if (c.stopKind == 0) f.client.Stop(cause);
    if (c.stopKind == 1) f.client.Disconnected();
    if (c.stopKind == 2) f.client.FailNow();
    EXPECT_EQ(f.handler.Events(), c.events) << c.name;
    ASSERT_EQ(f.stops.Count(), 1u) << c.name;
    EXPECT_EQ(f.stops.mReasons[0]->Type(), c.reportedType) << c.name;
    // Compares pointers: the handler and the owner must be given the same reason object, not two
    // equal ones.
    EXPECT_EQ(f.handler.mStopReason, f.stops.mReasons[0]) << c.name;
    if (c.stopKind == 0) {
      // The cast to a reference throws on a wrong type, so a mismatch fails the test instead of
      // reading a null pointer.
      EXPECT_EQ(dynamic_cast<const StopReasons::Induced&>(*f.stops.mReasons[0]).Cause(), cause);
    }
    EXPECT_EQ(f.client.mDestroyed, 1) << c.name;
    EXPECT_EQ(f.client.CurrentState(), AckRawClient::State::Disconnected);
    // Late completions stop again, which finds nothing to do.
    f.client.ConnectionFinished(nullptr, ByteArraySegment());
    EXPECT_EQ(f.stops.Count(), 1u);
    EXPECT_EQ(f.handler.Events().size(), c.events.size());
  }
}

// Each block takes a fresh fixture, because a failure leaves its client invalid and would spoil
// the next case.
TEST(AckRawClientTests, FailuresOfTheSetUpAndTheStart) {
  {
    auto fHolder = std::make_unique<Fixture>();
    [[maybe_unused]] auto& f = *fHolder;
    EXPECT_FALSE(f.client.Init(nullptr));
    EXPECT_FALSE(f.client.IsValid());
    // at(0) throws when nothing was logged, which fails the test cleanly.
    EXPECT_NE(f.log.Texts().at(0).find("handler is null"), std::string::npos);
  }
  {
    auto fHolder = std::make_unique<Fixture>();
    [[maybe_unused]] auto& f = *fHolder;
    EXPECT_FALSE(f.Start());
    const auto texts = f.log.Texts();
    ASSERT_EQ(texts.size(), 2u);  // TryStart's line, then Start's
    EXPECT_NE(texts[0].find("Transport is not initialized"), std::string::npos);
    EXPECT_NE(texts[1].find("Failed to start"), std::string::npos);
    // A Start() refused for want of Init() never calls the callback it was handed.
    EXPECT_EQ(f.stops.Count(), 0u);
  }
  {
    auto fHolder = std::make_unique<Fixture>();
    [[maybe_unused]] auto& f = *fHolder;
    f.client.mBegin = false;
    ASSERT_TRUE(f.client.Init(&f.handler));
    EXPECT_FALSE(f.Start());
    EXPECT_NE(f.log.Texts().at(0).find("Transport implementation failed to begin connection process"),
              std::string::npos);
  }
  {
    auto fHolder = std::make_unique<Fixture>();
    [[maybe_unused]] auto& f = *fHolder;
    ASSERT_TRUE(f.client.Init(&f.handler));
    ASSERT_TRUE(f.Start());
    // A connection that fails while pending ends as a stop with a TextFail, so the owner hears of
    // it although Start() had returned true.
    f.client.ConnectionFailed();
    ASSERT_EQ(f.stops.Count(), 1u);
    EXPECT_EQ(dynamic_cast<const StopReasons::TextFail&>(*f.stops.mReasons[0]).Text(), "Connection failed");
    EXPECT_FALSE(f.client.IsValid());
  }
}

// The exception must not escape Stop() or cut it short: the client still ends up not started. It
// also stays valid, since an ordinary stop, unlike a failure, does not invalidate it.
TEST(AckRawClientTests, ExceptionsOfTheStopCallbackAreLoggedAndTheStopGoesOn) {
  auto fHolder = std::make_unique<Fixture>();
  [[maybe_unused]] auto& f = *fHolder;
  ASSERT_TRUE(f.client.Init(&f.handler));
  ASSERT_TRUE(f.client.Start([](const StopReasonPtr&) { throw std::runtime_error("owner broke"); }, nullptr));
  EXPECT_TRUE(f.client.Stop(nullptr));
  EXPECT_FALSE(f.client.IsStarted());
  EXPECT_TRUE(f.client.IsValid());
  bool logged = false;
  // Searches all the lines, as the position of the exception's text among them is not fixed.
  for (const auto& t : f.log.Texts()) logged = logged || t.find("owner broke") != std::string::npos;
  EXPECT_TRUE(logged);
}

namespace {
class FakeServer final : public AckRawServer {
 public:
  FakeServer() : AckRawServer("fakesrv") {}
  int32_t MessageMaxByteSize() const override { return 1; }
  using AckRawServer::TryConnectNewClient;

 protected:
  // Nothing listens; the tests play the incoming client by calling TryConnectNewClient() directly.
  bool TryStart() override { return true; }
  void OnStopped(const StopReasonPtr&) override {}
};
}  // namespace

TEST(AckRawServerTests, InitRulesAndAcknowledgement) {
  auto logHolder = std::make_unique<Testing::LogCapture>();
  [[maybe_unused]] auto& log = *logHolder;
  {
    auto serverHolder = std::make_unique<FakeServer>();
    [[maybe_unused]] auto& server = *serverHolder;
    server.SetLog(&Shared::Log::StaticLogger());
    auto ackHolder = std::make_unique<Acknowledger>();
    [[maybe_unused]] auto& ack = *ackHolder;
    // A client arriving before the start is not merely turned away: it invalidates the server.
    EXPECT_EQ(server.TryConnectNewClient(ByteArraySegment()), nullptr);  // not started
    EXPECT_FALSE(server.IsValid());
  }
  {
    auto serverHolder = std::make_unique<FakeServer>();
    [[maybe_unused]] auto& server = *serverHolder;
    EXPECT_FALSE(server.Init(nullptr));
    EXPECT_FALSE(server.IsValid());
  }
  auto serverHolder = std::make_unique<FakeServer>();
  [[maybe_unused]] auto& server = *serverHolder;
  server.SetLog(&Shared::Log::StaticLogger());
  auto ackHolder = std::make_unique<Acknowledger>();
  [[maybe_unused]] auto& ack = *ackHolder;
  ASSERT_TRUE(server.Init(&ack));
  ASSERT_TRUE(server.Start(nullptr, nullptr));
  std::vector<uint8_t> data = Bytes("hello");
  auto handler = server.TryConnectNewClient(ByteArraySegment(data));
  ASSERT_NE(handler, nullptr);
  // The connecting client's bytes reach the acknowledger unchanged, and its handler is what the
  // call returns.
  EXPECT_EQ(ack.AckData(), (std::vector<std::string>{"hello"}));
  // A refusal by the acknowledger also gives nullptr, but it is a normal outcome and the server
  // stays valid, unlike the early client above.
  ack.mAccept = false;
  EXPECT_EQ(server.TryConnectNewClient(ByteArraySegment(data)), nullptr);
  EXPECT_TRUE(server.IsValid());
  EXPECT_FALSE(server.Init(&ack));
  // Takes the last line, so nothing that logs may come between the failed Init() and this read.
  // The server's message names an initialized flag where the client's names its state.
  const std::string fail = log.Texts().back();
  EXPECT_NE(fail.find("Wrong transport state (initialized=True, started=True)"), std::string::npos);
}
