#pragma once

// A map with any number of elements per key, newest first. Every element
// gets a number unique within the map (shared by all keys, wrapping), and
// the nodes of removed chains are reused. Not thread-safe.

#include <cstdint>
#include <deque>
#include <functional>
#include <iterator>
#include <unordered_map>
#include <utility>

#include "core/collections/Contracts.h"

namespace Shared {

// Names one element: its key and its number.
template <class TKey>
struct MultiMapKey {
  TKey Key{};
  int32_t Id = 0;

  MultiMapKey() = default;
  MultiMapKey(TKey key, int32_t id) : Key(std::move(key)), Id(id) {}
};

template <class TKey, class TData>
class IMultiMap : public virtual IMap<TKey, TData> {
 public:
  using IMap<TKey, TData>::TryGetValue;
  virtual bool TryGetValue(MultiMapKey<TKey> key, TData& element) = 0;
};

template <class TKey, class TData, class THash = std::hash<TKey>, class TEqual = std::equal_to<TKey>>
class MultiMap : public virtual IMultiMap<TKey, TData>, public virtual IMap<TKey, TData> {
  struct Node {
    Node* Next = nullptr;
    TData Data{};
    int32_t Id = 0;
  };
  using Table = std::unordered_map<TKey, Node*, THash, TEqual>;

 public:
  using Entry = KeyValuePair<MultiMapKey<TKey>, TData>;

  // Walks keys in the table's order and within a key newest to oldest.
  // The map must not change during the walk.
  template <bool WithKeys>
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using difference_type = std::ptrdiff_t;
    using value_type = std::conditional_t<WithKeys, Entry, TData>;
    using reference = std::conditional_t<WithKeys, Entry, const TData&>;

    Iterator() = default;
    Iterator(typename Table::const_iterator at, typename Table::const_iterator end)
        : mAt(at), mEnd(end), mNode(at != end ? at->second : nullptr) {}

    reference operator*() const {
      if constexpr (WithKeys) {
        return Entry(MultiMapKey<TKey>(mAt->first, mNode->Id), mNode->Data);
      } else {
        return mNode->Data;
      }
    }
    Iterator& operator++() {
      mNode = mNode->Next;
      if (mNode == nullptr) {
        ++mAt;
        if (mAt != mEnd) mNode = mAt->second;
      }
      return *this;
    }
    Iterator operator++(int) {
      Iterator copy = *this;
      ++*this;
      return copy;
    }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.mAt == b.mAt && a.mNode == b.mNode; }

   private:
    typename Table::const_iterator mAt{};
    typename Table::const_iterator mEnd{};
    const Node* mNode = nullptr;
  };

  template <bool WithKeys>
  class Range {
   public:
    explicit Range(const Table& table) : mTable(&table) {}
    Iterator<WithKeys> begin() const { return Iterator<WithKeys>(mTable->begin(), mTable->end()); }
    Iterator<WithKeys> end() const { return Iterator<WithKeys>(mTable->end(), mTable->end()); }

   private:
    const Table* mTable;
  };

  MultiMap() = default;
  MultiMap(const MultiMap&) = delete;
  MultiMap& operator=(const MultiMap&) = delete;

  // Adds the element as the key's newest. Always true.
  bool Add(TKey key, TData element) final {
    Node* node = mPool;
    if (node != nullptr) {
      mPool = node->Next;
    } else {
      node = &mNodes.emplace_back();
    }
    node->Data = std::move(element);
    node->Id = mNextId;
    mNextId = static_cast<int32_t>(static_cast<uint32_t>(mNextId) + 1u);
    Node*& head = mTable[std::move(key)];
    node->Next = head;
    head = node;
    return true;
  }

  // Removes all elements of the key; their nodes go to the front of the
  // free list. False when the key has none.
  bool Remove(TKey key) final {
    const auto it = mTable.find(key);
    if (it == mTable.end()) return false;
    Node* head = it->second;
    mTable.erase(it);
    Node* last = head;
    while (true) {
      last->Data = TData{};  // a free node keeps nothing alive
      if (last->Next == nullptr) break;
      last = last->Next;
    }
    last->Next = mPool;
    mPool = head;
    return true;
  }

  // The key's newest element.
  bool TryGetValue(TKey key, TData& element) final {
    const auto it = mTable.find(key);
    if (it == mTable.end()) {
      element = TData{};
      return false;
    }
    element = it->second->Data;
    return true;
  }

  // The element of `key.Key` numbered `key.Id`.
  bool TryGetValue(MultiMapKey<TKey> key, TData& element) final {
    const auto it = mTable.find(key.Key);
    if (it != mTable.end()) {
      for (const Node* node = it->second; node != nullptr; node = node->Next) {
        if (node->Id == key.Id) {
          element = node->Data;
          return true;
        }
      }
    }
    element = TData{};
    return false;
  }

  Range<false> Values() const { return Range<false>(mTable); }
  // Every element with its key and number.
  Range<true> GetEnumerator() const { return Range<true>(mTable); }

 private:
  int32_t mNextId = 0;
  Table mTable;
  Node* mPool = nullptr;
  std::deque<Node> mNodes;  // owns every node; addresses are stable
};

}  // namespace Shared
