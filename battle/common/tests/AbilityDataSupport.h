#pragma once

// Test support of the ability data records: hex forms of written bytes,
// records read back from bytes, and a temporary folder for data files.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#include "serializer/binary/DataReader.h"
#include "serializer/binary/DataWriter.h"
#include "testing/battle/AbilityDataRig.h"

namespace AbilityDataTest {

using namespace Shared::Battle::Common;
using Testing::AbilityData::RecordBytes;

inline std::string Hex(const std::vector<uint8_t>& bytes) {
  std::string out;
  char buf[4];
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(buf, sizeof(buf), i == 0 ? "%02X" : " %02X", bytes[i]);
    out += buf;
  }
  return out;
}

template <class T>
std::string HexOf(T& record) {
  return Hex(RecordBytes(record));
}

// Bytes written by `write` on a plain writer.
template <class F>
std::vector<uint8_t> Written(F&& write) {
  Serializer::DataWriter writer(Serializer::TrivialFactory::Instance());
  write(static_cast<Serializer::IBinarySerializer&>(writer));
  return writer.ToArray();
}

// A reader over its own copy of the bytes.
class Reader {
 public:
  explicit Reader(std::vector<uint8_t> bytes) : mBytes(std::move(bytes)), mReader(Serializer::TrivialFactory::Instance(), nullptr) {
    mReader.Reader.Reset(mBytes, 0, -1);
  }
  Serializer::DataReader& operator*() { return mReader; }
  bool AtEnd() const { return mReader.Reader.IsEndOfBuffer(); }

 private:
  std::vector<uint8_t> mBytes;
  Serializer::DataReader mReader;
};

// The record read from bytes (null when its Serialize fails); `atEnd`
// tells whether every byte was read.
template <class T>
std::unique_ptr<T> ReadBack(const std::vector<uint8_t>& bytes, bool* atEnd = nullptr) {
  Reader reader(bytes);
  std::unique_ptr<T> record = ReadRecord<T>(*reader);
  if (atEnd) *atEnd = reader.AtEnd();
  return record;
}

// Written, read back and written again: the same bytes, every byte read.
template <class T>
bool RoundTrips(T& record) {
  const std::vector<uint8_t> bytes = RecordBytes(record);
  bool atEnd = false;
  std::unique_ptr<T> back = ReadBack<T>(bytes, &atEnd);
  return back && atEnd && RecordBytes(*back) == bytes;
}

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "abilitydata-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    mPath = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(mPath, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    const std::string path = (std::filesystem::path(mPath) / name).string();
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
  }
  static std::vector<uint8_t> Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  std::string mPath;
};

}  // namespace AbilityDataTest
