/*
 * Checks how a battle context swaps a battle's own log and set of singletons onto a thread with
 * Push, puts the previous ones back with Pop, and is given up with Free, which either drops the
 * singletons context or returns it to a stock for reuse. The stock is shared by the whole process,
 * so tests that count it drain it first. The active context belongs to a thread, so the tests push
 * and pop on fresh threads. Misuse is observed through log lines, caught either by a capture or by
 * the battle's own consumer.
 */
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "client/battle/BattleContext.h"
#include "core/threading/ThreadSingleton.h"
#include "log/LogContext.h"
#include "log/LogMessage.h"
#include "testing/LogCapture.h"

namespace BattleContextTestsNs {

using Shared::ThreadSingletonContext;
using Shared::Battle::BattleContext;

// A battle's log consumer: what reached it and whether its reference was
// given back.
class BattleLog final : public Shared::Log::ILogConsumer {
 public:
  void Message(const Shared::Log::MessageData& logMessage) override {
    std::string raw;
    logMessage.WriteMessageTo(raw);
    Lines.push_back(std::string(logMessage.Severity()) + " " + Testing::LogCapture::Unquote(raw));
  }
  void AddRef() override { ++References; }
  // Only counts and does not delete, so the consumer can live on the test's stack and be inspected
  // afterwards.
  void Release() override { --References; }

  std::vector<std::string> Lines;
  // Starts at one for the reference handed over to the context, which is expected to bring it to
  // zero once freed or destroyed.
  int References = 1;
};

// A singleton with a value, used to see whether a reused context still holds the instance of the
// battle before.
class Marker final : public Shared::ThreadSingleton<Marker> {
 public:
  int Value = 0;
};

// Empties the process-wide stock so that the next context is a new one.
void DrainStock() {
  // Each construction takes one context out of the stock, and holding them all lets the count
  // reach zero. Free(false) then drops them, where Free(true) would fill the stock again.
  std::vector<std::unique_ptr<BattleContext>> taken;
  while (BattleContext::StockCount() > 0) taken.push_back(std::make_unique<BattleContext>(nullptr));
  for (auto& context : taken) context->Free(false);
}

// What was logged at error level.
std::vector<std::string> Errors(const Testing::LogCapture& log) {
  std::vector<std::string> out;
  for (const std::string& line : log.Formatted()) {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    if (line.rfind("ERROR ", 0) == 0) out.push_back(line);
  }
  return out;
}

// Runs `body` on a thread of its own, so that the thread's active context
// starts out as none.
template <class F>
void OnFreshThread(F&& body) {
  std::thread thread(std::forward<F>(body));
  // Joining before the return lets the bodies capture the test's locals by reference, and their
  // results can be read right after the call.
  thread.join();
}

}  // namespace BattleContextTestsNs

using namespace BattleContextTestsNs;

TEST(BattleContextTest, ANewContextIsLoggedAndANormallyFreedOneIsReusedEmptied) {
  DrainStock();
  // Starts after the drain, so that only the lines of the contexts made below are counted.
  Testing::LogCapture log;
  auto first = std::make_unique<BattleContext>(nullptr);
  EXPECT_EQ(log.Formatted(), (std::vector<std::string>{"INFO New SingletonsContext created"}));
  ThreadSingletonContext* singletons = first->SingletonContext();
  OnFreshThread([&] {
    first->Push();
    // Creates the instance inside the battle's context, for the check after the reuse.
    Marker::Instance().Value = 7;
    first->Pop();
  });
  first->Free(true);
  EXPECT_EQ(BattleContext::StockCount(), 1);

  log.Clear();
  BattleContext second(nullptr);
  EXPECT_EQ(log.Count(), 0u);
  // The same address and the silent construction show that the context came from the stock.
  EXPECT_EQ(second.SingletonContext(), singletons);
  EXPECT_EQ(BattleContext::StockCount(), 0);
  OnFreshThread([&] {
    second.Push();
    EXPECT_EQ(Marker::TryGetInstance(), nullptr) << "the last battle's singletons were kept";
    second.Pop();
  });
  // Dropped, not stocked.
  second.Free(false);
  EXPECT_EQ(BattleContext::StockCount(), 0);
}

TEST(BattleContextTest, PushSwitchesTheThreadToTheBattleAndPopRestoresWhatWasThere) {
  BattleLog battleLog;
  BattleContext battle(&battleLog);
  OnFreshThread([&] {
    // A thread without a context is left without one.
    battle.Push();
    EXPECT_TRUE(battle.IsActive());
    EXPECT_EQ(ThreadSingletonContext::tActiveContext, battle.SingletonContext());
    Shared::Log::e("inside the battle");
    battle.Pop();
    EXPECT_FALSE(battle.IsActive());
    EXPECT_EQ(ThreadSingletonContext::tActiveContext, nullptr);
    // Made after Pop, so it shows that logging no longer goes to the battle's consumer, whose
    // lines are checked at the end.
    Testing::LogCapture outside;
    Shared::Log::e("after the battle");
    EXPECT_EQ(outside.Texts(), (std::vector<std::string>{"after the battle"}));
  });
  OnFreshThread([&] {
    // The same round trip on a thread that already has a context, which must come back instead of
    // none.
    ThreadSingletonContext own;
    own.Activate();
    battle.Push();
    EXPECT_EQ(ThreadSingletonContext::tActiveContext, battle.SingletonContext());
    battle.Pop();
    EXPECT_EQ(ThreadSingletonContext::tActiveContext, &own);
    own.Deactivate();
  });
  EXPECT_EQ(battleLog.Lines, (std::vector<std::string>{"ERROR inside the battle"}));
  battle.Free(true);
  EXPECT_EQ(battleLog.References, 0);
}

TEST(BattleContextTest, MisusedPushPopAndFreeAreReportedAndChangeNothing) {
  BattleLog battleLog;
  BattleContext battle(&battleLog);
  Testing::LogCapture log;
  OnFreshThread([&] {
    battle.Pop();
    // Nothing was pushed, so the battle's log is not current and the report goes to the capture,
    // which also catches lines from this thread.
    EXPECT_EQ(log.Count(), 1u);
    EXPECT_EQ(ThreadSingletonContext::tActiveContext, nullptr);

    battle.Push();
    // The second Push is refused and does not nest, so the single Pop below is enough to restore
    // the thread.
    battle.Push();
    // Reported to the battle's own log, which is current now.
    battle.Free(true);
    EXPECT_TRUE(battle.IsActive());
    EXPECT_EQ(ThreadSingletonContext::tActiveContext, battle.SingletonContext());
    battle.Pop();
    EXPECT_EQ(ThreadSingletonContext::tActiveContext, nullptr);
  });
  ASSERT_EQ(battleLog.Lines.size(), 2u);
  EXPECT_EQ(battleLog.Lines[0].rfind("ERROR Assertion failed", 0), 0u) << battleLog.Lines[0];
  EXPECT_EQ(battleLog.Lines[1], "ERROR Assertion failed: Trying to destroy active battle context. Ignoring.");
  // Now that the battle is popped, the same call succeeds and clears both pointers.
  battle.Free(true);
  EXPECT_EQ(battle.SingletonContext(), nullptr);
  EXPECT_EQ(battle.LogContext(), nullptr);
}

TEST(BattleContextTest, APopOverSomeoneElsesContextRestoresAndReportsTheMismatch) {
  BattleContext battle(nullptr);
  Testing::LogCapture log;
  OnFreshThread([&] {
    ThreadSingletonContext own;
    ThreadSingletonContext intruder;
    own.Activate();
    battle.Push();
    // Replaces the battle's context behind its back. Pop still goes back to what Push had saved,
    // not to the intruder, and logs the mismatch.
    intruder.Activate();
    battle.Pop();
    EXPECT_EQ(ThreadSingletonContext::tActiveContext, &own);
    own.Deactivate();
  });
  EXPECT_EQ(log.Formatted(), (std::vector<std::string>{"ERROR BattleContext Pop()/Push() mismatch! (2)"}));
  battle.Free(true);
}

TEST(BattleContextTest, DroppedWithoutFreeItReportsWhatWasLeftUndone) {
  struct Case {
    bool pushed;
    std::vector<std::string> reports;
  };
  // The reports are compared in order. A context still pushed adds two, one about being active and
  // one about the previous context not being restored.
  const Case cases[] = {
      {false,
       {"ERROR Assertion failed: mLogContext is not destroyed", "ERROR Assertion failed: mSingletonsContext is not destroyed"}},
      {true,
       {"ERROR Assertion failed: mIsActive == true", "ERROR Assertion failed: mLogContext is not destroyed",
        "ERROR Assertion failed: mSingletonsContext is not destroyed",
        "ERROR Assertion failed: mPrevSingletonsContext is not restored"}},
  };
  for (const Case& c : cases) {
    BattleLog battleLog;
    Testing::LogCapture log;
    OnFreshThread([&] {
      ThreadSingletonContext own;
      own.Activate();
      {
        BattleContext battle(&battleLog);
        if (c.pushed) battle.Push();
      }
      // The thread has its own context back.
      EXPECT_EQ(ThreadSingletonContext::tActiveContext, &own);
      own.Deactivate();
    });
    // Only errors are compared, because whether a new context is announced depends on what the
    // stock held.
    EXPECT_EQ(Errors(log), c.reports);
    // The log reference is given back even though Free was not called.
    EXPECT_EQ(battleLog.References, 0);
  }
  // Freed: no report at all.
  Testing::LogCapture log;
  BattleContext(nullptr).Free(false);
  EXPECT_EQ(Errors(log), std::vector<std::string>{});
}

TEST(BattleContextTest, TheStockHoldsAtMostMaxBattlesContexts) {
  DrainStock();
  {
    std::vector<std::unique_ptr<BattleContext>> battles;
    // The bound is inclusive, so one context more than the limit is made. The last one freed finds
    // the stock full and is not kept.
    for (int32_t i = 0; i <= BattleContext::MaxBattles; ++i) battles.push_back(std::make_unique<BattleContext>(nullptr));
    for (auto& battle : battles) battle->Free(true);
  }
  EXPECT_EQ(BattleContext::StockCount(), BattleContext::MaxBattles);

  Testing::LogCapture log;
  std::vector<std::unique_ptr<BattleContext>> battles;
  // All are held at once, so each must take a different context from the stock. None is announced
  // as new until the one after them.
  for (int32_t i = 0; i < BattleContext::MaxBattles; ++i) battles.push_back(std::make_unique<BattleContext>(nullptr));
  EXPECT_EQ(log.Count(), 0u);
  battles.push_back(std::make_unique<BattleContext>(nullptr));
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"New SingletonsContext created"}));
  // Drops them all, which leaves the shared stock empty for other tests.
  for (auto& battle : battles) battle->Free(false);
  EXPECT_EQ(BattleContext::StockCount(), 0);
}
