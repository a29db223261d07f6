/*
 * Runs the object pool through allocation, return, reuse, misuse, statistics and warm-up, and
 * checks it by counters, object addresses, captured log text and the number of live objects.
 * Nearly all tests open a ScopedContext first, so the pool that Current() finds starts with zero
 * counts. An object goes back either through the static Free, which also nulls the caller's
 * pointer, or through its own Release, which reaches the pool by its owner. Item and Counted share
 * the gAlive counter, so lifetime tests compare it with a baseline taken at their start or just
 * before the step they check.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/pools/ObjectPool.h"
#include "core/pools/PoolHelper.h"
#include "testing/LogCapture.h"
#include "core/tests/ObjectPoolTestTypes.h"
#include "core/tests/PoolTestSupport.h"

using namespace Shared;
using PoolTests::ScopedContext;
using Testing::LogCapture;
using ::testing::ElementsAre;

using ObjectPoolTestsNs::gAlive;
using ObjectPoolTestsNs::Item;

namespace {

// The reference-counted pooled type: it is handed out with a count of 1 and goes back on the last
// Release. It counts itself in the same gAlive as Item, so one number covers both kinds in the
// lifetime tests.
class Counted final : public MultyRefCollectable {
 public:
  Counted() { gAlive.fetch_add(1); }
  ~Counted() override { gAlive.fetch_sub(1); }
  int mCollects = 0;

 protected:
  void Collect() override { ++mCollects; }
};

// Singletons that hold a pooled Item until they go, made before the Item pool
// of their context and after it.
template <int Tag>
class ItemHolder final : public ThreadSingleton<ItemHolder<Tag>> {
 public:
  // Runs when the context tears down its singletons. The item's pool must still be there at that
  // moment, or the release would log incorrect pool usage. A holder that was never given an item
  // has nothing to return.
  ~ItemHolder() override {
    if (mHeld != nullptr) mHeld->Release();
  }
  // Set by the test and given back once, by the destructor. Nothing else may free the item while
  // it is held here.
  Item* mHeld = nullptr;
};
using HolderMadeFirst = ItemHolder<0>;
using HolderMadeLast = ItemHolder<1>;

// Implements the protocol itself instead of deriving from Collectable.
class Raw final : public ICollectable {
 public:
  // The pool calls this with itself as owner. The object must remember it, because Owner() is the
  // way back to the pool.
  void Initialize(IObjectPool* owner) override { mOwner = owner; }
  void Collect() override { ++mCollects; }
  void Restore() override { ++mRestores; }
  IObjectPool* Owner() const override { return mOwner; }
  // Null until Initialize has run, so an object made outside a pool has no owner.
  IObjectPool* mOwner = nullptr;
  int mCollects = 0;
  int mRestores = 0;
};

// A second, stateless pooled type, so that statistics and warm-up can be checked with two
// different pools in one context.
class Other final : public Collectable {
 protected:
  void Collect() override {}
};

using SharedItem = Counted;

}  // namespace

TEST(ObjectPoolTests, AllocateOnEmptyPoolCreatesInitializedObject) {
  ScopedContext ctx;
  auto& pool = ObjectPool<Item>::Current();
  Item* a = ObjectPool<Item>::Allocate();
  EXPECT_EQ(a->Owner(), pool.AsOwner());
  EXPECT_EQ(a->UseState(), Collectable::State::Initialized);
  EXPECT_EQ(pool.PeakUsedCount(), 1);
  EXPECT_EQ(pool.UsingCount(), 1);
  EXPECT_EQ(pool.TotalAllocatedCount(), 1);
  EXPECT_EQ(pool.FreeObjectsCount(), 0);
  // Free takes the pointer by reference and nulls it. Tests that look at the object afterwards
  // therefore copy the pointer first.
  ObjectPool<Item>::Free(a);
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(pool.UsingCount(), 0);
  EXPECT_EQ(pool.FreeObjectsCount(), 1);
}

TEST(ObjectPoolTests, ReuseIsLastInFirstOutWithOneRestore) {
  ScopedContext ctx;
  Item* a = ObjectPool<Item>::Allocate();
  Item* b = ObjectPool<Item>::Allocate();
  Item* keepA = a;
  Item* keepB = b;
  a->mPayload = 5;
  ObjectPool<Item>::Free(a);
  // Reading the object after Free works because the pool keeps it on its free list instead of
  // deleting it. Collect has run once and cleared the payload from 5 to 0.
  EXPECT_EQ(keepA->mCollects, 1);
  EXPECT_EQ(keepA->mPayload, 0);
  EXPECT_TRUE(keepA->IsCollected());
  b->Release();  // through its owner
  Item* first = ObjectPool<Item>::Allocate();
  Item* second = ObjectPool<Item>::Allocate();
  // The free list is a stack: a went in first and b second, so b comes out first. Both ways of
  // returning an object end on the same stack.
  EXPECT_EQ(first, keepB);
  EXPECT_EQ(second, keepA);
  EXPECT_EQ(first->mRestores, 1);
  EXPECT_EQ(second->mRestores, 1);
  EXPECT_EQ(ObjectPool<Item>::Current().PeakUsedCount(), 2);
  // The total counts objects handed out, not objects made: two new ones and two reused ones give
  // 4, while the peak stays at 2.
  EXPECT_EQ(ObjectPool<Item>::Current().TotalAllocatedCount(), 4);
  first->Dispose();
  ObjectPool<Item>::Free(second);
}

TEST(ObjectPoolTests, FreeArrayDoublesWhenFull) {
  ScopedContext ctx;
  std::vector<Item*> items;
  // One more than the starting length of 128. Allocating does not touch the length of the free
  // array; only returning objects can make it grow.
  for (int i = 0; i < 129; ++i) items.push_back(ObjectPool<Item>::Allocate());
  auto& pool = ObjectPool<Item>::Current();
  EXPECT_EQ(pool.FreeArrayLength(), 128);
  // The loop variable is a reference so that Free nulls the entry in the vector. The first 128
  // returns fit, and the 129th doubles the array to 256.
  for (Item*& item : items) ObjectPool<Item>::Free(item);
  EXPECT_EQ(pool.FreeArrayLength(), 256);
  EXPECT_EQ(pool.FreeObjectsCount(), 129);
}

TEST(ObjectPoolTests, FreeOfNullDoesNothing) {
  ScopedContext ctx;
  LogCapture log;
  Item* none = nullptr;
  ObjectPool<Item>::Free(none);
  // Both static ways to free accept null: no object is stored and no line is logged.
  Collectable::Free(none);
  EXPECT_EQ(ObjectPool<Item>::Current().FreeObjectsCount(), 0);
  EXPECT_TRUE(log.Lines().empty());
}

TEST(ObjectPoolTests, ForeignThreadObjectIsRefusedAndDropped) {
  ScopedContext ctx;
  Item* foreign = nullptr;
  std::thread([&] {
    ScopedContext threadCtx;
    foreign = ObjectPool<Item>::Allocate();
    // The object leaves its thread on purpose; its pool stays until the end.
    threadCtx.KeepAlive();
  }).join();
  // Taken after the join, so it already includes the foreign item. The drop by one below is then
  // the deletion of that item alone.
  const int aliveBefore = gAlive.load();
  LogCapture log;
  // Free nulls only obj. The variable foreign keeps the old address and must not be used once the
  // item has been deleted.
  Item* obj = foreign;
  ObjectPool<Item>::Free(obj);
  EXPECT_EQ(obj, nullptr);
  EXPECT_THAT(log.Texts(), ElementsAre("Incorrect pool usage of type Item"));
  auto& pool = ObjectPool<Item>::Current();
  EXPECT_EQ(pool.FreeObjectsCount(), 0);
  // The refused item was never counted as used by this thread's pool, so the refusal must not push
  // the count to -1.
  EXPECT_EQ(pool.UsingCount(), 0);
  EXPECT_EQ(gAlive.load(), aliveBefore - 1);  // no pool takes it: it ends here
  // The thread left its context alive, so it has to be freed here. It comes last because the
  // refusal is to be seen while the item's own pool still exists.
  PoolTests::FreeKeptContexts();
}

TEST(ObjectPoolTests, ObjectOutlivingItsContextIsLoggedAndDeleted) {
  const int aliveBefore = gAlive.load();
  Item* viaRelease = nullptr;
  Item* viaFree = nullptr;
  SharedItem* shared = nullptr;
  {
    ScopedContext battle;
    viaRelease = ObjectPool<Item>::Allocate();
    viaFree = ObjectPool<Item>::Allocate();
    shared = ObjectPool<SharedItem>::Allocate();
    Item* idle = ObjectPool<Item>::Allocate();
    ObjectPool<Item>::Free(idle);
    // Three Items and one Counted. Only idle is back in its pool when the block ends; the other
    // three are still in use and must survive the pools.
    EXPECT_EQ(gAlive.load(), aliveBefore + 4);
  }  // the context and its pools are freed here
  EXPECT_EQ(gAlive.load(), aliveBefore + 3);  // the idle one went with its pool

  // A new context is active from here, with an Item pool of its own. That pool must not adopt the
  // stray objects, which the free count of 0 at the end confirms.
  ScopedContext after;
  LogCapture log;
  viaRelease->Release();
  ObjectPool<Item>::Free(viaFree);
  // The count goes 1, 2, 1, so the object stays alive without its pool and nothing is logged yet.
  // Only the last release logs and deletes it.
  shared->AddRef();
  shared->Release();
  EXPECT_EQ(gAlive.load(), aliveBefore + 1);
  shared->Release();
  EXPECT_EQ(gAlive.load(), aliveBefore);
  EXPECT_THAT(log.Texts(), ElementsAre("Incorrect pool usage of type Item", "Incorrect pool usage of type Item",
                                       "Incorrect pool usage of type Counted"));
  EXPECT_EQ(ObjectPool<Item>::Current().FreeObjectsCount(), 0);
}

// The holders give their items back to the pool before it goes, whether
// the context is freed while another is active or destroyed while active.
TEST(ObjectPoolTests, ItemsHeldByOtherSingletonsGoBackBeforeTheirPool) {
  struct Case {
    const char* name;
    bool destroyWhileActive;
  };
  for (const Case& c : {Case{"freed", false}, Case{"destroyed", true}}) {
    SCOPED_TRACE(c.name);
    ScopedContext outer;
    const int aliveBefore = gAlive.load();
    LogCapture log;
    // Held by pointer so that one case can destroy the context outright, while the other calls
    // Free on it and then looks at what is left.
    auto battle = std::make_unique<ThreadSingletonContext>();
    battle->Activate();
    // This holder is made before the Item pool and the other one after it. Tearing down in plain
    // creation order would lose the pool before the last holder, and reverse order would lose it
    // before the first, so neither passes both.
    HolderMadeFirst& first = HolderMadeFirst::Instance();
    first.mHeld = ObjectPool<Item>::Allocate();  // the pool is made here
    HolderMadeLast::Instance().mHeld = ObjectPool<Item>::Allocate();
    if (c.destroyWhileActive) {
      // Destroying the active context leaves the thread with none, so outer has to be activated
      // again by hand.
      battle.reset();
      EXPECT_EQ(ThreadSingletonContext::tActiveContext, nullptr);
      outer.Get()->Activate();
    } else {
      // Here outer becomes active first, and freeing the other context must not change that. The
      // freed context object still exists, but its entries must all be null.
      outer.Get()->Activate();
      battle->Free();
      EXPECT_EQ(ThreadSingletonContext::tActiveContext, outer.Get());
      for (const auto& entry : *battle) EXPECT_EQ(entry, nullptr);
    }
    EXPECT_THAT(log.Texts(), ::testing::IsEmpty());
    // Both items went back to the pool and were then deleted with it. An item released after its
    // pool had gone would have shown up in the log instead.
    EXPECT_EQ(gAlive.load(), aliveBefore);
  }
}

TEST(ObjectPoolTests, ObjectOutlivingItsThreadIsLoggedAndDeleted) {
  const int aliveBefore = gAlive.load();
  Item* orphan = nullptr;
  // The thread opens no ScopedContext, so the item comes from the pool of the thread's default
  // context.
  std::thread([&] { orphan = ObjectPool<Item>::Allocate(); }).join();  // default context dies with the thread
  // The item was in use when its pool ended, so it outlives the pool, and the Release below has to
  // delete it.
  EXPECT_EQ(gAlive.load(), aliveBefore + 1);
  LogCapture log;
  orphan->Release();
  EXPECT_THAT(log.Texts(), ElementsAre("Incorrect pool usage of type Item"));
  EXPECT_EQ(gAlive.load(), aliveBefore);
}

TEST(ObjectPoolTests, SecondFreeIsRefusedAndStoredOnce) {
  ScopedContext ctx;
  LogCapture log;
  Item* a = ObjectPool<Item>::Allocate();
  // The copy is needed twice: to hand Free the same address again after it nulled a, and to call
  // Release on the collected object.
  Item* keep = a;
  ObjectPool<Item>::Free(a);
  a = keep;
  ObjectPool<Item>::Free(a);  // the same object again
  keep->Release();            // and through its owner
  const std::string warning =
      "Assertion failed: ObjectPool Warning: object of type Item collected twice or was not inialized at all";
  // Each of the two repeated returns logs the warning once. The first, proper return logs nothing.
  EXPECT_THAT(log.Texts(), ElementsAre(warning, warning));
  auto& pool = ObjectPool<Item>::Current();
  // A repeated return must not add a second entry or lower the use count again. With two entries,
  // the next two Allocate calls would hand out the same object.
  EXPECT_EQ(pool.FreeObjectsCount(), 1);
  EXPECT_EQ(pool.UsingCount(), 0);
  EXPECT_EQ(keep->mCollects, 1);
  Item* x = ObjectPool<Item>::Allocate();
  Item* y = ObjectPool<Item>::Allocate();
  EXPECT_NE(x, y);  // two users never share one object
  ObjectPool<Item>::Free(x);
  ObjectPool<Item>::Free(y);
}

TEST(ObjectPoolTests, PrecacheFillsUpToCount) {
  ScopedContext ctx;
  LogCapture log;
  std::vector<Item*> items;
  for (int i = 0; i < 4; ++i) items.push_back(ObjectPool<Item>::Allocate());
  // Stays out during the precache, so the pool stands at 4 free and 1 in use.
  Item* held = ObjectPool<Item>::Allocate();
  for (Item*& item : items) ObjectPool<Item>::Free(item);
  auto& pool = ObjectPool<Item>::Current();
  const int peak = pool.PeakUsedCount(), total = pool.TotalAllocatedCount(), using_ = pool.UsingCount();
  // The argument is a target for the free count, not a number to add: with 4 free, 6 are made.
  // Peak and total both go from 5 to 11, and the use count stays at 1.
  ObjectPool<Item>::Precache(10);
  EXPECT_EQ(pool.FreeObjectsCount(), 10);
  EXPECT_EQ(pool.UsingCount(), using_);
  EXPECT_EQ(pool.PeakUsedCount(), peak + 6);
  EXPECT_EQ(pool.TotalAllocatedCount(), total + 6);
  // With 10 already free, a target of 3 is met, so nothing is made and nothing is removed.
  ObjectPool<Item>::Precache(3);
  EXPECT_EQ(pool.FreeObjectsCount(), 10);
  EXPECT_EQ(pool.PeakUsedCount(), peak + 6);
  // A type that is not a single-ref object is taken back directly.
  ObjectPool<Raw>::Precache(2);
  EXPECT_EQ(ObjectPool<Raw>::Current().FreeObjectsCount(), 2);
  EXPECT_EQ(ObjectPool<Raw>::Current().UsingCount(), 0);
  EXPECT_TRUE(log.Lines().empty());
  ObjectPool<Item>::Free(held);
}

TEST(ObjectPoolTests, OwnProtocolImplementorsAreDrivenDirectly) {
  ScopedContext ctx;
  Raw* r = ObjectPool<Raw>::Allocate();
  EXPECT_EQ(r->Owner(), ObjectPool<Raw>::Current().AsOwner());
  Raw* keep = r;
  ObjectPool<Raw>::Free(r);
  EXPECT_EQ(keep->mCollects, 1);
  Raw* again = ObjectPool<Raw>::Allocate();
  EXPECT_EQ(again, keep);
  EXPECT_EQ(again->mRestores, 1);
  // Goes through the owner interface rather than the static Free, so the pointer is not nulled.
  // The object is stored again as the only free one.
  again->Owner()->Free(again);  // the path of an object's own release
  EXPECT_EQ(ObjectPool<Raw>::Current().FreeObjectsCount(), 1);
}

TEST(ObjectPoolTests, MultiRefReturnsOnLastReleaseAndReportsMisuse) {
  ScopedContext ctx;
  LogCapture log;
  SharedItem* s = ObjectPool<SharedItem>::Allocate();
  EXPECT_EQ(s->RefCount(), 1);
  // The count goes 1, 2, 1, and the object must stay out of the pool until the next release takes
  // it to 0.
  s->AddRef();
  s->Release();
  EXPECT_EQ(ObjectPool<SharedItem>::Current().FreeObjectsCount(), 0);
  s->Release();
  EXPECT_EQ(ObjectPool<SharedItem>::Current().FreeObjectsCount(), 1);
  EXPECT_FALSE(s->IsAlive());
  // A release at count 0 is logged and otherwise ignored: the object is neither stored nor
  // collected a second time.
  s->Release();
  EXPECT_THAT(log.Texts(), ElementsAre("Too many releases. Counted"));
  EXPECT_EQ(ObjectPool<SharedItem>::Current().FreeObjectsCount(), 1);
  EXPECT_EQ(s->mCollects, 1);
}

TEST(ObjectPoolTests, ForcedReturnOfReferencedObjectIsReported) {
  ScopedContext ctx;
  LogCapture log;
  SharedItem* s = ObjectPool<SharedItem>::Allocate();
  s->AddRef();
  SharedItem* keep = s;
  // Free ignores the outstanding reference: it logs the count of 2 and still takes the object
  // back. Any other holder's pointer then refers to a pooled object.
  ObjectPool<SharedItem>::Free(s);
  EXPECT_THAT(log.Texts(), ElementsAre("Force release detected, ref count 2. Counted"));
  SharedItem* again = ObjectPool<SharedItem>::Allocate();
  EXPECT_EQ(again, keep);
  // Reuse starts again at 1 and does not carry over the count of 2 from the forced return, so a
  // single Release is enough.
  EXPECT_EQ(again->RefCount(), 1);
  again->Release();
}

TEST(ObjectPoolTests, LifeCycleChecksOfMisusedObjects) {
  ScopedContext ctx;
  LogCapture log;
  // Lives on the stack, so no pool may delete it. The Release logs the first of the two expected
  // lines and the Free below logs the second.
  Item outside;  // made outside any pool
  outside.Release();
  Item* p = &outside;
  ObjectPool<Item>::Free(p);  // refused, and not deleted: its owner keeps it
  outside.MakeFakeCollected();
  EXPECT_TRUE(outside.IsCollected());
  SharedItem fake;
  // Marking an object as collected works without a pool. For a reference-counted one it sets the
  // count to 0, and neither call adds a log line.
  fake.MakeFakeCollected();
  EXPECT_FALSE(fake.IsAlive());
  EXPECT_EQ(fake.RefCount(), 0);
  const auto texts = log.Texts();
  // Must stop the test on a mismatch, because the next lines index both entries.
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], "Assertion failed in Collectable.Release()");
  EXPECT_EQ(texts[1], "Incorrect pool usage of type Item");
}

TEST(ObjectPoolTests, SetAddsReferenceAndKeepsOld) {
  ScopedContext ctx;
  SharedItem* a = ObjectPool<SharedItem>::Allocate();
  SharedItem* b = ObjectPool<SharedItem>::Allocate();
  SharedItem* field = a;
  // Set takes a reference on the new value, so b goes to 2, but does not release the old one. The
  // caller needs another pointer to the old value, as a is here, to release it later.
  Collectable::Set(field, b);
  EXPECT_EQ(field, b);
  EXPECT_EQ(b->RefCount(), 2);
  EXPECT_EQ(a->RefCount(), 1);
  // Drops the field's reference, taking b from 2 to 1, and nulls the field. The remaining releases
  // of b and a then return both objects.
  Collectable::Free(field);
  EXPECT_EQ(field, nullptr);
  b->Release();
  a->Release();
  EXPECT_EQ(ObjectPool<SharedItem>::Current().FreeObjectsCount(), 2);
}

TEST(ObjectPoolTests, StatisticsListOnlyThisContextsPoolsInIdOrder) {
  ScopedContext ctx;
  LogCapture log;
  // Ids are taken on first use of a pool type anywhere; order them here.
  const int32_t otherId = ThreadSingleton<ObjectPool<Other>>::Id();
  const int32_t itemId = ThreadSingleton<ObjectPool<Item>>::Id();
  Item* i = ObjectPool<Item>::Allocate();
  // Other is allocated and freed while the Item stays out, so the two entries differ: Item has 1
  // in use, Other has 1 free.
  Other* o = ObjectPool<Other>::Allocate();
  ObjectPool<Other>::Free(o);
  auto stats = PoolHelper::GetPoolsUsageStatistics(false);
  EXPECT_TRUE(log.Lines().empty());
  ASSERT_EQ(stats.size(), 2u);
  // Entries come in id order, and which type got its id first depends on the tests that ran
  // before, so the index is worked out from the ids.
  const bool otherFirst = otherId < itemId;
  const auto& item = stats[otherFirst ? 1 : 0];
  const auto& other = stats[otherFirst ? 0 : 1];
  EXPECT_EQ(item.PoolType, "Shared::ObjectPool<ObjectPoolTestsNs::Item>");
  EXPECT_EQ(item.UsingCount, 1);
  EXPECT_EQ(item.PeakUsedCount, 1);
  EXPECT_EQ(other.FreeObjectsCount, 1);
  EXPECT_EQ(other.UsingCount, 0);

  // With true, the call also logs one entry for each pool listed; with false it only returned the
  // figures.
  PoolHelper::GetPoolsUsageStatistics(true);
  const auto lines = log.Texts();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_THAT(lines, ::testing::Contains("Peak: 1, Using: 1, Free: 0, Total: 1\nShared::ObjectPool<ObjectPoolTestsNs::Item>"));

  // Resets the counters only. The Item still held is no longer counted, so returning it takes the
  // use count from 0 to -1.
  PoolHelper::ClearPoolsUsageStatistics();
  EXPECT_EQ(ObjectPool<Item>::Current().UsingCount(), 0);
  EXPECT_EQ(ObjectPool<Other>::Current().FreeObjectsCount(), 1);  // free objects stay
  ObjectPool<Item>::Free(i);
  EXPECT_EQ(ObjectPool<Item>::Current().UsingCount(), -1);  // accepted after a clear
}

TEST(ObjectPoolTests, WarmUpByNameAndType) {
  ScopedContext ctx;
  LogCapture log;
  // The name has to match the printed name of the pool type, not of the item.
  PoolHelper::TryWarmUpPool("Shared::ObjectPool<ObjectPoolTestsNs::Item>", 7);
  EXPECT_EQ(ObjectPool<Item>::Current().FreeObjectsCount(), 7);
  PoolHelper::TryWarmUpPool<ObjectPool<Other>>(3);
  EXPECT_EQ(ObjectPool<Other>::Current().FreeObjectsCount(), 3);
  PoolHelper::TryWarmUpPool(typeid(int), 3);  // no Precache: nothing
  PoolHelper::TryWarmUpPool("", 3);
  PoolHelper::TryWarmUpPool("Shared::ObjectPool<Nope>", 3);
  // A name that matches no pool type is logged, while a type without Precache is passed over in
  // silence.
  EXPECT_THAT(log.Texts(), ElementsAre("Type Shared::ObjectPool<Nope> not found"));
}
