#pragma once

#include <cstdint>
#include <iterator>
#include <memory>
#include <span>
#include <stdexcept>
#include <type_traits>
#include <string>
#include <unordered_map>
#include <utility>

#include "core/Exceptions.h"

namespace Shared::Collections {

// Raised by every change made through a read-only view.
class NotSupportedException : public std::logic_error {
 public:
  explicit NotSupportedException(const std::string& message) : std::logic_error(message) {}
};

// A read-only view of a dictionary, without a copy: changes made to the
// wrapped dictionary through its own reference show through the view.
// Ownership: a view made from a dictionary borrows it, and the dictionary's
// owner (a description store, say) must keep it alive and unchanged while it
// is read; a default-made view owns its own empty dictionary. Enumeration is
// in the wrapped dictionary's own order.
template <class TKey, class TValue, class TMap = std::unordered_map<TKey, TValue>>
class ReadOnlyDictionary {
 public:
  using Map = TMap;
  using value_type = typename TMap::value_type;
  using const_iterator = typename TMap::const_iterator;
  using iterator = const_iterator;

  ReadOnlyDictionary() : mOwned(std::make_unique<TMap>()), _dictionary(mOwned.get()) {}
  explicit ReadOnlyDictionary(const TMap& dictionary) : _dictionary(&dictionary) {}
  ReadOnlyDictionary(TMap&&) = delete;  // a temporary would dangle

  // A copy of a borrowing view borrows the same dictionary; a copy of an
  // owning view owns a copy of its (empty) dictionary.
  ReadOnlyDictionary(const ReadOnlyDictionary& o)
      : mOwned(o.mOwned ? std::make_unique<TMap>(*o.mOwned) : nullptr),
        _dictionary(mOwned ? mOwned.get() : o._dictionary) {}
  ReadOnlyDictionary& operator=(const ReadOnlyDictionary& o) {
    if (this != &o) {
      ReadOnlyDictionary copy(o);
      *this = std::move(copy);
    }
    return *this;
  }
  ReadOnlyDictionary(ReadOnlyDictionary&&) noexcept = default;
  ReadOnlyDictionary& operator=(ReadOnlyDictionary&&) noexcept = default;

  static NotSupportedException ReadOnlyException() { return NotSupportedException("This dictionary is read-only"); }

  // Indexer read: KeyNotFoundException for a missing key.
  const TValue& operator[](const TKey& key) const { return Item(key); }
  const TValue& Item(const TKey& key) const {
    auto it = _dictionary->find(key);
    if (it == _dictionary->end()) throw KeyNotFoundException();
    return it->second;
  }
  // Indexer write.
  [[noreturn]] void SetItem(const TKey&, const TValue&) { throw ReadOnlyException(); }

  // Live views of the keys and of the values, in enumeration order.
  template <bool KEYS>
  class SideCollection;
  using KeyCollection = SideCollection<true>;
  using ValueCollection = SideCollection<false>;
  KeyCollection Keys() const { return KeyCollection(_dictionary); }
  ValueCollection Values() const { return ValueCollection(_dictionary); }

  bool ContainsKey(const TKey& key) const { return _dictionary->find(key) != _dictionary->end(); }
  [[noreturn]] void Add(const TKey&, const TValue&) { throw ReadOnlyException(); }
  [[noreturn]] bool Remove(const TKey&) { throw ReadOnlyException(); }
  // The value, or TValue{} and false for a missing key.
  bool TryGetValue(const TKey& key, TValue& value) const {
    auto it = _dictionary->find(key);
    if (it == _dictionary->end()) {
      value = TValue{};
      return false;
    }
    value = it->second;
    return true;
  }
  int32_t Count() const { return static_cast<int32_t>(_dictionary->size()); }
  bool IsReadOnly() const { return true; }
  [[noreturn]] void Add(const value_type&) { throw ReadOnlyException(); }
  [[noreturn]] void Clear() { throw ReadOnlyException(); }
  // The key is present with an equal value.
  bool Contains(const value_type& pair) const {
    auto it = _dictionary->find(pair.first);
    return it != _dictionary->end() && it->second == pair.second;
  }
  // Copies the pairs into `array` from `arrayIndex` on: ArgumentOutOfRangeException
  // for an index outside the array, ArgumentException when the rest is too short.
  template <class TPair>
  void CopyTo(std::span<TPair> array, int32_t arrayIndex) const {
    if (arrayIndex < 0 || static_cast<size_t>(arrayIndex) > array.size()) {
      throw ArgumentOutOfRangeException("arrayIndex");
    }
    if (array.size() - static_cast<size_t>(arrayIndex) < _dictionary->size()) {
      throw ArgumentException(
          "Destination array is not long enough to copy all the items in the collection. Check array index and "
          "length.");
    }
    size_t i = static_cast<size_t>(arrayIndex);
    for (const auto& pair : *_dictionary) array[i++] = TPair(pair.first, pair.second);
  }
  [[noreturn]] bool Remove(const value_type&) { throw ReadOnlyException(); }

  const_iterator begin() const { return _dictionary->begin(); }
  const_iterator end() const { return _dictionary->end(); }

  // A live view of one side of the pairs, keys or values.
  template <bool KEYS>
  class SideCollection {
   public:
    using Item = std::conditional_t<KEYS, TKey, TValue>;
    class Iterator {
     public:
      using iterator_category = std::forward_iterator_tag;
      using value_type = Item;
      using difference_type = std::ptrdiff_t;
      using pointer = const Item*;
      using reference = const Item&;
      Iterator() = default;
      explicit Iterator(const_iterator it) : mIt(it) {}
      reference operator*() const {
        if constexpr (KEYS) {
          return mIt->first;
        } else {
          return mIt->second;
        }
      }
      pointer operator->() const { return &**this; }
      Iterator& operator++() {
        ++mIt;
        return *this;
      }
      Iterator operator++(int) {
        Iterator old = *this;
        ++mIt;
        return old;
      }
      bool operator==(const Iterator& o) const { return mIt == o.mIt; }

     private:
      const_iterator mIt{};
    };
    explicit SideCollection(const TMap* map) : mMap(map) {}
    Iterator begin() const { return Iterator(mMap->begin()); }
    Iterator end() const { return Iterator(mMap->end()); }
    int32_t Count() const { return static_cast<int32_t>(mMap->size()); }

   private:
    const TMap* mMap;
  };

 private:
  std::unique_ptr<TMap> mOwned;  // only for a default-made view
  const TMap* _dictionary;
};

}  // namespace Shared::Collections
