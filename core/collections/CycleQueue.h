#pragma once

// Growable power-of-two ring deque: appends at the tail, inserts in front of
// the head, removes at the head, indexed access from the head and ordered
// walks in both directions without allocating. Not thread-safe.

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <new>
#include <string_view>
#include <type_traits>
#include <utility>

#include "core/BitMath.h"
#include "core/collections/ArrayCopier.h"
#include "core/collections/Contracts.h"
#include "core/diag/Diagnostics.h"

namespace UT {
class IUTest;
}

namespace Shared {

enum class QueueEnumerationOrder : int32_t {
  HeadToTail = 0,  // from the element TryPop returns next to the one Put stored last
  TailToHead = 1,
};

inline std::string_view ToString(QueueEnumerationOrder order) {
  switch (order) {
    case QueueEnumerationOrder::HeadToTail: return "HeadToTail";
    case QueueEnumerationOrder::TailToHead: return "TailToHead";
  }
  return "Unknown";
}

// The "CycleQueue" self-test of the in-program runner (module "core").
void CycleQueueSelfTest(UT::IUTest& test);

namespace CycleQueueDetail {

// The ring's storage: an array of constructed elements. Large arrays sit on
// a 64-byte boundary, so that the block copies of a growth run between
// equally aligned buffers (some memmove paths are many times slower
// otherwise); small ones take the allocator's plain alignment, which is
// cheaper to get.
template <class T>
class Storage {
 public:
  static constexpr size_t Alignment = alignof(T) > 64 ? alignof(T) : 64;

  Storage() = default;
  Storage(const Storage&) = delete;
  Storage& operator=(const Storage&) = delete;
  ~Storage() { Reset(); }

  // `length` default values.
  static Storage Make(int32_t length) {
    Storage s(length);
    std::uninitialized_value_construct_n(s.mData, static_cast<size_t>(length));
    s.mConstructed = length;
    return s;
  }

  // A storage of twice `old`'s length holding `old`'s elements from index
  // `head` on, wrapped, from index 0, and default values after them.
  static Storage Grown(Storage& old, int32_t head) {
    const int32_t capacity = old.mLength;
    Storage s(capacity * 2);
    if constexpr (std::is_trivially_copyable_v<T>) {
      ArrayCopier<T>::CopyUnchecked(old.mData, head, s.mData, 0, capacity - head);
      if (head != 0) ArrayCopier<T>::CopyUnchecked(old.mData, 0, s.mData, capacity - head, head);
      std::uninitialized_value_construct_n(s.mData + capacity, static_cast<size_t>(capacity));
    } else {
      std::uninitialized_value_construct_n(s.mData, static_cast<size_t>(capacity) * 2);
      s.mConstructed = capacity * 2;
      ArrayCopier<T>::MoveUnchecked(old.mData, head, s.mData, 0, capacity - head);
      if (head != 0) ArrayCopier<T>::MoveUnchecked(old.mData, 0, s.mData, capacity - head, head);
    }
    s.mConstructed = capacity * 2;
    return s;
  }

  Storage(Storage&& other) noexcept { Take(other); }
  Storage& operator=(Storage&& other) noexcept {
    if (this != &other) {
      Reset();
      Take(other);
    }
    return *this;
  }

  T& operator[](uint32_t i) { return mData[i]; }
  const T& operator[](uint32_t i) const { return mData[i]; }
  T* get() const { return mData; }

 private:
  explicit Storage(int32_t length) : mData(Allocate(length)), mLength(length) {}

  static bool Aligned(int32_t length) {
    return alignof(T) > __STDCPP_DEFAULT_NEW_ALIGNMENT__ || sizeof(T) * static_cast<size_t>(length) >= 2048;
  }
  static T* Allocate(int32_t length) {
    const size_t bytes = sizeof(T) * static_cast<size_t>(length);
    if (Aligned(length)) return static_cast<T*>(::operator new(bytes, std::align_val_t(Alignment)));
    return static_cast<T*>(::operator new(bytes));
  }
  void Take(Storage& other) {
    mData = other.mData;
    mLength = other.mLength;
    mConstructed = other.mConstructed;
    other.mData = nullptr;
    other.mLength = other.mConstructed = 0;
  }
  void Reset() {
    if (mData == nullptr) return;
    std::destroy_n(mData, static_cast<size_t>(mConstructed));
    if (Aligned(mLength)) {
      ::operator delete(mData, std::align_val_t(Alignment));
    } else {
      ::operator delete(mData);
    }
    mData = nullptr;
    mLength = mConstructed = 0;
  }

  T* mData = nullptr;
  int32_t mLength = 0;       // allocated elements
  int32_t mConstructed = 0;  // constructed elements, from index 0
};

}  // namespace CycleQueueDetail

template <class T>
class CycleQueue : public virtual IQueue<T>, public virtual IArray<T> {
 public:
  static constexpr int32_t MaxCapacity = 1 << 30;

  class Enumerator {
   public:
    Enumerator() = default;

    // True when it stepped to a further element.
    bool MoveNext() {
      if (mOrder == QueueEnumerationOrder::HeadToTail) {
        if (mCurrent == mEnd) return false;
        ++mCurrent;
        return true;
      }
      if (mOrder == QueueEnumerationOrder::TailToHead) {
        if (mCurrent == mEnd) return false;
        --mCurrent;
        return true;
      }
      return false;
    }
    // Read from the queue's current storage at the time of the call.
    const T& Current() const { return mQueue->mData[mCurrent & mQueue->mCapacityMask]; }
    void Dispose() {}

   private:
    friend class CycleQueue;
    Enumerator(const CycleQueue* queue, QueueEnumerationOrder order) : mQueue(queue), mOrder(order) { SetIndices(); }

    void SetIndices() {
      const int32_t h = mQueue->HeadIndex();
      const int32_t n = mQueue->Count();
      switch (mOrder) {
        case QueueEnumerationOrder::HeadToTail:
          mCurrent = h - 1;
          mEnd = h + n - 1;
          break;
        case QueueEnumerationOrder::TailToHead:
          mCurrent = h + n;
          mEnd = h;
          break;
        default:
          mCurrent = 0;
          mEnd = 0;
          break;
      }
    }

    const CycleQueue* mQueue = nullptr;
    QueueEnumerationOrder mOrder = QueueEnumerationOrder::HeadToTail;
    int32_t mCurrent = 0;
    int32_t mEnd = 0;
  };

  // The range-for form of an ordered walk: the same positions as the
  // Enumerator, fixed when `begin()` is called, each element read from the
  // queue's current storage.
  class OrderedIterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using difference_type = std::ptrdiff_t;
    using value_type = T;
    using reference = const T&;
    using pointer = const T*;

    OrderedIterator() = default;
    const T& operator*() const { return mQueue->mData[(mEnd + mToEnd) & mQueue->Mask()]; }
    const T* operator->() const { return &**this; }
    OrderedIterator& operator++() {
      mToEnd += mStep;
      return *this;
    }
    OrderedIterator operator++(int) {
      OrderedIterator copy = *this;
      mToEnd += mStep;
      return copy;
    }
    // Equal positions. Iterators of one walk share their end, and there the
    // test is on the distances alone: a walk's loop then has a plain count.
    friend bool operator==(const OrderedIterator& a, const OrderedIterator& b) {
      return a.mEnd == b.mEnd ? a.mToEnd == b.mToEnd : a.mEnd + a.mToEnd == b.mEnd + b.mToEnd;
    }

   private:
    friend class CycleQueue;
    OrderedIterator(const CycleQueue* queue, uint32_t position, uint32_t end, uint32_t step)
        : mQueue(queue), mEnd(end), mToEnd(position - end), mStep(step) {}

    // The position (unwrapped; masked when read) is mEnd + mToEnd.
    const CycleQueue* mQueue = nullptr;
    uint32_t mEnd = 0;
    uint32_t mToEnd = 0;
    uint32_t mStep = 1;  // 1 or, wrapping, -1
  };

  class EnumerableWithOrder {
   public:
    // Each call starts afresh from the queue's state at that moment.
    Enumerator GetEnumerator() const { return Enumerator(mQueue, mOrder); }

    // begin() fixes the positions from the queue's state at that moment;
    // end() uses them (range-for calls begin first).
    OrderedIterator begin() const {
      Fix();
      return OrderedIterator(mQueue, mFirst, mEnd, mStep);
    }
    OrderedIterator end() const {
      if (!mFixed) Fix();
      return OrderedIterator(mQueue, mEnd, mEnd, mStep);
    }

   private:
    friend class CycleQueue;
    EnumerableWithOrder(const CycleQueue* queue, QueueEnumerationOrder order) : mQueue(queue), mOrder(order) {}

    void Fix() const {
      mFixed = true;
      const uint32_t h = mQueue->mHead;
      const uint32_t t = mQueue->mTail;
      switch (mOrder) {
        case QueueEnumerationOrder::HeadToTail:
          mFirst = h;
          mEnd = t;
          mStep = 1u;
          return;
        case QueueEnumerationOrder::TailToHead:
          mFirst = t - 1u;
          mEnd = h - 1u;
          mStep = ~0u;
          return;
      }
      mFirst = mEnd = 0;
      mStep = 1u;
    }

    const CycleQueue* mQueue;
    QueueEnumerationOrder mOrder;
    mutable bool mFixed = false;
    mutable uint32_t mFirst = 0;
    mutable uint32_t mEnd = 0;
    mutable uint32_t mStep = 1u;
  };

  CycleQueue() : CycleQueue(16, true) {}

  // The capacity is rounded up to a power of two (0 and 1 give 1).
  CycleQueue(int32_t capacity, bool canGrow) : mCanGrow(canGrow) {
    DBG::Diagnostics::Assert(capacity >= 0 && capacity <= MaxCapacity, "CycleQueue capacity {0} out of range",
                             capacity);
    if (capacity < 0) capacity = 0;
    if (capacity > MaxCapacity) capacity = MaxCapacity;
    mCapacity = BitMath::NextPow2(static_cast<uint32_t>(capacity));
    mCapacityMask = mCapacity - 1;
    mData = CycleQueueDetail::Storage<T>::Make(mCapacity);
  }

  CycleQueue(const CycleQueue&) = delete;
  CycleQueue& operator=(const CycleQueue&) = delete;

  int32_t Capacity() const { return mCapacity; }
  int32_t Count() const final {
    const int32_t count = static_cast<int32_t>(mTail - mHead);
    // Never more than the capacity: telling the compiler lets it fold the
    // range checks below into one unsigned comparison.
    if (count < 0) __builtin_unreachable();
    return count;
  }
  bool CanGrow() const { return mCanGrow; }
  // Storage index of the head, for checks of the ring layout.
  int32_t HeadIndex() const { return static_cast<int32_t>(mHead & Mask()); }

  // Appends at the tail; false when full and not growable.
  bool Put(T value) final {
    if (Full() && !Grow()) return false;
    const uint32_t tail = mTail;  // a local: the store below may alias the fields
    mData[tail & Mask()] = std::move(value);
    mTail = tail + 1u;
    return true;
  }

  // Stores the value in front of the head; false when full and not growable.
  bool EnqueueToHead(T value) {
    if (Full() && !Grow()) return false;
    const uint32_t head = mHead - 1u;
    mHead = head;
    mData[head & Mask()] = std::move(value);
    return true;
  }

  // Removes the head into `value`; the freed slot keeps no copy of it.
  bool TryPop(T& value) final {
    if (mTail == mHead) {
      value = T{};
      return false;
    }
    const uint32_t head = mHead;
    T& slot = mData[head & Mask()];
    value = std::move(slot);
    // Only a value that holds something needs its slot emptied.
    if constexpr (!std::is_trivially_copyable_v<T>) slot = T{};
    mHead = head + 1u;
    return true;
  }

  // The head element in place; an empty queue logs and yields whatever its
  // head slot holds.
  const T& Head() const {
    DBG_ASSERT(mTail != mHead);
    return mData[mHead & Mask()];
  }
  const T& Tail() const {
    DBG_ASSERT(mTail != mHead);
    return mData[(mTail - 1u) & Mask()];
  }

  // Position `id` counted from the head; outside 0..Count-1 a logged check
  // and the default value.
  T Item(int32_t id) const final { return At(id); }
  T operator[](int32_t id) const { return At(id); }

  // The same without a copy; outside the range a shared default value.
  const T& At(int32_t id) const {
    if (Inside(id)) [[likely]] return mData[(mHead + static_cast<uint32_t>(id)) & Mask()];
    ReportOutside(DBG::CallerName(__PRETTY_FUNCTION__));
    return DefaultValue();
  }
  // Mutable access for positions inside the range only; null outside it.
  T* TryAt(int32_t id) {
    if (Inside(id)) [[likely]] return &mData[(mHead + static_cast<uint32_t>(id)) & Mask()];
    ReportOutside(DBG::CallerName(__PRETTY_FUNCTION__));
    return nullptr;
  }

  // Outside the range a logged check and no change.
  void SetItem(int32_t id, T value) final {
    if (Inside(id)) [[likely]] {
      mData[(mHead + static_cast<uint32_t>(id)) & Mask()] = std::move(value);
      return;
    }
    ReportOutside(DBG::CallerName(__PRETTY_FUNCTION__));
  }

  // Forgets every element at once; the slots keep their old contents until
  // later puts overwrite them.
  void Clear() { mTail = mHead; }

  // An empty growable ring that grew past `capacity` (rounded up to a power
  // of two) starts over with that much room, giving the rest back; false
  // when it is not empty or had nothing to give back.
  bool TrimIfEmpty(int32_t capacity = 16) {
    if (mTail != mHead || !mCanGrow) return false;
    const int32_t rest = static_cast<int32_t>(BitMath::NextPow2(static_cast<uint32_t>(capacity < 1 ? 1 : capacity)));
    if (mCapacity <= rest) return false;
    mData = CycleQueueDetail::Storage<T>::Make(rest);
    mCapacity = rest;
    mCapacityMask = rest - 1;
    mHead = 0;
    mTail = 0;
    return true;
  }

  EnumerableWithOrder Enumerate() const { return EnumerableWithOrder(this, QueueEnumerationOrder::HeadToTail); }
  EnumerableWithOrder Enumerate(QueueEnumerationOrder order) const { return EnumerableWithOrder(this, order); }

  // Head-to-tail range-for over the elements.
  OrderedIterator begin() const { return OrderedIterator(this, mHead, mTail, 1u); }
  OrderedIterator end() const { return OrderedIterator(this, mTail, mTail, 1u); }

 private:
  uint32_t Mask() const { return static_cast<uint32_t>(mCapacityMask); }
  bool Full() const { return mTail - mHead == static_cast<uint32_t>(mCapacity); }
  // 0 <= id < Count() in one unsigned comparison; a caller's loop over
  // 0..Count()-1 lets the compiler drop it (Count() is known not negative).
  bool Inside(int32_t id) const { return (id >= 0) & (id < Count()); }

  // The failed check of an indexed access, out of line so that the passing
  // path is one predictable branch; named after the accessor that failed.
  [[gnu::cold, gnu::noinline]] static void ReportOutside(DBG::CallerName caller) {
    DBG::Diagnostics::Assert(false, caller);
  }

  static const T& DefaultValue() {
    static const T value{};
    return value;
  }

  // Room for one more element: doubles a full growable ring, the head
  // moving to index 0 with the free half after the tail.
  [[gnu::noinline]] bool Grow() {
    if (!Full()) return true;
    if (!mCanGrow) return false;
    if (mCapacity >= MaxCapacity) {
      DBG::Diagnostics::Assert(false, "CycleQueue cannot grow beyond {0} elements", mCapacity);
      return false;
    }
    const int32_t newCapacity = mCapacity * 2;
    CycleQueueDetail::Storage<T> data = CycleQueueDetail::Storage<T>::Grown(mData, HeadIndex());
    mData = std::move(data);
    mHead = 0;
    mTail = static_cast<uint32_t>(mCapacity);
    mCapacity = newCapacity;
    mCapacityMask = newCapacity - 1;
    return true;
  }

  bool mCanGrow;
  int32_t mCapacity = 1;
  int32_t mCapacityMask = 0;
  // Free-running positions of the head and one past the tail; a storage
  // index is a position ANDed with the mask, the count their difference.
  // Put and TryPop each move only their own end.
  uint32_t mHead = 0;
  uint32_t mTail = 0;
  CycleQueueDetail::Storage<T> mData;
};

}  // namespace Shared
