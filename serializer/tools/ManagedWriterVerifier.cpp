#include "serializer/tools/ManagedWriterVerifier.h"

#include "serializer/binary/EndianIndependentSerializer.h"
#include "core/Exceptions.h"
#include "core/diag/PositionalFormat.h"

namespace Serializer {

namespace BS = BinarySerializer;

const std::vector<uint8_t>& ManagedWriterVerifier::Reference() const {
  if (!mVerifyArray) throw Shared::IndexOutOfRangeException("The verifier has no reference bytes");
  return *mVerifyArray;
}

void ManagedWriterVerifier::LogAssert(std::string_view error, Shared::LogArgs args) {
  if (mLog) Shared::Log::Message(Shared::Log::Severity::ERROR, error, args);
}

void ManagedWriterVerifier::Failed(std::string_view error, Shared::LogArgs args, int32_t pos) {
  ++mCount;
  if (!mFirst) mFirst = Mismatch{Shared::FormatPositional(error, args), pos};
  LogAssert(error, args);
}

bool ManagedWriterVerifier::Check(uint8_t v, int32_t pos) {
  const std::vector<uint8_t>& ref = Reference();
  if (pos < 0 || size_t(pos) >= ref.size()) throw Shared::IndexOutOfRangeException();
  if (ref[size_t(pos)] == v) return true;
  Failed("Verify Error: wrong byte value", {}, pos);
  return false;
}

bool ManagedWriterVerifier::Check(char16_t v, int32_t pos) {
  if (BS::EndianIndependentSerializer::CharReader().Read(Reference(), pos) == v) return true;
  Failed("Verify Error: wrong char value", {}, pos);
  return false;
}

bool ManagedWriterVerifier::Check(int16_t v, int32_t pos) {
  if (BS::EndianIndependentSerializer::ShortReader().Read(Reference(), pos) == v) return true;
  Failed("Verify Error: wrong short value", {}, pos);
  return false;
}

bool ManagedWriterVerifier::Check(int32_t v, int32_t pos) {
  if (BS::EndianIndependentSerializer::IntReader().Read(Reference(), pos) == v) return true;
  Failed("Verify Error: wrong int value", {}, pos);
  return false;
}

bool ManagedWriterVerifier::Check(int64_t v, int32_t pos) {
  if (BS::EndianIndependentSerializer::LongReader().Read(Reference(), pos) == v) return true;
  Failed("Verify Error: wrong long value", {}, pos);
  return false;
}

bool ManagedWriterVerifier::Check(float v, int32_t pos) {
  if (BS::EndianIndependentSerializer::FloatReader().Read(Reference(), pos) == v) return true;
  Failed("Verify Error: wrong float value", {}, pos);
  return false;
}

bool ManagedWriterVerifier::Check(double v, int32_t pos) {
  if (BS::EndianIndependentSerializer::DoubleReader().Read(Reference(), pos) == v) return true;
  Failed("Verify Error: wrong double value", {}, pos);
  return false;
}

bool ManagedWriterVerifier::CheckRange(const uint8_t* v, int32_t from, int32_t count, int32_t pos) {
  for (int32_t i = 0; i < count; ++i) {
    if (!Check(v[from + i], pos + i)) {
      const Shared::LogArg index(from + i);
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
  if (from < 0 || count < 0 || int64_t(from) + count > int64_t(v.size())) throw Shared::ArgumentOutOfRangeException("count");
  return CheckRange(v.data(), from, count, pos);
}

bool ManagedWriterVerifier::Check(const uint8_t* v, int32_t count, int32_t pos) {
  return CheckRange(v, 0, count, pos);
}

}  // namespace Serializer
