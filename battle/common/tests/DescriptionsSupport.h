#pragma once

// Test support of the description records: data files written with the
// project's own writer, read back with the data files' factory, and a
// temporary folder for them.

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "battle/common/descriptions/CommonResourcesFactory.h"
#include "battle/common/descriptions/UnitDescriptionData.h"
#include "serializer/binary/DataReader.h"
#include "serializer/binary/DataWriter.h"
#include "serializer/tools/BlobData.h"
#include "serializer/tools/ZlibInflate.h"
#include "testing/TempFolder.h"

namespace DescriptionsTest {

using namespace Shared::Battle::Common;

inline CommonResoucesFactory& Factory() {
  static CommonResoucesFactory factory;
  return factory;
}

// A record's bytes (with the data files' factory unless told otherwise).
template <class T>
std::vector<uint8_t> Write(T& model, Serializer::IDataStructFactory& factory = Factory()) {
  Serializer::DataWriter writer(factory);
  model.Serialize(writer);
  return writer.ToArray();
}

// One reference model with its prefix.
template <class T>
std::vector<uint8_t> WriteModel(std::unique_ptr<T>& model, Serializer::IDataStructFactory& factory = Factory()) {
  Serializer::DataWriter writer(factory);
  writer.Add(model);
  return writer.ToArray();
}

class Reader {
 public:
  explicit Reader(std::vector<uint8_t> bytes, Serializer::IDataStructFactory& factory = Factory())
      : mBytes(std::move(bytes)), mReader(factory, nullptr) {
    mReader.Reader.Reset(mBytes, 0, -1);
  }
  Serializer::DataReader& operator*() { return mReader; }
  Serializer::DataReader* operator->() { return &mReader; }

 private:
  std::vector<uint8_t> mBytes;
  Serializer::DataReader mReader;
};

// A whole blob file around a container, plain or deflated.
template <class T>
std::vector<uint8_t> BlobFile(std::unique_ptr<T> container, bool deflated = false) {
  Serializer::BlobData<T> blob;
  blob.Container = std::move(container);
  std::vector<uint8_t> bytes = Write(blob);
  return deflated ? Serializer::Tools::ZlibDeflate(bytes, 9) : bytes;
}

inline std::unique_ptr<UnitDescriptionData> Unit(int16_t id, const std::string& name,
                                                 UnitClassType type = UnitClassType::Hero) {
  auto unit = std::make_unique<UnitDescriptionData>();
  unit->DescriptionId = id;
  unit->Name = name;
  unit->UnitClassType = type;
  return unit;
}

inline std::vector<uint8_t> UnitsBlob(std::vector<std::unique_ptr<UnitDescriptionData>> units, bool deflated = false) {
  auto container = std::make_unique<UnitDescriptionsContainer>();
  container->Units = std::move(units);
  return BlobFile(std::move(container), deflated);
}

template <class... U>
std::vector<std::unique_ptr<UnitDescriptionData>> Units(U... units) {
  std::vector<std::unique_ptr<UnitDescriptionData>> list;
  (list.push_back(std::move(units)), ...);
  return list;
}

using TempFolder = Testing::TempFolder;

}  // namespace DescriptionsTest
