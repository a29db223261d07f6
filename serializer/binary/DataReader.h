#pragma once

// The model reader over a back end held by value. Counts are checked against
// what is left before anything is allocated for them, and models read from
// the wire nest at most MaxModelDepth deep. A read past the data raises from
// the back end (Shared::IndexOutOfRangeException on byte arrays); data the reader
// cannot make sense of (an unknown model index, a type it cannot create)
// is logged and reported by a false result.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/text/Utf16.h"
#include "log/Log.h"
#include "serializer/binary/Helper.h"
#include "serializer/binary/IBinarySerializer.h"
#include "serializer/binary/ManagedReader.h"
#include "core/Exceptions.h"
#include "serializer/binary/IDataStructFactory.h"

namespace Serializer::BinarySerializer {

// Raises for a count the input cannot hold.
[[noreturn]] void ThrowCountBeyondData(int64_t count);

template <class TReader>
class DataReader : public IDataReader {
  static_assert(std::is_base_of_v<IManagedReader, TReader>, "TReader implements IManagedReader");

 public:
  // Models nested deeper than this in the input fail the read.
  static constexpr int32_t MaxModelDepth = 256;

  // The back end; owners attach bytes through it.
  TReader Reader;

  // Presence bytes, no bytes allocator.
  DataReader() : DataReader(TrivialFactory::Instance(), nullptr) {}
  DataReader(IDataStructFactory& factory, IBytesAllocator* bytesAllocator) : Reader() {
    Init(factory, bytesAllocator);
  }
  DataReader(const DataReader&) = delete;
  DataReader& operator=(const DataReader&) = delete;

  // Changes factory, mode and allocator; the position stays.
  void Init(IDataStructFactory& factory, IBytesAllocator* bytesAllocator) {
    mFactory = &factory;
    mSerializeModelIndex = factory.SerializeModelIndex();
    mBytesAllocator = bytesAllocator;
  }
  IDataStructFactory* Factory() const { return mFactory; }
  bool SerializesModelIndex() const { return mSerializeModelIndex; }

  bool IsEndOfBuffer() const { return Reader.IsEndOfBuffer(); }

  using IBinarySerializer::Add;

  bool isReader() const final { return true; }

  void Add(char16_t& v) final { v = Reader.ReadChar(); }
  void Add(bool& v) final { v = Reader.ReadBoolean(); }
  void Add(uint8_t& v) final { v = Reader.ReadByte(); }
  void Add(int8_t& v) final { v = Reader.ReadSByte(); }
  void Add(int16_t& v) final { v = Reader.ReadInt16(); }
  void Add(uint16_t& v) final { v = Reader.ReadUInt16(); }
  void Add(int32_t& v) final { v = Reader.ReadInt32(); }
  void Add(uint32_t& v) final { v = Reader.ReadUInt32(); }
  void Add(int64_t& v) final { v = Reader.ReadInt64(); }
  void Add(uint64_t& v) final { v = Reader.ReadUInt64(); }
  void Add(float& v) final { v = Reader.ReadSingle(); }
  void Add(double& v) final { v = Reader.ReadDouble(); }

  void AddString(std::string& v, bool* present) final {
    const bool there = ReadStringInto(v);
    if (present) *present = there;
  }

  // The next string, or none for the null prefix.
  std::optional<std::string> ReadString() {
    std::string s;
    if (!ReadStringInto(s)) return std::nullopt;
    return s;
  }

  void AddArray(std::vector<uint8_t>& v, bool* present) final {
    const int32_t count = Helper::ReadArraySize(Reader);
    if (present) *present = count >= 0;
    if (count < 0) {
      v.clear();
      return;
    }
    if (!Reader.CanReadBytes(count)) ThrowCountBeyondData(count);
    if (mBytesAllocator) v = mBytesAllocator->Allocate(count);
    else v.clear();
    v.resize(size_t(count));
    Reader.ReadBytes(v);
  }
  void AddArray(std::vector<bool>& v, bool* present) final {
    ReadElements(v, present, 1, [this] { return Reader.ReadBoolean(); });
  }
  void AddArray(std::vector<int16_t>& v, bool* present) final {
    ReadElements(v, present, 2, [this] { return Reader.ReadInt16(); });
  }
  void AddArray(std::vector<uint16_t>& v, bool* present) final {
    ReadElements(v, present, 2, [this] { return Reader.ReadUInt16(); });
  }
  void AddArray(std::vector<int32_t>& v, bool* present) final {
    ReadElements(v, present, 4, [this] { return Reader.ReadInt32(); });
  }
  void AddArray(std::vector<uint32_t>& v, bool* present) final {
    ReadElements(v, present, 4, [this] { return Reader.ReadUInt32(); });
  }
  void AddArray(std::vector<int64_t>& v, bool* present) final {
    ReadElements(v, present, 8, [this] { return Reader.ReadInt64(); });
  }
  void AddArray(std::vector<float>& v, bool* present) final {
    ReadElements(v, present, 4, [this] { return Reader.ReadSingle(); });
  }
  // The strings already in the vector are read into again, so that their
  // storage is reused; the rest are appended as they are read.
  void AddArray(std::vector<std::string>& v, bool* present) final {
    const int32_t count = ReadCount(1, present);
    if (count <= 0) {
      v.clear();
      return;
    }
    ReadInto(v, count, [this](std::string& s) { ReadStringInto(s); });
  }
  void AddArray(std::vector<std::optional<std::string>>& v, bool* present) final {
    const int32_t count = ReadCount(1, present);
    if (count <= 0) {
      v.clear();
      return;
    }
    ReadInto(v, count, [this](std::optional<std::string>& s) {
      if (!s) s.emplace();
      if (!ReadStringInto(*s)) s.reset();
    });
  }

  uint8_t ReadByte() final { return Reader.ReadByte(); }
  int8_t ReadSByte() final { return Reader.ReadSByte(); }
  bool ReadBoolean() final { return Reader.ReadBoolean(); }
  char16_t ReadChar() final { return Reader.ReadChar(); }
  int16_t ReadInt16() final { return Reader.ReadInt16(); }
  uint16_t ReadUInt16() final { return Reader.ReadUInt16(); }
  int32_t ReadInt32() final { return Reader.ReadInt32(); }
  uint32_t ReadUInt32() final { return Reader.ReadUInt32(); }
  int64_t ReadInt64() final { return Reader.ReadInt64(); }
  uint64_t ReadUInt64() final { return Reader.ReadUInt64(); }
  float ReadSingle() final { return Reader.ReadSingle(); }
  double ReadDouble() final { return Reader.ReadDouble(); }
  void ReadBytes(std::vector<uint8_t>& outData) final { Reader.ReadBytes(outData); }
  void ReadBytes(uint8_t* outData, int32_t count) final { Reader.ReadBytes(outData, count); }
  bool CanPackPrimitives() const final { return Reader.CanPackPrimitives(); }
  bool CanRead(int64_t count, int32_t width) const final { return Reader.CanRead(count, width); }

  bool AddRawBlock(const RawBlock&) final { throw Shared::InvalidCastException("The serializer is not a data writer"); }

 protected:
  // Once a model failed, every model until the outermost one ends fails at
  // once: the bytes after a failure cannot be trusted.
  ModelEntry EnterModel(int32_t& mark, bool reference) final {
    mark = 0;
    if (mFailed) return ModelEntry::Fail;
    if (!reference && mDepth >= MaxModelDepth) {
      FailTooDeep();
      return ModelEntry::Fail;
    }
    ++mDepth;
    return ModelEntry::Read;
  }
  bool LeaveModel(int32_t, bool ok) noexcept final {
    if (!ok) mFailed = true;
    ok = !mFailed;
    if (--mDepth == 0) mFailed = false;
    return ok;
  }
  ModelPrefix WriteModelPrefix(IDataStruct*) final { return ModelPrefix::Failed; }

  ModelPrefix ReadModelPrefix(const TypeHandle& declared, ModelRef<IDataStruct>& out, bool pooled) final {
    if (mSerializeModelIndex) {
      const int16_t index = Reader.ReadInt16();
      if (index < 0) return ModelPrefix::Absent;
      if (mDepth > MaxModelDepth) {
        FailTooDeep();
        return ModelPrefix::Failed;
      }
      out = pooled ? mFactory->CreateModel(index) : ModelRef<IDataStruct>(mFactory->CreateDataStruct(index));
      if (!out) {
        Shared::Log::e("Can not find type for model index {0}, target type - {1}", index, declared.ShortName());
        return ModelPrefix::Failed;
      }
      return ModelPrefix::Present;
    }
    if (Reader.ReadByte() == 0) return ModelPrefix::Absent;
    if (mDepth > MaxModelDepth) {
      FailTooDeep();
      return ModelPrefix::FailedAbsent;
    }
    out = ModelRef<IDataStruct>(declared.Construct());
    if (!out) {
      Shared::Log::e("Can't create target type - {0}", declared.ShortName());
      return ModelPrefix::FailedAbsent;
    }
    return ModelPrefix::Present;
  }

  bool WriteCollectionPrefix(int32_t) final { return false; }

  bool ReadCollectionCount(ElementKind kind, int32_t& count) final {
    const int32_t width = kind == ElementKind::ReferenceModel && mSerializeModelIndex ? 2 : 1;
    count = ReadCount(width, nullptr);
    return true;
  }

 private:
  void FailTooDeep() {
    Shared::Log::e("Can't deserialize data - models are nested deeper than {0} levels", MaxModelDepth);
    mFailed = true;
  }

  // The count of the next prefix (-1 for null), refused when `count` values of
  // `width` bytes cannot be left in the input.
  [[gnu::always_inline]] int32_t ReadCount(int32_t width, bool* present) {
    int32_t count = Helper::ReadArraySize(Reader);
    if (count < 0) count = -1;
    if (present) *present = count >= 0;
    if (count > 0 && !Reader.CanRead(count, width)) ThrowCountBeyondData(count);
    return count;
  }

  // `count` elements read in place: those already in `v` again, the rest
  // appended, so that the room grows with what is actually read (the count
  // was checked against the smallest wire form only).
  template <class T, class F>
  void ReadInto(std::vector<T>& v, int32_t count, F&& read) {
    if (v.size() > size_t(count)) v.resize(size_t(count));
    v.reserve(ReserveAhead(count, sizeof(T)));
    const size_t kept = v.size();
    for (size_t i = 0; i < kept; ++i) read(v[i]);
    for (size_t i = kept; i < size_t(count); ++i) read(v.emplace_back());
  }

  template <class T, class F>
  void ReadElements(std::vector<T>& v, bool* present, int32_t width, F&& read) {
    const int32_t count = ReadCount(width, present);
    v.clear();
    if (count <= 0) return;
    v.resize(size_t(count));
    for (int32_t i = 0; i < count; ++i) v[size_t(i)] = read();
  }

  // False for the null prefix (the string is then empty). Surrogates that do
  // not pair up become U+FFFD.
  bool ReadStringInto(std::string& out) {
    out.clear();
    const int32_t count = ReadCount(2, nullptr);
    if (count < 0) return false;
    if (count == 0) return true;
    if constexpr (requires { Reader.TryReadAscii(out, count); }) {
      if (Reader.TryReadAscii(out, count)) return true;
    }
    out.reserve(size_t(count));
    char16_t high = 0;
    for (int32_t i = 0; i < count; ++i) {
      const char16_t unit = Reader.ReadChar();
      if (unit < 0x80 && high == 0) {
        out.push_back(static_cast<char>(unit));
        continue;
      }
      if (high != 0) {
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
          Shared::Utf16::AppendUtf8(out, char32_t(0x10000 + ((char32_t(high) - 0xD800) << 10) + (unit - 0xDC00)));
          high = 0;
          continue;
        }
        Shared::Utf16::AppendUtf8(out, char32_t(0xFFFD));
        high = 0;
      }
      if (unit >= 0xD800 && unit <= 0xDBFF) high = unit;
      else if (unit >= 0xDC00 && unit <= 0xDFFF) Shared::Utf16::AppendUtf8(out, char32_t(0xFFFD));
      else Shared::Utf16::AppendUtf8(out, char32_t(unit));
    }
    if (high != 0) Shared::Utf16::AppendUtf8(out, char32_t(0xFFFD));
    return true;
  }

  IDataStructFactory* mFactory = nullptr;
  IBytesAllocator* mBytesAllocator = nullptr;
  bool mSerializeModelIndex = false;
  int32_t mDepth = 0;
  bool mFailed = false;
};

}  // namespace Serializer::BinarySerializer

namespace Serializer {

// The reader over a byte array.
class DataReader : public BinarySerializer::DataReader<BinarySerializer::ManagedReader> {
 public:
  using Base = BinarySerializer::DataReader<BinarySerializer::ManagedReader>;
  DataReader() = default;
  DataReader(IDataStructFactory& factory, BinarySerializer::IBytesAllocator* bytesAllocator)
      : Base(factory, bytesAllocator) {}
};

}  // namespace Serializer
