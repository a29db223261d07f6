#include "serializer/tools/DataConstructor.h"

#include "serializer/tools/ZlibInflate.h"

namespace Serializer {

namespace {

const DataTypeDesc* FindType(const std::optional<std::vector<DataTypeDesc>>& directory, int32_t staticDataId) {
  if (!directory) return nullptr;
  for (const DataTypeDesc& d : *directory) {
    if (d.DataTypeId == staticDataId) return &d;
  }
  return nullptr;
}

}  // namespace

BlobBytes DataConstructor::UnpackData(BlobBytes data) {
  if (data->size() >= 2 && (*data)[0] == 0x78 && (*data)[1] == 0xDA)
    return std::make_shared<const std::vector<uint8_t>>(Tools::ZlibInflate(*data, MaxInflatedSize));
  return data;
}

void DataConstructor::Dispose() {
  mData.reset();
  mInited = false;
}

int32_t DataConstructor::GetDataStreamRecords(const std::optional<std::vector<DataTypeDesc>>& data,
                                              int32_t staticDataId) const {
  if (!mInited) return 0;
  const DataTypeDesc* type = FindType(data, staticDataId);
  if (!type || !type->refDataPos) return 0;
  return type->DataCount;
}

IBinarySerializer* DataConstructor::GetDataStream(const std::optional<std::vector<DataTypeDesc>>& directory,
                                                  int32_t staticDataId, int32_t dataId) {
  if (dataId < 1 || !mInited || !mData) return nullptr;
  // Only the first entry of a type counts.
  const DataTypeDesc* type = FindType(directory, staticDataId);
  if (!type || !type->refDataPos || size_t(dataId - 1) >= type->refDataPos->size()) return nullptr;
  const DataRecord& record = (*type->refDataPos)[size_t(dataId - 1)];
  if (record.pos < 0 || record.size < 0 || int64_t(record.pos) + record.size > type->DataSize) return nullptr;
  const int64_t start = int64_t(type->StartDataPos) + record.pos;
  if (start < 0 || start + record.size > int64_t(mData->size())) return nullptr;
  return &DataStreamReader::ThreadInstance(mData, int32_t(start));
}

}  // namespace Serializer
