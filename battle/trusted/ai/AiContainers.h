#pragma once

// The AI engine's own containers. The snapshot and every bot's working data
// are rebuilt each tick, so nothing here gives storage back: lists keep
// their capacity, pools keep what was freed, and after the first ticks a
// tick allocates nothing. Single-threaded; owned by one battle's AI.

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/BitMath.h"
#include "core/Exceptions.h"

namespace Shared::Battle::Trusted::Ai {

// Out of line and cold, so that the checked accessors inline to a compare.
[[noreturn]] [[gnu::cold]] [[gnu::noinline]] inline void ThrowIndexOutOfRange() { throw IndexOutOfRangeException(); }

// A list that grows right after the add that fills its last slot, so one
// slot is always free, and never shrinks.
template <class T, class Alloc = std::allocator<T>>
class ListGrowable {
 public:
  // Reads the list's count live: nothing checks for changes underway.
  class Enumerator {
   public:
    explicit Enumerator(const ListGrowable* list) : mList(list) {}
    const T& Current() const {
      static const T none{};
      return mIndex < 0 ? none : (*mList)[mIndex];
    }
    bool MoveNext() {
      if (mIndex + 1 >= mList->Count()) return false;
      ++mIndex;
      return true;
    }
    void Reset() { mIndex = -1; }
    void Dispose() {}

   private:
    const ListGrowable* mList;
    int32_t mIndex = -1;
  };

  ListGrowable() : ListGrowable(1) {}
  explicit ListGrowable(int32_t capacity) : mArray(size_t(capacity > 0 ? capacity : 1)) {}

  int32_t Count() const { return mCount; }
  int32_t Capacity() const { return int32_t(mArray.size()); }

  void Add(T value) {
    mArray[size_t(mCount)] = std::move(value);
    ++mCount;
    if (mCount == Capacity()) GrowSize(2 * mCount);
  }

  // Checked against the capacity only: callers stay below Count.
  T& operator[](int32_t index) { return mArray[CheckedSlot(index)]; }
  const T& operator[](int32_t index) const { return mArray[CheckedSlot(index)]; }

  // Every slot this exposes reads as the default value.
  void ReSize(int32_t newSize) {
    if (newSize < 0) throw ArgumentOutOfRangeException("newSize");
    if (newSize >= Capacity()) {
      GrowSize(2 * newSize);
      for (int32_t i = mCount; i < newSize; ++i) mArray[size_t(i)] = T{};
    } else if (newSize > mCount) {
      for (int32_t i = mCount; i < newSize; ++i) mArray[size_t(i)] = T{};
    }
    mCount = newSize;
  }

  // Clear, then valueAt(0) .. valueAt(count - 1) in order, in one pass;
  // the storage grows as ReSize would.
  template <class F>
  void Assign(int32_t count, F&& valueAt) {
    if (count < 0) throw ArgumentOutOfRangeException("count");
    mCount = 0;
    if (count >= Capacity()) GrowSize(2 * count);
    T* out = mArray.data();
    for (int32_t i = 0; i < count; ++i) out[i] = valueAt(i);
    mCount = count;
  }

  void CopyTo(std::vector<T>& destination, int32_t startIndex) const {
    if (startIndex < 0 || size_t(startIndex) + size_t(mCount) > destination.size()) throw ArgumentException("destination");
    for (int32_t i = 0; i < mCount; ++i) destination[size_t(startIndex + i)] = mArray[size_t(i)];
  }

  void Fill(const T& value) {
    for (int32_t i = 0; i < mCount; ++i) mArray[size_t(i)] = value;
  }

  // Keeps the storage and the old values: Add overwrites them, ReSize
  // clears them when it exposes them again.
  void Clear() { mCount = 0; }

  Enumerator GetEnumerator() const { return Enumerator(this); }
  const T* begin() const { return mArray.data(); }
  const T* end() const { return mArray.data() + mCount; }
  T* begin() { return mArray.data(); }
  T* end() { return mArray.data() + mCount; }

 private:
  size_t CheckedSlot(int32_t index) const {
    if (index < 0 || index >= Capacity()) [[unlikely]] ThrowIndexOutOfRange();
    return size_t(index);
  }
  void GrowSize(int32_t newSize) {
    std::vector<T, Alloc> grown(static_cast<size_t>(newSize));
    for (int32_t i = 0; i < mCount; ++i) grown[size_t(i)] = std::move(mArray[size_t(i)]);
    mArray = std::move(grown);
  }

  std::vector<T, Alloc> mArray;
  int32_t mCount = 0;
};

// A pooled array and its logical length; the array belongs to whoever
// allocated it from the pool.
template <class T>
class TypeArray {
 public:
  TypeArray() = default;
  // The pooled arrays never change their size, so the element pointer and
  // the size are taken once: a read is a compare and a load.
  TypeArray(std::vector<T>* array, int32_t length)
      : mArray(array),
        mData(array != nullptr ? array->data() : nullptr),
        mSize(array != nullptr ? array->size() : 0),
        mLength(length) {}
  [[gnu::always_inline]] int32_t Length() const { return mLength; }
  std::vector<T>* Array() const { return mArray; }
  // The first element; null for no array. Callers keep below Length().
  [[gnu::always_inline]] T* Data() const { return mData; }
  // Checked against the array's own length, not the logical one. Every
  // view of the snapshot reads through it: always inline, a compare and a
  // load.
  [[gnu::always_inline]] T& operator[](int32_t index) const {
    if (size_t(uint32_t(index)) >= mSize || index < 0) [[unlikely]] ThrowIndexOutOfRange();
    return mData[size_t(index)];
  }

 private:
  std::vector<T>* mArray = nullptr;
  T* mData = nullptr;
  size_t mSize = 0;
  int32_t mLength = 0;
};

// A stack of free objects. The pool owns every object it ever made, so an
// object handed out and never pushed back is still released with the pool.
template <class T>
class AbstractPool {
 public:
  virtual ~AbstractPool() = default;
  AbstractPool(const AbstractPool&) = delete;
  AbstractPool& operator=(const AbstractPool&) = delete;

  // Makes `addCount` objects and stacks them (the stack grows if it must).
  void Fill(int32_t addCount) {
    for (int32_t i = 0; i < addCount; ++i) Push(Make());
  }
  // The most recently pushed object, else a new one.
  T* Pop() {
    if (mCount > 0) return mPool[size_t(--mCount)];
    return Make();
  }
  // Neither clears nor checks what is pushed.
  void Push(T* value) {
    if (mCount == int32_t(mPool.size())) mPool.resize(size_t(2 * mCount));
    mPool[size_t(mCount++)] = value;
  }

  int32_t FreeCount() const { return mCount; }
  int32_t Capacity() const { return int32_t(mPool.size()); }
  int32_t AllocateCount() const { return mAllocateCount; }

 protected:
  explicit AbstractPool(int32_t startCapacity) : mPool(size_t(startCapacity > 1 ? startCapacity : 1)) {}
  virtual std::unique_ptr<T> CreateNew() = 0;

 private:
  T* Make() {
    ++mAllocateCount;
    mOwned.push_back(CreateNew());
    return mOwned.back().get();
  }

  std::vector<T*> mPool;
  int32_t mCount = 0;
  int32_t mAllocateCount = 0;
  std::vector<std::unique_ptr<T>> mOwned;
};

// Arrays of one length.
template <class T>
class ArrayPoolSized final : public AbstractPool<std::vector<T>> {
 public:
  ArrayPoolSized(int32_t size, int32_t startCapacity) : AbstractPool<std::vector<T>>(startCapacity), mSize(size) {}
  int32_t Size() const { return mSize; }

 protected:
  std::unique_ptr<std::vector<T>> CreateNew() override { return std::make_unique<std::vector<T>>(size_t(mSize)); }

 private:
  int32_t mSize;
};

// Arrays by power-of-two length: entry i holds arrays of 2 << i elements.
template <class T>
class ArrayPool {
 public:
  static constexpr int32_t POOLS = 32;
  // Entries 30 and 31 would hold arrays of 2^31 and 2^32 elements.
  static constexpr int32_t USABLE_POOLS = 30;

  // Pools up to the one of `expectedMaxSize` start at `startCapacity`, each
  // above at a quarter of the one below; each is filled to half.
  // An expected size below 1 counts as 1 (it would otherwise ask for every
  // size up to 2^30 at once).
  ArrayPool(int32_t startCapacity, int32_t expectedMaxSize) {
    const int32_t p = BitMath::HiBit(uint32_t(expectedMaxSize > 1 ? expectedMaxSize : 1) - 1u);
    for (int32_t i = 0; i < POOLS; ++i) {
      double c = double(startCapacity);
      for (int32_t k = p; k < i; ++k) c /= 4.0;
      const int32_t size = i < USABLE_POOLS ? int32_t(2u << uint32_t(i)) : 0;
      mSizedPools[size_t(i)] = std::make_unique<ArrayPoolSized<T>>(size, int32_t(c));
      if (i < USABLE_POOLS) mSizedPools[size_t(i)]->Fill(int32_t(c * 0.5));
    }
  }

  static std::vector<T>* EmptyArray() {
    static std::vector<T> empty;
    return &empty;
  }

  // The smallest pooled array (at least 2 elements) that holds `size`,
  // cleared to default values; the shared empty array for 0.
  std::vector<T>* AllocateArray(int32_t size) {
    if (size == 0) return EmptyArray();
    if (size < 0 || size > (1 << USABLE_POOLS)) throw ArgumentOutOfRangeException("size");
    std::vector<T>* array = mSizedPools[size_t(BitMath::HiBit(uint32_t(size) - 1u))]->Pop();
    Clear(*array);
    return array;
  }
  TypeArray<T> AllocateTypeArray(int32_t size) { return TypeArray<T>(AllocateArray(size), size); }
  // As AllocateArray, but the elements keep whatever they held: for a
  // caller that writes every element it reads.
  std::vector<T>* AllocateArrayForOverwrite(int32_t size) {
    if (size == 0) return EmptyArray();
    if (size < 0 || size > (1 << USABLE_POOLS)) throw ArgumentOutOfRangeException("size");
    return mSizedPools[size_t(BitMath::HiBit(uint32_t(size) - 1u))]->Pop();
  }
  TypeArray<T> AllocateTypeArrayForOverwrite(int32_t size) {
    return TypeArray<T>(AllocateArrayForOverwrite(size), size);
  }

  // Freed once, by the one who allocated it; arrays of 0 or 1 element are
  // dropped.
  void Free(std::vector<T>* array) {
    if (array == nullptr || array->size() <= 1) return;
    mSizedPools[size_t(BitMath::HiBit(uint32_t(array->size())) - 1)]->Push(array);
  }

  const ArrayPoolSized<T>& SizedPool(int32_t index) const { return *mSizedPools[size_t(index)]; }

 private:
  // Every slot to the default value: one memset where the default value is
  // all zero bits.
  static void Clear(std::vector<T>& array) {
    if constexpr (std::is_trivially_copyable_v<T>) {
      static const bool zeroBits = [] {
        const T none{};
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &none, sizeof(T));
        for (unsigned char b : bytes) {
          if (b != 0) return false;
        }
        return true;
      }();
      if (zeroBits) {
        if (!array.empty()) std::memset(static_cast<void*>(array.data()), 0, array.size() * sizeof(T));
        return;
      }
    }
    for (T& slot : array) slot = T{};
  }

  std::unique_ptr<ArrayPoolSized<T>> mSizedPools[POOLS];
};

// Keys to snapshot indexes: open addressing over a power-of-two table with
// a multiplicative hash, so a look-up is a multiply, a shift and a short
// probe. Only looked up, never enumerated. A set of stamps empties it at
// once; the storage only grows.
template <class TKey>
class IndexMap {
 public:
  int32_t Count() const { return mCount; }

  void Clear() {
    mCount = 0;
    if (++mStamp != 0) return;
    // The stamps wrapped: every slot reads free again.
    for (Slot& slot : mSlots) slot.stamp = 0;
    mStamp = 1;
  }

  // Adds the key or replaces its value.
  void Set(const TKey& key, int32_t value) {
    if (size_t(mCount + 1) * 2 > mSlots.size()) Grow();
    Slot& slot = mSlots[Find(key)];
    if (slot.stamp != mStamp) {
      slot.stamp = mStamp;
      slot.key = key;
      ++mCount;
    }
    slot.value = value;
  }

  [[gnu::always_inline]] bool TryGetValue(const TKey& key, int32_t& value) const {
    if (mSlots.empty()) return false;
    const Slot& slot = mSlots[Find(key)];
    if (slot.stamp != mStamp) return false;
    value = slot.value;
    return true;
  }

 private:
  struct Slot {
    TKey key{};
    int32_t value = 0;
    uint32_t stamp = 0;
  };

  // The key's slot, else the free slot where it would go.
  [[gnu::always_inline]] size_t Find(const TKey& key) const {
    const uint64_t hash = uint64_t(std::hash<TKey>()(key)) * 0x9E3779B97F4A7C15ull;
    const size_t mask = mSlots.size() - 1;
    for (size_t i = size_t(hash >> mShift);; i = (i + 1) & mask) {
      const Slot& slot = mSlots[i];
      if (slot.stamp != mStamp || slot.key == key) return i;
    }
  }

  void Grow() {
    std::vector<Slot> old = std::move(mSlots);
    const size_t size = old.empty() ? 16 : old.size() * 2;
    mSlots.assign(size, Slot{});
    mShift = 64 - uint32_t(BitMath::HiBit(uint32_t(size)));
    const uint32_t stamp = mStamp;
    mStamp = 1;
    mCount = 0;
    for (const Slot& slot : old) {
      if (slot.stamp == stamp) Set(slot.key, slot.value);
    }
  }

  std::vector<Slot> mSlots;
  uint32_t mShift = 64;
  uint32_t mStamp = 1;
  int32_t mCount = 0;
};

// Keys to snapshot indexes for the tick being built and the one before, and
// each old index's new one (-1: gone).
template <class TKey>
class IndexesHolder {
 public:
  IndexesHolder() : mOldToNewIndexes(1) {}

  IndexMap<TKey>& IdMap() { return mIdMap; }
  const ListGrowable<int32_t>& OldToNewIndexes() const { return mOldToNewIndexes; }

  // Before a new snapshot: the map just built becomes the previous tick's.
  void ToNextTick() {
    std::swap(mIdMap, mIdMapOld);
    mOldToNewIndexes.ReSize(mIdMapOld.Count());
    mOldToNewIndexes.Fill(-1);
    mIdMap.Clear();
  }

  // True with the key's index of the previous tick when it had one.
  bool UpdateIndex(const TKey& key, int32_t index, int32_t& oldIndex) {
    mIdMap.Set(key, index);
    int32_t old = 0;
    if (mIdMapOld.TryGetValue(key, old)) {
      oldIndex = old;
      mOldToNewIndexes[old] = index;
      return true;
    }
    oldIndex = 0;
    return false;
  }

 private:
  IndexMap<TKey> mIdMap;
  IndexMap<TKey> mIdMapOld;
  ListGrowable<int32_t> mOldToNewIndexes;
};

}  // namespace Shared::Battle::Trusted::Ai
