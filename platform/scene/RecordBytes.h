#pragma once

// The little-endian records of the scene files (templates, view art): a writer
// and a reader that checks every bound, so that a file from outside can only
// fail with a reason, never read past its end.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Platform::Scene {

class RecordWriter {
 public:
  explicit RecordWriter(size_t maxText) : mMaxText(maxText) {}

  std::vector<uint8_t> out;
  void U8(uint8_t v) { out.push_back(v); }
  void U16(uint16_t v) {
    U8(static_cast<uint8_t>(v & 0xFF));
    U8(static_cast<uint8_t>(v >> 8));
  }
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
  }
  void F32(float v) { U32(std::bit_cast<uint32_t>(v)); }
  // A longer text is cut to what a reader takes.
  void Text(const std::string& s) {
    const size_t n = std::min(s.size(), mMaxText);
    U16(static_cast<uint16_t>(n));
    out.insert(out.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
  }
  // Writes how many of `items` go into the file (at most 65535) and returns it.
  template <class T>
  size_t Count16(const std::vector<T>& items) {
    const size_t n = std::min<size_t>(items.size(), 0xFFFF);
    U16(static_cast<uint16_t>(n));
    return n;
  }

 private:
  size_t mMaxText;
};

// Reads with bounds checks; the first fault stops it with its reason.
class RecordReader {
 public:
  // `endReason` names what the file ends inside of when it is too short.
  RecordReader(const uint8_t* data, size_t size, size_t maxText, const char* endReason)
      : mData(data), mSize(size), mMaxText(maxText), mEndReason(endReason) {}

  bool failed() const { return !mError.empty(); }
  const std::string& error() const { return mError; }
  size_t at() const { return mAt; }

  void Fail(const std::string& reason, size_t where) {
    if (mError.empty()) mError = reason + " at byte " + std::to_string(where);
  }
  bool Need(size_t n) {
    if (failed()) return false;
    if (mSize - mAt < n) {
      Fail(mEndReason, mAt);
      return false;
    }
    return true;
  }
  uint8_t U8() {
    if (!Need(1)) return 0;
    return mData[mAt++];
  }
  uint16_t U16() {
    if (!Need(2)) return 0;
    const uint16_t v = static_cast<uint16_t>(mData[mAt] | (mData[mAt + 1] << 8));
    mAt += 2;
    return v;
  }
  uint32_t U32() {
    if (!Need(4)) return 0;
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(mData[mAt + static_cast<size_t>(i)]) << (8 * i);
    mAt += 4;
    return v;
  }
  float F32() {
    const size_t where = mAt;
    const float v = std::bit_cast<float>(U32());
    if (!failed() && !std::isfinite(v)) Fail("a number that is not finite", where);
    return failed() ? 0.0f : v;
  }
  std::string Text() {
    const size_t where = mAt;
    const uint16_t n = U16();
    if (failed()) return {};
    if (n > mMaxText) {
      Fail("a text longer than " + std::to_string(mMaxText) + " bytes", where);
      return {};
    }
    if (!Need(n)) return {};
    std::string s(reinterpret_cast<const char*>(mData + mAt), n);
    mAt += n;
    return s;
  }
  // A count whose items need at least `minBytes` each must fit the rest.
  size_t Count(uint32_t n, size_t minBytes, size_t where) {
    if (!failed() && static_cast<uint64_t>(n) * minBytes > mSize - mAt) Fail("a count beyond the end of the file", where);
    return failed() ? 0 : n;
  }
  size_t Count16(size_t minBytes) {
    const size_t where = mAt;
    return Count(U16(), minBytes, where);
  }
  void Bytes(std::vector<uint8_t>& out, size_t n) {
    if (!Need(n)) return;
    out.assign(mData + mAt, mData + mAt + n);
    mAt += n;
  }

 private:
  const uint8_t* mData;
  size_t mSize;
  size_t mAt = 0;
  size_t mMaxText;
  const char* mEndReason;
  std::string mError;
};

}  // namespace Platform::Scene
