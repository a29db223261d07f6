#pragma once

// A reference-counted holder of one byte array with a used length, pooled
// per thread (ObjectPool<ByteArray>). When its array came from BytesPool it
// goes back there with the holder's last release. Counting is plain
// arithmetic: a ByteArray lives on one thread at a time, and its last
// release happens on the thread whose pool made it.

#include <cstdint>
#include <vector>

#include "core/pools/Collectable.h"
#include "core/refcount/RefCounting.h"

namespace Shared {

class ByteArray final : public ICollectable, public virtual ISingleRef {
 public:
  // What the pool creates: count 1, no data.
  ByteArray();
  // Outside any pool: takes `data` over, `length` bytes used.
  ByteArray(std::vector<uint8_t> data, int32_t length);
  ByteArray(const ByteArray&) = delete;
  ByteArray& operator=(const ByteArray&) = delete;
  ~ByteArray() override = default;

  // Factories: a ByteArray of the calling thread's pool with count 1.
  static ByteArray* Allocate(int32_t length);
  static ByteArray* AllocateNoLess(int32_t length);
  // `count` bytes of `srcBytes` from `fromPos`; a range outside srcBytes
  // throws ArgumentException before anything is taken from a pool.
  static ByteArray* Allocate(const std::vector<uint8_t>& srcBytes, int32_t fromPos, int32_t count);
  // Takes the array over (by move); it never enters BytesPool unless
  // returnDataToPool says it came from there.
  static ByteArray* AssumeControl(std::vector<uint8_t> data);
  static ByteArray* AssumeControl(std::vector<uint8_t> data, int32_t length, bool returnDataToPool);
  // A view of the first `length` bytes of an array that stays its owner's:
  // nothing is copied or moved, and the array never enters BytesPool. The
  // owner keeps it alive and unchanged while the view is in use (a writer
  // lending its own buffer).
  static ByteArray* View(std::vector<uint8_t>& data, int32_t length);

  void Dispose() { Release(); }
  void Initialize(IObjectPool* owner) override { mOwner = owner; }
  void Collect() override;
  void Restore() override;
  IObjectPool* Owner() const override { return mOwner; }
  // The last release returns the object to its pool.
  void Release() override;

  ByteArray* AddRef();

  int32_t RefCount() const { return mRefCount; }
  int32_t Length() const { return mLength; }
  std::vector<uint8_t>& Data() { return mView != nullptr ? *mView : mData; }
  const std::vector<uint8_t>& Data() const { return mView != nullptr ? *mView : mData; }
  // True for a View: the bytes belong to someone else.
  bool IsView() const { return mView != nullptr; }

  // A new unpooled array of exactly Length bytes.
  std::vector<uint8_t> DataCopy() const;
  // The same from BytesPool; the caller gives it back with BytesPool::Free.
  std::vector<uint8_t> DataCopyFromPool() const;

 private:
  static ByteArray* Construct(std::vector<uint8_t>&& data, int32_t length, bool returnDataToPool);

  IObjectPool* mOwner = nullptr;
  int32_t mRefCount = 1;
  int32_t mLength = 0;
  std::vector<uint8_t> mData;
  // The viewed array of a View, else null.
  std::vector<uint8_t>* mView = nullptr;
  bool mDataFromPool = false;
};

}  // namespace Shared
