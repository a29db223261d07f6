#pragma once

// Temporary lists without allocation: Lists<T> is the calling thread's pool
// of scratch lists, CollectableList<T> a poolable object around one list,
// and ListHelper<T> removes every element equal to a value.

#include <algorithm>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/TypeName.h"
#include "core/Exceptions.h"
#include "core/diag/Diagnostics.h"
#include "core/pools/ObjectPool.h"
#include "core/pools/PoolCommon.h"
#include "core/pools/PoolHelper.h"

namespace Shared {

template <class T>
class Lists;

// A growable list as Lists<T> hands it out: a std::vector that knows whether
// it is idle in a pool, so that a second free cannot store it twice.
template <class T>
class List : public std::vector<T> {
 public:
  using std::vector<T>::vector;
  List() = default;

 private:
  friend class Lists<T>;
  // Not copied with the elements.
  struct PoolMark {
    PoolMark() = default;
    PoolMark(const PoolMark&) {}
    PoolMark& operator=(const PoolMark&) { return *this; }
    bool mIdle = false;
  };
  PoolMark mPoolMark;
};

template <class T>
class Lists final : public ThreadSingleton<Lists<T>>, public PoolStatistics {
 public:
  Lists() : mFreeObjects(0) { (void)sRegistered; }
  ~Lists() override {
    while (mFreeObjects.Count() > 0) delete mFreeObjects.Pop();
  }

  static Lists& Current() { return CurrentThreadInstance<Lists>::Get(); }
  static IPoolStatistics& Statistics() { return Current(); }

  // An empty list: the most recently freed one, or a new one.
  static List<T>* Allocate() {
    Lists& pool = Current();
    List<T>* list;
    if (pool.mFreeObjects.Count() == 0) {
      list = new List<T>();
      pool.NoteCreated();
    } else {
      list = pool.mFreeObjects.Pop();
      list->mPoolMark.mIdle = false;
    }
    pool.NoteHandedOut();
    return list;
  }

  // Empties the list (its capacity stays) and keeps it in the calling
  // thread's pool, wherever it came from; clears the reference.
  static void Free(List<T>*& list) {
    if (list == nullptr) return;
    Lists& pool = Current();
    if (list->mPoolMark.mIdle) {
      // Stored already: a second copy would be handed to two users.
      DBG::Diagnostics::Assert(false, "Lists Warning: list of type {0} freed twice", TypeName<T>());
    } else {
      list->clear();
      list->mPoolMark.mIdle = true;
      pool.mFreeObjects.Push(list);
      pool.NoteTakenBack();
    }
    list = nullptr;
  }

  // Makes the pool hold at least `count` free lists; nothing is handed out.
  static void Precache(int32_t count) {
    Lists& pool = Current();
    for (int32_t k = count - pool.FreeObjectsCount(); k > 0; --k) {
      auto* list = new List<T>();
      list->mPoolMark.mIdle = true;
      pool.mFreeObjects.Push(list);
      pool.NotePrecached();
    }
  }

  int32_t FreeObjectsCount() const override { return mFreeObjects.Count(); }

 private:
  FreeStack<List<T>*> mFreeObjects;
  static inline const bool sRegistered = PoolHelper::RegisterPoolType(typeid(Lists<T>), &Lists<T>::Precache);
};

// A poolable list, for lists held by other pooled objects: emptied when its
// pool takes it back, with the capacity it grew to.
template <class T>
class CollectableList : public Collectable {
 public:
  using iterator = typename std::vector<T>::iterator;
  using const_iterator = typename std::vector<T>::const_iterator;

  CollectableList() = default;

  decltype(auto) operator[](int32_t index) { return mList[CheckIndex(index)]; }
  decltype(auto) operator[](int32_t index) const { return mList[CheckIndex(index)]; }
  T Item(int32_t index) const { return mList[CheckIndex(index)]; }
  void SetItem(int32_t index, T value) { mList[CheckIndex(index)] = std::move(value); }

  int32_t IndexOf(const T& item) const {
    auto it = std::find(mList.begin(), mList.end(), item);
    return it == mList.end() ? -1 : static_cast<int32_t>(it - mList.begin());
  }
  void Insert(int32_t index, T item) {
    if (index < 0 || index > Count()) throw ArgumentOutOfRangeException("index");
    mList.insert(mList.begin() + index, std::move(item));
  }
  void RemoveAt(int32_t index) { mList.erase(mList.begin() + CheckIndex(index)); }
  int32_t Count() const { return static_cast<int32_t>(mList.size()); }
  bool IsReadOnly() const { return false; }
  void Add(T item) { mList.push_back(std::move(item)); }
  void Clear() { mList.clear(); }
  bool Contains(const T& item) const { return std::find(mList.begin(), mList.end(), item) != mList.end(); }
  // Copies every element into `array` from `arrayIndex`; an argument error
  // when they do not fit.
  void CopyTo(std::vector<T>& array, int32_t arrayIndex) const {
    if (arrayIndex < 0 || static_cast<size_t>(arrayIndex) + mList.size() > array.size()) {
      throw ArgumentException("Destination array was not long enough.");
    }
    std::copy(mList.begin(), mList.end(), array.begin() + arrayIndex);
  }
  bool Remove(const T& item) {
    auto it = std::find(mList.begin(), mList.end(), item);
    if (it == mList.end()) return false;
    mList.erase(it);
    return true;
  }

  std::vector<T> ToArray() const { return mList; }
  template <class TRange>
  void AddRange(const TRange& collection) {
    for (const auto& item : collection) mList.push_back(item);
  }

  iterator begin() { return mList.begin(); }
  iterator end() { return mList.end(); }
  const_iterator begin() const { return mList.begin(); }
  const_iterator end() const { return mList.end(); }

  std::vector<T>& Data() { return mList; }
  const std::vector<T>& Data() const { return mList; }

  // Releases every element that is not null, in order, then gives the list
  // back to the calling thread's pool (owner check included) and clears the
  // reference.
  template <class ReleasableT>
  static void Free(CollectableList<ReleasableT*>*& list) {
    static_assert(std::is_base_of_v<ISingleRef, ReleasableT>, "elements must be single-owner releasables");
    if (list == nullptr) return;
    for (ReleasableT* element : list->mList) {
      if (element != nullptr) element->Release();
    }
    ObjectPool<CollectableList<ReleasableT*>>::Free(list);
  }

 protected:
  void Collect() override { mList.clear(); }
  void Restore() override {}

 private:
  template <class>
  friend class CollectableList;

  size_t CheckIndex(int32_t index) const {
    if (index < 0 || index >= Count()) throw ArgumentOutOfRangeException("index");
    return static_cast<size_t>(index);
  }

  std::vector<T> mList;
};

template <class T>
class ListHelper final : public ThreadSingleton<ListHelper<T>> {
 public:
  // Removes, in one pass keeping the order, every element equal to `value`;
  // returns how many went.
  static int32_t RemoveAllThatEqualTo(std::vector<T>& list, const T& value) {
    ListHelper& helper = CurrentThreadInstance<ListHelper>::Get();
    helper.mValue = value;
    const size_t before = list.size();
    list.erase(std::remove_if(list.begin(), list.end(), [&helper](const T& e) { return helper.Compare(e); }),
               list.end());
    return static_cast<int32_t>(before - list.size());
  }

 private:
  bool Compare(const T& element) const { return mValue == element; }
  T mValue{};
};

}  // namespace Shared
