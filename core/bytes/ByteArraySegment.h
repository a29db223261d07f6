#pragma once

// The vocabulary of byte data: byte ranges that test their bounds on every
// copy (IByteArray and its low-level and reference-counted forms), the plain
// range value ByteArraySegment, the shared empty and void arrays and the
// forwarding reference-counted wrapper. A plain byte array is a
// std::vector<uint8_t>; "the same array" means the same vector object.
//
// Nothing here throws for a bad range: copies answer false, clones nullopt,
// sub-ranges the invalid segment. Every range sum is computed in 64 bits, so
// a sum past the 32-bit range is simply out of range.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/refcount/RefCounting.h"

namespace Shared {

class IByteArray {
 public:
  virtual ~IByteArray() = default;
  // Meaningful only when IsValid.
  virtual int32_t Count() const = 0;
  virtual bool IsValid() const = 0;
  // Copies bytes srcOffset .. srcOffset + count - 1 into dst from dstOffset;
  // false, copying nothing, for an invalid object or any bad range.
  virtual bool CopyTo(std::vector<uint8_t>& dst, int32_t dstOffset, int32_t srcOffset, int32_t count) const = 0;
};

class ILowLevelByteArray : public virtual IByteArray {
 public:
  // The backing array (may be null) and where the bytes start in it.
  virtual std::vector<uint8_t>* Array() const = 0;
  virtual int32_t Offset() const = 0;
  virtual uint8_t Item(int32_t id) const = 0;
};

class IMultiRefByteArray : public virtual IByteArray, public virtual IMultiRef {};

class IMultiRefLowLevelByteArray : public virtual IMultiRefByteArray, public virtual ILowLevelByteArray {};

namespace ByteRange {
// Length of a backing array as a 64-bit count (0 for null).
inline int64_t LengthOf(const std::vector<uint8_t>* array) {
  return array != nullptr ? static_cast<int64_t>(array->size()) : 0;
}
// offset >= 0, count >= 0 and offset + count <= length, without overflow.
inline bool Fits(int64_t offset, int64_t count, int64_t length) {
  return offset >= 0 && count >= 0 && offset <= length && count <= length - offset;
}
}  // namespace ByteRange

// A plain view of a range of a byte array: a 16-byte value, copied freely.
// Not reference-counted: whoever made it keeps the array alive and
// unchanged while the view is in use. It has the operations of a counted
// low-level byte array (IsAlive is always true, AddRef and Release do
// nothing), so templates over byte arrays take it as it is; where one of
// the interfaces is needed, ByteArraySegmentRef shows it through them.
class ByteArraySegment {
 public:
  // The invalid segment (no array, 0, 0) that failing operations return.
  constexpr ByteArraySegment() = default;
  // The whole array.
  explicit ByteArraySegment(std::vector<uint8_t>& array)
      : mArray(&array), mOffset(0), mCount(static_cast<int32_t>(array.size())) {}
  // Stored unchanged; validity is tested when the segment is used.
  constexpr ByteArraySegment(std::vector<uint8_t>* array, int32_t offset, int32_t count)
      : mArray(array), mOffset(offset), mCount(count) {}
  // A view over an array the caller may only read: never CopyFrom into it.
  static ByteArraySegment OfConst(const std::vector<uint8_t>& array, int32_t offset, int32_t count) {
    return ByteArraySegment(const_cast<std::vector<uint8_t>*>(&array), offset, count);
  }
  static ByteArraySegment OfConst(const std::vector<uint8_t>& array) {
    return OfConst(array, 0, static_cast<int32_t>(array.size()));
  }

  // Stored values, unchecked.
  std::vector<uint8_t>* Array() const { return mArray; }
  int32_t Offset() const { return mOffset; }
  int32_t Count() const { return mCount; }

  bool IsValid() const { return mArray != nullptr && ByteRange::Fits(mOffset, mCount, ByteRange::LengthOf(mArray)); }

  // The byte at mOffset + id of the array; id is not compared with Count.
  // Throws std::out_of_range outside the backing array (logic_error
  // without one).
  uint8_t Item(int32_t id) const;
  uint8_t operator[](int32_t id) const { return Item(id); }

  // A copy of the bytes, or nullopt for an invalid segment.
  std::optional<std::vector<uint8_t>> Clone() const;
  // Drops up to `count` leading bytes (clamped to 0..Count).
  ByteArraySegment TrimLeft(int32_t count) const;
  // A count past the end is cut, an offset past the end refused.
  ByteArraySegment Sub(int32_t offset, int32_t count) const;

  // Identity of the array and the same offset; the count is not compared.
  bool Equals(const ByteArraySegment& other) const { return mArray == other.mArray && mOffset == other.mOffset; }
  friend bool operator==(const ByteArraySegment& a, const ByteArraySegment& b) { return a.Equals(b); }
  friend bool operator!=(const ByteArraySegment& a, const ByteArraySegment& b) { return !a.Equals(b); }
  // Combines the array's identity with the offset; the count is left out so
  // that equal segments hash alike.
  int32_t GetHashCode() const;

  bool EqualByContent(const ByteArraySegment& data) const;

  bool CopyTo(std::vector<uint8_t>& dst, int32_t offset) const { return CopyTo(dst, offset, 0, mCount); }
  bool CopyTo(std::vector<uint8_t>& dst, int32_t offset, int32_t srcOffset, int32_t count) const;
  // Copies count >= 1 bytes of src into the segment at dstPosition.
  bool CopyFrom(int32_t dstPosition, const std::vector<uint8_t>& src, int32_t srcOffset, int32_t count);

  // "[count]{b0, b1, ...}"; with trim t >= 1 at most t + 1 bytes and "... }".
  std::string ToString(int32_t trim) const;
  std::string ToString() const { return ToString(100); }

  bool IsAlive() const { return true; }
  void AddRef() {}
  void Release() {}

 private:
  std::vector<uint8_t>* mArray = nullptr;
  int32_t mOffset = 0;
  int32_t mCount = 0;
};

// A segment seen through the byte-array interfaces, for the span of a call
// that takes one (its array must outlive every use the callee makes).
class ByteArraySegmentRef final : public IMultiRefLowLevelByteArray {
 public:
  explicit ByteArraySegmentRef(const ByteArraySegment& segment) : mSegment(segment) {}

  const ByteArraySegment& Segment() const { return mSegment; }

  int32_t Count() const override { return mSegment.Count(); }
  bool IsValid() const override { return mSegment.IsValid(); }
  bool CopyTo(std::vector<uint8_t>& dst, int32_t dstOffset, int32_t srcOffset, int32_t count) const override {
    return mSegment.CopyTo(dst, dstOffset, srcOffset, count);
  }
  bool IsAlive() const override { return true; }
  void AddRef() override {}
  void Release() override {}
  std::vector<uint8_t>* Array() const override { return mSegment.Array(); }
  int32_t Offset() const override { return mSegment.Offset(); }
  uint8_t Item(int32_t id) const override { return mSegment.Item(id); }

 private:
  ByteArraySegment mSegment;
};

// A present array of no bytes.
class EmptyByteArray final : public IMultiRefLowLevelByteArray {
 public:
  static IMultiRefLowLevelByteArray* Instance();

  int32_t Count() const final { return 0; }
  bool IsValid() const final { return true; }
  bool CopyTo(std::vector<uint8_t>& dst, int32_t dstOffset, int32_t srcOffset, int32_t count) const final;
  bool IsAlive() const final { return true; }
  void AddRef() final {}
  void Release() final {}
  std::vector<uint8_t>* Array() const final { return &mArray; }
  int32_t Offset() const final { return 0; }
  // Always out of range.
  uint8_t Item(int32_t id) const final;

 private:
  EmptyByteArray() = default;
  mutable std::vector<uint8_t> mArray;
};

// The absence of bytes.
class VoidByteArray final : public IMultiRefLowLevelByteArray {
 public:
  static IMultiRefLowLevelByteArray* Instance();

  int32_t Count() const final { return 0; }
  bool IsValid() const final { return false; }
  bool CopyTo(std::vector<uint8_t>&, int32_t, int32_t, int32_t) const final { return false; }
  bool IsAlive() const final { return true; }
  void AddRef() final {}
  void Release() final {}
  std::vector<uint8_t>* Array() const final { return nullptr; }
  int32_t Offset() const final { return 0; }
  // Always out of range.
  uint8_t Item(int32_t id) const final;

 private:
  VoidByteArray() = default;
};

// A reference-counted wrapper over a whole array it holds one reference of;
// the last release gives that reference up.
template <class TArray>
class AbstractByteArraySegment : public MultiRefImpl, public virtual IMultiRefByteArray {
 public:
  // Takes over the caller's reference to `array`.
  explicit AbstractByteArraySegment(TArray* array) : MultiRefImpl(false), mArray(array) {}

  int32_t Count() const override { return mArray->Count(); }
  bool IsValid() const override { return mArray->IsValid(); }
  bool CopyTo(std::vector<uint8_t>& dst, int32_t dstOffset, int32_t srcOffset, int32_t count) const override {
    return mArray->CopyTo(dst, dstOffset, srcOffset, count);
  }

 protected:
  void OnReleased() override { mArray->Release(); }

  TArray* mArray;
};

// Plain operations on byte arrays; the ones that use the shared pools (Sub,
// ToLowLevelByteArray, EqualByContent) are defined with the pooled segments.
class Ext_IByteArray {
 public:
  // A copy of every byte, or nullopt for an invalid buffer.
  template <class T>
  static std::optional<std::vector<uint8_t>> ToRawArray(const T& buffer) {
    if (!buffer.IsValid()) return std::nullopt;
    const int32_t n = buffer.Count();
    std::vector<uint8_t> array(static_cast<size_t>(n > 0 ? n : 0));
    if (!CopyTo(buffer, array, 0, n)) return std::nullopt;
    return array;
  }

  // The first `count` bytes.
  template <class T>
  static bool CopyTo(const T& buffer, std::vector<uint8_t>& dst, int32_t dstOffset, int32_t count) {
    return buffer.CopyTo(dst, dstOffset, 0, count);
  }

  // Every byte, untrimmed; "{invalid}" for null or invalid.
  static std::string DbgToString(const IByteArray* array);
  static std::string DbgToString(const ByteArraySegment& array) {
    const ByteArraySegmentRef ref(array);
    return DbgToString(&ref);
  }

  // A new reference-counted view of `count` bytes from `offset`; a range
  // outside `buffer` gives an invalid view. An invalid buffer gives
  // VoidByteArray::Instance(). The caller releases the result once.
  static IMultiRefByteArray* Sub(IMultiRefByteArray* buffer, int32_t offset, int32_t count);
  static IMultiRefLowLevelByteArray* Sub(IMultiRefLowLevelByteArray* buffer, int32_t offset, int32_t count);
  // A new reference of `buffer` itself when it is low-level, else a pooled
  // copy of its bytes. The caller releases the result once.
  static IMultiRefLowLevelByteArray* ToLowLevelByteArray(IByteArray* buffer);
  // Both invalid: true; one invalid: false; else the same bytes.
  template <class T1, class T2>
  static bool EqualByContent(const T1& data1, const T2& data2) {
    return EqualByContentImpl(AsByteArray(data1), AsByteArray(data2));
  }

 private:
  static const IByteArray& AsByteArray(const IByteArray& array) { return array; }
  static ByteArraySegmentRef AsByteArray(const ByteArraySegment& array) { return ByteArraySegmentRef(array); }
  static bool EqualByContentImpl(const IByteArray& data1, const IByteArray& data2);
};

}  // namespace Shared
