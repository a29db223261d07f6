#include "core/logic/WokenMultiLogicDriver.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/tests/LogicTestSupport.h"
#include "testing/WtfCounter.h"

namespace {

using LogicTest::Journal;
using LogicTest::ScriptedLogic;
using Shared::DeltaTime;
using Shared::WokenMultiLogicDriver;

// A period no test lasts: a logic of it ticks only when woken.
const DeltaTime WOKEN_IDLE_PERIOD(3600 * 1000);

TEST(WokenMultiLogicDriverTest, AnIdleLogicTicksOnceAtItsStartThenOnlyWhenWoken) {
  Journal journal;
  WokenMultiLogicDriver driver;
  ASSERT_TRUE(driver.Start(nullptr));
  std::vector<std::unique_ptr<ScriptedLogic>> logics;
  std::vector<std::shared_ptr<Shared::ILogicDriverCtl>> controls;
  for (int i = 0; i < 50; ++i) {
    logics.push_back(std::make_unique<ScriptedLogic>(journal));
    controls.push_back(driver.Append(logics.back().get(), WOKEN_IDLE_PERIOD));
    ASSERT_NE(controls.back(), nullptr);
  }
  EXPECT_EQ(driver.Count(), 50);
  ASSERT_TRUE(journal.WaitForCount("tick", 50));
  // Woken: that one logic ticks again, the others stay idle.
  ASSERT_TRUE(controls[7]->InvokeLogic());
  ASSERT_TRUE(journal.WaitForCount("tick", 51));
  // Its stop comes at once, not at a deadline an hour away.
  controls[3]->Stop();
  ASSERT_TRUE(journal.WaitForCount("stopped", 1));
  EXPECT_TRUE(journal.WaitUntil([&] { return driver.Count() == 49; }));
  EXPECT_EQ(logics[3]->Stopped(), 1);
  EXPECT_FALSE(controls[3]->IsStarted());
  EXPECT_EQ(logics[7]->Ticks(), 2);
  EXPECT_EQ(logics[3]->Ticks(), 1);
  EXPECT_EQ(driver.Ticks(), 51);
  EXPECT_NE(logics[7]->TickOn(), std::this_thread::get_id());
  driver.Stop();
  // The stop of the driver ends every other logic once.
  for (size_t i = 0; i < logics.size(); ++i) {
    EXPECT_EQ(logics[i]->Stopped(), 1) << i;
    EXPECT_EQ(logics[i]->Overlaps(), 0) << i;
  }
  EXPECT_EQ(driver.Count(), 0);
  // A control that outlives its driver does nothing.
  controls[0]->Stop();
  EXPECT_FALSE(controls[0]->InvokeLogic());
}

TEST(WokenMultiLogicDriverTest, ALogicTicksAtItsDeadlinesAndAThrowingOneEndsAlone) {
  Journal journal;
  WtfCounter wtf;
  WokenMultiLogicDriver driver;
  ASSERT_TRUE(driver.Start(nullptr));
  ScriptedLogic timed(journal);
  ScriptedLogic throwing(journal);
  throwing.OnTick = [](int) { throw std::runtime_error("tick failed"); };
  ASSERT_NE(driver.Append(&timed, DeltaTime(1)), nullptr);
  ASSERT_NE(driver.Append(&throwing, WOKEN_IDLE_PERIOD), nullptr);
  // Nothing wakes the timed logic: its deadlines alone tick it.
  ASSERT_TRUE(journal.WaitUntil([&] { return timed.Ticks() >= 5; }));
  ASSERT_TRUE(journal.WaitForCount("stopped", 1));
  EXPECT_EQ(throwing.Stopped(), 1);
  EXPECT_EQ(timed.Stopped(), 0);
  EXPECT_TRUE(journal.WaitUntil([&] { return driver.Count() == 1; }));
  driver.Stop();
  EXPECT_EQ(timed.Stopped(), 1);
  EXPECT_EQ(throwing.Stopped(), 1);
  EXPECT_GE(wtf.Count(), 1);
}

TEST(WokenMultiLogicDriverTest, AppendIsRefusedBeforeStartAndAfterStop) {
  Journal journal;
  ScriptedLogic logic(journal);
  WokenMultiLogicDriver driver;
  EXPECT_EQ(driver.Append(&logic, WOKEN_IDLE_PERIOD), nullptr);
  ASSERT_TRUE(driver.Start(nullptr));
  driver.Stop();
  EXPECT_EQ(driver.Append(&logic, WOKEN_IDLE_PERIOD), nullptr);
  EXPECT_EQ(logic.Ticks(), 0);
}

}  // namespace
