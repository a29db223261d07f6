#pragma once

// Logic times and durations inside models: the milliseconds as one signed
// 32-bit value. A span in this form is its length and then its end (the
// span's own Serialize has the end first); reading rebuilds it with the
// validating constructor, which reports and repairs a negative length.
//
// The array forms need an IDataWriter to write and an IDataReader to read;
// any other serializer raises Shared::InvalidCastException.

#include <optional>
#include <vector>

#include "core/time/Time.h"
#include "serializer/binary/IBinarySerializer.h"

namespace Serializer::Extensions {

class TimeExtensions {
 public:
  static void AddTime(IBinarySerializer& serializer, Shared::Time& v);
  static void AddTime(IBinarySerializer& serializer, std::optional<std::vector<Shared::Time>>& times);
  static void AddTime(IBinarySerializer& serializer, std::vector<Shared::Time>& times);
  static void WriteTime(IBinarySerializer& serializer, Shared::Time v);
  static Shared::Time ReadTime(IBinarySerializer& serializer);

  static void AddDeltaTime(IBinarySerializer& serializer, Shared::DeltaTime& v);
  static void AddDeltaTime(IBinarySerializer& serializer, std::optional<std::vector<Shared::DeltaTime>>& deltaTimes);
  static void AddDeltaTime(IBinarySerializer& serializer, std::vector<Shared::DeltaTime>& deltaTimes);
  static void WriteDeltaTime(IBinarySerializer& serializer, Shared::DeltaTime v);
  static Shared::DeltaTime ReadDeltaTime(IBinarySerializer& serializer);
  // The raw value through the writer's AddInt32 or the reader's ReadInt32.
  static void WriteDeltaTime(IDataWriter& writer, Shared::DeltaTime v);
  static Shared::DeltaTime ReadDeltaTime(IDataReader& reader);

  // Writing Empty reports an assertion for each of its two parts and writes
  // 0 and 0. Reading the length -2147483648, which has no positive
  // counterpart, raises Shared::ArgumentOutOfRangeException; the span then
  // keeps its value.
  static void AddTimeSpan(IBinarySerializer& serializer, Shared::TimeSpan& v);
};

}  // namespace Serializer::Extensions
