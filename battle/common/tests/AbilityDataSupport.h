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
#include "testing/PlainBytes.h"
#include "testing/TempFolder.h"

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
using Testing::PlainWritten;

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

using TempFolder = Testing::TempFolder;

}  // namespace AbilityDataTest
