#pragma once

// Binary min-heap of (key, data) entries in two parallel arrays indexed by
// heap position, position 0 holding a placeholder so that parents and
// children are plain halving and doubling. Besides put, peek and pop it
// walks its positions and, through position references (DataRef), changes
// the key of an entry in place or removes it from the middle.
//
// The order among equal keys is not insertion order but what the moves
// produce: a rising entry stops below an equal parent, a sinking one takes
// the right child of two equal children and stops above an equal child. The
// battle relies on this order being the same on every peer. Not thread-safe.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "core/collections/Comparable.h"
#include "core/collections/Contracts.h"
#include "core/collections/CycleQueue.h"
#include "core/diag/Diagnostics.h"

namespace UT {
class IUTest;
}

namespace Shared {

// The "PriorityQueue" self-test of the in-program runner (module "core").
void PriorityQueueSelfTest(UT::IUTest& test);

template <class Key, class Data>
class PriorityQueue : public virtual IQueue<KeyValuePair<Key, Data>> {
  static_assert(ThreeWayComparableKey<Key>, "PriorityQueue keys need CompareTo or operator<");

 public:
  using Entry = KeyValuePair<Key, Data>;

  // Names a heap position, not an entry: meaningful until the queue next
  // changes. The default reference is invalid.
  class DataRef {
   public:
    DataRef() = default;
    DataRef(PriorityQueue* owner, int32_t id) : mOwner(owner), mId(id) {}

    bool IsValid() const { return mOwner != nullptr; }
    int32_t Position() const { return mId; }

    Data ShowData() const { return mOwner ? mOwner->DataAt(mId) : Data{}; }
    Key ShowKey() const { return mOwner ? mOwner->KeyAt(mId) : Key{}; }

    // Re-keys the entry; the reference is invalid afterwards either way.
    bool Update(Key newKey) {
      if (!mOwner) return false;
      const bool result = mOwner->UpdateKeyAtIndex(mId, std::move(newKey));
      mOwner = nullptr;
      return result;
    }
    // Removes the entry; the reference stays set.
    bool Remove() { return mOwner ? mOwner->RemoveAtIndex(mId) : false; }

   private:
    PriorityQueue* mOwner = nullptr;
    int32_t mId = 0;
  };

  // Walks heap positions and yields a DataRef for each. Its end is fixed
  // when it is made: a walk HeadToTail in which keys only shrink, or
  // TailToHead in which keys only grow, meets every entry exactly once.
  class Enumerator {
   public:
    Enumerator() = default;
    Enumerator(PriorityQueue* owner, int32_t beforeFirstId, int32_t lastExclusiveId)
        : mOwner(owner),
          mLastExclusiveId(lastExclusiveId),
          mStride(beforeFirstId < lastExclusiveId ? 1 : -1),
          mIndex(beforeFirstId) {}

    bool MoveNext() {
      const int32_t next = mIndex + mStride;
      if (next == mLastExclusiveId) {
        mCurrent = DataRef();
        return false;
      }
      mIndex = next;
      mCurrent = DataRef(mOwner, next);
      return true;
    }
    const DataRef& Current() const { return mCurrent; }
    DataRef& Current() { return mCurrent; }
    void Reset() {
      mIndex = mStride > 0 ? 0 : mOwner->Count() + 1;
      mCurrent = DataRef();
    }
    void Dispose() {}

   private:
    PriorityQueue* mOwner = nullptr;
    int32_t mLastExclusiveId = 0;
    int32_t mStride = 1;
    int32_t mIndex = 0;
    DataRef mCurrent;
  };

  class Enumerable {
   public:
    Enumerable(PriorityQueue* owner, QueueEnumerationOrder order) : mOwner(owner), mOrder(order) {}

    // An order other than the two members is reported and walks nothing.
    Enumerator GetEnumerator() const {
      const int32_t n = mOwner->Count();
      switch (mOrder) {
        case QueueEnumerationOrder::HeadToTail: return Enumerator(mOwner, 0, n + 1);
        case QueueEnumerationOrder::TailToHead: return Enumerator(mOwner, n + 1, 0);
      }
      DBG::Diagnostics::Assert(false, "PriorityQueue.Enumerate: order {0} out of range", static_cast<int32_t>(mOrder));
      return Enumerator(mOwner, 0, 1);
    }
    EnumeratorIterator<Enumerator> begin() const { return EnumeratorIterator<Enumerator>(GetEnumerator()); }
    EnumeratorSentinel end() const { return {}; }

   private:
    PriorityQueue* mOwner;
    QueueEnumerationOrder mOrder;
  };

  // The data at positions 1 to Count in storage order; the queue must not
  // change while it is walked.
  class DataEnumerable {
   public:
    explicit DataEnumerable(const std::vector<Data>& data) : mData(&data) {}
    typename std::vector<Data>::const_iterator begin() const { return mData->begin() + 1; }
    typename std::vector<Data>::const_iterator end() const { return mData->end(); }

   private:
    const std::vector<Data>* mData;
  };

  PriorityQueue() { Clear(); }
  PriorityQueue& operator=(const PriorityQueue&) = delete;

  // Forgets every entry; capacity is kept.
  void Clear() {
    mKeys.clear();
    mData.clear();
    mKeys.emplace_back();
    mData.emplace_back();
  }

  int32_t Count() const { return static_cast<int32_t>(mKeys.size()) - 1; }

  // Room for `count` entries without growing.
  void Reserve(int32_t count) {
    const size_t room = static_cast<size_t>(count < 0 ? 0 : count) + 1;
    mKeys.reserve(room);
    mData.reserve(room);
  }

  void Enqueue(Key key, Data data) {
    mKeys.push_back(std::move(key));
    mData.push_back(std::move(data));
    Up(Count());
  }

  // The top entry's key and data; the default when empty.
  Key TopKey() const { return Count() > 0 ? mKeys[1] : Key{}; }
  Data Peek() const { return Count() > 0 ? mData[1] : Data{}; }
  // In-place views of the top entry (Count() must be above 0).
  const Key& TopKeyRef() const { return mKeys[1]; }
  const Data& PeekRef() const { return mData[1]; }

  // Removes the top entry and returns its data; the default when empty.
  Data Dequeue() {
    Key key{};
    Data data{};
    Pop(key, data);
    return data;
  }

  // Always true.
  bool Put(Entry value) final {
    Enqueue(std::move(value.Key), std::move(value.Value));
    return true;
  }

  bool TryPop(Entry& value) final { return Pop(value.Key, value.Value); }

  // Removes the top entry into `key` and `data`; false with defaults when empty.
  bool Pop(Key& key, Data& data) {
    const int32_t n = Count();
    if (n == 0) {
      key = Key{};
      data = Data{};
      return false;
    }
    key = std::move(mKeys[1]);
    data = std::move(mData[1]);
    if (n > 1) {
      mKeys[1] = std::move(mKeys[n]);
      mData[1] = std::move(mData[n]);
    }
    mKeys.pop_back();
    mData.pop_back();
    Down(1);
    return true;
  }

  Enumerable Enumerate(QueueEnumerationOrder order) { return Enumerable(this, order); }
  DataEnumerable Values() const { return DataEnumerable(mData); }

  // All keys in ascending order, from a private copy of the queue.
  std::vector<Key> SortedKeys() const {
    PriorityQueue copy(*this);
    std::vector<Key> keys;
    keys.reserve(static_cast<size_t>(Count()));
    while (copy.Count() > 0) {
      keys.push_back(copy.TopKey());
      copy.Dequeue();
    }
    return keys;
  }

  // Position operations (1 to Count).
  bool RemoveAtIndex(int32_t id) {
    const int32_t n = Count();
    if (id < 1 || id > n) return false;
    Swap(id, n);
    mKeys.pop_back();
    mData.pop_back();
    if (id <= Count()) {
      if (id > 1 && CompareKeys(mKeys[id], mKeys[id / 2]) < 0) {
        Up(id);
      } else {
        Down(id);
      }
    }
    return true;
  }

  bool UpdateKeyAtIndex(int32_t id, Key key) {
    if (id < 1 || id > Count()) return false;
    const int32_t c = CompareKeys(mKeys[id], key);
    mKeys[id] = std::move(key);
    if (c < 0) {
      Down(id);
    } else if (c > 0) {
      Up(id);
    }
    return true;
  }

  // Position 0 yields the placeholder; a position outside the lists is
  // reported and yields the default value.
  Key KeyAt(int32_t idx) const {
    if (idx < 0 || idx >= static_cast<int32_t>(mKeys.size())) {
      DBG::Diagnostics::Assert(false, "PriorityQueue.KeyAt: position {0} outside 0..{1}", idx, Count());
      return Key{};
    }
    return mKeys[static_cast<size_t>(idx)];
  }
  Data DataAt(int32_t idx) const {
    if (idx < 0 || idx >= static_cast<int32_t>(mData.size())) {
      DBG::Diagnostics::Assert(false, "PriorityQueue.DataAt: position {0} outside 0..{1}", idx, Count());
      return Data{};
    }
    return mData[static_cast<size_t>(idx)];
  }

 protected:
  PriorityQueue(const PriorityQueue& queue) : mKeys(queue.mKeys), mData(queue.mData) {}

  const std::vector<Data>& DataList() const { return mData; }

 private:
  // Sift up: rises only past strictly greater parents. Moves a hole instead
  // of swapping; the comparisons, and so the result, are those of swaps.
  void Up(int32_t id) {
    if (id <= 1) return;
    Key key = std::move(mKeys[id]);
    Data data = std::move(mData[id]);
    while (id > 1) {
      const int32_t p = id / 2;
      if (CompareKeys(key, mKeys[p]) >= 0) break;
      mKeys[id] = std::move(mKeys[p]);
      mData[id] = std::move(mData[p]);
      id = p;
    }
    mKeys[id] = std::move(key);
    mData[id] = std::move(data);
  }

  // Sift down: of two equal children the right one is taken; stops above an
  // equal child.
  void Down(int32_t id) {
    const int32_t n = Count();
    if (id > n || 2 * id > n) return;
    Key key = std::move(mKeys[id]);
    Data data = std::move(mData[id]);
    while (true) {
      const int32_t l = 2 * id;
      if (l > n) break;
      int32_t c = l;
      if (l + 1 <= n && CompareKeys(mKeys[l], mKeys[l + 1]) >= 0) c = l + 1;
      if (CompareKeys(mKeys[c], key) >= 0) break;
      mKeys[id] = std::move(mKeys[c]);
      mData[id] = std::move(mData[c]);
      id = c;
    }
    mKeys[id] = std::move(key);
    mData[id] = std::move(data);
  }

  void Swap(int32_t a, int32_t b) {
    using std::swap;
    swap(mKeys[a], mKeys[b]);
    swap(mData[a], mData[b]);
  }

  std::vector<Key> mKeys;
  std::vector<Data> mData;
};

// Adds a linear search by data that yields a position reference.
template <class Key, class Data>
class PriorityQueueEx : public PriorityQueue<Key, Data> {
  using Base = PriorityQueue<Key, Data>;
  template <class F>
  struct IsStdFunction : std::false_type {};
  template <class R, class... A>
  struct IsStdFunction<std::function<R(A...)>> : std::true_type {};

 public:
  using typename Base::DataRef;

  PriorityQueueEx() = default;

  // The first position (ascending) whose data equals `data`.
  DataRef FindData(std::nullptr_t) { return DataRef(); }

  DataRef FindData(const Data& data) {
    const std::vector<Data>& list = this->DataList();
    for (int32_t i = 1; i < static_cast<int32_t>(list.size()); ++i) {
      if (data == list[static_cast<size_t>(i)]) return DataRef(this, i);
    }
    return DataRef();
  }

  // The first position (ascending) whose data the finder accepts.
  template <class TFinder>
    requires std::is_invocable_r_v<bool, TFinder&, const Data&>
  DataRef FindData(TFinder&& finder) {
    using F = std::remove_cvref_t<TFinder>;
    if constexpr (std::is_pointer_v<F> || IsStdFunction<F>::value) {
      if (!finder) return DataRef();
    }
    const std::vector<Data>& list = this->DataList();
    for (int32_t i = 1; i < static_cast<int32_t>(list.size()); ++i) {
      if (finder(list[static_cast<size_t>(i)])) return DataRef(this, i);
    }
    return DataRef();
  }
};

}  // namespace Shared
