/*
 * Supplies the arithmetic behind rune-modified values: how each value type folds its kept
 * influences by sum, product, minimum or maximum, and how its arrays are stored.
 * RuneValue::GetValue collects the influences of enabled runes and hands them to Evaluate, which
 * returns the base value if there are none, so the folds here receive at least one element. The
 * numeric, time and vector folds combine the influences first and bring in the base only when
 * replace is set. Float, int and byte sums usually bypass EvaluateSum through SumInPlace, so the
 * two must give equal results.
 */
#include "battle/common/abilitydata/RuneValues.h"

#include "battle/common/abilitydata/StaticDataTypes.h"
#include "core/TypeName.h"
#include "log/Log.h"
#include "serializer/extensions/TimeExtensions.h"

namespace Shared::Battle::Common {

using Geom3d::Vector3;

namespace RuneValueDetail {

// The body is visible only in this file, so a new value type also needs an explicit instantiation
// below, or its records will not link.
template <class T>
void SerializeArray(Serializer::IBinarySerializer& dst, std::optional<std::vector<T>>& values) {
  dst.Add(values);
}

// Base values and influence values of a DeltaTime record both pass through here, so the two arrays
// share one stored form.
template <>
void SerializeArray<DeltaTime>(Serializer::IBinarySerializer& dst, std::optional<std::vector<DeltaTime>>& values) {
  Serializer::Extensions::TimeExtensions::AddDeltaTime(dst, values);
}

// DeltaTime is missing from this list because its full specialization above is already an ordinary
// definition.
template void SerializeArray<bool>(Serializer::IBinarySerializer&, std::optional<std::vector<bool>>&);
template void SerializeArray<uint8_t>(Serializer::IBinarySerializer&, std::optional<std::vector<uint8_t>>&);
template void SerializeArray<int32_t>(Serializer::IBinarySerializer&, std::optional<std::vector<int32_t>>&);
template void SerializeArray<float>(Serializer::IBinarySerializer&, std::optional<std::vector<float>>&);
template void SerializeArray<RuneString>(Serializer::IBinarySerializer&, std::optional<std::vector<RuneString>>&);
template void SerializeArray<Vector3>(Serializer::IBinarySerializer&, std::optional<std::vector<Vector3>>&);

}  // namespace RuneValueDetail

// Reached only once an influence was kept: a record whose function is 4 still gives its base
// value, without a log, while none of its runes is enabled.
template <class T>
void RuneParameterEvaluator<T>::ReportUnsupported(int32_t function) const {
  Log::e("{0}:Function type \"{1}\" is not supported", TypeNameOfObject(*this), function);
}

template class RuneParameterEvaluator<int32_t>;
template class RuneParameterEvaluator<uint8_t>;
template class RuneParameterEvaluator<float>;
template class RuneParameterEvaluator<DeltaTime>;
template class RuneParameterEvaluator<Vector3>;
template class RuneParameterEvaluator<bool>;
template class RuneParameterEvaluator<RuneString>;

namespace {

// The smaller and larger of two floats; a NaN operand gives NaN, so every
// peer computes the same bits.
float MinOf(float a, float b) {
  // Comparisons with NaN are false, so without this test the result would hang on operand order:
  // (NaN, 1) would give 1 and (1, NaN) would give NaN.
  if (std::isnan(a) || std::isnan(b)) return std::nanf("");
  return a < b ? a : b;
}
float MaxOf(float a, float b) {
  if (std::isnan(a) || std::isnan(b)) return std::nanf("");
  return a > b ? a : b;
}

}  // namespace

// --- int ------------------------------------------------------------------------

int32_t IntRuneParameterEvaluator::EvaluateSum(const int32_t& b, std::span<const int32_t> s, bool replace) const {
  const int32_t sum = ArrayExtensions::Sum(s);
  // Added as unsigned because signed overflow is undefined; 2147483647 + 1 wraps to -2147483648,
  // as it does in SumInPlace.
  return replace ? int32_t(uint32_t(sum) + uint32_t(b)) : sum;
}
int32_t IntRuneParameterEvaluator::EvaluateMult(const int32_t& b, std::span<const int32_t> s, bool replace) const {
  const int32_t product = ArrayExtensions::Mult(s);
  // Wraps in the same way: 65536 * 65536 gives 0.
  return replace ? int32_t(uint32_t(product) * uint32_t(b)) : product;
}
int32_t IntRuneParameterEvaluator::EvaluateMin(const int32_t& b, std::span<const int32_t> s, bool replace) const {
  const int32_t m = ArrayExtensions::Min(s);
  // The condition groups as (replace && b < m). For influences 5 and 8 with base 3, the result is
  // 3 with replace and 5 without.
  return replace && b < m ? b : m;
}
int32_t IntRuneParameterEvaluator::EvaluateMax(const int32_t& b, std::span<const int32_t> s, bool replace) const {
  const int32_t m = ArrayExtensions::Max(s);
  return replace && b > m ? b : m;
}

// --- byte -----------------------------------------------------------------------

uint8_t ByteRuneParameterEvaluator::EvaluateSum(const uint8_t& b, std::span<const uint8_t> s, bool replace) const {
  const uint8_t sum = ArrayExtensions::Sum(s);
  // The operands are promoted to int, so the sum cannot overflow before the mask: 200 + 100 = 300
  // becomes 44.
  return replace ? uint8_t((sum + b) & 0xFF) : sum;
}
uint8_t ByteRuneParameterEvaluator::EvaluateMult(const uint8_t& b, std::span<const uint8_t> s, bool replace) const {
  const uint8_t product = ArrayExtensions::Mult(s);
  // The product is at most 65025 before the mask keeps its low byte: 20 * 20 = 400 becomes 144.
  return replace ? uint8_t((uint32_t(product) * b) & 0xFFu) : product;
}
uint8_t ByteRuneParameterEvaluator::EvaluateMin(const uint8_t& b, std::span<const uint8_t> s, bool replace) const {
  const uint8_t m = ArrayExtensions::Min(s);
  return replace && b < m ? b : m;
}
uint8_t ByteRuneParameterEvaluator::EvaluateMax(const uint8_t& b, std::span<const uint8_t> s, bool replace) const {
  const uint8_t m = ArrayExtensions::Max(s);
  return replace && b > m ? b : m;
}

// --- float ----------------------------------------------------------------------

float FloatRuneParameterEvaluator::EvaluateSum(const float& b, std::span<const float> s, bool replace) const {
  const float sum = ArrayExtensions::Sum(s);
  // The base goes in last. Float addition depends on order, so adding it first could give other
  // bits than SumInPlace does.
  return replace ? sum + b : sum;
}
float FloatRuneParameterEvaluator::EvaluateMult(const float& b, std::span<const float> s, bool replace) const {
  const float product = ArrayExtensions::Mult(s);
  return replace ? product * b : product;
}
float FloatRuneParameterEvaluator::EvaluateMin(const float& b, std::span<const float> s, bool replace) const {
  const float m = ArrayExtensions::Min(s);
  // The plain comparison used for integers could drop a NaN; MinOf carries one from either side
  // into the result.
  return replace ? MinOf(m, b) : m;
}
float FloatRuneParameterEvaluator::EvaluateMax(const float& b, std::span<const float> s, bool replace) const {
  const float m = ArrayExtensions::Max(s);
  return replace ? MaxOf(m, b) : m;
}

// --- DeltaTime --------------------------------------------------------------------

DeltaTime DeltaTimeRuneParameterEvaluator::EvaluateSum(const DeltaTime& b, std::span<const DeltaTime> s,
                                                       bool replace) const {
  // Tested before replace is looked at: with an influence of 2 s and replace off, an infinite base
  // gives infinity where a finite one gives 2 s.
  if (b.IsInfinity()) return DeltaTime::Infinity();
  const DeltaTime sum = ArrayExtensions::Sum(s);
  // Past this line both times are finite, so the addition never sees an infinite operand.
  if (sum.IsInfinity()) return DeltaTime::Infinity();
  return replace ? sum + b : sum;
}
DeltaTime DeltaTimeRuneParameterEvaluator::EvaluateMult(const DeltaTime& b, std::span<const DeltaTime> s,
                                                        bool replace) const {
  if (b.IsInfinity()) return DeltaTime::Infinity();
  const DeltaTime product = ArrayExtensions::Mult(s);
  if (product.IsInfinity()) return DeltaTime::Infinity();
  // Multiplied as numbers of seconds: a product of 2 s and a base of 1.5 s give 3 s.
  return replace ? DeltaTime::FromSeconds(product.Seconds() * b.Seconds()) : product;
}
DeltaTime DeltaTimeRuneParameterEvaluator::EvaluateMin(const DeltaTime& b, std::span<const DeltaTime> s,
                                                       bool replace) const {
  const DeltaTime m = ArrayExtensions::Min(s);
  // Unlike in Sum and Mult, an infinite base has no effect here unless replace is set.
  return replace ? DeltaTime::Min(m, b) : m;
}
DeltaTime DeltaTimeRuneParameterEvaluator::EvaluateMax(const DeltaTime& b, std::span<const DeltaTime> s,
                                                       bool replace) const {
  const DeltaTime m = ArrayExtensions::Max(s);
  return replace ? DeltaTime::Max(m, b) : m;
}

// --- Vector3 ----------------------------------------------------------------------

Vector3 Vector3RuneParameterEvaluator::EvaluateSum(const Vector3& b, std::span<const Vector3> s, bool replace) const {
  // Vector3 and DeltaTime sums have no in-place shortcut, so they do come through their
  // evaluators.
  const Vector3 sum = ArrayExtensions::Sum(s);
  return replace ? sum + b : sum;
}
Vector3 Vector3RuneParameterEvaluator::EvaluateMult(const Vector3& b, std::span<const Vector3> s, bool replace) const {
  const Vector3 product = ArrayExtensions::Mult(s);
  return replace ? product * b : product;
}
Vector3 Vector3RuneParameterEvaluator::EvaluateMin(const Vector3& b, std::span<const Vector3> s, bool replace) const {
  const Vector3 m = ArrayExtensions::Min(s);
  return replace ? Vector3::Min(m, b) : m;
}
Vector3 Vector3RuneParameterEvaluator::EvaluateMax(const Vector3& b, std::span<const Vector3> s, bool replace) const {
  const Vector3 m = ArrayExtensions::Max(s);
  return replace ? Vector3::Max(m, b) : m;
}

// --- bool and string ----------------------------------------------------------------

bool BoolRuneParameterEvaluator::EvaluateSum(const bool&, std::span<const bool> s, bool) const { return s[0]; }
// The base is ignored here too: a true base under Mult turns false as soon as one rune is enabled,
// and stays true while none is.
bool BoolRuneParameterEvaluator::EvaluateMult(const bool&, std::span<const bool>, bool) const { return false; }
bool BoolRuneParameterEvaluator::EvaluateMin(const bool&, std::span<const bool>, bool) const { return false; }
bool BoolRuneParameterEvaluator::EvaluateMax(const bool&, std::span<const bool>, bool) const { return false; }

// A kept influence that is the absent text is returned as such, even over a base that has text.
RuneString StringRuneParameterEvaluator::EvaluateSum(const RuneString&, std::span<const RuneString> s, bool) const {
  return s[0];
}
// The result holds a value, the empty string, so has_value() is true, unlike for RuneString{}.
RuneString StringRuneParameterEvaluator::EvaluateMult(const RuneString&, std::span<const RuneString>, bool) const {
  return std::string();
}
RuneString StringRuneParameterEvaluator::EvaluateMin(const RuneString&, std::span<const RuneString>, bool) const {
  return std::string();
}
RuneString StringRuneParameterEvaluator::EvaluateMax(const RuneString&, std::span<const RuneString>, bool) const {
  return std::string();
}

// Registers only the logic record forms, not the RuneResourceData ones. The first numbers do not
// follow the order of the kinds: bool pairs 7 with 134, byte 5 with 135.
void RegisterRuneStaticDataTypes(StaticDataTypes& table) {
  table.Add<BoolRuneStaticData>(7, {134});
  table.Add<ByteRuneStaticData>(5, {135});
  table.Add<DeltaTimeRuneStaticData>(4, {136});
  table.Add<FloatRuneStaticData>(3, {137});
  table.Add<IntRuneStaticData>(6, {138});
  table.Add<StringRuneStaticData>(8, {139});
  table.Add<Vector3RuneStaticData>(9, {140});
}

}  // namespace Shared::Battle::Common
