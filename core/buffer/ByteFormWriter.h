#pragma once

// A message that is only written, encoded straight into the array it is
// sent from: each value's bytes are written once, where they go, in the
// element memory buffer's byte form (MemoryBuffer.h), so what a buffer reads
// back from them is what the same pushes into a buffer would hold. No pool
// buffer, no element per value, no copy of a nested record: a nested buffer
// is begun with its length slot reserved, its values are written in place
// after it, and the slot is filled when it ends.
//
// Values go in the order they travel: headers first (a header whose value
// comes later takes a slot of its encoded size, filled by FillInt32). An
// array's bytes are copied in at once, so the caller's array may change
// after the push.

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/buffer/BufferElement.h"
#include "core/bytes/ByteArraySegment.h"

namespace Shared::Buffer {

// The counting form (kCounts) also counts the elements written outside any
// nested buffer, for a buffer that keeps its element count
// (MemoryBuffer::AppendDirect); the plain form spends nothing on it.
template <bool kCounts>
class BasicByteFormWriter {
 public:
  // Writes into `out` from `from` on; bytes before it are kept, the rest is
  // replaced. `out` holds the written bytes once Finish has run.
  explicit BasicByteFormWriter(std::vector<uint8_t>& out, size_t from = 0) : mOut(out), mPos(from) {
    if (mOut.size() < mPos) mOut.resize(mPos);
  }
  BasicByteFormWriter(const BasicByteFormWriter&) = delete;
  BasicByteFormWriter& operator=(const BasicByteFormWriter&) = delete;

  void PushBoolean(bool value) { Scalar(BufferElement(value)); }
  void PushByte(uint8_t value) { Scalar(BufferElement(value)); }
  void PushUInt16(uint16_t value) { Scalar(BufferElement(value)); }
  void PushInt32(int32_t value) { Scalar(BufferElement(value)); }
  void PushInt64(int64_t value) { Scalar(BufferElement(value)); }
  void PushSingle(float value) { Scalar(BufferElement(value)); }
  void PushDouble(double value) { Scalar(BufferElement(value)); }

  // An Array element of `count` bytes, copied in.
  void PushArray(const uint8_t* bytes, uint32_t count) { Block(BufferElementType::Array, bytes, count); }
  // The AbstractArray element (a counted array's) of `count` bytes, copied
  // in: the bytes a buffer writes for a counted array of them.
  void PushAbstractArray(const uint8_t* bytes, uint32_t count) {
    Block(BufferElementType::AbstractArray, bytes, count);
  }
  // The same for a segment; one without an array is the array-less element
  // (its type byte alone), as a buffer writes it.
  void PushArray(const ByteArraySegment& bytes) {
    if (!bytes.IsValid()) {
      *Claim(1) = BufferElement::BuildTypeData(BufferElementType::Array, 0);
      Counted();
      return;
    }
    PushArray(bytes.Count() > 0 ? bytes.Array()->data() + bytes.Offset() : nullptr,
              static_cast<uint32_t>(bytes.Count()));
  }

  // A nested buffer: what is pushed until its End belongs to it.
  struct Nested {
    size_t mAt;
    int32_t mCount;  // the count with the nested buffer itself
  };
  Nested BeginBuffer() {
    const size_t at = mPos;
    Claim(4)[0] = BufferElement::BuildTypeData(BufferElementType::Buffer, 0);
    Counted();
    return Nested{at, mCount};
  }
  void EndBuffer(Nested nested) {
    // What went into the nested buffer is not counted at this level.
    if constexpr (kCounts) mCount = nested.mCount;
    const size_t length = mPos - nested.mAt - 4;
    if (length > static_cast<size_t>(BufferElement::MaxEncodedLength)) {
      mOk = false;
      return;
    }
    StoreLength(mOut.data() + nested.mAt + 1, static_cast<uint32_t>(length));
  }

  // A header slot for an Int32 whose value is known later: `bytes` is the
  // size its encoding will take (EncodedInt32Size of the value).
  struct Slot {
    size_t mAt;
    uint32_t mBytes;
  };
  Slot ReserveInt32(uint32_t bytes) {
    const size_t at = mPos;
    Claim(bytes);
    Counted();
    return Slot{at, bytes};
  }
  // False, leaving the writer failed, when the value's encoding is not of
  // the slot's size.
  bool FillInt32(Slot slot, int32_t value) {
    const BufferElement element(value);
    const uint32_t length = 1 + static_cast<uint32_t>(ElementDetail::PAYLOADS.mBytes[element.TypeData()]);
    if (length != slot.mBytes) return mOk = false;
    // Exactly its bytes: the values after the slot are written already.
    uint8_t* p = mOut.data() + slot.mAt;
    p[0] = element.TypeData();
    for (uint32_t i = 1; i < length; ++i) p[i] = static_cast<uint8_t>(element.IntValue() >> (8 * (i - 1)));
    return true;
  }
  static uint32_t EncodedInt32Size(int32_t value) {
    return 1 + static_cast<uint32_t>(ElementDetail::PAYLOADS.mBytes[BufferElement(value).TypeData()]);
  }

  // Where the next value goes (`from` plus the bytes written).
  size_t Position() const { return mPos; }
  // The counting form: elements written outside any nested buffer (one
  // for each nested buffer).
  int32_t Count() const { return mCount; }
  // False once something could not be encoded.
  bool Ok() const { return mOk; }
  // Trims `out` to what was written; false when something could not be
  // encoded (a length past the byte form's limit, a slot's size).
  bool Finish() {
    mOut.resize(mPos);
    return mOk;
  }

 private:
  // Past the claimed bytes at least this many stay writable, so that a
  // scalar is stored as a whole word.
  static constexpr size_t Slack = 9;

  [[gnu::always_inline]] void Scalar(const BufferElement& element) {
    const uint8_t type = element.TypeData();
    const uint32_t length = 1 + static_cast<uint32_t>(ElementDetail::PAYLOADS.mBytes[type]);
    StoreScalar(Claim(length), type, element.IntValue(), length);
    Counted();
  }
  void Counted() {
    if constexpr (kCounts) ++mCount;
  }
  void Block(BufferElementType kind, const uint8_t* bytes, uint32_t count) {
    if (count > static_cast<uint32_t>(BufferElement::MaxEncodedLength)) {
      mOk = false;
      return;
    }
    const uint32_t header = count < 14 ? 1 : 4;
    uint8_t* p = Claim(header + count);
    p[0] = BufferElement::BuildTypeData(kind, count < 14 ? static_cast<int32_t>(count) + 1 : 15);
    if (header == 4) StoreLength(p + 1, count);
    if (count > 0) std::memcpy(p + header, bytes, count);
    Counted();
  }
  // `length` bytes at the end, with the slack after them.
  [[gnu::always_inline]] uint8_t* Claim(size_t length) {
    if (mOut.size() - mPos < length + Slack) [[unlikely]] Grow(length);
    uint8_t* p = mOut.data() + mPos;
    mPos += length;
    return p;
  }
  [[gnu::noinline]] void Grow(size_t length) {
    const size_t need = mPos + length + Slack;
    size_t size = mOut.size() * 2;
    if (size < 64) size = 64;
    if (size < need) size = need;
    mOut.resize(size);
  }
  // Stores a scalar's type byte and payload; the slack after a claim takes
  // a whole word.
  static void StoreScalar(uint8_t* p, uint8_t type, uint64_t value, uint32_t length) {
    p[0] = type;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(p + 1, &value, 8);
    } else {
      for (uint32_t i = 1; i < length; ++i) p[i] = static_cast<uint8_t>(value >> (8 * (i - 1)));
    }
  }
  static void StoreLength(uint8_t* p, uint32_t length) {
    p[0] = static_cast<uint8_t>(length);
    p[1] = static_cast<uint8_t>(length >> 8);
    p[2] = static_cast<uint8_t>(length >> 16);
  }

  std::vector<uint8_t>& mOut;
  size_t mPos;
  int32_t mCount = 0;
  bool mOk = true;
};

using ByteFormWriter = BasicByteFormWriter<false>;
using CountingByteFormWriter = BasicByteFormWriter<true>;

}  // namespace Shared::Buffer
