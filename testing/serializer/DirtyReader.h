#pragma once

// A reader that reads no bytes: it fills every field a model's Serialize
// reads with a value no constructor gives (numbers 1, floats 1.5, true,
// the text "dirty", every optional value present, every collection one
// element, nested reference models made by their declared type's
// constructor). Tests use it to dirty a model in every field it carries,
// e.g. to see that a pooled model handed out again reads as a fresh one.
// Nesting stops at a few levels, so models that hold their own kind end.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "serializer/binary/IBinarySerializer.h"
#include "serializer/binary/StaticTypeInfo.h"

namespace SerializerTest {

class DirtyReader final : public Serializer::IDataReader {
 public:
  bool isReader() const override { return true; }

  void Add(char16_t& v) override { v = u'd'; }
  void Add(bool& v) override { v = true; }
  void Add(uint8_t& v) override { v = 1; }
  void Add(int8_t& v) override { v = 1; }
  void Add(int16_t& v) override { v = 1; }
  void Add(uint16_t& v) override { v = 1; }
  void Add(int32_t& v) override { v = 1; }
  void Add(uint32_t& v) override { v = 1; }
  void Add(int64_t& v) override { v = 1; }
  void Add(uint64_t& v) override { v = 1; }
  void Add(float& v) override { v = 1.5f; }
  void Add(double& v) override { v = 1.5; }

  void AddString(std::string& v, bool* present) override {
    v = "dirty";
    if (present) *present = true;
  }
  void AddArray(std::vector<uint8_t>& v, bool* present) override { Fill(v, uint8_t(1), present); }
  void AddArray(std::vector<bool>& v, bool* present) override { Fill(v, true, present); }
  void AddArray(std::vector<int16_t>& v, bool* present) override { Fill(v, int16_t(1), present); }
  void AddArray(std::vector<uint16_t>& v, bool* present) override { Fill(v, uint16_t(1), present); }
  void AddArray(std::vector<int32_t>& v, bool* present) override { Fill(v, int32_t(1), present); }
  void AddArray(std::vector<uint32_t>& v, bool* present) override { Fill(v, uint32_t(1), present); }
  void AddArray(std::vector<int64_t>& v, bool* present) override { Fill(v, int64_t(1), present); }
  void AddArray(std::vector<float>& v, bool* present) override { Fill(v, 1.5f, present); }
  void AddArray(std::vector<std::string>& v, bool* present) override { Fill(v, std::string("dirty"), present); }
  void AddArray(std::vector<std::optional<std::string>>& v, bool* present) override {
    Fill(v, std::optional<std::string>("dirty"), present);
  }
  bool AddRawBlock(const Serializer::RawBlock&) override { return false; }

  uint8_t ReadByte() override { return 1; }
  int8_t ReadSByte() override { return 1; }
  bool ReadBoolean() override { return true; }
  char16_t ReadChar() override { return u'd'; }
  int16_t ReadInt16() override { return 1; }
  uint16_t ReadUInt16() override { return 1; }
  int32_t ReadInt32() override { return 1; }
  uint32_t ReadUInt32() override { return 1; }
  int64_t ReadInt64() override { return 1; }
  uint64_t ReadUInt64() override { return 1; }
  float ReadSingle() override { return 1.5f; }
  double ReadDouble() override { return 1.5; }
  void ReadBytes(std::vector<uint8_t>& outData) override { std::fill(outData.begin(), outData.end(), uint8_t(1)); }
  void ReadBytes(uint8_t* outData, int32_t count) override {
    for (int32_t i = 0; i < count; ++i) outData[i] = 1;
  }
  bool CanPackPrimitives() const override { return false; }
  bool CanRead(int64_t, int32_t) const override { return true; }

 protected:
  ModelEntry EnterModel(int32_t& mark, bool) override {
    mark = 0;
    ++mDepth;
    return ModelEntry::Read;
  }
  bool LeaveModel(int32_t, bool ok) noexcept override {
    --mDepth;
    return ok;
  }
  ModelPrefix WriteModelPrefix(Serializer::IDataStruct*) override {
    return ModelPrefix::Failed;
  }
  ModelPrefix ReadModelPrefix(const Serializer::TypeHandle& declared, Serializer::ModelRef<Serializer::IDataStruct>& out,
                              bool) override {
    if (mDepth > MAX_DEPTH || declared.IsValueType() || !declared.HasDefaultConstructor()) return ModelPrefix::Absent;
    std::unique_ptr<Serializer::IDataStruct> made = declared.Construct();
    if (!made) return ModelPrefix::Absent;
    out = Serializer::ModelRef<Serializer::IDataStruct>(std::move(made));
    return ModelPrefix::Present;
  }
  bool WriteCollectionPrefix(int32_t) override { return false; }
  bool ReadCollectionCount(ElementKind, int32_t& count) override {
    count = mDepth > MAX_DEPTH ? 0 : 1;
    return true;
  }

 private:
  static constexpr int32_t MAX_DEPTH = 3;

  template <class T>
  static void Fill(std::vector<T>& v, T value, bool* present) {
    v.assign(1, value);
    if (present) *present = true;
  }

  int32_t mDepth = 0;
};

}  // namespace SerializerTest
