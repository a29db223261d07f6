/*
 * Builds reference-counted byte arrays on the shared pools: wrappers that own a pooled segment,
 * views, and a list of parts read as one sequence. A factory acquires the object and then fills
 * it; the OnCollected methods here give back what their object held and reset it to invalid for
 * its next user. The Ext_IByteArray operations use these types to slice, convert and compare
 * buffers.
 */
#include "core/bytes/PooledByteSegments.h"

#include <cstring>

#include "core/bytes/RetiredObjects.h"

namespace Shared {

CollectableByteArraySegmentWrapper* CollectableByteArraySegmentWrapper::Construct(int32_t size) {
  auto* wrapper = ConcurrentPools::Acquire<CollectableByteArraySegmentWrapper>();
  wrapper->mArray = ConcurrentPools::ByteArraySegments().Acquire(size);
  return wrapper;
}

CollectableByteArraySegmentWrapper* CollectableByteArraySegmentWrapper::CopyOf(const IByteArray* bytes) {
  // An invalid source still yields an object the caller must release, but no byte segment is
  // acquired for it.
  if (bytes == nullptr || !bytes->IsValid()) return ConcurrentPools::Acquire<CollectableByteArraySegmentWrapper>();
  const int32_t count = bytes->Count();
  CollectableByteArraySegmentWrapper* wrapper = Construct(count);
  if (wrapper->mArray.IsValid()) Ext_IByteArray::CopyTo(*bytes, *wrapper->mArray.Array(), 0, count);
  return wrapper;
}

CollectableByteArraySegmentWrapper* CollectableByteArraySegmentWrapper::CopyOf(const ByteArraySegment& bytes) {
  if (!bytes.IsValid()) return ConcurrentPools::Acquire<CollectableByteArraySegmentWrapper>();
  CollectableByteArraySegmentWrapper* wrapper = Construct(bytes.Count());
  if (wrapper->mArray.IsValid()) Ext_IByteArray::CopyTo(bytes, *wrapper->mArray.Array(), 0, bytes.Count());
  return wrapper;
}

void CollectableByteArraySegmentWrapper::OnCollected() {
  if (mArray.IsValid()) ConcurrentPools::ByteArraySegments().Release(mArray);
  // Without this reset the wrapper would still point at bytes that the pool may hand to someone
  // else, and could release them twice.
  mArray = ByteArraySegment();
}

CollectableByteArraySegmentView* CollectableByteArraySegmentView::Of(const ByteArraySegment& segment) {
  auto* view = ConcurrentPools::Acquire<CollectableByteArraySegmentView>();
  view->mSegment = segment;
  return view;
}

// Takes over one reference per entry: held until OnCollected on success, released at once on
// failure. A part listed twice therefore needs two references. An empty list is valid, with size
// 0.
CollectableMultiSegmentByteArray* CollectableMultiSegmentByteArray::Init(std::span<IMultiRefByteArray* const> arrays) {
  int64_t size = 0;
  bool valid = true;
  for (IMultiRefByteArray* part : arrays) {
    if (part == nullptr || !part->IsValid()) {
      valid = false;
      break;
    }
    size += part->Count();
  }
  // The sum is 64-bit, so parts totalling more than INT32_MAX bytes are refused instead of
  // wrapping to a wrong size.
  if (valid && size <= INT32_MAX) {
    mArrays.assign(arrays.begin(), arrays.end());
    mSize = static_cast<int32_t>(size);
  } else {
    mSize = -1;
    for (IMultiRefByteArray* part : arrays) {
      if (part != nullptr) part->Release();
    }
  }
  return this;
}

bool CollectableMultiSegmentByteArray::CopyTo(std::vector<uint8_t>& dst, int32_t dstOffset, int32_t srcOffset,
                                              int32_t count) const {
  if (srcOffset < 0 || count < 0 || dstOffset < 0) return false;
  if (mSize < 0 || !ByteRange::Fits(srcOffset, count, mSize)) return false;
  if (!ByteRange::Fits(dstOffset, count, static_cast<int64_t>(dst.size()))) return false;
  int64_t start = 0;
  const int64_t end = int64_t(srcOffset) + count;
  for (IMultiRefByteArray* part : mArrays) {
    const int64_t partCount = part->Count();
    // a and b bound the overlap of this part with the request. For parts of 4, 3 and 5 bytes,
    // srcOffset 2 and count 6, the copies take 2, 3 and 1 bytes from part offsets 2, 0 and 0. A
    // part outside the request has n <= 0.
    const int64_t a = start > srcOffset ? start : srcOffset;
    const int64_t b = start + partCount < end ? start + partCount : end;
    const int64_t n = b - a;
    if (n > 0) {
      if (!part->CopyTo(dst, dstOffset, static_cast<int32_t>(a - start), static_cast<int32_t>(n))) return false;
      dstOffset += static_cast<int32_t>(n);
    }
    start += partCount;
  }
  return true;
}

void CollectableMultiSegmentByteArray::OnCollected() {
  for (IMultiRefByteArray* part : mArrays) part->Release();
  mArrays.clear();
  mSize = -1;
}

ByteArraySegmentSafeWrapper::ByteArraySegmentSafeWrapper(IPool<ByteArraySegment, int32_t>* pool, int32_t size)
    : PoolObjectSafeMultiUser<ByteArraySegment>(pool, pool->Acquire(size)) {
  Revive();
}

ByteArraySegmentSafeWrapper* ByteArraySegmentSafeWrapper::Create(IPool<ByteArraySegment, int32_t>* pool,
                                                                 int32_t size) {
  return new ByteArraySegmentSafeWrapper(pool, size);
}

void ByteArraySegmentSafeWrapper::OnReleased() {
  PoolObjectSafeMultiUser<ByteArraySegment>::OnReleased();
  RetiredObjects::Retire(this);
}

IMultiRefByteArray* Ext_IByteArray::Sub(IMultiRefByteArray* buffer, int32_t offset, int32_t count) {
  if (buffer == nullptr || !buffer->IsValid()) return VoidByteArray::Instance();
  // The view gets its own reference to buffer, so the caller keeps the one it had and may release
  // it while the view lives.
  return ConcurrentPools::Acquire<CollectableAbstractByteArraySegment>()->Init(Ext_IMultiRef::Acquire(buffer), offset,
                                                                               count);
}

IMultiRefLowLevelByteArray* Ext_IByteArray::Sub(IMultiRefLowLevelByteArray* buffer, int32_t offset, int32_t count) {
  if (buffer == nullptr || !buffer->IsValid()) return VoidByteArray::Instance();
  return ConcurrentPools::Acquire<CollectableAbstractLowLevelByteArraySegment>()->Init(Ext_IMultiRef::Acquire(buffer),
                                                                                       offset, count);
}

IMultiRefLowLevelByteArray* Ext_IByteArray::ToLowLevelByteArray(IByteArray* buffer) {
  // A ByteArraySegmentRef is low-level too and comes back itself; its AddRef does nothing, so the
  // result must not outlive it. A null buffer fails the cast and goes on to CopyOf, which accepts
  // null.
  if (auto* lowLevel = dynamic_cast<IMultiRefLowLevelByteArray*>(buffer)) return Ext_IMultiRef::Acquire(lowLevel);
  return CollectableByteArraySegmentWrapper::CopyOf(buffer);
}

bool Ext_IByteArray::EqualByContentImpl(const IByteArray& data1, const IByteArray& data2) {
  const bool valid1 = data1.IsValid();
  const bool valid2 = data2.IsValid();
  if (!valid1 || !valid2) return valid1 == valid2;
  const int32_t count = data1.Count();
  if (count != data2.Count()) return false;
  auto& pool = ConcurrentPools::Pow2ByteArrays();
  // The interface gives no pointer to the bytes, so both sides are copied into pooled arrays.
  // These may be longer than count, hence the comparison of just count bytes. A refused copy
  // counts as unequal, and both arrays still go back.
  std::vector<uint8_t> a = pool.Acquire(count);
  std::vector<uint8_t> b = pool.Acquire(count);
  const bool equal = CopyTo(data1, a, 0, count) && CopyTo(data2, b, 0, count) &&
                     (count == 0 || std::memcmp(a.data(), b.data(), static_cast<size_t>(count)) == 0);
  pool.Release(std::move(a));
  pool.Release(std::move(b));
  return equal;
}

}  // namespace Shared
