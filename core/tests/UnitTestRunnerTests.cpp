/*
 * Runs small test bodies through the UT runner and checks what it counts, logs and throws, with
 * gtest as the outer framework. The bodies have fixed outcomes (pass, failed check, exception,
 * leftover description) and leave their traces in two globals, which a test resets before it calls
 * RunUT. Other tests use a UnitTest context directly to check failure locations, float tolerances
 * and random ranges. The last one reads modules filled by static registrars.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "testing/LogCapture.h"
#include "core/ut/UnitTest.h"

using Testing::LogCapture;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace UnitTestRunnerNs {

// Bodies entered so far. Each body that counts does so as its first statement, so a body that
// fails or throws is counted as well.
int gRuns = 0;
// Values drawn by Draws, seven for each run, appended in the order of the runs.
std::vector<int32_t> gDrawn;

void Passing(UT::IUTest& t) {
  ++gRuns;
  t.Equal(1, 1);
  t.Equal(true, true);
  t.Check("chained").Equal(2.0f, 2.0f);
  t.Assert(true, "fine");
}
void FailsEqualAfterCheck(UT::IUTest& t) {
  ++gRuns;
  t.Check("sizes match").Equal(3, 4);
}
// The first check passes and must use up its description. The bare Assert that follows then fails
// with an empty text, not with the earlier one.
void PassThenFailBare(UT::IUTest& t) {
  ++gRuns;
  t.Check("cleared by the passing check").Equal(1, 1);
  t.Assert(false);
}
void Throws(UT::IUTest&) {
  ++gRuns;
  throw std::runtime_error("boom");
}
// An int does not derive from std::exception, so a handler for standard exceptions alone would let
// it escape from the runner.
void ThrowsNonStd(UT::IUTest&) {
  ++gRuns;
  throw 42;
}
// Sets a description and returns without a check to consume it, which tests whether the text leaks
// into the body that runs next.
void LeavesDescription(UT::IUTest& t) {
  ++gRuns;
  t.Check("left behind");
}
void FailsAssertWithText(UT::IUTest& t) {
  ++gRuns;
  t.Assert(false, "the text");
}
void LazyDescription(UT::IUTest& t) {
  ++gRuns;
  int evaluated = 0;
  t.Check([&] {
     ++evaluated;
     return std::string("lazy");
   })
      .Equal(1, 1);
  t.Equal(evaluated, 0);  // a passing check never asks for the text
  // A failing check does call the function, so the report reads "lazy 7".
  t.Check([] { return std::string("lazy ") + std::to_string(7); }).Equal(false, true);
}
void Draws(UT::IUTest& t) {
  for (int i = 0; i < 5; ++i) gDrawn.push_back(t.RandomInt(1000));
  gDrawn.push_back(t.RandomBool() ? 1 : 0);
  // Scaled to an integer so that the float can sit in the same vector and be compared exactly.
  gDrawn.push_back(static_cast<int32_t>(t.RandomFloat() * 1e6f));
}

}  // namespace UnitTestRunnerNs

using namespace UnitTestRunnerNs;

TEST(UnitTestRunner, ReportsEveryResultAndGoesOn) {
  LogCapture log;
  UT::UTModule module("runner-test");
  module.Add(UT::UTAttribute("pass"), &Passing);
  module.Add(UT::UTAttribute("equal"), &FailsEqualAfterCheck);
  module.Add(UT::UTAttribute("bare"), &PassThenFailBare);
  module.Add(UT::UTAttribute("throws"), &Throws);
  module.Add(UT::UTAttribute("throws int"), &ThrowsNonStd);
  module.Add(UT::UTAttribute("leaves"), &LeavesDescription);
  // Has to come right after "leaves": its empty failure text shows that the leftover description
  // was dropped between the two tests.
  module.Add(UT::UTAttribute("bare after leftover"), &PassThenFailBare);
  module.Add(UT::UTAttribute("assert text"), &FailsAssertWithText);
  module.Add(UT::UTAttribute("lazy"), &LazyDescription);
  UT::UTModule second("runner-test-2");
  second.Add(UT::UTAttribute("second module"), &Passing);
  gRuns = 0;
  const int32_t failed = UT::UnitTest::RunUT({&module, &second});
  // Nine bodies in the first module and one in the second: a failure or an exception stops neither
  // the module nor the ones after it.
  EXPECT_EQ(gRuns, 10);
  // Only "pass", "leaves" and "second module" succeed, so 10 - 3 = 7 fail.
  EXPECT_EQ(failed, 7);

  const auto lines = log.Lines();
  std::vector<std::string> texts;
  for (const auto& l : lines) texts.push_back(l.Severity + " " + l.Text);
  // A pass logs one line and a failure two, a headline and a detail: 3 + 7 * 2 = 17. The fixed
  // indices below depend on this, so adding or moving a test shifts them.
  ASSERT_EQ(texts.size(), 17u) << ::testing::PrintToString(texts);
  EXPECT_EQ(texts[0], "INFO Testing 'pass'... OK");
  EXPECT_EQ(texts[1], "ERROR equal UT FAILED: sizes match");
  // The failure's text is the location of the failing check.
  EXPECT_THAT(texts[2], StartsWith("ERROR at FailsEqualAfterCheck ("));
  EXPECT_THAT(texts[2], HasSubstr("UnitTestRunnerTests.cpp:"));
  EXPECT_EQ(texts[3], "ERROR bare UT FAILED: ");
  EXPECT_THAT(texts[4], StartsWith("ERROR at PassThenFailBare ("));
  EXPECT_EQ(texts[5], "ERROR throws UT FAILED!");
  EXPECT_THAT(texts[6], HasSubstr("boom"));
  EXPECT_EQ(texts[7], "ERROR throws int UT FAILED!");
  EXPECT_EQ(texts[9], "INFO Testing 'leaves'... OK");
  // A description left by the previous test is not reported as this one's.
  EXPECT_EQ(texts[10], "ERROR bare after leftover UT FAILED: ");
  EXPECT_EQ(texts[12], "ERROR assert text UT FAILED: the text");
  EXPECT_EQ(texts[14], "ERROR lazy UT FAILED: lazy 7");
  EXPECT_EQ(texts[16], "INFO Testing 'second module'... OK");
}

TEST(UnitTestRunner, FailureLocationIsTheCaller) {
  UT::UnitTest context;
  // Must stay exactly two lines above the Equal call, since the reported line is compared with
  // this number.
  const int line = __LINE__ + 2;
  try {
    context.Equal(1, 2);
    FAIL() << "no failure raised";
  } catch (const UT::UnitTest::UTFailException& e) {
    EXPECT_EQ(e.StackFrame().Line, line);
    EXPECT_THAT(e.StackFrame().File, HasSubstr("UnitTestRunnerTests.cpp"));
    EXPECT_THAT(std::string(e.what()), HasSubstr("UnitTestRunnerTests.cpp:" + std::to_string(line) + ")"));
  }
}

TEST(UnitTestRunner, FloatTolerances) {
  UT::UnitTest t;
  // Turns the exception of a failed check into true, so one test can try many values. Other
  // exception types pass through.
  auto fails = [&](auto&& check) {
    try {
      check();
      return false;
    } catch (const UT::UnitTest::UTFailException&) {
      return true;
    }
  };
  // The 32-bit tolerance lies between these two cases: a difference of about 9e-6 passes and one
  // of about 2e-5 fails.
  EXPECT_FALSE(fails([&] { t.Equal(1.0f, 1.000009f); }));
  EXPECT_TRUE(fails([&] { t.Equal(1.0f, 1.00002f); }));
  EXPECT_FALSE(fails([&] { t.Equal(1.0, 1.0 + 0.5e-10); }));
  EXPECT_TRUE(fails([&] { t.Equal(1.0, 1.0 + 2e-10); }));
  // The 64-bit tolerance is 1e-5 squared in binary arithmetic, a hair above 1e-10.
  EXPECT_FALSE(fails([&] { t.Equal(0.0, 1.0000000000000002e-10); }));
  EXPECT_TRUE(fails([&] { t.Equal(0.0, 1.0000000000000003e-10); }));
  const float inf = std::numeric_limits<float>::infinity();
  // Infinity minus infinity is NaN, so comparing the difference with a tolerance would not be
  // enough to accept two equal infinities.
  EXPECT_FALSE(fails([&] { t.Equal(inf, inf); }));
  // Both products overflow to minus infinity, which gives the same case for 64-bit values.
  EXPECT_FALSE(fails([&] { t.Equal(-1e300 * 1e300, -1e300 * 1e300); }));
  // A NaN is never equal: the check must not report success for it.
  EXPECT_TRUE(fails([&] { t.Equal(std::nanf(""), 1.0f); }));
  EXPECT_TRUE(fails([&] { t.Equal(std::nan(""), std::nan("")); }));
  EXPECT_TRUE(fails([&] { t.Equal(inf, 1.0f); }));
}

TEST(UnitTestRunner, RandomSequenceIsTheSameForEveryTest) {
  LogCapture log;
  UT::UTModule module("runner-random");
  module.Add(UT::UTAttribute("a"), &Draws);
  module.Add(UT::UTAttribute("b"), &Draws);
  gDrawn.clear();
  EXPECT_EQ(UT::UnitTest::RunUT({&module}), 0);
  ASSERT_EQ(gDrawn.size(), 14u);
  // The second run must draw the same seven values as the first, so the generator has to start
  // from the same state for each test.
  EXPECT_TRUE(std::equal(gDrawn.begin(), gDrawn.begin() + 7, gDrawn.begin() + 7));
  for (int i = 0; i < 5; ++i) {
    EXPECT_GE(gDrawn[i], 0);
    EXPECT_LT(gDrawn[i], 1000);
  }
}

TEST(UnitTestRunner, RandomRanges) {
  UT::UnitTest t;
  // This context is not driven by RunUT, so the test prepares it by hand before drawing.
  t.PrepareForTest();
  // The upper bound is exclusive, yet 0 is accepted and gives 0. Only a negative bound throws.
  EXPECT_EQ(t.RandomInt(0), 0);
  EXPECT_EQ(t.RandomInt(1), 0);
  EXPECT_THROW(t.RandomInt(-1), std::out_of_range);
  int counts[3] = {0, 0, 0};
  int trues = 0;
  float lo = 1.0f;
  float hi = 0.0f;
  for (int i = 0; i < 30000; ++i) {
    ++counts[t.RandomInt(3)];
    trues += t.RandomBool();
    const float f = t.RandomFloat();
    lo = std::min(lo, f);
    hi = std::max(hi, f);
  }
  // 30000 draws over three values give 10000 each with a standard deviation of about 82, so a
  // margin of 600 leaves room for any reasonable sequence.
  for (int c : counts) EXPECT_NEAR(c, 10000, 600);
  EXPECT_NEAR(trues, 15000, 700);
  EXPECT_GE(lo, 0.0f);
  EXPECT_LT(hi, 1.0f);
  // Both ends of the range must be approached: with 30000 even draws, missing the lowest
  // thousandth has a chance of about e^-30.
  EXPECT_LT(lo, 0.001f);
  EXPECT_GT(hi, 0.999f);
  EXPECT_GE(t.RandomInt(INT32_MAX), 0);
}

namespace UnitTestRunnerNs {
void RegisteredA(UT::IUTest& t) { t.Equal(1, 1); }
void RegisteredB(UT::IUTest& t) { t.Equal(2, 2); }
// These registrars run during static initialization, in the order they are declared here, before a
// test body starts. That order is what Tests() is expected to keep.
const UT::UTRegistrar sRegA("zz-runner-registry", UT::UTAttribute("first"), &RegisteredA);
const UT::UTRegistrar sRegB("zz-runner-registry", UT::UTAttribute("second"), &RegisteredB);
const UT::UTRegistrar sRegC("aa-runner-registry", UT::UTAttribute("other"), &RegisteredB);
}  // namespace UnitTestRunnerNs

TEST(UnitTestRunner, RegistryKeepsOrderAndListsModulesStably) {
  UT::UTModule& m = UT::UTModule::Get("zz-runner-registry");
  EXPECT_EQ(&m, &UT::UTModule::Get("zz-runner-registry"));
  ASSERT_EQ(m.Tests().size(), 2u);
  EXPECT_EQ(m.Tests()[0].Attribute.TestName(), "first");
  EXPECT_EQ(m.Tests()[1].Attribute.TestName(), "second");
  EXPECT_EQ(m.Tests()[0].Method, &RegisteredA);

  UT::UTModule::Get("formula");
  UT::UTModule::Get("core");
  const auto all = UT::UTModule::All();
  std::vector<std::string> names;
  for (const UT::UTModule* mod : all) names.push_back(mod->Name());
  // Gives the index of a name in the listing, or names.size() when it is absent.
  auto pos = [&](const std::string& n) { return std::find(names.begin(), names.end(), n) - names.begin(); };
  // Layers first in their layering order, then other names alphabetically.
  EXPECT_LT(pos("core"), pos("formula"));
  EXPECT_LT(pos("formula"), pos("aa-runner-registry"));
  EXPECT_LT(pos("aa-runner-registry"), pos("zz-runner-registry"));
  // A second call must give the same module pointers in the same order.
  EXPECT_EQ(UT::UTModule::All(), all);

  LogCapture log;
  EXPECT_EQ(UT::UnitTest::RunUT({&m}), 0);
  EXPECT_THAT(log.Texts(), ElementsAre("Testing 'first'... OK", "Testing 'second'... OK"));
}
