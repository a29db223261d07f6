#pragma once

// A list of keyed records with a map from each key to its record beside it.
// The list is what gets stored; the map is rebuilt after each load, the
// later of two records of one key winning. Add never lets a second record
// of a key in; a list read from storage may hold several.

#include <concepts>
#include <cstddef>
#include <map>
#include <vector>

namespace Client::Collections {

// What a record of an indexed list offers: its key as Key(), a K that
// compares for equality.
template <class V, class K>
concept GetKey = std::equality_comparable<K> && requires(const V& record) {
  { record.Key() } -> std::convertible_to<K>;
};

template <class K, class V>
class ListWithIndex {
  static_assert(GetKey<V, K>, "the records of an indexed list give their key as Key()");

 public:
  ListWithIndex() = default;
  explicit ListWithIndex(std::vector<V> records) : values(std::move(records)) { OnAfterDeserialize(); }

  void OnBeforeSerialize() {}
  void OnAfterDeserialize() {
    map.clear();
    for (size_t i = 0; i < values.size(); ++i) map[values[i].Key()] = i;
  }

  // The record of the key, or V's default (every field zero or empty).
  V operator[](const K& key) const {
    auto it = map.find(key);
    return it == map.end() ? V{} : values[it->second];
  }
  const V* Find(const K& key) const {
    auto it = map.find(key);
    return it == map.end() ? nullptr : &values[it->second];
  }
  bool Contains(const K& key) const { return map.find(key) != map.end(); }

  // Nothing when the key is present.
  bool Add(V record) {
    const K key = record.Key();
    if (map.find(key) != map.end()) return false;
    map[key] = values.size();
    values.push_back(std::move(record));
    return true;
  }
  // Removes every record of the key.
  void Remove(const K& key) {
    std::vector<V> kept;
    kept.reserve(values.size());
    for (V& v : values) {
      if (!(v.Key() == key)) kept.push_back(std::move(v));
    }
    values = std::move(kept);
    OnAfterDeserialize();
  }
  size_t Count() const { return values.size(); }
  auto begin() const { return values.begin(); }
  auto end() const { return values.end(); }
  const std::vector<V>& Values() const { return values; }
  // Replaces the stored list and rebuilds the map (what a load does).
  void SetValues(std::vector<V> records) {
    values = std::move(records);
    OnAfterDeserialize();
  }

  // Records of `second` whose keys `first` has replace them (moving to the
  // end); others are not added. A null side gives the other.
  template <class L>
  static L* MergeOverwrite(L* first, L* second) {
    if (first == nullptr) return second;
    if (second == nullptr) return first;
    for (const V& record : second->values) {
      if (first->Contains(record.Key())) {
        first->Remove(record.Key());
        first->Add(record);
      }
    }
    return first;
  }

 private:
  std::vector<V> values;
  std::map<K, size_t> map;
};

}  // namespace Client::Collections
