#pragma once

// The serializer's writer back end over the element memory buffer: each
// primitive becomes one typed element pushed at the tail, and length
// prefixes are one plain 32-bit element (CanPackPrimitives), so a model
// written here is read back only through BufferReader. The writer owns one
// reference of the holder it writes into.
//
// Byte arrays are pushed as Array elements over the caller's array without
// a copy: the array must stay alive and unchanged while the buffer is in
// use (the transports send it before the model goes away). A writer that
// copies arrays (SetCopiesArrays) pushes the same element over a copy
// instead, for buffers that go out after the arrays written into them are
// gone. A raw block without an array is always copied into the buffer,
// which keeps the copy until it is cleared, and pushed as the same plain
// Array element.

#include <cstdint>
#include <vector>

#include "core/buffer/MemoryBuffer.h"
#include "core/serialization/IBinaryWriter.h"

namespace Shared::Buffer {

class BufferWriter final : public Serializer::BinarySerializer::IManagedWriter {
 public:
  BufferWriter() = default;
  // Takes over the caller's reference of `buffer` (null allowed).
  explicit BufferWriter(IMemoryBufferHolder* buffer) { SetBuffer(buffer); }
  BufferWriter(BufferWriter&& other) noexcept;
  BufferWriter& operator=(BufferWriter&& other) noexcept;
  BufferWriter(const BufferWriter&) = delete;
  BufferWriter& operator=(const BufferWriter&) = delete;
  // Gives up the holder's reference (the buffer is not emptied: others may
  // hold it too).
  ~BufferWriter() override;

  // Empties the buffer written so far and releases its holder, then takes
  // over the caller's reference of `buffer` (null: the writer is left
  // without a buffer).
  void SetBuffer(IMemoryBufferHolder* buffer);
  // Hands the holder out with its reference; the writer is left without a
  // buffer.
  IMemoryBufferHolder* ExtractBuffer();
  // The buffer written into, or null.
  IMemoryBuffer* Buffer() const { return mBuffer; }

  // Elements in the buffer (0 without one).
  int32_t Count() const { return mBuffer != nullptr ? mBuffer->Count() : 0; }
  // The byte size of the buffer's encoding (0 without one).
  int32_t ByteSize() const override { return mBuffer != nullptr ? mBuffer->Size() : 0; }
  void Clear() override {
    if (mBuffer != nullptr) mBuffer->Clear();
  }
  // The buffer's byte form into `dst` from `offset`; ArgumentException when
  // it does not fit there.
  void WriteTo(std::vector<uint8_t>& dst, int32_t offset) const override;

  void AddByte(uint8_t v) override {
    if (mFast) mFast->PushByte(v, false);
    else Target().PushByte(v, false);
  }
  void AddSByte(int8_t v) override { AddByte(static_cast<uint8_t>(v)); }
  void AddBoolean(bool v) override {
    if (mFast) mFast->PushBoolean(v, false);
    else Target().PushBoolean(v, false);
  }
  void AddChar(char16_t v) override { AddUInt16(static_cast<uint16_t>(v)); }
  // Minus one travels as the all-ones 16-bit pattern.
  void AddInt16(int16_t v) override { AddUInt16(static_cast<uint16_t>(v)); }
  void AddUInt16(uint16_t v) override {
    if (mFast) mFast->PushUInt16(v, false);
    else Target().PushUInt16(v, false);
  }
  void AddInt32(int32_t v) override {
    if (mFast) mFast->PushInt32(v, false);
    else Target().PushInt32(v, false);
  }
  void AddUInt32(uint32_t v) override { AddInt32(static_cast<int32_t>(v)); }
  void AddInt64(int64_t v) override {
    if (mFast) mFast->PushInt64(v, false);
    else Target().PushInt64(v, false);
  }
  void AddUInt64(uint64_t v) override { AddInt64(static_cast<int64_t>(v)); }
  void AddSingle(float v) override {
    if (mFast) mFast->PushSingle(v, false);
    else Target().PushSingle(v, false);
  }
  void AddDouble(double v) override {
    if (mFast) mFast->PushDouble(v, false);
    else Target().PushDouble(v, false);
  }
  // Whether byte arrays are copied in rather than viewed; kept across
  // SetBuffer and ExtractBuffer, off by default. The bytes written are the
  // same either way.
  void SetCopiesArrays(bool copies) { mCopiesArrays = copies; }
  bool CopiesArrays() const { return mCopiesArrays; }

  // One Array element over the whole array, no copy unless the writer
  // copies arrays.
  void AddBytes(const std::vector<uint8_t>& bytes) override;
  // One Array element over `count` bytes from `from`, no copy unless the
  // writer copies arrays; a range outside `bytes` raises
  // ArgumentOutOfRangeException and pushes nothing.
  void AddBytes(const std::vector<uint8_t>& bytes, int32_t from, int32_t count) override;
  // One Array element over a copy of the block that the buffer keeps until
  // it is cleared.
  void AddBytes(const uint8_t* bytes, int32_t count) override;
  // A nested buffer element; takes over the caller's reference.
  void AddBuffer(IMemoryBufferHolder* buffer);

  bool CanPackPrimitives() const override { return true; }

 private:
  // The buffer, or InvalidOperationException without one.
  IMemoryBuffer& Target() const;

  IMemoryBufferHolder* mBufferHolder = nullptr;
  IMemoryBuffer* mBuffer = nullptr;
  // mBuffer when it is one of ours: its pushes are direct calls.
  MemoryBuffer* mFast = nullptr;
  bool mCopiesArrays = false;
};

}  // namespace Shared::Buffer
