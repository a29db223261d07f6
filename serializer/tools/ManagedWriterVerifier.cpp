/*
 * Compares values with reference bytes recorded earlier, each at a position the caller gives. A
 * check decodes the recorded value there, returns true on a match, and otherwise reports through
 * Failed and returns false, so the caller may go on to the next value. Failed counts each mismatch
 * but keeps details of the first only. A mismatch is thus a result, while absent reference bytes
 * raise an exception. Byte arrays are checked one byte at a time through CheckRange, which stops
 * at the first difference.
 */
#include "serializer/tools/ManagedWriterVerifier.h"

#include <string>
#include <type_traits>

#include "core/Exceptions.h"
#include "core/NumberText.h"
#include "core/diag/PositionalFormat.h"
#include "serializer/binary/EndianIndependentSerializer.h"

namespace Serializer {

namespace BS = BinarySerializer;

const std::vector<uint8_t>& ManagedWriterVerifier::Reference() const {
  // The same exception type as for a byte position outside the reference, so a caller handles both
  // in one place.
  if (!mVerifyArray) throw Shared::IndexOutOfRangeException("The verifier has no reference bytes");
  return *mVerifyArray;
}

void ManagedWriterVerifier::LogAssert(std::string_view error, Shared::LogArgs args) {
  // mLog silences the messages only; counting and the first mismatch are handled in Failed
  // regardless.
  if (mLog) Shared::Log::Message(Shared::Log::Severity::ERROR, error, args);
}

void ManagedWriterVerifier::Failed(std::string_view error, Shared::LogArgs args, int32_t pos, std::string recorded,
                                   std::string written) {
  ++mCount;
  // Later mismatches do not replace the first, and their text is formatted only for the log.
  // `recorded` and `written` are moved from here, so they must not be used below.
  if (!mFirst) mFirst = Mismatch{Shared::FormatPositional(error, args), pos, std::move(recorded), std::move(written)};
  LogAssert(error, args);
}

namespace {
// The readers move the position they are given: each check reads at a copy,
// so that a mismatch keeps the byte where its value starts.
template <class T>
std::string VerifiedText(T v) {
  // std::to_string commonly prints six decimals, which would show 0.0000001 and 0 alike; floating
  // values take another route.
  if constexpr (std::is_floating_point_v<T>) {
    return Shared::Numeric::ToGeneral(v);
  } else {
    return std::to_string(v);
  }
}
}  // namespace

bool ManagedWriterVerifier::Check(uint8_t v, int32_t pos) {
  const std::vector<uint8_t>& ref = Reference();
  // The sign is tested first, since a negative position cast to size_t would turn into a huge
  // index.
  if (pos < 0 || size_t(pos) >= ref.size()) throw Shared::IndexOutOfRangeException();
  if (ref[size_t(pos)] == v) return true;
  Failed("Verify Error: wrong byte value", {}, pos, VerifiedText(int32_t(ref[size_t(pos)])), VerifiedText(int32_t(v)));
  return false;
}

bool ManagedWriterVerifier::CheckBoolean(bool v, int32_t pos) {
  const std::vector<uint8_t>& ref = Reference();
  if (pos < 0 || size_t(pos) >= ref.size()) throw Shared::IndexOutOfRangeException();
  const uint8_t recorded = ref[size_t(pos)];
  // Only the exact bytes 0 and 1 stand for false and true. A recorded 2 fails against both and is
  // reported as "byte 2", so that it isn't mistaken for a plain true.
  if (recorded == (v ? 1 : 0)) return true;
  Failed("Verify Error: wrong bool value", {}, pos,
         recorded == 0 ? std::string("false") : recorded == 1 ? std::string("true") : "byte " + VerifiedText(int32_t(recorded)),
         v ? "true" : "false");
  return false;
}

bool ManagedWriterVerifier::Check(char16_t v, int32_t pos) {
  // Read moves `at` past the value; `pos` stays on its first byte for the report.
  int32_t at = pos;
  const char16_t recorded = BS::EndianIndependentSerializer::CharReader().Read(Reference(), at);
  if (recorded == v) return true;
  // Both sides are shown as code unit numbers, so 'A' appears as 65 and unprintable characters
  // stay readable.
  Failed("Verify Error: wrong char value", {}, pos, VerifiedText(int32_t(recorded)), VerifiedText(int32_t(v)));
  return false;
}

bool ManagedWriterVerifier::Check(int16_t v, int32_t pos) {
  int32_t at = pos;
  const int16_t recorded = BS::EndianIndependentSerializer::ShortReader().Read(Reference(), at);
  if (recorded == v) return true;
  Failed("Verify Error: wrong short value", {}, pos, VerifiedText(recorded), VerifiedText(v));
  return false;
}

bool ManagedWriterVerifier::Check(int32_t v, int32_t pos) {
  int32_t at = pos;
  const int32_t recorded = BS::EndianIndependentSerializer::IntReader().Read(Reference(), at);
  if (recorded == v) return true;
  Failed("Verify Error: wrong int value", {}, pos, VerifiedText(recorded), VerifiedText(v));
  return false;
}

bool ManagedWriterVerifier::Check(int64_t v, int32_t pos) {
  int32_t at = pos;
  const int64_t recorded = BS::EndianIndependentSerializer::LongReader().Read(Reference(), at);
  if (recorded == v) return true;
  Failed("Verify Error: wrong long value", {}, pos, VerifiedText(recorded), VerifiedText(v));
  return false;
}

bool ManagedWriterVerifier::Check(float v, int32_t pos) {
  int32_t at = pos;
  const float recorded = BS::EndianIndependentSerializer::FloatReader().Read(Reference(), at);
  // Compared as numbers, not as bit patterns: 0.0 matches -0.0, and a NaN matches nothing, not
  // even another NaN.
  if (recorded == v) return true;
  Failed("Verify Error: wrong float value", {}, pos, VerifiedText(recorded), VerifiedText(v));
  return false;
}

bool ManagedWriterVerifier::Check(double v, int32_t pos) {
  int32_t at = pos;
  const double recorded = BS::EndianIndependentSerializer::DoubleReader().Read(Reference(), at);
  if (recorded == v) return true;
  Failed("Verify Error: wrong double value", {}, pos, VerifiedText(recorded), VerifiedText(v));
  return false;
}

// Compares v[from + i] with the reference byte at pos + i. With from 2, count 3 and pos 10, v[2]
// to v[4] are held against bytes 10 to 12. A count of 0 returns true without touching the
// reference.
bool ManagedWriterVerifier::CheckRange(const uint8_t* v, int32_t from, int32_t count, int32_t pos) {
  for (int32_t i = 0; i < count; ++i) {
    if (!Check(v[from + i], pos + i)) {
      const Shared::LogArg index(from + i);
      // Adds the index within `v` to the log. Check has already counted the mismatch, so this goes
      // to LogAssert and not to Failed, which would count it twice. In the example above, a
      // difference at byte 11 logs index 3.
      LogAssert("Verify Error: wrong byte[{0}] value", Shared::LogArgs(&index, 1));
      return false;
    }
  }
  return true;
}

bool ManagedWriterVerifier::Check(const std::vector<uint8_t>& v, int32_t pos) {
  return CheckRange(v.data(), 0, int32_t(v.size()), pos);
}

bool ManagedWriterVerifier::Check(const std::vector<uint8_t>& v, int32_t from, int32_t count, int32_t pos) {
  // The sum is made in 64 bits, so a large `from` plus `count` cannot wrap to a negative number
  // and slip through.
  if (from < 0 || count < 0 || int64_t(from) + count > int64_t(v.size())) throw Shared::ArgumentOutOfRangeException("count");
  return CheckRange(v.data(), from, count, pos);
}

// A bare pointer carries no length to check against: the caller must make sure that `count` bytes
// can be read from `v`.
bool ManagedWriterVerifier::Check(const uint8_t* v, int32_t count, int32_t pos) {
  return CheckRange(v, 0, count, pos);
}

}  // namespace Serializer
