#pragma once

// Dictionaries inside models: the keys as one array, then the values as one
// array, in the dictionary's own enumeration order (parallel arrays). A null
// dictionary is two null arrays and reads back as an empty one. Reading fills
// a new dictionary by inserting the pairs in wire order, so writing it again
// gives the same bytes when the dictionary enumerates in insertion order.
//
// Where the order is seen by peers (wire dictionaries), models hold
// Shared::HashDictionary (core/collections/HashDictionary.h), which every
// peer enumerates alike: insertion order, a removed entry's slot taken by the
// next insertion.
//
// The operations are templates over the dictionary type: anything with
// begin/end over pairs (first/second or Key/Value), a size (size or Count)
// and an insertion that reports a present key (try_emplace, emplace, TryAdd
// or Add). The four forms are string -> string, int16 -> int32,
// int16 -> model and string -> model.

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "serializer/binary/IBinarySerializer.h"
#include "core/Exceptions.h"

namespace Serializer::Extensions {

namespace DictionaryDetail {

template <class Map>
struct MapTypes;
template <class Map>
  requires requires {
    typename Map::key_type;
    typename Map::mapped_type;
  }
struct MapTypes<Map> {
  using Key = typename Map::key_type;
  using Value = typename Map::mapped_type;
};
template <template <class, class, class...> class M, class K, class V, class... Rest>
  requires(!requires { typename M<K, V, Rest...>::key_type; })
struct MapTypes<M<K, V, Rest...>> {
  using Key = K;
  using Value = V;
};

template <class Pair>
decltype(auto) KeyOf(Pair& pair) {
  if constexpr (requires { pair.first; }) return (pair.first);
  else return (pair.Key);
}
template <class Pair>
decltype(auto) ValueOf(Pair& pair) {
  if constexpr (requires { pair.second; }) return (pair.second);
  else return (pair.Value);
}

template <class Map>
int32_t CountOf(const Map& map) {
  size_t n;
  if constexpr (requires { map.size(); }) n = map.size();
  else n = size_t(map.Count());
  return n > size_t(INT32_MAX) ? INT32_MAX : int32_t(n);
}

template <class Map, class K, class V>
bool Insert(Map& map, K&& key, V&& value) {
  if constexpr (requires { map.try_emplace(std::forward<K>(key), std::forward<V>(value)).second; })
    return map.try_emplace(std::forward<K>(key), std::forward<V>(value)).second;
  else if constexpr (requires { map.emplace(std::forward<K>(key), std::forward<V>(value)).second; })
    return map.emplace(std::forward<K>(key), std::forward<V>(value)).second;
  else if constexpr (requires { { map.TryAdd(key, std::forward<V>(value)) } -> std::convertible_to<bool>; })
    return map.TryAdd(key, std::forward<V>(value));
  else
    return map.Add(std::forward<K>(key), std::forward<V>(value));
}

template <class Map>
void Reserve(Map& map, int32_t count) {
  if constexpr (requires { map.reserve(size_t(count)); }) map.reserve(size_t(count));
  else if constexpr (requires { map.Reserve(count); }) map.Reserve(count);
}

template <class K, class V>
constexpr bool IsSupported =
    (std::is_same_v<K, std::string> && (std::is_same_v<V, std::string> || ModelElement<V>)) ||
    (std::is_same_v<K, int16_t> && (std::is_same_v<V, int32_t> || ModelElement<V>));

}  // namespace DictionaryDetail

class DictionaryExtensions {
 public:
  template <class Map>
  static void AddDictionary(IBinarySerializer& serializer, Map& value) {
    if (serializer.isReader()) {
      Map read = ReadDictionaryInternal<Map>(serializer);
      value = std::move(read);
    } else {
      WriteDictionaryInternal(serializer, &value);
    }
  }
  // A nullable dictionary: null is written as two null arrays; reading always
  // gives a dictionary.
  template <class Map>
  static void AddDictionary(IBinarySerializer& serializer, std::optional<Map>& value) {
    if (serializer.isReader()) {
      Map read = ReadDictionaryInternal<Map>(serializer);
      value = std::move(read);
    } else {
      WriteDictionaryInternal(serializer, value ? &*value : static_cast<Map*>(nullptr));
    }
  }

 private:
  template <class Map>
  static void WriteDictionaryInternal(IBinarySerializer& serializer, Map* map) {
    using Key = typename DictionaryDetail::MapTypes<Map>::Key;
    using Value = typename DictionaryDetail::MapTypes<Map>::Value;
    static_assert(DictionaryDetail::IsSupported<Key, Value>, "unsupported dictionary form");
    if (!map) {
      serializer.WriteCollectionCount(-1);
      serializer.WriteCollectionCount(-1);
      return;
    }
    const int32_t count = DictionaryDetail::CountOf(*map);
    // Keys are copied (the serializer takes them by reference); values are
    // handed over in place, the writer only reads them.
    if (serializer.WriteCollectionCount(count)) {
      for (auto& pair : *map) {
        Key key = DictionaryDetail::KeyOf(pair);
        serializer.Add(key);
      }
    }
    if (serializer.WriteCollectionCount(count)) {
      for (auto& pair : *map) {
        auto& element = const_cast<Value&>(DictionaryDetail::ValueOf(pair));
        if constexpr (ModelElement<Value>) {
          if (!serializer.Add(element)) return;
        } else {
          serializer.Add(element);
        }
      }
    }
  }

  template <class Map>
  static Map ReadDictionaryInternal(IBinarySerializer& serializer) {
    using Key = typename DictionaryDetail::MapTypes<Map>::Key;
    using Value = typename DictionaryDetail::MapTypes<Map>::Value;
    static_assert(DictionaryDetail::IsSupported<Key, Value>, "unsupported dictionary form");
    using KeyElement = std::conditional_t<std::is_same_v<Key, std::string>, std::optional<std::string>, Key>;
    std::optional<std::vector<KeyElement>> keys;
    std::optional<std::vector<Value>> values;
    serializer.Add(keys);
    serializer.Add(values);
    Map map;
    DictionaryDetail::Reserve(map, keys ? int32_t(keys->size()) : 0);
    if (!keys || !values) return map;
    for (size_t i = 0; i < keys->size(); ++i) {
      if (i >= values->size()) throw Shared::ArgumentOutOfRangeException("index");
      if constexpr (std::is_same_v<Key, std::string>) {
        if (!(*keys)[i]) throw Shared::ArgumentNullException("key");
        if (!DictionaryDetail::Insert(map, std::move(*(*keys)[i]), std::move((*values)[i])))
          throw Shared::ArgumentException("An item with the same key has already been added.");
      } else {
        if (!DictionaryDetail::Insert(map, (*keys)[i], std::move((*values)[i])))
          throw Shared::ArgumentException("An item with the same key has already been added.");
      }
    }
    return map;
  }
};

}  // namespace Serializer::Extensions
