/*
 * Tests a gate that counts its holders and runs a close action once, and a ticker that runs its
 * action once per tick without overlap. Closing the gate refuses new entries, and the action waits
 * until the last holder has left. A tick that arrives during a run is only counted, and the thread
 * already running carries it out. The concurrent tests hold their threads at a flag so that they
 * start together, and check the totals after joining them.
 */
#include "core/concurrent/ConcurrentManualLockGate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/concurrent/ConcurrentSerializedTicker.h"

namespace {

using Shared::Concurrent::ConcurrentManualLockGate;
using Shared::Concurrent::ConcurrentSerializedTicker;

// The state is the holder count times two, plus one while open: open with 3 holders is 3 * 2 + 1 =
// 7, and 6 decodes to closed with 3.
TEST(ConcurrentManualLockGateTest, StateEncoding) {
  EXPECT_EQ(ConcurrentManualLockGate::EncodeState(true, 3), 7);
  EXPECT_EQ(ConcurrentManualLockGate::EncodeState(false, 0), 0);
  bool open = true;
  int32_t count = 0;
  ConcurrentManualLockGate::DecodeState(6, open, count);
  EXPECT_FALSE(open);
  EXPECT_EQ(count, 3);
  ConcurrentManualLockGate::DecodeState(ConcurrentManualLockGate::EncodeState(true, 123456), open, count);
  EXPECT_TRUE(open);
  EXPECT_EQ(count, 123456);
}

TEST(ConcurrentManualLockGateTest, NewGateHoldsItselfAndCountsEnters) {
  int closes = 0;
  ConcurrentManualLockGate gate([&] { ++closes; });
  // 3 is open with a count of 1, the gate's own hold. It keeps the count above zero, so the exit
  // below goes from 5 back to 3 without running the action.
  EXPECT_EQ(gate.State(), 3);
  EXPECT_TRUE(gate.Enter());
  EXPECT_EQ(gate.State(), 5);
  gate.Exit();
  EXPECT_EQ(gate.State(), 3);
  EXPECT_EQ(closes, 0);
}

TEST(ConcurrentManualLockGateTest, CloseOfIdleGateRunsActionAtOnceAndOnce) {
  int closes = 0;
  ConcurrentManualLockGate gate([&] { ++closes; });
  gate.TryClose();
  EXPECT_EQ(closes, 1);
  // The close drops both the open bit and the gate's own hold, 3 to 0. With nobody else inside,
  // the action runs before TryClose returns.
  EXPECT_EQ(gate.State(), 0);
  gate.TryClose();
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(gate.Enter());
  EXPECT_EQ(gate.State(), 0);
}

TEST(ConcurrentManualLockGateTest, CloseWithHoldersRunsInsideLastExit) {
  int closes = 0;
  ConcurrentManualLockGate gate([&] { ++closes; });
  ASSERT_TRUE(gate.Enter());
  ASSERT_TRUE(gate.Enter());
  gate.TryClose();
  EXPECT_FALSE(gate.Enter());
  EXPECT_EQ(closes, 0);
  // One holder is still inside after this exit; the next one is the last and runs the action
  // before Exit returns.
  gate.Exit();
  EXPECT_EQ(closes, 0);
  gate.Exit();
  EXPECT_EQ(closes, 1);
}

TEST(ConcurrentManualLockGateTest, UnpairedExitIsRefused) {
  int closes = 0;
  ConcurrentManualLockGate gate([&] { ++closes; });
  gate.TryClose();
  ASSERT_EQ(closes, 1);
  gate.Exit();  // no holder left: asserts and changes nothing
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(gate.State(), 0);
}

TEST(ConcurrentManualLockGateTest, HoldExitsWhenWorkThrows) {
  int closes = 0;
  ConcurrentManualLockGate gate([&] { ++closes; });
  EXPECT_THROW(
      {
        ConcurrentManualLockGate::Hold hold(gate);
        ASSERT_TRUE(static_cast<bool>(hold));
        throw std::runtime_error("work failed");
      },
      std::runtime_error);
  // Back to the idle state: the hold left the gate while the exception unwound the block.
  EXPECT_EQ(gate.State(), 3);
  gate.TryClose();
  EXPECT_EQ(closes, 1);
  // A hold on a closed gate tests false, which is how the caller learns that it did not get in.
  ConcurrentManualLockGate::Hold late(gate);
  EXPECT_FALSE(static_cast<bool>(late));
}

// Threads enter and exit while another closes: the action runs exactly once,
// after the close, and never while a holder that entered is still inside.
TEST(ConcurrentManualLockGateTest, ConcurrentCloseRunsActionOnceAfterHoldersLeft) {
  for (int round = 0; round < 30; ++round) {
    std::atomic<int> inside{0};
    std::atomic<int> closes{0};
    // Starts at -1 so that a final 0 can only have been stored by the action.
    std::atomic<int> insideAtClose{-1};
    ConcurrentManualLockGate gate([&] {
      insideAtClose.store(inside.load());
      closes.fetch_add(1);
    });
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&] {
        while (!go.load()) {
        }
        for (int k = 0; k < 2000; ++k) {
          // Declared before the counter changes, so the hold outlives them and inside is above
          // zero only while the gate is held. That is what makes a zero seen by the action
          // meaningful.
          ConcurrentManualLockGate::Hold hold(gate);
          if (!hold) break;
          inside.fetch_add(1);
          inside.fetch_sub(1);
        }
      });
    }
    threads.emplace_back([&] {
      while (!go.load()) {
      }
      gate.TryClose();
      gate.TryClose();
    });
    go.store(true);
    for (auto& t : threads) t.join();
    EXPECT_EQ(closes.load(), 1);
    EXPECT_EQ(insideAtClose.load(), 0);
    EXPECT_FALSE(gate.Enter());
  }
}

TEST(ConcurrentSerializedTickerTest, TenConcurrentTicksRunTenTimesNeverTogether) {
  for (int round = 0; round < 20; ++round) {
    std::atomic<int> running{0};
    std::atomic<int> overlaps{0};
    int runs = 0;  // only touched inside the action; read after the joins
    ConcurrentSerializedTicker ticker([&] {
      // fetch_add returns the value before the addition, so anything but 0 means another run is
      // still in progress.
      if (running.fetch_add(1) != 0) overlaps.fetch_add(1);
      ++runs;
      running.fetch_sub(1);
    });
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 10; ++t) {
      threads.emplace_back([&] {
        while (!go.load()) {
        }
        // This may return before its own run has happened, if another thread is running; the total
        // is complete only after all joins.
        ticker.Tick();
      });
    }
    go.store(true);
    for (auto& t : threads) t.join();
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_EQ(ticker.Pending(), 0);
    EXPECT_EQ(runs, 10);
  }
}

TEST(ConcurrentSerializedTickerTest, TickDuringRunIsRunByTheTickingThread) {
  int runs = 0;
  ConcurrentSerializedTicker* self = nullptr;
  ConcurrentSerializedTicker ticker([&] {
    // Only the first run ticks again, which gives 1 + 2 = 3 runs; ticking in every run would never
    // end.
    if (++runs == 1) {
      self->Tick();  // owed: returns at once, run after this one
      self->Tick();
    }
  });
  // The action needs the ticker it is passed to, so the pointer is set after construction and must
  // be set before the first Tick.
  self = &ticker;
  ticker.Tick();
  EXPECT_EQ(runs, 3);
  EXPECT_EQ(ticker.Pending(), 0);
}

// An exception from the action does not leave the ticker counting forever:
// the ticks owed are still run, then the first exception passes on.
TEST(ConcurrentSerializedTickerTest, ThrowingActionDoesNotStopTheTicker) {
  int runs = 0;
  ConcurrentSerializedTicker* self = nullptr;
  ConcurrentSerializedTicker ticker([&] {
    ++runs;
    if (runs == 1) {
      self->Tick();
      throw std::runtime_error("first");
    }
    if (runs == 2) throw std::logic_error("second");
  });
  self = &ticker;
  // Neither exception type derives from the other, so this fails if the second run's logic_error
  // came out instead.
  EXPECT_THROW(ticker.Tick(), std::runtime_error);
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(ticker.Pending(), 0);
  ticker.Tick();
  EXPECT_EQ(runs, 3);
  EXPECT_EQ(ticker.Pending(), 0);
}

}  // namespace
