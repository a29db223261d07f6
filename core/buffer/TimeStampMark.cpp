/*
 * Puts a type byte and a time at the front of a buffer and takes them off again in the same order.
 * The holder overloads borrow the buffer through an accessor and pass it to the pusher and poper
 * overloads, which do the work.
 */
#include "core/buffer/TimeStampMark.h"

#include "core/Exceptions.h"
#include "core/ScopeExit.h"
#include "core/time/DateTimeProviders.h"

namespace Shared::Buffer {

void TimeStampMark::Write(IMemoryBufferPusher& dst, uint8_t typeId, DateTime time) {
  // Each at the front: the byte ends up first.
  dst.PushInt64(time.ToBinary(), true);
  // Pushed last to come out first: [x] becomes [time, x], then [typeId, time, x].
  dst.PushByte(typeId, true);
}

void TimeStampMark::Write(IMemoryBufferPusher& dst, uint8_t typeId) { Write(dst, typeId, HighResDateTime::UtcNow()); }

void TimeStampMark::Write(IMemoryBufferHolder& dst, uint8_t typeId) {
  IMemoryBufferAccessor* access = dst.Acquire()->ExposeAccessorOnce();
  ScopeExit dispose([access] { access->Dispose(); });
  Write(*access->Buffer(), typeId);
}

DateTime TimeStampMark::Read(IMemoryBufferPoper& src, uint8_t typeId) {
  BufferElement first = src.PopFirst();
  uint8_t type = 0;
  const bool isByte = first.AsByte(type);
  // The value is already copied out, so the element is cleared before the check and the throw
  // below leaves nothing uncleared. A wrong first element stays popped.
  first.Clear();
  if (!isByte || type != typeId) throw InvalidOperationException("Wrong TimeStampMark usage (1)");
  BufferElement second = src.PopFirst();
  int64_t binary = 0;
  const bool isLong = second.AsInt64(binary);
  second.Clear();
  if (!isLong) throw InvalidOperationException("Wrong TimeStampMark usage (2)");
  return DateTime::FromBinary(binary);
}

DateTime TimeStampMark::Read(IMemoryBufferHolder& src, uint8_t typeId) {
  IMemoryBufferAccessor* access = src.Acquire()->ExposeAccessorOnce();
  ScopeExit dispose([access] { access->Dispose(); });
  // The time is read into the return value before the scope exit disposes the accessor.
  return Read(*access->Buffer(), typeId);
}

}  // namespace Shared::Buffer
