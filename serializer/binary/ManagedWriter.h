#pragma once

// The growable byte back end: a buffer from the allocator and a write
// position. The buffer starts at 128 bytes and doubles, so every capacity is
// 128 * 2^k; it is never filled to its last byte and never shrinks.

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/serialization/Allocators.h"
#include "serializer/binary/EndianIndependentSerializer.h"
#include "core/serialization/IBinaryWriter.h"
#include "core/Exceptions.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Serializer::BinarySerializer {

template <class TAllocator>
class ManagedWriter final : public IManagedWriter {
  static_assert(std::is_base_of_v<IAllocator, TAllocator>, "TAllocator implements IAllocator");

 public:
  static constexpr int32_t InitialCapacity = 128;
  // The buffer never reaches 2^30 bytes: offsets stay signed 32-bit.
  static constexpr int32_t MaxCapacity = 1 << 30;

  static ManagedWriter Construct(TAllocator allocator = TAllocator()) {
    ManagedWriter writer;
    writer.Init(std::move(allocator), InitialCapacity);
    return writer;
  }

  // A writer is copied by nobody: two copies would write one buffer.
  ManagedWriter(ManagedWriter&& other) noexcept
      : mAllocator(std::move(other.mAllocator)),
        mBuffer(std::move(other.mBuffer)),
        mCapacity(other.mCapacity),
        mBufferPos(other.mBufferPos) {
    other.mCapacity = 0;
    other.mBufferPos = 0;
  }
  ManagedWriter& operator=(ManagedWriter&& other) noexcept {
    if (this != &other) {
      mAllocator = std::move(other.mAllocator);
      mBuffer = std::move(other.mBuffer);
      mCapacity = other.mCapacity;
      mBufferPos = other.mBufferPos;
      other.mCapacity = 0;
      other.mBufferPos = 0;
    }
    return *this;
  }
  ManagedWriter(const ManagedWriter&) = delete;
  ManagedWriter& operator=(const ManagedWriter&) = delete;

  int32_t ByteSize() const override { return mBufferPos; }
  int32_t Capacity() const { return mCapacity; }
  void Clear() override { mBufferPos = 0; }

  void WriteTo(std::vector<uint8_t>& dst, int32_t offset) const override {
    if (offset < 0 || int64_t(dst.size()) < int64_t(offset) + mBufferPos)
      throw Shared::ArgumentException("Destination array was not long enough.");
    if (mBufferPos > 0) std::memcpy(dst.data() + offset, mBuffer.data(), size_t(mBufferPos));
  }

  // The writer's own buffer (at least Capacity() long; the first `outSize`
  // bytes are meaningful) until the next write that grows it.
  const std::vector<uint8_t>& ShowByteDataUnsafe(int32_t& outSize) const {
    outSize = mBufferPos;
    return mBuffer;
  }
  // The same buffer, for owners that lend it out as a view (the view is
  // only read).
  std::vector<uint8_t>& BufferUnsafe() { return mBuffer; }
  // The written bytes as a new array.
  std::vector<uint8_t> ToArray() const { return std::vector<uint8_t>(mBuffer.data(), mBuffer.data() + mBufferPos); }

  void AddByte(uint8_t v) override {
    Extend(1);
    mBuffer[size_t(mBufferPos++)] = v;
  }
  void AddSByte(int8_t v) override { AddByte(uint8_t(v)); }
  void AddBoolean(bool v) override { AddByte(v ? 1 : 0); }
  void AddChar(char16_t v) override { Put(v); }
  void AddInt16(int16_t v) override { Put(v); }
  void AddUInt16(uint16_t v) override { Put(int16_t(v)); }
  void AddInt32(int32_t v) override { Put(v); }
  void AddUInt32(uint32_t v) override { Put(int32_t(v)); }
  void AddInt64(int64_t v) override { Put(v); }
  void AddUInt64(uint64_t v) override { Put(int64_t(v)); }
  void AddSingle(float v) override { Put(v); }
  void AddDouble(double v) override { Put(v); }

  void AddBytes(const std::vector<uint8_t>& bytes) override {
    AddBytes(bytes.data(), int32_t(bytes.size() > size_t(INT32_MAX) ? INT32_MAX : bytes.size()));
  }
  void AddBytes(const std::vector<uint8_t>& bytes, int32_t from, int32_t count) override {
    if (from < 0 || count < 0 || int64_t(from) + count > int64_t(bytes.size()))
      throw Shared::ArgumentOutOfRangeException("count");
    AddBytes(bytes.data() + from, count);
  }
  void AddBytes(const uint8_t* bytes, int32_t count) override {
    if (count <= 0) return;
    Extend(count);
    std::memcpy(mBuffer.data() + mBufferPos, bytes, size_t(count));
    mBufferPos += count;
  }

  // ASCII text as its UTF-16 code units, in one step.
  void AddAsciiAsChars(const char* text, int32_t count) {
    if (count <= 0) return;
    Extend(count * 2);
    uint8_t* out = mBuffer.data() + mBufferPos;
    int32_t i = 0;
#if defined(__SSE2__)
    // Sixteen characters at a time, each widened by a zero high byte.
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= count; i += 16) {
      const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), _mm_unpacklo_epi8(chars, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i + 16), _mm_unpackhi_epi8(chars, zero));
    }
#endif
    for (; i < count; ++i) {
      out[2 * i] = static_cast<uint8_t>(text[i]);
      out[2 * i + 1] = 0;
    }
    mBufferPos += count * 2;
  }

  bool CanPackPrimitives() const override { return false; }

 private:
  ManagedWriter() = default;

  void Init(TAllocator allocator, int32_t capacity) {
    mAllocator = std::move(allocator);
    mCapacity = capacity;
    mBuffer = mAllocator.Allocate(capacity);
    mBufferPos = 0;
  }

  template <class T>
  void Put(T v) {
    Extend(int32_t(sizeof(T)));
    Wire::Put(mBuffer.data() + mBufferPos, v);
    mBufferPos += int32_t(sizeof(T));
  }

  void Extend(int32_t count) {
    if (int64_t(mBufferPos) + count < mCapacity) return;
    Grow(count);
  }

  void Grow(int32_t count) {
    const int64_t required = int64_t(mBufferPos) + count;
    if (required >= MaxCapacity) throw std::length_error("Can't serialize data - writer buffer would exceed 2^30 bytes");
    int64_t capacity = mCapacity > 0 ? mCapacity : InitialCapacity;
    do {
      capacity *= 2;
    } while (required >= capacity);
    mCapacity = int32_t(capacity);
    mBuffer = mAllocator.Reallocate(std::move(mBuffer), mCapacity);
  }

  TAllocator mAllocator;
  std::vector<uint8_t> mBuffer;
  int32_t mCapacity = 0;
  int32_t mBufferPos = 0;
};

}  // namespace Serializer::BinarySerializer
