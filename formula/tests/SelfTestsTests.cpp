/*
 * Runs the "formula" module's own self tests through their runner and compares the captured log
 * with one "OK" line for each registered name.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ut/UnitTest.h"
#include "testing/LogCapture.h"

namespace {

TEST(FormulaSelfTests, TheSixSelfTestsRunAndPass) {
  Testing::LogCapture log;
  const UT::UTModule& module = UT::UTModule::Get("formula");
  std::vector<std::string> names;
  for (const UT::UTEntry& entry : module.Tests()) names.push_back(entry.Attribute.TestName());
  // The order counts too: the expected log is built from these names, so a self test added or
  // moved must be entered here.
  EXPECT_EQ(names, (std::vector<std::string>{"Quill Core functionality", "Quill Ext functionality", "Quill Bitwise",
                                             "ExpressionTopology", "Pretokenizer", "Tokenizer"}));
  EXPECT_EQ(UT::UnitTest::RunUT({&module}), 0);
  std::vector<std::string> expected;
  for (const std::string& name : names) expected.push_back("Testing '" + name + "'... OK");
  EXPECT_EQ(log.Texts(), expected);
}

}  // namespace
