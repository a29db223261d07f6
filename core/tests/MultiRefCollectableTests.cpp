/*
 * Covers the life cycle of pooled, reference-counted objects: acquire, share, release the last
 * reference, return to the pool and come back revived. The tests tell recycling from a fresh
 * allocation by comparing pointers, and see releases through counters in Payload or through names
 * written to a shared list. The owner types add a second layer, since an object's return to its
 * pool also decides what happens to the values it holds.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/pools/BufferedPool.h"
#include "core/pools/MultiRefCollectable.h"
#include "core/tests/MultiRefCollectableTestTypes.h"
#include "testing/LogCapture.h"

using namespace Shared;
using namespace Shared::Pooling;
using Testing::LogCapture;
using ::testing::ElementsAre;

using MultiRefCollectableTestsNs::Payload;
using MultiRefCollectableTestsNs::Single;

namespace {
// Where Note and Message write their releases; null switches recording off. A test points it at a
// local vector and must set it back to null before that vector goes away.
std::vector<std::string>* gReleased = nullptr;

// A single-owner releasable that records its release.
class Note final : public ISingleRef {
 public:
  explicit Note(std::string name) : mName(std::move(name)) {}
  // Records the name before deleting itself, as mName is gone afterwards. A Note must therefore be
  // created with new.
  void Release() override {
    if (gReleased) gReleased->push_back(mName);
    delete this;
  }
  std::string mName;
};

// A value type with resources of its own, like a transport message.
struct Message {
  int mId = 0;
  Payload* mBytes = nullptr;
  // Gives up the payload along with the message. Clearing the pointer keeps a second call from
  // releasing the same payload twice.
  void Release() {
    if (gReleased) gReleased->push_back("msg" + std::to_string(mId));
    if (mBytes) mBytes->Release();
    mBytes = nullptr;
  }
};

class Guard final : public PoolObjectSafeMultiUser<Payload*> {
 public:
  // Reviving in the constructor starts the count at one, so the creator counts as a user and owes
  // a Release of its own.
  Guard(IPoolSink<Payload*>* pool, Payload* object) : PoolObjectSafeMultiUser(pool, object) { Revive(); }
};

// Only notes what is returned and deletes nothing, which lets a test hand in a Payload that lives
// on the stack.
class CountingSink final : public IPoolSink<Payload*> {
 public:
  std::vector<Payload*> mReleased;
  void Release(Payload* obj) override { mReleased.push_back(obj); }
};
}  // namespace

TEST(MultiRefCollectableTests, ReturnsOnLastReleaseToItsOwnPool) {
  CollectableObjectPool<Payload*> poolA(&DefaultConstructor<Payload*>::Instance);
  CollectableObjectPool<Payload*> poolB(&DefaultConstructor<Payload*>::Instance);
  Payload* p = poolA.Acquire();
  EXPECT_EQ(p->RefCount(), 1);
  EXPECT_EQ(p->mRestored, 1);
  p->AddRef();
  p->Release();
  // Of the two references one is left, so the object has not been collected yet.
  EXPECT_EQ(p->mCollected, 0);
  p->Release();
  EXPECT_EQ(p->mCollected, 1);
  EXPECT_FALSE(p->IsAlive());
  // Back in A, not in B, although the releasing code knew nothing of A.
  Payload* fromB = poolB.Acquire();
  EXPECT_NE(fromB, p);
  EXPECT_EQ(poolA.Acquire(), p);
  EXPECT_EQ(p->mRestored, 2);
  p->Release();
  fromB->Release();
}

TEST(MultiRefCollectableTests, MisuseIsReportedByTheReferenceBase) {
  LogCapture log;
  // Nobody holds a reference to it, so the Release below is one too many; it ends up in the log
  // and not in a sink.
  Payload outside;  // never restored: count 0, no sink
  EXPECT_FALSE(outside.IsAlive());
  outside.Release();
  CollectableObjectPool<Single*> pool(&DefaultConstructor<Single*>::Instance);
  Single* s = pool.Acquire();  // new and valid: the first revive is reported
  s->Release();
  Single* again = pool.Acquire();  // a released one revives silently
  EXPECT_EQ(again, s);
  again->Release();
  const auto texts = log.Texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0],
            "Invalid MultiRef object of type MultiRefCollectableTestsNs::Payload usage. Error = ReleaseOfReleasedObject");
  EXPECT_EQ(texts[1],
            "Invalid SingleRef object of type MultiRefCollectableTestsNs::Single usage. Error = WrongReviveUsage");
}

TEST(MultiRefCollectableTests, ConcurrentPoolTakesLastReleasesFromAnyThread) {
  CollectableObjectConcurrentPool<Payload*> pool(std::make_unique<SmallObjectBufferedPool<Payload*>>(
      &DefaultConstructor<Payload*>::Instance));
  // Holds the threads back until all four exist, so that they compete for the pool from the start.
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      while (!go.load()) {
      }
      for (int i = 0; i < 2000; ++i) {
        Payload* p = pool.Acquire();
        // A freshly acquired object must have exactly one reference. Another count would mean that
        // two threads share it or that it came back without being reset.
        if (p->RefCount() != 1) wrong.fetch_add(1);
        p->AddRef();
        std::thread::id self = std::this_thread::get_id();
        (void)self;
        p->Release();
        p->Release();
      }
    });
  }
  go = true;
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);

  // The store has room for one object. a fills it, b finds no place, and so the next Acquire must
  // return a.
  CollectableObjectConcurrentPool<Payload*> bounded(std::make_unique<LimitedConcurrentQueue<Payload*>>(1));
  Payload* a = bounded.Acquire();
  Payload* b = bounded.Acquire();
  a->Release();
  b->Release();  // the store is full: dropped (and deleted)
  EXPECT_EQ(bounded.Acquire(), a);
  a->Release();
  CollectableObjectConcurrentPool<Payload*> segmented(16);
  Payload* c = segmented.Acquire();
  c->Release();
  EXPECT_EQ(segmented.Acquire(), c);
  c->Release();
}

TEST(CollectableOwnerTests, OwnsItsValue) {
  std::vector<std::string> released;
  gReleased = &released;
  CollectableObjectPool<CollectableOwner<Note*>*> pool(&DefaultConstructor<CollectableOwner<Note*>*>::Instance);
  auto* owner = pool.Acquire();
  EXPECT_TRUE(owner->SetValue(new Note("first")));
  // SetValue takes ownership and releases the value it replaces, which is why "first" is recorded
  // here and "second" only once the owner is collected.
  EXPECT_TRUE(owner->SetValue(new Note("second")));
  EXPECT_THAT(released, ElementsAre("first"));
  EXPECT_EQ(owner->Value()->mName, "second");
  owner->Release();  // collected: its value is released
  EXPECT_THAT(released, ElementsAre("first", "second"));
  // A refused value has been released, and for a Note that means deleted, so the caller must not
  // use it after a false result.
  EXPECT_FALSE(owner->SetValue(new Note("late")));  // dead: released at once
  EXPECT_THAT(released, ElementsAre("first", "second", "late"));
  auto* again = pool.Acquire();
  EXPECT_EQ(again, owner);
  EXPECT_EQ(again->Value(), nullptr);
  again->Release();
  gReleased = nullptr;
}

TEST(CollectableWrapperTests, KeepsItsValueThroughAReturn) {
  CollectableObjectPool<CollectableWrapper<std::string>*> pool(
      &DefaultConstructor<CollectableWrapper<std::string>*>::Instance);
  auto* w = pool.Acquire();
  // Unlike CollectableOwner, the wrapper does not drop its value on return. The next user sees
  // "kept" until something else is set.
  w->SetValue("kept");
  w->Release();
  auto* again = pool.Acquire();
  EXPECT_EQ(again, w);
  EXPECT_EQ(again->Value(), "kept");
  again->Release();
}

TEST(CollectableMacroOwnerTests, ReleasesElementsInOrderAndRefusesWhenDead) {
  std::vector<std::string> released;
  gReleased = &released;
  CollectableObjectPool<Payload*> bytes(&DefaultConstructor<Payload*>::Instance);
  CollectableObjectPool<CollectableMacroOwner<Message>*> pool(
      &DefaultConstructor<CollectableMacroOwner<Message>*>::Instance);
  auto* owner = pool.Acquire();
  // The reference to the payload goes in with the message, so the test never releases these two
  // payloads itself.
  EXPECT_TRUE(owner->Put(Message{1, bytes.Acquire()}));
  EXPECT_TRUE(owner->Put(Message{2, bytes.Acquire()}));
  EXPECT_EQ(owner->Count(), 2);
  EXPECT_EQ(owner->Item(1).mId, 2);
  EXPECT_EQ((*owner)[0].mId, 1);
  // With two elements the valid indexes are 0 and 1; the count itself is already out of range.
  EXPECT_THROW(owner->Item(2), ArgumentOutOfRangeException);
  owner->Release();
  EXPECT_THAT(released, ElementsAre("msg1", "msg2"));
  Payload* payload = bytes.Acquire();
  EXPECT_FALSE(owner->Put(Message{3, payload}));  // after the last release
  EXPECT_THAT(released, ElementsAre("msg1", "msg2", "msg3"));
  // Refusing the message released it, and its payload with it, so the sole reference is gone.
  EXPECT_FALSE(payload->IsAlive());
  auto* again = pool.Acquire();
  EXPECT_EQ(again, owner);
  EXPECT_EQ(again->Count(), 0);
  again->Release();

  CollectableObjectPool<CollectableMacroOwner<Note*>*> notes(
      &DefaultConstructor<CollectableMacroOwner<Note*>*>::Instance);
  auto* list = notes.Acquire();
  // A null element is turned away and leaves no trace; the list later releases just a, b and c.
  EXPECT_FALSE(list->Put(nullptr));
  list->Put(new Note("a"));
  list->Put(new Note("b"));
  IConsumer<Note*>& consumer = *list;
  consumer.Put(new Note("c"));
  list->Release();
  // The first three entries are msg1 to msg3 from the message part above.
  EXPECT_THAT(std::vector<std::string>(released.begin() + 3, released.end()), ElementsAre("a", "b", "c"));
  gReleased = nullptr;
}

TEST(PoolObjectSafeMultiUserTests, ReturnsTheObjectOnceWhenTheLastUserLeaves) {
  CountingSink sink;
  Payload object;
  {
    Guard guard(&sink, &object);
    // The constructor's reference plus these two make three. The threads take away two, so nothing
    // may reach the sink until the Release on the main thread.
    guard.AddRef();
    guard.AddRef();
    std::thread a([&] { guard.Release(); });
    std::thread b([&] { guard.Release(); });
    a.join();
    b.join();
    EXPECT_TRUE(sink.mReleased.empty());
    EXPECT_EQ(guard.Object(), &object);
    guard.Release();
    EXPECT_THAT(sink.mReleased, ElementsAre(&object));
    // After the hand-over the guard forgets the object, so it cannot be reached or returned
    // through it again.
    EXPECT_EQ(guard.Object(), nullptr);
  }
}
