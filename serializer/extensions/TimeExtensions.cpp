/*
 * Moves times, durations and spans between their objects and 32-bit millisecond values on a
 * serializer. The two-way AddTime and AddDeltaTime ask isReader for the direction and hand over to
 * the matching Read or Write method, so both methods of a pair must keep the same layout. The
 * array forms leave the prefix and the loop to AddArrayOf and supply the step for one element.
 */
#include "serializer/extensions/TimeExtensions.h"

#include <cstdint>

#include "core/Exceptions.h"
#include "serializer/extensions/SerializerCasts.h"

namespace Serializer::Extensions {

void TimeExtensions::AddTime(IBinarySerializer& serializer, Shared::Time& v) {
  if (serializer.isReader()) {
    v = ReadTime(serializer);
  } else {
    WriteTime(serializer, v);
  }
}

void TimeExtensions::AddTime(IBinarySerializer& serializer, std::optional<std::vector<Shared::Time>>& times) {
  // The lambda passes a single Shared::Time, so overload resolution picks the one-value form and
  // the array form does not call itself.
  AddArrayOf(serializer, times, [&serializer](Shared::Time& v) { AddTime(serializer, v); });
}

void TimeExtensions::AddTime(IBinarySerializer& serializer, std::vector<Shared::Time>& times) {
  AddArrayOf(serializer, times, [&serializer](Shared::Time& v) { AddTime(serializer, v); });
}

void TimeExtensions::WriteTime(IBinarySerializer& serializer, Shared::Time v) {
  int32_t ms = v.MilliSeconds();
  serializer.Add(ms);
}

Shared::Time TimeExtensions::ReadTime(IBinarySerializer& serializer) {
  // Add follows the serializer's own direction: a reader overwrites this 0, while a writer would
  // send it. Call this only on a reader.
  int32_t ms = 0;
  serializer.Add(ms);
  return Shared::Time(ms);
}

void TimeExtensions::AddDeltaTime(IBinarySerializer& serializer, Shared::DeltaTime& v) {
  if (serializer.isReader()) {
    v = ReadDeltaTime(serializer);
  } else {
    WriteDeltaTime(serializer, v);
  }
}

void TimeExtensions::AddDeltaTime(IBinarySerializer& serializer,
                                  std::optional<std::vector<Shared::DeltaTime>>& deltaTimes) {
  AddArrayOf(serializer, deltaTimes, [&serializer](Shared::DeltaTime& v) { AddDeltaTime(serializer, v); });
}

void TimeExtensions::AddDeltaTime(IBinarySerializer& serializer, std::vector<Shared::DeltaTime>& deltaTimes) {
  AddArrayOf(serializer, deltaTimes, [&serializer](Shared::DeltaTime& v) { AddDeltaTime(serializer, v); });
}

void TimeExtensions::WriteDeltaTime(IBinarySerializer& serializer, Shared::DeltaTime v) {
  int32_t ms = v.MilliSeconds();
  serializer.Add(ms);
}

Shared::DeltaTime TimeExtensions::ReadDeltaTime(IBinarySerializer& serializer) {
  int32_t ms = 0;
  serializer.Add(ms);
  return Shared::DeltaTime(ms);
}

void TimeExtensions::WriteDeltaTime(IDataWriter& writer, Shared::DeltaTime v) { writer.AddInt32(v.MilliSeconds()); }

Shared::DeltaTime TimeExtensions::ReadDeltaTime(IDataReader& reader) { return Shared::DeltaTime(reader.ReadInt32()); }

void TimeExtensions::AddTimeSpan(IBinarySerializer& serializer, Shared::TimeSpan& v) {
  if (serializer.isReader()) {
    int32_t length = 0;
    int32_t end = 0;
    // Both values are taken before the length is checked, so a rejected length still leaves the
    // reader past the whole span.
    serializer.Add(length);
    serializer.Add(end);
    // The one negative length that negation cannot repair.
    if (length == INT32_MIN) throw Shared::ArgumentOutOfRangeException("length");
    v = Shared::TimeSpan(Shared::DeltaTime(length), Shared::Time(end));
    return;
  }
  int32_t length = v.Length().MilliSeconds();
  int32_t end = v.End().MilliSeconds();
  // The order must match the reading branch: length 500 and end 2000 go out as 500, then 2000.
  serializer.Add(length);
  serializer.Add(end);
}

}  // namespace Serializer::Extensions
