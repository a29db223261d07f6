#pragma once

// A writer back end that writes as usual while it compares every value
// (booleans too) with the bytes expected at the same position of a
// reference (a recorded replay). Each difference goes to the error log (unless told otherwise)
// and the first one is kept with its byte position; writing goes on, and the
// bytes written are those of the wrapped back end.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "log/Log.h"
#include "serializer/binary/DataWriter.h"
#include "core/serialization/IBinaryWriter.h"
#include "serializer/binary/ManagedWriter.h"
#include "serializer/extensions/PoolAllocators.h"

namespace Serializer {

class IManagedWriterVerifier {
 public:
  virtual ~IManagedWriterVerifier() = default;
  // Length of the reference bytes.
  virtual int32_t DataLength() const = 0;
  // Whether the value matches the reference at byte `pos`. A value reaching
  // past the reference raises Shared::IndexOutOfRangeException.
  virtual bool Check(uint8_t v, int32_t pos) = 0;
  virtual bool Check(char16_t v, int32_t pos) = 0;
  virtual bool Check(int16_t v, int32_t pos) = 0;
  virtual bool Check(int32_t v, int32_t pos) = 0;
  virtual bool Check(int64_t v, int32_t pos) = 0;
  virtual bool Check(float v, int32_t pos) = 0;
  virtual bool Check(double v, int32_t pos) = 0;
  virtual bool Check(const std::vector<uint8_t>& v, int32_t pos) = 0;
  virtual bool Check(const std::vector<uint8_t>& v, int32_t from, int32_t count, int32_t pos) = 0;
  // A raw block of `count` bytes.
  virtual bool Check(const uint8_t* v, int32_t count, int32_t pos) = 0;
  // A boolean, one byte of 1 or 0.
  virtual bool CheckBoolean(bool v, int32_t pos) = 0;
};

class ManagedWriterVerifier : public IManagedWriterVerifier {
 public:
  // A failed check: its text ("Verify Error: wrong short value"), the byte
  // of the reference where the value starts, and the two values as text
  // (the reference's, "recorded", and the one written).
  struct Mismatch {
    std::string Text;
    int32_t Position = 0;
    std::string Recorded;
    std::string Written;
  };

  // Without reference bytes every check raises.
  ManagedWriterVerifier() = default;
  // The reference is the caller's and must outlive the verifier; it is never
  // copied or changed.
  explicit ManagedWriterVerifier(const std::vector<uint8_t>& verifyArray) : mVerifyArray(&verifyArray) {}

  int32_t DataLength() const override { return mVerifyArray ? int32_t(mVerifyArray->size()) : 0; }
  bool Check(uint8_t v, int32_t pos) override;
  bool Check(char16_t v, int32_t pos) override;
  bool Check(int16_t v, int32_t pos) override;
  bool Check(int32_t v, int32_t pos) override;
  bool Check(int64_t v, int32_t pos) override;
  // Floats compare as numbers: NaN never matches, -0 matches +0.
  bool Check(float v, int32_t pos) override;
  bool Check(double v, int32_t pos) override;
  // Stops at the first differing byte, reported with its index in `v`.
  bool Check(const std::vector<uint8_t>& v, int32_t pos) override;
  bool Check(const std::vector<uint8_t>& v, int32_t from, int32_t count, int32_t pos) override;
  bool Check(const uint8_t* v, int32_t count, int32_t pos) override;
  // Any recorded byte but 1 is false: a byte of 2 where true was written
  // differs.
  bool CheckBoolean(bool v, int32_t pos) override;

  // The first failed check, none while every value matched.
  const std::optional<Mismatch>& FirstMismatch() const { return mFirst; }
  int32_t MismatchCount() const { return mCount; }
  // False: failed checks are kept and counted but not logged (a caller that
  // reports the first one itself).
  void SetLogging(bool log) { mLog = log; }

 protected:
  // Every failed check ends here; logs it when logging is on.
  virtual void LogAssert(std::string_view error, Shared::LogArgs args);

 private:
  void Failed(std::string_view error, Shared::LogArgs args, int32_t pos, std::string recorded = {},
              std::string written = {});

  const std::vector<uint8_t>& Reference() const;
  bool CheckRange(const uint8_t* v, int32_t from, int32_t count, int32_t pos);

  const std::vector<uint8_t>* mVerifyArray = nullptr;
  std::optional<Mismatch> mFirst;
  int32_t mCount = 0;
  bool mLog = true;
};

namespace BinarySerializer {

// The verifying back end around another byte back end.
template <class TManagedWriter>
class ManagedWriterWithVerifier final : public IManagedWriter {
 public:
  // The verifier is not owned.
  ManagedWriterWithVerifier(TManagedWriter writer, IManagedWriterVerifier& verifier)
      : mWriter(std::move(writer)), mVerifier(&verifier) {}

  const TManagedWriter& Inner() const { return mWriter; }

  int32_t ByteSize() const override { return mWriter.ByteSize(); }
  void Clear() override { mWriter.Clear(); }
  void WriteTo(std::vector<uint8_t>& dst, int32_t offset) const override { mWriter.WriteTo(dst, offset); }
  bool CanPackPrimitives() const override { return mWriter.CanPackPrimitives(); }

  void AddByte(uint8_t v) override {
    mVerifier->Check(v, mWriter.ByteSize());
    mWriter.AddByte(v);
  }
  void AddSByte(int8_t v) override {
    mVerifier->Check(uint8_t(v), mWriter.ByteSize());
    mWriter.AddSByte(v);
  }
  void AddBoolean(bool v) override {
    mVerifier->CheckBoolean(v, mWriter.ByteSize());
    mWriter.AddBoolean(v);
  }
  void AddChar(char16_t v) override {
    mVerifier->Check(v, mWriter.ByteSize());
    mWriter.AddChar(v);
  }
  void AddInt16(int16_t v) override {
    mVerifier->Check(v, mWriter.ByteSize());
    mWriter.AddInt16(v);
  }
  void AddUInt16(uint16_t v) override {
    mVerifier->Check(int16_t(v), mWriter.ByteSize());
    mWriter.AddUInt16(v);
  }
  void AddInt32(int32_t v) override {
    mVerifier->Check(v, mWriter.ByteSize());
    mWriter.AddInt32(v);
  }
  void AddUInt32(uint32_t v) override {
    mVerifier->Check(int32_t(v), mWriter.ByteSize());
    mWriter.AddUInt32(v);
  }
  void AddInt64(int64_t v) override {
    mVerifier->Check(v, mWriter.ByteSize());
    mWriter.AddInt64(v);
  }
  void AddUInt64(uint64_t v) override {
    mVerifier->Check(int64_t(v), mWriter.ByteSize());
    mWriter.AddUInt64(v);
  }
  void AddSingle(float v) override {
    mVerifier->Check(v, mWriter.ByteSize());
    mWriter.AddSingle(v);
  }
  void AddDouble(double v) override {
    mVerifier->Check(v, mWriter.ByteSize());
    mWriter.AddDouble(v);
  }
  void AddBytes(const std::vector<uint8_t>& bytes) override {
    mVerifier->Check(bytes, mWriter.ByteSize());
    mWriter.AddBytes(bytes);
  }
  void AddBytes(const std::vector<uint8_t>& bytes, int32_t from, int32_t count) override {
    mVerifier->Check(bytes, from, count, mWriter.ByteSize());
    mWriter.AddBytes(bytes, from, count);
  }
  void AddBytes(const uint8_t* bytes, int32_t count) override {
    mVerifier->Check(bytes, count, mWriter.ByteSize());
    mWriter.AddBytes(bytes, count);
  }

 private:
  TManagedWriter mWriter;
  IManagedWriterVerifier* mVerifier;
};

}  // namespace BinarySerializer

// A writer over plain byte arrays whose every value is verified.
class DataWriterWithVerifier
    : public BinarySerializer::DataWriter<
          BinarySerializer::ManagedWriterWithVerifier<BinarySerializer::ManagedWriter<DefaultAllocator>>> {
 public:
  using Back = BinarySerializer::ManagedWriterWithVerifier<BinarySerializer::ManagedWriter<DefaultAllocator>>;
  DataWriterWithVerifier(IDataStructFactory& factory, ManagedWriterVerifier& verifier)
      : BinarySerializer::DataWriter<Back>(Back(BinarySerializer::ManagedWriter<DefaultAllocator>::Construct(), verifier),
                                           factory) {}

  std::vector<uint8_t> ToArray() const { return Writer.Inner().ToArray(); }
};

// The same over a buffer from the calling thread's bytes pool.
class DataWriterWithPoolAndVerifier
    : public BinarySerializer::DataWriter<BinarySerializer::ManagedWriterWithVerifier<
          BinarySerializer::ManagedWriter<Extensions::Pool::BytesPoolAllocator>>> {
 public:
  using Inner = BinarySerializer::ManagedWriter<Extensions::Pool::BytesPoolAllocator>;
  using Back = BinarySerializer::ManagedWriterWithVerifier<Inner>;
  // Neither is owned. Without a factory: presence bytes.
  explicit DataWriterWithPoolAndVerifier(IManagedWriterVerifier& verifier)
      : DataWriterWithPoolAndVerifier(verifier, TrivialFactory::Instance()) {}
  DataWriterWithPoolAndVerifier(IManagedWriterVerifier& verifier, IDataStructFactory& factory)
      : BinarySerializer::DataWriter<Back>(Back(Inner::Construct(), verifier), factory) {}

  std::vector<uint8_t> ToArray() const { return Writer.Inner().ToArray(); }
};

}  // namespace Serializer
