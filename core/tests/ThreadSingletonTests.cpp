/*
 * Exercises singletons that exist once per context, with one context active per thread at a time.
 * Instance creates the object in the active context on first use, TryGetInstance only looks, and
 * the class id is the index of its entry. A thread with no active context gets a default one on
 * demand. Activate returns the context it displaced, and after Deactivate the caller has to
 * activate that one again itself. Several tests run in a new thread so that they start without a
 * context left by other tests.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "core/threading/ThreadSingleton.h"

using Shared::ThreadSingleton;
using Shared::ThreadSingletonContext;

namespace ThreadSingletonTestsNs {

class SingletonA : public ThreadSingleton<SingletonA> {
 public:
  int mValue = 0;
};
class SingletonB : public ThreadSingleton<SingletonB> {
 public:
  int mValue = 0;
};
// SingletonC and SingletonD serve the id test alone, so no other test can have asked for their ids
// earlier in a different order.
class SingletonC : public ThreadSingleton<SingletonC> {};
class SingletonD : public ThreadSingleton<SingletonD> {};

// Counts constructions and destructions across threads.
std::atomic<int> gLive{0};
// Each default construction raises gLive and each destruction lowers it, so a return to an earlier
// value means that as many were destroyed as were made since.
class Counted : public ThreadSingleton<Counted> {
 public:
  Counted() { gLive.fetch_add(1); }
  ~Counted() override { gLive.fetch_sub(1); }
};

// Asks for another singleton while being destroyed (thread exit, Free).
class Needy : public ThreadSingleton<Needy> {
 public:
  // May create a new Counted while the context is being emptied; that late object has to be
  // released too.
  ~Needy() override { Counted::Instance(); }
};

// Shares only the base interface with SingletonB, which lets a test put an object of the wrong
// class under SingletonB's id.
class Other : public Shared::IThreadSingleton {};

}  // namespace ThreadSingletonTestsNs

using namespace ThreadSingletonTestsNs;

TEST(ThreadSingletonTest, IdsAreConsecutiveAndContextsGrowToThem) {
  const int32_t a = SingletonC::Id();
  const int32_t b = SingletonD::Id();
  EXPECT_GE(a, 1);
  EXPECT_EQ(b, a + 1);
  EXPECT_EQ(SingletonC::Id(), a);
  std::thread([&] {
    EXPECT_EQ(SingletonC::Id(), a);  // the same in every thread
    ThreadSingletonContext* ctx = ThreadSingletonContext::ActiveInstance();
    // Asking for an id registers nothing, so the context has no entries yet.
    EXPECT_EQ(ctx->Size(), 0u);
    SingletonC::Instance();
    // Index a needs a + 1 entries: with a = 1 the size is 2, and b = 2 then makes it 3.
    EXPECT_EQ(ctx->Size(), static_cast<size_t>(a) + 1);
    SingletonD::Instance();
    EXPECT_EQ(ctx->Size(), static_cast<size_t>(b) + 1);
    // Entries in id order, empty ones included; entry 0 is always empty.
    size_t index = 0;
    for (const auto& entry : *ctx) {
      if (index == static_cast<size_t>(a)) {
        EXPECT_EQ(entry.get(), SingletonC::TryGetInstance());
      } else if (index == static_cast<size_t>(b)) {
        EXPECT_EQ(entry.get(), SingletonD::TryGetInstance());
      } else {
        EXPECT_EQ(entry, nullptr);
      }
      ++index;
    }
  }).join();
}

TEST(ThreadSingletonTest, OnePerThread) {
  SingletonA& mine = SingletonA::Instance();
  EXPECT_EQ(&mine, &SingletonA::Instance());
  mine.mValue = 5;
  SingletonA* theirs = nullptr;
  std::thread([&] {
    theirs = &SingletonA::Instance();
    EXPECT_EQ(theirs->mValue, 0);
    EXPECT_EQ(theirs, &SingletonA::Instance());
  }).join();
  // The other thread has ended, so only the address is compared; mine is still alive.
  EXPECT_NE(theirs, &mine);
  EXPECT_EQ(SingletonA::Instance().mValue, 5);
}

TEST(ThreadSingletonTest, ActivatedContextsKeepTheirOwnSingletons) {
  SingletonA& outer = SingletonA::Instance();
  ThreadSingletonContext battle;
  // Instance above already gave this thread a default context, so previous is not null and holds
  // outer.
  ThreadSingletonContext* previous = battle.Activate();
  EXPECT_EQ(ThreadSingletonContext::ActiveInstance(), &battle);
  EXPECT_EQ(SingletonA::TryGetInstance(), nullptr);
  SingletonA& inner = SingletonA::Instance();
  EXPECT_NE(&inner, &outer);
  battle.Deactivate();
  ASSERT_NE(previous, nullptr);
  // Without this step the next Instance would run in a new default context and outer would not be
  // found.
  previous->Activate();
  EXPECT_EQ(&SingletonA::Instance(), &outer);

  // The battle context moves to another thread and takes its singletons along.
  std::thread([&] {
    ThreadSingletonContext* before = battle.Activate();
    // This thread has not asked for a context yet, so Activate displaces none.
    EXPECT_EQ(before, nullptr);
    EXPECT_EQ(&SingletonA::Instance(), &inner);
    battle.Deactivate();
    EXPECT_NE(&SingletonA::Instance(), &inner);  // the thread's own default now
  }).join();
  EXPECT_EQ(&SingletonA::Instance(), &outer);
}

TEST(ThreadSingletonTest, FreeDropsEverySingletonAndKeepsLength) {
  std::thread([] {
    ThreadSingletonContext* ctx = ThreadSingletonContext::ActiveInstance();
    const int before = gLive.load();
    Counted::Instance();
    SingletonB::Instance().mValue = 3;
    EXPECT_EQ(gLive.load(), before + 1);
    const size_t length = ctx->Size();
    ctx->Free();
    // Free empties the entries but keeps their slots, so ids already in range stay in range.
    EXPECT_EQ(ctx->Size(), length);
    // Checked while the thread still runs: Free itself destroys the objects, not the thread's
    // exit.
    EXPECT_EQ(gLive.load(), before);
    EXPECT_EQ(Counted::TryGetInstance(), nullptr);
    EXPECT_EQ(SingletonB::TryGetInstance(), nullptr);
    EXPECT_EQ(SingletonB::Instance().mValue, 0);
  }).join();
}

TEST(ThreadSingletonTest, DeactivateGivesAFreshContext) {
  std::thread([] {
    ThreadSingletonContext* first = ThreadSingletonContext::ActiveInstance();
    SingletonA::Instance().mValue = 9;
    first->Deactivate();
    ThreadSingletonContext* second = ThreadSingletonContext::ActiveInstance();
    EXPECT_NE(second, first);
    EXPECT_EQ(second->Size(), 0u);
    EXPECT_EQ(SingletonA::Instance().mValue, 0);
    // The deactivated context is still there and can come back.
    first->Activate();
    EXPECT_EQ(SingletonA::Instance().mValue, 9);
  }).join();
}

TEST(ThreadSingletonTest, TryGetChecksRangeAndClass) {
  ThreadSingletonContext ctx;
  EXPECT_EQ(ctx.TryGet(0), nullptr);
  EXPECT_EQ(ctx.TryGet(100), nullptr);
  EXPECT_EQ(ctx.TryGet(-1), nullptr);
  // May be null when no earlier code on this thread needed a context, hence the check before it is
  // activated again at the end.
  ThreadSingletonContext* previous = ctx.Activate();
  // An entry of another class under SingletonB's id is not a SingletonB.
  ctx.Register(SingletonB::Id(), std::make_unique<Other>());
  EXPECT_NE(ctx.TryGet(SingletonB::Id()), nullptr);
  // The untyped lookup finds the entry, but the typed one also checks the class and reports
  // nothing.
  EXPECT_EQ(SingletonB::TryGetInstance(), nullptr);
  SingletonB& made = SingletonB::Instance();  // replaces it
  EXPECT_EQ(ctx.TryGet(SingletonB::Id()), &made);
  auto replacement = std::make_unique<SingletonB>();
  // Taken before the move, because SetInstance receives the ownership and replacement is null
  // afterwards.
  SingletonB* raw = replacement.get();
  SingletonB::SetInstance(std::move(replacement));
  EXPECT_EQ(&SingletonB::Instance(), raw);
  ctx.Deactivate();
  if (previous) previous->Activate();
}

TEST(ThreadSingletonTest, DestroyedActiveContextIsNotLeftDangling) {
  std::thread([] {
    {
      ThreadSingletonContext battle;
      // The context is still active when the block ends, so its destructor has to clear the
      // thread's active context; otherwise Instance below would reach a destroyed object.
      battle.Activate();
      SingletonA::Instance();
    }
    // The thread falls back to a new default context.
    EXPECT_EQ(SingletonA::Instance().mValue, 0);
  }).join();
}

TEST(ThreadSingletonTest, ThreadExitReleasesSingletonsEvenWhenDestructorsAskForMore) {
  const int before = gLive.load();
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([] {
      Needy::Instance();
      Counted::Instance();
      // The first default context is now inactive but still holds a Needy and a Counted, which
      // must be released at thread exit along with the second context.
      ThreadSingletonContext::ActiveInstance()->Deactivate();
      Needy::Instance();  // a second default context
    });
  }
  for (auto& t : threads) t.join();
  // join returns only after the thread's thread-local objects are destroyed, so the count already
  // includes whatever the destructors created.
  EXPECT_EQ(gLive.load(), before);
}
