#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "core/Exceptions.h"
#include "core/logic/PeriodicLogicThreadedDriver.h"
#include "log/LogContext.h"
#include "log/consumers/LogStashTcpConsumer.h"
#include "log/tests/SinkTestSupport.h"
#include "platform/net/Sockets.h"
#include "platform/threading/ThreadPool.h"
#include "testing/LogCapture.h"

using LogConsumers::LogStashTcpConsumer;
using Platform::Net::TcpListener;
using Platform::Net::TcpStream;
using Platform::Threading::ThreadPool;
using Shared::DateTime;
using Shared::DateTimeKind;
using Shared::Log;
using SinkTest::ManualRunner;

namespace {

const DateTime NOON = DateTime(2021, 3, 4, 12, 0, 0, 0, DateTimeKind::Utc);

// A consumer with a manual runner, a pool of its own and a context that
// holds its reference; the server is a loopback listener the test owns.
struct StashFixture {
  StashFixture() : listener("127.0.0.1", 0), pool(2, "StashTestPool") { listener.Bind(); }
  ~StashFixture() { Shutdown(); }

  void Make(int32_t reconnectDelayMs, const std::string& host = "127.0.0.1") {
    consumer = new LogStashTcpConsumer(host, listener.LocalPort(), runner, reconnectDelayMs, pool);
    context.SetLogFor(Log::Severity::DEBUG);
    context.AddConsumer(consumer, false);
  }
  void Write(std::string_view text) {
    context.Message(SinkTest::BuildMessage(Log::Severity::INFO, text, NOON), Log::Severity::INFO);
  }
  std::unique_ptr<TcpStream> Accept() { return listener.AcceptTcpClient(10000); }
  // The context lets go of the consumer; its connection ends at the next
  // tick of its driver, and the consumer is gone once the pool has run what
  // that queued.
  void Shutdown() {
    if (done) return;
    done = true;
    context.Destroy();
    runner.TickLatest();
    SinkTest::WaitUntil([this] { return LogStashTcpConsumer::LiveCount() == liveBefore; });
  }

  int32_t liveBefore = LogStashTcpConsumer::LiveCount();
  TcpListener listener;
  ManualRunner runner;
  ThreadPool pool;
  Shared::Log::Context context;
  LogStashTcpConsumer* consumer = nullptr;
  bool done = false;
};

std::vector<nlohmann::json> Parse(const std::string& text) {
  std::vector<nlohmann::json> out;
  for (const std::string& line : SinkTest::Lines(text)) out.push_back(nlohmann::json::parse(line));
  return out;
}

}  // namespace

// One JSON object and a line feed per message, in queue order; a line
// break inside a message is escaped and keeps it on one line.
TEST(LogStashTcpConsumerTests, EachMessageArrivesAsOneJsonLine) {
  StashFixture f;
  f.listener.Start(4);
  f.Make(60000);
  auto server = f.Accept();
  ASSERT_TRUE(server);
  ASSERT_EQ(f.runner.Started(), 1);
  f.Write("first");
  f.Write("second\nline");
  f.Write("\xE2\x82\xAC third");
  ASSERT_TRUE(f.runner.TickLatest());
  const std::string text = SinkTest::ReadLines(*server, 3);
  ASSERT_EQ(SinkTest::Lines(text).size(), 3u) << text;
  const auto messages = Parse(text);
  EXPECT_EQ(messages[0]["msg"], "first");
  EXPECT_EQ(messages[1]["msg"], "second\nline");
  EXPECT_EQ(messages[2]["msg"], "\xE2\x82\xAC third");
  EXPECT_EQ(messages[0]["severity"], "INFO");
  EXPECT_EQ(messages[0]["time"], "2021-03-04 12:00:00,000");
}

// While paused the queue fills and nothing is sent; unpaused, the next tick
// sends what waited.
TEST(LogStashTcpConsumerTests, PausedSendsNothingUntilResumed) {
  StashFixture f;
  f.listener.Start(4);
  f.Make(60000);
  auto server = f.Accept();
  ASSERT_TRUE(server);
  f.consumer->SetPaused(true);
  EXPECT_TRUE(f.consumer->Paused());
  f.Write("held back");
  f.runner.TickLatest();
  char byte;
  // Loopback delivery is done when the send returns: nothing sent is nothing waiting.
  EXPECT_FALSE(server->Receive(&byte, 1, 0).has_value());
  f.consumer->SetPaused(false);
  f.runner.TickLatest();
  const auto messages = Parse(SinkTest::ReadLines(*server, 1));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0]["msg"], "held back");
}

// With the server down, the consumer keeps trying after each delay; what is
// logged meanwhile arrives in order once a connection succeeds.
TEST(LogStashTcpConsumerTests, ReconnectsAfterTheDelayAndSendsWhatWaited) {
  Testing::LogCapture capture;
  StashFixture f;
  f.Make(5);  // the port is bound but not listening: connects are refused
  EXPECT_GE(f.runner.Runs(), 1);  // at once; a slow machine may already have retried
  EXPECT_EQ(f.runner.Started(), 0);
  ASSERT_TRUE(f.runner.WaitForRuns(3)) << "no retries";
  for (int i = 0; i < 5; ++i) f.Write("queued " + std::to_string(i));
  f.listener.Start(4);
  ASSERT_TRUE(f.runner.WaitForStarted(1));
  auto server = f.Accept();
  ASSERT_TRUE(server);
  f.Write("after connecting");
  ASSERT_TRUE(f.runner.TickLatest());
  const auto messages = Parse(SinkTest::ReadLines(*server, 6));
  std::vector<std::string> texts;
  for (const auto& m : messages) {
    const std::string msg = m["msg"];
    if (msg.rfind("Exception", 0) != 0) texts.push_back(msg);  // the failed connects, logged meanwhile
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"queued 0", "queued 1", "queued 2", "queued 3", "queued 4",
                                             "after connecting"}));
  bool refusedLogged = false;
  for (const auto& line : capture.Lines()) refusedLogged = refusedLogged || line.Text.find("refused") != std::string::npos;
  EXPECT_TRUE(refusedLogged);
}

// A lost connection ends in a new one; messages logged after it arrive on
// the new connection.
TEST(LogStashTcpConsumerTests, LostConnectionIsReplaced) {
  StashFixture f;
  f.listener.Start(4);
  f.Make(5);
  auto first = f.Accept();
  ASSERT_TRUE(first);
  first->Close();
  // The peer's close shows at the second send at the latest.
  for (int i = 0; i < 20 && f.runner.Started() == 1; ++i) {
    f.Write("into the void " + std::to_string(i));
    if (!f.runner.TickLatest()) break;
  }
  ASSERT_TRUE(f.runner.WaitForStarted(2));
  auto second = f.Accept();
  ASSERT_TRUE(second);
  f.Write("on the new connection");
  ASSERT_TRUE(f.runner.TickLatest());
  const auto messages = Parse(SinkTest::ReadLines(*second, 1));
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back()["msg"], "on the new connection");
}

// A release while a reconnection waits cancels it: nothing connects, and
// the pool has no wait left.
TEST(LogStashTcpConsumerTests, ReleaseDuringAPendingReconnectConnectsNothing) {
  StashFixture f;
  f.Make(60000);
  EXPECT_EQ(f.runner.Runs(), 1);
  EXPECT_EQ(f.pool.ArmedWaits(), 1);
  f.Shutdown();
  EXPECT_EQ(f.pool.ArmedWaits(), 0);
  EXPECT_EQ(f.runner.Runs(), 1);
  EXPECT_EQ(LogStashTcpConsumer::LiveCount(), f.liveBefore);
}

// The pool shutting down (the process ending) while a reconnection waits:
// the wait ends at once and connects nothing, so the exit is not held up.
TEST(LogStashTcpConsumerTests, PoolShutdownDuringAPendingReconnectConnectsNothing) {
  StashFixture f;
  f.Make(60000);
  EXPECT_EQ(f.runner.Runs(), 1);
  EXPECT_EQ(f.pool.ArmedWaits(), 1);
  EXPECT_TRUE(f.pool.Shutdown());
  EXPECT_EQ(f.pool.ArmedWaits(), 0);
  EXPECT_EQ(f.runner.Runs(), 1);
  f.Shutdown();
  EXPECT_EQ(LogStashTcpConsumer::LiveCount(), f.liveBefore);
}

// Names are looked up when connecting, never in the constructor: a name that
// does not resolve is logged and retried like a refused connect.
TEST(LogStashTcpConsumerTests, HostNamesResolveWhenConnecting) {
  {
    StashFixture f;
    f.listener.Start(4);
    f.Make(60000, "localhost");
    auto server = f.Accept();
    ASSERT_TRUE(server);
    f.Write("by name");
    ASSERT_TRUE(f.runner.TickLatest());
    EXPECT_EQ(Parse(SinkTest::ReadLines(*server, 1)).at(0)["msg"], "by name");
  }
  {
    Testing::LogCapture capture;
    StashFixture f;
    EXPECT_NO_THROW(f.Make(60000, ""));
    EXPECT_EQ(f.runner.Started(), 0);
    EXPECT_EQ(f.pool.ArmedWaits(), 1);
    EXPECT_GE(capture.Count(), 1u);
  }
}

TEST(LogStashTcpConsumerTests, PortOutOfRangeIsRefused) {
  ManualRunner runner;
  for (const int32_t port : {0, -1, 65536}) {
    EXPECT_THROW(new LogStashTcpConsumer("127.0.0.1", port, runner), Shared::ArgumentOutOfRangeException) << port;
  }
  EXPECT_EQ(runner.Runs(), 0);
}

// On the client's real runner (a thread per connection, 100 ms ticks):
// messages from several threads arrive whole.
TEST(LogStashTcpConsumerTests, ThreadedConnectionDeliversFromManyThreads) {
  const int32_t liveBefore = LogStashTcpConsumer::LiveCount();
  TcpListener listener("127.0.0.1", 0);
  listener.Start(4);
  Shared::PeriodicLogicThreadedRunner runner(&Shared::FrontLogger());
  auto* consumer = new LogStashTcpConsumer("127.0.0.1", listener.LocalPort(), runner);
  auto server = listener.AcceptTcpClient(10000);
  ASSERT_TRUE(server);
  constexpr int THREADS = 4;
  constexpr int MESSAGES = 25;
  std::vector<std::thread> writers;
  for (int t = 0; t < THREADS; ++t) {
    writers.emplace_back([consumer, t] {
      for (int i = 0; i < MESSAGES; ++i) {
        JsonFactory::IJsonObject* m = SinkTest::BuildMessage(
            Log::Severity::INFO, "w" + std::to_string(t) + " m" + std::to_string(i), NOON);
        consumer->Message(Shared::Log::MessageData(m, Log::Severity::INFO));
        m->Free();
      }
    });
  }
  for (auto& w : writers) w.join();
  const auto messages = Parse(SinkTest::ReadLines(*server, THREADS * MESSAGES));
  EXPECT_EQ(messages.size(), size_t(THREADS * MESSAGES));
  consumer->Release();
  EXPECT_TRUE(SinkTest::WaitUntil([&] { return LogStashTcpConsumer::LiveCount() == liveBefore; }));
}
