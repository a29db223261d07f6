#pragma once

// A typed time mark at the front of an element buffer: a byte element with
// the mark's type id, then a 64-bit element with a UTC time from the
// high-resolution clock in the binary date form (which reads back to the
// same date and time).

#include <cstdint>

#include "core/buffer/MemoryBuffer.h"
#include "core/time/DateTime.h"

namespace Shared::Buffer {

class TimeStampMark {
 public:
  // The accessor of the holder is taken once and disposed even on error.
  static void Write(IMemoryBufferHolder& dst, uint8_t typeId);
  static void Write(IMemoryBufferPusher& dst, uint8_t typeId);
  // The same with a given time (a clock of the caller's).
  static void Write(IMemoryBufferPusher& dst, uint8_t typeId, DateTime time);
  // Pops the mark. Raises InvalidOperationException "Wrong TimeStampMark
  // usage (1)" when the first element is not a byte equal to `typeId`, "(2)"
  // when the next is not a 64-bit integer.
  static DateTime Read(IMemoryBufferHolder& src, uint8_t typeId);
  static DateTime Read(IMemoryBufferPoper& src, uint8_t typeId);
};

}  // namespace Shared::Buffer
