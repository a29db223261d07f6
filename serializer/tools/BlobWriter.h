#pragma once

// The writer of static-data blobs, the loader's counterpart: the header
// (format version, the directory of data types with their record tables,
// the container), then each data type's record area, records one after the
// other in the order they were added. Data types are laid out in ascending
// id order; record numbers count from 1 within their type. The whole file
// can be deflated (zlib, best compression: it starts with 78 DA, which the
// loader recognises).

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "serializer/binary/DataWriter.h"
#include "serializer/tools/BlobData.h"
#include "serializer/tools/ZlibInflate.h"

namespace Serializer {

class BlobWriter {
 public:
  // The record's bytes under `dataTypeId`; its record number.
  int32_t AddRecordBytes(int32_t dataTypeId, std::vector<uint8_t> bytes) {
    std::vector<std::vector<uint8_t>>& records = mTypes[dataTypeId];
    records.push_back(std::move(bytes));
    return int32_t(records.size());
  }
  // A model written by its own Serialize; its record number.
  template <class T>
  int32_t AddRecord(int32_t dataTypeId, T& record) {
    DataWriter writer(TrivialFactory::Instance());
    record.Serialize(writer);
    return AddRecordBytes(dataTypeId, writer.ToArray());
  }

  // The whole file around `container` (moved into the header and back).
  template <class T>
  std::vector<uint8_t> Write(ModelField<T>& container, bool deflate = false) const {
    BlobData<T> blob;
    blob.Container = std::move(container);
    blob.DataDesc = Directory();
    DataWriter header(TrivialFactory::Instance());
    blob.Serialize(header);
    blob.AppendHeaderSize(header.ByteSize());
    DataWriter writer(TrivialFactory::Instance());
    blob.Serialize(writer);
    std::vector<uint8_t> bytes = writer.ToArray();
    container = std::move(blob.Container);
    for (const auto& [id, records] : mTypes) {
      for (const std::vector<uint8_t>& record : records) bytes.insert(bytes.end(), record.begin(), record.end());
    }
    return deflate ? Tools::ZlibDeflate(bytes, 9) : bytes;
  }

 private:
  // Area starts counted from the end of the header.
  std::vector<DataTypeDesc> Directory() const {
    std::vector<DataTypeDesc> directory;
    int32_t start = 0;
    for (const auto& [id, records] : mTypes) {
      DataTypeDesc type;
      type.DataTypeId = id;
      type.DataCount = int32_t(records.size());
      type.StartDataPos = start;
      type.refDataPos.emplace();
      int32_t pos = 0;
      for (const std::vector<uint8_t>& record : records) {
        type.refDataPos->push_back(DataRecord{pos, int32_t(record.size())});
        pos += int32_t(record.size());
      }
      type.DataSize = pos;
      start += pos;
      directory.push_back(std::move(type));
    }
    return directory;
  }

  std::map<int32_t, std::vector<std::vector<uint8_t>>> mTypes;
};

}  // namespace Serializer
