#pragma once

// Fixed inline storage for the members of tagged unions: byte blocks of whole
// 64-bit words and an inline array of six elements. None of them holds
// anything outside itself, so they copy by value and embed in pooled event
// records.
//
// Length marker (block byte 0, or Array6::mCount): 0 is null, m > 0 is the
// length m - 1, capped at the capacity. A zero-filled value is null. Data
// byte i of a block is block byte i + 1, that is byte (i + 1) mod 8 of word
// (i + 1) div 8, each word little-endian.

#include <concepts>
#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

#include "core/Exceptions.h"
#include "serializer/binary/IBinarySerializer.h"

namespace Shared::Union {

// What the fixed inline arrays share: a fixed capacity, a length that may be
// null (-1), checked element access and appending.
template <class TArray, class T>
concept IArray = requires(TArray& a, const TArray& c, int32_t i, T x) {
  { TArray::Capacity() } -> std::same_as<int32_t>;
  { c.Length() } -> std::same_as<int32_t>;
  a.SetLength(i);
  { c.IsNull() } -> std::same_as<bool>;
  a.SetNull();
  { c.Item(i) } -> std::convertible_to<T>;
  a.SetItem(i, x);
  { a.Add(x) } -> std::same_as<bool>;
};

namespace Detail {
[[noreturn]] void ThrowLengthOutOfRange();
[[noreturn]] void ThrowIndexOutOfRange();
// The length a marker stands for.
constexpr int32_t LengthOfMarker(uint8_t marker, int32_t capacity) {
  if (marker == 0) return -1;
  const int32_t length = int32_t(marker) - 1;
  return length > capacity ? capacity : length;
}
}  // namespace Detail

// One 64-bit word seen as eight bytes, byte 0 the lowest. The index is taken
// modulo 8 and never fails.
struct BytesBuffer {
  uint64_t mBytes = 0;

  constexpr uint8_t Item(int32_t id) const { return uint8_t(mBytes >> Shift(id)); }
  constexpr void SetItem(int32_t id, uint8_t value) {
    const uint32_t shift = Shift(id);
    mBytes = (mBytes & ~(uint64_t(0xFF) << shift)) | (uint64_t(value) << shift);
  }
  constexpr uint8_t operator[](int32_t id) const { return Item(id); }

  // One unsigned 64-bit value.
  bool Serialize(Serializer::IBinarySerializer& dst) {
    dst.Add(mBytes);
    return true;
  }

  constexpr bool operator==(const BytesBuffer&) const = default;

 private:
  static constexpr uint32_t Shift(int32_t id) { return 8u * (uint32_t(id) % 8u); }
};

namespace Detail {

// The operations of a byte block of TWords words; TBlock names its words
// mBytes0, mBytes1, ... and reaches word k through its static Word().
template <class TBlock, int32_t TWords>
class ByteBlock {
 public:
  static constexpr int32_t Words = TWords;
  static constexpr int32_t Capacity() { return TWords * 8 - 1; }

  int32_t Length() const { return LengthOfMarker(Marker(), Capacity()); }
  // -1 stores the null marker; the data bytes stay as they were.
  void SetLength(int32_t value) {
    if (value > Capacity() || value < -1) ThrowLengthOutOfRange();
    Word(0).SetItem(0, uint8_t(value + 1));
  }
  bool IsNull() const { return Marker() == 0; }
  void SetNull() { Word(0).SetItem(0, 0); }

  uint8_t Item(int32_t id) const {
    CheckIndex(id);
    return WordAt(id).Item(id + 1);
  }
  void SetItem(int32_t id, uint8_t value) {
    CheckIndex(id);
    WordAt(id).SetItem(id + 1, value);
  }
  uint8_t operator[](int32_t id) const { return Item(id); }

  // False, with nothing changed, when the block is full.
  bool Add(uint8_t value) {
    const int32_t length = Length();
    if (length == Capacity()) return false;
    const int32_t id = length < 0 ? 0 : length;
    SetLength(id + 1);
    WordAt(id).SetItem(id + 1, value);
    return true;
  }

  // Word 0, then as many further words as the length (read from word 0 as
  // it now is) reaches into: the first 8, 16, ... bytes of the block.
  bool Serialize(Serializer::IBinarySerializer& dst) {
    dst.Add(Word(0).mBytes);
    const int32_t length = Length();
    for (int32_t k = 1; k < TWords && length >= 8 * k; ++k) dst.Add(Word(k).mBytes);
    return true;
  }

  // The byte count of the serialised form for the current length.
  int32_t SerializedSize() const {
    const int32_t length = Length();
    return 8 * (length < 8 ? 1 : length / 8 + 1);
  }

 private:
  uint8_t Marker() const { return uint8_t(Word(0).mBytes); }
  void CheckIndex(int32_t id) const {
    if (id < 0 || id >= Length()) ThrowIndexOutOfRange();
  }
  const BytesBuffer& Word(int32_t k) const { return TBlock::Word(static_cast<const TBlock&>(*this), k); }
  BytesBuffer& Word(int32_t k) {
    return const_cast<BytesBuffer&>(TBlock::Word(static_cast<const TBlock&>(*this), k));
  }
  const BytesBuffer& WordAt(int32_t id) const { return Word((id + 1) / 8); }
  BytesBuffer& WordAt(int32_t id) { return Word((id + 1) / 8); }
};

}  // namespace Detail

// 24 bytes: a marker and up to 23 data bytes.
struct Bytes23 : Detail::ByteBlock<Bytes23, 3> {
  BytesBuffer mBytes0;
  BytesBuffer mBytes1;
  BytesBuffer mBytes2;

  static const BytesBuffer& Word(const Bytes23& b, int32_t k) {
    static constexpr BytesBuffer Bytes23::* words[] = {&Bytes23::mBytes0, &Bytes23::mBytes1, &Bytes23::mBytes2};
    return b.*words[k];
  }
  bool operator==(const Bytes23& o) const {
    return mBytes0 == o.mBytes0 && mBytes1 == o.mBytes1 && mBytes2 == o.mBytes2;
  }
};

// 80 bytes: a marker and up to 79 data bytes.
struct Bytes71 : Detail::ByteBlock<Bytes71, 10> {
  BytesBuffer mBytes0;
  BytesBuffer mBytes1;
  BytesBuffer mBytes2;
  BytesBuffer mBytes3;
  BytesBuffer mBytes4;
  BytesBuffer mBytes5;
  BytesBuffer mBytes6;
  BytesBuffer mBytes7;
  BytesBuffer mBytes8;
  BytesBuffer mBytes9;

  static const BytesBuffer& Word(const Bytes71& b, int32_t k) {
    static constexpr BytesBuffer Bytes71::* words[] = {&Bytes71::mBytes0, &Bytes71::mBytes1, &Bytes71::mBytes2,
                                                       &Bytes71::mBytes3, &Bytes71::mBytes4, &Bytes71::mBytes5,
                                                       &Bytes71::mBytes6, &Bytes71::mBytes7, &Bytes71::mBytes8,
                                                       &Bytes71::mBytes9};
    return b.*words[k];
  }
  bool operator==(const Bytes71& o) const {
    for (int32_t k = 0; k < Words; ++k) {
      if (!(Word(*this, k) == Word(o, k))) return false;
    }
    return true;
  }
};

static_assert(sizeof(Bytes23) == 24 && sizeof(Bytes71) == 80, "blocks are their words and nothing else");
static_assert(std::is_trivially_copyable_v<Bytes23> && std::is_trivially_copyable_v<Bytes71>);

// Up to six elements inline. It has no serialised form of its own: the
// record that owns it writes its length and elements.
template <class T>
struct Array6 {
  T mBytes0{};
  T mBytes1{};
  T mBytes2{};
  T mBytes3{};
  T mBytes4{};
  T mBytes5{};
  uint8_t mCount = 0;

  static constexpr int32_t Capacity() { return 6; }

  int32_t Length() const { return Detail::LengthOfMarker(mCount, Capacity()); }
  void SetLength(int32_t value) {
    if (value > Capacity() || value < -1) Detail::ThrowLengthOutOfRange();
    mCount = uint8_t(value + 1);
  }
  bool IsNull() const { return mCount == 0; }
  void SetNull() { mCount = 0; }

  const T& Item(int32_t id) const {
    CheckIndex(id);
    return Element(id);
  }
  void SetItem(int32_t id, const T& value) {
    CheckIndex(id);
    Element(id) = value;
  }
  const T& operator[](int32_t id) const { return Item(id); }

  bool Add(const T& value) {
    const int32_t length = Length();
    if (length == Capacity()) return false;
    const int32_t id = length < 0 ? 0 : length;
    mCount = uint8_t(id + 2);
    Element(id) = value;
    return true;
  }

  bool operator==(const Array6&) const = default;

 private:
  void CheckIndex(int32_t id) const {
    if (id < 0 || id >= Length()) Detail::ThrowIndexOutOfRange();
  }
  T& Element(int32_t id) { return const_cast<T&>(static_cast<const Array6&>(*this).Element(id)); }
  const T& Element(int32_t id) const {
    static constexpr T Array6::* elements[] = {&Array6::mBytes0, &Array6::mBytes1, &Array6::mBytes2,
                                               &Array6::mBytes3, &Array6::mBytes4, &Array6::mBytes5};
    return this->*elements[id];
  }
};

// Copies between fixed arrays and plain element arrays.
struct Array {
  // A new array holding data[startPos .. startPos + count - 1]. Null when
  // data is absent or count exceeds the capacity (no error); a range outside
  // data raises Shared::IndexOutOfRangeException.
  template <class TArray, class TElement>
    requires IArray<TArray, TElement>
  static TArray CopyOf(std::span<const TElement> data, bool present, int32_t startPos, int32_t count) {
    TArray result{};
    if (!present || count > TArray::Capacity()) return result;
    if (count > 0 && (startPos < 0 || int64_t(startPos) + count > int64_t(data.size()))) Detail::ThrowIndexOutOfRange();
    result.SetLength(count);
    for (int32_t i = 0; i < count; ++i) result.SetItem(i, data[size_t(startPos + i)]);
    return result;
  }
  template <class TArray, class TElement>
    requires IArray<TArray, TElement>
  static TArray CopyOf(const std::vector<TElement>* data, int32_t startPos, int32_t count) {
    return data ? CopyOf<TArray, TElement>(std::span<const TElement>(*data), true, startPos, count)
                : CopyOf<TArray, TElement>(std::span<const TElement>(), false, startPos, count);
  }

  // Copies the Length elements of `bytes` to data[0 ..]; a null array copies
  // nothing. No data: Shared::ArgumentNullException "data"; too short a data:
  // Shared::IndexOutOfRangeException.
  template <class TArray, class TElement>
    requires IArray<TArray, TElement>
  static void CopyTo(const TArray& bytes, std::span<TElement> data, bool present = true) {
    if (!present) throw Shared::ArgumentNullException("data");
    const int32_t length = bytes.Length();
    if (length > 0 && data.size() < size_t(length)) Detail::ThrowIndexOutOfRange();
    for (int32_t i = 0; i < length; ++i) data[size_t(i)] = bytes.Item(i);
  }
  template <class TArray, class TElement>
    requires IArray<TArray, TElement>
  static void CopyTo(const TArray& bytes, std::vector<TElement>* data) {
    if (!data) throw Shared::ArgumentNullException("data");
    CopyTo<TArray, TElement>(bytes, std::span<TElement>(*data));
  }
};

static_assert(IArray<Bytes23, uint8_t> && IArray<Bytes71, uint8_t> && IArray<Array6<int32_t>, int32_t>);

}  // namespace Shared::Union
