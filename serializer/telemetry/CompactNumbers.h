#pragma once

// One-byte encodings of per-frame samples, and the long list that writes a
// list of them as a 4-byte count and one raw byte per element.

#include <array>
#include <compare>
#include <concepts>
#include <cstdint>
#include <string>
#include <vector>

#include "serializer/binary/IBinarySerializer.h"

namespace Telemetry {

// A compact number that is one raw byte.
template <class T>
concept IGetRawData = requires(const T& v) {
  { v.GetRawData() } -> std::same_as<uint8_t>;
};

// A fraction from 0 to 63.75 in steps of 0.25 (frame rates).
class SmallDecimal {
 public:
  static constexpr float MaxValue = 63.75f;

  SmallDecimal() = default;
  // Clamped into 0 .. 63.75, then rounded to the nearest step, ties to even;
  // not a number gives 0.
  explicit SmallDecimal(float v);

  float Value() const { return float(mValue) * 0.25f; }
  static SmallDecimal FromRawData(uint8_t raw) {
    SmallDecimal d;
    d.mValue = raw;
    return d;
  }
  uint8_t GetRawData() const { return mValue; }
  bool Serialize(Serializer::IBinarySerializer& dst) {
    dst.Add(mValue);
    return true;
  }
  // The decoded value as the default text of a 32-bit float.
  std::string ToString() const;

  bool operator==(const SmallDecimal&) const = default;

 private:
  uint8_t mValue = 0;
};

// An integer from 0 to 11634: exact up to 19, then on a geometric scale with
// steps growing by 1.022 per code (milliseconds, pings).
class SmallInt {
 public:
  static constexpr int32_t MaxValue = 11634;

  SmallInt() = default;
  // The nearest code; exactly halfway takes the upper one; above the last
  // table value gives code 255.
  explicit SmallInt(uint32_t v);

  int32_t Value() const { return Table()[mValue]; }
  static SmallInt FromRawData(uint8_t raw) {
    SmallInt s;
    s.mValue = raw;
    return s;
  }
  uint8_t GetRawData() const { return mValue; }
  bool Serialize(Serializer::IBinarySerializer& dst) {
    dst.Add(mValue);
    return true;
  }
  std::string ToString() const { return std::to_string(Value()); }
  // By the decoded values.
  int32_t CompareTo(const SmallInt& other) const {
    return Value() < other.Value() ? -1 : Value() > other.Value() ? 1 : 0;
  }

  bool operator==(const SmallInt&) const = default;
  std::strong_ordering operator<=>(const SmallInt& other) const { return Value() <=> other.Value(); }

  // mTable: the decoded value of each code, built once.
  static const std::array<int32_t, 256>& Table();

 private:
  uint8_t mValue = 0;
};

class Utils {
 public:
  // Writing: the count as a fixed 4-byte int, then each element's raw byte.
  // Reading: the count, checked against the bytes left, then that many bytes
  // through `constructor`; a negative count or one the data cannot hold
  // raises before anything is allocated.
  template <IGetRawData T, class F>
  static void AddLongList(Serializer::IBinarySerializer& dst, std::vector<T>& list, F&& constructor) {
    if (!dst.isReader()) {
      int32_t count = list.size() > size_t(INT32_MAX) ? INT32_MAX : int32_t(list.size());
      dst.Add(count);
      for (int32_t i = 0; i < count; ++i) {
        uint8_t raw = list[size_t(i)].GetRawData();
        dst.Add(raw);
      }
      return;
    }
    int32_t count = 0;
    dst.Add(count);
    CheckCount(dst, count, 1);
    list.clear();
    list.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
      uint8_t raw = 0;
      dst.Add(raw);
      list.push_back(constructor(raw));
    }
  }

  // Raises unless `count` values of `width` bytes can still be read.
  static void CheckCount(Serializer::IBinarySerializer& src, int64_t count, int32_t width);
};

}  // namespace Telemetry
