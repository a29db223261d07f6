/*
 * Runs the self tests registered for one module through their own runner and expects it to return
 * 0. The captured log must also show two named tests as OK, so one that never ran is noticed.
 */
#include <gtest/gtest.h>

#include "battle/common/geometry/UnitTests.h"
#include "testing/LogCapture.h"

namespace {

// The built-in geometry self tests pass under the runner.
TEST(GeometrySelfTests, RunUnderTheRunner) {
  Testing::LogCapture log;
  const UT::UTModule& module = UT::UTModule::Get("battle/common");
  ASSERT_GE(module.Tests().size(), 2u);
  UT::UnitTest runner;
  EXPECT_EQ(runner.FindAndRunUTests({&module}), 0);
  bool line = false, rotation = false;
  for (const std::string& text : log.Texts()) {
    if (text == "Testing 'Geom2d intersections'... OK") line = true;
    if (text == "Testing 'Geom2d.Rotation'... OK") rotation = true;
  }
  EXPECT_TRUE(line);
  EXPECT_TRUE(rotation);
}

}  // namespace
