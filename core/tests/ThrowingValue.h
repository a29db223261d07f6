#pragma once

#include <stdexcept>

// A value whose assignment throws for negative payloads, to drive a failure
// into the middle of a container operation.
struct ThrowingValue {
  int v = 0;
  ThrowingValue() = default;
  explicit ThrowingValue(int x) : v(x) {}
  ThrowingValue(const ThrowingValue&) = default;
  ThrowingValue(ThrowingValue&&) = default;
  ThrowingValue& operator=(const ThrowingValue& o) {
    if (o.v < 0) throw std::runtime_error("assignment refused");
    v = o.v;
    return *this;
  }
  ThrowingValue& operator=(ThrowingValue&& o) { return *this = static_cast<const ThrowingValue&>(o); }
};
