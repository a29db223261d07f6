/*
 * Checks the debugging helpers: assertions, message formatting, state and overlap checks,
 * lock-order tracking, profiler hooks, the thread check and stack traces. Most of them report
 * through the log, which LogCapture collects, while the invariant checker reports through a
 * callback. Expected texts include class and function names, so the helper functions here are
 * written to keep their own stack frames, and renaming them changes the results. Threads are
 * joined before their results are read, which keeps the order of reports fixed.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/diag/Diagnostics.h"
#include "core/diag/FunctionName.h"
#include "core/diag/InvariantChecker.h"
#include "core/diag/Lock.h"
#include "core/diag/PositionalFormat.h"
#include "core/diag/StackTrace.h"
#include "testing/LogCapture.h"

using Testing::LogCapture;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace DiagnosticsTestsNs {

// Supplies different kinds of caller for a failing assertion: a static method using the macro, a
// plain method calling Assert directly and a method template.
class Widget {
 public:
  // The macro gives the class from the pretty name.
  static void CheckedWithMacro(bool ok) { DBG_ASSERT(ok); }
  // The bare default carries only the name; the class comes from the stack.
  __attribute__((noinline)) void CheckedBare(bool ok) {
    DBG::Diagnostics::Assert(ok);
    // An empty asm after the call keeps it from becoming a tail call, which would remove this
    // method's frame from the stack. Together with noinline it makes sure the name can be found
    // there.
    asm volatile("");
  }
  template <class T>
  void CheckedTemplate(T) {
    DBG_ASSERT(false);
  }
};

// Has no class, so the report is expected to show the namespace in its place. The noinline and asm
// serve the same end as in CheckedBare.
__attribute__((noinline)) void FreeFunctionAssert() {
  DBG::Diagnostics::Assert(false);
  asm volatile("");
}

}  // namespace DiagnosticsTestsNs

TEST(DiagnosticsAssert, PassingAssertsLogNothing) {
  LogCapture log;
  DiagnosticsTestsNs::Widget::CheckedWithMacro(true);
  DiagnosticsTestsNs::Widget().CheckedBare(true);
  DBG::Diagnostics::Assert(true, "never {0}", 1);
  DBG::Diagnostics::Assert(true, "never");
  EXPECT_TRUE(log.Lines().empty());
}

TEST(DiagnosticsAssert, ReportsClassAndOperation) {
  LogCapture log;
  DiagnosticsTestsNs::Widget::CheckedWithMacro(false);
  DiagnosticsTestsNs::Widget().CheckedBare(false);
  // Instantiated with double, yet the expected text has no template argument.
  DiagnosticsTestsNs::Widget().CheckedTemplate(1.5);
  const auto lines = log.Lines();
  ASSERT_EQ(lines.size(), 3u);
  for (const auto& l : lines) EXPECT_EQ(l.Severity, "ERROR");
  EXPECT_EQ(lines[0].Text, "Assertion failed in Widget.CheckedWithMacro()");
  EXPECT_EQ(lines[1].Text, "Assertion failed in Widget.CheckedBare()");
  // Template arguments are dropped, so both compilers report alike.
  EXPECT_EQ(lines[2].Text, "Assertion failed in Widget.CheckedTemplate()");
}

TEST(DiagnosticsAssert, FreeFunctionReportsItsNamespace) {
  LogCapture log;
  DiagnosticsTestsNs::FreeFunctionAssert();
  EXPECT_THAT(log.Texts(), ElementsAre("Assertion failed in DiagnosticsTestsNs.FreeFunctionAssert()"));
}

// Without arguments the message is taken as it is, placeholders included. With arguments, an index
// that has no argument and a name that isn't a number stay in the text, and doubled braces become
// single ones. For 5, the format 00 pads with a zero, the width 4 aligns right and -4 aligns left.
TEST(DiagnosticsAssert, MessageFormsAndPlaceholders) {
  LogCapture log;
  DBG::Diagnostics::Assert(false, "plain {0} text");
  DBG::Diagnostics::Assert(false, "value {0} of {1}", 7, "seven");
  DBG::Diagnostics::Assert(false, "missing {3} and {x} and {{lit}}", 1);
  DBG::Diagnostics::Assert(false, "{0:00}|{0,4}|{0,-4}|", 5);
  EXPECT_THAT(log.Texts(), ElementsAre("Assertion failed: plain {0} text", "Assertion failed: value 7 of seven",
                                       "Assertion failed: missing {3} and {x} and {lit}",
                                       "Assertion failed: 05|   5|5   |"));
}

// A placeholder that can't be read is copied unchanged and not dropped. The long index doesn't fit
// into 32 bits and must not wrap around to a valid one. In the last row {0} is replaced and the
// doubled brace collapses.
TEST(DiagnosticsPositionalFormat, MalformedInputIsCopied) {
  const Shared::LogArg args[] = {Shared::LogArg(1)};
  EXPECT_EQ(Shared::FormatPositional("{", args), "{");
  EXPECT_EQ(Shared::FormatPositional("{0", args), "{0");
  EXPECT_EQ(Shared::FormatPositional("}", args), "}");
  EXPECT_EQ(Shared::FormatPositional("{-1}{0,}{0,x}{ 0}", args), "{-1}{0,}{0,x}{ 0}");
  EXPECT_EQ(Shared::FormatPositional("{99999999999999}", args), "{99999999999999}");
  EXPECT_EQ(Shared::FormatPositional("a{0}b}}c", args), "a1b}c");
}

// ----------------------------------------------------------------- checker

namespace {

enum class Phase : int32_t { Idle = 0, Running = 1, Stopped = 2 };
// Failure texts show these names and not the numbers, as in 'required Running, but found Stopped'.
std::string_view ToString(Phase p) {
  switch (p) {
    case Phase::Idle:
      return "Idle";
    case Phase::Running:
      return "Running";
    case Phase::Stopped:
      return "Stopped";
  }
  // Reached for a value that matches none of the enumerators.
  return "?";
}

class PhaseChecker final : public Shared::InvariantChecker<Phase> {
 public:
  PhaseChecker(Phase state, OnFail onFail) : InvariantChecker(state, std::move(onFail)) {}
  // Fills the square brackets in failure texts, after the class name: PhaseChecker[worker].
  std::string ToString() const override { return "worker"; }
};

}  // namespace

TEST(InvariantCheckerTest, StateChangesAndReports) {
  std::vector<std::string> failures;
  PhaseChecker checker(Phase::Idle, [&](const std::string& text) { failures.push_back(text); });
  EXPECT_EQ(checker.State(), Phase::Idle);
  checker.CheckState(Phase::Idle);
  checker.ChangeState(Phase::Idle, Phase::Running);
  EXPECT_TRUE(failures.empty());
  // SetState stores without checking and returns the state it replaced, so no failure is added
  // here.
  EXPECT_EQ(checker.SetState(Phase::Stopped), Phase::Running);
  // Expected Running, found Stopped: the new state is stored anyway.
  checker.ChangeState(Phase::Running, Phase::Idle);
  EXPECT_EQ(checker.State(), Phase::Idle);
  checker.CheckState(Phase::Running);
  EXPECT_THAT(failures, ElementsAre("PhaseChecker[worker] invariants violation. msg = 'required Running, but found Stopped'",
                                    "PhaseChecker[worker] invariants violation. msg = 'required Running, but found Idle'"));
}

// The counter belongs to the caller and should go from 0 to 1 and back. In the overlapping part,
// the second Begin reaches 2 and reports, the first End leaves 1 and reports, the next reaches 0
// silently, and the extra one leaves -1 and reports again.
TEST(InvariantCheckerTest, CriticalSections) {
  std::vector<std::string> failures;
  PhaseChecker checker(Phase::Idle, [&](const std::string& text) { failures.push_back(text); });
  std::atomic<int32_t> section{0};
  checker.BeginCriticalSection(section);
  checker.EndCriticalSection(section);
  EXPECT_TRUE(failures.empty());
  checker.BeginCriticalSection(section);
  checker.BeginCriticalSection(section);  // overlap
  checker.EndCriticalSection(section);    // leaves 1
  checker.EndCriticalSection(section);
  checker.EndCriticalSection(section);  // leaves -1
  EXPECT_THAT(failures, ElementsAre("PhaseChecker[worker] invariants violation. msg = ''",
                                    "PhaseChecker[worker] invariants violation. msg = 'wrong nesting'",
                                    "PhaseChecker[worker] invariants violation. msg = 'wrong nesting'"));
}

// With no callback, failures are dropped silently, but a mismatched ChangeState still stores the
// new state.
TEST(InvariantCheckerTest, WithoutCallbackNothingIsReported) {
  PhaseChecker checker(Phase::Idle, nullptr);
  std::atomic<int32_t> section{0};
  checker.ChangeState(Phase::Running, Phase::Stopped);
  checker.BeginCriticalSection(section);
  checker.BeginCriticalSection(section);
  checker.Fail("x");
  EXPECT_EQ(checker.State(), Phase::Stopped);
}

TEST(InvariantCheckerTest, OverlappingCallsFromThreadsAreSeen) {
  // Atomic because the callback runs on both threads.
  std::atomic<int32_t> reports{0};
  PhaseChecker checker(Phase::Idle, [&](const std::string&) { reports.fetch_add(1); });
  std::atomic<int32_t> section{0};
  // Hold the section on this thread while another one enters it.
  checker.BeginCriticalSection(section);
  std::thread other([&] {
    checker.BeginCriticalSection(section);
    checker.EndCriticalSection(section);
  });
  // Joining before the last End fixes the order: the other thread always finds the section held,
  // and the final End returns the counter to 0 without a report.
  other.join();
  checker.EndCriticalSection(section);
  EXPECT_EQ(reports.load(), 2);  // the overlapping Begin, and its End leaving 1
}

// --------------------------------------------------------------- lock order

TEST(DiagnosticsLock, InvertedOrderIsReportedWithBothStacks) {
  LogCapture log;
  // Just the addresses matter, as identities; nothing is locked, so the inverted order can't
  // deadlock the test.
  int lockA = 0;
  int lockB = 0;
  // Teaches the tracker that B may be taken while A is held. The other thread starts after this
  // one has ended, so the recorded order has to outlive its thread and be shared between threads.
  std::thread first([&] {
    DBG::Lock::Push(&lockA);
    DBG::Lock::Push(&lockB);
    DBG::Lock::Pop();
    DBG::Lock::Pop();
  });
  first.join();
  EXPECT_TRUE(log.Lines().empty());
  std::thread second([&] {
    DBG::Lock::Push(&lockB);
    DBG::Lock::Push(&lockA);  // reported
    // Removes the newest entry, A, and leaves B held, so the next Push repeats the inversion and
    // is reported once more.
    DBG::Lock::Pop();
    DBG::Lock::Push(&lockA);  // reported again
    DBG::Lock::Pop();
    DBG::Lock::Pop();
  });
  second.join();
  const auto lines = log.Lines();
  // ASSERT stops here when a report is missing, before the lines are indexed.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].Severity, "ERROR");
  EXPECT_THAT(lines[0].Text, HasSubstr("Lock usage error detected!!! "));
  // Both stacks, each without Push's own frame: the first frame is the caller.
  EXPECT_THAT(lines[0].Text, ::testing::StartsWith("Lock usage error detected!!!   at "));
  EXPECT_THAT(lines[0].Text, HasSubstr("\n"));
  EXPECT_THAT(lines[0].Text, ::testing::Not(HasSubstr("Lock.Push")));
  EXPECT_THAT(lines[1].Text, ::testing::StartsWith("Lock usage error detected!!! "));
}

// Taking the same lock again isn't an inversion and logs nothing. Two pushes allow two pops, and a
// third throws.
TEST(DiagnosticsLock, SameLockTwiceAndPopWithoutPush) {
  LogCapture log;
  int lockA = 0;
  std::thread t([&] {
    DBG::Lock::Push(&lockA);
    DBG::Lock::Push(&lockA);
    DBG::Lock::Pop();
    DBG::Lock::Pop();
    // Caught inside the thread, because an exception that leaves a thread function ends the whole
    // program.
    EXPECT_THROW(DBG::Lock::Pop(), std::out_of_range);
  });
  t.join();
  EXPECT_TRUE(log.Lines().empty());
}

TEST(DiagnosticsProfiler, HooksAndReset) {
  std::vector<std::string> calls;
  DBG::Profiler::Setup([&](const std::string& name) { calls.push_back("begin " + name); },
                       [&] { calls.push_back("end"); });
  DBG::Profiler::BeginSample("tick");
  DBG::Profiler::EndSample();
  // Removes the hooks, which refer to the local vector and must not be called after the test
  // returns. Samples taken without hooks do nothing.
  DBG::Profiler::Setup(nullptr, nullptr);
  DBG::Profiler::BeginSample("ignored");
  DBG::Profiler::EndSample();
  EXPECT_THAT(calls, ElementsAre("begin tick", "end"));
}

TEST(DiagnosticsThreadChecker, OtherThreadIsReported) {
  LogCapture log;
  DBG::ThreadChecker::Check();  // gtest runs tests on the main thread
  EXPECT_TRUE(log.Lines().empty());
  // Joined at once, so the report is in the log before it is read.
  std::thread([] { DBG::ThreadChecker::Check(); }).join();
  EXPECT_THAT(log.Texts(), ElementsAre("FUCK"));
}

// ------------------------------------------------------------- stack capture

namespace StackTraceTestsNs {
// A template with a reference parameter, so the captured frame has template arguments and a longer
// signature to split. The result is held in a variable across the asm, which keeps this frame on
// the stack during the capture.
template <class T>
struct Probe {
  __attribute__((noinline)) std::vector<Shared::StackFrame> Capture(int skip, const T&) const {
    auto frames = Shared::CaptureStackTrace(skip);
    asm volatile("");
    return frames;
  }
};
// Provides a second known frame, from a free function, directly outside Capture.
__attribute__((noinline)) std::vector<Shared::StackFrame> Outer(int skip) {
  auto frames = Probe<int>().Capture(skip, 1);
  asm volatile("");
  return frames;
}
}  // namespace StackTraceTestsNs

TEST(StackTraceTest, InnermostFirstWithClassAndMethod) {
  // With skip 0 the first frame is the function that asked for the trace, not the capturing code
  // itself. A method shows its class without the namespace, while a free function shows the
  // namespace as its class.
  const auto frames = StackTraceTestsNs::Outer(0);
  ASSERT_GE(frames.size(), 2u);
  EXPECT_EQ(frames[0].Class, "Probe<int>");
  EXPECT_EQ(frames[0].Method, "Capture(int, int const&) const");
  EXPECT_EQ(frames[0].File, "");
  EXPECT_EQ(frames[0].Line, 0);
  EXPECT_EQ(frames[1].Class, "StackTraceTestsNs");
  EXPECT_EQ(frames[1].Method, "Outer(int)");

  const auto skipped = StackTraceTestsNs::Outer(1);
  ASSERT_GE(skipped.size(), 1u);
  EXPECT_EQ(skipped[0].Method, "Outer(int)");
  // Skipping more frames than exist gives an empty trace, not an error.
  EXPECT_TRUE(StackTraceTestsNs::Outer(100000).empty());
}

// The class with its dot and the location in brackets are left out when empty. Line breaks stand
// between frames, so there is none after the last.
TEST(StackTraceTest, Text) {
  std::vector<Shared::StackFrame> frames(3);
  frames[0] = {"Foo", "Bar(int)", "foo.cpp", 12};
  frames[1] = {"", "main", "", 0};
  frames[2] = {"Baz", "Qux()", "", 0};
  EXPECT_EQ(Shared::StackTraceText(frames), "  at Foo.Bar(int) (foo.cpp:12)\n  at main\n  at Baz.Qux()");
  EXPECT_EQ(Shared::StackTraceText({}), "");
}

// Return type and outer namespaces are dropped, and the innermost scope becomes the class. Both
// compilers' notes on template arguments, "[with T = ...]" and "[T = ...]", are cut off, while a
// trailing const stays with the parameters. The operator rows are the hard ones: < and << must not
// open a template list, the first () of operator() belongs to the name, and a conversion operator
// has a space in its name. The brackets of "(anonymous namespace)" aren't parameters either.
TEST(FunctionNameTest, Parse) {
  struct Case {
    const char* text;
    const char* cls;
    const char* name;
    const char* params;
  } cases[] = {
      {"int Shared::TimeSpan::Start() const", "TimeSpan", "Start", "() const"},
      {"static T& Shared::ThreadSingleton<TSelf>::Instance() [with TSelf = Foo]", "ThreadSingleton<TSelf>", "Instance", "()"},
      {"static TSelf &Shared::ThreadSingleton<Foo>::Instance() [TSelf = Foo]", "ThreadSingleton<Foo>", "Instance", "()"},
      {"Start", "", "Start", ""},
      {"bool Shared::operator<(A, B)", "Shared", "operator<", "(A, B)"},
      {"Foo::operator()(int) const", "Foo", "operator()", "(int) const"},
      {"Foo::operator<<(int)", "Foo", "operator<<", "(int)"},
      {"void Shared::Log::e<int>(std::basic_string_view<char>, int const&)", "Log", "e<int>",
       "(std::basic_string_view<char>, int const&)"},
      {"(anonymous namespace)::Foo::Bar()", "Foo", "Bar", "()"},
      {"Foo::operator std::string() const", "Foo", "operator std::string", "() const"},
      {"main", "", "main", ""},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    const auto fn = Shared::FunctionName::Parse(c.text);
    EXPECT_EQ(fn.Class, c.cls) << c.text;
    EXPECT_EQ(fn.Name, c.name) << c.text;
    EXPECT_EQ(fn.Params, c.params) << c.text;
  }
}
