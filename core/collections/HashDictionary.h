#pragma once

// The hash dictionary whose enumeration order peers and wire formats see:
// entries are enumerated in the order of their slots, a new entry takes the
// slot freed most recently (else the next unused one), so the order is the
// insertion order until a removal, after which the next insertion fills the
// hole. Growth keeps the order. Not thread-safe.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core/Exceptions.h"

namespace Shared {

template <class TKey, class TValue, class THash = std::hash<TKey>, class TEqual = std::equal_to<TKey>>
class HashDictionary {
  struct Entry {
    uint32_t mHash = 0;
    // Next entry of the same bucket (-1 at the end); for a free slot:
    // -3 - the next free slot, so every free slot reads -2 or below.
    int32_t mNext = -1;
    std::pair<TKey, TValue> mPair{};
  };

 public:
  using value_type = std::pair<TKey, TValue>;

  template <bool Const>
  class Iterator {
    using Owner = std::conditional_t<Const, const HashDictionary, HashDictionary>;

   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::pair<TKey, TValue>;
    using difference_type = std::ptrdiff_t;
    using reference = std::conditional_t<Const, const value_type&, value_type&>;
    using pointer = std::conditional_t<Const, const value_type*, value_type*>;

    Iterator() = default;
    reference operator*() const { return mOwner->mEntries[static_cast<size_t>(mIndex)].mPair; }
    pointer operator->() const { return &**this; }
    Iterator& operator++() {
      ++mIndex;
      Skip();
      return *this;
    }
    Iterator operator++(int) {
      Iterator copy = *this;
      ++*this;
      return copy;
    }
    bool operator==(const Iterator& o) const { return mIndex == o.mIndex; }

   private:
    friend class HashDictionary;
    Iterator(Owner* owner, int32_t index) : mOwner(owner), mIndex(index) { Skip(); }
    void Skip() {
      while (mIndex < mOwner->mUsed && mOwner->mEntries[static_cast<size_t>(mIndex)].mNext < -1) ++mIndex;
    }

    Owner* mOwner = nullptr;
    int32_t mIndex = 0;
  };
  using iterator = Iterator<false>;
  using const_iterator = Iterator<true>;

  HashDictionary() = default;
  explicit HashDictionary(int32_t capacity) { Reserve(capacity); }

  int32_t Count() const { return mUsed - mFreeCount; }
  bool Empty() const { return Count() == 0; }

  iterator begin() { return iterator(this, 0); }
  iterator end() { return iterator(this, mUsed); }
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, mUsed); }

  // False, leaving the dictionary unchanged, when the key is present.
  bool TryAdd(const TKey& key, TValue value) {
    const uint32_t hash = Hash(key);
    if (Find(key, hash) >= 0) return false;
    Insert(key, std::move(value), hash);
    return true;
  }
  // Throws ArgumentException when the key is present.
  void Add(const TKey& key, TValue value) {
    if (!TryAdd(key, std::move(value))) throw ArgumentException("An item with the same key has already been added.");
  }
  // Sets the key's value, adding the key when absent.
  void Set(const TKey& key, TValue value) {
    const uint32_t hash = Hash(key);
    const int32_t i = Find(key, hash);
    if (i >= 0) {
      mEntries[static_cast<size_t>(i)].mPair.second = std::move(value);
      return;
    }
    Insert(key, std::move(value), hash);
  }
  // The key's value, default-made and added when absent.
  TValue& operator[](const TKey& key) {
    const uint32_t hash = Hash(key);
    int32_t i = Find(key, hash);
    if (i < 0) i = Insert(key, TValue{}, hash);
    return mEntries[static_cast<size_t>(i)].mPair.second;
  }
  // Throws KeyNotFoundException when absent.
  const TValue& At(const TKey& key) const {
    const int32_t i = Find(key, Hash(key));
    if (i < 0) throw KeyNotFoundException();
    return mEntries[static_cast<size_t>(i)].mPair.second;
  }
  TValue& At(const TKey& key) {
    return const_cast<TValue&>(static_cast<const HashDictionary*>(this)->At(key));
  }

  bool ContainsKey(const TKey& key) const { return Find(key, Hash(key)) >= 0; }
  bool TryGetValue(const TKey& key, TValue& value) const {
    const int32_t i = Find(key, Hash(key));
    if (i < 0) {
      value = TValue{};
      return false;
    }
    value = mEntries[static_cast<size_t>(i)].mPair.second;
    return true;
  }
  // Pointer to the value, or null when absent; valid until the next change.
  TValue* TryGet(const TKey& key) {
    const int32_t i = Find(key, Hash(key));
    return i < 0 ? nullptr : &mEntries[static_cast<size_t>(i)].mPair.second;
  }
  const TValue* TryGet(const TKey& key) const {
    const int32_t i = Find(key, Hash(key));
    return i < 0 ? nullptr : &mEntries[static_cast<size_t>(i)].mPair.second;
  }

  bool Remove(const TKey& key) {
    TValue dropped;
    return Remove(key, dropped);
  }
  // Removes the key, moving its value out; its slot is the next one reused.
  bool Remove(const TKey& key, TValue& removed) {
    if (mBuckets.empty()) return false;
    const uint32_t hash = Hash(key);
    int32_t* link = &mBuckets[hash % mBuckets.size()];
    while (*link >= 0) {
      Entry& e = mEntries[static_cast<size_t>(*link)];
      if (e.mHash == hash && mEqual(e.mPair.first, key)) {
        const int32_t index = *link;
        *link = e.mNext;
        removed = std::move(e.mPair.second);
        e.mPair = value_type{};
        e.mNext = -3 - mFreeList;
        mFreeList = index;
        ++mFreeCount;
        return true;
      }
      link = &e.mNext;
    }
    return false;
  }

  void Clear() {
    mEntries.clear();
    std::fill(mBuckets.begin(), mBuckets.end(), -1);
    mUsed = 0;
    mFreeList = -1;
    mFreeCount = 0;
  }

  void Reserve(int32_t capacity) {
    if (capacity > static_cast<int32_t>(mEntries.capacity())) Rehash(capacity);
  }

 private:
  uint32_t Hash(const TKey& key) const { return static_cast<uint32_t>(mHasher(key)); }

  int32_t Find(const TKey& key, uint32_t hash) const {
    if (mBuckets.empty()) return -1;
    for (int32_t i = mBuckets[hash % mBuckets.size()]; i >= 0;) {
      const Entry& e = mEntries[static_cast<size_t>(i)];
      if (e.mHash == hash && mEqual(e.mPair.first, key)) return i;
      i = e.mNext;
    }
    return -1;
  }

  int32_t Insert(const TKey& key, TValue value, uint32_t hash) {
    int32_t index;
    if (mFreeCount > 0) {
      index = mFreeList;
      mFreeList = -3 - mEntries[static_cast<size_t>(index)].mNext;
      --mFreeCount;
    } else {
      if (mUsed == static_cast<int32_t>(mBuckets.size())) Rehash(mUsed == 0 ? 4 : mUsed * 2);
      index = mUsed++;
      if (static_cast<size_t>(index) == mEntries.size()) mEntries.emplace_back();
    }
    Entry& e = mEntries[static_cast<size_t>(index)];
    e.mHash = hash;
    e.mPair.first = key;
    e.mPair.second = std::move(value);
    int32_t& bucket = mBuckets[hash % mBuckets.size()];
    e.mNext = bucket;
    bucket = index;
    return index;
  }

  // Grows the bucket table to at least `capacity`; slots keep their indices,
  // so the enumeration order is unchanged.
  void Rehash(int32_t capacity) {
    if (capacity < static_cast<int32_t>(mBuckets.size())) return;
    mEntries.reserve(static_cast<size_t>(capacity));
    mBuckets.assign(static_cast<size_t>(capacity), -1);
    for (int32_t i = 0; i < mUsed; ++i) {
      Entry& e = mEntries[static_cast<size_t>(i)];
      if (e.mNext < -1) continue;
      int32_t& bucket = mBuckets[e.mHash % mBuckets.size()];
      e.mNext = bucket;
      bucket = i;
    }
  }

  std::vector<Entry> mEntries;
  std::vector<int32_t> mBuckets;
  int32_t mUsed = 0;
  int32_t mFreeList = -1;
  int32_t mFreeCount = 0;
  [[no_unique_address]] THash mHasher{};
  [[no_unique_address]] TEqual mEqual{};
};

}  // namespace Shared
