#pragma once

// Targets of code that produces a byte stream one byte or one byte array at
// a time. ByteArraySink writes the stream into an array from a start index;
// RangedByteArraySink lets a window of the stream through (skips leading
// bytes, writes the next ones into an array range, drops the rest). One
// reusable instance of each per thread.
//
// Pushes answer whether the bytes went where they belong: a sink never
// writes outside its array, and a refused copy is reported, not skipped.

#include <concepts>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "core/bytes/ByteArraySegment.h"

namespace Shared {

class IByteSink {
 public:
  virtual ~IByteSink() = default;
  virtual bool Push(uint8_t val) = 0;
  virtual bool Push(const IByteArray& bytes) = 0;
  // A plain segment through the interface.
  bool Push(const ByteArraySegment& bytes) { return Push(static_cast<const IByteArray&>(ByteArraySegmentRef(bytes))); }
};

// What a sink copies from: an IByteArray or a value with the same
// operations (ByteArraySegment).
template <class TBytes>
concept ByteSource = !std::is_same_v<TBytes, IByteArray> && requires(const TBytes& b, std::vector<uint8_t>& dst) {
  { b.Count() } -> std::convertible_to<int32_t>;
  { b.IsValid() } -> std::convertible_to<bool>;
  { b.CopyTo(dst, 0, 0, 0) } -> std::convertible_to<bool>;
};

class ByteArraySink final : public IByteSink {
 public:
  ByteArraySink() = default;
  ByteArraySink(std::vector<uint8_t>& bytes, int32_t offset) : mBytes(&bytes), mPos(offset) {}

  // This thread's sink, reset to write into `bytes` from `offset`. Valid
  // until the next ThreadInstance call on this thread.
  static ByteArraySink& ThreadInstance(std::vector<uint8_t>& bytes, int32_t offset);

  // False, with the position unchanged, past the end of the array.
  bool Push(uint8_t val) final {
    if (mBytes == nullptr || mPos < 0 || static_cast<uint64_t>(mPos) >= mBytes->size()) return false;
    (*mBytes)[static_cast<size_t>(mPos)] = val;
    ++mPos;
    return true;
  }
  bool Push(const IByteArray& bytes) final { return PushBytes(bytes); }
  template <ByteSource TBytes>
  bool Push(const TBytes& bytes) {
    return PushBytes(bytes);
  }

  // Room for `n` more bytes at the position, which moves past them; null
  // (nothing moved) when they do not fit.
  uint8_t* Claim(int32_t n) {
    if (mBytes == nullptr || n < 0 || mPos < 0 || int64_t(mPos) + n > static_cast<int64_t>(mBytes->size())) {
      return nullptr;
    }
    uint8_t* p = mBytes->data() + mPos;
    mPos += n;
    return p;
  }

  int32_t Position() const { return mPos; }
  std::vector<uint8_t>* Bytes() const { return mBytes; }

 private:
  // The position advances only over bytes that were written.
  template <class TBytes>
  bool PushBytes(const TBytes& bytes) {
    if (mBytes == nullptr) return false;
    const int32_t n = bytes.Count();
    if (!bytes.CopyTo(*mBytes, mPos, 0, n)) return false;
    mPos += n;
    return true;
  }

  std::vector<uint8_t>* mBytes = nullptr;
  int32_t mPos = 0;
};

class RangedByteArraySink final : public IByteSink {
 public:
  RangedByteArraySink() = default;
  RangedByteArraySink(int32_t srcSkipBytes, std::vector<uint8_t>& dst, int32_t dstOffset, int32_t dstCount) {
    Init(srcSkipBytes, dst, dstOffset, dstCount);
  }

  // This thread's sink, set up like Init. Valid until the next ThreadInstance
  // call on this thread.
  static RangedByteArraySink& ThreadInstance(int32_t srcSkipBytes, std::vector<uint8_t>& dst, int32_t dstOffset,
                                             int32_t dstCount);

  // The stream's bytes srcSkipBytes .. srcSkipBytes + dstCount - 1 go to dst
  // from dstOffset. A window that does not lie inside dst (negative values
  // included) makes every push fail, so nothing lands outside the array.
  void Init(int32_t srcSkipBytes, std::vector<uint8_t>& dst, int32_t dstOffset, int32_t dstCount);

  // Skips, writes or drops the byte; false only for a refused window.
  bool Push(uint8_t val) final {
    if (mBytes == nullptr) return false;
    if (mPos < mDstOffset) {
      ++mPos;
    } else if (mPos < mDstEndOffset) {
      (*mBytes)[static_cast<size_t>(mPos)] = val;
      ++mPos;
    }
    return true;
  }
  bool Push(const IByteArray& bytes) final { return PushBytes(bytes); }
  template <ByteSource TBytes>
  bool Push(const TBytes& bytes) {
    return PushBytes(bytes);
  }

  // Target index of the next incoming byte (below the range while skipping).
  int64_t Position() const { return mPos; }

 private:
  // False for an invalid source or a copy the source refuses.
  template <class TBytes>
  bool PushBytes(const TBytes& bytes) {
    if (mBytes == nullptr || !bytes.IsValid()) return false;
    int32_t n = bytes.Count();
    int32_t s = 0;
    if (mPos < mDstOffset) {
      const int64_t skip = mDstOffset - mPos;
      const int32_t k = skip < n ? static_cast<int32_t>(skip) : n;
      mPos += k;
      s = k;
      n -= k;
    }
    if (n < 1) return true;
    if (mPos < mDstEndOffset) {
      const int64_t room = mDstEndOffset - mPos;
      const int32_t m = n < room ? n : static_cast<int32_t>(room);
      if (!bytes.CopyTo(*mBytes, static_cast<int32_t>(mPos), s, m)) return false;
      mPos += m;
    }
    return true;
  }

  std::vector<uint8_t>* mBytes = nullptr;
  int64_t mDstOffset = 0;
  int64_t mDstEndOffset = 0;
  int64_t mPos = 0;
};

}  // namespace Shared
