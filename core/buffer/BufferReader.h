#pragma once

// The serializer's reader back end over the element memory buffer: each
// read pops one element from the head and accepts it by its kind alone, and
// length prefixes are one 32-bit element (CanPackPrimitives). An element of
// another kind (or none) is consumed, releases what it held, and raises
// InvalidOperationException "Wrong element '{0}' type" with its text. The
// reader holds no reference: the caller keeps the buffer alive while it
// reads.
//
// Counts announced by the input are checked against the elements left
// before anything is allocated for them; a byte array's count must match the
// array element that follows.

#include <cstdint>
#include <vector>

#include "core/buffer/MemoryBuffer.h"
#include "core/serialization/IBinaryReader.h"

namespace Shared::Buffer {

class BufferReader final : public Serializer::BinarySerializer::IManagedReader {
 public:
  BufferReader() = default;
  explicit BufferReader(IMemoryBuffer* buffer) { SetBuffer(buffer); }

  // Attaches `buffer` (null detaches); adds no reference.
  void SetBuffer(IMemoryBuffer* buffer) {
    mBuffer = buffer;
    mFast = MemoryBuffer::TryCast(buffer);
  }
  IMemoryBuffer* Buffer() const { return mBuffer; }

  // The byte size of what is left.
  int32_t BufferSize() const { return mBuffer != nullptr ? mBuffer->Size() : 0; }
  // Elements left.
  int32_t Count() const { return mBuffer != nullptr ? mBuffer->Count() : 0; }
  bool IsEndOfBuffer() const override { return Count() == 0; }
  // Every value is at least one element, whatever its width.
  bool CanRead(int64_t count, int32_t) const override { return count >= 0 && count <= Count(); }
  // The next element is a byte array of exactly `count` bytes.
  bool CanReadBytes(int32_t count) const override;

  // Pops `count` elements (or all that are left), releasing what they held.
  void SkipElements(int32_t count);

  uint8_t ReadByte() override;
  int8_t ReadSByte() override { return static_cast<int8_t>(ReadByte()); }
  // A Bool element with parameter 0 or 1.
  bool ReadBoolean() override;
  char16_t ReadChar() override { return static_cast<char16_t>(ReadUInt16()); }
  int16_t ReadInt16() override { return static_cast<int16_t>(ReadUInt16()); }
  uint16_t ReadUInt16() override;
  int32_t ReadInt32() override;
  uint32_t ReadUInt32() override { return static_cast<uint32_t>(ReadInt32()); }
  int64_t ReadInt64() override;
  uint64_t ReadUInt64() override { return static_cast<uint64_t>(ReadInt64()); }
  float ReadSingle() override;
  double ReadDouble() override;
  // Copies the next array element's bytes to the start of `outData`; bytes
  // beyond them stay. "Failed to read array element" when the element has
  // no bytes or `outData` is shorter.
  void ReadBytes(std::vector<uint8_t>& outData) override;
  void ReadBytes(uint8_t* outData, int32_t count) override;
  // The next element's nested buffer; the caller owns its reference.
  IMemoryBufferHolder* ReadBuffer();

  bool CanPackPrimitives() const override { return true; }

 private:
  BufferElement Pop() {
    if (mFast != nullptr) return mFast->PopFirst();
    if (mBuffer != nullptr) return mBuffer->PopFirst();
    return BufferElement();
  }
  // Releases what the element held and raises "Wrong element '{0}' type".
  [[noreturn]] static void ThrowWrongElement(BufferElement& element);
  [[noreturn]] static void ThrowFailedArray();
  // The next element's value when it is of `type`; otherwise raises.
  template <class T>
  T ReadScalar(BufferElementType type, bool (BufferElement::*as)(T&)) {
    BufferElement element = Pop();
    T value = 0;
    if (element.Type() != type) ThrowWrongElement(element);
    (element.*as)(value);
    return value;
  }
  // The bytes of an array element (Array or counted AbstractArray) into
  // `out`, at most `capacity`; false when they do not fit or there are none.
  static bool CopyArray(BufferElement& element, uint8_t* out, int64_t capacity);

  IMemoryBuffer* mBuffer = nullptr;
  MemoryBuffer* mFast = nullptr;
};

}  // namespace Shared::Buffer
