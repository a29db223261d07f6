#pragma once

// Reference-counted byte arrays whose bytes come from the shared pools and
// go back to them when the last holder releases: views of a sub-range of
// another counted array, owners of a pooled segment, concatenations of
// several counted arrays, and the scoped owner that releases one reference
// when its scope ends. The pooled classes come from ConcurrentPools::Acquire
// alive with one reference; their last release returns them to that pool.
// Their content is set once by their creator before they are shared.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core/bytes/ByteArraySegment.h"
#include "core/bytes/ConcurrentPools.h"
#include "core/pools/MultiRefCollectable.h"

namespace Shared {

// A pooled view of (offset, count) of another counted array, holding one
// reference of it. TSelf is the closed class, TByteArray the viewed type.
template <class TSelf, class TByteArray>
class CollectableAbstractByteArraySegmentT : public Pooling::MultiRefCollectable<TSelf>,
                                             public virtual IMultiRefByteArray {
 public:
  // Takes over one reference of `core`. A range outside `core` (or an
  // invalid core) is refused, not cut: the view is then invalid and the
  // reference has been given up.
  TSelf* Init(TByteArray* core, int32_t offset, int32_t count) {
    if (core == nullptr) {
      Set(nullptr, 0, 0);
    } else if (core->IsValid() && ByteRange::Fits(offset, count, core->Count())) {
      Set(core, offset, count);
    } else {
      Set(nullptr, 0, 0);
      core->Release();
    }
    return static_cast<TSelf*>(this);
  }

  int32_t Count() const override { return mCount; }
  bool IsValid() const override { return mCore != nullptr && mCore->IsValid(); }
  bool CopyTo(std::vector<uint8_t>& dst, int32_t dstOffset, int32_t srcOffset, int32_t count) const override {
    if (mCore == nullptr || count < 0 || srcOffset < 0 || !ByteRange::Fits(srcOffset, count, mCount)) return false;
    return mCore->CopyTo(dst, dstOffset, mOffset + srcOffset, count);
  }

  TByteArray* Core() const { return mCore; }

 protected:
  void OnCollected() override {
    TByteArray* core = mCore;
    Set(nullptr, 0, 0);
    if (core != nullptr) core->Release();
  }
  void OnRestored() override {}

  void Set(TByteArray* core, int32_t offset, int32_t count) {
    mCore = core;
    mOffset = offset;
    mCount = count;
  }

  TByteArray* mCore = nullptr;
  int32_t mOffset = 0;
  int32_t mCount = 0;
};

class CollectableAbstractByteArraySegment final
    : public CollectableAbstractByteArraySegmentT<CollectableAbstractByteArraySegment, IMultiRefByteArray> {};

class CollectableAbstractLowLevelByteArraySegment final
    : public CollectableAbstractByteArraySegmentT<CollectableAbstractLowLevelByteArraySegment,
                                                  IMultiRefLowLevelByteArray>,
      public virtual IMultiRefLowLevelByteArray {
 public:
  // A view holding no array has no backing array (logic_error).
  std::vector<uint8_t>* Array() const override { return CheckedCore()->Array(); }
  int32_t Offset() const override { return CheckedCore()->Offset() + mOffset; }
  uint8_t Item(int32_t id) const override { return CheckedCore()->Item(id + mOffset); }

 private:
  IMultiRefLowLevelByteArray* CheckedCore() const {
    if (mCore == nullptr) throw std::logic_error("Object reference not set to an instance of an object.");
    return mCore;
  }
};

// A pooled owner of a segment of the shared segment pool: fresh pooled
// bytes, or a pooled copy of any byte array. The segment goes back to the
// pool at the wrapper's last release.
class CollectableByteArraySegmentWrapper final
    : public Pooling::MultiRefCollectable<CollectableByteArraySegmentWrapper>,
      public virtual IMultiRefLowLevelByteArray {
 public:
  // `size` bytes at offset 0 of a pooled power-of-two array.
  static CollectableByteArraySegmentWrapper* Construct(int32_t size);
  // A pooled copy; null or invalid bytes give a wrapper holding none.
  static CollectableByteArraySegmentWrapper* CopyOf(const IByteArray* bytes);
  static CollectableByteArraySegmentWrapper* CopyOf(const ByteArraySegment& bytes);

  // The owned segment itself: valid only while the caller holds a reference.
  const ByteArraySegment& ShowByteArray() const { return mArray; }

  int32_t Count() const override { return mArray.Count(); }
  bool IsValid() const override { return mArray.IsValid(); }
  bool CopyTo(std::vector<uint8_t>& dst, int32_t dstOffset, int32_t srcOffset, int32_t count) const override {
    return mArray.CopyTo(dst, dstOffset, srcOffset, count);
  }
  std::vector<uint8_t>* Array() const override { return mArray.Array(); }
  int32_t Offset() const override { return mArray.Offset(); }
  uint8_t Item(int32_t id) const override { return mArray.Item(id); }

 protected:
  void OnCollected() override;
  void OnRestored() override {}

 private:
  ByteArraySegment mArray;
};

// A pooled, non-owning counted view of a plain segment: what an array
// element decoded from a caller's plain bytes hands out. The caller keeps
// the bytes alive and unchanged while the view is in use; releasing the
// view returns only the view.
class CollectableByteArraySegmentView final : public Pooling::MultiRefCollectable<CollectableByteArraySegmentView>,
                                              public virtual IMultiRefLowLevelByteArray {
 public:
  static CollectableByteArraySegmentView* Of(const ByteArraySegment& segment);

  const ByteArraySegment& Segment() const { return mSegment; }

  int32_t Count() const override { return mSegment.Count(); }
  bool IsValid() const override { return mSegment.IsValid(); }
  bool CopyTo(std::vector<uint8_t>& dst, int32_t dstOffset, int32_t srcOffset, int32_t count) const override {
    return mSegment.CopyTo(dst, dstOffset, srcOffset, count);
  }
  std::vector<uint8_t>* Array() const override { return mSegment.Array(); }
  int32_t Offset() const override { return mSegment.Offset(); }
  uint8_t Item(int32_t id) const override { return mSegment.Item(id); }

 protected:
  void OnCollected() override { mSegment = ByteArraySegment(); }
  void OnRestored() override {}

 private:
  ByteArraySegment mSegment;
};

// A pooled concatenation of counted arrays, holding one reference of each.
class CollectableMultiSegmentByteArray final : public Pooling::MultiRefCollectable<CollectableMultiSegmentByteArray>,
                                               public virtual IMultiRefByteArray {
 public:
  // Takes over one reference of every element. Any null or invalid part (or
  // a total beyond 2^31 - 1 bytes) makes the object invalid and releases
  // every part at once.
  CollectableMultiSegmentByteArray* Init(std::span<IMultiRefByteArray* const> arrays);
  CollectableMultiSegmentByteArray* Init(std::initializer_list<IMultiRefByteArray*> arrays) {
    return Init(std::span<IMultiRefByteArray* const>(arrays.begin(), arrays.size()));
  }

  int32_t Count() const override { return mSize < 0 ? 0 : mSize; }
  bool IsValid() const override { return mSize >= 0; }
  // Positions in the concatenation of the parts.
  bool CopyTo(std::vector<uint8_t>& dst, int32_t dstOffset, int32_t srcOffset, int32_t count) const override;

 protected:
  void OnCollected() override;
  void OnRestored() override {}

 private:
  std::vector<IMultiRefByteArray*> mArrays;
  int32_t mSize = -1;
};

// A counted owner of one segment taken from a given segment pool; its last
// release gives the segment back there. Made with Create and freed by its
// last release (late misuse of a released wrapper is still detected for a
// while: the memory is reclaimed after later releases, not at once).
class ByteArraySegmentSafeWrapper final : public PoolObjectSafeMultiUser<ByteArraySegment>,
                                          public virtual IMultiRefByteArray {
 public:
  // One reference for the creator.
  static ByteArraySegmentSafeWrapper* Create(IPool<ByteArraySegment, int32_t>* pool, int32_t size);

  const ByteArraySegment& ShowSegment() const { return mObject; }

  int32_t Count() const override { return mObject.Count(); }
  bool IsValid() const override { return mObject.IsValid(); }
  bool CopyTo(std::vector<uint8_t>& dst, int32_t dstOffset, int32_t srcOffset, int32_t count) const override {
    return mObject.CopyTo(dst, dstOffset, srcOffset, count);
  }

 protected:
  void OnReleased() override;

 private:
  ByteArraySegmentSafeWrapper(IPool<ByteArraySegment, int32_t>* pool, int32_t size);
};

// Gives up one reference when its scope ends (also on failure); a second
// Dispose does nothing.
template <class TArray>
class MultiRefByteArrayOwner {
 public:
  MultiRefByteArrayOwner() = default;
  explicit MultiRefByteArrayOwner(TArray* array) : mArray(array) {}
  MultiRefByteArrayOwner(const MultiRefByteArrayOwner&) = delete;
  MultiRefByteArrayOwner& operator=(const MultiRefByteArrayOwner&) = delete;
  MultiRefByteArrayOwner(MultiRefByteArrayOwner&& other) noexcept : mArray(std::exchange(other.mArray, nullptr)) {}
  MultiRefByteArrayOwner& operator=(MultiRefByteArrayOwner&&) = delete;
  ~MultiRefByteArrayOwner() { Dispose(); }

  TArray* Array() const { return mArray; }
  void Dispose() {
    if (TArray* array = std::exchange(mArray, nullptr)) array->Release();
  }

 private:
  TArray* mArray = nullptr;
};

class Ext_IMultiRefByteArray {
 public:
  // Takes over the caller's reference (no AddRef).
  template <class TArray>
  static MultiRefByteArrayOwner<TArray> Own(TArray* array) {
    return MultiRefByteArrayOwner<TArray>(array);
  }
};

}  // namespace Shared
