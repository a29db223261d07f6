/*
 * Exercises the pools that hand out reference-counted memory buffers, and the holders through
 * which those buffers are shared. A buffer leaves a pool with a count of one, is filled through
 * its holder, and goes back to its pool cleared once the last reference is released. Pushing a
 * nested buffer or a counted array hands the caller's reference to the outer buffer, so releasing
 * the outer one releases its contents too. Some tests build their own pool to control its store,
 * while others use the shared instance, whose contents outlive a single test. The order of
 * releases matters in nearly all of them, because it decides which object the next allocation
 * returns.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "core/buffer/MemoryBuffer.h"
#include "core/buffer/MemoryBufferHolders.h"
#include "core/buffer/MemoryBufferPools.h"
#include "core/bytes/PooledByteSegments.h"
#include "core/concurrent/LimitedConcurrentQueue.h"
#include "testing/LogCapture.h"
#include "log/ILogger.h"
#include "log/Log.h"

using Testing::LogCapture;
using Shared::ByteArraySegment;
using Shared::CollectableByteArraySegmentWrapper;
using Shared::IConcurrentUnorderedCollection;
using Shared::LimitedConcurrentQueue;
using Shared::Buffer::BufferElementType;
using Shared::Buffer::ConcurrentUsageMemoryBufferPool;
using Shared::Buffer::IMemoryBuffer;
using Shared::Buffer::IMemoryBufferHolder;
using Shared::Buffer::MemoryBuffer;
using Shared::Buffer::MemoryBufferAsHolder;
using Shared::Buffer::MemoryBufferConstructor;
using Shared::Buffer::MemoryBufferHolder;
using Shared::Buffer::MemoryBufferNoHolderConstructor;
using Shared::Buffer::MemoryBufferPoolExt;
using Shared::Buffer::SingleUsageMemoryBufferPool;
using ::testing::Contains;
using ::testing::HasSubstr;

namespace {

// The concurrent pool's store, counting what it refuses.
class CountingStore final : public IConcurrentUnorderedCollection<IMemoryBuffer*> {
 public:
  // The counter is borrowed, not owned, so it has to outlive the store. The tests declare it
  // before the pool, which owns the store, and it is therefore destroyed after both.
  explicit CountingStore(int32_t capacity, std::atomic<int>* refused) : mQueue(capacity), mRefused(refused) {}
  // Passes the queue's answer on unchanged, so the pool still learns that the value was not taken.
  // The counter is atomic because a store may be called from several threads at once.
  bool Put(IMemoryBuffer* value) override {
    if (mQueue.Put(value)) return true;
    ++*mRefused;
    return false;
  }
  bool TryPop(IMemoryBuffer*& value) override { return mQueue.TryPop(value); }

 private:
  LimitedConcurrentQueue<IMemoryBuffer*> mQueue;
  std::atomic<int>* mRefused;
};

Shared::ILogger* Logger() { return &Shared::Log::StaticLogger(); }

}  // namespace

// Walks one buffer through its whole life with a self-holding object, where holder and buffer are
// the same instance, and then releases it once more than it was acquired.
TEST(MemoryBufferPoolsTests, TheBufferReturnsOnceAtTheLastRelease) {
  std::atomic<int> refused{0};
  ConcurrentUsageMemoryBufferPool pool(std::make_unique<CountingStore>(10, &refused), Logger());
  IMemoryBufferHolder* holder = MemoryBufferPoolExt::Allocate(&pool);
  auto* self = dynamic_cast<MemoryBufferAsHolder*>(holder);
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(self->RefCount(), 1);
  EXPECT_EQ(self->Pool(), &pool);
  EXPECT_EQ(holder->ShowBufferUnsafe(), self);
  holder->ShowBufferUnsafe()->PushInt32(5, false);
  // Acquire returns the holder itself and adds a reference. The count goes 1, 2, 3 over the two
  // calls, then 2, 1 over the next two releases, so the object is still alive until the third
  // release brings it to 0.
  EXPECT_EQ(holder->Acquire(), holder);
  holder->Acquire();
  holder->Release();
  holder->Release();
  EXPECT_TRUE(holder->IsAlive());
  holder->Release();
  EXPECT_FALSE(holder->IsAlive());
  // The link to the pool is cut when the buffer goes back, so a later release has no pool to
  // return it to a second time.
  EXPECT_EQ(self->Pool(), nullptr);
  // The qualified call picks the element count of the MemoryBuffer base. A holder also has a Count
  // of its own, which gives the length of the byte form.
  EXPECT_EQ(self->MemoryBuffer::Count(), 0);

  {
    LogCapture log;
    holder->Release();  // one too many
    EXPECT_THAT(log.Texts(), Contains(HasSubstr("usage. Error = ReleaseOfReleasedObject")));
  }
  // Two allocations are needed to prove the point: had the extra release stored the buffer twice,
  // both calls would return the same pointer.
  IMemoryBufferHolder* again = MemoryBufferPoolExt::Allocate(&pool);
  IMemoryBufferHolder* other = MemoryBufferPoolExt::Allocate(&pool);
  EXPECT_EQ(again, holder);  // the same object, once
  EXPECT_NE(other, holder);
  other->Release();
  EXPECT_EQ(refused.load(), 0);
  // Its count stays broken (the revive was reported): no pool takes it back.
  EXPECT_FALSE(again->IsAlive());
  delete dynamic_cast<MemoryBufferAsHolder*>(again);
}

// Fills a buffer with a counted array and a nested buffer, and checks that one release gives up
// both and that what comes out of the pool again carries nothing over.
TEST(MemoryBufferPoolsTests, ReusedBuffersComeBackEmptyWithCountOne) {
  std::atomic<int> refused{0};
  ConcurrentUsageMemoryBufferPool pool(std::make_unique<CountingStore>(10, &refused), Logger());
  IMemoryBufferHolder* holder = MemoryBufferPoolExt::Allocate(&pool);
  std::vector<uint8_t> bytes = {1, 2, 3};
  auto* counted = CollectableByteArraySegmentWrapper::CopyOf(ByteArraySegment(bytes));
  // The count is now 2: one reference is handed to the buffer by the push below, and the other
  // stays with the test so that the array can still be inspected after the buffer lets go of its
  // own.
  counted->AddRef();
  holder->ShowBufferUnsafe()->PushAbstractArray(counted, false);
  holder->ShowBufferUnsafe()->PushBuffer(MemoryBufferPoolExt::Allocate(&pool), false);
  holder->Release();
  EXPECT_EQ(counted->RefCount(), 1);
  counted->Release();
  // Both the outer and the nested buffer are in the store by now, so two allocations drain it and
  // one of them has to be the outer holder, whichever order the store uses.
  IMemoryBufferHolder* a = MemoryBufferPoolExt::Allocate(&pool);
  IMemoryBufferHolder* b = MemoryBufferPoolExt::Allocate(&pool);
  EXPECT_TRUE(a == holder || b == holder);  // the nested one came back first
  for (IMemoryBufferHolder* h : {a, b}) {
    EXPECT_EQ(dynamic_cast<MemoryBufferAsHolder*>(h)->RefCount(), 1);
    EXPECT_EQ(h->ShowBufferUnsafe()->Count(), 0);
    h->Release();
  }
}

TEST(MemoryBufferPoolsTests, AFullStoreDropsTheBuffer) {
  std::atomic<int> refused{0};
  ConcurrentUsageMemoryBufferPool pool(std::make_unique<CountingStore>(2000, &refused), Logger());
  std::vector<IMemoryBufferHolder*> holders;
  // All the buffers are allocated before the first release, so they are 2001 different objects.
  // Releasing as the loop goes would reuse one buffer and never fill the store of 2000.
  for (int i = 0; i < 2001; ++i) holders.push_back(MemoryBufferPoolExt::Allocate(&pool));
  for (IMemoryBufferHolder* h : holders) h->Release();
  EXPECT_EQ(refused.load(), 1);
}

TEST(MemoryBufferPoolsTests, AccessorScope) {
  IMemoryBufferHolder* holder = MemoryBufferPoolExt::Allocate(ConcurrentUsageMemoryBufferPool::Instance());
  auto* self = dynamic_cast<MemoryBufferAsHolder*>(holder);
  // The reference added by Acquire passes to the accessor, and Dispose gives it up: the count goes
  // 1, 2, 1. Without the Acquire, Dispose would release the caller's own reference.
  auto* accessor = holder->Acquire()->ExposeAccessorOnce();
  EXPECT_EQ(self->RefCount(), 2);
  EXPECT_EQ(accessor->Buffer(), holder->ShowBufferUnsafe());
  accessor->Dispose();
  EXPECT_EQ(self->RefCount(), 1);
  // A successful validation leaves the count as it found it.
  EXPECT_TRUE(holder->Validate());
  EXPECT_EQ(self->RefCount(), 1);
  holder->Release();
}

// A plain buffer has no count of its own, so Wrap puts a separate handle in front of it. The
// handle does the counting, and the buffer goes to the pool at the last release while the handle
// can still be asked about its state.
TEST(MemoryBufferPoolsTests, WrappedPlainBufferGetsAHandle) {
  std::atomic<int> refused{0};
  ConcurrentUsageMemoryBufferPool pool(std::make_unique<CountingStore>(10, &refused), Logger());
  auto* plain = new MemoryBuffer();
  plain->PushInt32(5, false);
  IMemoryBufferHolder* holder = MemoryBufferPoolExt::Wrap(&pool, plain);
  auto* handle = dynamic_cast<MemoryBufferHolder*>(holder);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(holder->ShowBufferUnsafe(), plain);
  EXPECT_EQ(holder->Count(), 2);  // the byte form
  EXPECT_TRUE(holder->IsValid());
  EXPECT_TRUE(holder->Validate());
  EXPECT_NE(handle->ToString().find("{Int32: 5}"), std::string::npos);
  std::vector<uint8_t> bytes(2);
  EXPECT_TRUE(holder->CopyTo(bytes, 0, 0, 2));
  // The value 5 takes two bytes: the tag 0x4D, then 0x05. That is why the holder's Count is 2
  // although the buffer has a single element.
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0x4D, 0x05}));
  holder->Acquire();
  holder->Release();
  holder->Release();
  EXPECT_EQ(handle->ToString(), "null");
  EXPECT_FALSE(holder->IsValid());
  EXPECT_EQ(holder->Count(), 0);
  // Even a copy of zero bytes fails once the handle has been released, so the result tells a dead
  // handle from an empty one.
  EXPECT_FALSE(holder->CopyTo(bytes, 0, 0, 0));
  EXPECT_EQ(plain->Count(), 0);
  // Taking the buffer out of the pool makes the test its owner again, which is what allows the
  // delete that follows.
  EXPECT_EQ(pool.Acquire(), plain);  // cleared and in the pool
  delete plain;

  LogCapture log;
  holder->Release();
  EXPECT_THAT(log.Texts(), Contains("Wrong MemoryBuffer usage: 'ReleaseOfReleasedObject'"));
  // Validation of a released handle reports an attempt to add a reference, not a release, hence
  // the different error name in the log.
  EXPECT_FALSE(holder->Validate());
  EXPECT_THAT(log.Texts(), Contains("Wrong MemoryBuffer usage: 'AddRefOfReleasedObject'"));
}

TEST(MemoryBufferPoolsTests, AllocateAndPushPointsIntoTheData) {
  std::vector<uint8_t> data = {4, 5, 6};
  IMemoryBufferHolder* holder = MemoryBufferPoolExt::AllocateAndPush(ConcurrentUsageMemoryBufferPool::Instance(), data);
  IMemoryBuffer* buffer = holder->ShowBufferUnsafe();
  ASSERT_EQ(buffer->Count(), 1);
  ByteArraySegment s;
  EXPECT_TRUE(buffer->PopFirst().AsArray(s));
  // The element refers to the caller's vector by address and does not copy it, so the data must
  // stay alive and unmoved for as long as the buffer may be read.
  EXPECT_EQ(s.Array(), &data);
  EXPECT_EQ(s.Offset(), 0);
  EXPECT_EQ(s.Count(), 3);
  holder->Release();
}

// Covers the three ways a snapshot treats an element: a nested buffer is copied into a new one, a
// counted array is shared with one more reference, and a plain array is shared by address with no
// count at all.
TEST(MemoryBufferPoolsTests, SnapshotCopiesNestedBuffersAndSharesArrays) {
  auto* pool = ConcurrentUsageMemoryBufferPool::Instance();
  IMemoryBufferHolder* source = MemoryBufferPoolExt::Allocate(pool);
  std::vector<uint8_t> plain = {1, 2, 3, 4};
  auto* counted = CollectableByteArraySegmentWrapper::CopyOf(ByteArraySegment(plain));
  IMemoryBufferHolder* nested = MemoryBufferPoolExt::Allocate(pool);
  nested->ShowBufferUnsafe()->PushInt32(77, false);
  source->ShowBufferUnsafe()->PushBuffer(nested, false);
  source->ShowBufferUnsafe()->PushAbstractArray(counted, false);
  source->ShowBufferUnsafe()->PushArray(ByteArraySegment(plain), false);

  IMemoryBufferHolder* copy = MemoryBufferPoolExt::SnapshotOf(pool, source);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, source);
  // One reference belongs to the source, which took over the one from CopyOf, and one to the
  // snapshot.
  EXPECT_EQ(counted->RefCount(), 2);
  const MemoryBuffer* c = MemoryBuffer::TryCast(copy->ShowBufferUnsafe());
  ASSERT_EQ(c->Count(), 3);
  IMemoryBufferHolder* copiedNested = c->At(0).ObjectHolder();
  EXPECT_NE(copiedNested, nested);
  // Only the text from the first bracket on is compared, so whatever precedes it may differ
  // between the two buffers.
  EXPECT_EQ(MemoryBuffer::TryCast(copiedNested->ShowBufferUnsafe())->ToString().substr(
                MemoryBuffer::TryCast(copiedNested->ShowBufferUnsafe())->ToString().find('[')),
            MemoryBuffer::TryCast(nested->ShowBufferUnsafe())->ToString().substr(
                MemoryBuffer::TryCast(nested->ShowBufferUnsafe())->ToString().find('[')));
  EXPECT_EQ(c->At(1).ObjectMultiRefArray(), counted);
  EXPECT_EQ(c->At(2).ObjectPlainArray(), &plain);
  // Releasing the snapshot must give up only its own references: the array drops from 2 to 1, and
  // the source keeps its nested buffer and its three elements.
  copy->Release();
  EXPECT_EQ(counted->RefCount(), 1);
  EXPECT_TRUE(nested->IsAlive());
  EXPECT_EQ(source->ShowBufferUnsafe()->Count(), 3);
  source->Release();
  EXPECT_FALSE(counted->IsAlive());
}

// A decoded buffer reads its arrays straight from the received bytes, so it holds a reference to
// them, and a snapshot has to hold another to survive the release of the original.
TEST(MemoryBufferPoolsTests, SnapshotOfADecodedBufferSharesItsSource) {
  auto* pool = ConcurrentUsageMemoryBufferPool::Instance();
  std::vector<uint8_t> encoded = {0x42, 0x93, 9, 8};
  auto* received = CollectableByteArraySegmentWrapper::CopyOf(ByteArraySegment(encoded));
  IMemoryBufferHolder* decoded = nullptr;
  ASSERT_TRUE(MemoryBufferPoolExt::AllocateAndDeserialize(pool, static_cast<Shared::IByteArray*>(received), decoded));
  // Decoding added a reference, so the test can drop its own. The count goes 2, 1 here, 2 after
  // the snapshot, 1 when the decoded buffer is released and 0 with the copy.
  received->Release();
  IMemoryBufferHolder* copy = MemoryBufferPoolExt::SnapshotOf(pool, decoded);
  EXPECT_EQ(received->RefCount(), 2);
  decoded->Release();
  int32_t one = 0;
  EXPECT_TRUE(copy->ShowBufferUnsafe()->PopFirst().AsInt32(one));
  EXPECT_EQ(one, 1);
  ByteArraySegment s;
  EXPECT_TRUE(copy->ShowBufferUnsafe()->PopFirst().AsArray(s));
  // The first byte, 0x42, is the whole of the Int32 1, and 0x93 introduces the two bytes 9 and 8.
  // They are read before the copy is released, since that release ends the life of the bytes
  // behind them.
  EXPECT_EQ(s.Clone().value(), (std::vector<uint8_t>{9, 8}));
  copy->Release();
  EXPECT_FALSE(received->IsAlive());
}

TEST(MemoryBufferPoolsTests, ACloneOfAnUncopyableNestedBufferIsUnknown) {
  auto* pool = ConcurrentUsageMemoryBufferPool::Instance();
  IMemoryBufferHolder* source = MemoryBufferPoolExt::Allocate(pool);
  // A nested holder whose buffer is not one of ours cannot be cloned.
  class Foreign final : public Shared::MultiRefImpl, public virtual IMemoryBufferHolder {
   public:
    // Starts with one reference. The object lives on the stack and its OnReleased does nothing, so
    // reaching zero only marks it as dead and frees no memory.
    Foreign() : MultiRefImpl(false) {}
    IMemoryBuffer* ShowBufferUnsafe() override { return nullptr; }
    IMemoryBufferHolder* Acquire() override {
      AddRef();
      return this;
    }
    Shared::Buffer::IMemoryBufferAccessor* ExposeAccessorOnce() override { return &mAccessor; }
    bool Validate() override { return false; }
    int32_t Count() const override { return 0; }
    bool IsValid() const override { return false; }
    bool CopyTo(std::vector<uint8_t>&, int32_t, int32_t, int32_t) const override { return false; }

   protected:
    void OnReleased() override {}

   private:
    // Stands for one reference already held on the owner: Dispose releases it, and Acquire takes a
    // further one.
    class Accessor final : public Shared::Buffer::IMemoryBufferAccessor {
     public:
      explicit Accessor(Foreign* owner) : mOwner(owner) {}
      IMemoryBufferHolder* Acquire() override { return mOwner->Acquire(); }
      IMemoryBuffer* Buffer() override { return nullptr; }
      void Dispose() override { mOwner->Release(); }

     private:
      Foreign* mOwner;
    } mAccessor{this};
  };
  Foreign foreign;
  source->ShowBufferUnsafe()->PushBuffer(&foreign, false);
  source->ShowBufferUnsafe()->PushInt32(1, false);
  IMemoryBufferHolder* copy = nullptr;
  // Cloning the holder directly throws, and the failure has to leave the output pointer null and
  // the count of the foreign holder at 1.
  EXPECT_THROW(MemoryBufferPoolExt::AllocateAndClone(pool, &foreign, copy), std::bad_cast);
  EXPECT_EQ(copy, nullptr);
  EXPECT_EQ(foreign.RefCount(), 1);
  // The element copies what it can: the foreign nested buffer becomes Unknown.
  auto element = MemoryBuffer::TryCast(source->ShowBufferUnsafe())->At(0).Clone();
  // Cloning an element is more lenient than cloning a holder: the element that cannot be copied
  // turns into Unknown and nothing is thrown.
  EXPECT_EQ(element.Type(), BufferElementType::Unknown);
  // Takes the element out before the source is released. The foreign holder has a single
  // reference, which the next line gives up by hand, so a release of the source with the element
  // still inside would be one too many.
  source->ShowBufferUnsafe()->PopFirst();  // the element's reference of `foreign`
  foreign.Release();
  EXPECT_FALSE(foreign.IsAlive());
  source->Release();
}

// This pool keeps at most one spare buffer. It still works when two are out at the same time, but
// reports each such case through the event and the log.
TEST(MemoryBufferPoolsTests, SingleUsagePool) {
  LogCapture log;
  SingleUsageMemoryBufferPool pool(&MemoryBufferConstructor::Instance(), Logger());
  int violations = 0;
  pool.OnSingleUsageViolation.Add([&] { ++violations; });
  IMemoryBuffer* first = pool.Acquire();
  first->PushInt32(3, false);
  pool.Release(first);
  EXPECT_EQ(first->Count(), 0);
  EXPECT_EQ(pool.Acquire(), first);
  EXPECT_EQ(violations, 0);
  // The spare is already out, so the pool has to supply another buffer and counts the first
  // violation.
  IMemoryBuffer* second = pool.Acquire();
  EXPECT_NE(second, first);
  EXPECT_EQ(violations, 1);
  pool.Release(first);
  EXPECT_EQ(violations, 1);
  // The slot already holds the first buffer, so this is the second violation. The first pointer
  // must not be used from here on.
  pool.Release(second);  // pushes `first` out, which is dropped
  EXPECT_EQ(violations, 2);
  EXPECT_EQ(pool.Acquire(), second);
  EXPECT_THAT(log.Texts(), Contains("Invalid SingleUsageMemoryBufferPool usage").Times(2));
  pool.Release(second);
  // Null is ignored: it raises no violation and does not push out the buffer just stored.
  pool.Release(nullptr);
  EXPECT_EQ(violations, 2);

  // Here the pool owns its constructor, while the pool above is given a pointer to a shared
  // instance. The buffers made this way are not holders themselves, so Wrap has to supply a
  // handle.
  SingleUsageMemoryBufferPool plain(std::make_unique<MemoryBufferNoHolderConstructor>(), Logger());
  IMemoryBuffer* b = plain.Acquire();
  EXPECT_EQ(dynamic_cast<MemoryBufferAsHolder*>(b), nullptr);
  IMemoryBufferHolder* h = MemoryBufferPoolExt::Wrap(&plain, b);
  h->Release();
  EXPECT_EQ(plain.Acquire(), b);
  plain.Release(b);
}

// Lets buffers be allocated on one thread and finally released on another, and checks that what
// the pool hands out is empty throughout.
TEST(MemoryBufferPoolsTests, HoldersCrossThreads) {
  auto* pool = ConcurrentUsageMemoryBufferPool::Instance();
  constexpr int THREADS = 4;
  constexpr int ROUNDS = 2000;
  std::atomic<int> bad{0};
  std::vector<std::thread> threads;
  LimitedConcurrentQueue<IMemoryBufferHolder*> handOff(256);
  for (int t = 0; t < THREADS; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < ROUNDS; ++i) {
        IMemoryBufferHolder* h = MemoryBufferPoolExt::Allocate(pool);
        if (h->ShowBufferUnsafe()->Count() != 0) ++bad;
        h->ShowBufferUnsafe()->PushInt32(t * ROUNDS + i, false);
        // Two references per buffer: one travels through the queue to whichever thread pops it,
        // the other is given up by this thread. Either release may come last.
        h->Acquire();
        // A full queue takes nothing over, so the reference meant for it has to be released here
        // or the buffer would never return to the pool.
        if (!handOff.Put(h)) h->Release();
        h->Release();
        IMemoryBufferHolder* other = nullptr;
        if (handOff.TryPop(other)) other->Release();  // last release on another thread
      }
    });
  }
  for (auto& th : threads) th.join();
  // The queue may still hold references after the threads have ended, since a pop can miss what
  // another thread is about to put. They are released here.
  IMemoryBufferHolder* left = nullptr;
  while (handOff.TryPop(left)) left->Release();
  EXPECT_EQ(bad.load(), 0);
}

// The typed hand-out of self-holding buffers, which transports fill and
// decode into without type tests.
TEST(MemoryBufferPoolsTests, SelfHoldingHandOutIsAliveClearedAndReturnsToItsPool) {
  ConcurrentUsageMemoryBufferPool* pool = ConcurrentUsageMemoryBufferPool::Instance();
  MemoryBufferAsHolder* first = pool->AllocateSelfHolding();
  EXPECT_EQ(first->RefCount(), 1);
  EXPECT_EQ(first->Pool(), static_cast<Shared::IPoolSink<IMemoryBuffer*>*>(pool));
  EXPECT_EQ(first->MemoryBuffer::Count(), 0);
  first->PushInt32(1000, false);
  MemoryBufferAsHolder* nested = pool->AllocateSelfHolding();
  nested->PushUInt16(300, false);
  first->PushBuffer(nested, false);
  // The Int32 1000 takes 3 bytes, the nested buffer a header of 4 (a tag and three length bytes),
  // and its UInt16 300 another 3, which makes 10.
  EXPECT_EQ(first->Size(), 3 + 4 + 3);
  first->Release();  // the nested buffer goes back first, then this one
  EXPECT_FALSE(first->IsAlive());
  EXPECT_EQ(first->Pool(), nullptr);

  // This thread's cache hands the last one back out, cleared and alive.
  MemoryBufferAsHolder* again = pool->AllocateSelfHolding();
  EXPECT_EQ(again, first);
  EXPECT_EQ(again->RefCount(), 1);
  EXPECT_EQ(again->MemoryBuffer::Count(), 0);
  EXPECT_EQ(again->Size(), 0);
  // The cache returns the latest arrival first: the nested buffer went in before the outer one, so
  // it is the second to come out.
  MemoryBufferAsHolder* second = pool->AllocateSelfHolding();
  EXPECT_EQ(second, nested);
  EXPECT_EQ(second->MemoryBuffer::Count(), 0);
  second->Release();
  again->Release();
}

TEST(MemoryBufferPoolsTests, TypedDecodingGivesTheSameElementsAndGivesBackWhatFails) {
  ConcurrentUsageMemoryBufferPool* pool = ConcurrentUsageMemoryBufferPool::Instance();
  // Three elements in 14 bytes: 0x4E with E8 03 is 1000 in little-endian order, 0x94 introduces
  // the three array bytes, and 0x80 with 03 00 00 announces a nested buffer of three bytes, where
  // 0x3F with 2C 01 is 300.
  std::vector<uint8_t> bytes = {0x4E, 0xE8, 0x03, 0x94, 0xAA, 0xBB, 0xCC, 0x80, 0x03, 0x00, 0x00, 0x3F, 0x2C, 0x01};
  MemoryBufferAsHolder* holder = nullptr;
  ASSERT_TRUE(MemoryBufferPoolExt::AllocateAndDeserialize(pool, ByteArraySegment(bytes), holder));
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(holder->RefCount(), 1);
  EXPECT_EQ(holder->Size(), static_cast<int32_t>(bytes.size()));
  int32_t value = 0;
  EXPECT_TRUE(holder->PopFirst().AsInt32(value));
  EXPECT_EQ(value, 1000);
  ByteArraySegment array;
  EXPECT_TRUE(holder->PopFirst().AsArray(array));
  EXPECT_EQ(array.Array(), &bytes);
  // The array's tag sits at index 3, after the three bytes of the Int32, so its contents start at
  // index 4 of the input itself.
  EXPECT_EQ(array.Offset(), 4);
  EXPECT_EQ(array.Count(), 3);
  IMemoryBufferHolder* nested = nullptr;
  EXPECT_TRUE(holder->PopFirst().AsBuffer(nested));
  ASSERT_NE(nested, nullptr);
  uint16_t word = 0;
  EXPECT_TRUE(nested->ShowBufferUnsafe()->PopFirst().AsUInt16(word));
  EXPECT_EQ(word, 300);
  // The popped element handed its reference to the caller, so the nested buffer is released
  // separately from the outer one.
  nested->Release();
  holder->Release();

  // Cut short, a nested buffer that does not decode, a kind above 10: no
  // holder, and the buffer is back in the pool, empty.
  for (const std::vector<uint8_t>& bad : {std::vector<uint8_t>{0x4D}, std::vector<uint8_t>{0x80, 0x01, 0x00, 0x00, 0xB0},
                                          std::vector<uint8_t>{0x41, 0xB0}}) {
    std::vector<uint8_t> input = bad;
    // Starts from a non-null pointer on purpose, so the null check below shows that a failed
    // decode overwrites the output. The old value is not dereferenced.
    MemoryBufferAsHolder* none = holder;
    EXPECT_FALSE(MemoryBufferPoolExt::AllocateAndDeserialize(pool, ByteArraySegment(input), none));
    EXPECT_EQ(none, nullptr);
    MemoryBufferAsHolder* next = pool->AllocateSelfHolding();
    EXPECT_EQ(next->MemoryBuffer::Count(), 0);
    // A buffer that came back from a failed decode must not keep a link to the input, which goes
    // out of scope with this round of the loop.
    EXPECT_EQ(next->Source(), nullptr);
    next->Release();
  }
}

// The store may hold buffers that are not their own holders. The typed hand-out cannot return
// those, yet it must not lose them either: a later Acquire still gets them.
TEST(MemoryBufferPoolsTests, SelfHoldingHandOutLeavesOtherBuffersInTheStoreForAcquire) {
  ConcurrentUsageMemoryBufferPool pool(std::make_unique<LimitedConcurrentQueue<IMemoryBuffer*>>(4), Logger());
  auto* plain = new MemoryBuffer();
  pool.Release(plain);
  MemoryBufferAsHolder* fresh = pool.AllocateSelfHolding();
  EXPECT_NE(static_cast<MemoryBuffer*>(fresh), plain);
  EXPECT_EQ(fresh->RefCount(), 1);
  IMemoryBuffer* back = pool.Acquire();
  EXPECT_EQ(back, static_cast<IMemoryBuffer*>(plain));
  delete plain;
  fresh->Release();  // into this pool's store
  MemoryBufferAsHolder* reused = pool.AllocateSelfHolding();
  EXPECT_EQ(reused, fresh);
  reused->Release();
  // The store keeps raw pointers, so the test takes the last buffer back out and deletes it
  // itself.
  delete pool.Acquire();
}
