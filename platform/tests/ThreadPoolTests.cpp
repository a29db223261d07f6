/*
 * Runs the events, threads and thread pool against each other and checks that work is neither lost
 * nor run twice. Callbacks on pool threads write into a Calls list or atomic counters; the test
 * then waits for the expected number, or lets the pool drain, before it compares. Draining is the
 * rule much of this rests on: Shutdown and the destructor run what is queued and fire armed waits
 * as timed out. What callbacks capture by reference therefore has to outlive the pool, which is
 * why it is declared after them or in an inner block.
 */
#include "platform/threading/ThreadPool.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/threading/AutoResetEvent.h"
#include "platform/threading/Thread.h"

using namespace Platform::Threading;

namespace {

// An upper limit for waits on other threads, so that a lost callback fails the test instead of
// hanging it.
constexpr std::chrono::seconds DEADLINE{30};
// Far beyond DEADLINE: a wait with this time-out can only report a time-out here because its pool
// is shutting down.
constexpr int32_t HOUR_MS = 3600 * 1000;

// What the callbacks did, with a wait up to the deadline.
class Calls {
 public:
  // Called from pool threads. The lock is released before the notification, so a woken waiter can
  // take it at once.
  void Add(const std::string& call) {
    {
      std::lock_guard<std::mutex> lock(mLock);
      mCalls.push_back(call);
    }
    mChanged.notify_all();
  }
  // The condition is tested under the lock before sleeping, so calls made earlier count too. It
  // accepts more than n, so tests compare Get() afterwards to catch extra calls.
  bool WaitForSize(size_t n) {
    std::unique_lock<std::mutex> lock(mLock);
    return mChanged.wait_for(lock, DEADLINE, [&] { return mCalls.size() >= n; });
  }
  // Returns a copy, which the caller can compare while workers go on adding.
  std::vector<std::string> Get() const {
    std::lock_guard<std::mutex> lock(mLock);
    return mCalls;
  }

 private:
  mutable std::mutex mLock;
  std::condition_variable mChanged;
  std::vector<std::string> mCalls;
};

std::function<void(bool)> Recorder(Calls& calls, const std::string& name) {
  // The list is held by reference and must outlive the callback; the name is copied. A wait named
  // "a" that is signalled records "a:signal".
  return [&calls, name](bool timedOut) { calls.Add(name + (timedOut ? ":timeout" : ":signal")); };
}

TEST(AutoResetEventTest, OneWaiterPerSignalAndSignalsDoNotAddUp) {
  AutoResetEvent event;
  EXPECT_FALSE(event.WaitOne(0));
  EXPECT_TRUE(event.Set());
  // The second Set finds the event already signalled and adds nothing: one WaitOne succeeds and
  // the next fails.
  EXPECT_TRUE(event.Set());
  EXPECT_TRUE(event.WaitOne(0));
  EXPECT_FALSE(event.WaitOne(0));
  EXPECT_TRUE(event.Set());
  EXPECT_TRUE(event.Reset());
  EXPECT_FALSE(event.WaitOne(0));
  AutoResetEvent initially(true);
  EXPECT_TRUE(initially.WaitOne(0));
  EXPECT_FALSE(initially.WaitOne(1));
}

TEST(AutoResetEventTest, SetReleasesABlockedThread) {
  AutoResetEvent event;
  // A time-out of -1 waits without limit. std::launch::async forces a real thread; a deferred call
  // would not run until get().
  auto waiter = std::async(std::launch::async, [&] { return event.WaitOne(-1); });
  // Whether the waiter is blocked yet or not, the signal reaches it.
  EXPECT_TRUE(event.Set());
  ASSERT_EQ(waiter.wait_for(DEADLINE), std::future_status::ready);
  EXPECT_TRUE(waiter.get());
  // The waiter used up the signal, so none is left.
  EXPECT_FALSE(event.WaitOne(0));
}

TEST(AutoResetEventTest, CloseFailsEverythingAndReleasesBlockedThreads) {
  AutoResetEvent event;
  std::atomic<bool> entered{false};
  auto waiter = std::async(std::launch::async, [&] {
    entered = true;
    return event.WaitOne(-1);
  });
  while (!entered) std::this_thread::yield();
  // The flag is raised just before WaitOne, so Close may come shortly before the waiter blocks or
  // while it does. Both must end in false.
  event.Close();
  if (waiter.wait_for(DEADLINE) != std::future_status::ready) FAIL() << "a closed event kept its waiter";
  EXPECT_FALSE(waiter.get());
  EXPECT_TRUE(event.IsClosed());
  EXPECT_FALSE(event.Set());
  EXPECT_FALSE(event.Reset());
  EXPECT_FALSE(event.WaitOne(0));
}

TEST(ThreadTest, NameStackAndStartRules) {
  // Both are written on the new thread and read only after Join, which orders the accesses, so
  // they need no lock.
  std::string seen;
  size_t stack = 0;
  Thread thread(
      [&] {
        seen = Thread::CurrentName();
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
          pthread_attr_getstacksize(&attr, &stack);
          pthread_attr_destroy(&attr);
        }
      },
      2 * 1024 * 1024);
  thread.SetName("Transport::ReliableReceiver");
  thread.Start();
  // A Thread starts once; the second Start throws and leaves the running one to finish.
  EXPECT_THROW(thread.Start(), std::logic_error);
  thread.Join();
  // Linux allows 15 bytes and a terminator. Of the 27 characters the tail is kept, not the head,
  // while Name() still returns the whole.
  EXPECT_EQ(seen, "eliableReceiver");  // the platform keeps the last 15 bytes
  // At least the size asked for, as the system may give more.
  EXPECT_GE(stack, size_t(2 * 1024 * 1024));
  EXPECT_EQ(thread.Name(), "Transport::ReliableReceiver");

  std::unique_ptr<Thread> self;
  std::promise<bool> threw;
  // The body uses self, so it is assigned here and started only afterwards.
  self = std::make_unique<Thread>([&] {
    try {
      // A thread waiting for its own end would never wake, so Join has to throw when called from
      // inside.
      self->Join();
      threw.set_value(false);
    } catch (const std::logic_error&) {
      threw.set_value(true);
    }
  });
  self->Start();
  auto answer = threw.get_future();
  ASSERT_EQ(answer.wait_for(DEADLINE), std::future_status::ready);
  EXPECT_TRUE(answer.get());
  // Locals go in reverse order, so threw would be destroyed before self. Resetting here ends the
  // Thread while the promise its body uses still exists.
  self.reset();
}

TEST(ThreadPoolTest, EveryWorkItemRunsOnce) {
  constexpr int PRODUCERS = 4;
  constexpr int JOB_COUNT = 500;
  // One counter per item, so an item lost and another run twice cannot cancel out as they would in
  // a single sum.
  std::vector<std::atomic<int>> runs(PRODUCERS * JOB_COUNT);
  {
    ThreadPool pool(3, "TestPool");
    EXPECT_EQ(pool.WorkerCount(), 3);
    std::vector<std::thread> producers;
    for (int p = 0; p < PRODUCERS; ++p) {
      producers.emplace_back([&, p] {
        for (int i = 0; i < JOB_COUNT; ++i) {
          // The index is computed now and captured by value, as i moves on before the item runs.
          // Producer 2 with i = 3 gets 2 * 500 + 3 = 1003, so no two items share a counter.
          EXPECT_TRUE(pool.QueueUserWorkItem([&runs, k = p * JOB_COUNT + i] { runs[size_t(k)].fetch_add(1); }));
        }
      });
    }
    // The producers must be done before the pool goes, as it refuses work once it shuts down.
    for (auto& t : producers) t.join();
  }  // the pool runs what is queued before its threads end
  for (size_t k = 0; k < runs.size(); ++k) ASSERT_EQ(runs[k].load(), 1) << k;
}

// One registration, then one action; the pool is destroyed before the check,
// so a callback that was going to run has run.
TEST(ThreadPoolTest, OutcomesOfOneRegistration) {
  // A row says whether the event starts signalled, which time-out is used, what is done after
  // registering, and what must come of it.
  struct Case {
    const char* name;
    bool signalledBefore;
    int32_t timeoutMs;
    char action;  // 's' Set, 'u' Unregister, '-' nothing
    const char* expected;  // the callback's call, or "" for none
    bool unregistered;
  };
  const Case cases[] = {
      {"signal ends the wait", false, HOUR_MS, 's', "w:signal", false},
      {"signal ends an unlimited wait", false, -1, 's', "w:signal", false},
      {"already signalled: at once", true, HOUR_MS, '-', "w:signal", false},
      {"time-out 0 is a test", false, 0, '-', "w:timeout", false},
      {"short time-out passes", false, 1, '-', "w:timeout", false},
      {"cancelled: never runs, signal kept", false, HOUR_MS, 'u', "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Calls calls;
    AutoResetEvent event(c.signalledBefore);
    bool unregistered = false;
    {
      ThreadPool pool(2, "TestPool");
      const RegisteredWait wait = pool.RegisterWaitForSingleObject(event, Recorder(calls, "w"), c.timeoutMs);
      ASSERT_TRUE(wait.IsValid());
      if (c.action == 's') {
        EXPECT_TRUE(event.Set());
      }
      // Unregister is called on a copy, since the handle is const; a copy refers to the same
      // registration.
      if (c.action == 'u') unregistered = RegisteredWait(wait).Unregister();
      // The call must arrive before the block ends: the pool's destructor fires armed waits as
      // timed out, which would turn a slow ":signal" into ":timeout", or make a time-out row pass
      // without its timer.
      if (c.expected[0] != 0) {
        ASSERT_TRUE(calls.WaitForSize(1));
      }
      EXPECT_FALSE(RegisteredWait(wait).Unregister());  // fired or cancelled: nothing left to cancel
      // After the cancellation nobody is waiting, so this signal must stay in the event, where the
      // last check finds it.
      if (c.action == 'u') event.Set();
    }
    EXPECT_EQ(unregistered, c.unregistered);
    const std::vector<std::string> expected =
        c.expected[0] != 0 ? std::vector<std::string>{c.expected} : std::vector<std::string>{};
    EXPECT_EQ(calls.Get(), expected);
    // Only the cancelled row leaves a signal behind. In the others it was used up by the wait or
    // never given.
    EXPECT_EQ(event.WaitOne(0), c.action == 'u');
  }
}

TEST(ThreadPoolTest, RegisteredWaitsAreServedInOrderOnePerSignal) {
  Calls calls;
  AutoResetEvent event;
  ThreadPool pool(2, "TestPool");
  pool.RegisterWaitForSingleObject(event, Recorder(calls, "a"), HOUR_MS);
  // Registered second, so the first signal must pass it by although both waits are armed.
  pool.RegisterWaitForSingleObject(event, Recorder(calls, "b"), -1);
  EXPECT_EQ(pool.ArmedWaits(), 2);
  event.Set();
  // Waiting for "a" before the next Set fixes the order of the records; with two workers the
  // callbacks might otherwise overtake each other.
  ASSERT_TRUE(calls.WaitForSize(1));
  EXPECT_EQ(calls.Get(), std::vector<std::string>{"a:signal"});
  EXPECT_EQ(pool.ArmedWaits(), 1);
  event.Set();
  ASSERT_TRUE(calls.WaitForSize(2));
  EXPECT_EQ(calls.Get(), (std::vector<std::string>{"a:signal", "b:signal"}));
  EXPECT_EQ(pool.ArmedWaits(), 0);
  EXPECT_FALSE(event.WaitOne(0));
}

TEST(ThreadPoolTest, ClosingAnEventCancelsItsWaits) {
  Calls calls;
  {
    ThreadPool pool(2, "TestPool");
    AutoResetEvent event;
    const RegisteredWait wait = pool.RegisterWaitForSingleObject(event, Recorder(calls, "w"), HOUR_MS);
    // Closing drops the wait without running its callback, not even as timed out. The wait is then
    // neither armed nor cancellable, and the closed event takes no new registration.
    event.Close();
    EXPECT_EQ(pool.ArmedWaits(), 0);
    EXPECT_FALSE(RegisteredWait(wait).Unregister());
    EXPECT_FALSE(pool.RegisterWaitForSingleObject(event, Recorder(calls, "late"), 1).IsValid());
  }
  // Read after the pool is gone, when a callback still on its way would have run.
  EXPECT_TRUE(calls.Get().empty());
}

TEST(ThreadPoolTest, DestroyingThePoolFiresArmedWaitsAndRefusesNewWork) {
  Calls calls;
  AutoResetEvent event;
  std::atomic<bool> refused{false};
  std::atomic<bool> waitRefused{false};
  {
    // The hour never passes: the block's end destroys the pool, which fires the wait as timed out.
    // The callback itself then runs during shutdown and tries to add work.
    ThreadPool pool(2, "TestPool");
    pool.RegisterWaitForSingleObject(
        event,
        [&](bool timedOut) {
          calls.Add(timedOut ? "timeout" : "signal");
          // The pool is going: nothing new is taken.
          refused = !pool.QueueUserWorkItem([&] { calls.Add("late work"); });
          waitRefused = !pool.RegisterWaitForSingleObject(event, Recorder(calls, "late"), 1).IsValid();
        },
        HOUR_MS);
  }
  // Just this one call: neither the late work nor the late wait got in.
  EXPECT_EQ(calls.Get(), std::vector<std::string>{"timeout"});
  EXPECT_TRUE(refused);
  EXPECT_TRUE(waitRefused);
}

// Many waits that end by signal long before their time-outs: their timer
// entries are dropped, and every callback runs once.
TEST(ThreadPoolTest, ManyShortLivedWaitsWithLongTimeOuts) {
  constexpr int ROUNDS = 2000;
  std::atomic<int> fired{0};
  std::mutex lock;
  std::condition_variable done;
  // Declared after the counter, lock and condition its callbacks use, so it is destroyed before
  // them.
  ThreadPool pool(2, "TestPool");
  AutoResetEvent event;
  for (int i = 0; i < ROUNDS; ++i) {
    pool.RegisterWaitForSingleObject(
        event,
        [&](bool timedOut) {
          EXPECT_FALSE(timedOut);
          // Counting under the lock keeps the final wait from missing the last notification
          // between its test and its sleep.
          std::lock_guard<std::mutex> guard(lock);
          fired.fetch_add(1);
          done.notify_all();
        },
        HOUR_MS);
    // One signal for each registration, so each wait ends long before its hour.
    event.Set();
  }
  std::unique_lock<std::mutex> guard(lock);
  EXPECT_TRUE(done.wait_for(guard, DEADLINE, [&] { return fired.load() == ROUNDS; }));
  // No registration may linger in the pool after its signal.
  EXPECT_EQ(pool.ArmedWaits(), 0);
}

TEST(ThreadPoolTest, ConcurrentSignalsCancelsAndTimeOutsEndEachWaitOnce) {
  constexpr int WAITS = 400;
  // How often each wait's callback ran; cancelled counts the waits that Unregister ended instead.
  std::vector<std::atomic<int>> ends(WAITS);
  std::atomic<int> cancelled{0};
  std::vector<std::unique_ptr<AutoResetEvent>> events;
  // Four events share 400 waits, 100 each, so every event has many waits competing for its
  // signals.
  for (int i = 0; i < 4; ++i) events.push_back(std::make_unique<AutoResetEvent>());
  {
    ThreadPool pool(3, "TestPool");
    std::vector<RegisteredWait> waits;
    // Time-outs of 1 to 3 ms fall into the time the signals and cancellations run, so all three
    // ways of ending a wait meet.
    for (int i = 0; i < WAITS; ++i) {
      waits.push_back(pool.RegisterWaitForSingleObject(
          *events[size_t(i % 4)], [&ends, i](bool) { ends[size_t(i)].fetch_add(1); }, 1 + i % 3));
    }
    std::thread signaller([&] {
      for (int i = 0; i < WAITS; ++i) events[size_t(i % 4)]->Set();
    });
    std::thread canceller([&] {
      // Takes waits 0, 3, 6 and so on, the ones with the shortest time-out of 1 ms, so that
      // cancelling often races with expiry. Only an Unregister that returns true ended its wait
      // and is counted.
      for (int i = 0; i < WAITS; i += 3) cancelled += RegisteredWait(waits[size_t(i)]).Unregister() ? 1 : 0;
    });
    // Both threads use the pool or its waits and have to finish first. Leaving the block then
    // fires the waits still armed, so none is undecided when the counts are read.
    signaller.join();
    canceller.join();
  }
  int total = 0;
  for (auto& e : ends) {
    ASSERT_LE(e.load(), 1);
    total += e.load();
  }
  // Each wait ends by its callback or by cancellation. A sum below 400 means a lost wait, and one
  // above means a cancelled wait whose callback ran all the same.
  EXPECT_EQ(total + cancelled.load(), WAITS);
}

TEST(ThreadPoolTest, DefaultPoolExists) {
  ThreadPool& pool = ThreadPool::Default();
  EXPECT_GE(pool.WorkerCount(), 4);
  // Each call returns the same pool, so work from all over the process shares its workers.
  EXPECT_EQ(&pool, &ThreadPool::Default());
  std::promise<void> ran;
  EXPECT_TRUE(pool.QueueUserWorkItem([&] { ran.set_value(); }));
  EXPECT_EQ(ran.get_future().wait_for(DEADLINE), std::future_status::ready);
}


// Waits, up to the deadline, until the pool has begun to shut down.
bool SeeShuttingDown(const ThreadPool& pool) {
  // The steady clock does not jump when the system time is changed.
  const auto end = std::chrono::steady_clock::now() + DEADLINE;
  while (!pool.IsShuttingDown()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::yield();
  }
  return true;
}

// Shutdown returns only once the item running, the items queued behind it
// and the armed waits (as timed out) have run; after it nothing is taken.
TEST(ThreadPoolTest, ShutdownDrainsRunningQueuedAndArmedWorkThenRefuses) {
  Calls calls;
  AutoResetEvent event;
  // A single worker makes the order of the calls certain: the first item holds it, so the others
  // can only follow.
  ThreadPool pool(1, "TestPool");
  std::promise<void> running;
  ASSERT_TRUE(pool.QueueUserWorkItem([&] {
    running.set_value();
    // Still running when Shutdown begins.
    calls.Add(SeeShuttingDown(pool) ? "first" : "first, no shutdown seen");
  }));
  ASSERT_TRUE(pool.QueueUserWorkItem([&] { calls.Add("queued"); }));
  ASSERT_TRUE(pool.RegisterWaitForSingleObject(event, Recorder(calls, "armed"), HOUR_MS).IsValid());
  // Makes sure the first item is on the worker before Shutdown is called; otherwise it might still
  // be queued, and the running case would go untested.
  ASSERT_EQ(running.get_future().wait_for(DEADLINE), std::future_status::ready);
  EXPECT_TRUE(pool.Shutdown());
  // The armed wait comes last and as timed out, since its event was never set.
  EXPECT_EQ(calls.Get(), (std::vector<std::string>{"first", "queued", "armed:timeout"}));
  EXPECT_TRUE(pool.IsShuttingDown());
  EXPECT_FALSE(pool.QueueUserWorkItem([&] { calls.Add("late"); }));
  EXPECT_FALSE(pool.RegisterWaitForSingleObject(event, Recorder(calls, "late wait"), 1).IsValid());
  // Again, and then the destructor: nothing more to do.
  EXPECT_TRUE(pool.Shutdown());
  // A second Shutdown succeeds as well but must not run anything again.
  EXPECT_EQ(calls.Get().size(), 3u);
}

// A work item cannot join its own pool: asked from there, Shutdown only
// refuses new work, and the owner's Shutdown still drains what is queued.
TEST(ThreadPoolTest, ShutdownFromTheDrainedPoolsOwnItemOnlyRefusesWork) {
  Calls calls;
  ThreadPool pool(2, "TestPool");
  std::promise<bool> fromInside;
  std::promise<void> release;
  // A shared_future can be copied, so the item holds its own.
  std::shared_future<void> released = release.get_future().share();
  ASSERT_TRUE(pool.QueueUserWorkItem([&, released] {
    // Waiting here for the workers to end would include the calling one, so the answer is false at
    // once: the pool is closing but not yet drained.
    fromInside.set_value(pool.Shutdown());
    calls.Add(pool.QueueUserWorkItem([&] { calls.Add("late"); }) ? "taken" : "refused");
    // Keeps this item running until the test has seen the false result and the refusal, so the
    // outer Shutdown meets a pool already closing.
    released.wait_for(DEADLINE);
  }));
  auto inside = fromInside.get_future();
  ASSERT_EQ(inside.wait_for(DEADLINE), std::future_status::ready);
  EXPECT_FALSE(inside.get());
  ASSERT_TRUE(calls.WaitForSize(1));
  release.set_value();
  // From the owning thread the same call can wait for the workers, and returns true although
  // shutdown had already begun.
  EXPECT_TRUE(pool.Shutdown());
  EXPECT_EQ(calls.Get(), std::vector<std::string>{"refused"});
}

// The process-wide pool at the program's end (in a child process, as the
// pool stays shut down): what was queued has run when ShutdownDefault
// returns, and later work is refused rather than run while statics go.
TEST(ThreadPoolDeathTest, ShutdownDefaultDrainsTheProcessPool) {
  // This style starts the test program afresh for the child instead of only forking it, which
  // matters because threads of pools used by earlier tests would not survive a fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child reports by its exit code: 0 only if all 21 items ran, the first and the 20 queued
  // behind it, and the one offered after ShutdownDefault was refused.
  EXPECT_EXIT(
      {
        ThreadPool& pool = ThreadPool::Default();
        std::atomic<int> ran{0};
        std::promise<void> running;
        pool.QueueUserWorkItem([&] {
          running.set_value();
          // Counts only if it saw the shutdown begin while it was running, so reaching 21 also
          // proves that ShutdownDefault waited for a running item.
          if (SeeShuttingDown(pool)) ++ran;
        });
        for (int i = 0; i < 20; ++i) pool.QueueUserWorkItem([&] { ++ran; });
        running.get_future().wait();
        ThreadPool::ShutdownDefault();
        const bool refused = !pool.QueueUserWorkItem([&] { ++ran; });
        std::exit(ran.load() == 21 && refused ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
