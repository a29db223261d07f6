/*
 * Checks the life cycle of reference-counted objects: creation alive or dead, the release hook
 * that runs when the last reference goes, revival, and the reporting of misuse. MultiRefImpl keeps
 * a count that several holders share, while SingleRefImpl is either valid or released. Misuse goes
 * to a virtual error hook that the test types override to record it, or leave alone so that the
 * default warning can be read through LogCapture. Later tests cover the helpers that acquire,
 * check and release references.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/TypeName.h"
#include "core/refcount/RefCounting.h"
#include "core/tests/RefCountingTestTypes.h"
#include "testing/LogCapture.h"

using Testing::LogCapture;
using Shared::MultiRefImpl;
using Shared::SingleRefImpl;
using ::testing::ElementsAre;

using RefCountingTestsNs::Counted;

namespace {

// Records errors instead of logging them, and makes Revive callable from the tests.
class Single final : public SingleRefImpl {
 public:
  using SingleRefImpl::Revive;
  std::atomic<int> mReleased{0};
  std::vector<ErrorType> mErrors;

 protected:
  void OnReleased() override { mReleased.fetch_add(1); }
  void OnRefCountError(ErrorType error) override { mErrors.push_back(error); }
};

// Leaves the error hook at its default, so misuse shows up in the log.
class PlainSingle final : public SingleRefImpl {
 protected:
  void OnReleased() override {}
};

}  // namespace

using E = MultiRefImpl::ErrorType;

TEST(MultiRefImplTests, CreatedAliveReleasedOnce) {
  Counted c(false);
  EXPECT_TRUE(c.IsAlive());
  c.AddRef();
  c.Release();
  EXPECT_EQ(c.mReleased, 0);
  c.Release();
  EXPECT_EQ(c.mReleased, 1);
  EXPECT_FALSE(c.IsAlive());
  EXPECT_TRUE(c.mErrors.empty());
}

TEST(MultiRefImplTests, NoInitIsDeadUntilRevived) {
  Counted c(true);
  EXPECT_FALSE(c.IsAlive());
  // AddRef cannot bring a dead object back: it is reported and the count stays 0. Only Revive
  // moves it from 0 to 1.
  c.AddRef();
  EXPECT_THAT(c.mErrors, ElementsAre(E::AddRefOfReleasedObject));
  EXPECT_EQ(c.RefCount(), 0);
  EXPECT_TRUE(c.Revive());
  EXPECT_EQ(c.RefCount(), 1);
  EXPECT_TRUE(c.IsAlive());
}

TEST(MultiRefImplTests, MisuseIsReportedAndCountsStay) {
  Counted c(false);
  c.AddRef();  // 2
  // Revive works only from a count of exactly 0. It is refused here at 2 and again below at -1,
  // each time with WrongReviveUsage and no change to the count.
  EXPECT_FALSE(c.Revive());
  EXPECT_EQ(c.RefCount(), 2);
  c.Release();
  c.Release();  // 0: released
  // The extra Release takes the count below zero, which is reported, but the release hook does not
  // run a second time.
  c.Release();  // -1: broken
  EXPECT_EQ(c.mReleased, 1);
  EXPECT_EQ(c.RefCount(), -1);
  EXPECT_FALSE(c.Revive());
  c.AddRef();
  EXPECT_THAT(c.mErrors, ElementsAre(E::WrongReviveUsage, E::ReleaseOfReleasedObject, E::WrongReviveUsage,
                                     E::AddRefOfReleasedObject));
}

TEST(MultiRefImplTests, AssertNoUsageAndText) {
  Counted c(false);
  // A new object already holds one reference, so the assertion fails and is recorded; d starts at
  // 0 and passes. The count is not altered, hence two AddRef calls give 3.
  c.AssertNoUsage();
  EXPECT_THAT(c.mErrors, ElementsAre(E::NoUsageAssertionFail));
  c.AddRef();
  c.AddRef();
  EXPECT_EQ(c.ToString(), "RefCount:3");
  Counted d(true);
  d.AssertNoUsage();
  EXPECT_TRUE(d.mErrors.empty());
}

TEST(MultiRefImplTests, DefaultHookLogsWarningWithTypeAndError) {
  LogCapture log;
  Counted c(true);
  // Makes the hook of Counted pass the error on to the base class, which writes the warning.
  c.mRecordOnly = false;
  c.Release();
  const auto lines = log.Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].Severity, "WARN");
  EXPECT_EQ(lines[0].Text,
            "Invalid MultiRef object of type RefCountingTestsNs::Counted usage. Error = ReleaseOfReleasedObject");
}

// Type names and texts are data, not formats: braces in them (a lambda's
// type, a text) reach the log as they stand.
template <class Tag>
class TaggedSingle final : public SingleRefImpl {
 protected:
  void OnReleased() override {}
};

TEST(RefCountingReportsTest, RuntimeTextWithBracesIsLoggedVerbatim) {
  LogCapture log;
  auto tag = [] {};
  {
    TaggedSingle<decltype(tag)> single;
    single.Release();
    // The second Release produces the one warning. The object is already released when the block
    // ends, so no leak line is added and the log holds two lines in all.
    single.Release();
  }
  Shared::RefCountingDetail::LogNotAlive("a{0}b{}");
  const auto lines = log.Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].Severity, "WARN");
  // GCC names the lambda's type "{lambda()#1}".
  EXPECT_EQ(lines[0].Text, "Invalid SingleRef object of type " +
                               Shared::TypeFullNameOf(typeid(TaggedSingle<decltype(tag)>)) +
                               " usage. Error = ReleaseOfReleasedObject");
  EXPECT_EQ(lines[1].Severity, "ERROR");
  EXPECT_EQ(lines[1].Text, "Resource a{0}b{} is not alive");
}

TEST(MultiRefImplTests, ConcurrentLastReleasesRunHookOnce) {
  for (int round = 0; round < 200; ++round) {
    Counted c(false);
    c.AddRef();
    // Both threads spin on this flag so that their releases overlap as closely as possible. The
    // count starts at 2, so either thread may drop the last reference, and the rounds repeat to
    // vary the timing.
    std::atomic<bool> go{false};
    std::thread a([&] {
      while (!go.load()) {
      }
      c.Release();
    });
    std::thread b([&] {
      while (!go.load()) {
      }
      c.Release();
    });
    go = true;
    a.join();
    b.join();
    ASSERT_EQ(c.mReleased, 1);
  }
}

TEST(MultiRefImplTests, ConcurrentRevivesOneWins) {
  Counted c(true);
  c.mRecordOnly = true;
  std::atomic<int> wins{0};
  std::vector<std::thread> threads;
  std::atomic<bool> go{false};
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&] {
      while (!go.load()) {
      }
      // Revive through the counter directly: the hook's vector is not thread-safe.
      if (c.CounterRevive()) wins.fetch_add(1);
    });
  }
  go = true;
  for (auto& t : threads) t.join();
  EXPECT_EQ(wins, 1);
  EXPECT_EQ(c.RefCount(), 1);
}

TEST(SingleRefImplTests, ReleaseReviveAndLeak) {
  Single s;
  s.Release();
  s.Release();
  EXPECT_EQ(s.mReleased, 1);
  ASSERT_EQ(s.mErrors.size(), 1u);
  EXPECT_EQ(static_cast<int>(s.mErrors[0]), 0);  // ReleaseOfReleasedObject
  s.Revive();
  EXPECT_EQ(s.mErrors.size(), 1u);  // released before: no report
  s.Revive();
  ASSERT_EQ(s.mErrors.size(), 2u);
  EXPECT_EQ(static_cast<int>(s.mErrors[1]), 2);  // WrongReviveUsage
  // The refused Revive left the object valid, so this Release is needed to keep its destruction
  // from counting as a leak.
  s.Release();
}

TEST(SingleRefImplTests, DestroyedWhileValidReportsLeak) {
  LogCapture log;
  { PlainSingle leaked; }
  {
    PlainSingle released;
    released.Release();
  }
  const auto texts = log.Texts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_THAT(texts[0], ::testing::StartsWith("Invalid SingleRef object of type "));
  EXPECT_THAT(texts[0], ::testing::EndsWith(" usage. Error = Leak"));
}

TEST(ExtIMultiRefTests, AcquireAndCheckAlive) {
  LogCapture log;
  Counted c(false);
  // Acquire adds a reference and returns the same pointer, so the count goes from 1 to 2 and two
  // releases are needed below.
  Counted* same = Shared::Ext_IMultiRef::Acquire(&c);
  EXPECT_EQ(same, &c);
  EXPECT_EQ(c.RefCount(), 2);
  Shared::Ext_IMultiRef::CheckAlive(&c);
  EXPECT_TRUE(log.Lines().empty());
  c.Release();
  c.Release();
  Shared::Ext_IMultiRef::CheckAlive(&c);
  const auto lines = log.Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].Severity, "ERROR");
  EXPECT_EQ(lines[0].Text, "Resource RefCount:0 is not alive");
}

TEST(ScopedReleaseTests, ReleasesOnceAtScopeEnd) {
  Counted c(false);
  c.AddRef();
  {
    // The guard takes over an existing reference and adds none: the count is still 2 inside and
    // drops to 1 when the scope ends.
    Shared::ScopedRelease<Counted> hold(&c);
    EXPECT_EQ(hold->RefCount(), 2);
  }
  EXPECT_EQ(c.RefCount(), 1);
  {
    Shared::ScopedRelease<Counted> hold(&c);
    // Detach returns the pointer and cancels the release, so the count stays 1 after the scope.
    EXPECT_EQ(hold.Detach(), &c);
  }
  EXPECT_EQ(c.RefCount(), 1);
  c.Release();
  EXPECT_EQ(c.mReleased, 1);
}
