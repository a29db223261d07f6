/*
 * Folds a list of integers, bytes, floats, durations or vectors into one value, and compares two
 * floats by an operation given as data. The pointer overloads of the header check for null first,
 * ending in ThrowNullSource, and then call the span versions here. Sum and Mult start from a
 * neutral element, so an empty list needs no special case. Max and Min must test for an empty list
 * themselves, because both Extremum and the vector loops read element 0 unconditionally. No state
 * is kept between calls, so they can be made in any order.
 */
#include "battle/common/abilitydata/ValueFolds.h"

#include <limits>

#include "core/Exceptions.h"
#include "core/Numeric.h"
#include "log/Log.h"

namespace Shared::Battle::Common {

using Geom3d::Vector3;

// Must leave by an exception: NotNull dereferences the pointer right after this call.
void ArrayExtensions::ThrowNullSource() { throw Shared::ArgumentNullException("source"); }

namespace {

// The first element, then each strictly greater (or smaller) one.
template <class T, class Better>
T Extremum(std::span<const T> source, Better better) {
  // The caller guarantees at least one element. Since only a strictly better element replaces the
  // result, ties keep the earlier one. For floats the position of a NaN matters, as comparisons
  // with it are false: {NaN, 3} gives NaN, while {3, NaN} gives 3.
  T result = source[0];
  for (size_t i = 1; i < source.size(); ++i) {
    if (better(source[i], result)) result = source[i];
  }
  return result;
}

}  // namespace

// --- Int32 -------------------------------------------------------------------

int32_t ArrayExtensions::Sum(std::span<const int32_t> source) {
  // Summed as unsigned because signed overflow is undefined in C++; 2147483647 + 1 comes out as
  // -2147483648.
  uint32_t sum = 0;
  for (int32_t v : source) sum += uint32_t(v);
  return int32_t(sum);
}

int32_t ArrayExtensions::Mult(std::span<const int32_t> source) {
  uint32_t product = 1;
  // The low 32 bits of a product are the same for signed and unsigned factors, so negative values
  // survive: -2 * 3 still gives -6, and 65536 * 65536 wraps to 0.
  for (int32_t v : source) product *= uint32_t(v);
  return int32_t(product);
}

int32_t ArrayExtensions::Max(std::span<const int32_t> source) {
  if (source.empty()) {
    Log::e("List is empty, returning int.MaxValue");
    return std::numeric_limits<int32_t>::max();
  }
  return Extremum(source, [](int32_t a, int32_t b) { return a > b; });
}

int32_t ArrayExtensions::Min(std::span<const int32_t> source) {
  if (source.empty()) {
    Log::e("List is empty, returning int.MinValue");
    return std::numeric_limits<int32_t>::min();
  }
  return Extremum(source, [](int32_t a, int32_t b) { return a < b; });
}

// --- Byte --------------------------------------------------------------------

uint8_t ArrayExtensions::Sum(std::span<const uint8_t> source) {
  uint32_t sum = 0;
  for (uint8_t v : source) sum += v;
  // Reducing once at the end is enough, because 256 divides 2^32: 200 + 100 = 300 gives 44.
  return uint8_t(sum & 0xFFu);
}

uint8_t ArrayExtensions::Mult(std::span<const uint8_t> source) {
  uint32_t product = 1;
  // Reduced at each step, so the intermediate product never exceeds 255 * 255 = 65025. For example
  // 16 * 17 = 272 becomes 16.
  for (uint8_t v : source) product = (product * v) & 0xFFu;
  return uint8_t(product);
}

uint8_t ArrayExtensions::Max(std::span<const uint8_t> source) {
  if (source.empty()) {
    Log::e("List is empty, returning byte.MaxValue");
    return 255;
  }
  return Extremum(source, [](uint8_t a, uint8_t b) { return a > b; });
}

uint8_t ArrayExtensions::Min(std::span<const uint8_t> source) {
  if (source.empty()) {
    Log::e("List is empty, returning byte.MinValue");
    return 0;
  }
  return Extremum(source, [](uint8_t a, uint8_t b) { return a < b; });
}

// --- Float -------------------------------------------------------------------

float ArrayExtensions::Sum(std::span<const float> source) {
  float sum = 0.0f;
  // Added in list order, and rounding depends on that order: 16777216 + 1 stays 16777216 in a
  // float.
  for (float v : source) sum += v;
  return sum;
}

float ArrayExtensions::Mult(std::span<const float> source) {
  float product = 1.0f;
  for (float v : source) product *= v;
  return product;
}

float ArrayExtensions::Max(std::span<const float> source) {
  if (source.empty()) {
    Log::e("List is empty, returning float.MaxValue");
    return std::numeric_limits<float>::max();
  }
  return Extremum(source, [](float a, float b) { return a > b; });
}

float ArrayExtensions::Min(std::span<const float> source) {
  if (source.empty()) {
    Log::e("List is empty, returning float.MinValue");
    // lowest() is the most negative float; min() would be the smallest positive normal one.
    return std::numeric_limits<float>::lowest();
  }
  return Extremum(source, [](float a, float b) { return a < b; });
}

// --- DeltaTime -----------------------------------------------------------------

DeltaTime ArrayExtensions::Sum(std::span<const DeltaTime> source) {
  DeltaTime sum = DeltaTime::Zero();
  for (DeltaTime v : source) {
    if (v.IsInfinity()) return DeltaTime::Infinity();
    sum += v;
  }
  return sum;
}

DeltaTime ArrayExtensions::Mult(std::span<const DeltaTime> source) {
  double product = 1.0;
  for (DeltaTime v : source) {
    // Tested before multiplying, so infinity wins even over a zero duration: {0 s, infinite} is
    // infinite.
    if (v.IsInfinity()) return DeltaTime::Infinity();
    // The unit matters for a product: 0.5 s times 0.5 s is 0.25 s, or 250 ms, whereas multiplying
    // 500 by 500 milliseconds would give 250000. An empty list yields one second.
    product *= v.Seconds();
  }
  return DeltaTime::FromSeconds(product);
}

DeltaTime ArrayExtensions::Max(std::span<const DeltaTime> source) {
  if (source.empty()) {
    Log::e("List is empty, returning DeltaTime.Zero");
    // Durations fall back to zero for both Max and Min, unlike the numeric overloads, which return
    // a limit of their type.
    return DeltaTime::Zero();
  }
  return Extremum(source, [](DeltaTime a, DeltaTime b) { return a > b; });
}

DeltaTime ArrayExtensions::Min(std::span<const DeltaTime> source) {
  if (source.empty()) {
    Log::e("List is empty, returning DeltaTime.Zero");
    return DeltaTime::Zero();
  }
  return Extremum(source, [](DeltaTime a, DeltaTime b) { return a < b; });
}

// --- Vector3 -------------------------------------------------------------------

Vector3 ArrayExtensions::Sum(std::span<const Vector3> source) {
  Vector3 sum = Vector3::zero();
  for (const Vector3& v : source) sum = sum + v;
  return sum;
}

Vector3 ArrayExtensions::Mult(std::span<const Vector3> source) {
  Vector3 product = Vector3::one();
  for (const Vector3& v : source) product = product * v;
  return product;
}

Vector3 ArrayExtensions::Max(std::span<const Vector3> source) {
  if (source.empty()) {
    Log::e("List is empty, returning Vector3.zero");
    return Vector3::zero();
  }
  Vector3 result = source[0];
  // Extremum would pick one whole element; here each component is folded on its own, so the result
  // need not be in the list. (1, 5, 0) and (3, 2, 0) give (3, 5, 0), and Min gives (1, 2, 0).
  for (size_t i = 1; i < source.size(); ++i) result = Vector3::Max(result, source[i]);
  return result;
}

Vector3 ArrayExtensions::Min(std::span<const Vector3> source) {
  if (source.empty()) {
    Log::e("List is empty, returning Vector3.zero");
    return Vector3::zero();
  }
  Vector3 result = source[0];
  for (size_t i = 1; i < source.size(); ++i) result = Vector3::Min(result, source[i]);
  return result;
}

// -------------------------------------------------------------------------------

bool CompareValuesHelper::CompareValues(CompareOperation operation, float val1, float val2) {
  // Comparisons are exact, with no tolerance for rounding. If either value is NaN, NotEqual is
  // true and the other five operations are false.
  switch (operation) {
    case CompareOperation::Equal:
      return val1 == val2;
    case CompareOperation::NotEqual:
      return val1 != val2;
    case CompareOperation::Less:
      return val1 < val2;
    case CompareOperation::LessOrEqual:
      return val1 <= val2;
    case CompareOperation::Grater:
      return val1 > val2;
    case CompareOperation::GraterOrEqual:
      return val1 >= val2;
  }
  // Reached when the stored byte names no member, such as 6.
  return false;
}

}  // namespace Shared::Battle::Common
