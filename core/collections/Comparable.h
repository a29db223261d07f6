#pragma once

// Three-way comparison of keys for the ordered collections: a key type's own
// `CompareTo` when it has one, else its ordering operators. The result is
// read only by sign.

#include <compare>
#include <cstdint>
#include <type_traits>

namespace Shared {

template <class T>
concept HasCompareTo = requires(const T& a, const T& b) {
  { a.CompareTo(b) } -> std::convertible_to<int32_t>;
};

template <class T>
concept ThreeWayComparableKey = HasCompareTo<T> || requires(const T& a, const T& b) {
  { a < b } -> std::convertible_to<bool>;
};

template <ThreeWayComparableKey T>
constexpr int32_t CompareKeys(const T& a, const T& b) {
  if constexpr (HasCompareTo<T>) {
    return static_cast<int32_t>(a.CompareTo(b));
  } else {
    return a < b ? -1 : (b < a ? 1 : 0);
  }
}

}  // namespace Shared
