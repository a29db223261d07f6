/*
 * Gives checked access to a borrowed range of a byte array. Copying, slicing and comparing first
 * test the segment against the array's present size, because the constructor stores its values
 * untested, and only then work on raw positions. Slices share the same array. The empty and void
 * arrays are lasting singletons behind the same interface, one valid without bytes, the other
 * invalid.
 */
#include "core/bytes/ByteArraySegment.h"

#include <cstring>
#include <functional>
#include <stdexcept>

#include "core/text/StringBuilderInstance.h"

namespace Shared {

namespace {

[[noreturn]] void ThrowIndexOutOfRange() { throw std::out_of_range("Index was outside the bounds of the array."); }

}  // namespace

uint8_t ByteArraySegment::Item(int32_t id) const {
  if (mArray == nullptr) throw std::logic_error("Object reference not set to an instance of an object.");
  // Added in 64 bits so that the sum cannot overflow before the range test. Offset 10 with id -3
  // reads index 7, ahead of the segment's start.
  const int64_t index = int64_t(mOffset) + id;
  if (index < 0 || index >= ByteRange::LengthOf(mArray)) ThrowIndexOutOfRange();
  return (*mArray)[static_cast<size_t>(index)];
}

std::optional<std::vector<uint8_t>> ByteArraySegment::Clone() const {
  if (!IsValid()) return std::nullopt;
  const auto begin = mArray->begin() + mOffset;
  return std::vector<uint8_t>(begin, begin + mCount);
}

ByteArraySegment ByteArraySegment::TrimLeft(int32_t count) const {
  if (!IsValid()) return ByteArraySegment();
  // With offset 10 and count 5, trimming 7 is clamped to 5 and gives a valid empty segment at
  // offset 15.
  const int32_t k = count < 0 ? 0 : (count > mCount ? mCount : count);
  return ByteArraySegment(mArray, mOffset + k, mCount - k);
}

ByteArraySegment ByteArraySegment::Sub(int32_t offset, int32_t count) const {
  // An offset equal to the count is accepted and gives an empty segment. With offset 10 and count
  // 5, Sub(3, 10) is cut to offset 13 and count 2.
  if (!IsValid() || offset < 0 || count < 0 || offset > mCount) return ByteArraySegment();
  const int32_t left = mCount - offset;
  return ByteArraySegment(mArray, mOffset + offset, count < left ? count : left);
}

int32_t ByteArraySegment::GetHashCode() const {
  if (mArray == nullptr) return 0;
  const size_t identity = std::hash<const void*>()(mArray);
  return static_cast<int32_t>(static_cast<uint32_t>(identity ^ (identity >> 32)) ^ static_cast<uint32_t>(mOffset));
}

// Two invalid segments are equal whatever they hold; unlike in Equals, the array's identity and
// the offset do not matter.
bool ByteArraySegment::EqualByContent(const ByteArraySegment& data) const {
  const bool valid = IsValid();
  const bool otherValid = data.IsValid();
  if (valid && otherValid) {
    if (mCount != data.mCount) return false;
    if (mCount == 0) return true;
    return std::memcmp(mArray->data() + mOffset, data.mArray->data() + data.mOffset, static_cast<size_t>(mCount)) == 0;
  }
  return valid == otherValid;
}

bool ByteArraySegment::CopyTo(std::vector<uint8_t>& dst, int32_t offset, int32_t srcOffset, int32_t count) const {
  if (!IsValid() || count < 0 || offset < 0 || srcOffset < 0) return false;
  if (!ByteRange::Fits(srcOffset, count, mCount)) return false;
  if (!ByteRange::Fits(offset, count, static_cast<int64_t>(dst.size()))) return false;
  // memmove, because dst may be the very array this segment views and the ranges may overlap. The
  // test on count keeps null data pointers of empty vectors out of the call.
  if (count > 0) std::memmove(dst.data() + offset, mArray->data() + mOffset + srcOffset, static_cast<size_t>(count));
  return true;
}

bool ByteArraySegment::CopyFrom(int32_t dstPosition, const std::vector<uint8_t>& src, int32_t srcOffset, int32_t count) {
  if (!IsValid() || count < 1 || srcOffset < 0 || dstPosition < 0) return false;
  if (!ByteRange::Fits(srcOffset, count, static_cast<int64_t>(src.size()))) return false;
  if (!ByteRange::Fits(dstPosition, count, mCount)) return false;
  std::memmove(mArray->data() + mOffset + dstPosition, src.data() + srcOffset, static_cast<size_t>(count));
  return true;
}

std::string ByteArraySegment::ToString(int32_t trim) const {
  if (!IsValid()) return "{Invalid}";
  auto scope = StringBuilderInstance::Scoped();
  std::string& sb = scope.SB();
  const uint8_t* bytes = mArray->data() + mOffset;
  sb += '[';
  sb += std::to_string(mCount);
  sb += "]{";
  for (int32_t i = 0; i < mCount - 1; ++i) {
    sb += std::to_string(bytes[i]);
    sb += ", ";
    // Tested after the append, so trim 1 on five bytes prints those at 0 and 1, then stops; a trim
    // below 1 never cuts.
    if (trim >= 1 && i >= trim) {
      sb += "... }";
      return sb;
    }
  }
  if (mCount >= 1) sb += std::to_string(bytes[mCount - 1]);
  sb += '}';
  return sb;
}

IMultiRefLowLevelByteArray* EmptyByteArray::Instance() {
  static EmptyByteArray* const instance = new EmptyByteArray();  // never released
  return instance;
}

bool EmptyByteArray::CopyTo(std::vector<uint8_t>& dst, int32_t dstOffset, int32_t srcOffset, int32_t count) const {
  return srcOffset == 0 && count == 0 && dstOffset >= 0 && int64_t(dstOffset) <= static_cast<int64_t>(dst.size());
}

uint8_t EmptyByteArray::Item(int32_t) const { ThrowIndexOutOfRange(); }

IMultiRefLowLevelByteArray* VoidByteArray::Instance() {
  static VoidByteArray* const instance = new VoidByteArray();  // never released
  return instance;
}

uint8_t VoidByteArray::Item(int32_t) const { ThrowIndexOutOfRange(); }

std::string Ext_IByteArray::DbgToString(const IByteArray* array) {
  if (array == nullptr || !array->IsValid()) return "{invalid}";
  // IByteArray gives no direct access to its bytes, so they are copied out; raw must live until
  // ToString returns.
  std::optional<std::vector<uint8_t>> raw = ToRawArray(*array);
  if (!raw) return "{invalid}";
  return ByteArraySegment(*raw).ToString(0);
}

}  // namespace Shared
