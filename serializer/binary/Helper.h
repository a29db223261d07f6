#pragma once

// The length prefix in front of every string, array and collection: count + 1
// in 1, 2 or 4 bytes (0 = null) on byte back ends, or one plain 32-bit count
// (-1 = null) on back ends that pack primitives.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <string>
#include <vector>

#include "core/text/Utf16.h"
#include "log/Log.h"
#include "serializer/binary/IBinarySerializer.h"

namespace Serializer::BinarySerializer {

class Helper {
 public:
  static constexpr int32_t MaxArrayLength = 1073741822;  // 0x3FFFFFFE
  static constexpr int32_t BYTE_LENGTH = 1;
  static constexpr int32_t SHORT_LENGTH = 2;
  static constexpr int32_t INT_LENGTH = 4;

  // Writes the prefix of `size` elements (-1 = null) through the back end;
  // false when the size is above MaxArrayLength and a null prefix was
  // written instead. Negative sizes are written as null.
  template <class TWriter>
  static bool WriteArraySize(TWriter& writer, int32_t size) {
    if (size < -1) size = -1;
    if (writer.CanPackPrimitives()) {
      writer.AddInt32(size);
      return true;
    }
    if (size > MaxArrayLength) {
      writer.AddByte(0);
      return false;
    }
    const uint32_t n = uint32_t(size + 1);
    switch (GetArrayLengthSize(size)) {
      case BYTE_LENGTH:
        writer.AddByte(uint8_t(n));
        break;
      case SHORT_LENGTH:
        writer.AddInt16(int16_t(uint16_t((n & 0x7F) | 0x80 | (((n >> 7) & 0x7F) << 8))));
        break;
      default:
        writer.AddInt32(int32_t((n & 0x7F) | 0x80 | ((((n >> 7) & 0x7F) | 0x80) << 8) | ((n >> 14) << 16)));
        break;
    }
    return true;
  }

  // The count that follows, -1 for null. Decodes by the flag bits alone, so a
  // longer form than needed reads back too.
  template <class TReader>
  static int32_t ReadArraySize(TReader& reader) {
    if (reader.CanPackPrimitives()) return reader.ReadInt32();
    const uint32_t a = reader.ReadByte();
    if (a < 0x80) return int32_t(a) - 1;
    const uint32_t b = reader.ReadByte();
    uint32_t v = (a & 0x7F) | (b << 7);
    if (b < 0x80) return int32_t(v) - 1;
    const uint32_t h = reader.ReadUInt16();
    v = (v & 0x3FFF) | (h << 14);
    return int32_t(v) - 1;
  }

  // Bytes of the compact prefix for `count` (negative counts take 1).
  static constexpr int32_t GetArrayLengthSize(int32_t count) {
    if (count < 127) return BYTE_LENGTH;
    if (count <= 16382) return SHORT_LENGTH;
    return INT_LENGTH;
  }
  // By collection: no collection takes 1.
  template <class C>
  static int32_t GetArrayLengthSize(const C* collection) {
    return collection ? GetArrayLengthSize(ClampCount(std::size(*collection))) : BYTE_LENGTH;
  }
  template <class T>
  static int32_t GetArrayLengthSize(const std::vector<T>& collection) {
    return GetArrayLengthSize(ClampCount(collection.size()));
  }
  // By string, counted in UTF-16 code units: no string or an empty one takes 1.
  static int32_t GetArrayLengthSize(const std::string* str) {
    return str ? GetArrayLengthSize(ClampCount(Shared::Utf16::Length(*str))) : BYTE_LENGTH;
  }
  static int32_t GetArrayLengthSize(const std::optional<std::string>& str) {
    return GetArrayLengthSize(str ? &*str : nullptr);
  }

  // A container size as a signed 32-bit count (saturating).
  static constexpr int32_t ClampCount(size_t size) {
    return size > size_t(INT32_MAX) ? INT32_MAX : int32_t(size);
  }
};

// The same prefix through the element contract (Add by reference), so that it
// works unchanged on writers and readers. It always takes the compact form,
// also on back ends that pack primitives.
class SerializerExtensions {
 public:
  template <class E>
  static bool WriteArraySize(E& serializer, int32_t size) {
    if (size < -1) size = -1;
    if (size > Helper::MaxArrayLength) {
      uint8_t zero = 0;
      serializer.Add(zero);
      return false;
    }
    const uint32_t n = uint32_t(size + 1);
    switch (Helper::GetArrayLengthSize(size)) {
      case Helper::BYTE_LENGTH: {
        uint8_t b = uint8_t(n);
        serializer.Add(b);
        break;
      }
      case Helper::SHORT_LENGTH: {
        int16_t s = int16_t(uint16_t((n & 0x7F) | 0x80 | (((n >> 7) & 0x7F) << 8)));
        serializer.Add(s);
        break;
      }
      default: {
        int32_t i = int32_t((n & 0x7F) | 0x80 | ((((n >> 7) & 0x7F) | 0x80) << 8) | ((n >> 14) << 16));
        serializer.Add(i);
        break;
      }
    }
    return true;
  }

  template <class E>
  static int32_t ReadArraySize(E& serializer) {
    uint8_t a = 0;
    serializer.Add(a);
    if (a < 0x80) return int32_t(a) - 1;
    uint8_t b = 0;
    serializer.Add(b);
    uint32_t v = (uint32_t(a) & 0x7F) | (uint32_t(b) << 7);
    if (b < 0x80) return int32_t(v) - 1;
    uint16_t h = 0;
    serializer.Add(h);
    v = (v & 0x3FFF) | (uint32_t(h) << 14);
    return int32_t(v) - 1;
  }

  // An array of any element type the serializer has an Add for (char,
  // signed byte, unsigned 64-bit and double arrays have no operation of
  // their own). An absent array is the null prefix; on reading, a null
  // prefix gives an empty vector. The elements are appended as they are read,
  // so a count larger than the input runs out of input before it can
  // allocate for the whole count.
  template <class E, class T>
  static void AddArray(E& serializer, std::vector<T>& v) {
    bool present = true;
    AddArrayImpl(serializer, v, present);
  }
  template <class E, class T>
  static void AddArray(E& serializer, std::optional<std::vector<T>>& v) {
    bool present = v.has_value();
    std::vector<T> scratch;
    std::vector<T>& target = v ? *v : scratch;
    AddArrayImpl(serializer, target, present);
    if (!present) v.reset();
    else if (!v) v = std::move(scratch);
  }

 private:
  template <class E, class T>
  static void AddArrayImpl(E& serializer, std::vector<T>& v, bool& present) {
    if (serializer.isReader()) {
      const int32_t count = ReadArraySize(serializer);
      v.clear();
      if (count < 0) {
        present = false;
        return;
      }
      present = true;
      v.reserve(ReserveAhead(count, sizeof(T)));
      for (int32_t i = 0; i < count; ++i) {
        T element{};
        serializer.Add(element);
        v.push_back(element);
      }
      return;
    }
    const int32_t size = present ? Helper::ClampCount(v.size()) : -1;
    if (size > Helper::MaxArrayLength) {
      // A model writer logs and counts the failure itself, so that the
      // enclosing model fails instead of reporting success over a gap.
      if constexpr (std::is_base_of_v<IBinarySerializer, E>) {
        serializer.WriteCollectionCount(size);
      } else {
        Shared::Log::e("Can't serialize data - array is too long ({0} elements)", size);
      }
      return;
    }
    WriteArraySize(serializer, size);
    if (!present) return;
    for (size_t i = 0; i < v.size(); ++i) {
      T element = v[i];
      serializer.Add(element);
    }
  }
};

}  // namespace Serializer::BinarySerializer
