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

#include "battle/common/descriptions/CommonResoucesFactory.h"
#include "battle/common/descriptions/UnitDescriptionData.h"
#include "serializer/binary/DataReader.h"
#include "serializer/binary/DataWriter.h"
#include "serializer/tools/BlobData.h"
#include "serializer/tools/ZlibInflate.h"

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

class TempFolder {
 public:
  TempFolder() {
    static std::atomic<int> counter{0};
    mPath = std::filesystem::temp_directory_path() /
            ("descriptions_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::create_directories(mPath);
  }
  ~TempFolder() {
    std::error_code error;
    std::filesystem::remove_all(mPath, error);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::string File(const std::string& name, const std::vector<uint8_t>& bytes) const {
    const std::filesystem::path path = mPath / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                std::streamsize(bytes.size()));
    return path.string();
  }
  std::string Path(const std::string& name) const { return (mPath / name).string(); }
  const std::filesystem::path& Root() const { return mPath; }

 private:
  std::filesystem::path mPath;
};

}  // namespace DescriptionsTest
