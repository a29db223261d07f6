/*
 * Recycles reference-counted byte holders through an object pool, with their storage optionally
 * going back to BytesPool. The factories all end in Construct, which sets up a pooled object with
 * count 1; the last Release frees it to the pool, and Collect drops its storage. Data() hides
 * whether the bytes are owned or viewed, so the copy functions serve both.
 */
#include "core/bytes/ByteArray.h"

#include <algorithm>
#include <utility>

#include "core/bytes/ByteArraySegment.h"
#include "core/bytes/BytesPool.h"
#include "core/Exceptions.h"
#include "core/diag/Diagnostics.h"
#include "core/pools/ObjectPool.h"
#include "core/diag/LogFront.h"

namespace Shared {

ByteArray::ByteArray() = default;

ByteArray::ByteArray(std::vector<uint8_t> data, int32_t length)
    : mRefCount(1), mLength(length), mData(std::move(data)), mDataFromPool(false) {}

// A reused object arrives with count 0 and its old length, so both are set here. mView is not
// touched: it relies on Collect having cleared it.
ByteArray* ByteArray::Construct(std::vector<uint8_t>&& data, int32_t length, bool returnDataToPool) {
  ByteArray* array = ObjectPool<ByteArray>::Allocate();
  array->mLength = length;
  array->mData = std::move(data);
  array->mDataFromPool = returnDataToPool;
  array->mRefCount = 1;
  return array;
}

ByteArray* ByteArray::Allocate(int32_t length) { return Construct(BytesPool::Allocate(length), length, true); }

ByteArray* ByteArray::AllocateNoLess(int32_t length) {
  // The requested length is kept as the used length, whatever the size of the array that comes
  // back.
  return Construct(BytesPool::AllocateNoLess(length), length, true);
}

ByteArray* ByteArray::Allocate(const std::vector<uint8_t>& srcBytes, int32_t fromPos, int32_t count) {
  if (!ByteRange::Fits(fromPos, count, static_cast<int64_t>(srcBytes.size()))) {
    throw ArgumentException("Offset and length were out of bounds for the array or count is greater than the number "
                            "of elements from index to the end of the source collection.");
  }
  std::vector<uint8_t> data = BytesPool::Allocate(count);
  std::copy_n(srcBytes.begin() + fromPos, count, data.begin());
  return Construct(std::move(data), count, true);
}

ByteArray* ByteArray::AssumeControl(std::vector<uint8_t> data) {
  const auto length = static_cast<int32_t>(data.size());
  return Construct(std::move(data), length, false);
}

ByteArray* ByteArray::AssumeControl(std::vector<uint8_t> data, int32_t length, bool returnDataToPool) {
  return Construct(std::move(data), length, returnDataToPool);
}

ByteArray* ByteArray::View(std::vector<uint8_t>& data, int32_t length) {
  // The holder's own vector stays empty and the pool flag false, so Collect has nothing to give to
  // BytesPool; the lender's array is reached only through mView.
  ByteArray* array = Construct(std::vector<uint8_t>(), length, false);
  array->mView = &data;
  return array;
}

ByteArray* ByteArray::AddRef() {
  // The old value is tested: a call at 0 is logged but still counts, leaving 1.
  if (mRefCount++ == 0) LogFront::e("AddRef ByteArray when mRefCount = {0}", 0);
  return this;
}

void ByteArray::Release() {
  // Going from 2 to 1 does nothing more, and 1 to 0 frees the object. The count drops before Free
  // because Collect and Restore assert that it is 0. A release at 0 is logged and does not free
  // again.
  const int32_t before = mRefCount--;
  if (before == 1) {
    ByteArray* self = this;
    ObjectPool<ByteArray>::Free(self);
  } else if (before == 0) {
    LogFront::e("Release ByteArray when mRefCount = {0}", 0);
  }
}

void ByteArray::Collect() {
  DBG_ASSERT(mRefCount == 0);
  if (mDataFromPool) {
    BytesPool::Free(mData);
  }
  // Swapping with an empty vector gives up the capacity as well, which clear() would keep.
  std::vector<uint8_t>().swap(mData);
  mView = nullptr;
  mDataFromPool = false;
}

void ByteArray::Restore() {
  DBG_ASSERT(mRefCount == 0);
}

std::vector<uint8_t> ByteArray::DataCopy() const {
  const std::vector<uint8_t>& data = Data();
  // The clamp keeps the copy inside the array: length 10 over 6 bytes copies 6, and a negative
  // length copies none.
  const int32_t n = std::clamp<int32_t>(mLength, 0, static_cast<int32_t>(data.size()));
  return std::vector<uint8_t>(data.begin(), data.begin() + n);
}

std::vector<uint8_t> ByteArray::DataCopyFromPool() const {
  const std::vector<uint8_t>& data = Data();
  const int32_t n = std::clamp<int32_t>(mLength, 0, static_cast<int32_t>(data.size()));
  std::vector<uint8_t> copy = BytesPool::Allocate(mLength);
  // Bounded by source and target alike. With length 10 over 6 bytes, 6 are copied and the rest
  // stays as Allocate delivered it.
  std::copy_n(data.begin(), std::min<int64_t>(n, static_cast<int64_t>(copy.size())), copy.begin());
  return copy;
}

}  // namespace Shared
