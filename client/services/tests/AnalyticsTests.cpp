// The analytics client: the JSON writer's exact texts, the plug-in's lock-free
// queue under many producer threads, and the worker thread that makes every
// native call in order, holds calls while paused and loses no wake-up.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "client/services/analytics/ConcurrentQueue.h"
#include "client/services/analytics/Zubrix.h"
#include "client/services/analytics/ZubrixSerializer.h"
#include "platform/analytics/NativeAnalytics.h"
#include "testing/LogCapture.h"

namespace {

using Services::Analytics::ConcurrentQueue;
using Services::Analytics::Properties;
using Services::Analytics::Value;
using Services::Analytics::ValueList;
using Services::Analytics::Zubrix;
using Services::Analytics::ZubrixPluginAndroid;
using Services::Analytics::ZubrixSerializer;
using Native = Platform::Analytics::NativeAnalytics;

// One row of the table: a label for the failure message, the value to write and the exact text
// expected.
struct WriterCase {
  const char* Name;
  Value Input;
  const char* Expected;
};

// Compares whole texts, so a change in escaping, digit count or exponent form fails here. The
// number rows sit on the borders: a float goes to exponent form at 1e7 while 1234567 stays plain,
// and a double does so at 1e15 while 1e14 stays plain.
TEST(ZubrixSerializer, WritesEveryKindOfValue) {
  // Some inputs catch a wrong route through the code. 9007199254740993 is 2^53 + 1, which a double
  // cannot hold, so an integer written by way of double would end in 992. 0.1f widened to double
  // would print 0.10000000149011612. For U+1F600, taking off 0x10000 leaves 0xF600; its upper ten
  // bits 0x3D give d83d and its lower ten bits 0x200 give de00.
  const WriterCase cases[] = {
      {"null", Value(), "null"},
      {"plain text", Value("abc"), "\"abc\""},
      {"quote backslash tab del", Value(std::string("a\"b\\c\td\x7f")), "\"a\\\"b\\\\c\\td\\u007f\""},
      {"control characters", Value(std::string("\b\f\n\r\x01")), "\"\\b\\f\\n\\r\\u0001\""},
      // U+00E9 and U+0416: one unit each, four lower-case digits.
      {"latin and cyrillic", Value("\xC3\xA9\xD0\x96"), "\"\\u00e9\\u0416\""},
      // U+1F600 outside the basic plane: two units.
      {"outside the basic plane", Value("\xF0\x9F\x98\x80"), "\"\\ud83d\\ude00\""},
      {"true", Value(true), "true"},
      {"false", Value(false), "false"},
      {"char", Value(u'x'), "\"x\""},
      {"int8", Value(int8_t(-5)), "-5"},
      {"uint16", Value(uint16_t(65535)), "65535"},
      {"int32 min", Value(std::numeric_limits<int32_t>::min()), "-2147483648"},
      {"int64 battle id", Value(int64_t(9007199254740993)), "9007199254740993"},
      {"uint64 max", Value(std::numeric_limits<uint64_t>::max()), "18446744073709551615"},
      {"float 0.1", Value(0.1f), "0.1"},
      {"float 1e7", Value(1e7f), "1E+07"},
      {"float 1234567", Value(1234567.0f), "1234567"},
      {"double 0.30000000000000004", Value(0.1 + 0.2), "0.30000000000000004"},
      {"double 1e15", Value(1e15), "1E+15"},
      {"double 1e14", Value(1e14), "100000000000000"},
      {"double 0.0001", Value(0.0001), "0.0001"},
      {"double 1.5e-05", Value(1.5e-5), "1.5E-05"},
      {"double -2.5", Value(-2.5), "-2.5"},
      {"double 0", Value(0.0), "0"},
      {"NaN has no number", Value(std::nan("")), "null"},
      {"empty list", Value(ValueList{}), "[]"},
      {"list", Value(ValueList{Value(1), Value("a"), Value(true)}), "[1,\"a\",true]"},
      {"empty dictionary", Value(Properties{}), "{}"},
  };
  for (const WriterCase& c : cases) {
    // EXPECT and not ASSERT, so one wrong row does not hide the rows after it.
    EXPECT_EQ(ZubrixSerializer::Serialize(c.Input), c.Expected) << c.Name;
  }
}

TEST(ZubrixSerializer, DictionariesKeepInsertionOrderAndNest) {
  Properties p;
  p.Set("placement", "a");
  p.Set("step", "start");
  p.Set("battle_id", int64_t(42));
  p.Set("flag", true);
  // "z" is set before "a" and must come out first, which a sorted container would not do.
  p.Set("nested", Properties{{"z", 1}, {"a", ValueList{}}});
  EXPECT_EQ(ZubrixSerializer::Serialize(p),
            "{\"placement\":\"a\",\"step\":\"start\",\"battle_id\":42,\"flag\":true,\"nested\":{\"z\":1,\"a\":[]}}");
  // Setting a key again replaces it where it stands.
  p.Set("placement", "b");
  // The first 16 characters are exactly the brace, the key, the colon and "b", so the replaced
  // value is still in first place.
  EXPECT_EQ(ZubrixSerializer::Serialize(p).substr(0, 16), "{\"placement\":\"b\"");
  EXPECT_EQ(ZubrixSerializer::ToJson({Properties{{"a", 1}}, Properties{}}), "[{\"a\":1},{}]");
  // Keys are escaped as texts.
  EXPECT_EQ(ZubrixSerializer::Serialize(Properties{{"k\"", nullptr}}), "{\"k\\\"\":null}");
}

TEST(ZubrixSerializer, AppendsWithoutAllocatingOnceTheBufferHasGrown) {
  Properties p{{"placement", "rewarded_video"}, {"ad_type", "rewarded_video"}, {"step", "ad_opened"}};
  std::string out;
  out.reserve(1024);
  // Taken after reserve. A later reallocation would move the buffer, so an unchanged pointer at
  // the end shows that the output never outgrew it.
  const char* data = out.data();
  for (int i = 0; i < 100; ++i) {
    // SerializeTo appends, and clear keeps the capacity. Without the clear, 100 texts of 76
    // characters would pass the 1024 reserved.
    out.clear();
    ZubrixSerializer::SerializeTo(p, out);
  }
  EXPECT_EQ(out.data(), data);
}

TEST(ZubrixConcurrentQueue, FifoCountPeekClearAndWalk) {
  ConcurrentQueue<int> q;
  int v = 0;
  EXPECT_FALSE(q.TryDequeue(v));
  EXPECT_TRUE(q.IsEmpty());
  for (int i = 1; i <= 5; ++i) q.Enqueue(i);
  EXPECT_EQ(q.Count(), 5);
  ASSERT_TRUE(q.TryPeek(v));
  EXPECT_EQ(v, 1);
  // ToArray, like TryPeek, leaves the queue as it was: the next TryDequeue still gives 1.
  EXPECT_EQ(q.ToArray(), (std::vector<int>{1, 2, 3, 4, 5}));
  ASSERT_TRUE(q.TryDequeue(v));
  EXPECT_EQ(v, 1);
  EXPECT_EQ(q.Count(), 4);
  q.Clear();
  EXPECT_EQ(q.Count(), 0);
  EXPECT_FALSE(q.TryDequeue(v));
  // A cleared queue must still take and give values, so its links have to be left in a usable
  // state.
  q.Enqueue(9);
  ASSERT_TRUE(q.TryDequeue(v));
  EXPECT_EQ(v, 9);
  EXPECT_TRUE(q.IsSynchronized());
}

// Eight producer threads and two consumer threads: every value arrives once
// and each producer's values in the order it put them.
TEST(ZubrixConcurrentQueue, ManyProducerThreadsLoseNothingAndKeepEachOrder) {
  constexpr int PRODUCERS = 8;
  constexpr int PER_PRODUCER = 20000;
  ConcurrentQueue<uint64_t> q;
  std::atomic<int> finished{0};
  std::vector<std::thread> threads;
  for (int p = 0; p < PRODUCERS; ++p) {
    threads.emplace_back([&q, &finished, p] {
      // The producer's number fills the upper 32 bits and its counter the lower ones: the value 5
      // of producer 3 is 0x300000005. The checks below split it again.
      for (uint64_t i = 0; i < PER_PRODUCER; ++i) q.Enqueue((uint64_t(p) << 32) | i);
      // Raised only after the producer's last Enqueue, so a consumer that reads 8 knows that
      // nothing more will be put.
      finished.fetch_add(1);
    });
  }
  // One list for each consumer, so they need no lock; the lists are read only after both threads
  // are joined.
  std::vector<std::vector<uint64_t>> seen(2);
  std::vector<std::thread> consumers;
  for (int c = 0; c < 2; ++c) {
    consumers.emplace_back([&, c] {
      uint64_t v = 0;
      for (;;) {
        if (q.TryDequeue(v)) {
          seen[c].push_back(v);
        } else if (finished.load() == PRODUCERS && q.IsEmpty()) {
          // A failed TryDequeue alone does not prove the end, as a producer may put a value right
          // after it. Reading finished first and IsEmpty second does: with all producers done, an
          // empty queue stays empty. This last attempt confirms it, and a value it still finds is
          // kept.
          if (!q.TryDequeue(v)) break;
          seen[c].push_back(v);
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  for (auto& t : consumers) t.join();
  std::vector<int64_t> last(PRODUCERS, -1);
  size_t total = 0;
  for (const auto& list : seen) {
    // Begun anew for each consumer, because nothing records how the two consumers' removals
    // interleaved. Gaps are normal, as the other consumer took those values; only a step back or a
    // repeat fails. Starting at -1 lets counter 0 pass.
    std::vector<int64_t> lastHere(PRODUCERS, -1);
    for (uint64_t v : list) {
      const int p = int(v >> 32);
      const int64_t i = int64_t(v & 0xffffffffu);
      EXPECT_GT(i, lastHere[p]) << "producer " << p << " out of order within one consumer";
      lastHere[p] = i;
    }
    total += list.size();
  }
  // 8 times 20000 makes 160000 values; a lost one lowers the sum.
  EXPECT_EQ(total, size_t(PRODUCERS) * PER_PRODUCER);
  EXPECT_EQ(q.Count(), 0);
}

// The plug-in and the recording native side are process-wide, so each test starts and ends by
// clearing both.
class ZubrixPluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Shutdown comes before Reset, so that the worker of an earlier test cannot add calls to the
    // fresh record.
    ZubrixPluginAndroid::Shutdown();
    Native::Instance().Reset();
  }
  void TearDown() override {
    ZubrixPluginAndroid::Shutdown();
    Native::Instance().Reset();
  }
  // The names of the recorded native calls, in the order they were recorded.
  static std::vector<std::string> Methods() {
    std::vector<std::string> out;
    for (const auto& c : Native::Instance().Calls()) out.push_back(c.Method);
    return out;
  }
};

TEST_F(ZubrixPluginTest, SetupRunsOnTheUiThreadAndCallsRunInOrderOnTheWorkerThread) {
  Zubrix::Setup("project-token");
  // Set-up has returned: the library is set up and the identifier known.
  EXPECT_FALSE(ZubrixPluginAndroid::GetInstanceIdentifier().empty());
  auto setup = Native::Instance().CallsOf("setup");
  ASSERT_EQ(setup.size(), 1u);
  EXPECT_TRUE(setup[0].OnUiThread);
  EXPECT_EQ(setup[0].Args, (std::vector<std::string>{"project-token", "activity:main"}));
  EXPECT_TRUE(ZubrixPluginAndroid::WorkerStarted());

  Zubrix::TrackSession();
  Zubrix::Identify("1234");
  Properties props{{"placement", "a"}, {"step", "start"}};
  Zubrix::TrackEvent("video_ad_funnel", props);
  // The caller may reuse its dictionary at once.
  props.Set("step", "changed");
  Zubrix::AttachProperties(Properties{{"$level", int16_t(7)}});
  // The worker runs on its own, so the record is read only once it has nothing left to do.
  ASSERT_TRUE(ZubrixPluginAndroid::WaitIdle(30));
  const auto calls = Native::Instance().Calls();
  // Two calls come from Setup, setup and getInstanceIdentifier, and four from the lines above. The
  // indexes below count on this.
  ASSERT_EQ(calls.size(), 6u);
  EXPECT_EQ(Methods(), (std::vector<std::string>{"setup", "getInstanceIdentifier", "trackSession", "identify",
                                                 "trackEvent", "attachProperties"}));
  EXPECT_EQ(calls[3].Args, (std::vector<std::string>{"1234"}));
  EXPECT_EQ(calls[4].Class, Native::HelperClass);
  // The step is still "start" although the caller changed it after the call, so the properties
  // were taken at call time and not when the worker ran.
  EXPECT_EQ(calls[4].Args, (std::vector<std::string>{"video_ad_funnel", "{\"placement\":\"a\",\"step\":\"start\"}"}));
  EXPECT_EQ(calls[5].Args, (std::vector<std::string>{"{\"$level\":7}"}));
  // Every worker call came from one thread, neither the caller's nor the UI's.
  for (size_t i = 2; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].Thread, calls[2].Thread);
    EXPECT_FALSE(calls[i].OnUiThread);
  }
  // OnUiThread rules out the UI thread; this rules out the test's own thread, which made the
  // calls.
  EXPECT_NE(calls[2].Thread, std::this_thread::get_id());
}

TEST_F(ZubrixPluginTest, CallsQueuedWhilePausedRunAfterTheResumeInOrder) {
  Zubrix::Setup("t");
  ASSERT_TRUE(ZubrixPluginAndroid::WaitIdle(30));
  // Drops the calls made by Setup, so the indexes below start at the "before" event.
  Native::Instance().ClearCalls();
  Zubrix::TrackEvent("before", Properties{});
  Zubrix::OnPause(true);
  Zubrix::TrackEvent("while_paused_1", Properties{});
  Zubrix::TrackEvent("while_paused_2", Properties{});
  // A paused worker counts as idle even with calls waiting; otherwise this would run into its time
  // limit, as two calls stay queued.
  ASSERT_TRUE(ZubrixPluginAndroid::WaitIdle(30));
  EXPECT_TRUE(ZubrixPluginAndroid::IsPaused());
  EXPECT_EQ(Methods(), (std::vector<std::string>{"trackEvent", "onPause"}));
  EXPECT_EQ(ZubrixPluginAndroid::Pending(), 2);
  // The worker left the virtual machine while paused.
  const int64_t detached = Native::Instance().DetachCount();
  EXPECT_GE(detached, 1);

  Zubrix::OnPause(false);
  // Five calls since the clearing: the first event, onPause, the two held events and onResume.
  ASSERT_TRUE(Native::Instance().WaitForCalls(5, 30));
  ASSERT_TRUE(ZubrixPluginAndroid::WaitIdle(30));
  const auto calls = Native::Instance().Calls();
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[2].Args[0], "while_paused_1");
  EXPECT_EQ(calls[3].Args[0], "while_paused_2");
  // The native onResume comes last: resuming lets the worker go on, but the held calls stand
  // before it in the queue.
  EXPECT_EQ(calls[4].Method, "onResume");
  EXPECT_EQ(calls[4].Args, (std::vector<std::string>{"activity:main"}));
}

TEST_F(ZubrixPluginTest, ASecondSetupStartsNoSecondWorker) {
  Zubrix::Setup("a");
  ASSERT_TRUE(ZubrixPluginAndroid::WaitIdle(30));
  Zubrix::TrackSession();
  ASSERT_TRUE(ZubrixPluginAndroid::WaitIdle(30));
  Zubrix::Setup("b");
  Zubrix::TrackSession();
  ASSERT_TRUE(ZubrixPluginAndroid::WaitIdle(30));
  // The library itself is set up again; only the worker thread is kept, as the equal thread ids
  // below show.
  EXPECT_EQ(Native::Instance().CallsOf("setup").size(), 2u);
  const auto sessions = Native::Instance().CallsOf("trackSession");
  ASSERT_EQ(sessions.size(), 2u);
  EXPECT_EQ(sessions[0].Thread, sessions[1].Thread);
}

TEST_F(ZubrixPluginTest, AFailingNativeCallIsLoggedAndTheWorkerGoesOn) {
  Testing::LogCapture log;
  Zubrix::Setup("t");
  // Armed after Setup has returned and before Identify is queued, so the failure is in place
  // whenever the worker reaches the call.
  Native::Instance().FailNext("identify");
  Zubrix::Identify("1");
  Zubrix::TrackSession();
  // Three and not four: the failed identify is not recorded. The trackSession queued behind it can
  // arrive only if the worker outlived the failure.
  ASSERT_TRUE(Native::Instance().WaitForCalls(3, 30));
  ASSERT_TRUE(ZubrixPluginAndroid::WaitIdle(30));
  EXPECT_EQ(Methods(), (std::vector<std::string>{"setup", "getInstanceIdentifier", "trackSession"}));
  bool logged = false;
  // Searched across all captured texts, since other lines may be logged around it.
  for (const auto& t : log.Texts()) logged = logged || t.find("native failure of identify") != std::string::npos;
  EXPECT_TRUE(logged);
}

TEST_F(ZubrixPluginTest, CallsBeforeSetupWaitForTheWorker) {
  Zubrix::TrackSession();
  // No worker exists yet, so the call stays queued and nothing reaches the native side.
  EXPECT_EQ(ZubrixPluginAndroid::Pending(), 1);
  EXPECT_TRUE(Native::Instance().Calls().empty());
  Zubrix::Setup("t");
  // The two calls of Setup and then the held one, which must come after them because the library
  // has to be set up first.
  ASSERT_TRUE(Native::Instance().WaitForCalls(3, 30));
  EXPECT_EQ(Methods().back(), "trackSession");
}

// Calls from several threads at once, the worker sleeping and waking between
// them: none is lost (a lost wake-up would leave calls queued).
TEST_F(ZubrixPluginTest, NoWakeUpIsLostUnderConcurrentCallers) {
  Zubrix::Setup("t");
  ASSERT_TRUE(ZubrixPluginAndroid::WaitIdle(30));
  Native::Instance().ClearCalls();
  constexpr int THREADS = 4;
  constexpr int CALLS = 300;
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t) {
    threads.emplace_back([t] {
      // The ids never collide: i stays below 300 and the threads are 1000 apart, so call 299 of
      // thread 3 is "3299".
      for (int i = 0; i < CALLS; ++i) Zubrix::Identify(std::to_string(t * 1000 + i));
    });
  }
  for (auto& t : threads) t.join();
  // A lost wake-up shows up here: the worker would sleep with calls still queued, and the 1200
  // would not be reached in time.
  ASSERT_TRUE(Native::Instance().WaitForCalls(size_t(THREADS * CALLS), 60));
  ASSERT_TRUE(ZubrixPluginAndroid::WaitIdle(30));
  std::set<std::string> ids;
  for (const auto& c : Native::Instance().Calls()) ids.insert(c.Args.at(0));
  // The count alone could hide a call made twice in place of a missing one; 1200 different ids
  // exclude that.
  EXPECT_EQ(ids.size(), size_t(THREADS * CALLS));
}

}  // namespace
