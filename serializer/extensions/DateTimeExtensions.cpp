#include "serializer/extensions/DateTimeExtensions.h"

#include "core/Exceptions.h"

namespace Serializer::Extensions {

void DateTimeExtensions::AddDateTime(IBinarySerializer& serializer, Shared::DateTime& value) {
  if (serializer.isReader()) value = ReadDateTime(serializer);
  else WriteDateTime(serializer, value);
}

void DateTimeExtensions::WriteDateTime(IBinarySerializer& serializer, const Shared::DateTime& value) {
  int64_t ticks = value.Ticks();
  int32_t kind = static_cast<int32_t>(value.Kind());
  serializer.Add(ticks);
  serializer.Add(kind);
}

Shared::DateTime DateTimeExtensions::ReadDateTime(IBinarySerializer& serializer) {
  int64_t ticks = 0;
  int32_t kind = 0;
  serializer.Add(ticks);
  serializer.Add(kind);
  if (ticks < 0 || ticks > Shared::DateTime::MaxTicks) throw Shared::ArgumentOutOfRangeException("ticks");
  if (kind < 0 || kind > 2) throw Shared::ArgumentException("Invalid DateTimeKind value. (Parameter 'kind')");
  return Shared::DateTime(ticks, static_cast<Shared::DateTimeKind>(kind));
}

}  // namespace Serializer::Extensions
