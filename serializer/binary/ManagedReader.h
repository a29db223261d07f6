#pragma once

// The byte-array back end of the reader: a read window over bytes that the
// caller keeps alive. Every read is checked against the window's end, so a
// message never reads into whatever else the buffer holds behind it.

#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <string>
#include <vector>

#include "serializer/binary/EndianIndependentSerializer.h"
#include "core/serialization/IBinaryReader.h"

namespace Serializer::BinarySerializer {

class ManagedReader final : public IManagedReader {
 public:
  ManagedReader() = default;

  // Attaches `buffer` and reads from `startIndex` up to `length` (-1: up to
  // the end of the array). The start is clamped into [0, end].
  void Reset(const std::vector<uint8_t>& buffer, int32_t startIndex, int32_t length) {
    Reset(buffer.data(), int32_t(buffer.size() > size_t(INT32_MAX) ? INT32_MAX : buffer.size()), startIndex, length);
  }
  // The same over `dataLength` bytes at `data` (null: detached).
  void Reset(const uint8_t* data, int32_t dataLength, int32_t startIndex, int32_t length);
  // Moves the position inside the current window.
  void Reset(int32_t startIndex);
  // Detaches.
  void Reset();

  bool IsEndOfBuffer() const override { return mLength <= BufferPos(); }
  bool CanRead(int64_t count, int32_t width) const override {
    return count >= 0 && width >= 0 && count * width <= int64_t(mLength) - mBufferPos;
  }
  bool CanReadBytes(int32_t count) const override { return count >= 0 && count <= mLength - mBufferPos; }

  // One past the last readable byte.
  int32_t BufferSize() const { return mLength; }
  // The next byte to read; 0 without bytes.
  int32_t BufferPos() const { return mBuffer ? mBufferPos : 0; }
  int32_t Remaining() const { return mLength - mBufferPos; }

  uint8_t ReadByte() override {
    if (mBufferPos >= mLength) ThrowPastEnd(1);
    return mBuffer[mBufferPos++];
  }
  int8_t ReadSByte() override { return int8_t(ReadByte()); }
  bool ReadBoolean() override { return ReadByte() != 0; }
  char16_t ReadChar() override { return Get<char16_t>(); }
  int16_t ReadInt16() override { return Get<int16_t>(); }
  uint16_t ReadUInt16() override { return uint16_t(Get<int16_t>()); }
  int32_t ReadInt32() override { return Get<int32_t>(); }
  uint32_t ReadUInt32() override { return uint32_t(Get<int32_t>()); }
  int64_t ReadInt64() override { return Get<int64_t>(); }
  uint64_t ReadUInt64() override { return uint64_t(Get<int64_t>()); }
  float ReadSingle() override { return Get<float>(); }
  double ReadDouble() override { return Get<double>(); }
  void ReadBytes(std::vector<uint8_t>& outData) override {
    ReadBytes(outData.data(), int32_t(outData.size() > size_t(INT32_MAX) ? INT32_MAX : outData.size()));
  }
  void ReadBytes(uint8_t* outData, int32_t count) override {
    if (count <= 0) return;
    if (count > mLength - mBufferPos) ThrowPastEnd(count);
    std::memcpy(outData, mBuffer + mBufferPos, size_t(count));
    mBufferPos += count;
  }

  // Replaces `out` with `count` UTF-16 code units when all of them are ASCII;
  // false, consuming nothing and leaving `out` empty, when one is not or the
  // data ends first.
  bool TryReadAscii(std::string& out, int32_t count) {
    if (count < 0 || int64_t(count) * 2 > int64_t(mLength) - mBufferPos) return false;
    const uint8_t* units = mBuffer + mBufferPos;
    out.resize(size_t(count));
    char* chars = out.data();
    int32_t i = 0;
#if defined(__SSE2__)
    // Sixteen units at a time: test and narrow in one pass.
    const __m128i notAsciiBits = _mm_set1_epi16(int16_t(0xFF80));
    for (; i + 16 <= count; i += 16) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + 2 * i));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + 2 * i + 16));
      const __m128i high = _mm_and_si128(_mm_or_si128(a, b), notAsciiBits);
      if (_mm_movemask_epi8(_mm_cmpeq_epi8(high, _mm_setzero_si128())) != 0xFFFF) {
        out.clear();
        return false;
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(chars + i), _mm_packus_epi16(a, b));
    }
#endif
    uint8_t notAscii = 0;
    for (int32_t j = i; j < count; ++j) {
      notAscii |= uint8_t((units[2 * j] & 0x80) | units[2 * j + 1]);
      chars[j] = static_cast<char>(units[2 * j]);
    }
    if (notAscii) {
      out.clear();
      return false;
    }
    mBufferPos += count * 2;
    return true;
  }

  bool CanPackPrimitives() const override { return false; }

 private:
  template <class T>
  T Get() {
    if (mLength - mBufferPos < int32_t(sizeof(T))) ThrowPastEnd(int32_t(sizeof(T)));
    const T v = Wire::Get<T>(mBuffer + mBufferPos);
    mBufferPos += int32_t(sizeof(T));
    return v;
  }
  // Nothing is consumed by a failed read.
  [[noreturn]] void ThrowPastEnd(int32_t wanted) const;

  const uint8_t* mBuffer = nullptr;
  int32_t mBufferPos = 0;
  int32_t mLength = 0;
};

}  // namespace Serializer::BinarySerializer
