/*
 * Writes values, strings, arrays and model prefixes into a back end, in the layout that DataReader
 * reads back. An array or string goes out as a count prefix followed by its elements, where a
 * count of -1 stands for null. Failures are not thrown: they raise one shared counter, which
 * EnterModel hands out as a mark and LeaveModel compares, so a failure deep inside reaches each
 * enclosing model. The factory, when set, switches model prefixes from a presence byte to a 16-bit
 * type index, and must be set before the first model that needs it.
 */
#pragma once

// The model writer over a back end held by value. Its failures (an array or
// string too long for its prefix, a model type without index) are logged at
// error level and make the enclosing model operations return false; the
// bytes written before a failure stay, and the owner discards them or calls
// Reset.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/text/Utf16.h"
#include "log/Log.h"
#include "serializer/binary/Helper.h"
#include "serializer/binary/IBinarySerializer.h"
#include "serializer/binary/ManagedWriter.h"
#include "serializer/binary/IDataStructFactory.h"

namespace Serializer::BinarySerializer {

// The back end's concrete type is known here, which lets WriteString ask at compile time for a
// bulk method that a back end need not have.
template <class TWriter>
class DataWriter : public IDataWriter {
  static_assert(std::is_base_of_v<IManagedWriter, TWriter>, "TWriter implements IManagedWriter");

 public:
  // The back end; owners reach through it for the bytes.
  TWriter Writer;

  // Without a factory: presence bytes.
  explicit DataWriter(TWriter writer) : Writer(std::move(writer)) {}
  DataWriter(TWriter writer, IDataStructFactory& factory) : Writer(std::move(writer)) { SetFactory(factory); }
  // Deleting the copies also leaves the class without moves, so a writer stays where it was built.
  DataWriter(const DataWriter&) = delete;
  DataWriter& operator=(const DataWriter&) = delete;

  // The factory is not owned; it decides the mode from the next model on.
  void SetFactory(IDataStructFactory& factory) {
    // Only the address is kept, so the factory must outlive the writer or be replaced before its
    // next use.
    mFactory = &factory;
    // The mode is cached here, so a factory that changes its answer later has to be set again.
    mSerializeModelIndex = factory.SerializeModelIndex();
  }
  IDataStructFactory* Factory() const { return mFactory; }
  bool SerializesModelIndex() const { return mSerializeModelIndex; }

  // Forgets what was written; keeps the buffer, the factory and the mode.
  void Reset() { Writer.Clear(); }
  int32_t ByteSize() const { return Writer.ByteSize(); }

  using IBinarySerializer::Add;
  using IDataWriter::PrepareWriteArray;

  bool isReader() const final { return false; }

  // Writes the count prefix and tells whether elements must follow. False has two meanings: a
  // negative count wrote the null prefix and is no failure, while a count over the limit wrote
  // nothing and was counted as one. Zero returns true, with no elements to add.
  bool PrepareWriteArray(int32_t count) final {
    if (count > Helper::MaxArrayLength) {
      Shared::Log::e("Can't serialize data - array is too long ({0} elements)", count);
      ++mFailures;
      return false;
    }
    Helper::WriteArraySize(Writer, count);
    return count >= 0;
  }

  // The values come by non-const reference because the reader stores into them through the same
  // interface; here they are only read.
  void Add(char16_t& v) final { Writer.AddChar(v); }
  void Add(bool& v) final { Writer.AddBoolean(v); }
  void Add(uint8_t& v) final { Writer.AddByte(v); }
  void Add(int8_t& v) final { Writer.AddSByte(v); }
  void Add(int16_t& v) final { Writer.AddInt16(v); }
  void Add(uint16_t& v) final { Writer.AddUInt16(v); }
  void Add(int32_t& v) final { Writer.AddInt32(v); }
  void Add(uint32_t& v) final { Writer.AddUInt32(v); }
  void Add(int64_t& v) final { Writer.AddInt64(v); }
  void Add(uint64_t& v) final { Writer.AddUInt64(v); }
  void Add(float& v) final { Writer.AddSingle(v); }
  void Add(double& v) final { Writer.AddDouble(v); }

  // A false flag writes null whatever the string holds; without a flag the string counts as
  // present. An empty present string gets count 0, which keeps it distinct from null.
  void AddString(std::string& v, bool* present) final {
    if (present && !*present) Helper::WriteArraySize(Writer, -1);
    else WriteString(v);
  }

  // The string's UTF-16 code units behind their count.
  void WriteString(std::string_view v) {
    // The prefix precedes the text, so the units are counted first. ASCII has one unit per byte;
    // otherwise they differ: "é" is two UTF-8 bytes but one unit.
    const bool ascii = IsAscii(v);
    const size_t units = ascii ? v.size() : Shared::Utf16::Length(v);
    if (units > size_t(Helper::MaxArrayLength)) {
      Shared::Log::e("Can't serialize data - string is too long ({0} chars)", units);
      ++mFailures;
      return;
    }
    Helper::WriteArraySize(Writer, int32_t(units));
    if (ascii) {
      if constexpr (requires { Writer.AddAsciiAsChars(v.data(), int32_t(0)); }) {
        Writer.AddAsciiAsChars(v.data(), int32_t(v.size()));
      } else {
        for (const char c : v) Writer.AddChar(char16_t(static_cast<unsigned char>(c)));
      }
      return;
    }
    Shared::Utf16::ForEachUnit(v, [this](char16_t unit) { Writer.AddChar(unit); });
  }
  static bool IsAscii(std::string_view v) {
    const char* p = v.data();
    size_t i = 0;
#if defined(__SSE2__)
    // The mask gathers the top bit of 16 bytes at a time, and a set bit means a byte of 0x80 or
    // above. For 20 bytes, one block covers 0 to 15 and the loop below checks 16 to 19.
    for (; i + 16 <= v.size(); i += 16) {
      if (_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i))) != 0) return false;
    }
#endif
    for (; i < v.size(); ++i) {
      if (static_cast<unsigned char>(p[i]) >= 0x80) return false;
    }
    return true;
  }
  // Without this overload and the next, a std::string or a literal would convert equally well to a
  // view or an optional, and the call would be ambiguous.
  void WriteString(const std::string& v) { WriteString(std::string_view(v)); }
  void WriteString(const char* v) { WriteString(std::string_view(v)); }
  // An absent string is the null prefix.
  void WriteString(const std::optional<std::string>& v) {
    if (v) WriteString(std::string_view(*v));
    else Helper::WriteArraySize(Writer, -1);
  }

  void AddArray(std::vector<uint8_t>& v, bool* present) final {
    // Null and too long both end here; PrepareWriteArray has already written the prefix or counted
    // the failure.
    if (!PrepareWriteArray(CountOf(v, present))) return;
    Writer.AddBytes(v);
  }
  void AddArray(std::vector<bool>& v, bool* present) final {
    if (!PrepareWriteArray(CountOf(v, present))) return;
    for (const bool b : v) Writer.AddBoolean(b);
  }
  void AddArray(std::vector<int16_t>& v, bool* present) final {
    if (!PrepareWriteArray(CountOf(v, present))) return;
    for (const int16_t x : v) Writer.AddInt16(x);
  }
  void AddArray(std::vector<uint16_t>& v, bool* present) final {
    if (!PrepareWriteArray(CountOf(v, present))) return;
    for (const uint16_t x : v) Writer.AddUInt16(x);
  }
  void AddArray(std::vector<int32_t>& v, bool* present) final {
    if (!PrepareWriteArray(CountOf(v, present))) return;
    for (const int32_t x : v) Writer.AddInt32(x);
  }
  void AddArray(std::vector<uint32_t>& v, bool* present) final {
    if (!PrepareWriteArray(CountOf(v, present))) return;
    for (const uint32_t x : v) Writer.AddUInt32(x);
  }
  void AddArray(std::vector<int64_t>& v, bool* present) final {
    if (!PrepareWriteArray(CountOf(v, present))) return;
    for (const int64_t x : v) Writer.AddInt64(x);
  }
  void AddArray(std::vector<float>& v, bool* present) final {
    if (!PrepareWriteArray(CountOf(v, present))) return;
    for (const float x : v) Writer.AddSingle(x);
  }
  void AddArray(std::vector<std::string>& v, bool* present) final {
    if (!PrepareWriteArray(CountOf(v, present))) return;
    // A string that is too long leaves no bytes but the loop goes on, so the array holds fewer
    // strings than its prefix says; the raised counter fails the enclosing model.
    for (const std::string& s : v) WriteString(std::string_view(s));
  }
  void AddArray(std::vector<std::optional<std::string>>& v, bool* present) final {
    if (!PrepareWriteArray(CountOf(v, present))) return;
    // An absent element still writes its null prefix, which keeps the number of elements equal to
    // the count.
    for (const std::optional<std::string>& s : v) WriteString(s);
  }

  // One model held elsewhere: a value model inline, a reference model (null
  // allowed) behind its prefix.
  template <ValueModel T>
  bool WriteDataStruct(T& v) {
    return Add(v);
  }
  bool WriteDataStruct(IDataStruct* v) { return WriteReference(v); }

  void AddByte(uint8_t v) final { Writer.AddByte(v); }
  void AddSByte(int8_t v) final { Writer.AddSByte(v); }
  void AddBoolean(bool v) final { Writer.AddBoolean(v); }
  void AddChar(char16_t v) final { Writer.AddChar(v); }
  void AddInt16(int16_t v) final { Writer.AddInt16(v); }
  void AddUInt16(uint16_t v) final { Writer.AddUInt16(v); }
  void AddInt32(int32_t v) final { Writer.AddInt32(v); }
  void AddUInt32(uint32_t v) final { Writer.AddUInt32(v); }
  void AddInt64(int64_t v) final { Writer.AddInt64(v); }
  void AddUInt64(uint64_t v) final { Writer.AddUInt64(v); }
  void AddSingle(float v) final { Writer.AddSingle(v); }
  void AddDouble(double v) final { Writer.AddDouble(v); }
  void AddBytes(const std::vector<uint8_t>& bytes) final { Writer.AddBytes(bytes); }
  void AddBytes(const std::vector<uint8_t>& bytes, int32_t from, int32_t count) final {
    Writer.AddBytes(bytes, from, count);
  }
  void AddBytes(const uint8_t* bytes, int32_t count) final { Writer.AddBytes(bytes, count); }
  bool CanPackPrimitives() const final { return Writer.CanPackPrimitives(); }

  // Produces the same bytes as a byte array: prefix, then contents. A negative count writes the
  // null prefix and returns false without counting a failure.
  bool AddRawBlock(const RawBlock& block) final {
    if (!PrepareWriteArray(block.Count())) return false;
    // The start offset applies only to a block backed by an array; a bare pointer is written from
    // its first byte.
    if (block.Array() != nullptr) {
      Writer.AddBytes(*block.Array(), block.From(), block.Count());
    } else {
      Writer.AddBytes(block.Bytes(), block.Count());
    }
    return true;
  }

 protected:
  ModelEntry EnterModel(int32_t& mark, bool) final {
    // The counter is never set back, not even by Reset, because only its change since this mark
    // matters.
    mark = mFailures;
    return ModelEntry::Write;
  }
  // If an inner model entered at mark 0 fails, the counter becomes 1, and the outer model, also
  // entered at 0, fails too. A model entered afterwards takes mark 1 and can succeed.
  bool LeaveModel(int32_t mark, bool ok) noexcept final {
    if (!ok) ++mFailures;
    return mFailures == mark;
  }

  // Null is byte 0 in presence mode and index -1 in index mode, where the reader takes any
  // negative index as absent.
  ModelPrefix WriteModelPrefix(IDataStruct* v) final {
    if (!mSerializeModelIndex) {
      Writer.AddByte(v ? 1 : 0);
      return v ? ModelPrefix::Present : ModelPrefix::Absent;
    }
    if (!v) {
      Writer.AddInt16(-1);
      return ModelPrefix::Absent;
    }
    // A model that implements ITypeProvider chooses the type it is looked up by; any other uses
    // its dynamic type.
    const ITypeProvider* provider = dynamic_cast<const ITypeProvider*>(v);
    const std::type_index type = provider ? provider->GetType() : std::type_index(typeid(*v));
    // The factory cannot be null here, as the index mode is only turned on by SetFactory.
    const int16_t index = mFactory->GetIndexForModel(type);
    if (index < 0) {
      Shared::Log::e("Can't serialize data - {0} has no model index", FullNameOf(typeid(*v)));
      ++mFailures;
      return ModelPrefix::Failed;
    }
    Writer.AddInt16(index);
    return ModelPrefix::Present;
  }
  // A writer has no input, so the reading hooks just report failure.
  ModelPrefix ReadModelPrefix(const TypeHandle&, ModelRef<IDataStruct>&, bool) final { return ModelPrefix::Failed; }
  bool WriteCollectionPrefix(int32_t count) final { return PrepareWriteArray(count); }
  bool ReadCollectionCount(ElementKind, int32_t& count) final {
    count = -1;
    return false;
  }

  // Gives -1 for an absent array, even if the vector holds elements.
  template <class V>
  static int32_t CountOf(const V& v, const bool* present) {
    if (present && !*present) return -1;
    return Helper::ClampCount(v.size());
  }

  IDataStructFactory* mFactory = nullptr;
  bool mSerializeModelIndex = false;
  // Failures so far; a model during whose write one more happened fails.
  int32_t mFailures = 0;
};

}  // namespace Serializer::BinarySerializer

namespace Serializer {

// The writer over plain growable byte arrays.
class DataWriter : public BinarySerializer::DataWriter<BinarySerializer::ManagedWriter<DefaultAllocator>> {
 public:
  using Base = BinarySerializer::DataWriter<BinarySerializer::ManagedWriter<DefaultAllocator>>;
  explicit DataWriter(IDataStructFactory& factory)
      : Base(BinarySerializer::ManagedWriter<DefaultAllocator>::Construct(), factory) {}

  // A copy of the bytes written.
  std::vector<uint8_t> ToArray() const { return Writer.ToArray(); }
};

}  // namespace Serializer
