#pragma once

// Test support of the meta databases: the records registered, data files
// written with the project's own writer into a temporary folder, records
// read back through the data files' factory, and a scripted random source.

#include <atomic>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "battle/common/descriptions/CommonResourcesFactory.h"
#include "meta/database/Drops.h"
#include "meta/database/MetaRecordRegistration.h"
#include "serializer/binary/DataReader.h"
#include "serializer/binary/DataWriter.h"
#include "serializer/tools/BlobData.h"
#include "serializer/tests/SerializerTestSupport.h"
#include "serializer/tools/ZlibInflate.h"
#include "testing/TempFolder.h"

namespace MetaTest {

using namespace Shared::CommonData;
using namespace Shared::CommonData::Yal;
using SerializerTest::Hex;

inline Shared::Battle::Common::CommonResoucesFactory& Factory() {
  static Shared::Battle::Common::CommonResoucesFactory* factory = [] {
    RegisterMetaRecords();
    return new Shared::Battle::Common::CommonResoucesFactory();
  }();
  return *factory;
}

// A reference model with its prefix, and read back as the same field kind.
template <class T>
std::vector<uint8_t> WriteModel(std::unique_ptr<T>& model) {
  Serializer::DataWriter writer(Factory());
  writer.Add(model);
  return writer.ToArray();
}

template <class T>
std::unique_ptr<T> ReadModel(const std::vector<uint8_t>& bytes, bool* ok = nullptr) {
  Serializer::DataReader reader(Factory(), nullptr);
  reader.Reader.Reset(bytes, 0, -1);
  std::unique_ptr<T> model;
  const bool read = reader.Add(model);
  if (ok) *ok = read;
  return model;
}

// A record's own bytes (no prefix).
template <class T>
std::vector<uint8_t> WriteFields(T& model) {
  Serializer::DataWriter writer(Factory());
  model.Serialize(writer);
  return writer.ToArray();
}

// Written and read back through the factory.
template <class T>
std::unique_ptr<T> RoundTrip(std::unique_ptr<T> model) {
  std::vector<uint8_t> bytes = WriteModel(model);
  return ReadModel<T>(bytes);
}

// A whole blob file around a container, plain or deflated.
template <class T>
std::vector<uint8_t> BlobFile(std::unique_ptr<T> container, bool deflated = false) {
  RegisterMetaRecords();
  Serializer::BlobData<T> blob;
  blob.Container = std::move(container);
  Serializer::DataWriter writer(Factory());
  blob.Serialize(writer);
  std::vector<uint8_t> bytes = writer.ToArray();
  return deflated ? Serializer::Tools::ZlibDeflate(bytes, 9) : bytes;
}

// A test's folder, with the database files at their blob paths.
class TempFolder : public Testing::TempFolder {
 public:
  void WriteDatabase(const std::string& fileName, const std::vector<uint8_t>& bytes) const {
    Write("Assets/LogicResources/Runtime/Data/" + fileName + ".bytes", bytes);
  }
};

// Expected bytes written by hand: one hex fragment per field (or run of
// fields), joined with single spaces as Hex prints them. Strings are their
// length + 1 (00 null, 01 empty) and UTF-16 code units, lists their count + 1
// and their elements, a null model FF FF, a model its 16-bit type id and
// its fields, numbers little-endian.
inline std::string Fields(std::initializer_list<std::string_view> fields) {
  std::string out;
  for (const std::string_view field : fields) {
    if (field.empty()) continue;
    if (!out.empty()) out += ' ';
    out += field;
  }
  return out;
}

// The item block that follows an item's own fields: the id, the null tag,
// name, description, icon and small icon, no hints, both flags false.
inline std::string ItemBaseBytes(std::string_view id) { return Fields({id, "00 00 00 00 00", "01", "00 00"}); }

// Hands out scripted numbers and records what was asked.
class ScriptedRandom final : public IRandom {
 public:
  explicit ScriptedRandom(std::vector<int32_t> values = {}) : mValues(values.begin(), values.end()) {}
  int32_t Next(int32_t maxValue) override {
    Calls.push_back({0, maxValue});
    return Take();
  }
  int32_t Next(int32_t minValue, int32_t maxValue) override {
    Calls.push_back({minValue, maxValue});
    return Take();
  }
  std::vector<std::pair<int32_t, int32_t>> Calls;

 private:
  int32_t Take() {
    if (mValues.empty()) return 0;
    const int32_t v = mValues.front();
    mValues.pop_front();
    return v;
  }
  std::deque<int32_t> mValues;
};

}  // namespace MetaTest
