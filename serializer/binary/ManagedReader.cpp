/*
 * Sets and moves the window that the header's inline reads check themselves against, and raises
 * the error when too few bytes remain.
 */
#include "serializer/binary/ManagedReader.h"

#include <algorithm>
#include <string>

#include "core/Exceptions.h"

namespace Serializer::BinarySerializer {

void ManagedReader::Reset(const uint8_t* data, int32_t dataLength, int32_t startIndex, int32_t length) {
  mBuffer = data;
  if (!data) {
    mBufferPos = 0;
    mLength = 0;
    return;
  }
  // An end offset, not a count from startIndex: dataLength 10, startIndex 4 and length 6 leave
  // bytes 4 and 5 readable.
  const int32_t end = length == -1 ? dataLength : std::clamp(length, 0, dataLength);
  mBufferPos = std::max(std::min(startIndex, end), 0);
  mLength = end;
}

void ManagedReader::Reset(int32_t startIndex) { mBufferPos = std::max(std::min(startIndex, mLength), 0); }

void ManagedReader::Reset() {
  mBuffer = nullptr;
  mBufferPos = 0;
  mLength = 0;
}

void ManagedReader::ThrowPastEnd(int32_t wanted) const {
  // A detached reader has length 0, so its reads fail here too; the null buffer distinguishes
  // them.
  if (!mBuffer) throw Shared::NullReferenceException();
  throw Shared::IndexOutOfRangeException("Can't read " + std::to_string(wanted) + " bytes at position " +
                                 std::to_string(mBufferPos) + ": the data ends at " + std::to_string(mLength));
}

}  // namespace Serializer::BinarySerializer
