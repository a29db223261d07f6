#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "core/time/Stopwatch.h"
#include "log/LogContext.h"
#include "log/consumers/SyslogConsumer.h"
#include "log/tests/SinkTestSupport.h"
#include "platform/net/Sockets.h"
#include "platform/threading/ThreadPool.h"
#include "testing/LogCapture.h"

using LogConsumers::SyslogConsumer;
using Platform::Net::UdpSocket;
using Shared::DateTime;
using Shared::DateTimeKind;
using Shared::Log;

namespace {

const DateTime TIME = DateTime(2019, 8, 1, 10, 20, 30, 0, DateTimeKind::Utc);

struct SyslogFixture {
  SyslogFixture() : clock(TIME), pool(1, "SyslogTestPool") {
    server.Bind("127.0.0.1", 0);
    consumer = new SyslogConsumer("127.0.0.1", server.LocalPort(), clock, pool);
    context.SetLogFor(Log::Severity::DEBUG);
    context.AddConsumer(consumer, false);
  }
  void Write(Log::Severity severity, std::string_view text) {
    context.Message(SinkTest::BuildMessage(severity, text, TIME), severity);
  }
  // The datagrams sent so far: loopback delivery is done when the send
  // returns, so what has not arrived was not sent. Waits for at least one.
  std::vector<std::string> Received() {
    std::vector<std::string> out;
    char buf[65536];
    while (auto n = server.Receive(buf, sizeof(buf), out.empty() ? 5000 : 0)) out.emplace_back(buf, *n);
    return out;
  }
  // The text after "reze: ".
  static std::string TextOf(const std::string& datagram) {
    const size_t at = datagram.find("reze: ");
    return at == std::string::npos ? std::string() : datagram.substr(at + 6);
  }

  Shared::ManualTickSource clock;
  UdpSocket server;
  Platform::Threading::ThreadPool pool;
  Shared::Log::Context context;
  SyslogConsumer* consumer = nullptr;
};

}  // namespace

// The datagram head: priority (facility 16 times 8 plus the severity), the
// local time, the machine name and the application name.
TEST(SyslogConsumerTests, DatagramCarriesPriorityTimeHostAndApplication) {
  SyslogFixture f;
  ASSERT_FALSE(f.consumer->IsOptional());
  f.Write(Log::Severity::INFO, "hello");
  const auto datagrams = f.Received();
  ASSERT_EQ(datagrams.size(), 1u);
  const DateTime local = TIME.ToLocalTime();
  char stamp[32];
  static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::snprintf(stamp, sizeof(stamp), "%s %2d %02d:%02d:%02d", months[local.Month() - 1], local.Day(), local.Hour(),
                local.Minute(), local.Second());
  EXPECT_EQ(datagrams[0], "<134>" + std::string(stamp) + " " + f.consumer->MachineName() + " reze: INFO:\"hello\"");
  EXPECT_FALSE(f.consumer->MachineName().empty());
  EXPECT_EQ(f.consumer->MachineName().find(' '), std::string::npos);
}

TEST(SyslogConsumerTests, SeveritiesByName) {
  const std::vector<std::pair<std::string, int32_t>> cases = {
      {"DEBUG", 6}, {"INFO", 6}, {"WARN", 4}, {"ERROR", 3}, {"UNKNOWN", 3}, {"", 3}, {"info", 3}};
  for (const auto& [name, severity] : cases) EXPECT_EQ(SyslogConsumer::SeverityOf(name), severity) << name;
  SyslogFixture f;
  f.Write(Log::Severity::WARN, "w");
  f.Write(Log::Severity::ERROR, "e");
  f.Write(Log::Severity::DEBUG, "d");
  const auto datagrams = f.Received();
  ASSERT_EQ(datagrams.size(), 3u);
  EXPECT_EQ(datagrams[0].substr(0, 5), "<132>");
  EXPECT_EQ(datagrams[1].substr(0, 5), "<131>");
  EXPECT_EQ(datagrams[2].substr(0, 5), "<134>");
}

// Several lines go out one datagram each, numbered by a running counter;
// blank lines are skipped and pieces trimmed; long pieces are cut into
// chunks of at most 512 characters.
TEST(SyslogConsumerTests, LinesAreNumberedAndLongPiecesChunked) {
  struct Case {
    const char* name;
    Log::Severity severity;
    std::string text;
    std::vector<std::string> expected;
  };
  const std::string longLine(1100, 'x');
  const std::vector<Case> cases = {
      {"one line", Log::Severity::INFO, "single", {"INFO:\"single\""}},
      {"three lines", Log::Severity::ERROR, "a\nb\r\nc",
       {"(E0) ERROR:\"a", "(E1) ERROR:b", "(E2) ERROR:c\""}},
      {"blank lines and blanks", Log::Severity::WARN, "  one  \n\n   \n two",
       {"(W0) WARN:\"  one", "(W1) WARN:two\""}},
      {"1100 characters", Log::Severity::INFO, longLine,
       {"INFO:\"" + std::string(511, 'x'), "INFO:" + std::string(512, 'x'), "INFO:" + std::string(77, 'x') + "\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SyslogFixture f;
    f.Write(c.severity, c.text);
    std::vector<std::string> texts;
    for (const auto& d : f.Received()) texts.push_back(SyslogFixture::TextOf(d));
    EXPECT_EQ(texts, c.expected);
  }
}

// Chunks count characters, never cutting one apart.
TEST(SyslogConsumerTests, ChunksNeverSplitACharacter) {
  SyslogFixture f;
  std::string text;
  for (int i = 0; i < 600; ++i) text += "\xC3\xA9";  // 600 two-byte characters
  f.Write(Log::Severity::INFO, text);
  const auto datagrams = f.Received();
  ASSERT_EQ(datagrams.size(), 2u);
  const std::string first = SyslogFixture::TextOf(datagrams[0]);
  // "INFO:" and the quote, then 511 characters of two bytes.
  EXPECT_EQ(first.size(), 6u + 511u * 2u);
}

// A sender that cannot be made leaves the consumer disabled and logs why.
TEST(SyslogConsumerTests, NoSenderMeansDisabled) {
  Testing::LogCapture capture;
  Shared::ManualTickSource clock(TIME);
  auto* consumer = new SyslogConsumer("127.0.0.1", 0, clock);
  EXPECT_TRUE(consumer->IsOptional());
  EXPECT_TRUE(consumer->MachineName().empty());
  EXPECT_GE(capture.Count(), 1u);
  JsonFactory::IJsonObject* m = SinkTest::BuildMessage(Log::Severity::INFO, "nowhere", TIME);
  consumer->Message(Shared::Log::MessageData(m, Log::Severity::INFO));
  m->Free();
  consumer->Release();
}

// The first failed send disables the consumer at once; it leaves the
// global context later, from the pool, not inside the delivery that failed.
TEST(SyslogConsumerTests, FailedSendDisablesAtOnceAndUnregistersAfterDelivery) {
  Testing::LogCapture capture;
  Shared::ManualTickSource clock(TIME);
  int32_t port = 0;
  {
    UdpSocket gone;
    gone.Bind("127.0.0.1", 0);
    port = gone.LocalPort();
  }
  auto pool = std::make_unique<Platform::Threading::ThreadPool>(1, "SyslogFailPool");
  auto* consumer = new SyslogConsumer("127.0.0.1", port, clock, *pool);
  consumer->AddRef();  // the test's own reference
  Log::AddConsumer(consumer, false);
  // The port refuses: the first datagram brings back an ICMP error that the
  // next send reports.
  for (int i = 0; i < 20 && !consumer->IsOptional(); ++i) Log::e("nobody listens {0}", i);
  ASSERT_TRUE(consumer->IsOptional());
  bool reported = false;
  for (const auto& line : capture.Lines()) reported = reported || line.Text.find("Exception") == 0;
  EXPECT_TRUE(reported);
  pool.reset();  // runs the removal
  EXPECT_EQ(consumer->RefCount(), 1);
  Log::e("after the removal");
  consumer->Release();
}
