/*
 * Implements the reader and writer interfaces at once with stubs that keep no data. Value calls
 * return constants or do nothing, and write calls that report a result claim success. The
 * protected hooks for models and collections answer with skip, absent or zero elements, which
 * stops nested content before it starts. The class declares no data members, so one shared
 * instance serves all callers and calls need no particular order.
 */
#pragma once

// A serializer with no bytes behind it. It reports itself as a reader, reads
// zero for every explicit read (a blank for a character), leaves everything
// handed to it by reference unchanged, and never creates or walks a nested
// model, array or list. Objects whose constructors read themselves from a
// serializer can so be built without data.

#include "serializer/binary/IBinarySerializer.h"

namespace Serializer {

class VoidSerializer final : public IDataReader, public IDataWriter {
 public:
  // The function-local static is built on the first call, and C++ guarantees that this happens
  // once even when several threads arrive together.
  static VoidSerializer& Instance() {
    static VoidSerializer instance;
    return instance;
  }

  using IBinarySerializer::Add;
  using IDataWriter::PrepareWriteArray;

  // Code that branches on the direction takes its reading path. ColorExtentions::AddColor, for
  // example, adds four channel copies, gets them back unchanged and assigns the same colour again.
  bool isReader() const override { return true; }

  void Add(char16_t&) override {}
  void Add(bool&) override {}
  void Add(uint8_t&) override {}
  void Add(int8_t&) override {}
  void Add(int16_t&) override {}
  void Add(uint16_t&) override {}
  void Add(int32_t&) override {}
  void Add(uint32_t&) override {}
  void Add(int64_t&) override {}
  void Add(uint64_t&) override {}
  void Add(float&) override {}
  void Add(double&) override {}
  // The bool pointer is ignored here and in the array overloads below, so a caller that inspects
  // the flag afterwards must have initialised it.
  void AddString(std::string&, bool*) override {}
  void AddArray(std::vector<uint8_t>&, bool*) override {}
  void AddArray(std::vector<bool>&, bool*) override {}
  void AddArray(std::vector<int16_t>&, bool*) override {}
  void AddArray(std::vector<uint16_t>&, bool*) override {}
  void AddArray(std::vector<int32_t>&, bool*) override {}
  void AddArray(std::vector<uint32_t>&, bool*) override {}
  void AddArray(std::vector<int64_t>&, bool*) override {}
  void AddArray(std::vector<float>&, bool*) override {}
  void AddArray(std::vector<std::string>&, bool*) override {}
  void AddArray(std::vector<std::optional<std::string>>&, bool*) override {}

  // Explicit reads succeed without limit and never consult CanRead, so a loop that waits for a
  // nonzero value or for an exception would not end.
  uint8_t ReadByte() override { return 0; }
  int8_t ReadSByte() override { return 0; }
  bool ReadBoolean() override { return false; }
  char16_t ReadChar() override { return u' '; }
  int16_t ReadInt16() override { return 0; }
  uint16_t ReadUInt16() override { return 0; }
  int32_t ReadInt32() override { return 0; }
  uint32_t ReadUInt32() override { return 0; }
  int64_t ReadInt64() override { return 0; }
  uint64_t ReadUInt64() override { return 0; }
  float ReadSingle() override { return 0.0f; }
  double ReadDouble() override { return 0.0; }
  // The destination is not zeroed: it keeps its size and its earlier contents.
  void ReadBytes(std::vector<uint8_t>&) override {}
  void ReadBytes(uint8_t*, int32_t) override {}

  bool CanPackPrimitives() const override { return false; }
  // No bytes behind it: nothing more can be read.
  bool CanRead(int64_t count, int32_t) const override { return count <= 0; }

  bool PrepareWriteArray(int32_t) override { return true; }
  void AddByte(uint8_t) override {}
  void AddSByte(int8_t) override {}
  void AddBoolean(bool) override {}
  void AddChar(char16_t) override {}
  void AddInt16(int16_t) override {}
  void AddUInt16(uint16_t) override {}
  void AddInt32(int32_t) override {}
  void AddUInt32(uint32_t) override {}
  void AddInt64(int64_t) override {}
  void AddUInt64(uint64_t) override {}
  void AddSingle(float) override {}
  void AddDouble(double) override {}
  void AddBytes(const std::vector<uint8_t>&) override {}
  void AddBytes(const std::vector<uint8_t>&, int32_t, int32_t) override {}
  void AddBytes(const uint8_t*, int32_t) override {}
  bool AddRawBlock(const RawBlock&) override { return true; }

 protected:
  // The mark is set although the model is skipped, so the caller never holds an indeterminate
  // value.
  ModelEntry EnterModel(int32_t& mark, bool) override {
    mark = 0;
    return ModelEntry::Skip;
  }
  // The outcome is handed back as it came, so leaving a model adds no failure of its own.
  bool LeaveModel(int32_t, bool ok) noexcept override { return ok; }
  ModelPrefix WriteModelPrefix(IDataStruct*) override { return ModelPrefix::Absent; }
  ModelPrefix ReadModelPrefix(const TypeHandle&, ModelRef<IDataStruct>&, bool) override {
    return ModelPrefix::Absent;
  }
  bool WriteCollectionPrefix(int32_t) override { return true; }
  // Zeroing the count as well as returning false leaves nothing to iterate over, even for a caller
  // that looks at the count alone.
  bool ReadCollectionCount(ElementKind, int32_t& count) override {
    count = 0;
    return false;
  }
};

}  // namespace Serializer
