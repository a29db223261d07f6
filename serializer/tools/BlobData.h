#pragma once

// The header of a static-data blob: the format version, a directory of data
// types with their record tables, and the data set's top object (the
// container). The record area behind the header is read record by record.

#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "log/Log.h"
#include "serializer/binary/IBinarySerializer.h"

namespace Serializer {

// How a model of type T is held as a field: by value or behind a unique_ptr.
template <class T>
using ModelField = std::conditional_t<ValueModel<T>, T, std::unique_ptr<T>>;

// One record: its offset within its type's area and its length.
struct DataRecord {
  int32_t pos = 0;
  int32_t size = 0;
  bool Serialize(IBinarySerializer& stream) {
    stream.Add(pos);
    stream.Add(size);
    return true;
  }
};

struct DataTypeDesc {
  int32_t DataTypeId = 0;
  int32_t DataCount = 0;
  int32_t DataSize = 0;
  // From the start of the blob.
  int32_t StartDataPos = 0;
  // Record id k (from 1) is entry k - 1.
  std::optional<std::vector<DataRecord>> refDataPos;
  bool Serialize(IBinarySerializer& stream) {
    stream.Add(DataTypeId);
    stream.Add(DataCount);
    stream.Add(DataSize);
    stream.Add(StartDataPos);
    return stream.Add(refDataPos);
  }
};

class BlobDataDesc : public IDataStruct {
 public:
  static constexpr int32_t ExporterVersion = 1;

  int32_t DataVersion = 0;
  std::optional<std::vector<DataTypeDesc>> DataDesc;

  // A writer sets the version to 1 first; a reader of another version logs
  // and fails without reading the directory.
  bool Serialize(IBinarySerializer& stream) override {
    if (!stream.isReader()) DataVersion = ExporterVersion;
    stream.Add(DataVersion);
    if (stream.isReader() && DataVersion != ExporterVersion) {
      Shared::Log::e("Resources data blob version is incorrect! Blob - {0}, Exporter - {1}", DataVersion,
                     ExporterVersion);
      return false;
    }
    return stream.Add(DataDesc);
  }

  // For an exporter that counted the record areas from the end of the header.
  void AppendHeaderSize(int32_t headerSize) {
    if (headerSize < 1 || !DataDesc) return;
    for (DataTypeDesc& d : *DataDesc) d.StartDataPos += headerSize;
  }
};

template <class T>
class BlobData : public BlobDataDesc {
 public:
  ModelField<T> Container{};

  // The container counts: a container that cannot be read fails the header.
  bool Serialize(IBinarySerializer& stream) override {
    if (!BlobDataDesc::Serialize(stream)) return false;
    return stream.Add(Container);
  }
};

}  // namespace Serializer
