// The transport test suite without drawing: its figures from the ping
// handlers, the fields' Apply rules, pings to its own loopback server over
// "udp_rr", the servers stopped by Hide, and the queue tests on the real
// queues and on queues that lose, tear or reorder values.

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/concurrent/LimitedConcurrentQueue.h"
#include "core/time/DateTimeProviders.h"
#include "devtools/battletests/TransportTestSuite.h"
#include "platform/prefs/Preferences.h"
#include "platform/render/DrawList.h"
#include "platform/render/ImmediateGui.h"
#include "platform/sdl/SdlImGui.h"
#include "platform/sdl/SdlRenderer.h"
#include "testing/LogCapture.h"

namespace {

using Devtools::BattleTests::QueueLimiter;
using Devtools::BattleTests::TransportTestSuite;
using PingInfo = NewProtocol::Ping::PingClient::PingInfo;
using Shared::SystemTimeSpan;

// Only whole lines that equal the text count, so "Error 1" does not match a longer line that
// starts with it. The log's texts are copied once, so both iterators come from the same container.
size_t CountOf(const Testing::LogCapture& log, const std::string& text) {
  const auto texts = log.Texts();
  return size_t(std::count(texts.begin(), texts.end(), text));
}

// Polls `done` (no sleeping) until it holds or ten seconds pass.
bool Eventually(const std::function<bool()>& done) {
  // The steady clock keeps the limit at ten seconds even if the system time is set while a test
  // waits.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The condition is tested before the deadline, so it runs at least once, and a condition that
  // already holds returns without yielding.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

// Builds the result of an answered ping. IsLost keeps its default, and the suite counts such a
// result as received.
PingInfo Answer(double rttMs, Shared::DateTime remote) {
  PingInfo info;
  info.Dt = SystemTimeSpan::FromMilliseconds(rttMs);
  info.RemoteTime = remote;
  return info;
}

PingInfo Lost() {
  PingInfo info;
  info.IsLost = true;
  return info;
}

TEST(TransportSuiteFigures, TheLossLine) {
  struct Case {
    int32_t lost, received;
    const char* line;
  };
  // The expected percentages fit lost * 100 / (lost + received + 1) in whole numbers, while the
  // total in brackets lacks the extra one. So 10 lost and 0 received give 1000 / 11 = 90, and 0
  // and 0 divide by 1 instead of by zero.
  for (const Case c : {Case{3, 96, "Loss : 3% (3 out of 99)"}, Case{0, 0, "Loss : 0% (0 out of 0)"},
                       Case{1, 0, "Loss : 50% (1 out of 1)"}, Case{10, 0, "Loss : 90% (10 out of 10)"},
                       Case{0, 500, "Loss : 0% (0 out of 500)"}, Case{999, 0, "Loss : 99% (999 out of 999)"}}) {
    EXPECT_EQ(TransportTestSuite::FormatLoss(c.lost, c.received), c.line);
  }
}

TEST(TransportSuiteFigures, PingResultsFillTheFiguresAndResyncOnce) {
  Testing::LogCapture log;
  TransportTestSuite suite;
  // Until a ping has been answered, the line shows a round trip of -1 ms, a value no real answer
  // can have.
  EXPECT_EQ(suite.ImmediateRttLine(), "Immediate RTT: -1.000ms");
  suite.SetSyncTime(true);
  suite.OnPing(Lost());
  suite.OnPing(Lost());
  EXPECT_EQ(CountOf(log, "Packet loss"), 2u);
  // Lost pings leave the resync pending.
  EXPECT_TRUE(suite.SyncTime());
  // Taken before the ping is handed in, so the suite reads its own clock slightly later and finds
  // a little less than ten seconds between the two.
  const Shared::DateTime remote = Shared::HighResDateTime::UtcNow() + SystemTimeSpan::FromMilliseconds(10000);
  suite.OnPing(Answer(1250, remote));
  EXPECT_FALSE(suite.SyncTime());
  const auto f = suite.Figures();
  EXPECT_EQ(f.LostPackets, 2);
  EXPECT_EQ(f.ReceivedPackets, 1);
  EXPECT_EQ(f.SmoothRttMs, 1250);
  // Ten seconds ahead plus half the round trip, less the moments between.
  const double offsetMs = double(f.TimeOffset.Ticks()) / SystemTimeSpan::TicksPerMillisecond;
  // 10000 ms ahead plus 1250 / 2 = 625 ms makes 10625. Time passing between the two clock readings
  // can only lower the result, so the upper bound is exact and the lower one leaves a second for a
  // slow machine.
  EXPECT_GT(offsetMs, 10625.0 - 1000.0);
  EXPECT_LE(offsetMs, 10625.0);
  EXPECT_EQ(suite.ImmediateRttLine(), "Immediate RTT: 1250.000ms");
  // Two lost and one received: 200 / 4 = 50 percent, with a printed total of 3.
  EXPECT_EQ(suite.LossLine(), "Loss : 50% (2 out of 3)");
  // A later answer does not move the offset again.
  suite.OnPing(Answer(10, remote + SystemTimeSpan::FromMilliseconds(50000)));
  EXPECT_EQ(suite.Figures().TimeOffset.Ticks(), f.TimeOffset.Ticks());
  // The smoothed round trip stays as well: an answer of 10 ms straight after one of 1250 ms does
  // not pull it down.
  EXPECT_EQ(suite.Figures().SmoothRttMs, 1250);
  suite.OnPingMessage(40);
  suite.OnPingMessage(36);
  // The number of messages, then the sum of their sizes: 40 + 36 = 76.
  EXPECT_EQ(suite.ReceivedLine(), "2 (76)");
}

TEST(TransportSuiteFigures, ApplyTakesWholeNumbersAndResetsTheRest) {
  TransportTestSuite suite;
  struct Case {
    const char* text;
    int32_t period;
    const char* shown;
  };
  // The rows share one suite and depend on their order. Rejected text falls back to the last
  // accepted period, so "abc" and "" show 250 from the first row, and "1.5" shows 40 from the row
  // before it.
  for (const Case c : {Case{"250", 250, "250"}, Case{"abc", 250, "250"}, Case{"", 250, "250"}, Case{"40", 40, "40"},
                       Case{"1.5", 40, "40"}}) {
    suite.mPingPeriodStr = c.text;
    suite.ApplyPingPeriod();
    EXPECT_EQ(suite.PingPeriod().MilliSeconds(), c.period) << c.text;
    EXPECT_EQ(suite.mPingPeriodStr, c.shown) << c.text;
  }
  // Nothing has been applied yet, so the rejected text is replaced by the default size, 32. Digits
  // after a letter are not picked out.
  suite.mMessageSizeStr = "x64";
  suite.ApplyMessageSize();
  EXPECT_EQ(suite.MessageSize(), 32);
  EXPECT_EQ(suite.mMessageSizeStr, "32");
  suite.mMessageSizeStr = "64";
  suite.ApplyMessageSize();
  EXPECT_EQ(suite.MessageSize(), 64);
}

// The suite's instance, its server port and the preferences are shared by the whole process, so
// the fixture sets them up for each test and puts them back afterwards.
class TransportSuiteLoopback : public ::testing::Test {
 protected:
  void SetUp() override {
    previous = Platform::Prefs::SetPreferences(&prefs);
    // Port 0 lets the system choose a free port, so the tests do not collide with a server already
    // running on the machine.
    TransportTestSuite::SetPingServerPort(0);
  }
  void TearDown() override {
    // Hide comes first, so that the servers are stopped while the test's own preferences and port
    // are still in place.
    TransportTestSuite::Hide();
    TransportTestSuite::SetPingServerPort(TransportTestSuite::DefaultPingServerPort);
    Platform::Prefs::SetPreferences(previous);
  }
  Testing::LogCapture log;
  Platform::Prefs::MemoryPreferences prefs;
  Platform::Prefs::IPreferences* previous = nullptr;
};

TEST_F(TransportSuiteLoopback, PingsItsOwnServerAndHideFreesThePort) {
  TransportTestSuite::Show();
  TransportTestSuite* suite = TransportTestSuite::Instance();
  ASSERT_NE(suite, nullptr);
  EXPECT_TRUE(suite->Enabled());
  // Loopback only unless a setting names addresses.
  EXPECT_EQ(suite->ServerLines(), (std::vector<std::string>{" +udp_rr|127.0.0.1:0"}));
  // The server line shows the requested port, 0. The port the system really chose has to be read
  // from the server, and the client is pointed at that one.
  const int32_t port = suite->PingServers().front()->Port();
  ASSERT_GT(port, 0);
  suite->mRemotePort = std::to_string(port);
  suite->mPingPeriodStr = "20";
  suite->ApplyPingPeriod();
  // Set before the pings start, so that the first answer does the resync and clears the flag.
  suite->SetSyncTime(true);
  suite->StartPing();
  ASSERT_TRUE(suite->PingRunning());
  ASSERT_TRUE(Eventually([&] { return suite->Figures().ReceivedPackets >= 3; }));
  EXPECT_FALSE(suite->SyncTime());
  const auto f = suite->Figures();
  EXPECT_GE(f.LastPing.Dt.Ticks(), 0);
  // Our own clock answers: the offset is within a second.
  EXPECT_LT(std::abs(double(f.TimeOffset.Ticks()) / SystemTimeSpan::TicksPerMillisecond), 1000.0);
  EXPECT_GE(f.Received.Count, 3);
  // Three messages of the default 32 bytes are the least that can have arrived. More may come in
  // before the figures are read, hence no exact value.
  EXPECT_GE(f.Received.TotalSize, 3 * 32);
  suite->StopPing();
  EXPECT_FALSE(suite->PingRunning());
  // Stopping puts the last ping back to -1 ms, the same value as before the first answer.
  EXPECT_EQ(suite->Figures().LastPing.Dt.Ticks(), SystemTimeSpan::FromMilliseconds(-1).Ticks());
  // The same port again after Hide: the old server let it go.
  TransportTestSuite::Hide();
  EXPECT_EQ(TransportTestSuite::Instance(), nullptr);
  TransportTestSuite::SetPingServerPort(port);
  TransportTestSuite::Show();
  EXPECT_EQ(TransportTestSuite::Instance()->ServerLines(),
            (std::vector<std::string>{" +udp_rr|127.0.0.1:" + std::to_string(port)}));
}

TEST_F(TransportSuiteLoopback, TheSettingNamesTheServersAddresses) {
  // The addresses must be stored before Show, which creates the servers. The blank after the comma
  // does not become part of the second address.
  prefs.SetString(TransportTestSuite::ServerAddressesKey, "127.0.0.1, 127.0.0.2");
  TransportTestSuite::Show();
  EXPECT_EQ(TransportTestSuite::Instance()->ServerLines(),
            (std::vector<std::string>{" +udp_rr|127.0.0.1:0", " +udp_rr|127.0.0.2:0"}));
  // A second Show only enables the suite again.
  TransportTestSuite::Show();
  EXPECT_EQ(TransportTestSuite::Instance()->ServerLines().size(), 2u);
  // Clear empties the server list but leaves the instance in place, unlike Hide.
  TransportTestSuite::Instance()->Clear();
  EXPECT_TRUE(TransportTestSuite::Instance()->ServerLines().empty());
}

TEST_F(TransportSuiteLoopback, AnAddressWithoutAClientIsReported) {
  TransportTestSuite::Show();
  TransportTestSuite* suite = TransportTestSuite::Instance();
  // One text is no address at all, the other has the right form but a first number above 255. The
  // port is valid in both, so the address alone makes the start fail.
  for (const char* ip : {"not-an-ip", "300.1.1.1"}) {
    suite->mRemoteIp = ip;
    suite->mRemotePort = "10000";
    log.Clear();
    suite->StartPing();
    EXPECT_FALSE(suite->PingRunning()) << ip;
    EXPECT_EQ(CountOf(log, std::string("Failed to start ping client at udp_rr|") + ip + ":10000"), 1u) << ip;
  }
}

// --- the queue tests ---

TEST(TransportSuiteQueues, QueueLimiterBoundsTheWrappedQueue) {
  // With room for 16 in the wrapped queue, only the limiter's bound of 2 can refuse the third
  // value.
  Shared::LimitedConcurrentQueue<int32_t> wide(16);
  QueueLimiter<int32_t> limited(wide, 2);
  EXPECT_TRUE(limited.Put(1));
  EXPECT_TRUE(limited.Put(2));
  EXPECT_FALSE(limited.Put(3));
  EXPECT_EQ(limited.Count(), 2);
  int32_t v = 0;
  EXPECT_TRUE(limited.TryPop(v));
  EXPECT_EQ(v, 1);
  // The pop made room for one more. The queue now holds 2 and 4, so the second of the next two
  // pops returns 4.
  EXPECT_TRUE(limited.Put(4));
  EXPECT_TRUE(limited.TryPop(v));
  EXPECT_TRUE(limited.TryPop(v));
  EXPECT_EQ(v, 4);
  EXPECT_FALSE(limited.TryPop(v));
  EXPECT_EQ(limited.Count(), 0);
  // A wrapped queue that refuses gives the count back.
  Shared::LimitedConcurrentQueue<int32_t> narrow(1);
  // Here the limiter would admit five, but the wrapped queue is full after one. If refused values
  // stayed counted, the limiter would in the end refuse everything, even with the queue empty.
  QueueLimiter<int32_t> loose(narrow, 5);
  EXPECT_TRUE(loose.Put(1));
  EXPECT_FALSE(loose.Put(2));
  EXPECT_EQ(loose.Count(), 1);
}

TEST(TransportSuiteQueues, IntegerChecksTornValues) {
  // A fresh value must pass Check and a change to v1 alone must fail it, which is how a
  // half-copied value is noticed. The list includes zero, a negative number and both ends of the
  // range.
  for (const int32_t n : {0, 1, -7, 200000, INT32_MAX, INT32_MIN}) {
    TransportTestSuite::Integer v(n);
    EXPECT_TRUE(v.Check()) << n;
    v.v1 = v.v1 + 1;
    EXPECT_FALSE(v.Check()) << n;
  }
}

// A queue under a lock that can lose, tear or reorder what passes.
template <class T>
class FaultyQueue : public virtual Shared::IConcurrentQueue<T> {
 public:
  // None is a plain first-in, first-out queue without a bound. Each other fault breaks one promise
  // only, so a test can tell which error line belongs to it.
  enum class Fault { None, Lose, Tear, Reverse };
  explicit FaultyQueue(Fault fault) : mFault(fault) {}
  bool Put(T value) override {
    std::lock_guard<std::mutex> guard(mLock);
    ++mPuts;
    // Reports success although the value is dropped, so the producer believes it was added. The
    // counter has already been raised, so puts 100, 200 and so on are the ones lost.
    if (mFault == Fault::Lose && mPuts % 100 == 0) return true;
    mItems.push_back(std::move(value));
    return true;
  }
  bool TryPop(T& value) override {
    std::lock_guard<std::mutex> guard(mLock);
    if (mItems.empty()) return false;
    // Taking the newest value changes the order only when at least two are waiting; with a single
    // one, both ends are the same.
    if (mFault == Fault::Reverse) {
      value = mItems.back();
      mItems.pop_back();
    } else {
      value = mItems.front();
      mItems.pop_front();
    }
    // Only Integer is known to have v2 here. The check at compile time keeps this line out of the
    // queue of Pair.
    if constexpr (std::is_same_v<T, TransportTestSuite::Integer>) {
      // Pops are counted only in the Tear case, because the left side is tested first. Pops 50,
      // 100 and so on hand out a v2 that no longer fits the rest of the value.
      if (mFault == Fault::Tear && ++mPops % 50 == 0) value.v2 = value.v2 + 1;
    }
    return true;
  }

 private:
  Fault mFault;
  // Guards the items and both counters, since producers and consumers may call in from several
  // threads.
  std::mutex mLock;
  std::deque<T> mItems;
  int64_t mPuts = 0;
  int64_t mPops = 0;
};

TEST(TransportSuiteQueues, TestAFindsLostAndTornValues) {
  using Q = FaultyQueue<TransportTestSuite::Integer>;
  struct Case {
    std::shared_ptr<Shared::IConcurrentQueue<TransportTestSuite::Integer>> queue;
    bool lost, torn;
  };
  const std::vector<Case> cases = {
      {nullptr, false, false},  // the real queue
      {std::make_shared<Q>(Q::Fault::None), false, false},
      {std::make_shared<Q>(Q::Fault::Lose), true, false},
      {std::make_shared<Q>(Q::Fault::Tear), false, true},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    Testing::LogCapture log;
    TransportTestSuite::ConcurrentQueueTestA test(cases[i].queue, 5000, 4);
    test.Iteration();
    EXPECT_EQ(CountOf(log, "A test iteration"), 1u);
    // Loss must be reported exactly once, and not at all by the queues that keep every value.
    EXPECT_EQ(CountOf(log, "Error 1") == 1, cases[i].lost);
    // A torn value can be reported under three different texts, and which one is not fixed, so the
    // test adds them up and asks only for more than none.
    const size_t torn = CountOf(log, "Error 3.0") + CountOf(log, "Error 3.1") + CountOf(log, "Error 3.2");
    EXPECT_EQ(torn > 0, cases[i].torn);
    EXPECT_EQ(CountOf(log, "Error 2"), 0u);
  }
}

TEST(TransportSuiteQueues, TestFFindsPairsOutOfOrder) {
  struct Case {
    // A function that makes the queue, not the queue itself: the cases are copied out of an
    // initializer list, and a unique_ptr cannot be copied.
    std::function<std::unique_ptr<Shared::IConcurrentQueue<TransportTestSuite::ConcurrentQueueTestF::Pair>>()> make;
    bool reordered;
  };
  using Pair = TransportTestSuite::ConcurrentQueueTestF::Pair;
  const std::vector<Case> cases = {
      {[] { return std::make_unique<Shared::LimitedConcurrentQueue<Pair>>(1000); }, false},
      {[] { return std::make_unique<FaultyQueue<Pair>>(FaultyQueue<Pair>::Fault::Reverse); }, true},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    Testing::LogCapture log;
    auto queue = cases[i].make();
    TransportTestSuite::ConcurrentQueueTestF(20000).DoTest(*queue, 6);
    EXPECT_EQ(CountOf(log, "Error 2") > 0, cases[i].reordered);
    const auto texts = log.Texts();
    // Only the start of the line is compared, because the measured time after it differs from run
    // to run.
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string& t) { return t.rfind("Time = ", 0) == 0; }));
  }
}

// A length that does not parse ends each test at once: its start and
// finish lines only.
TEST(TransportSuiteQueues, AnUnparsableLengthEndsTheTestsAtOnce) {
  struct Case {
    void (TransportTestSuite::*start)();
    const char* started;
  };
  for (const Case c : {Case{&TransportTestSuite::StartBucketTest, "Job.Started (Bucket)"},
                       Case{&TransportTestSuite::StartTestA, "Job.Started (A)"},
                       Case{&TransportTestSuite::StartTestF, "Job.Started (F)"}}) {
    // Declared before the suite, so it is destroyed after it and is still there for whatever the
    // suite does last.
    Testing::LogCapture log;
    TransportTestSuite suite;
    suite.mSecondsStr = "abc";
    (suite.*c.start)();
    // Waits for the test to end; otherwise the log could be read before "Job.Finished" is in it.
    suite.JoinTests();
    EXPECT_EQ(suite.Seconds(), 0);
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{c.started, "Job.Finished"}));
  }
}

TEST(TransportSuiteQueues, TheBucketTestRunsItsSecondWithoutFailures) {
  Testing::LogCapture log;
  TransportTestSuite suite;
  suite.mSecondsStr = "1";
  const auto before = std::chrono::steady_clock::now();
  suite.StartBucketTest();
  suite.JoinTests();
  // Only a lower bound is checked, so a slow machine cannot fail the test by taking longer.
  EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
  EXPECT_EQ(CountOf(log, "Failed to add element"), 0u);
  // The number of lines in between is not fixed, so only the first and the last are compared.
  EXPECT_EQ(log.Texts().front(), "Job.Started (Bucket)");
  EXPECT_EQ(log.Texts().back(), "Job.Finished");
}

// The window itself, drawn offscreen through the SDL backend: at its
// rectangle, grown to fit its content, over the frame below it.

uint32_t SuitePixel(const Platform::Sdl::SdlRenderer& r, int x, int y) {
  // Rows are found by the pitch, in bytes, which may be larger than the width times four.
  const uint8_t* p = r.Pixels() + size_t(y) * size_t(r.Pitch()) + size_t(x) * 4;
  // Puts the first byte on top whatever the machine's byte order, to match Color::Packed. The
  // bytes 200, 200, 200, 255 become 0xC8C8C8FF.
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

TEST_F(TransportSuiteLoopback, TheWindowDrawsAtItsRectangleAndHideTakesItAway) {
  std::string error;
  auto renderer = Platform::Sdl::SdlRenderer::CreateOffscreen(480, 720, error);
  ASSERT_NE(renderer, nullptr) << error;
  auto gui = Platform::Sdl::SdlImGui::Create(*renderer, nullptr, error);
  ASSERT_NE(gui, nullptr) << error;
  constexpr Platform::Render::Color BG = Platform::Render::Color::Rgb(200, 200, 200);
  // An empty frame, so every pixel that differs from the background was drawn by the window.
  const Platform::Render::DrawList frame;
  TransportTestSuite::Show();
  // Auto-sizing settles over the first frames.
  for (int i = 0; i < 3; ++i) {
    renderer->Render(frame, BG);
    gui->Frame(1.0f / 60.0f);
  }
  const TransportTestSuite::Rect rect = TransportTestSuite::Instance()->mWindowRect;
  EXPECT_EQ(rect.x, 20.0f);
  EXPECT_EQ(rect.y, 20.0f);
  EXPECT_GT(rect.width, 120.0f);
  EXPECT_GT(rect.height, 50.0f);
  // Left of and above the window the frame shows; inside it the window.
  EXPECT_EQ(SuitePixel(*renderer, 10, 10), BG.Packed());
  EXPECT_NE(SuitePixel(*renderer, 30, 30), BG.Packed());
  // Four pixels above the lower edge, in the middle: the window must really be painted down to the
  // height it reports.
  EXPECT_NE(SuitePixel(*renderer, int(rect.x + rect.width / 2), int(rect.y + rect.height - 4)), BG.Packed());
  // Four pixels past the right edge the background shows again, so the window is not wider than
  // its rectangle says.
  EXPECT_EQ(SuitePixel(*renderer, int(rect.x + rect.width + 4), int(rect.y + 10)), BG.Packed());
  TransportTestSuite::Hide();
  EXPECT_FALSE(Platform::Render::ImmediateGui::HasPasses());
  // The pixels still hold the last picture, so a new frame must be drawn before they can show that
  // the window is gone.
  renderer->Render(frame, BG);
  gui->Frame(1.0f / 60.0f);
  EXPECT_EQ(SuitePixel(*renderer, 30, 30), BG.Packed());
}

}  // namespace
