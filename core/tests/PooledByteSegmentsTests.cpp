/*
 * Pins down the reference counting of pooled byte arrays: wrappers that own a copy, views that
 * hold their source, joins of several parts and a scoped owner. A new wrapper starts with one
 * reference, AddRef adds one and Release takes one away; at zero the object and what it holds go
 * back to their pools. Tests ask IsAlive even after the last Release, which relies on the pool
 * keeping the object instead of deleting it. The shared pools serve all these tests, so one that
 * checks storage needs a size class or a pool of its own.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <set>
#include <thread>
#include <vector>

#include "core/bytes/ConcurrentPools.h"
#include "core/bytes/PooledByteSegments.h"
#include "testing/LogCapture.h"

using Testing::LogCapture;
using Shared::ByteArraySegment;
using Shared::ByteArraySegmentSafeWrapper;
using Shared::CollectableAbstractByteArraySegment;
using Shared::CollectableAbstractLowLevelByteArraySegment;
using Shared::CollectableByteArraySegmentView;
using Shared::CollectableByteArraySegmentWrapper;
using Shared::CollectableMultiSegmentByteArray;
using Shared::ConcurrentPools;
using Shared::EmptyByteArray;
using Shared::Ext_IByteArray;
using Shared::Ext_IMultiRefByteArray;
using Shared::IMultiRefByteArray;
using Shared::IMultiRefLowLevelByteArray;
using Shared::VoidByteArray;
using ::testing::Contains;
using ::testing::HasSubstr;

namespace {

// The bytes are copied into pooled storage, so the parameter may die on return. The caller
// receives the one reference and has to release it.
CollectableByteArraySegmentWrapper* WrapperOf(std::vector<uint8_t> bytes) {
  return CollectableByteArraySegmentWrapper::CopyOf(ByteArraySegment(bytes));
}

// Goes through CopyTo alone and so needs no contiguous block behind the array. The result is sized
// from Count first, because CopyTo refuses a range that does not fit its destination.
std::vector<uint8_t> Read(const Shared::IByteArray& array) {
  std::vector<uint8_t> out(static_cast<size_t>(array.Count()));
  EXPECT_TRUE(array.CopyTo(out, 0, 0, array.Count()));
  return out;
}

}  // namespace

TEST(PooledByteSegmentsTests, WrapperCopiesAndOwnsPooledBytes) {
  CollectableByteArraySegmentWrapper* w = WrapperOf({1, 2, 3, 4});
  EXPECT_TRUE(w->IsAlive());
  EXPECT_EQ(w->RefCount(), 1);
  EXPECT_TRUE(w->IsValid());
  EXPECT_EQ(w->Count(), 4);
  EXPECT_EQ(w->Offset(), 0);
  EXPECT_EQ(w->Array()->size(), 4u);
  EXPECT_EQ(w->Item(2), 3);
  EXPECT_EQ(Read(*w), (std::vector<uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(w->ShowByteArray().Count(), 4);
  w->Release();
  EXPECT_FALSE(w->IsAlive());

  // A null source and an invalid segment both give a real wrapper that is merely invalid, so the
  // caller still owns a reference and releases it as usual.
  CollectableByteArraySegmentWrapper* none = CollectableByteArraySegmentWrapper::CopyOf(nullptr);
  EXPECT_FALSE(none->IsValid());
  EXPECT_EQ(none->Count(), 0);
  none->Release();
  CollectableByteArraySegmentWrapper* none2 = CollectableByteArraySegmentWrapper::CopyOf(ByteArraySegment());
  EXPECT_FALSE(none2->IsValid());
  none2->Release();
}

TEST(PooledByteSegmentsTests, ConstructedBytesGoBackToTheSegmentPoolAtTheLastRelease) {
  // A size class no other test uses.
  CollectableByteArraySegmentWrapper* w = CollectableByteArraySegmentWrapper::Construct(300000);
  EXPECT_EQ(w->Count(), 300000);
  // 300000 lies between 262144 and 524288, so the backing array has the larger power of two while
  // Count stays at the request. Code that walks the array must stop at Count.
  EXPECT_EQ(w->Array()->size(), 524288u);
  // The address of the bytes identifies the array, since moving a vector in and out of a pool
  // keeps its buffer.
  const uint8_t* storage = w->Array()->data();
  // The count goes 1, 2, 1, 0, so the first Release below must not give the array back yet.
  w->AddRef();
  w->Release();
  w->Release();
  CollectableByteArraySegmentWrapper* again = CollectableByteArraySegmentWrapper::Construct(300000);
  EXPECT_EQ(again->Array()->data(), storage);
  again->Release();
  // 400000 rounds up to 524288 too, so this request meets the array that the wrapper has just
  // returned.
  std::vector<uint8_t> raw = ConcurrentPools::Pow2ByteArrays().Acquire(400000);
  EXPECT_EQ(raw.data(), storage);  // the two shared pools share their arrays
  ConcurrentPools::Pow2ByteArrays().Release(std::move(raw));
}

TEST(PooledByteSegmentsTests, SubOfAnInvalidOrTooShortBuffer) {
  CollectableByteArraySegmentWrapper* invalid = CollectableByteArraySegmentWrapper::CopyOf(nullptr);
  // Cutting from an invalid source yields the shared void instance and takes no reference on the
  // source, whose count stays 1.
  IMultiRefLowLevelByteArray* sub = Ext_IByteArray::Sub(static_cast<IMultiRefLowLevelByteArray*>(invalid), 0, 0);
  EXPECT_EQ(sub, VoidByteArray::Instance());
  EXPECT_EQ(invalid->RefCount(), 1);
  sub->Release();
  invalid->Release();

  CollectableByteArraySegmentWrapper* four = WrapperOf({1, 2, 3, 4});
  // 2 + 3 = 5 passes the four bytes. The refusal is an invalid array of its own, not the shared
  // instance, and it holds no reference, so releasing it leaves the source at 1.
  IMultiRefByteArray* refused = Ext_IByteArray::Sub(static_cast<IMultiRefByteArray*>(four), 2, 3);
  EXPECT_NE(refused, VoidByteArray::Instance());
  EXPECT_FALSE(refused->IsValid());
  EXPECT_EQ(four->RefCount(), 1);
  refused->Release();
  EXPECT_EQ(four->RefCount(), 1);
  four->Release();
}

TEST(PooledByteSegmentsTests, SubViewKeepsItsSourceAlive) {
  CollectableByteArraySegmentWrapper* four = WrapperOf({10, 11, 12, 13});
  // Offset 1 and count 2 select 11 and 12. The view copies nothing and adds a reference to its
  // source instead.
  IMultiRefLowLevelByteArray* view = Ext_IByteArray::Sub(static_cast<IMultiRefLowLevelByteArray*>(four), 1, 2);
  EXPECT_EQ(four->RefCount(), 2);
  four->Release();  // the creator lets go; the view still holds it
  EXPECT_TRUE(four->IsAlive());
  std::vector<uint8_t> dst(2);
  EXPECT_TRUE(view->CopyTo(dst, 0, 0, 2));
  EXPECT_EQ(dst, (std::vector<uint8_t>{11, 12}));
  // The arguments are destination, destination offset, source offset and count. 1 + 2 = 3 passes
  // the view's two bytes, and the copy is refused although the array behind it has a further byte.
  EXPECT_FALSE(view->CopyTo(dst, 0, 1, 2));
  EXPECT_EQ(view->Count(), 2);
  EXPECT_EQ(view->Offset(), 1);
  EXPECT_EQ(view->Array(), four->Array());
  // Item counts from the start of the view: index 1 is array position 1 + 1 = 2, which holds 12.
  EXPECT_EQ(view->Item(1), 12);
  // The view held the last reference, so its end is also the end of the source.
  view->Release();
  EXPECT_FALSE(four->IsAlive());

  // A view without a source can still be released, but asking it for its array throws instead of
  // giving null.
  auto* empty = ConcurrentPools::Acquire<CollectableAbstractLowLevelByteArraySegment>()->Init(nullptr, 0, 0);
  EXPECT_FALSE(empty->IsValid());
  EXPECT_THROW(empty->Array(), std::logic_error);
  empty->Release();
}

TEST(PooledByteSegmentsTests, ToLowLevelByteArray) {
  CollectableByteArraySegmentWrapper* w = WrapperOf({5, 6});
  // An array that already has one block is returned itself with one more reference, so the caller
  // releases the result in the same way as a copy.
  IMultiRefLowLevelByteArray* same = Ext_IByteArray::ToLowLevelByteArray(w);
  EXPECT_EQ(same, w);
  EXPECT_EQ(w->RefCount(), 2);
  same->Release();

  CollectableMultiSegmentByteArray* multi =
      ConcurrentPools::Acquire<CollectableMultiSegmentByteArray>()->Init({w});  // takes w's reference
  // Joined parts have no single block, so the bytes are gathered in a new array that does not
  // depend on the parts.
  IMultiRefLowLevelByteArray* copy = Ext_IByteArray::ToLowLevelByteArray(multi);
  EXPECT_NE(static_cast<void*>(copy), static_cast<void*>(multi));
  EXPECT_EQ(Read(*copy), (std::vector<uint8_t>{5, 6}));
  copy->Release();
  multi->Release();
  EXPECT_FALSE(w->IsAlive());
}

TEST(PooledByteSegmentsTests, MultiSegmentConcatenatesItsParts) {
  auto* a = WrapperOf({1, 2});
  // An empty part between two others checks that a copy steps over it without stopping or shifting
  // the bytes that follow.
  auto* empty = WrapperOf({});
  auto* b = WrapperOf({3, 4, 5});
  auto* multi = ConcurrentPools::Acquire<CollectableMultiSegmentByteArray>()->Init({a, empty, b});
  EXPECT_TRUE(multi->IsValid());
  EXPECT_EQ(multi->Count(), 5);
  std::vector<uint8_t> dst(4, 0);
  // Source offset 1 skips the 1, takes 2 from the first part, nothing from the empty one, then 3
  // and 4 from the last. They land from dst[1] on, so dst[0] keeps its 0.
  EXPECT_TRUE(multi->CopyTo(dst, 1, 1, 3));
  EXPECT_EQ(dst, (std::vector<uint8_t>{0, 2, 3, 4}));
  EXPECT_TRUE(multi->CopyTo(dst, 0, 0, 0));
  // 3 + 3 = 6 passes the five source bytes; in the next calls 2 + 3 = 5 passes the four bytes of
  // dst, and -1 is before its start.
  EXPECT_FALSE(multi->CopyTo(dst, 0, 3, 3));
  EXPECT_FALSE(multi->CopyTo(dst, 2, 0, 3));
  EXPECT_FALSE(multi->CopyTo(dst, -1, 0, 1));
  std::vector<uint8_t> all(5);
  EXPECT_TRUE(multi->CopyTo(all, 0, 0, 5));
  EXPECT_EQ(all, (std::vector<uint8_t>{1, 2, 3, 4, 5}));
  multi->Release();
  EXPECT_FALSE(a->IsAlive());
  EXPECT_FALSE(empty->IsAlive());
  EXPECT_FALSE(b->IsAlive());

  // No parts at all make a valid array of length 0, unlike a list with an invalid part.
  auto* none = ConcurrentPools::Acquire<CollectableMultiSegmentByteArray>()->Init({});
  EXPECT_TRUE(none->IsValid());
  EXPECT_EQ(none->Count(), 0);
  none->Release();
}

TEST(PooledByteSegmentsTests, MultiSegmentWithAnInvalidPartReleasesEverything) {
  auto* a = WrapperOf({1, 2});
  auto* bad = CollectableByteArraySegmentWrapper::CopyOf(nullptr);
  // Init takes over the references even when it fails: one bad part makes the whole invalid, and
  // the good part is released at once. The caller must not release the parts again.
  auto* multi = ConcurrentPools::Acquire<CollectableMultiSegmentByteArray>()->Init({a, bad, nullptr});
  EXPECT_FALSE(multi->IsValid());
  EXPECT_EQ(multi->Count(), 0);
  EXPECT_FALSE(a->IsAlive());
  EXPECT_FALSE(bad->IsAlive());
  std::vector<uint8_t> dst(1);
  // On an invalid array even a copy of zero bytes fails, while a valid one accepts it.
  EXPECT_FALSE(multi->CopyTo(dst, 0, 0, 0));
  multi->Release();
}

TEST(PooledByteSegmentsTests, OwnerReleasesOnce) {
  auto* w = WrapperOf({1});
  // The second reference keeps w alive past its owner, so that its count can be read afterwards.
  w->AddRef();
  {
    auto owner = Ext_IMultiRefByteArray::Own(w);
    EXPECT_EQ(owner.Array(), w);
    // Dispose drops the reference and clears the pointer, which turns the second Dispose and the
    // destructor into no-ops: the count goes from 2 to 1 and stays there.
    owner.Dispose();
    EXPECT_EQ(owner.Array(), nullptr);
    owner.Dispose();
    EXPECT_EQ(w->RefCount(), 1);
  }
  EXPECT_EQ(w->RefCount(), 1);
  { auto scoped = Ext_IMultiRefByteArray::Own(w); }
  EXPECT_FALSE(w->IsAlive());
}

TEST(PooledByteSegmentsTests, EqualByContentAcrossKinds) {
  std::vector<uint8_t> bytes = {7, 8, 9};
  std::vector<uint8_t> none;
  auto* w = WrapperOf(bytes);
  // Validity is part of the content: a valid empty array equals an empty segment, the void array
  // equals an invalid segment, but the two kinds differ although neither has any bytes.
  EXPECT_TRUE(Ext_IByteArray::EqualByContent(*EmptyByteArray::Instance(), ByteArraySegment(none)));
  EXPECT_TRUE(Ext_IByteArray::EqualByContent(*VoidByteArray::Instance(), ByteArraySegment()));
  EXPECT_FALSE(Ext_IByteArray::EqualByContent(*VoidByteArray::Instance(), *EmptyByteArray::Instance()));
  EXPECT_TRUE(Ext_IByteArray::EqualByContent(*w, ByteArraySegment(bytes)));
  // The first two bytes match, so only the length tells these apart.
  EXPECT_FALSE(Ext_IByteArray::EqualByContent(*w, ByteArraySegment(&bytes, 0, 2)));
  std::vector<uint8_t> other = {7, 8, 0};
  EXPECT_FALSE(Ext_IByteArray::EqualByContent(*w, ByteArraySegment(other)));
  w->Release();
}

TEST(PooledByteSegmentsTests, SegmentViewReturnsOnlyItself) {
  std::vector<uint8_t> bytes = {1, 2, 3};
  // The view points into the caller's vector without copying, so the vector must outlive it.
  // Release gives back the view object and leaves the bytes alone.
  CollectableByteArraySegmentView* view = CollectableByteArraySegmentView::Of(ByteArraySegment(&bytes, 1, 2));
  EXPECT_EQ(view->Array(), &bytes);
  EXPECT_EQ(Read(*view), (std::vector<uint8_t>{2, 3}));
  view->Release();
  EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_FALSE(view->IsAlive());
}

TEST(PooledByteSegmentsTests, SafeWrapperGivesItsSegmentBackOnce) {
  // Private pools make the idle counts exact, as no other test can add to them or take from them.
  Shared::Pooling::Pow2ByteArrayPool base;
  Shared::Pooling::ByteArraySegmentPool segments(base);
  LogCapture log;
  ByteArraySegmentSafeWrapper* w = ByteArraySegmentSafeWrapper::Create(&segments, 6);
  EXPECT_TRUE(w->IsAlive());
  EXPECT_EQ(w->Count(), 6);
  EXPECT_TRUE(w->IsValid());
  EXPECT_EQ(w->ShowSegment().Array()->size(), 8u);
  w->AddRef();
  w->Release();
  // One of two references is gone, so the array of 8 that backs the 6 requested bytes must still
  // be out.
  EXPECT_EQ(base.IdleCount(8), 0);
  w->Release();
  EXPECT_EQ(base.IdleCount(8), 1);
  EXPECT_FALSE(w->IsValid());
  w->Release();  // one too many: reported, nothing returned twice
  EXPECT_EQ(base.IdleCount(8), 1);
  EXPECT_THAT(log.Texts(), Contains(HasSubstr("ByteArraySegmentSafeWrapper usage. Error = ReleaseOfReleasedObject")));
}

TEST(PooledByteSegmentsTests, SharedPoolsAcrossThreads) {
  std::vector<CollectableByteArraySegmentWrapper*> got(2, nullptr);
  std::atomic<int> ready{0};
  auto take = [&](int i) {
    ready.fetch_add(1);
    // Both workers wait here until the other has arrived, so that the two Acquire calls fall close
    // together. Each writes its own element of got and needs no lock.
    while (ready.load() < 2) {
    }
    got[i] = ConcurrentPools::Acquire<CollectableByteArraySegmentWrapper>();
  };
  std::thread t1(take, 0), t2(take, 1);
  t1.join();
  t2.join();
  EXPECT_NE(got[0], got[1]);
  EXPECT_TRUE(got[0]->IsAlive());
  EXPECT_TRUE(got[1]->IsAlive());
  CollectableByteArraySegmentWrapper* released = got[0];
  std::thread([&] { got[0]->Release(); }).join();
  got[1]->Release();
  // Both come back, to either thread.
  std::set<CollectableByteArraySegmentWrapper*> again;
  // Nothing is released inside the loop, so it drains the idle wrappers until the one returned by
  // the other thread turns up. That holds as long as fewer than 400 are handed out before it.
  for (int i = 0; i < 400; ++i) again.insert(ConcurrentPools::Acquire<CollectableByteArraySegmentWrapper>());
  EXPECT_TRUE(again.count(released) == 1);
  for (auto* w : again) w->Release();
}
