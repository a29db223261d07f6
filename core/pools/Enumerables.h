#pragma once

// Enumerating without allocating: read-only views of a list or an array,
// an enumerator that follows appends, and a pooled one-shot result
// collection that returns to its pool when its enumeration ends.
//
//   for (const Target& t : *result) ...   // result goes back to its pool here

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "core/Exceptions.h"
#include "core/collections/Contracts.h"
#include "core/pools/Collectable.h"

namespace Shared {

// A pooled collection that the producer fills and the consumer enumerates
// once; disposing the enumerator releases it to its pool. A consumer that
// does not enumerate it releases it itself.
template <class T>
class CollectableEnumerable : public Collectable {
 public:
  class Enumerator {
   public:
    Enumerator() = default;
    Enumerator(CollectableEnumerable* owner, std::vector<T>* list) : mOwner(owner), mList(list) {}
    Enumerator(const Enumerator&) = delete;
    Enumerator& operator=(const Enumerator&) = delete;
    Enumerator(Enumerator&& other) noexcept
        : mOwner(std::exchange(other.mOwner, nullptr)),
          mList(std::exchange(other.mList, nullptr)),
          mIndex(other.mIndex),
          mCurrent(std::move(other.mCurrent)) {}
    Enumerator& operator=(Enumerator&& other) noexcept {
      if (this != &other) {
        Dispose();
        mOwner = std::exchange(other.mOwner, nullptr);
        mList = std::exchange(other.mList, nullptr);
        mIndex = other.mIndex;
        mCurrent = std::move(other.mCurrent);
      }
      return *this;
    }
    // Ending the enumeration, also by leaving a loop early, releases the
    // enumerable.
    ~Enumerator() { Dispose(); }

    const T& Current() const { return mCurrent; }
    // Releases the enumerable to its pool; once only.
    void Dispose() {
      if (CollectableEnumerable* owner = std::exchange(mOwner, nullptr)) owner->Release();
    }
    bool MoveNext() {
      if (mList != nullptr && mIndex < static_cast<int32_t>(mList->size())) {
        mCurrent = (*mList)[static_cast<size_t>(mIndex)];
        if (mOwner != nullptr) mOwner->OnMoveTo(mCurrent);
        ++mIndex;
        return true;
      }
      return MoveNextRare();
    }
    // Fails before the first step and after the end.
    const T& UntypedCurrent() const {
      if (mIndex == 0 || mIndex == Length() + 1) throw InvalidOperationException();
      return mCurrent;
    }
    void Reset() {
      mIndex = 0;
      mCurrent = T{};
    }
    int32_t Position() const { return mIndex; }

   private:
    int32_t Length() const { return mList != nullptr ? static_cast<int32_t>(mList->size()) : 0; }
    bool MoveNextRare() {
      mIndex = Length() + 1;
      mCurrent = T{};
      return false;
    }

    CollectableEnumerable* mOwner = nullptr;
    std::vector<T>* mList = nullptr;
    int32_t mIndex = 0;
    T mCurrent{};
  };

  void Add(T element) { mData.push_back(std::move(element)); }
  void Add(std::span<const T> elements) { mData.insert(mData.end(), elements.begin(), elements.end()); }
  void Add(const std::vector<T>& elements) { mData.insert(mData.end(), elements.begin(), elements.end()); }

  int32_t Count() const { return static_cast<int32_t>(mData.size()); }
  const T& operator[](int32_t id) const { return mData.at(static_cast<size_t>(id)); }

  CollectableEnumerable() = default;

  Enumerator GetEnumerator() { return Enumerator(this, &mData); }
  EnumeratorIterator<Enumerator> begin() { return EnumeratorIterator<Enumerator>(GetEnumerator()); }
  EnumeratorSentinel end() const { return {}; }

 protected:
  // Each step of the enumerator, with the element it moved to.
  virtual void OnMoveTo(const T& /*element*/) {}
  // When the pool takes the enumerable back, with its elements still there.
  virtual void OnCollect(std::vector<T>& /*data*/) {}

  void Collect() final {
    OnCollect(mData);
    mData.clear();
  }

 private:
  std::vector<T> mData;
};

// Read-only view of a growable list.
template <class T>
class ListEnumerable {
 public:
  explicit ListEnumerable(const std::vector<T>& list) : mList(&list) {}
  auto begin() const { return mList->begin(); }
  auto end() const { return mList->end(); }
  decltype(auto) operator[](int32_t id) const { return (*mList)[static_cast<size_t>(id)]; }
  int32_t Count() const { return static_cast<int32_t>(mList->size()); }

 private:
  const std::vector<T>* mList;
};

// Enumerator over an array: the same steps as the pooled one, without hooks.
template <class T>
class ArrayEnumerator {
 public:
  ArrayEnumerator() = default;
  ArrayEnumerator(const T* array, int32_t count) : list(array), length(count) {}

  bool MoveNext() {
    if (index < length) {
      current = list[index];
      ++index;
      return true;
    }
    return MoveNextRare();
  }
  const T& Current() const { return current; }
  const T& UntypedCurrent() const {
    if (index == 0 || index == length + 1) throw InvalidOperationException();
    return current;
  }
  void Reset() {
    index = 0;
    current = T{};
  }
  void Dispose() {}
  int32_t Position() const { return index; }

 private:
  bool MoveNextRare() {
    index = length + 1;
    current = T{};
    return false;
  }

  const T* list = nullptr;
  int32_t length = 0;
  int32_t index = 0;
  T current{};
};

// Read-only view of an array.
template <class T>
class ArrayEnumerable {
 public:
  ArrayEnumerable(const T* array, int32_t length) : mArray(array), mLength(length) {}
  explicit ArrayEnumerable(std::span<const T> array) : mArray(array.data()), mLength(static_cast<int32_t>(array.size())) {}
  explicit ArrayEnumerable(const std::vector<T>& array)
      : mArray(array.data()), mLength(static_cast<int32_t>(array.size())) {}

  ArrayEnumerator<T> GetEnumerator() const { return ArrayEnumerator<T>(mArray, mLength); }
  EnumeratorIterator<ArrayEnumerator<T>> begin() const { return EnumeratorIterator<ArrayEnumerator<T>>(GetEnumerator()); }
  EnumeratorSentinel end() const { return {}; }
  const T& operator[](int32_t index) const {
    if (index < 0 || index >= mLength) throw ArgumentOutOfRangeException("index");
    return mArray[index];
  }
  int32_t Count() const { return mLength; }

 private:
  const T* mArray;
  int32_t mLength;
};

// Enumerates a list that may grow meanwhile: the count is read at each step,
// so elements appended during the walk are visited too.
template <class T>
class AppendListEnumerator {
 public:
  AppendListEnumerator() = default;
  explicit AppendListEnumerator(const std::vector<T>& items) : list(&items) {}

  void Dispose() {}
  bool MoveNext() {
    if (index < static_cast<int32_t>(list->size())) {
      current = (*list)[static_cast<size_t>(index)];
      ++index;
      return true;
    }
    return MoveNextRare();
  }
  const T& Current() const { return current; }

  EnumeratorIterator<AppendListEnumerator> begin() const { return EnumeratorIterator<AppendListEnumerator>(*this); }
  EnumeratorSentinel end() const { return {}; }

 private:
  bool MoveNextRare() {
    index = static_cast<int32_t>(list->size()) + 1;
    current = T{};
    return false;
  }

  const std::vector<T>* list = nullptr;
  int32_t index = 0;
  T current{};
};

}  // namespace Shared
