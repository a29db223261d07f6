/*
 * Turns numbers into one-byte codes and checks list counts before they are read. SmallDecimal
 * scales by four, while SmallInt searches a table of decoded values that is built on first use and
 * shared by all instances.
 */
#include "serializer/telemetry/CompactNumbers.h"

#include <algorithm>
#include <string>

#include "core/Exceptions.h"
#include "core/Numeric.h"
#include "core/NumberText.h"
#include "serializer/binary/DataReader.h"

namespace Telemetry {

SmallDecimal::SmallDecimal(float v) {
  v = std::min(v, MaxValue);
  v = std::max(v, 0.0f);
  // Not a number falls through both and converts to 0.
  mValue = Shared::Numeric::TruncToUInt8(Shared::Numeric::RoundHalfEven(double(v) * 4.0));
}

std::string SmallDecimal::ToString() const { return Shared::Numeric::ToGeneral(Value()); }

const std::array<int32_t, 256>& SmallInt::Table() {
  static const std::array<int32_t, 256> mTable = [] {
    std::array<int32_t, 256> table{};
    table[0] = 0;
    double x = 1.0;
    for (size_t i = 0; i < 255; ++i) {
      // The rounded value feeds the next one, so the step stays 1 while x is below 1.5: code 19 is
      // 19, then x is about 1.51 and code 20 is 21.
      table[i + 1] = Shared::Numeric::TruncToInt32(x + table[i] + 0.5);
      x = x * 1.022;
    }
    return table;
  }();
  return mTable;
}

SmallInt::SmallInt(uint32_t v) {
  const std::array<int32_t, 256>& table = Table();
  // Compared in 64 bits, so that every unsigned input above the table's end
  // gives the last code.
  const int64_t value = int64_t(v);
  // Narrows to two neighbouring codes: table[lo] is below the value unless lo is still 0, and
  // table[hi] is not below it unless hi is still 255.
  int32_t lo = 0;
  int32_t hi = 255;
  do {
    const int32_t mid = (lo + hi) / 2;
    if (table[size_t(mid)] < value) lo = mid;
    else hi = mid;
  } while (lo + 1 < hi);
  // Doubling avoids a fractional midpoint. For 20 between 19 and 21, 40 < 40 is false, so the
  // upper code wins.
  mValue = uint8_t(2 * value < int64_t(table[size_t(lo)]) + table[size_t(hi)] ? lo : hi);
}

void Utils::CheckCount(Serializer::IBinarySerializer& src, int64_t count, int32_t width) {
  if (count < 0)
    throw Shared::InvalidDataException("Can't deserialize data - negative count " + std::to_string(count));
  // A serializer that is not a data reader cannot confirm the bytes left and is refused like a
  // short one.
  const auto* reader = dynamic_cast<const Serializer::IDataReader*>(&src);
  if (!reader || !reader->CanRead(count, width)) Serializer::BinarySerializer::ThrowCountBeyondData(count);
}

}  // namespace Telemetry
