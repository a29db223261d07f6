/*
 * Tests the recording, export, clearing and text form of ActionHistoryTracer. Events are recorded
 * through helpers kept out of line, whose names are then looked for at the top of the exported
 * stacks. The text test fills a Record by hand, so its frames do not depend on a real call stack.
 */
#include "core/diag/ActionHistoryTracer.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

// Named functions with external linkage, so that their frames can be named.
__attribute__((noinline)) void ActionHistoryTracerTestRecordFrom(Shared::ActionHistoryTracer& tracer,
                                                                 const char* name) {
  tracer.RecordEvent(name);
  asm volatile("");  // keep the call from becoming a tail call
}

__attribute__((noinline)) void ActionHistoryTracerTestRecordSkipping(Shared::ActionHistoryTracer& tracer) {
  // Skipping one frame drops this function's own, so the recorded stack should begin with its
  // caller, ActionHistoryTracerTestOuter.
  tracer.RecordEvent("skipped", 1);
  asm volatile("");
}

__attribute__((noinline)) void ActionHistoryTracerTestOuter(Shared::ActionHistoryTracer& tracer) {
  ActionHistoryTracerTestRecordSkipping(tracer);
  asm volatile("");
}

namespace {

using Shared::ActionHistoryTracer;
using Shared::StackFrame;

TEST(ActionHistoryTracerTest, ExportReturnsRecordsInOrderOnce) {
  ActionHistoryTracer tracer;
  for (const char* n : {"first", "second", "third"}) ActionHistoryTracerTestRecordFrom(tracer, n);
  const auto records = tracer.Export();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].Action, "first");
  EXPECT_EQ(records[1].Action, "second");
  EXPECT_EQ(records[2].Action, "third");
  ASSERT_FALSE(records[0].Stack.empty());
  // rfind from position 0 can match only at the start, so this is a prefix test that leaves open
  // what follows the function name, such as a parameter list.
  EXPECT_EQ(records[0].Stack[0].Method.rfind("ActionHistoryTracerTestRecordFrom", 0), 0u)
      << records[0].Stack[0].Method;
  EXPECT_TRUE(tracer.Export().empty());
}

TEST(ActionHistoryTracerTest, SkipFramesLeavesOutCallers) {
  ActionHistoryTracer tracer;
  ActionHistoryTracerTestOuter(tracer);
  const auto records = tracer.Export();
  ASSERT_EQ(records.size(), 1u);
  ASSERT_FALSE(records[0].Stack.empty());
  EXPECT_EQ(records[0].Stack[0].Method.rfind("ActionHistoryTracerTestOuter", 0), 0u) << records[0].Stack[0].Method;
}

TEST(ActionHistoryTracerTest, TextShowsTheFirstTwoFrames) {
  ActionHistoryTracer::Record r;
  r.Action = "close";
  EXPECT_EQ(r.ToString(), "close: ");
  // The second frame has no type and no file, so neither the dot nor the parentheses may appear;
  // the third must not show at all.
  r.Stack = {StackFrame{"Valve", "Close()", "Valve.cpp", 12}, StackFrame{"", "main()", "", 0},
             StackFrame{"X", "never()", "", 0}};
  EXPECT_EQ(r.ToString(), "close: Valve.Close() (Valve.cpp:12)  ||  main()  ||  ");
  r.Stack.resize(1);
  EXPECT_EQ(r.ToString(), "close: Valve.Close() (Valve.cpp:12)  ||  ");
}

TEST(ActionHistoryTracerTest, ClearDropsAndManyThreadsRecord) {
  ActionHistoryTracer tracer;
  tracer.RecordEvent("old");
  tracer.Clear();
  EXPECT_TRUE(tracer.Export().empty());
  std::vector<std::thread> threads;
  // Four threads with 50 events each make the 200 expected below. All are joined before Export, so
  // no record can still be on its way.
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 50; ++i) tracer.RecordEvent("e");
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(tracer.Export().size(), 200u);
}

}  // namespace
