#pragma once

// A map for a handful of value keys: two parallel arrays searched linearly,
// no hashing. Entries stay in insertion order until a removal moves the last
// entry into the removed one's place; enumeration follows the array order,
// which peers rely on. Not thread-safe.

#include <cstdint>
#include <memory>
#include <utility>

#include "core/Exceptions.h"
#include "core/collections/Contracts.h"

namespace Shared {

template <class TKey, class TValue>
class TinyDictionary : public virtual IMap<TKey, TValue> {
  static_assert(std::is_default_constructible_v<TKey>, "TinyDictionary keys need a default value");

 public:
  using Pair = KeyValuePair<TKey, TValue>;
  static constexpr int32_t InitialCapacity = 10;

  // Walks the entries present when it was made (their count is fixed then;
  // entries replaced in place show through).
  class Enumerator {
   public:
    Enumerator() = default;

    bool MoveNext() {
      if (mIndex < mLength) {
        ++mIndex;
        return true;
      }
      mIndex = mLength + 1;
      return false;
    }
    // The entry last reached; the default pair before the start and after the end.
    const Pair& Current() const {
      if (mIndex == 0 || mIndex > mLength) return DefaultPair();
      return mOwner->mList[mIndex - 1];
    }
    // The checked form: outside the walk an InvalidOperationException.
    const Pair& CurrentChecked() const {
      if (mIndex == 0 || mIndex > mLength) throw InvalidOperationException();
      return mOwner->mList[mIndex - 1];
    }
    void Reset() { mIndex = 0; }
    void Dispose() {}

   private:
    friend class TinyDictionary;
    Enumerator(const TinyDictionary* owner, int32_t length) : mOwner(owner), mLength(length), mIndex(0) {}

    const TinyDictionary* mOwner = nullptr;
    int32_t mLength = 0;
    // 0 before the first step, i + 1 on entry i, mLength + 1 after the end.
    int32_t mIndex = 0;
  };

  TinyDictionary()
      : mCount(0),
        mCapacity(InitialCapacity),
        mKeys(new TKey[InitialCapacity]()),
        mList(new Pair[InitialCapacity]()) {}

  TinyDictionary(const TinyDictionary& other) : TinyDictionary() { *this = other; }
  TinyDictionary& operator=(const TinyDictionary& other) {
    if (this == &other) return *this;
    mCount = 0;
    for (int32_t i = 0; i < other.mCount; ++i) Append(other.mKeys[i], other.mList[i].Value);
    return *this;
  }
  // The moved-from dictionary is left empty with fresh storage.
  TinyDictionary(TinyDictionary&& other) : TinyDictionary() { Swap(other); }
  TinyDictionary& operator=(TinyDictionary&& other) {
    if (this != &other) {
      Clear();
      Swap(other);
    }
    return *this;
  }
  void Swap(TinyDictionary& other) noexcept {
    std::swap(mCount, other.mCount);
    std::swap(mCapacity, other.mCapacity);
    std::swap(mKeys, other.mKeys);
    std::swap(mList, other.mList);
  }

  int32_t Count() const { return mCount; }
  int32_t Capacity() const { return mCapacity; }

  // Forgets the entries; the arrays keep their old contents until overwritten.
  void Clear() { mCount = 0; }

  // The key's value; KeyNotFoundException when it is absent.
  const TValue& Item(const TKey& key) const {
    const int32_t i = IndexOf(key);
    if (i < 0) throw KeyNotFoundException();
    return mList[i].Value;
  }
  TValue& Item(const TKey& key) {
    const int32_t i = IndexOf(key);
    if (i < 0) throw KeyNotFoundException();
    return mList[i].Value;
  }

  // Replaces the key's value, or appends the pair when the key is absent.
  void SetItem(const TKey& key, TValue value) {
    const int32_t i = IndexOf(key);
    if (i >= 0) {
      mKeys[i] = key;
      mList[i] = Pair(key, std::move(value));
      return;
    }
    Append(key, std::move(value));
  }

  // Adds the pair; false, with nothing changed, when the key is present.
  bool Add(TKey key, TValue value) final {
    if (IndexOf(key) >= 0) return false;
    Append(key, std::move(value));
    return true;
  }

  // The strict add: ArgumentException when the key is present.
  void AddOrThrow(const TKey& key, TValue value) {
    if (IndexOf(key) >= 0) throw ArgumentException("An item with the same key has already been added.");
    Append(key, std::move(value));
  }

  bool ContainsKey(const TKey& key) const { return IndexOf(key) >= 0; }

  // The last entry fills the hole of the removed one.
  bool Remove(TKey key) final {
    const int32_t i = IndexOf(key);
    if (i < 0) return false;
    --mCount;
    if (i != mCount) {
      mKeys[i] = mKeys[mCount];
      mList[i] = mList[mCount];
    }
    return true;
  }

  bool TryGetValue(TKey key, TValue& value) final {
    const int32_t i = IndexOf(key);
    if (i < 0) {
      value = TValue{};
      return false;
    }
    value = mList[i].Value;
    return true;
  }

  // In-place access without a copy; null when the key is absent.
  TValue* TryGet(const TKey& key) {
    const int32_t i = IndexOf(key);
    return i < 0 ? nullptr : &mList[i].Value;
  }
  const TValue* TryGet(const TKey& key) const {
    const int32_t i = IndexOf(key);
    return i < 0 ? nullptr : &mList[i].Value;
  }

  Enumerator GetEnumerator() const { return Enumerator(this, mCount); }
  EnumeratorIterator<Enumerator> begin() const { return EnumeratorIterator<Enumerator>(GetEnumerator()); }
  EnumeratorSentinel end() const { return {}; }

  // Entry i in array order (0 to Count - 1), for index loops.
  const Pair& EntryAt(int32_t i) const { return mList[i]; }

 private:
  static const Pair& DefaultPair() {
    static const Pair pair{};
    return pair;
  }

  int32_t IndexOf(const TKey& key) const {
    for (int32_t i = 0; i < mCount; ++i) {
      if (key == mKeys[i]) return i;
    }
    return -1;
  }

  void Append(const TKey& key, TValue value) {
    if (mCount == mCapacity) Grow();
    mKeys[mCount] = key;
    mList[mCount] = Pair(key, std::move(value));
    ++mCount;
  }

  void Grow() {
    const int32_t capacity = mCapacity * 2;
    std::unique_ptr<TKey[]> keys(new TKey[capacity]());
    std::unique_ptr<Pair[]> list(new Pair[capacity]());
    for (int32_t i = 0; i < mCapacity; ++i) {
      keys[i] = std::move(mKeys[i]);
      list[i] = std::move(mList[i]);
    }
    mCapacity = capacity;
    mKeys = std::move(keys);
    mList = std::move(list);
  }

  int32_t mCount;
  int32_t mCapacity;
  std::unique_ptr<TKey[]> mKeys;
  std::unique_ptr<Pair[]> mList;
};

}  // namespace Shared
