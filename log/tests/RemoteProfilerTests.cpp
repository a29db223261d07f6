#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "core/Exceptions.h"
#include "core/time/Stopwatch.h"
#include "log/profiler/RemoteProfiler.h"
#include "platform/net/Sockets.h"
#include "testing/LogCapture.h"

using Platform::Net::TcpStream;
using RemoteProfiler::EventHistory;
using RemoteProfiler::EventType;
using RemoteProfiler::Manager;
using RemoteProfiler::ProtocolMessage;
using Shared::DateTime;
using Shared::DateTimeKind;

namespace {

const DateTime START = DateTime(2022, 5, 6, 7, 0, 0, 0, DateTimeKind::Utc);

DateTime At(int64_t ms) { return START.AddTicks(ms * Shared::SystemTimeSpan::TicksPerMillisecond); }

// The manager's static state from scratch, on a clock the test moves.
struct ProfilerFixture {
  ProfilerFixture() : clock(START) {
    Manager::Reset();
    Manager::SetClock(&clock);
  }
  ~ProfilerFixture() { Manager::Reset(); }

  // Moves past the half-second rate limit and runs a pass.
  void Pass(int64_t ms = 600) {
    clock.AdvanceMilliseconds(ms);
    Manager::Service();
  }
  std::unique_ptr<TcpStream> Viewer() { return TcpStream::Connect("127.0.0.1", Manager::ListeningPort()); }

  Shared::ManualTickSource clock;
};

// Frames a viewer has received so far: each 3-byte big-endian length and
// its body. Waits for at least one frame.
std::vector<ProtocolMessage> Frames(TcpStream& viewer, size_t atLeast = 1) {
  std::vector<uint8_t> bytes;
  std::vector<ProtocolMessage> out;
  uint8_t buf[65536];
  while (true) {
    size_t pos = 0;
    out.clear();
    while (bytes.size() - pos >= 3) {
      const size_t length = (size_t(bytes[pos]) << 16) | (size_t(bytes[pos + 1]) << 8) | bytes[pos + 2];
      if (bytes.size() - pos - 3 < length) break;
      out.emplace_back(std::span<const uint8_t>(bytes.data() + pos + 3, length));
      pos += 3 + length;
    }
    if (out.size() >= atLeast && pos == bytes.size()) {
      // Everything sent has arrived once the send returned (loopback).
      const auto more = viewer.Receive(buf, sizeof(buf), 0);
      if (!more || *more == 0) return out;
      bytes.insert(bytes.end(), buf, buf + *more);
      continue;
    }
    const auto n = viewer.Receive(buf, sizeof(buf), 5000);
    if (!n || *n == 0) return out;
    bytes.insert(bytes.end(), buf, buf + *n);
  }
}

bool NothingWaiting(TcpStream& viewer) {
  uint8_t byte;
  return !viewer.Receive(&byte, 1, 0).has_value();
}

}  // namespace

// Posts closer than 10 ms to the first of a sample merge into it (a time
// before it counts as closer); the mean is truncated toward zero.
TEST(RemoteProfilerTests, SamplesWithinTenMillisecondsMerge) {
  struct Case {
    const char* name;
    std::vector<std::pair<int64_t, int32_t>> posts;  // ms, value
    std::vector<std::pair<int32_t, int32_t>> samples;  // mean, count
  };
  const std::vector<Case> cases = {
      {"4, 6, 8 at 0, 5, 9 ms", {{0, 4}, {5, 6}, {9, 8}}, {{6, 3}}},
      {"a post at 10 ms starts a new sample", {{0, 4}, {5, 6}, {9, 8}, {10, 1}}, {{6, 3}, {1, 1}}},
      {"windows start at the sample's first post", {{0, 1}, {9, 1}, {12, 5}, {19, 7}}, {{1, 2}, {6, 2}}},
      {"an earlier time merges", {{20, 10}, {3, -3}}, {{3, 2}}},
      {"mean truncates toward zero", {{0, -7}, {1, 0}}, {{-3, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EventHistory history("h", EventType::TimeSpan);
    for (const auto& [ms, value] : c.posts) history.AddData(At(ms), value);
    ASSERT_EQ(history.History->size(), c.samples.size());
    for (size_t i = 0; i < c.samples.size(); ++i) {
      EXPECT_EQ((*history.History)[i].Value(), c.samples[i].first) << i;
      EXPECT_EQ((*history.History)[i].mCount, c.samples[i].second) << i;
    }
  }
}

// One sample of one series: a body of 38 bytes, framed as 00 00 26, and
// read back to the same message.
TEST(RemoteProfilerTests, FrameBytesOfOneSample) {
  const ProtocolMessage message("client-lag", EventType::TimeSpan, "Logic.LAG", {120}, {1.5});
  std::vector<uint8_t> frame;
  ASSERT_TRUE(Manager::Serialize(message, frame));
  std::vector<uint8_t> expected = {0x00, 0x00, 0x26, 10};
  for (char c : std::string("client-lag")) expected.push_back(uint8_t(c));
  expected.push_back(1);
  expected.push_back(9);
  for (char c : std::string("Logic.LAG")) expected.push_back(uint8_t(c));
  for (const int b : {1, 0, 0, 0, 120, 0, 0, 0}) expected.push_back(uint8_t(b));
  for (const int b : {0, 0, 0, 0, 0, 0, 0xF8, 0x3F}) expected.push_back(uint8_t(b));  // 1.5
  EXPECT_EQ(frame, expected);
  EXPECT_EQ(message.BodySize(), 38u);

  const ProtocolMessage back(std::span<const uint8_t>(frame.data() + 3, frame.size() - 3));
  EXPECT_EQ(back.MonitorName, "client-lag");
  EXPECT_EQ(back.EventType, EventType::TimeSpan);
  EXPECT_EQ(back.EventName, "Logic.LAG");
  EXPECT_EQ(back.Values, std::vector<int32_t>{120});
  EXPECT_EQ(back.Times, std::vector<double>{1.5});
  EXPECT_EQ(back.ToString(), "client-lag.Logic.LAG");
}

TEST(RemoteProfilerTests, NamesAreAsciiWithQuestionMarksAndLongLengthsTakeMoreBytes) {
  const ProtocolMessage message("\xC3\xA9t\xC3\xA9", EventType::AnyValue, std::string(200, 'n'), {}, {});
  std::vector<uint8_t> body;
  message.Serialize(body);
  ASSERT_GE(body.size(), 7u);
  EXPECT_EQ(body[0], 3);
  EXPECT_EQ(std::string(body.begin() + 1, body.begin() + 4), "?t?");
  EXPECT_EQ(body[4], 0);
  EXPECT_EQ(body[5], 0xC8);  // 200: low seven bits with the high bit, then 1
  EXPECT_EQ(body[6], 0x01);
  EXPECT_EQ(body.size(), message.BodySize());
  const ProtocolMessage back(body);
  EXPECT_EQ(back.MonitorName, "?t?");
  EXPECT_EQ(back.EventName, std::string(200, 'n'));
}

// Bodies that are not exactly one message are refused, never read past.
TEST(RemoteProfilerTests, MalformedBodiesAreRefused) {
  std::vector<uint8_t> good;
  ProtocolMessage("m", EventType::AnyValue, "e", {1, 2}, {0.5, 1.0}).Serialize(good);
  struct Case {
    const char* name;
    std::vector<uint8_t> body;
  };
  std::vector<Case> cases = {
      {"empty", {}},
      {"name longer than the body", {5, 'a'}},
      {"unknown event type", {1, 'm', 2, 1, 'e', 0, 0, 0, 0}},
      {"negative count", {1, 'm', 0, 1, 'e', 0xFF, 0xFF, 0xFF, 0xFF}},
      {"count beyond the bytes", {1, 'm', 0, 1, 'e', 0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3}},
      {"length of six bytes", {0x80, 0x80, 0x80, 0x80, 0x80, 0x01}},
      {"length past 32 bits", {0xFF, 0xFF, 0xFF, 0xFF, 0x1F}},
  };
  std::vector<uint8_t> cut(good.begin(), good.end() - 1);
  cases.push_back({"last byte missing", cut});
  std::vector<uint8_t> longer = good;
  longer.push_back(0);
  cases.push_back({"a byte too many", longer});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(ProtocolMessage(std::span<const uint8_t>(c.body)), Shared::InvalidDataException);
  }
  EXPECT_NO_THROW(ProtocolMessage(std::span<const uint8_t>(good)));
}

// A pass with a viewer sends each non-empty history of every monitor, with
// times in seconds since the service start cut to whole milliseconds.
TEST(RemoteProfilerTests, ViewerReceivesTheSeriesOfEveryMonitor) {
  ProfilerFixture f;
  ASSERT_TRUE(Manager::Enable(0));
  ASSERT_TRUE(Manager::IsEnabled());
  ASSERT_NE(Manager::ListeningPort(), 0);
  auto lag = Manager::NewMonitor("client-lag");
  auto times = Manager::NewMonitor("client-times");
  ASSERT_TRUE(lag->IsActive());
  auto viewer = f.Viewer();
  f.Pass();  // accepts the viewer; nothing to send
  EXPECT_EQ(Manager::ViewerCount(), 1);
  EXPECT_TRUE(NothingWaiting(*viewer));

  lag->Event("Logic.LAG", At(1500) + Shared::SystemTimeSpan(7), 120.9);
  lag->Event("Logic.LAG", At(1505), 100.0);
  lag->Event("Logic.LAG", At(2000), 80.0);
  lag->SingleEvent("Interp.TARGET", 33.3);
  times->Event("ping", At(1200), 40.0);
  f.Pass();
  const auto frames = Frames(*viewer, 3);
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0].ToString(), "client-lag.Logic.LAG");
  EXPECT_EQ(frames[0].EventType, EventType::TimeSpan);
  EXPECT_EQ(frames[0].Values, (std::vector<int32_t>{110, 80}));
  EXPECT_EQ(frames[0].Times, (std::vector<double>{1.5, 2.0}));
  EXPECT_EQ(frames[1].ToString(), "client-lag.Interp.TARGET");
  EXPECT_EQ(frames[1].EventType, EventType::AnyValue);
  EXPECT_EQ(frames[1].Values, std::vector<int32_t>{33});
  EXPECT_EQ(frames[1].Times, std::vector<double>{0.6});  // posted at the clock's time, 0.6 s in
  EXPECT_EQ(frames[2].ToString(), "client-times.ping");

  // Sent samples are not sent again.
  lag->Event("Logic.LAG", At(3000), 5.0);
  f.Pass();
  const auto next = Frames(*viewer);
  ASSERT_EQ(next.size(), 1u);
  EXPECT_EQ(next[0].Values, std::vector<int32_t>{5});
}

TEST(RemoteProfilerTests, PassesAreAtMostEveryHalfSecond) {
  ProfilerFixture f;
  ASSERT_TRUE(Manager::Enable(0));
  auto monitor = Manager::NewMonitor("m");
  auto viewer = f.Viewer();
  f.Pass();
  monitor->Event("e", 1.0);
  f.Pass(300);
  EXPECT_TRUE(NothingWaiting(*viewer));
  f.Pass(200);  // 0.5 s exactly: still not more than half a second
  EXPECT_TRUE(NothingWaiting(*viewer));
  f.Pass(1);
  EXPECT_EQ(Frames(*viewer).size(), 1u);
}

// Without viewers a pass drops what was collected.
TEST(RemoteProfilerTests, WithoutViewersSamplesAreDropped) {
  ProfilerFixture f;
  ASSERT_TRUE(Manager::Enable(0));
  auto monitor = Manager::NewMonitor("m");
  monitor->Event("dropped", 1.0);
  f.Pass();
  auto viewer = f.Viewer();
  monitor->Event("kept", 2.0);
  f.Pass();
  const auto frames = Frames(*viewer);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].EventName, "kept");
}

// A viewer that went away is dropped at a pass with data; the others keep
// receiving.
TEST(RemoteProfilerTests, FailedViewerIsDroppedOthersKeepReceiving) {
  ProfilerFixture f;
  ASSERT_TRUE(Manager::Enable(0));
  auto monitor = Manager::NewMonitor("m");
  auto stays = f.Viewer();
  auto leaves = f.Viewer();
  f.Pass();
  ASSERT_EQ(Manager::ViewerCount(), 2);
  leaves->Close();
  // The first write to a closed peer may still succeed; a later one fails.
  for (int i = 0; i < 10 && Manager::ViewerCount() == 2; ++i) {
    monitor->Event("e", double(i));
    f.Pass();
    const auto frames = Frames(*stays);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].Values, std::vector<int32_t>{i});
  }
  EXPECT_EQ(Manager::ViewerCount(), 1);
  monitor->Event("e", 99.0);
  f.Pass();
  EXPECT_EQ(Frames(*stays).at(0).Values, std::vector<int32_t>{99});
}

// The listener binds to the settings' address; peers outside the allowed
// list are closed with a log line and never get data.
TEST(RemoteProfilerTests, PeersOutsideTheAllowedListAreRefused) {
  ProfilerFixture f;
  Testing::LogCapture capture;
  Manager::Settings settings;
  settings.AllowedPeers = {"127.0.0.2"};
  ASSERT_TRUE(Manager::Enable(settings));
  auto monitor = Manager::NewMonitor("m");
  auto viewer = f.Viewer();
  f.Pass();
  EXPECT_EQ(Manager::ViewerCount(), 0);
  bool logged = false;
  for (const auto& line : capture.Lines())
    logged = logged || line.Text.find("Remote profiler refused the viewer 127.0.0.1") == 0;
  EXPECT_TRUE(logged);
  monitor->Event("e", 1.0);
  f.Pass();
  uint8_t buf[16];
  const auto n = viewer->Receive(buf, sizeof(buf), 5000);
  ASSERT_TRUE(n.has_value());
  EXPECT_EQ(*n, 0u) << "the refused viewer is closed";
}

TEST(RemoteProfilerTests, EnableFailureLeavesTheProfilerDisabled) {
  ProfilerFixture f;
  Testing::LogCapture capture;
  Manager::Settings settings;
  settings.Address = "300.1.2.3";
  EXPECT_FALSE(Manager::Enable(settings));
  EXPECT_FALSE(Manager::IsEnabled());
  EXPECT_GE(capture.Count(), 1u);
  EXPECT_FALSE(Manager::NewMonitor("m")->IsActive());
}

// Monitors made before Enable stay inactive; posting to them does nothing.
TEST(RemoteProfilerTests, MonitorsMadeWhileDisabledStayInactive) {
  ProfilerFixture f;
  auto early = Manager::NewMonitor("early");
  auto none = Manager::VoidMonitor();
  ASSERT_TRUE(Manager::Enable(0));
  EXPECT_FALSE(early->IsActive());
  EXPECT_FALSE(none->IsActive());
  EXPECT_EQ(Manager::MonitorCount(), 0);
  auto viewer = f.Viewer();
  f.Pass();
  early->Event("ignored", 1.0);
  early->PeriodicEvent("ignored");
  early->Dispose();
  f.Pass();
  EXPECT_TRUE(NothingWaiting(*viewer));
  EXPECT_EQ(Manager::PendingRemovalCount(), 0);
}

// PeriodicEvent posts the whole milliseconds since its last call, 0 first.
TEST(RemoteProfilerTests, PeriodicEventPostsThePeriod) {
  ProfilerFixture f;
  ASSERT_TRUE(Manager::Enable(0));
  auto monitor = Manager::NewMonitor("m");
  auto viewer = f.Viewer();
  f.Pass();
  monitor->PeriodicEvent("frame");
  f.clock.Advance(Shared::SystemTimeSpan(250 * Shared::SystemTimeSpan::TicksPerMillisecond + 9999));
  monitor->PeriodicEvent("frame");
  f.clock.AdvanceMilliseconds(40);
  monitor->PeriodicEvent("frame");
  f.Pass();
  const auto frames = Frames(*viewer);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].Values, (std::vector<int32_t>{0, 250, 40}));
}

// Dispose queues a monitor for removal once; the next pass drops it. A
// monitor the manager no longer knows is reported by the assert.
TEST(RemoteProfilerTests, DisposeRemovesOnceAndUnknownMonitorsAreAsserted) {
  ProfilerFixture f;
  Testing::LogCapture capture;
  ASSERT_TRUE(Manager::Enable(0));
  auto monitor = Manager::NewMonitor("m");
  EXPECT_EQ(Manager::MonitorCount(), 1);
  monitor->Dispose();
  monitor->Dispose();
  EXPECT_EQ(Manager::PendingRemovalCount(), 1);
  f.Pass();
  EXPECT_EQ(Manager::MonitorCount(), 0);
  EXPECT_EQ(Manager::PendingRemovalCount(), 0);
  EXPECT_EQ(capture.Count(), 0u);

  // Known to a manager that has since been reset.
  auto stale = Manager::NewMonitor("stale");
  Manager::Reset();
  Manager::SetClock(&f.clock);
  ASSERT_TRUE(Manager::Enable(0));
  stale->Dispose();
  f.Pass();
  ASSERT_EQ(capture.Count(), 1u);
  EXPECT_EQ(capture.Lines()[0].Text, "Assertion failed: ReomteProfiler monitor not found");
}

// Terminate only stops listening: viewers stay, the profiler stays enabled.
TEST(RemoteProfilerTests, TerminateStopsListeningOnly) {
  ProfilerFixture f;
  ASSERT_TRUE(Manager::Enable(0));
  auto monitor = Manager::NewMonitor("m");
  auto viewer = f.Viewer();
  f.Pass();
  Manager::Terminate();
  EXPECT_TRUE(Manager::IsEnabled());
  EXPECT_EQ(Manager::ListeningPort(), 0);
  monitor->Event("e", 4.0);
  f.Pass();
  EXPECT_EQ(Frames(*viewer).size(), 1u);
  EXPECT_TRUE(Manager::Enable(0)) << "already enabled";
  EXPECT_EQ(Manager::ListeningPort(), 0);
}

// Monitors are posted to from other threads while the host runs passes.
TEST(RemoteProfilerTests, PostingWhileServicing) {
  ProfilerFixture f;
  ASSERT_TRUE(Manager::Enable(0));
  auto monitor = Manager::NewMonitor("m");
  auto viewer = f.Viewer();
  f.Pass();
  std::atomic<int> posted{0};
  std::thread poster([&] {
    for (int i = 0; i < 3000; ++i) {
      monitor->Event("e", Manager::Now(), double(i));
      monitor->PeriodicEvent("p");
      posted.store(i + 1);
    }
  });
  while (posted.load() < 3000) f.Pass();
  poster.join();
  f.Pass();
  EXPECT_EQ(Manager::ViewerCount(), 1);
  int32_t last = -1;
  for (const auto& frame : Frames(*viewer)) {
    if (frame.EventName == "e") last = frame.Values.back();
  }
  // Posts at one clock time merge: the last sample's mean is below the last value.
  EXPECT_GE(last, 0);
  EXPECT_LE(last, 2999);
}
